/*
 * Checks the planar geometry helpers on small hand-worked shapes: segment and line crossings,
 * angles, points against polygons and edges, ring normalisation and arc conversion. Polygons go in
 * as closed rings, with the first point repeated at the end, held in a Handle and passed with a
 * separate point count that includes the repeat. PointHandle allocates, fills and frees that
 * Handle for the length of a test. Codes and copied points are compared exactly, computed
 * coordinates and angles usually within a small tolerance. The tests share no state, so they can
 * run in any order.
 */
#include "geometry/kernel/geometry_utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "records/item_records.h"

namespace {

// A Handle holding the given points; released by the owner.
struct PointHandle {
    Handle h = nullptr;
    explicit PointHandle(const std::vector<Point3D>& pts) {
        // The size is in bytes and exactly fits the points, so five points give a Handle in which
        // a claimed count of 50 cannot fit.
        h = newHandle(static_cast<int32_t>(pts.size() * sizeof(Point3D)));
        for (size_t i = 0; i < pts.size(); ++i) handleData<Point3D>(h)[i] = pts[i];
    }
    ~PointHandle() { disposeHandle(h); }
    Point3D& operator[](int i) { return handleData<Point3D>(h)[i]; }
};

// One position of C-D against a fixed A-B. The field point is compared only when writesPoint is
// true, so rows that expect no point leave it empty.
struct SegmentCase {
    const char* what;
    Point2D c, d;
    int code;
    bool writesPoint;
    Point2D point;
};

TEST(GeometryUtilities, SegmentIntersectionCodes) {
    // The heights differ on purpose, though this test compares only x and y; C and D have no
    // height at all.
    const Point3D a{0, 0, 10}, b{2, 0, 20};
    const SegmentCase cases[] = {
        {"crossing", {1, -1}, {1, 1}, 1, true, {1, 0}},
        {"ends meet", {2, 0}, {3, 1}, 2, true, {2, 0}},
        {"T: end of C-D on A-B", {1, 0}, {1, 1}, 3, true, {1, 0}},
        {"collinear overlap at a shared end", {2, 0}, {1, 0}, 4, true, {2, 0}},
        {"collinear, touching at a shared end", {2, 0}, {3, 0}, 5, true, {2, 0}},
        {"collinear overlap, C inside A-B", {1, 0}, {3, 0}, 6, false, {}},
        {"A-B inside C-D", {-1, 0}, {3, 0}, 0, false, {}},
        {"parallel apart", {0, 1}, {2, 1}, 0, false, {}},
        {"lines cross outside", {3, -1}, {3, 1}, 0, false, {}},
        {"degenerate C-D", {1, 0}, {1, 0}, 0, false, {}},
    };
    for (const SegmentCase& c : cases) {
        // No coordinate in the table is -99, so a value still at -99 afterwards shows that the
        // call left the output alone.
        Point3D out{-99, -99, -99};
        EXPECT_EQ(segmentIntersection(a, b, c.c, c.d, out), c.code) << c.what;
        if (c.writesPoint) {
            EXPECT_NEAR(out.x, c.point.x, 1e-12) << c.what;
            EXPECT_NEAR(out.y, c.point.y, 1e-12) << c.what;
        } else {
            EXPECT_EQ(out.x, -99) << c.what << ": no point may be written";
        }
    }
}

TEST(GeometryUtilities, CrossingTakesElevationFromTheThreeDSegment) {
    Point3D out;
    // The crossing at x 1 is halfway along A-B, so z is halfway from 10 to 20.
    ASSERT_EQ(segmentIntersection({0, 0, 10}, {2, 0, 20}, {1, -1}, {1, 1}, out), 1);
    EXPECT_DOUBLE_EQ(out.z, 15.0);
    // Codes 4 and 5 write the shared end point of A-B with its own z.
    ASSERT_EQ(segmentIntersection({0, 0, 10}, {2, 0, 20}, {2, 0}, {3, 0}, out), 5);
    EXPECT_DOUBLE_EQ(out.z, 20.0);
    // The diagonals meet at (2, 2), half of the way from A to B, so z is half of 8.
    ASSERT_TRUE(segmentIntersectionZ({0, 0, 0}, {4, 4, 8}, {0, 4}, {4, 0}, out));
    EXPECT_NEAR(out.x, 2.0, 1e-12);
    EXPECT_NEAR(out.z, 4.0, 1e-12);
    // A vertical 3D segment interpolates along y.
    ASSERT_TRUE(segmentIntersectionZ({1, 0, 0}, {1, 4, 8}, {0, 1}, {2, 1}, out));
    EXPECT_NEAR(out.z, 2.0, 1e-12);
}

TEST(GeometryUtilities, BoundedAndUnboundedCrossings) {
    Point3D out;
    // The line through C-D meets A-B although the segment C-D stops short.
    EXPECT_FALSE(segmentIntersectionZ({0, 0, 0}, {2, 0, 0}, {1, 1}, {1, 2}, out));
    // C-D covers only y 1 to 2 at x 1; extended downwards it reaches A-B at (1, 0).
    EXPECT_TRUE(segmentLineIntersectionZ({0, 0, 0}, {2, 0, 0}, {1, 1}, {1, 2}, out));
    EXPECT_NEAR(out.x, 1.0, 1e-12);
    // The line misses the bounded A-B.
    EXPECT_FALSE(segmentLineIntersectionZ({0, 0, 0}, {2, 0, 0}, {3, 1}, {3, 2}, out));
    // Parallel and degenerate input gives false without a point.
    EXPECT_FALSE(segmentIntersectionZ({0, 0, 0}, {2, 0, 0}, {0, 1}, {2, 1}, out));
    EXPECT_FALSE(segmentIntersectionZ({0, 0, 0}, {0, 0, 0}, {0, 1}, {2, 1}, out));
    Point2D p;
    EXPECT_TRUE(lineIntersection({0, 0}, {1, 1}, {0, 2}, {2, 0}, p));
    EXPECT_NEAR(p.x, 1.0, 1e-12);
    EXPECT_NEAR(p.y, 1.0, 1e-12);
    // The second line is vertical at x 3, beyond both points of the first. There y = x / 2 gives
    // 1.5, so neither pair of points bounds its line.
    EXPECT_TRUE(lineIntersection({0, 0}, {2, 1}, {3, -5}, {3, 5}, p));
    EXPECT_NEAR(p.y, 1.5, 1e-12);
    EXPECT_FALSE(lineIntersection({0, 0}, {1, 1}, {0, 1}, {1, 2}, p));
    // Two vertical lines are parallel too, a case that a comparison of slopes could not express.
    EXPECT_FALSE(lineIntersection({0, 0}, {0, 1}, {1, 0}, {1, 1}, p));
}

TEST(GeometryUtilities, DirectionAndSweepAngles) {
    const struct {
        // Angles run counterclockwise from the x axis, with directions below it given as 270 or
        // 315 rather than negative. A zero-length direction gives 0.
        double dx, dy, angle;
    } dirs[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}, {1, -1, 315}, {0, 0, 0}, {1, 1, 45}};
    for (const auto& d : dirs)
        EXPECT_NEAR(vectorAngleDeg({0, 0, 0}, {d.dx, d.dy, 0}), d.angle, 1e-9) << d.dx << "," << d.dy;
    const Point3D v{0, 0, 0};
    EXPECT_NEAR(sweepAngleDeg({1, 0, 0}, v, {0, 1, 0}), 90.0, 1e-9);
    // Equal directions count as a full turn of 360, not as 0.
    EXPECT_NEAR(sweepAngleDeg({1, 0, 0}, v, {2, 0, 0}), 360.0, 1e-9);
    // Counterclockwise from 90 to 0 passes through the wrap: 0 - 90 + 360 = 270.
    EXPECT_NEAR(sweepAngleDeg({0, 1, 0}, v, {1, 0, 0}), 270.0, 1e-9);
    EXPECT_NEAR(pointAngleDeg({0, -1}, {0, 0}), 270.0, 1e-9);
    EXPECT_EQ(pointAngleDeg({0, 0}, {0, 0}), 0.0);
}

