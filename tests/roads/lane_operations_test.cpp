// The lane's own operations: appending segments with the lane-end bits, the
// searches over its segments, the crossings of two lanes and the copy of a
// stored lane.
#include <gtest/gtest.h>

#include <cstdint>

#include "database/document_record.h"
#include "database/document_tables_fixture.h"
#include "geometry/item_snap_points.h"
#include "roads/lane_records.h"

namespace {

using namespace LaneSegmentFlag;

constexpr std::uint32_t kEnds = CapAtStart | CapAtEnd;

// A straight segment of width 2 from p to q, Forward or Backward.
DBLaneSegment straight(std::int32_t id, Point3D p, Point3D q, bool forward = true) {
    DBLaneSegment s;
    s.header.itemId = id;
    EXPECT_TRUE(s.buildStraight(p, q, 2.0, forward));
    s.calcBounds();
    return s;
}

DBLane laneOf(std::int32_t id, std::initializer_list<DBLaneSegment> segments) {
    DBLane lane;
    lane.header.itemId = id;
    EXPECT_TRUE(lane.segments.reset(3, 3));
    for (const DBLaneSegment& s : segments) EXPECT_TRUE(lane.appendSegment(s));
    return lane;
}

std::uint32_t endBits(const DBLane& lane, int i) { return lane.segments.elementAt(i)->props.flags & kEnds; }

TEST(LaneAppend, EndBitsFollowTheDirectionOfTheEndSegments) {
    DBLane lane;
    ASSERT_TRUE(lane.segments.reset(1, 2));
    ASSERT_TRUE(lane.appendSegment(straight(1, {0, 0, 0}, {10, 0, 0})));
    EXPECT_EQ(endBits(lane, 0), kEnds) << "the only segment has both ends";

    // A second segment, stored against the lane's direction: the join loses
    // its bit; the new far end is the pieces' start.  The full list grew.
    ASSERT_TRUE(lane.appendSegment(straight(2, {20, 0, 0}, {10, 0, 0}, false)));
    EXPECT_EQ(lane.segments._count, 2);
    EXPECT_EQ(lane.segments._limit, 2);
    EXPECT_EQ(endBits(lane, 0), CapAtStart);
    EXPECT_EQ(endBits(lane, 1), CapAtStart);

    ASSERT_TRUE(lane.appendSegment(straight(3, {20, 0, 0}, {30, 0, 0})));
    EXPECT_EQ(lane.segments._limit, 4);
    EXPECT_EQ(endBits(lane, 0), CapAtStart);
    EXPECT_EQ(endBits(lane, 1), 0u) << "a middle segment has no end";
    EXPECT_EQ(endBits(lane, 2), CapAtEnd);

    const DBLane reversed = laneOf(4, {straight(1, {0, 0, 0}, {10, 0, 0}, false)});
    EXPECT_EQ(endBits(reversed, 0), kEnds);

    DBLane fixed;
    ASSERT_TRUE(fixed.segments.reset(1, 0));
    ASSERT_TRUE(fixed.appendSegment(straight(1, {0, 0, 0}, {10, 0, 0})));
    EXPECT_FALSE(fixed.appendSegment(straight(2, {10, 0, 0}, {20, 0, 0}))) << "no step: the list cannot grow";
    EXPECT_EQ(fixed.segments._count, 1);
    EXPECT_EQ(endBits(fixed, 0), kEnds);
    DBLane bare;
    EXPECT_FALSE(bare.appendSegment(straight(1, {0, 0, 0}, {10, 0, 0}))) << "no storage";
    EXPECT_FALSE(bare.setEndFlags(0));
    EXPECT_FALSE(lane.setEndFlags(3));
    EXPECT_FALSE(lane.setEndFlags(-1));
}

TEST(LaneSearch, ALaneWithoutSegments) {
    DBLane lane;
    Point2D p{3, 4};
    EXPECT_EQ(lane.distanceTo(p), kHugeValue);
    EXPECT_EQ(p.x, 3.0);
    ItemHit hit;
    EXPECT_EQ(lane.nearestPoint(p, hit, 0), kHugeValue);
    std::int32_t id = 0, index = 0;
    EXPECT_EQ(lane.hitTest(p, id, index), kHugeValue);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(lane.calcBounds());
    EXPECT_EQ(lane.bounds[0], kHugeValue);
    EXPECT_EQ(lane.bounds[2], -kHugeValue);
}

TEST(LaneSearch, TheNearestSegmentWinsAndTiesGoToTheEarlierOne) {
    // Two parallel segments 10 apart (centre lines y = 0 and y = 10).
    const DBLane lane = laneOf(1, {straight(11, {0, 0, 0}, {10, 0, 0}), straight(12, {0, 10, 0}, {10, 10, 0})});
    struct Case {
        const char* name;
        Point2D query;
        std::int32_t segmentId;
        double pickDistance;
        double nearY;
    };
    const Case cases[] = {
        {"near the first", {5, 2}, 11, 1.0, 1.0},     // left side y = 1
        {"near the second", {5, 8.5}, 12, 0.5, 9.0},  // right side y = 9
        {"half way: the first", {5, 5}, 11, 4.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t id = 0, index = 0;
        EXPECT_NEAR(lane.hitTest(c.query, id, index), c.pickDistance, 1e-9);
        EXPECT_EQ(id, c.segmentId);
        EXPECT_EQ(index, c.segmentId - 11);
        Point2D q = c.query;
        ItemHit hit;
        EXPECT_NEAR(lane.nearestPoint(q, hit, 0), c.pickDistance, 1e-9);
        EXPECT_NEAR(q.y, c.nearY, 1e-9);
        EXPECT_EQ(hit.kind, 2);
        EXPECT_NEAR(hit.start.y, c.nearY, 1e-9);
    }
    // The snap point: the nearest piece end (the second segment's right
    // side starts at (0, 9)).
    Point2D q{1, 8};
    EXPECT_NEAR(lane.distanceTo(q), std::hypot(1.0, 1.0), 1e-9);
    EXPECT_NEAR(q.x, 0.0, 1e-12);
    EXPECT_NEAR(q.y, 9.0, 1e-12);
}

TEST(LaneCrossings, TwoLanesMeetWhereTheirCentreLinesCross) {
    const DBLane across = laneOf(1,
                                 {straight(11, {-10, 0, 0}, {0, 0, 0}), straight(12, {0, 0, 0}, {10, 0, 0})});
    const DBLane up = laneOf(2, {straight(21, {3, -10, 0}, {3, 10, 0})});
    EdgeList edges;
    ASSERT_TRUE(edges.reset(1, 2));
    // Every segment pair reports the meeting of its carriers: on both
    // pieces for segment 12, beyond its end for segment 11.
    EXPECT_EQ(across.intersectLane(up, 0, 0, edges), 2);
    ASSERT_EQ(edges._count, 2);
    for (int i = 0; i < 2; ++i) {
        const NetEdge& e = *edges.elementAt(i);
        SCOPED_TRACE(i);
        EXPECT_NEAR(e.x, 3.0, 1e-12);
        EXPECT_NEAR(e.y, 0.0, 1e-12);
        EXPECT_EQ(e.sideA.index, 1);  // lane and segment of the first lane
        EXPECT_EQ(e.sideA.id, 11 + i);
        EXPECT_EQ(e.sideA.flags & NetEdgeSideFlag::OnCurve, i);
        EXPECT_EQ(e.sideB.index, 2);
        EXPECT_EQ(e.sideB.id, 21);
        EXPECT_EQ(e.sideB.flags & NetEdgeSideFlag::OnCurve, 1);
    }

    // A list without storage drops the points but they are still counted.
    EdgeList none;
    EXPECT_EQ(up.intersectLane(across, 0, 0, none), 2);
    EXPECT_EQ(none._count, 0);
}

class LaneDocumentTest : public NewDocumentTest {
protected:
    int store(const DBLane& lane, ItemState state) {
        const int index = doc_->lanes.count++;
        DBLane* slot = keyedTableRecord<DBLane>(doc_->lanes, index);
        slot->assign(lane);
        slot->header.state = state;
        return index;
    }
};

TEST_F(LaneDocumentTest, AssignFromDocumentCopiesTheLiveLaneOrSetsCode8) {
    store(laneOf(7, {straight(1, {0, 0, 0}, {10, 0, 0})}), StateDeleted);
    const int live = store(laneOf(7, {straight(1, {0, 5, 0}, {10, 5, 0}), straight(2, {10, 5, 0}, {20, 5, 0})}),
                           StateNormal);
    EXPECT_EQ(findLaneById(7), live);
    EXPECT_EQ(findLaneById(0), -1);
    EXPECT_EQ(findLaneById(8), -1);

    DBLane copy;
    std::int32_t index = -5;
    roadErrorCode = 3;
    ASSERT_TRUE(copy.assignFromDocument(index, 7));
    EXPECT_EQ(roadErrorCode, 0);
    EXPECT_EQ(index, live);
    ASSERT_EQ(copy.segments._count, 2);
    EXPECT_EQ(copy.segments.elementAt(1)->centreLine.start.y, 5.0);
    EXPECT_FALSE(copy.segments.sharesStorage(keyedTableRecord<DBLane>(doc_->lanes, live)->segments));

    EXPECT_FALSE(copy.assignFromDocument(index, 9));
    EXPECT_EQ(roadErrorCode, 8);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(copy.segments._count, 2) << "a failed copy leaves the lane";

    DBLane* stored = keyedTableRecord<DBLane>(doc_->lanes, live);
    EXPECT_TRUE(stored->assignFromDocument(index, 7)) << "the stored record itself";
    EXPECT_EQ(stored->segments._count, 2);
}

}  // namespace
