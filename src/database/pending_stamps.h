// Placeholder for the site boundary's change stamps, which the contour
// drawing updates after it built the contour items.
#pragma once

// Placeholder for updateBoundaryStamps: would store the document's two
// current change stamps into the site boundary record and its table entry.
// Does nothing.
void updateBoundaryStamps();
