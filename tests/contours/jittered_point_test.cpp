#include "contours/jittered_point_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "plateaus/geos_judge.h"

namespace {

// A closed outline from the points (closing point appended).
std::vector<Point3D> closed(const std::vector<Point2D>& pts) {
    std::vector<Point3D> out;
    for (size_t i = 0; i <= pts.size(); ++i) out.push_back({pts[i % pts.size()].x, pts[i % pts.size()].y, 0.0});
    return out;
}

TEST(JitteredPointTest, GeneratorFollowsTheLinearCongruentialRule) {
    seedOutlineJitter(1);
    // state 1 -> 1 * 214013 + 2531011 = 2745024, bits 16..30 = 41.
    EXPECT_EQ(nextOutlineJitter(), 41);
    // 2745024 * 214013 + 2531011 mod 2^32 = 1210316419 -> 18467.
    EXPECT_EQ(nextOutlineJitter(), 18467);
    seedOutlineJitter(1);
    EXPECT_EQ(nextOutlineJitter(), 41);
}

TEST(JitteredPointTest, FewerThanTwoPointsIsOutside) {
    const Point3D one[1] = {{0.0, 0.0, 0.0}};
    EXPECT_EQ(pointInOutlineJittered(0.0, 0.0, one, 1), 0);
    EXPECT_EQ(pointInOutlineJittered(0.0, 0.0, static_cast<const Point3D*>(nullptr), 0), 0);
}

TEST(JitteredPointTest, VertexAndHorizontalEdgeHeightsNeedNoSpecialCase) {
    // A diamond with a vertex at the height of the point, and a square whose
    // bottom edge lies at the point's height: the jitter decides one side,
    // and a point well inside is always inside.
    const auto diamond = closed({{0, -1}, {1, 0}, {0, 1}, {-1, 0}});
    const auto square = closed({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        seedOutlineJitter(seed);
        EXPECT_EQ(pointInOutlineJittered(0.5, 0.0, diamond.data(), 5), 1);
        EXPECT_EQ(pointInOutlineJittered(1.0, 1.0, square.data(), 5), 1);
        EXPECT_EQ(pointInOutlineJittered(3.0, 0.0, square.data(), 5), 0);
        EXPECT_EQ(pointInOutlineJittered(-2.0, 0.0, diamond.data(), 5), 0);
    }
}

TEST(JitteredPointTest, AgreesWithGeosOffTheEdges) {
    plateau_oracle::Geos geos;
    // A non-convex outline with a notch, given clockwise, and a star.
    const std::vector<std::vector<Point2D>> shapes = {
        {{0, 0}, {0, 10}, {4, 10}, {4, 3}, {6, 3}, {6, 10}, {10, 10}, {10, 0}},
        {{5, 0},
         {6.2, 3.5},
         {10, 3.8},
         {7, 6.2},
         {8.1, 10},
         {5, 7.8},
         {1.9, 10},
         {3, 6.2},
         {0, 3.8},
         {3.8, 3.5}},
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 11.0);
    seedOutlineJitter(12345);
    for (const auto& shape : shapes) {
        const auto outline = closed(shape);
        const auto* poly = geos.polygon(shape);
        std::vector<Point2D> plan(shape);
        plan.push_back(shape.front());
        int tested = 0;
        for (int k = 0; k < 4000; ++k) {
            const Point2D p{u(rng), u(rng)};
            if (geos.boundaryDistance(poly, p) < 1e-6) continue;
            ++tested;
            const int expected = geos.contains(poly, p) ? 1 : 0;
            ASSERT_EQ(pointInOutlineJittered(p.x, p.y, outline.data(), static_cast<int>(outline.size())),
                      expected)
                << p.x << "," << p.y;
            ASSERT_EQ(pointInOutlineJittered(p.x, p.y, plan.data(), static_cast<int>(plan.size())), expected);
        }
        EXPECT_GT(tested, 3900);
    }
}

}  // namespace
