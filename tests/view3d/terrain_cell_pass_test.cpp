// The terrain cell pass on small grids seen through a sink whose mapping is
// known: which pixels the cells and the skirt take, and that cutting the
// image into bands changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "view3d/band_fixture.h"
#include "view3d/feature_passes.h"
#include "view3d/terrain_cell_pass.h"
#include "view3d/view_buffers.h"

namespace {

class TerrainCellPassTest : public BandTest {
protected:
    // The volume stage before the terrain, as the renderer runs it: with no
    // feature shown only the site boundary's volume, which opens the site's
    // pixels to the terrain.
    void openSite() { ASSERT_EQ(renderFeatureVolumes(), 1); }
};

TEST_F(TerrainCellPassTest, AFlatCellSeenFromAboveTakesExactlyThePixelsItCovers) {
    addSite(10.0, 2, 2, [](double, double) { return 0.0; });
    beginBand(kTopView, 16, 16, 1.0, 81.0);  // tilt 81: the viewer straight above
    DibBitmap shaded;
    ASSERT_TRUE(shaded.create(16, 16, 32));
    shaded.fill(0x123456);
    renderState.shadedTarget = &shaded;
    // A light so far away that it falls on every point from one direction,
    // at a height whose sine is 120.5 / 300: the ramp entry of that light
    // factor everywhere.
    const double sine = 120.5 / 300.0;
    renderState.view.lightPosition = {5.0 + 1e9 * std::sqrt(1.0 - sine * sine), 5.0, 1e9 * sine};
    openSite();
    ASSERT_EQ(sceneFeatureCount(), 1);  // the boundary volume
    ASSERT_EQ(renderTerrainCells(), 1);
    // Skirt first, then the one cell.
    ASSERT_EQ(sceneFeatureCount(), 3);
    EXPECT_EQ(terrainSkirtFeature, 1);
    EXPECT_EQ(sceneFeature(2).kind, kSceneTerrainKind);
    EXPECT_EQ(sceneFeature(2).itemIndex, 0);
    EXPECT_EQ(sceneFeature(2).colour, getModelColour());
    EXPECT_EQ(sceneFeature(1).itemIndex, -1);
    const std::uint8_t* entry = featureRampEntry(2, lightIntensity(sine));
    // The site spans the pixels 0.3 to 10.3 both ways: columns and rows 1
    // to 10.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const PixelRecord& p = pixel(x, y);
            const std::uint8_t* bgr = shaded.rowBits(y) + 4 * x;
            if (x >= 1 && x <= 10 && y >= 1 && y <= 10) {
                ASSERT_NE(p.depth, kEmptyPixelWord) << x << "," << y;
                EXPECT_EQ(p.elevation, 0) << x << "," << y;
                EXPECT_EQ(p.featureRef, 2) << x << "," << y;
                EXPECT_EQ(bgr[0], entry[2]) << x << "," << y;
                EXPECT_EQ(bgr[1], entry[1]) << x << "," << y;
                EXPECT_EQ(bgr[2], entry[0]) << x << "," << y;
            } else {
                EXPECT_EQ(p.depth, kEmptyPixelWord) << x << "," << y;
                EXPECT_EQ(bgr[0] | bgr[1] << 8 | bgr[2] << 16, 0x123456) << x << "," << y;
            }
        }
    // Pixel (3, 4) is the world point (2.7, 6.3, 0).
    const PixelPoint q = projectToPixel(Point3D{2.7, 6.3, 0.0});
    EXPECT_NEAR(q.x, 3.0, 1e-12);
    EXPECT_NEAR(q.y, 4.0, 1e-12);
    EXPECT_EQ(pixel(3, 4).depth, static_cast<std::int32_t>(q.depth + 0.5));
    // The group counter moved on for the passes after the terrain.
    EXPECT_EQ(renderState.band.surfaceGroup, 2);
    renderState.shadedTarget = nullptr;
    shaded.destroy();
}

TEST_F(TerrainCellPassTest, ASlopedCellIsShadedByItsHeights) {
    // z rises with x: the pixel's elevation follows it.
    addSite(10.0, 3, 3, [](double x, double) { return 0.4 * x; });
    beginBand(kTopView, 12, 12, 1.0, 81.0);
    openSite();
    ASSERT_EQ(renderTerrainCells(), 1);
    for (int x = 1; x <= 10; ++x) EXPECT_NEAR(pixel(x, 5).elevation, 40 * (x - kPixelOffset), 1) << x;
}

TEST_F(TerrainCellPassTest, WithoutAGridOrASiteThePassFails) {
    beginBand(kTopView, 8, 8, 1.0, 81.0);
    EXPECT_EQ(renderTerrainCells(), 0);  // no site at all
    EXPECT_EQ(sceneFeatureCount(), 0);
    addSite(10.0, 2, 2, [](double, double) { return 0.0; });
    BoundaryItem* b = documentBoundary();
    b->gridBColumns = 1;  // a grid needs two points along each side
    EXPECT_EQ(renderTerrainCells(), 0);
    b->gridBColumns = 2;
    setHandleSize(b->gridBData, 8);  // a Handle too small for the counts
    EXPECT_EQ(renderTerrainCells(), 0);
    EXPECT_EQ(sceneFeatureCount(), 0);
}

