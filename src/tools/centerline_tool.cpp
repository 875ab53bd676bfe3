#include "tools/centerline_tool.h"

#include <cmath>

#include "app/tool_palette.h"
#include "database/document_record.h"
#include "records/feature_records.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/selection.h"
#include "platform/alerts.h"
#include "app/input_bar_helpers.h"
#include "roads/lane_records.h"
#include "roads/lane_tool.h"
#include "tools/centerline_bends.h"
#include "tools/document_tool_work.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_input.h"
#include "tools/tool_steps.h"

namespace {

// How far the construction has come; the values are those of the tool's
// sub-state.
enum class Stage {
    NotStarted = -1,
    StraightFirst = 0,  // straight mode, no node yet
    StraightNodes = 1,  // straight mode, nodes being entered
    FollowFirst = 2,    // follow mode, no node yet
    FollowTangent = 3,  // follow mode, first node placed, waiting for the tangent
    FollowBends = 4,    // follow mode, bends being entered
    RadiusFirst = 5,    // radius mode, no node yet
    RadiusTangent = 6,  // radius mode, first node placed, waiting for the tangent
    RadiusBends = 7,    // radius mode, bends being entered
};

constexpr ItemKind kRoadItem = Kind::Road;
constexpr int kRoadCodes = 810;
constexpr int kPathCodes = 820;
constexpr int kRoadFamily = 10;
constexpr int kPathFamily = 11;
constexpr int kReadoutTool1 = 1200;
constexpr int kReadoutTool2 = 1201;

// Lanes are placed on the terrain-model layer.
constexpr std::int32_t kTerrainLayer = 112;
// The segment list of a lane under construction grows by this many.
constexpr std::int32_t kSegmentStep = 5;

// Prompts (string ids).
constexpr int kPromptFirstPoint = 2022;
constexpr int kPromptNodes = 1070;
constexpr int kPromptTangent = 1071;
constexpr int kPromptDoubleClick = 10002;

constexpr double kTwoPi = 6.28318530718;
constexpr double kNodeEpsilon = 1e-8;
// Two beeps of 30 ms: a refused point.
constexpr int kRefusedPointBeeps = 2;

// What the tool keeps of a document besides the lane tool state of the road
// services.
struct CenterlineWork {
    DBLane preview;                // the lane as drawn so far, shown as feedback
    DBLaneSegment previewSegment;  // the piece under the cursor
    LineItem rubber;               // the tangent of the first bend
    Point3D startNode{};
    Point3D currentNode{};
    Stage stage = Stage::NotStarted;
    int segmentCount = 0;
    int storedCode = 0;
    int baseCode = kRoadCodes;  // 810 or 820: the straight code of the item
    ItemKind item = kRoadItem;
    // The road or path parameters, read at every event.
    double width = 1.0;
    double minimumRadius = 0.5;
    std::int32_t styleWord = 0;
    // The radius last handed to the r field (in the radius mode).
    double handedRadius = -1.0;
    // A typed radius that was refused (beeped once; quiet until it changes).
    bool typedRadiusRefused = false;
};

CenterlineWork& work() { return documentToolWork<CenterlineWork>(); }

Point2D flat(const Point3D& p) { return {p.x, p.y}; }
Point2D minus(Point2D a, Point2D b) { return {a.x - b.x, a.y - b.y}; }
Point2D plus(Point2D a, Point2D b) { return {a.x + b.x, a.y + b.y}; }
Point2D scaled(Point2D a, double f) { return {a.x * f, a.y * f}; }
double dot(Point2D a, Point2D b) { return a.x * b.x + a.y * b.y; }
double cross(Point2D a, Point2D b) { return a.x * b.y - a.y * b.x; }
double length(Point2D a) { return std::hypot(a.x, a.y); }

Point2D unitOrZero(Point2D v) {
    const double l = length(v);
    return l > kNodeEpsilon ? scaled(v, 1.0 / l) : Point2D{};
}

bool samePoint(Point2D a, Point2D b) {
    return std::fabs(a.x - b.x) <= kNodeEpsilon && std::fabs(a.y - b.y) <= kNodeEpsilon;
}

bool nonZero(Point2D v) { return std::fabs(v.x) >= kNodeEpsilon || std::fabs(v.y) >= kNodeEpsilon; }

bool isFirstStage(Stage s) {
    return s == Stage::StraightFirst || s == Stage::FollowFirst || s == Stage::RadiusFirst;
}
bool isTangentStage(Stage s) { return s == Stage::FollowTangent || s == Stage::RadiusTangent; }
bool isBendStage(Stage s) { return s == Stage::FollowBends || s == Stage::RadiusBends; }
bool isDrawingStage(Stage s) { return s == Stage::StraightNodes || isBendStage(s); }

// ---- parameters ------------------------------------------------------------------

// Reads the width, the style word and the radii of the item's settings.
// False when the width is not a positive number or the current radius not a
// finite one: such settings build nothing.
bool refreshParameters(CenterlineWork& w) {
    const DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    const bool road = w.item == kRoadItem;
    double width = road ? doc->defaultRoad.width : doc->defaultPath.width;
    if (!std::isfinite(width) || !(width > 0.0)) return false;
    if (width <= kNodeEpsilon) width = 1.0;
    const double half = width * 0.5;
    double minimum = road ? doc->settings.roadMinBendRadius : half;
    double current = road ? doc->settings.roadBendRadius : doc->settings.pathBendRadius;
    if (!std::isfinite(current)) return false;
    if (!(minimum >= half)) minimum = half;
    if (current < half) current = half;
    w.width = width;
    w.styleWord = road ? doc->defaultRoad.props.lineStyle : doc->defaultPath.props.lineStyle;
    w.minimumRadius = minimum;
    laneToolState().bendRadius = current;
    return true;
}

// ---- the lanes and segments ------------------------------------------------------

// An empty kind-32 record with a segment list of step 5.
void remakeLane(DBLane& lane) {
    makeTemporaryLane(lane);
    lane.segments.reset(kSegmentStep, kSegmentStep);
}

// A segment of the item with the document's settings and the style word.
void remakeSegment(const CenterlineWork& w, DBLaneSegment& segment) {
    segment.clear();
    segment.setRoadOrPath(w.item);
    segment.applyDefaults();
    segment.props.lineStyle = w.styleWord;
}

void remakeSegments(CenterlineWork& w) {
    remakeSegment(w, laneToolState().segment);
    remakeSegment(w, w.previewSegment);
}

// ---- feedback, buttons and the input bar -----------------------------------------

void showPreview(CenterlineWork& w) { setFeedbackItems(1, &w.preview); }

void showPreviewWithPiece(CenterlineWork& w) { setFeedbackItems(2, &w.preview, &w.previewSegment); }

void showRubberBand(CenterlineWork& w, Point2D to) {
    w.rubber.end = {to.x, to.y, 0.0};
    setFeedbackItems(1, &w.rubber);
}

void startRubberBand(CenterlineWork& w) {
    initItemFromDefaults(Kind::Line, &w.rubber.header, false);
    markAsFeedback(w.rubber.props);
    w.rubber.start = laneToolState().lastPoint;
    w.rubber.end = w.rubber.start;
}

void setPolarMode(ToolInputState& s, bool on) {
    s.polarRelativeMode = on ? 1 : 0;
    if (inputControl) inputControl->setChildValue(kBarPolarButton, on ? 1 : 0);
}

// The start of a centre line: both relative modes off and every lock gone.
void resetInputModes(ToolInputState& s) {
    s.relativeMode = 0;
    if (inputControl) inputControl->setChildValue(kBarRelativeButton, 0);
    setPolarMode(s, false);
    if (inputControl)
        inputControl->toggleLock(kAllFields, false);
    else
        s.lockX = s.lockY = s.lockZ = s.lockR = s.lockA = 0;
}

// The current bend radius becomes value r, measured from the reference
// point, and r is locked unless the user is typing it.
void handRadiusToInputBar(ToolInputState& s, CenterlineWork& w) {
    const double radius = laneToolState().bendRadius;
    w.handedRadius = radius;
    s.valueR = radius;
    setPolarMode(s, true);
    if (s.typingField != kTypingFieldR && !s.lockR) {
        if (inputControl)
            inputControl->toggleLock(kBarFieldR, false);
        else
            s.lockR = 1;
    }
    inputBarShowField(kTypingFieldR);
}

// After a refused or accepted piece the reference point is the start node.
void referToStartNode(const CenterlineWork& w) { setReferencePoint(flat(w.startNode)); }

// ---- stages ---------------------------------------------------------------------

Stage firstStageOf(CenterlineMode mode) {
    switch (mode) {
    case CenterlineMode::FollowRadius:
        return Stage::FollowFirst;
    case CenterlineMode::GivenRadius:
        return Stage::RadiusFirst;
    default:
        return Stage::StraightFirst;
    }
}

CenterlineMode modeOfCode(const CenterlineWork& w, int code) {
    const int k = code - w.baseCode;
    return k >= 0 && k <= 2 ? static_cast<CenterlineMode>(k + 1) : CenterlineMode::None;
}

void endCenterline(ToolInputState& s, CenterlineWork& w) {
    clearToolFeedback();
    s.step = kToolNotStarted;
    s.idle = 1;
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    releaseInputModeButtons(inputControl);
    // The polar mode the bends switched on ends with the centre line, and
    // with it the marker at the reference point.
    setPolarMode(s, false);
    w.stage = Stage::NotStarted;
}

void finishCenterline(ToolInputState& s, CenterlineWork& w) {
    clearToolFeedback();
    finishLane();
    endCenterline(s, w);
}

void activate(ToolInputState& s, CenterlineWork& w, int toolCode) {
    clearToolFeedback();
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    resetInputModes(s);
    w.baseCode = w.item == kRoadItem ? kRoadCodes : kPathCodes;
    w.storedCode = toolCode;
    w.stage = firstStageOf(modeOfCode(w, toolCode));
    PromptOut(kPromptFirstPoint, 0, 0);
    s.step = 0;
    w.segmentCount = 0;
    w.handedRadius = -1.0;
    laneToolState().lastTangent = {};
    remakeLane(laneToolState().lane);
    remakeLane(w.preview);
}

// The stage a new tool code leads to from the current one.
Stage switchedStage(Stage stage, CenterlineMode mode, bool hasTangent) {
    const bool straight = mode == CenterlineMode::Straight;
    const bool follow = mode == CenterlineMode::FollowRadius;
    switch (stage) {
    case Stage::StraightFirst:
    case Stage::FollowFirst:
    case Stage::RadiusFirst:
        return firstStageOf(mode);
    case Stage::StraightNodes:
        if (straight) return stage;
        if (follow) return hasTangent ? Stage::FollowBends : Stage::FollowTangent;
        return hasTangent ? Stage::RadiusBends : Stage::RadiusTangent;
    case Stage::FollowTangent:
    case Stage::RadiusTangent:
        return straight ? Stage::StraightNodes : follow ? Stage::FollowTangent : Stage::RadiusTangent;
    case Stage::FollowBends:
    case Stage::RadiusBends:
        return straight ? Stage::StraightNodes : follow ? Stage::FollowBends : Stage::RadiusBends;
    default:
        return stage;
    }
}

void switchMode(CenterlineWork& w, int toolCode) {
    const CenterlineMode mode = modeOfCode(w, toolCode);
    if (mode == CenterlineMode::None) return;
    const Stage before = w.stage;
    w.stage = switchedStage(before, mode, nonZero(laneToolState().lastTangent));
    w.storedCode = toolCode;
    if (before == Stage::StraightNodes && isTangentStage(w.stage)) {
        startRubberBand(w);
        PromptOut(kPromptTangent, 0, 0);
    }
}

// ---- the pieces ------------------------------------------------------------------

// The node of a point: its plan position at the typed level.
Point3D nodeAt(Point2D p, double z) { return {p.x, p.y, z}; }

// Builds the bend from the last node along the tangent to the point into
// the segment; a bend that comes out straight is built again after the point
// has been moved out of the bend circle. False when nothing was built.
bool buildBendTo(const CenterlineWork& w, DBLaneSegment& segment, Point3D& node) {
    const LaneToolState& lane = laneToolState();
    const Point2D t = lane.lastTangent;
    if (!segment.buildBend(lane.lastPoint, node, t.x, t.y, w.width, true)) return false;
    if (segment.segmentKind != LaneSegmentShape::Straight) return true;
    if (keepOutsideBendRadius(lane.lastPoint.x, lane.lastPoint.y, node)) return true;
    return segment.buildBend(lane.lastPoint, node, t.x, t.y, w.width, true);
}

// The new node and the tangent there of a built piece.
void pieceEnd(const DBLaneSegment& segment, Point3D& node, Point2D& tangent) {
    const CurveSegment& c = segment.centreLine;
    const bool forward = (segment.props.flags & LaneSegmentFlag::Forward) != 0;
    node = forward ? c.end : c.start;
    if (segment.segmentKind == LaneSegmentShape::Straight) {
        tangent = minus(flat(c.end), flat(c.start));
        return;
    }
    const Point2D radial = minus(flat(node), flat(c.centre));
    tangent = forward ? Point2D{-radial.y, radial.x} : Point2D{radial.y, -radial.x};
}

// The lane's last segment joined to the new piece, on copies; the piece is
// refused (false) when a lane of it alone would not resolve against the
// features or when it crosses the lane. The joined last segment is kept in
// `joinedLast` for the append.
bool pieceAdmitted(DBLaneSegment& piece, DBLaneSegment& joinedLast, bool& hasLast) {
    DBLane& lane = laneToolState().lane;
    const std::int32_t n = lane.segments.usedCount();
    hasLast = n > 0;
    if (hasLast) {
        joinedLast = *lane.segments.elementAt(n - 1);
        joinSegmentSides(joinedLast, piece);
    }
    if (buildLaneFromSegments(piece)) {
        beepTimes(kRefusedPointBeeps);
        return false;
    }
    return !laneCrossesItems(piece, lane);
}

void replaceLastSegment(DBLane& lane, const DBLaneSegment& segment) {
    const std::int32_t n = lane.segments.usedCount();
    if (n > 0) *lane.segments.elementAt(n - 1) = segment;
}

// Appends an admitted piece to both lanes and makes its end the last node.
void appendPiece(ToolInputState& s, CenterlineWork& w, const DBLaneSegment& piece,
                 const DBLaneSegment& joinedLast, bool hasLast) {
    LaneToolState& lane = laneToolState();
    if (hasLast) {
        replaceLastSegment(lane.lane, joinedLast);
        replaceLastSegment(w.preview, joinedLast);
    }
    lane.lane.appendSegment(piece);
    w.preview.appendSegment(piece);
    w.segmentCount += 1;
    Point3D node;
    Point2D tangent;
    pieceEnd(piece, node, tangent);
    lane.lastPoint = node;
    lane.lastTangent = tangent;
    w.currentNode = node;
    if (currentDocument) currentDocument->feedbackDrawFirst = w.segmentCount - 1;
    showPreview(w);
    releaseInputModeButtons(inputControl);
    setOkEnabled(s, true);
}

// Appends the piece when it is admitted; the reference point goes back to
// the start node either way. False when the piece was refused.
bool takePiece(ToolInputState& s, CenterlineWork& w, DBLaneSegment& piece) {
    DBLaneSegment joinedLast;
    bool hasLast = false;
    const bool admitted = pieceAdmitted(piece, joinedLast, hasLast);
    referToStartNode(w);
    if (admitted) appendPiece(s, w, piece, joinedLast, hasLast);
    return admitted;
}

// The preview lane with the piece under the cursor joined to it, or alone
// when no piece could be built there.
void showPieceOverPreview(CenterlineWork& w, bool built) {
    if (!built) {
        showPreview(w);
        return;
    }
    checkLastLaneSegment(w.previewSegment, w.preview);
    showPreviewWithPiece(w);
}

// ---- events by stage -------------------------------------------------------------

int placeFirstNode(ToolInputState& s, CenterlineWork& w, Point3D node) {
    if (!checkLayerBeforePlacing(kTerrainLayer, 0)) {
        endCenterline(s, w);
        return 1;
    }
    w.startNode = node;
    w.currentNode = node;
    laneToolState().lastPoint = node;
    remakeSegments(w);
    setCancelEnabled(s, true);
    s.idle = 0;
    s.step = 1;
    if (w.stage == Stage::StraightFirst) {
        w.stage = Stage::StraightNodes;
        if (currentDocument) currentDocument->feedbackDrawFirst = 0;
        PromptOut(kPromptNodes, 0, 0);
        PromptOut(kPromptDoubleClick, 1, 0);
        inputBarPostEvent(kRouteCenterlineMode);
        deselectAll();
        return 1;
    }
    startRubberBand(w);
    w.stage = w.stage == Stage::FollowFirst ? Stage::FollowTangent : Stage::RadiusTangent;
    PromptOut(kPromptTangent, 0, 0);
    return 1;
}

int takeTangent(ToolInputState& s, CenterlineWork& w, Point2D p, double z) {
    LaneToolState& lane = laneToolState();
    const Point2D node = flat(lane.lastPoint);
    if (samePoint(p, node)) {
        beepTimes(kRefusedPointBeeps);
        return 0;
    }
    lane.lastTangent = minus(p, node);
    remakeSegments(w);
    w.previewSegment.buildBend(lane.lastPoint, nodeAt(p, z), lane.lastTangent.x, lane.lastTangent.y, w.width,
                               true);
    s.step += 1;
    w.stage = w.stage == Stage::FollowTangent ? Stage::FollowBends : Stage::RadiusBends;
    showPreview(w);
    PromptOut(kPromptNodes, 0, 0);
    PromptOut(kPromptDoubleClick, 1, 0);
    inputBarPostEvent(kRouteCenterlineMode);
    deselectAll();
    return 1;
}

void showStraightPiece(CenterlineWork& w, Point2D p, double z) {
    const LaneToolState& lane = laneToolState();
    showPieceOverPreview(w, w.previewSegment.buildStraight(lane.lastPoint, nodeAt(p, z), w.width, true));
}

int takeStraightNode(ToolInputState& s, CenterlineWork& w, Point2D p, double z) {
    LaneToolState& lane = laneToolState();
    const Point2D last = flat(lane.lastPoint);
    if (length(minus(p, last)) < w.width) {
        if (samePoint(p, last)) {
            finishCenterline(s, w);
            return 1;
        }
        beepTimes(kRefusedPointBeeps);
        return 0;
    }
    DBLaneSegment& piece = lane.segment;
    if (!piece.buildStraight(lane.lastPoint, nodeAt(p, z), w.width, true)) {
        beepTimes(kRefusedPointBeeps);
        return 0;
    }
    if (!takePiece(s, w, piece)) return 0;
    if (samePoint(p, flat(w.startNode))) finishCenterline(s, w);
    return 1;
}

void showBendPiece(CenterlineWork& w, Point2D p, double z) {
    Point3D node = nodeAt(p, z);
    showPieceOverPreview(w, buildBendTo(w, w.previewSegment, node));
}

// The arc length of a bend from its opening angle (degrees) and radius.
double arcLength(const CurveSegment& c) { return (c.endAngle - c.startAngle) * c.radius * kTwoPi / 360.0; }

int takeBendNode(ToolInputState& s, CenterlineWork& w, Point2D p, double z) {
    LaneToolState& lane = laneToolState();
    if (samePoint(p, flat(lane.lastPoint))) {
        finishCenterline(s, w);
        return 1;
    }
    DBLaneSegment& piece = lane.segment;
    Point3D node = nodeAt(p, z);
    const bool built = buildBendTo(w, piece, node);
    const bool straight = piece.segmentKind == LaneSegmentShape::Straight;
    const CurveSegment& c = piece.centreLine;
    const bool longEnough = straight || (arcLength(c) >= w.width && c.radius >= w.minimumRadius - kNodeEpsilon);
    if (!built || !longEnough) {
        beepTimes(kRefusedPointBeeps);
        return 0;
    }
    if (!takePiece(s, w, piece)) return 0;
    if (!straight) {
        setPolarMode(s, true);
        if (w.stage == Stage::RadiusBends) handRadiusToInputBar(s, w);
    }
    return 1;
}

int handleEvent(ToolInputState& s, CenterlineWork& w, ToolEvent event) {
    const Point2D p = s.cursorPoint;
    const double z = s.valueZ;
    const bool point = event == ToolEvent::Point;
    const bool shows = event == ToolEvent::Move || event == ToolEvent::Redraw;
    if (isFirstStage(w.stage)) return point ? placeFirstNode(s, w, nodeAt(p, z)) : 1;
    if (isTangentStage(w.stage)) {
        if (shows) showRubberBand(w, p);
        return point ? takeTangent(s, w, p, z) : 1;
    }
    if (event == ToolEvent::Finish && isDrawingStage(w.stage)) {
        finishCenterline(s, w);
        return 1;
    }
    if (w.stage == Stage::StraightNodes) {
        if (shows) showStraightPiece(w, p, z);
        return point ? takeStraightNode(s, w, p, z) : 1;
    }
    if (isBendStage(w.stage)) {
        if (shows) showBendPiece(w, p, z);
        return point ? takeBendNode(s, w, p, z) : 1;
    }
    return 1;
}

// ---- the constraint hook ---------------------------------------------------------

// A radius typed into the r field must be a positive number; a refused one
// beeps once.
bool typedRadiusUsable(CenterlineWork& w, double radius) {
    if (std::isfinite(radius) && radius > kNodeEpsilon) {
        w.typedRadiusRefused = false;
        return true;
    }
    if (!w.typedRadiusRefused) beepTimes(1);
    w.typedRadiusRefused = true;
    return false;
}

// Hands a construction's result out.
bool commitBend(Point2D p, Point2D c, double r, Point2D& point, Point2D& centre, double& radius) {
    point = p;
    centre = c;
    radius = r;
    return true;
}

}  // namespace

