/*
 * Forwards plot calls to the installed output, or to programPlotter() while none is installed,
 * choosing the target anew at each call.
 */
#include "planview/plotter_output.h"

#include "planview/plot/plot_items.h"

namespace {

PlotterOutput* installed = nullptr;

PlotterOutput& output() { return installed ? *installed : programPlotter(); }

}  // namespace

// Keeps the bare pointer, so the object must outlive its installation; null brings
// programPlotter() back.
PlotterOutput* setPlotterOutput(PlotterOutput* output) {
    PlotterOutput* previous = installed;
    installed = output;
    return previous;
}

void plotLine(double x1, double y1, double x2, double y2) { output().line(x1, y1, x2, y2); }

void plotPoint(double x, double y) { output().point(x, y); }

void plotArcItem(double cx, double cy, double r, double startDeg, double endDeg) {
    output().arc(cx, cy, r, startDeg, endDeg);
}

void plotItem(const ItemHeader* item) { output().item(item); }
