#pragma once
// The destinations of a plot: the plotter on a serial or parallel port, a
// plot file the user chooses, the open file of the plot-file export, and the
// preview window, which draws the front end's calls itself.
#include <memory>

#include "planview/plot/plotter_state.h"

// Status of a port that could not be opened or set up.
inline constexpr int kPortOpenFailed = 1111;

// Opens the port the settings name (COM1-COM4, LPT1-LPT3) with its serial
// settings; null with status kPortOpenFailed when that fails.
std::unique_ptr<PlotSink> openPlotPort(const PlotSettings& settings, int& status);

// Asks for a plot file ("Plot to file", *.PLT) and makes it; null with
// cancelled set when the user cancelled, or with the error in status.
std::unique_ptr<PlotSink> openPlotFile(int& status, bool& cancelled);

// Writes into the file open in the global file object.
std::unique_ptr<PlotSink> fileObjectSink();

// The preview window "Plotter". Begin opens it fitted to the drawing's
// extent (width and height in world units); without a window every call
// does nothing. End waits for a key or a left-button release, then closes it.
bool plotPreviewBegin(PlotterState& s, double extentWidth, double extentHeight);
void plotPreviewPen(PlotterState& s, const PlotPen& pen);
void plotPreviewLine(PlotterState& s, double x1, double y1, double x2, double y2);
void plotPreviewCircle(PlotterState& s, double x1, double y1, double x2, double y2);
void plotPreviewEnd(PlotterState& s);
// Window pixels per world unit of the open preview; 0 while none is open.
double plotPreviewScale();
