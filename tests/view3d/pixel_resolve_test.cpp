// The last steps of a band: the resolve of the fragment lists into the pixel
// records and the shaded image, the edge colours, and the lines of the mesh
// and contour images between neighbouring pixels. A band of a few pixels is
// filled by hand (features, pixel records, fragments) and the images are
// read back.
#include "view3d/pixel_resolve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "database/document_record.h"
#include "desktop/backend.h"
#include "planview/drawing_primitives.h"
#include "platform/program_resources.h"
#include "support/plane_sink.h"
#include "view3d/render_state.h"
#include "view3d/scene_features.h"
#include "view3d/shaded_renderer.h"
#include "view3d/terrain_cell_pass.h"
#include "view3d/view_buffers.h"

namespace {

constexpr int kWhite = 0, kBlack = 1;

TEST(ContourBand, BandsCountFromMinusOneHundredMetresAndTheHighestElevationDoesNotOverflow) {
    struct Case {
        int elevation, interval, band;
    };
    const Case cases[] = {{0, 500, 20},    {-10000, 500, 0},           {-10001, 500, 0},
                          {499, 100, 104}, {INT32_MAX, 100, 21474936}, {INT32_MIN, 1000, -2147473}};
    for (const Case& c : cases) EXPECT_EQ(contourBandOf(c.elevation, c.interval), c.band) << c.elevation;
}

TEST(EdgeTint, TheEdgeGoes150StepsFromTheBaseLessThoseTaken) {
    ensureProgramResources();
    ASSERT_TRUE(loadPaletteTable());
    struct Case {
        int colour;
        std::uint8_t pixel, expected;  // grey levels
    } cases[] = {
        // A dark feature over mid grey: the base is the pixel, no step
        // taken, 150 bright steps of 0.508: 128 + 76.2.
        {kBlack, 128, 204},
        // A light feature over a dark pixel starts at the pixel.
        {kWhite, 100, 176},
        // A dark feature over a dark pixel: 152 dark steps taken, so two
        // dark steps of 0.512 below the base 128.
        {kBlack, 50, 127},
        // Colours beyond the first hundred give black edges.
        {100, 128, 0},
        {-1, 128, 0},
    };
    for (const Case& c : cases) {
        const std::uint8_t pixel[3] = {c.pixel, c.pixel, c.pixel};
        std::uint8_t out[3] = {7, 7, 7};
        edgeTint(c.colour, pixel, out);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], c.expected) << c.colour << " over " << int(c.pixel);
    }
}

// A band of kWidth x 2 pixels rendered for a sink (so the images hold the
// band and no masks are involved), with a terrain feature per cell.
class BandTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 6;
    static constexpr int kRows = 2;
    static constexpr int kBackground = 0;
    static constexpr int kModelColour = 5;

    void SetUp() override {
        ensureProgramResources();
        ASSERT_TRUE(loadPaletteTable());
        ASSERT_TRUE(desktop::startDesktop(desktop::BackendKind::headless, {640, 480}));
        doc_ = new DocumentRecord;
        currentDocument = doc_;
        documentPaper(doc_)->view3D = kBackground;
        doc_->siteModelMode = kModelColour;
        doc_->settings.contourStep = 1.0;
        RenderState& s = renderState;
        s.sink = &sink_;
        s.viewWidth = kWidth;
        s.viewHeight = kRows;
        s.bandTop = s.rasterTop = 0;
        s.bandBottom = s.rasterEnd = kRows;
        s.complexity = 16;
        s.progressTotal = 16;
        s.progressBase = 0;
        s.progressStep = 1;
        mesh_.create(kWidth, kRows, 8);
        contour_.create(kWidth, kRows, 8);
        shaded_.create(kWidth, kRows, 32);
        s.meshTarget = &mesh_;
        s.contourTarget = &contour_;
        s.shadedTarget = &shaded_;
        s.backgroundRGB[0] = s.backgroundRGB[1] = s.backgroundRGB[2] = 255;
        fillRenderTargetsWithBackground();
        allocBandBuffers(kWidth, kRows);
        pixels_ = renderState.band.pixels();
        ASSERT_NE(pixels_, nullptr);
        terrainSkirtFeature = -1;
    }
    void TearDown() override {
        freeBandBuffers();
        RenderState& s = renderState;
        s.sink = nullptr;
        s.meshTarget = s.contourTarget = s.shadedTarget = nullptr;
        mesh_.destroy();
        contour_.destroy();
        shaded_.destroy();
        releaseDocumentPaper(doc_);
        currentDocument = nullptr;
        delete doc_;
        desktop::stopDesktop();
    }

    PixelRecord& pixel(int x, int y) { return pixels_[x + y * kWidth]; }
    // Gives both rows of columns [from, to) the reference and the elevation
    // (hundredths).
    void paint(int from, int to, std::int32_t ref, std::int32_t elevation) {
        for (int y = 0; y < kRows; ++y)
            for (int x = from; x < to; ++x) pixel(x, y) = PixelRecord{1200000000, elevation, ref};
    }
    static std::uint8_t index(const DibBitmap& b, int x, int y) {
        return static_cast<const std::uint8_t*>(b.bits)[(b.height - 1 - y) * b.stride + x];
    }
    // The columns of row 0 of an 8-bit image that hold the line colour.
    static std::vector<int> lineColumns(const DibBitmap& b) {
        std::vector<int> columns;
        for (int x = 0; x < kWidth; ++x)
            if (index(b, x, 0) == kModelColour) columns.push_back(x);
        return columns;
    }
    std::vector<int> tintedColumns() {
        std::vector<int> columns;
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t rgb[3];
            EXPECT_TRUE(targetRgbAt(&shaded_, x, 0, rgb));
            if (rgb[0] != 255 || rgb[1] != 255 || rgb[2] != 255) columns.push_back(x);
        }
        return columns;
    }

    DocumentRecord* doc_ = nullptr;
    PixelRecord* pixels_ = nullptr;
    PlaneSink sink_;
    DibBitmap mesh_, contour_, shaded_;
};

