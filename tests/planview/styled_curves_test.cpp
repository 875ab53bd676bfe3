// Styled drawing of arc polylines, curves and tangent handles, observed where
// it really lands: the calls that reach the plotter output (target 4) and the
// pixels of a headless plan-view window (target 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <set>
#include <vector>

#include "records/contour_line.h"
#include "database/document_record.h"
#include "records/item_records.h"
#include "database/line_styles.h"
#include "database/styled_lines.h"
#include "records/vertex_lists.h"
#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "desktop/window_surface.h"
#include "geometry/segment_pair_intersection.h"
#include "planview/drawing_primitives.h"
#include "database/drawing_services.h"
#include "database/plotter_output.h"
#include "database/view_bitmaps.h"
#include "database/view_mapping.h"
#include "platform/memory.h"

using namespace desktop;

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr double kScale = 10.0;  // pixels per metre
constexpr int kDashedStyle = 3;  // DASHED: 2 on, 2 off
constexpr int kBrown = 127;

LRESULT viewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

struct Seg {
    Point2D a, b;
};

double len(Point2D a, Point2D b) { return std::hypot(b.x - a.x, b.y - a.y); }
bool near(Point2D a, Point2D b, double tol = 1e-9) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

// Straight and arc vertices of an arc polyline.
ArcVertex straightTo(double x, double y) {
    ArcVertex v;
    v.radius = -1.0;
    v.point = {x, y, 0.0};
    return v;
}
// turn > 0 runs clockwise from the previous point to this one.
ArcVertex arcTo(double x, double y, double cx, double cy, double r, double turn) {
    ArcVertex v;
    v.radius = r;
    v.turn = turn;
    v.centre = {cx, cy, 0.0};
    v.point = {x, y, 0.0};
    return v;
}

// A cubic node in Hermite form.
CurveNode node(Point2D p0, Point2D t0, Point2D p1, Point2D t1) {
    CurveNode c;
    c.start = {p0.x, p0.y, 0.0};
    c.startTangent = {t0.x, t0.y, 0.0};
    c.end = {p1.x, p1.y, 0.0};
    c.endTangent = {t1.x, t1.y, 0.0};
    return c;
}
// A node that is the straight segment a-b, uniform in t.
CurveNode straightNode(Point2D a, Point2D b) {
    Point2D d{b.x - a.x, b.y - a.y};
    return node(a, d, b, d);
}

// The Hermite curve through the basis functions (not the power form the
// drawing code uses).
Point2D hermite(const CurveNode& c, double t) {
    const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
    const double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
    return {h00 * c.start.x + h10 * c.startTangent.x + h01 * c.end.x + h11 * c.endTangent.x,
            h00 * c.start.y + h10 * c.startTangent.y + h01 * c.end.y + h11 * c.endTangent.y};
}

