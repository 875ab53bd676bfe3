#include "database/document_tables.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "contours/pond_results.h"
#include "database/block_model_records.h"
#include "database/blocks.h"
#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "database/table_read_storage.h"
#include "database/tile_index.h"
#include "records/vertex_lists.h"
#include "roads/lane_box_index.h"
#include "roads/lane_records.h"
#include "terrain/feature_geometry_set.h"
#include "terrain/terrain_model.h"
#include "database/tool_state.h"

namespace {

// Set while renewDocumentDatabase runs: the release makes a table of the new
// size a new one in place, keeping its storage, and the set-up takes it as
// it stands.
bool keepNewTables = false;

template <class T>
constexpr std::int32_t newTableBytes() {
    return static_cast<std::int32_t>(kInitialTableRecords * sizeof(T));
}

// The bytes of one slot as a new table makes it: constructed in zero-filled
// storage.
template <class T>
const std::vector<unsigned char>& newSlotImage(void (*construct)(T*, int)) {
    static const std::vector<unsigned char> image = [construct] {
        std::vector<unsigned char> bytes(sizeof(T), 0);
        construct(reinterpret_cast<T*>(bytes.data()), 1);
        std::vector<unsigned char> copy = bytes;
        // What construction allocated is released again; the copy keeps the
        // bytes to compare with (a slot owning storage never matches them).
        ElementTraits<T>::destroy(reinterpret_cast<T*>(bytes.data()));
        return copy;
    }();
    return image;
}

template <class T>
void constructSlots(T* first, int n) {
    container_detail::constructRange(first, 0, n);
}

// Makes a slot a newly constructed element again: destroyed, then
// constructed anew in zero-filled bytes, as a new table's slots are.
template <class T>
void renewSlot(T* slot, void (*construct)(T*, int), void (*destroy)(T*, int)) {
    destroy(slot, 1);
    std::memset(static_cast<void*>(slot), 0, sizeof(T));
    construct(slot, 1);
}

template <class T>
void destroySlots(T* first, int n) {
    container_detail::destroyElements(first, 0, n);
}

// Whether the slot is byte for byte a newly constructed element (the image).
template <class T>
bool isNewSlot(const T& slot, const std::vector<unsigned char>& image) {
    return std::memcmp(static_cast<const void*>(&slot), image.data(), sizeof(T)) == 0;
}

// A block as a new text's string and line list have it: one zero byte.
bool isNewTextBlock(const DMemBlock& block) {
    return block.data && block.byteSize() == 1 && *static_cast<const unsigned char*>(block.data) == 0;
}

// A new text's string and line list each own a block of one zero byte, so
// no text slot matches the image byte for byte: a text is as new when its
// bytes match the image but for the addresses of those two blocks, and both
// blocks are still as a new text's.  (Otherwise every renewal made every
// text slot again, freeing and allocating two blocks per slot.)
bool isNewSlot(const DBText& slot, const std::vector<unsigned char>& image) {
    if (!isNewTextBlock(slot.text.buffer) || !isNewTextBlock(slot.lines.block)) return false;
    const auto* base = reinterpret_cast<const unsigned char*>(&slot);
    const auto offset = [base](const void* field) {
        return static_cast<std::size_t>(static_cast<const unsigned char*>(field) - base);
    };
    const std::size_t text = offset(&slot.text.buffer.data);
    const std::size_t lines = offset(&slot.lines.block.data);
    // The two addresses in the order they stand in the record.
    const std::size_t at[] = {std::min(text, lines), std::max(text, lines)};
    std::size_t from = 0;
    for (const std::size_t pointer : at) {
        if (std::memcmp(base + from, image.data() + from, pointer - from) != 0) return false;
        from = pointer + sizeof(void*);
    }
    return std::memcmp(base + from, image.data() + from, sizeof(DBText) - from) == 0;
}

// Bytes of growable-table storage a renewal keeps at most: a table grown
// larger by one big document is freed rather than held for ever (and the
// renewal's pass over its slots stays short).
constexpr std::int64_t kKeptGrowableBytes = 256 * 1024;

// While a renewal runs, makes a growable table with room for at least the
// records of a new one a new one in place (true): every slot that is not
// byte for byte a newly constructed element is released (releaseSlots) and
// constructed again, and the table keeps its storage and its room (the
// readers then fill it without allocating).  False, with nothing changed,
// for any other table, and for one larger than kKeptGrowableBytes.
template <class T>
bool renewGrowableTable(GrowableTable<T>& table, void (*releaseSlots)(DDynArray<T>&, int, int)) {
    DDynArray<T>& a = table.storage;
    if (!keepNewTables || a._limit < kInitialTableRecords ||
        static_cast<std::int64_t>(a._limit) * static_cast<std::int64_t>(sizeof(T)) > kKeptGrowableBytes ||
        !a._data.data || a._data.lockCount != 0)
        return false;
    const std::vector<unsigned char>& image = newSlotImage<T>(constructSlots<T>);
    for (int i = 0; i < a._limit; ++i) {
        T* slot = a.elementAt(i);
        if (isNewSlot(*slot, image)) continue;
        if (releaseSlots) releaseSlots(a, i, i + 1);
        renewSlot<T>(slot, constructSlots<T>, destroySlots<T>);
    }
    a._count = 0;
    table.count = 0;
    return true;
}

// A new document's growable table: 100 new slots, unless a renewal kept
// them (and perhaps more).
template <class T>
void newGrowableTable(GrowableTable<T>& table) {
    table.count = 0;
    table.nextId = 1;
    if (!(keepNewTables && table.storage._data.data)) table.storage.setLimit(kInitialTableRecords);
    table.storage._count = 0;
}

template <class T>
void newRecordTable(RecordTable& table) {
    table.count = 0;
    table.nextId = 1;
    // Storage the renewal kept is as new already.
    if (!(keepNewTables && table.storage)) table.storage = newHandle(newTableBytes<T>());
}

// Makes every byte of the storage (the rounding included) zero again,
// writing only when a byte is not.
void zeroStorage(Handle storage) {
    auto* bytes = static_cast<unsigned char*>(storage->data);
    const auto n = static_cast<std::size_t>(handleBlockSize(getHandleSize(storage)));
    if (!(bytes[0] == 0 && std::memcmp(bytes, bytes + 1, n - 1) == 0)) std::memset(bytes, 0, n);
}

// Storage of a new table's size that reads set aside (see
// sizeTableForRead), by table: a document has a few tables, so a short list.
std::vector<std::pair<const RecordTable*, Handle>>& setAside() {
    static std::vector<std::pair<const RecordTable*, Handle>> list;
    return list;
}

// Takes the table's storage set aside out of the list (null when none).
Handle takeSetAside(const RecordTable& table) {
    auto& list = setAside();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first != &table) continue;
        const Handle h = it->second;
        list.erase(it);
        return h;
    }
    return nullptr;
}

