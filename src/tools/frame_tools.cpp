/*
 * Sets the drawing grid from three clicks, zooms the view so that two template points measure a
 * typed distance, and turns the raster template about a centre. Each entry function is a step
 * machine driven by events: the first event sets up prompts and buttons, point events advance the
 * step, and moves redraw the feedback. Points arrive through the cursor point of the shared tool
 * input state, while the geometry gathered so far waits in a work record between events. Every
 * tool ends through handBack, and the two template tools also pop the prompt level they pushed.
 */
#include "tools/frame_tools.h"

#include <cmath>

#include "database/document_record.h"
#include "database/document_services.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "io/raster_template.h"
#include "planview/active_view.h"
#include "planview/drawing_primitives.h"
#include "geometry/kernel/point_transforms.h"
#include "planview/drawing_grid.h"
#include "planview/view_navigation.h"
#include "database/view_mapping.h"
#include "platform/alerts.h"
#include "app/document_windows.h"
#include "app/windows_helpers.h"
#include "tools/document_tool_work.h"
#include "tools/input_wcontrol.h"
#include "tools/template_corners.h"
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
// Each axis is compared on its own, so points count as the same within a small square, not a
// circle. The tools use this to refuse a point from which no direction or span could be taken.
bool samePoint(Point2D a, Point2D b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

void stretchRubberLine(LineItem& line, Point2D to) {
    // A cursor exactly on the start leaves the line at its last end, so a move does not collapse
    // the rubber band to a point.
    if (to.x != line.start.x || to.y != line.start.y) line.end = {to.x, to.y, 0.0};
}

// The end of a tool that ran on top of another: no buttons, no feedback,
// the interrupted tool comes back.
void handBack(ToolInputState& s) {
    // The buttons and the feedback are cleared before the remembered tool returns, because after
    // that call they belong to that tool.
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    clearToolFeedback();
    returnToRememberedTool(s);
}

// The same for the tools that pushed the prompts: theirs go.
void handBackWithPrompts(ToolInputState& s) {
    // Pops one prompt level, so it may run only after inputBarPushPrompt has. The template tools
    // keep this balance by ignoring a cancel while their step is still kToolNotStarted.
    handBack(s);
    inputBarPopPrompt();
}

// A point that is no number is refused with a beep.
bool refusedAsNoPoint(Point2D p) {
    if (finite(p)) return false;
    beepTimes(1);
    return true;
}

// ---- grid origin and angles -----------------------------------------------------

struct GridToolState {
    LineItem first;
    LineItem second;
    Point2D origin;
    Point2D firstAxis;
    // While the view is drawn again with the new grid the rubber bands stay
    // off: drawn for that redraw they would be left on the screen.
    bool placing = false;
};

// Each event is a separate call, so the points taken so far have to outlive it. They stay in this
// record, which is reached by reference; scale() and rotation() work the same way.
GridToolState& grid() { return documentToolWork<GridToolState>(); }

double angleOf(Point2D from, Point2D to) { return normalizeAngleRad(std::atan2(to.y - from.y, to.x - from.x)); }

// The third point: the grid takes the origin and both angles, or refuses
// them and keeps its old settings.
void placeGrid(ToolInputState& s, Point2D p2) {
    GridToolState& g = grid();
    const double primary = angleOf(g.origin, g.firstAxis);
    // The second axis is measured from the first, not from the horizontal. A normalised difference
    // of 225 degrees is more than half a turn and becomes 45, which is the same line followed in
    // the opposite direction; a difference of 120 stays as it is.
    double between = normalizeAngleRad(angleOf(g.origin, p2) - primary);
    if (between > kPi + kTolerance) between -= kPi;
    DrawingGrid* drawingGrid = documentGrid(currentDocument);
    if (!drawingGrid) return;
    GridSettings old;
    drawingGrid->getSettings(old);
    // Starting from a copy of the old settings keeps every value that the three clicks do not
    // decide.
    GridSettings placed = old;
    placed.originX = g.origin.x;
    placed.originY = g.origin.y;
    placed.angle = primary;
    placed.axisAngle = between;
    clearToolFeedback();
    g.placing = true;
    const bool accepted = setDrawingGrid(placed);
    // The old settings go back while placing is still set, so a redraw caused by this second call
    // stays free of rubber bands as well.
    if (!accepted) setDrawingGrid(old);
    g.placing = false;
    if (!accepted) {
        beepTimes(kLongRefusal);
        // The step stays at 2, so the bands come back and another third point can be tried against
        // the same origin and first axis.
        setFeedbackItems(2, &g.first, &g.second);
        return;
    }
    drawDrawingGrid();
    handBack(s);
}

void gridPoint(ToolInputState& s, ToolEvent event) {
    GridToolState& g = grid();
    const Point2D p = s.cursorPoint;
    if (refusedAsNoPoint(p)) return;
    switch (s.step) {
    case 0:
        // Only a point can set the origin. A finish event does nothing here, although the two
        // later steps accept it like a click.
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
        // The second band starts at the origin rather than at the first axis point, because both
        // angles are measured there. It has no direction yet, so only the first band is shown
        // until the cursor moves.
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
    if (g.placing) return;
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

ScaleToolState& scale() { return documentToolWork<ScaleToolState>(); }

ViewWindow* currentView() {
    DocumentViews* views = documentViews(currentDocument);
    return views ? &views->forMode(currentDocument->viewKind) : nullptr;
}

bool zoomInRange(double z) { return std::isfinite(z) && z > kZoomFloor && z < kZoomCeiling; }

// The view corners (left, bottom) and (right, top) in the world.
void viewCorners(Point2D& low, Point2D& high) {
    // The view must exist: the pointer is used untested here, and zoomSpanTo has already turned a
    // null view away.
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
    // The factor multiplies the zoom. Points 50 apart that should measure 100 give t = 0.5, so the
    // zoom halves and the same pixels cover twice the distance.
    const double t = span / distance;
    // All refusals come before the first change, so a rejected distance leaves the view, the
    // feedback and the template as they were.
    if (!std::isfinite(t) || !zoomInRange(v->zoomX * t) || !zoomInRange(v->zoomY * t)) return false;
    Point2D low, high;
    viewCorners(low, high);
    const double f = t - 1.0;
    // Half of the size change goes to each side, which keeps the centre in place. With t = 0.5 and
    // corners 200 apart in x, f is -0.5 and half.x is -50, so each corner moves 50 inwards and the
    // new rectangle is 100 wide.
    const Point2D half = {f * (high.x - low.x) / 2.0, f * (high.y - low.y) / 2.0};
    const Point2D low2 = {low.x - half.x, low.y - half.y}, high2 = {high.x + half.x, high.y + half.y};
    if (!finite(low2) || !finite(high2) || low2.x == high2.x || low2.y == high2.y) return false;
    clearToolFeedback();
    RasterTemplateState& raster = currentDocument->rasterTemplate;
    // Only a template that is loaded and shown needs holding. Without one the zoom still happens,
    // but the document is not marked as modified.
    const bool held = raster.loadCount > 0 && raster.shown;
    const std::int32_t lock = raster.lockState, display = currentDocument->viewBitmaps.raster.displayState;
    if (held) {
        raster.lockState = kTemplateLocked;
        currentDocument->viewBitmaps.raster.displayState = kTemplateLocked;
    }
    zoomViewAbout(low, high, low2, high2);
    if (held) {
        // The lock is needed for this one zoom only, so the two states saved above return to
        // whatever they were.
        raster.lockState = lock;
        currentDocument->viewBitmaps.raster.displayState = display;
        // The template, held on the screen, took a new place in the world,
        // which the document stores.
        noteDocumentChangeState(kChangeModified);
    }
    return true;
}

// The end of the scale, accepted or cancelled: polar relative mode as the
// user chose it, and the interrupted tool comes back.
void endScale(ToolInputState& s) {
    s.polarRelativeMode = s.rememberedPolarRelativeMode;
    handBackWithPrompts(s);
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
        // With polar relative mode on, the r field shows and takes valueR itself instead of a
        // distance about the user origin. Step 2 reads valueR as the typed distance, and endScale
        // undoes the mode.
        s.polarRelativeMode = 1;
        setCancelEnabled(s, true);
        break;
    case 1:
        // Coinciding points would give a span of zero, and the zoom factor computed from it would
        // be refused for every distance typed later.
        if (!finite(p) || samePoint(p, c.a)) {
            beepTimes(1);
            return;
        }
        c.b = p;
        c.line.end = {p.x, p.y, 0.0};
        PromptOut(kPromptScaleDistance, 0, 0);
        s.step = 2;
        // Activating the field also frees the locks on r, x and y and selects the old text, so the
        // first digit typed replaces it.
        if (inputControl) inputControl->activateField(kTypingFieldR);
        break;
    case 2: {
        // The cursor no longer matters in this step: a point, a finish or an enter event submits
        // valueR. After a refusal the step stays at 2 and the field is activated again for another
        // number.
        const double span = std::hypot(c.b.x - c.a.x, c.b.y - c.a.y);
        if (!zoomSpanTo(span, s.valueR)) {
            if (inputControl) inputControl->activateField(kTypingFieldR);
            beepTimes(kShortRefusal);
            return;
        }
        endScale(s);
        break;
    }
    default:
        break;
    }
}

// ---- free template rotation -----------------------------------------------------

constexpr int kPromptRotateCentre = 3050;
constexpr int kPromptRotateFrom = 3053;
constexpr int kPromptRotateTo = 3059;

struct RotateToolState {
    LineItem radius;
    CircleItem arc;
    LineItem frame[4];
    Point2D centre;
    double startAngle = 0.0;  // radians, normalised
    double lastDegrees = 0.0;
};

RotateToolState& rotation() { return documentToolWork<RotateToolState>(); }

double degreesOf(double radians) { return radians * 90.0 / kHalfPi; }

// The template's frame turned by the angle about the centre, as four edges.
void turnFrame(RotateToolState& r, double angle) {
    const RasterTemplate& t = documentTemplate(currentDocument);
    Point2D corners[4];
    for (int i = 0; i < 4; ++i) {
        // The turn is applied to fresh copies of the stored corners on every move, so rounding
        // does not build up and the angle is always the whole turn, not the last increment.
        corners[i] = t.corners[i];
        rotatePointXY(corners[i].x, corners[i].y, r.centre.x, r.centre.y, angle);
    }
    for (int i = 0; i < 4; ++i) {
        // The modulo closes the frame: edge 3 runs from corner 3 back to corner 0.
        const Point2D a = corners[i], b = corners[(i + 1) % 4];
        r.frame[i].start = {a.x, a.y, 0.0};
        r.frame[i].end = {b.x, b.y, 0.0};
    }
}

void showRotation(RotateToolState& r) {
    // The first argument has to match the number of items that follow it.
    setFeedbackItems(6, &r.radius, &r.arc, &r.frame[0], &r.frame[1], &r.frame[2], &r.frame[3]);
}

void takeRotationStart(ToolInputState& s, Point2D p) {
    RotateToolState& r = rotation();
    PromptOut(kPromptRotateTo, 0, 0);
    r.radius.end = {p.x, p.y, 0.0};
    // The corners must be brought up to date before turnFrame reads them. The edges are also
    // opened first, because turnFrame writes only their end points.
    updateTemplateCorners();
    for (LineItem& edge : r.frame) openFeedbackLine(edge, r.centre);
    turnFrame(r, 0.0);
    const double raw = std::atan2(p.y - r.centre.y, p.x - r.centre.x);
    r.arc.radius = std::hypot(p.x - r.centre.x, p.y - r.centre.y);
    r.arc.startAngle = degreesOf(raw);
    r.arc.endAngle = r.arc.startAngle;
    // The arc keeps the raw angle in degrees, while startAngle and lastDegrees are normalised,
    // because turnTo and followRotation compare them with the normalised result of angleOf.
    r.startAngle = normalizeAngleRad(raw);
    r.lastDegrees = degreesOf(r.startAngle);
    s.step = 2;
    showRotation(r);
}

double turnTo(const RotateToolState& r, Point2D p) {
    // Preview and final turn both come from this function, so the frame shown and the template
    // turned agree for the same point.
    return normalizeAngleRad(angleOf(r.centre, p) - r.startAngle);
}

void followRotation(Point2D p) {
    RotateToolState& r = rotation();
    if (samePoint(p, r.centre)) return;
    const double now = degreesOf(angleOf(r.centre, p));
    // The sweep grows by the change since the last move instead of being computed afresh, so the
    // arc keeps the direction the user is turning in. A full turn is dropped: 350 degrees plus a
    // step of 20 gives 370 and is shown as 10.
    double sweep = r.arc.endAngle - r.arc.startAngle + angleDifferenceDeg(now, r.lastDegrees);
    if (sweep >= 360.0) sweep -= 360.0;
    if (sweep <= -360.0) sweep += 360.0;
    r.lastDegrees = now;
    r.arc.endAngle = r.arc.startAngle + sweep;
    r.radius.end = {p.x, p.y, 0.0};
    turnFrame(r, turnTo(r, p));
    showRotation(r);
}

void finishRotation(ToolInputState& s, Point2D q) {
    RotateToolState& r = rotation();
    clearToolFeedback();
    // The angle comes from the final point itself and not from the last move, so the result is
    // right even when no move came before the click.
    const double delta = turnTo(r, q);
    RasterTemplate& t = documentTemplate(currentDocument);
    for (Point2D& corner : t.corners) rotatePointXY(corner.x, corner.y, r.centre.x, r.centre.y, delta);
    // The change mark and the redraw follow only a turn that was carried out. The tool hands back
    // in either case.
    if (rotateTemplate(kRotateFree, r.centre.x, r.centre.y, delta)) {
        // The document stores the template's turn.
        noteDocumentChangeState(kChangeModified);
        fillViewBackground();
        redrawActiveView(0);
    }
    handBackWithPrompts(s);
}

void rotatePoint(ToolInputState& s) {
    RotateToolState& r = rotation();
    const Point2D p = s.cursorPoint;
    if (refusedAsNoPoint(p)) return;
    switch (s.step) {
    case 0:
        r.centre = p;
        PromptOut(kPromptRotateFrom, 0, 0);
        openFeedbackLine(r.radius, p);
        initItemFromDefaults(Kind::Arc, &r.arc.header, false);
        markAsFeedback(r.arc.props);
        // The arc is prepared here with no radius and no sweep, and it is first shown in step 2,
        // once a second point gives it both.
        r.arc.centre = {p.x, p.y, 0.0};
        r.arc.radius = 0.0;
        r.arc.startAngle = r.arc.endAngle = 0.0;
        s.step = 1;
        s.idle = 0;
        break;
    case 1:
    case 2:
        if (samePoint(p, r.centre)) {
            beepTimes(1);
            return;
        }
        if (s.step == 1)
            takeRotationStart(s, p);
        else
            finishRotation(s, p);
        break;
    default:
        break;
    }
}

}  // namespace

int gridTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 1;
    if (event == ToolEvent::Cancel) {
        handBack(*s);
        return 1;
    }
    // The set-up does not use up the event. If the very first event is a point, it goes on below
    // and is taken as the origin.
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
        // Before the start there is no pushed prompt to pop and no remembered polar mode to put
        // back, so an early cancel does nothing.
        if (s->step != kToolNotStarted) endScale(*s);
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
    // Enter is passed on here, unlike in the other two tools, because the last step waits for a
    // typed number.
    if (event == ToolEvent::Point || event == ToolEvent::Finish || event == ToolEvent::Enter) {
        scalePoint(*s, event);
    } else if ((event == ToolEvent::Move || event == ToolEvent::Redraw) && s->step >= 1) {
        if (s->step == 1) stretchRubberLine(scale().line, s->cursorPoint);
        setFeedbackItems(1, &scale().line);
    }
    return 1;
}

int templateRotateTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return 1;
    if (event == ToolEvent::Cancel) {
        if (s->step != kToolNotStarted) {
            handBackWithPrompts(*s);
        }
        return 1;
    }
    if (s->step == kToolNotStarted) {
        inputBarPushPrompt();
        PromptOut(kPromptRotateCentre, 0, 0);
        setViewCursor(kCrossCursor);
        // Cancel is offered from the start here, while the grid and scale tools enable it only
        // after their first point.
        setCancelEnabled(*s, true);
        s->step = 0;
    }
    if (event == ToolEvent::Point || event == ToolEvent::Finish) {
        rotatePoint(*s);
    } else if (event == ToolEvent::Move || event == ToolEvent::Redraw) {
        if (s->step == 1) {
            stretchRubberLine(rotation().radius, s->cursorPoint);
            setFeedbackItems(1, &rotation().radius);
        } else if (s->step == 2) {
            followRotation(s->cursorPoint);
        }
    }
    return 1;
}
