#include "terrain/point_thinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

ThinningGrid grid100(int nx = 51, int ny = 51) { return {0.0, 0.0, 100.0, 100.0, nx, ny}; }

// The thinning as the plain scan states it: every point compared with each
// point kept before it in its block.
std::vector<Point3D> plainScan(const std::vector<Point3D>& points, const ThinningGrid& g) {
    const double dx = (g.xmax - g.xmin) / (g.nx - 1) + 1e-8;
    const double dy = (g.ymax - g.ymin) / (g.ny - 1) + 1e-8;
    const double w = (g.xmax - g.xmin) + 2 * dx, h = (g.ymax - g.ymin) + 2 * dy;
    const double spacing = 0.66 * std::sqrt(2 * (w / g.nx) * (w / g.nx));
    std::vector<Point3D> blocks[9];
    for (const Point3D& p : points) {
        int found = -1;
        for (int r = 0; r < 3 && found < 0; ++r)
            for (int c = 0; c < 3 && found < 0; ++c) {
                const double x0 = g.xmin - dx + c * (w * 0.3333333333333333);
                const double x1 = g.xmin - dx + (c + 1) * (w * 0.3333333333333333);
                const double y0 = g.ymin - dy + r * (h * 0.3333333333333333);
                const double y1 = g.ymin - dy + (r + 1) * (h * 0.3333333333333333);
                if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) found = 3 * r + c;
            }
        if (found < 0) continue;
        bool far = true;
        for (const Point3D& q : blocks[found]) far = far && !pointsWithinSpacing(p, q, spacing);
        if (far) blocks[found].push_back(p);
    }
    std::vector<Point3D> out;
    for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// n points on a regular lattice 0.1 m apart (all far closer than the
// spacing), so thinning keeps few of them.
std::vector<Point3D> denseLattice(int n) {
    std::vector<Point3D> p;
    for (int i = 0; i < n; ++i) p.push_back({50.0 + 0.1 * (i % 40), 50.0 + 0.1 * (i / 40), 0.0});
    return p;
}

}  // namespace

TEST(PointThinning, ThousandPointsStayAndOneMoreIsThinned) {
    double spacing = -1.0;
    std::vector<Point3D> p = denseLattice(1000);
    EXPECT_EQ(thinPointList(p, grid100(), spacing), 1000);
    EXPECT_EQ(p.size(), 1000u);
    EXPECT_EQ(spacing, -1.0);  // no run, no spacing
    p = denseLattice(1001);
    const int n = thinPointList(p, grid100(), spacing);
    EXPECT_LT(n, 1001);
    EXPECT_EQ(static_cast<int>(p.size()), n);
    EXPECT_GT(n, 0);
}

TEST(PointThinning, SpacingOfTheWidenedExtent) {
    EXPECT_NEAR(thinningSpacingFor(grid100()), 1.903365, 1e-6);
    EXPECT_EQ(thinningSpacingFor(grid100(1, 51)), 0.0);
}

TEST(PointThinning, GridOfOneNodeThinsNothing) {
    for (const ThinningGrid& g : {grid100(1, 51), grid100(51, 1), grid100(0, 0)}) {
        std::vector<Point3D> p = denseLattice(1500);
        double spacing = 0.0;
        EXPECT_EQ(thinPointList(p, g, spacing), 1500);
        EXPECT_EQ(p.size(), 1500u);
    }
}

TEST(PointThinning, HeightDifferenceKeepsPointsAtOnePlanPosition) {
    std::vector<Point3D> p = denseLattice(1001);
    p.push_back({10.0, 10.0, 0.0});
    p.push_back({10.0, 10.0, 2.0});  // 2 m above: farther than 1.903365
    p.push_back({10.0, 10.0, 1.0});  // 1 m: within the spacing of both
    double spacing = 0.0;
    thinPointList(p, grid100(), spacing);
    int atPlace = 0;
    for (const Point3D& q : p) atPlace += q.x == 10.0 && q.y == 10.0;
    EXPECT_EQ(atPlace, 2);
}

TEST(PointThinning, BorderPointIsTestedInTheLowerBlockOnlyAndBlocksComeInOrder) {
    const ThinningGrid g = grid100();
    const double dx = 100.0 / 50 + 1e-8;
    const double border = -dx + (100.0 + 2 * dx) * 0.3333333333333333;  // between blocks 0 and 1
    std::vector<Point3D> p = denseLattice(1001);                        // blocks 4 (centre)
    p.push_back({border + 0.5, 5.0, 0.0});                              // block 1, first
    p.push_back({border, 5.0, 0.0});                                    // on the border: block 0
    p.push_back({5.0, 5.0, 0.0});                                       // block 0
    double spacing = 0.0;
    thinPointList(p, g, spacing);
    // The border point is within the spacing of the block-1 point but is
    // compared with block 0 only, so both stay; block 0 comes first.
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[0].x, border);
    EXPECT_EQ(p[1].x, 5.0);
    EXPECT_EQ(p[2].x, border + 0.5);
}

TEST(PointThinning, EqualsThePlainScanOnRandomPoints) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> xy(-3.0, 103.0), z(0.0, 4.0);
    std::vector<Point3D> p;
    for (int i = 0; i < 20000; ++i) p.push_back({xy(random), xy(random), z(random)});
    const ThinningGrid g = grid100(40, 33);
    const std::vector<Point3D> expected = plainScan(p, g);
    double spacing = 0.0;
    thinPointList(p, g, spacing);
    ASSERT_EQ(p.size(), expected.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].x, expected[i].x) << i;
        EXPECT_EQ(p[i].y, expected[i].y) << i;
        EXPECT_EQ(p[i].z, expected[i].z) << i;
    }
    EXPECT_LT(p.size(), 20000u);
}
