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

#include "database/item_records.h"
#include "geometry/element_ref.h"
#include "geometry/records.h"

// The state of one grip drag that these functions read and change.
struct CurveDragState {
    ItemKind itemKind = -1;
    std::int32_t sourceKind = -1;  // 28 for a contour edited through a proxy
    std::int32_t vertexIndex = -1;
    std::uint32_t savedFlags = 0;  // the item's own flags word
    std::int32_t gripCode = -1;
    bool closed = false;
    bool automaticTangents = false;
    bool corner = false;
    ElementRef copyA;
    ElementRef copyB;
    LineItem rubber[4];
    std::int32_t previousVertex = -1;
    std::int32_t nextVertex = -1;
    // The nodes a spline drag changes: the feedback draws from the first up
    // to, not including, the last.
    std::int32_t firstHighlightedNode = 0;
    std::int32_t lastHighlightedNode = -1;
    Point2D gripPoint{};
    Point2D pressPoint{};
};

// What a begin asks of the grip editor besides the drag's own set-up.
struct CurveBeginResult {
    bool started = false;
    // Collect the dimensions attached to the item and toggle their highlight.
    bool collectDimensions = false;
    // Show the stored item in the edit colour while the drag lasts.
    bool showStoredAsEdited = false;
};

// The cursor of one move and the keys and locks that shape it.
struct CurveTrackInput {
    Point2D cursor{};
    bool ctrl = false;
};

// The records a move wants shown.
namespace CurveFeedbackPart {
constexpr unsigned CopyA = 0x1;
constexpr unsigned Rubber1 = 0x2;
constexpr unsigned Rubber2 = 0x4;
// Copy A is drawn as an arc (a circle being opened).
constexpr unsigned CopyAAsArc = 0x10;
// Only the nodes of the highlighted range are drawn.
constexpr unsigned NodeRange = 0x20;
}  // namespace CurveFeedbackPart

struct CurveFeedback {
    unsigned parts = 0;
};

// ---------------------------------------------------------------------------
// Circles (4) and arcs (5). A circle's quadrant grip opens it at that
// quadrant: both angles become the quadrant's angle and the grip becomes the
// start point (0); the radius grip (4) stays.
CurveBeginResult beginCircleDrag(CurveDragState& drag);
// Grips 0 and 1 move the start or end angle to the cursor's direction from
// the centre, keeping the arc counter-clockwise from start to end (360 is
// added to the end when the start passes it); grip 4 makes the cursor's
// distance the radius.
CurveFeedback trackCircleDrag(CurveDragState& drag, const CurveTrackInput& in);
// The form an end-point drag stores: the sweep loses whole turns while it is
// at least 359.99999999 degrees; what is left of at least 1e-8 makes an arc
// (5), nothing a full circle (4), and an end below the start gets 360 added.
// Returns the kind, which the record takes.
ItemKind settleArcSweep(CircleItem& arc);

// ---------------------------------------------------------------------------
// Arc polylines (10): vertex grips (0) and span centre grips (6).
CurveBeginResult beginArcPolylineDrag(CurveDragState& drag);
CurveFeedback trackArcPolylineDrag(CurveDragState& drag, const CurveTrackInput& in);

// The old centre of the arc span that ends at `here` and a second point of
// the span's bisector: the midpoint of its chord, or for a half circle (the
// chord's midpoint on the centre) the centre moved by the direction vector of
// `here`. False when the two points do not make a line.
bool arcSpanMidpoint(const ArcVertex& previous, const ArcVertex& here, Point2D& centre, Point2D& second);

// ---------------------------------------------------------------------------
// Splines (11), freehand lines (27) and smooth contours edited as splines:
// node points (0, 1), a node inserted on the curve (7, continued as 1), a
// node deleted (8) and the tangent handles (9, 10).
CurveBeginResult beginSplineDrag(CurveDragState& drag);
CurveFeedback trackSplineDrag(CurveDragState& drag, const CurveTrackInput& in);

// Splits node `node` of the spline at the curve point nearest to `point`;
// the two halves replace it. False, the spline unchanged, when the nearest
// point is an end of the node or the node does not exist.
bool insertNode(VertexListItem& spline, Point2D point, int node);

// ---------------------------------------------------------------------------
// Shows the feedback set of a move (nothing for an empty set): the records in
// the order copy A, rubber line 1, rubber line 2, with the node range in
// force while they are drawn.
void showCurveDragFeedback(CurveDragState& drag, const CurveFeedback& feedback);
