// Profile points of lane segments (the stretches outside crossings) and the
// slope check of those stretches.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "lane_fixtures.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"
#include "roads/road_profiles.h"

namespace {

using namespace CrossingSideFlag;

// Stamped on the crossing sides and passed to the profile and slope calls, so a side is never left
// out because of its lane, only because of its segment id or its crossing's state.
constexpr std::int32_t kLane = 5;

// A crossing with one side per (segment id, flags, position along x) on
// the lane.
using SideSetup = std::tuple<std::int32_t, std::int32_t, double>;

// Builds a live crossing: state 1 counts as live, while the test below sets -1 to get one that is
// skipped. The three lane ends of a side share the same x, so the side cuts the lane squarely. On
// a segment running from x 0 to 10, a side at x 8 therefore lies at parameter 0.8.
void fillCrossing(DBCrossing& c, const std::vector<SideSetup>& sides) {
    c.header.state = 1;
    EXPECT_TRUE(c.segmentList.setSize(4, 4));
    for (const auto& [segment, flags, x] : sides) {
        CrossingSide s;
        s.laneId = kLane;
        s.segmentId = segment;
        s.flags = flags;
        s.laneEnds[0] = {x, 0, 1};
        s.laneEnds[1] = {x, 1, 1};
        s.laneEnds[2] = {x, -1, 1};
        EXPECT_TRUE(c.segmentList.append(s));
    }
}

std::vector<double> parameters(const ProfilePointList& list) {
    std::vector<double> out;
    for (std::int32_t i = 0; i < listCount(list); ++i) out.push_back(list.elementAt(i)->parameter);
    return out;
}

TEST(RoadProfiles, ASegmentWithoutCrossingsIsOneStretchFromStartToEnd) {
    const DBLaneSegment s = straight(1, {0, 0, 0}, {10, 0, 0});
    ProfilePointList profile;
    ASSERT_TRUE(s.buildProfile(profile, kLane, nullptr, 0));
    EXPECT_EQ(parameters(profile), (std::vector<double>{0.0, 1.0}));
    // A crossing index of -1 marks a point that comes from the segment's own end and not from a
    // crossing side.
    EXPECT_EQ(profile.elementAt(0)->crossing, -1);
    EXPECT_DOUBLE_EQ(profile.elementAt(1)->centre.x, 10);
}

TEST(RoadProfiles, CrossingSidesBoundTheStretches) {
    const DBLaneSegment s = straight(1, {0, 0, 0}, {10, 0, 0});
    struct Case {
        const char* name;
        std::vector<SideSetup> sides;
        std::vector<double> expected;
    };
    // Points come in pairs, the start and end of each stretch. Without PassThrough a side replaces
    // an end of the segment: a reversed one takes the place of 1.0, an unreversed one that of 0.0.
    // With PassThrough both ends stay, and the sides at 4 and 6 cut out the part from 0.4 to 0.6.
    const Case cases[] = {
        // The segment ends in the crossing: its profile ends at the side.
        {"ends in it", {{1, Reversed, 8.0}}, {0.0, 0.8}},
        // It starts in the crossing: the profile starts at the side.
        {"starts in it", {{1, 0, 2.0}}, {0.2, 1.0}},
        // It passes through: two stretches.
        {"passes through", {{1, PassThrough, 4.0}, {1, PassThrough | Reversed, 6.0}}, {0.0, 0.4, 0.6, 1.0}},
        // Sides of another segment do not count.
        {"other segment", {{2, Reversed, 8.0}}, {0.0, 1.0}},
    };
    for (const Case& c : cases) {
        DBCrossing crossing;
        fillCrossing(crossing, c.sides);
        ProfilePointList profile;
        ASSERT_TRUE(s.buildProfile(profile, kLane, &crossing, 1)) << c.name;
        const std::vector<double> got = parameters(profile);
        // The sizes must agree before the loop below indexes both vectors.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-12) << c.name;
    }
    // A crossing that is not live is skipped.
    DBCrossing gone;
    fillCrossing(gone, {{1, Reversed, 8.0}});
    // The same side gave 0.8 as the end in the first case, so an end of 1.0 shows that the whole
    // crossing was ignored.
    gone.header.state = -1;
    ProfilePointList profile;
    ASSERT_TRUE(s.buildProfile(profile, kLane, &gone, 1));
    EXPECT_EQ(parameters(profile), (std::vector<double>{0.0, 1.0}));
}

TEST(RoadProfiles, TheListKeepsOrderAndFindsByBisection) {
    ProfilePointList list;
    ProfilePoint p;
    EXPECT_FALSE(list.insertSorted(p));  // no storage
    ASSERT_TRUE(list.reserve(2, 0));
    for (double t : {0.5, 0.2}) {
        p.parameter = t;
        p.centre.x = t;
        ASSERT_TRUE(list.insertSorted(p));
    }
    p.parameter = 0.9;
    EXPECT_FALSE(list.insertSorted(p));  // full, step 0
    // Reserving again empties the list. With room for five and a step of 5, the sixth insertion
    // below succeeds only if the list grows.
    ASSERT_TRUE(list.reserve(5, 5));
    EXPECT_EQ(listCount(list), 0);
    for (double t : {0.5, 0.2, 0.5, 0.7, 0.1, 0.3}) {
        p.parameter = t;
        p.centre.x = t;
        // The count before the insertion serves as a serial number, so the two points at 0.5 carry
        // 0 and 2 and can be told apart after sorting.
        p.flags = listCount(list);
        ASSERT_TRUE(list.insertSorted(p));
    }
    EXPECT_EQ(parameters(list), (std::vector<double>{0.1, 0.2, 0.3, 0.5, 0.5, 0.7}));
    // Equal parameters stay in insertion order.
    EXPECT_EQ(list.elementAt(3)->flags, 0);
    EXPECT_EQ(list.elementAt(4)->flags, 2);
    // These indexes hold 0.1, 0.3 and 0.7, which occur once each, so there is only one right
    // answer.
    for (std::int32_t i : {0, 2, 5}) EXPECT_EQ(list.findSorted(*list.elementAt(i)), i);
    ProfilePoint absent = *list.elementAt(2);
    // The parameter still matches the point at 0.3, so a search that compared parameters alone
    // would find it.
    absent.crossing = 7;
    EXPECT_EQ(list.findSorted(absent), -1);
    list.removeAt(0);
    // An index past the end removes nothing: five of the six points remain.
    list.removeAt(9);
    EXPECT_EQ(parameters(list), (std::vector<double>{0.2, 0.3, 0.5, 0.5, 0.7}));
}

TEST(RoadProfiles, SlopesOfRoadsAndPaths) {
    struct Case {
        const char* name;
        std::uint32_t kind;
        double rise, minAngle, maxAngle;
        bool roads, paths;
        int expected;
    };
    // The result is 0 for a segment that is not checked, 1 for a slope within the limits and 2 for
    // one outside. Over a run of 10, a rise of 1 is about 5.7 degrees and exceeds the limit of 5,
    // while 0.5 is about 2.9 and passes. A level road with minimum 0 shows that the lower limit
    // itself is allowed.
    const Case cases[] = {
        {"level road, minimum 0", LaneSegmentFlag::Road, 0.0, 0.0, 5.0, true, true, 1},
        {"steep road", LaneSegmentFlag::Road, 1.0, 0.0, 5.0, true, true, 2},
        {"too flat road", LaneSegmentFlag::Road, 0.0, 1.0, 5.0, true, true, 2},
        {"roads not checked", LaneSegmentFlag::Road, 1.0, 0.0, 5.0, false, true, 0},
        {"steep path", LaneSegmentFlag::Path, 1.0, 0.0, 5.0, true, true, 2},
        {"gentle path", LaneSegmentFlag::Path, 0.5, 0.0, 5.0, true, true, 1},
        {"paths not checked", LaneSegmentFlag::Path, 1.0, 0.0, 5.0, true, false, 0},
        {"neither", 0, 1.0, 0.0, 5.0, true, true, 0},
    };
    for (const Case& c : cases) {
        DBLaneSegment s = straight(1, {0, 0, 0}, {10, 0, c.rise}, 2.0, c.kind);
        // Both kind bits are cleared first, so each row carries exactly its own kind and the last
        // one carries neither.
        s.props.flags &= ~(LaneSegmentFlag::Road | LaneSegmentFlag::Path);
        s.props.flags |= c.kind;
        s.minSlope = c.minAngle;
        s.maxSlope = c.maxAngle;
        EXPECT_EQ(s.checkSlopes(kLane, nullptr, 0, c.roads, c.paths), c.expected) << c.name;
    }
}

TEST(RoadProfiles, APathWithoutAFiniteLengthIsRefusedAndLongOnesEnd) {
    DBLaneSegment s = straight(1, {0, 0, 0}, {10, 0, 0}, 2.0, LaneSegmentFlag::Path);
    s.maxSlope = 5;
    s.centreLine.end.x = std::numeric_limits<double>::infinity();
    EXPECT_EQ(s.checkSlopes(kLane, nullptr, 0, true, true), 2);
    // A very long path is checked in a bounded number of steps.
    DBLaneSegment longPath = straight(2, {0, 0, 0}, {1e12, 0, 0}, 2.0, LaneSegmentFlag::Path);
    longPath.maxSlope = 5;
    EXPECT_EQ(longPath.checkSlopes(kLane, nullptr, 0, true, true), 1);
}

TEST(RoadProfiles, APathStretchIsTestedInStepsOfAboutOneUnit) {
    struct Case {
        double length;
        long steps;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The length is rounded to the nearest whole number, so 1.4 gives 1 and 1.5 gives 2, and the
    // count is capped at kMaxPathSteps. A finite negative length gives 0, but minus infinity gives
    // -1 like the other lengths that are not finite.
    const Case cases[] = {{0.3, 0},   {1.4, 1},
                          {1.5, 2},   {3.6, 4},
                          {40.0, 40}, {1e12, kMaxPathSteps},
                          {-2.0, 0},  {inf, -1},
                          {-inf, -1}, {std::numeric_limits<double>::quiet_NaN(), -1}};
    for (const Case& c : cases) EXPECT_EQ(pathStepCount(c.length), c.steps) << "length " << c.length;
}

TEST(RoadProfiles, TheLaneMarksTheSegmentsOutOfRange) {
    DBLaneSegment flat = straight(1, {0, 0, 0}, {10, 0, 0});
    flat.maxSlope = 5;
    // Both segments start with a wrong flag: the level one is marked, and the steep one, rising 3
    // over 10 or about 16.7 degrees, is not.
    flat.props.flags |= LaneSegmentFlag::SlopeOutOfRange;
    DBLaneSegment steep = straight(2, {10, 0, 0}, {20, 0, 3});
    steep.maxSlope = 5;
    DBLane lane = laneOf(kLane, {flat, steep});
    bool changed = false;
    std::vector<std::int32_t> results;
    // One segment out of range is enough to make the lane's answer 2, while the results keep one
    // entry per segment in lane order.
    EXPECT_EQ(DBLane::checkSlopes(lane, changed, results, nullptr, 0, true, true), 2);
    EXPECT_TRUE(changed);
    EXPECT_EQ(results, (std::vector<std::int32_t>{1, 2}));
    // One result for two segments is refused, since the results are matched to segments by
    // position.
    EXPECT_FALSE(DBLane::applySlopeFlags(lane, {1}));
    EXPECT_EQ(DBLane::updateSlopeFlags(lane, changed, nullptr, 0, true, true), 2);
    EXPECT_FALSE(lane.segments.elementAt(0)->props.flags & LaneSegmentFlag::SlopeOutOfRange);
    EXPECT_TRUE(lane.segments.elementAt(1)->props.flags & LaneSegmentFlag::SlopeOutOfRange);
    EXPECT_EQ(DBLane::checkSlopes(lane, changed, results, nullptr, 0, true, true), 2);
    // The flags now agree with the slopes, so nothing has changed even though the answer is still
    // 2.
    EXPECT_FALSE(changed);
}

}  // namespace
