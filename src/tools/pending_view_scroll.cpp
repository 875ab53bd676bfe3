#include "tools/pending_view_scroll.h"

// Placeholder: the view does not scroll yet.
void handleViewScrollBar(int, int) {}
