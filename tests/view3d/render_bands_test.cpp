// The shaded renderer's bookkeeping: the scene complexity from the feature
// tables, the band height and count that follow from it, and the bands a
// sink asks for.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "database/document_fixture.h"
#include "view3d/render_state.h"
#include "view3d/shaded_renderer.h"

namespace {

using SceneComplexityTest = DocumentTest;

TEST_F(SceneComplexityTest, AnEmptySceneCounts16) { EXPECT_EQ(computeSceneComplexity(), 16); }

TEST_F(SceneComplexityTest, OneRoadWithSlopesCounts40) {
    RoadItem road = squareRoad(0, 0, 10, 1);
    road.makeSlopes = 1;
    append(doc_->roads, road);
    EXPECT_EQ(computeSceneComplexity(), 40);
}

// Only live features count, and plateaus only with their side slopes.
TEST_F(SceneComplexityTest, LiveRoadsPathsAndSlopedPlateausCount) {
    RoadItem flat = squareRoad(0, 0, 10, 1);
    append(doc_->roads, flat);
    RoadItem deleted = squareRoad(20, 0, 10, 2);
    deleted.makeSlopes = 1;
    deleted.header.state = -1;
    append(doc_->roads, deleted);
    PathItem path;
    path.header.kind = Kind::Path;
    initPathRecord(&path);
    append(doc_->paths, path);
    PlateauItem sloped = squarePlateau(0, 20, 10, 5, 3);
    sloped.makeSlopes = 1;
    append(doc_->plateaus, sloped);
    append(doc_->plateaus, squarePlateau(20, 20, 10, 5, 4));  // no slopes: not counted
    // c = (0 + (1 + 1 + 0) x 2 + 1) x 2 + 3 = 13, then 13 + 13 / 5 = 15.
    EXPECT_EQ(computeSceneComplexity(), 60);
}

TEST(RenderBands, RowsPerBandAndBandCount) {
    struct Case {
        int complexity, width, height;
        int rows, bands, lastTop;
    } cases[] = {
        {16, 800, 600, 198, 4, 594},   // (1 + 0.98039^0.8) x 100
        {100, 800, 600, 190, 4, 570},  // a busier scene: lower bands
        {16, 800, 198, 198, 1, 0},     // exactly one band
        {16, 800, 199, 198, 2, 198},   // one row more: a band of one row
        {16, 1600, 100, 99, 2, 99},
    };
    for (const Case& c : cases) {
        const int rows = rowsPerBandFor(c.complexity, c.width);
        EXPECT_EQ(rows, c.rows) << c.complexity << " " << c.width;
        const int bands = bandCountFor(c.height, rows);
        EXPECT_EQ(bands, c.bands);
        int top = 0, bottom = 0;
        bandRowsOf(bands - 1, rows, c.height, top, bottom);
        EXPECT_EQ(top, c.lastTop);
        EXPECT_EQ(bottom, c.height) << "the last band ends with the image";
    }
}

TEST(RenderBands, AViewWiderThanTwoBandsOfPixelsStillGetsRows) {
    // 80000 x 2 pixels per band: a wider image would get no rows at all.
    EXPECT_EQ(rowsPerBandFor(16, 200000), 1);
    EXPECT_EQ(bandCountFor(5, rowsPerBandFor(16, 200000)), 5);
    EXPECT_EQ(bandCountFor(0, 198), 0);
}

// A sink that wants the bands overlapping rows [from, to) and records what
// it was asked.
struct WindowSink : RenderSink {
    WindowSink(int from, int to) : from(from), to(to) {}
    bool isReady() override { return true; }
    bool getSize(int& w, int& h) override {
        w = 800;
        h = 600;
        return true;
    }
    bool wantsBand(int top, int bottom) override {
        asked.emplace_back(top, bottom);
        return top < to && from < bottom;
    }
    bool takeBand(DibBitmap*, const desktop::Rect*) override { return true; }
    int from, to;
    std::vector<std::pair<int, int>> asked;
};

TEST(RenderBands, ASinkCountsOnlyTheBandsItWants) {
    WindowSink sink(200, 400);
    renderState.sink = &sink;
    renderState.viewHeight = 600;
    EXPECT_EQ(countSinkBands(4, 198), 2);  // rows 198-395 and 396-593
    EXPECT_EQ(sink.asked, (std::vector<std::pair<int, int>>{{0, 198}, {198, 396}, {396, 594}, {594, 600}}))
        << "asked with the band loop's rows";
    renderState.sink = nullptr;
    EXPECT_EQ(countSinkBands(4, 198), 4) << "without a sink every band";
}

// The row a span of the shaded image is written to: only a 32-bit target at
// least as wide as the view has one; with a sink the target holds the band,
// whose first row is the image row bandTop.
TEST(RenderBands, AnRgbRowIsTheTargetRowOfTheImageRowOrNone) {
    struct Case {
        const char* name;
        bool hasTarget;
        int depth, width, viewWidth;
        bool withSink;
        int bandTop, imageRow;
        int targetRow;  // -1: no row
    };
    const Case cases[] = {
        {"a row of the whole image", true, 32, 8, 8, false, 0, 2, 2},
        {"a wider target", true, 32, 9, 8, false, 0, 3, 3},
        {"below the image", true, 32, 8, 8, false, 0, 4, -1},
        {"above the image", true, 32, 8, 8, false, 0, -1, -1},
        {"a target narrower than the view", true, 32, 8, 9, false, 0, 2, -1},
        {"an 8-bit target", true, 8, 8, 8, false, 0, 2, -1},
        {"no target", false, 32, 8, 8, false, 0, 2, -1},
        {"a row of the sink's band", true, 32, 8, 8, true, 10, 12, 2},
        {"the first row of the band", true, 32, 8, 8, true, 10, 10, 0},
        {"above the sink's band", true, 32, 8, 8, true, 10, 9, -1},
        {"below the sink's band", true, 32, 8, 8, true, 10, 14, -1},
    };
    WindowSink sink(0, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DibBitmap image;
        ASSERT_TRUE(image.create(c.width, 4, c.depth));
        renderState.viewWidth = c.viewWidth;
        renderState.sink = c.withSink ? &sink : nullptr;
        renderState.bandTop = c.bandTop;
        const std::uint8_t* expected = c.targetRow < 0 ? nullptr : image.rowBits(c.targetRow);
        if (c.targetRow >= 0) {
            EXPECT_NE(expected, nullptr);
        }
        EXPECT_EQ(targetRgbRow(c.hasTarget ? &image : nullptr, c.imageRow), expected);
        image.destroy();
    }
    renderState.sink = nullptr;
    renderState.viewWidth = 0;
    renderState.bandTop = 0;
}

}  // namespace
