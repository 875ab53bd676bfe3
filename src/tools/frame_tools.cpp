#include "tools/frame_tools.h"

#include <cmath>

#include "database/document_record.h"
#include "database/feedback_items.h"
#include "geometry/kernel/point_transforms.h"
#include "planview/drawing_grid.h"
#include "planview/view_navigation.h"
#include "planview/view_transform.h"
#include "platform/alerts.h"
#include "app/windows_helpers.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_input.h"
#include "tools/tool_steps.h"

namespace {

constexpr int kPromptGridOrigin = 2116;
constexpr int kPromptGridFirstAxis = 2119;
constexpr int kPromptGridSecondAxis = 2121;
constexpr int kPromptScaleFirst = 3002;
constexpr int kPromptScaleSecond = 3003;
constexpr int kPromptScaleDistance = 3004;
constexpr int kCrossCursor = 200;
// 600 ms and 60 ms of beeping.
constexpr int kLongRefusal = 20;
constexpr int kShortRefusal = 2;
// The zoom factors a view can carry.
constexpr double kZoomCeiling = 1e300;
constexpr double kZoomFloor = 1e-300;
// The template's lock state that keeps it on the screen.
constexpr std::int32_t kTemplateLocked = 2;

bool finite(Point2D p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool samePoint(Point2D a, Point2D b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

void stretchRubberLine(LineItem& line, Point2D to) {
    if (to.x != line.start.x || to.y != line.start.y) line.end = {to.x, to.y, 0.0};
}

// The end of a tool that ran on top of another: no buttons, no feedback,
// the interrupted tool comes back.
void handBack(ToolInputState& s) {
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    clearToolFeedback();
    returnToRememberedTool(s);
}

// ---- grid origin and angles -----------------------------------------------------

struct GridToolState {
    LineItem first;
    LineItem second;
    Point2D origin;
    Point2D firstAxis;
};

GridToolState& grid() {
    static GridToolState state;
    return state;
}

double angleOf(Point2D from, Point2D to) { return normalizeAngleRad(std::atan2(to.y - from.y, to.x - from.x)); }

// The third point: the grid takes the origin and both angles, or refuses
// them and keeps its old settings.
void placeGrid(ToolInputState& s, Point2D p2) {
    GridToolState& g = grid();
    const double primary = angleOf(g.origin, g.firstAxis);
    double between = normalizeAngleRad(angleOf(g.origin, p2) - primary);
    if (between > kPi + kTolerance) between -= kPi;
    DrawingGrid* drawingGrid = documentGrid(currentDocument);
    if (!drawingGrid) return;
    GridSettings old;
    drawingGrid->getSettings(old);
    GridSettings placed = old;
    placed.originX = g.origin.x;
    placed.originY = g.origin.y;
    placed.angle = primary;
    placed.axisAngle = between;
    if (!setDrawingGrid(placed)) {
        beepTimes(kLongRefusal);
        setDrawingGrid(old);
        return;
    }
    drawDrawingGrid();
    handBack(s);
}

void gridPoint(ToolInputState& s, ToolEvent event) {
    GridToolState& g = grid();
    const Point2D p = s.cursorPoint;
    if (!finite(p)) {
        beepTimes(1);
        return;
    }
    switch (s.step) {
    case 0:
        if (event != ToolEvent::Point) return;
        g.origin = p;
        openFeedbackLine(g.first, p);
        PromptOut(kPromptGridFirstAxis, 0, 0);
        setCancelEnabled(s, true);
        s.step = 1;
        s.idle = 0;
        break;
    case 1:
        if (samePoint(p, g.origin)) {
            beepTimes(1);
            return;
        }
        g.firstAxis = p;
        g.first.end = {p.x, p.y, 0.0};
        openFeedbackLine(g.second, g.origin);
        PromptOut(kPromptGridSecondAxis, 0, 0);
        s.step = 2;
        setFeedbackItems(1, &g.first);
        break;
    case 2:
        if (samePoint(p, g.origin)) return;
        placeGrid(s, p);
        break;
    default:
        break;
    }
}

void gridMove(ToolInputState& s) {
    GridToolState& g = grid();
    if (s.step == 1) {
        stretchRubberLine(g.first, s.cursorPoint);
        setFeedbackItems(1, &g.first);
    } else if (s.step == 2) {
        stretchRubberLine(g.second, s.cursorPoint);
        setFeedbackItems(2, &g.first, &g.second);
    }
}

// ---- template scale -------------------------------------------------------------

struct ScaleToolState {
    LineItem line;
    Point2D a;
    Point2D b;
};

ScaleToolState& scale() {
    static ScaleToolState state;
    return state;
}

ViewWindow* currentView() {
    DocumentViews* views = documentViews(currentDocument);
    return views ? &views->forMode(currentDocument->viewKind) : nullptr;
}

bool zoomInRange(double z) { return std::isfinite(z) && z > kZoomFloor && z < kZoomCeiling; }

// The view corners (left, bottom) and (right, top) in the world.
void viewCorners(Point2D& low, Point2D& high) {
    const ViewWindow* v = currentView();
    low = deviceToWorld(v->clientRect[0], v->clientRect[3]);
    high = deviceToWorld(v->clientRect[2], v->clientRect[1]);
}

// The distance typed for the span: the view's window grows about its centre
// by the span's ratio to the distance (the template, held on the screen,
// keeps its pixels). Refused, with false, when the distance is no positive
// number, or the new window would be flat or its zoom out of range.
bool zoomSpanTo(double span, double distance) {
    const ViewWindow* v = currentView();
    if (!v || !std::isfinite(distance) || distance <= 0.0) return false;
    const double t = span / distance;
    if (!std::isfinite(t) || !zoomInRange(v->zoomX * t) || !zoomInRange(v->zoomY * t)) return false;
    Point2D low, high;
    viewCorners(low, high);
    const double f = t - 1.0;
    const Point2D half = {f * (high.x - low.x) / 2.0, f * (high.y - low.y) / 2.0};
    const Point2D low2 = {low.x - half.x, low.y - half.y}, high2 = {high.x + half.x, high.y + half.y};
    if (!finite(low2) || !finite(high2) || low2.x == high2.x || low2.y == high2.y) return false;
    clearToolFeedback();
    RasterTemplateState& raster = currentDocument->rasterTemplate;
    const bool held = raster.loadCount > 0 && raster.shown;
    const std::int32_t lock = raster.lockState, display = currentDocument->viewBitmaps.raster.displayState;
    if (held) {
        raster.lockState = kTemplateLocked;
        currentDocument->viewBitmaps.raster.displayState = kTemplateLocked;
    }
    zoomViewAbout(low, high, low2, high2);
    if (held) {
        raster.lockState = lock;
        currentDocument->viewBitmaps.raster.displayState = display;
    }
    return true;
}

void scalePoint(ToolInputState& s, ToolEvent event) {
    ScaleToolState& c = scale();
    const Point2D p = s.cursorPoint;
    switch (s.step) {
    case 0:
        if (event != ToolEvent::Point || !finite(p)) return;
        c.a = p;
        openFeedbackLine(c.line, p);
        PromptOut(kPromptScaleSecond, 0, 0);
        s.step = 1;
        s.idle = 0;
        s.polarRelativeMode = 1;
        setCancelEnabled(s, true);
        break;
    case 1:
        if (!finite(p) || samePoint(p, c.a)) {
            beepTimes(1);
            return;
        }
        c.b = p;
        c.line.end = {p.x, p.y, 0.0};
        PromptOut(kPromptScaleDistance, 0, 0);
        s.step = 2;
        if (inputControl) inputControl->activateField(kTypingFieldR);
        break;
    case 2: {
        const double span = std::hypot(c.b.x - c.a.x, c.b.y - c.a.y);
        if (!zoomSpanTo(span, s.valueR)) {
            if (inputControl) inputControl->activateField(kTypingFieldR);
            beepTimes(kShortRefusal);
            return;
        }
        s.polarRelativeMode = s.rememberedPolarRelativeMode;
        handBack(s);
        inputBarPopPrompt();
        break;
    }
    default:
        break;
    }
}

void cancelScale(ToolInputState& s) {
    s.polarRelativeMode = s.rememberedPolarRelativeMode;
    handBack(s);
    inputBarPopPrompt();
}

}  // namespace

int gridTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 1;
    if (event == ToolEvent::Cancel) {
        handBack(*s);
        return 1;
    }
    if (s->step == kToolNotStarted) {
        PromptOut(kPromptGridOrigin, 0, 0);
        setOkEnabled(*s, false);
        setCancelEnabled(*s, false);
        s->step = 0;
    }
    if (event == ToolEvent::Point || event == ToolEvent::Finish)
        gridPoint(*s, event);
    else if (event == ToolEvent::Move || event == ToolEvent::Redraw)
        gridMove(*s);
    return 1;
}

int templateScaleTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 1;
    if (event == ToolEvent::Cancel) {
        if (s->step != kToolNotStarted) cancelScale(*s);
        return 1;
    }
    if (s->step == kToolNotStarted) {
        inputBarPushPrompt();
        PromptOut(kPromptScaleFirst, 0, 0);
        setViewCursor(kCrossCursor);
        setOkEnabled(*s, false);
        setCancelEnabled(*s, false);
        s->step = 0;
    }
    if (event == ToolEvent::Point || event == ToolEvent::Finish || event == ToolEvent::Enter) {
        scalePoint(*s, event);
    } else if ((event == ToolEvent::Move || event == ToolEvent::Redraw) && s->step >= 1) {
        if (s->step == 1) stretchRubberLine(scale().line, s->cursorPoint);
        setFeedbackItems(1, &scale().line);
    }
    return 1;
}
