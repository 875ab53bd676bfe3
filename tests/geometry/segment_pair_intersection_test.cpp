/*
 * Builds lines, arcs and circles, intersects them in pairs with intersectItems and checks the
 * points, flags and distances that come back in a SegmentCrossing. Several tests reuse one
 * SegmentCrossing, so every call has to reset what the call before it left there. The last two
 * tests deal with other helpers: the output target, which is state that outlives a test and is set
 * back to the screen at the end, and the fullness check of a list together with a record copy.
 */
#include "geometry/segment_pair_intersection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CurveSegment lineSeg(double x1, double y1, double x2, double y2) {
    CurveSegment s;
    s.kind = kSegmentLine;
    s.start = Point3D{x1, y1, 0};
    s.end = Point3D{x2, y2, 0};
    return s;
}

CurveSegment arcSeg(double cx, double cy, double r, double a0, double a1) {
    CurveSegment s;
    // Equal angles stand for the full circle, so arcSeg(0, 0, 2, 0, 0) is a circle of radius 2 and
    // not an empty arc.
    s.kind = a0 == a1 ? kSegmentCircle : kSegmentArc;
    s.centre = Point3D{cx, cy, 0};
    s.radius = r;
    s.startAngle = a0;
    s.endAngle = a1;
    s.start = Point3D{cx + r * std::cos(a0 * kDegToRad), cy + r * std::sin(a0 * kDegToRad), 0};
    s.end = Point3D{cx + r * std::cos(a1 * kDegToRad), cy + r * std::sin(a1 * kDegToRad), 0};
    return s;
}

int run(SegmentCrossing& x, const CurveSegment& a, const CurveSegment& b) {
    x.first = a;
    x.second = b;
    return intersectItems(x);
}

