#include "tools/contour_tools.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/blocks.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/operation_serials.h"
#include "database/point_contour_ops.h"
#include "database/record_access.h"
#include "database/selection.h"
#include "database/site_boundary.h"
#include "database/table_walk.h"
#include "database/tile_index.h"
#include "records/vertex_lists.h"
#include "database/window_selection.h"
#include "editing/selection_move.h"
#include "geometry/element_list.h"
#include "geometry/item_snap_points.h"
#include "geometry/spline_items.h"
#include "io/template_tracer.h"
#include "database/view_mapping.h"
#include "platform/alerts.h"
#include "roads/crossing_plateaus.h"
#include "roads/element_sets.h"
#include "roads/lane_node_heights.h"
#include "terrain/surface_build.h"
#include "geometry/curve_helpers.h"
#include "tools/curve_input.h"
#include "tools/document_tool_work.h"
#include "tools/elevation_tools.h"
#include "tools/input_wcontrol.h"
#include "geometry/item_picking.h"
#include "tools/item_picking.h"
#include "plateaus/outline_level.h"
#include "tools/tool_input.h"
#include "view3d/point_readout.h"

namespace {

// Tool codes.
constexpr int kSplineContourTool = 8040;
constexpr int kPolylineContourTool = 8041;
constexpr int kFreehandContourTool = 8042;
constexpr int kSmoothItemContourTool = 8043;
constexpr int kStraightItemContourTool = 8044;

// Prompts and messages (string ids).
constexpr int kPromptLinesFirst = 1107;
constexpr int kPromptNodesFirst = 1103;
constexpr int kPromptLinesFirstOr = 1108;
constexpr int kPromptNodesFirstOr = 1106;
constexpr int kPromptBuildToTakeEffect = 10007;
constexpr int kPromptClickToStart = 2067;
constexpr int kPromptClickLines = 1109;
constexpr int kPromptClickLinesOr = 1112;
constexpr int kPromptNextNode = 1110;
constexpr int kPromptDoubleClick = 10002;
constexpr int kPromptRidgeFirst = 1104;
constexpr int kPromptFirstNode = 1042;
constexpr int kPromptTemplateCurve = 3040;
constexpr int kPromptShiftClickOrSpace = 3043;
constexpr int kPromptBranching = 3042;
constexpr int kPromptNearDirection = 3046;
constexpr int kPromptScanMove = 1022;
constexpr int kPromptScanClick = 1025;
constexpr int kPromptAffectNodes = 1041;
constexpr int kMessageTemplateLocked = 8052;
// Button set of a message with only OK.
constexpr int kAlertOk = 2;

// Sub-kind of a user contour.
constexpr std::uint32_t kUserContour = 0x20000;
constexpr std::uint32_t kLowFlags = 0xFFFF;
// Sub-kinds of a 3D point that carries an elevation.
constexpr std::uint32_t kElevationPointKinds = 0xF0000;
// Lines of a section drawing are never turned into contours.
constexpr std::uint32_t kSectionDrawingLine = 0x10000;
// Plateaus whose level the scan label does not change.
constexpr std::uint32_t kFixedPlateau = 0x20000 | 0x40000;

// Step of a tool that prompts afresh at its next event.
constexpr std::int32_t kPromptAfresh = -2;

// Two points within this in x and y are one point; a level changes only by
// at least this much.
constexpr double kSamePoint = 1e-8;
// The margin of the contour search of the scan label.
constexpr double kContourSearchMargin = 0.05;
// A branch candidate of the tracer farther than this (world units) is not
// taken without Shift on a line pixel.
constexpr double kBranchReach = 5.0;

// Build Surface actions of the pending surface edits.
constexpr int kPreviewPointSet = 0;
constexpr int kBuildScanPoints = 1;
constexpr int kDiscardPending = 3;
constexpr int kBuildAffectPolygon = 5;
constexpr int kBuildPointSet = 6;
constexpr int kBuildCancelled = 2;

// ---- the working records --------------------------------------------------------

// The working records of a document, kept between constructions.
struct ContourWork {
    ContourWork() = default;
    ~ContourWork() {
        freeVertexList(&curve);
        freeVertexList(&strokeSamples);
        freeVertexList(&strokeFreehand);
        freeVertexList(&traceShown);
        if (heldMade) freeBlockRecord(&held);
    }
    ContourWork(const ContourWork&) = delete;
    ContourWork& operator=(const ContourWork&) = delete;

