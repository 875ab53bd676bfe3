/*
 * Checks the member lists of a block: adding, growing, copying, moving, clearing and releasing
 * them. addItemToBlock picks a list by the kind in the item's header, so the tests read members
 * back by list index: 0 holds points, 1 lines, 2 texts, 4 polylines and 5 hatches. Members own
 * copies of their buffers, which is why a test can free its source record right after adding it.
 * Later tests pass blocks through the document's feedback block and the holding block, and the
 * last one covers the similar lists of a section drawing.
 */
#include "database/blocks.h"

#include <cstring>

#include "database/contour_line_ops.h"
#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "records/vertex_lists.h"
#include "document_tables_fixture.h"

namespace {

PointItem pointAt(double x, double y) {
    PointItem p;
    p.header.kind = Kind::Point;
    p.position = Point3D{x, y, 0.0};
    return p;
}

// Vertex i lies at (i, 2i), so a test can tell from the coordinates which vertex it read. The
// vertex buffer belongs to the caller, who releases it with freeVertexList.
VertexListItem polylineOf(int n) {
    VertexListItem v;
    v.header.kind = Kind::Polyline;
    initVertexList(&v);
    for (int i = 0; i < n; ++i) {
        const Point3D p{double(i), double(2 * i), 0.0};
        setCurveVertex(&v, &p, i);
    }
    return v;
}

class BlockTest : public NewDocumentTest {
protected:
    void SetUp() override {
        NewDocumentTest::SetUp();
        block_.header.kind = Kind::Block;
        initBlockRecord(&block_);
    }
    void TearDown() override {
        // The members' handles are released before the base fixture takes the document down.
        freeBlockRecord(&block_);
        NewDocumentTest::TearDown();
    }
    BlockItem block_;
};

}  // namespace

TEST_F(BlockTest, FreshBlockHasNoMembers) {
    EXPECT_EQ(blockMemberCount(&block_), 0);
    for (int k = 0; k < BlockMemberListCount; ++k) EXPECT_EQ(blockListCapacity(&block_, k), 0);
}

TEST_F(BlockTest, EleventhPointGrowsTheListFromTenToTwenty) {
    for (int i = 0; i < 10; ++i) {
        const PointItem p = pointAt(i, i);
        addItemToBlock(&block_, &p.header);
    }
    // Ten points exactly fill the first allocation; only the next one makes the list grow.
    EXPECT_EQ(blockListCapacity(&block_, 0), 10);
    const PointItem p = pointAt(10, 10);
    addItemToBlock(&block_, &p.header);
    EXPECT_EQ(blockListCapacity(&block_, 0), 20);
    EXPECT_EQ(block_.lists[0].count, 11);
    // The last record is read back to show that it landed in the enlarged room.
    EXPECT_DOUBLE_EQ(handleData<PointItem>(block_.lists[0].members)[10].position.x, 10.0);
}

TEST_F(BlockTest, AFullLongListDoublesItsRoom) {
    for (int i = 0; i < 41; ++i) {
        const PointItem p = pointAt(i, i);
        addItemToBlock(&block_, &p.header);
    }
    EXPECT_EQ(blockListCapacity(&block_, 0), 80) << "10, 20, 40, then 80 records";
    EXPECT_EQ(block_.lists[0].count, 41);
    EXPECT_DOUBLE_EQ(handleData<PointItem>(block_.lists[0].members)[40].position.x, 40.0);
}

// Adding a block flattens it: its members join the lists of the receiving block, and no nested
// block is stored. Of the inner line and dimension only the line arrives, so the count is 1, not
// 2.
TEST_F(BlockTest, AddedBlockContributesItsMembersButNotItsDimensions) {
    BlockItem inner;
    inner.header.kind = Kind::Block;
    initBlockRecord(&inner);
    LineItem line;
    line.header.kind = Kind::Line;
    line.end = Point3D{3.0, 4.0, 0.0};
    addItemToBlock(&inner, &line.header);
    DimensionRecord dim;
    initItemFromDefaults(Kind::Dimension, &dim.header, false);
    addItemToBlock(&inner, &dim.header);
    ASSERT_EQ(blockMemberCount(&inner), 2);

    addItemToBlock(&block_, &inner.header);
    EXPECT_EQ(blockMemberCount(&block_), 1);
    EXPECT_EQ(block_.lists[1].count, 1);
    EXPECT_EQ(block_.lists[6].count, 0);
    freeBlockRecord(&inner);
}