// Disposes the storage; a renewal keeps storage of the new size and makes
// it zero again, as a new table's is (freeing it and allocating it again
// per renewal made a renewal cost more than most reads).  The records'
// buffers are released already.
// Storage a read set aside is taken back by a renewal in place of what the
// read made, and freed otherwise.
template <class T>
void releaseTableStorage(RecordTable& table) {
    Handle spare = takeSetAside(table);
    if (keepNewTables && spare && getHandleSize(spare) == newTableBytes<T>()) {
        disposeHandle(table.storage);
        table.storage = std::exchange(spare, nullptr);
    }
    disposeHandle(spare);
    if (keepNewTables && table.storage && table.storage->data &&
        getHandleSize(table.storage) == newTableBytes<T>())
        zeroStorage(table.storage);
    else
        disposeHandle(table.storage);
    table.count = 0;
}

// Releases the buffers of records 0 to count - 1, then the Handle.
template <class T>
void releaseRecordTable(RecordTable& table) {
    if (T* records = handleData<T>(table.storage)) {
        const int room = getHandleSize(table.storage) / static_cast<int>(sizeof(T));
        const int n = table.count < room ? table.count : room;
        for (int i = 0; i < n; ++i) releaseItemBuffers(&records[i].header);
    }
    releaseTableStorage<T>(table);
}

