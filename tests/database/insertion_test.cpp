/*
 * Checks which slot an insertion picks, what it writes into the stored record and who owns the
 * buffers afterwards. The tests build a record as a caller would, pass it to insertItem or
 * DBaseInsert and read the slot back from the tables of doc_. They steer slot reuse by setting a
 * record's state and serial by hand and by raising doc_.currentSerial, which starts a new
 * operation. Several free or change the caller's record before they read the stored one, so a
 * buffer shared between the two would show up.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "insertion_fixture.h"

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/blocks.h"
#include "database/text_records.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "database/text_item.h"
#include "database/item_insertion.h"
#include "database/site_boundary.h"
#include "database/tile_index.h"
#include "records/vertex_lists.h"

namespace {

class InsertionTest : public InsertionDocumentTest {
protected:
    InsertionTest() : InsertionDocumentTest(true) {}
    // The pointer is looked up again on each call, so no test holds one across an insertion that
    // may grow the table.
    LineItem* storedLine(int i) { return tableRecord<LineItem>(doc_.lines, i); }
    // The line table keeps no element limit that is read here, so the capacity comes from its size
    // in bytes; the division drops a remainder smaller than one record.
    std::int64_t lineCapacity() const {
        return getHandleSize(doc_.lines.storage) / static_cast<std::int64_t>(sizeof(LineItem));
    }
};

// The line table grows one record early: slot 99 would still fit into 100 records, yet storing it
// already takes the capacity to 200. The array tables differ and grow only when the slot equals
// the limit.
TEST_F(InsertionTest, HundredthLineGrowsTheTableTo200Records) {
    EXPECT_EQ(lineCapacity(), 100);
    for (int i = 0; i < 99; ++i) {
        LineItem l = line(i % 70);
        ASSERT_EQ(insertItem(Kind::Line, &l.header), i);
    }
    EXPECT_EQ(lineCapacity(), 100);
    LineItem l = line(1);
    EXPECT_EQ(insertItem(Kind::Line, &l.header), 99);
    EXPECT_EQ(doc_.lines.count, 100);
    EXPECT_EQ(lineCapacity(), 200);
    // Records survive the growth and got ids, serial and tile masks.
    EXPECT_EQ(storedLine(5)->start.x, 5);
    // Ids start at 1 in a fresh table and rise by one with each insertion here, so slot 5 holds id
    // 6.
    EXPECT_EQ(storedLine(5)->header.itemId, 6);
    EXPECT_EQ(storedLine(5)->header.serial, 1);
    EXPECT_EQ(storedLine(99)->header.tileMaskLow, 1u);
}

// A deleted slot is free only if its serial differs from the running operation's. Record 0 is
// deleted while both are 1, so b goes to slot 1; with serial 0 the slot can be taken at once.
TEST_F(InsertionTest, DeletedSlotsAreReusedOnlyByLaterOperations) {
    LineItem a = line(1);
    ASSERT_EQ(insertItem(Kind::Line, &a.header), 0);
    // Deleted within the current operation: kept for undo.
    storedLine(0)->header.state = StateDeleted;
    LineItem b = line(2);
    EXPECT_EQ(insertItem(Kind::Line, &b.header), 1);
    // A deletion that frees the slot (serial 0) and reports it.
    storedLine(0)->header.serial = 0;
    // The search has already passed slot 0 in this operation, so the freed slot is reported to it
    // before the next insertion.
    noteSlotFreed(Kind::Line, 0);
    LineItem c = line(3);
    EXPECT_EQ(insertItem(Kind::Line, &c.header), 0);
    EXPECT_EQ(storedLine(0)->start.x, 3);
    EXPECT_EQ(storedLine(0)->header.state, StateNormal);
    // Reusing a slot does not raise the count: it stays 2 after three insertions.
    EXPECT_EQ(doc_.lines.count, 2);
}

// Here noteSlotFreed is not called: the change of currentSerial alone must make the search find
// slot 1, whose serial 1 is now older than the running 2.
TEST_F(InsertionTest, SlotsFreedByEarlierOperationsAreFoundInANewOperation) {
    for (int i = 0; i < 3; ++i) {
        LineItem l = line(i);
        ASSERT_EQ(insertItem(Kind::Line, &l.header), i);
    }
    storedLine(1)->header.state = StateDeleted;  // deleted by operation 1
    doc_.currentSerial = 2;                      // the next operation
    LineItem l = line(9);
    EXPECT_EQ(insertItem(Kind::Line, &l.header), 1);
    EXPECT_EQ(storedLine(1)->header.serial, 2);
    LineItem m = line(8);
    // Slot 1 was just refilled and slots 0 and 2 are in use, so the second line is appended at 3.
    EXPECT_EQ(insertItem(Kind::Line, &m.header), 3);
}

TEST_F(InsertionTest, RefusedKindsReturnMinusOneWithFailureFlag) {
    // The list mixes kinds inside the range with 0, 35 and a negative value. Kinds 3 and 7 are
    // refused too, although some record accessors do answer them.
    for (ItemKind kind : {3, 7, 18, 19, 20, 29, 31, 34, 0, 35, -4}) {
        ItemHeader h;
        h.kind = kind;
        h.itemId = 5;
        // Starting from 0, which is neither result, shows that the call itself writes the flag: 2
        // for a refusal, 1 for a stored record.
        long flag = 0;
        EXPECT_EQ(DBaseInsert(&h, flag), -1) << kind;
        EXPECT_EQ(flag, 2) << kind;
    }
    // The refusals must leave nothing behind: the next valid line still gets slot 0.
    LineItem l = line(1);
    long flag = 0;
    EXPECT_EQ(DBaseInsert(&l.header, flag), 0);
    EXPECT_EQ(flag, 1);
}

TEST_F(InsertionTest, AppendPointSkipsFreeSlotsAndBecomesReplacingPoint) {
    PointItem p;
    p.header.kind = Kind::Point;
    p.position = {1, 1, 0};
    ASSERT_EQ(insertItem(Kind::Point, &p.header), 0);
    doc_.points.storage.elementAt(0)->header.state = StateDeleted;
    // Serial 0 frees the slot within the same operation; the deleted state alone would keep it
    // until the next one.
    doc_.points.storage.elementAt(0)->header.serial = 0;
    noteSlotFreed(Kind::Point, 0);

    PointItem q = p;
    q.header.itemId = 0;
    // With these high bits the point passes over free slot 0 and is appended at 1. The flags go in
    // as 0x1081234 and are stored as 0x41274.
    q.props.flags = 0x80000u | 0x1000000u | 0x1234u;
    EXPECT_EQ(insertItem(Kind::Point, &q.header), 1);
    // The change bit 0x40 is added first (the caller set neither change bit);
    // then the bits above 0xFFFF give way to 0x40000.
    EXPECT_EQ(doc_.points.storage.elementAt(1)->props.flags, 0x40000u | 0x1234u | 0x40u);

    PointItem r = p;
    r.header.itemId = 0;
    EXPECT_EQ(insertItem(Kind::Point, &r.header), 0);  // reuses the free slot
    EXPECT_EQ(doc_.points.count, 2);
    // The change bit is set on the caller's record and the copy.
    EXPECT_TRUE(r.props.flags & 0x40u);
    EXPECT_TRUE(doc_.points.storage.elementAt(0)->props.flags & 0x40u);
}

TEST_F(InsertionTest, PolylineCopyIsIndependentOfTheCallersList) {
    VertexListItem pl;
    pl.header.kind = Kind::Polyline;
    initVertexList(&pl);
    Point3D pts[3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    // Each write lands one past the last vertex and extends the list, so the count reaches 3
    // without being set here.
    for (int i = 0; i < 3; ++i) setCurveVertex(&pl, &pts[i], i);
    ASSERT_EQ(pl.vertexCount, 3);
    int idx = insertItem(Kind::Polyline, &pl.header);
    ASSERT_EQ(idx, 0);
    // The caller's vertices are released before the stored ones are read, so the checks below hold
    // only if the insertion made its own copy.
    freeVertexList(&pl);
    VertexListItem* stored = tableRecord<VertexListItem>(doc_.vertexLists, idx);
    ASSERT_EQ(stored->vertexCount, 3);
    Point3D v;
    getCurveVertex(stored, &v, 2);
    EXPECT_EQ(v.x, 10);
    EXPECT_EQ(v.y, 10);
}


TEST_F(InsertionTest, SecondSiteBoundaryReplacesTheFirst) {
    BoundaryItem first = squareBoundary(10);
    ASSERT_EQ(insertItem(Kind::SiteBoundary, &first.header), 0);
    EXPECT_EQ(doc_.boundaryIndex, 0);
    // The caller's record got the change bit and keeps its own buffers.
    EXPECT_NE(first.props.flags & 0x40u, 0u);
    const BoundaryItem* stored = tableRecord<BoundaryItem>(doc_.boundaries, 0);
    EXPECT_NE(stored->nodes, first.nodes);
    double angle = -1;
    getBoundaryEdgeAngle(stored, angle, 1);
    // The angles are left normals: an edge running along +y gives 180, and the next one, running
    // along -x, gives 270.
    EXPECT_NEAR(angle, 180.0, 1e-12);
    getBoundaryEdgeAngle(stored, angle, 2);
    EXPECT_NEAR(angle, 270.0, 1e-12);
    freeBoundaryRecord(&first);
    EXPECT_EQ(handleData<Point3D>(stored->nodes)[2].x, 10);

    // The next operation draws another boundary.
    doc_.currentSerial = 2;
    BoundaryItem second = squareBoundary(20);
    const int index = insertItem(Kind::SiteBoundary, &second.header);
    freeBoundaryRecord(&second);
    ASSERT_EQ(index, 1);
    EXPECT_EQ(doc_.boundaryIndex, 1);
    const BoundaryItem* old = tableRecord<BoundaryItem>(doc_.boundaries, 0);
    EXPECT_EQ(old->header.state, StateDeleted);
    // The replaced record takes the serial of the operation that deleted it, 1 becoming 2. That
    // keeps slot 0 from being reused until a later operation.
    EXPECT_EQ(old->header.serial, 2);
    // Deleted records keep their buffers for undo.
    EXPECT_EQ(handleData<Point3D>(old->nodes)[2].x, 10);
    EXPECT_EQ(handleData<Point3D>(tableRecord<BoundaryItem>(doc_.boundaries, 1)->nodes)[2].x, 20);
}

// A deleted boundary with a nonzero entry in ext.processed is not free, even for a later
// operation. Reuse needs the deleted state, an older serial and cleared entries together.
TEST_F(InsertionTest, BoundarySlotStaysTakenWhileStillRegistered) {
    BoundaryItem b = squareBoundary(5);
    ASSERT_EQ(insertItem(Kind::SiteBoundary, &b.header), 0);
    BoundaryItem* stored = tableRecord<BoundaryItem>(doc_.boundaries, 0);
    stored->header.state = StateDeleted;
    stored->ext.processed[1] = 1;
    doc_.currentSerial = 2;
    EXPECT_EQ(insertItem(Kind::SiteBoundary, &b.header), 1);
    // Slot 1 is deleted as well, so in operation 3 the insertion has to prefer the lower slot, 0.
    tableRecord<BoundaryItem>(doc_.boundaries, 1)->header.state = StateDeleted;
    tableRecord<BoundaryItem>(doc_.boundaries, 0)->ext.processed[1] = 0;
    doc_.currentSerial = 3;
    // The released slot is reused and its old buffers replaced.
    EXPECT_EQ(insertItem(Kind::SiteBoundary, &b.header), 0);
    EXPECT_EQ(doc_.boundaryIndex, 0);
    freeBoundaryRecord(&b);
}

// Ownership is checked on two levels: the block must copy the member it is given, and the
// insertion must copy the block together with its members' vertices. Each source is freed before
// the value 6 is read through the stored block.
TEST_F(InsertionTest, BlockIsStoredWithItsOwnMembers) {
    BlockItem block;
    block.header.kind = Kind::Block;
    initBlockRecord(&block);
    VertexListItem v;
    v.header.kind = Kind::Polyline;
    v.vertexCount = 1;
    v.vertices = newHandle(sizeof(Point3D));
    handleData<Point3D>(v.vertices)[0] = {6, 6, 0};
    addItemToBlock(&block, &v.header);
    freeVertexList(&v);
    ASSERT_EQ(insertItem(Kind::Block, &block.header), 0);
    freeBlockRecord(&block);
    const BlockItem* stored = tableRecord<BlockItem>(doc_.blocks, 0);
    const int k = blockListOfKind(Kind::Polyline);
    ASSERT_EQ(stored->lists[k].count, 1);
    EXPECT_EQ(handleData<Point3D>(handleData<VertexListItem>(stored->lists[k].members)[0].vertices)[0].x, 6);
    EXPECT_EQ(stored->header.serial, 1);
}


TEST_F(InsertionTest, TextsAreAssignedIntoTheirSlotAndReused) {
    DBText t;
    t.text = DString("north");
    ASSERT_EQ(insertItem(Kind::Text, &t.header), 0);
    // The same caller's record is inserted again, so its id is cleared to let it go in as a new
    // text.
    t.header.itemId = 0;
    t.text = DString("south");
    ASSERT_EQ(insertItem(Kind::Text, &t.header), 1);
    // Only the caller's text changes here; both slots must keep the strings they were given.
    t.text = DString("changed");
    EXPECT_STREQ(doc_.texts.storage.elementAt(0)->text.text(), "north");
    EXPECT_STREQ(doc_.texts.storage.elementAt(1)->text.text(), "south");
    EXPECT_EQ(doc_.texts.storage.elementAt(1)->header.serial, 1);
    // A slot deleted by an earlier operation is reused by the next one.
    doc_.texts.storage.elementAt(0)->header.state = StateDeleted;
    doc_.currentSerial = 2;
    t.header.itemId = 0;
    t.text = DString("east");
    // TextVariant shares the table of Text: the record lands in slot 0 of doc_.texts and the count
    // stays 2.
    EXPECT_EQ(insertItem(Kind::TextVariant, &t.header), 0);
    EXPECT_STREQ(doc_.texts.storage.elementAt(0)->text.text(), "east");
    EXPECT_EQ(doc_.texts.count, 2);
}

TEST_F(InsertionTest, TextTableGrowsPastItsInitialCapacity) {
    DBText t;
    t.text = DString("x");
    for (int i = 0; i < 150; ++i) {
        t.header.itemId = 0;
        ASSERT_EQ(insertItem(Kind::Text, &t.header), i);
    }
    EXPECT_EQ(doc_.texts.count, 150);
    // Growth at slot 100 takes 100 + 101 = 201 elements, so slots up to 149 need no second growth.
    // Elements 149 and 3 are read below as texts stored after and before it.
    EXPECT_GE(doc_.texts.storage._limit, 151);
    EXPECT_STREQ(doc_.texts.storage.elementAt(149)->text.text(), "x");
    EXPECT_STREQ(doc_.texts.storage.elementAt(3)->text.text(), "x");
}


TEST_F(InsertionTest, RoadSlopeFacesAreIndependentOfTheCallersRoad) {
    RoadItem road;
    road.header.kind = Kind::Road;
    initRoadRecord(&road);
    // The outline is closed by repeating the first node, so four corners need nodeCount 5.
    const Point3D nodes[5] = {{1, 1, 0}, {9, 1, 0}, {9, 5, 0}, {1, 5, 0}, {1, 1, 0}};
    setHandleSize(road.nodes, 5 * sizeof(Point3D));
    setHandleSize(road.edgeAngles, 5 * sizeof(double));
    setHandleSize(road.edgeFlags, 5);
    road.nodeCount = 5;
    std::memcpy(road.nodes->data, nodes, sizeof nodes);
    for (int i = 0; i < 3; ++i) {
        SlopeFace f;
        f.pointCount = 2;
        f.points = newHandle(2 * sizeof(Point3D));
        handleData<Point3D>(f.points)[1] = {double(i), 2, 3};
        storeSideSlopeFace(road.faces0, road.faces1, road.facesPerSide, f, i, 1);
        // The face's points are released on every pass, so the road must hold its own copy of them
        // before the insertion makes another.
        disposeHandle(f.points);
    }
    // This mark belongs to the caller's record only; the stored copy must start with the entry
    // cleared.
    road.ext.processed[0] = 1;
    ASSERT_EQ(insertItem(Kind::Road, &road.header), 0);
    const RoadItem* stored = tableRecord<RoadItem>(doc_.roads, 0);
    // The handle is read before freeRoadRecord because the face list is gone afterwards. It is
    // only compared later, never followed.
    const Handle callerPoints = handleData<SlopeFace>(road.faces1)[2].points;
    freeRoadRecord(&road);
    ASSERT_EQ(stored->facesPerSide, 3);
    const SlopeFace& face = handleData<SlopeFace>(stored->faces1)[2];
    EXPECT_NE(face.points, callerPoints);
    EXPECT_EQ(handleData<Point3D>(face.points)[1].x, 2);
    EXPECT_EQ(stored->ext.processed[0], 0);
    EXPECT_EQ(stored->header.serial, 1);
}

// Stored edge angles are the edges' left normals.
TEST_F(InsertionTest, PathAndHousePlotEdgeAnglesFollowTheirEdges) {
    PathItem path;
    path.header.kind = Kind::Path;
    initPathRecord(&path);
    const Point3D nodes[4] = {{0, 0, 0}, {0, 4, 0}, {-4, 4, 0}, {0, 0, 0}};
    setHandleSize(path.nodes, 4 * sizeof(Point3D));
    // The angle buffer gets its size but no values here; the angles expected below are worked out
    // from the nodes.
    setHandleSize(path.edgeAngles, 4 * sizeof(double));
    setHandleSize(path.edgeFlags, 4);
    path.nodeCount = 4;
    std::memcpy(path.nodes->data, nodes, sizeof nodes);
    ASSERT_EQ(insertItem(Kind::Path, &path.header), 0);
    freePathRecord(&path);
    const PathItem* stored = tableRecord<PathItem>(doc_.paths, 0);
    // Four nodes give three edges. The last runs by (4, -4), and its left normal (4, 4) points to
    // 45 degrees; the first two run by (0, 4) and (-4, 0), giving 180 and 270.
    const double expected[3] = {180.0, 270.0, 45.0};
    for (int i = 0; i < 3; ++i) {
        double a = -1;
        getPathEdgeAngle(stored, a, i);
        EXPECT_NEAR(a, expected[i], 1e-9) << i;
    }

    HousePlotItem plot;
    plot.header.kind = Kind::HousePlot;
    initHousePlotRecord(&plot);
    for (int i = 0; i < 4; ++i) setHousePlotNode(&plot, nodes[i], i);
    ASSERT_EQ(insertItem(Kind::HousePlot, &plot.header), 0);
    // The caller's record carries the change bit it was given.
    EXPECT_NE(plot.props.flags & 0x40u, 0u);
    freeHousePlotRecord(&plot);
    const HousePlotItem* hp = tableRecord<HousePlotItem>(doc_.housePlots, 0);
    EXPECT_NEAR(handleData<double>(hp->edgeAngles)[2], 45.0, 1e-9);
}


// Slots 0 to 99 fit the first limit, and slot 100 forces the growth to at least 201. The second
// loop then fills slots 101 to 199, and the limit must not move.
TEST_F(InsertionTest, PointTableGrowsOnlyWhenTheSlotReachesItsCapacity) {
    EXPECT_EQ(doc_.points.storage._limit, 100);
    for (int i = 0; i < 101; ++i) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.position = {double(i % 70), 1, 0};
        ASSERT_EQ(insertItem(Kind::Point, &p.header), i);
    }
    const int grown = doc_.points.storage._limit;
    EXPECT_GE(grown, 201);
    for (int i = 101; i < 200; ++i) {
        PointItem p;
        p.header.kind = Kind::Point;
        ASSERT_EQ(insertItem(Kind::Point, &p.header), i);
        ASSERT_EQ(doc_.points.storage._limit, grown) << i;
    }
    // Record 69 was stored before the growth, and 69 % 70 is 69, so this shows that the old
    // elements were carried over.
    EXPECT_EQ(doc_.points.storage.elementAt(69)->position.x, 69);
}


TEST_F(InsertionTest, DimensionsKeepTheirOwnTextAcrossGrowthAndReuse) {
    DimensionRecord d;
    d.header.kind = Kind::Dimension;
    d.p2 = {5, 0, 0};
    d.text.text = DString("5.00");
    for (int i = 0; i < 120; ++i) {
        d.header.itemId = 0;
        ASSERT_EQ(insertItem(Kind::Dimension, &d.header), i);
    }
    // The caller's text changes after the insertions, so record 119 must still read 5.00.
    d.text.text = DString("caller");
    const DimensionRecord* last = tableRecord<DimensionRecord>(doc_.dimensions, 119);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->text.text.text(), "5.00");
    EXPECT_EQ(last->p2.x, 5);
    tableRecord<DimensionRecord>(doc_.dimensions, 7)->header.state = StateDeleted;
    doc_.currentSerial = 2;
    d.header.itemId = 0;
    // DimensionVariant uses the same table as Dimension. Record 7 was deleted with serial 1, so
    // operation 2 may take its slot.
    EXPECT_EQ(insertItem(Kind::DimensionVariant, &d.header), 7);
    EXPECT_STREQ(tableRecord<DimensionRecord>(doc_.dimensions, 7)->text.text.text(), "caller");
    // The neighbour in slot 8 must keep its own text when slot 7 is overwritten.
    EXPECT_STREQ(tableRecord<DimensionRecord>(doc_.dimensions, 8)->text.text.text(), "5.00");
}

}  // namespace
