// Placeholders for the plotter output that the styled line drawing of the
// drawing database sends to when the output target is the plotter.  Each
// draws nothing until the plotting code provides them; meanwhile every call
// is kept in a list, so that what the callers hand to the plotter can be
// checked.
#pragma once

#include <cstdint>
#include <vector>

struct ItemHeader;

// A line from (x1, y1) to (x2, y2) in world units on the plotter.
// Placeholder: draws nothing.
void plotLine(double x1, double y1, double x2, double y2);
// One dot at (x, y) on the plotter. Placeholder: draws nothing.
void plotPoint(double x, double y);
// A circle or arc (angles in degrees) on the plotter. Placeholder: draws nothing.
void plotArcItem(double cx, double cy, double r, double startDeg, double endDeg);
// A whole item handed to the plotter unchanged. Placeholder: draws nothing.
void plotItem(const ItemHeader* item);

// One call received by the placeholders above.
struct PendingPlotCall {
    enum class Op { Line, Point, Arc, Item };
    Op op = Op::Line;
    // Line: x1, y1, x2, y2; Point: x, y; Arc: cx, cy, r, start, end.
    double values[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    // Item: the record handed over (only its address is kept) and its kind.
    const ItemHeader* item = nullptr;
    std::int32_t kind = 0;
};

// The calls since the last clear, oldest first; at most 1,000,000 are kept.
const std::vector<PendingPlotCall>& pendingPlotCalls();
void clearPendingPlotCalls();
