#include "database/item_insertion.h"
#include "database/item_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "database/block_model_records.h"
#include "database/blocks.h"
#include "database/document_record.h"
#include "records/feature_records.h"
#include "database/contour_line_ops.h"
#include "database/hatch_helpers.h"
#include "database/feature_refresh.h"
#include "database/insertion_followups.h"
#include "database/item_deletion.h"
#include "database/item_defaults.h"
#include "database/contour_breaks.h"
#include "database/item_drawing.h"
#include "database/plateau_records.h"
#include "database/record_copies.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "database/text_records.h"
#include "database/tile_index.h"
#include "records/vertex_lists.h"
#include "platform/log_entry.h"
#include "platform/memory.h"
#include "database/text_item.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/plateau_table.h"
#include "roads/crossing_records.h"
#include "roads/lane_box_index.h"
#include "roads/lane_records.h"

bool drawOnInsert = true;
bool autoRefreshFeatures = true;

namespace {

constexpr std::uint32_t AppendPointFlag = 0x80000;
constexpr std::uint32_t ReplacingPointFlag = 0x40000;
// Sub-kinds of the marked points that a replacing point deletes.
constexpr std::uint32_t MarkedPointFlags = 0x10000 | 0x20000 | 0x40000;
constexpr std::uint32_t ChangeBitA = 0x40;
constexpr std::uint32_t ChangeBitB = 0x80;
constexpr int HandleGrowth = 100;

// The room a table grows to when the record at `slot` lies beyond it: half
// again what the table holds, at least `least` records past the slot, so
// that filling a table of n records copies it O(log n) times, not n / least.
std::int64_t grownRoom(int slot, int least) {
    return static_cast<std::int64_t>(slot) + std::max(least, slot / 2);
}

bool slotIsFree(const ItemHeader& h, std::int32_t currentSerial) {
    return h.state <= 0 && h.serial != currentSerial;
}

// Where the slot search of a table may start.  Within one operation a slot
// found taken stays taken: a live record deleted now carries the current
// serial and may not be reused before the next operation.  So the search
// remembers, per table, how many leading slots it found taken under the
// current serial and starts after them, which keeps bulk insertion linear.
// A record created by the current operation and deleted again gets serial 0
// and is free at once: the deleting code reports it with noteSlotFreed.  A
// deleted feature skipped only because its id is still in a cell list may be
// let go within the operation, so the prefix never extends past it.  The
// hint is also dropped when the serial, the storage or the count differs
// from what the last insertion left (a table refilled or released behind
// its back); a stale hint could only make an insertion append instead of
// reusing a slot.
struct SlotHint {
    const void* storage = nullptr;
    std::int32_t serial = 0;
    int count = 0;
    int prefix = 0;
};

std::unordered_map<const void*, SlotHint>& slotHints() {
    static std::unordered_map<const void*, SlotHint> hints;
    return hints;
}

// The hint of a table.  Bulk insertion goes to one table many times in a
// row, so the last table's hint is kept at hand (the map never erases, so
// the reference stays valid).
SlotHint& hintOf(const void* table) {
    static const void* lastTable = nullptr;
    static SlotHint* lastHint = nullptr;
    if (table != lastTable || !lastHint) {
        lastHint = &slotHints()[table];
        lastTable = table;
    }
    return *lastHint;
}

int searchStart(const void* table, const void* storage, std::int32_t serial, int count) {
    SlotHint& h = hintOf(table);
    if (h.storage != storage || h.serial != serial || h.count != count || h.prefix > count)
        h = SlotHint{storage, serial, count, 0};
    return h.prefix;
}

// Records that slots 0 to prefix - 1 are taken under the serial, for a table
// that now holds `count` slots in the given storage.
void noteTakenPrefix(const void* table, const void* storage, std::int32_t serial, int count, int prefix) {
    hintOf(table) = SlotHint{storage, serial, count, prefix};
}

// A site feature's slot stays taken while its id is still entered in one of
// the spatial cell lists (one of the last three registration words is 1).
// Lanes and crossings carry the words too, but their slots are not held by
// the cell lists.
template <class T>
bool stillRegistered(const T& rec) {
    if constexpr (requires { rec.ext.processed[0]; } && !std::is_same_v<T, DBLane> &&
                  !std::is_same_v<T, DBCrossing>) {
        for (std::int16_t w : rec.ext.processed)
            if (w == 1) return true;
    }
    return false;
}

// Chooses a slot of a table of records kept back to back in a Handle (a
// RecordTable, or the lane and crossing tables) and makes room for it; the
// slot index.  A table that grows gets its new records as empty free slots:
// built by `construct` where the records own lists (lanes, crossings), else
// default records, except records holding a text, which stay zero-filled
// until a record is first stored in the slot and constructs its string.
template <class T, class Table>
int takeHandleSlot(Table& table, std::int32_t currentSerial, bool& reused,
                   void (*construct)(T*, int) = nullptr) {
    reused = false;
    const void* storage = table.storage ? handleData<char>(table.storage) : nullptr;
    // The first free slot that is skipped only while it is still registered.
    int firstRegistered = -1;
    for (int i = searchStart(&table, storage, currentSerial, table.count); i < table.count; ++i) {
        T* rec = storedRecordAt<T>(table.storage, table.count, i);
        if (!rec || !slotIsFree(rec->header, currentSerial)) continue;
        if (stillRegistered(*rec)) {
            if (firstRegistered < 0) firstRegistered = i;
            continue;
        }
        noteTakenPrefix(&table, storage, currentSerial, table.count,
                        firstRegistered >= 0 ? firstRegistered : i + 1);
        reused = true;
        return i;
    }
    // A full table takes no more records: -1, which names no record.
    if (table.count >= kMaxTableRecords) return -1;
    const int slot = table.count;
    if (!table.storage) table.storage = newHandle(0);
    table.count = slot + 1;
    const int capacity = static_cast<int>(getHandleSize(table.storage) / static_cast<std::int64_t>(sizeof(T)));
    if (capacity <= table.count) {
        const int grown = static_cast<int>(
            std::min<std::int64_t>(grownRoom(table.count, HandleGrowth),
                                   std::numeric_limits<std::int32_t>::max() / sizeof(T)));
        setHandleSize(table.storage, static_cast<std::int32_t>(static_cast<std::int64_t>(grown) * sizeof(T)));
        T* fresh = handleData<T>(table.storage) + capacity;
        if (construct) {
            construct(fresh, grown - capacity);
        } else if constexpr (std::is_trivially_copyable_v<T>) {
            for (int i = 0; i < grown - capacity; ++i) fresh[i] = T{};
        }
    }
    noteTakenPrefix(&table, handleData<char>(table.storage), currentSerial, table.count,
                    firstRegistered >= 0 ? firstRegistered : table.count);
    return slot;
}

// Deep copy of a vertex-list item into the slot; the slot's old list is freed.
void storeVertexList(VertexListItem* slot, const VertexListItem& src) {
    freeVertexList(slot);
    *slot = src;
    slot->vertices = nullptr;
    const std::size_t element = vertexElementSize(src.header.kind);
    if (src.vertices && element > 0 && src.vertexCount > 0) {
        std::int64_t bytes = static_cast<std::int64_t>(src.vertexCount) * static_cast<std::int64_t>(element);
        if (bytes > getHandleSize(src.vertices)) bytes = getHandleSize(src.vertices);
        slot->vertices = newHandle(static_cast<std::int32_t>(bytes));
        std::memcpy(handleData<char>(slot->vertices), handleData<char>(src.vertices),
                    static_cast<std::size_t>(bytes));
    } else {
        slot->vertexCount = 0;
    }
}

void finishSlot(ItemHeader* stored, const DocumentRecord* doc) {
    stampRecordSerial(*stored, doc->currentSerial);
    computeTileMask(stored, documentTiles());
}

// Stores a deep copy of a record whose buffers the table slot owns.  A
// reused slot still holds the buffers of its deleted record, which are
// released first.  The stored record, or null.
template <class T, class Release>
T* storeOwnedRecord(DocumentRecord* doc, RecordTable& table, const ItemHeader* record, Release release,
                    int& slot) {
    bool reused = false;
    slot = takeHandleSlot<T>(table, doc->currentSerial, reused);
    T* stored = tableRecord<T>(table, slot);
    if (!stored) return nullptr;
    if (reused) release(stored);
    *stored = T{};
    copyItemRecord(&stored->header, record);
    return stored;
}

// A record that carries neither change bit gets the first one (the caller's
// record, so that the stored copy carries it too); true when it was set,
// which asks for the terrain refresh.
bool applyChangeBitRule(PropertyBlock& props) {
    if ((props.flags & (ChangeBitA | ChangeBitB)) != 0) return false;
    props.flags |= ChangeBitA;
    return true;
}

// Serial, cleared cell-registration words and tile mask of a stored feature.
template <class T>
void finishFeature(T* stored, const DocumentRecord* doc) {
    stampRecordSerial(stored->header, doc->currentSerial);
    stored->ext = FeatureExtension{};
    computeTileMask(&stored->header, documentTiles());
}

// An array table grows (by half, at least to slot + 101 elements) when the
// slot lies at or beyond its capacity (its limit, not its element count, so
// that appending does not reallocate on every insertion).  False when it
// cannot grow or the slot lies beyond the table limit.
template <class T>
bool growArrayTable(DDynArray<T>& storage, int slot) {
    if (slot >= kMaxTableRecords) return false;
    if (slot < storage._limit) return true;
    const std::int64_t wanted = grownRoom(slot, 101);
    return storage.resize(static_cast<std::int32_t>(std::min<std::int64_t>(wanted, kMaxArrayElements)));
}

// The first free slot of an array table at or after the search start, or
// the count when there is none.
template <class T>
int searchArraySlot(GrowableTable<T>& table, std::int32_t currentSerial) {
    const void* storage = table.storage.elementAt(0);
    for (int i = searchStart(&table, storage, currentSerial, table.count); i < table.count; ++i) {
        const T* rec = table.storage.elementAt(i);
        if (rec && slotIsFree(rec->header, currentSerial)) return i;
    }
    return table.count;
}

// Makes room for the slot in an array table (growing it when the slot lies
// at or beyond its capacity) and counts it; the slot's record, or null when
// the table cannot grow.
template <class T>
T* claimArraySlot(GrowableTable<T>& table, int slot) {
    if (!growArrayTable(table.storage, slot)) return nullptr;
    if (slot >= table.count) {
        table.count = slot + 1;
        if (table.storage.count() < table.count) table.storage.setCount(table.count);
    }
    return table.storage.elementAt(slot);
}

// Texts are assigned into their slot: the slot's string and line list are
// reused (constructed first when the slot holds none).  While items are drawn
// as they are inserted, a text drawn for the first time is laid out at the
// drawing's size: its paper-size flag is cleared.
long insertText(DocumentRecord* doc, const ItemHeader* record) {
    GrowableTable<DBText>& table = doc->texts;
    const int slot = searchArraySlot(table, doc->currentSerial);
    DBText* stored = claimArraySlot(table, slot);
    if (!stored) return -1;
    copyItemRecord(&stored->header, record);
    stampRecordSerial(stored->header, doc->currentSerial);
    if (drawOnInsert) setTextPaperSizeFlag(stored, false);
    computeTileMask(&stored->header, documentTiles());
    noteTakenPrefix(&table, table.storage.elementAt(0), doc->currentSerial, table.count, slot + 1);
    return slot;
}

// Two points stand at the same place when both coordinates differ by less.
constexpr double kSamePlace = 1e-8;

// The slots of the points table by place, while a PointPlaceIndexScope
// lives: each slot under the cell of its plan position, cells 1e-6 wide, so
// that a point within kSamePlace of a place lies in its cell or a
// neighbouring one. Built at its first use; every point stored meanwhile is
// added. A slot listed under a place it has left is passed over by the
// place test, so only a point that moves without being stored could be
// missed, and nothing moves stored points inside the scope.
struct PointPlaceIndex {
    static constexpr double kCell = 1e-6;
    int depth = 0;
    const DocumentRecord* doc = nullptr;
    bool built = false;
    std::unordered_map<std::int64_t, std::vector<int>> cells;

