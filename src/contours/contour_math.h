// The numeric kernel of contour breaking: real roots of quadratics and
// cubics, and the intersections of a straight segment with a contour piece
// (a cubic Hermite span, or for contours that are not smooth its chord).
#pragma once

#include "records/contour_line.h"
#include "platform/value_records.h"

// The geometry kernel has a quadraticRoots of its own with other tolerances:
// the two root finders of contour breaking live in their own namespace.
namespace contour_math {

// Real roots of a s^2 + b s + c = 0 (tolerances scaled by the largest
// coefficient; roots closer than 8e-6 are merged into their mean).  Returns
// 0, 1 or 2.
int quadraticRoots(double a, double b, double c, double& r1, double& r2);

// Real roots of a3 s^3 + a2 s^2 + a1 s + a0 = 0: one root by bisection, the
// others from the deflated quadratic, roots closer than 8e-12 merged.
// Returns 1 to 3, or the quadratic's count when |a3| < 1e-8; 0 for
// coefficients that are not all finite.
int cubicRoots(double a3, double a2, double a1, double a0, double& r1, double& r2, double& r3);

}  // namespace contour_math

// |p - a| / |b - a| when p lies in the box of a and b (1e-8 slack), else -1.
double segmentParameter(Point2D p, Point2D a, Point2D b);

// The cubic Hermite point and direction of a piece at s.
Point2D cubicPointAt(const ContourPiece& piece, double s);
Point3D cubicDirectionAt(Point2D p0, Point2D t0, Point2D p1, Point2D t1, double s);

// One hit of a segment with a piece.
struct SegmentHit {
    Point2D point;
    double pieceParameter = 0.0;    // s on the piece (curve) or on the first segment (chord)
    double segmentParameter = 0.0;  // u on the cutting segment
    bool atSegmentEnd = false;      // the hit lies on the segment's end point b
};

// Hits of segment a-b with the smooth piece: roots with 1e-8 < s <
// 1.00000001 whose segment parameter exceeds 1e-8, sorted by s.  At most 3.
int curveLineIntersections(Point2D a, Point2D b, const ContourPiece& piece, SegmentHit out[3]);

// Hits of segment a-b with the chord c-d (straight pieces): one crossing, or
// up to two ends of collinear overlapping segments ordered by parameter.
// pieceParameter is the parameter on c-d.
int chordSegmentIntersections(Point2D a, Point2D b, Point2D c, Point2D d, SegmentHit out[2]);

// Plane boxes {min x, min y, max x, max y}: of a piece's four control points
// P0, P0 + T0, P1 - T1, P1; of the first count points of an outline.
void pieceBox(const ContourPiece& piece, double box[4]);
void outlineBox(const Point3D* points, int count, double box[4]);
bool boxesOverlap(const double a[4], const double b[4]);
