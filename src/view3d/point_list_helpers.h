#pragma once
// Small list operations of the 3D renderer that the contour, plateau,
// geometry and database code use too, and the renderer's cache of wall-face
// pairs.
//
// The deep copies of the handle-backed point lists are PointBuffer::assign
// and PointArrayList::assign (named NestedList here), in geometry/point_lists.h.
#include <cstdint>

#include "geometry/point_lists.h"
#include "platform/containers.h"
#include "platform/memory.h"

// A list of point buffers, each entry owning its Handle of points.
using NestedList = PointArrayList;

// Drops the points of a closed ring of n points (Point3D, the last repeating
// the first) that lie in plan within 1e-8 of the line through the last kept
// point and the next one, and closes the ring again with the first kept
// point. The result goes to output (resized to n points) when given, else
// back into points. Returns the kept points plus the closing one.
int removeCollinearPoints(Handle points, int n, Handle output);

// An entry of the edge-pair cache: two feature references (smaller first)
// and whether their wall faces lie on one line.
struct EdgePairEntry {
    std::int32_t smaller = 0;
    std::int32_t larger = 0;
    std::int32_t collinear = 0;
};

// Entries of the cache are found by their pair of references.
template <>
struct ElementTraits<EdgePairEntry> : DefaultElementTraits<EdgePairEntry> {
    static bool sameKey(const EdgePairEntry& a, const EdgePairEntry& b) {
        return a.smaller == b.smaller && a.larger == b.larger;
    }
};

// The program-wide cache of wall-face pairs of the edge pass: empty until the
// pass sizes it, freed at program exit.
extern DDynArray<EdgePairEntry> edgePairCache;