// One call that reached the plotter output.
struct PlotCall {
    enum class Op { Line, Point, Arc, Item };
    Op op = Op::Line;
    // Line: x1, y1, x2, y2; Point: x, y; Arc: cx, cy, r, start, end.
    double values[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    // Item: the record handed over and its kind.
    const ItemHeader* item = nullptr;
    std::int32_t kind = 0;
};

// Takes the plotter's place while a test runs and keeps every call.
class RecordingPlotter final : public PlotterOutput {
public:
    void line(double x1, double y1, double x2, double y2) override {
        keep({PlotCall::Op::Line, {x1, y1, x2, y2, 0.0}});
    }
    void point(double x, double y) override { keep({PlotCall::Op::Point, {x, y, 0.0, 0.0, 0.0}}); }
    void arc(double cx, double cy, double r, double startDeg, double endDeg) override {
        keep({PlotCall::Op::Arc, {cx, cy, r, startDeg, endDeg}});
    }
    void item(const ItemHeader* item) override {
        PlotCall c;
        c.op = PlotCall::Op::Item;
        c.item = item;
        c.kind = item ? item->kind : 0;
        keep(c);
    }
    std::vector<PlotCall> calls;

private:
    void keep(const PlotCall& call) { calls.push_back(call); }
};

RecordingPlotter recordingPlotter;

const std::vector<PlotCall>& plotCalls() { return recordingPlotter.calls; }
void clearPlotCalls() { recordingPlotter.calls.clear(); }

class StyledCurvesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startDesktop(BackendKind::headless, {800, 600}));
        WNDCLASS wc;
        wc.lpfnWndProc = viewProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "StyledCurvesTest";
        RegisterClass(&wc);
        window_ = CreateWindow("StyledCurvesTest", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth + 18, kHeight + 18,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window_);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);

        doc_ = new DocumentRecord;
        doc_->viewKind = 2;
        currentDocument = doc_;
        currentPageLayout = nullptr;
        createDefaultLineStyles();
        ViewWindow& v = documentViews(doc_)->forMode(2);
        v = ViewWindow{};
        v.scaleX = v.scaleY = kScale;
        v.clientRect[2] = kWidth;
        v.clientRect[3] = kHeight;
        ASSERT_EQ(selectDrawTarget(window_, 0), 0);
        fillViewBackground();
        clearPlotCalls();
        previousPlotter_ = setPlotterOutput(&recordingPlotter);
        bytesBefore_ = handleByteCount();
    }

    void TearDown() override {
        restorePen();
        if (plotting_) restoreOutputTarget();
        for (VertexListItem& item : items_) freeVertexList(&item);
        EXPECT_EQ(handleByteCount(), bytesBefore_) << "buffers leaked";
        setPlotterOutput(previousPlotter_);
        clearPlotCalls();
        selectDrawTarget(nullptr, -1);
        DestroyWindow(window_);
        stopDesktop();
        freeLineStyles();
        releaseDocumentViewBitmaps(doc_);
        releaseDocumentPaper(doc_);
        releaseDocumentViews(doc_);
        currentDocument = nullptr;
        delete doc_;
    }

    void plotter() {
        setOutputTarget(kOutputPlotting);
        plotting_ = true;
    }
    void setZoom(double zoom) { documentViews(doc_)->forMode(2).zoomX = zoom; }

    // A vertex-list item of the kind with the given elements; freed by TearDown.
    template <class T>
    VertexListItem& vertexItem(ItemKind kind, std::initializer_list<T> elements) {
        items_.emplace_back();
        VertexListItem& item = items_.back();
        item.header.kind = kind;
        initVertexList(&item);
        int i = 0;
        for (const T& e : elements) setCurveVertex(&item, &e, i++);
        return item;
    }
    VertexListItem& arcPolyline(std::initializer_list<ArcVertex> v) { return vertexItem(Kind::ArcPolyline, v); }
    VertexListItem& curve(std::initializer_list<CurveNode> n) { return vertexItem(Kind::Spline, n); }

    // The plotted lines with a length (the walker's zero-length end pieces
    // draw nothing and are left out).
    static std::vector<Seg> plottedLines() {
        std::vector<Seg> out;
        for (const PlotCall& c : plotCalls()) {
            if (c.op != PlotCall::Op::Line) continue;
            Seg s{{c.values[0], c.values[1]}, {c.values[2], c.values[3]}};
            if (len(s.a, s.b) > 1e-9) out.push_back(s);
        }
        return out;
    }

    std::uint32_t pixel(double x, double y) const {
        Point p = worldToDevice(x, y);
        return windowClientPixmap(window_)->at(p.x, p.y);
    }
    static std::uint32_t ink(int index) {
        const PaletteEntryRGB& e = paletteTable[index];
        return (std::uint32_t{e.red} << 16) | (std::uint32_t{e.green} << 8) | e.blue;
    }
    // Whether any pixel within one pixel of the world point has the colour.
    bool inkedNear(double x, double y, std::uint32_t colour) const {
        Point p = worldToDevice(x, y);
        const Pixmap* pm = windowClientPixmap(window_);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (pm->inside(p.x + dx, p.y + dy) && pm->at(p.x + dx, p.y + dy) == colour) return true;
        return false;
    }

    HWND window_ = nullptr;
    DocumentRecord* doc_ = nullptr;
    std::deque<VertexListItem> items_;  // stable addresses
    bool plotting_ = false;
    std::int64_t bytesBefore_ = 0;
    PlotterOutput* previousPlotter_ = nullptr;

public:
    // Consecutive pieces that join end to start, merged into runs: one run is
    // one dash drawn across several chords.
    struct Run {
        Point2D start;
        double length;
    };
    static std::vector<Run> runsOf(const std::vector<Seg>& pieces) {
        std::vector<Run> runs;
        Point2D last{1e300, 1e300};
        for (const Seg& s : pieces) {
            if (!runs.empty() && near(s.a, last))
                runs.back().length += len(s.a, s.b);
            else
                runs.push_back({s.a, len(s.a, s.b)});
            last = s.b;
        }
        return runs;
    }
};

