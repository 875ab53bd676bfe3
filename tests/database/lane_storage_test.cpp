// The lane (32) and crossing (33) tables of a document: constructed slots,
// their release, deep copies, record access, the reusable record refill and
// the rectangle and tile tests of lanes, lane segments and crossings.
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/document_tables_fixture.h"
#include "database/record_access.h"
#include "database/record_copies.h"
#include "database/rect_tests.h"
#include "database/tile_index.h"
#include "platform/memory.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

CurveSegment linePiece(double x0, double y0, double x1, double y1) {
    CurveSegment c;
    c.kind = 2;
    c.start = {x0, y0, 0};
    c.end = {x1, y1, 0};
    return c;
}

// A straight segment (x0, y) to (x1, y) with side lines one unit above and
// below, and `links` link points on its left side at x0 + 1, x0 + 2, ...
void makeStraightSegment(DBLaneSegment& s, std::int32_t id, double x0, double x1, double y, int links) {
    s.header.itemId = id;
    s.segmentKind = LaneSegmentShape::Straight;
    s.centreLine = linePiece(x0, y, x1, y);
    s.leftSide = linePiece(x0, y + 1, x1, y + 1);
    s.rightSide = linePiece(x0, y - 1, x1, y - 1);
    s.halfWidths[0] = 1.0;
    if (links > 0) {
        ASSERT_TRUE(s.leftLinks.reset(links, 0));
        for (int k = 0; k < links; ++k) {
            LinkPoint p;
            p.x = x0 + k + 1;
            p.y = y + 1;
            p.t = k + 1;
            ASSERT_TRUE(s.leftLinks.append(p));
        }
    }
}

// A live lane with `n` straight segments of length 10 along y = `y`, from
// x = x0 on; segment i has id 100 + i and i + 1 link points.
void makeLane(DBLane& lane, std::int32_t id, int n, double x0 = 0.0, double y = 0.0) {
    lane.header.itemId = id;
    lane.header.state = StateNormal;
    lane.props.layerId = 40 + id;
    ASSERT_TRUE(lane.segments.reset(n, 0));
    for (int i = 0; i < n; ++i)
        makeStraightSegment(*lane.segments.elementAt(i), 100 + i, x0 + 10.0 * i, x0 + 10.0 * i + 10.0, y,
                            i + 1);
    lane.segments._count = n;
    lane.bounds[0] = x0;
    lane.bounds[2] = x0 + 10.0 * n;
}

// A live crossing with `sides` sides whose side lines run from (x + 3, y + i)
// to (x + 6, y + i + 3), one corner holding a quarter arc about (x, y) of
// radius 2, and one centre crossing point at (x, y).
void makeCrossing(DBCrossing& c, std::int32_t id, int sides, double x, double y) {
    c.header.itemId = id;
    c.header.state = StateNormal;
    c.props.layerId = 60 + id;
    ASSERT_TRUE(c.segmentList.setSize(sides, 0));
    for (int i = 0; i < sides; ++i) {
        CrossingSide* s = c.segmentList.elementAt(i);
        s->laneId = 10 + i;
        s->segmentId = 20 + i;
        s->cutPoints[1] = {x + 3, y + i, 0};
        s->cutPoints[2] = {x + 6, y + i + 3, 0};
    }
    c.segmentList._count = sides;
    ASSERT_TRUE(c.corners.setSize(1, 0));
    NumberedChain* corner = c.corners.elementAt(0);
    corner->value = 5;
    corner->chain = CurveSegmentList(4, 0);
    CurveSegment arc;
    arc.kind = 5;
    arc.centre = {x, y, 0};
    arc.radius = 2.0;
    arc.startAngle = 0.0;
    arc.endAngle = 90.0;
    ASSERT_TRUE(corner->chain.append(arc));
    c.corners._count = 1;
    ASSERT_TRUE(c.centerPoints.reset(3, 0));
    NetEdge e;
    e.x = x;
    e.y = y;
    ASSERT_TRUE(c.centerPoints.append(e));
    c.level = 12.5;
}

