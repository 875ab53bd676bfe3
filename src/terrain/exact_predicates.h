#pragma once
// Exact plan predicates of the terrain network. Each first evaluates the
// determinant in doubles with a static error bound and, only when the sign is
// not certain, again in exact expansion arithmetic, so the answer is the sign
// of the exact determinant of the given doubles.

#include <cmath>

#include "platform/value_records.h"

enum class Orientation { Clockwise = -1, Collinear = 0, CounterClockwise = 1 };

// Sign of (b - a) x (c - a): CounterClockwise when a, b, c turn left.
// The filtered part is inline: it settles all but nearly collinear triples.
inline Orientation orient2d(double ax, double ay, double bx, double by, double cx, double cy);

// The exact evaluation behind orient2d.
Orientation orient2dExact(double ax, double ay, double bx, double by, double cx, double cy);

// orient2d of a, b, c given also the offsets u = a - c and v = b - c, as
// orient2d works them out: a walk around one point c keeps its corners'
// offsets and so subtracts each corner once rather than in every test.
inline Orientation orient2dOffsets(double ux, double uy, double vx, double vy, double ax, double ay, double bx,
                                   double by, double cx, double cy) {
    constexpr double kEpsilon = 1.1102230246251565e-16;  // 2^-53
    constexpr double kBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
    const double left = ux * vy;
    const double right = uy * vx;
    const double det = left - right;
    const double detsum = std::fabs(left) + std::fabs(right);
    // Terms of opposite signs (or a zero term) give |det| = detsum, whose
    // sign is exact; so do terms far enough apart.
    if (std::fabs(det) >= kBound * detsum)
        return det > 0.0 ? Orientation::CounterClockwise
                         : (det < 0.0 ? Orientation::Clockwise : Orientation::Collinear);
    return orient2dExact(ax, ay, bx, by, cx, cy);
}

inline Orientation orient2d(double ax, double ay, double bx, double by, double cx, double cy) {
    return orient2dOffsets(ax - cx, ay - cy, bx - cx, by - cy, ax, ay, bx, by, cx, cy);
}

// Sign of the in-circle determinant of a, b, c, d: positive when d lies inside
// the circle through the counterclockwise triangle a, b, c; 0 when the four
// points are cocircular.
int inCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

// Whether d lies inside the circle of the counterclockwise triangle a, b, c,
// with four cocircular points settled by a symbolic perturbation: of the four
// points, the one greatest in (x, y) order counts as lying outside the circle
// of the other three. The result never ties, so the Delaunay triangulation it
// defines is unique whatever the insertion order.
inline bool inCirclePerturbed(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d);

// The exact evaluation behind inCirclePerturbed.
bool inCirclePerturbedExact(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d);

inline bool inCirclePerturbed(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d) {
    constexpr double kEpsilon = 1.1102230246251565e-16;  // 2^-53
    constexpr double kBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;
    const double adx = a.x - d.x, ady = a.y - d.y;
    const double bdx = b.x - d.x, bdy = b.y - d.y;
    const double cdx = c.x - d.x, cdy = c.y - d.y;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    auto abs = [](double v) { return v < 0.0 ? -v : v; };
    const double permanent = (abs(bdxcdy) + abs(cdxbdy)) * alift + (abs(cdxady) + abs(adxcdy)) * blift +
                             (abs(adxbdy) + abs(bdxady)) * clift;
    const double bound = kBound * permanent;
    if (det > bound) return true;
    if (-det > bound) return false;
    return inCirclePerturbedExact(a, b, c, d);
}