    // Cell numbers stay well inside the integer range whatever a damaged
    // file holds (huge, infinite or NaN coordinates share the edge cells or
    // cell 0; the place test still compares the coordinates themselves), and
    // the key wraps as unsigned arithmetic does.
    static constexpr double kCellLimit = 4e18;
    static std::int64_t cellKey(std::int64_t cx, std::int64_t cy) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(cx) * 1000003u ^
                                         static_cast<std::uint64_t>(cy));
    }
    static std::int64_t cellOf(double v) {
        const double q = std::floor(v / kCell);
        if (std::isnan(q)) return 0;
        return static_cast<std::int64_t>(std::clamp(q, -kCellLimit, kCellLimit));
    }
    void add(double x, double y, int slot) { cells[cellKey(cellOf(x), cellOf(y))].push_back(slot); }
    void build(DocumentRecord* d) {
        cells.clear();
        doc = d;
        built = true;
        GrowableTable<PointItem>& table = d->points;
        const int n = std::min(table.count, table.storage._limit);
        for (int i = 0; i < n; ++i)
            if (const PointItem* p = table.storage.elementAt(i)) add(p->position.x, p->position.y, i);
    }
    // The slots listed near the place, ascending.
    void near(double x, double y, std::vector<int>& out) const {
        out.clear();
        const std::int64_t cx = cellOf(x), cy = cellOf(y);
        for (std::int64_t i = cx - 1; i <= cx + 1; ++i)
            for (std::int64_t j = cy - 1; j <= cy + 1; ++j)
                if (auto it = cells.find(cellKey(i, j)); it != cells.end())
                    out.insert(out.end(), it->second.begin(), it->second.end());
        std::sort(out.begin(), out.end());
    }
};

