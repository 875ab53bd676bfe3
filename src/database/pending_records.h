// Placeholders for drawing-database services (insertion, record access,
// drawing) that the record helpers call before those services exist.  Each
// is marked with the result it gives until then.
#pragma once

#include <cstdint>

#include "database/item_records.h"

// Table index of the record of the kind with that item id, -1 when none;
// deleted records are skipped unless asked.
// Kind 8 returns the key itself; kind 3 searches the site boundaries.
// Defined in record_access.cpp.
int findItemByKey(ItemKind kind, std::int32_t itemId, bool includeDeleted);

// Bounding rectangle of the drawing's items that pass the filters; the number
// of items counted (below 1 when none).
// Placeholder: 0 (no items) until item extents and insertion exist.
int getItemsExtent(Point3D& outMin, Point3D& outMax, int kindFilter, int flagFilter, int layerFilter);

// Removes an item's highlight or draws it (toggles the selection marks).
// Placeholder: does nothing until item drawing exists.
void drawItemHighlight(ItemKind kind, int index);

// Redraws an item in a drawing mode (0 erase, 1 draw, 2 feedback) with a margin.
// Placeholder: does nothing until item drawing exists.
void redrawItem(ItemKind kind, int index, int mode, double margin);
