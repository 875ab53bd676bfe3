// Where a centre line, side line or cap line crosses another curve or a
// polyline, the points under test against a lane segment outline, and the
// sorted parameter lists of the road code.  The measures that order and
// pick the crossing points are PointDistList's (roads/key_point_list.h).
//
// All comparisons use the tolerance 1e-8.  A polyline is an array of n
// Point3D; edge j runs from point j to point j + 1.  The crossing records
// (NetEdge) of a curve with a polyline hold the curve on side A and the
// polyline edge on side B, whose index is the edge number, id -1 and kind 9.
#pragma once

#include <cstdint>

#include "platform/value_records.h"
#include "geometry/segment_pair_intersection.h"
#include "platform/containers.h"
#include "roads/crossing_records.h"
#include "roads/key_point_list.h"

// Kind of a NetEdgeSide that lies on a polyline edge.
inline constexpr std::int32_t kPolylineEdgeKind = 9;
// Bits of a NetEdgeSide's flags word.
namespace NetEdgeSideFlag {
constexpr std::int32_t OnCurve = 0x1;
constexpr std::int32_t AtStart = 0x2;
constexpr std::int32_t AtEnd = 0x4;
}  // namespace NetEdgeSideFlag

// A point under test against a lane segment outline.
struct ClassifiedPoint {
    double x = 0.0;
    double y = 0.0;
    std::int32_t spare = 0;
    std::int32_t ownerId = -1;  // -1 when none; the tested segment's own points can be skipped
    std::int32_t secondWord = -1;
    std::int32_t flags = 0;          // 0 outside, 1 inside, 4 at an outline vertex, 8 on an outline edge
    std::int32_t outlineIndex = -1;  // the vertex or edge number for flags 4 and 8
};
static_assert(sizeof(ClassifiedPoint) == 40);

template <>
struct ElementTraits<ClassifiedPoint> : DefaultElementTraits<ClassifiedPoint> {
    // x and y within 1e-8; owner id, second word, flags and outline index equal.
    static bool sameKey(const ClassifiedPoint& a, const ClassifiedPoint& b);
};

using ClassifiedPointList = BoundedDynList<ClassifiedPoint>;

// The crossing record of one common point of two curves: its point, and the
// kind, contact flags, foot and distance of each curve (first on side A).
NetEdge crossingRecordOf(const CrossingPoint& point);

// The straight piece from a to b, with their elevations.
CurveSegment edgeLine(const Point3D& a, const Point3D& b);

// Resets the list to capacity 3 (step 3) and appends every crossing of the
// two curves that lies on both; their number (0 when the list cannot be
// reset).
std::int32_t intersectCurvesInto(const CurveSegment& a, const CurveSegment& b, EdgeList& list);

// Resets the list to capacity 5 (step 5) and appends the crossings of the
// curve with the polyline that lie on both, one per vertex (the closing
// vertex of a closed polyline counts once); true when any.
bool curvePolylineHits(const CurveSegment& curve, const Point3D* points, std::int32_t n, EdgeList& list);
// The same for the curve's carrier (the infinite line or the full circle):
// the crossings need only lie on the polyline.
bool carrierPolylineHits(const CurveSegment& curve, const Point3D* points, std::int32_t n, EdgeList& list);

// True when the curve crosses the polyline at a point that is not one of
// the curve's ends; false for fewer than two points.
bool curveCrossesPolyline(const CurveSegment& curve, const Point3D* points, std::int32_t n);

// The first crossing of the carrier of a line or arc with the polyline when
// walking from (x, y) forward (line: towards its end; arc: counter-
// clockwise) or backward; a crossing at (x, y) itself counts.  Its point and
// the polyline edge it lies on; false when none, for other kinds and for a
// reference point that is not finite.
bool firstPolylineHitAhead(const CurveSegment& curve, const Point3D* points, std::int32_t n, double x, double y,
                           bool forward, Point2D& point, std::int32_t& edge);

// Sorts the values ascending and removes every value within 1e-8 of the
// last one kept.
void sortUniqueParams(DDynArray<double>& values);
