#include "terrain/pending_element_refs.h"

// Placeholder: the surface model keeps no point list yet.
void deleteSurfacePointOfItem(TerrainModel*, std::int32_t) {}
// Placeholder: the surface model keeps no contour list yet.
void deleteSurfaceContourOfItem(TerrainModel*, std::int32_t) {}
