// The span modes of contour drawing, and which spans of a piece reach the
// plotter in each mode.
#include <gtest/gtest.h>

#include <vector>

#include "database/contour_drawing.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/line_styles.h"
#include "planview/drawing_primitives.h"
#include "geometry/segment_pair_intersection.h"
#include "database/plotter_output.h"

namespace {

// Records the x extent of each line drawn and drops y, which is enough for a piece lying on the x
// axis. Points, arcs and items are swallowed, so the spans vector holds nothing but line calls in
// drawing order.
class LinePlotter : public PlotterOutput {
public:
    void line(double x1, double, double x2, double) override { spans.push_back({x1, x2}); }
    void point(double, double) override {}
    void arc(double, double, double, double, double) override {}
    void item(const ItemHeader*) override {}
    std::vector<std::pair<double, double>> spans;
};

}  // namespace

// Each row gives one flag byte and the expected answer for modes 0 to 3. With 2 | 16 a span shows
// in modes 0 and 3; with bits 1, 4 and 8 added it shows in modes 1 and 2 instead.
TEST(ContourSpanModesTest, FlagTable) {
    struct Row {
        std::uint8_t flags;
        bool mode[4];
    } rows[] = {
        {1, {false, true, true, true}},
        {2 | 8 | 16, {false, false, true, false}},  // bits 2/8/16, no bit 1: mode 2, not 3
        {2 | 16, {true, false, false, true}},
        {2 | 4 | 8 | 16 | 1, {false, true, true, false}},
        {0, {false, false, false, true}},
    };
    for (const Row& r : rows)
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ(contourSpanShown(m, r.flags), r.mode[m]) << int(r.flags) << " " << m;
    // A mode outside 0 to 3 still shows a span, even one with no flags set.
    EXPECT_TRUE(contourSpanShown(7, 0));
}

TEST(ContourSpanModesTest, OnlyAdmittedSpansArePlotted) {
    DocumentRecord doc;
    currentDocument = &doc;
    createDefaultLineStyles();
    selectPen(1, 0, 0);
    ContourPiece piece;
    piece.start = {0, 0};
    piece.end = {100, 0};
    // On this 100-long piece the vertices fall at x = 0, 25, 50 and 100. A span is judged by the
    // flags of the vertex that ends it, so the three spans carry 1, 2 | 8 | 16 and 0.
    const std::pair<double, std::uint8_t> vertices[] = {{0.0, 1}, {0.25, 1}, {0.5, 2 | 8 | 16}, {1.0, 0}};
    for (int i = 0; i < 4; ++i) {
        ContourVertex v;
        v.t = vertices[i].first;
        v.flags = vertices[i].second;
        ASSERT_TRUE(setContourPieceVertex(&piece, i, v));
    }
    LinePlotter plotter;
    // The plotter is a local object, so the previous output must be put back before the test
    // returns.
    PlotterOutput* old = setPlotterOutput(&plotter);
    const int oldTarget = currentOutputTarget();
    setOutputTarget(4);
    // Mode 2 admits 0-25 and 25-50 and rejects 50-100, whose end vertex has no flags.
    drawContourPieces(piece, 0, 0.05, 2);
    ASSERT_EQ(plotter.spans.size(), 2u);
    EXPECT_DOUBLE_EQ(plotter.spans[0].first, 0);
    EXPECT_DOUBLE_EQ(plotter.spans[1].second, 50);
    plotter.spans.clear();
    drawContourPieces(piece, 0, 0.05, 3);  // the span ending in bits 2/8/16 is left out
    ASSERT_EQ(plotter.spans.size(), 2u);
    EXPECT_DOUBLE_EQ(plotter.spans[0].second, 25);
    EXPECT_DOUBLE_EQ(plotter.spans[1].first, 50);
    EXPECT_DOUBLE_EQ(plotter.spans[1].second, 100);
    setOutputTarget(oldTarget);
    setPlotterOutput(old);
    restorePen();
    freeContourPieceVertices(&piece);
    freeLineStyles();
    releaseDocumentPaper(&doc);
    currentDocument = nullptr;
}
