#include "database/pending_stamps.h"

// Placeholder: the boundary keeps no change stamps yet.
void updateBoundaryStamps() {}