    double rememberedElevation = 0.0;
    VertexListItem curve;  // the nodes of 8040 and 8041, the ridge line, the affect polygon
    bool curveMade = false;
    VertexListItem strokeSamples;
    VertexListItem strokeFreehand;
    bool strokeMade = false;

    // The not yet built ridge lines and scan points, shown in XOR.
    BlockItem held;
    bool heldMade = false;
    // The tracer's point list (the whole trace, every fifth pixel of each half
    // and the ends) and the direction candidates of a branching.
    std::vector<Point2D> tracedRun;
    std::vector<Point2D> branchCandidates;
    // What the tool shows of them: the runs as a polyline, the candidates
    // marked while a direction is to be chosen.
    VertexListItem traceShown;
    std::vector<Point2D> markedCandidates;
};

ContourWork& work() { return documentToolWork<ContourWork>(); }

void setButtons(ToolInputState& s, bool ok, bool cancel) {
    setOkEnabled(s, ok);
    setCancelEnabled(s, cancel);
}

// A tool's cancel: no buttons, not started, idle, no feedback.
void endTool(ToolInputState& s) {
    setButtons(s, false, false);
    s.step = kToolNotStarted;
    s.idle = 1;
    setFeedbackItemArray(0, nullptr);
}

bool autoBuild() { return currentDocument->settings.autoBuildSurface != 0; }

// The remembered elevation in the z field, typed into from now on.
void showRememberedElevation() { showDefaultLevel(work().rememberedElevation); }

// Line 1 tells that Build Surface makes the edits take effect.
void promptBuildToTakeEffect() { PromptOut(kPromptBuildToTakeEffect, 1, 0); }

void emptyHeld() {
    if (work().heldMade)
        clearBlockMembers(&work().held);
    else
        initBlockRecord(&work().held);
    work().heldMade = true;
}

void showHeld() {
    if (work().heldMade) drawBlockMembers(&work().held, kDrawXor);
}

void hold(const ItemHeader* record) {
    if (!work().heldMade) emptyHeld();
    addItemToBlock(&work().held, record);
    redrawItem(record, kDrawXor, 0.05);
}

// Takes the held edits off the screen and out of the block.
void eraseHeld() {
    showHeld();
    if (work().heldMade) clearBlockMembers(&work().held);
}

void releaseHeld() {
    if (work().heldMade) freeBlockRecord(&work().held);
    work().heldMade = false;
}

// ---- making a contour -------------------------------------------------------------

// The pieces of the contour from the curve by its kind; a kind without
// pieces leaves the contour without any.
void fillFromCurve(const ItemHeader* source, int toolCode, ContourLine& contour) {
    switch (source->kind) {
    case Kind::Line:
        convertSegmentToDinamic(reinterpret_cast<const LineItem*>(source), &contour);
        break;
    case Kind::Circle:
    case Kind::Arc:
        convertArcToDinamic(reinterpret_cast<const CircleItem*>(source), &contour);
        break;
    case Kind::Polyline: {
        const auto* polyline = reinterpret_cast<const VertexListItem*>(source);
        if (toolCode != kSmoothItemContourTool) {
            convertPointsToDinamic(polyline, &contour);
            break;
        }
        VertexListItem spline;
        spline.header.kind = Kind::Spline;
        initVertexList(&spline);
        if (polylineToSpline(spline, *polyline)) convertCurveToDinamic(&spline, &contour);
        freeVertexList(&spline);
        break;
    }
    case Kind::ArcPolyline:
        convertArcPolylineToDinamic(reinterpret_cast<const VertexListItem*>(source), &contour);
        break;
    case Kind::Spline:
    case Kind::Freehand:
        convertCurveToDinamic(reinterpret_cast<const VertexListItem*>(source), &contour);
        break;
    default:
        break;
    }
}

// A user contour at the elevation from the curve; false (the record
// released) when the curve gave no piece.
bool buildUserContour(const ItemHeader* source, double elevation, int toolCode, ContourLine& contour) {
    initItemFromDefaults(Kind::ContourLine, &contour.header, false);
    contour.level = elevation;
    contour.props.flags = (contour.props.flags & kLowFlags) | kUserContour;
    fillFromCurve(source, toolCode, contour);
    if (contour.pieceCount > 0) return true;
    freeContourLine(&contour);
    return false;
}

void insertUserContour(ContourLine& contour) {
    assignItemId(&contour.header);
    insertItem(&contour.header);
    freeContourLine(&contour);
}

// The finished curve of 8040-8042 and of the autocontour becomes a contour
// at the typed elevation; a curve without pieces or an elevation that is no
// number is refused with one beep.
void finishCurveContour(ToolInputState& s, const VertexListItem& source, int toolCode) {
    work().rememberedElevation = s.valueZ;
    ContourLine contour;
    if (!std::isfinite(s.valueZ) || !buildUserContour(&source.header, s.valueZ, toolCode, contour)) {
        beepTimes(1);
    } else {
        newOperationSerial();
        insertUserContour(contour);
    }
    s.step = kPromptAfresh;
}

// ---- contour tool -------------------------------------------------------------

bool picksItems(int toolCode) {
    return toolCode == kSmoothItemContourTool || toolCode == kStraightItemContourTool;
}

// Step 0: the elevation in the z field and the first prompts.
void promptForContour(ToolInputState& s, int toolCode) {
    s.step = 0;
    showRememberedElevation();
    const bool userContours = countInputContours() > 0;
    if (picksItems(toolCode))
        PromptOut(userContours ? kPromptLinesFirstOr : kPromptLinesFirst, 0, 0);
    else
        PromptOut(userContours ? kPromptNodesFirstOr : kPromptNodesFirst, 0, 0);
    if (userContours) promptBuildToTakeEffect();
}

// The first point: the contour layer must be usable and the typed elevation
// a number.
bool startContour(ToolInputState& s, int toolCode) {
    if (!std::isfinite(s.valueZ)) {
        beepTimes(1);
        return false;
    }
    if (!checkLayerBeforePlacing(kContourLayer, 0)) {
        endTool(s);
        return false;
    }
    s.step = 1;
    if (toolCode == kFreehandContourTool) {
        PromptOut(kPromptClickToStart, 0, 0);
    } else if (picksItems(toolCode)) {
        const bool userContours = countInputContours() > 0;
        PromptOut(userContours ? kPromptClickLinesOr : kPromptClickLines, 0, 0);
        if (userContours) promptBuildToTakeEffect();
    } else {
        PromptOut(kPromptNextNode, 0, 0);
        PromptOut(kPromptDoubleClick, 1, 0);
    }
    return true;
}

// Whether the picked item can become a contour: a line (not one of a
// section drawing), circle, arc or any vertex-list curve.
bool convertible(const ItemHeader* item) {
    switch (item->kind) {
    case Kind::Line:
        return (getItemPropPtr(item)->flags & kSectionDrawingLine) == 0;
    case Kind::Circle:
    case Kind::Arc:
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        return true;
    default:
        return false;
    }
}

// 8043, 8044: the item under the point becomes a contour at the typed
// elevation and goes with the items linked to it. Nothing usable picked
// beeps, except at the first point, which may only confirm the elevation.
void takeItemAsContour(ToolInputState& s, int toolCode, bool firstPoint) {
    ItemReference found;
    const ItemHeader* item = nullptr;
    if (pickItemsAtPoint(s.cursorPoint, found, PickFilter::NormalOrSelected) > 0) {
        int count = 0;
        item = kindRecordHeader(found.kind, found.index, count);
    }
    if (!item) {
        if (!firstPoint) beepTimes(1);
        return;
    }
    ContourLine contour;
    if (!convertible(item) || !buildUserContour(item, s.valueZ, toolCode, contour)) {
        beepTimes(1);
        return;
    }
    work().rememberedElevation = s.valueZ;
    newOperationSerial();
    ElementList gone;
    gone.appendRecord(item, found.index);
    gone.addLinkedItems();
    gone.markDeleted();
    insertElements(gone);
    insertUserContour(contour);
    s.step = kPromptAfresh;
}

// 8040-8042: the event goes to the curve input with the step lowered by one.
void collectCurve(ToolInputState& s, ToolEvent event, int toolCode) {
    s.step -= 1;
    bool finished = false;
    const VertexListItem* source = &work().curve;
    if (toolCode == kSplineContourTool) {
        finished = splineInput(event, work().curveMade, work().curve, false);
    } else if (toolCode == kPolylineContourTool) {
        finished = polylineInput(event, work().curveMade, work().curve, false, 0);
    } else {
        finished = freehandInput(event, work().strokeMade, work().strokeSamples, work().strokeFreehand, false);
        source = &work().strokeFreehand;
    }
    s.step += 1;
    if (finished) finishCurveContour(s, *source, toolCode);
}

// ---- ridge line ---------------------------------------------------------------

void startRidgeLine() {
    PromptOut(kPromptRidgeFirst, 0, 0);
    emptyHeld();
}

// A finished ridge line: its nodes become the surface's point set, built at
// once with Auto Build Surface, otherwise previewed and held until Build
// Surface.
void finishRidgeLine(ToolInputState& s) {
    DocumentRecord* doc = currentDocument;
    SurfaceEditLists& edits = doc->surfaceEdits;
    edits.ridgeNodes.clear();
    for (int i = 0; i < work().curve.vertexCount; ++i) {
        Point3D node;
        getCurveVertex(&work().curve, &node, i);
        edits.ridgeNodes.push_back(node);
    }
    edits.affectWidth = doc->settings.modificationRange;
    if (autoBuild()) {
        eraseHeld();
        if (buildSurfaceByAction(kBuildPointSet) == kBuildCancelled) return;
    } else {
        buildSurfaceByAction(kPreviewPointSet);
        hold(&work().curve.header);
    }
    edits.ridgeNodes.clear();
    PromptOut(kPromptFirstNode, 0, 0);
    promptBuildToTakeEffect();
    s.step = kPromptAfresh;
}

// ---- autocontour --------------------------------------------------------------

void toggleCandidateMarkers() {
    for (const Point2D& c : work().markedCandidates) drawXorPointMarker(c.x, c.y);
}

bool templateUsable() {
    const RasterTemplateState& t = currentDocument->rasterTemplate;
    return t.lockState == 1 && t.shown;
}

bool templateLocked() {
    const RasterTemplateState& t = currentDocument->rasterTemplate;
    return t.lockState == 2 && t.shown;
}

void releaseTrace() {
    toggleCandidateMarkers();
    work().markedCandidates.clear();
    freeVertexList(&work().traceShown);
    // A trace waiting at a branching has taken pixels out of the template
    // even when no half is traced yet: they are written back.
    if (!work().tracedRun.empty() || !work().branchCandidates.empty())
        traceTemplateContour({}, kTraceAbandon, work().tracedRun, work().branchCandidates, false);
    work().tracedRun.clear();
    work().branchCandidates.clear();
    freeTracerBuffers();
}

void promptForTemplateCurve(ToolInputState& s) {
    PromptOut(kPromptTemplateCurve, 0, 0);
    if (!autoBuild()) promptBuildToTakeEffect();
    if (templateUsable()) s.step = 0;
}

// Shows the traced runs, and marks the candidates of a branching.
void showTrace(bool branching) {
    toggleCandidateMarkers();
    work().markedCandidates.clear();
    freeVertexList(&work().traceShown);
    initItemFromDefaults(Kind::Polyline, &work().traceShown.header, false);
    int n = 0;
    for (const Point2D& p : work().tracedRun) {
        const Point3D v{p.x, p.y, 0.0};
        setCurveVertex(&work().traceShown, &v, n++);
    }
    setFeedbackItems(1, &work().traceShown);
    if (!branching) return;
    work().markedCandidates = work().branchCandidates;
    toggleCandidateMarkers();
}

// A trace result decides the step: a complete line waits for Shift-clicks
// or Space, a branching for the choice of a direction; a trace from a first
// click that found nothing beeps.
void showTraceResult(ToolInputState& s, int result) {
    if (result == kTraceComplete || result == kTraceBranching) showTrace(result == kTraceBranching);
    if (result == kTraceComplete) {
        PromptOut(kPromptShiftClickOrSpace, 0, 0);
        setButtons(s, true, true);
        s.step = 1;
    } else if (result == kTraceBranching) {
        PromptOut(kPromptBranching, 0, 0);
        PromptOut(kPromptNearDirection, 1, 0);
        setButtons(s, true, true);
        s.step = 2;
    } else {
        if (s.step == 0) beepTimes(2);
        s.step = 0;
    }
}

void startTrace(ToolInputState& s, bool keepTrace) {
    const Point2D p = s.cursorPoint;
    if (!isTemplateLinePixel(p.x, p.y)) {
        beepTimes(2);
        return;
    }
    if (!keepTrace) {
        releaseTrace();
        resetTracerState();
        initTracer();
    }
    showTraceResult(s,
                    traceTemplateContour(p, kTraceStart, work().tracedRun, work().branchCandidates, keepTrace));
}

// The index of the candidate nearest to the point; -1 when none is within
// reach (Shift on a line pixel reaches any).
int nearestCandidate(const ToolInputState& s) {
    const Point2D p = s.cursorPoint;
    int best = -1;
    double bestDistance = 1e101;
    for (std::size_t i = 0; i < work().branchCandidates.size(); ++i) {
        const double d = std::hypot(work().branchCandidates[i].x - p.x, work().branchCandidates[i].y - p.y);
        if (d < bestDistance) best = static_cast<int>(i), bestDistance = d;
    }
    const bool reachAny = s.shiftDown && isTemplateLinePixel(p.x, p.y);
    return bestDistance <= kBranchReach || reachAny ? best : -1;
}

void continueAtBranch(ToolInputState& s) {
    const int candidate = nearestCandidate(s);
    if (candidate < 0) {
        beepTimes(2);
        return;
    }
    std::vector<Point2D> candidates;
    const int result = traceTemplateContour(s.cursorPoint, candidate, work().tracedRun, candidates, true);
    work().branchCandidates = std::move(candidates);
    showTraceResult(s, result);
}

void appendSplinePoint(std::vector<Point2D>& points, Point2D p) {
    if (points.empty() || std::fabs(points.back().x - p.x) > kSamePoint ||
        std::fabs(points.back().y - p.y) > kSamePoint)
        points.push_back(p);
}

// The points the spline runs through: the tracer's point list in reverse
// order.
std::vector<Point2D> tracedSplinePoints() {
    std::vector<Point2D> points;
    for (auto it = work().tracedRun.rbegin(); it != work().tracedRun.rend(); ++it)
        appendSplinePoint(points, *it);
    return points;
}

// Finish: the traced points become a spline and the spline a contour.
void finishTrace(ToolInputState& s) {
    const std::vector<Point2D> points = tracedSplinePoints();
    VertexListItem polyline;
    polyline.header.kind = Kind::Polyline;
    initVertexList(&polyline);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point3D p{points[i].x, points[i].y, 0.0};
        setCurveVertex(&polyline, &p, static_cast<int>(i));
    }
    VertexListItem spline;
    initItemFromDefaults(Kind::Spline, &spline.header, false);
    if (polylineToSpline(spline, polyline)) {
        removeZeroLengthNodes(spline);
        updateSplineTangents(spline, true);
    }
    finishCurveContour(s, spline, 0);
    freeVertexList(&spline);
    freeVertexList(&polyline);
    releaseTrace();
    setButtons(s, false, false);
}

