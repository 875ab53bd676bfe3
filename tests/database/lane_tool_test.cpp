// The lane tool's services: admission of the next point, the bend radius,
// the joining of side lines, the crossing test and the finishing of a lane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "element_set_fixture.h"
#include "roads/lane_fixtures.h"
#include "roads/lane_tool.h"
#include "support/beep_count.h"
#include "terrain/chain_fixture.h"

namespace {

// Drives the lane tool's free functions and checks what they return, the points and side lines
// they change in place, and what reaches the document. The functions share one state object,
// laneToolState(), which holds the last point, its tangent, the bend radius and the lane being
// drawn, so both fixtures reset it before and after each test. The first fixture sets that state
// by hand and works on lanes built in memory. The second adds a document, where a lane is started
// with makeTemporaryLane, filled with segments and then stored by finishLane.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void expectAt(const Point3D& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
}

class LaneToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The state outlives a test, so a point, tangent or radius left by an earlier one would
        // change the answers here. The beep log is cleared too because some tests compare exact
        // counts.
        laneToolState() = LaneToolState{};
        desktop::clearBeepLog();
    }
    void TearDown() override { laneToolState() = LaneToolState{}; }

    // The tool after one straight segment (0,0) -> (10,0) of the width: the
    // last point its end, the tangent along it.
    static DBLane afterOneStraight(double width) {
        // Writes the shared state as well as returning the lane, so a test that wants another
        // tangent must set it after this call. The tangent has length 3: it gives the direction of
        // the segment without being a unit vector.
        LaneToolState& tool = laneToolState();
        tool.lastPoint = {10, 0, 0};
        tool.lastTangent = {3, 0};
        return laneOf(1, {straight(1, {0, 0, 0}, {10, 0, 0}, width)});
    }
    // A segment under construction of the shape and width.
    static DBLaneSegment underConstruction(std::int32_t shape, double width) {
        // The centre line is only a placeholder and does not start at the last point. The
        // candidate end is passed to nextPointAdmissible separately, so shape and width are what
        // the cases vary here.
        DBLaneSegment s = straight(0, {0, 0, 0}, {1, 0, 0}, width);
        s.segmentKind = shape;
        return s;
    }
};

TEST_F(LaneToolTest, AnyFirstPointOfAnEmptyLaneIsAdmissible) {
    const DBLane empty = laneOf(1, {});
    laneToolState().lastPoint = {5, 5, 0};
    // With no segment to turn away from, points ahead of, behind, below and far from (5, 5) are
    // admitted for both shapes.
    for (const Point2D p : {Point2D{6, 5}, Point2D{4, 5}, Point2D{5, -3}, Point2D{-100, 40}}) {
        EXPECT_TRUE(nextPointAdmissible(empty, underConstruction(LaneSegmentShape::Straight, 2), p.x, p.y));
        EXPECT_TRUE(nextPointAdmissible(empty, underConstruction(LaneSegmentShape::Bend, 2), p.x, p.y));
    }
}

struct AdmissionCase {
    const char* what;
    std::int32_t shape;
    double width;
    double x;
    double y;
    bool admissible;
};

// A turn of 150 degrees: the new side on the inside meets the last one
// 3.732 half widths along the new segment, so a shorter segment is refused.
Point2D acute(double length) {
    // The angle is measured from +x, the direction of the last segment, so the new one doubles
    // back at 30 degrees to it. For length 3 the point is about (7.402, 1.5).
    const double a = 150.0 * M_PI / 180.0;
    return {10 + length * std::cos(a), length * std::sin(a)};
}

