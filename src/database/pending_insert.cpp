#include "database/pending_insert.h"

// Placeholder: nothing to refresh yet; the neutral result is "done".
int refreshAfterFeatureEdit(int, int) { return 1; }

// Placeholder: no contour is broken.
void breakContoursAtNewFeature(ItemHeader*, int, int) {}

// Placeholder: nothing is drawn.
void redrawItem(const ItemHeader*, int, double) {}
