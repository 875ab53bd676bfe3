/*
 * Computes the circle, and where needed the end point, of a bend that leaves a node tangent to a
 * given direction. The two functions at the end refuse non-finite input and unknown modes, then
 * hand over to one of four constructions: through a point or to an angle, each with a free or a
 * given radius. The constructions intersect lines or circles in plan and hold no state between
 * calls. Results go into locals first and reach the reference parameters after the last check, so
 * a failed call leaves the caller's values intact.
 */
#include "tools/centerline_bends.h"

#include <cmath>

#include "records/item_records.h"
#include "geometry/kernel/construction.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/nearest_points.h"

namespace {

constexpr int kFreeRadius = 2;
constexpr int kGivenRadius = 3;
constexpr double kTwoPi = 6.28318530718;
// The end direction is brought below a full turn from just above it.
constexpr double kFullTurnLimit = 6.28318531718;
constexpr double kQuarterTurn = 1.570796326795;

Point2D minus(Point2D a, Point2D b) { return {a.x - b.x, a.y - b.y}; }
Point2D plus(Point2D a, Point2D b) { return {a.x + b.x, a.y + b.y}; }
Point2D scaled(Point2D a, double f) { return {a.x * f, a.y * f}; }
double cross(Point2D a, Point2D b) { return a.x * b.y - a.y * b.x; }
double length(Point2D a) { return std::hypot(a.x, a.y); }

bool samePoint(Point2D a, Point2D b) {
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance;
}

// The unit vector, or zero for a vector not longer than 1e-8.
Point2D unitOrZero(Point2D v) {
    const double l = length(v);
    return l > kTolerance ? scaled(v, 1.0 / l) : Point2D{};
}

bool finite(Point2D p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Where the bend of radius r about c ends when P lies outside the circle:
// the touching point of a tangent from P whose run from the touching point
// to P goes on in the turning sense of the bend (side +1 counter-clockwise,
// -1 clockwise).
bool touchingPoint(Point2D c, double r, Point2D p, double side, Point2D& out) {
    const double d = length(minus(p, c));
    // On the circle the tangent touches at P itself.
    if (std::fabs(d - r) <= kTolerance) {
        out = p;
        return true;
    }
    CircleItem bend;
    bend.centre = {c.x, c.y, 0.0};
    bend.radius = r;
    CircleItem reach;
    reach.centre = {p.x, p.y, 0.0};
    // The tangent length by Pythagoras, so the circle of this radius about P cuts the bend at both
    // touching points. With r = 3 and d = 5 it is 4.
    reach.radius = std::sqrt(std::fabs(d * d - r * r));
    Point2D t[2];
    const int n = intersectCircles(&bend, &reach, &t[0], &t[1]);
    if (n == 0) return false;
    out = t[0];
    // For c = (0,0), r = 3, P = (5,0) the candidates are (1.8, 2.4) and (1.8, -2.4); side +1 takes
    // the second, where counter-clockwise travel heads towards P.
    if (n == 2 && cross(minus(t[0], c), minus(p, c)) * side < -kTolerance) out = t[1];
    return true;
}

// The centre lies on the normal at S, which makes the bend tangent to D, and on the perpendicular
// bisector of S P, which makes it equally far from both. S = (0,0), D = (1,0), P = (2,2) give
// centre (0,2) and radius 2.
bool bendThroughPointFree(Point2D s, Point2D d, Point2D p, Point2D& centre, double& radius) {
    const Point2D v = minus(p, s);
    if (std::fabs(cross(v, d)) < kTolerance) return false;
    const Point2D normal{-d.y, d.x};
    const Point2D mid = scaled(plus(s, p), 0.5);
    const Point2D bisector{-v.y, v.x};
    Point2D c;
    if (!lineIntersection(s, plus(s, normal), mid, plus(mid, bisector), c)) return false;
    const double r = length(minus(s, c));
    if (!finite(c) || !std::isfinite(r)) return false;
    centre = c;
    radius = r;
    return true;
}

bool bendThroughPointGiven(Point2D s, Point2D d, Point2D& p, Point2D& centre, double r) {
    if (samePoint(p, s)) return false;
    const Point2D v = minus(p, s);
    const Point2D unit = unitOrZero(d);
    const Point2D normal{-unit.y, unit.x};
    // A point straight ahead or straight behind counts as left, so a side is chosen for it too.
    const bool left = cross(d, v) >= -kTolerance;
    const double side = left ? 1.0 : -1.0;
    const Point2D c = plus(s, scaled(normal, side * r));
    Point2D end;
    if (length(minus(p, c)) >= r - kTolerance) {
        if (!touchingPoint(c, r, p, side, end)) end = s;
    } else {
        end = p;
        nearestPointOnCircle(c.x, c.y, r, end);
    }
    if (!finite(end)) return false;
    p = end;
    centre = c;
    return true;
}

bool bendToAngleGiven(double angle, Point2D& p, Point2D centre, double r) {
    const Point2D u{std::cos(angle), std::sin(angle)};
    const Point2D a = plus(centre, scaled(u, r));
    const Point2D b = minus(centre, scaled(u, r));
    // On a tie the point in the direction of the angle wins over the opposite one.
    const Point2D end = length(minus(p, a)) <= length(minus(p, b)) ? a : b;
    if (!finite(end)) return false;
    p = end;
    return true;
}

bool bendToAngleFree(Point2D s, Point2D d, double angle, Point2D p, Point2D& centre, double& radius) {
    if (samePoint(p, s)) return false;
    // The angle is that of the radius at the bend's end; the direction of travel there is
    // perpendicular to it.
    double e = angle + kQuarterTurn;
    if (e > kFullTurnLimit) e -= kTwoPi;
    const Point2D end{std::cos(e), std::sin(e)};
    const Point2D unit = unitOrZero(d);
    Point2D c;
    if (std::fabs(cross(end, unit)) < kTolerance) {
        c = scaled(plus(s, p), 0.5);
    } else {
        Point2D x;
        if (!lineIntersection(p, plus(p, end), s, plus(s, d), x)) return false;
        // X is where the two tangent lines cross, and a circle touching both has its centre on
        // their bisector. S = (0,0), D = (1,0), angle 0 and P = (3,5) give X = (3,0), centre (0,3)
        // and radius 3; the bend touches P's line at (3,3), not at P.
        const Point2D bisector = plus(unitOrZero(minus(x, p)), unitOrZero(minus(x, s)));
        const Point2D normal{-unit.y, unit.x};
        if (!lineIntersection(x, plus(x, bisector), s, plus(s, normal), c)) return false;
    }
    const double r = length(minus(c, s));
    if (!finite(c) || !std::isfinite(r)) return false;
    centre = c;
    radius = r;
    return true;
}

}  // namespace

bool bendThroughPoint(int mode, Point2D start, Point2D direction, Point2D& point, Point2D& centre,
                      double& radius) {
    if (!finite(start) || !finite(direction) || !finite(point)) return false;
    if (mode == kFreeRadius) return bendThroughPointFree(start, direction, point, centre, radius);
    if (mode != kGivenRadius) return false;
    // A radius this small has no bend (the tangent construction would divide
    // by it); a radius that is not a number has none either.
    if (!std::isfinite(radius) || !(radius > kTolerance)) return false;
    return bendThroughPointGiven(start, direction, point, centre, radius);
}

bool bendToAngle(int mode, Point2D start, Point2D direction, double angle, Point2D& point, Point2D& centre,
                 double& radius) {
    if (!finite(start) || !finite(direction) || !finite(point) || !std::isfinite(angle)) return false;
    if (mode == kFreeRadius) return bendToAngleFree(start, direction, angle, point, centre, radius);
    if (mode != kGivenRadius) return false;
    // Here the centre is an input, unlike in bendThroughPoint, so it has to be finite as well.
    if (!finite(centre) || !std::isfinite(radius) || !(radius > kTolerance)) return false;
    return bendToAngleGiven(angle, point, centre, radius);
}
