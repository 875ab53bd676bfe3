// A crossing built from the meeting points of its lanes: its sides, the
// crossing points of the facing edges, the cut sides, the corner chains and
// the height; GEOS judges the outline of crossings of two straight lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables_fixture.h"
#include "geometry/element_list.h"
#include "terrain/terrain_model.h"
#include "lane_fixtures.h"
#include "geos_oracle.h"
#include "roads/crossing_records.h"
#include "roads/lane_queries.h"

namespace {

using namespace CrossingSideFlag;

// A meeting-point end of lane, segment and end flags (1 on the piece, 2 at
// its start, 4 at its end).
NetEdgeSide end(std::int32_t lane, std::int32_t segment, std::int32_t flags) {
    // The kind is fixed to a straight piece. Tests that need a certain edge of the lane put its
    // number above the low byte of the flags, as in 1 | (2 << 8); judged by the coordinates used
    // with them, 1 is the left edge and 2 the right edge in the segment's own direction.
    return netEdgeSide(lane, segment, kSegmentLine, flags);
}

NetEdge meetingOf(double x, double y, NetEdgeSide a, NetEdgeSide b) { return netEdgeAt(x, y, a, b); }

// The keys leave out the lane id, so segment 11 of lane 1 and segment 11 of lane 4 would look
// alike here; the last check of the test below therefore goes by the count. The order of the list
// is kept and is part of what gets compared.
std::vector<std::pair<std::int32_t, std::int32_t>> sideKeys(const DBCrossing& c) {
    std::vector<std::pair<std::int32_t, std::int32_t>> keys;
    for (std::int32_t i = 0; i < listCount(c.segmentList); ++i)
        keys.emplace_back(c.segmentList.elementAt(i)->segmentId, c.segmentList.elementAt(i)->flags);
    return keys;
}

TEST(CrossingSides, MeetingPointsAddSidesAndAnEndReplacesAPassThrough) {
    DBCrossing c;
    // Inside segment 11 of lane 1, at the end of segment 21 of lane 2.
    ASSERT_TRUE(c.addCenterPoint(meetingOf(5, 0, end(1, 11, 1), end(2, 21, 1 | 4))));
    using Keys = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // Flag 1 alone means the lane runs on both ways, which gives two pass-through sides, one of
    // them Reversed. With 4 added the lane stops there, so a single side is left, looking back
    // along the segment and therefore Reversed.
    EXPECT_EQ(sideKeys(c), (Keys{{11, PassThrough}, {11, PassThrough | Reversed}, {21, Reversed}}));
    // The same ends again add nothing.
    ASSERT_TRUE(c.addCenterPoint(meetingOf(5, 0, end(1, 11, 1), end(2, 21, 1 | 4))));
    EXPECT_EQ(listCount(c.segmentList), 3);
    // A later point at the start of segment 11: its two sides become one.
    ASSERT_TRUE(c.addCenterPoint(meetingOf(0, 0, end(1, 11, 1 | 2), end(3, 31, 1 | 2))));
    // Both entries of segment 11 are taken out and the list closes up, so 21 moves to the front;
    // the new end side and then side 31 go to the back. A start gives flags 0, since the side
    // leaves in the segment's own direction.
    EXPECT_EQ(sideKeys(c), (Keys{{21, Reversed}, {11, 0}, {31, 0}}));
    // Three calls, three points: the meeting point at (5, 0) was given twice and is kept twice.
    // Sides are merged when they repeat, meeting points are not.
    EXPECT_EQ(listCount(c.centerPoints), 3);
    // The same segment id in another lane is another segment.
    ASSERT_TRUE(c.addCenterPoint(meetingOf(0, 0, end(4, 11, 1 | 4), end(3, 31, 1 | 2))));
    // Segment 31 of lane 3 is already a side with flags 0, so this call adds just the side of lane
    // 4: 3 + 1 = 4.
    EXPECT_EQ(listCount(c.segmentList), 4);
}

// Holds the lanes that the crossing's steps look up by id. Several steps change the lanes
// themselves, so a test that wants to see the effect reads the segment back through segmentOf and
// not from the DBLane it built.
class CrossingLanesTest : public ::testing::Test {
protected:
    // A failing ASSERT in a helper leaves just the helper, so the test body would carry on without
    // the lane and fail later at a lookup.
    void add(const DBLane& lane) { ASSERT_TRUE(lanes.appendRecord(&lane.header, -1)); }
    // Both ids must have been added before. The check is an EXPECT because ASSERT needs a function
    // that returns void. The reference goes into the list's own record, so changes made by the
    // crossing's steps show through it.
    DBLaneSegment& segmentOf(std::int32_t laneId, std::int32_t segmentId) {
        std::int32_t position = -1, index = -1;
        EXPECT_TRUE(locateLaneSegment(lanes, laneId, segmentId, position, index));
        // Position is the lane's place in the list and index the segment's place in that lane. The
        // held record is read back as the DBLane whose header add passed in, so the list must hold
        // nothing but lanes.
        return *reinterpret_cast<DBLane*>(lanes.at(position)->held())->segments.elementAt(index);
    }
    ElementList lanes;
};

TEST_F(CrossingLanesTest, CollationNeedsSidesAndParallelLanesAddNothing) {
    DBCrossing empty;
    EXPECT_FALSE(empty.collateSidePoints(lanes));
    // A crossing without sides is refused with code 4; the check for 0 further down shows that
    // this code does not linger once the steps succeed.
    EXPECT_EQ(roadErrorCode, 4);

    add(laneOf(1, {straight(11, {0, 0, 0}, {20, 0, 0})}));
    add(laneOf(2, {straight(21, {0, 5, 0}, {20, 5, 0})}));
    DBCrossing c;
    ASSERT_TRUE(c.addCenterPoint(meetingOf(0, 0, end(1, 11, 1 | 2), end(2, 21, 1 | 2))));
    ASSERT_TRUE(c.initSidePoints(lanes));
    EXPECT_TRUE(c.collateSidePoints(lanes));
    EXPECT_EQ(roadErrorCode, 0);
    // With a width of 2 the edges run at y = -1 and 1 for lane 1 and at y = 4 and 6 for lane 2.
    // Parallel edges never meet, and finding no crossing point counts as success.
    EXPECT_EQ(listCount(c.sidePoints), 0);
    // An empty list with storage is not the same as a list without it: setElevation, for one,
    // refuses a crossing whose sidePoints have been released.
    EXPECT_TRUE(c.sidePoints.hasStorage());
}

TEST_F(CrossingLanesTest, RestoringTheEndsOfAFullCircleSegmentIsRefused) {
    DBLaneSegment circle = straight(11, {0, 0, 0}, {20, 0, 0});
    // The piece keeps its straight geometry and changes just its kind, so the refusal rests on the
    // kind alone.
    circle.segmentKind = LaneSegmentShape::Circle;
    add(laneOf(1, {circle}));
    DBCrossing c;
    ASSERT_TRUE(c.addCenterPoint(meetingOf(0, 0, end(1, 11, 1 | 2), end(1, 11, 1 | 2))));
    EXPECT_FALSE(c.restoreSegmentEnds(lanes));
    EXPECT_EQ(roadErrorCode, 1);
    const std::int32_t none[1] = {0};
    // The count decides, not the pointer: with 0 the array excludes nothing and the circle is
    // still reached. With 1 the entry 0 excludes a lane 0, which is not the circle's lane, so the
    // answer stays false.
    EXPECT_FALSE(c.restoreSegmentEnds(lanes, none, 0)) << "an empty exclusion list";
    EXPECT_FALSE(c.restoreSegmentEnds(lanes, none, 1)) << "another lane excluded";
    const std::int32_t lane1[1] = {1};
    EXPECT_TRUE(c.restoreSegmentEnds(lanes, lane1, 1)) << "the circle's lane excluded";
}

TEST_F(CrossingLanesTest, ASideWithoutCornerPointsEndsHalfAWidthIntoItsLane) {
    add(laneOf(1, {straight(11, {0, 0, 2}, {20, 0, 2}, 4.0)}));
    DBCrossing c;
    // Both ends name the same start of segment 11, so no second lane takes part and there is
    // nothing that could form a corner.
    ASSERT_TRUE(c.addCenterPoint(meetingOf(0, 0, end(1, 11, 1 | 2), end(1, 11, 1 | 2))));
    ASSERT_TRUE(c.initSidePoints(lanes));
    // Stands in for collateSidePoints: the list gets storage but no entries, which puts the
    // no-corner case in front of cutAllSides directly.
    ASSERT_TRUE(c.sidePoints.reset(5, 5));
    ASSERT_TRUE(c.cutAllSides(lanes));
    const CrossingSide& s = *c.segmentList.elementAt(0);
    EXPECT_TRUE(s.flags & Settled);
    // The lane starts at x = 0 and is 4 wide, so the side ends at 4 / 2 = 2 along it. Index 1 is
    // the left edge at y = 2 and index 2 the right edge at y = -2, seen in the segment's
    // direction.
    EXPECT_NEAR(s.laneEnds[0].x, 2, 1e-12);
    EXPECT_NEAR(s.laneEnds[1].y, 2, 1e-12);
    EXPECT_NEAR(s.laneEnds[2].y, -2, 1e-12);
    EXPECT_NEAR(s.cutPoints[1].x, 2, 1e-12) << "the cut follows the lane end";
    EXPECT_EQ(c.props.flags & CrossingFlag::SideCutFailed, 0u);
}

TEST_F(CrossingLanesTest, APassThroughSideWithoutCornerPointsFails) {
    add(laneOf(1, {straight(11, {-10, 0, 0}, {10, 0, 0})}));
    DBCrossing c;
    ASSERT_TRUE(c.addCenterPoint(meetingOf(0, 0, end(1, 11, 1), end(1, 11, 1))));
    ASSERT_TRUE(c.initSidePoints(lanes));
    ASSERT_TRUE(c.sidePoints.reset(5, 5));
    // Unlike the side above, this one has no lane end at the meeting point, so the half-width rule
    // does not apply and the cut fails. The failure shows twice, in the result and as a flag that
    // stays on the crossing.
    EXPECT_FALSE(c.cutAllSides(lanes));
    EXPECT_NE(c.props.flags & CrossingFlag::SideCutFailed, 0u);
}

// Two settled sides: side 0 at the start of an eastward lane (its leading
// edge y = 1), side 1 at the start of a southward lane (its facing edge
// x = -1); the corner between them is reflex at (-1, 1).
class CornerChainTest : public CrossingLanesTest {
protected:
    // The sides are filled by hand rather than through addCenterPoint, so buildCornerChain gets
    // exactly known cut points. The chain of corner 0 runs from S, the left cut point of side 0 at
    // (3, 1), to T, the right cut point of side 1 at (-1, -3); the other cut points are not set.
    void SetUp() override {
        add(laneOf(1, {straight(11, {0, 0, 0}, {20, 0, 0})}));
        add(laneOf(2, {straight(21, {0, 0, 0}, {0, -20, 0})}));
        ASSERT_TRUE(c.segmentList.setSize(2, 5));
        CrossingSide east;
        east.laneId = 1;
        east.segmentId = 11;
        east.flags = Settled | DirectCorner;
        east.cutPoints[1] = {3, 1, 0};
        CrossingSide south;
        south.laneId = 2;
        south.segmentId = 21;
        south.flags = Settled | DirectCorner;
        south.cutPoints[2] = {-1, -3, 0};
        ASSERT_TRUE(c.segmentList.append(east));
        ASSERT_TRUE(c.segmentList.append(south));
        ASSERT_TRUE(c.sidePoints.reset(5, 5));
    }
    void addCorner(double x, double y) {
        // The record names lane 2 first although lane 1 is side 0, so the search has to accept the
        // two sides in either order. Edge 2 of lane 2 is x = -1 and edge 1 of lane 1 is y = 1.
        ASSERT_TRUE(c.sidePoints.append(meetingOf(x, y, end(2, 21, 1 | (2 << 8)), end(1, 11, 1 | (1 << 8)))));
    }
    DBCrossing c;
};

TEST_F(CornerChainTest, OfTwoCornerRecordsTheOneNearerToBothCutPointsIsTaken) {
    addCorner(-1, 2);  // sums 4.12 + 5
    addCorner(-1, 1);  // sums 4 + 4
    NumberedChain chain;
    ASSERT_TRUE(c.buildCornerChain(0, lanes, chain));
    // The low bit of value marks the chain as valid.
    EXPECT_EQ(chain.value & 1, 1);
    ASSERT_EQ(chain.chain.count(), 2);
    EXPECT_EQ(chain.chain.at(0)->kind, kSegmentLine);
    const CurveSegment& first = *chain.chain.at(0);
    const CurveSegment& second = *chain.chain.at(1);
    // The difference is taken without its sign, so the test does not fix which way the piece runs;
    // both y values at 1 show that it lies on the edge of lane 1.
    EXPECT_NEAR(std::fabs(first.start.x - first.end.x), 4, 1e-12) << "S (3, 1) to K (-1, 1)";
    EXPECT_NEAR(first.start.y, 1, 1e-12);
    EXPECT_NEAR(first.end.y, 1, 1e-12);
    EXPECT_NEAR(second.start.x, -1, 1e-12);
    EXPECT_NEAR(second.end.x, -1, 1e-12);
    EXPECT_NEAR(std::fabs(second.start.y - second.end.y), 4, 1e-12) << "K (-1, 1) to T (-1, -3)";
}

TEST_F(CornerChainTest, TwoCornerRecordsAsNearAsEachOtherFailTheChain) {
    addCorner(-1, 1);
    // The two records differ by 1e-12 in y, which changes the sum of distances 4 + 4 by no more
    // than that. Such a tie is not settled by list order; the corner counts as ambiguous.
    addCorner(-1, 1 + 1e-12);
    NumberedChain chain;
    // The valid bit is set beforehand so that the 0 below proves the failing call cleared it, and
    // is not just the value the chain started with.
    chain.value = 1;
    EXPECT_FALSE(c.buildCornerChain(0, lanes, chain));
    EXPECT_EQ(chain.value & 1, 0);
    EXPECT_EQ(chain.chain.count(), 0);
    EXPECT_FALSE(c.buildCornerChains(lanes));
    EXPECT_NE(c.props.flags & CrossingFlag::CornerFailed, 0u);
}

TEST_F(CornerChainTest, CoincidentCutPointsGiveAnEmptyValidChain) {
    // T is moved onto S at (3, 1), so there is no corner to bridge and no corner record is needed.
    // The chain has no pieces, just like a failed one; the valid bit alone tells the two apart.
    c.segmentList.elementAt(1)->cutPoints[2] = c.segmentList.elementAt(0)->cutPoints[1];
    NumberedChain chain;
    ASSERT_TRUE(c.buildCornerChain(0, lanes, chain));
    EXPECT_EQ(chain.value & 1, 1);
    EXPECT_EQ(chain.chain.count(), 0);
}

// The outline of a crossing as GEOS polygonizes it from its side lines and
// corner curves; every side must be settled and every chain valid.
GeosOracle::Geom outlineOf(GeosOracle& geos, const DBCrossing& c, std::vector<Point2D>& sideEnds) {
    // Side lines and corner pieces go in as loose lines in no special order or direction. GEOS
    // closes them into a polygon where their ends coincide, so a gap between a side line and its
    // corner chain shows up as a wrong polygon count. The caller's sideEnds is added to, not
    // cleared.
    std::vector<std::vector<Point2D>> lines;
    for (std::int32_t i = 0; i < listCount(c.segmentList); ++i) {
        const CrossingSide& s = *c.segmentList.elementAt(i);
        // Masking both bits and comparing with one checks two things at once: Settled is set and
        // Blocked is clear.
        EXPECT_EQ(s.flags & (Settled | Blocked), Settled);
        const Point2D p{s.cutPoints[1].x, s.cutPoints[1].y}, q{s.cutPoints[2].x, s.cutPoints[2].y};
        lines.push_back({p, q});
        sideEnds.push_back(p);
        sideEnds.push_back(q);
    }
    for (std::int32_t i = 0; i < listCount(c.corners); ++i) {
        const NumberedChain& corner = *c.corners.elementAt(i);
        EXPECT_EQ(corner.value & 1, 1);
        for (int k = 0; k < corner.chain.count(); ++k) {
            const CurveSegment& piece = *corner.chain.at(k);
            // A piece is passed on by its two end points alone, which would turn an arc into its
            // chord; hence the check that it is straight.
            EXPECT_EQ(piece.kind, kSegmentLine);
            lines.push_back({{piece.start.x, piece.start.y}, {piece.end.x, piece.end.y}});
        }
    }
    return geos.polygonize(lines);
}

TEST_F(CrossingLanesTest, ACornerWalkThatCirclesEndsAndFailsTheChain) {
    // The walk from S (0, 0) east along the south edge of lane 1 meets the
    // edges of lanes 3, 4 and 5 at the corners of a square, turns right at
    // each and comes back onto lane 1 behind S: round and round, never at
    // the neighbour's edge.
    add(laneOf(1, {straight(11, {-10, 1, 0}, {10, 1, 0})}));
    // This lane's edges lie at x = 19 and 21, far from the square, and none of the crossing points
    // below names it. The walk therefore has no way to reach its goal.
    add(laneOf(2, {straight(21, {20, -10, 0}, {20, 10, 0})}));
    add(laneOf(3, {straight(31, {3, -10, 0}, {3, 10, 0})}));
    add(laneOf(4, {straight(41, {-10, -3, 0}, {10, -3, 0})}));
    add(laneOf(5, {straight(51, {-3, -10, 0}, {-3, 10, 0})}));
    DBCrossing c;
    ASSERT_TRUE(c.segmentList.setSize(2, 5));
    CrossingSide start;
    start.laneId = 1;
    start.segmentId = 11;
    // On a Reversed side the left edge seen outwards is the segment's right edge, so the walk
    // starts from cutPoints[2] here, where the unreversed side of CornerChainTest starts from
    // cutPoints[1].
    start.flags = Reversed | Settled | DirectCorner;
    start.cutPoints[2] = {0, 0, 0};
    CrossingSide goal;
    goal.laneId = 2;
    goal.segmentId = 21;
    goal.flags = Settled | DirectCorner;
    goal.cutPoints[2] = {21, 5, 0};
    goal.cutPoints[1] = {19, 5, 0};
    ASSERT_TRUE(c.segmentList.append(start));
    ASSERT_TRUE(c.segmentList.append(goal));
    ASSERT_TRUE(c.sidePoints.reset(5, 5));
    auto piece = [](std::int32_t lane, std::int32_t segment, std::int32_t number) {
        return end(lane, segment, 1 | (number << 8));
    };
    // The four points are the corners of the square in walking order: (2, 0), (2, -2), (-2, -2),
    // (-2, 0). The first and the last both lie on edge 2 of lane 1, and that is what closes the
    // loop.
    ASSERT_TRUE(c.sidePoints.append(meetingOf(2, 0, piece(1, 11, 2), piece(3, 31, 1))));
    ASSERT_TRUE(c.sidePoints.append(meetingOf(2, -2, piece(3, 31, 1), piece(4, 41, 1))));
    ASSERT_TRUE(c.sidePoints.append(meetingOf(-2, -2, piece(4, 41, 1), piece(5, 51, 2))));
    ASSERT_TRUE(c.sidePoints.append(meetingOf(-2, 0, piece(5, 51, 2), piece(1, 11, 2))));
    NumberedChain chain;
    // The call has to notice by itself that it is going round; without a stop this test would hang
    // rather than fail. The pieces gathered on the way are dropped, as the count of 0 shows.
    EXPECT_FALSE(c.buildCornerChain(0, lanes, chain));
    EXPECT_EQ(chain.value & 1, 0);
    EXPECT_EQ(chain.chain.count(), 0);
    EXPECT_FALSE(c.buildCornerChains(lanes));
    EXPECT_NE(c.props.flags & CrossingFlag::CornerFailed, 0u);
}

TEST_F(CrossingLanesTest, AStraightLaneAcrossABendGivesAValidCrossing) {
    add(laneOf(1, {straight(11, {0, -15, 0}, {0, 30, 0})}));
    DBLaneSegment bend;
    bend.header.itemId = 21;
    ASSERT_TRUE(bend.buildArc({0, -20, 0}, 20, 45, 135, 2, 0, 0, true));
    bend.props.flags |= LaneSegmentFlag::Road;
    add(laneOf(2, {bend}));
    // The centre line meets the bend's circle twice; only the crossing at
    // the origin lies on both pieces.
    NetEdge meeting[2];
    // The circle about (0, -20) with radius 20 meets x = 0 at y = 0 and y = -40. Lane 1 starts at
    // y = -15 and the arc spans just 45 to 135 degrees, so the second point is on neither piece,
    // yet it is reported and counted.
    ASSERT_EQ(intersectLaneSegmentPieces(1, segmentOf(1, 11), 0, 2, segmentOf(2, 21), 0, meeting[0],
                                         meeting[1]),
              2);
    // Bit 1 marks a point that lies on the piece. It must be set on both sides; the order of the
    // two results is not relied on.
    if (!(meeting[0].sideA.flags & meeting[0].sideB.flags & 1)) std::swap(meeting[0], meeting[1]);
    ASSERT_NEAR(meeting[0].y, 0, 1e-9);
    DBCrossing c;
    ASSERT_TRUE(c.addCenterPoint(meeting[0]));
    // The order matters, since each step works on what earlier ones left in the crossing or the
    // lanes. The && stops at the first failure, so the road code printed below belongs to that
    // step.
    ASSERT_TRUE(c.sortSides(lanes) && c.initSidePoints(lanes) && c.restoreSegmentEnds(lanes) &&
                c.collateSidePoints(lanes) && c.cutAllSides(lanes) && c.trimSegmentEdges(lanes) &&
                c.checkSideEnds(lanes) && c.buildCornerChains(lanes) && c.computeElevation(lanes) &&
                c.calcBounds())
        << "road code " << roadErrorCode;
    ASSERT_EQ(listCount(c.segmentList), 4);
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(c.segmentList.elementAt(i)->flags & (Settled | Blocked), Settled);
        EXPECT_EQ(c.corners.elementAt(i)->value & 1, 1);
    }
    // The point (5, 5) is off both strips: lane 1 is narrow about x = 0, and the bend's centre
    // line reaches no higher than y = 0.
    EXPECT_TRUE(c.containsPoint(0, 0));
    EXPECT_FALSE(c.containsPoint(5, 5));
}

