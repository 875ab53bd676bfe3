// Placeholders for the object insertion of the tools that the element
// references call to write back block models, plateaus, house plots and the
// site boundary, before the tools subsystem provides it.  Each does nothing
// and gives the neutral result stated with it.
#pragma once

#include "database/item_records.h"

// Inserts a block model, plateau, house plot or site boundary (kind) built
// from the closed outline polyline with its level and reference value,
// taking the settings of the source record; the item at oldIndex is replaced
// when that is 0 or more.  The table index of the new item.
// Placeholder: inserts nothing and returns -1.
int insertNewObject(VertexListItem* outline, ItemKind kind, double level, int reference,
                    const ItemHeader* source, int oldIndex);

// Whether the closed polyline overlaps a live plateau other than the one at
// skipIndex (any relation but disjoint or touching from outside).
// Placeholder: false (no overlap found).
bool polylineCrossesOthers(const VertexListItem* outline, int skipIndex);

// Copies the two side profiles of the plateau into the edit buffers before
// it is inserted.  Placeholder: does nothing.
void copyChainProfiles(const VertexListItem* outline, const ItemHeader* plateau, int reserved);
