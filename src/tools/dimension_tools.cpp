/*
 * Turns clicks and mouse moves into dimension items: linear ones over a picked item or two points,
 * radius, angle and elevation labels. Every tool event first passes openDimensionEvent, which
 * handles cancel and the first prompt, and then goes to the branch for the current step. What one
 * event works out for the next is kept in the DimensionWork reached through work(), so the steps
 * depend on their order: the first accepted click refills the dimension record and asks about its
 * layer, later events update the feedback geometry, and the last click fills the points and
 * sub-kind. The tools all end in insertDimension, which expects those fields to be complete.
 */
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
#include "tools/document_tool_work.h"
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

// Used in two ways: per axis when samePoint compares two points, and as the least length of each
// distance that placeLinearDimension tests.
constexpr double kPointEpsilon = 1e-8;
// Below this length the measured points give no normal.
constexpr double kNormalEpsilon = 0.0001;
// 90 degrees over half of pi, about 57.29578; angleAbout uses it, so the angles kept in the
// working records are in degrees.
constexpr double kDegreesPerRadian = 90.0 / 1.570796326795;
// The low 16 bits of a dimension's flags survive a change of sub-kind; the bits above them hold
// the sub-kind.
constexpr std::uint32_t kLowFlags = 0xFFFF;
// The rubber band's style: not pickable (item tools), and dashed (two points).
constexpr std::uint32_t kRubberItemStyle = ItemFlag::BlockMemberNoPick;
constexpr std::uint32_t kRubberPointsStyle = ItemFlag::BlockMemberNoPick | ItemFlag::FeedbackDashed;

// ---- working records ----------------------------------------------------------

// The working records of a document, kept between constructions.
struct DimensionWork {
    // The record owns the buffers of the dimension and the rubber band, and its destructor frees
    // them. The lines and the arc are held by value and are not released here.
    DimensionWork() = default;
    ~DimensionWork() {
        releaseItemBuffers(&dimension.header);
        freeVertexList(&rubber);
    }
    // Copying is barred because two copies would hold the same buffers and both destructors would
    // free them.
    DimensionWork(const DimensionWork&) = delete;
    DimensionWork& operator=(const DimensionWork&) = delete;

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
    // Set together with pickedKind, and only by a successful pick; ownByPickedItem reads both when
    // the dimension is placed.
    int pickedIndex = -1;
    // 1002: the point on the item, and whether it lies off the item's centre.
    Point2D onItem;
    bool offCentre = false;
    // 1005: the vertex, the first leg's angle, the sweep, the previous cursor angle.
    Point2D vertex;
    double legAngle = 0.0;
    // In degrees and signed: positive when the cursor has turned counter-clockwise from the first
    // leg, negative when clockwise.
    double sweep = 0.0;
    double previousAngle = 0.0;
    Point2D secondLegEnd;
};

// Looks the records up on each call, so the tools keep no pointer to them from one event to the
// next.
DimensionWork& work() { return documentToolWork<DimensionWork>(); }

Point3D flat(Point2D p) { return {p.x, p.y, 0.0}; }
Point2D plan(const Point3D& p) { return {p.x, p.y}; }
double distance(Point2D a, Point2D b) { return std::hypot(a.x - b.x, a.y - b.y); }
// Compares each axis on its own, so the tolerance is a small square and not a circle.
bool samePoint(Point2D a, Point2D b) {
    return std::fabs(a.x - b.x) <= kPointEpsilon && std::fabs(a.y - b.y) <= kPointEpsilon;
}
double angleAbout(Point2D c, Point2D p) { return safeAtan2(p.y - c.y, p.x - c.x) * kDegreesPerRadian; }

// The dimension record refilled from the defaults (the buffers of the last
// one go first).
void fillDimension(ItemKind kind) {
    // The release has to come while the record still holds its old pointers; after the refill they
    // could no longer be reached.
    releaseItemBuffers(&work().dimension.header);
    initDimensionRecord(&work().dimension);
    initItemFromDefaults(Kind::Dimension, &work().dimension.header, false);
    // The kind is set last because the defaults are looked up under Kind::Dimension for angle
    // dimensions too, which then become Kind::DimensionVariant.
    work().dimension.header.kind = kind;
}