TEST_F(TerrainCellPassTest, TheFrontSkirtShowsBelowTheFrontEdge) {
    // A site rising to the right, its boundary a little outside the grid;
    // seen from the front the skirt under y = 0 (from the terrain down to
    // the base, 2 at the site's lowest point) shows below the terrain's
    // front edge.
    addSite(
        10.0, 2, 2, [](double x, double) { return 2.0 + 0.5 * x; }, 0.5);
    beginBand(kFrontView, 24, 34, 2.0, 36.0);
    openSite();
    ASSERT_EQ(renderTerrainCells(), 1);
    // Column 14 (x = 6.85): from the top down first the cell, then the
    // skirt, down to the projection of its foot.
    int firstSkirt = -1, lastSkirt = -1, lastCell = -1;
    for (int y = 0; y < 34; ++y) {
        const std::int32_t ref = pixel(14, y).featureRef;
        if (ref == 2) lastCell = y;
        if (ref == terrainSkirtFeature) {
            if (firstSkirt < 0) firstSkirt = y;
            lastSkirt = y;
        }
    }
    ASSERT_GE(lastCell, 0);
    ASSERT_GE(firstSkirt, 0);
    EXPECT_EQ(firstSkirt, lastCell + 1);
    const PixelPoint edge = projectToPixel(Point3D{6.85, 0.0, 2.0 + 0.5 * 6.85});
    const PixelPoint foot = projectToPixel(Point3D{6.85, 0.0, renderState.view.sceneBox[2]});
    EXPECT_EQ(firstSkirt, static_cast<int>(std::ceil(edge.y)));
    EXPECT_EQ(lastSkirt, static_cast<int>(std::floor(foot.y)));
}

TEST_F(TerrainCellPassTest, BandsGiveTheSameImageAsOneBand) {
    // A wavy 9 x 9 grid seen from the front, once whole and once in bands
    // of 5 rows: the cells skipped outside a band must not lose a pixel.
    addSite(16.0, 9, 9, [](double x, double y) { return 1.5 * std::sin(x * 0.7) + 0.1 * y; });
    const int width = 24, height = 30;
    beginBand(kFrontView, width, height, 1.3, 36.0);
    openSite();
    ASSERT_EQ(renderTerrainCells(), 1);
    std::vector<PixelRecord> whole;
    std::vector<std::int32_t> wholeCells;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            whole.push_back(pixel(x, y));
            const std::int32_t ref = pixel(x, y).featureRef;
            wholeCells.push_back(ref >= 0 && ref != kEmptyPixelWord ? sceneFeature(ref).itemIndex : -2);
        }
    const int allCells = sceneFeatureCount() - 2;
    freeBandBuffers();

    int cellsMade = 0;
    for (int top = 0; top < height; top += 5) {
        const int bottom = std::min(height, top + 5);
        renderState.bandTop = top;
        renderState.bandBottom = bottom;
        renderState.rasterTop = top > 0 ? top - 1 : 0;
        renderState.rasterEnd = bottom < height ? bottom + 1 : height;
        const int rows = renderState.rasterEnd - renderState.rasterTop;
        allocBandBuffers(width, rows);
        openSite();
        ASSERT_EQ(renderTerrainCells(), 1);
        cellsMade += sceneFeatureCount() - 2;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width; ++x) {
                const PixelRecord& p = renderState.band.pixels()[x + (y - renderState.rasterTop) * width];
                const PixelRecord& w = whole[x + y * width];
                ASSERT_EQ(p.depth, w.depth) << x << "," << y;
                EXPECT_EQ(p.elevation, w.elevation) << x << "," << y;
                const std::int32_t cell = p.featureRef >= 0 && p.featureRef != kEmptyPixelWord
                                              ? sceneFeature(p.featureRef).itemIndex
                                              : -2;
                EXPECT_EQ(cell, wholeCells[x + y * width]) << x << "," << y;
            }
        freeBandBuffers();
    }
    // Each band made the features of its own cells only: fewer than a full
    // pass per band.
    EXPECT_LT(cellsMade, 6 * allCells);
}

TEST_F(TerrainCellPassTest, EscAtTheEndStillLeavesTheWholeTerrain) {
    addSite(10.0, 2, 2, [](double, double) { return 0.0; });
    beginBand(kTopView, 12, 12, 1.0, 81.0);
    openSite();
    postKey(desktop::VK_ESCAPE);
    EXPECT_EQ(renderTerrainCells(), 0);
    EXPECT_EQ(pixel(5, 5).featureRef, 2);
    postKey(desktop::VK_UP);
    EXPECT_EQ(renderTerrainCells(), 30);
}

}  // namespace