PointPlaceIndex& pointPlaces() {
    static PointPlaceIndex index;
    return index;
}

// A stored point joins the place index when one is kept for its document.
void notePointPlace(const DocumentRecord* doc, const PointItem& stored, int slot) {
    PointPlaceIndex& places = pointPlaces();
    if (places.depth > 0 && places.built && places.doc == doc)
        places.add(stored.position.x, stored.position.y, slot);
}

// Deletes the first live marked point (generated or placed: sub-kind 0x10000,
// 0x20000 or 0x40000) at the plan position, within the current operation:
// it is erased (a selected one is deleted as selected, so that Undo brings
// it back selected) and gets the current serial.  A point this operation
// made itself is freed instead (serial 0), so that Undo of the operation
// does not bring back a point that was never there before it.
void removeMarkedPointAt(DocumentRecord* doc, double x, double y) {
    GrowableTable<PointItem>& table = doc->points;
    PointPlaceIndex& places = pointPlaces();
    const bool indexed = places.depth > 0;
    std::vector<int> near;
    if (indexed) {
        if (!places.built || places.doc != doc) places.build(doc);
        places.near(x, y, near);
    }
    PointItem* points = table.storage.lock();
    const int n = std::min(table.count, table.storage._limit);
    const int candidates = indexed ? static_cast<int>(near.size()) : n;
    for (int k = 0; points && k < candidates; ++k) {
        const int i = indexed ? near[k] : k;
        if (i < 0 || i >= n) continue;
        PointItem& p = points[i];
        if (p.header.state <= 0 || (p.props.flags & MarkedPointFlags) == 0) continue;
        if (std::fabs(p.position.x - x) >= kSamePlace || std::fabs(p.position.y - y) >= kSamePlace) continue;
        // A selected point loses its highlight and is deleted as selected,
        // so that Undo brings it back selected.
        const bool selected = p.header.state == StateSelected;
        if (selected) drawItemHighlight(Kind::Point, i);
        redrawItem(Kind::Point, i, 0, 0.05);
        if (p.header.serial == doc->currentSerial) {
            p.header.serial = 0;
            noteSlotFreed(Kind::Point, i);
        } else {
            stampRecordSerial(p.header, doc->currentSerial);
        }
        p.header.state = selected ? -StateSelected : StateDeleted;
        break;
    }
    table.storage.unlock();
}

