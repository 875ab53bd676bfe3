#pragma once
// The plotting pass: the whole drawing of the current document sent to the
// plotter one pen at a time. For every record of a pen pass the current plot
// properties are set and the plan view's item drawing draws the record while
// the output target is the plotter; the drawing hands everything to the plot
// items (planview/plot/plot_items.h).
#include <cstdint>

#include "database/text_records.h"
#include "planview/plot/plot_settings.h"

// Plots the current document at 1 : scale, its lower-left corner x offset
// and y offset mm from the plottable area's lower-left corner, to the
// destination of the plot settings. False only after "Plot error!" was
// shown: settings outside their lists, a scale that is not a finite number
// above 0, a destination that failed to open or a failed write. A cancelled
// choice of the plot file plots nothing and answers true.
bool startPlot(double scale, double xOffset, double yOffset);

// The plot-file export: plots into the file open in the global file object,
// in the plot settings' language, at the scale and offsets of the stored
// plot layout where the scale given is not above 0.
bool startPlot(std::int32_t fileRef, double scale, double xOffset, double yOffset, int option);

// The pen passes, between the front end's begin and end.
void plotAllItems();
// Records one pen pass visits (for the progress indicator).
int countPlotItems();

// The progress poll of the pen passes, called with the range and position of
// the indicator at the first record, at every 1/200 of the records and at
// the last one; its answer is not used. The input bar's cancel poll unless a
// test sets another; null restores it. Returns the previous one.
using PlotProgressPoll = int (*)(int range, int position);
PlotProgressPoll setPlotProgressPoll(PlotProgressPoll poll);

// The pen pass of a pen with N passes: ((pen - 1) rem N) + 1; pens above 99
// count as pen 99; 0 or less for pens that are never plotted.
int penPass(int pen, int passes);

// The members of pen pass `pass` of the block called `name`, placed by a
// reference: insertion point, scales, angle (degrees), column and row
// spacing and counts. Nested references are followed to a bounded depth.
void plotBlockReference(const char* name, double x, double y, double xScale, double yScale, double angleDeg,
                        double columnSpacing, double rowSpacing, int columns, int rows, int pass);

// The pieces of one dimension whose pen is in pass `pass`.
void plotDimensions(const DimensionRecord& record, int pass);

// Fills the drawing width and height of the layout (mm at 1:1) for its scale
// and the text sizing of the settings; with reset only empties the cache.
void computePlotSize(PlotLayout& layout, bool reset);