TEST_F(LaneToolTest, TheNextPointMustMakeATurnTheLaneCanTake) {
    // The acute cases straddle the limit of 3.732 half widths. At width 2 it is 3.732, so length 3
    // fails and 5 passes; at width 4 it is 7.464, so 5 fails and 8 passes. The last case shows
    // that a segment of zero length is admitted, so this test cannot be relied on to reject one.
    const AdmissionCase cases[] = {
        {"straight on", LaneSegmentShape::Straight, 2, 25, 0, true},
        {"straight on, bend", LaneSegmentShape::Bend, 2, 25, 0, true},
        {"straight back, bend", LaneSegmentShape::Bend, 2, 4, 0, false},
        {"straight back after a straight: parallel sides", LaneSegmentShape::Straight, 2, 4, 0, false},
        {"right angle", LaneSegmentShape::Straight, 2, 10, 6, true},
        {"acute, narrow, short", LaneSegmentShape::Straight, 2, acute(3).x, acute(3).y, false},
        {"acute, narrow, long", LaneSegmentShape::Straight, 2, acute(5).x, acute(5).y, true},
        {"acute, wide, the narrow road's length", LaneSegmentShape::Straight, 4, acute(5).x, acute(5).y, false},
        {"acute, wide, long", LaneSegmentShape::Straight, 4, acute(8).x, acute(8).y, true},
        {"bend with its end across the last segment", LaneSegmentShape::Bend, 4, 9, 0.5, false},
        {"the last point itself", LaneSegmentShape::Straight, 2, 10, 0, true},
    };
    for (const AdmissionCase& c : cases) {
        const DBLane lane = afterOneStraight(c.width);
        EXPECT_EQ(nextPointAdmissible(lane, underConstruction(c.shape, c.width), c.x, c.y), c.admissible)
            << c.what;
    }
}

TEST_F(LaneToolTest, AStraightTurningBackAfterABendMustClearTheBendsInnerSide) {
    // A left bend from (0,0) heading +x to (10,10): centre (0,10), radius 10,
    // inner side radius 9 at width 2.
    DBLaneSegment bend;
    // The tangent (1, 0) at the start makes this a quarter turn that leaves (10, 10) heading +y.
    // The last point and tangent set below must agree with that end.
    ASSERT_TRUE(bend.buildBend({0, 0, 0}, {10, 10, 0}, 1, 0, 2, true));
    const DBLane lane = laneOf(1, {bend});
    laneToolState().lastPoint = {10, 10, 0};
    laneToolState().lastTangent = {0, 1};
    const DBLaneSegment next = underConstruction(LaneSegmentShape::Straight, 2);
    // Straight back: the new strip reaches 10 + 1 from the centre, beyond the
    // inner side's radius 9.
    EXPECT_FALSE(nextPointAdmissible(lane, next, 10, 0));
    // Right angles in and out run through the centre's line.
    EXPECT_TRUE(nextPointAdmissible(lane, next, 0, 10));
    EXPECT_TRUE(nextPointAdmissible(lane, next, 20, 10));
}

TEST_F(LaneToolTest, NonFiniteInputIsRefused) {
    const DBLane lane = afterOneStraight(2);
    const DBLaneSegment next = underConstruction(LaneSegmentShape::Straight, 2);
    // One input is spoilt at a time. The point (20, 0) lies straight ahead of (10, 0) and would
    // otherwise be admitted, so the refusals there come from the bad width or tangent alone.
    EXPECT_FALSE(nextPointAdmissible(lane, next, kNaN, 5));
    EXPECT_FALSE(nextPointAdmissible(lane, next, 20, kInf));
    DBLaneSegment badWidth = next;
    badWidth.halfWidths[2] = kNaN;
    EXPECT_FALSE(nextPointAdmissible(lane, badWidth, 20, 0));
    laneToolState().lastTangent = {kInf, 0};
    EXPECT_FALSE(nextPointAdmissible(lane, next, 20, 0));

    laneToolState().bendRadius = 10;
    // keepOutsideBendRadius also returns false when it moves a point, so the result alone proves
    // nothing. With finite input this point, 5 from the centre, would move out to (6, 8); finding
    // it still at (3, 4, 7) shows the refusal.
    Point3D p{3, 4, 7};
    EXPECT_FALSE(keepOutsideBendRadius(kNaN, 0, p));
    expectAt(p, 3, 4, 7);
    laneToolState().bendRadius = kInf;
    EXPECT_FALSE(keepOutsideBendRadius(0, 0, p));
    expectAt(p, 3, 4, 7);
    laneToolState().bendRadius = 10;
    Point3D q{kNaN, 4, 7};
    EXPECT_FALSE(keepOutsideBendRadius(0, 0, q));
    EXPECT_TRUE(std::isnan(q.x));
    EXPECT_EQ(q.y, 4);
}

