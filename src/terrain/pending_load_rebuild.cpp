#include "terrain/pending_load_rebuild.h"

// Placeholder: nothing is built.
int buildSurfacePhase1(TerrainModel*, std::int32_t, const BoundaryItem*) { return 0; }
