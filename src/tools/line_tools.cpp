#include "tools/line_tools.h"

#include <cmath>

#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/construction.h"
#include "geometry/item_picking.h"
#include "database/view_mapping.h"
#include "platform/alerts.h"
#include "tools/document_tool_work.h"
#include "tools/input_wcontrol.h"
#include "tools/rectangle_steps.h"
#include "tools/tool_input.h"
#include "tools/tool_steps.h"

namespace {

// Prompts of the tools (string ids).
constexpr int kPromptLineStart = 2004;
constexpr int kPromptLineEnd = 2007;
constexpr int kPromptFirstPoint = 2022;
constexpr int kPromptSecondPoint = 2025;
constexpr int kPromptPickLine = 2010;
constexpr int kPromptPlaceCopy = 2013;
constexpr int kPromptPickCircle = 2016;
constexpr int kPromptPlaceTangent = 2019;
constexpr int kPromptPolylineNodes = 10001;
constexpr int kPromptPolylineFinish = 10002;
constexpr int kPromptRectangleSecond = 10004;

constexpr std::uint32_t kFeedbackDashed = ItemFlag::FeedbackDashed;
// The polyline under construction is drawn bold and open at its last vertex.
constexpr std::uint32_t kPolylineBuilding = ItemFlag::FeedbackBold | ItemFlag::UnderConstruction;
// Sub-kind of the vertex lists the rectangle and polyline tools make.
constexpr std::uint32_t kDrawnVertexList = 0x10000;
constexpr std::uint32_t kLowFlags = 0xFFFF;

constexpr double kNodeEpsilon = 1e-8;

// The working records of a document, kept between constructions.
struct LineWork {
    LineWork() = default;
    ~LineWork() {
        freeVertexList(&rectangle);
        freeVertexList(&polyline);
    }
    LineWork(const LineWork&) = delete;
    LineWork& operator=(const LineWork&) = delete;