// A point that cannot be stored (its table cannot grow) is refused before the
// change-bit rule touches the caller's record.
long insertPoint(DocumentRecord* doc, PointItem* record, bool& refreshNeeded) {
    GrowableTable<PointItem>& table = doc->points;
    const void* storage = table.storage.elementAt(0);
    const bool append = (record->props.flags & AppendPointFlag) != 0;
    const int slot = append ? table.count : searchArraySlot(table, doc->currentSerial);
    if (!growArrayTable(table.storage, slot)) return -1;
    refreshNeeded = applyChangeBitRule(record->props);
    if (record->props.flags & ReplacingPointFlag)
        removeMarkedPointAt(doc, record->position.x, record->position.y);
    PointItem* stored = claimArraySlot(table, slot);
    if (!stored) return -1;
    *stored = *record;
    notePointPlace(doc, *stored, slot);
    stampRecordSerial(stored->header, doc->currentSerial);
    if (stored->props.flags & AppendPointFlag)
        stored->props.flags = (stored->props.flags & 0xFFFFu) | ReplacingPointFlag;
    computeTileMask(&stored->header, documentTiles());
    const void* newStorage = table.storage.elementAt(0);
    if (append) {
        // No search was made: keep what is known about the leading slots.
        const int known = searchStart(&table, storage, doc->currentSerial, slot);
        noteTakenPrefix(&table, newStorage, doc->currentSerial, table.count, known);
    } else {
        noteTakenPrefix(&table, newStorage, doc->currentSerial, table.count, slot + 1);
    }
    return slot;
}

