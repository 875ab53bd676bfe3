#include "database/item_insertion.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "database/blocks.h"
#include "database/document_record.h"
#include "database/feature_records.h"
#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "database/pending_records.h"
#include "database/pending_tables.h"
#include "database/plateau_records.h"
#include "database/record_copies.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "database/text_records.h"
#include "database/tile_index.h"
#include "database/vertex_lists.h"
#include "platform/memory.h"

bool drawOnInsert = true;
bool autoRefreshFeatures = true;

namespace {

constexpr std::uint32_t AppendPointFlag = 0x80000;
constexpr std::uint32_t ReplacingPointFlag = 0x40000;
constexpr std::uint32_t ChangeBitA = 0x40;
constexpr std::uint32_t ChangeBitB = 0x80;
constexpr int HandleGrowth = 100;

bool slotIsFree(const ItemHeader& h, std::int32_t currentSerial) {
    return h.state <= 0 && h.serial != currentSerial;
}

// Where the slot search of a table may start.  Within one operation a slot
// found taken stays taken: a live record deleted now carries the current
// serial and may not be reused before the next operation.  So the search
// remembers, per table, how many leading slots it found taken under the
// current serial and starts after them, which keeps bulk insertion linear.
// A record created by the current operation and deleted again gets serial 0
// and is free at once: the deleting code reports it with noteSlotFreed.  The
// hint is also dropped when the serial, the storage or the count changes
// under it; a stale hint could only make an insertion append instead of
// reusing a slot.
struct SlotHint {
    const void* storage = nullptr;
    std::int32_t serial = 0;
    int prefix = 0;
};

std::unordered_map<const void*, SlotHint>& slotHints() {
    static std::unordered_map<const void*, SlotHint> hints;
    return hints;
}

int searchStart(const void* table, const void* storage, std::int32_t serial, int count) {
    SlotHint& h = slotHints()[table];
    if (h.storage != storage || h.serial != serial || h.prefix > count) h = SlotHint{storage, serial, 0};
    return h.prefix;
}

void noteTakenPrefix(const void* table, const void* storage, std::int32_t serial, int prefix) {
    slotHints()[table] = SlotHint{storage, serial, prefix};
}

// A site feature's slot stays taken while its id is still entered in one of
// the spatial cell lists (one of the last three registration words is 1).
template <class T>
bool stillRegistered(const T& rec) {
    if constexpr (requires { rec.ext.processed[0]; }) {
        for (std::int16_t w : rec.ext.processed)
            if (w == 1) return true;
    }
    return false;
}

// Chooses a slot of a Handle table and makes room for it; the slot index.
template <class T>
int takeHandleSlot(RecordTable& table, std::int32_t currentSerial, bool& reused) {
    reused = false;
    const void* storage = table.storage ? handleData<char>(table.storage) : nullptr;
    for (int i = searchStart(&table, storage, currentSerial, table.count); i < table.count; ++i) {
        T* rec = tableRecord<T>(table, i);
        if (rec && slotIsFree(rec->header, currentSerial) && !stillRegistered(*rec)) {
            noteTakenPrefix(&table, storage, currentSerial, i + 1);
            reused = true;
            return i;
        }
    }
    const int slot = table.count;
    if (!table.storage) table.storage = newHandle(0);
    table.count = slot + 1;
    const std::int64_t capacity = getHandleSize(table.storage) / static_cast<std::int64_t>(sizeof(T));
    if (capacity <= table.count) {
        const std::int64_t bytes = static_cast<std::int64_t>(table.count + HandleGrowth) * sizeof(T);
        const std::int64_t oldBytes = getHandleSize(table.storage);
        setHandleSize(table.storage, static_cast<std::int32_t>(bytes));
        // New records start as empty free slots.  Records holding a text
        // stay zero-filled: their string is constructed when a record is
        // first stored in the slot.
        if constexpr (std::is_trivially_copyable_v<T>) {
            for (std::int64_t i = oldBytes / static_cast<std::int64_t>(sizeof(T)); i < table.count + HandleGrowth; ++i)
                handleData<T>(table.storage)[i] = T{};
        }
    }
    noteTakenPrefix(&table, handleData<char>(table.storage), currentSerial, table.count);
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
        std::memcpy(handleData<char>(slot->vertices), handleData<char>(src.vertices), static_cast<std::size_t>(bytes));
    } else {
        slot->vertexCount = 0;
    }
}

void finishSlot(ItemHeader* stored, const DocumentRecord* doc) {
    stored->serial = doc->currentSerial;
    computeTileMask(stored, documentTiles());
}

