/*
 * Checks what initDocumentDatabase sets up in a new document and that releaseDocumentDatabase
 * gives it all back. NewDocumentTest supplies a document that is already set up and compares the
 * Handle byte count after releasing it, so a leak shows up in tear-down and not at the line that
 * caused it. Records built in a table slot, with the table's count raised, are left to that
 * release, while records held in locals must be freed by the test itself. The last test works
 * without the fixture and repeats the whole cycle to catch small losses.
 */
#include <cstring>
#include <string>
#include <vector>

#include "database/blocks.h"
#include "database/contour_line_ops.h"
#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "records/vertex_lists.h"
#include "document_tables_fixture.h"

namespace {

// One table's counters copied out under a name, so that a single loop can check tables whose
// record types differ.
struct TableCase {
    const char* name;
    std::int32_t count;
    std::int32_t nextId;
};

// The values are copied at the time of the call, so call it after the set-up under test. Lane
// segments have no count here, just a next id, so their count is a fixed 0.
std::vector<TableCase> allTables(const DocumentRecord& d) {
    return {
        {"points", d.points.count, d.points.nextId},
        {"lines", d.lines.count, d.lines.nextId},
        {"texts", d.texts.count, d.texts.nextId},
        {"circles", d.circles.count, d.circles.nextId},
        {"vertexLists", d.vertexLists.count, d.vertexLists.nextId},
        {"hatches", d.hatches.count, d.hatches.nextId},
        {"sectionDrawings", d.sectionDrawings.count, d.sectionDrawings.nextId},
        {"dimensions", d.dimensions.count, d.dimensions.nextId},
        {"blockReferences", d.blockReferences.count, d.blockReferences.nextId},
        {"blocks", d.blocks.count, d.blocks.nextId},
        {"roads", d.roads.count, d.roads.nextId},
        {"paths", d.paths.count, d.paths.nextId},
        {"blockModels", d.blockModels.count, d.blockModels.nextId},
        {"plateaus", d.plateaus.count, d.plateaus.nextId},
        {"housePlots", d.housePlots.count, d.housePlots.nextId},
        {"contours", d.contours.count, d.contours.nextId},
        {"boundaries", d.boundaries.count, d.boundaries.nextId},
        {"laneSegments", 0, d.laneSegmentNextId},
        {"lanes", d.lanes.count, d.lanes.nextId},
        {"crossings", d.crossings.count, d.crossings.nextId},
    };
}

}  // namespace

TEST_F(NewDocumentTest, EveryTableStartsEmptyWithNextIdOne) {
    // Spoil the counters first so that set-up has to write them.
    for (RecordTable* t : {&doc_->lines, &doc_->hatches, &doc_->roads}) {
        t->count = 7;
        t->nextId = 9;
    }
    releaseDocumentDatabase();
    doc_->lines.count = 0;
    doc_->hatches.count = 0;
    doc_->roads.count = 0;
    // Values that a new document does not have, so the -1 and 0 expected below can only come from
    // the second initDocumentDatabase.
    doc_->boundaryIndex = 4;
    doc_->currentSerial = 12;
    initDocumentDatabase();

    for (const TableCase& c : allTables(*doc_)) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.count, 0);
        EXPECT_EQ(c.nextId, 1);
    }
    EXPECT_EQ(doc_->boundaryIndex, -1);
    EXPECT_EQ(doc_->boundaryIndex2, -1);
    EXPECT_EQ(doc_->currentSerial, 0);
}

TEST_F(NewDocumentTest, TablesHaveRoomForOneHundredRecords) {
    // Points, texts and contours are kept in array objects that know their limit. The tables below
    // use plain handles, whose room shows only as a size in bytes.
    EXPECT_EQ(doc_->points.storage._limit, 100);
    EXPECT_EQ(doc_->texts.storage._limit, 100);
    EXPECT_EQ(doc_->contours.storage._limit, 100);
    EXPECT_EQ(getHandleSize(doc_->lines.storage), static_cast<int>(100 * sizeof(LineItem)));
    EXPECT_EQ(getHandleSize(doc_->dimensions.storage), static_cast<int>(100 * sizeof(DimensionRecord)));
    EXPECT_EQ(getHandleSize(doc_->blocks.storage), static_cast<int>(100 * sizeof(BlockItem)));
    // Lanes and crossings take a fixed number of bytes for each slot, so their room is measured by
    // that constant and not by sizeof.
    EXPECT_EQ(getHandleSize(doc_->lanes.storage), 100 * kLaneSlotBytes);
    EXPECT_EQ(getHandleSize(doc_->crossings.storage), 100 * kCrossingSlotBytes);
}

