// Cutting a simple planar polygon in 3D into triangles, for the drawing and
// the export of shaded faces and for the slope faces of the contour code,
// which handle only triangles (or convex pieces).
//
// The polygon is worked on in its own plane: the coordinate in which the
// given normal is largest is dropped, the other two are ordered so that the
// polygon keeps its sense of rotation seen from the normal's side, and the
// polygon is split recursively along diagonals that run inside it.
#pragma once

#include <cstdint>

#include "geometry/kernel/point_lists.h"
#include "platform/value_records.h"
#include "platform/memory.h"

// Splits the closed polygon (count Point3D in `points`, the last repeating
// the first) into triangles of three Point3D each, stored in `triangles`
// (resized to hold them; a new Handle is made when it is null) with their
// number in `triangleCount`.  Fewer than 4 points, or a normal below 1e-8 in
// every component, give no triangles.  A polygon for which no inner diagonal
// is found (self-touching or degenerate) is left partly untriangulated.
void triangulatePolygon(Handle points, int count, Handle& triangles, int& triangleCount, Point3D normal);

// The same for a point list that need not be closed: the first point is
// appended when the last one differs from it by 1e-8 or more.
void triangulateClosedPolyline(const PointBuffer& polyline, Handle& triangles, int& triangleCount,
                               Point3D normal);