class LaneStorageTest : public NewDocumentTest {
protected:
    DBLane* laneSlot(int i) { return handleData<DBLane>(doc_->lanes.storage) + i; }
    DBCrossing* crossingSlot(int i) { return handleData<DBCrossing>(doc_->crossings.storage) + i; }

    // Appends a copy of the lane or crossing to its table (within the
    // pre-sized 100 slots) and returns its index.
    int putLane(const DBLane& lane) {
        const int i = doc_->lanes.count++;
        laneSlot(i)->assign(lane);
        return i;
    }
    int putCrossing(const DBCrossing& crossing) {
        const int i = doc_->crossings.count++;
        crossingSlot(i)->assign(crossing);
        return i;
    }
};

// The segments and link points of a lane built by makeLane, read through a
// copy.
void expectLaneContent(const DBLane& lane, std::int32_t id, int n) {
    EXPECT_EQ(lane.header.kind, Kind::Lane);
    EXPECT_EQ(lane.header.itemId, id);
    ASSERT_EQ(lane.segments._count, n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const DBLaneSegment* s = lane.segments.elementAt(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->header.itemId, 100 + i);
        EXPECT_EQ(s->centreLine.end.x, 10.0 * i + 10.0 + lane.bounds[0]);
        ASSERT_EQ(s->leftLinks._count, i + 1);
        for (int k = 0; k <= i; ++k) EXPECT_EQ(s->leftLinks.elementAt(k)->x, lane.bounds[0] + 10.0 * i + k + 1);
    }
}

// ------------------------------------------------------------------ tables

TEST_F(LaneStorageTest, NewDocumentHoldsOneHundredConstructedEmptyLanesAndCrossings) {
    ASSERT_EQ(keyedTableCapacity<DBLane>(doc_->lanes), 100);
    ASSERT_EQ(keyedTableCapacity<DBCrossing>(doc_->crossings), 100);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const DBLane* lane = laneSlot(i);
        EXPECT_EQ(lane->header.kind, Kind::Lane);
        EXPECT_EQ(lane->ext.processed[0], 0);
        EXPECT_EQ(lane->props.layerId, 111);
        EXPECT_EQ(lane->segments._handle, nullptr);
        EXPECT_EQ(lane->segments._limit, 0);
        const DBCrossing* crossing = crossingSlot(i);
        EXPECT_EQ(crossing->header.kind, Kind::Crossing);
        EXPECT_EQ(crossing->segmentList._handle, nullptr);
        EXPECT_EQ(crossing->corners._handle, nullptr);
        EXPECT_EQ(crossing->centerPoints._handle, nullptr);
        EXPECT_EQ(crossing->sidePoints._handle, nullptr);
    }
    // A constructed slot takes an assignment at once: its lists are real.
    DBLane lane;
    makeLane(lane, 3, 2);
    laneSlot(0)->assign(lane);
    EXPECT_EQ(laneSlot(0)->segments._count, 2);
    EXPECT_NE(laneSlot(0)->segments._handle, lane.segments._handle);
}

TEST_F(LaneStorageTest, ReleaseDestroysEverySlotNotOnlyThoseCounted) {
    // Slot 0 is counted; slots 57 and 99 lie beyond the count but own lists
    // (records left behind in slots the table no longer counts).  The
    // fixture's byte check after release proves that all were destroyed.
    DBLane lane;
    makeLane(lane, 1, 3);
    DBCrossing crossing;
    makeCrossing(crossing, 2, 2, 0, 0);
    putLane(lane);
    putCrossing(crossing);
    laneSlot(57)->assign(lane);
    laneSlot(99)->assign(lane);
    crossingSlot(99)->assign(crossing);
    EXPECT_EQ(doc_->lanes.count, 1);
}

