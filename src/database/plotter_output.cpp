/*
 * Forwards each line, dot, arc or item to one receiver, chosen afresh on every call, so a swap
 * takes effect with the next one. An installed receiver hides the program's plotter, which can
 * still be exchanged underneath it.
 */
#include "database/plotter_output.h"

namespace {

PlotterOutput* installed = nullptr;
PlotterOutput* programOutput = nullptr;

// The installed receiver, else the program's plotter; null while neither is there.
PlotterOutput* output() { return installed ? installed : programOutput; }

}  // namespace

// Handing the returned pointer back to a later call restores the earlier receiver, so
// installations can be nested.
PlotterOutput* setPlotterOutput(PlotterOutput* output) {
    PlotterOutput* previous = installed;
    installed = output;
    return previous;
}

PlotterOutput* setProgramPlotter(PlotterOutput* plotter) {
    PlotterOutput* previous = programOutput;
    programOutput = plotter;
    return previous;
}

void plotLine(double x1, double y1, double x2, double y2) {
    if (PlotterOutput* o = output()) o->line(x1, y1, x2, y2);
}

void plotPoint(double x, double y) {
    if (PlotterOutput* o = output()) o->point(x, y);
}

void plotArcItem(double cx, double cy, double r, double startDeg, double endDeg) {
    if (PlotterOutput* o = output()) o->arc(cx, cy, r, startDeg, endDeg);
}

void plotItem(const ItemHeader* item) {
    if (PlotterOutput* o = output()) o->item(item);
}
