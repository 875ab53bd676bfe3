// Deletion of items and of the items that depend on them.
//
// Records never leave their tables: deleting marks a record deleted and
// stamps it with the current operation serial, so that Undo can bring it back
// until an insertion of a later operation reuses the slot.  A record that the
// running operation created itself is freed at once instead: its serial
// becomes 0, which hides it from Undo and lets the next insertion take it.
#pragma once

#include <cstdint>

#include "records/item_records.h"

// Marks record `index` of the kind deleted, erasing it from the plan view
// when `erase` is set and the kind is erased here.  0 for an index that is
// negative or not below the table's count; 1 otherwise, also for the kinds
// that are not deleted here (3, 7, 13, 18-20, 29, 31, codes outside 1-33),
// which stay untouched.  A record that is already deleted, or a free slot,
// is left as it is: stamping it again would tie it to the running
// operation, whose Undo would then revive an item deleted before.
int deleteItem(ItemKind kind, int index, bool erase);

// After a selected record was deleted: while it stays deleted it is marked
// deleted-while-selected, so that Undo brings it back selected, whatever
// state its kind's deletion gave it.
void keepDeletedSelected(ItemKind kind, int index);

// deleteItem, then keepDeletedSelected when the record was selected.
int deleteItemKeepingSelection(ItemKind kind, int index, bool erase);

// Deletes every live text that labels the item (owner kind set, same link
// id); the index of the last text deleted, -1 when none (or the item has no
// link id).
int deleteLinkedLabels(const ItemHeader* item, bool erase);

// Hides (flag 0x20, erased, deselected) or shows again (drawn when live) the
// texts attached to the item; their number.
int setLinkedLabelsHidden(const ItemHeader* item, bool hide);

// Deletes the drafting items on a layer that is being removed and moves the
// default records of each drafting group off it, within the running
// operation (the caller begins it, so that its Undo brings the items back).
// Site features, blocks and block references stay.
void deleteItemsOnLayer(std::int32_t layerId);

// After line `index` (kind 2) was replaced by a changed copy, replaces the
// dimensions attached to it by copies that follow its new end points.  Any
// other kind does nothing.
void addRadiusDimension(ItemKind kind, int index);

// Number of layers (not removed) whose locked flag is set.
int lockedLayerCount();

// Makes every layer that is not removed visible and redraws the view.
void showAllLayers();

// Clears the paper-size flag of every text (laying out again those that had
// it or were not laid out).
void clearTextPaperSizeFlags();
