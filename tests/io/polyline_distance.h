// Plan distances from a point to polylines, for the tests that judge
// exported or traced contours against a reference.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/value_records.h"

using Polyline = std::vector<Point2D>;

inline double distanceToSegment(const Point2D& p, const Point2D& a, const Point2D& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The distance to the nearest segment of any of the lines (1e300 when none).
inline double distanceToLines(const Point2D& p, const std::vector<Polyline>& lines) {
    double best = 1e300;
    for (const Polyline& l : lines)
        for (std::size_t i = 1; i < l.size(); ++i) best = std::min(best, distanceToSegment(p, l[i - 1], l[i]));
    return best;
}
