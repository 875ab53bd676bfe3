// The contour tracer on small drawn templates: where a trace starts, lines
// followed to their ends, a closed line, gaps bridged or not, and the
// choice of directions where three long branches leave the click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "io/raster_template.h"
#include "io/template_tracer.h"
#include "planview/view_bitmaps.h"

namespace {

class TemplateTracerTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 100;

    void SetUp() override {
        currentDocument = &doc_;
        RasterTemplate& t = documentTemplate(currentDocument);
        t.sourceWidth = kWidth;
        t.sourceHeight = kHeight;
        t.angle = 0.0;
        t.sourceBits.assign(kWidth * kHeight / 8 + 1, 0);
        TemplateBitmap& b = currentDocument->viewBitmaps.raster;
        b.width = kWidth;
        b.height = kHeight;
        // One world unit a pixel, the bitmap's top row at y = 100.
        b.worldCorners[0] = 0.0, b.worldCorners[1] = 0.0;
        b.worldCorners[2] = kWidth, b.worldCorners[3] = kHeight;
        freeTracerBuffers();
        resetTracerState();
        initTracer();
    }
    void TearDown() override {
        freeTracerBuffers();
        resetTracerState();
        disposeTemplateCode(&doc_);
        currentDocument = nullptr;
    }

    static void set(int c, int r) {
        const int n = r * kWidth + c;
        documentTemplate(currentDocument).sourceBits[n / 8] |= static_cast<std::uint8_t>(0x80 >> (n % 8));
    }
    static void row(int r, int c0, int c1) {
        for (int c = c0; c <= c1; ++c) set(c, r);
    }
    static Point2D world(int c, int r) { return {c + 0.5, kHeight - r - 0.5}; }
    static TemplatePixel pixel(Point2D p) {
        return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(kHeight - p.y))};
    }
    static std::vector<std::uint8_t> bits() { return documentTemplate(currentDocument).sourceBits; }

    int trace(int c, int r) { return traceTemplateContour(world(c, r), kTraceStart, run_, candidates_, false); }
    int answer(int candidate) { return traceTemplateContour(world(0, 0), candidate, run_, candidates_, true); }
    // The columns the traced points span.
    std::pair<int, int> columnSpan() const {
        int lo = kWidth, hi = -1;
        for (const Point2D& p : run_) lo = std::min(lo, pixel(p).column), hi = std::max(hi, pixel(p).column);
        return {lo, hi};
    }
    bool traced(int c, int r) const {
        return std::any_of(run_.begin(), run_.end(), [&](Point2D p) {
            const TemplatePixel q = pixel(p);
            return q.column == c && q.row == r;
        });
    }

    DocumentRecord doc_;
    std::vector<Point2D> run_;
    std::vector<Point2D> candidates_;
};

// The start pixel: the clicked line pixel, else the first line pixel of the
// rings around the click in their order (top row first); none beyond five
// pixels, and none inside a filled area.
TEST_F(TemplateTracerTest, TheStartPixelFollowsTheRingOrder) {
    row(20, 10, 40);
    for (int r = 60; r < 80; ++r) row(r, 50, 69);
    struct Case {
        TemplatePixel click;
        bool found;
        TemplatePixel start;
    } cases[] = {
        {{25, 23}, true, {22, 20}},  // the top row of ring 3 reaches the line at its left corner
        {{25, 17}, true, {22, 20}},  // below: the bottom row, again from the left
        {{25, 20}, true, {25, 20}},  // on the line
        {{25, 26}, false, {}},       // six pixels away
        {{60, 70}, false, {}},       // inside the filled block
        {{60, 62}, true, {60, 62}},  // in the block, its edge within reach
    };
    for (const Case& c : cases) {
        TemplatePixel out{-1, -1};
        EXPECT_EQ(findNearLinePixel(c.click, out), c.found) << c.click.column << "," << c.click.row;
        if (c.found) {
            EXPECT_TRUE(out.column == c.start.column && out.row == c.start.row) << c.click.row;
        }
        EXPECT_EQ(isTemplateLinePixel(world(c.click.column, c.click.row).x,
                                      world(c.click.column, c.click.row).y),
                  c.found);
    }
}

