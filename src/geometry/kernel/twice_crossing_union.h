#pragma once
// The union of two rings whose boundaries cross cleanly at exactly two
// places, found without building the polygon graph: the crossings come from
// a sweep of the rings' monotone chains, and the result is stitched from the
// outer arc of each ring. Its answer is the graph's to the last point: the
// same crossing points, the same start point and direction of the ring.
//
// Anything the graph might treat otherwise is refused: points or segments of
// the rings closer than a margin of many tolerances to each other (other
// than at the crossings, whose segments must lie well apart from each
// other's lines), a ring that meets itself, more or fewer than two
// crossings, jagged rings of many chains, coordinates past a bound.

#include "geometry/kernel/point_lists.h"

// The union of rings a and b (each a polygon without holes, stored open,
// of either turn) into `out`, as unionPolygons would trace it; false, with
// `out` untouched, where the case is refused.
bool unionOfTwiceCrossingRings(const PointBuffer& a, const PointBuffer& b, PointBuffer& out);

// Whether unionPolygons may use the shortcut (on unless turned off), so that
// tests can build the same union both ways.
void allowTwiceCrossingUnion(bool allowed);
bool twiceCrossingUnionAllowed();
