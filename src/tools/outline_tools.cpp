#include "tools/outline_tools.h"

#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "records/vertex_lists.h"
#include "io/segment_search.h"
#include "database/view_mapping.h"
#include "platform/alerts.h"
#include "roads/road_network.h"
#include "terrain/boundary_insertion.h"
#include "terrain/region_grids.h"
#include "tools/document_tool_work.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "terrain/object_insertion.h"
#include "plateaus/outline_tests.h"
#include "tools/tool_input.h"
#include "ui/plateau_settings_dialogs.h"

namespace {

// Steps of the outline tools besides -1 (not started), 0 (first point) and
// 1 (outline growing); the rectangle's second side is step 2.
constexpr std::int32_t kStepSecondSide = 2;
constexpr std::int32_t kStepAnchorPolygon = 3;
constexpr std::int32_t kStepAnchorRectangle = 4;
constexpr std::int32_t kStepSlants = 5;
// The idle value of the slants step: no construction runs, but a click is
// no finish either.
constexpr std::int32_t kIdleSlants = 2;

// Prompts (string ids).
constexpr int kPromptPlateauCorner = 1050;
constexpr int kPromptPlateauNode = 1052;
constexpr int kPromptSlants = 1055;
constexpr int kPromptSlantsEnter = 1056;
constexpr int kPromptHousePlotCorner = 1063;
constexpr int kPromptHousePlotNode = 1064;
constexpr int kPromptAnchor = 1085;
constexpr int kPromptNodes = 10001;
constexpr int kPromptNodesFinish = 10002;
constexpr int kPromptCorner = 10003;
constexpr int kPromptOtherCorner = 10004;
constexpr int kPromptCompleteRectangle = 10005;

// The features are placed on the terrain-model layer.
constexpr std::int32_t kTerrainLayer = 112;

constexpr std::uint32_t kLowFlags = 0xFFFF;
// The outline being entered is drawn bold and is not pickable; in the slants
// step it stays bold only.
constexpr std::uint32_t kOutlineFeedback = ItemFlag::BlockMemberNoPick | ItemFlag::FeedbackBold;
constexpr std::uint32_t kSlantsFeedback = ItemFlag::FeedbackBold;
// The sub-kind of an outline the user drew.
constexpr std::uint32_t kDrawnOutline = 0x10000;

constexpr double kNodeEpsilon = 1e-8;
constexpr int kSlantDown = 0;
constexpr int kSlantUp = 1;

enum class Shape { Rectangle, RightAngle, Free };

struct OutlineWork;

// The outline whose slants the shared slant lists hold.
const OutlineWork* slantsHolder = nullptr;

// The working records of one tool function in one document, shared by the
// four kinds: the outline (its points, the closed one repeating the first at
// the end), the rubber band from the last point to the cursor, and a
// plateau's edge slants (down, up) while they are edited. Busy is set while
// an insertion runs, whose redraws the tool then leaves alone.
struct OutlineWork {
    explicit OutlineWork(Shape s) : shape(s) {}
    ~OutlineWork() {
        if (slantsHolder == this) slantsHolder = nullptr;
        freeVertexList(&outline);
    }
    OutlineWork(const OutlineWork&) = delete;
    OutlineWork& operator=(const OutlineWork&) = delete;

