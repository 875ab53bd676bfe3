/*
 * Builds a cubic height profile for a terrain edge from its end heights and normals, and blends
 * such profiles into a smooth height inside a triangle. For an inner point, a ray from each vertex
 * through the point meets the opposite edge, whose profile gives the height there. A second cubic
 * along that ray gives one height estimate, and the three estimates are averaged by weight. The
 * edge curves must be set up before the triangle function is called.
 */
#include "geometry/edge_profiles.h"

#include <cmath>

#include "geometry/geometry_utilities.h"

namespace {

// Slope of the surface with the given normal along the unit direction
// (ex, ey). A normal lying in the plane (z = 0) has no finite slope; it is
// taken as level so that no infinity enters the heights.
double slopeAlong(const Point3D& n, double ex, double ey) {
    if (n.z == 0.0 || !std::isfinite(n.z)) return 0.0;
    // For the normal (-0.6, 0, 0.8) and direction (1, 0) the slope is 0.6 / 0.8 = 0.75, rising
    // along x.
    return -(n.x / n.z) * ex - (n.y / n.z) * ey;
}

double planeDist(double ax, double ay, double bx, double by) {
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// Compares plan position only; heights may differ.
bool samePlanePoint(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

}  // namespace

void EdgeHeightCurve::setup(const ProfileVertex& first, const ProfileVertex& second) {
    compute(first.point, second.point, first.normal, second.normal);
}

void EdgeHeightCurve::compute(const Point3D& a, const Point3D& b, const Point3D& normalA,
                              const Point3D& normalB) {
    const double len = planeDist(a.x, a.y, b.x, b.y);
    // NaN passes the first comparison, so the finite test catches it. Length 1 with zero
    // coefficients makes heightAt return 0 until the profile is raised.
    if (len < kTolerance || !std::isfinite(len)) {
        *this = EdgeHeightCurve{};
        length = 1.0;
        return;
    }
    length = len;
    const double dx = (b.x - a.x) / len;
    const double dy = (b.y - a.y) / len;
    startSlope = slopeAlong(normalA, dx, dy);
    endSlope = slopeAlong(normalB, dx, dy);
    // Heights are divided by the length so that u runs from 0 to 1 while slopes enter the
    // coefficients unscaled.
    c0 = a.z / len;
    c1 = startSlope;
    // c2 and c3 make the cubic meet the second height and slope at u = 1. With heights 10 and 12,
    // length 10 and level ends, delta is -0.2, c0 1, c2 0.6 and c3 -0.4; at u = 1 this gives 10 *
    // 1.2 = 12.
    const double delta = (a.z - b.z) / len;
    c2 = -3.0 * delta - 2.0 * startSlope - endSlope;
    c3 = 2.0 * delta + startSlope + endSlope;
    // Half the second derivative in u is c2 + 3 c3 u, which is linear, so its largest size on the
    // edge is at one of the ends.
    curvatureBound = std::fmax(std::fabs(c2), std::fabs(c2 + 3.0 * c3));
}

void EdgeHeightCurve::set(const double values[7]) {
    startSlope = values[0];
    endSlope = values[1];
    c0 = values[2];
    c1 = values[3];
    c2 = values[4];
    c3 = values[5];
    length = values[6];
    // The bound is not among the seven values and has to be derived again, since the triangle
    // blend weighs by it.
    curvatureBound = std::fmax(std::fabs(c2), std::fabs(c2 + 3.0 * c3));
}

void EdgeHeightCurve::get(double values[7]) const {
    values[0] = startSlope;
    values[1] = endSlope;
    values[2] = c0;
    values[3] = c1;
    values[4] = c2;
    values[5] = c3;
    values[6] = length;
}

void EdgeHeightCurve::raise(double dz) {
    // heightAt multiplies by the length, so the shift is divided by it first; slopes and curvature
    // stay as they are.
    if (length != 0.0) c0 += dz / length;
}

// The distance is not clamped, so values outside 0 to length extrapolate the cubic.
double EdgeHeightCurve::heightAt(double s) const {
    if (length == 0.0) return 0.0;
    const double u = s / length;
    return length * (((c3 * u + c2) * u + c1) * u + c0);
}

double triangleSurfaceHeight(double x, double y, const ProfileVertex& v0, const ProfileEdge& e0,
                             const ProfileVertex& v1, const ProfileEdge& e1, const ProfileVertex& v2,
                             const ProfileEdge& e2) {
    const ProfileVertex* v[3] = {&v0, &v1, &v2};
    const ProfileEdge* e[3] = {&e0, &e1, &e2};
    for (int i = 0; i < 3; ++i)
        if (!e[i]->curve) return 0.0;
    // -1 means not yet chosen; a curvature bound is an absolute value and cannot be mistaken for
    // it.
    double k[3] = {-1.0, -1.0, -1.0};
    const int flagged = (v0.flagBit4 ? 1 : 0) + (v1.flagBit4 ? 1 : 0) + (v2.flagBit4 ? 1 : 0);
    // With exactly one flagged vertex, its zero factor removes the other two weights, so the
    // height comes from that vertex's ray alone, unless the sum is zero and equal shares apply.
    if (flagged == 1) {
        for (int i = 0; i < 3; ++i)
            if (v[i]->flagBit4) k[i] = 0.0;
    }
    // Must precede the rays: a point on a vertex gives no direction for the line from that vertex.
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(v[i]->point.x - x) < kTolerance && std::fabs(v[i]->point.y - y) < kTolerance)
            return v[i]->point.z;
    }
    double d[3];
    double h[3];
    const Point2D p{x, y};
    for (int i = 0; i < 3; ++i) {
        const ProfileVertex& vi = *v[i];
        const ProfileEdge& ei = *e[i];
        const EdgeHeightCurve& ci = *ei.curve;
        if (k[i] == -1.0) k[i] = ci.curvatureBound;
        Point2D q;
        if (!lineIntersection(toPoint2D(vi.point), p, toPoint2D(ei.start), toPoint2D(ei.end), q)) return 0.0;
        d[i] = planeDist(q.x, q.y, p.x, p.y);
        const double s = planeDist(q.x, q.y, ei.start.x, ei.start.y);
        const double zq = ci.heightAt(s);
        // Slopes at the two ends of the opposite edge, across from the vertex,
        // taken from the two other edges of the triangle.
        auto crossSlope = [&](const Point3D& end) {
            const ProfileEdge* starting = nullptr;
            const ProfileEdge* ending = nullptr;
            for (int step = 1; step <= 2; ++step) {
                const ProfileEdge* other = e[(i + step) % 3];
                if (!starting && samePlanePoint(other->start, end)) starting = other;
                if (!ending && samePlanePoint(other->end, end)) ending = other;
            }
            // An edge starting at this corner runs away from it, so its slope is negated; one
            // ending there already runs toward it. Both then describe travel from the vertex
            // toward the opposite edge.
            if (starting) return -starting->curve->startSlope;
            if (ending) return ending->curve->endSlope;
            return 0.0;
        };
        const double a = crossSlope(ei.start);
        const double b = crossSlope(ei.end);
        const double edgeLength = ci.length != 0.0 ? ci.length : 1.0;
        // Linear between the corner slopes: a at s = 0 and b at the full edge length.
        const double mq = (a - b) * (1.0 - s / edgeLength) + b;
        const double len = planeDist(q.x, q.y, vi.point.x, vi.point.y);
        double ex = 0.0, ey = 0.0;
        if (len > 1e-8) {
            ex = (q.x - vi.point.x) / len;
            ey = (q.y - vi.point.y) / len;
        }
        const double mv = slopeAlong(vi.normal, ex, ey);
        if (len <= 1e-8) {
            h[i] = vi.point.z;
            continue;
        }
        // The same cubic as in EdgeHeightCurve::compute, from the vertex (height, mv) to the edge
        // point (zq, mq).
        const double delta = (vi.point.z - zq) / len;
        const double c0 = vi.point.z / len;
        const double c1 = mv;
        const double c2 = -3.0 * delta - 2.0 * mv - mq;
        const double c3 = 2.0 * delta + mv + mq;
        // Fraction of the way from vertex to edge: with len 10 and the point 4 short of the edge,
        // t is 0.6.
        const double t = (len - d[i]) / len;
        h[i] = len * (((c3 * t + c2) * t + c1) * t + c0);
    }
    // Each weight grows with the square of the distance to the opposite edge, so a vertex's
    // estimate drops out on that edge. Distances 1, 2, 2 with equal bounds give shares 1/9, 4/9,
    // 4/9.
    double w[3] = {d[0] * d[0] * k[1] * k[2], d[1] * d[1] * k[2] * k[0], d[2] * d[2] * k[0] * k[1]};
    const double sum = w[0] + w[1] + w[2];
    // Two edges with zero curvature bound are enough to make every product zero; equal shares then
    // avoid dividing by zero.
    if (sum == 0.0) {
        w[0] = w[1] = w[2] = 0.3333333333;
    } else {
        for (double& wi : w) wi /= sum;
    }
    return w[0] * h[0] + w[1] * h[1] + w[2] * h[2];
}
