#include "ui/pending_tool_family.h"

// PLACEHOLDER: there is no tool palette yet, so no family is selected.
int currentToolFamily() { return 0; }
