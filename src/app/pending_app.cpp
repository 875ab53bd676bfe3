#include "app/pending_app.h"

// Placeholder: no tool palette or input window yet.
void createFramePalettes() {}
