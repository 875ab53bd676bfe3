// Placeholders for the steps that follow a complete read of a record
// stream and whose subsystems are not built yet: the conversion of the
// legacy line styles and plateau outlines of older files, and the shift of
// every item elevation by the offset the settings record carries.
#pragma once

// Placeholder: converts nothing.
void fixupLegacyStyles();
// Placeholder: moves no elevation (the writer stores an offset of 0).
void shiftDocumentElevations(double amount);
