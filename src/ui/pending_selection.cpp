#include "ui/pending_selection.h"

// Placeholder: there is no tool-options menu yet.
void updateToolOptionItems() {}

// Placeholder: there is no property bar yet.
void refreshPropertyBar() {}
