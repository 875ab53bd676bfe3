#pragma once
// The smooth height of the common case, worked out for the three corners of a
// triangle side by side in vector lanes instead of setting up a
// SurfaceTriangle: a height query meets a new triangle nearly every time, and
// the set-up is most of its arithmetic.

#include "geometry/kernel/edge_profiles.h"
#include "platform/value_records.h"

// The height at (x, y) in the triangle with these corners (counterclockwise,
// the first in plan order first; heights and normals as profileVertex gives
// them) when no corner is flagged: what SurfaceTriangle gives, set up from
// the same corners by setCorners and setCornerHeights, bit for bit. False,
// with height untouched, when the case needs SurfaceTriangle's careful form
// (a point not finite, on a corner or on a ray at no clear angle to its
// side; a side shorter than the tolerance) or when the lanes are not
// available here; the caller then sets up a SurfaceTriangle.
bool plainSurfaceHeight(const Point2D (&plan)[3], const double (&z)[3], const Point3D (&normal)[3], double x,
                        double y, double& height);

// Whether plainSurfaceHeight can answer here (an x86-64 processor with AVX2,
// a GCC build).
bool plainSurfaceLanes();
