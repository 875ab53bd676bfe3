#include "tools/rotate_mirror_tools.h"

#include <cmath>

#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "platform/alerts.h"
#include "platform/units_angle.h"
#include "tools/document_tool_work.h"
#include "tools/input_wcontrol.h"
#include "tools/selection_transform.h"
#include "tools/tool_steps.h"

namespace {

constexpr int kPromptRotationCentre = 3050;
constexpr int kPromptPointToRotate = 3053;
constexpr int kPromptRotatedPoint = 3059;
constexpr int kPromptAxisFirst = 3061;
constexpr int kPromptAxisSecond = 3062;
constexpr int kSelectionTool = 900;

// The program's pi, and its conversion of radians to degrees.
constexpr double kPi = 3.14159265359;
constexpr double kTwoPi = 6.28318530718;
constexpr double kDegreesPerRadian = 90.0 / (kPi / 2.0);
constexpr double kFullTurn = 360.0;
// Below this a direction counts as negative.
constexpr double kNegative = -1e-8;
// The style bits of the flags word (its low half).
constexpr std::uint32_t kStyleBits = 0xFFFF;

bool sameSpot(Point2D a, Point2D b) { return a.x == b.x && a.y == b.y; }

// The direction from the centre to the point in radians, in [0, 2 pi).
double directionFrom(Point2D centre, Point2D p) {
    double a = safeAtan2(p.y - centre.y, p.x - centre.x);
    if (a < kNegative) a += kTwoPi;
    return a;
}

// The end of every transform tool: the selection tool current again, no
// construction, no feedback, the set emptied.
void endTransformTool(ToolInputState& s, TransformWork& work) {
    setCancelEnabled(s, false);
    s.step = kToolNotStarted;
    s.idle = 1;
    s.currentTool = kSelectionTool;
    clearToolFeedback();
    resetTransformWork(work);
}

// What both tools do first: a cancel ends the tool, and a tool not started
// builds its set (or ends at once as if cancelled when there is nothing to
// transform). The state to go on with, or null when the event was handled.
ToolInputState* openTransformEvent(ToolEvent event, TransformWork& work, TransformMode mode, bool copy,
                                   int prompt) {
    ToolInputState* s = currentToolInputState();
    if (!s || !currentDocument) return nullptr;
    if (event == ToolEvent::Cancel) {
        endTransformTool(*s, work);
        return nullptr;
    }
    if (s->step != kToolNotStarted) return s;
    if (!buildTransformSet(mode, copy, work)) {
        endTransformTool(*s, work);
        return nullptr;
    }
    PromptOut(prompt, 0, 0);
    setCancelEnabled(*s, true);
    s->step = 0;
    return nullptr;
}

// ---- rotate ---------------------------------------------------------------------

struct RotateState {
    TransformWork work;
    Point2D centre;
    // The current radius line (the start radius is the work's rubber band)
    // and the arc of the sweep.
    LineItem radius;
    CircleItem sweepArc;
    double startRadians = 0.0;
    double startDegrees = 0.0;
    double sweepDegrees = 0.0;
    double lastCursorDegrees = 0.0;
    double rotation = 0.0;
};

RotateState& rotation() { return documentToolWork<RotateState>(); }

void takeCentre(ToolInputState& s, RotateState& r) {
    PromptOut(kPromptPointToRotate, 0, 0);
    r.centre = s.cursorPoint;
    startRubberBand(r.work.rubberBand, r.centre);
    initItemFromDefaults(Kind::Arc, &r.sweepArc.header, false);
    s.idle = 0;
    s.step = 1;
}

void showStartRadius(RotateState& r) { setFeedbackItems(3, &r.work.rubberBand, &r.sweepArc, &r.radius); }

// The second point gives the start direction; on the centre itself it is
// ignored.
void takeStartDirection(ToolInputState& s, RotateState& r) {
    const Point2D p = s.cursorPoint;
    if (sameSpot(p, r.centre)) return;
    PromptOut(kPromptRotatedPoint, 0, 0);
    LineItem& start = r.work.rubberBand;
    start.end = {p.x, p.y, 0.0};
    r.radius = start;
    start.props.flags &= ~kStyleBits;
    r.startDegrees = safeAtan2(p.y - r.centre.y, p.x - r.centre.x) * kDegreesPerRadian;
    r.startRadians = directionFrom(r.centre, p);
    r.sweepDegrees = 0.0;
    r.lastCursorDegrees = r.startDegrees;
    r.sweepArc.centre = {r.centre.x, r.centre.y, 0.0};
    r.sweepArc.radius = std::hypot(p.x - r.centre.x, p.y - r.centre.y);
    r.sweepArc.startAngle = r.startDegrees;
    r.sweepArc.endAngle = r.startDegrees;
    s.step = 2;
    showStartRadius(r);
}

// The sweep follows the cursor round the centre: it is accumulated from the
// turns of the cursor direction and kept within one turn either way.
void followSweep(Point2D p, RotateState& r) {
    r.radius.end = {p.x, p.y, 0.0};
    r.rotation = directionFrom(r.centre, p) - r.startRadians;
    const double cursorDegrees = safeAtan2(p.y - r.centre.y, p.x - r.centre.x) * kDegreesPerRadian;
    r.sweepDegrees += angleDifferenceDeg(cursorDegrees, r.lastCursorDegrees);
    if (r.sweepDegrees >= kFullTurn) r.sweepDegrees -= kFullTurn;
    if (r.sweepDegrees <= -kFullTurn) r.sweepDegrees += kFullTurn;
    r.sweepArc.endAngle = r.startDegrees + r.sweepDegrees;
    r.lastCursorDegrees = cursorDegrees;
    updateTransformPreview(r.work);
    r.work.preview.rotate(r.centre, r.rotation);
    setFeedbackItems(4, &r.work.rubberBand, &r.sweepArc, &r.radius, previewRecord(r.work));
}

// The third point turns the set by the angle between the start direction
// and its own; on the centre it is refused and nothing changes.
void applyRotation(ToolInputState& s, RotateState& r, ToolEvent event, bool copy) {
    r.work.busy = true;
    clearToolFeedback();
    const Point2D p = s.cursorPoint;
    if (event == ToolEvent::Finish || sameSpot(p, r.centre)) {
        beepTimes(1);
    } else {
        const double angle = directionFrom(r.centre, p) - r.startRadians;
        for (int i = 0; i < r.work.set.count(); ++i) r.work.set.at(i)->rotate(r.centre, angle);
        commitTransformSet(r.work.set, copy);
    }
    endTransformTool(s, r.work);
}

// ---- mirror ---------------------------------------------------------------------

struct MirrorState {
    TransformWork work;
    Point2D normal;
};

MirrorState& mirroring() { return documentToolWork<MirrorState>(); }

// The axis runs from its first point to the point; its normal is the axis
// turned a quarter to the left.
void setAxisEnd(MirrorState& m, Point2D p) {
    LineItem& axis = m.work.rubberBand;
    axis.end = {p.x, p.y, 0.0};
    m.normal = {-(p.y - axis.start.y), p.x - axis.start.x};
}

bool onAxisStart(const MirrorState& m, Point2D p) {
    return p.x == m.work.rubberBand.start.x && p.y == m.work.rubberBand.start.y;
}

void followAxis(Point2D p, MirrorState& m) {
    setAxisEnd(m, p);
    updateTransformPreview(m.work);
    m.work.preview.mirror(m.work.rubberBand, m.normal);
    setFeedbackItems(2, &m.work.rubberBand, previewRecord(m.work));
}

// The second axis point reflects the set; on the first one it is refused and
// nothing changes.
void applyMirror(ToolInputState& s, MirrorState& m, ToolEvent event, bool copy) {
    m.work.busy = true;
    clearToolFeedback();
    const Point2D p = s.cursorPoint;
    if (event == ToolEvent::Finish || onAxisStart(m, p)) {
        beepTimes(1);
    } else {
        setAxisEnd(m, p);
        for (int i = 0; i < m.work.set.count(); ++i) m.work.set.at(i)->mirror(m.work.rubberBand, m.normal);
        commitTransformSet(m.work.set, copy);
    }
    endTransformTool(s, m.work);
}

bool movement(ToolEvent event) { return event == ToolEvent::Move || event == ToolEvent::Redraw; }

}  // namespace