// ---- scan label ---------------------------------------------------------------

enum class ScanTarget { None, LaneNode, Crossing, Point, Contour, Feature, Terrain };

struct ScanState {
    bool busy = false;
    ScanTarget target = ScanTarget::None;
    Point2D at;
    ItemKind featureKind = 0;
    int featureIndex = -1;
    double featureLevel = 0.0;
    PointItem marker;
};

// The scan of the current document.
ScanState& scan() { return documentToolWork<ScanState>(); }

bool samePoint(const Point3D& a, Point2D b) {
    return std::fabs(a.x - b.x) <= kSamePoint && std::fabs(a.y - b.y) <= kSamePoint;
}

// The layer of the first live lane with a segment ending at the point.
bool laneNodeAt(Point2D p, std::int32_t& layer) {
    bool found = false;
    forEachRecord(ItemTable::Lanes, [&](ItemHeader& h, int) {
        if (found || h.state <= 0) return;
        DBLane& lane = reinterpret_cast<DBLane&>(h);
        for (std::int32_t i = 0; !found && i < lane.segments.usedCount(); ++i) {
            const DBLaneSegment* segment = lane.segments.elementAt(i);
            if (segment && (samePoint(segment->centreLine.start, p) || samePoint(segment->centreLine.end, p))) {
                found = true;
                layer = lane.props.layerId;
            }
        }
    });
    return found;
}