    LineItem line;             // the line of 90 and 91, the first point of 102, the line of 104
    LineItem shown;            // the line of 102, 103 and 104 as it is shown and inserted
    CircleItem touched;        // the arc or circle that 104 touches
    LineItem rectangleSide;    // the first side of a rectangle, its rubber band
    VertexListItem rectangle;  // the rectangle's five vertices (the last closes it)
    VertexListItem polyline;   // the polyline's placed vertices and its rubber vertex
    int polylineNodes = 0;     // placed vertices; vertex polylineNodes is the rubber one
    Point2D cornerA;
    Point2D cornerB;
};

LineWork& work() { return documentToolWork<LineWork>(); }

Point3D flat(Point2D p) { return {p.x, p.y, 0.0}; }

// The line's first point; false (handled as a cancel) when the layer
// question was refused.
bool startLine(ToolInputState& s, Point2D p, int prompt = kPromptLineEnd) {
    initItemFromDefaults(Kind::Line, &work().line.header, false);
    if (!checkLayerBeforePlacing(work().line.props.layerId, 0)) {
        cancelConstruction(s);
        return false;
    }
    PromptOut(prompt, 0, 0);
    work().line.start = flat(p);
    work().line.end = work().line.start;
    markAsFeedback(work().line.props);
    beginConstruction(s);
    return true;
}

void insertLine(LineItem& item) {
    newOperationSerial();
    item.props.flags &= ~kFeedbackShown;
    assignItemId(&item.header);
    insertItem(&item.header);
}

// The second point of the line: a point on the start beeps, any other
// inserts the line. The construction ends either way.
void endLine(ToolInputState& s, Point2D p) {
    clearToolFeedback();
    if (p.x == work().line.start.x && p.y == work().line.start.y) {
        beepTimes(1);
    } else {
        work().line.end = flat(p);
        insertLine(work().line);
    }
    setCancelEnabled(s, false);
    s.step = kToolNotStarted;
}

// Ends a construction whose line is the shown one: it is inserted.
void insertShownLine(ToolInputState& s) {
    clearToolFeedback();
    insertLine(work().shown);
    endConstruction(s);
}

// The finish event of the line tools drops the construction with its rubber band.
void dropConstruction(ToolInputState& s) {
    clearToolFeedback();
    setCancelEnabled(s, false);
    s.step = kToolNotStarted;
    s.idle = 1;
}

// ---- lines across the view ------------------------------------------------------

// The line through its two points, stretched over the client area of the view.
void stretchAcrossView(LineItem& item) {
    const ViewWindow& view = documentViews(currentDocument)->forMode(2);
    const Point2D topLeft = deviceToWorld(view.clientRect[0], view.clientRect[1]);
    const Point2D bottomRight = deviceToWorld(view.clientRect[2], view.clientRect[3]);
    fitLineToPoints(topLeft, bottomRight, item);
}

void showLineThrough(Point2D p) {
    work().shown = work().line;
    work().shown.end = flat(p);
    stretchAcrossView(work().shown);
    setFeedbackItems(1, &work().shown);
}


// The parallel copy: the picked line moved by the way from the pick point.
void showMovedCopy(const ToolInputState& s, Point2D p) {
    const double dx = p.x - s.referencePoint.x;
    const double dy = p.y - s.referencePoint.y;
    work().shown.start = {work().line.start.x + dx, work().line.start.y + dy, work().line.start.z};
    work().shown.end = {work().line.end.x + dx, work().line.end.y + dy, work().line.end.z};
    setFeedbackItems(1, &work().shown);
}

// The pick of 103 and 104: the nearest item of the target's kind goes into
// it. Nothing near refuses the click; a refused question on the layer of the
// line to be made cancels. Then the prompt for the placement.
bool pickNearest(ToolInputState& s, ItemHeader* target, Point2D p, int prompt) {
    if (findNearestItemOnLayer(target, p, nullptr, nullptr) == 0) {
        refusePick();
        return false;
    }
    if (!checkLayerBeforePlacing(work().line.props.layerId, 0)) {
        cancelConstruction(s);
        return false;
    }
    PromptOut(prompt, 0, 0);
    return true;
}

bool pickLineToCopy(ToolInputState& s, Point2D p) {
    initItemFromDefaults(Kind::Line, &work().line.header, false);
    if (!pickNearest(s, &work().line.header, p, kPromptPlaceCopy)) return false;
    markAsFeedback(work().line.props);
    work().shown = work().line;
    // The copy belongs to no group of the picked line.
    work().shown.header.ownerKind = 0;
    work().shown.header.linkId = 0;
    // A copy is a new item: it gets its own id at the insertion.
    work().shown.header.itemId = 0;
    setFeedbackItems(1, &work().shown);
    beginConstruction(s);
    return true;
}

// The line touching the circle at t: perpendicular to the radius there,
// stretched over the view.
void showTangentAt(Point2D t) {
    const Point2D d{t.x - work().touched.centre.x, t.y - work().touched.centre.y};
    work().shown = work().line;
    work().shown.start = {t.x + d.y, t.y - d.x, 0.0};
    work().shown.end = {t.x - d.y, t.y + d.x, 0.0};
    stretchAcrossView(work().shown);
    setFeedbackItems(1, &work().shown);
}

bool pickCircleToTouch(ToolInputState& s, Point2D p) {
    initItemFromDefaults(Kind::Line, &work().line.header, false);
    markAsFeedback(work().line.props);
    initItemFromDefaults(Kind::Arc, &work().touched.header, false);
    if (!pickNearest(s, &work().touched.header, p, kPromptPlaceTangent)) return false;
    deselectAll();
    showTangentAt(p);
    setCancelEnabled(s, true);
    s.step = 1;
    s.idle = 0;
    return true;
}

// The point of the arc or circle nearest to p.
Point2D touchingPoint(Point2D p) {
    if (work().touched.header.kind == Kind::Circle)
        distanceToCircleItem(p, work().touched);
    else
        distanceToArcItem(p, work().touched);
    return p;
}

// ---- rectangle ----------------------------------------------------------------

double length(Point2D v) { return std::hypot(v.x, v.y); }

// Vertices 1 and 2 follow the cursor; true when the offset is long enough to
// make a rectangle, else the side alone stands.
bool stretchRectangle(Point2D p) {
    Point2D v;
    if (!rectangleOffset(work().cornerB, p, v)) return false;
    const Point3D a{work().cornerA.x + v.x, work().cornerA.y + v.y, 0.0};
    const Point3D b{work().cornerB.x + v.x, work().cornerB.y + v.y, 0.0};
    setCurveVertex(&work().rectangle, &a, 1);
    setCurveVertex(&work().rectangle, &b, 2);
    return true;
}

void showRectangleFeedback(Point2D p) {
    if (stretchRectangle(p))
        setFeedbackItems(1, &work().rectangle);
    else
        setFeedbackItems(1, &work().rectangleSide);
}

void startRectangle(ToolInputState& s, Point2D p) {
    freeVertexList(&work().rectangle);
    initItemFromDefaults(Kind::Polyline, &work().rectangle.header, false);
    if (!checkLayerBeforePlacing(work().rectangle.props.layerId, 0)) {
        cancelConstruction(s);
        return;
    }
    PromptOut(kPromptRectangleSecond, 0, 0);
    initItemFromDefaults(Kind::Line, &work().rectangleSide.header, false);
    markAsFeedback(work().rectangle.props);
    markAsFeedback(work().rectangleSide.props);
    work().cornerA = p;
    work().rectangleSide.start = flat(p);
    work().rectangleSide.end = work().rectangleSide.start;
    const Point3D a = flat(p);
    setCurveVertex(&work().rectangle, &a, 0);
    setCurveVertex(&work().rectangle, &a, 4);
    beginConstruction(s);
}

void showRectangleSide(Point2D p) {
    work().rectangleSide.end = flat(p);
    setFeedbackItems(1, &work().rectangleSide);
}

// The second corner: the first side stands.
void takeSecondCorner(ToolInputState& s, Point2D p) {
    if (!takeRectangleSecondCorner(s, work().cornerA, p)) return;
    work().cornerB = p;
    work().rectangleSide.end = flat(p);
    const Point3D b = flat(p);
    setCurveVertex(&work().rectangle, &b, 3);
    setFeedbackItems(1, &work().rectangleSide);
}

void finishRectangle(ToolInputState& s, Point2D p) {
    const bool whole = stretchRectangle(p);
    clearToolFeedback();
    newOperationSerial();
    if (whole) {
        work().rectangle.props.flags = ((work().rectangle.props.flags & kLowFlags) & ~kFeedbackShown) |
                                       kDrawnVertexList;
        assignItemId(&work().rectangle.header);
        insertItem(&work().rectangle.header);
    } else {
        work().rectangleSide.props.flags &= ~kFeedbackShown;
        assignItemId(&work().rectangleSide.header);
        insertItem(&work().rectangleSide.header);
    }
    endConstruction(s);
}

constexpr RectangleSteps kRectangleSteps{startRectangle, showRectangleSide, takeSecondCorner,
                                         showRectangleFeedback, finishRectangle};

// ---- polyline -----------------------------------------------------------------

void setPolylineVertex(int i, Point2D p) {
    const Point3D v = flat(p);
    setCurveVertex(&work().polyline, &v, i);
}

// Shows the polyline; from vertex `first` on only (the rest is on the screen).
void showPolyline(int first) {
    currentDocument->feedbackDrawFirst = first;
    setFeedbackItems(1, &work().polyline);
}

bool startPolyline(ToolInputState& s, Point2D p) {
    freeVertexList(&work().polyline);
    initItemFromDefaults(Kind::Polyline, &work().polyline.header, false);
    if (!checkLayerBeforePlacing(work().polyline.props.layerId, 0)) {
        cancelConstruction(s);
        return false;
    }
    work().polyline.props.flags = (work().polyline.props.flags & ~kFeedbackDashed) | kPolylineBuilding;
    setPolylineVertex(0, p);
    work().polylineNodes = 1;
    beginConstruction(s);
    return true;
}

void finishPolyline(ToolInputState& s) {
    setCancelEnabled(s, false);
    setOkEnabled(s, false);
    clearToolFeedback();
    if (work().polyline.vertexCount > 2) {
        // The rubber vertex goes; the placed ones make the polyline.
        work().polyline.vertexCount -= 1;
        newOperationSerial();
        work().polyline.props.flags = ((work().polyline.props.flags & kLowFlags) & ~kPolylineBuilding) |
                                      kDrawnVertexList;
        assignItemId(&work().polyline.header);
        insertItem(&work().polyline.header);
    }
    s.step = kToolNotStarted;
    s.idle = 1;
}

// A placed node: the angle field offers the perpendicular continuation, and a
// node on the first one closes the polyline.
void placePolylineNode(ToolInputState& s, Point2D p) {
    const Point2D back{s.referencePoint.x - p.x, s.referencePoint.y - p.y};
    const double l = length(back);
    s.angleContinuation = 1;
    if (l > 0.0) s.toolDirection = {-back.y / l, back.x / l};
    setPolylineVertex(work().polylineNodes, p);
    showPolyline(work().polylineNodes - 1);
    work().polylineNodes += 1;
    setPolylineVertex(work().polylineNodes, p);
    setOkEnabled(s, true);
    Point3D first;
    getCurveVertex(&work().polyline, &first, 0);
    if (std::fabs(p.x - first.x) <= kNodeEpsilon && std::fabs(p.y - first.y) <= kNodeEpsilon) finishPolyline(s);
}


// The tools of one first point (or pick) and one placement that inserts the
// shown line: moves and redraws show the line for the cursor point, a point
// inserts it with only the kept flags, a finish drops the construction.
int placedLineTool(ToolEvent event, int prompt, bool (*start)(ToolInputState&, Point2D),
                   void (*show)(const ToolInputState&, Point2D), std::uint32_t keptFlags) {
    ToolInputState* s = openToolEvent(event, prompt);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    if (s->step == 0) {
        if (event == ToolEvent::Point) start(*s, p);
        return 1;
    }
    switch (event) {
    case ToolEvent::Move:
    case ToolEvent::Redraw:
        show(*s, p);
        break;
    case ToolEvent::Point:
        show(*s, p);
        work().shown.props.flags &= keptFlags;
        insertShownLine(*s);
        break;
    case ToolEvent::Finish:
        dropConstruction(*s);
        break;
    default:
        break;
    }
    return 1;
}

}  // namespace