void releaseText(DBText& t) {
    t.text.release();
    t.lines.free();
}

void releaseTextSlots(DDynArray<DBText>& texts, int first, int end) {
    for (int i = first; i < end; ++i) releaseText(*texts.elementAt(i));
}

// A lane or crossing table with room for 100 records, each constructed
// empty (kind 32 or 33, no list storage).
template <class T>
void newKeyedTable(KeyedRecordTable& table, void (*construct)(T*, int)) {
    table.nextId = 1;
    table.count = 0;
    // Storage the renewal kept holds new records already.
    if (keepNewTables && table.storage) return;
    table.storage = newHandle(newTableBytes<T>());
    construct(handleData<T>(table.storage), kInitialTableRecords);
}

// Destroys every record the storage has room for (slots beyond the count
// were constructed when the table grew, and a deleted record still owns its
// lists), then disposes the storage.
// A renewal keeps storage of the new size and makes each slot that is not a
// newly constructed record one again.
template <class T>
void releaseKeyedTable(KeyedRecordTable& table, void (*destroy)(T*, int), void (*construct)(T*, int)) {
    if (keepNewTables && table.storage && table.storage->data &&
        getHandleSize(table.storage) == newTableBytes<T>()) {
        const std::vector<unsigned char>& image = newSlotImage<T>(construct);
        T* records = handleData<T>(table.storage);
        for (int i = 0; i < kInitialTableRecords; ++i)
            if (std::memcmp(static_cast<const void*>(&records[i]), image.data(), sizeof(T)) != 0)
                renewSlot<T>(&records[i], construct, destroy);
        table.count = 0;
        return;
    }
    if (T* records = handleData<T>(table.storage)) destroy(records, keyedTableCapacity<T>(table));
    disposeHandle(table.storage);
    table.count = 0;
}

void constructLanes(DBLane* first, int n) { constructEmptyLanes(first, n); }
void destroyLaneRecords(DBLane* first, int n) { destroyLanes(first, n); }

void blockFromDefault(BlockItem& block, const BlockItem& def) {
    block = def;
    block.header.itemId = 0;
    for (BlockMemberList& list : block.lists) list = BlockMemberList{};
    initBlockRecord(&block);
}

// Takes the table's storage out for a renewal to keep when it is of a new
// table's size, zero-filled again as a new table's (null otherwise).
Handle keptTableStorage(Handle& table, std::int32_t newBytes) {
    if (!keepNewTables || !table || !table->data || getHandleSize(table) != newBytes) return nullptr;
    zeroStorage(table);
    return std::exchange(table, nullptr);
}

// Frees the layer and line-style tables; a renewal keeps storage of a new
// table's size (50 records), which the default layers and line styles fill
// again (freeing and allocating both tables cost each renewal two large
// zero-filled blocks).
void releaseLayerAndStyleTables(DocumentRecord& doc) {
    // The styles' dash lists first: the table may be kept.
    if (auto* styles = handleData<LineStyleRecord>(doc.lineStyles.table))
        for (int i = 0; i < doc.lineStyles.count; ++i) freeLineStyleRecord(&styles[i]);
    doc.lineStyles.count = 0;
    const Handle styles = keptTableStorage(doc.lineStyles.table,
                                           kLineStyleTableGrowth *
                                               static_cast<std::int32_t>(sizeof(LineStyleRecord)));
    const Handle layers = keptTableStorage(doc.layers.table,
                                           kLayerTableGrowth * static_cast<std::int32_t>(sizeof(LayerRecord)));
    freeLayers();
    freeLineStyles();
    doc.layers.table = layers;
    doc.lineStyles.table = styles;
}

}  // namespace

