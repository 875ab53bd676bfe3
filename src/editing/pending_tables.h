// Placeholders for services of the editing subsystem that the database and
// the tools call before that subsystem provides them.
#pragma once

// Redraws every item on the layer.
// Placeholder: does nothing.
void redrawItemsOnLayer(int layerId);

struct ItemHeader;
// Placeholder for isDimensionOwnerSelected: whether the item that an
// attached dimension measures is selected.  Returns false (no owner found).
bool isDimensionOwnerSelected(const ItemHeader* dimension);
