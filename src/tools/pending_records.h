// Placeholders for the input services that the drawing database calls before
// the tools subsystem provides them.
#pragma once

#include "geometry/records.h"

// Replaces the point's z by the terrain surface height at its x and y (the
// designed surface when the flag is set); the normal is written when given.
// Placeholder: leaves the point (and the normal) unchanged.
void surfaceElevationAt(Point3D& point, int designed, int reserved, Point3D* normal);
