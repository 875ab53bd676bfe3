#include "view3d/fragment_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "planview/drawing_primitives.h"
#include "platform/program_resources.h"
#include "support/plane_sink.h"
#include "view3d/render_state.h"
#include "view3d/view_buffers.h"

namespace {

// A band in which world (x, y, z) lands at pixel (x, y) with depth z.
class FragmentBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        currentDocument = &doc_;
        initDocumentDatabase();
        saved_ = renderState.view;
        renderState.sink = &sink_;
        ViewTransforms& v = renderState.view;
        const double matrix[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
        std::copy(matrix, matrix + 9, v.viewMatrix);
        v.originX = v.originY = 0.0;
        v.depthOffset = 0.0;
        v.depthScale = 1.0;
        // The same mapping without a sink.
        v.deviceX0 = v.deviceY0 = 0.0;
        v.deviceXU = 1.0;
        v.deviceYV = -1.0;
        v.outputFactor = 1.0;
        useRows(0, 12, 10);
    }
    void TearDown() override {
        freeBandBuffers();
        renderState.sink = nullptr;
        renderState.view = saved_;
        renderState.rasterTop = renderState.rasterEnd = 0;
        releaseDocumentDatabase();
        currentDocument = nullptr;
    }
    void useRows(int top, int end, int width) {
        renderState.viewWidth = width;
        renderState.rasterTop = renderState.bandTop = top;
        renderState.rasterEnd = renderState.bandBottom = end;
        allocBandBuffers(width, end - top);
    }
    int pixel(int x, int y) const { return x + (y - renderState.rasterTop) * renderState.band.width; }
    std::vector<std::pair<int, int>> listOf(int x, int y) {
        std::vector<std::pair<int, int>> out;  // (signed depth, feature reference)
        for (int f = renderState.band.heads()[pixel(x, y)]; f >= 0; f = renderState.band.store.at(f).next)
            out.push_back({renderState.band.store.at(f).depth, renderState.band.store.at(f).featureRef});
        return out;
    }
    std::set<std::pair<int, int>> coveredPixels() {
        std::set<std::pair<int, int>> out;
        for (int y = renderState.rasterTop; y < renderState.rasterEnd; ++y)
            for (int x = 0; x < renderState.band.width; ++x)
                if (renderState.band.heads()[pixel(x, y)] >= 0) out.insert({x, y});
        return out;
    }
    // Puts a fragment at the end of a pixel's list as a pass would leave it.
    int append(int x, int y, int depth, int ref, std::uint16_t flags = 0) {
        FragmentStore& store = renderState.band.store;
        int f = store.allocate();
        store.at(f) = Fragment{depth, 0, flags, ref, -1};
        int* link = &renderState.band.heads()[pixel(x, y)];
        while (*link >= 0) link = &store.at(*link).next;
        *link = f;
        return f;
    }
    void addFeatures(int count) {
        for (int i = 0; i < count; ++i) addSceneFeature(25, i, 3, 0);
    }

    DocumentRecord doc_;
    PlaneSink sink_;
    ViewTransforms saved_;
    const double noLight_[3] = {0.0, 0.0, 0.0};
};

TEST_F(FragmentBufferTest, BandBuffersStartEmpty) {
    const PixelRecord& r = renderState.band.pixels()[pixel(3, 4)];
    EXPECT_EQ(r.depth, kEmptyPixelWord);
    EXPECT_EQ(r.elevation, kEmptyPixelWord);
    EXPECT_EQ(r.featureRef, kEmptyPixelWord);
    EXPECT_EQ(renderState.band.heads()[pixel(9, 11)], -1);
    EXPECT_EQ(renderState.band.store.tableSize, 256);
    EXPECT_EQ(renderState.band.store.segmentCount, 0);
    EXPECT_EQ(renderState.band.surfaceGroup, 1);
    EXPECT_EQ(sceneFeatureCount(), 0);
}

TEST_F(FragmentBufferTest, TriangleCoversThePixelsOfItsSpans) {
    addFeatures(1);
    const Point3D tri[3] = {{1, 1, 10}, {5, 1, 10}, {1, 5, 10}};
    rasterizeTriangle(tri, noLight_, 0, FragmentMode::ZInsert, 1);
    // The half-open triangle: its top and left edges are in, the pixel
    // centres on the slanted right edge x + y = 6 are not.
    std::set<std::pair<int, int>> expected;
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 5 - y; ++x) expected.insert({x, y});
    EXPECT_EQ(coveredPixels(), expected);
}

TEST_F(FragmentBufferTest, SpansAreClampedToTheImageAndTheRasterRows) {
    freeBandBuffers();
    useRows(3, 7, 6);
    addFeatures(1);
    // Reaches left of column 0, right of column 5, above and below the rows.
    const Point3D tri[3] = {{-4.5, 0, 10}, {12.5, 0, 10}, {4, 12, 10}};
    rasterizeTriangle(tri, noLight_, 0, FragmentMode::ZInsert, 1);
    std::set<std::pair<int, int>> expected;
    for (int y = 3; y <= 6; ++y)
        for (int x = 0; x <= 5; ++x) expected.insert({x, y});
    EXPECT_EQ(coveredPixels(), expected);

    // Wholly beside the image or outside the rows: nothing, not even a
    // fragment allocated.
    const int before = renderState.band.store.fragmentCount;
    const Point3D right[3] = {{6.2, 3, 10}, {9, 3, 10}, {7, 6, 10}};
    const Point3D below[3] = {{0, 7.5, 10}, {5, 7.5, 10}, {2, 9, 10}};
    rasterizeTriangle(right, noLight_, 0, FragmentMode::LayeredInsert, 1);
    rasterizeTriangle(below, noLight_, 0, FragmentMode::LayeredInsert, 1);
    EXPECT_EQ(renderState.band.store.fragmentCount, before);
}

TEST_F(FragmentBufferTest, RowThroughAWholeNumberedMiddleVertexIsScannedOnce) {
    addFeatures(1);  // feature 0 is the stencil: its fragments are always linked
    const Point3D tri[3] = {{0, 0, 10}, {6, 3, 10}, {0, 6, 10}};
    rasterizeTriangle(tri, noLight_, 0, FragmentMode::LayeredInsert, -1);
    for (int x = 0; x <= 5; ++x) EXPECT_EQ(listOf(x, 3).size(), 1u) << x;
    EXPECT_TRUE(listOf(6, 3).empty()) << "the middle vertex lies on two right edges";
    EXPECT_EQ(listOf(0, 2).size(), 1u);
    EXPECT_EQ(listOf(0, 4).size(), 1u);
    EXPECT_TRUE(listOf(0, 6).empty()) << "the bottom vertex";
    EXPECT_EQ(renderState.band.pixels()[pixel(2, 3)].elevation, kStencilElevation);
}