// ------------------------------------------------------------------ whole crossings

// Two straight lanes through the origin, lane 1 along the x axis and lane 2
// at `angle` degrees, both of width w and long enough that their ends stay
// clear of the crossing; lane 1 rises from z 0 to 2, lane 2 lies at z 3.
class StraightCrossing {
public:
    StraightCrossing(double angle, double width, std::uint32_t kindOne = LaneSegmentFlag::Road,
                     std::uint32_t kindTwo = LaneSegmentFlag::Road)
        : width_(width) {
        const double a = angle * kDegToRad;
        dir_ = Point2D{std::cos(a), std::sin(a)};
        one_ = laneOf(1, {straight(11, {-kLength, 0, 0}, {kLength, 0, 2}, width, kindOne)});
        two_ = laneOf(2, {straight(21, {-kLength * dir_.x, -kLength * dir_.y, 3},
                                   {kLength * dir_.x, kLength * dir_.y, 3}, width, kindTwo)});
        // EXPECT is used since ASSERT returns from its function, which a constructor does not
        // allow. A failure here is reported, and the test goes on.
        EXPECT_TRUE(lanes_.appendRecord(&one_.header, -1));
        EXPECT_TRUE(lanes_.appendRecord(&two_.header, -1));
    }

    // The construction chain of a crossing at the lanes' meeting point.
    bool build(DBCrossing& c) {
        NetEdge meeting[2];
        const DBLaneSegment& a = *one_.segments.elementAt(0);
        const DBLaneSegment& b = *two_.segments.elementAt(0);
        // Two straight lines that are not parallel meet once, so another count means the set-up is
        // wrong. The meeting is worked out from the members one_ and two_, while the steps below
        // read and change the lanes in lanes_.
        if (intersectLaneSegmentPieces(1, a, 0, 2, b, 0, meeting[0], meeting[1]) != 1) return false;
        return c.addCenterPoint(meeting[0]) && c.sortSides(lanes_) && c.initSidePoints(lanes_) &&
               c.restoreSegmentEnds(lanes_) && c.collateSidePoints(lanes_) && c.cutAllSides(lanes_) &&
               c.trimSegmentEdges(lanes_) && c.checkSideEnds(lanes_) && c.addSplitPoints(lanes_) &&
               c.buildCornerChains(lanes_) && c.computeElevation(lanes_) && c.calcBounds();
    }

