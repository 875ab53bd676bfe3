#pragma once
// Grip drags of circles and arcs, arc polylines, splines and dimensions: the
// set-up when a drag begins and the reshaping on every cursor move.
//
// These functions work only on the drag state and its working copies: copy
// A, the copy the drag changes, and copy B, the item as it is stored. They
// never write the document. What the drag asks of the program around it
// (collecting the attached dimensions, showing the stored item as being
// edited, moving the tool's reference point) comes back from the begin
// functions as requests; what a move wants shown comes back from the track
// functions as a feedback set, which showCurveDragFeedback draws.
//
// A move that cannot be followed (the cursor on a centre, a span that would
// turn over through zero length, a fit that fails, parallel lines) leaves the
// copy as it was: nothing that is not a finite number ever reaches a copy.

#include <cstdint>
#include <vector>

#include "records/item_records.h"
#include "database/text_records.h"
#include "editing/grip_editor.h"
#include "platform/value_records.h"

// What a begin asks of the grip editor besides the drag's own set-up.
struct CurveBeginResult {
    bool started = false;
    // Collect the dimensions attached to the item and toggle their highlight.
    bool collectDimensions = false;
    // Show the stored item in the edit colour while the drag lasts.
    bool showStoredAsEdited = false;
    // Move the tool's reference point and the polar read-out to these
    // points, show all input fields and activate the angle field.
    bool moveToolReference = false;
    Point2D toolReference{};
    Point2D readout{};
};

// The cursor of one move and the keys and locks that shape it.
struct CurveTrackInput {
    Point2D cursor{};
    bool ctrl = false;
    // The tool's angle lock and its direction (radians).
    bool angleLocked = false;
    double lockedAngle = 0.0;
};

// The records a move wants shown.
namespace CurveFeedbackPart {
constexpr unsigned CopyA = 0x1;
constexpr unsigned Rubber1 = 0x2;
constexpr unsigned Rubber2 = 0x4;
constexpr unsigned Outline = 0x8;
// Copy A is drawn as an arc (a circle being opened).
constexpr unsigned CopyAAsArc = 0x10;
}  // namespace CurveFeedbackPart

struct CurveFeedback {
    unsigned parts = 0;
};

// ---------------------------------------------------------------------------
// Circles (4) and arcs (5). A circle's quadrant grip opens it at that
// quadrant: both angles become the quadrant's angle and the grip becomes the
// start point (0); the radius grip (4) stays.
CurveBeginResult beginCircleDrag(GripDragState& drag);
// Grips 0 and 1 move the start or end angle to the cursor's direction from
// the centre, keeping the arc counter-clockwise from start to end (360 is
// added to the end when the start passes it); grip 4 makes the cursor's
// distance the radius.
CurveFeedback trackCircleDrag(GripDragState& drag, const CurveTrackInput& in);
// The form an end-point drag stores: the sweep loses whole turns while it is
// at least 359.99999999 degrees; what is left of at least 1e-8 makes an arc
// (5), nothing a full circle (4), and an end below the start gets 360 added.
// Returns the kind, which the record takes.
ItemKind settleArcSweep(CircleItem& arc);

// ---------------------------------------------------------------------------
// Arc polylines (10): vertex grips (0) and span centre grips (6).
CurveBeginResult beginArcPolylineDrag(GripDragState& drag);
CurveFeedback trackArcPolylineDrag(GripDragState& drag, const CurveTrackInput& in);

// The old centre of the arc span that ends at `here` and a second point of
// the span's bisector: the midpoint of its chord, or for a half circle (the
// chord's midpoint on the centre) the centre moved by the direction vector of
// `here`. False when the two points do not make a line.
bool arcSpanMidpoint(const ArcVertex& previous, const ArcVertex& here, Point2D& centre, Point2D& second);

// ---------------------------------------------------------------------------
// Splines (11), freehand lines (27) and smooth contours edited as splines:
// node points (0, 1), a node inserted on the curve (7, continued as 1), a
// node deleted (8) and the tangent handles (9, 10).
CurveBeginResult beginSplineDrag(GripDragState& drag);
CurveFeedback trackSplineDrag(GripDragState& drag, const CurveTrackInput& in);

// Splits node `node` of the spline at the curve point nearest to `point`;
// the two halves replace it. False, the spline unchanged, when the nearest
// point is an end of the node or the node does not exist.
bool insertNode(VertexListItem& spline, Point2D point, int node);

// ---------------------------------------------------------------------------
// Dimensions (15, 16): the text box (11) and the dimension line (-1).
// A text box is dragged as the outline copy of its ring; it slides along the
// dimension line (radius and linear sub-kinds), turns about the centre
// (angular) or stays until the click (diameter). A dimension line follows
// the measured arc (diameter, radius; p3 always holds the centre) or moves
// parallel between its witness lines (item length, bearing).
CurveBeginResult beginDimensionDrag(GripDragState& drag);
CurveFeedback trackDimensionDrag(GripDragState& drag, const CurveTrackInput& in);

// The circle or arc a diameter or radius dimension measures, from the live
// item of its owner kind with its link id: a circle or arc, the span of an
// arc polyline whose centre lies at the dimension's radius from p4 along the
// line through p4 and p3, or an arc piece of a lane or crossing with that
// radius through p4. False when there is none.
bool findMeasuredArc(const DimensionRecord& dimension, CircleItem& arc);
// The span (1 to n - 1) of the arc-polyline vertices whose arc the radius
// dimension measures: its centre lies at the dimension's radius from p4 along
// the line through p4 and p3, on either side (within 1e-8); -1 when none.
int measuredArcSpan(const std::vector<ArcVertex>& vertices, const DimensionRecord& dimension);

// How the commit settles a dragged dimension.
enum class DimensionSettle {
    Accepted,
    // The dimension is left as it was stored; the drag ends with a warning.
    Refused,
};
// The checks and final form of a dragged dimension (copy A), before it is
// stored: a text box goes to the click (the text is laid out there); a
// linear dimension line is refused when a measured point meets its
// dimension line end or either pair coincides; a diameter or radius line
// too short for its markers and text is lengthened away from p2, and
// refused when still of no length (a radius keeps the measured centre in
// p3); an angular or elevation line is refused.
DimensionSettle settleDimensionDrag(GripDragState& drag, Point2D click);

// ---------------------------------------------------------------------------
// By item kind: circles and arcs, arc polylines, splines and dimensions.
// Other kinds are not handled here (started false, nothing shown).
bool isCurveDragKind(ItemKind kind);
CurveBeginResult beginCurveDrag(GripDragState& drag);
CurveFeedback trackCurveDrag(GripDragState& drag, const CurveTrackInput& in);

// The input of a move at the cursor from the current document: its Ctrl
// key and the tool's angle lock.
CurveTrackInput curveTrackInputAt(Point2D cursor);
// Carries out what a begin asked: the attached dimensions, the stored item
// shown as being edited, the tool's reference point, read-out and fields.
void applyCurveBeginRequests(GripDragState& drag, const CurveBeginResult& begun);
// Shows the feedback set of a move (nothing for an empty set): the records
// in the order copy A, outline copy, rubber line 1, rubber line 2, with the
// node range in force while they are drawn.
void showCurveDragFeedback(GripDragState& drag, const CurveFeedback& feedback);