// ---- the continuation constructions --------------------------------------------------

double currentBendRadius() { return laneToolState().bendRadius; }

int centerlineButtonMode() {
    const int family = currentToolFamily();
    if (family != kRoadFamily && family != kPathFamily) return 0;
    return toolPaletteChildValue(family);
}

double minimumBendRadius() { return work().minimumRadius; }

bool keepMinimumArc(Point2D lastNode, Point2D tangent, Point2D& point, Point2D centre, double radius) {
    const Point2D fromCentre = minus(lastNode, centre);
    const Point2D toPoint = minus(point, centre);
    double sweep = std::fabs(std::atan2(cross(fromCentre, toPoint), dot(fromCentre, toPoint))) /
                   kToolDegreesToRadians;
    if (sweep > 180.00000001) sweep = 360.0 - sweep;
    const Point2D ahead = unitOrZero(minus(point, lastNode));
    if (dot(tangent, ahead) < -kNodeEpsilon) sweep = 360.0 - sweep;
    const double width = work().width;
    if (radius * sweep * kToolDegreesToRadians >= width - kNodeEpsilon) return true;
    const double turn = (cross(tangent, ahead) < -kNodeEpsilon ? -1.0 : 1.0) * width / radius;
    const Point2D u = unitOrZero(fromCentre);
    const Point2D turned{u.x * std::cos(turn) - u.y * std::sin(turn),
                         u.x * std::sin(turn) + u.y * std::cos(turn)};
    point = plus(centre, scaled(turned, radius));
    return false;
}