bool crossingAt(Point2D p, std::int32_t& layer) {
    bool found = false;
    const double tolerance = pickToleranceWorld();
    forEachRecord(ItemTable::Crossings, [&](ItemHeader& h, int) {
        if (found || h.state <= 0 || !itemHitAtPoint(h, p, tolerance)) return;
        found = true;
        layer = getItemPropPtr(&h)->layerId;
    });
    return found;
}

bool elevationPointAt(Point2D p, std::int32_t& layer) {
    bool found = false;
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
        const auto& point = reinterpret_cast<const PointItem&>(h);
        if (found || h.state <= 0 || (point.props.flags & kElevationPointKinds) == 0) return;
        if (!samePoint(point.position, p)) return;
        found = true;
        layer = point.props.layerId;
    });
    return found;
}

// A shown user contour (or one drawn through nodes) that passes through the
// point.
bool contourAt(Point2D p, std::int32_t& layer) {
    bool found = false;
    const TileBit tile = tileBitOfPoint(p.x, p.y);
    forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int) {
        const auto& contour = reinterpret_cast<const ContourLine&>(h);
        if (found || h.state <= 0 || !isItemVisible(&contour.props)) return;
        if ((contour.props.flags & kUserContour) == 0 && contour.smooth == 0) return;
        const std::uint32_t mask = tile.word == 0 ? h.tileMaskLow : h.tileMaskHigh;
        if ((mask & tile.bit) == 0) return;
        Point2D q = p;
        ItemHit hit;
        if (nearestPointOnItem(&h, q, hit, kContourSearchMargin, 0.05) > kSamePoint) return;
        found = true;
        layer = contour.props.layerId;
    });
    return found;
}