TEST_F(BandTest, NeighbouringTerrainCellsGiveAMeshLineOnTheLargerReferenceOnly) {
    const int cellA = addSceneFeature(kSceneTerrainKind, 0, kModelColour, 0);
    const int cellB = addSceneFeature(kSceneTerrainKind, 1, kModelColour, 0);
    renderState.features.firstOwnFeature = 0;
    paint(0, 3, cellA, 500);
    paint(3, kWidth, cellB, 500);
    ASSERT_EQ(renderEdgesAndColour(kLineModeTintOutlines, true), 1);
    EXPECT_EQ(lineColumns(mesh_), (std::vector<int>{3})) << "on the pixel of the larger reference";
    EXPECT_TRUE(lineColumns(contour_).empty());
    EXPECT_TRUE(tintedColumns().empty());
}

TEST_F(BandTest, AFeatureOutlineAgainstTheTerrainIsAMeshAndContourLineAndATintedEdge) {
    const int top = addSceneFeature(25, 0, kBlack, 0);
    const int cell = addSceneFeature(kSceneTerrainKind, 0, kModelColour, 0);
    renderState.features.firstOwnFeature = 1;
    paint(0, 2, cell, 500);
    paint(2, kWidth, top, 500);
    ASSERT_EQ(renderEdgesAndColour(kLineModeTintOutlines, true), 1);
    // The terrain cell (index 1) is the larger reference: the line lies on
    // its side of the outline.
    EXPECT_EQ(lineColumns(mesh_), (std::vector<int>{1}));
    EXPECT_EQ(lineColumns(contour_), (std::vector<int>{1}));
    EXPECT_EQ(tintedColumns(), (std::vector<int>{1}));
}

TEST_F(BandTest, AContourLineGoesOnThePixelOfTheHigherBand) {
    const int cell = addSceneFeature(kSceneTerrainKind, 0, kModelColour, 0);
    paint(0, 3, cell, 499);  // 4.99: band (499 + 10000) / 100 = 104
    paint(3, kWidth, cell, 501);
    ASSERT_EQ(renderEdgesAndColour(kLineModeTintOutlines, true), 1);
    EXPECT_EQ(lineColumns(contour_), (std::vector<int>{3}));
    EXPECT_TRUE(lineColumns(mesh_).empty()) << "one cell: no mesh line";
}

