// Drawing of lines, circles, arcs and polylines with the dash pattern of the
// current pen's line style.  The dash walker keeps its place in the pattern
// across segments so that a pattern runs on along a polyline.  Dash lengths
// are world lengths.
#pragma once

#include "database/item_records.h"
#include "geometry/records.h"

struct LineStyleRecord;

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
};

// Output to the current target: plan view on screen (1) or plotter (4);
// other targets draw nothing.
class TargetDashOutput : public DashOutput {
public:
    void piece(Point2D a, Point2D b) override;
    void dot(Point2D a) override;
};

// One segment with the dash pattern d[0 .. n-1] (even elements dashes, odd
// gaps, length 0 a dot).  finishMode 0 always draws the partial element at
// the segment's end, 1 only when it is a dash.  A pattern of total length 0
// draws the segment solid.
void dashSegment(double x0, double y0, double x1, double y1, const double* d, int n, int finishMode,
                 DashState& state, DashOutput& out);
void dashSegment(double x0, double y0, double x1, double y1, const LineStyleRecord& style,
                 int finishMode, DashState& state, DashOutput& out);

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
void drawStyledLineWithPen(double x0, double y0, double x1, double y1, int colour, int style,
                           double width);
void drawStyledArc(double cx, double cy, double r, double startDeg, double endDeg);
void drawStyledCircle(double cx, double cy, double r);
int drawStyledCurveWithPen(double cx, double cy, double r, double startDeg, double endDeg, int colour,
                           int style, double width);
void drawLineItemStyled(const LineItem& item);
void drawCircleItemStyled(const CircleItem& item);
void drawArcItemStyled(const CircleItem& item);
void drawPolylineItemStyled(const VertexListItem& item);
