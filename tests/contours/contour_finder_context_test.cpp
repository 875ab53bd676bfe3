/*
 * Checks ContourFinderContext, through which the grid tracer reads the document, by installing a
 * small boundary grid and then querying the context or tracing through it. CountingContext counts
 * the begin and end calls, so a cancelled trace can be seen to close exactly once. The cancel
 * tests post Esc before the trace starts and then look at whether the seeded contour set survived.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "contour_test_support.h"
#include "contours/contour_finder_context.h"
#include "contours/quad_grid.h"

using namespace contour_test;

namespace {

// The document's context, counting how its traces begin and end.
class CountingContext : public ContourFinderContext {
public:
    int begins = 0, ends = 0;
    // Counts first and then calls the base, so the trace behaves as it would with a plain context.
    void beginTrace() override {
        ++begins;
        ContourFinderContext::beginTrace();
    }
    void endTrace() override {
        ++ends;
        ContourFinderContext::endTrace();
    }
};

class ContextTest : public FinderDocumentTest {
protected:
    void pressEscape() {
        // The key is posted, so it waits in the queue until a running trace looks for it.
        ASSERT_TRUE(desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0));
    }
};

TEST_F(ContextTest, KnownPointsAreHandedOutOnlyAfterAReset) {
    installBoundary(ramp(6, 5.0));
    CountingContext context;
    // The 7s are markers: a refused call has to leave hasDirection as it was.
    std::uint8_t hasDirection = 7, fixed = 7;
    Point3D p;
    Point2D d;
    EXPECT_FALSE(context.nextKnownPoint(hasDirection, fixed, p, d));
    EXPECT_EQ(hasDirection, 7);
    // The document has no terrain model: the list stays empty.
    context.resetKnownPoints();
    EXPECT_FALSE(context.nextKnownPoint(hasDirection, fixed, p, d));
}

TEST_F(ContextTest, TheSurfaceGridIsTheSource) {
    const TestGrid grid(
        7, 4, [](int a, int b) { return 10.0 + a + 0.25 * b; }, 12.0, 6.0);
    installBoundary(grid);
    CountingContext context;
    std::int32_t nx = 0, ny = 0;
    context.gridSize(nx, ny);
    EXPECT_EQ(nx, 7);
    EXPECT_EQ(ny, 4);
    const struct {
        // Seven by four nodes, so i runs from 0 to 6 and j from 0 to 3; the zeros are one step
        // outside.
        int i, j, in;
    } ranges[] = {{0, 0, 1}, {6, 3, 1}, {7, 0, 0}, {0, 4, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (const auto& r : ranges) EXPECT_EQ(context.inRange(r.i, r.j), r.in) << r.i << ", " << r.j;
    EXPECT_EQ(context.gridHeight(3, 2), 13.5);
    EXPECT_EQ(context.gridHeight(6, 3), grid.z(6, 3));
    // A node the grid does not hold is not a number, which fails a trace.
    EXPECT_TRUE(std::isnan(context.gridHeight(7, 0)));

    Point3D low, high;
    ASSERT_TRUE(context.extents(low, high));
    EXPECT_EQ(low.x, 0.0);
    EXPECT_EQ(high.x, 12.0);
    EXPECT_EQ(high.y, 6.0);
    EXPECT_EQ(low.z, 10.0);
    // The highest node is (6, 3): 10 + 6 + 0.75 = 16.75.
    EXPECT_EQ(high.z, 16.75);
    doc_->settings.contourStep = 2.5;
    EXPECT_EQ(context.interval(), 2.5);
    EXPECT_EQ(context.firstLevel(), 10.0);
    EXPECT_EQ(context.countLevels(10.0, 16.75), 3);  // 10, 12.5, 15
    EXPECT_EQ(context.countLevels(10.1, 12.4), 0);
    // About 8e11 steps of 2.5 fit in this range, so the count stops at the largest 32-bit value
    // instead of wrapping.
    EXPECT_EQ(context.countLevels(-1e12, 1e12), 2147483647);
    EXPECT_TRUE(context.smoothContours());
}

TEST_F(ContextTest, EscStopsTheTraceOnlyWhileCancelIsAllowed) {
    installBoundary(ramp(20, 10.0));
    seedContourSet();

    // A cancel at the first report: the trace ends once and the set keeps
    // its old levels.
    pressEscape();
    CountingContext first;
    QuadGrid grid;
    EXPECT_FALSE(grid.traceContours(first));
    EXPECT_EQ(first.begins, 1);
    EXPECT_EQ(first.ends, 1);
    EXPECT_TRUE(seedKept());

    doc_->contourFindCancelAllowed = 0;
    pressEscape();
    CountingContext second;
    // The same grid object traces again after the cancel, so nothing left from the stopped run may
    // disturb it.
    EXPECT_TRUE(grid.traceContours(second));
    EXPECT_EQ(second.ends, 1);
    EXPECT_FALSE(seedKept());
    // Levels 0 to 10 of the ramp's range.
    EXPECT_EQ(doc_->contourSet.levelCount, 11);
    for (int k = 0; k < doc_->contourSet.levelCount; ++k) EXPECT_DOUBLE_EQ(doc_->contourSet.level(k)->z, k);
}

TEST_F(ContextTest, TheBetterMethodOfTheFinderTracesThroughTheContext) {
    installBoundary(ramp(20, 10.0));
    doc_->settings.contourQuality = 2;
    seedContourSet();
    int status = -1;
    EXPECT_EQ(findContoursOrPonds(status, 1), 1);
    EXPECT_EQ(status, FinderStatus::Done);
    ASSERT_EQ(doc_->contourSet.levelCount, 11);
    // The inner levels cross the ramp once each.
    for (int k = 1; k < 10; ++k) EXPECT_GE(doc_->contourSet.level(k)->lineCount, 1) << k;

    seedContourSet();
    const int kept = doc_->contourSet.levelCount;
    pressEscape();
    // A cancelled run still returns 1; the status is what tells it from a finished one.
    EXPECT_EQ(findContoursOrPonds(status, 1), 1);
    EXPECT_EQ(status, FinderStatus::Cancelled);
    EXPECT_EQ(doc_->contourSet.levelCount, kept);
}

}  // namespace
