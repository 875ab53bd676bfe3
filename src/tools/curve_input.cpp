#include "tools/curve_input.h"

#include <algorithm>
#include <cmath>

#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "records/vertex_lists.h"
#include "geometry/spline_items.h"
#include "platform/alerts.h"
#include "app/windows_helpers.h"
#include "geometry/curve_helpers.h"
#include "tools/document_tool_work.h"
#include "tools/input_wcontrol.h"
#include "tools/item_picking.h"
#include "tools/point_queries.h"
#include "tools/tool_input.h"

namespace {

// Prompts (string ids).
constexpr int kPromptStartPoint = 2004;
constexpr int kPromptRidgeNode = 1105;
constexpr int kPromptNodes = 10001;
constexpr int kPromptDoubleClick = 10002;
constexpr int kPromptSplineNodes = 2061;
constexpr int kPromptFreehandStart = 2067;
constexpr int kPromptFreehandFinish = 2070;

// The ridge-line tool asks for the elevation of every node.
constexpr int kRidgeLineTool = 804;

// View cursors: the normal one, and the one of a drawing under way.
constexpr int kCursorNormal = 200;
constexpr int kCursorDrawing = 300;

constexpr std::uint32_t kLowFlags = 0xFFFF;
// A polyline under way is drawn bold and open at its rubber end.
constexpr std::uint32_t kPolylineBuilding = ItemFlag::FeedbackBold | ItemFlag::UnderConstruction;
// Sub-kind of a freehand line made from a stroke.
constexpr std::uint32_t kStrokeFreehand = 0x20000;

// Two points closer than this in both coordinates are the same node.
constexpr double kNodeEpsilon = 1e-8;

// What each routine keeps of the curve under way: the nodes placed (the
// samples taken, for a stroke) and the last point taken.
struct CurveProgress {
    int nodes = 0;
    Point3D current;
};

// The working records of the tools in a document, kept between
// constructions.
struct CurveWork {
    CurveWork() = default;
    ~CurveWork() {
        freeVertexList(&nodePolyline);
        freeVertexList(&strokeSamples);
        freeVertexList(&strokeFreehand);
        freeVertexList(&splineCurve);
    }
    CurveWork(const CurveWork&) = delete;
    CurveWork& operator=(const CurveWork&) = delete;

    CurveProgress polylineProgress;
    CurveProgress splineProgress;
    CurveProgress strokeProgress;