// The plateau or house plot under the point; a plateau whose level is fixed
// beeps and stops the search.
enum class FeatureFound { None, Feature, Refused };
FeatureFound featureAt(Point2D p, std::int32_t& layer) {
    Point3D at{p.x, p.y, 0.0};
    std::int32_t itemId = 0;
    const int kind = outlineLevelAtPoint(at, &itemId);
    if (kind != Kind::Plateau && kind != Kind::HousePlot) return FeatureFound::None;
    const int index = findItemByKey(kind, itemId, false);
    int count = 0;
    ItemHeader* h = kindRecordHeader(kind, index, count);
    if (!h) return FeatureFound::None;
    const PropertyBlock* props = getItemPropPtr(h);
    if (kind == Kind::Plateau && (props->flags & kFixedPlateau)) {
        beepTimes(2);
        return FeatureFound::Refused;
    }
    scan().featureKind = kind;
    scan().featureIndex = index;
    scan().featureLevel = at.z;
    layer = props->layerId;
    return FeatureFound::Feature;
}

bool layerPasses(std::int32_t layer) { return checkLayerBeforePlacing(layer, 0) != 0; }

// The target of a click, searched in order; the first hit on a usable layer.
ScanTarget findScanTarget(Point2D p) {
    std::int32_t layer = 0;
    if (laneNodeAt(p, layer) && layerPasses(layer)) return ScanTarget::LaneNode;
    if (crossingAt(p, layer) && layerPasses(layer)) return ScanTarget::Crossing;
    if (elevationPointAt(p, layer) && layerPasses(layer)) return ScanTarget::Point;
    if (contourAt(p, layer) && layerPasses(layer)) return ScanTarget::Contour;
    const FeatureFound feature = featureAt(p, layer);
    if (feature == FeatureFound::Refused) return ScanTarget::None;
    if (feature == FeatureFound::Feature && layerPasses(layer)) return ScanTarget::Feature;
    return layerPasses(kContourLayer) ? ScanTarget::Terrain : ScanTarget::None;
}