// ------------------------------------------------------------------ arc polylines

// Pieces on the horizontal lines y = 0 and y = 10 are the straight sections;
// everything else lies on the arc.
void splitSections(const std::vector<Seg>& lines, std::vector<Seg>& straight, std::vector<Seg>& arc) {
    for (const Seg& s : lines) {
        bool onRow = (std::fabs(s.a.y) < 1e-9 && std::fabs(s.b.y) < 1e-9) ||
                     (std::fabs(s.a.y - 10) < 1e-9 && std::fabs(s.b.y - 10) < 1e-9);
        (onRow ? straight : arc).push_back(s);
    }
}

TEST_F(StyledCurvesTest, ArcPolylineStraightSectionsShareOnePatternAndArcsStartFresh) {
    // Straight 0-5 along y = 0, a half circle about (5, 5) to (5, 10), then a
    // straight section of length 8 along y = 10. DASHED (2, 2) is walked with
    // e = 1: after the first straight section the pattern stands 1 into a dash.
    const ArcVertex v0 = straightTo(0, 0), v1 = straightTo(5, 0);
    const ArcVertex ccw = arcTo(5, 10, 5, 5, 5, -1.0), cw = arcTo(5, 10, 5, 5, 5, +1.0);
    const ArcVertex back = straightTo(-3, 10), forth = straightTo(13, 10);
    const ArcVertex samePoint = arcTo(5 + 1e-9, 0, 5, 5, 5, -1.0), onward = straightTo(13, 0);
    struct Case {
        const char* name;
        std::vector<ArcVertex> vertices;
        int feedbackFirst;
        std::vector<Seg> straight;  // expected dash pieces of the straight sections, in order
        int arcRuns;                // dashes drawn on the arc, each 2 long (15.7 / 4 -> 4)
        Point2D arcStart;           // where the arc's first dash begins
        Point2D centre = {5, 5};
    } cases[] = {
        {"counterclockwise arc",
         {v0, v1, ccw, back},
         0,
         {{{0, 0}, {2, 0}}, {{4, 0}, {5, 0}}, {{5, 10}, {4, 10}}, {{2, 10}, {0, 10}}, {{-2, 10}, {-3, 10}}},
         4,
         {5, 0}},
        // A clockwise arc runs counterclockwise from this vertex's point: the
        // arc's pattern starts at (5, 10).
        {"clockwise arc",
         {v0, v1, cw, forth},
         0,
         {{{0, 0}, {2, 0}}, {{4, 0}, {5, 0}}, {{5, 10}, {6, 10}}, {{8, 10}, {10, 10}}, {{12, 10}, {13, 10}}},
         4,
         {5, 10}},
        // An arc vertex on the previous point draws nothing; the straight
        // sections still run on with one pattern.
        {"arc of no length",
         {v0, v1, samePoint, onward},
         0,
         {{{0, 0}, {2, 0}}, {{4, 0}, {5, 0}}, {{5 + 1e-9, 0}, {6, 0}}, {{8, 0}, {10, 0}}, {{12, 0}, {13, 0}}},
         0,
         {}},
        // Drawing from feedback vertex 1: the arc and the last section, whose
        // pattern now starts fresh.
        {"from feedback vertex 1",
         {v0, v1, ccw, back},
         1,
         {{{5, 10}, {3, 10}}, {{1, 10}, {-1, 10}}},
         4,
         {5, 0}},
        {"from feedback vertex 2", {v0, v1, ccw, back}, 2, {{{5, 10}, {3, 10}}, {{1, 10}, {-1, 10}}}, 0, {}},
        // Straight sections that end in a gap (e = 1) leave it blank: the
        // first stops at 2, the second finishes the gap and ends in the next.
        {"sections ending in gaps",
         {v0, straightTo(3, 0), arcTo(3, 10, 3, 5, 5, -1.0), straightTo(-5, 10)},
         0,
         {{{0, 0}, {2, 0}}, {{2, 10}, {0, 10}}, {{-2, 10}, {-4, 10}}},
         4,
         {3, 0},
         {3, 5}},
    };
    plotter();
    selectPen(1, kDashedStyle, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VertexListItem& item = arcPolyline({c.vertices[0], c.vertices[1], c.vertices[2], c.vertices[3]});
        doc_->feedbackDrawFirst = c.feedbackFirst;
        clearPlotCalls();
        drawArcPolylineItemStyled(item);

        std::vector<Seg> straight, arc;
        splitSections(plottedLines(), straight, arc);
        ASSERT_EQ(straight.size(), c.straight.size());
        for (size_t i = 0; i < straight.size(); ++i) {
            EXPECT_TRUE(near(straight[i].a, c.straight[i].a, 1e-6)) << i << ": " << straight[i].a.x;
            EXPECT_TRUE(near(straight[i].b, c.straight[i].b, 1e-6)) << i << ": " << straight[i].b.x;
        }
        std::vector<Run> runs = runsOf(arc);
        ASSERT_EQ(static_cast<int>(runs.size()), c.arcRuns);
        for (const Run& r : runs) EXPECT_NEAR(r.length, 2.0, 1e-9);
        if (!runs.empty()) {
            EXPECT_TRUE(near(runs[0].start, c.arcStart, 1e-9));
        }
        for (const Seg& s : arc) {  // every arc piece lies on the circle (chords within 2 cm)
            EXPECT_NEAR(len(s.a, c.centre), 5.0, 0.02);
            EXPECT_NEAR(len(s.b, c.centre), 5.0, 0.02);
        }
    }
}