// Stores a deep copy of a record whose buffers the table slot owns.  A
// reused slot still holds the buffers of its deleted record, which are
// released first.  The stored record, or null.
template <class T, class Release>
T* storeOwnedRecord(DocumentRecord* doc, RecordTable& table, const ItemHeader* record, Release release, int& slot) {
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
// record, so that the stored copy carries it too).
void applyChangeBitRule(PropertyBlock& props) {
    if ((props.flags & (ChangeBitA | ChangeBitB)) == 0) props.flags |= ChangeBitA;
}

// Direction of the segment from a to b in plan, in degrees from 0 to 360.
double segmentDirectionDeg(const Point3D& a, const Point3D& b) {
    double deg = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / M_PI;
    if (deg < 0.0) deg += 360.0;
    return deg;
}

// Edge angle i - 1 becomes the direction of the outline edge from node i - 1
// to node i, for i from 1 to nodeCount - 1.
template <class T, class Setter>
void recomputeEdgeDirections(T* record, Setter set) {
    const Point3D* nodes = handleData<Point3D>(record->nodes);
    const int room = getHandleSize(record->nodes) / static_cast<int>(sizeof(Point3D));
    for (int i = 1; nodes && i < record->nodeCount && i < room; ++i)
        set(record, segmentDirectionDeg(nodes[i - 1], nodes[i]), i - 1);
}

void recomputeBoundaryEdgeAngles(BoundaryItem* b) { recomputeEdgeDirections(b, setBoundaryEdgeAngle); }
void recomputePathEdgeAngles(PathItem* p) { recomputeEdgeDirections(p, setPathEdgeAngle); }
void recomputeHousePlotEdgeAngles(HousePlotItem* h) { recomputeEdgeDirections(h, setHousePlotEdgeAngle); }

// Serial, cleared cell-registration words and tile mask of a stored feature.
template <class T>
void finishFeature(T* stored, const DocumentRecord* doc) {
    stored->header.serial = doc->currentSerial;
    stored->ext = FeatureExtension{};
    computeTileMask(&stored->header, documentTiles());
}

// The previous site boundary is deleted within the current operation: it
// is erased from the view and keeps its buffers for Undo.
void retireSiteBoundary(DocumentRecord* doc, int index) {
    BoundaryItem* old = tableRecord<BoundaryItem>(doc->boundaries, index);
    if (!old || old->header.state <= 0) return;
    redrawItem(Kind::SiteBoundary, index, 0, 0.05);
    old->header.serial = doc->currentSerial;
    old->header.state = old->header.state == StateSelected ? -2 : StateDeleted;
}

// An array table grows to slot + 101 elements when the slot lies at or
// beyond its capacity (its limit, not its element count, so that appending
// does not reallocate on every insertion).  False when it cannot grow.
template <class T>
bool growArrayTable(DDynArray<T>& storage, int slot) {
    if (slot < storage._limit) return true;
    const std::int64_t wanted = static_cast<std::int64_t>(slot) + 101;
    return wanted <= 1000000 && storage.resize(static_cast<std::int32_t>(wanted));
}

// Texts are assigned into their slot: the slot's string and line list are
// reused (constructed first when the slot holds none).
long insertText(DocumentRecord* doc, const ItemHeader* record) {
    GrowableTable<DBText>& table = doc->texts;
    int slot = table.count;
    const void* storage = table.storage.elementAt(0);
    for (int i = searchStart(&table, storage, doc->currentSerial, table.count); i < table.count; ++i) {
        const DBText* t = table.storage.elementAt(i);
        if (t && slotIsFree(t->header, doc->currentSerial)) {
            slot = i;
            break;
        }
    }
    if (!growArrayTable(table.storage, slot)) return -1;
    if (slot >= table.count) {
        table.count = slot + 1;
        if (table.storage.count() < table.count) table.storage.setCount(table.count);
    }
    DBText* stored = table.storage.elementAt(slot);
    if (!stored) return -1;
    copyItemRecord(&stored->header, record);
    stored->header.serial = doc->currentSerial;
    computeTileMask(&stored->header, documentTiles());
    noteTakenPrefix(&table, table.storage.elementAt(0), doc->currentSerial, slot + 1);
    return slot;
}

long insertPoint(DocumentRecord* doc, PointItem* record) {
    GrowableTable<PointItem>& table = doc->points;
    if ((record->props.flags & (ChangeBitA | ChangeBitB)) == 0) record->props.flags |= ChangeBitA;
    int slot = table.count;
    const void* storage = table.storage.elementAt(0);
    if ((record->props.flags & AppendPointFlag) == 0) {
        for (int i = searchStart(&table, storage, doc->currentSerial, table.count); i < table.count; ++i) {
            const PointItem* p = table.storage.elementAt(i);
            if (p && slotIsFree(p->header, doc->currentSerial)) {
                slot = i;
                break;
            }
        }
    }
    if (!growArrayTable(table.storage, slot)) return -1;
    if (slot >= table.count) {
        table.count = slot + 1;
        if (table.storage.count() < table.count) table.storage.setCount(table.count);
    }
    PointItem* stored = table.storage.elementAt(slot);
    if (!stored) return -1;
    *stored = *record;
    stored->header.serial = doc->currentSerial;
    if (stored->props.flags & AppendPointFlag)
        stored->props.flags = (stored->props.flags & 0xFFFFu) | ReplacingPointFlag;
    computeTileMask(&stored->header, documentTiles());
    const void* newStorage = table.storage.elementAt(0);
    if (record->props.flags & AppendPointFlag) {
        // No search was made: keep what is known about the leading slots.
        const int known = searchStart(&table, storage, doc->currentSerial, table.count);
        noteTakenPrefix(&table, newStorage, doc->currentSerial, known);
    } else {
        noteTakenPrefix(&table, newStorage, doc->currentSerial, slot + 1);
    }
    return slot;
}

}  // namespace

