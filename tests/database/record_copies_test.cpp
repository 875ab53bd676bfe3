/*
 * Checks that record copies own their buffers, both when copyItemRecord copies one record to
 * another and when replaceFeatureRecord refills a caller's record from a document table. Most
 * tests build a source, copy it, release the source and only then read the copy, so that a shared
 * buffer would show up. The copy tests also compare the total of handle bytes before and after,
 * which means each test must release its sources, its copies and its temporary buffers. The refill
 * tests use the document fixture instead and look at return codes and buffer reuse as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "database/blocks.h"
#include "database/document_tables.h"
#include "database/record_copies.h"
#include "database/text_records.h"
#include "document_fixture.h"

namespace {

// Returns the record by value with its vertex handle inside, so the caller owns that buffer and
// must release it with freeVertexList. The buffer is sized exactly: three points take 3 *
// sizeof(Point3D) bytes.
VertexListItem polyline(const std::vector<Point3D>& points) {
    VertexListItem v;
    v.header.kind = Kind::Polyline;
    v.vertexCount = static_cast<std::int32_t>(points.size());
    v.vertices = newHandle(static_cast<std::int32_t>(points.size() * sizeof(Point3D)));
    std::memcpy(v.vertices->data, points.data(), points.size() * sizeof(Point3D));
    return v;
}

// Point i is (base + i, base, base), so a test can tell from one coordinate which face and point
// it reads. The caller owns the point buffer and has to dispose of it.
SlopeFace faceWithPoints(int n, double base) {
    SlopeFace f;
    f.active = 1;
    f.pointCount = n;
    f.points = newHandle(n * static_cast<std::int32_t>(sizeof(Point3D)));
    for (int i = 0; i < n; ++i) handleData<Point3D>(f.points)[i] = {base + i, base, base};
    f.angle = base;
    return f;
}

class RecordCopiesTest : public ::testing::Test {
protected:
    void SetUp() override { bytesBefore_ = handleByteCount(); }
    // A difference in either direction fails: more bytes mean that a copy or a temporary was not
    // released, fewer that something from before the test was.
    void TearDown() override { EXPECT_EQ(handleByteCount(), bytesBefore_) << "buffers leaked"; }
    std::int64_t bytesBefore_ = 0;
};

TEST_F(RecordCopiesTest, PolylineCopySurvivesReleaseOfSource) {
    VertexListItem src = polyline({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    VertexListItem dst{};
    copyItemRecord(&dst.header, &src.header);
    ASSERT_NE(dst.vertices, nullptr);
    EXPECT_NE(dst.vertices, src.vertices);
    EXPECT_EQ(dst.vertexCount, 3);
    // Releasing the source before reading the copy is the point of the test; differing handles
    // alone would not show that the vertices were copied.
    freeVertexList(&src);
    const Point3D* p = handleData<Point3D>(dst.vertices);
    EXPECT_EQ(p[0].x, 1);
    EXPECT_EQ(p[2].z, 9);
    freeVertexList(&dst);
}

TEST_F(RecordCopiesTest, RoadCopyOwnsEverySlopeFaceAndPointList) {
    RoadItem src;
    src.header.kind = Kind::Road;
    initRoadRecord(&src);
    for (int i = 0; i < 3; ++i)
        for (int side = 0; side < 2; ++side) {
            // Face i gets 2 + i points and base 10 * i + side, so each face differs: the last one,
            // i = 2 on side 1, has 4 points and base 21.
            SlopeFace f = faceWithPoints(2 + i, 10.0 * i + side);
            storeSideSlopeFace(src.faces0, src.faces1, src.facesPerSide, f, i, side);
            // The stored face must hold its own copy of the points, since the local buffer goes
            // away here while the road is still in use.
            disposeHandle(f.points);
        }
    const Point3D pts[2] = {{1, 1, 1}, {2, 2, 2}};
    ASSERT_TRUE(appendPointList(src.sideLists1, pts, 2));
    src.width = 7.5;

    RoadItem dst{};
    copyItemRecord(&dst.header, &src.header);
    ASSERT_EQ(dst.facesPerSide, 3);
    EXPECT_EQ(dst.width, 7.5);
    // Walks both sides through a pointer to member, so faces0 and faces1 get the same checks: a
    // separate face array, and a separate point buffer of equal size for each face.
    for (Handle RoadItem::*side : {&RoadItem::faces0, &RoadItem::faces1}) {
        ASSERT_NE(dst.*side, src.*side);
        for (int i = 0; i < 3; ++i) {
            const SlopeFace& a = handleData<SlopeFace>(src.*side)[i];
            const SlopeFace& b = handleData<SlopeFace>(dst.*side)[i];
            EXPECT_NE(a.points, b.points);
            EXPECT_EQ(getHandleSize(a.points), getHandleSize(b.points));
        }
    }
    ASSERT_EQ(dst.sideLists1.count, 1);
    EXPECT_NE(dst.sideLists1.entries, src.sideLists1.entries);
    freeRoadRecord(&src);
    const SlopeFace& last = handleData<SlopeFace>(dst.faces1)[2];
    EXPECT_EQ(last.pointCount, 4);
    // The fourth point of the face with base 21 has x = 21 + 3 = 24.
    EXPECT_EQ(handleData<Point3D>(last.points)[3].x, 21.0 + 3);
    EXPECT_EQ(handleData<Point3D>(pointListEntry(dst.sideLists1, 0)->points)[1].y, 2);
    freeRoadRecord(&dst);
}

// Face storage beyond the face count is spare: a copy must not point at the
// source's point buffers there (releasing the source would leave them
// dangling in the copy).
TEST_F(RecordCopiesTest, RoadCopyDoesNotShareSpareFaceSlots) {
    RoadItem src;
    src.header.kind = Kind::Road;
    initRoadRecord(&src);
    for (int i = 0; i < 2; ++i)
        for (int side = 0; side < 2; ++side) {
            SlopeFace f = faceWithPoints(2, 5.0 * i + side);
            storeSideSlopeFace(src.faces0, src.faces1, src.facesPerSide, f, i, side);
            disposeHandle(f.points);
        }
    // Drop the second face from the count; its slot keeps a point buffer.
    src.facesPerSide = 1;
    RoadItem dst{};
    copyItemRecord(&dst.header, &src.header);
    for (Handle RoadItem::*side : {&RoadItem::faces0, &RoadItem::faces1}) {
        // The copy keeps the room for two faces although only one is counted, so slot 1 can be
        // read below; it must hold null there.
        ASSERT_GE(getHandleSize(dst.*side), static_cast<std::int32_t>(2 * sizeof(SlopeFace)));
        EXPECT_NE(handleData<SlopeFace>(dst.*side)[0].points, nullptr);
        EXPECT_NE(handleData<SlopeFace>(dst.*side)[0].points, handleData<SlopeFace>(src.*side)[0].points);
        EXPECT_EQ(handleData<SlopeFace>(dst.*side)[1].points, nullptr);
        // The source's spare point buffers are its own to release.
        disposeHandle(handleData<SlopeFace>(src.*side)[1].points);
        // Clearing the slot leaves no stale pointer in storage that freeRoadRecord is about to
        // release.
        handleData<SlopeFace>(src.*side)[1].points = nullptr;
    }
    freeRoadRecord(&src);
    freeRoadRecord(&dst);
}

TEST_F(RecordCopiesTest, BlockInsideBlockIsCopiedWithItsMembers) {
    BlockItem inner;
    inner.header.kind = Kind::Block;
    initBlockRecord(&inner);
    VertexListItem pl = polyline({{3, 3, 0}, {4, 4, 0}});
    addItemToBlock(&inner, &pl.header);
    // The block keeps its own copy of the polyline, so the original can go before the block is
    // used.
    freeVertexList(&pl);

    BlockItem outer;
    outer.header.kind = Kind::Block;
    std::strcpy(outer.name, "outer");
    // The name was set before this call and is expected to be still there in the copy, so
    // initBlockRecord must leave it alone.
    initBlockRecord(&outer);
    LineItem line;
    line.header.kind = Kind::Line;
    line.end = {9, 9, 0};
    addItemToBlock(&outer, &line.header);
    addItemToBlock(&outer, &inner.header);

    BlockItem copy{};
    copyItemRecord(&copy.header, &outer.header);
    freeBlockRecord(&inner);
    freeBlockRecord(&outer);
    EXPECT_STREQ(copy.name, "outer");
    // Adding a block puts its members into the outer block's own lists instead of nesting it: the
    // two members are the line and the polyline that came from the inner block. That is why the
    // polyline is found directly in the copy's list below.
    EXPECT_EQ(blockMemberCount(&copy), 2);
    const int k = blockListOfKind(Kind::Polyline);
    ASSERT_EQ(copy.lists[k].count, 1);
    const VertexListItem& member = handleData<VertexListItem>(copy.lists[k].members)[0];
    ASSERT_NE(member.vertices, nullptr);
    EXPECT_EQ(handleData<Point3D>(member.vertices)[1].x, 4);
    EXPECT_EQ(handleData<LineItem>(copy.lists[blockListOfKind(Kind::Line)].members)[0].end.x, 9);
    freeBlockRecord(&copy);
}

TEST_F(RecordCopiesTest, TextCopiedOntoItselfAndIntoZeroFilledStorage) {
    DBText src;
    src.text = DString("hello");
    src.props.colour = 5;
    // With source and destination the same record, a copy that cleared the destination's text
    // first would lose the string it is about to read.
    copyItemRecord(&src.header, &src.header);
    EXPECT_STREQ(src.text.text(), "hello");

    // Raw bytes stand in for record storage on which no constructor has run. The copy must cope
    // with a text member that is all zeros and still leave a valid string there.
    alignas(DBText) unsigned char raw[sizeof(DBText)];
    std::memset(raw, 0, sizeof raw);
    auto* dst = reinterpret_cast<DBText*>(raw);
    copyItemRecord(&dst->header, &src.header);
    ASSERT_TRUE(dst->text.isValid());
    EXPECT_STREQ(dst->text.text(), "hello");
    EXPECT_EQ(dst->props.colour, 5);
    // Changing the source afterwards shows that the two records do not share their text.
    src.text = DString("changed");
    EXPECT_STREQ(dst->text.text(), "hello");
    // The storage is a byte array, so no destructor runs by itself and the copied text has to be
    // destroyed by hand.
    dst->~DBText();
}

TEST_F(RecordCopiesTest, SiteBoundaryCopyOwnsItsBuffers) {
    BoundaryItem src;
    src.header.kind = Kind::SiteBoundary;
    initBoundaryRecord(&src);
    for (int i = 0; i < 4; ++i) setBoundaryNode(&src, {double(i), double(i * 2), 0}, i);
    // Only gridAData is resized and given a value; gridBData and gridCData stay as
    // initBoundaryRecord made them, and the copy must still have handles of its own for them, not
    // null.
    setHandleSize(src.gridAData, 3 * sizeof(double));
    handleData<double>(src.gridAData)[2] = 42;
    BoundaryItem dst{};
    copyItemRecord(&dst.header, &src.header);
    for (Handle BoundaryItem::*h :
         {&BoundaryItem::nodes, &BoundaryItem::edgeAngles, &BoundaryItem::edgeFlags, &BoundaryItem::gridAData,
          &BoundaryItem::gridBData, &BoundaryItem::gridCData}) {
        ASSERT_NE(dst.*h, nullptr);
        EXPECT_NE(dst.*h, src.*h);
        EXPECT_EQ(getHandleSize(dst.*h), getHandleSize(src.*h));
    }
    freeBoundaryRecord(&src);
    EXPECT_EQ(dst.nodeCount, 4);
    // Node 3 was set to (3, 6, 0), so its y is 6.
    EXPECT_EQ(handleData<Point3D>(dst.nodes)[3].y, 6);
    EXPECT_EQ(handleData<double>(dst.gridAData)[2], 42);
    freeBoundaryRecord(&dst);
}

TEST_F(RecordCopiesTest, ContourLineCopyKeepsPiecesAfterSourceIsFreed) {
    ContourLine src;
    src.level = 12.5;
    ContourPiece piece;
    ContourVertex v;
    v.t = 0.25;
    // Writing index 2 of an empty piece, and then index 1 of an empty line, extends both lists
    // past a gap; that is why two pieces are expected below although one was stored.
    ASSERT_TRUE(setContourPieceVertex(&piece, 2, v));
    ASSERT_TRUE(setContourPiece(&src, 1, piece));
    // setContourPiece must have stored its own vertices, because the local piece is released
    // before the line is copied.
    freeContourPieceVertices(&piece);
    ContourLine dst;
    copyItemRecord(&dst.header, &src.header);
    freeContourLine(&src);
    EXPECT_EQ(dst.level, 12.5);
    std::int32_t pieces = 0;
    contourPieceCount(&dst, pieces);
    ASSERT_EQ(pieces, 2);
    ContourPiece out;
    getContourPiece(&dst, 1, out);
    ContourVertex got;
    ASSERT_TRUE(getContourPieceVertex(&out, 2, got));
    EXPECT_EQ(got.t, 0.25);
    // getContourPiece hands out a piece with its own vertices, so it is released separately from
    // the line.
    freeContourPieceVertices(&out);
    freeContourLine(&dst);
}

TEST_F(RecordCopiesTest, KindsWithoutCopyLeaveDestinationUnchanged) {
    // The kind in the source header decides how a record is copied. Besides named kinds without a
    // copy, the list has 0, 40 and -3, which must be ignored in the same way.
    for (ItemKind kind : {Kind::BoundaryAlias, Kind::VertexListScratch, Kind::IndexTriples, Kind::Unused29,
                          Kind::Unused20, 0, 40, -3}) {
        LineItem src;
        src.header.kind = kind;
        src.start = {1, 2, 3};
        LineItem dst;
        dst.header.kind = Kind::Line;
        // The destination starts with values unlike the source's, so even a partial copy would
        // show.
        dst.start = {7, 7, 7};
        copyItemRecord(&dst.header, &src.header);
        EXPECT_EQ(dst.header.kind, Kind::Line) << kind;
        EXPECT_EQ(dst.start.x, 7) << kind;
    }
}

TEST_F(RecordCopiesTest, PlainKindsAreCopiedAsBytes) {
    CircleItem c;
    c.header.kind = Kind::Arc;
    c.radius = 3;
    c.endAngle = 90;
    CircleItem cd{};
    copyItemRecord(&cd.header, &c.header);
    // memcmp covers the padding between fields too, so this expects a copy of the whole record,
    // not just of its fields.
    EXPECT_EQ(std::memcmp(&cd, &c, sizeof c), 0);
    BlockReferenceItem r;
    r.header.kind = Kind::BlockReference;
    std::strcpy(r.blockName, "tree");
    BlockReferenceItem rd{};
    copyItemRecord(&rd.header, &r.header);
    EXPECT_STREQ(rd.blockName, "tree");
}

// ------------------------------------------------------------------ refill

class ReplaceFeatureRecordTest : public DocumentTest {};

// The second record is made larger than the first, with 8 nodes, so the caller's buffer has to
// grow between the two refills. The node handle must stay the same throughout, while its size
// follows that of the table's record.
TEST_F(ReplaceFeatureRecordTest, RefillsAndReusesCallerBuffers) {
    append(doc_->plateaus, squarePlateau(0, 0, 10, 2, 1));
    PlateauItem big = squarePlateau(0, 0, 20, 3, 2);
    for (int i = 5; i < 8; ++i) setPlateauNode(&big, {double(i), 0, 3}, i);
    append(doc_->plateaus, big);

    PlateauItem mine;
    mine.header.kind = Kind::Plateau;
    initPlateauRecord(&mine);
    const Handle nodes = mine.nodes;
    EXPECT_EQ(replaceFeatureRecord(mine.header, 0), 1);
    EXPECT_EQ(mine.nodes, nodes);
    EXPECT_EQ(mine.level, 2);
    EXPECT_EQ(getHandleSize(mine.nodes), getHandleSize(tableRecord<PlateauItem>(doc_->plateaus, 0)->nodes));
    EXPECT_EQ(replaceFeatureRecord(mine.header, 1), 1);
    EXPECT_EQ(mine.nodes, nodes);
    EXPECT_EQ(mine.nodeCount, 8);
    EXPECT_EQ(getHandleSize(mine.nodes), getHandleSize(tableRecord<PlateauItem>(doc_->plateaus, 1)->nodes));
    EXPECT_EQ(handleData<Point3D>(mine.nodes)[7].x, 7);

    // Releasing the caller's record leaves the table's record intact.
    freePlateauRecord(&mine);
    const PlateauItem* stored = tableRecord<PlateauItem>(doc_->plateaus, 1);
    EXPECT_EQ(stored->nodeCount, 8);
    // The stored node is still a corner of the 20-wide square, so freeing the caller's record did
    // not touch the table's buffer.
    EXPECT_EQ(handleData<Point3D>(stored->nodes)[2].x, 20);
}

TEST_F(ReplaceFeatureRecordTest, RoadFacesAreIndependentCopies) {
    RoadItem road = squareRoad(0, 0, 10, 1);
    SlopeFace f = faceWithPoints(3, 5);
    storeSideSlopeFace(road.faces0, road.faces1, road.facesPerSide, f, 1, 0);
    disposeHandle(f.points);
    append(doc_->roads, road);

    RoadItem mine;
    mine.header.kind = Kind::Road;
    initRoadRecord(&mine);
    // The caller's road already owns a face with points before the refill, so the call has to
    // replace existing faces, not just fill an empty record.
    SlopeFace old = faceWithPoints(2, 1);
    storeSideSlopeFace(mine.faces0, mine.faces1, mine.facesPerSide, old, 0, 1);
    disposeHandle(old.points);
    EXPECT_EQ(replaceFeatureRecord(mine.header, 0), 1);
    ASSERT_EQ(mine.facesPerSide, 2);
    const SlopeFace& a = handleData<SlopeFace>(mine.faces0)[1];
    const SlopeFace& b = handleData<SlopeFace>(tableRecord<RoadItem>(doc_->roads, 0)->faces0)[1];
    EXPECT_NE(a.points, b.points);
    // The face was built with base 5, so its third point has x = 5 + 2 = 7.
    EXPECT_EQ(handleData<Point3D>(a.points)[2].x, 7);
    freeRoadRecord(&mine);
}

TEST_F(ReplaceFeatureRecordTest, DeletedOutOfRangeAndUnservedKinds) {
    PlateauItem deleted = squarePlateau(0, 0, 5, 9, 1);
    deleted.header.state = -2;
    append(doc_->plateaus, deleted);

    PlateauItem mine = squarePlateau(1, 1, 3, 4, 7);
    // A record in state -2 gives the result -2, distinct from 0 for an index outside the table. In
    // both cases the caller's record keeps its contents, here level 4 and item id 7.
    EXPECT_EQ(replaceFeatureRecord(mine.header, 0), -2);
    EXPECT_EQ(mine.level, 4);
    EXPECT_EQ(mine.header.itemId, 7);
    EXPECT_EQ(replaceFeatureRecord(mine.header, 1), 0);
    EXPECT_EQ(replaceFeatureRecord(mine.header, -1), 0);
    EXPECT_EQ(mine.level, 4);
    freePlateauRecord(&mine);

    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    initBoundaryRecord(&b);
    append(doc_->boundaries, b);
    BoundaryItem caller;
    caller.header.kind = Kind::SiteBoundary;
    initBoundaryRecord(&caller);
    // Index 0 does hold a boundary, so the 0 here comes from the kind not being served, not from a
    // missing record.
    EXPECT_EQ(replaceFeatureRecord(caller.header, 0), 0);
    freeBoundaryRecord(&caller);
}

}  // namespace
