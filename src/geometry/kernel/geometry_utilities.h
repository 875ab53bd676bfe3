#pragma once
// Plane geometry on points with elevations: segment and line intersections
// with a classification of how two segments meet, direction and sweep angles
// in degrees, the point-in-polygon test with its region codes, the rewriting
// of a closed polygon into a fixed start vertex and orientation, plane
// normals, point-on-segment tests and a few small helpers.
//
// Only x and y take part in the geometry; where a routine takes a 3D segment
// and a plane segment, z is carried over from the 3D segment. The tolerance
// is kTolerance (1e-8) throughout. All routines are stateless.

#include <cstdint>

#include "platform/value_records.h"
#include "platform/memory.h"

struct CircleItem;

// How segmentIntersection found the two segments to meet.
enum SegmentMeeting : int {
    kSegmentsApart = 0,          // no common point (also degenerate or parallel)
    kSegmentsCross = 1,          // crossing inside both
    kSegmentsMeetAtEnds = 2,     // crossing at an end point of each
    kSegmentsTouch = 3,          // an end point of one lies on the other
    kSegmentsOverlapAtEnd = 4,   // collinear, sharing an end point and overlapping beyond it
    kSegmentsJoinAtEnd = 5,      // collinear, sharing an end point and touching there only
    kSegmentsOverlapInside = 6,  // collinear overlap without a shared end point
};

// Meeting code 0..6 of the 3D segment A-B and the plane segment C-D. The
// point is written for codes 1-5: the crossing with z interpolated on A-B
// (codes 1-3) or the shared end point of A-B (codes 4, 5).
int segmentIntersection(Point3D a, Point3D b, Point2D c, Point2D d, Point3D& out);

// True when the bounded segments cross (not parallel); the crossing takes its
// z from A-B.
bool segmentIntersectionZ(Point3D a, Point3D b, Point2D c, Point2D d, Point3D& out);

// As segmentIntersectionZ with C-D an unbounded line.
bool segmentLineIntersectionZ(Point3D a, Point3D b, Point2D c, Point2D d, Point3D& out);

// Crossing of two unbounded lines through (a1, a2) and (b1, b2); false when
// they are parallel.
bool lineIntersection(Point2D a1, Point2D a2, Point2D b1, Point2D b2, Point2D& out);

// Direction angle of to - from in degrees, [0, 360); a zero vector gives 0.
double vectorAngleDeg(Point3D from, Point3D to);

// Counterclockwise angle from direction V->P to direction V->Q, in (0, 360];
// equal directions give 360.
double sweepAngleDeg(Point3D p, Point3D v, Point3D q);

// Angle of the point seen from the centre, [0, 360).
double pointAngleDeg(const Point2D& point, const Point2D& centre);

// vectorAngleDeg + 90, minus 360 when the sum is at least 359.99999999.
double leftNormalAngleDeg(Point2D from, Point2D to);
// vectorAngleDeg + 90, minus 360 when the sum is at least 360.
double leftNormalAngle360(Point2D from, Point2D to);

// Where a point lies against a ring or polygon.
enum class PointLocation : int { kOutside = -1, kOnBoundary = 0, kInside = 1 };

// Region of a vertex seen from a point, one bit per compass direction
// within the tolerance, so that the regions of an edge's two ends combine
// into one mask.
inline constexpr int kRegionEast = 1;
inline constexpr int kRegionNorthEast = 2;
inline constexpr int kRegionNorth = 4;
inline constexpr int kRegionNorthWest = 8;
inline constexpr int kRegionWest = 16;
inline constexpr int kRegionSouthWest = 32;
inline constexpr int kRegionSouth = 64;
inline constexpr int kRegionSouthEast = 128;

// The region bit of vertex v seen from p.
int pointRegionCode(const Point3D& v, const Point2D& p);

// What one edge prev-v contributes to the ray test from p towards -x.
enum class RayStep { kNone, kCrossing, kHalfCrossing, kOnBoundary };
RayStep rayCrossingStep(const Point3D& prev, const Point3D& v, const Point2D& p);
// The answer from the counts of crossings and half crossings.
inline PointLocation rayTestResult(int crossings, int halves) {
    return ((crossings & 1) != (halves & 1)) ? PointLocation::kInside : PointLocation::kOutside;
}

// The running count of one ray test: add every edge's step; an edge through
// the point ends the test on the boundary.
struct RayTally {
    int crossings = 0;
    int halves = 0;
    bool onBoundary = false;
    // False once an edge runs through the point (the test may stop).
    bool add(RayStep step) {
        if (step == RayStep::kOnBoundary) onBoundary = true;
        crossings += step == RayStep::kCrossing;
        halves += step == RayStep::kHalfCrossing;
        return !onBoundary;
    }
    PointLocation result() const {
        return onBoundary ? PointLocation::kOnBoundary : rayTestResult(crossings, halves);
    }
};

// The ray test towards -x over an open ring of n points (the predecessor of
// point 0 is point n - 1). No minimum count is applied here; no points is
// outside.
PointLocation rayTestOpenRing(Point2D p, const Point3D* points, int n);

// -1 outside, 0 on the boundary, 1 inside, for a closed polygon of count
// points (the last repeats the first) held in a Handle of Point3D. A count
// below 3, a null Handle or a Handle too small for count points gives -1.
int classifyPointInPolygon(Point2D p, Handle polygon, int count);
// classifyPointInPolygon + 1: 0 outside, 1 on the boundary, 2 inside.
int pointInPolygon(Point2D p, Handle polygon, int count);
int pointInPolygonXY(double x, double y, Handle polygon, int count);

// True when p lies on segment S-E within the tolerance, ends included.
bool pointOnSegment(Point2D p, Point3D s, Point3D e);
// False when p coincides with S or E, else pointOnSegment.
bool pointInsideSegment(Point2D p, Point3D s, Point3D e);

// Index j of the first edge (point j to point j + 1) of a closed polygon on
// which both a and b lie, or -1.
int findEdgeThroughPoints(const Point2D& a, const Point2D& b, Handle polygon, int count);

// True when the plane distance of the two points is below 1e-8.
bool pointsCoincide(Point3D a, Point3D b);

// Unit normal (P3 - P2) x (P1 - P2); a zero vector for collinear points.
// Returns the out record.
Point3D& planeNormal(Point3D& out, Point3D p1, Point3D p2, Point3D p3);

// Index of the leftmost point (the lowest among equal x); 0 for no points.
int lowestPointIndex(const Point3D* points, int count);

// Rewrites repeated points in place: a point equal (x, y, z within 1e-8) to
// the one before it is overwritten by the next point (by point 0 at the
// end). The count does not change.
void skipRepeatedPoints(Point3D* points, int count);

// Rewrites a closed polygon in place so that it starts at its leftmost
// vertex (the lowest among equal x) and runs counterclockwise. A count below
// 3 or a Handle too small for count points is left alone.
void normalizePointPolygon(Handle polygon, int count);

// Fills the arc item (centre, radius, start and end angle in degrees) of the
// arc-polyline piece that ends at 'here'. The vertices are working copies.
void arcItemFromArcVertex(ArcVertex previous, ArcVertex here, CircleItem& arc);

// True when both strings have the same length and agree character by
// character after conversion to lower case. Null strings equal only each
// other.
bool stringsEqualNoCase(const char* a, const char* b);

// Value at x of a symmetric flat-topped profile. The profile record holds
// eight doubles; the last five are the top value, the centre, the half-width
// of the top, the slope and the offset.
double flatTopProfileValue(const double* profile, double x);