TEST_F(BlockTest, UnkeptKindsChangeNothing) {
    for (ItemKind k : {Kind::SiteBoundary, 3, 7, 18, 29, 99}) {
        // Zeroed storage the size of a BoundaryItem stands behind the header, as the kinds tried
        // here have no record built for them.
        unsigned char raw[sizeof(BoundaryItem)] = {};
        reinterpret_cast<ItemHeader*>(raw)->kind = k;
        addItemToBlock(&block_, reinterpret_cast<ItemHeader*>(raw));
    }
    EXPECT_EQ(blockMemberCount(&block_), 0);
}

TEST_F(BlockTest, MembersOwnCopiesOfTheirBuffers) {
    VertexListItem poly = polylineOf(4);
    addItemToBlock(&block_, &poly.header);
    HatchItem hatch;
    initHatchRecord(&hatch);
    setHatchPoint(&hatch, Point3D{1.0, 1.0, 0.0}, 2, 0);
    addItemToBlock(&block_, &hatch.header);
    DBText text;
    text.text.assign("label");
    addItemToBlock(&block_, &text.header);

    // Freeing or changing the sources first means the checks below can pass only if the block
    // holds its own buffers.
    freeVertexList(&poly);
    freeHatchRecord(&hatch);
    text.text.assign("other");

    const auto* v = handleData<VertexListItem>(block_.lists[4].members);
    ASSERT_EQ(v->vertexCount, 4);
    Point3D p{};
    getCurveVertex(v, &p, 3);
    // Vertex 3 of the polyline is (3, 6).
    EXPECT_DOUBLE_EQ(p.y, 6.0);
    const auto* h = handleData<HatchItem>(block_.lists[5].members);
    getHatchPoint(h, p, 2, 0);
    EXPECT_DOUBLE_EQ(p.x, 1.0);
    EXPECT_STREQ(handleData<DBText>(block_.lists[2].members)->text.text(), "label");
}

TEST_F(BlockTest, ReleasingTheBlockFreesItsMembers) {
    // The total of handle bytes is the leak check. The sources are freed before the block, so
    // whatever remains above this value belongs to the block's members, and it must return to
    // exactly this value at the end.
    const std::int64_t before = handleByteCount();
    BlockItem b;
    b.header.kind = Kind::Block;
    initBlockRecord(&b);
    VertexListItem poly = polylineOf(30);
    addItemToBlock(&b, &poly.header);
    freeVertexList(&poly);
    ContourLine contour;
    ContourPiece piece;
    setContourPiece(&contour, 1, piece);
    addItemToBlock(&b, &contour.header);
    freeContourLine(&contour);
    EXPECT_GT(handleByteCount(), before);
    freeBlockRecord(&b);
    EXPECT_EQ(handleByteCount(), before);
    for (const BlockMemberList& list : b.lists) EXPECT_EQ(list.members, nullptr);
}

TEST_F(BlockTest, ClearKeepsTheHandlesButEmptiesThem) {
    VertexListItem poly = polylineOf(3);
    addItemToBlock(&block_, &poly.header);
    freeVertexList(&poly);
    clearBlockMembers(&block_);
    EXPECT_EQ(blockMemberCount(&block_), 0);
    EXPECT_NE(block_.lists[4].members, nullptr);
    // The handle stays allocated with size zero, unlike after freeBlockRecord, which leaves the
    // list pointers null.
    EXPECT_EQ(getHandleSize(block_.lists[4].members), 0);
}

TEST_F(BlockTest, MoveShiftsMembersButNotTheBasePoint) {
    block_.base = Point3D{1.0, 1.0, 0.0};
    const PointItem p = pointAt(2.0, 3.0);
    addItemToBlock(&block_, &p.header);
    VertexListItem poly = polylineOf(2);
    addItemToBlock(&block_, &poly.header);
    freeVertexList(&poly);
    // The polyline's vertices lie in a buffer of their own, so the move has to reach into it:
    // vertex 1 goes from (1, 2) to (11, 1). The base point keeps its place.
    moveBlockMembers(&block_, 10.0, -1.0);
    EXPECT_DOUBLE_EQ(handleData<PointItem>(block_.lists[0].members)->position.x, 12.0);
    EXPECT_DOUBLE_EQ(handleData<PointItem>(block_.lists[0].members)->position.y, 2.0);
    Point3D v{};
    getCurveVertex(handleData<VertexListItem>(block_.lists[4].members), &v, 1);
    EXPECT_DOUBLE_EQ(v.x, 11.0);
    EXPECT_DOUBLE_EQ(v.y, 1.0);
    EXPECT_DOUBLE_EQ(block_.base.x, 1.0);
}