TEST_F(LaneStorageTest, ReleaseCoversSlotsConstructedWhenTheTableGrew) {
    // Growth as insertion does it: the storage is enlarged by 100 records and
    // the new ones are constructed empty.
    for (KeyedRecordTable* t : {&doc_->lanes, &doc_->crossings}) ASSERT_EQ(t->count, 0);
    setHandleSize(doc_->lanes.storage, static_cast<std::int32_t>(200 * sizeof(DBLane)));
    constructEmptyLanes(laneSlot(100), 100);
    setHandleSize(doc_->crossings.storage, static_cast<std::int32_t>(200 * sizeof(DBCrossing)));
    constructEmptyCrossings(crossingSlot(100), 100);
    ASSERT_EQ(keyedTableCapacity<DBLane>(doc_->lanes), 200);
    // Records moved by the enlargement stay usable.
    DBLane lane;
    makeLane(lane, 4, 2);
    DBCrossing crossing;
    makeCrossing(crossing, 5, 1, 0, 0);
    laneSlot(3)->assign(lane);
    laneSlot(150)->assign(lane);
    crossingSlot(199)->assign(crossing);
    doc_->lanes.count = 120;
    doc_->crossings.count = 10;
    expectLaneContent(*laneSlot(150), 4, 2);
}

// ------------------------------------------------------------------ copies

TEST_F(LaneStorageTest, LaneCopyStaysIntactAfterTheSourceIsDestroyed) {
    auto source = std::make_unique<DBLane>();
    makeLane(*source, 9, 3);
    DBLane copy;
    copyItemRecord(&copy.header, &source->header);
    EXPECT_NE(copy.segments._handle, source->segments._handle);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(copy.segments.elementAt(i)->leftLinks._handle,
                  source->segments.elementAt(i)->leftLinks._handle);
    EXPECT_EQ(copy.props.layerId, 49);
    source.reset();
    expectLaneContent(copy, 9, 3);
}

TEST_F(LaneStorageTest, LaneAssignOfEqualCapacityKeepsStorageAndGivesFreshLinkLists) {
    DBLane source;
    makeLane(source, 1, 3);
    DBLane destination;
    makeLane(destination, 2, 3, 500.0, 7.0);  // other values, same capacity
    const Handle kept = destination.segments._handle;
    copyItemRecord(&destination.header, &source.header);
    EXPECT_EQ(destination.segments._handle, kept);
    expectLaneContent(destination, 1, 3);
    for (int i = 0; i < 3; ++i) {
        const DBLaneSegment* mine = destination.segments.elementAt(i);
        const DBLaneSegment* theirs = source.segments.elementAt(i);
        EXPECT_NE(mine->leftLinks._handle, theirs->leftLinks._handle);
        EXPECT_EQ(mine->rightLinks._count, 0);
    }
    // Changing the copy's link points leaves the source alone.
    destination.segments.elementAt(2)->leftLinks.elementAt(0)->x = -1.0;
    EXPECT_EQ(source.segments.elementAt(2)->leftLinks.elementAt(0)->x, 21.0);
}

TEST_F(LaneStorageTest, LaneSegmentCopyOwnsItsLinkLists) {
    auto source = std::make_unique<DBLaneSegment>();
    makeStraightSegment(*source, 31, 0, 10, 5, 3);
    DBLaneSegment copy;
    copyItemRecord(&copy.header, &source->header);
    EXPECT_NE(copy.leftLinks._handle, source->leftLinks._handle);
    source.reset();
    EXPECT_EQ(copy.header.kind, Kind::LaneSegment);
    EXPECT_EQ(copy.header.itemId, 31);
    EXPECT_EQ(copy.rightSide.start.y, 4.0);
    ASSERT_EQ(copy.leftLinks._count, 3);
    EXPECT_EQ(copy.leftLinks.elementAt(2)->x, 3.0);
}

