#pragma once
// The plotter front end: the one door through which plotting reaches a
// device. It takes primitives in world coordinates, turns them into
// millimetres on the paper (X = (x - ox) / f + dx), selects pens, splits arcs
// and curves into segments where the language has no such command, calls
// the language's driver and writes the driver's text to the destination.
#include <memory>
#include <vector>

#include "platform/value_records.h"
#include "planview/plot/plotter_state.h"

// Answers of plotterBegin.
enum class PlotBegin { Ready = 0, Cancelled = 1, Failed = 2 };

// Begins a plot at 1 : scale with the drawing's lower-left corner at (dx, dy)
// mm, with the plot settings of the preferences block, to the destination
// they name (the port, a file the user chooses, or the preview).
PlotBegin plotterBegin(double scale, double dx, double dy);
// The same into a destination already open (the plot-file export).
PlotBegin plotterBeginInto(std::unique_ptr<PlotSink> sink, double scale, double dx, double dy);
// Ends the plot and closes the destination; true when no write failed.
bool plotterEnd();

void plotterPen(const PlotPen& pen);
void plotterPoint(const PlotPen& pen, double x, double y);
void plotterSegment(const PlotPen& pen, double x1, double y1, double x2, double y2);
void plotterPolyline(const PlotPen& pen, const std::vector<Point2D>& vertices);
void plotterCircle(const PlotPen& pen, double cx, double cy, double r);
// Counter-clockwise from start to end, degrees.
void plotterArc(const PlotPen& pen, double cx, double cy, double r, double startDeg, double endDeg);
// A text line with its reference point and character sizes in world units.
void plotterText(const PlotPen& pen, const PlotTextLine& line);
// Cubic nodes in world units.
void plotterCurve(const PlotPen& pen, const std::vector<PlotCurveNode>& nodes);
// One straight piece in device millimetres.
void plotterLine(double x1, double y1, double x2, double y2);

// Segment count of an arc of the sweep (degrees) on a circle of device
// radius r mm: chords whose sagitta is 0.0005 mm, 6 to 96 of them.
int plotArcSegments(double sweepDeg, double r);