void setSubKind(std::uint32_t subKind) {
    // Replaces the old sub-kind and keeps the low flags: 0x00050003 with a sub-kind of 0x00020000
    // becomes 0x00020003. The sub-kind must have no low bits set, as they would be mixed into the
    // kept flags.
    work().dimension.props.flags = (work().dimension.props.flags & kLowFlags) | subKind;
}

// The dimension belongs to the picked item: it takes the item's kind and
// link id.
void ownByPickedItem() {
    // Needs the kind and index stored by the pick of this construction. It must run before
    // insertDimension, so that the inserted record already carries the link.
    work().dimension.header.ownerKind = work().pickedKind;
    work().dimension.header.linkId = getItemLinkId(work().pickedKind, work().pickedIndex);
}

// The filled dimension is laid out and inserted under a new operation serial.
void insertDimension(bool useTextPoint, Point2D text) {
    // The points, sub-kind and any owner must be set before this call, because updateDimension
    // lays the dimension out from the record as it stands. With useTextPoint false the text
    // argument is only a filler, as for the radius and elevation dimensions. The id is assigned
    // before the item is inserted.
    newOperationSerial();
    work().dimension.lengthUnitCode = currentDocument->dimensionLengthUnit;
    updateDimension(&work().dimension, useTextPoint, text.x, text.y, true);
    assignItemId(&work().dimension.header);
    insertItem(&work().dimension.header);
}

void freeRubber() { freeVertexList(&work().rubber); }

void cancelDimension(ToolInputState& s) {
    cancelConstruction(s);
    freeRubber();
}

// What every dimension tool does first: a cancel ends it, and a tool not
// started shows its prompt and waits for a point with OK and Cancel off.
ToolInputState* openDimensionEvent(ToolEvent event, int prompt) {
    // A null result tells the tool that nothing is left to do with this event, either for want of
    // an input state or because a cancel was handled. After the first prompt has been shown, the
    // same event still goes on to the tool's own steps.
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
    // Reads the layer from the dimension record, so fillDimension must have run first. A refusal
    // has already ended the construction when false is returned, and the caller just leaves.
    if (checkLayerBeforePlacing(work().dimension.props.layerId, 0)) return true;
    cancelDimension(s);
    return false;
}

// ---- the rubber band and the dimension line -------------------------------------

void setRubberVertex(int i, Point2D p) {
    const Point3D v = flat(p);
    setCurveVertex(&work().rubber, &v, i);
}

void startRubber(std::uint32_t style) {
    // The old vertex list is freed before the defaults overwrite the record. The style then
    // replaces the default flags as a whole instead of being added to them.
    freeRubber();
    initItemFromDefaults(Kind::Polyline, &work().rubber.header, false);
    work().rubber.props.flags = style;
}