// Contour lines are assigned into their slot, whose record the array
// constructed; a reused slot first releases the pieces of its deleted record.
// A contour that cannot be stored keeps the caller's flags as they were.
long insertContour(DocumentRecord* doc, ItemHeader* record, bool& refreshNeeded) {
    GrowableTable<ContourLine>& table = doc->contours;
    const int slot = searchArraySlot(table, doc->currentSerial);
    const bool reused = slot < table.count;
    ContourLine* stored = claimArraySlot(table, slot);
    if (!stored) return -1;
    refreshNeeded = applyChangeBitRule(reinterpret_cast<ContourLine*>(record)->props);
    if (stored != reinterpret_cast<ContourLine*>(record)) {
        if (reused) freeContourLine(stored);
        copyItemRecord(&stored->header, record);
    }
    stampRecordSerial(stored->header, doc->currentSerial);
    computeTileMask(&stored->header, documentTiles());
    noteTakenPrefix(&table, table.storage.elementAt(0), doc->currentSerial, table.count, slot + 1);
    return slot;
}

// Lanes and crossings are assigned into their slot, which reuses the lists
// it holds; serial, cleared cell-registration words and tile mask.
template <class T>
long insertKeyed(DocumentRecord* doc, KeyedRecordTable& table, const ItemHeader* record,
                 void (*construct)(T*, int)) {
    bool reused = false;
    const int slot = takeHandleSlot<T>(table, doc->currentSerial, reused, construct);
    T* stored = keyedTableRecord<T>(table, slot);
    if (!stored) return -1;
    const T* source = reinterpret_cast<const T*>(record);
    if (stored != source) stored->assign(*source);
    finishFeature(stored, doc);
    return slot;
}

// Refusals in a row of one kind within one operation of one document: the
// warning box is shown for the first only, so that a bulk insertion past a
// table's limit opens one box, not one per record.  A stored record ends the
// run.
struct RefusalRun {
    const DocumentRecord* doc = nullptr;
    std::int32_t serial = 0;
    ItemKind kind = 0;
    long count = 0;
};

RefusalRun& refusalRun() {
    static RefusalRun run;
    return run;
}

// Counts a refusal; true when it starts a new run (the warning is due).
bool noteRefusal(const DocumentRecord* doc, ItemKind kind) {
    RefusalRun& run = refusalRun();
    if (run.count > 0 && run.doc == doc && run.serial == doc->currentSerial && run.kind == kind) {
        ++run.count;
        return false;
    }
    run = RefusalRun{doc, doc->currentSerial, kind, 1};
    return true;
}

