#include "terrain/pending_chains.h"

// Placeholder: no terrain surface yet; neutral result false.
bool terrainNormalAt(double, double, Point3D&) { return false; }
