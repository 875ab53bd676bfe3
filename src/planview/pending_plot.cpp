#include "planview/pending_plot.h"

#include "platform/alerts.h"

// Placeholder: nothing can be plotted yet; the beep says so.
void startPlot(double, double, double, int) { beepTimes(1); }
