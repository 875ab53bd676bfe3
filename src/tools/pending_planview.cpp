#include "tools/pending_planview.h"

// Placeholder: there is no cursor overlay yet.
void refreshCursorOverlay(int) {}
