#include "database/pending_insert.h"

// Placeholder: no contour is broken.
void breakContoursAtNewFeature(ItemHeader*, int, int) {}

// Placeholder: nothing is drawn.
void redrawItem(const ItemHeader*, int, double) {}
