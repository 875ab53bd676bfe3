// The points of a crossing's sides, the right-turn walk through a crossing
// and the crossing's own lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "geometry/element_list.h"
#include "roads/crossing_lists.h"
#include "roads/crossing_sides.h"
#include "roads/lane_records.h"
#include "lane_fixtures.h"

namespace {

using namespace CrossingSideFlag;

// A meeting point of two centre pieces (lane, segment on each side).
NetEdge meeting(double x, double y, std::int32_t laneA, std::int32_t segA, std::int32_t laneB,
                std::int32_t segB) {
    NetEdge e;
    e.x = x;
    e.y = y;
    e.sideA.index = laneA;
    e.sideA.id = segA;
    e.sideA.kind = kSegmentLine;
    e.sideA.flags = 1;
    e.sideB.index = laneB;
    e.sideB.id = segB;
    e.sideB.kind = kSegmentLine;
    e.sideB.flags = 1;
    return e;
}

// Names a side by lane and segment only. Its laneEnds and cutPoints hold nothing useful until
// initFromSegment fills them, so the tests call that before they look at points.
CrossingSide side(std::int32_t laneId, std::int32_t segmentId, std::int32_t flags) {
    CrossingSide s;
    s.laneId = laneId;
    s.segmentId = segmentId;
    s.flags = flags;
    return s;
}

void expectPoint(const Point3D& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
}

// Keeps one stored lane and two meeting points for the tests below. Lane 2 has no record in lanes:
// only its ids appear in the meeting points, which is enough because these tests place their sides
// on lane 1.
class CrossingSideTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Lane 1: one straight from (0, 0, 1) to (20, 0, 3), a road; lane 2
        // crosses it at x = 5 and x = 12 (two meeting points).
        DBLane one = laneOf(1, {straight(11, {0, 0, 1}, {20, 0, 3})});
        // The lane is local to SetUp, so the tests depend on lanes keeping its own copy of the
        // record.
        ASSERT_TRUE(lanes.appendRecord(&one.header, -1));
        ASSERT_TRUE(points.reset(4, 4));
        points.append(meeting(5, 0, 1, 11, 2, 21));
        // Lane 1 stands on side B here and on side A in the point before, so a search that looked
        // at one side alone would miss one of the two.
        points.append(meeting(12, 0, 2, 21, 1, 11));
    }
    ElementList lanes;
    EdgeList points;
};

// Without PassThrough a side takes its points from an end of the segment, with Reversed choosing
// the far one. With PassThrough it takes them from the first meeting point met from the entered
// end: x = 5 from the start, x = 12 from the end. The height follows the slope of the lane, 1 + 2
// * 5 / 20 = 1.5 and 1 + 2 * 12 / 20 = 2.2.
TEST_F(CrossingSideTest, ASideTakesItsPointsFromItsSegment) {
    struct Case {
        const char* name;
        std::int32_t flags;
        double x, z;
    };
    const Case cases[] = {
        {"crossing at the segment's end", Reversed, 20, 3},
        {"crossing at its start", 0, 0, 1},
        {"passing through, entered at the start", Reversed | PassThrough, 5, 1.5},
        {"passing through, entered at the end", PassThrough, 12, 2.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // PathLane is set wrongly on purpose: the segment is a road, so the call has to clear that
        // bit and set RoadLane.
        CrossingSide s = side(1, 11, c.flags | PathLane);
        ASSERT_TRUE(initFromSegment(s, points, lanes));
        EXPECT_EQ(s.flags & (RoadLane | PathLane), RoadLane);
        // Both triples start out equal, in the order centre, edge 1, edge 2. The width of 2 puts
        // the edges at y = 1 and y = -1, and Reversed does not swap them.
        for (const Point3D* triple : {s.laneEnds, s.cutPoints}) {
            expectPoint(triple[0], c.x, 0, c.z);
            expectPoint(triple[1], c.x, 1, c.z);
            expectPoint(triple[2], c.x, -1, c.z);
        }
    }
    // Lane 1 exists but has no segment 12, so the lookup fails at the segment.
    CrossingSide missing = side(1, 12, Reversed);
    EXPECT_FALSE(initFromSegment(missing, points, lanes));
    CrossingSide alone = side(1, 11, PassThrough);
    EdgeList none;
    EXPECT_FALSE(initFromSegment(alone, none, lanes)) << "no meeting point";
}

TEST_F(CrossingSideTest, ACutBeyondTheLaneEndIsPutBack) {
    struct Case {
        const char* name;
        double cutX;
        bool reset;
    };
    // The crossing lies at the segment's end (x = 20): into the crossing is
    // beyond x = 20.
    const Case cases[] = {
        {"1e-6 beyond the lane end", 20 + 1e-6, true},
        {"on the lane end", 20, false},
        {"inside the segment", 18, false},
    };
    // The centre cut point alone varies. The edge points stay at x = 19, inside the segment, so
    // edge 1 moving to 20 shows that a centre beyond the end puts back the edges too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrossingSide s = side(1, 11, Reversed);
        ASSERT_TRUE(initFromSegment(s, points, lanes));
        s.cutPoints[0] = {c.cutX, 0, 0};
        s.cutPoints[1] = {19, 1, 0};
        s.cutPoints[2] = {19, -1, 0};
        ASSERT_TRUE(clampCutToLaneEnd(s, lanes));
        EXPECT_NEAR(s.cutPoints[1].x, c.reset ? 20.0 : 19.0, 1e-12);
        EXPECT_NEAR(s.cutPoints[1].y, 1.0, 1e-12);
        // Compared exactly, because the centre is either a plain copy of the lane end or left
        // untouched.
        EXPECT_EQ(s.cutPoints[0].x, c.reset ? s.laneEnds[0].x : c.cutX);
    }
}

