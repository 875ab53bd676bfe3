// Placeholder for the program's plotter, which receives the plotter output
// (planview/plotter_output.h) while no other receiver is installed. The
// plotting code of the plan view replaces it.
#pragma once

#include "planview/plotter_output.h"

// Placeholder: the program's plotter. Draws nothing.
PlotterOutput& programPlotter();