void startScan(ToolInputState& s) {
    scan().busy = false;
    scan().target = ScanTarget::None;
    initItemFromDefaults(Kind::Point, &scan().marker.header, false);
    s.step = 0;
    setButtons(s, false, false);
    PromptOut(kPromptScanMove, 0, 0);
    PromptOut(kPromptScanClick, 1, 0);
    emptyHeld();
}

void showReadout(const ToolInputState& s) {
    const Point2D p = s.cursorPoint;
    PointReadout3D(worldToDevice(p.x, p.y), Point3D{p.x, p.y, s.valueZ}, kReadoutShow);
}

void pickScanTarget(ToolInputState& s) {
    const Point2D p = s.cursorPoint;
    if (!pointInsideBoundary(p.x, p.y)) return;
    scan().target = findScanTarget(p);
    if (scan().target == ScanTarget::None) return;
    scan().at = p;
    if (inputControl)
        inputControl->offerField(kTypingFieldZ);
    else
        s.typingField = kTypingFieldZ;
    setButtons(s, s.okEnabled != 0, true);
    scan().busy = true;
}

// The terrain at the point takes z: a scan point with the affect range, then
// its affect polygon, or held until Build Surface, or built at once.
void addScanPoint(ToolInputState& s, double z) {
    DocumentRecord* doc = currentDocument;
    SurfaceEditLists& edits = doc->surfaceEdits;
    if (static_cast<std::int64_t>(edits.spots.size()) >= kMaxArrayElements) {
        beepTimes(1);
        return;
    }
    if (edits.spots.size() == edits.spots.capacity()) {
        edits.spots.reserve(edits.spots.size() + 20);
        edits.spotRadii.reserve(edits.spots.size() + 20);
    }
    edits.spots.push_back(Point3D{scan().at.x, scan().at.y, z});
    edits.spotRadii.push_back(doc->settings.modificationRange);
    scan().marker.position = Point3D{scan().at.x, scan().at.y, z};
    if (doc->settings.modificationByPolygon) {
        drawXorPointMarker(scan().at.x, scan().at.y);
        PromptOut(kPromptAffectNodes, 0, 0);
        PromptOut(kPromptDoubleClick, 1, 0);
        setButtons(s, s.okEnabled != 0, true);
        s.step = 1;
    } else if (!autoBuild()) {
        hold(&scan().marker.header);
    } else {
        buildSurfaceByAction(kBuildScanPoints);
    }
}

