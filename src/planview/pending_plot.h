#pragma once
// Placeholder for the plot output of File > Plot before the plotter output
// exists; the code that builds it replaces it.

// Placeholder for startPlot(scale denominator, x offset, y offset, option):
// sends the drawing to the configured plotter, reporting "Plot error!" on a
// failure. Beeps (no plot output yet) and does nothing else.
void startPlot(double scaleDenominator, double xOffset, double yOffset, int option);