TEST_F(StyledCurvesTest, ArcPolylineBelowZoomTenthIsSolid) {
    plotter();
    setZoom(0.05);
    selectPen(1, kDashedStyle, 0);
    VertexListItem& item = arcPolyline(
        {straightTo(0, 0), straightTo(5, 0), arcTo(5, 10, 5, 5, 5, -1.0), straightTo(-3, 10)});
    drawArcPolylineItemStyled(item);
    const std::vector<PlotCall>& calls = plotCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, PlotCall::Op::Line);
    EXPECT_TRUE(near({calls[0].values[0], calls[0].values[1]}, {0, 0}) &&
                near({calls[0].values[2], calls[0].values[3]}, {5, 0}));
    // The half circle about (5, 5) counterclockwise from (5, 0) to (5, 10).
    ASSERT_EQ(calls[1].op, PlotCall::Op::Arc);
    EXPECT_NEAR(calls[1].values[0], 5.0, 1e-12);
    EXPECT_NEAR(calls[1].values[1], 5.0, 1e-12);
    EXPECT_NEAR(calls[1].values[2], 5.0, 1e-12);
    const double start = calls[1].values[3] * 3.14159265358979 / 180.0;
    EXPECT_NEAR(std::cos(start), 0.0, 1e-9);
    EXPECT_NEAR(std::sin(start), -1.0, 1e-9);
    EXPECT_NEAR(calls[1].values[4] - calls[1].values[3], 180.0, 1e-9);
    EXPECT_EQ(calls[2].op, PlotCall::Op::Line);
    EXPECT_TRUE(near({calls[2].values[0], calls[2].values[1]}, {5, 10}) &&
                near({calls[2].values[2], calls[2].values[3]}, {-3, 10}));
}

TEST_F(StyledCurvesTest, ArcPolylineDashesOnScreen) {
    selectPen(1, kDashedStyle, 0);
    // Shifted by (10, 10) so the whole item lies in the view.
    VertexListItem& item = arcPolyline(
        {straightTo(10, 10), straightTo(15, 10), arcTo(15, 20, 15, 15, 5, -1.0), straightTo(7, 20)});
    drawArcPolylineItemStyled(item);
    const std::uint32_t black = ink(1), white = ink(0);
    ASSERT_NE(black, white);
    // Straight sections: dashes and gaps of the one running pattern.
    EXPECT_EQ(pixel(11.0, 10), black);
    EXPECT_EQ(pixel(13.0, 10), white);
    EXPECT_EQ(pixel(14.5, 10), black);
    EXPECT_EQ(pixel(14.5, 20), black);  // the dash left over from the first section
    EXPECT_EQ(pixel(13.0, 20), white);
    EXPECT_EQ(pixel(11.0, 20), black);
    EXPECT_EQ(pixel(9.0, 20), white);
    // The arc starts its own pattern at (15, 10): drawn 1.5 along, blank
    // 3 along (it would be the other way round with the straight sections' state).
    auto onArc = [](double s) {
        double a = -3.14159265359 / 2 + s / 5.0;
        return Point2D{15 + 5 * std::cos(a), 15 + 5 * std::sin(a)};
    };
    Point2D drawn = onArc(1.5), blank = onArc(3.0);
    EXPECT_TRUE(inkedNear(drawn.x, drawn.y, black));
    EXPECT_FALSE(inkedNear(blank.x, blank.y, black));
}