    Shape shape;
    VertexListItem outline;
    LineItem rubber;
    std::vector<double> slants[2];
    bool busy = false;
};

// The three tool functions' records of the current document.
struct OutlineWorks {
    OutlineWork rectangle{Shape::Rectangle};
    OutlineWork rightAngle{Shape::RightAngle};
    OutlineWork free{Shape::Free};
};

OutlineWorks& works() { return documentToolWork<OutlineWorks>(); }

bool takesLevel(ItemKind kind) { return kind == Kind::Plateau || kind == Kind::HousePlot; }

// ---- the outline's points ------------------------------------------------------

int pointCount(const OutlineWork& w) { return w.outline.vertexCount; }

Point3D pointAt(const OutlineWork& w, int i) {
    Point3D p{};
    getCurveVertex(&w.outline, &p, i);
    return p;
}

void setPoint(OutlineWork& w, int i, Point2D p) {
    const Point3D v{p.x, p.y, 0.0};
    setCurveVertex(&w.outline, &v, i);
}

void appendPoint(OutlineWork& w, Point2D p) { setPoint(w, pointCount(w), p); }

void dropLastPoint(OutlineWork& w) {
    if (w.outline.vertexCount > 0) --w.outline.vertexCount;
}

Point2D flat(const Point3D& p) { return {p.x, p.y}; }

bool samePoint(const Point3D& a, Point2D b) {
    return std::fabs(a.x - b.x) <= kNodeEpsilon && std::fabs(a.y - b.y) <= kNodeEpsilon;
}

bool plateauNodeOk(const OutlineWork& w, int count, PlateauNodeCheck check, ItemKind kind) {
    return plateauNodeAllowed(handleData<Point3D>(w.outline.vertices), count, check, kind, -1);
}

// Appends the next node of a polygon. A node on the last one (an edge
// without length or direction), or one whose edge crosses the outline or
// another plateau, is refused with a beep and not kept.
bool takeNode(OutlineWork& w, ItemKind kind, Point2D p) {
    if (!samePoint(pointAt(w, pointCount(w) - 1), p)) {
        appendPoint(w, p);
        if (isSimpleOutline(&w.outline, false) &&
            plateauNodeOk(w, pointCount(w), PlateauNodeCheck::NodeAndEdge, kind))
            return true;
        dropLastPoint(w);
    }
    beepTimes(1);
    return false;
}

void setHighFlags(VertexListItem& outline, std::uint32_t high) {
    outline.props.flags = (outline.props.flags & kLowFlags) | high;
}

// The unit normal of the edge from a to b: the direction the next edge of a
// right angle takes.
Point2D edgeNormal(Point2D a, Point2D b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double l = std::hypot(dx, dy);
    return {-dy / l, dx / l};
}

// ---- buttons, feedback and the end of a construction ---------------------------


void clearFeedback() { setFeedbackItemArray(0, nullptr); }

void showOutline(const OutlineWork& w) { setFeedbackItems(1, &w.outline); }

void showRubberBand(OutlineWork& w, Point2D to) {
    w.rubber.end = {to.x, to.y, 0.0};
    setFeedbackItems(1, &w.rubber);
}

void showGrowingOutline(OutlineWork& w, Point2D cursor) {
    const Point3D last = pointAt(w, pointCount(w) - 1);
    w.rubber.start = last;
    w.rubber.end = {cursor.x, cursor.y, 0.0};
    setFeedbackItems(2, &w.outline, &w.rubber);
}

// A polygon took a node: from the third on, OK can finish it.
void showNodeTaken(ToolInputState& s, OutlineWork& w, Point2D p) {
    if (pointCount(w) == 3) setOkEnabled(s, true);
    showGrowingOutline(w, p);
}

// The tool ends (also its cancel): no buttons, no feedback, no points.
void endOutline(ToolInputState& s, OutlineWork& w) {
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    s.step = kToolNotStarted;
    s.idle = 1;
    clearFeedback();
    freeVertexList(&w.outline);
}

// ---- start -----------------------------------------------------------------------

void showFirstPrompt(Shape shape, ItemKind kind) {
    if (shape == Shape::Rectangle) {
        PromptOut(kind == Kind::Plateau     ? kPromptPlateauCorner
                  : kind == Kind::HousePlot ? kPromptHousePlotCorner
                                            : kPromptCorner,
                  0, 0);
    } else if (kind == Kind::Plateau) {
        PromptOut(kPromptPlateauNode, 0, 0);
    } else if (kind == Kind::HousePlot) {
        PromptOut(kPromptHousePlotNode, 0, 0);
    } else {
        PromptOut(kPromptNodes, 0, 0);
        PromptOut(kPromptNodesFinish, 1, 0);
    }
}

// Step -1: the level of the kind's defaults is offered, then the first prompt.
void activate(ToolInputState& s, const OutlineWork& w, ItemKind kind) {
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    s.step = 0;
    if (kind == Kind::Plateau) showDefaultLevel(currentDocument->defaultPlateau.level);
    if (kind == Kind::HousePlot) showDefaultLevel(currentDocument->defaultHousePlot.baseLevel);
    showFirstPrompt(w.shape, kind);
}

// What every event meets first: a cancel ends the tool, a redraw during an
// insertion is left alone, and a tool not started shows its first prompt and
// goes on only with a point. The state to go on with, or null.
ToolInputState* openOutlineEvent(ToolEvent event, ItemKind kind, OutlineWork& w) {
    ToolInputState* s = currentToolInputState();
    if (!s) return nullptr;
    if (event == ToolEvent::Redraw && w.busy) return nullptr;
    if (event == ToolEvent::Cancel) {
        endOutline(*s, w);
        return nullptr;
    }
    if (s->step == kToolNotStarted) {
        activate(*s, w, kind);
        if (event != ToolEvent::Point) return nullptr;
    }
    return s;
}

// The first point: a fresh outline and rubber band from there. False when
// the point was refused (a level that is no number, the layer question
// refused, a plateau node inside another plateau).
bool startOutline(ToolInputState& s, OutlineWork& w, ItemKind kind, Point2D p) {
    if (takesLevel(kind) && !std::isfinite(s.valueZ)) {
        beepTimes(1);
        return false;
    }
    if (!checkLayerBeforePlacing(kTerrainLayer, 0)) {
        endOutline(s, w);
        return false;
    }
    setCancelEnabled(s, true);
    deselectAll();
    freeVertexList(&w.outline);
    initItemFromDefaults(Kind::Polyline, &w.outline.header, false);
    w.outline.props.flags = kOutlineFeedback;
    initItemFromDefaults(Kind::Line, &w.rubber.header, false);
    w.rubber.props.flags = kOutlineFeedback;
    w.rubber.start = {p.x, p.y, 0.0};
    w.rubber.end = w.rubber.start;
    setPoint(w, 0, p);
    if (!plateauNodeOk(w, 1, PlateauNodeCheck::NodeOnly, kind)) {
        beepTimes(1);
        return false;
    }
    s.step = 1;
    s.idle = 0;
    return true;
}

// ---- the finished outline, by kind ---------------------------------------------

void insertBoundaryOutline(ToolInputState& s, OutlineWork& w) {
    w.busy = true;
    clearFeedback();
    const BoundaryItem& defaults = currentDocument->defaultBoundary;
    w.outline.props.colour = defaults.props.colour;
    w.outline.props.lineStyle = defaults.props.lineStyle;
    setHighFlags(w.outline, kDrawnOutline);
    newOperationSerial();
    int status = kInsertionDone;
    // The rectangle names the boundary it replaces; the polygons leave that
    // to the insertion.
    const int replaced = w.shape == Shape::Rectangle ? getBoundaryItemIndex() : -1;
    insertBoundaryObject(status, &w.outline, nullptr, replaced);
    if (status == kInsertionFailed) rollbackOperation();
    w.busy = false;
    endOutline(s, w);
}

void insertHousePlotOutline(ToolInputState& s, OutlineWork& w) {
    w.busy = true;
    clearFeedback();
    newOperationSerial();
    setHighFlags(w.outline, kDrawnOutline);
    int status = kInsertionDone;
    InsertObjectToDBase(status, &w.outline, Kind::HousePlot, s.valueZ, 0, nullptr, -1);
    if (status == kInsertionFailed) rollbackOperation();
    w.busy = false;
    endOutline(s, w);
}

// A block model waits for the click on its anchor corner, its outline
// normalised as the model will store it.
void enterAnchorStep(ToolInputState& s, OutlineWork& w) {
    w.outline.props.colour = currentDocument->settings.blockModelWallColour;
    normalizeItemPolygon(&w.outline);
    setPoint(w, pointCount(w) - 1, flat(pointAt(w, 0)));
    showOutline(w);
    s.step = w.shape == Shape::Rectangle ? kStepAnchorRectangle : kStepAnchorPolygon;
    PromptOut(kPromptAnchor, 0, 0);
    s.idle = 1;
}

// The slant lists the edge dialog and the insertion work on are shared by
// all documents; each plateau keeps its own with its outline, and they are
// put back when another outline's slants took the shared lists since.
void keepSlants(OutlineWork& w) {
    for (int side : {kSlantDown, kSlantUp}) w.slants[side] = outlineSlopeProfiles(side);
    slantsHolder = &w;
}

void restoreSlants(const OutlineWork& w) {
    if (slantsHolder == &w) return;
    for (int side : {kSlantDown, kSlantUp}) outlineSlopeProfiles(side) = w.slants[side];
    slantsHolder = &w;
}

// A plateau waits for the slants of its edges.
void enterSlantsStep(ToolInputState& s, OutlineWork& w) {
    w.outline.props.flags = (w.outline.props.flags & ~kLowFlags) | kSlantsFeedback;
    sizeSlantLists(pointCount(w));
    keepSlants(w);
    s.step = kStepSlants;
    if (w.shape == Shape::Rectangle) setOkEnabled(s, true);
    if (w.shape == Shape::Free) setCancelEnabled(s, true);
    PromptOut(kPromptSlants, 0, 0);
    PromptOut(kPromptSlantsEnter, 1, 0);
    s.idle = kIdleSlants;
    showOutline(w);
}

// Hands the closed outline on by kind. False (nothing changed) when the
// typed base level of a house plot is no number.
bool finishOutline(ToolInputState& s, OutlineWork& w, ItemKind kind) {
    switch (kind) {
    case Kind::BoundaryAlias:
    case Kind::SiteBoundary:
        insertBoundaryOutline(s, w);
        return true;
    case Kind::BlockModel:
        enterAnchorStep(s, w);
        return true;
    case Kind::HousePlot:
        if (!std::isfinite(s.valueZ)) {
            beepTimes(1);
            return false;
        }
        insertHousePlotOutline(s, w);
        return true;
    case Kind::Plateau:
        enterSlantsStep(s, w);
        return true;
    default:
        endOutline(s, w);
        return true;
    }
}

// ---- the steps after the outline -----------------------------------------------

int anchorStep(ToolInputState& s, OutlineWork& w, ToolEvent event, Point2D p) {
    if (event == ToolEvent::Redraw) showOutline(w);
    if (event != ToolEvent::Point) return 1;
    int anchor = 0;
    if (!findVertexIndex(&w.outline, p.x, p.y, anchor)) {
        beepTimes(2);
        return 0;
    }
    clearFeedback();
    newOperationSerial();
    // The model gets the whole closed outline: without its closing point the
    // last edge and the last corner would be lost.
    if (w.shape == Shape::Free)
        w.outline.props.flags &= kLowFlags;
    else
        setHighFlags(w.outline, kDrawnOutline);
    insertNewObject(&w.outline, Kind::BlockModel, s.valueZ, anchor, nullptr, -1);
    endOutline(s, w);
    return 1;
}

int insertPlateauOutline(ToolInputState& s, OutlineWork& w) {
    if (!std::isfinite(s.valueZ)) {
        beepTimes(1);
        return 0;
    }
    int status = kInsertionDone;
    w.busy = true;
    newOperationSerial();
    setHighFlags(w.outline, kDrawnOutline);
    InsertObjectToDBase(status, &w.outline, Kind::Plateau, s.valueZ, 0, nullptr, -1);
    if (status == kInsertionFailed)
        rollbackOperation();
    else
        updateRoadElements(0, 1, 1);
    w.busy = false;
    endOutline(s, w);
    return 1;
}

int slantsStep(ToolInputState& s, OutlineWork& w, ToolEvent event, Point2D p) {
    switch (event) {
    case ToolEvent::Redraw:
        showOutline(w);
        return 1;
    case ToolEvent::Point:
        restoreSlants(w);
        if (!editEdgeSlants(p.x, p.y, &w.outline)) {
            keepSlants(w);
            return 1;
        }
        return insertPlateauOutline(s, w);
    case ToolEvent::Finish:
        restoreSlants(w);
        return insertPlateauOutline(s, w);
    default:
        return 1;
    }
}

// The steps every outline function shares once its outline is closed; -1
// for the steps of the outline itself.
int closedOutlineStep(ToolInputState& s, OutlineWork& w, ToolEvent event, Point2D p) {
    if (s.step == kStepSlants) return slantsStep(s, w, event, p);
    if (s.step == kStepAnchorPolygon || s.step == kStepAnchorRectangle) return anchorStep(s, w, event, p);
    return -1;
}

// ---- rectangle -------------------------------------------------------------------

bool startRectangle(ToolInputState& s, OutlineWork& w, ItemKind kind, Point2D a) {
    if (!startOutline(s, w, kind, a)) return false;
    setPoint(w, 4, a);
    PromptOut(kPromptOtherCorner, 0, 0);
    return true;
}

// The second corner B fixes the first side; the constraints then keep the
// third point on the perpendicular through B.
int takeSecondCorner(ToolInputState& s, OutlineWork& w, ItemKind kind, Point2D b) {
    const Point3D a = pointAt(w, 0);
    const Point3D side[2] = {a, {b.x, b.y, 0.0}};
    if ((a.x == b.x && a.y == b.y) || !plateauNodeAllowed(side, 2, PlateauNodeCheck::NodeAndEdge, kind, -1)) {
        beepTimes(1);
        return 0;
    }
    PromptOut(kPromptCompleteRectangle, 0, 0);
    setPoint(w, 3, b);
    showRubberBand(w, b);
    s.toolDirection = edgeNormal(flat(a), b);
    s.angleContinuation = 1;
    s.step = kStepSecondSide;
    return 1;
}

// Corners 1 and 2 follow the cursor; true when it stands far enough (more
// than a pixel, or at least one with orAtPixel; a typed point by any length)
// from the second corner to make a rectangle.
bool stretchRectangle(OutlineWork& w, Point2D p, bool orAtPixel) {
    const Point3D a = pointAt(w, 0);
    const Point3D b = pointAt(w, 3);
    const Point2D d{p.x - b.x, p.y - b.y};
    const double length = std::hypot(d.x, d.y);
    const double least = leastSegmentLength();
    if (orAtPixel ? length < least : length <= least) return false;
    setPoint(w, 1, {a.x + d.x, a.y + d.y});
    setPoint(w, 2, {b.x + d.x, b.y + d.y});
    return true;
}

int completeRectangle(ToolInputState& s, OutlineWork& w, ItemKind kind, Point2D p) {
    if (!stretchRectangle(w, p, false)) {
        beepTimes(1);
        return 0;
    }
    const bool clear = plateauNodeOk(w, 3, PlateauNodeCheck::NodeAndEdge, kind) &&
                       plateauNodeOk(w, 4, PlateauNodeCheck::NodeAndEdge, kind) &&
                       plateauNodeOk(w, 5, PlateauNodeCheck::ClosedOutline, kind);
    if (!clear) {
        beepTimes(1);
        return 0;
    }
    return finishOutline(s, w, kind) ? 1 : 0;
}

// ---- right-angled polygon ----------------------------------------------------------

// Puts back what a refused finish of the right-angled polygon changed.
void restorePolygon(ToolInputState& s, OutlineWork& w, int count, Point3D last, Point2D direction) {
    w.outline.vertexCount = count;
    setPoint(w, count - 1, flat(last));
    s.toolDirection = direction;
}

// The corner that closes a right-angled polygon whose finish was not on its
// first point: with an even point count the last point goes and the way
// turns by a right angle, so that the closing edge is perpendicular to the
// first; the corner is the first point projected onto the line from the last
// point in the tool direction.
bool addClosingCorner(ToolInputState& s, OutlineWork& w) {
    if (pointCount(w) % 2 == 0) {
        dropLastPoint(w);
        s.toolDirection = {s.toolDirection.y, -s.toolDirection.x};
    }
    const Point3D first = pointAt(w, 0);
    const Point3D last = pointAt(w, pointCount(w) - 1);
    const Point2D d = s.toolDirection;
    const double t = (first.x - last.x) * d.x + (first.y - last.y) * d.y;
    appendPoint(w, {last.x + t * d.x, last.y + t * d.y});
    return isSimpleOutline(&w.outline, false);
}

int rightAngleFinish(ToolInputState& s, OutlineWork& w, ItemKind kind, Point2D f) {
    const int count = pointCount(w);
    if (count < 3) {
        beepTimes(1);
        return 0;
    }
    const Point3D last = pointAt(w, count - 1);
    const Point2D direction = s.toolDirection;
    const Point3D first = pointAt(w, 0);
    bool closed = samePoint(first, f) || addClosingCorner(s, w);
    if (closed && !samePoint(first, flat(pointAt(w, pointCount(w) - 1)))) {
        appendPoint(w, flat(first));
        closed = isSimpleOutline(&w.outline, true) &&
                 plateauNodeOk(w, pointCount(w), PlateauNodeCheck::ClosedOutline, kind);
    }
    if (!closed) {
        restorePolygon(s, w, count, last, direction);
        beepTimes(1);
        return 0;
    }
    if (pointCount(w) <= 3) {
        endOutline(s, w);
        return 1;
    }
    if (finishOutline(s, w, kind)) return 1;
    restorePolygon(s, w, count, last, direction);
    return 0;
}

int rightAnglePoint(ToolInputState& s, OutlineWork& w, ItemKind kind, Point2D p) {
    if (samePoint(pointAt(w, 0), p)) return rightAngleFinish(s, w, kind, p);
    const Point3D previous = pointAt(w, pointCount(w) - 1);
    if (!takeNode(w, kind, p)) return 0;
    s.toolDirection = edgeNormal(flat(previous), p);
    s.angleContinuation = 1;
    showNodeTaken(s, w, p);
    return 1;
}

// ---- free polygon -------------------------------------------------------------------

int freeFinish(ToolInputState& s, OutlineWork& w, ItemKind kind) {
    appendPoint(w, flat(pointAt(w, 0)));
    if (pointCount(w) < 4) {
        endOutline(s, w);
        beepTimes(1);
        return 0;
    }
    const bool closed = isSimpleOutline(&w.outline, true) &&
                        plateauNodeOk(w, pointCount(w), PlateauNodeCheck::ClosedOutline, kind);
    if (!closed) {
        beepTimes(1);
        dropLastPoint(w);
        return 0;
    }
    setCancelEnabled(s, false);
    if (finishOutline(s, w, kind)) return 1;
    setCancelEnabled(s, true);
    dropLastPoint(w);
    return 0;
}

int freePoint(ToolInputState& s, OutlineWork& w, ItemKind kind, Point2D p) {
    if (samePoint(pointAt(w, 0), p)) return freeFinish(s, w, kind);
    if (!takeNode(w, kind, p)) return 0;
    showNodeTaken(s, w, p);
    return 1;
}

// The polygon tools share their first point and their growing step; point
// and finish differ.
using PolygonPoint = int (*)(ToolInputState&, OutlineWork&, ItemKind, Point2D);
using PolygonFinish = int (*)(ToolInputState&, OutlineWork&, ItemKind, Point2D);

int polygonTool(ToolEvent event, ItemKind kind, OutlineWork& w, PolygonPoint point, PolygonFinish finish) {
    ToolInputState* s = openOutlineEvent(event, kind, w);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    const int closedStep = closedOutlineStep(*s, w, event, p);
    if (closedStep >= 0) return closedStep;
    if (s->step == 0) {
        if (event != ToolEvent::Point) return 1;
        if (!startOutline(*s, w, kind, p)) return 0;
        PromptOut(kPromptNodes, 0, 0);
        PromptOut(kPromptNodesFinish, 1, 0);
        return 1;
    }
    switch (event) {
    case ToolEvent::Move:
    case ToolEvent::Redraw:
        showGrowingOutline(w, p);
        return 1;
    case ToolEvent::Point:
        return point(*s, w, kind, p);
    case ToolEvent::Finish:
        return finish(*s, w, kind, p);
    default:
        return 1;
    }
}

}  // namespace