    VertexListItem nodePolyline;
    bool nodePolylineMade = false;
    VertexListItem strokeSamples;
    VertexListItem strokeFreehand;
    bool strokeMade = false;
    VertexListItem splineCurve;
    bool splineMade = false;
};

CurveWork& work() { return documentToolWork<CurveWork>(); }

// A curve ends, finished or cancelled: no buttons, no feedback, the first
// prompt again at the next event.
void endCurve(ToolInputState& s) {
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    s.step = kToolNotStarted;
    s.idle = 1;
    setFeedbackItemArray(0, nullptr);
}

// Shows the record as feedback, drawn again from segment `first` on (the
// segments before it are on the screen already).
void showCurve(const VertexListItem& record, int first) {
    currentDocument->feedbackDrawFirst = std::max(first, 0);
    setFeedbackItems(1, &record);
}

// What every routine does first: Enter counts as a point, a cancel ends the
// curve, and a routine not started shows its prompts and goes on only with a
// point. The state to go on with, or null when the event was handled here.
ToolInputState* openCurveEvent(ToolEvent& event, int prompt, int secondPrompt) {
    ToolInputState* s = currentToolInputState();
    if (!s) return nullptr;
    if (event == ToolEvent::Enter) event = ToolEvent::Point;
    if (event == ToolEvent::Cancel) {
        endCurve(*s);
        return nullptr;
    }
    if (s->step == kToolNotStarted) {
        PromptOut(prompt, 0, 0);
        if (secondPrompt) PromptOut(secondPrompt, 1, 0);
        setOkEnabled(*s, false);
        setCancelEnabled(*s, false);
        s->step = 0;
        if (event != ToolEvent::Point) return nullptr;
    }
    return s;
}

// Makes the record afresh from the document's defaults of the kind; a record
// made before (`initialised`) gives its vertex list back first.
void makeRecord(bool initialised, ItemKind kind, VertexListItem& record) {
    if (initialised) freeVertexList(&record);
    initItemFromDefaults(kind, &record.header, false);
}

// The layer question before the first node; a refusal cancels the curve.
bool layerAccepted(ToolInputState& s, bool checkLayer, std::int32_t layerId) {
    if (!checkLayer || checkLayerBeforePlacing(layerId, 0)) return true;
    endCurve(s);
    return false;
}

// The first node is taken: Cancel enabled, collecting, nothing selected.
void beginCollecting(ToolInputState& s) {
    setCancelEnabled(s, true);
    s.step = 1;
    s.idle = 0;
    deselectAll();
}

bool onNode(const Point3D& node, Point2D p) {
    return std::fabs(p.x - node.x) <= kNodeEpsilon && std::fabs(p.y - node.y) <= kNodeEpsilon;
}

// ---- polyline ---------------------------------------------------------------

// A node at the point, at the input bar's level.
Point3D polylineNodeAt(const ToolInputState& s, Point2D p) { return {p.x, p.y, s.valueZ}; }

void startPolyline(ToolInputState& s, bool& initialised, VertexListItem& record, bool checkLayer,
                   std::int32_t layerId) {
    makeRecord(initialised, Kind::Polyline, record);
    initialised = true;
    if (!layerAccepted(s, checkLayer, layerId != 0 ? layerId : record.props.layerId)) return;
    PromptOut(s.currentTool == kRidgeLineTool ? kPromptRidgeNode : kPromptNodes, 0, 0);
    PromptOut(kPromptDoubleClick, 1, 0);
    record.props.flags = (record.props.flags & ~kLowFlags) | kPolylineBuilding;
    work().polylineProgress.current = polylineNodeAt(s, s.cursorPoint);
    setCurveVertex(&record, &work().polylineProgress.current, 0);
    work().polylineProgress.nodes = 1;
    beginCollecting(s);
}

// The placed nodes make the polyline; the rubber end goes. A polyline needs
// one segment.
bool finishPolyline(ToolInputState& s, VertexListItem& record) {
    endCurve(s);
    record.vertexCount = std::min(record.vertexCount, work().polylineProgress.nodes);
    record.props.flags &= ~kPolylineBuilding;
    return record.vertexCount >= 2;
}

// A placed node; one on the first node closes the polyline and ends it (on a
// polyline of one node it only ends it, with nothing made).
bool placePolylineNode(ToolInputState& s, VertexListItem& record) {
    const Point3D node = polylineNodeAt(s, s.cursorPoint);
    Point3D first;
    getCurveVertex(&record, &first, 0);
    const bool closing = onNode(first, s.cursorPoint);
    if (closing && work().polylineProgress.nodes < 2) return finishPolyline(s, record);
    setCurveVertex(&record, &node, work().polylineProgress.nodes);
    showCurve(record, work().polylineProgress.nodes - 1);
    work().polylineProgress.nodes += 1;
    work().polylineProgress.current = node;
    setCurveVertex(&record, &node, work().polylineProgress.nodes);
    setOkEnabled(s, true);
    return closing ? finishPolyline(s, record) : false;
}

// ---- spline -----------------------------------------------------------------

// The spline's pieces run between the placed nodes; while the cursor moves a
// last piece runs from the last node to it.
Point3D splineNodeAt(Point2D p) { return {p.x, p.y, 0.0}; }

void setSplinePiece(VertexListItem& record, int i, const Point3D& from, const Point3D& to) {
    CurveNode piece;
    piece.start = from;
    piece.end = to;
    setCurveVertex(&record, &piece, i);
}

void startSpline(ToolInputState& s, bool& initialised, VertexListItem& record, bool checkLayer) {
    makeRecord(initialised, Kind::Spline, record);
    initialised = true;
    if (!layerAccepted(s, checkLayer, record.props.layerId)) return;
    record.props.flags |= ItemFlag::UnderConstruction;
    work().splineProgress.current = splineNodeAt(s.cursorPoint);
    work().splineProgress.nodes = 1;
    beginCollecting(s);
}

void followCursor(const ToolInputState& s, VertexListItem& record) {
    const int i = work().splineProgress.nodes - 1;
    setSplinePiece(record, i, work().splineProgress.current, splineNodeAt(s.cursorPoint));
    record.vertexCount = i + 1;
    updateSplineTangents(record, false);
}

// The pieces between placed nodes make the spline (the cursor's piece goes);
// a closed one gets smoothed joins. True when a piece remains.
bool finishSpline(ToolInputState& s, VertexListItem& record, bool closed) {
    endCurve(s);
    record.vertexCount = std::min(record.vertexCount, work().splineProgress.nodes - 1);
    record.props.flags &= ~ItemFlag::UnderConstruction;
    if (record.vertexCount < 1) return false;
    updateSplineTangents(record, closed);
    return true;
}

// A placed node; one on the first node closes the spline when it makes three
// pieces at least, else it ends the spline open.
bool placeSplineNode(ToolInputState& s, VertexListItem& record) {
    // Before the second node the first is the last point taken.
    CurveNode first;
    getCurveVertex(&record, &first, 0);
    const Point3D start = work().splineProgress.nodes > 1 ? first.start : work().splineProgress.current;
    const bool onFirst = onNode(start, s.cursorPoint);
    if (onFirst && work().splineProgress.nodes < 3) return finishSpline(s, record, false);
    const Point3D node = onFirst ? start : splineNodeAt(s.cursorPoint);
    setSplinePiece(record, work().splineProgress.nodes - 1, work().splineProgress.current, node);
    work().splineProgress.nodes += 1;
    work().splineProgress.current = node;
    if (onFirst) return finishSpline(s, record, true);
    record.vertexCount = work().splineProgress.nodes - 1;
    updateSplineTangents(record, false);
    showCurve(record, 0);
    setOkEnabled(s, true);
    return false;
}

// ---- freehand ---------------------------------------------------------------

void startStroke(ToolInputState& s, bool& initialised, VertexListItem& samples, VertexListItem& freehand,
                 bool checkLayer) {
    makeRecord(initialised, Kind::Polyline, samples);
    makeRecord(initialised, Kind::Freehand, freehand);
    initialised = true;
    if (!layerAccepted(s, checkLayer, freehand.props.layerId)) return;
    PromptOut(kPromptFreehandFinish, 0, 0);
    samples.props.flags |= ItemFlag::UnderConstruction;
    work().strokeProgress.current = {s.cursorPoint.x, s.cursorPoint.y, 0.0};
    setCurveVertex(&samples, &work().strokeProgress.current, 0);
    work().strokeProgress.nodes = 1;
    setViewCursor(kCursorDrawing);
    beginCollecting(s);
}

// A cursor that left the last sample is the next one; its z holds the way
// from the last.
void sampleCursor(const ToolInputState& s, VertexListItem& samples) {
    const Point2D p = s.cursorPoint;
    const Point3D& last = work().strokeProgress.current;
    if (std::fabs(p.x - last.x) < kNodeEpsilon && std::fabs(p.y - last.y) < kNodeEpsilon) return;
    const Point3D sample{p.x, p.y, std::hypot(p.x - last.x, p.y - last.y)};
    setCurveVertex(&samples, &sample, work().strokeProgress.nodes);
    work().strokeProgress.nodes += 1;
    work().strokeProgress.current = sample;
    showCurve(samples, work().strokeProgress.nodes - 2);
}

bool fitStroke(ToolInputState& s, VertexListItem& samples, VertexListItem& freehand) {
    endCurve(s);
    samples.props.flags &= ~ItemFlag::UnderConstruction;
    freehand.vertexCount = 0;
    fitFreehandNodes(samples, freehand);
    freehand.props.flags = (freehand.props.flags & kLowFlags) | kStrokeFreehand;
    return true;
}

// ---- the tools --------------------------------------------------------------

void insertCurve(VertexListItem& record) {
    newOperationSerial();
    assignItemId(&record.header);
    insertItem(&record.header);
}

// The arc or circle under the point becomes a spline of its own (the arc
// stays). False unless it is the only curve there: among several the click
// cannot tell which one is meant.
bool insertArcAsSpline(Point2D p) {
    ItemReference found;
    if (curveItemsAtPoint(p, found) != 1 || found.kind != Kind::Arc) return false;
    const CircleItem* arc = tableRecord<CircleItem>(currentDocument->circles, found.index);
    if (!arc) return false;
    VertexListItem spline;
    initItemFromDefaults(Kind::Spline, &spline.header, false);
    const bool made = arcToSpline(spline, *arc);
    if (made) insertCurve(spline);
    freeVertexList(&spline);
    return made;
}

}  // namespace