TEST_F(NewDocumentTest, LaneAndCrossingSlotsArePrefilledWithEmptyRecords) {
    for (int i = 0; i < 100; ++i) {
        // The slot address is worked out in bytes, because a step of the record type need not
        // match the slot size: slot 3 starts 3 * kLaneSlotBytes into the storage.
        const auto* lane = reinterpret_cast<const ItemHeader*>(handleData<unsigned char>(doc_->lanes.storage) +
                                                               static_cast<std::size_t>(i) * kLaneSlotBytes);
        const auto* crossing = reinterpret_cast<const ItemHeader*>(
            handleData<unsigned char>(doc_->crossings.storage) +
            static_cast<std::size_t>(i) * kCrossingSlotBytes);
        ASSERT_EQ(lane->kind, Kind::Lane) << i;
        ASSERT_EQ(crossing->kind, Kind::Crossing) << i;
        ASSERT_EQ(lane->itemId, 0);
    }
    // Prefilled slots are not records in use: the counts stay at 0 although all one hundred slots
    // carry a kind.
    EXPECT_EQ(doc_->lanes.count, 0);
    EXPECT_EQ(doc_->crossings.count, 0);
}

TEST_F(NewDocumentTest, FeedbackAndPasteBlocksHaveEmptyListsAndNoId) {
    for (BlockItem* b : {&doc_->feedbackBlock, &doc_->pasteBlock}) {
        EXPECT_EQ(b->header.kind, Kind::Block);
        // Id 0 marks these two as blocks outside the numbering, which starts at 1.
        EXPECT_EQ(b->header.itemId, 0);
        EXPECT_EQ(blockMemberCount(b), 0);
        // The member lists must exist even when empty, so that code adding a member finds a buffer
        // to grow.
        for (const BlockMemberList& list : b->lists) EXPECT_NE(list.members, nullptr);
    }
}

TEST_F(NewDocumentTest, FirstItemOfEveryKindGetsIdOneAndTheNextTwo) {
    struct Case {
        ItemKind kind;
        std::size_t bytes;
    };
    const Case cases[] = {
        {Kind::Point, sizeof(PointItem)},
        {Kind::Line, sizeof(LineItem)},
        {Kind::Circle, sizeof(CircleItem)},
        {Kind::Polyline, sizeof(VertexListItem)},
        {Kind::BlockReference, sizeof(BlockReferenceItem)},
        {Kind::Block, sizeof(BlockItem)},
        {Kind::Hatch, sizeof(HatchItem)},
        {Kind::SectionDrawing, sizeof(SectionDrawingItem)},
        {Kind::Road, sizeof(RoadItem)},
        {Kind::Path, sizeof(PathItem)},
        {Kind::BlockModel, sizeof(BlockModelItem)},
        {Kind::Plateau, sizeof(PlateauItem)},
        {Kind::HousePlot, sizeof(HousePlotItem)},
        {Kind::SiteBoundary, sizeof(BoundaryItem)},
    };
    // Every kind begins again at 1 although the kinds before it have already taken ids, so the
    // numbering is kept for each kind separately.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The vectors give zeroed bytes of the record's size, so one loop can serve all these
        // types through their common header.
        std::vector<unsigned char> a(c.bytes), b(c.bytes);
        auto* first = reinterpret_cast<ItemHeader*>(a.data());
        auto* second = reinterpret_cast<ItemHeader*>(b.data());
        // Neither record is put into a table, so the second id can be 2 only because the first
        // call moved the counter on.
        initItemFromDefaults(c.kind, first, true);
        initItemFromDefaults(c.kind, second, true);
        EXPECT_EQ(first->kind, c.kind);
        EXPECT_EQ(first->itemId, 1);
        EXPECT_EQ(second->itemId, 2);
        // The vectors free just the raw bytes. Buffers that the record points to have to be
        // released first, or the byte count in tear-down would not match.
        releaseItemBuffers(first);
        releaseItemBuffers(second);
    }
    // Text and contour are declared as objects instead of zeroed bytes, so that their constructors
    // run before the defaults are written.
    DBText text;
    initItemFromDefaults(Kind::Text, &text.header, true);
    EXPECT_EQ(text.header.itemId, 1);
    ContourLine contour;
    initItemFromDefaults(Kind::ContourLine, &contour.header, true);
    EXPECT_EQ(contour.header.itemId, 1);
    freeContourLine(&contour);
}

