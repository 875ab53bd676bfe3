// Queries on the selection: how many items are selected, of which kind,
// which one when it is a single item, and which settings panel fits it.
// They read the item states only (2 is selected) and change nothing, except
// recordSingleSelection, which writes the document's single-selection record.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "records/item_records.h"
#include "database/table_walk.h"

// The kind code that stands for a table in a selection or pick record: the
// table's own kind, or the item's kind for the vertex-list table (which holds
// several).
ItemKind tableKindCode(ItemTable table, const ItemHeader& h);

// The tables whose records count as the selection: every table but the
// block references.
inline constexpr std::initializer_list<ItemTable> SelectionCountedTables = {
    ItemTable::Points,     ItemTable::Lines,       ItemTable::Dimensions,  ItemTable::Texts,
    ItemTable::Circles,    ItemTable::VertexLists, ItemTable::Hatches,     ItemTable::SectionDrawings,
    ItemTable::Roads,      ItemTable::Paths,       ItemTable::BlockModels, ItemTable::Plateaus,
    ItemTable::HousePlots, ItemTable::Contours,    ItemTable::Boundaries,  ItemTable::Lanes,
    ItemTable::Crossings,
};

// Selected records of every table but the block references.
int selectedItemCount();

// The kind (from the record) and index of the last selected record met; the
// count of selected records.  The outputs stay untouched when nothing is
// selected.
int lastSelectedItem(ItemKind& kind, int& index);

// When exactly one record is selected, it becomes the document's single
// selection (kind by table, index).
void recordSingleSelection();

// Selected records of the kind (and sub-kind, where the kind has one).
int selectedCountOfKind(int kind, std::uint32_t subKind);

// String id of the settings entry that fits the selection; 0 when none.
int selectionPanelId();

// For kind 3 or 30 the number of selected site boundaries, else 0.
int selectedBoundaryCount(int kind);

// Index of the first live record of the kind's table with the link id; -1.
int findLiveItemByLinkId(ItemKind kind, std::int32_t linkId);

// The dimension sub-kind test of the dimension settings.
bool dimensionSubKindTest(std::uint32_t flags);

// For an attached item (a label or a linked dimension): true when the owner
// table of its owner kind holds a selected record with its link id.
bool isOwnerSelected(const ItemHeader* item);
