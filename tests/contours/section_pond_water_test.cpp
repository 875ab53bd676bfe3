// Pond water in sections: the runs of pond samples along the line, the
// regions the terrain of the drawing closes, their hidden water lines and
// their seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "contour_test_support.h"
#include "contours/section_pond_water.h"

namespace {

using Profile = std::vector<std::pair<double, double>>;  // (t, z) corners of the terrain

// A diagram at origin (0, 0), scale 1, no distortion, holding the terrain
// as straight lines through the corners.
SectionDiagram terrainDiagram(const Profile& corners, double scale = 1.0, Point2D origin = {0.0, 0.0}) {
    SectionDiagram d(origin.x, origin.y, scale, 1.0, 3);
    for (std::size_t i = 1; i < corners.size(); ++i)
        d.addLine(corners[i - 1].first, corners[i - 1].second, corners[i].first, corners[i].second);
    return d;
}

// Pond level w for plan x strictly between lo and hi on a line along x.
PondLevelQuery pondBetween(double lo, double hi, double w) {
    return [=](Point2D p) { return p.x > lo && p.x < hi ? w : kNoPondLevel; };
}

std::vector<LineItem> waterLines(const SectionDiagram& d) {
    std::vector<LineItem> out;
    for (const LineItem& l : d.lines())
        if (l.props.flags & ItemFlag::HiddenItem) out.push_back(l);
    return out;
}

void expectLine(const LineItem& l, double x1, double y1, double x2, double y2, double tol = 1e-6) {
    EXPECT_NEAR(l.start.x, x1, tol);
    EXPECT_NEAR(l.start.y, y1, tol);
    EXPECT_NEAR(l.end.x, x2, tol);
    EXPECT_NEAR(l.end.y, y2, tol);
}

// The water of the V valley at 6: one seed at (50, 3) and the surface
// between t = 20 and t = 80.
void expectValleyPond(const SectionDiagram& d, const std::vector<Point2D>& seeds, double tol) {
    ASSERT_EQ(seeds.size(), 1u);
    EXPECT_NEAR(seeds[0].x, 50.0, tol);
    EXPECT_NEAR(seeds[0].y, 3.0, tol);
    const auto water = waterLines(d);
    ASSERT_EQ(water.size(), 1u);
    expectLine(water[0], 20, 6, 80, 6);
    EXPECT_EQ(water[0].props.colour, kSectionWaterPen);
}

class SectionPondWaterTest : public contour_test::ContourDocumentTest {};

TEST_F(SectionPondWaterTest, NoPondAddsNothing) {
    SectionDiagram d = terrainDiagram({{0, 10}, {50, 0}, {100, 10}});
    const auto seeds = addPondWater(d, {0, 0}, {100, 0}, -5.0, 25, pondBetween(0, 0, 0));
    EXPECT_TRUE(seeds.empty());
    EXPECT_EQ(d.lines().size(), 2u);
}

TEST_F(SectionPondWaterTest, ValleyPondGetsSurfaceBetweenItsShoresAndOneSeed) {
    // The water at 6 stands between t = 20 and t = 80 in the V valley.
    SectionDiagram d = terrainDiagram({{0, 10}, {50, 0}, {100, 10}});
    const auto seeds = addPondWater(d, {0, 0}, {100, 0}, -5.0, 25, pondBetween(20, 80, 6));
    expectValleyPond(d, seeds, 1e-9);
    EXPECT_EQ(kSectionWaterPen, 7);
}

// Only a span of the line is walked, at the span's own sample spacing: the
// pond comes out as on the whole line, and nothing is asked outside it.
TEST_F(SectionPondWaterTest, ASpanOfTheLineFindsThePondsInIt) {
    // The line runs from x = -1e6 to 1e6; its drawing starts at x = -1e6.
    SectionDiagram d = terrainDiagram({{0, 10}, {1e6, 10}, {1e6 + 50, 0}, {1e6 + 100, 10}, {2e6, 10}}, 1.0,
                                      {-1e6, 0.0});
    double lowest = 1e300, highest = -1e300;
    int asked = 0;
    const PondLevelQuery pond = pondBetween(20, 80, 6);
    const auto seeds = addPondWater(
        d, {-1e6, 0}, {1e6, 0}, -5.0, 25,
        [&](Point2D p) {
            lowest = std::min(lowest, p.x);
            highest = std::max(highest, p.x);
            ++asked;
            return pond(p);
        },
        1e6, 1e6 + 100);
    EXPECT_EQ(asked, 101);
    EXPECT_NEAR(lowest, 0.0, 1e-6);
    EXPECT_NEAR(highest, 100.0, 1e-6);
    expectValleyPond(d, seeds, 1e-6);
}

TEST_F(SectionPondWaterTest, LevelsAtOrBelowTheLowestElevationAreNoPonds) {
    SectionDiagram d = terrainDiagram({{0, 10}, {50, 0}, {100, 10}});
    EXPECT_TRUE(addPondWater(d, {0, 0}, {100, 0}, 6.0, 25, pondBetween(20, 80, 6)).empty());
    EXPECT_TRUE(waterLines(d).empty());
}

TEST_F(SectionPondWaterTest, DrawingMappingPlacesTheWater) {
    // Origin (100, 200), half scale: t maps to 100 + t / 2, z to 200 + z / 2.
    SectionDiagram d = terrainDiagram({{0, 10}, {50, 0}, {100, 10}}, 0.5, {100, 200});
    const auto seeds = addPondWater(d, {10, 10}, {10, 110}, -5.0, 25, [](Point2D p) {
        return p.y - 10 > 20 && p.y - 10 < 80 ? 6.0 : kNoPondLevel;
    });
    ASSERT_EQ(seeds.size(), 1u);
    EXPECT_NEAR(seeds[0].x, 125.0, 1e-9);
    EXPECT_NEAR(seeds[0].y, 201.5, 1e-9);
    const auto water = waterLines(d);
    ASSERT_EQ(water.size(), 1u);
    expectLine(water[0], 110, 203, 140, 203);
}

TEST_F(SectionPondWaterTest, PondMetOnlyAtTheLastSampleAddsNothing) {
    SectionDiagram d = terrainDiagram({{0, 10}, {50, 0}, {100, 10}});
    const auto seeds = addPondWater(d, {0, 0}, {100, 0}, -5.0, 25, pondBetween(99.5, 200, 12));
    EXPECT_TRUE(seeds.empty());
    EXPECT_TRUE(waterLines(d).empty());
}

TEST_F(SectionPondWaterTest, PondAtTheLineStartIsClosedByAWallThere) {
    // Terrain rising from 1 to 11; water at 4 from the start to t = 30.
    SectionDiagram d = terrainDiagram({{0, 1}, {100, 11}});
    d.addLine(0, 0, 100, 0);
    const auto seeds = addPondWater(d, {0, 0}, {100, 0}, -5.0, 25, pondBetween(-1, 30, 4));
    ASSERT_EQ(seeds.size(), 1u);
    const auto water = waterLines(d);
    ASSERT_EQ(water.size(), 2u);
    expectLine(water[0], 0, 4, 30, 4);
    expectLine(water[1], 0, 4, 0, 1);
    EXPECT_GT(seeds[0].x, 0.0);
    EXPECT_LT(seeds[0].x, 30.0);
    EXPECT_LT(seeds[0].y, 4.0);
}

TEST_F(SectionPondWaterTest, PondOverTheWholeLineGetsWallsAtBothEnds) {
    SectionDiagram d = terrainDiagram({{0, 3}, {50, 0}, {100, 3}});
    const auto seeds = addPondWater(d, {0, 0}, {100, 0}, -5.0, 25, pondBetween(-1, 101, 5));
    ASSERT_EQ(seeds.size(), 1u);
    EXPECT_NEAR(seeds[0].x, 50.0, 1e-9);
    EXPECT_NEAR(seeds[0].y, 2.5, 1e-9);
    const auto water = waterLines(d);
    ASSERT_EQ(water.size(), 3u);
    expectLine(water[0], 0, 5, 100, 5);
    expectLine(water[1], 0, 5, 0, 3);
    expectLine(water[2], 100, 5, 100, 3);
}

TEST_F(SectionPondWaterTest, WaterTheTerrainCannotHoldIsLoweredUntilItCloses) {
    // The right bank only reaches 4 inside the run: the level 6 is lowered
    // by 2 % of the depth over the probe (0.12) until the bank holds it.
    SectionDiagram d = terrainDiagram({{0, 10}, {50, 0}, {100, 4}});
    const auto seeds = addPondWater(d, {0, 0}, {100, 0}, -5.0, 25, pondBetween(20, 80, 6));
    ASSERT_EQ(seeds.size(), 1u);
    const auto water = waterLines(d);
    ASSERT_EQ(water.size(), 1u);
    const double y = 6.0 - 28 * 0.12;
    expectLine(water[0], 50 - 5 * y, y, 50 + 12.5 * y, y, 1e-6);
    EXPECT_NEAR(seeds[0].x, 50.0, 1e-9);
    EXPECT_NEAR(seeds[0].y, y / 2, 1e-6);
}

TEST_F(SectionPondWaterTest, WaterThatNeverClosesAddsNothing) {
    // The terrain falls away on the right: no level above the probe's
    // ground closes the region.
    SectionDiagram d = terrainDiagram({{0, 10}, {50, 2}, {100, -8}});
    const auto seeds = addPondWater(d, {0, 0}, {100, 0}, -50.0, 25, pondBetween(20, 80, 6));
    EXPECT_TRUE(seeds.empty());
    EXPECT_TRUE(waterLines(d).empty());
}

TEST_F(SectionPondWaterTest, TwoBasinsUnderOneLevelGiveTwoSeeds) {
    // A crest at 8 between two basins, one pond of level 6 over both in
    // plan: the second basin comes from the recursion past the crest.
    SectionDiagram d = terrainDiagram({{0, 10}, {25, 0}, {50, 8}, {75, 0}, {100, 10}});
    const auto seeds = addPondWater(d, {0, 0}, {100, 0}, -5.0, 25, pondBetween(10, 90, 6));
    ASSERT_EQ(seeds.size(), 2u);
    EXPECT_LT(seeds[0].x, 43.75);
    EXPECT_GT(seeds[1].x, 56.25);
    const auto water = waterLines(d);
    ASSERT_EQ(water.size(), 2u);
    expectLine(water[0], 10, 6, 43.75, 6);
    expectLine(water[1], 56.25, 6, 90, 6);
}

TEST_F(SectionPondWaterTest, ManyBasinsUnderOneLevelEachGetTheirSeed) {
    // Ten flat basins of uneven widths between narrow crests above the
    // water: the recursion walks through all of them, every range shorter
    // than the one before, and ends.
    const double crests[] = {0, 7, 19, 26, 41, 50, 63, 71, 84, 92, 100};
    Profile basins;
    for (int k = 0; k < 10; ++k) {
        basins.push_back({crests[k], 10.0});
        basins.push_back({crests[k] + 0.1, 0.0});
        basins.push_back({crests[k + 1] - 0.1, 0.0});
    }
    basins.push_back({100.0, 10.0});
    SectionDiagram d = terrainDiagram(basins);
    const auto seeds = addPondWater(d, {0, 0}, {100, 0}, -5.0, 25, pondBetween(-1, 101, 5));
    ASSERT_EQ(seeds.size(), 10u);
    std::vector<double> xs;
    for (const Point2D& s : seeds) xs.push_back(s.x);
    std::sort(xs.begin(), xs.end());
    for (int k = 0; k < 10; ++k) {
        EXPECT_GT(xs[k], crests[k]) << k;
        EXPECT_LT(xs[k], crests[k + 1]) << k;
    }
    const auto water = waterLines(d);
    ASSERT_EQ(water.size(), 10u);
    for (const LineItem& l : water) EXPECT_EQ(l.start.y, 5.0);
}

TEST_F(SectionPondWaterTest, TraceOverAnEmptyRangeAddsNothing) {
    SectionDiagram d = terrainDiagram({{0, 10}, {50, 0}, {100, 10}});
    std::vector<Point2D> seeds;
    traceWaterRegion(d, seeds, 60, 40, 6, 100, false, false);
    EXPECT_TRUE(seeds.empty());
}

}  // namespace
