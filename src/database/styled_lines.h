// Drawing of lines, circles, arcs, polylines, arc polylines and cubic curves
// with the dash pattern of the current pen's line style, and the tangent
// handles of curves and contour pieces.  The dash walker keeps its place in
// the pattern across segments so that a pattern runs on along a polyline or
// along a curve drawn as chords.  Dash lengths are world lengths.
#pragma once

#include "records/item_records.h"
#include "platform/value_records.h"

struct LineStyleRecord;
struct ContourPiece;

// Place in the dash pattern: element k, of which o is already used.
struct DashState {
    int k = 0;
    double o = 0.0;
};

// Where the walker's dash pieces and dots go.
class DashOutput {
public:
    virtual ~DashOutput() = default;
    virtual void piece(Point2D a, Point2D b) = 0;
    virtual void dot(Point2D a) = 0;
    // The world box outside which nothing drawn can show (lo, hi); false
    // when the output has none.
    virtual bool visibleBox(Point2D& /*lo*/, Point2D& /*hi*/) const { return false; }
};

// Output to the current target: plan view on screen (1) or plotter (4);
// other targets draw nothing.  On the screen, what lies beyond the drawable
// device window (database/view_mapping.h) cannot show.
class TargetDashOutput : public DashOutput {
public:
    void piece(Point2D a, Point2D b) override;
    void dot(Point2D a) override;
    bool visibleBox(Point2D& lo, Point2D& hi) const override;
};

// One segment with the dash pattern d[0 .. n-1] (even elements dashes, odd
// gaps, length 0 a dot).  finishMode 0 always draws the partial element at
// the segment's end, 1 only when it is a dash.  A pattern of total length 0
// draws the segment solid.  Only the part of the segment within the output's
// visible box is walked, in the phase the pattern has there, and the state
// left is the one at the segment's end; a pattern too short to advance at
// the segment's coordinates draws that part solid.
void dashSegment(double x0, double y0, double x1, double y1, const double* d, int n, int finishMode,
                 DashState& state, DashOutput& out);
void dashSegment(double x0, double y0, double x1, double y1, const LineStyleRecord& style, int finishMode,
                 DashState& state, DashOutput& out);

// Number of chords of a dashed arc: one per 2 world units of arc length, at
// least 20; start = end is the full circle.
int styledArcChordCount(double r, double startDeg, double endDeg);

// Cuts the arc into chords and walks them with one fresh dash state (finish
// mode 1).
void dashArc(double cx, double cy, double r, double startDeg, double endDeg, const double* d, int n,
             DashOutput& out);

// Zoom factor of the current document's current view (1 without a document).
double currentViewZoom();

// Drawing with the current pen's style on the current target.
void drawStyledLine(double x0, double y0, double x1, double y1);
void drawStyledLineWithPen(double x0, double y0, double x1, double y1, int colour, int style, double width);
void drawStyledArc(double cx, double cy, double r, double startDeg, double endDeg);
void drawStyledCircle(double cx, double cy, double r);
int drawStyledCurveWithPen(double cx, double cy, double r, double startDeg, double endDeg, int colour,
                           int style, double width);
void drawLineItemStyled(const LineItem& item);
void drawCircleItemStyled(const CircleItem& item);
void drawArcItemStyled(const CircleItem& item);
void drawPolylineItemStyled(const VertexListItem& item);

// The straight sections of an arc polyline (kind 10) with one dash state
// (finish mode 1); each arc section as an arc item of its own, which starts a
// fresh pattern and leaves the straight sections' state as it was.  Drawing
// starts at the document's first feedback vertex.
void drawArcPolylineItemStyled(const VertexListItem& item);
// The nodes of a curve or freehand line (kinds 11, 27) as chords at the
// parameter step, with one dash state for the whole item.  While an item is
// being edited, the document's feedback range (first f, last g) restricts the
// nodes: g < 1 draws the nodes below 3 and from f on; 1 <= g < f the nodes
// below g and from f on; f < g the nodes f to g - 1; f = g >= 1 none.
void drawCurveItemStyled(const VertexListItem& item, double step);
// One node as chords joining P0, the samples at t = step, 2 step, ... below
// 0.99 and P1; dashed chords go through the caller's state (finish mode 1).
// A node index outside the item draws nothing; a step that is not positive
// draws the single chord P0-P1.
void drawCurveNodeStyled(const VertexListItem& item, int node, double step, DashState& state);
// The tangent handle lines P0 -> P0 + T0/3 and P1 -> P1 - T1/3 of every node
// with the current pen; withMarkers adds a point marker of type 4 in the
// item's colour at both handle points.
void drawCurveHandles(const VertexListItem& item, bool withMarkers);
// The same for one contour piece in the given colour, only when a vertex
// after the piece's first carries flag 16.
void drawContourPieceHandles(const ContourPiece& piece, int colour, bool withMarkers);