bool isFeatureWithRefresh(ItemKind kind) {
    return kind == Kind::Road || kind == Kind::Path || kind == Kind::Plateau || kind == Kind::HousePlot ||
           kind == Kind::SiteBoundary;
}

}  // namespace

void noteSlotFreed(ItemKind kind, int index) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    const void* table = nullptr;
    if (kind == Kind::Point)
        table = &doc->points;
    else if (kind == Kind::Text || kind == Kind::TextVariant)
        table = &doc->texts;
    else if (kind == Kind::ContourLine)
        table = &doc->contours;
    else if (kind == Kind::Lane)
        table = &doc->lanes;
    else if (kind == Kind::Crossing)
        table = &doc->crossings;
    else
        table = documentTableOfKind(kind);
    if (!table) return;
    auto it = slotHints().find(table);
    if (it != slotHints().end() && index < it->second.prefix) it->second.prefix = index < 0 ? 0 : index;
}

namespace {

int quietRefusalScopes = 0;

}  // namespace

QuietRefusalsScope::QuietRefusalsScope() { ++quietRefusalScopes; }

QuietRefusalsScope::~QuietRefusalsScope() { --quietRefusalScopes; }

long insertionRefusalRun() { return refusalRun().count; }

void endInsertionRefusalRun() { refusalRun().count = 0; }

PointPlaceIndexScope::PointPlaceIndexScope() { ++pointPlaces().depth; }

PointPlaceIndexScope::~PointPlaceIndexScope() {
    PointPlaceIndex& places = pointPlaces();
    if (--places.depth > 0) return;
    places.cells.clear();
    places.built = false;
    places.doc = nullptr;
}

