#include "tools/pending_palette_tools.h"

// Placeholder: the point history is not kept yet.
void shiftInputPointHistory() {}
