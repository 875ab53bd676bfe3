// Accessors of the records in the current document's per-kind tables.  An
// absent record (index out of range, or a kind the accessor does not serve)
// gives fixed defaults instead of failing.
#pragma once

#include "database/item_records.h"

// Pointer to record `index` of the kind inside its table; null when absent
// or for a kind without a table.  Valid until the next insertion into the
// table.
ItemHeader* itemRecordPtr(ItemKind kind, int index);

// Copies the header of record `index` into out and returns &out; absent
// records give kind 0, state -1, link id -1, item id -1, tile mask 0 and
// zeros elsewhere.  Kinds served: 1, 2, 5, 6, 8-11, 14, 15, 17, 22-26, 27,
// 28, 30 (4, 16 and 21 are reached through 5, 15 and 6).
ItemHeader* getItemHeader(ItemHeader& out, ItemKind kind, int index);

// Copies the property block of record `index` into out and returns &out;
// absent records give the empty block (layer 111, colour 1).  Kinds served:
// 1-6, 8-11, 14, 22-26, 28, 30.
PropertyBlock* getItemProperties(PropertyBlock& out, ItemKind kind, int index);

// The item id of a live record of a keyed site-feature kind (22-26); 0 for
// kind 3; index for kind 8; -1 otherwise.
int getItemKey(ItemKind kind, int index);

// Raise or lower the lock count of the point, text or contour table (kinds
// 1, 6, 28); other kinds do nothing.
void lockKindTable(ItemKind kind);
void unlockKindTable(ItemKind kind);

// The selection category of an item kind, 0 for kinds without one.
int selectionCategoryOfKind(ItemKind kind);
