#include "tools/pending_progress.h"

// Placeholder: no prompt lines yet.
void inputBarShowProgressText(int) {}
