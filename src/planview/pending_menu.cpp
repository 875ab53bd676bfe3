#include "planview/pending_menu.h"

// Placeholder: palette index 0.
int view3DPaperColourIndex() { return 0; }