int rotateTool(ToolEvent event, int copy) {
    RotateState& r = rotation();
    ToolInputState* s = openTransformEvent(event, r.work, TransformMode::Rotate, copy != 0,
                                           kPromptRotationCentre);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    switch (s->step) {
    case 0:
        if (event == ToolEvent::Point) takeCentre(*s, r);
        break;
    case 1:
        if (event == ToolEvent::Point) {
            takeStartDirection(*s, r);
        } else if (movement(event) && !sameSpot(p, r.centre)) {
            r.work.rubberBand.end = {p.x, p.y, 0.0};
            setFeedbackItems(1, &r.work.rubberBand);
        }
        break;
    case 2:
        // A click on the centre comes as the finish event.
        if (event == ToolEvent::Point || event == ToolEvent::Finish)
            applyRotation(*s, r, event, copy != 0);
        else if (movement(event) && !r.work.busy && !sameSpot(p, r.centre))
            followSweep(p, r);
        break;
    default:
        break;
    }
    return 1;
}

int mirrorTool(ToolEvent event, int copy) {
    MirrorState& m = mirroring();
    ToolInputState* s = openTransformEvent(event, m.work, TransformMode::Mirror, copy != 0, kPromptAxisFirst);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    switch (s->step) {
    case 0:
        if (event != ToolEvent::Point) break;
        PromptOut(kPromptAxisSecond, 0, 0);
        startRubberBand(m.work.rubberBand, p);
        s->idle = 0;
        s->step = 1;
        break;
    case 1:
        // A click on the first axis point comes as the finish event.
        if (event == ToolEvent::Point || event == ToolEvent::Finish)
            applyMirror(*s, m, event, copy != 0);
        else if (movement(event) && !m.work.busy && !onAxisStart(m, p))
            followAxis(p, m);
        break;
    default:
        break;
    }
    return 1;
}