TEST_F(FragmentBufferTest, DepthAndLightAreInterpolatedOverTheTriangle) {
    addFeatures(1);
    const Point3D tri[3] = {{0, 0, 100}, {10, 0, 200}, {0, 10, -11.1}};
    const double light[3] = {1.0, 0.01, 0.5};
    rasterizeTriangle(tri, light, makeFeatureRef(0, 2), FragmentMode::ZInsert, -1);
    const FragmentStore& store = renderState.band.store;
    const Fragment& origin = renderState.band.store.at(renderState.band.heads()[pixel(0, 0)]);
    EXPECT_EQ(origin.depth, -100);
    EXPECT_EQ(origin.intensity, 299);  // a light factor of 1 is the last entry
    EXPECT_EQ(origin.featureRef, makeFeatureRef(0, 2));
    EXPECT_EQ(store.at(renderState.band.heads()[pixel(5, 0)]).depth, -150);
    EXPECT_EQ(store.at(renderState.band.heads()[pixel(5, 0)]).intensity, 151);  // d = 0.505
    // Depth 0.01 (at row 9) is stored as the bare sign.
    EXPECT_EQ(store.at(renderState.band.heads()[pixel(0, 9)]).depth, -1);
    EXPECT_NEAR(store.at(renderState.band.heads()[pixel(0, 9)]).intensity, 165, 1);  // d = 0.55
}

TEST_F(FragmentBufferTest, DepthsBeyondTheDoubleRangeStayInTheBuffer) {
    addFeatures(1);
    const Point3D tri[3] = {{0, 0, 1e308}, {8, 0, -1e308}, {0, 8, 1e308}};
    rasterizeTriangle(tri, noLight_, 0, FragmentMode::ZInsert, 1);
    rasterizeSurfaceTriangle(tri, noLight_, 0, 1, SurfaceMode::PlainZ);
    for (int x = 0; x < 8; ++x) {
        ASSERT_FALSE(listOf(x, 0).empty()) << x;
        for (const auto& [depth, ref] : listOf(x, 0)) {
            EXPECT_LE(std::abs(depth), kMaxPixelDepth);
            EXPECT_EQ(ref, 0);
        }
        EXPECT_LE(std::abs(renderState.band.pixels()[pixel(x, 0)].depth), kEmptyPixelWord);
    }
}

// Depths and elevations are truncated into the int32 range the buffers
// keep; an undefined one (corners at both ends of the double range) lies
// behind everything.
TEST_F(FragmentBufferTest, DepthsAreClampedAndAnUndefinedOneLiesBehindEverything) {
    const struct {
        double z[3];                 // of the corners (0.5, 0.5), (8.5, 0.5), (0.5, 8.5)
        std::int32_t fragmentDepth;  // at pixel (1, 1), of a volume exit
        std::int32_t surfaceDepth;   // kEmptyPixelWord: the surface is not taken
        std::int32_t elevation;
    } cases[] = {
        {{1234.2, 1234.2, 1234.2}, 1234, 1234, 123420},
        {{-5.257, -5.257, -5.257}, 1, -4, -525},
        {{2.2e7, 2.2e7, 2.2e7}, 22000000, 22000000, kMaxPixelDepth},
        {{2129999999.7, 2129999999.7, 2129999999.7}, kMaxPixelDepth, kEmptyPixelWord, kEmptyPixelWord},
        {{-1e300, -1e300, -1e300}, 1, -kMaxPixelDepth, -kMaxPixelDepth},
        {{1e308, -1e308, 1e308}, kMaxPixelDepth, kEmptyPixelWord, kEmptyPixelWord},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z[0]);
        freeBandBuffers();
        useRows(0, 12, 10);
        addFeatures(1);
        const Point3D tri[3] = {{0.5, 0.5, c.z[0]}, {8.5, 0.5, c.z[1]}, {0.5, 8.5, c.z[2]}};
        rasterizeTriangle(tri, noLight_, 0, FragmentMode::ZInsert, 1);
        rasterizeSurfaceTriangle(tri, noLight_, 0, 1, SurfaceMode::PlainZ);
        ASSERT_EQ(listOf(1, 1).size(), 1u);
        EXPECT_EQ(listOf(1, 1)[0].first, c.fragmentDepth);
        EXPECT_EQ(renderState.band.pixels()[pixel(1, 1)].depth, c.surfaceDepth);
        EXPECT_EQ(renderState.band.pixels()[pixel(1, 1)].elevation, c.elevation);
    }
}

TEST(LightIntensityTest, FactorsMapOntoTheRamp) {
    // Below half light the entries rise evenly from the darkest shade to
    // the feature's own colour; above it they follow trunc(300 d).
    const std::pair<double, int> cases[] = {{-0.3, kDarkestShade}, {0.0, kDarkestShade}, {0.25, 120},
                                            {0.49, 148},           {0.5, 150},           {0.75, 225},
                                            {0.999, 299},          {1.0, 299},           {7.0, 299}};
    for (auto [d, i] : cases) EXPECT_EQ(lightIntensity(d), i) << d;
}

TEST_F(FragmentBufferTest, ZInsertKeepsTheNearestTopOnly) {
    addFeatures(3);
    const Point3D far[3] = {{0, 0, 50}, {4, 0, 50}, {0, 4, 50}};
    const Point3D near[3] = {{0, 0, 20}, {4, 0, 20}, {0, 4, 20}};
    rasterizeTriangle(far, noLight_, 1, FragmentMode::ZInsert, 1);
    rasterizeTriangle(near, noLight_, 2, FragmentMode::ZInsert, 1);
    rasterizeTriangle(far, noLight_, 0, FragmentMode::ZInsert, 1);
    EXPECT_EQ(listOf(1, 1), (std::vector<std::pair<int, int>>{{20, 2}}));
    EXPECT_EQ(renderState.band.store.fragmentCount, static_cast<int>(coveredPixels().size()));
}

// Layered insertion: feature 0 is an opaque top, feature 1 the stencil
// (firstOwnFeature), feature 2 a later volume.
TEST_F(FragmentBufferTest, LayeredInsertOrdersByAbsoluteDepth) {
    addFeatures(3);
    renderState.features.firstOwnFeature = 1;
    const int p = pixel(2, 2);

    insertFragment(p, -300, 0, 2);  // not opened by the stencil: allocated but not linked
    EXPECT_TRUE(listOf(2, 2).empty());
    EXPECT_EQ(renderState.band.store.fragmentCount, 1);

    insertFragment(p, -100, 0, 1);
    EXPECT_EQ(renderState.band.pixels()[p].elevation, kStencilElevation);
    insertFragment(p, 200, 0, 1);
    insertFragment(p, -150, 0, 2);
    insertFragment(p, 50, 0, 2);
    insertFragment(p, 250, 0, 2);
    EXPECT_EQ(listOf(2, 2),
              (std::vector<std::pair<int, int>>{{50, 2}, {-100, 1}, {-150, 2}, {200, 1}, {250, 2}}));

    // Equal depths: a face of smaller or equal signed depth goes in front of
    // the existing face, a larger one behind it.
    insertFragment(p, -200, 0, 2);
    insertFragment(p, 200, 0, 2);
    EXPECT_EQ(listOf(2, 2), (std::vector<std::pair<int, int>>{
                                {50, 2}, {-100, 1}, {-150, 2}, {-200, 2}, {200, 2}, {200, 1}, {250, 2}}));
}

