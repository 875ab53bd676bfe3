// Placeholders for the plotter output that the styled line drawing of the
// drawing database sends to when the output target is the plotter.  Each
// draws nothing until the plotting code provides them.
#pragma once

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