// ------------------------------------------------------------------ lines far beyond the view

// The device lines that reach the drawing, counted on their way.
int deviceLinesDrawn = 0;
void (*deviceLineDrawer)(int, int, int, int) = nullptr;
void countDeviceLine(int x1, int y1, int x2, int y2) {
    ++deviceLinesDrawn;
    if (deviceLineDrawer) deviceLineDrawer(x1, y1, x2, y2);
}

// A dashed line reaching far beyond the view on both sides is walked only
// where it can show: it draws no more dashes than the drawable device window
// holds, and the view shows the dashes of a short line in the same phase.
TEST_F(StyledCurvesTest, ADashedLineFarBeyondTheViewDrawsOnlyTheDashesThatCanShow) {
    selectPen(1, kDashedStyle, 0);
    deviceLineDrawer = drawingServices.drawDeviceLine;
    drawingServices.drawDeviceLine = countDeviceLine;
    struct Restore {
        ~Restore() { drawingServices.drawDeviceLine = deviceLineDrawer; }
    } restore;
    const auto row = [&] {
        std::vector<std::uint32_t> pixels;
        const Pixmap* pm = windowClientPixmap(window_);
        const int y = worldToDevice(0.0, 20.0).y;
        for (int x = 0; x < kWidth; ++x) pixels.push_back(pm->at(x, y));
        return pixels;
    };
    const auto drawLine = [&](double x0, double x1) {
        fillViewBackground();
        deviceLinesDrawn = 0;
        drawStyledLine(x0, 20.0, x1, 20.0);
        return row();
    };
    // DASHED is 2 on, 2 off: one dash per 4 m, 40 pixels. The drawable device
    // window is 2 * 16300 pixels wide.
    const int mostDashes = 2 * kDeviceLimit / 40 + 2;

    // Starting a whole number of patterns before the short line, the long
    // line has its phase in the view (dash ends a third of a pixel off the
    // pixels' rounding, so that neither line's rounding decides a pixel).
    const std::vector<std::uint32_t> shortLine = drawLine(-40.33, 100.0);
    const int shortDashes = deviceLinesDrawn;
    ASSERT_GT(shortDashes, 10);
    EXPECT_EQ(drawLine(-4e6 - 40.33, 4e6), shortLine);
    EXPECT_LE(deviceLinesDrawn, mostDashes);
    EXPECT_GT(deviceLinesDrawn, shortDashes);

    // Ends near 1e101: the line still crosses the view dashed.
    const std::vector<std::uint32_t> farLine = drawLine(-1e101, 1e101);
    EXPECT_LE(deviceLinesDrawn, mostDashes);
    const std::uint32_t black = ink(1);
    const auto inked = std::count(farLine.begin(), farLine.end(), black);
    EXPECT_GT(inked, kWidth / 3);
    EXPECT_LT(inked, 2 * kWidth / 3);
}

// ------------------------------------------------------------------ plotter hand-over

