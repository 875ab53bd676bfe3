// The selection: an item is selected when its record's state is 2, and its
// selection shows as an XOR highlight over it.  Every change between states
// 1 and 2 is paired with exactly one toggle of that highlight; deleted
// records (negative states) and free slots are never selected or deselected.
// These operations change the selection in bulk and delete it (Edit > Clear).
#pragma once

// Selects every live, visible record on an unlocked layer (block references
// whatever their layer), or deselects every selected record.  The origin
// and zero-level marker points are never touched.
void setAllSelected(bool select);
void selectAllItems();
void deselectAll();

// Selects (or with `deselect` deselects) the visible records on unlocked
// layers of the tool family's category; family 1 is Select All.
void selectByCategory(int family, bool deselect);

// Deselect every selected record on a locked layer (and every selected block
// reference), or every selected record that is not visible.
void deselectLockedItems();
void deselectHiddenItems();
// Deselects every selected site boundary.
void deselectBoundary();
// Before Cut and Copy: deselects the items generated from others (lanes,
// crossings, section lines, section fills and records, dimensions whose
// owner is not selected).
void dropUncopyableFromSelection();
// Deselects the selected section lines.
void deselectSectionLines();

// Move support.
void deselectAttachedDimensions();
void selectFillsOfSelectedSections();
void selectSectionsOfSelectedFills();
void selectLabelsOfSelected();
// Section support.
void selectSectionsOfSelectedLines();
void selectSectionParts();

// Edit > Clear: deletes the selected items on unlocked layers with the items
// that belong to them, never a site boundary or a crossing, under the
// current operation serial (taken by the command).  With nothing to delete
// the serial is taken back.  1 done, 2 failed.
int deleteSelectedItems(int unused);
