#include "planview/pending_planview.h"

// Placeholder: the redraw of the active view does not exist yet.
void redrawActiveView(int) {}

// Placeholder: there are no view windows yet.
void switchView(int) {}