TEST_F(StyledCurvesTest, PlotterWithSolidStyleTakesEveryItemWhole) {
    LineItem line;
    line.header.kind = Kind::Line;
    line.end = {5, 0, 0};
    CircleItem circle;
    circle.header.kind = Kind::Circle;
    circle.radius = 3;
    CircleItem arc = circle;
    arc.header.kind = Kind::Arc;
    arc.endAngle = 90;
    VertexListItem& poly = vertexItem<Point3D>(Kind::Polyline, {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}});
    VertexListItem& arcPoly = arcPolyline({straightTo(0, 0), straightTo(5, 0), arcTo(5, 10, 5, 5, 5, -1.0)});
    VertexListItem& spline = curve({straightNode({0, 0}, {3, 0}), straightNode({3, 0}, {6, 0})});
    VertexListItem& freehand = vertexItem(Kind::Freehand, {straightNode({0, 0}, {3, 0})});

    struct Case {
        const char* name;
        const ItemHeader* item;
        void (*draw)(const ItemHeader*);
    } cases[] = {
        {"line", &line.header,
         [](const ItemHeader* h) { drawLineItemStyled(*reinterpret_cast<const LineItem*>(h)); }},
        {"circle", &circle.header,
         [](const ItemHeader* h) { drawCircleItemStyled(*reinterpret_cast<const CircleItem*>(h)); }},
        {"arc", &arc.header,
         [](const ItemHeader* h) { drawArcItemStyled(*reinterpret_cast<const CircleItem*>(h)); }},
        {"polyline", &poly.header,
         [](const ItemHeader* h) { drawPolylineItemStyled(*reinterpret_cast<const VertexListItem*>(h)); }},
        {"arc polyline", &arcPoly.header,
         [](const ItemHeader* h) { drawArcPolylineItemStyled(*reinterpret_cast<const VertexListItem*>(h)); }},
        {"spline", &spline.header,
         [](const ItemHeader* h) { drawCurveItemStyled(*reinterpret_cast<const VertexListItem*>(h), 0.05); }},
        {"freehand", &freehand.header,
         [](const ItemHeader* h) { drawCurveItemStyled(*reinterpret_cast<const VertexListItem*>(h), 0.05); }},
    };
    plotter();
    for (int style : {0, kDashedStyle}) {
        selectPen(1, style, 0);
        // The hand-over ignores the feedback range, which would leave out
        // every node of the curves and the first vertices of the polylines.
        doc_->feedbackDrawFirst = style == 0 ? 1 : 0;
        doc_->feedbackDrawLast = style == 0 ? 1 : -1;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            clearPlotCalls();
            c.draw(c.item);
            const std::vector<PlotCall>& calls = plotCalls();
            if (style == 0) {
                ASSERT_EQ(calls.size(), 1u);
                EXPECT_EQ(calls[0].op, PlotCall::Op::Item);
                EXPECT_EQ(calls[0].item, c.item);
                EXPECT_EQ(calls[0].kind, c.item->kind);
            } else {
                // Dashed: drawn piece by piece, never handed over.
                EXPECT_FALSE(calls.empty());
                for (const PlotCall& call : calls) EXPECT_NE(call.op, PlotCall::Op::Item);
            }
        }
    }
}

// The pen wrappers select the given pen, draw with its style and restore the
// pen; a negative colour draws nothing at all.
TEST_F(StyledCurvesTest, PenWrappersDrawWithTheirOwnPen) {
    plotter();
    EXPECT_EQ(drawStyledCurveWithPen(0, 0, 3, 0, 90, -1, kDashedStyle, 0), 0);
    EXPECT_TRUE(plotCalls().empty());

    EXPECT_NE(drawStyledCurveWithPen(0, 0, 3, 0, 90, 7, 0, 0), 0);
    ASSERT_EQ(plotCalls().size(), 1u);
    EXPECT_EQ(plotCalls()[0].op, PlotCall::Op::Arc);
    EXPECT_EQ(currentPenStyle(), 0);

    // Dashed: chords of the quarter circle, never a whole arc.
    clearPlotCalls();
    EXPECT_NE(drawStyledCurveWithPen(0, 0, 30, 0, 90, 7, kDashedStyle, 0), 0);
    EXPECT_FALSE(plottedLines().empty());
    for (const PlotCall& c : plotCalls()) EXPECT_NE(c.op, PlotCall::Op::Arc);
    // 23 chords of about 3.9 degrees: every piece lies within the chords'
    // sagitta (under 0.02) of the circle.
    for (const Seg& s : plottedLines()) {
        EXPECT_NEAR(std::hypot(s.a.x, s.a.y), 30, 0.02);
        EXPECT_NEAR(std::hypot(s.b.x, s.b.y), 30, 0.02);
    }
    EXPECT_EQ(currentPenStyle(), 0);

    clearPlotCalls();
    drawStyledLineWithPen(0, 0, 5, 0, 7, kDashedStyle, 0);
    const std::vector<Seg> lines = plottedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(near(lines[0].a, {0, 0}) && near(lines[0].b, {2, 0}));
    EXPECT_TRUE(near(lines[1].a, {4, 0}) && near(lines[1].b, {5, 0}));
    EXPECT_EQ(currentPenStyle(), 0);
}

