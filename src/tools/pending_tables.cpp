#include "tools/pending_tables.h"

// Placeholder until the tool input exists: nothing to reset.
void resetToolInput() {}