// A click beside an open line traces it from the ring's start pixel to both
// ends; the template looks as before afterwards.
TEST_F(TemplateTracerTest, AnOpenLineIsTracedToBothEnds) {
    row(20, 10, 40);
    const std::vector<std::uint8_t> before = bits();
    ASSERT_EQ(trace(25, 23), kTraceComplete);
    EXPECT_EQ(columnSpan(), std::make_pair(10, 40));
    // The two halves start beside pixel 22, where the ring met the line.
    EXPECT_TRUE(traced(21, 20));
    EXPECT_TRUE(traced(23, 20));
    EXPECT_FALSE(traced(24, 20));
    EXPECT_FALSE(traced(26, 20));
    // Ends first and last, and the points in order along the line.
    const int first = pixel(run_.front()).column, last = pixel(run_.back()).column;
    EXPECT_TRUE((first == 10 && last == 40) || (first == 40 && last == 10));
    for (std::size_t i = 1; i < run_.size(); ++i) EXPECT_EQ(run_[i].x > run_[i - 1].x, last > first) << i;
    EXPECT_EQ(bits(), before);
    EXPECT_EQ(trace(25, 30), kTraceNothing);
}

// Spurs shorter than four skeleton steps are no branches: the line is
// followed past them and their pixels are given back.
TEST_F(TemplateTracerTest, ShortSpursAreNotBranches) {
    row(20, 10, 60);
    for (int r = 21; r <= 23; ++r) set(30, r), set(45, 40 - r);
    const std::vector<std::uint8_t> before = bits();
    ASSERT_EQ(trace(20, 20), kTraceComplete);
    EXPECT_TRUE(candidates_.empty());
    EXPECT_EQ(columnSpan(), std::make_pair(10, 60));
    for (const Point2D& p : run_) EXPECT_EQ(pixel(p).row, 20);
    EXPECT_EQ(bits(), before);
}

// A closed line: traced round until the halves meet, its first point
// repeated at the end.
TEST_F(TemplateTracerTest, AClosedLineEndsWithItsFirstPointRepeated) {
    row(20, 20, 60);
    row(50, 20, 60);
    for (int r = 21; r < 50; ++r) set(20, r), set(60, r);
    const std::vector<std::uint8_t> before = bits();
    ASSERT_EQ(trace(40, 20), kTraceComplete);
    ASSERT_GE(run_.size(), 3u);
    EXPECT_EQ(run_.front().x, run_.back().x);
    EXPECT_EQ(run_.front().y, run_.back().y);
    // The points lie on the rectangle and go all round it.
    for (const Point2D& p : run_) {
        const TemplatePixel q = pixel(p);
        EXPECT_TRUE(q.column == 20 || q.column == 60 || q.row == 20 || q.row == 50) << q.column << "," << q.row;
    }
    EXPECT_EQ(columnSpan(), std::make_pair(20, 60));
    EXPECT_EQ(bits(), before);
}

// Gaps: four pixels within 45 degrees of the line's direction are bridged,
// rightwards and leftwards (where the direction and the far pixel lie on
// either side of 180 degrees), six are not.
TEST_F(TemplateTracerTest, GapsUpToFivePixelsAreBridged) {
    struct Case {
        const char* name;
        void (*draw)();
        TemplatePixel click;
        std::pair<int, int> span;
    } cases[] = {
        {"four rightwards", [] { row(40, 10, 30), row(40, 35, 60); }, {20, 40}, {10, 60}},
        {"six rightwards", [] { row(40, 10, 30), row(40, 37, 60); }, {20, 40}, {10, 30}},
        // Leftwards the line steps up a row before its end, so that its
        // direction is about -164 degrees, and the far part lies a row
        // lower at 169 degrees.
        {"four leftwards", [] { row(21, 46, 70), row(20, 40, 45), row(21, 15, 35); }, {60, 21}, {15, 70}},
        {"six leftwards", [] { row(21, 46, 70), row(20, 40, 45), row(21, 15, 33); }, {60, 21}, {40, 70}},
    };
    for (const Case& c : cases) {
        SetUp();
        c.draw();
        const std::vector<std::uint8_t> before = bits();
        ASSERT_EQ(trace(c.click.column, c.click.row), kTraceComplete) << c.name;
        EXPECT_EQ(columnSpan(), c.span) << c.name;
        EXPECT_EQ(bits(), before) << c.name;
        TearDown();
    }
}