    ElementList& lanes() { return lanes_; }
    Point2D direction() const { return dir_; }
    double width() const { return width_; }
    // Even the flattest case leaves room: at width 12 and 30 degrees the farthest corner lies 6 /
    // tan(15 degrees) = 22.4 along the lane, and the side line half a width beyond that.
    static constexpr double kLength = 200.0;

private:
    double width_;
    Point2D dir_;
    DBLane one_, two_;
    ElementList lanes_;
};

TEST(StraightCrossings, SideLinesAndCornersOutlineTheTwoStripsWithinTheSideLines) {
    GeosOracle geos;
    for (double width : {2.0, 5.0, 12.0})
        for (double angle : {30.0, 60.0, 90.0, 120.0, 150.0}) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", angle " << angle);
            StraightCrossing x(angle, width);
            DBCrossing c;
            ASSERT_TRUE(x.build(c)) << "road code " << roadErrorCode;
            ASSERT_EQ(listCount(c.segmentList), 4);
            ASSERT_EQ(listCount(c.corners), 4);
            std::vector<Point2D> ends;
            const GeosOracle::Geom polygons = outlineOf(geos, c, ends);
            // One polygon means that the sides and chains close without a gap and without cutting
            // off a second cell.
            ASSERT_EQ(geos.count(polygons), 1);
            const GeosOracle::Geom outline = geos.part(polygons, 0);
            EXPECT_TRUE(geos.isValid(outline));
            EXPECT_EQ(geos.locate(outline, 0, 0, 1e-9), 1) << "the meeting point lies inside";
            EXPECT_TRUE(c.containsPoint(0, 0)) << "the crossing's own outline holds it too";
            // The tightest case is 60 degrees: the point (w, 3w) is then 0.63 w from the centre
            // line of lane 2, just outside its half width of 0.5 w.
            EXPECT_FALSE(c.containsPoint(width, width * 3));

            const Point2D d = x.direction();
            const double far = StraightCrossing::kLength;
            const GeosOracle::Geom stripOne = geos.flatBuffer(geos.lineString({{-far, 0}, {far, 0}}),
                                                              width / 2);
            const GeosOracle::Geom stripTwo =
                geos.flatBuffer(geos.lineString({{-far * d.x, -far * d.y}, {far * d.x, far * d.y}}), width / 2);
            // The expected shape is built without the crossing's corner chains: the union of both
            // strips, cut off by the hull of the side line ends. The outline must match it in area
            // and in place, so the symmetric difference is compared and not just the area.
            const GeosOracle::Geom expected = geos.intersect(geos.convexHull(ends),
                                                             geos.unite(stripOne, stripTwo));
            const double area = geos.area(expected);
            EXPECT_LT(geos.symmetricDifferenceArea(outline, expected), 1e-9 * area);
            if (angle == 90.0) {
                // At a right angle the crossing is the square w x w plus four stubs of w x w/2, so
                // w² + 2w² = 3w²; for width 2 that is 12.
                EXPECT_NEAR(geos.area(outline), 3 * width * width, 1e-9 * area);
            }

            // One height over the whole crossing: the mean of the two
            // lanes' heights at the meeting point.
            EXPECT_NEAR(c.level, (1.0 + 3.0) / 2, 1e-12);
            // The comparison is exact because the cut points must carry the crossing's level
            // itself, not a height worked out again from their lane.
            for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(c.segmentList.elementAt(i)->cutPoints[1].z, c.level);
        }
}

