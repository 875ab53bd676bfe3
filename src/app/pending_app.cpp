#include "app/pending_app.h"

// Placeholder: no tool palette window yet.
void createFramePalettes() {}

// Placeholder: no tool palette window yet.
void toolPaletteStepSelection(int) {}
