#include "geometry/planar_triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "plateaus/geos_judge.h"

namespace {

struct Triangulation {
    std::vector<Point3D> corners;  // three per triangle
    int count = 0;
};

Triangulation run(const std::vector<Point3D>& closedPoints, Point3D normal) {
    Handle in = newHandle(static_cast<std::int32_t>(closedPoints.size() * sizeof(Point3D)));
    for (size_t i = 0; i < closedPoints.size(); ++i) handleData<Point3D>(in)[i] = closedPoints[i];
    Handle out = nullptr;
    Triangulation t;
    triangulatePolygon(in, static_cast<int>(closedPoints.size()), out, t.count, normal);
    const Point3D* p = handleData<Point3D>(out);
    if (p) t.corners.assign(p, p + 3 * t.count);
    disposeHandle(in);
    disposeHandle(out);
    return t;
}

std::vector<Point3D> closedXY(const std::vector<Point2D>& pts, double z = 0.0) {
    std::vector<Point3D> out;
    for (size_t i = 0; i <= pts.size(); ++i) out.push_back({pts[i % pts.size()].x, pts[i % pts.size()].y, z});
    return out;
}

bool same(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < 1e-12 && std::fabs(a.y - b.y) < 1e-12 && std::fabs(a.z - b.z) < 1e-12;
}

TEST(PlanarTriangulationTest, TriangleAndConvexQuadrilateral) {
    const auto tri = closedXY({{0, 0}, {1, 0}, {0, 1}});
    const Triangulation t = run(tri, {0, 0, 1});
    ASSERT_EQ(t.count, 1);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(same(t.corners[k], tri[k]));

    const auto quad = closedXY({{0, 0}, {2, 0}, {2, 1}, {0, 1}}, 3.0);
    const Triangulation q = run(quad, {0, 0, 1});
    ASSERT_EQ(q.count, 2);
    const int expected[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(same(q.corners[k], quad[expected[k]])) << k;
}

TEST(PlanarTriangulationTest, DegenerateInputGivesNothing) {
    EXPECT_EQ(run(closedXY({{0, 0}, {1, 0}, {0, 1}}), {1e-9, 1e-9, 1e-9}).count, 0);
    EXPECT_EQ(run({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {0, 0, 1}).count, 0);
}

// The triangles of a simple polygon cover exactly its area (GEOS judges) and
// keep the polygon's plane.
TEST(PlanarTriangulationTest, NonConvexPolygonsAreCoveredExactly) {
    plateau_oracle::Geos geos;
    struct Case {
        std::vector<Point2D> pts;
        Point3D normal;
    };
    const std::vector<Case> cases = {
        // A comb, counter-clockwise, seen from above.
        {{{0, 0}, {10, 0}, {10, 6}, {8, 6}, {8, 2}, {6, 2}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}},
         {0, 0, 1}},
        // The same comb clockwise, with the normal pointing down.
        {{{0, 6}, {2, 6}, {2, 2}, {4, 2}, {4, 6}, {6, 6}, {6, 2}, {8, 2}, {8, 6}, {10, 6}, {10, 0}, {0, 0}},
         {0, 0, -1}},
        // An L shape.
        {{{0, 0}, {5, 0}, {5, 1}, {1, 1}, {1, 5}, {0, 5}}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        const Triangulation t = run(closedXY(c.pts, 1.5), c.normal);
        ASSERT_GT(t.count, 0);
        std::vector<GEOSGeometry*> parts;
        double sum = 0.0;
        for (int k = 0; k < t.count; ++k) {
            std::vector<Point2D> tri;
            for (int j = 0; j < 3; ++j) {
                EXPECT_DOUBLE_EQ(t.corners[3 * k + j].z, 1.5);
                tri.push_back(toPoint2D(t.corners[3 * k + j]));
            }
            parts.push_back(geos.polygon(tri));
            sum += geos.area(parts.back());
        }
        GEOSGeometry* shape = geos.polygon(c.pts);
        EXPECT_NEAR(sum, geos.area(shape), 1e-9);  // no overlaps
        EXPECT_NEAR(geos.mismatch(geos.unite(parts), shape), 0.0, 1e-9);
        EXPECT_EQ(t.count, static_cast<int>(c.pts.size()) - 2);
    }
}

TEST(PlanarTriangulationTest, PolygonInAVerticalPlaneUsesItsOwnAxes) {
    // An L in the plane y = 2, normal along -y: flattened to (x, z).
    const std::vector<Point3D> l = {{0, 2, 0}, {0, 2, 5}, {1, 2, 5}, {1, 2, 1},
                                    {5, 2, 1}, {5, 2, 0}, {0, 2, 0}};
    const Triangulation t = run(l, {0, -1, 0});
    ASSERT_EQ(t.count, 4);
    double area = 0.0;
    for (int k = 0; k < t.count; ++k) {
        const Point3D& a = t.corners[3 * k];
        const Point3D& b = t.corners[3 * k + 1];
        const Point3D& c = t.corners[3 * k + 2];
        EXPECT_DOUBLE_EQ(a.y, 2.0);
        area += std::fabs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x)) / 2.0;
    }
    EXPECT_NEAR(area, 9.0, 1e-12);
}

TEST(PlanarTriangulationTest, OpenPolylineIsClosedFirst) {
    PointBuffer open;
    open.init();
    for (Point3D p : {Point3D{0, 0, 0}, Point3D{4, 0, 0}, Point3D{4, 4, 0}, Point3D{0, 4, 0}}) open.append(p);
    Handle out = nullptr;
    int count = 0;
    triangulateClosedPolyline(open, out, count, {0, 0, 1});
    EXPECT_EQ(count, 2);
    disposeHandle(out);
    open.release();
}


// A random simple polygon of at most `corners` corners: star-shaped about
// (cx, cy), one corner in each of equal sectors (so no edge turns by half a
// circle or more) at radii of 20 to 100, concave where a radius dips,
// counter-clockwise from above; every fourth edge carries a run of three
// more points on it.
std::vector<Point2D> randomStarPolygon(std::mt19937& random, int corners) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double cx = 1000.0 * unit(random) - 500.0, cy = 1000.0 * unit(random) - 500.0;
    const int starCorners = std::max(3, corners * 4 / 7);
    std::vector<Point2D> star;
    for (int k = 0; k < starCorners; ++k) {
        const double a = 6.283185307179586 * (k + 0.8 * unit(random)) / starCorners;
        const double r = 20.0 + 80.0 * unit(random);
        star.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    std::vector<Point2D> out;
    for (std::size_t k = 0; k < star.size(); ++k) {
        const Point2D a = star[k], b = star[(k + 1) % star.size()];
        out.push_back(a);
        if (k % 4 != 3) continue;
        // A collinear run: points at quarters of the edge.
        for (int j = 1; j < 4; ++j) out.push_back({a.x + (b.x - a.x) * j / 4.0, a.y + (b.y - a.y) * j / 4.0});
    }
    return out;
}

// Random concave polygons of up to 200 corners with collinear runs, either
// way round (the normal pointing to the side they turn counter-clockwise
// on): the triangles cover the polygon exactly, without overlap, as GEOS
// judges.
TEST(PlanarTriangulationTest, RandomPolygonsAreCoveredExactly) {
#ifdef LUMBRIX_SANITIZED_BUILD
    constexpr int kPolygons = 100;  // fewer under the sanitizers
#else
    constexpr int kPolygons = 500;
#endif
    plateau_oracle::Geos geos;
    std::mt19937 random(62);
    std::uniform_int_distribution<int> cornerCount(3, 200);
    for (int n = 0; n < kPolygons; ++n) {
        std::vector<Point2D> pts = randomStarPolygon(random, cornerCount(random));
        const bool clockwise = n % 2 == 1;
        if (clockwise) std::reverse(pts.begin(), pts.end());
        const Triangulation t = run(closedXY(pts, 7.25), {0, 0, clockwise ? -3.0 : 3.0});
        SCOPED_TRACE(testing::Message() << "polygon " << n << " of " << pts.size() << " corners");
        ASSERT_GT(t.count, 0);
        std::vector<GEOSGeometry*> parts;
        double sum = 0.0;
        for (int k = 0; k < t.count; ++k) {
            std::vector<Point2D> tri;
            for (int j = 0; j < 3; ++j) tri.push_back(toPoint2D(t.corners[3 * k + j]));
            parts.push_back(geos.polygon(tri));
            sum += geos.area(parts.back());
        }
        GEOSGeometry* shape = geos.polygon(pts);
        ASSERT_NEAR(sum, geos.area(shape), 1e-9 * geos.area(shape));
        ASSERT_NEAR(geos.mismatch(geos.unite(parts), shape), 0.0, 1e-9 * geos.area(shape));
    }
}

}  // namespace
