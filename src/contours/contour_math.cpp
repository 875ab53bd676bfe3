/*
 * Geometry for contour pieces, which are cubics given by two end points and two end tangents, and
 * for the straight segments that cross them. Intersecting a curve with a segment reduces to the
 * roots of one cubic polynomial, which cubicRoots finds by bisection and then quadraticRoots.
 * segmentParameter then rejects points outside the segment. Both intersection functions leave out
 * the start of the segment and order their hits along the piece or chord. The box functions serve
 * as a cheap test for what cannot meet. Nothing here keeps state between calls.
 */
#include "contours/contour_math.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTol = 1e-8;
constexpr double kRootMerge = 8e-12;  // cubic roots closer than this are one
constexpr double kQuadMerge = 8e-6;   // quadratic roots closer than this are one
// Fifty halvings shrink the bracket by about 1e15, close to what a double can resolve, and bound
// the loop when the tolerance is out of reach.
constexpr int kBisectionSteps = 50;
// Bracket steps of 10 from 1: past 10^308 the search has overflowed.
constexpr int kMaxBracketSteps = 310;

bool allFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

double cross(Point2D a, Point2D b) { return a.x * b.y - a.y * b.x; }
Point2D sub(Point2D a, Point2D b) { return Point2D{a.x - b.x, a.y - b.y}; }
double dot(Point2D a, Point2D b) { return a.x * b.x + a.y * b.y; }

// The power-basis coefficients of a piece: P(s) = P0 + T0 s + B s^2 + C s^3.
struct HermiteCoefficients {
    Point2D b, c;
};

// Follows from requiring P(1) = p1 and P'(1) = t1. In one coordinate, from 0 to 1 with both
// tangents 1, b is 3 - 2 - 1 = 0 and c is -2 + 2 = 0, which leaves the uniform line P(s) = s.
HermiteCoefficients coefficientsOf(Point2D p0, Point2D t0, Point2D p1, Point2D t1) {
    return HermiteCoefficients{Point2D{3.0 * (p1.x - p0.x) - 2.0 * t0.x - t1.x,
                                       3.0 * (p1.y - p0.y) - 2.0 * t0.y - t1.y},
                               Point2D{2.0 * (p0.x - p1.x) + t0.x + t1.x, 2.0 * (p0.y - p1.y) + t0.y + t1.y}};
}

// Searches outward by powers of ten for a point where the rising cubic has
// the wanted sign; false when none is found before the numbers overflow.
template <class F>
bool findBracket(F f, double start, bool wantPositive, double& out) {
    // The steps keep the sign of start, so 1 searches to the right and -1 to the left; a start of
    // 0 would not move.
    double x = start;
    for (int i = 0; i < kMaxBracketSteps && std::isfinite(x); ++i, x *= 10.0) {
        const double v = f(x);
        if (wantPositive ? v > 0.0 : v < 0.0) {
            out = x;
            return true;
        }
    }
    return false;
}

}  // namespace

