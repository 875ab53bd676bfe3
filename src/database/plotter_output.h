// The plotter hand-over: the styled line drawing of the drawing database sends
// its lines, dots, arcs and whole items here when the output target is the
// plotter. The calls go to the installed PlotterOutput; while none is
// installed they go to the program's plotter, which the plotting floor sets at
// start-up (without it they go nowhere).
#pragma once

struct ItemHeader;

// What receives the plotter output. The program's plotter is one; a test
// installs its own to see what the callers hand over.
class PlotterOutput {
public:
    virtual ~PlotterOutput() = default;
    // A line from (x1, y1) to (x2, y2) in world units.
    virtual void line(double x1, double y1, double x2, double y2) = 0;
    // One dot at (x, y).
    virtual void point(double x, double y) = 0;
    // A circle or arc about (cx, cy), angles in degrees.
    virtual void arc(double cx, double cy, double r, double startDeg, double endDeg) = 0;
    // A whole item handed over unchanged.
    virtual void item(const ItemHeader* item) = 0;
};

// Installs the receiver of the plotter output and returns the one it replaces
// (null when the program's plotter was in place). Null restores the program's
// plotter. The receiver is not owned.
PlotterOutput* setPlotterOutput(PlotterOutput* output);

// Sets the program's plotter, the receiver while none is installed (not
// owned), and returns the one it replaces. Null leaves the output nowhere.
PlotterOutput* setProgramPlotter(PlotterOutput* plotter);

// The plotter entry points the drawing code calls.
void plotLine(double x1, double y1, double x2, double y2);
void plotPoint(double x, double y);
void plotArcItem(double cx, double cy, double r, double startDeg, double endDeg);
void plotItem(const ItemHeader* item);