// A plateau or house plot moves up or down to the level; a refused move is
// rolled back with one beep.
void changeFeatureLevel(double z) {
    if (std::fabs(z - scan().featureLevel) < kSamePoint) return;
    hidePointReadout3D();
    deselectAll();
    selectItem(scan().featureKind, scan().featureIndex);
    newOperationSerial();
    inputBarPushPrompt();
    if (moveSelectionBy(Point3D{0.0, 0.0, z - scan().featureLevel}) == kMoveFailed) {
        rollbackOperation();
        beepTimes(1);
    }
    inputBarPopPrompt();
    deselectAll();
}

void applyScanZ(ToolInputState& s) {
    const double z = s.valueZ;
    const Point2D p = scan().at;
    scan().busy = false;
    if (!std::isfinite(z)) {
        beepTimes(1);
        return;
    }
    switch (scan().target) {
    case ScanTarget::Terrain:
        addScanPoint(s, z);
        break;
    case ScanTarget::Point:
        setPointElevationAt(p.x, p.y, z);
        break;
    case ScanTarget::Contour:
        setContourElevationAt(p.x, p.y, z);
        break;
    case ScanTarget::LaneNode:
        setLaneNodeElevation(p.x, p.y, z);
        break;
    case ScanTarget::Crossing:
        setCrossingElevationAt(p.x, p.y, z);
        break;
    case ScanTarget::Feature:
        changeFeatureLevel(z);
        break;
    case ScanTarget::None:
        break;
    }
    scan().target = ScanTarget::None;
}

// The affect polygon of the last scan point: a finished polyline, closed,
// builds the surface within it.
void collectAffectPolygon(ToolInputState& s, ToolEvent event) {
    s.step -= 1;
    const bool finished = polylineInput(event, work().curveMade, work().curve, false, 0);
    s.step += 1;
    if (!finished) return;
    SurfaceEditLists& edits = currentDocument->surfaceEdits;
    edits.affectRange.clear();
    for (int i = 0; i < work().curve.vertexCount; ++i) {
        Point3D node;
        getCurveVertex(&work().curve, &node, i);
        edits.affectRange.push_back(node);
    }
    if (!edits.affectRange.empty()) edits.affectRange.push_back(edits.affectRange.front());
    buildSurfaceByAction(kBuildAffectPolygon);
    edits.affectRange.clear();
    drawXorPointMarker(scan().marker.position.x, scan().marker.position.y);
    s.step = kToolNotStarted;
}

void cancelScan(ToolInputState& s) {
    const bool markerShown = s.step >= 1;
    scan().busy = false;
    buildSurfaceByAction(kDiscardPending);
    endTool(s);
    hidePointReadout3D();
    if (markerShown) drawXorPointMarker(scan().marker.position.x, scan().marker.position.y);
    eraseHeld();
    releaseHeld();
}

}  // namespace

