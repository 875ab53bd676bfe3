// The estimated normals of points on a plane are the plane's normal at every
// vertex, those of the hull included, on a lattice and on scattered points,
// near the origin and at survey coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <algorithm>
#include <vector>

#include "terrain/normal_estimation.h"
#include "terrain/tin_record.h"

namespace {

struct Plane {
    double z0, sx, sy;
    double at(double x, double y) const { return z0 + sx * x + sy * y; }
};

std::vector<TinVertex> latticePoints(const Plane& plane, double x0, double y0) {
    std::vector<TinVertex> points;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            TinVertex v;
            v.x = x0 + 5.0 * i;
            v.y = y0 + 5.0 * j;
            v.z = plane.at(v.x - x0, v.y - y0);
            points.push_back(v);
        }
    return points;
}

std::vector<TinVertex> scatteredPoints(const Plane& plane, double x0, double y0) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::vector<TinVertex> points;
    for (int i = 0; i < 300; ++i) {
        TinVertex v;
        v.x = x0 + u(rng);
        v.y = y0 + u(rng);
        v.z = plane.at(v.x - x0, v.y - y0);
        points.push_back(v);
    }
    return points;
}

void buildPlane(TinRecord& t, const Plane& plane, double x0, double y0, bool lattice) {
    const std::vector<TinVertex> points = lattice ? latticePoints(plane, x0, y0)
                                                  : scatteredPoints(plane, x0, y0);
    ASSERT_TRUE(t.setUp());
    for (const TinVertex& v : points) t.extendBounds(v.x, v.y);
    std::vector<int32_t> indices(points.size());
    t.insertSites(points.data(), static_cast<int32_t>(points.size()), indices.data());
    ASSERT_TRUE(estimateNormals(t, 0.0, 1.0, NormalPass::Everywhere));
}

const Plane planes[] = {
    {20.0, 0.05, 0.075},
    {3.0, 0.8, 0.0},       // steep in x
    {3.0, 0.0, -1.5},      // steep in y
    {400.0, 0.002, 0.001}  // shallow in both
};
const double origins[][2] = {{0.0, 0.0}, {2600000.0, 1200000.0}};

// Builds the network of each plane's points, on the lattice and scattered,
// at each origin, and hands it to check.
template <typename Check>
void eachPlane(Check check) {
    for (const Plane& plane : planes)
        for (const auto& origin : origins)
            for (const bool lattice : {true, false}) {
                SCOPED_TRACE(::testing::Message() << plane.sx << " " << plane.sy << " at " << origin[0]
                                                  << (lattice ? " lattice" : " scattered"));
                TinRecord t;
                ASSERT_NO_FATAL_FAILURE(buildPlane(t, plane, origin[0], origin[1], lattice));
                check(plane, origin[0], origin[1], lattice, t);
            }
}

TEST(PlaneNormals, PointsOnAPlaneGetThePlanesNormalAtEveryVertex) {
    eachPlane([](const Plane& plane, double, double, bool, TinRecord& t) {
        // Every vertex, those of the hull too, has the plane's normal.
        const double len = std::sqrt(1.0 + plane.sx * plane.sx + plane.sy * plane.sy);
        int bad = 0;
        for (int32_t i = 3; i < t.vertexCount(); ++i) {
            const TinVertex& v = t.vertex(i);
            const bool same = std::fabs(v.vector.x + plane.sx / len) <= 1e-9 &&
                              std::fabs(v.vector.y + plane.sy / len) <= 1e-9 &&
                              std::fabs(v.vector.z - 1.0 / len) <= 1e-9;
            if (!same && ++bad < 5)
                ADD_FAILURE() << v.x << " " << v.y << ": " << v.vector.x << " " << v.vector.y << " "
                              << v.vector.z;
        }
        EXPECT_EQ(bad, 0);
    });
}

// The smooth surface over points of a plane is that plane: on a fine raster
// across the inside of the lattice and of the scattered points' hull, off
// and on the edges, and at the points the lattice edges cross.
TEST(PlaneNormals, TheSmoothSurfaceOverAPlaneIsThePlane) {
    eachPlane([](const Plane& plane, double x0, double y0, bool lattice, TinRecord& t) {
        // The scattered points' hull comes near the square's sides
        // but not onto them: stay 10 m inside there.
        const double from = lattice ? 0.0 : 10.0, to = lattice ? 100.0 : 90.0;
        double worst = 0.0, worstX = 0.0, worstY = 0.0;
        for (double a = from; a <= to; a += 0.625)
            for (double b = from; b <= to; b += 0.625) {
                const double expected = plane.at(a, b);
                const double got = t.heightAt(x0 + a, y0 + b);
                // Relative to the height, and to 1 m where the plane
                // passes through zero.
                const double off = std::fabs(got - expected) / std::max(1.0, std::fabs(expected));
                if (off > worst) {
                    worst = off;
                    worstX = a;
                    worstY = b;
                }
            }
        EXPECT_LE(worst, 1e-9) << "at " << worstX << " " << worstY;
    });
    // The case the fault showed at first.
    TinRecord t;
    ASSERT_NO_FATAL_FAILURE(buildPlane(t, planes[0], 0.0, 0.0, true));
    EXPECT_NEAR(t.heightAt(50.0, 52.5), planes[0].at(50.0, 52.5), 1e-9 * 20.0);
    EXPECT_NEAR(t.heightAt(1.25, 1.25), planes[0].at(1.25, 1.25), 1e-9 * 20.0);
}

// The level lines of the smooth surface over a plane are straight: on each
// of many rows the point where the surface crosses a level, found by
// bisection, lies on the plane's level line.
TEST(PlaneNormals, LevelLinesOfAPlaneAreStraight) {
    eachPlane([](const Plane& plane, double x0, double y0, bool lattice, TinRecord& t) {
        if (plane.sx == 0.0) return;  // level lines run along the rows
        const double from = lattice ? 0.0 : 10.0, to = lattice ? 100.0 : 90.0;
        const double level = plane.at(50.0, 50.0);
        double worst = 0.0;
        int rows = 0;
        for (double b = from + 0.3; b <= to - 0.3; b += 0.7) {
            // The plane's level line crosses the row at a; bisect within
            // 2 m of it, where the row stays inside.
            const double a = (level - plane.z0 - plane.sy * b) / plane.sx;
            if (a - 2.0 < from || a + 2.0 > to) continue;
            double lo = a - 2.0, hi = a + 2.0;
            const bool rising = plane.sx > 0.0;
            for (int k = 0; k < 60; ++k) {
                const double mid = 0.5 * (lo + hi);
                const bool below = t.heightAt(x0 + mid, y0 + b) < level;
                (below == rising ? lo : hi) = mid;
            }
            worst = std::max(worst, std::fabs(0.5 * (lo + hi) - a));
            ++rows;
        }
        EXPECT_GE(rows, 40);
        // Off the line by no more than a height error of 1e-9 of the level
        // moves it.
        EXPECT_LE(worst * std::fabs(plane.sx), 1e-9 * std::max(1.0, std::fabs(level)));
    });
}

}  // namespace