TEST_F(FragmentBufferTest, OpaqueTopsHideWhatLiesBehindThem) {
    addFeatures(3);
    renderState.features.firstOwnFeature = 1;
    const int p = pixel(4, 4);
    insertFragment(p, -10, 0, 1);  // open the pixel
    append(4, 4, 100, 0);          // opaque top behind the stencil entry
    const int count = renderState.band.store.fragmentCount;

    insertFragment(p, -150, 0, 2);  // behind the top: dropped
    insertFragment(p, -100, 0, 2);  // at the top's depth, signed depth below it: dropped
    EXPECT_EQ(renderState.band.store.fragmentCount, count + 2);
    EXPECT_EQ(listOf(4, 4), (std::vector<std::pair<int, int>>{{-10, 1}, {100, 0}}));

    insertFragment(p, 100, 0, 2);  // same depth and sign: dropped as well
    insertFragment(p, -50, 0, 2);  // in front of it: kept
    EXPECT_EQ(listOf(4, 4), (std::vector<std::pair<int, int>>{{-10, 1}, {-50, 2}, {100, 0}}));

    // A face of larger signed depth at the top's depth goes in front of it.
    append(5, 4, -10, 1);
    renderState.band.pixels()[pixel(5, 4)].elevation = kStencilElevation;
    append(5, 4, -100, 0);
    insertFragment(pixel(5, 4), 100, 0, 2);
    EXPECT_EQ(listOf(5, 4), (std::vector<std::pair<int, int>>{{-10, 1}, {100, 2}, {-100, 0}}));
}

TEST_F(FragmentBufferTest, EraseModeUnlinksTheFirstFragmentOfTheReference) {
    addFeatures(3);
    renderState.features.firstOwnFeature = 1;
    append(1, 1, -10, 1);
    append(1, 1, -20, makeFeatureRef(2, 1));
    append(1, 1, 30, makeFeatureRef(2, 3));
    append(1, 1, 40, makeFeatureRef(2, 1));
    const Point3D tri[3] = {{0, 0, 5}, {3, 0, 5}, {0, 3, 5}};
    rasterizeTriangle(tri, noLight_, makeFeatureRef(2, 1), FragmentMode::Erase, 1);
    EXPECT_EQ(listOf(1, 1), (std::vector<std::pair<int, int>>{{-10, 1},
                                                              {30, makeFeatureRef(2, 3)},
                                                              {40, makeFeatureRef(2, 1)}}));
    removeFeatureFragment(pixel(1, 1), 1);  // the head itself
    EXPECT_EQ(listOf(1, 1).front().first, 30);
    removeFeatureFragment(pixel(1, 1), 77);  // none: unchanged
    EXPECT_EQ(listOf(1, 1).size(), 2u);
}

TEST_F(FragmentBufferTest, EraseFeatureEmptiesListsHeadedByTheFeature) {
    addFeatures(3);
    append(1, 1, 10, makeFeatureRef(2, 4));
    append(1, 1, 20, 0);
    append(2, 1, 10, 1);
    append(2, 1, 20, 2);
    append(8, 8, 10, 2);  // outside the triangle
    const Point3D tri[3] = {{0, 0, 5}, {4, 0, 5}, {0, 4, 5}};
    eraseFeatureInTriangle(tri, 2);
    EXPECT_TRUE(listOf(1, 1).empty());
    EXPECT_EQ(listOf(2, 1).size(), 2u);  // the feature is not its head
    EXPECT_EQ(listOf(8, 8).size(), 1u);
}

TEST_F(FragmentBufferTest, InsideVolumeCountCountsTheFacesInFront) {
    addFeatures(3);
    renderState.features.firstOwnFeature = 1;
    EXPECT_FALSE(insideVolumeCount(pixel(0, 0), 100, 1));  // no faces: count stays 1
    append(1, 0, 50, 1);
    EXPECT_TRUE(insideVolumeCount(pixel(1, 0), 100, 1));  // one face left in front
    EXPECT_FALSE(insideVolumeCount(pixel(1, 0), 40, 1));  // the face lies behind
    append(2, 0, -30, 2);
    append(2, 0, 50, 2);
    append(2, 0, 60, 1);
    EXPECT_TRUE(insideVolumeCount(pixel(2, 0), 100, 1));  // 1 + 1 - 1 - 1
    EXPECT_FALSE(insideVolumeCount(pixel(2, 0), 55, 1));
    append(3, 0, 50, 1);
    append(3, 0, 60, 0);  // an opaque top in front hides the surface
    EXPECT_FALSE(insideVolumeCount(pixel(3, 0), 100, 1));
}

TEST_F(FragmentBufferTest, InsideVolumeCountMarksCrossedExits) {
    addFeatures(3);
    renderState.features.firstOwnFeature = 1;
    append(1, 1, 50, 1);
    const int exitFragment = append(1, 1, 150, 2, FragmentFlag::ExitFromOutside);
    const int tail = append(1, 1, 180, 2);
    Fragment& exit = renderState.band.store.at(exitFragment);

    insideVolumeCount(pixel(1, 1), 100, 5);
    EXPECT_EQ(exit.flags, FragmentFlag::ExitFromOutside | FragmentFlag::Crossed | 5);
    insideVolumeCount(pixel(1, 1), 100, 5);  // same group: toggled off
    EXPECT_EQ(exit.flags, FragmentFlag::ExitFromOutside | 5);
    insideVolumeCount(pixel(1, 1), 100, 5);
    EXPECT_EQ(exit.flags & FragmentFlag::Crossed, FragmentFlag::Crossed);
    EXPECT_EQ(exit.next, tail);

    // A later group finds the exit crossed: the list ends there.
    insideVolumeCount(pixel(1, 1), 100, 6);
    EXPECT_EQ(exit.next, -1);
    EXPECT_TRUE(exit.flags & FragmentFlag::ListEnd);
    const std::uint16_t ended = exit.flags;
    insideVolumeCount(pixel(1, 1), 100, 7);
    EXPECT_EQ(exit.flags, ended);
    // Exits in front of the surface are counted, not marked.
    EXPECT_FALSE(insideVolumeCount(pixel(1, 1), 160, 8));
    EXPECT_EQ(exit.flags, ended);
}

TEST_F(FragmentBufferTest, MarkVolumeExitsFlagsExitsSeenFromOutside) {
    addFeatures(3);
    renderState.features.firstOwnFeature = 1;
    const int a = append(1, 1, -10, 2);
    const int b = append(1, 1, 20, 2);
    const int c = append(1, 1, 30, 1);
    const int d = append(1, 1, 40, 2);
    append(2, 1, 5, 0);  // an opaque top first: nothing behind it is looked at
    const int hidden = append(2, 1, 30, 1);
    markVolumeExits();
    FragmentStore& store = renderState.band.store;
    EXPECT_EQ(store.at(a).flags, 0);
    EXPECT_EQ(store.at(b).flags, 0);
    EXPECT_EQ(store.at(c).flags, FragmentFlag::ExitFromOutside);
    EXPECT_EQ(store.at(d).flags, 0);
    EXPECT_EQ(store.at(hidden).flags, 0);
}

