#include "tools/pending_info_palette.h"

// Placeholder: there is no info palette yet.
void updateEarthBalancePanel() {}
