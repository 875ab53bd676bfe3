// Marks along a curve, their runs, the run pieces and the snapping to them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "contours/curve_sample_list.h"
#include "geometry/curve_segments.h"
#include "support/curve_shapes.h"

namespace {

using testpieces::arc;
using testpieces::line;

// The point at parameter t of the 10 m line along x.
Point2D at(double t) { return {10.0 * t, 0.0}; }

// Sorted by parameter the marks read 0.1, 0.2, three at about 0.5, then 0.9. Marks at the same
// place keep the order in which they were inserted, which gives the extras 6, 2, 1, 3, 4, 5.
TEST(CurveSampleList, KeepsParameterOrderAndInsertionOrderOnTies) {
    CurveSampleList l(line(0, 0, 10, 0));
    ASSERT_TRUE(l.insertAt(at(0.5), false, 0, 1));
    ASSERT_TRUE(l.insertAt(at(0.2), true, 0, 2));
    ASSERT_TRUE(l.insertAt(at(0.5), true, 0, 3));
    ASSERT_TRUE(l.insertAt(at(0.5 + 1e-10), false, 0, 4));
    ASSERT_TRUE(l.insertAt(at(0.9), false, 0, 5));
    ASSERT_TRUE(l.insertAt(at(0.1), false, 0, 6));  // grows past the first 5
    const int expectedExtra[] = {6, 2, 1, 3, 4, 5};
    ASSERT_EQ(l.count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(l.sample(i)->extra, expectedExtra[i]) << i;
    EXPECT_EQ(l.sample(1)->flags, CurveSampleFlag::Enter);
    int n = 0;
    // The mark at 0.5 + 1e-10 lies 1e-9 m further along the line and still counts as the same
    // point, so three are found, the first at index 2.
    EXPECT_EQ(l.findAt(at(0.5), n), 2);
    EXPECT_EQ(n, 3);
    // A miss also resets the count, so n does not keep the 3 of the search before.
    EXPECT_EQ(l.findAt(at(0.3), n), -1);
    EXPECT_EQ(n, 0);
    // Removal takes the first sample at the point with the requested bits.
    EXPECT_TRUE(l.removeAt(at(0.5), true, 0));
    // Of the three marks at this point only the one with extra 3 has the Enter bit. It goes, the
    // mark with extra 1 stays at index 2, and the one with extra 4 moves up to index 3.
    EXPECT_EQ(l.count(), 5);
    EXPECT_EQ(l.sample(2)->extra, 1);
    EXPECT_EQ(l.sample(3)->extra, 4);
    EXPECT_TRUE(l.removeAt(at(0.7), false, 0)) << "nothing there is still true";
}

TEST(CurveSampleList, MarkRunsPairsEnterAndLeave) {
    CurveSampleList l(line(0, 0, 10, 0));
    l.insertAt(at(0.2), true, 0);
    l.insertAt(at(0.5), false, 0);
    l.insertAt(at(0.7), true, 0);
    // An Enter without a later Leave makes the marking fail. The list stays usable, and once the
    // missing end is inserted the marking can be repeated and succeeds.
    EXPECT_FALSE(l.markRuns()) << "the last run has no end";
    l.insertAt(at(0.9), false, 0);
    ASSERT_TRUE(l.markRuns());
    // The walk takes its position from s: -1 starts before the first run, and each call goes on
    // from the run found last. When no run is left, s is back at -1.
    int s = -1, e = -1;
    ASSERT_TRUE(l.nextRun(s, e));
    EXPECT_EQ(l.sample(s)->t, 0.2);
    EXPECT_EQ(l.sample(e)->t, 0.5);
    ASSERT_TRUE(l.nextRun(s, e));
    EXPECT_EQ(l.sample(s)->t, 0.7);
    EXPECT_EQ(l.sample(e)->t, 0.9);
    EXPECT_FALSE(l.nextRun(s, e));
    EXPECT_EQ(s, -1);
    // Going backwards starts one past the last sample, so that the last run is found first.
    s = l.count();
    ASSERT_TRUE(l.previousRun(s, e));
    EXPECT_EQ(l.sample(s)->t, 0.7);
    ASSERT_TRUE(l.previousRun(s, e));
    EXPECT_EQ(l.sample(s)->t, 0.2);
    EXPECT_FALSE(l.previousRun(s, e));
    CurveSegmentList pieces;
    // Each run is cut out of the curve itself: parameters 0.2 to 0.5 of the 10 m line give a piece
    // from x = 2 to x = 5.
    ASSERT_TRUE(l.runSegments(pieces));
    ASSERT_EQ(pieces.count(), 2);
    EXPECT_EQ(pieces.at(0)->kind, kSegmentLine);
    EXPECT_NEAR(pieces.at(0)->start.x, 2.0, 1e-12);
    EXPECT_NEAR(pieces.at(0)->end.x, 5.0, 1e-12);
    EXPECT_NEAR(pieces.at(1)->start.x, 7.0, 1e-12);
    EXPECT_NEAR(pieces.at(1)->end.x, 9.0, 1e-12);
}

// A run of no length is not an error. The marking and the cutting both succeed and simply produce
// nothing.
TEST(CurveSampleList, EnterAndLeaveAtOneParameterMakeNoRun) {
    CurveSampleList l(line(0, 0, 10, 0));
    l.insertAt(at(0.4), true, 0);
    l.insertAt(at(0.4), false, 0);
    ASSERT_TRUE(l.markRuns());
    int s = -1, e = -1;
    EXPECT_FALSE(l.nextRun(s, e));
    CurveSegmentList pieces;
    ASSERT_TRUE(l.runSegments(pieces));
    EXPECT_EQ(pieces.count(), 0);
}

TEST(CurveSampleList, TheTenThousandthInsertIsRefused) {
    CurveSampleList l(line(0, 0, 10, 0));
    // The parameters i / 9999 rise and never repeat, so these inserts fill the list in order with
    // alternating Enter and Leave marks. All 9999 fit; the next one is refused and the count
    // stays.
    for (int i = 0; i < 9999; ++i) ASSERT_TRUE(l.insertAt(at(i / 9999.0), i % 2 == 0, 0)) << i;
    EXPECT_FALSE(l.insertAt(at(0.5), true, 0));
    EXPECT_EQ(l.count(), 9999);
}

TEST(CurveSampleList, ARefusedGrowthLeavesTheListAsItWas) {
    // Caller storage without a growth step: full at 2 samples.
    LaneSegLinkList links;
    // The storage belongs to the caller and has room for 2 with a growth step of 0, so a third
    // sample can't be stored.
    ASSERT_TRUE(links.reset(2, 0));
    CurveSampleList l(line(0, 0, 10, 0), links, nullptr);
    ASSERT_TRUE(l.insertAt(at(0.6), true, 0, 1));
    ASSERT_TRUE(l.insertAt(at(0.8), false, 0, 2));
    // This sample would belong in front of the others. If they were moved up before the room was
    // secured, the refusal would leave them displaced, which the two checks on extra would reveal.
    EXPECT_FALSE(l.insertAt(at(0.1), true, 0, 3));
    ASSERT_EQ(l.count(), 2);
    EXPECT_EQ(l.sample(0)->extra, 1);
    EXPECT_EQ(l.sample(1)->extra, 2);
    EXPECT_EQ(links._limit, 2);
}

TEST(CurveSampleList, RemoveMarkedDropsFlaggedSamples) {
    CurveSampleList l(line(0, 0, 10, 0));
    l.insertAt(at(0.1), false, CurveSampleFlag::Remove, 1);
    l.insertAt(at(0.2), false, 0, 2);
    l.insertAt(at(0.3), false, CurveSampleFlag::Remove, 3);
    // Validation also drops the samples marked for removal, so only the middle one of the three is
    // left.
    ASSERT_TRUE(l.validate());
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(l.sample(0)->extra, 2);
    // A default segment gives the list no curve to measure on, so both removal and insertion are
    // refused.
    CurveSampleList empty(CurveSegment{});
    EXPECT_FALSE(empty.removeMarked());
    EXPECT_FALSE(empty.insertAt(at(0.1), true, 0));
}

// The runs cover x = 2 to 5 and 7 to 9. A point over a run lands on its projection and reports the
// extra of the run's start, so (3, 2) gives 11. A point outside the runs goes to the nearest run
// end and reports that sample's extra: from x = 5.5 the end at 5 is 0.5 away and the start at 7 is
// 1.5 away, which gives 12.
TEST(CurveSampleList, SnapAndDistanceMatchDirectProjectionOnALine) {
    CurveSampleList l(line(0, 0, 10, 0));
    l.insertAt(at(0.2), true, 0, 11);
    l.insertAt(at(0.5), false, 0, 12);
    l.insertAt(at(0.7), true, 0, 13);
    l.insertAt(at(0.9), false, 0, 14);
    ASSERT_TRUE(l.markRuns());
    struct Case {
        Point2D in;
        Point2D snapped;
        int extra;
        double distance;
    } cases[] = {
        {{3, 2}, {3, 0}, 11, 2.0},                    // over the first run
        {{5.5, -1}, {5, 0}, 12, std::hypot(0.5, 1)},  // in the gap, nearer the first run's end
        {{6.6, 1}, {7, 0}, 13, std::hypot(0.4, 1)},   // nearer the second run's start
        {{12, 0}, {9, 0}, 14, 3.0},                   // beyond the last sample
        {{-1, 0}, {2, 0}, 11, 3.0},                   // before the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in.x << ", " << c.in.y);
        Point2D p = c.in;
        int extra = -1;
        ASSERT_TRUE(l.snapToRuns(p, extra));
        EXPECT_NEAR(p.x, c.snapped.x, 1e-12);
        EXPECT_NEAR(p.y, c.snapped.y, 1e-12);
        EXPECT_EQ(extra, c.extra);
        // The snap has already moved p onto the run, so the original point must be put back or the
        // distance would come out as 0.
        p = c.in;
        double d = -1;
        ItemHit hit;
        ASSERT_TRUE(l.locatePoint(p, d, hit));
        EXPECT_NEAR(d, c.distance, 1e-12);
        EXPECT_NEAR(p.x, c.snapped.x, 1e-12);
    }
    Point2D p{3, 2};
    double d = 0;
    ItemHit hit;
    // The curve is a line, so asking for arcs only finds nothing, although the point lies over a
    // run.
    EXPECT_FALSE(l.distanceToRuns(p, d, hit, kSegmentArc)) << "the kind filter";
}

TEST(CurveSampleList, SnapOnAnArcMatchesDirectProjection) {
    // A half circle of radius 10 about the origin; the run on it goes from 30 to 90 degrees.
    const CurveSegment a = arc(0, 0, 10, 0, 180);
    CurveSampleList l(a);
    auto onArc = [](double deg) {
        return Point2D{10 * std::cos(deg * kDegToRad), 10 * std::sin(deg * kDegToRad)};
    };
    l.insertAt(onArc(30), true, 0, 1);
    l.insertAt(onArc(90), false, 0, 2);
    ASSERT_TRUE(l.markRuns());
    // Inside the run: the radial projection.
    Point2D p{20 * std::cos(60 * kDegToRad), 20 * std::sin(60 * kDegToRad)};
    int extra = 0;
    ASSERT_TRUE(l.snapToRuns(p, extra));
    EXPECT_NEAR(p.x, onArc(60).x, 1e-9);
    EXPECT_NEAR(p.y, onArc(60).y, 1e-9);
    // The snap replaced p by its projection. The point at radius 20 is restored, which lies 20 -
    // 10 = 10 from the arc.
    p = Point2D{20 * std::cos(60 * kDegToRad), 20 * std::sin(60 * kDegToRad)};
    double d = 0;
    ItemHit hit;
    ASSERT_TRUE(l.distanceToRuns(p, d, hit, 0));
    EXPECT_NEAR(d, 10.0, 1e-9);
    // Beyond the run end: its end sample.
    p = onArc(150);
    // The point at 150 degrees lies on the arc itself but outside the run, so it still has to move
    // to the sample at 90 degrees.
    ASSERT_TRUE(l.snapToRuns(p, extra));
    EXPECT_NEAR(p.x, onArc(90).x, 1e-9);
    EXPECT_NEAR(p.y, onArc(90).y, 1e-9);
    EXPECT_EQ(extra, 2);
    CurveSegmentList pieces;
    ASSERT_TRUE(l.runSegments(pieces));
    ASSERT_EQ(pieces.count(), 1);
    // The piece cut from an arc remains an arc, with its angles narrowed to those of the run.
    EXPECT_EQ(pieces.at(0)->kind, kSegmentArc);
    EXPECT_NEAR(pieces.at(0)->startAngle, 30, 1e-9);
    EXPECT_NEAR(pieces.at(0)->endAngle, 90, 1e-9);
}

TEST(CurveSampleList, NearestCrossingInsideARun) {
    CurveSampleList l(line(0, 0, 10, 0));
    l.insertAt(at(0.2), true, 0);
    l.insertAt(at(0.5), false, 0);
    ASSERT_TRUE(l.markRuns());
    Point2D p{0, 0};
    // The crossing line meets the curve at x = 3, between the run's ends at 2 and 5. The one at x
    // = 8 also meets the curve, but no run covers that place.
    EXPECT_TRUE(l.nearestCrossingInRuns(line(3, -1, 3, 1), p));
    EXPECT_NEAR(p.x, 3, 1e-12);
    p = Point2D{0, 0};
    EXPECT_FALSE(l.nearestCrossingInRuns(line(8, -1, 8, 1), p)) << "outside every run";
}

TEST(CurveSampleList, InsertPointFormsTheEdgePiecesOrderedOnTheCentre) {
    // A left edge 2 m beside a centre line; the link points carry their
    // centre-line parameters.
    const CurveSegment centre = line(0, 0, 10, 0);
    const CurveSegment edge = line(0, 2, 10, 2);
    LaneSegLinkList links;
    ASSERT_TRUE(links.reset(5, 5));
    // The coordinates lie on the edge at y = 2, while 0.2 is the parameter on the centre line. The
    // links are ordered by that parameter, and the piece is cut from the edge, here from x = 2 to
    // x = 5.
    links.append(LinkPoint(2, 2, 0.2, CurveSampleFlag::Enter));
    links.append(LinkPoint(5, 2, 0.5, 0));
    CurveSegmentList parts;
    ASSERT_TRUE(CurveSampleList::insertPoint(edge, links, centre, parts));
    ASSERT_EQ(parts.count(), 1);
    EXPECT_EQ(parts.at(0)->start.x, 2.0);
    EXPECT_EQ(parts.at(0)->end.x, 5.0);
    EXPECT_EQ(links.elementAt(0)->flags, CurveSampleFlag::Enter) << "the lane's own links stay unmarked";
}

// A joint between two segments of a lane carries no link point: a run that
// the links leave open at either end of the edge reaches that end.
TEST(CurveSampleList, InsertPointClosesRunsLeftOpenAtTheEdgesEnds) {
    const CurveSegment centre = line(0, 0, 10, 0);
    const CurveSegment edge = line(0, 2, 10, 2);
    constexpr std::int32_t E = CurveSampleFlag::Enter;
    struct Case {
        const char* what;
        // Parameter and flags of each link; flags of 0 mean a Leave.
        std::vector<std::pair<double, std::int32_t>> links;
        std::vector<std::pair<double, double>> pieces;
    };
    // If the first link is a Leave, the run before it starts at the edge's start; if the last is
    // an Enter, its run goes on to the edge's end. The links 0.4 Leave and 0.6 Enter thus give 0
    // to 4 and 6 to 10. A mark already at 0 or 1 gives the same pieces and no additional one, and
    // runs closed on both sides are not extended.
    const Case cases[] = {
        {"a crossing in the middle", {{0.4, 0}, {0.6, E}}, {{0, 4}, {6, 10}}},
        {"a crossing in the middle, a start mark", {{0.0, E}, {0.4, 0}, {0.6, E}}, {{0, 4}, {6, 10}}},
        {"a crossing in the middle, an end mark", {{0.4, 0}, {0.6, E}, {1.0, 0}}, {{0, 4}, {6, 10}}},
        {"closed runs stay as they are", {{0.2, E}, {0.5, 0}, {0.7, E}, {0.9, 0}}, {{2, 5}, {7, 9}}},
        {"a crossing at the start", {{0.3, E}}, {{3, 10}}},
        {"a crossing at the end", {{0.8, 0}}, {{0, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaneSegLinkList links;
        ASSERT_TRUE(links.reset(5, 5));
        // Centre and edge are both 10 m long and start at x = 0, so parameter t lies at x = 10 * t
        // on either.
        for (auto [t, flags] : c.links) links.append(LinkPoint(10 * t, 2, t, flags));
        const std::int32_t before = links._count;
        CurveSegmentList parts;
        ASSERT_TRUE(CurveSampleList::insertPoint(edge, links, centre, parts));
        // The loop indexes the expected pieces by the number found, so the two counts must agree
        // first.
        ASSERT_EQ(parts.count(), static_cast<int>(c.pieces.size()));
        for (int i = 0; i < parts.count(); ++i) {
            EXPECT_NEAR(parts.at(i)->start.x, c.pieces[i].first, 1e-12);
            EXPECT_NEAR(parts.at(i)->end.x, c.pieces[i].second, 1e-12);
            EXPECT_EQ(parts.at(i)->start.y, 2.0);
        }
        EXPECT_EQ(links._count, before) << "the lane's own links are left as they are";
    }
}

}  // namespace
