// What the database remembers of the current document's tables, so that the
// questions asked at every mouse move and by Undo need no walk over every
// record: is anything selected (and which record was the last selected one
// met), which records touch a given tile of the tile grid, and which records
// carry the running operation's serial.
//
// The selection memory is built by one walk over the tables and kept while
// nothing may have changed: every change of a record's state, tile mask or
// slot is reported (noteItemStatesChanged for a state alone,
// noteItemTablesChanged for anything else), and the memory is also dropped
// when the document or the count of a table differs from those it was built
// for.
//
// The tile lists are kept up to date instead of built again: a record that
// may have entered tiles it was not listed on (a new tile mask, a refilled
// slot) is added to their lists, records appended to a table are added at
// the next question, and only a reported change of slots or masks, a table
// that shrank or another tile grid builds them again. A state change leaves
// them as they are: a listed record may have left the tile or its state
// since, and callers test both as the plain walk does.
//
// The operation memory lists the records given the running operation's
// serial (stampRecordSerial), from the moment newOperationSerial opens it;
// Undo and Redo visit those instead of every record. Until an operation is
// opened, or once the serials were renumbered, the walk over every record
// answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/item_records.h"
#include "database/table_walk.h"
#include "database/tile_index.h"

// A record's state, tile mask or slot may have changed: what is remembered
// is built again at the next question.
void noteItemTablesChanged();

// Only the states of records changed: the selection memory is built again,
// the tile lists stay.
void noteItemStatesChanged();

// The record's tile mask may hold tiles it is not listed on (a new mask, or
// a slot refilled with another record) and its geometry may have changed:
// it is added to the lists of its tiles and its extent is kept anew. Nothing
// for a record outside the current document's tables.
void noteRecordTiles(const ItemHeader* record);

// What the tile lists keep of a record whose pixels stay within its geometry
// box widened by its pen and markers (points, lines, circles, arcs and
// polylines): that box in plan units and the pen width, as they were when
// the record was last listed or its mask computed.
struct ListedExtent {
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
    double penWidth = 0.0;
};

// A record listed on a tile, with its extent when one is kept (not for other
// kinds or a coordinate that is not a number: then only the record itself
// can tell).
struct ListedRecord {
    int index = 0;
    bool kept = false;
    ListedExtent extent;
};

// The table's records listed on the tiles of the mask (words as in the
// records' headers), ascending by index: a record listed on several of them
// comes once for each, with the extent kept on that tile (which it may have
// left since: one of its entries holds its extent as it is now). A record
// listed may also have left its state, as on one tile.
void recordsOnTiles(ItemTable table, std::uint32_t low, std::uint32_t high, std::vector<ListedRecord>& out);

// The table and index of a record of the current document's tables; false
// for any other record (a working copy, a block member).
bool locateTableRecord(const ItemHeader* record, ItemTable& table, int& index);

// The number of selected records over the selection tables
// (SelectionCountedTables) and the last one met in their walk: its record's
// kind and its index. kind and index stay untouched when nothing is
// selected. The answer of lastSelectedItem.
int rememberedLastSelected(ItemKind& kind, int& index);

// The header of record `index` of the table; null outside the table.
ItemHeader* tableRecordHeader(ItemTable table, int index);

// The records of one table where they lie now: record i's header is
// stride bytes after record i - 1's. Good while the table neither grows
// nor moves.
struct TableRecords {
    std::uintptr_t first = 0;
    std::size_t stride = 0;
    int count = 0;
    ItemHeader* at(int index) const {
        if (index < 0 || index >= count) return nullptr;
        return reinterpret_cast<ItemHeader*>(first + static_cast<std::size_t>(index) * stride);
    }
};
TableRecords tableRecords(ItemTable table);

// The indexes, ascending, of the table's records whose tile mask held the
// tile at some time since the lists were built; null for a tile bit that
// names no tile.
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

// Starts remembering the records of the operation with this serial (kept
// when the memory already is for it); closeOperationRecords forgets them
// and leaves Undo to the walk until the next operation opens.
void openOperationRecords(std::int32_t serial);
void closeOperationRecords();

// Gives the record the serial; a record of the document's tables given the
// serial of the open operation memory is remembered for its Undo.
void stampRecordSerial(ItemHeader& record, std::int32_t serial);

// The indexes, ascending and each once, of the table's records remembered
// for the operation; null when the memory is not open for this serial (the
// walk must answer). A listed record may have taken another serial since.
const std::vector<int>* operationRecords(ItemTable table, std::int32_t serial);

// Calls visit(ItemHeader&, int index), in index order, for every record of
// the table whose serial is `serial`: from the operation memory when it is
// open for that serial, else by the walk over the table.
template <class F>
void forEachRecordOfOperation(ItemTable table, std::int32_t serial, F&& visit) {
    const std::vector<int>* listed = operationRecords(table, serial);
    if (!listed) {
        forEachRecord(table, [&](ItemHeader& h, int i) {
            if (h.serial == serial) visit(h, i);
        });
        return;
    }
    // A copy: what the visitor does may note more records of the operation.
    const std::vector<int> indexes = *listed;
    for (int i : indexes)
        if (ItemHeader* h = tableRecordHeader(table, i); h && h->serial == serial) visit(*h, i);
}
