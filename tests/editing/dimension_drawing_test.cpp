// Dimension drawing in a headless plan view, judged by an independent image
// decoder: every marker kind and witness line mode puts its pixels where
// its pieces lie, a highlight drawn twice restores the view, coinciding
// points draw markers without wings; an export hands its pieces to the
// installed sink; a dimension in the document shows in the plan view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "desktop/png.h"
#include "dimension_fixture.h"
#include "database/dimension_drawing.h"
#include "database/dimension_records.h"
#include "geometry/segment_pair_intersection.h"
#include "planview/active_view.h"
#include "support/pil_images.h"

namespace {

using Rows = std::vector<std::vector<desktop::Color>>;

class DimensionDrawingTest : public DimensionTest {
protected:
    // The view as the image library reads it back from its PNG.
    Rows picture() {
        const std::string path = testing::TempDir() + "/dimension_view.png";
        if (!desktop::saveWindowPng(view_.window(), path, true)) return {};
        return pil::decodeImage(path);
    }
    // Pixels other than the paper within r pixels of the world point.
    static int inkNear(const Rows& img, double x, double y, int r) {
        if (img.empty()) return -1;
        const desktop::Color paper = img[0][0];
        const desktop::Point c = worldToDevice(x, y);
        int ink = 0;
        for (int py = c.y - r; py <= c.y + r; ++py)
            for (int px = c.x - r; px <= c.x + r; ++px)
                if (py >= 0 && px >= 0 && py < static_cast<int>(img.size()) &&
                    px < static_cast<int>(img[py].size()) && img[py][px] != paper)
                    ++ink;
        return ink;
    }
    // A horizontal point-to-point dimension from (60, 100) to (260, 100)
    // measuring (60, 40) and (260, 40), markers of size 20.
    static DimensionRecord horizontal(int markerKind, int witnessMode) {
        DimensionRecord d;
        makeDimension(d, DimensionSubKind::PointToPoint, {60, 100, 0}, {260, 100, 0}, {60, 40, 0},
                      {260, 40, 0});
        d.markerKind = markerKind;
        d.markerSize = 20;
        d.witnessMode = witnessMode;
        d.witnessLength = 30;
        d.witnessGap = 5;
        d.text.font.height = 8;
        updateDimension(&d, false, 0, 0, true);
        return d;
    }
};

// Collects what an export hands over.
class RecordingSink : public DimensionExportSink {
public:
    void exportItem(ItemKind kind, const ItemHeader& item) override {
        kinds.push_back(kind);
        if (kind == Kind::Line) lines.push_back(reinterpret_cast<const LineItem&>(item));
        if (kind == Kind::Arc) arcs.push_back(reinterpret_cast<const CircleItem&>(item));
    }
    int count(ItemKind kind) const {
        int n = 0;
        for (ItemKind k : kinds) n += k == kind;
        return n;
    }
    std::vector<ItemKind> kinds;
    std::vector<LineItem> lines;
    std::vector<CircleItem> arcs;
};

}  // namespace

