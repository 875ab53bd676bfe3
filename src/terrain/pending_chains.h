#pragma once
// Stand-in for the terrain model's surface normal, which the terrain code
// does not provide yet.

#include "geometry/records.h"

// Placeholder for TerrainModel::normalAt of the current document's terrain
// model: would write the unit normal of the terrain surface at (x, y). Writes
// nothing and returns false (no terrain).
bool terrainNormalAt(double x, double y, Point3D& normal);