TEST(GeometryUtilities, LeftNormalAnglesDifferAtTheWrap) {
    // The direction is 5e-9 degrees short of 270, so its left normal is 5e-9 short of a full turn.
    // One function returns that as -5e-9, the other as 359.999999995. The tolerance of 1e-9 is
    // smaller than the offset, so a result snapped to 0 would fail.
    const double a = 269.999999995 * kDegToRad;
    const Point2D to{std::cos(a) * 1000.0, std::sin(a) * 1000.0};
    EXPECT_NEAR(leftNormalAngleDeg({0, 0}, to), -5e-9, 1e-9);
    EXPECT_NEAR(leftNormalAngle360({0, 0}, to), 359.999999995, 1e-9);
    EXPECT_NEAR(leftNormalAngleDeg({0, 0}, {1, 0}), 90.0, 1e-12);
}

TEST(GeometryUtilities, PointInPolygonOnTheUnitSquare) {
    PointHandle square({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    const struct {
        Point2D p;
        // 1 is inside, 0 on the boundary and -1 outside. The point 1e-9 below the bottom edge
        // still counts as on it, and the points at x -1 lie level with a horizontal edge, where a
        // ray along it must not give a false hit.
        int expected;
    } cases[] = {
        {{0.5, 0.5}, 1}, {{1, 0.5}, 0},     {{0, 0}, 0},         {{2, 0.5}, -1},
        {{0.5, 1}, 0},   {{-0.5, 0.5}, -1}, {{0.5, -1e-9}, 0},   {{0.5, 1.5}, -1},
        {{-1, 0}, -1},   {{-1, 1}, -1},     {{0.999, 0.001}, 1}, {{1, 1}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyPointInPolygon(c.p, square.h, 5), c.expected) << c.p.x << "," << c.p.y;
        // The other two functions report the same classes shifted by one: 0 outside, 1 on the
        // boundary, 2 inside.
        EXPECT_EQ(pointInPolygon(c.p, square.h, 5), c.expected + 1);
        EXPECT_EQ(pointInPolygonXY(c.p.x, c.p.y, square.h, 5), c.expected + 1);
    }
    // Two points enclose nothing, so the answer is outside.
    EXPECT_EQ(classifyPointInPolygon({0.5, 0.5}, square.h, 2), -1);
    // A count larger than the Handle holds is refused rather than read.
    EXPECT_EQ(classifyPointInPolygon({0.5, 0.5}, square.h, 50), -1);
    EXPECT_EQ(classifyPointInPolygon({0.5, 0.5}, nullptr, 5), -1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so such a point could slip through range tests; it has to
    // come out as outside.
    EXPECT_EQ(classifyPointInPolygon({nan, 0.5}, square.h, 5), -1);
}

TEST(GeometryUtilities, PointInPolygonThroughVerticesOfAConcaveRing) {
    // A ring whose vertices lie on the test rays: a crown with dents at y 2.
    PointHandle crown({{0, 0, 0},
                       {6, 0, 0},
                       {6, 4, 0},
                       {5, 2, 0},
                       {4, 4, 0},
                       {3, 2, 0},
                       {2, 4, 0},
                       {1, 2, 0},
                       {0, 4, 0},
                       {0, 0, 0}});
    const struct {
        Point2D p;
        // At y 2 a horizontal ray runs through the dents at x 1, 3 and 5, which it touches without
        // crossing the boundary. At y 3 the dent around x 3 spans 2.5 to 3.5, so x 3 is outside,
        // 3.5 on the edge and 3.8 inside.
        int expected;
    } cases[] = {{{5.5, 2}, 1},  {{4, 2}, 1},   {{3.8, 3}, 1}, {{3.5, 3}, 0}, {{3, 3}, -1}, {{7, 2}, -1},
                 {{0.25, 3}, 1}, {{0.5, 3}, 0}, {{1, 3}, -1},  {{3, 2}, 0},   {{2, 1}, 1},  {{6, 2}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(classifyPointInPolygon(c.p, crown.h, 10), c.expected) << c.p.x << "," << c.p.y;
}

TEST(GeometryUtilities, PointOnSegmentAndEdgeSearch) {
    EXPECT_TRUE(pointOnSegment({1, 1}, {0, 0, 0}, {2, 2, 0}));
    EXPECT_TRUE(pointOnSegment({2, 2}, {0, 0, 0}, {2, 2, 0}));
    EXPECT_FALSE(pointOnSegment({3, 3}, {0, 0, 0}, {2, 2, 0}));
    EXPECT_FALSE(pointOnSegment({1, 1.1}, {0, 0, 0}, {2, 2, 0}));
    EXPECT_TRUE(pointOnSegment({0, 1}, {0, 0, 0}, {0, 2, 0}));
    // Unlike pointOnSegment, this one excludes the end points.
    EXPECT_FALSE(pointInsideSegment({2, 2}, {0, 0, 0}, {2, 2, 0}));
    EXPECT_TRUE(pointInsideSegment({1, 1}, {0, 0, 0}, {2, 2, 0}));
    // A zero-length segment holds only its own point.
    EXPECT_TRUE(pointOnSegment({1, 1}, {1, 1, 0}, {1, 1, 0}));
    EXPECT_FALSE(pointOnSegment({1, 1.5}, {1, 1, 0}, {1, 1, 0}));
    PointHandle square({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    // The result is the index of the edge's first point: edge 1 runs from (1, 0) to (1, 1).
    EXPECT_EQ(findEdgeThroughPoints({1, 0.2}, {1, 0.8}, square.h, 5), 1);
    // These points lie on edges 1 and 2, and no single edge holds both.
    EXPECT_EQ(findEdgeThroughPoints({1, 0.2}, {0.5, 1}, square.h, 5), -1);
    // Height is ignored, as the z difference of 9 shows. The next check puts a gap of 1e-8 already
    // outside the limit.
    EXPECT_TRUE(pointsCoincide({0, 0, 0}, {5e-9, 5e-9, 9}));
    EXPECT_FALSE(pointsCoincide({0, 0, 0}, {1e-8, 0, 0}));
}

TEST(GeometryUtilities, NormalizePolygonStartsLowerLeftCounterclockwise) {
    // This ring runs clockwise from the upper right, so it needs both a reversal and a new start.
    PointHandle sq({{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    normalizePointPolygon(sq.h, 5);
    const Point2D expected[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sq[i].x, expected[i].x) << i;
        EXPECT_EQ(sq[i].y, expected[i].y) << i;
    }
    // Already counterclockwise from another start: rotated only.
    PointHandle ccw({{1, 0, 5}, {1, 1, 6}, {0, 1, 7}, {0, 0, 8}, {1, 0, 5}});
    // The z values label the points. The start moves to the one with z 8, giving 8, 5, 6, 7, 8:
    // the closing point becomes a copy of the new start and the old closing copy is dropped.
    normalizePointPolygon(ccw.h, 5);
    EXPECT_EQ(ccw[0].z, 8);
    EXPECT_EQ(ccw[1].z, 5);
    EXPECT_EQ(ccw[4].z, 8);
    // Too short a polygon is left alone.
    PointHandle two({{1, 0, 0}, {0, 0, 0}});
    normalizePointPolygon(two.h, 2);
    EXPECT_EQ(two[0].x, 1);
}

TEST(GeometryUtilities, SmallHelpers) {
    const Point3D pts[] = {{2, 0, 0}, {0, 3, 0}, {0, 1, 0}, {1, -5, 0}};
    // Smallest x decides first, then smallest y. Points 1 and 2 tie at x 0 and point 2 has the
    // lower y; point 3 loses despite y -5 because its x is 1.
    EXPECT_EQ(lowestPointIndex(pts, 4), 2);
    Point3D rep[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}};
    skipRepeatedPoints(rep, 5);
    EXPECT_EQ(rep[2].x, 2);  // the repeat took the next point
    EXPECT_EQ(rep[4].x, 0);  // the last repeat took point 0
    Point3D n;
    // The order of the points sets the sign: these three turn clockwise seen from above, so the
    // normal points down.
    planeNormal(n, {1, 0, 0}, {0, 0, 0}, {0, 1, 0});
    EXPECT_NEAR(n.z, -1.0, 1e-12);
    planeNormal(n, {0, 0, 0}, {1, 1, 1}, {2, 2, 2});  // collinear: a zero vector, not NaN
    EXPECT_EQ(n.x, 0.0);
    EXPECT_EQ(n.z, 0.0);
    EXPECT_TRUE(stringsEqualNoCase("Layer", "LAYER"));
    EXPECT_FALSE(stringsEqualNoCase("Layer", "Layers"));
    EXPECT_TRUE(stringsEqualNoCase("", ""));
    EXPECT_FALSE(stringsEqualNoCase("a", nullptr));
    const double profile[8] = {0, 0, 0, 10.0, 5.0, 1.0, -2.0, 14.0};
    // The distance from entry 4 is 0.5, within the 1.0 of entry 5, so entry 3 is returned. A
    // distance of exactly 1 still counts as flat; the sloped formula would give 12 there.
    EXPECT_EQ(flatTopProfileValue(profile, 5.5), 10.0);
    EXPECT_EQ(flatTopProfileValue(profile, 4.0), 10.0);
    EXPECT_EQ(flatTopProfileValue(profile, 8.0), 8.0);  // d 3: 3 * -2 + 14
}

TEST(GeometryUtilities, ArcItemOfAnArcPolylinePiece) {
    auto at = [](double deg) { return Point3D{std::cos(deg * kDegToRad), std::sin(deg * kDegToRad), 0}; };
    ArcVertex prev, here;
    prev.point = at(170);
    // -170 is the same direction as 190, so the two points lie 20 degrees apart across the 180
    // mark, where atan2 angles jump.
    here.point = at(-170);
    here.radius = 1.0;
    here.centre = {0, 0, 0};
    CircleItem arc;
    here.turn = 1.0;  // clockwise: counterclockwise from here to the previous point
    arcItemFromArcVertex(prev, here, arc);
    EXPECT_NEAR(arc.startAngle, 190.0, 1e-9);
    // The end is raised by 360 so that it stays above the start of 190, which keeps end minus
    // start as the true sweep.
    EXPECT_NEAR(arc.endAngle, 170.0 + 360.0, 1e-9);
    EXPECT_NEAR(arc.endAngle - arc.startAngle, 340.0, 1e-9);
    // The opposite turn swaps the two ends, leaving the short arc of 20 degrees from the previous
    // point to this one.
    here.turn = -1.0;
    arcItemFromArcVertex(prev, here, arc);
    EXPECT_NEAR(arc.startAngle, 170.0, 1e-9);
    EXPECT_NEAR(arc.endAngle, 190.0, 1e-9);
    EXPECT_EQ(arc.radius, 1.0);
}

}  // namespace