long DBaseInsert(ItemHeader* record, long& outFlag) {
    outFlag = 1;
    DocumentRecord* doc = currentDocument;
    if (!record || !doc) {
        outFlag = 2;
        return -1;
    }
    // Something is stamped again: a rollback has work to do.
    doc->rolledBackSerial = -1;
    // The kind and the state are read from this copy at the end: the
    // follow-up steps may change the caller's record.
    const ItemHeader caller = *record;
    if (record->itemId == 0) assignItemId(record);
    // A slot is filled (or refilled): its state and tile mask are new.
    noteItemStatesChanged();

    long index = -1;
    bool reused = false;
    // The record asks for the terrain refresh (only site features act on it).
    bool refreshNeeded = false;
    // The record is drawn by its own row, or not on insertion.
    bool skipDrawing = false;
    switch (caller.kind) {
    case Kind::Point:
        index = insertPoint(doc, reinterpret_cast<PointItem*>(record), refreshNeeded);
        break;
    case Kind::Line: {
        int slot = takeHandleSlot<LineItem>(doc->lines, doc->currentSerial, reused);
        LineItem* stored = tableRecord<LineItem>(doc->lines, slot);
        if (!stored) break;
        *stored = *reinterpret_cast<const LineItem*>(record);
        finishSlot(&stored->header, doc);
        index = slot;
        break;
    }
    case Kind::Circle:
    case Kind::Arc: {
        int slot = takeHandleSlot<CircleItem>(doc->circles, doc->currentSerial, reused);
        CircleItem* stored = tableRecord<CircleItem>(doc->circles, slot);
        if (!stored) break;
        *stored = *reinterpret_cast<const CircleItem*>(record);
        finishSlot(&stored->header, doc);
        index = slot;
        break;
    }
    case Kind::BlockReference: {
        int slot = takeHandleSlot<BlockReferenceItem>(doc->blockReferences, doc->currentSerial, reused);
        BlockReferenceItem* stored = tableRecord<BlockReferenceItem>(doc->blockReferences, slot);
        if (!stored) break;
        *stored = *reinterpret_cast<const BlockReferenceItem*>(record);
        finishSlot(&stored->header, doc);
        index = slot;
        break;
    }
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand: {
        int slot = takeHandleSlot<VertexListItem>(doc->vertexLists, doc->currentSerial, reused);
        VertexListItem* stored = tableRecord<VertexListItem>(doc->vertexLists, slot);
        if (!stored) break;
        if (!reused) stored->vertices = nullptr;
        storeVertexList(stored, *reinterpret_cast<const VertexListItem*>(record));
        finishSlot(&stored->header, doc);
        index = slot;
        break;
    }
    case Kind::Text:
    case Kind::TextVariant:
        index = insertText(doc, record);
        break;
    case Kind::Dimension:
    case Kind::DimensionVariant: {
        // Assigned into the slot, which reuses the text it holds.
        int slot = takeHandleSlot<DimensionRecord>(doc->dimensions, doc->currentSerial, reused);
        if (DimensionRecord* stored = tableRecord<DimensionRecord>(doc->dimensions, slot)) {
            copyItemRecord(&stored->header, record);
            finishSlot(&stored->header, doc);
            index = slot;
        }
        break;
    }
    case Kind::Block: {
        int slot = -1;
        if (BlockItem* stored = storeOwnedRecord<BlockItem>(doc, doc->blocks, record, freeBlockRecord, slot)) {
            finishSlot(&stored->header, doc);
            index = slot;
        }
        break;
    }
    case Kind::Hatch: {
        int slot = -1;
        if (HatchItem* stored = storeOwnedRecord<HatchItem>(doc, doc->hatches, record, freeHatchRecord, slot)) {
            finishSlot(&stored->header, doc);
            index = slot;
        }
        break;
    }
    case Kind::SectionDrawing: {
        int slot = -1;
        if (SectionDrawingItem* stored = storeOwnedRecord<SectionDrawingItem>(doc, doc->sectionDrawings, record,
                                                                              freeSectionDrawing, slot)) {
            finishSlot(&stored->header, doc);
            index = slot;
        }
        break;
    }
    case Kind::Road: {
        int slot = -1;
        if (RoadItem* stored = storeOwnedRecord<RoadItem>(doc, doc->roads, record, freeRoadRecord, slot)) {
            afterRoadInsert(stored);
            finishFeature(stored, doc);
            index = slot;
        }
        refreshNeeded = true;
        break;
    }
    case Kind::Path: {
        int slot = -1;
        if (PathItem* stored = storeOwnedRecord<PathItem>(doc, doc->paths, record, freePathRecord, slot)) {
            recomputePathEdgeAngles(stored);
            finishFeature(stored, doc);
            breakContoursAtNewFeature(&stored->header, Kind::Path);
            index = slot;
        }
        break;
    }
    case Kind::BlockModel: {
        int slot = -1;
        if (BlockModelItem* stored = storeOwnedRecord<BlockModelItem>(doc, doc->blockModels, record,
                                                                      freeBlockModelRecord, slot)) {
            afterBlockModelInsert(stored);
            finishFeature(stored, doc);
            breakContoursAtNewFeature(&stored->header, Kind::BlockModel);
            // The stored model, with its base level and roof, is drawn
            // here; drawing the same slot again below would only repeat it.
            if (drawOnInsert) redrawItem(Kind::BlockModel, slot, 1, 0.05);
            skipDrawing = true;
            index = slot;
        }
        break;
    }
    case Kind::Plateau: {
        refreshNeeded = applyChangeBitRule(reinterpret_cast<PlateauItem*>(record)->props);
        skipDrawing = true;
        int slot = -1;
        if (PlateauItem* stored = storeOwnedRecord<PlateauItem>(doc, doc->plateaus, record, freePlateauRecord,
                                                                slot)) {
            afterPlateauInsert(stored);
            finishFeature(stored, doc);
            index = slot;
        }
        break;
    }
    case Kind::HousePlot: {
        refreshNeeded = applyChangeBitRule(reinterpret_cast<HousePlotItem*>(record)->props);
        skipDrawing = true;
        int slot = -1;
        if (HousePlotItem* stored = storeOwnedRecord<HousePlotItem>(doc, doc->housePlots, record,
                                                                    freeHousePlotRecord, slot)) {
            recomputeHousePlotEdgeAngles(stored);
            finishFeature(stored, doc);
            breakContoursAtNewFeature(&stored->header, Kind::HousePlot);
            index = slot;
        }
        break;
    }
    case Kind::ContourLine:
        index = insertContour(doc, record, refreshNeeded);
        break;
    case Kind::Lane:
        refreshNeeded = applyChangeBitRule(reinterpret_cast<DBLane*>(record)->props);
        index = insertKeyed<DBLane>(doc, doc->lanes, record, constructEmptyLanes);
        if (index >= 0) noteLaneStored(&doc->lanes, static_cast<std::int32_t>(index));
        break;
    case Kind::Crossing:
        index = insertKeyed<DBCrossing>(doc, doc->crossings, record, constructEmptyCrossings);
        if (index >= 0) noteCrossingStored(&doc->crossings, static_cast<std::int32_t>(index));
        break;
    case Kind::SiteBoundary: {
        refreshNeeded = applyChangeBitRule(reinterpret_cast<BoundaryItem*>(record)->props);
        int slot = -1;
        BoundaryItem* stored = storeOwnedRecord<BoundaryItem>(doc, doc->boundaries, record, freeBoundaryRecord,
                                                              slot);
        if (!stored) break;
        stampRecordSerial(stored->header, doc->currentSerial);
        stored->ext = FeatureExtension{};
        recomputeBoundaryEdgeAngles(stored);
        // The previous boundary is deleted within this operation; one this
        // operation made itself is freed at once.
        if (doc->boundaryIndex >= 0 && doc->boundaryIndex != slot)
            deleteItem(Kind::SiteBoundary, doc->boundaryIndex, true);
        doc->boundaryIndex = slot;
        computeTileMask(&stored->header, documentTiles());
        index = slot;
        break;
    }
    default:
        // Kinds that are never stored: 3, 7, 18-20, 29, 31, 34 and codes
        // outside 1-33.
        break;
    }

    if (index < 0) {
        if (noteRefusal(doc, caller.kind) && quietRefusalScopes == 0)
            WriteLogEntry(kLogError, "function failure", "long DBaseInsert(void *, long &)", "Dbase");
        outFlag = 2;
        return -1;
    }
    endInsertionRefusalRun();
    noteItemStatesChanged();
    // The slot may have held another record: its lists are those of the
    // new mask too.
    int count = 0;
    noteRecordTiles(kindRecordHeader(caller.kind, static_cast<int>(index), count));

    // The stored copy is drawn: it carries the tile mask (a record whose mask
    // is 0 is not drawn) and what the row above made of it (a text's layout,
    // an appended point's flags).
    if (drawOnInsert && !skipDrawing) redrawItem(caller.kind, static_cast<int>(index), 1, 0.05);

    if (autoRefreshFeatures && isFeatureWithRefresh(caller.kind)) {
        if (caller.kind == Kind::Road || caller.kind == Kind::SiteBoundary) doc->views3DRebuild = 1;
        if (caller.kind == Kind::Plateau || caller.kind == Kind::HousePlot) {
            rebuildPlateauTable();
            refreshPlateauRecords(1);
        }
        const bool terrainBehind = doc->completedBuildStamp.current < doc->buildAttemptStamp.current;
        if ((terrainBehind || refreshNeeded) && refreshAfterFeatureEdit(caller.kind, 1) == 2) {
            // The record stays inserted; the caller decides on a rollback.
            outFlag = 2;
            return index;
        }
    }

    if (caller.state == StateSelected) {
        doc->singleSelectionKind = caller.kind;
        doc->singleSelectionIndex = static_cast<std::int32_t>(index);
    }
    outFlag = 1;
    return index;
}

long insertItem(ItemHeader* record) {
    long flag = 0;
    return DBaseInsert(record, flag);
}

int insertItem(ItemKind kind, ItemHeader* record) {
    if (!record) return -1;
    if (record->kind == 0) record->kind = kind;
    long flag = 0;
    return static_cast<int>(DBaseInsert(record, flag));
}
