#include "tools/pending_view_change.h"

// Placeholder: there is no prompt or scroll-bar state to save yet.
void beginViewChange(int) {}

// Placeholder: there is no prompt or scroll-bar state to restore yet.
void endViewChange(int) {}

// Placeholder: there is no zoom tool yet.
void startZoomTool() {}