int lineTool(ToolEvent event, int mode) {
    ToolInputState* s = openToolEvent(event, kPromptLineStart);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    if (s->step == 0) {
        if (event == ToolEvent::Point) startLine(*s, p);
        return 1;
    }
    switch (event) {
    case ToolEvent::Move:
    case ToolEvent::Redraw:
        work().line.end = flat(p);
        setFeedbackItems(1, &work().line);
        break;
    case ToolEvent::Point:
        endLine(*s, p);
        if (mode == 1) {
            s->idle = 1;
        } else {
            // The chain goes on from the point just taken.
            showFirstPrompt(*s, kPromptLineStart);
            startLine(*s, p);
        }
        break;
    case ToolEvent::Finish:
        dropConstruction(*s);
        break;
    default:
        break;
    }
    return 1;
}

int lineByPointsTool(ToolEvent event) {
    return placedLineTool(
        event, kPromptFirstPoint,
        [](ToolInputState& s, Point2D p) { return startLine(s, p, kPromptSecondPoint); },
        [](const ToolInputState&, Point2D p) { showLineThrough(p); }, ~0u);
}

int parallelLineTool(ToolEvent event) {
    // The copy loses the sub-kind of the picked line.
    return placedLineTool(event, kPromptPickLine, pickLineToCopy, showMovedCopy, kLowFlags);
}

int tangentLineTool(ToolEvent event) {
    return placedLineTool(
        event, kPromptPickCircle, pickCircleToTouch,
        [](const ToolInputState&, Point2D p) { showTangentAt(touchingPoint(p)); }, ~0u);
}

int rectangleTool(ToolEvent event) { return runRectangleSteps(event, kRectangleSteps); }

int polylineTool(ToolEvent event) {
    ToolInputState* s = openToolEvent(event, kPromptPolylineNodes, kPromptPolylineFinish);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    if (s->step == 0) {
        if (event == ToolEvent::Point) startPolyline(*s, p);
        return 1;
    }
    switch (event) {
    case ToolEvent::Move:
        setPolylineVertex(work().polylineNodes, p);
        showPolyline(work().polylineNodes - 1);
        break;
    case ToolEvent::Redraw:
        setPolylineVertex(work().polylineNodes, p);
        showPolyline(0);
        break;
    case ToolEvent::Point:
        placePolylineNode(*s, p);
        break;
    case ToolEvent::Finish:
        finishPolyline(*s);
        break;
    default:
        break;
    }
    return 1;
}

void releaseLineToolRecords() {
    freeVertexList(&work().rectangle);
    freeVertexList(&work().polyline);
    work().polylineNodes = 0;
}
