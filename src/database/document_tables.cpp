#include "database/document_tables.h"

#include <cstring>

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
#include "database/vertex_lists.h"
#include "roads/lane_box_index.h"
#include "roads/lane_records.h"
#include "terrain/feature_geometry_set.h"
#include "terrain/terrain_model.h"
#include "tools/tool_input.h"

namespace {

template <class T>
void newRecordTable(RecordTable& table) {
    table.count = 0;
    table.nextId = 1;
    table.storage = newHandle(static_cast<std::int32_t>(kInitialTableRecords * sizeof(T)));
}

// Releases the buffers of records 0 to count - 1, then the Handle.
template <class T>
void releaseRecordTable(RecordTable& table) {
    if (T* records = handleData<T>(table.storage)) {
        const int room = getHandleSize(table.storage) / static_cast<int>(sizeof(T));
        const int n = table.count < room ? table.count : room;
        for (int i = 0; i < n; ++i) releaseItemBuffers(&records[i].header);
    }
    disposeHandle(table.storage);
    table.count = 0;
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
    table.storage = newHandle(static_cast<std::int32_t>(kInitialTableRecords * sizeof(T)));
    construct(handleData<T>(table.storage), kInitialTableRecords);
}

// Destroys every record the storage has room for (slots beyond the count
// were constructed when the table grew, and a deleted record still owns its
// lists), then disposes the storage.
template <class T>
void releaseKeyedTable(KeyedRecordTable& table, void (*destroy)(T*, int)) {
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

    doc->points.count = 0;
    doc->points.nextId = 1;
    setFactoryDefaults(&doc->defaultPoint.header, Kind::Point);
    setFactoryDefaults(&doc->defaultHotspot.header, Kind::Hotspot);
    doc->points.storage.setLimit(kInitialTableRecords);
    doc->points.storage._count = 0;

    newRecordTable<LineItem>(doc->lines);
    setFactoryDefaults(&doc->defaultLine.header, Kind::Line);

    doc->texts.count = 0;
    doc->texts.nextId = 1;
    setFactoryDefaults(&doc->defaultText.header, Kind::Text);
    doc->defaultText.text.assign("");
    doc->defaultText.lines.clear();
    doc->defaultText.box.invalidate();
    doc->defaultText.box.calcCorners();
    doc->texts.storage.setLimit(kInitialTableRecords);
    doc->texts.storage._count = 0;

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
    // Its text, released with an earlier document, is an empty string again,
    // as reading a document's default dimension leaves it: the save of a new
    // document and of the same one reopened carry the same dimension record.
    doc->defaultDimension.text.text.assign("");
    doc->defaultDimension.text.lines.clear();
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
    doc->contours.count = 0;
    doc->contours.nextId = 1;
    doc->contours.storage.setLimit(kInitialTableRecords);
    doc->contours.storage._count = 0;

    newRecordTable<BoundaryItem>(doc->boundaries);
    setFactoryDefaults(&doc->defaultBoundary.header, Kind::SiteBoundary);

    setFactoryDefaults(&doc->defaultLaneSegment.header, Kind::LaneSegment);
    doc->laneSegmentNextId = 1;
    setFactoryDefaults(&doc->defaultLane.header, Kind::Lane);
    newKeyedTable<DBLane>(doc->lanes, constructLanes);
    forgetLaneBoxes(&doc->lanes);
    setFactoryDefaults(&doc->defaultCrossing.header, Kind::Crossing);
    newKeyedTable<DBCrossing>(doc->crossings, constructEmptyCrossings);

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

    if (doc->points.storage._data.data) {
        doc->points.storage.lock();
        doc->points.storage.unlock();
    }
    doc->points.storage.release();
    doc->points.storage._count = 0;
    doc->points.count = 0;

    disposeHandle(doc->lines.storage);
    doc->lines.count = 0;

    if (DBText* t = doc->texts.storage.lock()) {
        for (int i = 0; i < doc->texts.storage._limit; ++i) releaseText(t[i]);
    }
    doc->texts.storage.unlock();
    doc->texts.storage.release();
    doc->texts.storage._count = 0;
    doc->texts.count = 0;

    disposeHandle(doc->circles.storage);
    doc->circles.count = 0;

    releaseRecordTable<VertexListItem>(doc->vertexLists);
    releaseRecordTable<HatchItem>(doc->hatches);
    releaseRecordTable<SectionDrawingItem>(doc->sectionDrawings);
    releaseRecordTable<DimensionRecord>(doc->dimensions);
    disposeHandle(doc->blockReferences.storage);
    doc->blockReferences.count = 0;
    releaseRecordTable<BlockItem>(doc->blocks);

    releaseRecordTable<RoadItem>(doc->roads);
    releaseRecordTable<PathItem>(doc->paths);
    releaseRecordTable<BlockModelItem>(doc->blockModels);
    releaseRecordTable<PlateauItem>(doc->plateaus);
    releaseRecordTable<HousePlotItem>(doc->housePlots);

    destroyContourRange(doc->contours.storage, 0, doc->contours.storage._limit);
    doc->contours.storage.release();
    doc->contours.storage._count = 0;
    doc->contours.count = 0;
    doc->defaultContour.pieces.release();
    doc->defaultContour.pieceCount = 0;

    doc->contourSet.release();
    doc->contourBuffers.release();
    doc->projectNotes.release();

    releaseRecordTable<BoundaryItem>(doc->boundaries);

    releaseKeyedTable<DBLane>(doc->lanes, destroyLaneRecords);
    forgetLaneBoxes(&doc->lanes);
    releaseKeyedTable<DBCrossing>(doc->crossings, destroyCrossings);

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
