#include "ui/pending_units.h"

// Placeholder: there is no tool palette yet.
int toolPaletteChildValue(int) { return 0; }