TEST_F(CrossingLanesTest, ALaneEndingAtAnotherGetsItsEdgesCutAtTheCorners) {
    const double w = 4, far = 100;
    add(laneOf(1, {straight(11, {-far, 0, 0}, {far, 0, 0}, w)}));
    add(laneOf(2, {straight(21, {0, -far, 0}, {0, 0, 0}, w)}));
    DBCrossing c;
    ASSERT_TRUE(c.addCenterPoint(meetingOf(0, 0, end(1, 11, 1), end(2, 21, 1 | 4))));
    ASSERT_TRUE(c.sortSides(lanes) && c.initSidePoints(lanes) && c.restoreSegmentEnds(lanes) &&
                c.collateSidePoints(lanes) && c.cutAllSides(lanes) && c.trimSegmentEdges(lanes) &&
                c.checkSideEnds(lanes) && c.buildCornerChains(lanes))
        << "road code " << roadErrorCode;
    ASSERT_EQ(listCount(c.segmentList), 3);
    // Lane 2 stops at y = 0, so its edges x = -2 and x = 2 cross the south edge of lane 1 at y =
    // -2 but never reach the north edge at y = 2.
    EXPECT_EQ(listCount(c.sidePoints), 2);

    // The ending lane's edges now end at the corners, marked as cut.
    const DBLaneSegment& ending = segmentOf(2, 21);
    EXPECT_NE(ending.props.flags & LaneSegmentFlag::CrossingCutEnd, 0u);
    EXPECT_NEAR(ending.leftSide.end.y, -w / 2, 1e-12);
    EXPECT_NEAR(ending.rightSide.end.y, -w / 2, 1e-12);
    EXPECT_NEAR(ending.centreLine.end.y, 0, 1e-12) << "the centre piece stays whole";

    // A T: the through lane between its side lines and the ending lane's
    // stub of half a width beyond the corners.
    GeosOracle geos;
    std::vector<Point2D> ends;
    const GeosOracle::Geom polygons = outlineOf(geos, c, ends);
    ASSERT_EQ(geos.count(polygons), 1);
    const GeosOracle::Geom outline = geos.part(polygons, 0);
    EXPECT_TRUE(geos.isValid(outline));
    // The through lane runs from x = -w to w, which gives 2w x w, and the stub adds w x w/2:
    // together 2.5 w², or 40 for w = 4.
    EXPECT_NEAR(geos.area(outline), 2.5 * w * w, 1e-9);
    const GeosOracle::Geom strips = geos.unite(geos.flatBuffer(geos.lineString({{-far, 0}, {far, 0}}), w / 2),
                                               geos.flatBuffer(geos.lineString({{0, -far}, {0, 0}}), w / 2));
    EXPECT_LT(geos.symmetricDifferenceArea(outline, geos.intersect(geos.convexHull(ends), strips)), 1e-9);

    // Restoring the ends puts the edges back and clears the mark.
    ASSERT_TRUE(c.restoreSegmentEnds(lanes));
    EXPECT_EQ(segmentOf(2, 21).props.flags & LaneSegmentFlag::CrossingCutEnd, 0u);
    EXPECT_NEAR(segmentOf(2, 21).leftSide.end.y, 0, 1e-12);
}

