#pragma once
// Cutting a closed 3D outline where it lies on a given elevation: the points
// at the level form single points and straight runs; they are ordered along
// the level line and the pieces of the outline between them are returned,
// each as a point list.

#include <cstdint>

#include "geometry/kernel/point_lists.h"
#include "platform/memory.h"

// The outline is a ring of n Point3D in a Handle (point n - 1 is followed by
// point 0). Appends the pieces to the result list and returns their number;
// an outline without points at the level, without a run of distinct end
// points or without kept records comes back whole as one piece (result 1).
// A missing Handle, n of 0 or less, or a Handle too small for n points gives
// -1 and appends nothing.
int32_t collectRunsAtElevation(Handle points, int32_t n, double z, PointArrayList& result);