TEST_F(FragmentBufferTest, TrimCrossedListsCutsAfterTheFirstCrossedExit) {
    addFeatures(3);
    const std::uint16_t crossedExit = FragmentFlag::ExitFromOutside | FragmentFlag::Crossed;
    append(1, 1, 10, 2, FragmentFlag::Crossed);  // crossed but no exit: kept going
    const int cut = append(1, 1, 20, 2, crossedExit);
    append(1, 1, 30, 2, crossedExit);
    const int ended = append(2, 1, 10, 2, FragmentFlag::ExitFromOutside | FragmentFlag::ListEnd);
    const int after = append(2, 1, 20, 2, crossedExit);
    trimCrossedLists();
    FragmentStore& store = renderState.band.store;
    EXPECT_EQ(listOf(1, 1).size(), 2u);
    EXPECT_TRUE(store.at(cut).flags & FragmentFlag::ListEnd);
    EXPECT_EQ(store.at(ended).next, after);  // the walk ended at the list end
    EXPECT_FALSE(store.at(after).flags & FragmentFlag::ListEnd);
}

TEST_F(FragmentBufferTest, SurfaceRasteriserKeepsTheNearestSurface) {
    addFeatures(3);
    const Point3D far[3] = {{0, 0, 80}, {6, 0, 80}, {0, 6, 80}};
    const Point3D near[3] = {{0, 0, 40.75}, {3, 0, 40.75}, {0, 3, 40.75}};
    const double light[3] = {0.5, 0.5, 0.5};
    rasterizeSurfaceTriangle(far, light, 1, 1, SurfaceMode::PlainZ);
    rasterizeSurfaceTriangle(near, light, makeFeatureRef(2, 3), 1, SurfaceMode::PlainZ);
    rasterizeSurfaceTriangle(far, light, 0, 1, SurfaceMode::PlainZ);  // behind: nothing changes
    const PixelRecord& front = renderState.band.pixels()[pixel(1, 1)];
    EXPECT_EQ(front.depth, 41);
    EXPECT_EQ(front.elevation, 4075);
    EXPECT_EQ(front.featureRef, makeFeatureRef(2, 3));
    const PixelRecord& back = renderState.band.pixels()[pixel(5, 0)];
    EXPECT_EQ(back.depth, 80);
    EXPECT_EQ(back.featureRef, 1);
    EXPECT_EQ(renderState.band.pixels()[pixel(7, 7)].depth, kEmptyPixelWord);
}

