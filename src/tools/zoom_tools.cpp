#include "tools/zoom_tools.h"

#include <cmath>

#include "database/blocks.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "planview/view_navigation.h"
#include "database/view_mapping.h"
#include "app/windows_helpers.h"
#include "platform/alerts.h"
#include "tools/document_tool_work.h"
#include "tools/input_wcontrol.h"
#include "tools/rubber_rectangle.h"
#include "tools/tool_steps.h"
#include "tools/view_change.h"

namespace {

constexpr int kPromptZoomFirst = 3010;
constexpr int kPromptZoomSecond = 3011;
constexpr int kPromptPanFirst = 3014;
constexpr int kPromptPanSecond = 3015;
constexpr int kPromptDragStart = 2004;
constexpr int kPromptDragEnd = 2007;
constexpr int kWaitCursor = 71;
constexpr int kPanSourceCursor = 311;
constexpr int kPanTargetCursor = 314;
constexpr int kZoomIn = 1;
// Below this a side of a rectangle counts as flat.
constexpr double kFlat = 1e-8;


bool finite(Point2D p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void clearFeedback() { setFeedbackItemArray(0, nullptr); }

// Step -1 of both tools: the first prompt, Cancel offered.
void startRectangleTool(ToolInputState& s) {
    PromptOut(kPromptZoomFirst, 0, 0);
    setOkEnabled(s, false);
    setCancelEnabled(s, true);
    s.step = 0;
}

// Esc, the right button or Cancel: the tool goes, the feedback it set aside
// is dropped (the interrupted tool draws its own again at the redraw), and
// the view change ends without a change.
void cancelViewTool(ToolInputState& s) {
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    s.idle = 1;
    s.step = kToolNotStarted;
    clearFeedback();
    restoreFeedbackFromHoldingBlock();
    clearFeedbackBlock();
    endViewChange(0);
}

// A view tool's last point: its feedback goes, and the view change made in
// between is closed.
void beginFinalStep(ToolInputState& s) {
    s.idle = 1;
    s.step = kToolNotStarted;
    setCancelEnabled(s, false);
    clearFeedback();
}

// ---- zoom rectangle -------------------------------------------------------------

struct ZoomState {
    RubberRectangle rectangle;
    bool busy = false;
};

ZoomState& zoom() { return documentToolWork<ZoomState>(); }

// The pending zoom window from the two corners in view pixels, applied as
// the zoom command chose. A rectangle without width or height, one whose
// corners are no numbers, and a zoom in that the view refuses leave the view
// as it was; false for the refused zoom.
bool zoomToCorners(Point2D first, Point2D second) {
    if (!finite(first) || !finite(second) || first.x == second.x || first.y == second.y) return true;
    storeViewWindow();
    const desktop::Point a = worldToDevice(first.x, first.y);
    const desktop::Point b = worldToDevice(second.x, second.y);
    pendingZoomRect = {a.x, a.y, b.x, b.y};
    if (zoomSubMode != kZoomIn) {
        applyZoomOut();
        return true;
    }
    if (applyZoomWindow()) return true;
    restoreViewWindow();
    return false;
}

void finishZoom(ToolInputState& s) {
    ZoomState& z = zoom();
    z.busy = true;
    beginFinalStep(s);
    const Point2D first = z.rectangle.firstCorner();
    z.rectangle.release();
    setViewCursor(kWaitCursor);
    inputBarClearPrompt();
    const bool zoomed = zoomToCorners(first, s.cursorPoint);
    endViewChange(0);
    if (!zoomed) reportRefusedZoom();
    z.busy = false;
}

void zoomRectangleStep(ToolInputState& s, ToolEvent event) {
    ZoomState& z = zoom();
    if (s.step == 0) {
        if (event != ToolEvent::Point) return;
        z.rectangle.open(s.cursorPoint);
        currentDocument->feedbackDrawFirst = 0;
        currentDocument->feedbackDrawLast = -1;
        s.step = 1;
        PromptOut(kPromptZoomSecond, 0, 0);
        s.idle = 0;
        return;
    }
    if (s.step != 1) return;
    if ((event == ToolEvent::Move || event == ToolEvent::Redraw) && !z.busy) {
        z.rectangle.stretchTo(s.cursorPoint);
        setFeedbackItems(1, &z.rectangle.record());
    } else if (event == ToolEvent::Point) {
        finishZoom(s);
    }
}

// ---- zoom and pan ---------------------------------------------------------------

struct ZoomPanState {
    RubberRectangle source;
    RubberRectangle target;
    LineItem line;
    Point2D a1, a2, b1, b2;
    bool busy = false;
};

ZoomPanState& zoomPan() { return documentToolWork<ZoomPanState>(); }

bool sameSign(double a, double b) { return (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0); }

// The target's second corner for the cursor: the target keeps the source's
// proportions and orientation, growing with the cursor only while it lies
// beyond B1 on the side the source's diagonal points to; a flat source
// keeps the target flat in the same direction.
Point2D targetCorner(const ZoomPanState& z, Point2D cursor) {
    const double u = z.a2.x - z.a1.x, sv = z.a2.y - z.a1.y;
    const double r = cursor.x - z.b1.x, q = cursor.y - z.b1.y;
    if (std::fabs(u) < kFlat) return {z.b1.x, sameSign(q, sv) ? cursor.y : z.b1.y + sv};
    if (std::fabs(sv) < kFlat) return {sameSign(r, u) ? cursor.x : z.b1.x + u, z.b1.y};
    const bool beyond = (sameSign(r, u) && std::fabs(r) >= kFlat) || (sameSign(q, sv) && std::fabs(q) >= kFlat);
    const double k = beyond ? std::fmax(r / u, q / sv) : 1.0;
    return {z.b1.x + k * u, z.b1.y + k * sv};
}

void startPan(ToolInputState& s) {
    ZoomPanState& z = zoomPan();
    PromptOut(kPromptZoomSecond, 0, 0);
    z.a1 = s.cursorPoint;
    z.source.open(z.a1);
    z.target.open(z.a1);
    openFeedbackLine(z.line, z.a1);
    s.step = 1;
    s.idle = 0;
}

void finishPan(ToolInputState& s) {
    ZoomPanState& z = zoomPan();
    z.busy = true;
    beginFinalStep(s);
    z.b2 = targetCorner(z, s.cursorPoint);
    z.source.release();
    z.target.release();
    // A source without width and height shows nothing that could be moved.
    const bool usable = std::fabs(z.a2.x - z.a1.x) >= kFlat || std::fabs(z.a2.y - z.a1.y) >= kFlat;
    if (usable && finite(z.b2)) zoomViewAbout(z.a1, z.a2, z.b1, z.b2);
    endViewChange(0);
    z.busy = false;
}

void panMove(ToolInputState& s) {
    ZoomPanState& z = zoomPan();
    const Point2D p = s.cursorPoint;
    switch (s.step) {
    case 1:
        z.source.stretchTo(p);
        setFeedbackItems(1, &z.source.record());
        break;
    case 2:
        if (p.x != z.line.start.x || p.y != z.line.start.y) z.line.end = {p.x, p.y, 0.0};
        setFeedbackItems(2, &z.source.record(), &z.line);
        break;
    case 3:
        if (z.busy) break;
        z.b2 = targetCorner(z, p);
        z.target.stretchTo(z.b2);
        setFeedbackItems(3, &z.source.record(), &z.line, &z.target.record());
        break;
    default:
        break;
    }
}

void panPoint(ToolInputState& s) {
    ZoomPanState& z = zoomPan();
    switch (s.step) {
    case 0:
        startPan(s);
        break;
    case 1:
        PromptOut(kPromptPanFirst, 0, 0);
        z.a2 = s.cursorPoint;
        s.step = 2;
        setViewCursor(kPanSourceCursor);
        break;
    case 2:
        PromptOut(kPromptPanSecond, 0, 0);
        z.b1 = s.cursorPoint;
        z.target.open(z.b1);
        s.step = 3;
        setViewCursor(kPanTargetCursor);
        break;
    case 3:
        finishPan(s);
        break;
    default:
        break;
    }
}

// ---- pan by a drag vector ------------------------------------------------------

struct DragPanState {
    LineItem line;
    Point2D start;
    desktop::Point startDevice{};
    bool busy = false;
};

DragPanState& dragPan() { return documentToolWork<DragPanState>(); }

void startDragPan(ToolInputState& s) {
    DragPanState& d = dragPan();
    PromptOut(kPromptDragEnd, 0, 0);
    d.start = s.cursorPoint;
    d.startDevice = worldToDevice(d.start.x, d.start.y);
    openFeedbackLine(d.line, d.start);
    s.step = 1;
    s.idle = 0;
}

// The end point: the view shifts so that what lay under the start point
// comes to lie under the end point. An end on the start is refused.
void finishDragPan(ToolInputState& s) {
    DragPanState& d = dragPan();
    const Point2D e = s.cursorPoint;
    if (!finite(e) || (e.x == d.start.x && e.y == d.start.y)) {
        beepTimes(1);
        return;
    }
    d.busy = true;
    const desktop::Point end = worldToDevice(e.x, e.y);
    beginFinalStep(s);
    panView(d.startDevice.x, d.startDevice.y, end.x, end.y);
    endViewChange(0);
    d.busy = false;
}

}  // namespace

int panTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 1;
    if (event == ToolEvent::Cancel) {
        cancelViewTool(*s);
        return 1;
    }
    if (s->step == kToolNotStarted) {
        PromptOut(kPromptDragStart, 0, 0);
        setOkEnabled(*s, false);
        setCancelEnabled(*s, true);
        s->step = 0;
    }
    DragPanState& d = dragPan();
    if (event == ToolEvent::Point && s->step == 0) {
        startDragPan(*s);
    } else if ((event == ToolEvent::Point || event == ToolEvent::Finish) && s->step == 1) {
        // A click on the start point arrives as a finish there.
        finishDragPan(*s);
    } else if ((event == ToolEvent::Move || event == ToolEvent::Redraw) && s->step == 1 && !d.busy) {
        const Point2D p = s->cursorPoint;
        if (p.x != d.start.x && p.y != d.start.y) d.line.end = {p.x, p.y, 0.0};
        setFeedbackItems(1, &d.line);
    }
    return 1;
}

int zoomTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 1;
    if (event == ToolEvent::Cancel) {
        zoom().rectangle.release();
        cancelViewTool(*s);
        return 1;
    }
    if (s->step == kToolNotStarted) startRectangleTool(*s);
    zoomRectangleStep(*s, event);
    return 1;
}

int zoomPanTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 1;
    if (event == ToolEvent::Cancel) {
        zoomPan().source.release();
        zoomPan().target.release();
        cancelViewTool(*s);
        return 1;
    }
    if (s->step == kToolNotStarted) startRectangleTool(*s);
    if (event == ToolEvent::Point)
        panPoint(*s);
    else if (event == ToolEvent::Move || event == ToolEvent::Redraw)
        panMove(*s);
    return 1;
}
