#include "database/pending_insert.h"

// Placeholder: no contour is broken.
void breakContoursAtNewFeature(ItemHeader*, int, int) {}