// The surface rasteriser's box of candidate centres, at the edges of the
// numbers: a corner that is not a number draws nothing, corners far beyond
// the raster still cover the centres inside, and a corner a hair above or
// below a whole row takes that row in or leaves it out.
TEST_F(FragmentBufferTest, SurfaceTrianglesAtTheEdgesOfTheNumbersCoverTheCentresInside) {
    addFeatures(1);
    const double nan = std::nan(""), inf = HUGE_VAL;
    const double belowThree = std::nextafter(3.0, 0.0), aboveThree = std::nextafter(3.0, 4.0);
    using Corners = std::array<PixelPoint, 3>;
    using Covers = std::function<bool(int, int)>;
    const struct {
        const char* name;
        Corners corners;
        Covers covers;
    } cases[] = {
        {"a corner not a number", {{{1, 1, 10}, {nan, 1, 10}, {1, 6, 10}}}, [](int, int) { return false; }},
        {"a corner at x infinity", {{{1, 1, 10}, {inf, 2, 10}, {1, 6, 10}}}, [](int, int) { return false; }},
        {"a corner at y minus infinity",
         {{{1, 1, 10}, {5, 1, 10}, {2, -inf, 10}}},
         [](int, int) { return false; }},
        {"corners beyond 2^53 round the raster",
         {{{-3e16, -1e16, 10}, {3e16, -1e16, 10}, {0, 3e16, 10}}},
         [](int, int) { return true; }},
        {"whole corners beyond the image",
         {{{-2, -2, 10}, {14, -2, 10}, {-2, 14, 10}}},
         [](int x, int y) { return x + y < 12; }},
        // Top edge just above row 3; the slanted edge runs from (6.5, 3) to
        // (0.5, 9.5), far from every centre.
        {"a top edge a hair above row 3",
         {{{0.5, belowThree, 10}, {6.5, belowThree, 10}, {0.5, 9.5, 10}}},
         [](int x, int y) { return y >= 3 && x >= 1 && 6.5 * (y - 3) + 6.0 * (x - 0.5) < 39.0; }},
        {"a top edge a hair below row 3",
         {{{0.5, aboveThree, 10}, {6.5, aboveThree, 10}, {0.5, 9.5, 10}}},
         [](int x, int y) { return y >= 4 && x >= 1 && 6.5 * (y - 3) + 6.0 * (x - 0.5) < 39.0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freeBandBuffers();
        useRows(0, 12, 10);
        addFeatures(1);
        SurfaceVertex v[3];
        for (int k = 0; k < 3; ++k) v[k] = {c.corners[static_cast<std::size_t>(k)], 0.5, 1.0};
        rasterizeSurfaceTriangle(v, 0, 1, SurfaceMode::PlainZ);
        std::set<std::pair<int, int>> covered, expected;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 10; ++x) {
                if (renderState.band.pixels()[pixel(x, y)].featureRef == 0) covered.insert({x, y});
                if (c.covers(x, y)) expected.insert({x, y});
            }
        EXPECT_EQ(covered, expected);
    }
}

// A new band's records are cleared run by run as the rasterisers reach
// them: what an earlier band left there must never show through, neither to
// the depth test, nor to the stencil test of a fragment, nor to a reader.
TEST_F(FragmentBufferTest, ANewBandNeverShowsTheOldRecordsWhereverItIsReached) {
    useRows(0, 4, 3 * kClearRunPixels + 5);
    addFeatures(3);
    renderState.features.firstOwnFeature = 1;
    const int pixels = renderState.band.width * renderState.band.rows;
    std::fill_n(renderState.band.pixels(), pixels, PixelRecord{5, kStencilElevation, 2});
    useRows(0, 4, 3 * kClearRunPixels + 5);
    addFeatures(3);
    renderState.features.firstOwnFeature = 1;
    // A surface over columns 0 .. 137 of row 1 (two runs and part of the
    // third), behind the old records' depth.
    const double right = 2.0 * kClearRunPixels + 10.0;
    const Point3D upper[3] = {{-0.5, 0.5, 60}, {right, 0.5, 60}, {right, 1.5, 60}};
    const Point3D lower[3] = {{-0.5, 0.5, 60}, {right, 1.5, 60}, {-0.5, 1.5, 60}};
    rasterizeSurfaceTriangle(upper, noLight_, 1, 1, SurfaceMode::PlainZ);
    rasterizeSurfaceTriangle(lower, noLight_, 1, 1, SurfaceMode::PlainZ);
    // A volume face in the last run of row 2: that pixel was not opened.
    const int lone = pixel(renderState.band.width - 1, 2);
    insertFragment(lone, -70, 3, makeFeatureRef(2, 1));
    EXPECT_EQ(renderState.band.heads()[lone], -1);
    // The first reader gets every record cleared or written by the surface.
    const PixelRecord* records = renderState.band.pixels();
    int covered = 0;
    for (int p = 0; p < pixels; ++p) {
        const PixelRecord& r = records[p];
        if (r.featureRef == 1) {
            ++covered;
            EXPECT_EQ(r.depth, 60) << p;
            EXPECT_EQ(r.elevation, 6000) << p;
            continue;
        }
        EXPECT_EQ(r.depth, kEmptyPixelWord) << p;
        EXPECT_EQ(r.elevation, kEmptyPixelWord) << p;
        EXPECT_EQ(r.featureRef, kEmptyPixelWord) << p;
    }
    EXPECT_EQ(covered, 2 * kClearRunPixels + 10);
}

TEST_F(FragmentBufferTest, SurfaceModesConsultTheVolumes) {
    addFeatures(3);
    renderState.features.firstOwnFeature = 1;
    append(1, 1, 20, 1);  // one face in front: outside every volume
    const int exit = append(2, 1, 90, 2, FragmentFlag::ExitFromOutside);  // nothing in front: inside
    const Point3D tri[3] = {{0, 0, 50}, {4, 0, 50}, {0, 4, 50}};
    rasterizeSurfaceTriangle(tri, noLight_, 2, 3, SurfaceMode::MarkOnly);
    EXPECT_EQ(renderState.band.pixels()[pixel(1, 1)].depth, kEmptyPixelWord);
    EXPECT_EQ(renderState.band.store.at(exit).flags, FragmentFlag::ExitFromOutside | FragmentFlag::Crossed | 3);

    rasterizeSurfaceTriangle(tri, noLight_, 2, 4, SurfaceMode::OutsideVolumes);
    EXPECT_EQ(renderState.band.pixels()[pixel(1, 1)].depth, 50);
    EXPECT_EQ(renderState.band.pixels()[pixel(2, 1)].depth, kEmptyPixelWord);
    EXPECT_TRUE(renderState.band.store.at(exit).flags & FragmentFlag::ListEnd);
}

TEST_F(FragmentBufferTest, AcceptedSurfacesAreShadedIntoTheImage) {
    renderState.sink = nullptr;
    DibBitmap image;
    ASSERT_TRUE(image.create(10, 12, 32));
    image.fill(0x000000);
    BitPlane mask;
    ASSERT_TRUE(mask.create(10, 12));
    renderState.shadedTarget = &image;
    renderState.shadedMask = &mask;
    const int feature = addSceneFeature(25, 0, 2, 0);
    const Point3D tri[3] = {{1, 1, 30}, {6, 1, 30}, {1, 6, 30}};
    const double light[3] = {0.2, 0.2, 0.2};
    rasterizeSurfaceTriangle(tri, light, feature, 1, SurfaceMode::PlainZ);
    const std::uint8_t* rgb = featureRampEntry(feature, 60);
    const std::uint8_t* drawn = image.rowBits(3) + 4 * 2;
    EXPECT_EQ(drawn[0], rgb[2]);
    EXPECT_EQ(drawn[1], rgb[1]);
    EXPECT_EQ(drawn[2], rgb[0]);
    EXPECT_FALSE(mask.testBit(2, 3));
    EXPECT_TRUE(mask.testBit(8, 8));
    EXPECT_EQ(image.rowBits(8)[4 * 8], 0);
    renderState.shadedTarget = nullptr;
    renderState.shadedMask = nullptr;
    mask.release();
    image.destroy();
}

TEST_F(FragmentBufferTest, WithASinkTheImageHoldsOnlyTheBand) {
    freeBandBuffers();
    useRows(3, 9, 10);
    renderState.bandTop = 4;
    renderState.bandBottom = 8;
    DibBitmap band;
    ASSERT_TRUE(band.create(10, 4, 32));
    band.fill(0x000000);
    renderState.shadedTarget = &band;
    const int feature = addSceneFeature(25, 0, 2, 0);
    const Point3D tri[3] = {{0, 0, 30}, {9, 0, 30}, {0, 11, 30}};
    const double light[3] = {0.9, 0.9, 0.9};
    rasterizeSurfaceTriangle(tri, light, feature, 1, SurfaceMode::PlainZ);
    const std::uint8_t* rgb = featureRampEntry(feature, 270);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(band.rowBits(row)[2], rgb[0]) << row;  // image rows 4 to 7
    // The raster rows outside the band still get their pixel records.
    EXPECT_EQ(renderState.band.pixels()[pixel(0, 3)].depth, 30);
    EXPECT_EQ(renderState.band.pixels()[pixel(0, 8)].depth, 30);
    renderState.shadedTarget = nullptr;
    band.destroy();
}

// The surface rasteriser's output for a dense scene, bit for bit: a terrain
// of jittered cells under one pixel (most triangles cover one centre or
// none), a patch with corners on whole and half pixels (centres on edges
// and corners), and coarse triangles in front of and behind it.  The
// checksum of the pixel records, the shaded image and its mask is the one
// this rasteriser has always made; a change to it changes the picture.
TEST_F(FragmentBufferTest, ADenseSceneRastersToTheSamePixels) {
    // The shaded colours come from the program's palette: loaded here, so
    // the pixels do not depend on whether an earlier test loaded it.
    ensureProgramResources();
    ASSERT_TRUE(loadPaletteTable());
    freeBandBuffers();
    useRows(0, 48, 64);
    renderState.sink = nullptr;
    DibBitmap image;
    ASSERT_TRUE(image.create(64, 48, 32));
    image.fill(0x000000);
    BitPlane mask;
    ASSERT_TRUE(mask.create(64, 48));
    renderState.shadedTarget = &image;
    renderState.shadedMask = &mask;
    const int terrain = addSceneFeature(25, 0, 2, 0);
    const int cover = addSceneFeature(25, 1, 3, 0);
    // A small integer hash: the jitter and the heights, the same everywhere.
    const auto mix = [](std::uint32_t i, std::uint32_t j) {
        std::uint32_t h = i * 73856093u ^ j * 19349663u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        return h ^ (h >> 15);
    };
    const auto grid = [&](int columns, int rows, double x0, double y0, double step, double jitter, double z0,
                          int feature) {
        std::vector<Point3D> points;
        std::vector<double> light;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i) {
                const std::uint32_t h = mix(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
                const double dx = jitter * static_cast<double>(h % 1024) / 1024.0;
                const double dy = jitter * static_cast<double>((h >> 10) % 1024) / 1024.0;
                points.push_back(
                    {x0 + step * i + dx, y0 + step * j + dy, z0 + static_cast<double>(h % 97) / 7.0});
                light.push_back(static_cast<double>((h >> 20) % 1000) / 999.0);
            }
        for (int j = 0; j + 1 < rows; ++j)
            for (int i = 0; i + 1 < columns; ++i) {
                const int a = i + j * columns, b = a + 1, c = a + columns + 1, d = a + columns;
                for (const std::array<int, 3>& t : {std::array<int, 3>{a, b, c}, std::array<int, 3>{a, c, d}}) {
                    const Point3D tri[3] = {points[t[0]], points[t[1]], points[t[2]]};
                    const double l[3] = {light[t[0]], light[t[1]], light[t[2]]};
                    rasterizeSurfaceTriangle(tri, l, feature, 1, SurfaceMode::PlainZ);
                }
            }
    };
    grid(7, 5, -4.0, -3.0, 12.0, 0.0, 40.0, cover);      // coarse, behind
    grid(86, 64, -2.0, -2.0, 0.8, 0.35, 20.0, terrain);  // dense, jittered
    grid(21, 21, 20.0, 10.0, 0.5, 0.0, 10.0, terrain);   // whole and half pixels
    grid(5, 4, 30.0, 20.0, 7.3, 1.0, 15.0, cover);       // coarse, partly in front
    std::uint64_t sum = 1469598103934665603u;
    const auto add = [&sum](std::int64_t v) { sum = (sum ^ static_cast<std::uint64_t>(v)) * 1099511628211u; };
    int drawn = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const PixelRecord& r = renderState.band.pixels()[pixel(x, y)];
            drawn += r.depth != kEmptyPixelWord;
            add(r.depth);
            add(r.elevation);
            add(r.featureRef);
            for (int k = 0; k < 3; ++k) add(image.rowBits(y)[4 * x + k]);
            add(mask.testBit(x, y));
        }
    EXPECT_EQ(drawn, 64 * 48) << "the terrain covers the band";
    EXPECT_EQ(sum, 10977225468434336339u) << sum;
    renderState.shadedTarget = nullptr;
    renderState.shadedMask = nullptr;
    mask.release();
    image.destroy();
}