namespace contour_math {

// For a = 1, b = -3, c = 2 the discriminant is 1 and the roots come out as 2 and 1, so callers
// must not expect ascending order. Outputs beyond the returned count are left as they were.
int quadraticRoots(double a, double b, double c, double& r1, double& r2) {
    if (!allFinite({a, b, c})) return 0;
    const double m = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
    // Scales with the largest coefficient but does not drop below 8e-12, so small equations keep
    // an absolute tolerance.
    const double tol = std::max(m * 8e-12, 8e-12);
    if (m > 1e18) return 0;
    // A leading coefficient this small would blow up the division by 2a, so the equation is solved
    // as linear. If b vanishes as well there is no usable root, even when all three are zero.
    if (std::fabs(a) < tol) {
        if (std::fabs(b) < tol) return 0;
        r1 = -c / b;
        return 1;
    }
    const double disc = b * b - 4.0 * a * c;
    // A discriminant slightly below zero is taken as rounding of a double root; the next line then
    // uses 0 for its square root.
    if (disc < -tol) return 0;
    const double v = std::fabs(disc) > tol ? std::sqrt(disc) : 0.0;
    const double x1 = (v - b) / (2.0 * a);
    const double x2 = -(b + v) / (2.0 * a);
    if (std::fabs(x1 - x2) >= kQuadMerge) {
        r1 = x1;
        r2 = x2;
        return 2;
    }
    r1 = (x1 + x2) / 2.0;
    return 1;
}

// For coefficients 1, -6, 11, -6 the bracket is -1 to 10 and bisection settles on 1. Dividing that
// out leaves 1, -5, 6 with roots 3 and 2, so the result is 1, 3, 2: complete but unsorted.
int cubicRoots(double a3, double a2, double a1, double a0, double& r1, double& r2, double& r3) {
    if (!allFinite({a3, a2, a1, a0})) return 0;
    if (std::fabs(a3) < 1e-8) return quadraticRoots(a2, a1, a0, r1, r2);
    // Changing every sign keeps the roots and makes the cubic rise from left to right, which the
    // bracket search and the bisection rely on.
    if (a3 < 0.0) {
        a3 = -a3;
        a2 = -a2;
        a1 = -a1;
        a0 = -a0;
    }
    auto f = [&](double s) { return ((a3 * s + a2) * s + a1) * s + a0; };
    double hi = 0.0, lo = 0.0;
    if (!findBracket(f, 1.0, true, hi) || !findBracket(f, -1.0, false, lo)) return 0;

    const double mid0 = std::fabs((lo + hi) / 2.0);
    const double tol = mid0 < 1.0 ? 1e-16 : mid0 * 1e-16;
    double r = (lo + hi) / 2.0;
    for (int i = 0; i < kBisectionSteps && hi - lo > tol; ++i) {
        r = (lo + hi) / 2.0;
        const double v = f(r);
        if (v == 0.0) break;
        if (v > 0.0)
            hi = r;
        else
            lo = r;
    }

    // Synthetic division by (s - r): what remains is a3 s^2 + b s + (a1 + r b).
    const double b = a2 + r * a3;
    double q1 = 0.0, q2 = 0.0;
    const int n = quadraticRoots(a3, b, a1 + r * b, q1, q2);
    r1 = r;
    if (n == 0) return 1;
    if (n == 1) {
        // Bisection and the quadratic can find the same root with slightly different rounding;
        // such a pair is averaged and reported once.
        if (std::fabs(r - q1) >= kRootMerge) {
            r2 = q1;
            return 2;
        }
        r1 = (r + q1) / 2.0;
        return 1;
    }
    const bool near1 = std::fabs(r - q1) < kRootMerge;
    const bool near2 = std::fabs(r - q2) < kRootMerge;
    if (near1 && near2) {
        r1 = (r + q1 + q2) / 3.0;
        return 1;
    }
    if (near2) {
        r1 = (r + q2) / 2.0;
        r2 = q1;
        return 2;
    }
    if (near1) {
        r1 = (r + q1) / 2.0;
        r2 = q2;
        return 2;
    }
    r2 = q1;
    r3 = q2;
    return 3;
}

}  // namespace contour_math

// Expects p on the line through a and b, since it checks the box and then measures distance from
// a. On the segment from (0, 0) to (10, 0) the point (4, 0) gives 0.4 and (11, 0) gives -1. The
// box margin lets the result slightly exceed 1.
double segmentParameter(Point2D p, Point2D a, Point2D b) {
    if (p.x < std::min(a.x, b.x) - kTol || p.x > std::max(a.x, b.x) + kTol) return -1.0;
    if (p.y < std::min(a.y, b.y) - kTol || p.y > std::max(a.y, b.y) + kTol) return -1.0;
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // A segment without length has no parameter.
    if (len == 0.0) return -1.0;
    return std::hypot(p.x - a.x, p.y - a.y) / len;
}

Point2D cubicPointAt(const ContourPiece& piece, double s) {
    const HermiteCoefficients k = coefficientsOf(piece.start, piece.startTangent, piece.end, piece.endTangent);
    return Point2D{((k.c.x * s + k.b.x) * s + piece.startTangent.x) * s + piece.start.x,
                   ((k.c.y * s + k.b.y) * s + piece.startTangent.y) * s + piece.start.y};
}

// The derivative of the cubic, not scaled to unit length; it can be zero, for example at an end
// whose tangent is zero.
Point3D cubicDirectionAt(Point2D p0, Point2D t0, Point2D p1, Point2D t1, double s) {
    const HermiteCoefficients k = coefficientsOf(p0, t0, p1, t1);
    return Point3D{t0.x + 2.0 * k.b.x * s + 3.0 * k.c.x * s * s, t0.y + 2.0 * k.b.y * s + 3.0 * k.c.y * s * s,
                   0.0};
}

