// What the database remembers of the current document's tables, so that two
// questions asked at every mouse move need no walk over every record: is
// anything selected (and which record was the last selected one met), and
// which records touch a given tile of the tile grid.
//
// The memory is built by one walk over the tables and kept while nothing
// may have changed: every change of a record's state, tile mask or slot is
// reported with noteItemTablesChanged, and the memory is also dropped when
// the document, the tile grid or the count of a table differs from those it
// was built for. The answers are those of the plain walk.
#pragma once

#include <vector>

#include "database/item_records.h"
#include "database/table_walk.h"
#include "database/tile_index.h"

// A record's state, tile mask or slot may have changed: what is remembered
// is built again at the next question.
void noteItemTablesChanged();

// The number of selected records over the selection tables
// (SelectionCountedTables) and the last one met in their walk: its record's
// kind and its index. kind and index stay untouched when nothing is
// selected. The answer of lastSelectedItem.
int rememberedLastSelected(ItemKind& kind, int& index);

// The header of record `index` of the table; null outside the table.
ItemHeader* tableRecordHeader(ItemTable table, int index);

// The indexes, ascending, of the table's records whose tile mask held the
// tile when the memory was built; null for a tile bit that names no tile.
// A record listed may have left the tile or its state since: callers test
// both as the plain walk does.
const std::vector<int>* recordsOnTile(ItemTable table, TileBit tile);

// Calls visit(ItemHeader&, int index) for every record of the table listed
// on the tile, in index order: the records of the plain walk whose mask
// holds the tile, and possibly some that no longer do.
template <class F>
void forEachRecordOnTile(ItemTable table, TileBit tile, F&& visit) {
    const std::vector<int>* listed = recordsOnTile(table, tile);
    if (!listed) return;
    for (int i : *listed)
        if (ItemHeader* h = tableRecordHeader(table, i)) visit(*h, i);
}
