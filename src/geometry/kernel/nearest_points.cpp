/*
 * Finds the nearest point on a circle, a segment, an arc or a curve piece, and computes a curve's
 * derivative. In the nearest-point routines, point carries the query in and the answer out, and
 * the distance between them is returned. The curve search runs the segment routine on successive
 * chords, so its result lies on a chord. Arc angles are in radians.
 */
#include "geometry/kernel/nearest_points.h"
#include "platform/periodic.h"

#include <cmath>

namespace {

double dist(double ax, double ay, double bx, double by) {
    const double dx = ax - bx;
    const double dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

double safeAngleRad(double dy, double dx) {
    if (std::fabs(dy) <= 1e-8 && std::fabs(dx) <= 1e-8) return 0.0;
    return std::atan2(dy, dx);
}

}  // namespace

double nearestPointOnCircle(double cx, double cy, double radius, Point2D& point) {
    const double px = point.x;
    const double py = point.y;
    // Near the centre the direction is undefined, so +x is chosen; this also keeps the later
    // division by d away from zero.
    if (std::fabs(px - cx) + std::fabs(py - cy) < 1e-5) {
        point.x += radius;
        return radius;
    }
    if (radius < 1e-5) {
        point = Point2D{cx, cy};
        return dist(px, py, cx, cy);
    }
    const double d = dist(px, py, cx, cy);
    point = Point2D{cx + (px - cx) * radius / d, cy + (py - cy) * radius / d};
    return std::fabs(d - radius);
}

double nearestPointOnSegment(double x1, double y1, double x2, double y2, Point2D& point) {
    const double px = point.x;
    const double py = point.y;
    if (std::fabs(x1 - x2) + std::fabs(y1 - y2) < 1e-5) {
        point = Point2D{(x1 + x2) / 2.0, (y1 + y2) / 2.0};
        return dist(px, py, point.x, point.y);
    }
    const double length = dist(x1, y1, x2, y2);
    const double ux = (x2 - x1) / length;
    const double uy = (y2 - y1) / length;
    // s is the distance along the segment to the foot of the perpendicular. From (0,0) to (10,0),
    // the query (4,3) gives s = 4, point (4,0) and distance 3.
    const double s = (px - x1) * ux + (py - y1) * uy;
    if (!(s > 0.0)) {
        point = Point2D{x1, y1};
    } else if (s < length) {
        point = Point2D{x1 + ux * s, y1 + uy * s};
    } else {
        point = Point2D{x2, y2};
    }
    return dist(px, py, point.x, point.y);
}

double nearestPointOnArc(double cx, double cy, double radius, double startAngle, double endAngle,
                         Point2D& point) {
    const double px = point.x;
    const double py = point.y;
    if (std::fabs(px - cx) + std::fabs(py - cy) <= 1e-8) {
        // Every arc point is equally near from the centre, so the middle of the arc is taken.
        const double mid = (startAngle + endAngle) / 2.0;
        point = Point2D{cx + radius * std::cos(mid), cy + radius * std::sin(mid)};
        return radius;
    }
    if (radius <= 1e-8) {
        point = Point2D{cx, cy};
        return dist(px, py, cx, cy);
    }
    double a = safeAngleRad(py - cy, px - cx);
    if (std::isfinite(startAngle) && std::isfinite(a)) {
        // The test against endAngle needs a on the same turn as startAngle: for an arc from 3 to
        // 4, direction 3.5 leaves atan2 as about -2.783.
        if (a > startAngle + 1e-8 || a < startAngle - 1e-8) wrapIntoPeriod(a, startAngle - 1e-8, 2.0 * M_PI);
    }
    const double d = dist(px, py, cx, cy);
    if (a <= endAngle + 1e-8) {
        point = Point2D{cx + (px - cx) * radius / d, cy + (py - cy) * radius / d};
        return std::fabs(d - radius);
    }
    const Point2D s{cx + radius * std::cos(startAngle), cy + radius * std::sin(startAngle)};
    const Point2D e{cx + radius * std::cos(endAngle), cy + radius * std::sin(endAngle)};
    const double ds = dist(px, py, s.x, s.y);
    const double de = dist(px, py, e.x, e.y);
    // In the gap outside the arc the nearer end wins; a tie goes to the end point.
    if (ds < de - 1e-8) {
        point = s;
        return ds;
    }
    point = e;
    return de;
}

double nearestPointOnCurveNode(const CurveNode& node, Point2D& point, double step, double t0, double t1,
                               NearestChord& chord) {
    const Point2D p = point;
    Point2D previous = node.pointAt(t0);
    Point2D best = previous;
    double bestDist = dist(p.x, p.y, previous.x, previous.y);
    if (!(step > 0.0) || !std::isfinite(step)) step = 1.0;
    // Never more samples than a million: a tiny step would otherwise stall.
    if (step < 1e-6) step = 1e-6;
    // Samples fall on multiples of step after t0: with step 0.25, t0 = 0.3 and t1 = 0.9 they are
    // 0.5, 0.75 and 0.9.
    double t = (std::trunc(t0 / step) + 1.0) * step;
    if (!std::isfinite(t)) t = t1;
    // The slack above 1 admits a sum that rounding has pushed slightly past the end.
    while (t < 1.0001) {
        bool last = false;
        if (t >= t1) {
            t = t1;
            last = true;
        }
        const Point2D q = node.pointAt(t);
        Point2D candidate = p;
        const double d = nearestPointOnSegment(previous.x, previous.y, q.x, q.y, candidate);
        // If no chord comes nearer than the point at t0, chord keeps the caller's value.
        if (d < bestDist) {
            bestDist = d;
            best = candidate;
            chord = NearestChord{previous, q};
        }
        previous = q;
        // Without this stop, t could be set back to t1 endlessly when t1 lies well below 1.
        if (last) break;
        t += step;
    }
    point = best;
    return bestDist;
}

// Differentiates the cubic a3 * t^3 + a2 * t^2 + startTangent * t + start, whose slopes at 0 and 1
// are the two tangents. With dx = 10 and zero tangents, a3x = -20 and a2x = 30, so t = 0.5 gives
// 15.
Point2D curveNodeDerivative(const CurveNode& node, double t) {
    const double dx = node.end.x - node.start.x;
    const double dy = node.end.y - node.start.y;
    const double a3x = node.startTangent.x + node.endTangent.x - 2.0 * dx;
    const double a3y = node.startTangent.y + node.endTangent.y - 2.0 * dy;
    const double a2x = dx - node.startTangent.x - a3x;
    const double a2y = dy - node.startTangent.y - a3y;
    return Point2D{(3.0 * a3x * t + 2.0 * a2x) * t + node.startTangent.x,
                   (3.0 * a3y * t + 2.0 * a2y) * t + node.startTangent.y};
}
