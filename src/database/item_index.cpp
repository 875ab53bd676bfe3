/*
 * Keeps, for each document, remembered answers to three questions about its item tables: how many
 * records are selected and which comes last, which records lie on a tile, and which records took
 * the serial of the open operation. The first two are built by a walk on demand and reused while
 * their key still fits, so code that changes slots, tile masks or states has to report it through
 * the note functions. Tile lists take in appended records without a new walk, and the operation's
 * list fills as serials are stamped. Everything works on currentDocument.
 */
#include "database/item_index.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <bit>
#include <cstring>
#include <memory>

#include "database/document_record.h"
#include "database/selection_queries.h"

namespace {

// The per-table arrays below are indexed by the enumerator's value, so Crossings has to stay the
// last one; a table added behind it would index past their end.
constexpr int kTableCount = static_cast<int>(ItemTable::Crossings) + 1;

// Bumped by every reported change of slots or tile masks, and by every
// change of states; what was built at other values is stale.
std::uint64_t changeEpoch = 1;
// Both epochs are shared by all documents: a change reported for one makes the memories of the
// others stale too, which costs them a new walk. They start at 1 while an unfilled WalkKey holds
// 0, so such a key does not match.
std::uint64_t stateEpoch = 1;

}  // namespace

// What one walk found, with what it was found for: the change epoch, the
// table counts and the tile grid.
struct WalkKey {
    std::uint64_t epoch = 0;
    std::uint64_t states = 0;
    std::array<int, kTableCount> counts{};
    DrawingTile tiles[TileCount];
};

// The last record is the last one the walk met, whatever order the records were selected in. With
// a count of 0 the kind and index keep their defaults and mean nothing.
struct RememberedSelection {
    WalkKey key;
    int count = 0;
    ItemKind lastKind = 0;
    int lastIndex = -1;
};

// A record's extent as a tile list keeps it beside its index: the box
// rounded outwards and the pen rounded up to floats; a pen that is not a
// number when none is kept.
struct TileExtent {
    float xmin = 0.0f, ymin = 0.0f, xmax = 0.0f, ymax = 0.0f;
    float penWidth = std::numeric_limits<float>::quiet_NaN();
};

// The two nested arrays run in step: entry k of a list and entry k of its extents describe the
// same record, so an insertion has to touch both at the same position.
struct RememberedTiles {
    WalkKey key;
    std::array<std::array<std::vector<int>, TileCount>, kTableCount> onTile;
    // Beside each list, the extent of each record when it was listed there,
    // so that a search by box reads no record it then passes over.
    std::array<std::array<std::vector<TileExtent>, TileCount>, kTableCount> extentOnTile;
};

// The records given the serial of the open operation, by table, in the
// order they were noted (sorted and made unique when asked for).
struct OperationRecords {
    // This flag, not a special serial value, tells whether an operation is being recorded; a
    // closed one is reset to serial 0.
    bool open = false;
    std::int32_t serial = 0;
    std::array<std::vector<int>, kTableCount> listed;
    std::array<bool, kTableCount> sorted{};
};

// A null selection or tiles pointer means that nobody has asked yet; the first question builds it.
struct DocumentIndexes {
    std::unique_ptr<RememberedSelection> selection;
    std::unique_ptr<RememberedTiles> tiles;
    OperationRecords operation;
};

