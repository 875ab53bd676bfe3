#include "tools/arc_tools.h"

#include <cmath>

#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/construction.h"
#include "geometry/item_picking.h"
#include "geometry/kernel/tangent_circles.h"
#include "platform/alerts.h"
#include "platform/units_angle.h"
#include "tools/document_tool_work.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_input.h"
#include "tools/tool_steps.h"

namespace {

// Prompts of the tools (string ids).
constexpr int kPromptCentre = 2031;
constexpr int kPromptEndPoints = 2034;
constexpr int kPromptEndPoint = 2033;
constexpr int kPromptDoubleClickCircle = 10006;
constexpr int kPromptChainPoints = 2037;
constexpr int kPromptDoubleClickFinish = 10002;
constexpr int kPromptPerimeter = 2040;
constexpr int kPromptTouchedItems = 2043;
constexpr int kPromptChordEnds = 2046;
constexpr int kPromptArcPoint = 2049;
constexpr int kPromptFilletLines = 2055;

constexpr double kPointEpsilon = 1e-8;
// Below this distance from the centre the cursor gives no direction.
constexpr double kDirectionEpsilon = 0.0001;
// A sweep this small (degrees) makes a full circle.
constexpr double kFullCircleSweep = 0.5;
constexpr double kDegreesPerRadian = 90.0 / 1.570796326795;

// A straight piece of an arc polyline.
constexpr double kStraightPiece = -1.0;

// ---- working records ----------------------------------------------------------

// The sweep of 200, 201 and 202: start angle S, previous cursor angle Q and
// sweep W, all in degrees.
struct Sweep {
    double start = 0.0;
    double previous = 0.0;
    double sweep = 0.0;
};

// The items picked by 204, 205, 207 and 208, lines first and circles after,
// each with the point it was picked at and its table index.
constexpr int kMaxPicks = 3;
struct Picks {
    LineItem lines[kMaxPicks];
    CircleItem circles[kMaxPicks];
    Point2D linePoints[kMaxPicks];
    Point2D circlePoints[kMaxPicks];
    int lineIndex[kMaxPicks] = {};
    int circleIndex[kMaxPicks] = {};
    int lineCount = 0;
    int circleCount = 0;
    int total() const { return lineCount + circleCount; }
};

// The working records of a document, kept between constructions.
struct ArcWork {
    ArcWork() = default;
    ~ArcWork() { freeVertexList(&chain); }
    ArcWork(const ArcWork&) = delete;
    ArcWork& operator=(const ArcWork&) = delete;

    CircleItem arc;         // the arc or circle being built
    LineItem guide;         // the first radius line, L1 of 202, the chord of 206
    LineItem guide2;        // the second radius line, L2 of 202
    VertexListItem chain;   // the arc polyline of 203
    ArcVertex chainVertex;  // the last vertex placed in the chain
    int chainNodes = 0;     // vertices placed; vertex chainNodes is the rubber one
    Point2D chainStart;     // the chain's first point
    Point2D perimeter1;     // P1 of 202, A of 206
    Point2D perimeter2;     // P2 of 202, B of 206