TEST_F(FragmentBufferTest, FragmentStoreGrowsBySegmentsAndTable) {
    FragmentStore& store = renderState.band.store;
    for (int i = 0; i < kFragmentsPerSegment; ++i) store.allocate();
    EXPECT_EQ(store.segmentCount, 1);
    EXPECT_EQ(store.allocate(), kFragmentsPerSegment);  // the 16385th opens a second segment
    EXPECT_EQ(store.segmentCount, 2);
    store.at(kFragmentsPerSegment).depth = 77;
    EXPECT_EQ(store.at(kFragmentsPerSegment - 1).depth, 0);

    while (store.fragmentCount < 255 * kFragmentsPerSegment) store.allocate();
    EXPECT_EQ(store.segmentCount, 255);
    EXPECT_EQ(store.tableSize, 256);
    const int f = store.allocate();
    EXPECT_EQ(store.segmentCount, 256);
    EXPECT_EQ(store.tableSize, 320);
    store.at(f).depth = 5;
    EXPECT_EQ(store.at(kFragmentsPerSegment).depth, 77);  // earlier segments kept
    freeBandBuffers();
    EXPECT_EQ(renderState.band.store.segmentCount, 0);
    EXPECT_EQ(renderState.band.pixelRecords, nullptr);
}

TEST_F(FragmentBufferTest, ANewBandTakesTheOldBuffersAgainAndStartsEmpty) {
    BandBuffers& band = renderState.band;
    const int feature = addSceneFeature(25, 0, 2, 0);
    for (int i = 0; i <= kFragmentsPerSegment; ++i) band.store.allocate();
    band.store.at(3) = Fragment{-9, 7, 5, feature, 4};
    band.heads()[2] = 3;
    band.pixels()[2].depth = 11;
    band.surfaceGroup = 4;
    allocBandBuffers(8, 4);
    EXPECT_EQ(band.width, 8);
    EXPECT_EQ(band.rows, 4);
    EXPECT_EQ(getHandleSize(band.pixelRecords), 32 * static_cast<int>(sizeof(PixelRecord)));
    EXPECT_EQ(sceneFeatureCount(), 0);
    EXPECT_EQ(band.surfaceGroup, 1);
    for (int p = 0; p < 32; ++p) {
        EXPECT_EQ(band.heads()[p], -1) << p;
        EXPECT_EQ(band.pixels()[p].depth, kEmptyPixelWord) << p;
    }
    // The segments are kept, the count starts again, and every fragment
    // handed out is zero-filled as a new one.
    EXPECT_EQ(band.store.segmentCount, 2);
    EXPECT_EQ(band.store.fragmentCount, 0);
    for (int i = 0; i < 4; ++i) band.store.allocate();
    const Fragment& reused = band.store.at(3);
    EXPECT_EQ(reused.depth, 0);
    EXPECT_EQ(reused.intensity, 0);
    EXPECT_EQ(reused.flags, 0);
    EXPECT_EQ(reused.featureRef, 0);
    EXPECT_EQ(reused.next, 0);
}


// ---------------------------------------------------------------------------
// Which pixel centres the rasterisers fill, judged by exact arithmetic: the
// corners lie on a grid of 2^-20 pixel, so scaled to integers every
// orientation below is exact in 128 bits.

constexpr double kGridUnit = 1048576.0;  // 2^20

struct ExactPoint {
    std::int64_t x, y;  // in 2^-20 pixels
};

ExactPoint exactOf(const Point3D& p) {
    return {static_cast<std::int64_t>(p.x * kGridUnit), static_cast<std::int64_t>(p.y * kGridUnit)};
}

// (b - a) x (p - a), exactly.
__int128 cross(const ExactPoint& a, const ExactPoint& b, const ExactPoint& p) {
    return static_cast<__int128>(b.x - a.x) * (p.y - a.y) - static_cast<__int128>(b.y - a.y) * (p.x - a.x);
}

// Whether the triangle owns the points of its edge a-b (c being its third
// corner): rows grow downwards, so the edge is a top edge when it is
// horizontal with c below it, a left edge when c lies right of it.
bool ownsEdge(const ExactPoint& a, const ExactPoint& b, const ExactPoint& c) {
    if (a.y == b.y) return c.y > a.y;
    const __int128 side = static_cast<__int128>(c.x - a.x) * (b.y - a.y) -
                          static_cast<__int128>(c.y - a.y) * (b.x - a.x);
    return (b.y > a.y) == (side > 0);
}

// The half-open triangle: pixel centre (column, row) inside it, or on its
// boundary where every edge it lies on is a top or left edge. A triangle
// without area holds nothing.
bool halfOpenContains(const ExactPoint t[3], int column, int row) {
    const ExactPoint p{static_cast<std::int64_t>(column) << 20, static_cast<std::int64_t>(row) << 20};
    const __int128 area = cross(t[0], t[1], t[2]);
    if (area == 0) return false;
    for (int k = 0; k < 3; ++k) {
        const ExactPoint& a = t[k];
        const ExactPoint& b = t[(k + 1) % 3];
        const ExactPoint& c = t[(k + 2) % 3];
        const __int128 side = cross(a, b, p);
        if (side == 0) {
            if (!ownsEdge(a, b, c)) return false;
        } else if ((side > 0) != (area > 0)) {
            return false;
        }
    }
    return true;
}

class TriangleCoverageTest : public FragmentBufferTest {
public:
    static constexpr int kWidth = 64;
    static constexpr int kRows = 48;