TEST(CrossingSideBend, ACutBeforeTheStartOfABendIsPutBack) {
    // A quarter bend about the origin from 0 to 90 degrees, the crossing at
    // its start (10, 0).
    DBLaneSegment bend;
    bend.header.itemId = 5;
    ASSERT_TRUE(bend.buildArc({0, 0, 0}, 10, 0, 90, 2, 0, 0, true));
    ElementList lanes;
    DBLane lane = laneOf(3, {bend});
    ASSERT_TRUE(lanes.appendRecord(&lane.header, -1));
    // These angles are in radians, unlike the degrees given to buildArc. At -1e-6 the cut lies
    // about 1e-5 before the start, far more than the 1e-12 tolerance, so a cut that was not put
    // back would fail the check.
    for (double angle : {-1e-6, 0.0, 0.1}) {
        SCOPED_TRACE(angle);
        // Flags of 0 place the crossing at the start of the segment. Without PassThrough no
        // meeting point is needed, so the empty list below is accepted.
        CrossingSide s = side(3, 5, 0);
        EdgeList none;
        ASSERT_TRUE(initFromSegment(s, none, lanes));
        expectPoint(s.laneEnds[0], 10, 0, 0);
        s.cutPoints[0] = {10 * std::cos(angle), 10 * std::sin(angle), 0};
        ASSERT_TRUE(clampCutToLaneEnd(s, lanes));
        EXPECT_NEAR(s.cutPoints[0].y, angle < 0 ? 0.0 : 10 * std::sin(angle), 1e-12);
    }
}

