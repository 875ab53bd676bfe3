#include "terrain/pending_height.h"

// Placeholder: no surface.
bool terrainHeightAt(double, double, double&) { return false; }
