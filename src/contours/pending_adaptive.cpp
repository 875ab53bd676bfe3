#include "contours/pending_adaptive.h"

// Placeholder: the adaptive method is not built; nothing traced, done.
int computeContoursAdaptiveForDocument() { return 1; }

// Placeholder: no contour items are built yet; done.
int computeContours(int) { return 1; }