bool continueArc(int kind, Point2D lastNode, Point2D tangent, Point2D& point, Point2D& centre, double& radius) {
    Point2D p = point;
    Point2D c = centre;
    double r = radius;
    if (kind == 2) {
        if (!bendThroughPoint(2, lastNode, tangent, p, c, r)) return false;
        if (r < minimumBendRadius() - kNodeEpsilon) {
            r = minimumBendRadius();
            kind = 3;
        }
    }
    if (kind == 3 && !bendThroughPoint(3, lastNode, tangent, p, c, r)) return false;
    if (kind != 2 && kind != 3) return false;
    keepMinimumArc(lastNode, tangent, p, c, r);
    return commitBend(p, c, r, point, centre, radius);
}

bool continueAtAngle(int mode, Point2D lastNode, Point2D tangent, double angle, Point2D& point, Point2D& centre,
                     double& radius) {
    Point2D p = point;
    Point2D c = centre;
    double r = radius;
    if (mode == 2) {
        if (!bendToAngle(2, lastNode, tangent, angle, p, c, r)) return false;
        if (r >= minimumBendRadius()) {
            if (!keepMinimumArc(lastNode, tangent, p, c, r)) return false;
            return commitBend(p, c, r, point, centre, radius);
        }
        r = minimumBendRadius();
    } else if (mode == 3) {
        r = currentBendRadius();
    } else {
        return false;
    }
    if (!continueArc(3, lastNode, tangent, p, c, r)) return false;
    if (!bendToAngle(3, lastNode, tangent, angle, p, c, r)) return false;
    if (!keepMinimumArc(lastNode, tangent, p, c, r)) return false;
    return commitBend(p, c, r, point, centre, radius);
}

