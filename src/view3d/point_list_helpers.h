#pragma once
// Small list operations of the 3D renderer's feature passes.
//
// The deep copies of the handle-backed point lists are PointBuffer::assign
// and PointArrayList::assign (named NestedList here), in geometry/kernel/point_lists.h.
#include <cstdint>

#include "geometry/kernel/point_lists.h"
#include "platform/memory.h"

// A list of point buffers, each entry owning its Handle of points.
using NestedList = PointArrayList;

// Drops the points of a closed ring of n points (Point3D, the last repeating
// the first) that lie in plan within 1e-8 of the line through the last kept
// point and the next one, and closes the ring again with the first kept
// point. The result goes to output (resized to n points) when given, else
// back into points. Returns the kept points plus the closing one.
int removeCollinearPoints(Handle points, int n, Handle output);