// Putting the cubic into the line equation gives a cubic in s. A curve that lies wholly on the
// line, or a segment without length, makes all coefficients zero and yields no hits.
int curveLineIntersections(Point2D a, Point2D b, const ContourPiece& piece, SegmentHit out[3]) {
    const HermiteCoefficients k = coefficientsOf(piece.start, piece.startTangent, piece.end, piece.endTangent);
    // Implicit line through a and b: n . (P - a) = 0.
    const Point2D n{-(b.y - a.y), b.x - a.x};
    double roots[3] = {0.0, 0.0, 0.0};
    const int count = contour_math::cubicRoots(dot(n, k.c), dot(n, k.b), dot(n, piece.startTangent),
                                               dot(n, sub(piece.start, a)), roots[0], roots[1], roots[2]);
    int hits = 0;
    for (int i = 0; i < count; ++i) {
        const double s = roots[i];
        // Leaves out the piece's start but takes its end, so a crossing at the joint of two pieces
        // is counted once, on the earlier one.
        if (!(s > kTol && s < 1.00000001)) continue;
        const Point2D p = cubicPointAt(piece, s);
        const double u = segmentParameter(p, a, b);
        if (!(u > kTol)) continue;
        out[hits++] = SegmentHit{p, s, u, std::fabs(p.x - b.x) < kTol && std::fabs(p.y - b.y) < kTol};
    }
    std::sort(out, out + hits,
              [](const SegmentHit& x, const SegmentHit& y) { return x.pieceParameter < y.pieceParameter; });
    return hits;
}

int chordSegmentIntersections(Point2D a, Point2D b, Point2D c, Point2D d, SegmentHit out[2]) {
    const Point2D ab = sub(b, a), cd = sub(d, c), ac = sub(c, a);
    const double det = cross(ab, cd);
    if (std::fabs(det) > kTol) {
        // For a (0, 0), b (10, 0), c (4, -2), d (4, 2) the determinant is 40 and u is 16 / 40 =
        // 0.4. The point is (4, 0), halfway along the chord.
        const double u = cross(ac, cd) / det;
        const Point2D p{a.x + u * ab.x, a.y + u * ab.y};
        const double onSegment = segmentParameter(p, a, b);
        const double onChord = segmentParameter(p, c, d);
        if (onSegment < kTol || onChord < kTol) return 0;
        out[0] = SegmentHit{p, onChord, onSegment, std::fabs(onSegment - 1.0) < kTol};
        return 1;
    }
    // Parallel: only collinear segments meet.
    if (std::fabs(cross(ac, ab)) >= kTol) return 0;
    // An end of either segment that lies on the other one, past its start.
    int hits = 0;
    const Point2D ends[4] = {a, b, c, d};
    for (int i = 0; i < 4 && hits < 2; ++i) {
        const Point2D p = ends[i];
        const bool segmentEnd = i < 2;
        const double onSegment = segmentEnd ? (i == 0 ? 0.0 : 1.0) : segmentParameter(p, a, b);
        const double onChord = segmentEnd ? segmentParameter(p, c, d) : (i == 2 ? 0.0 : 1.0);
        // The parameter on the other segment decides; it is -1 when the end lies outside that
        // segment.
        if ((segmentEnd ? onChord : onSegment) <= kTol) continue;
        bool seen = false;
        for (int i = 0; i < hits; ++i) seen = seen || std::fabs(out[i].pieceParameter - onChord) < kTol;
        if (!seen) out[hits++] = SegmentHit{p, onChord, onSegment, onSegment >= 0.99999999};
    }
    // Puts the hits in ascending order along the chord. With a 0, b 4, c 2 and d 6 on one axis, b
    // is found first at 0.5 and c second at 0, so they change places.
    if (hits == 2 && out[1].pieceParameter < out[0].pieceParameter) std::swap(out[0], out[1]);
    return hits;
}

// The cubic's Bezier control points lie a third of the way along each tangent, so a box around the
// full tangents contains them and therefore the curve. It may be larger than the curve needs.
void pieceBox(const ContourPiece& piece, double box[4]) {
    const Point2D pts[4] = {piece.start,
                            Point2D{piece.start.x + piece.startTangent.x, piece.start.y + piece.startTangent.y},
                            Point2D{piece.end.x - piece.endTangent.x, piece.end.y - piece.endTangent.y},
                            piece.end};
    box[0] = box[1] = 1e101;
    box[2] = box[3] = -1e101;
    for (const Point2D& p : pts) {
        box[0] = std::min(box[0], p.x);
        box[1] = std::min(box[1], p.y);
        box[2] = std::max(box[2], p.x);
        box[3] = std::max(box[3], p.y);
    }
}

// A null or empty outline leaves the box inverted, and boxesOverlap then finds no overlap with any
// box of ordinary coordinates.
void outlineBox(const Point3D* points, int count, double box[4]) {
    box[0] = box[1] = 1e101;
    box[2] = box[3] = -1e101;
    for (int i = 0; points && i < count; ++i) {
        box[0] = std::min(box[0], points[i].x);
        box[1] = std::min(box[1], points[i].y);
        box[2] = std::max(box[2], points[i].x);
        box[3] = std::max(box[3], points[i].y);
    }
}

// Boxes that merely touch count as overlapping, so contact along an edge is not lost.
bool boxesOverlap(const double a[4], const double b[4]) {
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}
