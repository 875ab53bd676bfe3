#include "ui/pending_selection.h"

// Placeholder: there is no tool-options menu yet.
void updateToolOptionItems() {}