TEST_F(CrossingLanesTest, APassThroughSideEndingInsideAnotherLaneIsBlocked) {
    // Lane 1 starts at x = -1, inside lane 2 (x from -2 to 2).
    add(laneOf(1, {straight(11, {-1, 0, 0}, {50, 0, 0})}));
    add(laneOf(2, {straight(21, {0, -50, 0}, {0, 50, 0}, 4)}));
    DBCrossing c;
    ASSERT_TRUE(c.addCenterPoint(meetingOf(0, 0, end(1, 11, 1), end(2, 21, 1))));
    ASSERT_TRUE(c.sortSides(lanes) && c.initSidePoints(lanes) && c.collateSidePoints(lanes));
    // A blocked side is a result and not an error: the step still returns true and reports it
    // through the flags.
    ASSERT_TRUE(c.checkSideEnds(lanes));
    int blocked = 0;
    for (std::int32_t i = 0; i < listCount(c.segmentList); ++i) {
        const CrossingSide& s = *c.segmentList.elementAt(i);
        // The west side of lane 1 would have to reach past lane 2's edge at x = -2, but the lane
        // begins at x = -1. The east side has 50 units of room.
        const bool west = s.segmentId == 11 && (s.flags & Reversed);
        SCOPED_TRACE(i);
        EXPECT_EQ(s.flags & (Settled | Blocked), west ? Blocked : Settled);
        if (west) {
            ++blocked;
            EXPECT_NEAR(s.laneEnds[0].x, -1, 1e-12) << "the side keeps its own far end";
            // Index 1 stays the segment's own left edge, at y = 1, although this side looks west.
            EXPECT_NEAR(s.cutPoints[1].y, 1, 1e-12);
        }
    }
    // Makes sure that the west side was met at all; without it the loop could pass with no blocked
    // side.
    EXPECT_EQ(blocked, 1);
    EXPECT_NE(c.props.flags & CrossingFlag::SideBlocked, 0u);
}

