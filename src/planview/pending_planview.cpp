#include "planview/pending_planview.h"

// Placeholder: there are no view windows yet.
void switchView(int) {}
