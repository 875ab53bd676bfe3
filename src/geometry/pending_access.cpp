#include "geometry/pending_access.h"

// Placeholder: leaves the block and its members as they are.
void computeBlockTileMask(BlockItem*, const DrawingTile*) {}