TEST_F(CrossingLanesTest, SplitPointsGoIntoTheEdgesAndComeOutAgain) {
    StraightCrossing x(90, 2);
    DBCrossing c;
    ASSERT_TRUE(x.build(c));
    // StraightCrossing keeps its own lanes, so the lookup goes through them and not through the
    // fixture's list, which stays empty here.
    ElementList& held = x.lanes();
    std::int32_t position = -1, index = -1;
    ASSERT_TRUE(locateLaneSegment(held, 1, 11, position, index));
    const DBLaneSegment& s = *reinterpret_cast<DBLane*>(held.at(position)->held())->segments.elementAt(index);
    // Both sides of lane 1 left their two cut points on each edge.
    ASSERT_EQ(listCount(s.leftLinks), 2);
    ASSERT_EQ(listCount(s.rightLinks), 2);
    // The corner lies at 1 and the side line half a width further, so the cut points are at x = -2
    // and x = 2; which of them comes first is left open.
    EXPECT_NEAR(std::fabs(s.leftLinks.elementAt(0)->x), 2, 1e-9);
    const std::int32_t other[1] = {2};
    ASSERT_TRUE(c.removeSplitPoints(held, other, 1));
    EXPECT_EQ(listCount(s.leftLinks), 0);
    EXPECT_EQ(listCount(s.rightLinks), 0);
    // An id count of 0 gives false here, whereas restoreSegmentEnds also works without a list of
    // lanes.
    EXPECT_FALSE(c.removeSplitPoints(held, other, 0));
}