void sizeTableForRead(RecordTable& table, std::int32_t bytes, std::int32_t recordBytes) {
    const std::int32_t fresh = kInitialTableRecords * recordBytes;
    if (!tableStorageSetAside(table) && table.storage && getHandleSize(table.storage) == fresh &&
        bytes != fresh) {
        setAside().emplace_back(&table, std::exchange(table.storage, newHandle(bytes)));
        return;
    }
    if (!table.storage) {
        table.storage = newHandle(bytes);
        return;
    }
    setHandleSize(table.storage, bytes);
    std::memset(table.storage->data, 0, static_cast<std::size_t>(bytes));
}

Handle tableStorageSetAside(const RecordTable& table) {
    for (const auto& [owner, h] : setAside())
        if (owner == &table) return h;
    return nullptr;
}

void releaseItemBuffers(ItemHeader* record) {
    if (!record) return;
    switch (record->kind) {
    case Kind::Text:
    case Kind::TextVariant:
        releaseText(*reinterpret_cast<DBText*>(record));
        break;
    case Kind::VertexListScratch:
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        freeVertexList(reinterpret_cast<VertexListItem*>(record));
        break;
    case Kind::Block:
        freeBlockRecord(reinterpret_cast<BlockItem*>(record));
        break;
    case Kind::Hatch:
        freeHatchRecord(reinterpret_cast<HatchItem*>(record));
        break;
    case Kind::Dimension:
    case Kind::DimensionVariant:
        releaseText(reinterpret_cast<DimensionRecord*>(record)->text);
        break;
    case Kind::SectionDrawing:
        freeSectionDrawing(reinterpret_cast<SectionDrawingItem*>(record));
        break;
    case Kind::Road:
        freeRoadRecord(reinterpret_cast<RoadItem*>(record));
        break;
    case Kind::Path:
        freePathRecord(reinterpret_cast<PathItem*>(record));
        break;
    case Kind::BlockModel:
        freeBlockModelRecord(reinterpret_cast<BlockModelItem*>(record));
        break;
    case Kind::Plateau:
        freePlateauRecord(reinterpret_cast<PlateauItem*>(record));
        break;
    case Kind::HousePlot:
        freeHousePlotRecord(reinterpret_cast<HousePlotItem*>(record));
        break;
    case Kind::ContourLine:
        freeContourLine(reinterpret_cast<ContourLine*>(record));
        break;
    case Kind::SiteBoundary:
        freeBoundaryRecord(reinterpret_cast<BoundaryItem*>(record));
        break;
    case Kind::LaneSegment:
        reinterpret_cast<DBLaneSegment*>(record)->releaseLinks();
        break;
    default:
        // Lanes and crossings own lists that only their destructor ends
        // (releasing the document destroys every slot); other kinds own
        // nothing.
        break;
    }
}