// ---- the tool ------------------------------------------------------------------------

int centerlineTool(ToolEvent event, ItemKind itemCode, int toolCode) {
    ToolInputState* s = currentToolInputState();
    if (!s) return 0;
    CenterlineWork& w = work();
    if (s->step == kToolNotStarted) w.item = itemCode;
    if (!refreshParameters(w)) {
        if (event == ToolEvent::Point) beepTimes(1);
        return 0;
    }
    if (event == ToolEvent::Cancel) {
        endCenterline(*s, w);
        return 1;
    }
    if (s->step == kToolNotStarted || w.stage == Stage::NotStarted) {
        activate(*s, w, toolCode);
    } else if (toolCode != w.storedCode) {
        switchMode(w, toolCode);
        // The palette leaves the tool idle when its mode changes; a centre
        // line under way goes on.
        if (!isFirstStage(w.stage)) s->idle = 0;
    }
    if (w.stage == Stage::RadiusBends && currentBendRadius() != w.handedRadius) handRadiusToInputBar(*s, w);
    return handleEvent(*s, w, event);
}

CenterlineMode centerlineMode() {
    const CenterlineWork& w = work();
    const int code = w.storedCode;
    if (code < kRoadCodes || (code > kRoadCodes + 2 && code < kPathCodes) || code > kPathCodes + 2)
        return CenterlineMode::None;
    return static_cast<CenterlineMode>((code - kRoadCodes) % 10 + 1);
}