bool makeContourFromCurve(const ItemHeader* source, double elevation, int toolCode) {
    if (!source || !currentDocument || !std::isfinite(elevation)) return false;
    ContourLine contour;
    if (!buildUserContour(source, elevation, toolCode, contour)) return false;
    insertUserContour(contour);
    return true;
}

// ---- tools ----------------------------------------------------------------------

int contourTool(ToolEvent event, int toolCode) {
    ToolInputState* s = currentToolInputState();
    if (!s) return 1;
    if (event == ToolEvent::Cancel) {
        endTool(*s);
        return 1;
    }
    if (s->step == kToolNotStarted) work().rememberedElevation = currentDocument->defaultContour.level;
    if (s->step == kToolNotStarted || s->step == kPromptAfresh) {
        promptForContour(*s, toolCode);
        if (event != ToolEvent::Point) return 1;
    }
    const bool firstPoint = s->step == 0;
    if (firstPoint) {
        if (event != ToolEvent::Point || !startContour(*s, toolCode)) return 1;
    }
    if (picksItems(toolCode)) {
        if (event == ToolEvent::Point) takeItemAsContour(*s, toolCode, firstPoint);
        return 1;
    }
    collectCurve(*s, event, toolCode);
    return 1;
}

int ridgeLineTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s) return 1;
    if (event == ToolEvent::Cancel) {
        buildSurfaceByAction(kDiscardPending);
        endTool(*s);
        eraseHeld();
        return 1;
    }
    if (event == ToolEvent::Redraw) showHeld();
    if (s->step == kToolNotStarted) startRidgeLine();
    if (s->step == kToolNotStarted || s->step == kPromptAfresh) {
        setButtons(*s, false, false);
        s->step = 0;
        showRememberedElevation();
    }
    work().rememberedElevation = s->valueZ;
    if (polylineInput(event, work().curveMade, work().curve, true, kContourLayer)) finishRidgeLine(*s);
    return 1;
}

int autocontourTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s) return 1;
    if (event == ToolEvent::Point && templateLocked()) {
        alertQuestion(kAlertOk, kMessageTemplateLocked);
        return 1;
    }
    if (event == ToolEvent::Cancel) {
        releaseTrace();
        endTool(*s);
        return 1;
    }
    if (s->step == kToolNotStarted) {
        work().rememberedElevation = currentDocument->defaultContour.level;
        showRememberedElevation();
        setButtons(*s, false, false);
        PromptOut(kPromptTemplateCurve, 0, 0);
        resetTracerState();
        if (!templateUsable()) return 1;
        s->step = 0;
        if (event != ToolEvent::Point) return 1;
    }
    if (s->step == kPromptAfresh) {
        promptForTemplateCurve(*s);
        if (s->step != 0 || event != ToolEvent::Point) return 1;
    }
    const bool finish = event == ToolEvent::Finish || (event == ToolEvent::Space && s->step == 1);
    if (s->step >= 1 && finish) {
        finishTrace(*s);
        return 1;
    }
    if (event != ToolEvent::Point) return 1;
    if (s->step == 0)
        startTrace(*s, false);
    else if (s->step == 1 && s->shiftDown)
        startTrace(*s, true);
    else if (s->step == 2)
        continueAtBranch(*s);
    return 1;
}

int scanLabelTool(ToolEvent event, int) {
    ToolInputState* s = currentToolInputState();
    if (!s) return 1;
    if (event == ToolEvent::Cancel) {
        cancelScan(*s);
        return 1;
    }
    if (event == ToolEvent::Redraw) showHeld();
    if (s->step == kToolNotStarted) startScan(*s);
    if (s->step >= 1) {
        collectAffectPolygon(*s, event);
        return 1;
    }
    switch (event) {
    case ToolEvent::Move:
        showReadout(*s);
        break;
    case ToolEvent::Point:
        pickScanTarget(*s);
        break;
    case ToolEvent::Enter:
        if (scan().busy) applyScanZ(*s);
        break;
    default:
        break;
    }
    return 1;
}

const BlockItem* heldSurfaceEdits() { return work().heldMade ? &work().held : nullptr; }

void releaseContourToolRecords() {
    freeVertexList(&work().curve);
    freeVertexList(&work().strokeSamples);
    freeVertexList(&work().strokeFreehand);
    work().curveMade = work().strokeMade = false;
    releaseHeld();
    work().tracedRun.clear();
    work().branchCandidates.clear();
    work().markedCandidates.clear();
    freeVertexList(&work().traceShown);
}