void initDocumentDatabase() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    endInsertionRefusalRun();

    // A model the document holds already is kept: the caller renews a
    // document whose model is known to be untouched (see the header).
    if (!doc->terrain) doc->terrain = newTerrainModel();
    doc->featureGeometry = newFeatureGeometrySet();
    doc->ponds = newPondResults();
    doc->contourSet.init();
    doc->contourLevels.other.init();
    doc->contourLevels.serial = -1;
    doc->contourLevels.armedSerial = -1;
    // Notes released with an earlier document are made a string again first.
    doc->projectNotes.assign("");
    doc->projectNotes.clearReserve(kProjectNotesCapacity);

    newGrowableTable(doc->points);
    setFactoryDefaults(&doc->defaultPoint.header, Kind::Point);
    setFactoryDefaults(&doc->defaultHotspot.header, Kind::Hotspot);

    newRecordTable<LineItem>(doc->lines);
    setFactoryDefaults(&doc->defaultLine.header, Kind::Line);

    newGrowableTable(doc->texts);
    setFactoryDefaults(&doc->defaultText.header, Kind::Text);
    doc->defaultText.text.assign("");
    doc->defaultText.lines.clear();
    doc->defaultText.box.invalidate();
    doc->defaultText.box.calcCorners();

    newRecordTable<CircleItem>(doc->circles);
    setFactoryDefaults(&doc->defaultArc.header, Kind::Arc);
    setFactoryDefaults(&doc->defaultCircle.header, Kind::Circle);

    newRecordTable<VertexListItem>(doc->vertexLists);
    setFactoryDefaults(&doc->defaultPolyline.header, Kind::Polyline);
    setFactoryDefaults(&doc->defaultSpline.header, Kind::Spline);
    setFactoryDefaults(&doc->defaultFreehand.header, Kind::Freehand);

    newRecordTable<HatchItem>(doc->hatches);
    setFactoryDefaults(&doc->defaultHatch.header, Kind::Hatch);
    newRecordTable<SectionDrawingItem>(doc->sectionDrawings);
    setFactoryDefaults(&doc->defaultSectionDrawing.header, Kind::SectionDrawing);
    newRecordTable<DimensionRecord>(doc->dimensions);
    setFactoryDefaults(&doc->defaultDimension.header, Kind::Dimension);
    // Its text, released with an earlier document, is an empty string again
    // and its box has its corners placed, as reading a document's default
    // dimension leaves it: the save of a new document and of the same one
    // reopened carry the same dimension record.
    doc->defaultDimension.text.text.assign("");
    doc->defaultDimension.text.lines.clear();
    doc->defaultDimension.text.box.calcCorners();
    newRecordTable<BlockReferenceItem>(doc->blockReferences);
    setFactoryDefaults(&doc->defaultBlockReference.header, Kind::BlockReference);
    newRecordTable<BlockItem>(doc->blocks);
    setFactoryDefaults(&doc->defaultBlock.header, Kind::Block);
    newRecordTable<RoadItem>(doc->roads);
    setFactoryDefaults(&doc->defaultRoad.header, Kind::Road);
    newRecordTable<PathItem>(doc->paths);
    setFactoryDefaults(&doc->defaultPath.header, Kind::Path);
    newRecordTable<BlockModelItem>(doc->blockModels);
    setFactoryDefaults(&doc->defaultBlockModel.header, Kind::BlockModel);
    newRecordTable<PlateauItem>(doc->plateaus);
    setFactoryDefaults(&doc->defaultPlateau.header, Kind::Plateau);
    newRecordTable<HousePlotItem>(doc->housePlots);
    setFactoryDefaults(&doc->defaultHousePlot.header, Kind::HousePlot);

    setFactoryDefaults(&doc->defaultContour.header, Kind::ContourLine);
    newGrowableTable(doc->contours);

    newRecordTable<BoundaryItem>(doc->boundaries);
    setFactoryDefaults(&doc->defaultBoundary.header, Kind::SiteBoundary);

    setFactoryDefaults(&doc->defaultLaneSegment.header, Kind::LaneSegment);
    doc->laneSegmentNextId = 1;
    setFactoryDefaults(&doc->defaultLane.header, Kind::Lane);
    newKeyedTable<DBLane>(doc->lanes, constructLanes);
    forgetLaneBoxes(&doc->lanes);
    setFactoryDefaults(&doc->defaultCrossing.header, Kind::Crossing);
    newKeyedTable<DBCrossing>(doc->crossings, constructEmptyCrossings);
    forgetCrossingBoxes(&doc->crossings);

    doc->changedContours._count = 0;
    doc->changedPoints._count = 0;
    doc->pointRestyles = PointRestyleJournal{};

    doc->boundaryIndex2 = -1;
    doc->boundaryIndex = doc->boundaryIndex2;

    // A new document has no link ids in use: serial 1, next link id 1, until
    // renumbering sets them from the records.
    doc->currentSerial = 1;
    doc->nextLinkId = 1;
    renumberOperationSerials();
    resetToolInput();
    doc->currentSerial = 0;
    doc->buildAttemptStamp.clear();
    doc->completedBuildStamp.clear();

    blockFromDefault(doc->feedbackBlock, doc->defaultBlock);
    blockFromDefault(doc->pasteBlock, doc->defaultBlock);

    for (double& s : doc->shift) s = 0.0;

    // The tile index starts empty; the first view refresh lays the grid.
    resetDocumentTiles(doc);
}

