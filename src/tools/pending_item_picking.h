#pragma once
// Placeholders for the item picking that the tool dispatcher's pre-check
// calls before picking exists. Each does nothing and gives the neutral
// result; the picking code replaces them.
#include "database/item_records.h"
#include "geometry/records.h"

// Placeholder for unselectedItemAtPoint(point, item reference out): the number
// of unselected items under the point and the last one hit. Gives 0 (nothing
// under the point) and leaves kind and index untouched.
int unselectedItemAtPoint(Point2D point, ItemKind& kind, int& index);

// Placeholder for toggleItemAtPoint(point): toggles the selection of the next
// item under the point. Does nothing.
void toggleItemAtPoint(Point2D point);
