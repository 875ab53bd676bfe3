#include "geometry/kernel/plain_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

struct Corners {
    Point2D plan[3];
    double z[3];
    Point3D normal[3];
};

// The height of a SurfaceTriangle set up from the corners in two calls, as a
// height query sets up a new triangle.
double setUpHeight(const Corners& c, double x, double y) {
    NormalSlope slopes[3];
    for (int i = 0; i < 3; ++i) slopes[i] = NormalSlope::of(c.normal[i]);
    const bool flagged[3] = {false, false, false};
    SurfaceTriangle t;
    t.setCorners(c.plan);
    t.setCornerHeights(c.z, slopes, flagged);
    return t.heightAt(x, y);
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Random triangles small and large, near the origin and far from it, in
// either turn, with tilted, level-making (z = 0) and default normals; points
// inside, on the sides, near the corners and a little outside. Every height
// the lanes give is the set-up triangle's, bit for bit, and they answer for
// nearly every point inside.
TEST(PlainSurface, HeightsAreThoseOfTheSetUpTriangleBitForBit) {
    if (!plainSurfaceLanes()) GTEST_SKIP() << "no AVX2 here: heights come from the set-up triangle";
    std::mt19937_64 rng(2027);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double scales[] = {1e-3, 1.0, 3.0, 250.0};
    const double offsets[] = {0.0, 100.0, 1e5, -3e6};
    int inside = 0, answeredInside = 0;
    for (int k = 0; k < 4000; ++k) {
        const double scale = scales[k % 4], offset = offsets[(k / 4) % 4];
        Corners c;
        for (int i = 0; i < 3; ++i) {
            c.plan[i] = Point2D{offset + scale * unit(rng), offset + scale * unit(rng)};
            c.z[i] = 40.0 * unit(rng) - 10.0;
            switch ((k + i) % 5) {
            case 0:
                c.normal[i] = Point3D{0.0, 0.0, 1.0};
                break;
            case 1:
                c.normal[i] = Point3D{0.3, -0.2, 0.0};
                break;  // gives a level slope
            default:
                c.normal[i] = Point3D{unit(rng) - 0.5, unit(rng) - 0.5, 0.5 + unit(rng)};
            }
        }
        if (k % 9 == 4) c.plan[2].x = c.plan[1].x;  // a side upright in plan
        for (int m = 0; m < 6; ++m) {
            double b0 = unit(rng), b1 = unit(rng) * (1.0 - b0);
            if (m == 4) b1 = 0.0;                     // on a side
            if (m == 5) b0 = 1.0 - 1e-6 * unit(rng);  // near a corner
            double b2 = 1.0 - b0 - b1;
            if (k % 7 == 0 && m == 3) {  // a little outside
                b2 = -0.05;
                b0 = 1.0 - b1 - b2;
            }
            const double x = b0 * c.plan[0].x + b1 * c.plan[1].x + b2 * c.plan[2].x;
            const double y = b0 * c.plan[0].y + b1 * c.plan[1].y + b2 * c.plan[2].y;
            double got = 0.0;
            const bool lanes = plainSurfaceHeight(c.plan, c.z, c.normal, x, y, got);
            if (m < 4 && b2 >= 0.0) {
                ++inside;
                answeredInside += lanes ? 1 : 0;
            }
            if (!lanes) continue;
            const double want = setUpHeight(c, x, y);
            ASSERT_TRUE(sameBits(got, want))
                << "triangle " << k << " point " << m << ": " << got << " against " << want;
        }
    }
    EXPECT_GT(answeredInside, inside * 95 / 100);
}

// One triangle of distinct corner heights and tilted normals, taken in each
// of the six orders of its corners: each order directs its sides another
// way (every side's first corner in plan order), so the slopes across each
// side come from other sides' starts and ends. Each height is the set-up
// triangle's, bit for bit.
TEST(PlainSurface, EveryDirectionOfTheSidesGivesTheSetUpTrianglesBits) {
    if (!plainSurfaceLanes()) GTEST_SKIP() << "no AVX2 here: heights come from the set-up triangle";
    const Point2D plan[3] = {{0.0, 0.0}, {5.0, 1.0}, {2.0, 4.0}};
    const double z[3] = {1.5, 4.25, -2.0};
    const Point3D normal[3] = {{0.2, -0.1, 0.97}, {-0.3, 0.25, 0.9}, {0.05, 0.4, 0.91}};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const double points[3][2] = {{2.0, 1.5}, {3.1, 2.2}, {1.0, 0.9}};
    for (const auto& order : orders) {
        Corners c;
        for (int i = 0; i < 3; ++i) {
            c.plan[i] = plan[order[i]];
            c.z[i] = z[order[i]];
            c.normal[i] = normal[order[i]];
        }
        for (const auto& p : points) {
            double got = 0.0;
            ASSERT_TRUE(plainSurfaceHeight(c.plan, c.z, c.normal, p[0], p[1], got))
                << order[0] << order[1] << order[2];
            EXPECT_TRUE(sameBits(got, setUpHeight(c, p[0], p[1])))
                << order[0] << order[1] << order[2] << " at " << p[0] << ", " << p[1];
        }
    }
}

// The cases the set-up triangle settles with its careful form are declined,
// and the height is left as it was.
TEST(PlainSurface, CarefulCasesAreDeclined) {
    if (!plainSurfaceLanes()) GTEST_SKIP() << "no AVX2 here: heights come from the set-up triangle";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Corners plain{{{0.0, 0.0}, {4.0, 0.0}, {1.0, 3.0}},
                        {1.0, 2.0, 3.0},
                        {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
    Corners coinciding = plain;
    coinciding.plan[2] = coinciding.plan[1];
    Corners farCorner = plain;
    farCorner.plan[2] = Point2D{inf, 3.0};
    struct Case {
        const char* what;
        const Corners& corners;
        double x, y;
    };
    const Case cases[] = {
        {"on a corner", plain, 4.0, 0.0},
        {"x not a number", plain, nan, 1.0},
        {"y infinite", plain, 1.0, inf},
        {"two corners coincide", coinciding, 1.0, 0.0},
        {"a corner at infinity", farCorner, 1.0, 0.5},
        // From corner 0 along side 0's direction (-3, 3): the ray never meets it.
        {"ray parallel to its side", plain, -1.0, 1.0},
        // A level ray from corner 2 (y = 3) over the level side 2 (y = 0).
        {"level ray along a level side", plain, 3.0, 3.0},
    };
    for (const Case& c : cases) {
        double height = 12345.0;
        EXPECT_FALSE(plainSurfaceHeight(c.corners.plan, c.corners.z, c.corners.normal, c.x, c.y, height))
            << c.what;
        EXPECT_EQ(height, 12345.0) << c.what;
    }
    double height = 0.0;
    EXPECT_TRUE(plainSurfaceHeight(plain.plan, plain.z, plain.normal, 1.5, 1.0, height));
    EXPECT_TRUE(sameBits(height, setUpHeight(plain, 1.5, 1.0)));
}

}  // namespace