TEST_F(DimensionDrawingTest, EveryMarkerKindDrawsItsShapeAtBothEnds) {
    struct Case {
        int kind;
        Point2D probe;  // a point of the marker at the first end (60, 100)
        bool drawn;
    };
    const Case cases[] = {{1, {65, 105}, true},  {2, {65, 105}, true},     {3, {66, 102}, true},
                          {4, {65, 105}, true},  {5, {60, 110}, true},     {6, {60, 107}, true},
                          {7, {65, 105}, false}, {8, {77.5, 105}, true},   {9, {77.5, 105}, true},
                          {10, {80, 102}, true}, {11, {62.33, 105}, true}, {12, {60, 110}, true},
                          {13, {60, 110}, true}, {14, {65, 105}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fillViewBackground();
        const DimensionRecord d = horizontal(c.kind, WitnessLineMode::None);
        drawDimension(&d, kDimensionDraw);
        const Rows img = picture();
        ASSERT_FALSE(img.empty());
        EXPECT_EQ(inkNear(img, c.probe.x, c.probe.y, 1) > 0, c.drawn);
        // The probe turned a half turn about the middle: the second end.
        EXPECT_EQ(inkNear(img, 320 - c.probe.x, 200 - c.probe.y, 1) > 0, c.drawn);
        // The dimension line (or the tag's two lines) reaches the middle.
        EXPECT_GT(inkNear(img, 120, 100, 1) + inkNear(img, 120, 90, 1), 0);
        // Nothing far from the dimension.
        EXPECT_EQ(inkNear(img, 160, 30, 8), 0);
    }
}

TEST_F(DimensionDrawingTest, WitnessLineModesReachTheirLengths) {
    // Probes on the witness line at the first end: 7, 20 and 50 below the
    // dimension line (tick, fixed length 30, down to 5 short of the point).
    const bool expected[4][3] = {{false, false, false},
                                 {true, false, false},
                                 {true, true, false},
                                 {true, true, true}};
    for (int mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        fillViewBackground();
        const DimensionRecord d = horizontal(DimensionMarker::OpenArrow, mode);
        drawDimension(&d, kDimensionDraw);
        const Rows img = picture();
        ASSERT_FALSE(img.empty());
        EXPECT_EQ(inkNear(img, 60, 93, 1) > 0, expected[mode][0]);
        EXPECT_EQ(inkNear(img, 60, 80, 1) > 0, expected[mode][1]);
        EXPECT_EQ(inkNear(img, 60, 50, 1) > 0, expected[mode][2]);
        EXPECT_EQ(inkNear(img, 60, 40, 1) > 0, false) << "the gap stays clear";
        EXPECT_EQ(inkNear(img, 260, 50, 1) > 0, expected[mode][2]) << "the second end alike";
    }
    // Circle markers: the witness lines stop at the circle and go on past it.
    fillViewBackground();
    const DimensionRecord d = horizontal(DimensionMarker::OpenCircle, WitnessLineMode::Ticks);
    drawDimension(&d, kDimensionDraw);
    const Rows img = picture();
    EXPECT_GT(inkNear(img, 60, 87, 1), 0);
    EXPECT_GT(inkNear(img, 60, 113, 1), 0);
}

TEST_F(DimensionDrawingTest, HighlightTwiceRestoresTheViewAndEraseClears) {
    for (int kind : {1, 2, 3, 4, 5, 6, 12, 13}) {
        SCOPED_TRACE(kind);
        fillViewBackground();
        const PlanViewWindow::Image paper = view_.snapshot();
        DimensionRecord d = horizontal(kind, WitnessLineMode::ToMeasuredPoints);
        // Text is drawn over the view, not mixed with it (as on every
        // device), so only the lines and markers can undo themselves.
        d.text.text = DString("");
        drawDimension(&d, kDimensionHighlight);
        EXPECT_NE(view_.snapshot(), paper);
        drawDimension(&d, kDimensionHighlight);
        EXPECT_EQ(view_.snapshot(), paper);
        setRasterOp(8);
        drawDimension(&d, kDimensionDraw);
        drawDimension(&d, kDimensionErase);
        EXPECT_EQ(view_.snapshot(), paper) << "erasing leaves the paper";
    }
}

TEST_F(DimensionDrawingTest, CoincidingPointsCollapseTheMarkersOntoTheTip) {
    for (int kind : {1, 2, 4, 8, 14}) {
        SCOPED_TRACE(kind);
        fillViewBackground();
        DimensionRecord d = horizontal(kind, WitnessLineMode::None);
        drawDimensionArrow(d, kDimensionDraw, 150, 100, 150, 100);
        const Rows img = picture();
        ASSERT_FALSE(img.empty());
        EXPECT_EQ(inkNear(img, 150, 100, 40), inkNear(img, 150, 100, 1)) << "nothing beyond the tip";
    }
}

TEST_F(DimensionDrawingTest, AngularAndRadiusDimensionsDrawTheirArcsAndLeaders) {
    DimensionRecord a;
    makeDimension(a, DimensionSubKind::Angular, {200, 100, 0}, {100, 200, 0}, {100, 100, 0});
    a.radius = 100;
    a.startAngle = 0;
    a.endAngle = 90;
    updateDimension(&a, false, 0, 0, true);
    drawDimension(&a, kDimensionDraw);
    DimensionRecord r;
    makeDimension(r, DimensionSubKind::Radius, {300, 40, 0}, {240, 40, 0}, {220, 40, 0});
    r.radius = 20;
    updateDimension(&r, false, 0, 0, false);
    drawDimension(&r, kDimensionDraw);
    const Rows img = picture();
    const double m = 45 * kDegToRad;
    EXPECT_GT(inkNear(img, 100 + 100 * std::cos(m / 3), 100 + 100 * std::sin(m / 3), 1), 0) << "the arc";
    EXPECT_GT(inkNear(img, 250, 40, 1), 0) << "the leader";
    // A marker far longer than a tiny radius draws without NaN coordinates.
    EXPECT_DOUBLE_EQ(markerSweepRadians(5.0, 1.0), 3.141592653589793);
    EXPECT_EQ(markerSweepRadians(1.0, 0.0), 0.0);
    a.radius = 1;
    a.markerKind = DimensionMarker::OpenCircle;
    updateDimension(&a, false, 0, 0, true);
    drawDimension(&a, kDimensionDraw);
}

TEST_F(DimensionDrawingTest, ExportHandsSixLinesAndOneTextToTheSink) {
    DimensionRecord d;
    makeDimension(d, DimensionSubKind::PointToPoint, {0, 0, 0}, {10, 0, 0}, {0, -2, 0}, {10, -2, 0});
    d.props.layerId = 130;
    d.markerSize = 0.5;
    d.witnessMode = WitnessLineMode::None;
    d.text.font.height = 1.0;
    d.text.box.alignment = 257;
    updateDimension(&d, false, 0, 0, true);
    ASSERT_EQ(d.state, DimensionState::TextInside);
    RecordingSink sink;
    DimensionExportSink* before = setDimensionExportSink(&sink);
    setOutputTarget(kOutputDimensionExport);
    drawDimension(&d, kDimensionDraw);
    restoreOutputTarget();
    setDimensionExportSink(before);
    EXPECT_EQ(sink.count(Kind::Line), 6);
    EXPECT_EQ(sink.count(Kind::Text), 1);
    EXPECT_EQ(sink.count(Kind::Arc), 0);
    int strokes = 0;
    for (const LineItem& l : sink.lines) {
        EXPECT_EQ(l.props.layerId, 130);
        EXPECT_EQ(l.props.lineStyle, 0);
        const double len = std::hypot(l.end.x - l.start.x, l.end.y - l.start.y);
        if (std::fabs(len - std::hypot(1.75 * 0.5, 0.25)) < 1e-9) ++strokes;
    }
    EXPECT_EQ(strokes, 4) << "two long open arrowheads";
    // Nothing reaches the sink once it is removed.
    setOutputTarget(kOutputDimensionExport);
    drawDimension(&d, kDimensionDraw);
    restoreOutputTarget();
    EXPECT_EQ(sink.kinds.size(), 7u);
}

TEST_F(DimensionDrawingTest, ADimensionOfTheDocumentShowsInThePlanView) {
    DimensionRecord d = horizontal(DimensionMarker::FilledArrow, WitnessLineMode::ToMeasuredPoints);
    ASSERT_GE(insertItem(Kind::Dimension, &d.header), 0);
    fillViewBackground();
    ASSERT_EQ(inkNear(picture(), 120, 100, 1), 0);
    redrawPlanView();
    const Rows img = picture();
    EXPECT_GT(inkNear(img, 120, 100, 1), 0) << "the dimension line";
    EXPECT_GT(inkNear(img, 60, 60, 1), 0) << "a witness line";
    EXPECT_GT(inkNear(img, 63, 100, 1), 0) << "the filled marker";
}