// The queries answer only when the feedback block holds a single arc. With none or with several
// they leave the arguments untouched, which the odd starting values make visible.
TEST_F(BlockTest, FeedbackArcQueries) {
    double r = -7.0, x = -1.0, y = -1.0;
    EXPECT_FALSE(getFeedbackArcRadius(r));
    CircleItem a;
    initItemFromDefaults(Kind::Arc, &a.header, false);
    a.radius = 3.5;
    a.centre = Point3D{4.0, 5.0, 0.0};
    addItemToBlock(&block_, &a.header);
    copyBlockIntoFeedback(&block_);
    EXPECT_TRUE(getFeedbackArcRadius(r));
    EXPECT_DOUBLE_EQ(r, 3.5);
    getFeedbackArcCenter(x, y);
    EXPECT_DOUBLE_EQ(x, 4.0);
    EXPECT_DOUBLE_EQ(y, 5.0);

    // A second arc makes the answer ambiguous, so the radius query now fails.
    addItemToBlock(&block_, &a.header);
    copyBlockIntoFeedback(&block_);
    r = -7.0;
    x = -1.0;
    EXPECT_FALSE(getFeedbackArcRadius(r));
    EXPECT_DOUBLE_EQ(r, -7.0);
    getFeedbackArcCenter(x, y);
    EXPECT_DOUBLE_EQ(x, -1.0);
}

// The holding block must be set up before the save and freed after the restore. Clearing the
// feedback block in between shows that the saved copy does not depend on it.
TEST_F(BlockTest, HoldingBlockKeepsAFeedbackCopy) {
    initHoldingBlock();
    const PointItem p = pointAt(1.0, 2.0);
    addItemToBlock(&doc_->feedbackBlock, &p.header);
    saveFeedbackToHoldingBlock();
    clearFeedbackBlock();
    EXPECT_EQ(blockMemberCount(&doc_->feedbackBlock), 0);
    restoreFeedbackFromHoldingBlock();
    EXPECT_EQ(blockMemberCount(&doc_->feedbackBlock), 1);
    freeHoldingBlock();
}

TEST_F(BlockTest, HeapCopyOwnsItsOwnLists) {
    VertexListItem poly = polylineOf(3);
    addItemToBlock(&block_, &poly.header);
    freeVertexList(&poly);
    std::strcpy(block_.name, "TREE");
    BlockItem* copy = newBlockRecordCopy(&block_);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "TREE");
    EXPECT_EQ(blockMemberCount(copy), 1);
    EXPECT_NE(copy->lists[4].members, block_.lists[4].members);
    // Emptying the source must not reach the copy, whose polyline still has its three vertices.
    clearBlockMembers(&block_);
    EXPECT_EQ(handleData<VertexListItem>(copy->lists[4].members)->vertexCount, 3);
    // The copy's lists and the record itself are separate allocations: the lists go first, then
    // the record.
    freeBlockRecord(copy);
    delete copy;
    LineItem notBlock;
    notBlock.header.kind = Kind::Line;
    // A record whose kind is not a block yields null instead of a copy.
    EXPECT_EQ(newBlockRecordCopy(reinterpret_cast<const BlockItem*>(&notBlock)), nullptr);
}

TEST_F(NewDocumentTest, SectionDrawingKeepsLinesAndPolylinesOnly) {
    SectionDrawingItem s;
    initSectionDrawing(&s);
    LineItem l;
    l.header.kind = Kind::Line;
    addToSectionDrawing(&s, &l.header);
    VertexListItem poly = polylineOf(2);
    addToSectionDrawing(&s, &poly.header);
    freeVertexList(&poly);
    const PointItem p = pointAt(0, 0);
    // The point is dropped silently; only the line and the polyline are counted.
    addToSectionDrawing(&s, &p.header);
    EXPECT_EQ(s.lineCount, 1);
    EXPECT_EQ(s.curveCount, 1);
    EXPECT_EQ(s.textCount, 0);
    EXPECT_EQ(handleData<VertexListItem>(s.curves)->vertexCount, 2);
    freeSectionDrawing(&s);
    EXPECT_EQ(s.lines, nullptr);
}