TEST_F(LaneToolTest, AJoinWithNonFiniteSidesChangesNothing) {
    DBLaneSegment a = straight(1, {0, 0, 3}, {10, 0, 3});
    DBLaneSegment b = straight(2, {10, 0, 3}, {10, 10, 3});
    // A single bad coordinate on one side must stop the whole join, including the change to the
    // other segment's sides.
    b.rightSide.end.x = kInf;
    const DBLaneSegment aBefore = a;
    EXPECT_FALSE(joinSegmentSides(a, b));
    expectAt(a.leftSide.end, aBefore.leftSide.end.x, aBefore.leftSide.end.y, 3);
    EXPECT_TRUE(std::isinf(b.rightSide.end.x));
    // The lane is empty, so true can only come from the infinite coordinate. Unlike a real
    // overlap, this answer gives no beep of length 60.
    DBLane lane = laneOf(1, {});
    EXPECT_TRUE(laneCrossesItems(b, lane));
    EXPECT_EQ(beepsOfLength(60), 0u);
}

struct JoinCase {
    const char* what;
    Point3D lastFrom;
    Point3D lastTo;
    Point3D nextFrom;
    Point3D nextTo;
};

// The end of the side line at the joint (the end nearer to (10, 0)) and the
// far one.
const Point3D& jointEnd(const CurveSegment& side) {
    // Returns a reference into the side passed in, not a copy. farEnd relies on this, and the side
    // must outlive the result.
    return std::hypot(side.start.x - 10, side.start.y) < std::hypot(side.end.x - 10, side.end.y) ? side.start
                                                                                                 : side.end;
}
const Point3D& farEnd(const CurveSegment& side) {
    // Compares addresses rather than coordinates, which tells the two ends apart even if they
    // coincide.
    return &jointEnd(side) == &side.start ? side.end : side.start;
}

bool near(const Point3D& p, double x, double y) { return std::hypot(p.x - x, p.y - y) < 1e-9; }

TEST_F(LaneToolTest, AfterTheJoinTheInnerSidesMeetAtOnePointAndTheOuterAtAnother) {
    // Every way the two centre lines can touch at (10, 0): the lane runs
    // along y = 0 and turns up x = 10, each segment drawn either way.
    const JoinCase cases[] = {
        {"end to start", {0, 0, 3}, {10, 0, 3}, {10, 0, 3}, {10, 10, 3}},
        {"end to end", {0, 0, 3}, {10, 0, 3}, {10, 10, 3}, {10, 0, 3}},
        {"start to start", {10, 0, 3}, {0, 0, 3}, {10, 0, 3}, {10, 10, 3}},
        {"start to end", {10, 0, 3}, {0, 0, 3}, {10, 10, 3}, {10, 0, 3}},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.what);
        DBLane lane = laneOf(1, {straight(1, c.lastFrom, c.lastTo)});
        DBLaneSegment next = straight(2, c.nextFrom, c.nextTo);
        // Changes both the new segment and the last one stored in the lane, so both are examined
        // afterwards. The sides y = 1 and x = 9 meet at (9, 1), and y = -1 and x = 11 at (11, -1).
        checkLastLaneSegment(next, lane);
        const DBLaneSegment& last = *lane.segments.elementAt(0);
        // The inner corner (9, 1) and the outer (11, -1), both at the joint's
        // z: one side of each segment ends at each.
        for (const DBLaneSegment* s : {&last, static_cast<const DBLaneSegment*>(&next)}) {
            const Point3D& left = jointEnd(s->leftSide);
            const Point3D& right = jointEnd(s->rightSide);
            // Drawing a segment the other way swaps its left and right, so either may be the inner
            // one. If neither is at (9, 1), the right one is taken as inner and fails the check
            // below.
            const Point3D& inner = near(left, 9, 1) ? left : right;
            const Point3D& outer = near(left, 9, 1) ? right : left;
            expectAt(inner, 9, 1, 3);
            expectAt(outer, 11, -1, 3);
        }
        // The far ends stay.
        for (const CurveSegment* side : {&last.leftSide, &last.rightSide})
            EXPECT_TRUE(near(farEnd(*side), 0, 1) || near(farEnd(*side), 0, -1));
        for (const CurveSegment* side : {&next.leftSide, &next.rightSide})
            EXPECT_TRUE(near(farEnd(*side), 9, 10) || near(farEnd(*side), 11, 10));
    }
}

