#include "tools/fill_tools.h"

#include <cmath>
#include <vector>

#include "database/area_labels.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "records/vertex_lists.h"
#include "editing/fill_by_click.h"
#include "geometry/boundary_graph.h"
#include "geometry/hatch_geometry.h"
#include "platform/alerts.h"
#include "tools/document_tool_work.h"
#include "tools/input_wcontrol.h"
#include "plateaus/outline_tests.h"
#include "tools/rectangle_steps.h"
#include "tools/tool_input.h"
#include "tools/tool_steps.h"

namespace {

constexpr int kPromptNodes = 10001;
constexpr int kPromptFinish = 10002;
constexpr int kPromptRectangleSecond = 10004;
constexpr int kPromptClickArea = 2082;
constexpr int kProgressFilling = 6021;

// The outline's flags while the fill is feedback: drawn bold and open at its
// last node, never dashed.
constexpr std::uint32_t kOutlineBuilding = ItemFlag::FeedbackBold | ItemFlag::UnderConstruction;
// The sub-kind of the fills drawn as rectangles and at right angles.
constexpr std::uint32_t kDrawnFill = 0x10000;
constexpr double kNodeEpsilon = 1e-8;
constexpr int kOutline = 0;

// The working records of a document, kept between constructions.
struct FillWork {
    FillWork() = default;
    ~FillWork() {
        if (fillMade) freeHatchRecord(&fill);
    }
    FillWork(const FillWork&) = delete;
    FillWork& operator=(const FillWork&) = delete;

