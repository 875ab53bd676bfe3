// Placeholders for the picking helpers that item insertion calls before the
// tools subsystem builds them.
#pragma once

#include "geometry/records.h"

// Finds the innermost plateau or house-plot outline holding the point (holes
// excluded), sets the point's z to its level and returns the outline's kind;
// 0 or less when no outline holds it.
// Placeholder: no outline holds any point: returns 0, the point unchanged.
int outlineLevelAtPoint(Point3D& point, int reserved);