TEST_F(StyledCurvesTest, StyleBeyondTheTableDrawsNothing) {
    plotter();
    selectPen(1, 6, 0);  // six default styles: index 6 does not exist
    VertexListItem& arcPoly = arcPolyline({straightTo(0, 0), straightTo(5, 0), arcTo(5, 10, 5, 5, 5, -1.0)});
    VertexListItem& spline = curve({straightNode({0, 0}, {3, 0})});
    drawArcPolylineItemStyled(arcPoly);
    drawCurveItemStyled(spline, 0.05);
    DashState state;
    drawCurveNodeStyled(spline, 0, 0.05, state);
    EXPECT_TRUE(plotCalls().empty());
}

// ------------------------------------------------------------------ curves

TEST_F(StyledCurvesTest, CurveFeedbackRangeSelectsTheNodes) {
    // Six nodes, node j covering x = 10 j .. 10 j + 10; solid chords at zoom
    // 0.05 and step 1 give one plotted line per drawn node.
    VertexListItem& item = curve({straightNode({0, 0}, {10, 0}), straightNode({10, 0}, {20, 0}),
                                  straightNode({20, 0}, {30, 0}), straightNode({30, 0}, {40, 0}),
                                  straightNode({40, 0}, {50, 0}), straightNode({50, 0}, {60, 0})});
    struct Case {
        int f, g;
        std::set<int> nodes;
    } cases[] = {
        {0, -1, {0, 1, 2, 3, 4, 5}},  // idle: every node
        {4, 0, {0, 1, 2, 4, 5}},      // g < 1: below 3 and from f on
        {5, -1, {0, 1, 2, 5}},
        {4, 2, {0, 1, 4, 5}},  // 1 <= g < f: below g and from f on
        {1, 4, {1, 2, 3}},     // f < g: f to g - 1
        {3, 3, {}},            // f = g >= 1: none
    };
    plotter();
    setZoom(0.05);
    selectPen(1, kDashedStyle, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "f " << c.f << " g " << c.g);
        doc_->feedbackDrawFirst = c.f;
        doc_->feedbackDrawLast = c.g;
        clearPlotCalls();
        drawCurveItemStyled(item, 1.0);
        std::set<int> drawn;
        std::vector<Seg> lines = plottedLines();
        for (const Seg& s : lines) {
            int j = static_cast<int>(std::lround(std::min(s.a.x, s.b.x) / 10.0));
            EXPECT_NEAR(std::fabs(s.b.x - s.a.x), 10.0, 1e-9);
            drawn.insert(j);
        }
        EXPECT_EQ(lines.size(), c.nodes.size());
        EXPECT_EQ(drawn, c.nodes);
    }
}

TEST_F(StyledCurvesTest, CurveChordsFollowTheParameterStep) {
    const CurveNode bent = node({0, 0}, {30, 0}, {10, 10}, {0, 30});
    VertexListItem& item = curve({bent});
    struct Case {
        double step;
        int chords;
    } cases[] = {
        {0.05, 20}, {0.1, 10}, {0.25, 4}, {0.33, 3}, {0.5, 2}, {0.99, 1}, {1.0, 1}, {0.0, 1},
    };
    plotter();
    setZoom(0.05);  // solid chords
    selectPen(1, kDashedStyle, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        clearPlotCalls();
        drawCurveItemStyled(item, c.step);
        std::vector<Seg> lines = plottedLines();
        ASSERT_EQ(static_cast<int>(lines.size()), c.chords);
        // The chords join P0, the curve at t = k step and P1.
        for (int k = 0; k < c.chords; ++k) {
            Point2D a = k == 0 ? Point2D{0, 0} : hermite(bent, k * c.step);
            Point2D b = k + 1 == c.chords ? Point2D{10, 10} : hermite(bent, (k + 1) * c.step);
            EXPECT_TRUE(near(lines[k].a, a, 1e-9)) << k;
            EXPECT_TRUE(near(lines[k].b, b, 1e-9)) << k;
        }
    }
}