// Three long branches leave the click: the tracer stops with indicators,
// then again for the second direction, then follows both chosen branches.
TEST_F(TemplateTracerTest, ThreeBranchesWaitForTwoDirections) {
    for (int k = 1; k <= 35; ++k) set(50, 50 - k);  // up
    for (int k = 1; k <= 25; ++k) set(50 + k, 50 + k), set(50 - k, 50 + k);
    set(50, 50);
    const std::vector<std::uint8_t> before = bits();
    ASSERT_EQ(trace(50, 50), kTraceBranching);
    // One indicator on each branch, six pixels out from the click, in the
    // order the branches leave it (clockwise from the top-left).
    ASSERT_EQ(candidates_.size(), 3u);
    const TemplatePixel up = pixel(candidates_[0]), right = pixel(candidates_[1]), left = pixel(candidates_[2]);
    EXPECT_TRUE(up.column == 50 && up.row == 44);
    EXPECT_TRUE(right.column == 56 && right.row == 56);
    EXPECT_TRUE(left.column == 44 && left.row == 56);
    EXPECT_FALSE(isTemplateLinePixel(world(50, 30).x, world(50, 30).y));

    ASSERT_EQ(answer(0), kTraceBranching);  // up
    ASSERT_EQ(candidates_.size(), 2u);
    EXPECT_EQ(pixel(candidates_[0]).column, 56);
    EXPECT_EQ(answer(0), kTraceComplete);  // down to the right
    ASSERT_FALSE(run_.empty());
    EXPECT_TRUE(pixel(run_.front()).column == 75 && pixel(run_.front()).row == 75);
    EXPECT_TRUE(pixel(run_.back()).column == 50 && pixel(run_.back()).row == 15);
    for (const Point2D& p : run_) EXPECT_GE(pixel(p).column, 50);
    EXPECT_TRUE(candidates_.empty());
    EXPECT_EQ(bits(), before);
}

// An answer that names no indicator follows nothing; abandoning a trace
// that waits at a branching gives the template its pixels back.
TEST_F(TemplateTracerTest, AbandoningAWaitingTraceRestoresThePixels) {
    for (int k = 1; k <= 35; ++k) set(50, 50 - k);
    for (int k = 1; k <= 25; ++k) set(50 + k, 50 + k), set(50 - k, 50 + k);
    set(50, 50);
    const std::vector<std::uint8_t> before = bits();
    ASSERT_EQ(trace(50, 50), kTraceBranching);
    EXPECT_NE(bits(), before);
    EXPECT_EQ(answer(3), kTraceComplete);
    EXPECT_TRUE(candidates_.empty());
    EXPECT_EQ(traceTemplateContour({}, kTraceAbandon, run_, candidates_, false), kTraceComplete);
    EXPECT_EQ(bits(), before);
}

// A shift-click goes on from the nearer end: after a line was traced, a
// segment drawn beyond its end joins the trace.
TEST_F(TemplateTracerTest, AShiftClickContinuesFromTheNearerEnd) {
    row(30, 10, 40);
    ASSERT_EQ(trace(20, 30), kTraceComplete);
    ASSERT_EQ(columnSpan(), std::make_pair(10, 40));
    row(30, 41, 70);
    ASSERT_EQ(traceTemplateContour(world(45, 30), kTraceStart, run_, candidates_, true), kTraceComplete);
    EXPECT_EQ(columnSpan(), std::make_pair(10, 70));
}

// The pixel under a world point and back through a turned placement: the
// centre of every shown pixel maps back to the source pixel it shows.
TEST_F(TemplateTracerTest, WorldAndPixelConversionsAgreeAtAQuarterTurn) {
    RasterTemplate& t = documentTemplate(currentDocument);
    t.sourceWidth = 30, t.sourceHeight = 20;
    t.sourceBits.assign(30 * 20 / 8 + 1, 0);
    t.angle = std::acos(-1.0) / 2;
    TemplateBitmap& b = currentDocument->viewBitmaps.raster;
    b.width = 20, b.height = 30;
    b.worldCorners[0] = 100, b.worldCorners[1] = 200, b.worldCorners[2] = 140, b.worldCorners[3] = 260;
    for (const TemplatePixel p : {TemplatePixel{0, 0}, TemplatePixel{29, 0}, TemplatePixel{7, 13}}) {
        const Point2D w = templatePixelToWorld(p);
        TemplatePixel back;
        ASSERT_TRUE(templatePixelOfWorld(w, back));
        EXPECT_TRUE(back.column == p.column && back.row == p.row) << p.column << "," << p.row;
    }
    // A left turn puts the source's top-right corner at the top-left.
    const Point2D corner = templatePixelToWorld({29, 0});
    EXPECT_NEAR(corner.x, 101.0, 1e-9);
    EXPECT_NEAR(corner.y, 259.0, 1e-9);
    TemplatePixel none;
    EXPECT_FALSE(templatePixelOfWorld({99.9, 230}, none));
}

}  // namespace