int rectangleOutlineTool(ToolEvent event, ItemKind kind) {
    OutlineWork& w = works().rectangle;
    ToolInputState* s = openOutlineEvent(event, kind, w);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    const int closedStep = closedOutlineStep(*s, w, event, p);
    if (closedStep >= 0) return closedStep;
    const bool moved = event == ToolEvent::Move || event == ToolEvent::Redraw;
    switch (s->step) {
    case 0:
        if (event != ToolEvent::Point) return 1;
        return startRectangle(*s, w, kind, p) ? 1 : 0;
    case 1:
        if (moved) showRubberBand(w, p);
        return event == ToolEvent::Point ? takeSecondCorner(*s, w, kind, p) : 1;
    case kStepSecondSide:
        if (moved) {
            if (stretchRectangle(w, p, true))
                showOutline(w);
            else
                showRubberBand(w, flat(pointAt(w, 3)));
        }
        if (event == ToolEvent::Finish) return 0;
        return event == ToolEvent::Point ? completeRectangle(*s, w, kind, p) : 1;
    default:
        return 1;
    }
}

int rightAngleOutlineTool(ToolEvent event, ItemKind kind) {
    return polygonTool(event, kind, works().rightAngle, rightAnglePoint, rightAngleFinish);
}

int freeOutlineTool(ToolEvent event, ItemKind kind) {
    return polygonTool(event, kind, works().free, freePoint,
                       [](ToolInputState& s, OutlineWork& w, ItemKind k, Point2D) {
                           return freeFinish(s, w, k);
                       });
}

