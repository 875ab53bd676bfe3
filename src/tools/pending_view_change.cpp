#include "tools/pending_view_change.h"

// Placeholder: there is no prompt or scroll-bar state to save yet.
void beginViewChange(int) {}

// Placeholder: there is no prompt or scroll-bar state to restore yet.
void endViewChange(int) {}

// Placeholder: no tool is current.
int currentToolCode() { return 0; }

// Placeholder: there is no zoom tool yet.
void startZoomTool() {}

// Placeholder: there are no tools to receive events yet.
void dispatchTool(int) {}