void releaseDocumentDatabase() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    endInsertionRefusalRun();

    deleteTerrainModel(doc->terrain);
    doc->terrain = nullptr;
    deleteFeatureGeometrySet(doc->featureGeometry);
    doc->featureGeometry = nullptr;
    deletePondResults(doc->ponds);
    doc->ponds = nullptr;

    releaseText(doc->defaultText);
    releaseText(doc->defaultDimension.text);
    // The site boundary's per-edge lists (filled by the feature queries and
    // by the boundary record of older files).
    disposeHandle(doc->boundaryEdgeFlags);
    disposeHandle(doc->boundaryEdgeAngles);

    if (!renewGrowableTable<PointItem>(doc->points, nullptr)) {
        if (doc->points.storage._data.data) {
            doc->points.storage.lock();
            doc->points.storage.unlock();
        }
        doc->points.storage.release();
        doc->points.storage._count = 0;
        doc->points.count = 0;
    }

    releaseTableStorage<LineItem>(doc->lines);

    if (!renewGrowableTable<DBText>(doc->texts, releaseTextSlots)) {
        if (DBText* t = doc->texts.storage.lock()) {
            for (int i = 0; i < doc->texts.storage._limit; ++i) releaseText(t[i]);
        }
        doc->texts.storage.unlock();
        doc->texts.storage.release();
        doc->texts.storage._count = 0;
        doc->texts.count = 0;
    }

    releaseTableStorage<CircleItem>(doc->circles);

    releaseRecordTable<VertexListItem>(doc->vertexLists);
    releaseRecordTable<HatchItem>(doc->hatches);
    releaseRecordTable<SectionDrawingItem>(doc->sectionDrawings);
    releaseRecordTable<DimensionRecord>(doc->dimensions);
    releaseTableStorage<BlockReferenceItem>(doc->blockReferences);
    releaseRecordTable<BlockItem>(doc->blocks);

    releaseRecordTable<RoadItem>(doc->roads);
    releaseRecordTable<PathItem>(doc->paths);
    releaseRecordTable<BlockModelItem>(doc->blockModels);
    releaseRecordTable<PlateauItem>(doc->plateaus);
    releaseRecordTable<HousePlotItem>(doc->housePlots);

    if (!renewGrowableTable<ContourLine>(doc->contours, destroyContourRange)) {
        destroyContourRange(doc->contours.storage, 0, doc->contours.storage._limit);
        doc->contours.storage.release();
        doc->contours.storage._count = 0;
        doc->contours.count = 0;
    }
    doc->defaultContour.pieces.release();
    doc->defaultContour.pieceCount = 0;

    doc->contourSet.release();
    doc->contourLevels.other.release();
    doc->contourBuffers.release();
    doc->projectNotes.release();

    releaseRecordTable<BoundaryItem>(doc->boundaries);

    releaseKeyedTable<DBLane>(doc->lanes, destroyLaneRecords, constructLanes);
    forgetLaneBoxes(&doc->lanes);
    releaseKeyedTable<DBCrossing>(doc->crossings, destroyCrossings, constructEmptyCrossings);
    forgetCrossingBoxes(&doc->crossings);

    if (doc->changedContours._data.data) {
        destroyContourRange(doc->changedContours, 0, doc->changedContours._limit);
    }
    doc->changedContours.release();
    doc->changedContours._count = 0;
    doc->changedPoints.release();
    doc->changedPoints._count = 0;
    doc->pointRestyles = PointRestyleJournal{};

    releaseLayerAndStyleTables(*doc);
    releaseDocumentGrid(doc);
    releaseDocumentViewBitmaps(doc);
    releaseDocumentPaper(doc);
    releaseDocumentViews(doc);

    freeBlockRecord(&doc->feedbackBlock);
    freeBlockRecord(&doc->pasteBlock);
}

void renewDocumentDatabase(bool keepTerrain) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    TerrainModel* kept = std::exchange(doc->terrain, nullptr);
    if (kept && !keepTerrain && !kept->renew()) {
        deleteTerrainModel(kept);
        kept = nullptr;
    }
    keepNewTables = true;
    releaseDocumentDatabase();
    doc->terrain = kept;
    initDocumentDatabase();
    keepNewTables = false;
}
