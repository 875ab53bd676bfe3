// Placeholder for the contour module's part that is built later: the
// building of the visible contour items from the document's contour set.
// It does nothing and gives the neutral result stated with it.
#pragma once

// Placeholder for computeContours: with drawOnly 0 it would build the
// visible contour items (kind 28) with their labels from the document's
// contour set.  Builds nothing; 1 (done).
int computeContours(int drawOnly);