TEST(SegmentPairIntersection, LineCases) {
    // In the flags, 1 means that the point lies on the segment, 2 that it is its start and 4 that
    // it is its end. Lines are extended to meet: in the third case the second line reaches y = 0
    // at (1,0), which is the end of the first (1 | 4) but off the second (0). Collinear lines give
    // a point only where they touch end to end.
    struct Case {
        CurveSegment a, b;
        int count;
        double x, y;
        int flags1, flags2;
    } cases[] = {
        {lineSeg(0, 0, 2, 0), lineSeg(1, -1, 1, 1), 1, 1, 0, 1, 1},
        {lineSeg(0, 0, 2, 0), lineSeg(2, 0, 3, 1), 1, 2, 0, 1 | 4, 1 | 2},
        {lineSeg(0, 0, 1, 0), lineSeg(2, 1, 3, 2), 1, 1, 0, 1 | 4, 0},
        {lineSeg(0, 0, 2, 0), lineSeg(1, 0, 3, 0), 0, 0, 0, 0, 0},
        {lineSeg(0, 0, 2, 0), lineSeg(2, 0, 3, 0), 1, 2, 0, 1 | 4, 1 | 2},
        {lineSeg(0, 0, 2, 0), lineSeg(0, 1, 2, 1), 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SegmentCrossing x;
        ASSERT_EQ(run(x, c.a, c.b), c.count);
        EXPECT_EQ(x.count, c.count);
        if (c.count == 0) continue;
        EXPECT_NEAR(x.points[0].point.x, c.x, 1e-12);
        EXPECT_NEAR(x.points[0].point.y, c.y, 1e-12);
        EXPECT_EQ(x.points[0].first.flags, c.flags1);
        EXPECT_EQ(x.points[0].second.flags, c.flags2);
        EXPECT_EQ(x.points[0].first.kind, kSegmentLine);
    }
}

TEST(SegmentPairIntersection, ExtendedLinesReportDistanceOfTheMiss) {
    SegmentCrossing x;
    // The extended lines meet at (1,0). The second segment begins at (2,1), its nearest point, and
    // the distance is sqrt(1 + 1).
    ASSERT_EQ(run(x, lineSeg(0, 0, 1, 0), lineSeg(2, 1, 3, 2)), 1);
    const SegmentContact& c = x.points[0].second;
    EXPECT_EQ(c.flags, 0);
    EXPECT_NEAR(c.nearest.x, 2, 1e-12);
    EXPECT_NEAR(c.nearest.y, 1, 1e-12);
    EXPECT_NEAR(c.distance, std::sqrt(2.0), 1e-12);
    EXPECT_EQ(x.points[0].first.distance, 0.0);
}

TEST(SegmentPairIntersection, ArcsOfOneCircleShareEndsOnly) {
    SegmentCrossing x;
    // Arcs on the same circle have no single crossing, so only a common end point counts: here
    // (0,1), the end of the first and the start of the second.
    ASSERT_EQ(run(x, arcSeg(0, 0, 1, 0, 90), arcSeg(0, 0, 1, 90, 180)), 1);
    EXPECT_NEAR(x.points[0].point.x, 0, 1e-12);
    EXPECT_NEAR(x.points[0].point.y, 1, 1e-12);
    EXPECT_EQ(x.points[0].first.flags, 1 | 4);
    EXPECT_EQ(x.points[0].second.flags, 1 | 2);
    // Overlapping arcs without shared end points: nothing.
    EXPECT_EQ(run(x, arcSeg(0, 0, 1, 0, 90), arcSeg(0, 0, 1, 45, 135)), 0);
}

TEST(SegmentPairIntersection, LineThroughCircleSortedByX) {
    SegmentCrossing x;
    // The line runs from right to left, yet the point near (-1.41, -1.41) has to come first: the
    // order follows the coordinates, not the direction of the line.
    ASSERT_EQ(run(x, lineSeg(3, 3, -3, -3), arcSeg(0, 0, 2, 0, 0)), 2);
    EXPECT_LT(x.points[0].point.x, x.points[1].point.x);
    EXPECT_EQ(x.points[0].second.flags, 1);
    EXPECT_EQ(x.points[1].second.flags, 1);
    EXPECT_EQ(x.points[0].first.flags, 1);
    // A vertical line: equal x, ordered by y.
    ASSERT_EQ(run(x, lineSeg(0, 5, 0, -5), arcSeg(0, 0, 2, 0, 0)), 2);
    EXPECT_NEAR(x.points[0].point.y, -2, 1e-9);
    EXPECT_NEAR(x.points[1].point.y, 2, 1e-9);
}

TEST(SegmentPairIntersection, OtherKindsGiveNothing) {
    SegmentCrossing x;
    CurveSegment bad;
    bad.kind = 3;
    // A leftover count, to show that it is reset to 0 even when the kinds cannot be intersected.
    x.count = 7;
    EXPECT_EQ(run(x, bad, lineSeg(0, 0, 1, 1)), 0);
    EXPECT_EQ(x.count, 0);
}

TEST(SegmentPairIntersection, OutputTargetSingleSaveSlot) {
    EXPECT_EQ(currentOutputTarget(), kOutputScreen);
    setOutputTarget(kOutputPlotting);
    EXPECT_EQ(currentOutputTarget(), kOutputPlotting);
    restoreOutputTarget();
    EXPECT_EQ(currentOutputTarget(), kOutputScreen);
    // Each set overwrites the one saved value: setting 4 saves the screen, setting 5 saves 4, and
    // the restore brings back 4.
    setOutputTarget(4);
    setOutputTarget(5);
    restoreOutputTarget();
    EXPECT_EQ(currentOutputTarget(), 4);  // the first saved value is lost
    setOutputTarget(1);
    restoreOutputTarget();
    restoreOutputTarget();
    // Later tests in the same process share this state, so it is left on the screen.
    setOutputTarget(kOutputScreen);
}

TEST(SegmentPairIntersection, PointListIsFullAndRecordCopy) {
    BoundedDynList<Point3D> list;
    // With a step of 0 the list is full at two entries. A step of 5 lets it grow, so the same two
    // entries no longer count as full.
    ASSERT_TRUE(list.setSize(2, 0));
    EXPECT_FALSE(pointListIsFull(list));
    list.append(Point3D{});
    list.append(Point3D{});
    EXPECT_TRUE(pointListIsFull(list));
    list.setDelta(5);
    EXPECT_FALSE(pointListIsFull(list));
    unsigned char a[96], b[96] = {};
    // The bytes run from 1 to 96 and the target starts at zero, so the last byte shows that all 96
    // were copied.
    for (int i = 0; i < 96; ++i) a[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(copyRoadLinkRecord(b, a), b);
    EXPECT_EQ(b[95], 96);
    EXPECT_EQ(b[0], 1);
}

}  // namespace