// The rubber band over the measured points, with their midpoint and normal.
void measure(Point2D p1, Point2D p2) {
    work().measured1 = p1;
    work().measured2 = p2;
    work().midpoint = {(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    const double l = distance(p1, p2);
    work().normal = {0.0, 0.0};
    if (l > kNormalEpsilon) work().normal = {(p2.y - p1.y) / l, (p1.x - p2.x) / l};
    // The four vertices run measured point, line point, line point, measured point, so one
    // polyline draws both extension lines and the dimension line. The middle two start on the
    // measured points until the cursor moves them.
    setRubberVertex(0, p1);
    setRubberVertex(1, p1);
    setRubberVertex(2, p2);
    setRubberVertex(3, p2);
}

// The dimension line for the cursor: parallel to the measured points through
// the cursor's offset, or with Shift at right angles to the typed angle.
void dimensionLine(const ToolInputState& s, Point2D c, Point2D& d1, Point2D& d2) {
    // The measured points go in as starting values and come back moved onto the dimension line.
    // The typed angle is in degrees and is converted for the call.
    if (s.shiftDown) {
        d1 = work().measured1;
        d2 = work().measured2;
        projectOntoAngledLines(d1, d2, c, work().measured1, work().measured2, s.valueA * kToolDegreesToRadians);
        return;
    }
    // Only the cursor's offset along the normal counts; its position along the line is dropped.
    // With measured points (0,0) and (10,0) and the cursor at (7,3), b is (2,3)·(0,-1) = -3, which
    // gives the line (0,3) to (10,3).
    const double b = (c.x - work().midpoint.x) * work().normal.x + (c.y - work().midpoint.y) * work().normal.y;
    d1 = {work().measured1.x + b * work().normal.x, work().measured1.y + b * work().normal.y};
    d2 = {work().measured2.x + b * work().normal.x, work().measured2.y + b * work().normal.y};
}

void showDimensionLine(const ToolInputState& s, Point2D c) {
    Point2D d1, d2;
    dimensionLine(s, c, d1, d2);
    // Only the middle vertices change; the outer two stay where measure put them.
    setRubberVertex(1, d1);
    setRubberVertex(2, d2);
    setFeedbackItems(1, &work().rubber);
}

// A point places the linear dimension of the sub-kind; a degenerate placement
// beeps for 60 ms and the tool stays. True when it was made.
bool placeLinearDimension(ToolInputState& s, Point2D c, std::uint32_t subKind, bool owned) {
    clearToolFeedback();
    Point2D d1, d2;
    dimensionLine(s, c, d1, d2);
    // Both extension lines, the dimension line and the measured length must each reach the
    // tolerance, so a click on the measured line itself is refused. Because the test is a negated
    // >=, a distance that is not a number is refused as well.
    if (!(distance(work().measured1, d1) >= kPointEpsilon && distance(work().measured2, d2) >= kPointEpsilon &&
          distance(d1, d2) >= kPointEpsilon && distance(work().measured1, work().measured2) >= kPointEpsilon)) {
        beepTimes(2);
        return false;
    }
    // p1 and p2 are the ends of the dimension line, p3 and p4 the measured points; the click
    // itself becomes the text point.
    work().dimension.p1 = flat(d1);
    work().dimension.p2 = flat(d2);
    work().dimension.p3 = flat(work().measured1);
    work().dimension.p4 = flat(work().measured2);
    setSubKind(subKind);
    if (owned) ownByPickedItem();
    insertDimension(true, c);
    endConstruction(s);
    // The feedback was cleared at the top, before the band's vertex list is freed here. On a
    // refusal the band is kept, so the next move can show it again.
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
    // The index means one item only when exactly one was found, so the record is fetched in that
    // case alone. A record without a property block passes the lock test.
    const ItemHeader* item = found == 1 ? itemRecordPtr(kind, index) : nullptr;
    const PropertyBlock* props = item ? getItemPropPtr(item) : nullptr;
    if (found != 1 || !isDimensionableItem(kind, index) || (props && isLayerLocked(props->layerId))) {
        // A single item that is locked or may not be dimensioned gets the same message as an empty
        // spot.
        refusePick(found > 1 ? kMessageSeveralItems : kMessageNothingNear);
        return false;
    }
    work().pickedKind = kind;
    work().pickedIndex = index;
    return true;
}

void startItemDimension(ToolInputState& s, Point2D p) {
    fillDimension(Kind::Dimension);
    LineItem piece;
    // A refused pick leaves the step at 0, so the next click tries again; a refused layer ends the
    // construction.
    if (!pickDimensionedItem(p, piece) || !dimensionLayerAccepted(s)) return;
    startRubber(kRubberItemStyle);
    measure(plan(piece.start), plan(piece.end));
    // At the midpoint the offset along the normal is 0, so the band starts flat on the measured
    // line.
    setCursorPoint(work().midpoint);
    PromptOut(kPromptPlace, 0, 0);
    beginConstruction(s);
    setFeedbackItems(1, &work().rubber);
}

// Step 0 waits for the item, and any later step places the dimension. A finish event does nothing
// here.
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
    initItemFromDefaults(Kind::Line, &work().guide.header, false);
    work().guide.props.flags |= ItemFlag::FeedbackBold;
    initItemFromDefaults(Kind::Arc, &work().arc.header, false);
    int index = -1;
    int kind = 0;
    const int found = findNearestItemOnLayer(&work().arc.header, p, &index, &kind);
    if (found != 1) {
        refusePick(found > 1 ? kMessageSeveralItems : kMessageNothingNear);
        return false;
    }
    // Asked only once an arc or circle has been found, so a missed click raises no layer question.
    if (!dimensionLayerAccepted(s)) return false;
    work().pickedKind = kind;
    work().pickedIndex = index;
    // Starts at the click and is handed to the distance routine for the picked kind; the returned
    // distance is not used, only the point.
    work().onItem = p;
    if (work().arc.header.kind == Kind::Circle)
        distanceToCircleItem(work().onItem, work().arc);
    else
        distanceToArcItem(work().onItem, work().arc);
    // When the point falls on the centre there is no direction from the centre to the item, and
    // arcDimensionLine then gives no line for a cursor on the centre.
    work().offCentre = !samePoint(work().onItem, plan(work().arc.centre));
    work().dimension.radius = work().arc.radius;
    return true;
}

// The line of 1002 for the cursor: from the centre to the point on the item
// when the cursor is on the centre, else from the cursor to the item. False
// when neither applies.
bool arcDimensionLine(Point2D c) {
    const Point2D centre = plan(work().arc.centre);
    if (samePoint(c, centre)) {
        if (!work().offCentre) return false;
        work().guide.start = work().arc.centre;
        work().guide.end = flat(work().onItem);
        return true;
    }
    // The snap works on a copy, so the guide still starts at the real cursor. A cursor lying on
    // the item gives a guide without length, which placeArcDimension refuses.
    Point2D cursor = c;
    Point2D nearest = c;
    snapToArcItem(cursor, work().arc, nearest);
    work().guide.start = flat(c);
    work().guide.end = flat(nearest);
    return true;
}

void placeArcDimension(ToolInputState& s, Point2D c) {
    // The call also sets the guide for this very click, so the placed line does not depend on the
    // last move event.
    if (!arcDimensionLine(c) || samePoint(plan(work().guide.start), plan(work().guide.end))) {
        beepTimes(1);
        return;
    }
    clearToolFeedback();
    // The guide's ends are stored twice, as line points and as measured points, so this dimension
    // has no offset between the two.
    work().dimension.p1 = work().guide.start;
    work().dimension.p2 = work().guide.end;
    work().dimension.p3 = work().guide.start;
    work().dimension.p4 = work().guide.end;
    ownByPickedItem();
    setSubKind(DimensionSubKind::Radius);
    insertDimension(false, {});
    endConstruction(s);
}

// ---- angle --------------------------------------------------------------------

void startAngle(ToolInputState& s, Point2D p) {
    // The record is filled first because the layer question reads its layer. The guide and the arc
    // are then set up afresh with their start and centre on the vertex.
    fillDimension(Kind::DimensionVariant);
    if (!dimensionLayerAccepted(s)) return;
    PromptOut(kPromptFirstLeg, 0, 0);
    initItemFromDefaults(Kind::Arc, &work().arc.header, false);
    markAsFeedback(work().arc.props);
    initItemFromDefaults(Kind::Line, &work().guide.header, false);
    markAsFeedback(work().guide.props);
    work().vertex = p;
    work().arc.centre = flat(p);
    work().guide.start = flat(p);
    work().guide.end = work().guide.start;
    beginConstruction(s);
}

void takeFirstLeg(ToolInputState& s, Point2D c) {
    PromptOut(kPromptOtherLeg, 0, 0);
    work().guide.end = flat(c);
    // The guide is copied as the fixed first leg and goes on serving as the moving second leg.
    work().firstLeg = work().guide;
    work().legAngle = angleAbout(work().vertex, c);
    // Tracking starts from the leg itself with a sweep of 0, so the first move adds just the turn
    // away from it.
    work().previousAngle = work().legAngle;
    work().arc.startAngle = work().legAngle;
    work().arc.endAngle = work().legAngle;
    work().sweep = 0.0;
    s.step = 2;
    setFeedbackItems(2, &work().firstLeg, &work().guide);
}

// The sweep follows the cursor around the vertex, within (-360, 360); the
// arc shows it counter-clockwise.
void trackAngleSweep(Point2D c) {
    const double a = angleAbout(work().vertex, c);
    // Adding up the turn since the last event, instead of comparing with the leg directly, keeps
    // the direction the user went round and lets the sweep pass 180 degrees.
    work().sweep += angleDifferenceDeg(a, work().previousAngle);
    // A full turn is dropped: a sweep of 350 that grows by 20 becomes 10.
    if (work().sweep >= 360.0) work().sweep -= 360.0;
    if (work().sweep <= -360.0) work().sweep += 360.0;
    work().previousAngle = a;
    work().arc.radius = distance(work().vertex, c);
    // The start is kept at or below the end by swapping the roles for a clockwise sweep. A leg at
    // 30 with a sweep of 40 gives 30 to 70, and with a sweep of -50 gives -20 to 30; the angles
    // are not brought back into 0 to 360.
    work().arc.startAngle = work().sweep < 0.0 ? work().legAngle + work().sweep : work().legAngle;
    work().arc.endAngle = work().sweep < 0.0 ? work().legAngle : work().legAngle + work().sweep;
}

Point2D unitToward(Point2D from, Point2D to) {
    const double l = distance(from, to);
    // Coinciding points give a zero vector instead of a division by zero.
    if (!(l > kPointEpsilon)) return {0.0, 0.0};
    return {(to.x - from.x) / l, (to.y - from.y) / l};
}

// The dimension arc through the cursor: its end points on both legs.
void placeAngleArc(Point2D c) {
    // The cursor sets only the radius here; the angles stay as tracked up to the second leg's
    // click. With the vertex at (0,0), legs through (4,0) and (0,2) and the cursor at (3,4), r is
    // 5 and the ends are (5,0) and (0,5).
    const double r = distance(work().vertex, c);
    work().arc.radius = r;
    const Point2D u1 = unitToward(work().vertex, plan(work().firstLeg.end));
    const Point2D u2 = unitToward(work().vertex, work().secondLegEnd);
    work().dimension.p1 = {work().vertex.x + u1.x * r, work().vertex.y + u1.y * r, 0.0};
    work().dimension.p2 = {work().vertex.x + u2.x * r, work().vertex.y + u2.y * r, 0.0};
    work().dimension.p3 = flat(work().vertex);
    work().dimension.p4 = flat(work().secondLegEnd);
    work().dimension.radius = r;
    work().dimension.startAngle = work().arc.startAngle;
    work().dimension.endAngle = work().arc.endAngle;
    setFeedbackItems(3, &work().firstLeg, &work().guide, &work().arc);
}

void angleStep(ToolInputState& s, ToolEvent event, Point2D c) {
    const bool moved = event == ToolEvent::Move || event == ToolEvent::Redraw;
    switch (s.step) {
    case 1:
        // A cursor on the vertex has no angle, so such moves are ignored and such clicks beep.
        if (moved && !samePoint(c, work().vertex)) {
            work().guide.end = flat(c);
            setFeedbackItems(1, &work().guide);
        } else if (event == ToolEvent::Point) {
            if (samePoint(c, work().vertex))
                beepTimes(1);
            else
                takeFirstLeg(s, c);
        }
        break;
    case 2:
        if (moved && !samePoint(c, work().vertex)) {
            work().guide.end = flat(c);
            trackAngleSweep(c);
            setFeedbackItems(3, &work().firstLeg, &work().guide, &work().arc);
        } else if (event == ToolEvent::Point) {
            if (samePoint(c, work().vertex)) {
                beepTimes(1);
                break;
            }
            work().guide.end = flat(c);
            // The click is tracked too, as the cursor may have moved since the last move event.
            // From here on the sweep is fixed.
            trackAngleSweep(c);
            work().secondLegEnd = c;
            PromptOut(kPromptPlace, 0, 0);
            s.step = 3;
        }
        break;
    default:
        if (moved) placeAngleArc(c);
        // A finish places the dimension as a click does, but only in this last step.
        if (event != ToolEvent::Point && event != ToolEvent::Finish) break;
        // Run again for the final position, since it fills the record's points, radius and angles.
        // It also shows the feedback, so the clearing must follow it.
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
        // A fill is refused only when its record is found and belongs to a section drawing;
        // without a document or a record it is accepted.
        const HatchItem* fill = currentDocument ? tableRecord<HatchItem>(currentDocument->hatches, index)
                                                : nullptr;
        if (fill && fill->header.ownerKind == Kind::SectionDrawing) return false;
    }
    return true;
}

void setCursorPoint(Point2D point) {
    // Changes only the point stored in the input state, which the tools read at their next event;
    // without a state it does nothing.
    ToolInputState* s = currentToolInputState();
    if (s) s->cursorPoint = point;
}

// This tool and the next run the same steps and differ only in the sub-kind stored at placement.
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
        work().measured1 = c;
        // Both vertices start on the first point, and the second follows the cursor. The band has
        // just these two until measure extends it to four.
        setRubberVertex(0, c);
        setRubberVertex(1, c);
        beginConstruction(*s);
        break;
    case 1:
        if (event == ToolEvent::Move || event == ToolEvent::Redraw) {
            setRubberVertex(1, c);
            setFeedbackItems(1, &work().rubber);
        } else if (event == ToolEvent::Point) {
            if (samePoint(c, work().measured1)) {
                beepTimes(1);
                break;
            }
            PromptOut(kPromptPlace, 0, 0);
            measure(work().measured1, c);
            // The dashes mark the stretch being measured; once both points are fixed the band
            // shows the dimension and is drawn solid.
            work().rubber.props.flags &= ~ItemFlag::FeedbackDashed;
            setCursorPoint(work().midpoint);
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
        // Reset before the pick, so that a failed pick leaves no value from an earlier
        // construction.
        work().offCentre = false;
        if (!pickMeasuredArc(*s, c)) return 1;
        PromptOut(kPromptPlace, 0, 0);
        work().guide.start = flat(work().onItem);
        work().guide.end = work().guide.start;
        // This tool sets the cancel state, the step and the selection itself instead of calling
        // beginConstruction.
        setCancelEnabled(*s, true);
        s->step = 1;
        deselectAll();
        return 1;
    }
    if (event == ToolEvent::Move || event == ToolEvent::Redraw) {
        if (arcDimensionLine(c))
            setFeedbackItems(1, &work().guide);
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
    // A single click does it all, so there is no feedback and no middle step.
    if (!s || event != ToolEvent::Point) return 1;
    fillDimension(Kind::Dimension);
    if (!dimensionLayerAccepted(*s)) return 1;
    const Point2D c = s->cursorPoint;
    // The label's z is the elevation looked up at the click, and the three points share it.
    const Point3D at{c.x, c.y, getElevationAt(c, 1)};
    work().dimension.p1 = at;
    work().dimension.p2 = at;
    work().dimension.p3 = at;
    setSubKind(DimensionSubKind::Elevation);
    insertDimension(false, {});
    // Set back by hand because no construction was begun; the next event then shows the prompt
    // again for another label.
    s->step = kToolNotStarted;
    return 1;
}

void releaseDimensionToolRecords() {
    releaseItemBuffers(&work().dimension.header);
    // Made afresh after the release, so that the next fillDimension or the destructor finds an
    // empty record instead of buffers already freed. Only the records that work() gives at this
    // moment are released.
    initDimensionRecord(&work().dimension);
    freeRubber();
}
