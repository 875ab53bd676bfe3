#include "planview/pending_storage.h"

// Placeholder: the plotter draws nothing yet.
void plotLine(double, double, double, double) {}
// Placeholder: the plotter draws nothing yet.
void plotPoint(double, double) {}
// Placeholder: the plotter draws nothing yet.
void plotArcItem(double, double, double, double, double) {}
// Placeholder: the plotter draws nothing yet.
void plotItem(const ItemHeader*) {}
