#include "contours/pending_contour_items.h"

// Placeholder: no contour items are built yet; done.
int computeContours(int) { return 1; }