TEST_F(BandTest, TheLastColumnIsNeverCompared) {
    const int cellA = addSceneFeature(kSceneTerrainKind, 0, kModelColour, 0);
    const int cellB = addSceneFeature(kSceneTerrainKind, 1, kModelColour, 0);
    paint(0, kWidth - 1, cellA, 500);
    paint(kWidth - 1, kWidth, cellB, 700);
    ASSERT_EQ(renderEdgesAndColour(kLineModeTintOutlines, true), 1);
    EXPECT_TRUE(lineColumns(mesh_).empty());
    EXPECT_TRUE(lineColumns(contour_).empty());
}

TEST_F(BandTest, AColourIndexOf100OrMoreGivesBlackEdges) {
    const int top = addSceneFeature(25, 0, 120, 0);
    renderState.features.firstOwnFeature = 1;
    paint(0, 3, -1, kEmptyPixelWord);
    paint(3, kWidth, top, 500);
    ASSERT_EQ(renderEdgesAndColour(kLineModeTintOutlines, true), 1);
    ASSERT_EQ(tintedColumns(), (std::vector<int>{3}));
    std::uint8_t rgb[3];
    ASSERT_TRUE(targetRgbAt(&shaded_, 3, 0, rgb));
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
}

TEST_F(BandTest, TwoWallsOfOneStraightEdgeHaveNoLineBetweenThem) {
    const int plateau = addSceneFeature(25, 0, 3, 0);
    const int block = addSceneFeature(24, 0, 3, 0);
    for (int f : {plateau, block}) {
        SceneFeature& feature = sceneFeature(f);
        // A straight edge split at (5, 0), then a corner at (10, 0).
        const Point3D points[4] = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}};
        feature.points = newHandle(sizeof points);
        feature.pointCount = 4;
        for (int i = 0; i < 4; ++i) handleData<Point3D>(feature.points)[i] = points[i];
    }
    auto wall = [](int f, int face) { return makeFeatureRef(f, face); };
    struct Case {
        std::int32_t a, b;
        int side;
    } cases[] = {
        {wall(plateau, 1), wall(plateau, 2), 0},  // collinear within 1e-8
        {wall(plateau, 2), wall(plateau, 1), 0},  // the cached pair, asked the other way round
        {wall(plateau, 2), wall(plateau, 3), 8},  // the corner
        {wall(plateau, 3), wall(plateau, 2), 1},
        {wall(block, 1), wall(block, 2), 8},  // block models always show their walls
        {plateau, plateau, 0},
        {plateau, -1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(featureEdgeSide(c.a, c.b), c.side) << c.a << " " << c.b;
}

TEST_F(BandTest, TheResolveTakesTheNearerOfTheFragmentAndTheSurface) {
    const int top = addSceneFeature(25, 0, kBlack, 0);
    const int cell = addSceneFeature(kSceneTerrainKind, 0, kModelColour, 0);
    renderState.features.firstOwnFeature = 1;
    // Column 0: the plateau's top in front of the terrain; column 1: behind
    // it; column 2: nothing at all.
    pixel(0, 0) = PixelRecord{1500000000, 300, cell};
    pixel(1, 0) = PixelRecord{1100000000, 300, cell};
    pixel(2, 0) = PixelRecord{kEmptyPixelWord, kEmptyPixelWord, kEmptyPixelWord};
    // Each of the two lists holds the opaque top alone.
    for (int x : {0, 1}) {
        FragmentStore& store = renderState.band.store;
        const std::int32_t f = store.allocate();
        store.at(f) = Fragment{-1200000000, 150, 0, makeFeatureRef(top, 0), -1};
        renderState.band.heads()[x] = f;
    }
    resolvePixels();
    EXPECT_EQ(pixel(0, 0).featureRef, top);
    EXPECT_EQ(pixel(0, 0).depth, 1200000000);
    EXPECT_EQ(pixel(0, 0).elevation, kEmptyPixelWord) << "to be derived from the depth";
    EXPECT_EQ(pixel(1, 0).featureRef, cell);
    EXPECT_EQ(pixel(2, 0).featureRef, -1);
    std::uint8_t rgb[3];
    ASSERT_TRUE(targetRgbAt(&shaded_, 0, 0, rgb));
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0) << "entry 150 of black's ramp";
    ASSERT_TRUE(targetRgbAt(&shaded_, 1, 0, rgb));
    EXPECT_EQ(rgb[0], 255) << "the surface in front keeps its pixel";
}

}  // namespace