    HatchItem fill;  // the fill under construction; its buffers exist while fillMade
    bool fillMade = false;
    int fillNodes = 0;           // placed outline points; point fillNodes is the rubber one
    LineItem guide;              // the first side of a rectangle fill, its rubber band
    Point2D cornerA;             // the rectangle's first corner
    Point2D cornerB;             // and its second
    std::vector<Point2D> turns;  // 602: the tool direction after each placed node
};

FillWork& work() { return documentToolWork<FillWork>(); }

Point3D flat(Point2D p) { return {p.x, p.y, 0.0}; }
Point2D plan(const Point3D& p) { return {p.x, p.y}; }
double length(Point2D v) { return std::hypot(v.x, v.y); }

Point2D outlinePoint(int i) {
    Point3D p;
    getHatchPoint(&work().fill, p, i, kOutline);
    return plan(p);
}
void setOutlinePoint(int i, Point2D p) { setHatchPoint(&work().fill, flat(p), i, kOutline); }
const Point3D* outlinePoints() {
    return work().fill.outline ? handleData<Point3D>(work().fill.outline) : nullptr;
}

void releaseFill() {
    if (work().fillMade) freeHatchRecord(&work().fill);
    work().fillMade = false;
    work().fillNodes = 0;
    work().turns.clear();
}

// A fill record from the defaults; false (handled as a cancel) when the
// layer question was refused.
bool startFill(ToolInputState& s) {
    releaseFill();
    initItemFromDefaults(Kind::Hatch, &work().fill.header, false);
    work().fillMade = true;
    if (!checkLayerBeforePlacing(work().fill.props.layerId, 0)) {
        cancelConstruction(s);
        return false;
    }
    return true;
}

// Shows the fill's outline; from point `first` on only (the rest is shown).
void showFill(int first) {
    currentDocument->feedbackDrawFirst = first;
    setFeedbackItems(1, &work().fill);
}

// The fill goes into the drawing: its feedback bits cleared (and the
// sub-kind added), its hatch lines built and its area label made.
void insertFill(std::uint32_t subKind) {
    newOperationSerial();
    work().fill.props.flags = (work().fill.props.flags & ~ItemFlag::BlockMemberNoPick) | subKind;
    work().fill.outlineProps.flags &= ~(kOutlineBuilding | ItemFlag::FeedbackDashed);
    buildHatchLines(work().fill, true);
    hatchAreaLabel(&work().fill, true, -1);
    assignItemId(&work().fill.header);
    insertItem(&work().fill.header);
}

// ---- fills by nodes (600, 602) -----------------------------------------------------

void startNodeFill(ToolInputState& s, Point2D p) {
    if (!startFill(s)) return;
    work().fill.outlineProps.flags = (work().fill.outlineProps.flags & ~ItemFlag::FeedbackDashed) |
                                     kOutlineBuilding;
    setOutlinePoint(0, p);
    work().fillNodes = 1;
    work().turns.assign(1, s.toolDirection);
    beginConstruction(s);
}

// The unit vector from a to b; zero when they are closer than 1e-8.
Point2D unitFrom(Point2D a, Point2D b) {
    const Point2D v{b.x - a.x, b.y - a.y};
    const double l = length(v);
    return l < kNodeEpsilon ? Point2D{0.0, 0.0} : Point2D{v.x / l, v.y / l};
}

// True when p lies on the line of the last edge (within 1e-8): it would
// only continue that edge straight on.
bool continuesLastEdge(Point2D p) {
    if (work().fillNodes < 2) return false;
    const Point2D a = outlinePoint(work().fillNodes - 2);
    const Point2D b = outlinePoint(work().fillNodes - 1);
    const Point2D d = unitFrom(a, b);
    if (d.x == 0.0 && d.y == 0.0) return false;
    return std::fabs((p.x - a.x) * d.y - (p.y - a.y) * d.x) <= kNodeEpsilon;
}

void endNodeFill(ToolInputState& s) {
    setCancelEnabled(s, false);
    setOkEnabled(s, false);
    s.step = kToolNotStarted;
    s.idle = 1;
    releaseFill();
}

// Closes the outline from point fillNodes (the rubber one, now the closing
// point) and inserts the fill; a closing edge that crosses another beeps.
bool closeAndInsert(ToolInputState& s, std::uint32_t subKind, int closingIndex) {
    setOutlinePoint(closingIndex, outlinePoint(0));
    work().fill.outlineCount = closingIndex + 1;
    if (!newSegmentCrossesNothing(outlinePoints(), work().fill.outlineCount, true)) {
        beepTimes(1);
        return false;
    }
    insertFill(subKind);
    endNodeFill(s);
    return true;
}

// 602: the next edge is offered at a right angle to the edge just placed.
void offerRightAngle(ToolInputState& s, Point2D edge) {
    s.angleContinuation = 1;
    s.polarRelativeMode = 1;
    s.toolDirection = {-edge.y, edge.x};
    work().turns.push_back(s.toolDirection);
}

// A node at step 1: refused (false, after one beep) when it continues the
// last edge or its edge crosses an earlier one.
bool placeNode(ToolInputState& s, Point2D p, bool rightAngles) {
    if (continuesLastEdge(p)) {
        beepTimes(1);
        return false;
    }
    const Point2D edge = unitFrom(outlinePoint(work().fillNodes - 1), p);
    setOutlinePoint(work().fillNodes, p);
    if (!newSegmentCrossesNothing(outlinePoints(), work().fillNodes + 1, false)) {
        beepTimes(1);
        return false;
    }
    showFill(work().fillNodes - 1);
    work().fillNodes += 1;
    setOutlinePoint(work().fillNodes, p);
    if (work().fillNodes > 2) setOkEnabled(s, true);
    if (rightAngles) offerRightAngle(s, edge);
    return true;
}

// 600's finish: at least three nodes, closed from the last one.
bool finishNodeFill(ToolInputState& s) {
    if (work().fillNodes < 3) {
        beepTimes(1);
        return false;
    }
    clearToolFeedback();
    return closeAndInsert(s, 0, work().fillNodes);
}

// 602's finish: an even node count loses its last node; then the rubber
// point goes to the foot of the perpendicular from the first node onto the
// line through the last node along the offered direction, and the outline
// closes. A crossing keeps the construction as it was.
bool finishRightAngleFill(ToolInputState& s) {
    if (work().fillNodes <= 2) {
        beepTimes(1);
        return false;
    }
    clearToolFeedback();
    const int keptNodes = work().fillNodes;
    const Point2D dropped = outlinePoint(work().fillNodes - 1);
    const Point2D keptDirection = s.toolDirection;
    auto restore = [&] {
        work().fillNodes = keptNodes;
        setOutlinePoint(work().fillNodes - 1, dropped);
        setOutlinePoint(work().fillNodes, dropped);
        work().fill.outlineCount = work().fillNodes + 1;
        s.toolDirection = keptDirection;
        beepTimes(1);
        return false;
    };
    if (work().fillNodes % 2 == 0) {
        work().fillNodes -= 1;
        s.toolDirection = work().turns[static_cast<std::size_t>(work().fillNodes - 1)];
    }
    const Point2D first = outlinePoint(0);
    const Point2D last = outlinePoint(work().fillNodes - 1);
    const Point2D d = s.toolDirection;
    const double t = (first.x - last.x) * d.x + (first.y - last.y) * d.y;
    setOutlinePoint(work().fillNodes, {last.x + t * d.x, last.y + t * d.y});
    work().fill.outlineCount = work().fillNodes + 1;
    if (!newSegmentCrossesNothing(outlinePoints(), work().fill.outlineCount, false)) return restore();
    if (!closeAndInsert(s, kDrawnFill, work().fillNodes + 1)) return restore();
    return true;
}

int nodeFillTool(ToolEvent event, bool rightAngles) {
    ToolInputState* s = openToolEvent(event, kPromptNodes, kPromptFinish);
    if (!s) return 1;
    const Point2D p = s->cursorPoint;
    if (s->step == 0) {
        if (event == ToolEvent::Point) startNodeFill(*s, p);
        return 1;
    }
    switch (event) {
    case ToolEvent::Move:
        setOutlinePoint(work().fillNodes, p);
        showFill(work().fillNodes - 1);
        break;
    case ToolEvent::Redraw:
        setOutlinePoint(work().fillNodes, p);
        showFill(0);
        break;
    case ToolEvent::Point: {
        const Point2D first = outlinePoint(0);
        const bool onFirst = std::fabs(p.x - first.x) <= kNodeEpsilon &&
                             std::fabs(p.y - first.y) <= kNodeEpsilon;
        if (onFirst) return (rightAngles ? finishRightAngleFill(*s) : finishNodeFill(*s)) ? 1 : 0;
        return placeNode(*s, p, rightAngles) ? 1 : 0;
    }
    case ToolEvent::Finish:
        return (rightAngles ? finishRightAngleFill(*s) : finishNodeFill(*s)) ? 1 : 0;
    default:
        break;
    }
    return 1;
}

// ---- fill by rectangle (601) -------------------------------------------------------

// Points 1 and 2 follow the cursor; true when the offset is long enough to
// make a rectangle, else the side alone stands.
bool stretchFillRectangle(Point2D p) {
    Point2D v;
    if (!rectangleOffset(work().cornerB, p, v)) return false;
    setOutlinePoint(1, {work().cornerA.x + v.x, work().cornerA.y + v.y});
    setOutlinePoint(2, {work().cornerB.x + v.x, work().cornerB.y + v.y});
    return true;
}

void showFillRectangle(Point2D p) {
    if (stretchFillRectangle(p))
        setFeedbackItems(1, &work().fill);
    else
        setFeedbackItems(1, &work().guide);
}

void startFillRectangle(ToolInputState& s, Point2D p) {
    if (!startFill(s)) return;
    PromptOut(kPromptRectangleSecond, 0, 0);
    work().fill.props.flags |= ItemFlag::BlockMemberNoPick;
    work().fill.outlineProps.flags = (work().fill.outlineProps.flags & ~ItemFlag::FeedbackDashed) |
                                     ItemFlag::FeedbackBold;
    initItemFromDefaults(Kind::Line, &work().guide.header, false);
    markAsFeedback(work().guide.props);
    work().cornerA = p;
    work().guide.start = work().guide.end = flat(p);
    for (int i = 0; i < 5; ++i) setOutlinePoint(i, p);
    beginConstruction(s);
}

void showGuide(Point2D p) {
    work().guide.end = flat(p);
    setFeedbackItems(1, &work().guide);
}

// The second corner: the guide line stands as the first side.
void takeSecondFillCorner(ToolInputState& s, Point2D p) {
    if (!takeRectangleSecondCorner(s, work().cornerA, p)) return;
    work().cornerB = p;
    work().guide.end = flat(p);
    setOutlinePoint(3, p);
    setFeedbackItems(1, &work().guide);
}

// The third point inserts the fill, or the guide line when the rectangle
// would have no width.
void finishFillRectangle(ToolInputState& s, Point2D p) {
    const bool whole = stretchFillRectangle(p);
    clearToolFeedback();
    if (whole) {
        insertFill(kDrawnFill);
    } else {
        newOperationSerial();
        work().guide.props.flags &= ~kFeedbackShown;
        assignItemId(&work().guide.header);
        insertItem(&work().guide.header);
    }
    releaseFill();
    endConstruction(s);
}

constexpr RectangleSteps kFillRectangleSteps{startFillRectangle, showGuide, takeSecondFillCorner,
                                             showFillRectangle, finishFillRectangle};

// ---- fill by a click (603) ---------------------------------------------------------

// The two working lists of the boundary graph, made empty, released at the end.
struct BoundaryLists {
    VertexListItem nodes{};
    VertexListItem edges{};
    BoundaryLists() {
        initVertexList(&nodes);
        nodes.header.kind = Kind::MarkedPoints;
        initVertexList(&edges);
        edges.header.kind = Kind::IndexTriples;
    }
    ~BoundaryLists() {
        freeVertexList(&nodes);
        freeVertexList(&edges);
    }
    BoundaryLists(const BoundaryLists&) = delete;
    BoundaryLists& operator=(const BoundaryLists&) = delete;
};

// The boundary candidates around the click: a section drawing's own profile
// when the click lies in one (the fill then belongs to the drawing), else
// every item that bounds an area.
bool gatherBoundary(Point2D p, BoundaryLists& lists) {
    const int section = findSectionUnderPoint(p.x, p.y);
    if (section < 0) return fillAreaByClick(lists.nodes, lists.edges);
    if (!fillSectionArea(lists.nodes, lists.edges, section)) return false;
    work().fill.header.ownerKind = Kind::SectionDrawing;
    work().fill.header.linkId = getItemLinkId(Kind::SectionDrawing, section);
    return true;
}

void fillAroundClick(ToolInputState& s, Point2D p) {
    PromptOut(kProgressFilling, 0, 0);
    if (!startFill(s)) return;
    {
        BoundaryLists lists;
        if (gatherBoundary(p, lists) && buildFillOutline(p, FillGraph{&lists.nodes, &lists.edges}, work().fill))
            insertFill(0);
        else
            beepTimes(1);
    }
    releaseFill();
    s.step = kToolNotStarted;
    s.idle = 1;
    PromptOut(kPromptClickArea, 0, 0);
}

}  // namespace

int fillPolygonTool(ToolEvent event) { return nodeFillTool(event, false); }

int fillRightAngleTool(ToolEvent event) { return nodeFillTool(event, true); }

int fillRectangleTool(ToolEvent event) { return runRectangleSteps(event, kFillRectangleSteps); }

int fillByClickTool(ToolEvent event) {
    ToolInputState* s = openToolEvent(event, kPromptClickArea);
    if (!s) return 1;
    if (s->step == 0 && event == ToolEvent::Point) fillAroundClick(*s, s->cursorPoint);
    return 1;
}

void releaseFillToolRecords() { releaseFill(); }
