#include "plateaus/pending_insert.h"

// Placeholder: no roof is built and no failure is reported.
bool buildBlockModelRoof(BlockModelItem*) { return true; }
