#include "tools/pending_item_picking.h"

// Placeholder: nothing can be picked yet.
int unselectedItemAtPoint(Point2D, ItemKind&, int&) { return 0; }

// Placeholder: nothing can be picked yet.
void toggleItemAtPoint(Point2D) {}