TEST_F(LaneToolTest, TheFirstSegmentOfALaneIsNotJoined) {
    DBLane lane = laneOf(1, {});
    DBLaneSegment next = straight(2, {0, 0, 0}, {10, 0, 0});
    checkLastLaneSegment(next, lane);
    expectAt(next.leftSide.start, 0, 1, 0);
    expectAt(next.leftSide.end, 10, 1, 0);
    expectAt(next.rightSide.end, 10, -1, 0);
}

TEST_F(LaneToolTest, ASegmentOverlappingTheLaneBeepsTwice) {
    DBLane lane = laneOf(1, {straight(1, {0, 0, 0}, {10, 0, 0}), straight(2, {10, 0, 0}, {10, 10, 0})});
    ASSERT_TRUE(lane.calcBounds());
    DBLaneSegment apart = straight(3, {0, 20, 0}, {10, 20, 0});
    EXPECT_FALSE(laneCrossesItems(apart, lane));
    EXPECT_EQ(beepsOfLength(60), 0u);
    // At x = 10.5 this segment lies within the second one's strip, x from 9 to 11. The log is not
    // cleared between the two calls, so the final count covers both.
    DBLaneSegment along = straight(4, {10.5, 2, 0}, {10.5, 8, 0});
    EXPECT_TRUE(laneCrossesItems(along, lane));
    EXPECT_EQ(beepsOfLength(60), 1u);
}

class LaneToolDocumentTest : public LaneCutTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and taken down last, so the tool's state is cleared
        // while the base's set-up still stands.
        LaneCutTest::SetUp();
        laneToolState() = LaneToolState{};
    }
    void TearDown() override {
        laneToolState() = LaneToolState{};
        LaneCutTest::TearDown();
    }
};

TEST_F(LaneToolDocumentTest, APointInsideTheBendRadiusMovesOntoTheCircleAndTakesTheTerrainHeight) {
    // A terrain on the plane z = 2 + 0.1 x + 0.05 y over (-1..23) x (-1..23).
    const auto plane = [](double x, double y) { return 2.0 + 0.1 * x + 0.05 * y; };
    ASSERT_TRUE(buildSurfaceFrom(*doc_.terrain, jitteredLattice(7, 4.0, plane), doc_.currentSerial));

    const auto terrainAt = [this](double x, double y) { return doc_.terrain->heightAt(x, y); };
    // Confirms that the surface exists and follows the plane, which is 3.5 at (6, 18), before its
    // heights serve as expected values.
    ASSERT_NEAR(terrainAt(6, 18), plane(6, 18), 0.05);

    // About (0, 10) with R = 10.
    laneToolState().bendRadius = 10;
    // The offset from the centre is (3, 4), length 5. Doubling it to reach radius 10 gives (6, 8),
    // hence (6, 18), and the old z of 7 gives way to the terrain height.
    Point3D inside{3, 14, 7};
    EXPECT_FALSE(keepOutsideBendRadius(0, 10, inside));
    expectAt(inside, 6, 18, terrainAt(6, 18));
    // A point up to 1e-8 short of the circle counts as outside and keeps its z. expectAt's
    // tolerance of 1e-9 is fine enough to show that it was not pulled onto the circle.
    for (const double d : {10.0 - 1e-8, 10.0, 12.0}) {
        Point3D p{d, 10, 7};
        EXPECT_TRUE(keepOutsideBendRadius(0, 10, p)) << d;
        expectAt(p, d, 10, 7);
    }
    Point3D justInside{10.0 - 2e-8, 10, 7};
    EXPECT_FALSE(keepOutsideBendRadius(0, 10, justInside));
    expectAt(justInside, 10, 10, terrainAt(10, 10));
}