void showDefaultLevel(double level) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    if (inputControl) {
        inputControl->returnFocusToView();
        inputControl->toggleLock(kAllFields, false);
    } else {
        s->lockX = s->lockY = s->lockZ = s->lockR = s->lockA = 0;
    }
    s->valueZ = level;
    if (inputControl) inputControl->showAllFields();
    s->typingField = kTypingFieldZ;
    if (inputControl) inputControl->offerField(kTypingFieldZ);
}

bool isSimpleOutline(const VertexListItem* outline, bool closing) {
    if (!outline || outline->header.kind != Kind::Polyline) return false;
    return newSegmentCrossesNothing(handleData<Point3D>(outline->vertices), outline->vertexCount, closing);
}

void sizeSlantLists(int n) {
    for (int side : {kSlantDown, kSlantUp})
        outlineSlopeProfiles(side).assign(static_cast<std::size_t>(n > 0 ? n : 0), defaultPlateauSlant(side));
}

bool editEdgeSlants(double x, double y, const VertexListItem* outline) {
    LineItem edge;
    const int i = findSegmentNearPoint(&edge, outline, Point2D{x, y});
    std::vector<double>& down = outlineSlopeProfiles(kSlantDown);
    std::vector<double>& up = outlineSlopeProfiles(kSlantUp);
    if (i < 0 || !currentDocument) return true;
    if (static_cast<std::size_t>(i) >= down.size() || static_cast<std::size_t>(i) >= up.size())
        sizeSlantLists(outline->vertexCount);
    DocumentRecord& doc = *currentDocument;
    doc.plateauFinishSlantDown = std::fabs(down[static_cast<std::size_t>(i)]);
    doc.plateauFinishSlantUp = std::fabs(up[static_cast<std::size_t>(i)]);
    drawItemHighlight(&edge.header);
    const int answer = runPlateauFinishDialog();
    drawItemHighlight(&edge.header);
    if (answer == EdgeSlantsAnswer::Cancel) return false;
    down[static_cast<std::size_t>(i)] = doc.plateauFinishSlantDown;
    up[static_cast<std::size_t>(i)] = doc.plateauFinishSlantUp;
    return answer == EdgeSlantsAnswer::Finish;
}

void releaseOutlineToolRecords() {
    OutlineWorks& all = works();
    for (OutlineWork* w : {&all.rectangle, &all.rightAngle, &all.free}) freeVertexList(&w->outline);
}