TEST_F(LaneStorageTest, CrossingCopyStaysIntactAfterTheSourceIsDestroyed) {
    auto source = std::make_unique<DBCrossing>();
    makeCrossing(*source, 6, 3, 40, 30);
    DBCrossing copy;
    copyItemRecord(&copy.header, &source->header);
    EXPECT_NE(copy.segmentList._handle, source->segmentList._handle);
    EXPECT_NE(copy.corners._handle, source->corners._handle);
    EXPECT_NE(copy.corners.elementAt(0)->chain.at(0), source->corners.elementAt(0)->chain.at(0));
    source.reset();
    EXPECT_EQ(copy.header.itemId, 6);
    EXPECT_EQ(copy.level, 12.5);
    ASSERT_EQ(copy.segmentList._count, 3);
    EXPECT_EQ(copy.segmentList.elementAt(2)->cutPoints[2].y, 35.0);
    EXPECT_EQ(copy.segmentList.elementAt(2)->cutPoints[2].x, 46.0);
    ASSERT_EQ(copy.corners._count, 1);
    EXPECT_EQ(copy.corners.elementAt(0)->value, 5);
    ASSERT_EQ(copy.corners.elementAt(0)->chain.count(), 1);
    EXPECT_EQ(copy.corners.elementAt(0)->chain.at(0)->radius, 2.0);
    ASSERT_EQ(copy.centerPoints._count, 1);
    EXPECT_EQ(copy.centerPoints.elementAt(0)->x, 40.0);
}

// A list whose storage holds `n` constructed elements, more than a list of
// the program may hold: made by hand, since every list operation caps at
// 9999.
template <class T>
void oversizeList(BoundedList<T>& list, int n) {
    list.release();
    list._handle = newHandle(static_cast<std::int32_t>(n * sizeof(T)));
    T* records = handleData<T>(list._handle);
    for (int i = 0; i < n; ++i) new (records + i) T();
    list._limit = n;
    list._count = n;
}

TEST_F(LaneStorageTest, ListsBeyond9999EntriesAreCopiedAs9999) {
    constexpr int kOversize = 10003;
    DBLane lane;
    oversizeList(lane.segments, kOversize);
    lane.segments.elementAt(9998)->header.itemId = 77;
    DBLane laneCopy;
    copyItemRecord(&laneCopy.header, &lane.header);
    EXPECT_EQ(laneCopy.segments._limit, 9999);
    EXPECT_EQ(laneCopy.segments._count, 9999);
    EXPECT_EQ(laneCopy.segments.elementAt(9998)->header.itemId, 77);

    DBCrossing crossing;
    oversizeList(crossing.segmentList, kOversize);
    crossing.segmentList.elementAt(9998)->laneId = 88;
    DBCrossing crossingCopy;
    copyItemRecord(&crossingCopy.header, &crossing.header);
    EXPECT_EQ(crossingCopy.segmentList._limit, 9999);
    EXPECT_EQ(crossingCopy.segmentList._count, 9999);
    EXPECT_EQ(crossingCopy.segmentList.elementAt(9998)->laneId, 88);
}

// ------------------------------------------------------------------ access

TEST_F(LaneStorageTest, GetItemRecordAssignsLanesAndCrossingsOfAnyState) {
    DBLane lane;
    makeLane(lane, 11, 2);
    putLane(lane);
    lane.header.state = -2;  // deleted while selected
    lane.header.itemId = 12;
    putLane(lane);
    DBCrossing crossing;
    makeCrossing(crossing, 13, 2, 0, 0);
    putCrossing(crossing);

    DBLane out;
    EXPECT_EQ(getItemRecord(&out.header, Kind::Lane, 0), 1);
    expectLaneContent(out, 11, 2);
    EXPECT_NE(out.segments._handle, laneSlot(0)->segments._handle);
    EXPECT_EQ(getItemRecord(&out.header, Kind::Lane, 1), -2);
    EXPECT_EQ(out.header.itemId, 12);
    EXPECT_EQ(out.header.state, -2);

    DBCrossing outCrossing;
    EXPECT_EQ(getItemRecord(&outCrossing.header, Kind::Crossing, 0), 1);
    EXPECT_EQ(outCrossing.header.itemId, 13);
    EXPECT_EQ(outCrossing.segmentList._count, 2);
    EXPECT_NE(outCrossing.segmentList._handle, crossingSlot(0)->segmentList._handle);

    // Beyond the count (slot 5 is constructed but not counted): 0, only the
    // kind is written.
    out.header.itemId = 555;
    EXPECT_EQ(getItemRecord(&out.header, Kind::Lane, 5), 0);
    EXPECT_EQ(out.header.itemId, 555);
    EXPECT_EQ(out.header.kind, Kind::Lane);
}