void noteSlotFreed(ItemKind kind, int index) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    const void* table = nullptr;
    if (kind == Kind::Point) table = &doc->points;
    else if (kind == Kind::Text || kind == Kind::TextVariant) table = &doc->texts;
    else table = documentTableOfKind(kind);
    if (!table) return;
    auto it = slotHints().find(table);
    if (it != slotHints().end() && index < it->second.prefix) it->second.prefix = index < 0 ? 0 : index;
}

long DBaseInsert(ItemHeader* record, long& outFlag) {
    outFlag = 1;
    DocumentRecord* doc = currentDocument;
    if (!record || !doc) {
        outFlag = 2;
        return -1;
    }
    if (record->itemId == 0) assignItemId(record);

    long index = -1;
    bool reused = false;
    switch (record->kind) {
        case Kind::Point:
            index = insertPoint(doc, reinterpret_cast<PointItem*>(record));
            break;
        case Kind::Line: {
            int slot = takeHandleSlot<LineItem>(doc->lines, doc->currentSerial, reused);
            LineItem* stored = tableRecord<LineItem>(doc->lines, slot);
            *stored = *reinterpret_cast<const LineItem*>(record);
            finishSlot(&stored->header, doc);
            index = slot;
            break;
        }
        case Kind::Circle:
        case Kind::Arc: {
            int slot = takeHandleSlot<CircleItem>(doc->circles, doc->currentSerial, reused);
            CircleItem* stored = tableRecord<CircleItem>(doc->circles, slot);
            *stored = *reinterpret_cast<const CircleItem*>(record);
            finishSlot(&stored->header, doc);
            index = slot;
            break;
        }
        case Kind::BlockReference: {
            int slot = takeHandleSlot<BlockReferenceItem>(doc->blockReferences, doc->currentSerial, reused);
            BlockReferenceItem* stored = tableRecord<BlockReferenceItem>(doc->blockReferences, slot);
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
            int slot = takeHandleSlot<DimensionItem>(doc->dimensions, doc->currentSerial, reused);
            if (DimensionItem* stored = tableRecord<DimensionItem>(doc->dimensions, slot)) {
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
            if (SectionDrawingItem* stored =
                    storeOwnedRecord<SectionDrawingItem>(doc, doc->sectionDrawings, record, freeSectionDrawing, slot)) {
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
            break;
        }
        case Kind::Path: {
            int slot = -1;
            if (PathItem* stored = storeOwnedRecord<PathItem>(doc, doc->paths, record, freePathRecord, slot)) {
                recomputePathEdgeAngles(stored);
                finishFeature(stored, doc);
                index = slot;
            }
            break;
        }
        case Kind::Plateau: {
            applyChangeBitRule(reinterpret_cast<PlateauItem*>(record)->props);
            int slot = -1;
            if (PlateauItem* stored =
                    storeOwnedRecord<PlateauItem>(doc, doc->plateaus, record, freePlateauRecord, slot)) {
                afterPlateauInsert(stored);
                finishFeature(stored, doc);
                index = slot;
            }
            break;
        }
        case Kind::HousePlot: {
            applyChangeBitRule(reinterpret_cast<HousePlotItem*>(record)->props);
            int slot = -1;
            if (HousePlotItem* stored =
                    storeOwnedRecord<HousePlotItem>(doc, doc->housePlots, record, freeHousePlotRecord, slot)) {
                recomputeHousePlotEdgeAngles(stored);
                finishFeature(stored, doc);
                index = slot;
            }
            break;
        }
        case Kind::SiteBoundary: {
            applyChangeBitRule(reinterpret_cast<BoundaryItem*>(record)->props);
            int slot = -1;
            BoundaryItem* stored =
                storeOwnedRecord<BoundaryItem>(doc, doc->boundaries, record, freeBoundaryRecord, slot);
            if (!stored) break;
            stored->header.serial = doc->currentSerial;
            stored->ext = FeatureExtension{};
            recomputeBoundaryEdgeAngles(stored);
            if (doc->boundaryIndex >= 0 && doc->boundaryIndex != slot) retireSiteBoundary(doc, doc->boundaryIndex);
            doc->boundaryIndex = slot;
            computeTileMask(&stored->header, documentTiles());
            index = slot;
            break;
        }
        default:
            // Kinds that are never stored (3, 7, 18-20, 29, 31, 34, codes
            // outside 1-33) and kinds whose records are not stored here yet.
            break;
    }

    if (index < 0) {
        outFlag = 2;
        return -1;
    }
    if (drawOnInsert) redrawItem(record->kind, static_cast<int>(index), 1, 0.05);
    outFlag = 1;
    return index;
}

int insertItem(ItemKind kind, ItemHeader* record) {
    if (!record) return -1;
    if (record->kind == 0) record->kind = kind;
    long flag = 0;
    return static_cast<int>(DBaseInsert(record, flag));
}