bool polylineInput(ToolEvent event, bool& initialised, VertexListItem& record, bool checkLayer,
                   std::int32_t layerId) {
    ToolInputState* s = openCurveEvent(event, kPromptStartPoint, 0);
    if (!s) return false;
    // A level that is no number makes no node.
    if (event == ToolEvent::Point && !std::isfinite(s->valueZ)) {
        beepTimes(1);
        return false;
    }
    if (s->step == 0) {
        if (event == ToolEvent::Point) startPolyline(*s, initialised, record, checkLayer, layerId);
        return false;
    }
    switch (event) {
    case ToolEvent::Move: {
        const Point3D rubber = polylineNodeAt(*s, s->cursorPoint);
        setCurveVertex(&record, &rubber, work().polylineProgress.nodes);
        showCurve(record, work().polylineProgress.nodes - 1);
        return false;
    }
    case ToolEvent::Redraw:
        showCurve(record, 0);
        return false;
    case ToolEvent::Point:
        return placePolylineNode(*s, record);
    case ToolEvent::Finish:
        return finishPolyline(*s, record);
    default:
        return false;
    }
}

bool splineInput(ToolEvent event, bool& initialised, VertexListItem& record, bool checkLayer) {
    ToolInputState* s = openCurveEvent(event, kPromptSplineNodes, kPromptDoubleClick);
    if (!s) return false;
    if (s->step == 0) {
        if (event == ToolEvent::Point) startSpline(*s, initialised, record, checkLayer);
        return false;
    }
    switch (event) {
    case ToolEvent::Move:
        followCursor(*s, record);
        showCurve(record, 0);
        return false;
    case ToolEvent::Redraw:
        showCurve(record, 0);
        return false;
    case ToolEvent::Point:
        return placeSplineNode(*s, record);
    case ToolEvent::Finish:
        return finishSpline(*s, record, false);
    default:
        return false;
    }
}