    void SetUp() override {
        FragmentBufferTest::SetUp();
        freeBandBuffers();
    }

    // The pixels one triangle writes into a fresh band, through the fragment
    // rasteriser (its lists) or the surface rasteriser (its pixel records).
    std::vector<std::pair<int, int>> written(const Point3D tri[3], bool surface) {
        freeBandBuffers();
        useRows(0, kRows, kWidth);
        addFeatures(1);
        if (surface)
            rasterizeSurfaceTriangle(tri, noLight_, 0, 1, SurfaceMode::PlainZ);
        else
            rasterizeTriangle(tri, noLight_, 0, FragmentMode::ZInsert, 1);
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool hit = surface ? renderState.band.pixels()[pixel(x, y)].depth != kEmptyPixelWord
                                         : renderState.band.heads()[pixel(x, y)] >= 0;
                if (hit) out.push_back({x, y});
            }
        return out;
    }

    static std::vector<std::pair<int, int>> expectedPixels(const Point3D tri[3]) {
        const ExactPoint t[3] = {exactOf(tri[0]), exactOf(tri[1]), exactOf(tri[2])};
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (halfOpenContains(t, x, y)) out.push_back({x, y});
        return out;
    }
};

// A corner of one of three kinds: whole pixels, half pixels, or anywhere on
// the 2^-20 grid; reaching beyond the band on every side.
double randomCoordinate(std::mt19937& random, int kind, double low, double high) {
    std::uniform_real_distribution<double> at(low, high);
    const double step = kind == 0 ? 1.0 : kind == 1 ? 0.5 : 1.0 / kGridUnit;
    return std::round(at(random) / step) * step;
}

TEST_F(TriangleCoverageTest, RandomTrianglesFillExactlyTheCentresOfTheHalfOpenTriangle) {
#ifdef LUMBRIX_SANITIZED_BUILD
    constexpr int kTriangles = 1500;  // fewer under the sanitizers
#else
    constexpr int kTriangles = 10000;
#endif
    std::mt19937 random(62);
    int filled = 0, flat = 0;
    for (int n = 0; n < kTriangles; ++n) {
        const int kind = n % 3;
        // Mostly small triangles, some across the whole band.
        const double reach = n % 10 == 0 ? 80.0 : 12.0;
        const double cx = randomCoordinate(random, kind, -4.0, kWidth + 4.0);
        const double cy = randomCoordinate(random, kind, -4.0, kRows + 4.0);
        Point3D tri[3];
        for (Point3D& p : tri)
            p = {cx + randomCoordinate(random, kind, -reach, reach),
                 cy + randomCoordinate(random, kind, -reach, reach), 10.0};
        if (n % 25 == 0) {
            // A triangle without area: its third corner on the line through
            // the other two.
            const double t = std::ldexp(static_cast<double>(random() % 2048) - 512.0, -10);
            tri[2] = {tri[0].x + t * (tri[1].x - tri[0].x), tri[0].y + t * (tri[1].y - tri[0].y), 10.0};
        }
        const std::vector<std::pair<int, int>> want = expectedPixels(tri);
        if (want.empty()) ++flat;
        filled += static_cast<int>(want.size());
        const bool surface = n % 2 == 1;
        ASSERT_EQ(written(tri, surface), want)
            << "triangle " << n << (surface ? " (surface)" : " (fragments)") << ": " << tri[0].x << ","
            << tri[0].y << " " << tri[1].x << "," << tri[1].y << " " << tri[2].x << "," << tri[2].y;
    }
    EXPECT_GT(filled, kTriangles * 10) << "the triangles cover pixels";
    EXPECT_GT(flat, kTriangles / 25) << "and some cover none";
}

// Triangles of a pixel or two, as a dense terrain makes them: their boxes
// hold one centre or two of a row or a column, often with a centre on an
// edge or a corner. Each surface triangle fills exactly the centres of its
// half-open triangle.
TEST_F(TriangleCoverageTest, TinyTrianglesFillExactlyTheCentresOfTheHalfOpenTriangle) {
#ifdef LUMBRIX_SANITIZED_BUILD
    constexpr int kTriangles = 900;
#else
    constexpr int kTriangles = 6000;
#endif
    std::mt19937 random(17);
    int covering[4] = {0, 0, 0, 0};  // triangles filling 0, 1, 2 and more centres
    for (int n = 0; n < kTriangles; ++n) {
        const int kind = n % 3;
        const double cx = randomCoordinate(random, kind, 2.0, kWidth - 2.0);
        const double cy = randomCoordinate(random, kind, 2.0, kRows - 2.0);
        Point3D tri[3];
        for (Point3D& p : tri)
            p = {cx + randomCoordinate(random, kind, -1.5, 1.5), cy + randomCoordinate(random, kind, -1.5, 1.5),
                 10.0};
        const std::vector<std::pair<int, int>> want = expectedPixels(tri);
        ++covering[std::min<std::size_t>(want.size(), 3)];
        ASSERT_EQ(written(tri, true), want)
            << "triangle " << n << ": " << tri[0].x << "," << tri[0].y << " " << tri[1].x << "," << tri[1].y
            << " " << tri[2].x << "," << tri[2].y;
    }
    EXPECT_GT(covering[0], kTriangles / 10);
    EXPECT_GT(covering[1], kTriangles / 10);
    EXPECT_GT(covering[2], kTriangles / 20);
}

// Slivers from far up and left of the band to just past the centre (0, 0),
// the only centre of their box. Their long edge misses the centre by less
// than the plain products of its side can tell: both round to the same
// double, though the exact side is positive in two cases and negative in
// the other two. Whichever of a triangle's edges the long one is, and on
// whichever side of it the third corner lies, the triangle fills the centre
// exactly when the half-open triangle holds it.
TEST_F(TriangleCoverageTest, ACentreTooCloseToAnEdgeForThePlainProductsIsFilledByItsExactSide) {
    struct LongEdge {
        Point3D far, near;
    };
    const LongEdge edges[] = {
        {{-302990.76870441437, -1.5400505065917969, 10.0}, {0.9381332397460938, 4.76837158203125e-06, 10.0}},
        {{-1370662.5741195679, -7.947563171386719, 10.0}, {0.6578950881958008, 3.814697265625e-06, 10.0}},
        {{-839664.1646881104, -3.2625675201416016, 10.0}, {0.49088096618652344, 1.9073486328125e-06, 10.0}},
        {{-975956.6493902206, -1.3481311798095703, 10.0}, {0.6903963088989258, 9.5367431640625e-07, 10.0}},
    };
    int filled = 0;
    for (const LongEdge& e : edges) {
        for (const double side : {-0.5, 0.5}) {
            const Point3D third{0.5, side, 10.0};
            const Point3D orders[][3] = {{e.far, e.near, third},
                                         {third, e.far, e.near},
                                         {e.near, third, e.far}};
            for (const auto& tri : orders) {
                const std::vector<std::pair<int, int>> want = expectedPixels(tri);
                filled += static_cast<int>(want.size());
                EXPECT_EQ(written(tri, true), want) << tri[0].x << "," << tri[0].y << " " << tri[1].x << ","
                                                    << tri[1].y << " " << tri[2].x << "," << tri[2].y;
            }
        }
    }
    // Of the two triangles on either side of a long edge, one holds the
    // centre.
    EXPECT_EQ(filled, 12);
}