// A point equal to a cut point gets flag 4 and that point's index. One elsewhere on the line
// through the cut points gets 8 and no index. The cut points lie on that line themselves, so they
// must be tested first. A point that arrives with flags set is left alone, even when it equals a
// cut point.
TEST(CrossingSidePoints, PointsAreClassifiedByTheCutPointsFirst) {
    CrossingSide s;
    s.cutPoints[0] = {5, 0, 0};
    s.cutPoints[1] = {5, 1, 0};
    s.cutPoints[2] = {5, -1, 0};
    struct Case {
        const char* name;
        double x, y;
        std::int32_t flagsBefore;
        std::int32_t flags, index;
    };
    const Case cases[] = {
        {"the edge-2 cut point", 5, -1, 0, 4, 2}, {"the centre cut point", 5, 0, 0, 4, 0},
        {"on the cut line", 5, 0.5, 0, 8, -1},    {"off the cut line", 6, 0.5, 0, 0, -1},
        {"already classified", 5, -1, 2, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClassifiedPoint p;
        p.x = c.x;
        p.y = c.y;
        p.flags = c.flagsBefore;
        // The result is true for a point off the line as well, so the outcome has to be read from
        // the flags and the index.
        EXPECT_TRUE(classifyPoint(s, p));
        EXPECT_EQ(p.flags, c.flags);
        EXPECT_EQ(p.outlineIndex, c.index);
    }
}

TEST(CrossingWalk, EachSideOfACrossOfTwoLanesLeavesByTheSideToItsRight) {
    ElementList lanes;
    DBLane across = laneOf(1, {straight(11, {-10, 0, 0}, {10, 0, 0})});
    DBLane up = laneOf(2, {straight(21, {0, -10, 0}, {0, 10, 0})});
    ASSERT_TRUE(lanes.appendRecord(&across.header, -1));
    ASSERT_TRUE(lanes.appendRecord(&up.header, -1));
    EdgeList points;
    ASSERT_TRUE(points.reset(1, 1));
    points.append(meeting(0, 0, 1, 11, 2, 21));
    CrossingSideList sides;
    ASSERT_TRUE(sides.setSize(4, 4));
    sides.append(side(1, 11, Reversed | PassThrough));  // west arm
    sides.append(side(1, 11, PassThrough));             // east arm
    sides.append(side(2, 21, Reversed | PassThrough));  // south arm
    sides.append(side(2, 21, PassThrough));             // north arm
    // West turns right to south, east to north, south to east, north to west.
    const std::int32_t right[4] = {2, 3, 1, 0};
    // For example, side 0 comes in from the west heading east, and its right hand points south,
    // which is side 2.
    for (std::int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Starts false for each side, so the true expected below must come from the walk.
        bool few = false;
        EXPECT_EQ(walkRightFromSide(sides, i, points, lanes, few), right[i]);
        EXPECT_TRUE(few) << "one turn";
    }
    bool few = false;
    // Four sides have indices 0 to 3, so 4 is just past the end.
    EXPECT_EQ(walkRightFromSide(sides, 4, points, lanes, few), -1);
    CrossingSideList lost;
    ASSERT_TRUE(lost.setSize(1, 1));
    lost.append(side(1, 12, Reversed));
    EXPECT_EQ(walkRightFromSide(lost, 0, points, lanes, few), -1) << "a missing segment";
    EXPECT_TRUE(few);
}

// The ring has four meeting points, which bounds the walk at four turns. It then gives up with -1,
// and the few flag is set just as it is after a single turn.
TEST(CrossingWalk, AWalkThatKeepsCirclingStopsAfterAsManyTurnsAsMeetingPoints) {
    // Four lanes around a square, meeting at its corners: turning right
    // never leaves the ring.
    ElementList lanes;
    const Point3D c[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    EdgeList points;
    ASSERT_TRUE(points.reset(4, 4));
    CrossingSideList sides;
    ASSERT_TRUE(sides.setSize(4, 4));
    for (int i = 0; i < 4; ++i) {
        DBLane lane = laneOf(i + 1, {straight(10 * (i + 1), c[i], c[(i + 1) % 4])});
        ASSERT_TRUE(lanes.appendRecord(&lane.header, -1));
        // The remainder closes the ring: for i = 3 it gives 0, joining lane 4 to lane 1 at corner
        // (0, 0).
        const int next = (i + 1) % 4;
        points.append(meeting(c[next].x, c[next].y, i + 1, 10 * (i + 1), next + 1, 10 * (next + 1)));
        sides.append(side(i + 1, 10 * (i + 1), Reversed));
    }
    bool few = false;
    EXPECT_EQ(walkRightFromSide(sides, 0, points, lanes, few), -1);
    EXPECT_TRUE(few);
}

TEST(CrossingLists, RemovingASide) {
    CrossingSideList sides;
    ASSERT_TRUE(sides.setSize(4, 0));
    for (std::int32_t i = 1; i <= 3; ++i) sides.append(side(i, 10 * i, 0));
    // The slot behind the new count still holds lane 3, and elementAt can still read it.
    ASSERT_TRUE(removeSideAt(sides, 2));
    EXPECT_EQ(sides._count, 2);
    EXPECT_EQ(sides.elementAt(2)->laneId, 3) << "removing the last side only lowers the count";
    // Removing the first side moves the later one down, so lane 2 is now at index 0.
    ASSERT_TRUE(removeSideAt(sides, 0));
    EXPECT_EQ(sides._count, 1);
    EXPECT_EQ(sides.elementAt(0)->laneId, 2);
    // Index 1 equals the count by now. The slot exists but is no longer a side, so removal is
    // refused.
    EXPECT_FALSE(removeSideAt(sides, 1));
    EXPECT_FALSE(removeSideAt(sides, -1));
}

TEST(CrossingLists, ACrossingArrayHoldsAtMost9999Crossings) {
    CrossingArray big(12000, 5);
    EXPECT_EQ(big._limit, 9999);
    // The last slot has its kind although nothing was appended: slots are set up with the array,
    // not on append.
    EXPECT_EQ(big.elementAt(9998)->header.kind, Kind::Crossing);
    EXPECT_FALSE(big.reserve(10000));

    CrossingArray small(2, 5);
    DBCrossing crossing;
    crossing.header.itemId = 7;
    ASSERT_TRUE(crossing.segmentList.setSize(2, 2));
    crossing.segmentList.append(side(1, 2, 3));
    ASSERT_TRUE(small.append(crossing));
    ASSERT_TRUE(small.append(crossing));
    ASSERT_TRUE(small.append(crossing)) << "a full array grows by its step";
    // The expected limit is 5, not 2 + 5 = 7.
    EXPECT_EQ(small._limit, 5);
    // The first copies were made before the growth, yet each entry must keep a segment list of its
    // own afterwards.
    EXPECT_EQ(small.elementAt(2)->segmentList.elementAt(0)->segmentId, 2);
    EXPECT_FALSE(small.elementAt(0)->segmentList._handle == crossing.segmentList._handle) << "a deep copy";
    EXPECT_EQ(small.elementAt(4)->header.kind, Kind::Crossing);
}

TEST(CrossingLists, PointDistEntry) {
    const PointDistEntry e = makePointDistEntry(3, 4, 9);
    EXPECT_EQ(e.x, 3.0);
    EXPECT_EQ(e.y, 4.0);
    // The distance field starts at 0; the third argument goes to the flags.
    EXPECT_EQ(e.t, 0.0);
    EXPECT_EQ(e.flags, 9);
}

}  // namespace