bool freehandInput(ToolEvent event, bool& initialised, VertexListItem& samples, VertexListItem& freehand,
                   bool checkLayer) {
    ToolInputState* s = currentToolInputState();
    if (s && s->step == kToolNotStarted) setViewCursor(kCursorNormal);
    s = openCurveEvent(event, kPromptFreehandStart, 0);
    if (!s) return false;
    if (s->step == 0) {
        if (event == ToolEvent::Point) startStroke(*s, initialised, samples, freehand, checkLayer);
        return false;
    }
    switch (event) {
    case ToolEvent::Move:
        sampleCursor(*s, samples);
        return false;
    case ToolEvent::Redraw:
        showCurve(samples, 0);
        return false;
    case ToolEvent::Point:
    case ToolEvent::Finish:
        // A click back on the stroke's start arrives as a finish; it ends
        // the stroke as any other click does.
        return fitStroke(*s, samples, freehand);
    default:
        return false;
    }
}

int nodePolylineInsertTool(ToolEvent event) {
    if (polylineInput(event, work().nodePolylineMade, work().nodePolyline, true, 0))
        insertCurve(work().nodePolyline);
    return 1;
}

int freehandInsertTool(ToolEvent event) {
    // A stroke without movement fits no node: there is no line to insert.
    if (freehandInput(event, work().strokeMade, work().strokeSamples, work().strokeFreehand, true) &&
        work().strokeFreehand.vertexCount > 0)
        insertCurve(work().strokeFreehand);
    return 1;
}

int curveTool(ToolEvent event) {
    const ToolInputState* s = currentToolInputState();
    const bool firstPoint = s && event == ToolEvent::Point && s->step <= 0;
    if (firstPoint && s->ctrlDown && insertArcAsSpline(s->cursorPoint)) return 1;
    if (splineInput(event, work().splineMade, work().splineCurve, true)) insertCurve(work().splineCurve);
    return 1;
}

void releaseCurveToolRecords() {
    freeVertexList(&work().nodePolyline);
    freeVertexList(&work().strokeSamples);
    freeVertexList(&work().strokeFreehand);
    freeVertexList(&work().splineCurve);
    work().nodePolylineMade = false;
    work().strokeMade = false;
    work().splineMade = false;
}
