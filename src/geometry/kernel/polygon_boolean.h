#pragma once
// Relations, point tests and boolean operations (intersection, union,
// difference) of rings, polygons with holes and sets of polygons, built on
// the polygon graph.
//
// A ring is a PointBuffer of Point3D stored open; a polygon with holes is a
// PointArrayList (ring 0 the outline, further rings holes); a polygon set is
// a PointArraySet. The operations write polygon i of their result into entry
// i of the result set, creating entries as needed, so the result set is
// expected to be empty on entry.
//
// Bad input is cleaned before use: points with a coordinate that is not a
// finite number are dropped, consecutive repeated points (and a closing
// point equal to the first) are merged, and a ring left with fewer than
// three points has no area and takes no part.

#include <cstdint>

#include "geometry/kernel/point_lists.h"
#include "geometry/kernel/polygon_graph.h"
#include "geometry/kernel/point_array_set.h"

// Relations of classifyPolygonPair, with their codes.
enum class PolygonRelation : int {
    kEqual = 1,                 // the outlines coincide
    kDisjoint = 2,              // apart, not touching
    kFirstInside = 3,           // A inside B, not touching
    kSecondInside = 4,          // B inside A, not touching
    kCrossing = 5,              // the boundaries cross
    kTouching = 6,              // apart, touching from outside
    kFirstInsideTouching = 7,   // A inside B, touching B's boundary
    kSecondInsideTouching = 8,  // B inside A, touching A's boundary
};

// Status masks of the operations: the edge statuses each one walks.
enum PolygonMask : int32_t {
    kMaskIntersection = kEdgeSharedSame | kEdgeSecondInside | kEdgeFirstInside,     // 37
    kMaskUnion = kEdgeSharedSame | kEdgeSecondOutside | kEdgeFirstOutside,          // 42
    kMaskDifference = kEdgeSharedOpposite | kEdgeSecondInside | kEdgeFirstOutside,  // 70
    kMaskUnionHolesOfFirst = kEdgeSharedSame | kEdgeFirstOutside,                   // 34
    kMaskUnionHolesOfSecond = kEdgeSharedSame | kEdgeSecondOutside,                 // 40
};

// The relation of ring A to ring B. A ring without area counts as
// disjoint.
PolygonRelation classifyPolygonPair(const PointBuffer& a, const PointBuffer& b);

// 0 outside, 1 on the boundary, 2 inside.
int pointInRing(const Point3D& p, const PointBuffer& ring);
// 0 outside (also inside a hole), 1 on a boundary, 2 inside; 0 for a
// polygon without rings.
int pointInPolygonWithHoles(const Point3D& p, const PointArrayList& polygon);

// True when the ring runs counterclockwise; false for fewer than 3 points.
bool isCounterClockwise(const PointBuffer& ring);
// Reverses the order of the ring's points in place.
void reverseRing(PointBuffer& ring);
// The normal form: ring 0 counterclockwise, every hole clockwise.
void orientPolygon(PointArrayList& polygon);

// The public operations. With the normalise flag the inputs are copied and
// the copies oriented (rings counterclockwise, polygons in the normal form),
// and every ring of the result, holes included, is made counterclockwise;
// without it the inputs are taken as they are and every result polygon is
// brought into the normal form.
void intersectPolygons(const PointBuffer& a, const PointBuffer& b, PointArraySet& result, bool normalise);
void subtractPolygon(const PointBuffer& a, const PointBuffer& b, PointArraySet& result, bool normalise);
void intersectPolygonSets(const PointArraySet& a, const PointArraySet& b, PointArraySet& result,
                          bool normalise);
void unionPolygonSets(const PointArraySet& a, const PointArraySet& b, PointArraySet& result, bool normalise);
void subtractPolygonSets(const PointArraySet& a, const PointArraySet& b, PointArraySet& result, bool normalise);

// Releases the destination's polygons and makes it a deep copy of the source.
void copyPolygonSet(PointArraySet& destination, const PointArraySet& source);

// The cores (no cleaning, no orientation): rings, polygons with holes, sets.
void intersectRings(const PointBuffer& a, const PointBuffer& b, PointArraySet& result);
void subtractRings(const PointBuffer& a, const PointBuffer& b, PointArraySet& result);
void unionPolygons(const PointArrayList& a, const PointArrayList& b, PointArraySet& result);
void intersectPolygonsWithHoles(const PointArrayList& a, const PointArrayList& b, PointArraySet& result);
void subtractPolygonsWithHoles(const PointArrayList& a, const PointArrayList& b, PointArraySet& result);
// outlinesCcw: every outline of both sets is known to turn counterclockwise
// as isCounterClockwise finds; their turns are then not summed again.
void unionPolygonSetsCore(const PointArraySet& a, const PointArraySet& b, PointArraySet& result,
                          bool outlinesCcw = false);
void intersectPolygonSetsCore(const PointArraySet& a, const PointArraySet& b, PointArraySet& result);
void subtractPolygonSetsCore(const PointArraySet& a, const PointArraySet& b, PointArraySet& result);
