#include "database/document_tables.h"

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
#include "database/tile_index.h"
#include "records/vertex_lists.h"
#include "roads/lane_box_index.h"
#include "roads/lane_records.h"
#include "terrain/feature_geometry_set.h"
#include "terrain/terrain_model.h"
#include "tools/tool_input.h"

namespace {

// Set while renewDocumentDatabase runs: the release keeps the storage of a
// table that is still as new, and the set-up takes it as it stands.
bool keepNewTables = false;

template <class T>
constexpr std::int32_t newTableBytes() {
    return static_cast<std::int32_t>(kInitialTableRecords * sizeof(T));
}

// Whether the storage is what a new table gets: a Handle of the new size
// whose every byte (the rounding included) is zero.
bool isNewStorage(Handle storage, std::int32_t newSize) {
    if (!storage || getHandleSize(storage) != newSize) return false;
    // Zero throughout: the first byte is, and every byte equals the next.
    const auto* bytes = static_cast<const unsigned char*>(storage->data);
    const auto n = static_cast<std::size_t>(handleBlockSize(newSize));
    return bytes[0] == 0 && std::memcmp(bytes, bytes + 1, n - 1) == 0;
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

// Whether each of n slots is byte for byte a newly constructed one.
template <class T>
bool slotsAreNew(const void* slots, int n, void (*construct)(T*, int)) {
    const std::vector<unsigned char>& image = newSlotImage<T>(construct);
    const auto* bytes = static_cast<const unsigned char*>(slots);
    for (int i = 0; i < n; ++i)
        if (std::memcmp(bytes + static_cast<std::size_t>(i) * sizeof(T), image.data(), sizeof(T)) != 0)
            return false;
    return true;
}

template <class T>
void constructSlots(T* first, int n) {
    container_detail::constructRange(first, 0, n);
}

// Whether a growable table is as a new document's: no records, the new
// number of slots, unlocked, every slot a newly constructed element.
template <class T>
bool isNewTable(const GrowableTable<T>& table) {
    const DDynArray<T>& a = table.storage;
    return table.count == 0 && a._count == 0 && a._limit == kInitialTableRecords && a._data.data &&
           a._data.lockCount == 0 && slotsAreNew<T>(a._data.data, a._limit, constructSlots<T>);
}

// Keeps (true) a growable table that is as new while a renewal runs.
template <class T>
bool keepGrowableTable(const GrowableTable<T>& table) {
    return keepNewTables && isNewTable(table);
}

// A new document's growable table: 100 new slots, unless a renewal kept
// them.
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

// Disposes the storage, unless a renewal keeps it as new.
template <class T>
void releaseTableStorage(RecordTable& table) {
    if (!(keepNewTables && table.count == 0 && isNewStorage(table.storage, newTableBytes<T>())))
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
template <class T>
void releaseKeyedTable(KeyedRecordTable& table, void (*destroy)(T*, int), void (*construct)(T*, int)) {
    if (keepNewTables && table.count == 0 && getHandleSize(table.storage) == newTableBytes<T>() &&
        slotsAreNew<T>(table.storage->data, kInitialTableRecords, construct))
        return;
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

}  // namespace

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

    if (!keepGrowableTable(doc->points)) {
        if (doc->points.storage._data.data) {
            doc->points.storage.lock();
            doc->points.storage.unlock();
        }
        doc->points.storage.release();
        doc->points.storage._count = 0;
        doc->points.count = 0;
    }

    releaseTableStorage<LineItem>(doc->lines);

    if (!keepGrowableTable(doc->texts)) {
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

    if (!keepGrowableTable(doc->contours)) {
        destroyContourRange(doc->contours.storage, 0, doc->contours.storage._limit);
        doc->contours.storage.release();
        doc->contours.storage._count = 0;
        doc->contours.count = 0;
    }
    doc->defaultContour.pieces.release();
    doc->defaultContour.pieceCount = 0;

    doc->contourSet.release();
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

    freeLayers();
    freeLineStyles();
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