TEST_F(LaneToolDocumentTest, FinishingALaneTakesOneOperationAndIdsInOrder) {
    // A reference to the tool's own lane, because finishLane takes no argument and reads it from
    // the state.
    DBLane& lane = laneToolState().lane;
    ASSERT_TRUE(makeTemporaryLane(lane));
    ASSERT_TRUE(lane.segments.reset(5, 5));
    ASSERT_TRUE(lane.appendSegment(straight(0, {0, 10, 0}, {10, 10, 0})));
    ASSERT_TRUE(lane.appendSegment(straight(0, {10, 10, 0}, {20, 10, 0})));
    ASSERT_TRUE(lane.appendSegment(straight(0, {20, 10, 0}, {30, 10, 0})));
    const int serial = doc_.currentSerial;
    finishLane();
    EXPECT_EQ(doc_.currentSerial, serial + 1);
    ASSERT_EQ(liveLanes().size(), 1u);
    const DBLane* stored = liveLanes()[0];
    EXPECT_GT(stored->header.itemId, 0);
    EXPECT_EQ(stored->header.serial, serial + 1);
    ASSERT_EQ(stored->segments.usedCount(), 3);
    // The segments went in with id 0. The first new id is not fixed, only that it is positive and
    // that the others follow it in drawing order.
    const std::int32_t first = segmentOf(stored, 0).header.itemId;
    EXPECT_GT(first, 0);
    EXPECT_EQ(segmentOf(stored, 1).header.itemId, first + 1);
    EXPECT_EQ(segmentOf(stored, 2).header.itemId, first + 2);
}

TEST_F(LaneToolDocumentTest, AnEmptyLaneIsDroppedWithoutAnOperation) {
    ASSERT_TRUE(makeTemporaryLane(laneToolState().lane));
    const int serial = doc_.currentSerial;
    finishLane();
    EXPECT_EQ(doc_.currentSerial, serial);
    EXPECT_EQ(laneCount(), 0);
}

TEST_F(LaneToolDocumentTest, ASegmentOnAStoredLaneWouldBeRefused) {
    const DBLaneSegment segment = straight(0, {5, 10.5, 0}, {20, 10.5, 0}, 1.0);
    // True means refused. The same segment passes while no lane is stored, then fails once its
    // strip, y from 10 to 11, lies inside the stored lane's, y from 8 to 12.
    EXPECT_FALSE(buildLaneFromSegments(segment));
    ASSERT_GE(insertLane(laneFrom({straight(1, {0, 10, 0}, {30, 10, 0}, 4.0)})), 0);
    EXPECT_TRUE(buildLaneFromSegments(segment));
    // Lies at y = 40, well away from the stored lane, so the refusal comes from the NaN and not
    // from an overlap.
    DBLaneSegment broken = straight(0, {0, 40, 0}, {20, 40, 0});
    broken.centreLine.end.y = kNaN;
    EXPECT_TRUE(buildLaneFromSegments(broken));
}

}  // namespace
