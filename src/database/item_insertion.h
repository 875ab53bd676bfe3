// Insertion of items into the per-kind tables of the current document: slot
// choice (free slots of older operations first, else a new slot at the end,
// growing the table), a deep copy of the caller's record in the slot, the
// operation serial, the tile mask and drawing in the plan view.
#pragma once

#include "database/item_records.h"

// Items are drawn in the plan view as they are inserted (cleared by bulk
// inserters and restored afterwards).
extern bool drawOnInsert;
// Inserting a site feature runs the dependent refreshes.
extern bool autoRefreshFeatures;

// Inserts a copy of the record into its kind's table and returns the slot
// index, or -1.  outFlag is 1, or 2 when the insertion failed.  An item id
// of 0 in the caller's record is replaced by a new one.  The caller keeps
// its record and its buffers; the slot owns the copies.
long DBaseInsert(ItemHeader* record, long& outFlag);

// Tells the slot search that slot `index` of the kind's table may have become
// free within the current operation (a record created by this operation was
// deleted again and its serial set to 0).  Deletion and undo call it; without
// the call such a slot is only reused from the next operation on.
void noteSlotFreed(ItemKind kind, int index);