TEST_F(NewDocumentTest, ReleaseFreesRecordsHeldInTheTables) {
    // A polyline with vertices, a hatch with an outline, a block with a
    // member and a text with an empty string, all inside the tables.
    auto* polyline = handleData<VertexListItem>(doc_->vertexLists.storage);
    initItemFromDefaults(Kind::Polyline, &polyline->header, true);
    const Point3D p{1.0, 2.0, 3.0};
    for (int i = 0; i < 5; ++i) setCurveVertex(polyline, &p, i);
    // The record was built straight in slot 0, which does not make it part of the table; raising
    // the count does.
    doc_->vertexLists.count = 1;

    auto* hatch = handleData<HatchItem>(doc_->hatches.storage);
    initItemFromDefaults(Kind::Hatch, &hatch->header, true);
    setHatchPoint(hatch, p, 3, 0);
    setHatchPoint(hatch, p, 1, 1);
    doc_->hatches.count = 1;

    auto* block = handleData<BlockItem>(doc_->blocks.storage);
    initItemFromDefaults(Kind::Block, &block->header, true);
    // The polyline is now both in its table and a member of the block, so releasing the document
    // has to deal with the two without freeing a buffer twice.
    addItemToBlock(block, &polyline->header);
    doc_->blocks.count = 1;

    DBText* text = doc_->texts.storage.elementAt(0);
    initItemFromDefaults(Kind::Text, &text->header, true);
    doc_->texts.count = 1;

    ContourLine* contour = doc_->contours.storage.elementAt(0);
    initItemFromDefaults(Kind::ContourLine, &contour->header, true);
    ContourPiece piece;
    piece.end = Point2D{1.0, 1.0};
    setContourPiece(contour, 2, piece);
    doc_->contours.count = 1;

    // The starting count was taken before the document was made, so this difference covers the
    // table storage as well as the buffers filled above.
    EXPECT_GT(handleByteCount(), bytesBefore_);
    // TearDown releases the document and checks that every byte came back.
}

TEST_F(NewDocumentTest, ReleaseFreesTheVerticesOfAScratchListReadFromAFile) {
    // A file may hold a vertex list of the scratch kind; its vertices are
    // the table's like any other list's.
    auto* list = handleData<VertexListItem>(doc_->vertexLists.storage);
    // The fields are written by hand, without initItemFromDefaults, as they would be after reading
    // a file.
    list->header.kind = Kind::VertexListScratch;
    list->vertexCount = 2;
    list->vertices = newHandle(static_cast<std::int32_t>(2 * sizeof(Point3D)));
    ASSERT_NE(list->vertices, nullptr);
    // The slot stays in use, so tear-down comes across this record again. The null handle and zero
    // count checked below leave it nothing to free a second time.
    doc_->vertexLists.count = 1;
    releaseItemBuffers(&list->header);
    EXPECT_EQ(list->vertices, nullptr);
    EXPECT_EQ(list->vertexCount, 0);
}

TEST(DocumentTablesCycles, ThousandCreateReleaseCyclesLeaveNothingBehind) {
    // Loaded before the first count, so that resources which stay for the whole program are not
    // taken for a leak of the first cycle.
    ensureProgramResources();
    const std::int64_t before = handleByteCount();
    for (int cycle = 0; cycle < 1000; ++cycle) {
        auto* doc = new DocumentRecord;
        // Has to be set before the calls below, which take no document argument and work on the
        // current one.
        currentDocument = doc;
        initDocumentDatabase();
        createDefaultLayers();
        createDefaultLineStyles();
        VertexListItem polyline;
        initItemFromDefaults(Kind::Polyline, &polyline.header, true);
        // Puts a member in the feedback block, so that its lists are not empty when the document
        // is released.
        addItemToBlock(&doc->feedbackBlock, &polyline.header);
        // The polyline is a local outside the tables, so releasing the document would not reach
        // its buffers.
        freeVertexList(&polyline);
        releaseDocumentDatabase();
        freeLayers();
        freeLineStyles();
        currentDocument = nullptr;
        delete doc;
        // Each cycle is compared with the count from before the first, and ASSERT stops at the
        // first cycle that differs, so the message names the one where the loss began.
        ASSERT_EQ(handleByteCount(), before) << "cycle " << cycle;
    }
}