// Two centres of one row inside a triangle are one span, whichever way the
// rasteriser finds them: the second pixel's depth is the first's plus the
// step along the row, as the fragment rasteriser gives it. In these
// triangles the depth taken afresh at the second centre rounds the other
// way.
TEST_F(TriangleCoverageTest, TwoCentresOfARowAreOneSpan) {
    const double depths[][3] = {{1702388149.0996094, 1718754919.6582031, 1200011205.8867188},
                                {1273048196.0292969, 1927595241.4863281, 1429087088.5898438},
                                {1992065097.2734375, 1754649196.6025391, 1404728986.6054688}};
    for (const auto& d : depths) {
        SCOPED_TRACE(d[0]);
        const Point3D tri[3] = {{19.3, 9.5, d[0]}, {21.6, 9.7, d[1]}, {20.4, 10.6, d[2]}};
        EXPECT_EQ(written(tri, true), (std::vector<std::pair<int, int>>{{20, 10}, {21, 10}}));
        rasterizeTriangle(tri, noLight_, 0, FragmentMode::ZInsert, 1);
        for (int x : {20, 21}) {
            const int head = renderState.band.heads()[pixel(x, 10)];
            ASSERT_GE(head, 0) << x;
            EXPECT_EQ(renderState.band.pixels()[pixel(x, 10)].depth, renderState.band.store.at(head).depth)
                << x;
        }
    }
}

// Per pixel, how many of the triangles wrote it.
std::vector<int> coverCounts(TriangleCoverageTest& test, const std::vector<std::array<Point3D, 3>>& triangles,
                             bool surface, int width, int rows) {
    std::vector<int> counts(static_cast<std::size_t>(width * rows), 0);
    for (const auto& t : triangles)
        for (const auto& [x, y] : test.written(t.data(), surface))
            ++counts[static_cast<std::size_t>(x + y * width)];
    return counts;
}

// A fan around a vertex that is itself a pixel centre, and a grid of cells
// with corners on whole, half and odd pixels: every centre inside the union
// is written once; none twice, and none outside.
TEST_F(TriangleCoverageTest, SharedEdgesAndVerticesAreCoveredOnce) {
    struct Mesh {
        const char* name;
        std::vector<std::array<Point3D, 3>> triangles;
        std::function<bool(int, int)> strictlyInside;  // of the union
    };
    std::vector<Mesh> meshes;
    {
        // Eleven spokes from (30, 24) to a circle of radius 17, every second
        // one ending on a pixel centre.
        Mesh fan{"fan", {}, nullptr};
        constexpr int kSpokes = 11;
        std::vector<Point3D> rim;
        for (int k = 0; k < kSpokes; ++k) {
            const double a = 6.283185307179586 * k / kSpokes;
            double x = 30.0 + 17.0 * std::cos(a), y = 24.0 + 17.0 * std::sin(a);
            if (k % 2 == 0) {
                x = std::round(x);
                y = std::round(y);
            } else {
                x = std::round(x * kGridUnit) / kGridUnit;
                y = std::round(y * kGridUnit) / kGridUnit;
            }
            rim.push_back({x, y, 10.0});
        }
        for (int k = 0; k < kSpokes; ++k)
            fan.triangles.push_back({Point3D{30.0, 24.0, 10.0}, rim[k], rim[(k + 1) % kSpokes]});
        fan.strictlyInside = [rim](int x, int y) {
            const ExactPoint p{static_cast<std::int64_t>(x) << 20, static_cast<std::int64_t>(y) << 20};
            for (std::size_t k = 0; k < rim.size(); ++k)
                if (cross(exactOf(rim[k]), exactOf(rim[(k + 1) % rim.size()]), p) <= 0) return false;
            return true;
        };
        meshes.push_back(std::move(fan));
    }
    {
        // 7 x 6 cells from (2.5, 1) with sides of 8.25 and 7.5 pixels, the
        // inner corners nudged so no two diagonals are parallel.
        Mesh grid{"grid", {}, nullptr};
        auto corner = [](int i, int j) {
            const bool inner = i > 0 && i < 7 && j > 0 && j < 6;
            const double nudge = inner ? ((i * 7 + j * 3) % 5 - 2) * 0.25 : 0.0;
            return Point3D{2.5 + 8.25 * i + nudge, 1.0 + 7.5 * j - nudge, 10.0};
        };
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 6; ++j) {
                grid.triangles.push_back({corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)});
                grid.triangles.push_back({corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)});
            }
        grid.strictlyInside = [](int x, int y) {
            return x > 2.5 && x < 2.5 + 8.25 * 7 && y > 1 && y < 1 + 7.5 * 6;
        };
        meshes.push_back(std::move(grid));
    }
    for (const Mesh& mesh : meshes) {
        for (bool surface : {false, true}) {
            SCOPED_TRACE(testing::Message() << mesh.name << (surface ? " (surface)" : " (fragments)"));
            const std::vector<int> counts = coverCounts(*this, mesh.triangles, surface, kWidth, kRows);
            int inside = 0;
            for (int y = 0; y < kRows; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const int n = counts[static_cast<std::size_t>(x + y * kWidth)];
                    EXPECT_LE(n, 1) << x << "," << y;
                    bool inUnion = false;
                    for (const auto& t : mesh.triangles) {
                        const ExactPoint e[3] = {exactOf(t[0]), exactOf(t[1]), exactOf(t[2])};
                        inUnion = inUnion || halfOpenContains(e, x, y);
                    }
                    if (mesh.strictlyInside(x, y)) {
                        EXPECT_EQ(n, 1) << x << "," << y;
                        ++inside;
                    }
                    if (!inUnion) {
                        EXPECT_EQ(n, 0) << x << "," << y;
                    }
                }
            EXPECT_GT(inside, 500);
        }
    }
}

// A wall seen edge-on projects to a line: it draws nothing, not even along
// a line through pixel centres, nor does it open a fragment.
TEST_F(TriangleCoverageTest, ATriangleWithoutAreaOnTheScreenDrawsNothing) {
    const Point3D walls[][3] = {
        {{1, 1, 10}, {9, 9, 10}, {5, 5, 30}},    // through the centres of a diagonal
        {{4, 3, 10}, {4, 20, 10}, {4, 7, 50}},   // a vertical line of centres
        {{2, 6, 10}, {30, 6, 40}, {11, 6, 20}},  // a horizontal one
        {{7, 7, 10}, {7, 7, 20}, {7, 7, 30}},    // a single point
    };
    for (const auto& wall : walls) {
        for (bool surface : {false, true}) {
            EXPECT_TRUE(written(wall, surface).empty()) << wall[0].x << "," << wall[0].y;
            EXPECT_EQ(renderState.band.store.fragmentCount, 0);
        }
    }
}

}  // namespace
