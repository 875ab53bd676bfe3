// Thinning that keeps the surface: a point is dropped only where the linear
// surface of the points kept (CGAL's Delaunay triangles as the judge) passes
// within the height tolerance of it, so that surface is as close to the
// true ground as the linear surface of every point, less the tolerance, on
// smooth and rough ground alike.  The spacing rule alone is no such thing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "terrain/network_oracle.h"
#include "terrain/point_thinning.h"

namespace {

constexpr double kTolerance = 0.01;
constexpr int kPoints = 4000;

struct Ground {
    const char* name;
    std::function<double(double, double)> height;
    double leastDroppedShare;  // of the points (rough ground may keep nearly all)
};

std::vector<Point3D> survey(const Ground& ground) {
    std::mt19937 random(20261218);
    std::uniform_real_distribution<double> along(0.0, 100.0);
    std::vector<Point3D> points;
    for (int i = 0; i < kPoints; ++i) {
        const double x = along(random), y = along(random);
        points.push_back({x, y, ground.height(x, y)});
    }
    return points;
}

// The points of `all` that are not in `kept` (both lists hold each point once).
std::vector<Point3D> droppedPoints(std::vector<Point3D> all, std::vector<Point3D> kept) {
    auto before = [](const Point3D& a, const Point3D& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    };
    std::sort(all.begin(), all.end(), before);
    std::sort(kept.begin(), kept.end(), before);
    std::vector<Point3D> out;
    std::set_difference(all.begin(), all.end(), kept.begin(), kept.end(), std::back_inserter(out), before);
    return out;
}

// How far the dropped points lie from the linear surface of the kept ones at
// most; infinity when one lies outside their hull.
double worstOffSurface(const std::vector<Point3D>& kept, const std::vector<Point3D>& dropped) {
    std::vector<Point2D> at;
    for (const Point3D& p : dropped) at.push_back({p.x, p.y});
    const std::vector<double> z = oracleLinearHeights(kept, at);
    double worst = 0.0;
    for (std::size_t i = 0; i < dropped.size(); ++i)
        worst = std::isnan(z[i]) ? INFINITY : std::max(worst, std::fabs(z[i] - dropped[i].z));
    return worst;
}

// The mean height error of the linear surface of the points over a raster
// inside the site.
double meanErrorOfLinearSurface(const std::vector<Point3D>& points, const Ground& ground) {
    std::vector<Point2D> at;
    for (int i = 0; i <= 60; ++i)
        for (int j = 0; j <= 60; ++j) at.push_back({5.0 + 1.5 * i, 5.0 + 1.5 * j});
    const std::vector<double> z = oracleLinearHeights(points, at);
    double sum = 0.0;
    for (std::size_t i = 0; i < at.size(); ++i) sum += std::fabs(z[i] - ground.height(at[i].x, at[i].y));
    return sum / at.size();
}

const Ground kGrounds[] = {
    {"plane", [](double x, double y) { return 100.0 + 0.05 * x - 0.02 * y; }, 0.3},
    {"smooth hill",
     [](double x, double y) { return 20.0 * std::exp(-((x - 50) * (x - 50) + (y - 50) * (y - 50)) / 1250.0); },
     0.2},
    {"rough hills",
     [](double x, double y) {
         return 10.0 * std::sin(0.3 * x) * std::cos(0.25 * y) + 3.0 * std::sin(1.7 * x + 0.9 * y) +
                std::sin(4.1 * x - 3.3 * y);
     },
     0.0},
};

TEST(PointThinningSurfaceTest, PointsAreDroppedOnlyWhereTheSurfaceWithoutThemStaysWithinTheTolerance) {
    const ThinningGrid grid{0.0, 0.0, 100.0, 100.0, 51, 51};
    for (const Ground& ground : kGrounds) {
        SCOPED_TRACE(ground.name);
        const std::vector<Point3D> all = survey(ground);
        std::vector<Point3D> kept = all;
        double spacing = 0.0;
        int dropped = -1;
        const int count = thinPointListWithin(kept, grid, kTolerance, spacing, dropped);
        ASSERT_EQ(count, static_cast<int>(kept.size()));
        ASSERT_EQ(count + dropped, kPoints);
        const std::vector<Point3D> left = droppedPoints(all, kept);
        ASSERT_EQ(static_cast<int>(left.size()), dropped);
        EXPECT_GE(dropped, ground.leastDroppedShare * kPoints);

        EXPECT_LE(worstOffSurface(kept, left), kTolerance * (1.0 + 1e-9));
        // No worse than the linear surface of every point, but for the tolerance.
        EXPECT_LE(meanErrorOfLinearSurface(kept, ground), meanErrorOfLinearSurface(all, ground) + kTolerance);
    }
}

// The spacing rule alone drops points that the surface of the rest misses by
// far more than the tolerance: the fault the check above mends.
TEST(PointThinningSurfaceTest, TheSpacingRuleAloneLosesRoughGround) {
    const ThinningGrid grid{0.0, 0.0, 100.0, 100.0, 51, 51};
    const Ground& rough = kGrounds[2];
    const std::vector<Point3D> all = survey(rough);
    std::vector<Point3D> kept = all;
    double spacing = 0.0;
    thinPointList(kept, grid, spacing);
    EXPECT_GT(worstOffSurface(kept, droppedPoints(all, kept)), 100.0 * kTolerance);
}

}  // namespace
