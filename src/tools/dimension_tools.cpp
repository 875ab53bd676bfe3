#include "tools/dimension_tools.h"

#include <cmath>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/operation_serials.h"
#include "database/record_access.h"
#include "database/selection.h"
#include "records/vertex_lists.h"
#include "database/dimension_records.h"
#include "geometry/item_picking.h"
#include "geometry/spline_items.h"
#include "geometry/kernel/construction.h"
#include "platform/alerts.h"
#include "platform/units_angle.h"
#include "terrain/terrain_elevation.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_input.h"
#include "tools/tool_steps.h"

namespace {

// Prompts and messages of the tools (string ids).
constexpr int kPromptPickItem = 2088;
constexpr int kPromptFirstPoint = 2094;
constexpr int kPromptOtherPoint = 2097;
constexpr int kPromptPickArc = 2016;
constexpr int kPromptVertex = 2100;
constexpr int kPromptFirstLeg = 2103;
constexpr int kPromptOtherLeg = 2106;
constexpr int kPromptPlace = 2091;
constexpr int kPromptElevation = 2112;
constexpr int kMessageSeveralItems = 8046;

constexpr double kPointEpsilon = 1e-8;
// Below this length the measured points give no normal.
constexpr double kNormalEpsilon = 0.0001;
constexpr double kDegreesPerRadian = 90.0 / 1.570796326795;
constexpr std::uint32_t kLowFlags = 0xFFFF;
// The rubber band's style: not pickable (item tools), and dashed (two points).
constexpr std::uint32_t kRubberItemStyle = ItemFlag::BlockMemberNoPick;
constexpr std::uint32_t kRubberPointsStyle = ItemFlag::BlockMemberNoPick | ItemFlag::FeedbackDashed;

// ---- working records ----------------------------------------------------------

DimensionRecord dimension;  // the dimension being made
VertexListItem rubber;      // measured 1, line point 1, line point 2, measured 2
LineItem guide;             // the line of 1002, the running leg of 1005
LineItem firstLeg;          // the first leg of 1005
CircleItem arc;             // the item 1002 measures to, the sweep of 1005

// The measured points, their midpoint and unit normal.
Point2D measured1;
Point2D measured2;
Point2D midpoint;
Point2D normal;
// The item picked by 1000, 1002 and 1003.
ItemKind pickedKind = 0;
int pickedIndex = -1;
// 1002: the point on the item, and whether it lies off the item's centre.
Point2D onItem;
bool offCentre = false;
// 1005: the vertex, the first leg's angle, the sweep, the previous cursor angle.
Point2D vertex;
double legAngle = 0.0;
double sweep = 0.0;
double previousAngle = 0.0;
Point2D secondLegEnd;

Point3D flat(Point2D p) { return {p.x, p.y, 0.0}; }
Point2D plan(const Point3D& p) { return {p.x, p.y}; }
double distance(Point2D a, Point2D b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool samePoint(Point2D a, Point2D b) {
    return std::fabs(a.x - b.x) <= kPointEpsilon && std::fabs(a.y - b.y) <= kPointEpsilon;
}
double angleAbout(Point2D c, Point2D p) { return safeAtan2(p.y - c.y, p.x - c.x) * kDegreesPerRadian; }

// The dimension record refilled from the defaults (the buffers of the last
// one go first).
void fillDimension(ItemKind kind) {
    releaseItemBuffers(&dimension.header);
    initDimensionRecord(&dimension);
    initItemFromDefaults(Kind::Dimension, &dimension.header, false);
    dimension.header.kind = kind;
}

void setSubKind(std::uint32_t subKind) {
    dimension.props.flags = (dimension.props.flags & kLowFlags) | subKind;
}

// The dimension belongs to the picked item: it takes the item's kind and
// link id.
void ownByPickedItem() {
    dimension.header.ownerKind = pickedKind;
    dimension.header.linkId = getItemLinkId(pickedKind, pickedIndex);
}

// The filled dimension is laid out and inserted under a new operation serial.
void insertDimension(bool useTextPoint, Point2D text) {
    newOperationSerial();
    dimension.lengthUnitCode = currentDocument->dimensionLengthUnit;
    updateDimension(&dimension, useTextPoint, text.x, text.y, true);
    assignItemId(&dimension.header);
    insertItem(&dimension.header);
}

void freeRubber() { freeVertexList(&rubber); }

void cancelDimension(ToolInputState& s) {
    cancelConstruction(s);
    freeRubber();
}

// What every dimension tool does first: a cancel ends it, and a tool not
// started shows its prompt and waits for a point with OK and Cancel off.
ToolInputState* openDimensionEvent(ToolEvent event, int prompt) {
    ToolInputState* s = currentToolInputState();
    if (!s) return nullptr;
    if (event == ToolEvent::Cancel) {
        cancelDimension(*s);
        return nullptr;
    }
    if (s->step == kToolNotStarted) showFirstPrompt(*s, prompt);
    return s;
}

// The layer question on the dimension's layer; a refusal cancels.
bool dimensionLayerAccepted(ToolInputState& s) {
    if (checkLayerBeforePlacing(dimension.props.layerId, 0)) return true;
    cancelDimension(s);
    return false;
}

// ---- the rubber band and the dimension line -------------------------------------

void setRubberVertex(int i, Point2D p) {
    const Point3D v = flat(p);
    setCurveVertex(&rubber, &v, i);
}

void startRubber(std::uint32_t style) {
    freeRubber();
    initItemFromDefaults(Kind::Polyline, &rubber.header, false);
    rubber.props.flags = style;
}

// The rubber band over the measured points, with their midpoint and normal.
void measure(Point2D p1, Point2D p2) {
    measured1 = p1;
    measured2 = p2;
    midpoint = {(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    const double l = distance(p1, p2);
    normal = {0.0, 0.0};
    if (l > kNormalEpsilon) normal = {(p2.y - p1.y) / l, (p1.x - p2.x) / l};
    setRubberVertex(0, p1);
    setRubberVertex(1, p1);
    setRubberVertex(2, p2);
    setRubberVertex(3, p2);
}

// The dimension line for the cursor: parallel to the measured points through
// the cursor's offset, or with Shift at right angles to the typed angle.
void dimensionLine(const ToolInputState& s, Point2D c, Point2D& d1, Point2D& d2) {
    if (s.shiftDown) {
        d1 = measured1;
        d2 = measured2;
        projectOntoAngledLines(d1, d2, c, measured1, measured2, s.valueA * kToolDegreesToRadians);
        return;
    }
    const double b = (c.x - midpoint.x) * normal.x + (c.y - midpoint.y) * normal.y;
    d1 = {measured1.x + b * normal.x, measured1.y + b * normal.y};
    d2 = {measured2.x + b * normal.x, measured2.y + b * normal.y};
}

void showDimensionLine(const ToolInputState& s, Point2D c) {
    Point2D d1, d2;
    dimensionLine(s, c, d1, d2);
    setRubberVertex(1, d1);
    setRubberVertex(2, d2);
    setFeedbackItems(1, &rubber);
}

// A point places the linear dimension of the sub-kind; a degenerate placement
// beeps for 60 ms and the tool stays. True when it was made.
bool placeLinearDimension(ToolInputState& s, Point2D c, std::uint32_t subKind, bool owned) {
    clearToolFeedback();
    Point2D d1, d2;
    dimensionLine(s, c, d1, d2);
    if (!(distance(measured1, d1) >= kPointEpsilon && distance(measured2, d2) >= kPointEpsilon &&
          distance(d1, d2) >= kPointEpsilon && distance(measured1, measured2) >= kPointEpsilon)) {
        beepTimes(2);
        return false;
    }
    dimension.p1 = flat(d1);
    dimension.p2 = flat(d2);
    dimension.p3 = flat(measured1);
    dimension.p4 = flat(measured2);
    setSubKind(subKind);
    if (owned) ownByPickedItem();
    insertDimension(true, c);
    endConstruction(s);
    freeRubber();
    return true;
}

// ---- item dimensions ------------------------------------------------------------

// The straight piece under the click into the line; false (with 8005, or
// 8046 for several, and a beep) unless exactly one item that may be
// dimensioned lies there on an unlocked layer.
bool pickDimensionedItem(Point2D p, LineItem& piece) {
    initItemFromDefaults(Kind::Line, &piece.header, false);
    int index = -1;
    int kind = 0;
    const int found = findItemAtPoint(&piece.header, p.x, p.y, &index, &kind);
    const ItemHeader* item = found == 1 ? itemRecordPtr(kind, index) : nullptr;
    const PropertyBlock* props = item ? getItemPropPtr(item) : nullptr;
    if (found != 1 || !isDimensionableItem(kind, index) || (props && isLayerLocked(props->layerId))) {
        refusePick(found > 1 ? kMessageSeveralItems : kMessageNothingNear);
        return false;
    }
    pickedKind = kind;
    pickedIndex = index;
    return true;
}

void startItemDimension(ToolInputState& s, Point2D p) {
    fillDimension(Kind::Dimension);
    LineItem piece;
    if (!pickDimensionedItem(p, piece) || !dimensionLayerAccepted(s)) return;
    startRubber(kRubberItemStyle);
    measure(plan(piece.start), plan(piece.end));
    setCursorPoint(midpoint);
    PromptOut(kPromptPlace, 0, 0);
    beginConstruction(s);
    setFeedbackItems(1, &rubber);
}

int itemTool(ToolEvent event, std::uint32_t subKind) {
    ToolInputState* s = openDimensionEvent(event, kPromptPickItem);
    if (!s) return 1;
    const Point2D c = s->cursorPoint;
    if (s->step == 0) {
        if (event == ToolEvent::Point) startItemDimension(*s, c);
    } else if (event == ToolEvent::Move || event == ToolEvent::Redraw) {
        showDimensionLine(*s, c);
    } else if (event == ToolEvent::Point) {
        placeLinearDimension(*s, c, subKind, true);
    }
    return 1;
}

// ---- point to circle or arc -----------------------------------------------------

bool pickMeasuredArc(ToolInputState& s, Point2D p) {
    fillDimension(Kind::Dimension);
    initItemFromDefaults(Kind::Line, &guide.header, false);
    guide.props.flags |= ItemFlag::FeedbackBold;
    initItemFromDefaults(Kind::Arc, &arc.header, false);
    int index = -1;
    int kind = 0;
    const int found = findNearestItemOnLayer(&arc.header, p, &index, &kind);
    if (found != 1) {
        refusePick(found > 1 ? kMessageSeveralItems : kMessageNothingNear);
        return false;
    }
    if (!dimensionLayerAccepted(s)) return false;
    pickedKind = kind;
    pickedIndex = index;
    onItem = p;
    if (arc.header.kind == Kind::Circle)
        distanceToCircleItem(onItem, arc);
    else
        distanceToArcItem(onItem, arc);
    offCentre = !samePoint(onItem, plan(arc.centre));
    dimension.radius = arc.radius;
    return true;
}

// The line of 1002 for the cursor: from the centre to the point on the item
// when the cursor is on the centre, else from the cursor to the item. False
// when neither applies.
bool arcDimensionLine(Point2D c) {
    const Point2D centre = plan(arc.centre);
    if (samePoint(c, centre)) {
        if (!offCentre) return false;
        guide.start = arc.centre;
        guide.end = flat(onItem);
        return true;
    }
    Point2D cursor = c;
    Point2D nearest = c;
    snapToArcItem(cursor, arc, nearest);
    guide.start = flat(c);
    guide.end = flat(nearest);
    return true;
}

void placeArcDimension(ToolInputState& s, Point2D c) {
    if (!arcDimensionLine(c) || samePoint(plan(guide.start), plan(guide.end))) {
        beepTimes(1);
        return;
    }
    clearToolFeedback();
    dimension.p1 = guide.start;
    dimension.p2 = guide.end;
    dimension.p3 = guide.start;
    dimension.p4 = guide.end;
    ownByPickedItem();
    setSubKind(DimensionSubKind::Radius);
    insertDimension(false, {});
    endConstruction(s);
}

// ---- angle --------------------------------------------------------------------

void startAngle(ToolInputState& s, Point2D p) {
    fillDimension(Kind::DimensionVariant);
    if (!dimensionLayerAccepted(s)) return;
    PromptOut(kPromptFirstLeg, 0, 0);
    initItemFromDefaults(Kind::Arc, &arc.header, false);
    markAsFeedback(arc.props);
    initItemFromDefaults(Kind::Line, &guide.header, false);
    markAsFeedback(guide.props);
    vertex = p;
    arc.centre = flat(p);
    guide.start = flat(p);
    guide.end = guide.start;
    beginConstruction(s);
}

void takeFirstLeg(ToolInputState& s, Point2D c) {
    PromptOut(kPromptOtherLeg, 0, 0);
    guide.end = flat(c);
    firstLeg = guide;
    legAngle = angleAbout(vertex, c);
    previousAngle = legAngle;
    arc.startAngle = legAngle;
    arc.endAngle = legAngle;
    sweep = 0.0;
    s.step = 2;
    setFeedbackItems(2, &firstLeg, &guide);
}

// The sweep follows the cursor around the vertex, within (-360, 360); the
// arc shows it counter-clockwise.
void trackAngleSweep(Point2D c) {
    const double a = angleAbout(vertex, c);
    sweep += angleDifferenceDeg(a, previousAngle);
    if (sweep >= 360.0) sweep -= 360.0;
    if (sweep <= -360.0) sweep += 360.0;
    previousAngle = a;
    arc.radius = distance(vertex, c);
    arc.startAngle = sweep < 0.0 ? legAngle + sweep : legAngle;
    arc.endAngle = sweep < 0.0 ? legAngle : legAngle + sweep;
}

Point2D unitToward(Point2D from, Point2D to) {
    const double l = distance(from, to);
    if (!(l > kPointEpsilon)) return {0.0, 0.0};
    return {(to.x - from.x) / l, (to.y - from.y) / l};
}

// The dimension arc through the cursor: its end points on both legs.
void placeAngleArc(Point2D c) {
    const double r = distance(vertex, c);
    arc.radius = r;
    const Point2D u1 = unitToward(vertex, plan(firstLeg.end));
    const Point2D u2 = unitToward(vertex, secondLegEnd);
    dimension.p1 = {vertex.x + u1.x * r, vertex.y + u1.y * r, 0.0};
    dimension.p2 = {vertex.x + u2.x * r, vertex.y + u2.y * r, 0.0};
    dimension.p3 = flat(vertex);
    dimension.p4 = flat(secondLegEnd);
    dimension.radius = r;
    dimension.startAngle = arc.startAngle;
    dimension.endAngle = arc.endAngle;
    setFeedbackItems(3, &firstLeg, &guide, &arc);
}

void angleStep(ToolInputState& s, ToolEvent event, Point2D c) {
    const bool moved = event == ToolEvent::Move || event == ToolEvent::Redraw;
    switch (s.step) {
    case 1:
        if (moved && !samePoint(c, vertex)) {
            guide.end = flat(c);
            setFeedbackItems(1, &guide);
        } else if (event == ToolEvent::Point) {
            if (samePoint(c, vertex))
                beepTimes(1);
            else
                takeFirstLeg(s, c);
        }
        break;
    case 2:
        if (moved && !samePoint(c, vertex)) {
            guide.end = flat(c);
            trackAngleSweep(c);
            setFeedbackItems(3, &firstLeg, &guide, &arc);
        } else if (event == ToolEvent::Point) {
            if (samePoint(c, vertex)) {
                beepTimes(1);
                break;
            }
            guide.end = flat(c);
            trackAngleSweep(c);
            secondLegEnd = c;
            PromptOut(kPromptPlace, 0, 0);
            s.step = 3;
        }
        break;
    default:
        if (moved) placeAngleArc(c);
        if (event != ToolEvent::Point && event != ToolEvent::Finish) break;
        placeAngleArc(c);
        clearToolFeedback();
        setSubKind(DimensionSubKind::Angular);
        insertDimension(true, c);
        endConstruction(s);
        break;
    }
}

}  // namespace

bool isDimensionableItem(ItemKind kind, int index) {
    if (kind <= 0 || kind == Kind::ContourLine) return false;
    if (kind == Kind::Hatch) {
        const HatchItem* fill = currentDocument ? tableRecord<HatchItem>(currentDocument->hatches, index)
                                                : nullptr;
        if (fill && fill->header.ownerKind == Kind::SectionDrawing) return false;
    }
    return true;
}

void setCursorPoint(Point2D point) {
    ToolInputState* s = currentToolInputState();
    if (s) s->cursorPoint = point;
}

int itemDimensionTool(ToolEvent event) { return itemTool(event, DimensionSubKind::ItemLength); }

int itemDimensionTool2(ToolEvent event) { return itemTool(event, DimensionSubKind::Bearing); }

int pointsDimensionTool(ToolEvent event) {
    ToolInputState* s = openDimensionEvent(event, kPromptFirstPoint);
    if (!s) return 1;
    const Point2D c = s->cursorPoint;
    switch (s->step) {
    case 0:
        if (event != ToolEvent::Point) break;
        fillDimension(Kind::Dimension);
        if (!dimensionLayerAccepted(*s)) break;
        PromptOut(kPromptOtherPoint, 0, 0);
        startRubber(kRubberPointsStyle);
        measured1 = c;
        setRubberVertex(0, c);
        setRubberVertex(1, c);
        beginConstruction(*s);
        break;
    case 1:
        if (event == ToolEvent::Move || event == ToolEvent::Redraw) {
            setRubberVertex(1, c);
            setFeedbackItems(1, &rubber);
        } else if (event == ToolEvent::Point) {
            if (samePoint(c, measured1)) {
                beepTimes(1);
                break;
            }
            PromptOut(kPromptPlace, 0, 0);
            measure(measured1, c);
            rubber.props.flags &= ~ItemFlag::FeedbackDashed;
            setCursorPoint(midpoint);
            s->step = 2;
        }
        break;
    default:
        if (event == ToolEvent::Move || event == ToolEvent::Redraw)
            showDimensionLine(*s, c);
        else if (event == ToolEvent::Point)
            placeLinearDimension(*s, c, DimensionSubKind::PointToPoint, false);
        break;
    }
    return 1;
}

int arcDimensionTool(ToolEvent event) {
    ToolInputState* s = openDimensionEvent(event, kPromptPickArc);
    if (!s) return 1;
    const Point2D c = s->cursorPoint;
    if (s->step == 0) {
        if (event != ToolEvent::Point) return 1;
        offCentre = false;
        if (!pickMeasuredArc(*s, c)) return 1;
        PromptOut(kPromptPlace, 0, 0);
        guide.start = flat(onItem);
        guide.end = guide.start;
        setCancelEnabled(*s, true);
        s->step = 1;
        deselectAll();
        return 1;
    }
    if (event == ToolEvent::Move || event == ToolEvent::Redraw) {
        if (arcDimensionLine(c))
            setFeedbackItems(1, &guide);
        else
            clearToolFeedback();
    } else if (event == ToolEvent::Point) {
        placeArcDimension(*s, c);
    }
    return 1;
}

int angleDimensionTool(ToolEvent event) {
    ToolInputState* s = openDimensionEvent(event, kPromptVertex);
    if (!s) return 1;
    const Point2D c = s->cursorPoint;
    if (s->step == 0) {
        if (event == ToolEvent::Point) startAngle(*s, c);
        return 1;
    }
    angleStep(*s, event, c);
    return 1;
}

int elevationLabelTool(ToolEvent event) {
    ToolInputState* s = openDimensionEvent(event, kPromptElevation);
    if (!s || event != ToolEvent::Point) return 1;
    fillDimension(Kind::Dimension);
    if (!dimensionLayerAccepted(*s)) return 1;
    const Point2D c = s->cursorPoint;
    const Point3D at{c.x, c.y, getElevationAt(c, 1)};
    dimension.p1 = at;
    dimension.p2 = at;
    dimension.p3 = at;
    setSubKind(DimensionSubKind::Elevation);
    insertDimension(false, {});
    s->step = kToolNotStarted;
    return 1;
}

void releaseDimensionToolRecords() {
    releaseItemBuffers(&dimension.header);
    initDimensionRecord(&dimension);
    freeRubber();
}
