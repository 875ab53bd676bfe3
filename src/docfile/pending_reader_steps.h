// Placeholder for the step that follows a complete read of a record stream
// and whose subsystem is not built yet: the conversion of the legacy line
// styles and plateau outlines of older files (the post-load pass).
#pragma once

// Placeholder: converts nothing.
void fixupLegacyStyles();
