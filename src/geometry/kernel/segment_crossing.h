#pragma once
// The crossing of two segments as the polygon graph places it, with the
// nearness rules it shares: whoever computes a crossing that the graph
// would also compute gets the same point, to the last bit.

#include <algorithm>
#include <cmath>

#include "geometry/kernel/geometry_utilities.h"

namespace polygon_graph_detail {

// Two points less than the tolerance apart along each axis: one vertex.
inline bool coincide(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

// V lies within the range A..B widened by the tolerance (strict).
inline bool inWidened(double v, double a, double b) {
    return v > std::min(a, b) - kTolerance && v < std::max(a, b) + kTolerance;
}

// Crossing of segments A-B and P-Q from the orientation determinant, so
// that nearly parallel segments that do cross still give their crossing
// (the answer is false only when the determinant vanishes against the
// segments' lengths). The point is taken along the shorter segment,
// relative to its start, which keeps the rounding error small at large
// coordinates. The box rules and the elevation are those of edgeCrossing.
inline bool segmentCrossing(const Point3D& a, const Point3D& b, const Point3D& p, const Point3D& q,
                            Point3D& x) {
    const double d1x = b.x - a.x, d1y = b.y - a.y;
    const double d2x = q.x - p.x, d2y = q.y - p.y;
    const double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
    const double den = d1x * d2y - d1y * d2x;
    if (!(std::fabs(den) > 1e-13 * l1 * l2)) return false;
    const double wx = p.x - a.x, wy = p.y - a.y;
    // Both ends of one segment on one side of the other's line, farther
    // than the tolerance: no crossing, however the rounded lines meet.
    auto apart = [](double s1, double s2) {
        return (s1 > kTolerance && s2 > kTolerance) || (s1 < -kTolerance && s2 < -kTolerance);
    };
    const double sp = (d1x * wy - d1y * wx) / l1;
    const double sq = (d1x * (q.y - a.y) - d1y * (q.x - a.x)) / l1;
    const double sa = (d2x * (a.y - p.y) - d2y * (a.x - p.x)) / l2;
    const double sb = (d2x * (b.y - p.y) - d2y * (b.x - p.x)) / l2;
    if (apart(sp, sq) || apart(sa, sb)) return false;
    const double t = (wx * d2y - wy * d2x) / den;
    const double u = (wx * d1y - wy * d1x) / den;
    double ix, iy;
    if (l1 <= l2) {
        ix = a.x + t * d1x;
        iy = a.y + t * d1y;
    } else {
        ix = p.x + u * d2x;
        iy = p.y + u * d2y;
    }
    if (!(inWidened(ix, a.x, b.x) && inWidened(iy, a.y, b.y) && inWidened(ix, p.x, q.x) &&
          inWidened(iy, p.y, q.y)))
        return false;
    x = Point3D{ix, iy, a.z + (b.z - a.z) * std::clamp(t, 0.0, 1.0)};
    const Point3D* ends[4] = {&a, &b, &p, &q};
    for (const Point3D* e : ends)
        if (coincide(x, *e)) x = *e;
    return true;
}

}  // namespace polygon_graph_detail