TEST_F(LaneStorageTest, KeyedAccessorsServeLanesAndCrossings) {
    DBLane lane;
    makeLane(lane, 21, 1);
    lane.header.state = StateDeleted;
    putLane(lane);  // 0: id 21, deleted
    lane.header.state = StateSelected;
    putLane(lane);  // 1: id 21, live
    DBCrossing crossing;
    makeCrossing(crossing, 22, 1, 0, 0);
    putCrossing(crossing);

    EXPECT_EQ(findItemByKey(Kind::Lane, 21, false), 1);
    EXPECT_EQ(findItemByKey(Kind::Lane, 21, true), 0);
    EXPECT_EQ(findItemByKey(Kind::Crossing, 22, false), 0);
    EXPECT_EQ(findItemByKey(Kind::Crossing, 21, true), -1);
    EXPECT_EQ(getItemKey(Kind::Lane, 0), -1);  // deleted
    EXPECT_EQ(getItemKey(Kind::Lane, 1), 21);
    EXPECT_EQ(getItemKey(Kind::Crossing, 0), 22);
    EXPECT_EQ(getItemKey(Kind::Crossing, 1), -1);  // beyond the count

    ItemHeader h;
    getItemHeader(h, Kind::Crossing, 0);
    EXPECT_EQ(h.kind, Kind::Crossing);
    EXPECT_EQ(h.itemId, 22);
    getItemHeader(h, Kind::Lane, 2);
    EXPECT_EQ(h.state, -1);
    EXPECT_EQ(h.itemId, -1);
    PropertyBlock p;
    getItemProperties(p, Kind::Lane, 1);
    EXPECT_EQ(p.layerId, 61);
    getItemProperties(p, Kind::Crossing, 0);
    EXPECT_EQ(p.layerId, 82);
    EXPECT_EQ(itemRecordPtr(Kind::Lane, 1), &laneSlot(1)->header);
    EXPECT_EQ(itemRecordPtr(Kind::Crossing, 1), nullptr);
}

TEST_F(LaneStorageTest, ReplaceFeatureRecordRefillsACallerLane) {
    DBLane lane;
    makeLane(lane, 31, 3);
    putLane(lane);  // 0: three segments
    makeLane(lane, 32, 1, 0, 0);
    lane.header.state = StateDeleted;
    putLane(lane);  // 1: deleted
    DBLane one;
    makeLane(one, 33, 1);
    putLane(one);  // 2: one segment

    auto caller = std::make_unique<DBLane>();
    EXPECT_EQ(replaceFeatureRecord(caller->header, 0), 1);
    expectLaneContent(*caller, 31, 3);
    EXPECT_EQ(replaceFeatureRecord(caller->header, 1), -1);
    expectLaneContent(*caller, 31, 3);  // left as the previous call left it
    EXPECT_EQ(replaceFeatureRecord(caller->header, 2), 1);
    expectLaneContent(*caller, 33, 1);
    EXPECT_EQ(replaceFeatureRecord(caller->header, 3), 0);
    EXPECT_EQ(replaceFeatureRecord(caller->header, -1), 0);
    expectLaneContent(*caller, 33, 1);

    // Releasing the caller's record leaves the table's records intact.
    caller.reset();
    expectLaneContent(*laneSlot(0), 31, 3);
    expectLaneContent(*laneSlot(2), 33, 1);
    // The table record itself as the caller: its state, nothing copied.
    EXPECT_EQ(replaceFeatureRecord(laneSlot(2)->header, 2), 1);
    expectLaneContent(*laneSlot(2), 33, 1);
}