// Paths take their height from the terrain, so these cases need an open document and not just a
// list of lanes.
class CrossingHeightTest : public NewDocumentTest {};

TEST_F(CrossingHeightTest, PathsTakeTheTerrainHeightAndRoadsTheirOwn) {
    // A new document's terrain is level at 0; the lanes lie at 1 and 3.
    ASSERT_EQ(doc_->terrain->heightAt(0, 0), 0.0);
    struct Case {
        const char* name;
        std::uint32_t one, two;
        double level;
    };
    // Lane 1 rises from 0 to 2 and is at 1 in the middle, lane 2 lies at 3. As soon as one lane is
    // a road the paths no longer count, so road and path give 1 and not the mean of 2.
    const Case cases[] = {
        {"two paths: the terrain", LaneSegmentFlag::Path, LaneSegmentFlag::Path, 0.0},
        {"a road and a path: the road", LaneSegmentFlag::Road, LaneSegmentFlag::Path, 1.0},
        {"two roads: their mean", LaneSegmentFlag::Road, LaneSegmentFlag::Road, 2.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        StraightCrossing x(90, 4, k.one, k.two);
        DBCrossing c;
        ASSERT_TRUE(x.build(c)) << "road code " << roadErrorCode;
        EXPECT_NEAR(c.level, k.level, 1e-12);
        for (std::int32_t i = 0; i < listCount(c.corners); ++i) {
            const CurveSegmentList& chain = c.corners.elementAt(i)->chain;
            for (int j = 0; j < chain.count(); ++j) EXPECT_EQ(chain.at(j)->end.z, c.level);
        }
    }
    // Without sides there is no lane to take a height from, and the call fails.
    DBCrossing none;
    ElementList lanes;
    EXPECT_FALSE(none.computeElevation(lanes));
}

}  // namespace
