#include "database/pending_menu.h"

// Placeholder: no selection yet.
int selectedBoundaryCount(int) { return 0; }