TEST_F(StyledCurvesTest, CurveNodesShareOneDashState) {
    // Two straight nodes of length 3 along y = 0, one chord each, DASHED with
    // e = 1: the first ends 1 into the gap, the second finishes that gap.
    VertexListItem& item = curve({straightNode({0, 0}, {3, 0}), straightNode({3, 0}, {6, 0})});
    plotter();
    selectPen(1, kDashedStyle, 0);
    drawCurveItemStyled(item, 1.0);
    std::vector<Seg> lines = plottedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(near(lines[0].a, {0, 0}) && near(lines[0].b, {2, 0}));
    EXPECT_TRUE(near(lines[1].a, {4, 0}) && near(lines[1].b, {6, 0}));

    // One node at a time through the caller's state gives the same.
    clearPlotCalls();
    DashState state;
    drawCurveNodeStyled(item, 0, 1.0, state);
    EXPECT_EQ(state.k, 1);
    EXPECT_NEAR(state.o, 1.0, 1e-12);
    drawCurveNodeStyled(item, 1, 1.0, state);
    drawCurveNodeStyled(item, 2, 1.0, state);  // no such node
    drawCurveNodeStyled(item, -1, 1.0, state);
    std::vector<Seg> again = plottedLines();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_TRUE(near(again[1].a, {4, 0}) && near(again[1].b, {6, 0}));
}

// ------------------------------------------------------------------ handles

TEST_F(StyledCurvesTest, CurveHandlesAndMarkers) {
    // P0 (10, 10) with T0 (30, 0): handle to (20, 10); P1 (30, 20) with
    // T1 (0, -30): handle to (30, 30).
    VertexListItem& item = curve({node({10, 10}, {30, 0}, {30, 20}, {0, -30})});
    item.props.colour = kBrown;
    const std::uint32_t black = ink(1), brown = ink(kBrown), white = ink(0);
    ASSERT_NE(black, brown);
    ASSERT_NE(brown, white);
    selectPen(1, 0, 0);
    for (bool markers : {false, true}) {
        SCOPED_TRACE(markers);
        fillViewBackground();
        drawCurveHandles(item, markers);
        EXPECT_EQ(pixel(15, 10), black);
        EXPECT_EQ(pixel(10.5, 10), black);
        EXPECT_EQ(pixel(30, 25), black);
        EXPECT_EQ(pixel(30, 20.5), black);
        EXPECT_EQ(pixel(25, 10), white);  // nothing beyond the handle point
        EXPECT_EQ(pixel(30, 35), white);
        EXPECT_EQ(pixel(20, 20), white);  // the curve itself is not drawn
        // The type-4 marker: a cross of diagonals through the handle point
        // (the primitive strokes this type with the current pen).
        for (Point2D h : {Point2D{20, 10}, Point2D{30, 30}}) {
            Point c = worldToDevice(h.x, h.y);
            const Pixmap* pm = windowClientPixmap(window_);
            for (int d : {-2, 2}) {
                EXPECT_EQ(pm->at(c.x + d, c.y + d), markers ? black : white) << d;
                EXPECT_EQ(pm->at(c.x + d, c.y - d), markers ? black : white) << d;
            }
        }
    }
}

TEST_F(StyledCurvesTest, ContourPieceHandlesNeedAMarkedVertexAfterTheFirst) {
    ContourPiece piece;
    resetContourPiece(&piece);
    piece.start = {10, 10};
    piece.startTangent = {30, 0};
    piece.end = {30, 20};
    piece.endTangent = {0, -30};
    ContourVertex v;
    for (int i = 0; i < 3; ++i) {
        v.t = i * 0.5;
        ASSERT_TRUE(setContourPieceVertex(&piece, i, v));
    }
    const std::uint32_t brown = ink(kBrown), white = ink(0);
    selectPen(1, 0, 0);
    struct Case {
        int flagged;  // vertex carrying flag 16 (-1 none)
        bool markers;
        bool drawn;
    } cases[] = {{-1, true, false}, {0, true, false}, {1, false, true}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flagged);
        for (int i = 0; i < 3; ++i) setContourVertexFlag(&piece, i, i == c.flagged, 16);
        fillViewBackground();
        drawContourPieceHandles(piece, kBrown, c.markers);
        // The handle lines in the given colour.
        EXPECT_EQ(pixel(15, 10) == brown, c.drawn);
        EXPECT_EQ(pixel(30, 25) == brown, c.drawn);
        if (!c.drawn) {
            EXPECT_EQ(pixel(15, 10), white);
        }
        Point h = worldToDevice(20, 10);
        EXPECT_EQ(windowClientPixmap(window_)->at(h.x + 2, h.y - 2) == brown, c.drawn && c.markers);
    }
    freeContourPieceVertices(&piece);
}

}  // namespace