    Sweep sweep;
    Picks picks;
    double touchAngle1 = 0.0;  // the angles (degrees) of the touching points of 208 about its centre
    double touchAngle2 = 0.0;
};

ArcWork& work() { return documentToolWork<ArcWork>(); }

Point3D flat(Point2D p) { return {p.x, p.y, 0.0}; }
Point2D centreOf(const CircleItem& c) { return {c.centre.x, c.centre.y}; }
Point2D endOf(const LineItem& l) { return {l.end.x, l.end.y}; }

bool samePoint(Point2D a, Point2D b) {
    return std::fabs(a.x - b.x) <= kPointEpsilon && std::fabs(a.y - b.y) <= kPointEpsilon;
}

double distance(Point2D a, Point2D b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The direction of p about c in degrees.
double angleAbout(Point2D c, Point2D p) { return safeAtan2(p.y - c.y, p.x - c.x) * kDegreesPerRadian; }

// A radius the tools can build with: a finite number above 0.
bool usableRadius(double r) { return std::isfinite(r) && r > 0.0; }

// A circle the tools may insert: a finite centre and a usable radius.
bool usableCircle(const CircleItem& c) {
    return std::isfinite(c.centre.x) && std::isfinite(c.centre.y) && usableRadius(c.radius);
}

// A radius typed into the input bar and locked that no circle can have.
bool typedRadiusRefused(const ToolInputState& s) { return s.lockR && !usableRadius(s.valueR); }

void insertRecord(ItemHeader& header, PropertyBlock& props) {
    props.flags &= ~kFeedbackShown;
    assignItemId(&header);
    insertItem(&header);
}

// A guide line from the line defaults, degenerate at p and shown as feedback.
void startGuide(LineItem& l, Point2D p) {
    initItemFromDefaults(Kind::Line, &l.header, false);
    l.start = flat(p);
    l.end = l.start;
    markAsFeedback(l.props);
}

// The arc record from the arc defaults with the layer question asked; false
// (the construction is cancelled) when it was refused.
bool startArcRecord(ToolInputState& s, ItemKind kind = Kind::Arc) {
    initItemFromDefaults(kind, &work().arc.header, false);
    if (!checkLayerBeforePlacing(work().arc.props.layerId, 0)) {
        cancelConstruction(s);
        return false;
    }
    return true;
}

// ---- sweep tracking -----------------------------------------------------------

void startSweep(Point2D p) {
    work().sweep.start = angleAbout(centreOf(work().arc), p);
    work().sweep.previous = work().sweep.start;
    work().sweep.sweep = 0.0;
    work().arc.startAngle = work().sweep.start;
    work().arc.endAngle = work().sweep.start;
}

// The sweep follows the cursor around the centre in either direction, over
// several turns if need be; a cursor on the centre gives no direction.
void trackSweep(Point2D p) {
    if (samePoint(p, centreOf(work().arc))) return;
    const double a = angleAbout(centreOf(work().arc), p);
    work().sweep.sweep += angleDifferenceDeg(a, work().sweep.previous);
    if (work().sweep.sweep >= 360.0) work().sweep.sweep -= 360.0;
    if (work().sweep.sweep <= -360.0) work().sweep.sweep += 360.0;
    work().sweep.previous = a;
    work().arc.endAngle = work().sweep.start + work().sweep.sweep;
}

// The swept arc is inserted: a sweep of almost nothing is a full circle, a
// clockwise one is stored counter-clockwise.
void insertSweptArc(ToolInputState& s) {
    if (std::fabs(work().sweep.sweep) < kFullCircleSweep) {
        work().arc.header.kind = Kind::Circle;
    } else if (work().sweep.sweep < 0.0) {
        const double start = work().arc.startAngle;
        work().arc.startAngle = work().arc.endAngle;
        work().arc.endAngle = start;
    }
    clearToolFeedback();
    newOperationSerial();
    insertRecord(work().arc.header, work().arc.props);
    endConstruction(s);
}

// The last step of 200, 201 and 202: the second radius line ends at `rim`
// and the arc follows the cursor; a point or finish inserts it.
void sweepStep(ToolInputState& s, ToolEvent event, Point2D p, Point2D rim) {
    switch (event) {
    case ToolEvent::Move:
    case ToolEvent::Redraw:
        work().guide2.end = flat(rim);
        trackSweep(p);
        setFeedbackItems(3, &work().guide2, &work().arc, &work().guide);
        break;
    case ToolEvent::Point:
    case ToolEvent::Finish:
        work().guide2.end = flat(rim);
        trackSweep(p);
        insertSweptArc(s);
        break;
    default:
        break;
    }
}

// ---- arcs by centre -----------------------------------------------------------

// The centre of 200 and 201: the arc record, the prompts and the first
// radius line.
bool startAtCentre(ToolInputState& s, Point2D p) {
    if (!startArcRecord(s)) return false;
    PromptOut(kPromptEndPoints, 0, 0);
    PromptOut(kPromptDoubleClickCircle, 1, 0);
    startGuide(work().guide, p);
    work().arc.centre = flat(p);
    markAsFeedback(work().arc.props);
    beginConstruction(s);
    return true;
}

// The first end point: the radius line stands, its copy becomes the second
// radius line, and the sweep starts there.
void takeFirstEndPoint(ToolInputState& s, Point2D rim) {
    work().guide.end = flat(rim);
    work().guide.props.flags = 0;
    work().guide2 = work().guide;
    work().arc.radius = distance(rim, centreOf(work().arc));
    startSweep(rim);
    s.step = 2;
    PromptOut(kPromptEndPoint, 0, 0);
    setFeedbackItems(3, &work().guide2, &work().arc, &work().guide);
}

// The point on the circle of the default radius in the direction of p; on
// the centre the direction is +x, and very near it the end stays.
Point2D rimPoint(Point2D p, Point2D previous) {
    const Point2D c = centreOf(work().arc);
    const double d = distance(p, c);
    if (d > kDirectionEpsilon)
        return {c.x + (p.x - c.x) * (work().arc.radius / d), c.y + (p.y - c.y) * (work().arc.radius / d)};
    if (d <= kPointEpsilon) return {c.x + work().arc.radius, c.y};
    return previous;
}

int centreTool(ToolEvent event, bool defaultRadius) {
    ToolInputState* s = openToolEvent(event, kPromptCentre);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    switch (s->step) {
    case 0:
        if (event != ToolEvent::Point) break;
        // A radius no circle can have is refused before anything is made.
        if (defaultRadius && !usableRadius(currentDocument->defaultArc.radius)) {
            beepTimes(1);
            break;
        }
        startAtCentre(*s, p);
        break;
    case 1: {
        const Point2D rim = defaultRadius ? rimPoint(p, endOf(work().guide)) : p;
        if (event == ToolEvent::Move || event == ToolEvent::Redraw) {
            work().guide.end = flat(rim);
            if (!defaultRadius) work().arc.radius = distance(p, centreOf(work().arc));
            setFeedbackItems(2, &work().guide, &work().arc);
        } else if (event == ToolEvent::Point) {
            const double r = distance(rim, centreOf(work().arc));
            const bool onCentre = !defaultRadius && samePoint(p, centreOf(work().arc));
            if (onCentre || !usableRadius(r) || (!defaultRadius && typedRadiusRefused(*s))) {
                beepTimes(1);
                break;
            }
            takeFirstEndPoint(*s, rim);
        }
        break;
    }
    default:
        sweepStep(*s, event, p, defaultRadius ? rimPoint(p, endOf(work().guide2)) : p);
        break;
    }
    return 1;
}

// ---- arc through perimeter points ---------------------------------------------

// The circle with P1 P2 as diameter.
void circleOnDiameter() {
    work().arc.centre = {(work().perimeter1.x + work().perimeter2.x) / 2,
                         (work().perimeter1.y + work().perimeter2.y) / 2, 0.0};
    work().arc.radius = distance(work().perimeter1, work().perimeter2) / 2;
}

// The circle through P1, P2 and p; collinear points keep the circle on the
// diameter P1 P2.
void circleThrough(Point2D p) {
    if (!circleThroughThreePoints(work().perimeter1, work().perimeter2, p, work().arc)) circleOnDiameter();
}

void takeSecondPerimeterPoint(ToolInputState& s, Point2D p) {
    if (samePoint(p, work().perimeter1)) {
        beepTimes(1);
        return;
    }
    work().perimeter2 = p;
    work().guide.end = flat(p);
    circleOnDiameter();
    startGuide(work().guide2, p);
    work().guide.props.flags = 0;
    setFeedbackItems(3, &work().guide2, &work().arc, &work().guide);
    s.step = 2;
}

// The third point fixes the circle: the radius line runs from the centre to
// it and the sweep starts there. A point on P1, P2 or the centre fixes
// nothing.
void takeThirdPerimeterPoint(ToolInputState& s, Point2D p) {
    circleThrough(p);
    if (samePoint(p, work().perimeter1) || samePoint(p, work().perimeter2) ||
        samePoint(p, centreOf(work().arc)) || !usableCircle(work().arc)) {
        beepTimes(1);
        return;
    }
    work().guide.start = work().arc.centre;
    work().guide.end = flat(p);
    work().guide2 = work().guide;
    startSweep(p);
    s.step = 3;
    PromptOut(kPromptEndPoints, 0, 0);
    PromptOut(kPromptDoubleClickCircle, 1, 0);
    setFeedbackItems(2, &work().guide, &work().arc);
}

// The end of the second radius line on the circle in the direction of p.
Point2D perimeterRim(Point2D p) {
    const Point2D c = centreOf(work().arc);
    const double d = distance(p, c);
    if (!(d > kDirectionEpsilon)) return endOf(work().guide2);
    return {c.x + (p.x - c.x) * (work().arc.radius / d), c.y + (p.y - c.y) * (work().arc.radius / d)};
}

void perimeterStep(ToolInputState& s, ToolEvent event, Point2D p) {
    switch (s.step) {
    case 1:
        if (event == ToolEvent::Move || event == ToolEvent::Redraw) {
            work().guide.end = flat(p);
            setFeedbackItems(1, &work().guide);
        } else if (event == ToolEvent::Point) {
            takeSecondPerimeterPoint(s, p);
        }
        break;
    case 2:
        if (event == ToolEvent::Move || event == ToolEvent::Redraw) {
            work().guide2.start = flat(work().perimeter2);
            work().guide2.end = flat(p);
            circleThrough(p);
            setFeedbackItems(3, &work().guide2, &work().arc, &work().guide);
        } else if (event == ToolEvent::Point) {
            takeThirdPerimeterPoint(s, p);
        }
        break;
    case 3:
        if (event == ToolEvent::Move) {
            PromptOut(kPromptEndPoint, 0, 0);
            s.step = 4;
        }
        break;
    default:
        sweepStep(s, event, p, perimeterRim(p));
        break;
    }
}

// ---- chain of tangent arcs ----------------------------------------------------

// Shows the chain from vertex `first` on (the rest is on the screen).
void showChain(int first) {
    currentDocument->feedbackDrawFirst = first;
    setFeedbackItems(1, &work().chain);
}

bool startChain(ToolInputState& s, Point2D p) {
    freeVertexList(&work().chain);
    initItemFromDefaults(Kind::ArcPolyline, &work().chain.header, false);
    work().chain.props = currentDocument->defaultArc.props;
    if (!checkLayerBeforePlacing(work().chain.props.layerId, 0)) {
        cancelConstruction(s);
        return false;
    }
    work().chain.props.flags |= ItemFlag::UnderConstruction;
    work().chainNodes = 0;
    startGuide(work().guide, p);
    work().chainVertex = ArcVertex{};
    work().chainVertex.radius = kStraightPiece;
    work().chainVertex.point = flat(p);
    work().chainVertex.directionPoint = work().chainVertex.point;
    work().chainStart = p;
    beginConstruction(s);
    return true;
}

// The first tangent: the direction from the start to p.
void takeChainDirection(ToolInputState& s, Point2D p) {
    if (samePoint(p, work().chainStart)) {
        beepTimes(1);
        return;
    }
    work().guide.end = flat(p);
    work().chainVertex.directionPoint = flat(p);
    setCurveVertex(&work().chain, &work().chainVertex, work().chainNodes);
    work().chainNodes += 1;
    s.step = 2;
    const double l = distance(p, work().chainStart);
    s.toolDirection = {(p.x - work().chainStart.x) / l, (p.y - work().chainStart.y) / l};
    setFeedbackItems(1, &work().guide);
}

// The piece from the last vertex to p, tangent to the chain; stored as the
// rubber vertex when it can be fitted.
bool fitChainVertex(Point2D p, ArcVertex& next) {
    next = ArcVertex{};
    next.point = flat(p);
    if (!fitArcVertex(work().chainVertex, next)) return false;
    setCurveVertex(&work().chain, &next, work().chainNodes);
    return true;
}

void placeChainVertex(ToolInputState& s, Point2D p) {
    ArcVertex next;
    if (!fitChainVertex(p, next)) {
        beepTimes(1);
        return;
    }
    setOkEnabled(s, true);
    const Point2D d{next.directionPoint.x - p.x, next.directionPoint.y - p.y};
    const double l = std::hypot(d.x, d.y);
    if (l > 0.0) s.toolDirection = {d.x / l, d.y / l};
    work().chainNodes += 1;
    work().chainVertex = next;
    showChain(work().chainNodes - 2);
}

// A chain of fewer than two vertices has no piece and is not inserted.
void finishChain(ToolInputState& s) {
    clearToolFeedback();
    if (work().chain.vertexCount > 0 && work().chain.vertexCount != work().chainNodes)
        work().chain.vertexCount = work().chainNodes;
    if (work().chain.vertexCount >= 2) {
        newOperationSerial();
        work().chain.props.flags &= ~(ItemFlag::UnderConstruction | kFeedbackShown);
        assignItemId(&work().chain.header);
        insertItem(&work().chain.header);
    }
    endConstruction(s);
}

void chainStep(ToolInputState& s, ToolEvent event, Point2D p) {
    ArcVertex next;
    if (s.step == 1) {
        if (event == ToolEvent::Move || event == ToolEvent::Redraw) {
            work().guide.end = flat(p);
            setFeedbackItems(1, &work().guide);
        } else if (event == ToolEvent::Point || event == ToolEvent::Finish) {
            takeChainDirection(s, p);
        }
        return;
    }
    switch (event) {
    case ToolEvent::Move:
        if (fitChainVertex(p, next)) showChain(work().chainNodes - 1);
        break;
    case ToolEvent::Redraw:
        fitChainVertex(p, next);
        showChain(0);
        break;
    case ToolEvent::Point:
        placeChainVertex(s, p);
        break;
    case ToolEvent::Finish:
        finishChain(s);
        break;
    default:
        break;
    }
}

// ---- circles and arcs touching picked items -------------------------------------

void clearPicks() {
    work().picks.lineCount = 0;
    work().picks.circleCount = 0;
}

bool alreadyPicked(const int* indices, int count, int index) {
    for (int i = 0; i < count; ++i)
        if (indices[i] == index) return true;
    return false;
}

// The nearest line to p, else the nearest arc or circle, is added to the
// picks. False (with 8005 and a beep) when nothing suitable lies there.
bool pickTouchedItem(Point2D p) {
    const int n = work().picks.lineCount;
    LineItem& l = work().picks.lines[n];
    initItemFromDefaults(Kind::Line, &l.header, false);
    int index = -1;
    if (findNearestItemOnLayer(&l.header, p, &index, nullptr) > 0) {
        work().picks.linePoints[n] = p;
        work().picks.lineIndex[n] = index;
        work().picks.lineCount += 1;
        return true;
    }
    const int m = work().picks.circleCount;
    CircleItem& c = work().picks.circles[m];
    initItemFromDefaults(Kind::Arc, &c.header, false);
    if (findNearestItemOnLayer(&c.header, p, &index, nullptr) > 0) {
        work().picks.circlePoints[m] = p;
        work().picks.circleIndex[m] = index;
        work().picks.circleCount += 1;
        return true;
    }
    refusePick();
    return false;
}

// Whether one item was picked twice: no circle touches an item twice in the
// way the constructions mean.
bool picksCoincide() {
    for (int i = 1; i < work().picks.lineCount; ++i)
        if (alreadyPicked(work().picks.lineIndex, i, work().picks.lineIndex[i])) return true;
    for (int i = 1; i < work().picks.circleCount; ++i)
        if (alreadyPicked(work().picks.circleIndex, i, work().picks.circleIndex[i])) return true;
    return false;
}

// The circle of the record's radius touching the two picked items near the
// pick points; the touching points' angles go to touchAngle1 and 2.
bool constructTouchingTwo(CircleItem& c) {
    if (picksCoincide()) return false;
    const ItemKind kind = c.header.kind;
    bool done = false;
    if (work().picks.lineCount == 2) {
        Point2D t1 = work().picks.linePoints[0];
        Point2D t2 = work().picks.linePoints[1];
        done = circleTangentToLines(t1, work().picks.lines[0], t2, work().picks.lines[1], c) != 0;
        work().touchAngle1 = angleAbout(centreOf(c), t1);
        work().touchAngle2 = angleAbout(centreOf(c), t2);
    } else {
        done = work().picks.lineCount == 1
                   ? pickFilletLineCircle(work().picks.linePoints[0], work().picks.lines[0],
                                          work().picks.circlePoints[0], work().picks.circles[0], c)
                   : pickFilletCircles(work().picks.circlePoints[0], work().picks.circles[0],
                                       work().picks.circlePoints[1], work().picks.circles[1], c);
        work().touchAngle1 = c.startAngle;
        work().touchAngle2 = c.endAngle;
    }
    c.header.kind = kind;
    return done && usableCircle(c);
}

// The circle touching the three picked items, of free radius.
bool constructTouchingThree(CircleItem& c) {
    if (picksCoincide()) return false;
    const Picks& k = work().picks;
    int done = 0;
    switch (k.lineCount) {
    case 3:
        done = circleTangentToThreeLines(k.linePoints[0], k.lines[0], k.linePoints[1], k.lines[1],
                                         k.linePoints[2], k.lines[2], c);
        break;
    case 2:
        done = circleTangentToLinesCircle(k.linePoints[0], k.lines[0], k.linePoints[1], k.lines[1],
                                          k.circlePoints[0], k.circles[0], c);
        break;
    case 1:
        done = circleTangentToLineCircles(k.linePoints[0], k.lines[0], k.circlePoints[0], k.circles[0],
                                          k.circlePoints[1], k.circles[1], c);
        break;
    default:
        done = circleTangentToThreeCircles(k.circlePoints[0], k.circles[0], k.circlePoints[1], k.circles[1],
                                           k.circlePoints[2], k.circles[2], c);
        break;
    }
    c.header.kind = Kind::Circle;
    return done != 0 && usableCircle(c);
}

// The first pick of 204, 205 and 208 makes the record; false when the
// radius is unusable or the layer question was refused.
bool startTouching(ToolInputState& s, ItemKind kind, bool defaultRadius) {
    clearPicks();
    deselectAll();
    if (defaultRadius && !usableRadius(currentDocument->defaultArc.radius)) {
        beepTimes(1);
        return false;
    }
    if (!startArcRecord(s, kind)) return false;
    work().arc.radius = currentDocument->defaultArc.radius;
    return true;
}

// A pick of 204, 205 and 208 at steps 0 and up; true when one was added.
bool takeTouchingPick(ToolInputState& s, Point2D p, ItemKind kind, bool defaultRadius) {
    if (s.step == 0 && !startTouching(s, kind, defaultRadius)) return false;
    if (!pickTouchedItem(p)) return false;
    setCancelEnabled(s, true);
    s.step += 1;
    return true;
}

// The construction of 204 and 205 ended: inserted on success, a beep
// otherwise.
void insertTouchingCircle(ToolInputState& s, bool done) {
    if (done) {
        newOperationSerial();
        insertRecord(work().arc.header, work().arc.props);
    } else {
        beepTimes(1);
    }
    setCancelEnabled(s, false);
    s.step = kToolNotStarted;
}

int touchingCircleTool(ToolEvent event, int items) {
    ToolInputState* s = openToolEvent(event, kPromptTouchedItems);
    if (!s || event != ToolEvent::Point) return 1;
    const bool twoItems = items == 2;
    if (!takeTouchingPick(*s, s->cursorPoint, Kind::Circle, twoItems)) return 1;
    PromptOut(kPromptTouchedItems, 0, 0);
    if (s->step < items) return 1;
    insertTouchingCircle(*s, twoItems ? constructTouchingTwo(work().arc) : constructTouchingThree(work().arc));
    return 1;
}

// The arc of 208 between its touching points on the side of p; true when
// its angles changed.
bool placeTouchingArc(Point2D p) {
    if (samePoint(p, centreOf(work().arc))) return false;
    const double start = work().arc.startAngle;
    const double end = work().arc.endAngle;
    setArcAnglesThrough(work().touchAngle1, work().touchAngle2, angleAbout(centreOf(work().arc), p),
                        work().arc);
    return work().arc.startAngle != start || work().arc.endAngle != end;
}

void touchingArcStep(ToolInputState& s, ToolEvent event, Point2D p) {
    switch (event) {
    case ToolEvent::Move:
        if (placeTouchingArc(p)) setFeedbackItems(1, &work().arc);
        break;
    case ToolEvent::Redraw:
        placeTouchingArc(p);
        setFeedbackItems(1, &work().arc);
        break;
    case ToolEvent::Point:
        if (samePoint(p, centreOf(work().arc))) {
            beepTimes(1);
            break;
        }
        placeTouchingArc(p);
        clearToolFeedback();
        newOperationSerial();
        insertRecord(work().arc.header, work().arc.props);
        endConstruction(s);
        break;
    default:
        break;
    }
}

// ---- fillet -------------------------------------------------------------------

bool pickFilletLine(int n, Point2D p) {
    LineItem& l = work().picks.lines[n];
    initItemFromDefaults(Kind::Line, &l.header, false);
    int index = -1;
    if (findNearestItemOnLayer(&l.header, p, &index, nullptr) == 0 || index < 0) return false;
    work().picks.linePoints[n] = p;
    work().picks.lineIndex[n] = index;
    work().picks.lineCount = n + 1;
    return true;
}

void startFillet(ToolInputState& s, Point2D p) {
    // A fillet radius no arc can have is refused before anything is made.
    if (!usableRadius(currentDocument->defaultArc.radius)) {
        beepTimes(1);
        return;
    }
    clearPicks();
    if (!pickFilletLine(0, p)) {
        refusePick();
        return;
    }
    if (!startArcRecord(s)) return;
    setCancelEnabled(s, true);
    s.step = 1;
    deselectAll();
}

// The picked line replaced by its trimmed copy, its dimensions following.
void replaceFilletLine(LineItem& trimmed) {
    trimmed.header.state = StateNormal;
    const long index = insertItem(&trimmed.header);
    if (index >= 0) addRadiusDimension(Kind::Line, static_cast<int>(index));
}

// Both lines trimmed to the fillet and the arc inserted, as one operation.
void insertFillet() {
    newOperationSerial();
    deleteItem(Kind::Line, work().picks.lineIndex[0], true);
    deleteItem(Kind::Line, work().picks.lineIndex[1], true);
    replaceFilletLine(work().picks.lines[0]);
    replaceFilletLine(work().picks.lines[1]);
    insertRecord(work().arc.header, work().arc.props);
}

void finishFillet(ToolInputState& s, Point2D p) {
    if (!pickFilletLine(1, p)) {
        beepTimes(1);
        return;
    }
    const bool done = work().picks.lineIndex[0] != work().picks.lineIndex[1] &&
                      filletLines(work().picks.linePoints[0], work().picks.lines[0], work().picks.linePoints[1],
                                  work().picks.lines[1], work().arc) &&
                      usableCircle(work().arc);
    work().arc.header.kind = Kind::Arc;
    if (done)
        insertFillet();
    else
        refusePick();
    endConstruction(s);
}

}  // namespace

int arcByCentreTool(ToolEvent event) { return centreTool(event, false); }

int arcByCentreRadiusTool(ToolEvent event) { return centreTool(event, true); }

int arcByPerimeterTool(ToolEvent event) {
    ToolInputState* s = openToolEvent(event, kPromptPerimeter);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    if (s->step == 0) {
        if (event != ToolEvent::Point || !startArcRecord(*s)) return 1;
        work().perimeter1 = p;
        startGuide(work().guide, p);
        markAsFeedback(work().arc.props);
        beginConstruction(*s);
        return 1;
    }
    perimeterStep(*s, event, p);
    return 1;
}

int arcChainTool(ToolEvent event) {
    ToolInputState* s = openToolEvent(event, kPromptChainPoints, kPromptDoubleClickFinish);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    if (s->step == 0) {
        if (event == ToolEvent::Point) startChain(*s, p);
        return 1;
    }
    chainStep(*s, event, p);
    return 1;
}

int circleTouchingTwoTool(ToolEvent event) { return touchingCircleTool(event, 2); }

int circleTouchingThreeTool(ToolEvent event) { return touchingCircleTool(event, 3); }

int arcTouchingTwoTool(ToolEvent event) {
    ToolInputState* s = openToolEvent(event, kPromptTouchedItems);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    if (s->step >= 2) {
        touchingArcStep(*s, event, p);
        return 1;
    }
    if (event != ToolEvent::Point || !takeTouchingPick(*s, p, Kind::Arc, true)) return 1;
    PromptOut(kPromptTouchedItems, 0, 0);
    if (s->step < 2) return 1;
    if (!constructTouchingTwo(work().arc)) {
        beepTimes(1);
        setCancelEnabled(*s, false);
        s->step = kToolNotStarted;
        return 1;
    }
    markAsFeedback(work().arc.props);
    placeTouchingArc(p);
    setFeedbackItems(1, &work().arc);
    return 1;
}

int arcOverChordTool(ToolEvent event) {
    ToolInputState* s = openToolEvent(event, kPromptChordEnds);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    switch (s->step) {
    case 0:
        if (event != ToolEvent::Point || !startArcRecord(*s)) break;
        startGuide(work().guide, p);
        work().perimeter1 = p;
        beginConstruction(*s);
        break;
    case 1:
        if ((event == ToolEvent::Move || event == ToolEvent::Redraw) && !samePoint(p, work().perimeter1)) {
            work().guide.end = flat(p);
            setFeedbackItems(1, &work().guide);
        } else if (event == ToolEvent::Point) {
            if (samePoint(p, work().perimeter1)) {
                beepTimes(1);
                break;
            }
            work().perimeter2 = p;
            work().guide.end = flat(p);
            markAsFeedback(work().arc.props);
            work().guide.props.flags = 0;
            s->step = 2;
            s->idle = 1;
            PromptOut(kPromptArcPoint, 0, 0);
        }
        break;
    default: {
        if (event != ToolEvent::Move && event != ToolEvent::Redraw && event != ToolEvent::Point) break;
        const bool through = circleThroughThreePoints(work().perimeter1, work().perimeter2, p, work().arc) !=
                                 0 &&
                             usableCircle(work().arc);
        if (through) {
            const Point2D c = centreOf(work().arc);
            setArcAnglesThrough(angleAbout(c, work().perimeter1), angleAbout(c, work().perimeter2),
                                angleAbout(c, p), work().arc);
        }
        if (event != ToolEvent::Point) {
            if (through)
                setFeedbackItems(2, &work().arc, &work().guide);
            else
                setFeedbackItems(1, &work().guide);
            break;
        }
        if (!through) {
            beepTimes(1);
            break;
        }
        clearToolFeedback();
        newOperationSerial();
        insertRecord(work().guide.header, work().guide.props);
        insertRecord(work().arc.header, work().arc.props);
        endConstruction(*s);
        break;
    }
    }
    return 1;
}

int filletTool(ToolEvent event) {
    ToolInputState* s = openToolEvent(event, kPromptFilletLines);
    if (!s || event != ToolEvent::Point) return 1;
    if (s->step == 0)
        startFillet(*s, s->cursorPoint);
    else
        finishFillet(*s, s->cursorPoint);
    return 1;
}

void releaseArcToolRecords() {
    freeVertexList(&work().chain);
    work().chainNodes = 0;
}