bool getCenterlineTangent(Point2D& lastNode, Point2D& tangent) {
    const LaneToolState& lane = laneToolState();
    if (!isDrawingStage(work().stage) || !nonZero(lane.lastTangent)) return false;
    lastNode = flat(lane.lastPoint);
    tangent = lane.lastTangent;
    return true;
}

int applyCenterlineConstraint(ToolInputState& s, Point2D& point) {
    if (s.currentTool == kReadoutTool1 || s.currentTool == kReadoutTool2) return 1;
    const int mode = centerlineButtonMode();
    if (mode != 2 && mode != 3) return 1;
    Point2D lastNode, tangent;
    if (!getCenterlineTangent(lastNode, tangent)) return 1;
    CenterlineWork& w = work();
    if (!refreshParameters(w)) return 1;
    const Point2D reference = s.referencePoint;
    Point2D p = point;
    if (s.lockX) p.x = s.valueX + (s.relativeMode ? reference.x : 0.0);
    if (s.lockY) p.y = s.valueY + (s.relativeMode ? reference.y : 0.0);
    Point2D centre = reference;
    double radius = 0.0;
    if (s.lockR) {
        radius = s.valueR;
        if (!typedRadiusUsable(w, radius) || !continueArc(3, lastNode, tangent, p, centre, radius)) return 1;
    } else if (s.lockA) {
        radius = mode == 3 ? currentBendRadius() : 1.0;
        if (!continueAtAngle(mode, lastNode, tangent, s.valueA * kToolDegreesToRadians, p, centre, radius))
            return 0;
    } else if (!continueArc(2, lastNode, tangent, p, centre, radius)) {
        return 1;
    }
    point = p;
    if (samePoint(centre, reference)) return 1;
    if (s.lockR && s.relativeMode) {
        // The locked coordinate is typed relative to the reference point,
        // which moves to the centre.
        if (s.lockX) s.valueX += reference.x - centre.x;
        if (s.lockY) s.valueY += reference.y - centre.y;
        if (s.lockX) inputBarShowField(kTypingFieldX);
        if (s.lockY) inputBarShowField(kTypingFieldY);
    }
    setReferencePoint(centre);
    return 1;
}

void releaseCenterlineTool() {
    CenterlineWork& w = work();
    w.preview.segments.release();
    w.previewSegment.clear();
    LaneToolState& lane = laneToolState();
    lane.lane.segments.release();
    lane.segment.clear();
    lane.lastTangent = {};
    w.stage = Stage::NotStarted;
    w.segmentCount = 0;
}