namespace {

// Gives the count as the table states it. It is not cut to what the storage holds; spanOf makes
// that cut where records are addressed.
int tableCount(const DocumentRecord& d, ItemTable t) {
    switch (t) {
    case ItemTable::Points:
        return d.points.count;
    case ItemTable::Lines:
        return d.lines.count;
    case ItemTable::Dimensions:
        return d.dimensions.count;
    case ItemTable::Circles:
        return d.circles.count;
    case ItemTable::Texts:
        return d.texts.count;
    case ItemTable::VertexLists:
        return d.vertexLists.count;
    case ItemTable::Hatches:
        return d.hatches.count;
    case ItemTable::SectionDrawings:
        return d.sectionDrawings.count;
    case ItemTable::BlockReferences:
        return d.blockReferences.count;
    case ItemTable::Roads:
        return d.roads.count;
    case ItemTable::Paths:
        return d.paths.count;
    case ItemTable::BlockModels:
        return d.blockModels.count;
    case ItemTable::Plateaus:
        return d.plateaus.count;
    case ItemTable::HousePlots:
        return d.housePlots.count;
    case ItemTable::Contours:
        return d.contours.count;
    case ItemTable::Boundaries:
        return d.boundaries.count;
    case ItemTable::Lanes:
        return d.lanes.count;
    case ItemTable::Crossings:
        return d.crossings.count;
    }
    return 0;
}

std::array<int, kTableCount> tableCounts(const DocumentRecord& d) {
    std::array<int, kTableCount> out{};
    for (int t = 0; t < kTableCount; ++t) out[t] = tableCount(d, static_cast<ItemTable>(t));
    return out;
}

WalkKey currentKey(const DocumentRecord& d) {
    WalkKey key;
    key.epoch = changeEpoch;
    key.states = stateEpoch;
    key.counts = tableCounts(d);
    std::memcpy(key.tiles, d.tiles, sizeof key.tiles);
    return key;
}

// Compares bytes, so any difference in the stored grid counts as a new grid; at worst that causes
// one needless rebuild.
bool sameTiles(const WalkKey& key, const DocumentRecord& d) {
    return std::memcmp(key.tiles, d.tiles, sizeof key.tiles) == 0;
}

// The counts are compared beside the epochs so that records appended without a report still make
// the key fail.
bool stillHolds(const WalkKey& key, const DocumentRecord& d) {
    return key.epoch == changeEpoch && key.states == stateEpoch && key.counts == tableCounts(d) &&
           sameTiles(key, d);
}

DocumentIndexes& indexesOf(DocumentRecord& d) {
    if (!d.indexes) d.indexes = std::make_shared<DocumentIndexes>();
    return *d.indexes;
}

// Null only without a current document. The result belongs to the document's indexes and is
// replaced by the next rebuild, so it should not be held across changes.
const RememberedSelection* currentSelection() {
    DocumentRecord* d = currentDocument;
    if (!d) return nullptr;
    std::unique_ptr<RememberedSelection>& x = indexesOf(*d).selection;
    if (x && stillHolds(x->key, *d)) return x.get();
    x = std::make_unique<RememberedSelection>();
    x->key = currentKey(*d);
    forEachRecord(SelectionCountedTables, [&](ItemHeader& h, int i) {
        if (h.state != StateSelected) return;
        ++x->count;
        x->lastKind = h.kind;
        x->lastIndex = i;
    });
    return x.get();
}

// The cast rounds to the nearest float, which may lie above v; then one step down is taken. For
// 0.1 the nearest float is about 0.1000000015, so the result is about 0.0999999940. Without the
// step a kept box could be smaller than the real one and a search could miss the record.
float floatBelow(double v) {
    const float f = static_cast<float>(v);
    return static_cast<double>(f) > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

// The mirror case: 0.7 casts to about 0.6999999881, which is too low, so the next float, about
// 0.7000000477, is returned.
float floatAbove(double v) {
    const float f = static_cast<float>(v);
    return static_cast<double>(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

// The pen width starts as not a number and is set last, so a record without a property block or
// without a geometry box comes back marked as having no kept extent.
TileExtent extentOf(const ItemHeader& h) {
    TileExtent e;
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
    const PropertyBlock* props = getItemPropPtr(&h);
    if (!props || !itemGeometryBox(&h, xmin, ymin, xmax, ymax)) return e;
    e.xmin = floatBelow(xmin);
    e.ymin = floatBelow(ymin);
    e.xmax = floatAbove(xmax);
    e.ymax = floatAbove(ymax);
    // A box edge that is infinite or not a number as a float cannot be compared usefully, so the
    // pen stays unset and the extent counts as not kept.
    if (std::isfinite(e.xmin) && std::isfinite(e.ymin) && std::isfinite(e.xmax) && std::isfinite(e.ymax))
        e.penWidth = floatAbove(props->penWidth);
    return e;
}

// Adds record `index` to the lists of the tiles of its mask, keeping each
// list ascending and each index once, with its extent as it is now.
void listOnTiles(RememberedTiles& x, int table, int index, const ItemHeader& h) {
    const TileExtent extent = extentOf(h);
    // The high word supplies tiles 32 and up: bit 3 of it is tile 35.
    std::uint64_t mask = (static_cast<std::uint64_t>(h.tileMaskHigh) << 32) | h.tileMaskLow;
    while (mask != 0) {
        // Takes the lowest set bit and then clears it. A mask of 0x14 gives tile 2, then tile 4,
        // then ends.
        const int tile = std::countr_zero(mask);
        mask &= mask - 1;
        // Tiles come in rising order, so once one lies past the grid the remaining bits do too.
        if (tile >= TileCount) break;
        std::vector<int>& list = x.onTile[table][tile];
        std::vector<TileExtent>& extents = x.extentOnTile[table][tile];
        // The usual case during a walk, where indexes arrive in rising order and no search is
        // needed.
        if (list.empty() || list.back() < index) {
            list.push_back(index);
            extents.push_back(extent);
            continue;
        }
        // The last entry is at least index here, so the search cannot return the end and reading
        // *at is valid. Nothing is taken off other lists: a tile that has dropped out of the
        // record's mask keeps its entry until the next rebuild.
        const auto at = std::lower_bound(list.begin(), list.end(), index);
        const auto beside = extents.begin() + (at - list.begin());
        if (*at == index) {
            *beside = extent;
            continue;
        }
        list.insert(at, index);
        extents.insert(beside, extent);
    }
}

// The lists stay good while no slot or mask change was reported and the
// tile grid is the one they were built for; a table that grew only appended
// records, which are listed now.
bool extendTiles(RememberedTiles& x, const DocumentRecord& d) {
    // The state epoch is not compared, because the lists hold no states. A selection change
    // therefore leaves them standing, and a reader that cares about a record's state has to look
    // at the record.
    if (x.key.epoch != changeEpoch || !sameTiles(x.key, d)) return false;
    // A count that fell cannot come from appending, so it forces a rebuild. All tables are checked
    // before the first record is listed.
    const std::array<int, kTableCount> counts = tableCounts(d);
    for (int t = 0; t < kTableCount; ++t)
        if (counts[t] < x.key.counts[t]) return false;
    // A table that grew from 5 to 7 records gets indexes 5 and 6 listed; earlier ones are not
    // visited again.
    for (int t = 0; t < kTableCount; ++t)
        for (int i = x.key.counts[t]; i < counts[t]; ++i)
            if (const ItemHeader* h = tableRecordHeader(static_cast<ItemTable>(t), i)) listOnTiles(x, t, i, *h);
    // Moving the counts forward keeps these records from being listed again next time and lets
    // noteRecordTiles accept them.
    x.key.counts = counts;
    return true;
}

// Tries the cheap extension first and walks all tables only when that is refused. A rebuild frees
// the old lists, and with them any pointer handed out by recordsOnTile.
RememberedTiles* currentTiles() {
    DocumentRecord* d = currentDocument;
    if (!d) return nullptr;
    std::unique_ptr<RememberedTiles>& x = indexesOf(*d).tiles;
    if (x && extendTiles(*x, *d)) return x.get();
    x = std::make_unique<RememberedTiles>();
    x->key = currentKey(*d);
    for (int t = 0; t < kTableCount; ++t)
        forEachRecord(static_cast<ItemTable>(t), [&](ItemHeader& h, int i) { listOnTiles(*x, t, i, h); });
    return x.get();
}

}  // namespace

// A change of slots can also change which records are selected, so the remembered selection is
// made stale as well.
void noteItemTablesChanged() {
    ++changeEpoch;
    ++stateEpoch;
}

// Only the selection is counted again; the tile lists survive.
void noteItemStatesChanged() { ++stateEpoch; }

// Returns the number of selected records. When it is 0, kind and index are left as the caller
// passed them.
int rememberedLastSelected(ItemKind& kind, int& index) {
    const RememberedSelection* x = currentSelection();
    if (!x || x->count == 0) return 0;
    kind = x->lastKind;
    index = x->lastIndex;
    return x->count;
}

ItemHeader* tableRecordHeader(ItemTable table, int index) { return tableRecords(table).at(index); }

// Word 1 with bit 0x8 is tile 1 * 32 + 3 = 35. A zero bit is refused first, since it names no
// tile. Null means no such tile or no document, while an empty list means a tile without records.
// The list stays owned by the index and may change or vanish at a later call.
const std::vector<int>* recordsOnTile(ItemTable table, TileBit tile) {
    if (tile.bit == 0 || tile.word < 0 || tile.word > 1) return nullptr;
    const int n = tile.word * 32 + std::countr_zero(tile.bit);
    if (n >= TileCount) return nullptr;
    const RememberedTiles* x = currentTiles();
    if (!x) return nullptr;
    return &x->onTile[static_cast<int>(table)][n];
}

namespace {

template <class T>
TableRecords arraySpan(GrowableTable<T>& table) {
    // The smaller of the two numbers, so that the span does not reach past the array when the
    // count claims more than its limit.
    const int n = std::min(table.count, table.storage._limit);
    T* first = n > 0 ? table.storage.elementAt(0) : nullptr;
    if (!first) return {};
    // The span starts at the first record's header rather than at the record, because lookups are
    // made with header addresses; the stride is still the whole record.
    return {reinterpret_cast<std::uintptr_t>(&first->header), sizeof(T), n};
}

template <class T>
TableRecords handleSpan(Handle storage, int count) {
    T* first = storedRecordAt<T>(storage, count, 0);
    if (!first) return {};
    // Whole records that fit in the handle's bytes. A count of 12 over storage with room for 10
    // gives a span of 10.
    const std::int64_t room = getHandleSize(storage) / static_cast<std::int64_t>(sizeof(T));
    return {reinterpret_cast<std::uintptr_t>(&first->header), sizeof(T),
            static_cast<int>(std::min<std::int64_t>(count, room))};
}

TableRecords spanOf(DocumentRecord& d, ItemTable table) {
    switch (table) {
    case ItemTable::Points:
        return arraySpan(d.points);
    case ItemTable::Texts:
        return arraySpan(d.texts);
    case ItemTable::Contours:
        return arraySpan(d.contours);
    case ItemTable::Lines:
        return handleSpan<LineItem>(d.lines.storage, d.lines.count);
    case ItemTable::Dimensions:
        return handleSpan<DimensionRecord>(d.dimensions.storage, d.dimensions.count);
    case ItemTable::Circles:
        return handleSpan<CircleItem>(d.circles.storage, d.circles.count);
    case ItemTable::VertexLists:
        return handleSpan<VertexListItem>(d.vertexLists.storage, d.vertexLists.count);
    case ItemTable::Hatches:
        return handleSpan<HatchItem>(d.hatches.storage, d.hatches.count);
    case ItemTable::SectionDrawings:
        return handleSpan<SectionDrawingItem>(d.sectionDrawings.storage, d.sectionDrawings.count);
    case ItemTable::BlockReferences:
        return handleSpan<BlockReferenceItem>(d.blockReferences.storage, d.blockReferences.count);
    case ItemTable::Roads:
        return handleSpan<RoadItem>(d.roads.storage, d.roads.count);
    case ItemTable::Paths:
        return handleSpan<PathItem>(d.paths.storage, d.paths.count);
    case ItemTable::BlockModels:
        return handleSpan<BlockModelItem>(d.blockModels.storage, d.blockModels.count);
    case ItemTable::Plateaus:
        return handleSpan<PlateauItem>(d.plateaus.storage, d.plateaus.count);
    case ItemTable::HousePlots:
        return handleSpan<HousePlotItem>(d.housePlots.storage, d.housePlots.count);
    case ItemTable::Boundaries:
        return handleSpan<BoundaryItem>(d.boundaries.storage, d.boundaries.count);
    case ItemTable::Lanes:
        return handleSpan<DBLane>(d.lanes.storage, d.lanes.count);
    case ItemTable::Crossings:
        return handleSpan<DBCrossing>(d.crossings.storage, d.crossings.count);
    }
    return {};
}

// The table that stores records of each kind; the kinds missing have none.
struct KindTable {
    ItemKind kind;
    ItemTable table;
};
// Several kinds may share a table, as Circle and Arc do. A kind without a row here cannot be
// located, so its records are neither listed by noteRecordTiles nor noted for an operation.
constexpr KindTable kKindTables[] = {
    {Kind::Point, ItemTable::Points},
    {Kind::Line, ItemTable::Lines},
    {Kind::Dimension, ItemTable::Dimensions},
    {Kind::DimensionVariant, ItemTable::Dimensions},
    {Kind::Circle, ItemTable::Circles},
    {Kind::Arc, ItemTable::Circles},
    {Kind::Text, ItemTable::Texts},
    {Kind::TextVariant, ItemTable::Texts},
    {Kind::VertexListPlain, ItemTable::VertexLists},
    {Kind::Polyline, ItemTable::VertexLists},
    {Kind::ArcPolyline, ItemTable::VertexLists},
    {Kind::Spline, ItemTable::VertexLists},
    {Kind::Freehand, ItemTable::VertexLists},
    {Kind::Hatch, ItemTable::Hatches},
    {Kind::SectionDrawing, ItemTable::SectionDrawings},
    {Kind::BlockReference, ItemTable::BlockReferences},
    {Kind::Road, ItemTable::Roads},
    {Kind::Path, ItemTable::Paths},
    {Kind::BlockModel, ItemTable::BlockModels},
    {Kind::Plateau, ItemTable::Plateaus},
    {Kind::HousePlot, ItemTable::HousePlots},
    {Kind::ContourLine, ItemTable::Contours},
    {Kind::BoundaryAlias, ItemTable::Boundaries},
    {Kind::SiteBoundary, ItemTable::Boundaries},
    {Kind::Lane, ItemTable::Lanes},
    {Kind::Crossing, ItemTable::Crossings},
};

bool tableOfKind(ItemKind kind, ItemTable& table) {
    for (const KindTable& k : kKindTables)
        if (k.kind == kind) {
            table = k.table;
            return true;
        }
    return false;
}

}  // namespace

TableRecords tableRecords(ItemTable table) {
    DocumentRecord* d = currentDocument;
    return d ? spanOf(*d, table) : TableRecords{};
}

// Works back from an address to a table and index, without searching the records. The record must
// be readable, since its kind picks the table. On false, index is untouched, but table may already
// have been set.
bool locateTableRecord(const ItemHeader* record, ItemTable& table, int& index) {
    DocumentRecord* d = currentDocument;
    if (!d || !record || !tableOfKind(record->kind, table)) return false;
    const TableRecords span = spanOf(*d, table);
    // Compared as integers, because the record may lie outside the table's storage, where ordering
    // pointers has no defined meaning.
    const auto at = reinterpret_cast<std::uintptr_t>(record);
    if (span.count <= 0 || at < span.first) return false;
    const std::uintptr_t offset = at - span.first;
    // The address must fall exactly on a header. With a stride of 96, offset 288 is index 3, while
    // offset 300 leaves 12 over and is refused.
    if (offset % span.stride != 0 || offset / span.stride >= static_cast<std::uintptr_t>(span.count))
        return false;
    index = static_cast<int>(offset / span.stride);
    return true;
}

// To be called after a record's tile mask or extent has changed: it adds the record to its new
// tiles and refreshes its extent there without making the lists stale. It never builds lists, so
// it costs little when nobody has asked for them.
void noteRecordTiles(const ItemHeader* record) {
    DocumentRecord* d = currentDocument;
    if (!d || !d->indexes || !d->indexes->tiles) return;
    RememberedTiles& x = *d->indexes->tiles;
    ItemTable table;
    int index = 0;
    // Lists that are stale already are built again at the next question.
    if (x.key.epoch != changeEpoch || !locateTableRecord(record, table, index) || !sameTiles(x.key, *d)) return;
    const int t = static_cast<int>(table);
    // A record past the remembered count is listed when the lists take in
    // the appended records.
    if (index < x.key.counts[t]) listOnTiles(x, t, index, *record);
}

// Gathers the records of all tiles in the two mask words, in ascending index order. A record lying
// on two of the tiles appears twice, side by side. Without a document, out is left empty.
void recordsOnTiles(ItemTable table, std::uint32_t low, std::uint32_t high, std::vector<ListedRecord>& out) {
    out.clear();
    const RememberedTiles* x = currentTiles();
    if (!x) return;
    const int t = static_cast<int>(table);
    std::uint64_t mask = (static_cast<std::uint64_t>(high) << 32) | low;
    while (mask != 0) {
        const int tile = std::countr_zero(mask);
        mask &= mask - 1;
        if (tile >= TileCount) break;
        const std::vector<int>& listed = x->onTile[t][tile];
        const std::vector<TileExtent>& extents = x->extentOnTile[t][tile];
        for (std::size_t k = 0; k < listed.size(); ++k) {
            ListedRecord r;
            r.index = listed[k];
            const TileExtent& e = extents[k];
            // Turns the not-a-number pen mark into a plain flag; when it is false the extent must
            // not be used.
            r.kept = !std::isnan(e.penWidth);
            r.extent = {e.xmin, e.ymin, e.xmax, e.ymax, e.penWidth};
            out.push_back(r);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ListedRecord& a, const ListedRecord& b) { return a.index < b.index; });
}

// Opening the same serial again keeps what was noted so far; another serial drops the earlier
// operation's lists.
void openOperationRecords(std::int32_t serial) {
    DocumentRecord* d = currentDocument;
    if (!d) return;
    OperationRecords& op = indexesOf(*d).operation;
    if (op.open && op.serial == serial) return;
    op = OperationRecords{};
    op.open = true;
    op.serial = serial;
}

void closeOperationRecords() {
    DocumentRecord* d = currentDocument;
    if (d && d->indexes) d->indexes->operation = OperationRecords{};
}

// The serial is written in any case, but the record is noted only while an operation with that
// serial is open and the record lies in a table. Setting the field directly for such an operation
// would trip the assertion in operationRecords.
void stampRecordSerial(ItemHeader& record, std::int32_t serial) {
    record.serial = serial;
    DocumentRecord* d = currentDocument;
    if (!d || !d->indexes) return;
    OperationRecords& op = d->indexes->operation;
    ItemTable table;
    int index = 0;
    if (!op.open || op.serial != serial || !locateTableRecord(&record, table, index)) return;
    const int t = static_cast<int>(table);
    // A record stamped twice is added twice; operationRecords removes the repeats.
    op.listed[t].push_back(index);
    op.sorted[t] = false;
}

// Null means that nothing was recorded for this serial, so the caller cannot conclude that no
// record carries it; an empty list says that none in this table was noted.
const std::vector<int>* operationRecords(ItemTable table, std::int32_t serial) {
    DocumentRecord* d = currentDocument;
    if (!d || !d->indexes) return nullptr;
    OperationRecords& op = d->indexes->operation;
    if (!op.open || op.serial != serial) return nullptr;
    const int t = static_cast<int>(table);
    std::vector<int>& listed = op.listed[t];
    // Sorting waits until someone asks and is repeated only after a new stamp. Noted indexes 7, 3,
    // 7 become 3, 7.
    if (!op.sorted[t]) {
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        op.sorted[t] = true;
    }
#ifndef NDEBUG
    // Every record that carries the serial was noted when it took it.
    forEachRecord(table, [&](ItemHeader& h, int i) {
        assert(h.serial != serial || std::binary_search(listed.begin(), listed.end(), i));
    });
#endif
    return &listed;
}