TEST_F(LaneStorageTest, ReplaceFeatureRecordRefillsACallerCrossing) {
    DBCrossing crossing;
    makeCrossing(crossing, 41, 2, 5, 5);
    putCrossing(crossing);
    DBCrossing caller;
    makeCrossing(caller, 99, 4, 0, 0);
    EXPECT_EQ(replaceFeatureRecord(caller.header, 0), 1);
    EXPECT_EQ(caller.header.itemId, 41);
    EXPECT_EQ(caller.segmentList._count, 2);
    EXPECT_EQ(caller.segmentList.elementAt(1)->cutPoints[2].x, 11.0);
    EXPECT_NE(caller.segmentList._handle, crossingSlot(0)->segmentList._handle);
}

// ------------------------------------------------------------------ rectangles and tiles

TEST(LaneRectTests, SegmentsLanesAndCrossingsAgainstRectangles) {
    DBLaneSegment segment;
    makeStraightSegment(segment, 1, 0, 10, 0, 0);  // pieces at y = -1, 0, 1
    DBLane lane;
    makeLane(lane, 2, 2, 0, 20);  // x 0 to 20 along y = 20
    DBLane empty;
    DBCrossing crossing;
    makeCrossing(crossing, 3, 1, 50, 50);  // side line (53, 50)-(56, 53), arc about (50, 50)

    struct Case {
        const char* name;
        const ItemHeader* item;
        double x1, y1, x2, y2;
        bool in;
    };
    const Case cases[] = {
        {"segment across", &segment.header, 4, -3, 6, 3, true},
        {"segment: rectangle between two pieces", &segment.header, 4, 0.2, 6, 0.8, false},
        {"segment: far away", &segment.header, 40, 40, 50, 50, false},
        {"lane: second segment", &lane.header, 14, 18, 16, 22, true},
        {"lane: beyond its end", &lane.header, 24, 18, 26, 22, false},
        {"lane without segments", &empty.header, -1e6, -1e6, 1e6, 1e6, false},
        {"crossing: side line", &crossing.header, 54, 51, 56, 52.5, true},
        {"crossing: corner arc only", &crossing.header, 51.5, 49, 52.5, 50.5, true},
        {"crossing: the arc's centre does not count", &crossing.header, 49.5, 49.5, 50.5, 50.5, false},
        {"crossing: far away", &crossing.header, 0, 0, 10, 10, false},
    };
    for (const Case& c : cases) EXPECT_EQ(itemInRect(c.item, c.x1, c.y1, c.x2, c.y2, 0), c.in) << c.name;
}

TEST_F(LaneStorageTest, ApplyTileMasksVisitsLanesAndCrossings) {
    doc_->currentSerial = 5;
    DBLane lane;
    makeLane(lane, 1, 1, 1, 5);  // x 1 to 11 along y = 5: tiles 0 and 1
    lane.header.tileMaskLow = lane.header.tileMaskHigh = 0xAAAAu;
    putLane(lane);
    DBLane bare;  // live, without segments
    bare.header.state = StateNormal;
    putLane(bare);
    lane.header.state = StateDeleted;  // deleted by an older operation: left alone
    lane.header.serial = 4;
    putLane(lane);
    lane.header.serial = 5;  // deleted by the current operation: recomputed
    putLane(lane);
    DBCrossing crossing;
    makeCrossing(crossing, 2, 1, 74, 55);  // side line (77, 55)-(80, 58)
    crossing.corners.release();
    putCrossing(crossing);

    rebuildTiles(0, 0, 80, 60);
    EXPECT_EQ(laneSlot(0)->header.tileMaskLow, 0x3u);
    EXPECT_EQ(laneSlot(0)->header.tileMaskHigh, 0u);
    EXPECT_EQ(laneSlot(1)->header.tileMaskLow, 0u);
    EXPECT_EQ(laneSlot(1)->header.tileMaskHigh, 0u);
    EXPECT_EQ(laneSlot(2)->header.tileMaskLow, 0xAAAAu);
    EXPECT_EQ(laneSlot(3)->header.tileMaskLow, 0x3u);
    EXPECT_EQ(crossingSlot(0)->header.tileMaskLow, 0u);
    EXPECT_EQ(crossingSlot(0)->header.tileMaskHigh, 1u << 15);  // tile 47 only
}

}  // namespace
