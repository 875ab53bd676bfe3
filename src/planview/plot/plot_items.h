#pragma once
// Plot items: drawing items and pieces of drawn geometry turned into plot
// primitives for the plotter front end. The item drawing of the plan view
// reaches them through the plotter hand-over (database/plotter_output.h)
// while the output target is the plotter.
#include "records/item_records.h"
#include "database/plotter_output.h"

struct DBText;

// The program's plotter: the receiver of the plotter hand-over while no
// other is installed.
PlotterOutput& programPlotter();

// The current plot properties, which the bare-geometry entry points use.
// Setting copies the block with its line style made solid; resetting gives
// width -1 and -1 ("none") everywhere else.
void setPlotProperties(const PropertyBlock& block);
void resetPlotProperties();
const PropertyBlock& currentPlotProperties();

// The scale denominator of the running plot (points, hotspots and
// paper-size texts are sized on paper by it).
void setPlotItemScale(double scaleDenominator);

// The world box (lo, hi) that the lines of a laid-out text cover as the
// plotter writes them at 1 : denominator; false when it writes none.
bool plottedTextBox(const DBText& text, double denominator, Point3D& lo, Point3D& hi);

// The item entry: by the record's kind (1, 2, 4, 5, 6, 21, 9, 10, 11, 27);
// other kinds are ignored.
void plotItemRecord(const ItemHeader* record);
