// The even-odd point-in-outline test of the contour computation and the pond
// finder.  The point is moved by a tiny pseudo-random offset first, so that it
// never lies exactly on a vertex or on a horizontal edge of the outline and
// the crossing count needs no special cases.
#pragma once

#include <cstdint>

#include "platform/value_records.h"

// The random source of the jitter: a linear congruential generator
// (state = state * 214013 + 2531011, values are bits 16 to 30 of the state,
// 0 .. 32767).  The contour computation seeds it once per run from the tick
// count; tests seed it themselves.
void seedOutlineJitter(std::uint32_t seed);
int nextOutlineJitter();

// 1 when (x, y), moved by (r1 - 16000) * 1e-11 and (r2 - 16000) * 1e-11 for
// two successive values r1, r2 of the generator, lies inside the closed
// outline of n points (the last repeats the first), 0 outside.  Fewer than 2
// points are outside.
int pointInOutlineJittered(double x, double y, const Point3D* outline, int n);
int pointInOutlineJittered(double x, double y, const Point2D* outline, int n);
