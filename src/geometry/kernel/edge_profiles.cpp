#include "geometry/kernel/edge_profiles.h"

#include <cmath>
#include <utility>
#include <limits>

#include "geometry/kernel/geometry_utilities.h"

namespace {

double planeDist(double ax, double ay, double bx, double by) {
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// max(|c2|, |c2 + 3 c3|), the larger curvature at the ends of a profile, as
// std::fmax gives it (a NaN gives way to the other value) but without the
// library call or a branch: a NaN in |c2| makes the other one NaN too, so
// only a NaN in the second needs to give way, and the comparison below does
// that.
double curvatureBoundOf(double c2, double c3) {
    const double atStart = std::fabs(c2), atEnd = std::fabs(c2 + 3.0 * c3);
    return atEnd > atStart ? atEnd : atStart;
}

// The vertices a side runs between: side i joins vertex i + 1 and vertex
// i + 2 (modulo 3).
constexpr int kNext[3] = {1, 2, 0};
constexpr int kLast[3] = {2, 0, 1};

bool samePlanePoint(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

}  // namespace

void EdgeHeightCurve::setup(const ProfileVertex& first, const ProfileVertex& second) {
    compute(first.point, second.point, first.normal, second.normal);
}

void EdgeHeightCurve::compute(const Point3D& a, const Point3D& b, const Point3D& normalA,
                              const Point3D& normalB) {
    const Point2D from = toPoint2D(a), to = toPoint2D(b);
    setHeights(setLength(from, to), from, to, a.z, b.z, NormalSlope::of(normalA), NormalSlope::of(normalB));
}

[[gnu::always_inline]] inline double EdgeHeightCurve::setLength(const Point2D& a, const Point2D& b) {
    const double len = planeDist(a.x, a.y, b.x, b.y);
    if (len < kTolerance || !std::isfinite(len)) {
        *this = EdgeHeightCurve{};
        length = 1.0;
        return 0.0;
    }
    length = len;
    return 1.0 / len;
}

[[gnu::always_inline]] inline void EdgeHeightCurve::setHeights(double inverse, const Point2D& a,
                                                               const Point2D& b, double za, double zb,
                                                               const NormalSlope& normalA,
                                                               const NormalSlope& normalB) {
    if (inverse == 0.0) return;  // coinciding ends: the profile stays level at 0
    const double dx = (b.x - a.x) * inverse;
    const double dy = (b.y - a.y) * inverse;
    startSlope = normalA.along(dx, dy);
    endSlope = normalB.along(dx, dy);
    c0 = za * inverse;
    c1 = startSlope;
    const double delta = (za - zb) * inverse;
    c2 = -3.0 * delta - 2.0 * startSlope - endSlope;
    c3 = 2.0 * delta + startSlope + endSlope;
    curvatureBound = curvatureBoundOf(c2, c3);
}

void EdgeHeightCurve::set(const double values[7]) {
    startSlope = values[0];
    endSlope = values[1];
    c0 = values[2];
    c1 = values[3];
    c2 = values[4];
    c3 = values[5];
    length = values[6];
    curvatureBound = curvatureBoundOf(c2, c3);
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
    if (length != 0.0) c0 += dz / length;
}

double EdgeHeightCurve::heightAt(double s) const {
    if (length == 0.0) return 0.0;
    const double u = s / length;
    return length * (((c3 * u + c2) * u + c1) * u + c0);
}

double triangleSurfaceHeight(double x, double y, const ProfileVertex& v0, const ProfileEdge& e0,
                             const ProfileVertex& v1, const ProfileEdge& e1, const ProfileVertex& v2,
                             const ProfileEdge& e2) {
    SurfaceTriangle t;
    t.setup(v0, e0, v1, e1, v2, e2);
    return t.heightAt(x, y);
}

void SurfaceTriangle::Side::setup(const Vertex& from, const Vertex& to) {
    setHeights(setPlan(toPoint2D(from.point), toPoint2D(to.point)), from, to);
}

[[gnu::always_inline]] inline double SurfaceTriangle::Side::setPlan(const Point2D& from, const Point2D& to) {
    const double inverse = curve.setLength(from, to);
    setLine(from, to);
    // The profile's length is the line's (1 for coinciding ends, whose line
    // has no length).
    alongScale = inverse == 0.0 ? 1.0 : inverse * inverse;
    return inverse;
}

[[gnu::always_inline]] inline void SurfaceTriangle::Side::setHeights(double inverse, const Vertex& from,
                                                                     const Vertex& to) {
    curve.setHeights(inverse, start, end, from.point.z, to.point.z, from.normal, to.normal);
}

void SurfaceTriangle::Side::setup(const EdgeHeightCurve& profile, const Point3D& from, const Point3D& to) {
    curve = profile;
    setLine(toPoint2D(from), toPoint2D(to));
    const double line = planeDist(start.x, start.y, end.x, end.y);
    // As the set-up from two vertices computes it when the line and the
    // profile have one length.
    alongScale = line > 0.0 && curve.length != 0.0 ? (1.0 / line) * (1.0 / curve.length) : 0.0;
}

[[gnu::always_inline]] inline void SurfaceTriangle::Side::setLine(const Point2D& from, const Point2D& to) {
    start = from;
    end = to;
    steep = std::fabs(end.x - start.x) < kTolerance;
    flat = std::fabs(end.y - start.y) < kTolerance;
}

void SurfaceTriangle::setup(const ProfileVertex& v0, const ProfileEdge& e0, const ProfileVertex& v1,
                            const ProfileEdge& e1, const ProfileVertex& v2, const ProfileEdge& e2) {
    const ProfileVertex* v[3] = {&v0, &v1, &v2};
    const ProfileEdge* e[3] = {&e0, &e1, &e2};
    complete_ = e0.curve && e1.curve && e2.curve;
    if (!complete_) return;
    for (int i = 0; i < 3; ++i) {
        vertex_[i] = Vertex::of(*v[i]);
        side_[i].setup(*e[i]->curve, e[i]->start, e[i]->end);
    }
    for (int i = 0; i < 3; ++i) {
        // Slopes at the two ends of the opposite edge, across from the
        // vertex, taken from the two other edges of the triangle.
        auto crossSlope = [&](const Point3D& end) {
            const ProfileEdge* starting = nullptr;
            const ProfileEdge* ending = nullptr;
            for (int step = 1; step <= 2; ++step) {
                const ProfileEdge* other = e[(i + step) % 3];
                if (!starting && samePlanePoint(other->start, end)) starting = other;
                if (!ending && samePlanePoint(other->end, end)) ending = other;
            }
            if (starting) return std::pair(-starting->curve->startSlope, starting->curve->length);
            if (ending) return std::pair(ending->curve->endSlope, ending->curve->length);
            return std::pair(0.0, 0.0);
        };
        const auto [startSlope, startLength] = crossSlope(e[i]->start);
        const auto [endSlope, endLength] = crossSlope(e[i]->end);
        crossStart_[i] = startSlope;
        crossEnd_[i] = endSlope;
        startLift_[i] = startSlope * startLength;
        endLift_[i] = endSlope * endLength;
    }
    setRays();
    setWeightFactors();
}

void SurfaceTriangle::finish(const bool forward[3]) {
    setRays();
    finishHeights(forward);
}

[[gnu::always_inline]] inline void SurfaceTriangle::setRays() {
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const Side& c = side_[i];
        const Point3D& vp = vertex_[i].point;
        rays_[i].across = (c.start.x - vp.x) * (c.end.y - c.start.y) -
                          (c.start.y - vp.y) * (c.end.x - c.start.x);
        rays_[i].inverse = 1.0 / rays_[i].across;
        rays_[i].foot = ((vp.x - c.start.x) * (c.end.x - c.start.x) +
                         (vp.y - c.start.y) * (c.end.y - c.start.y)) *
                        c.alongScale;
    }
}

// The rise from vertex i to the point at the share u of side i.
[[gnu::always_inline]] inline double SurfaceTriangle::liftAt(int i, double u) const {
    return (startLift_[i] - endLift_[i]) * (1.0 - u) + endLift_[i];
}

void SurfaceTriangle::setCorners(const Point2D (&plan)[3]) {
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        vertex_[i].point.x = plan[i].x;
        vertex_[i].point.y = plan[i].y;
    }
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const Point2D& a = plan[kNext[i]];
        const Point2D& b = plan[kLast[i]];
        const bool forward = a.x < b.x || (a.x == b.x && a.y < b.y);
        forward_[i] = forward;
        inverse_[i] = side_[i].setPlan(forward ? a : b, forward ? b : a);
    }
    setRays();
}

void SurfaceTriangle::setCornerHeights(const double (&z)[3], const NormalSlope (&normal)[3],
                                       const bool (&flagBit4)[3]) {
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        vertex_[i].point.z = z[i];
        vertex_[i].normal = normal[i];
        vertex_[i].flagBit4 = flagBit4[i];
    }
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const Vertex& a = vertex_[kNext[i]];
        const Vertex& b = vertex_[kLast[i]];
        side_[i].setHeights(inverse_[i], forward_[i] ? a : b, forward_[i] ? b : a);
    }
    finishHeights(forward_);
}

[[gnu::always_inline]] inline void SurfaceTriangle::finishHeights(const bool forward[3]) {
    complete_ = true;
    // The first and the second corner of each side.
    int from[3], to[3];
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
        from[k] = forward[k] ? kNext[k] : kLast[k];
        to[k] = forward[k] ? kLast[k] : kNext[k];
    }
    // The slope across side i at its corner c is taken from the side that
    // joins c to vertex i: the side opposite the other corner.
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const Side& atStart = side_[to[i]];
        crossStart_[i] = from[to[i]] == from[i] ? -atStart.curve.startSlope : atStart.curve.endSlope;
        startLift_[i] = crossStart_[i] * atStart.curve.length;
        const Side& atEnd = side_[from[i]];
        crossEnd_[i] = from[from[i]] == to[i] ? -atEnd.curve.startSlope : atEnd.curve.endSlope;
        endLift_[i] = crossEnd_[i] * atEnd.curve.length;
    }
    setWeightFactors();
}

// A triangle with exactly one flagged vertex gives that vertex's direction
// no weight from the curvature of the other two.
[[gnu::always_inline]] inline void SurfaceTriangle::setWeightFactors() {
    const int flagged = (vertex_[0].flagBit4 ? 1 : 0) + (vertex_[1].flagBit4 ? 1 : 0) +
                        (vertex_[2].flagBit4 ? 1 : 0);
    flagged_ = flagged;
    double factor[3];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
        factor[i] = flagged == 1 && vertex_[i].flagBit4 ? 0.0 : side_[i].curve.curvatureBound;
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) weightPair_[i] = factor[kNext[i]] * factor[kLast[i]];
    plain_ = flagged == 0 && side_[0].curve.length != 0.0 && side_[1].curve.length != 0.0 &&
             side_[2].curve.length != 0.0;
}

// The ray from vertex i through (x, y) meets the line of side i at
// q = v + lambda (p - v), lambda = cross(start - v, e) / cross(p - v, e) for
// the side's direction e; the first cross product is rays_[i].across, so
// (x, y) lies at t = 1 / lambda = cross(p - v, e) * rays_[i].inverse of the
// way from the vertex to q. The cubic along the ray is then written in
// heights (its length times each coefficient), which needs no distance but
// the one from the vertex to (x, y).
double SurfaceTriangle::heightAt(double x, double y) const {
    if (!complete_) return 0.0;
    RayPoint ray;
    raysAt(x, y, ray);
    return heightAt(x, y, ray);
}

double SurfaceTriangle::heightAt(double x, double y, const RayPoint& ray) const {
    if (!complete_) return 0.0;
    if (plain_ && !ray.special) return heightAlong(ray);
    return heightAtCarefully(x, y);
}

// The part of the common case that reads only the plan: where each ray meets
// its side and how far along. A point on a vertex, a ray that meets its side
// at no clear angle and a point that is not finite are marked special, for
// heightAtCarefully to settle.
void SurfaceTriangle::raysAt(double x, double y, RayPoint& ray) const {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    bool special = !(std::fabs(x) < kInfinity && std::fabs(y) < kInfinity);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const Side& c = side_[i];
        const Vertex& v = vertex_[i];
        const double dx = x - v.point.x, dy = y - v.point.y;
        const double ex = c.end.x - c.start.x, ey = c.end.y - c.start.y;
        const double cross = dx * ey - dy * ex;
        const bool upright = std::fabs(dx) < kTolerance;
        const bool level = std::fabs(dy) < kTolerance;
        // The careful form returns at once on the vertex itself, for a ray
        // that runs along an upright or level side, and for one whose slope
        // differs from the side's by less than the tolerance. That slope
        // test, |ey / ex - dy / dx| < tolerance, is |cross| < tolerance
        // |ex dx| without the divisions; the margin here holds every
        // rounding of the two forms, so a ray it passes is no such case.
        const double margin = 2.0 * kTolerance * std::fabs(ex * dx) +
                              1e-15 * (std::fabs(dx * ey) + std::fabs(dy * ex));
        // The tests are combined bitwise: each is cheap, and a branch on
        // every one would cost more than the tests.
        const bool nearParallel = !c.steep & !upright & !(std::fabs(cross) >= margin);
        special = special | (upright & level) | (upright & c.steep) | (level & c.flat) | nearParallel |
                  (cross == 0.0);
        const double lambda = rays_[i].across / cross;
        const double run2 = dx * dx + dy * dy;
        ray.dx[i] = dx;
        ray.dy[i] = dy;
        ray.lambda[i] = lambda;
        // q - (x, y) = (lambda - 1) (p - v).
        ray.d2[i] = (lambda - 1.0) * (lambda - 1.0) * run2;
        // The share of the profile at q: the vertex's foot plus lambda times
        // the projection of p - v, taken while lambda is divided out.
        ray.u[i] = rays_[i].foot + lambda * ((dx * ex + dy * ey) * c.alongScale);
        ray.along[i] = std::sqrt(run2);
        ray.t[i] = std::fabs(cross * rays_[i].inverse);
    }
    ray.special = special;
}

// The common case's heights along the rays and their blend.
double SurfaceTriangle::heightAlong(const RayPoint& ray) const {
    double h[3];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const Vertex& v = vertex_[i];
        const EdgeHeightCurve& curve = side_[i].curve;
        const double u = ray.u[i], t = ray.t[i], along = ray.along[i];
        const double zq = curve.length * ((curve.c0 + curve.c1 * u) + u * u * (curve.c2 + curve.c3 * u));
        const double lift = liftAt(i, u);
        // The cubic from the vertex to q with the vertex's slope mv and the
        // slope mq across the edge, z = vp.z + len t (mv + c2 t + c3 t^2),
        // len the distance from the vertex to q, along = len t, gathered by
        // its heights at the ends and its slopes there: with
        // rise = along mv and across = along mq = t lift, lift = len mq the
        // rise across from the vertex to q,
        // z = vp.z + (vp.z - zq) t^2 (2 t - 3) + rise (1 - t)^2 - across t (1 - t).
        const NormalSlope& n = v.normal;
        const double rise =
            n.level ? 0.0 : std::copysign(1.0, ray.lambda[i]) * -(n.ratioX * ray.dx[i] + n.ratioY * ray.dy[i]);
        const double rest = 1.0 - t;
        const double sides = v.point.z + rise * (rest * rest) - (lift * t) * (t * rest);
        const double z = sides + (v.point.z - zq) * (t * t * (2.0 * t - 3.0));
        h[i] = along <= 1e-8 * t ? v.point.z : z;
    }
    return blend(ray.d2, h);
}

// Every case in turn: a point on a vertex, a triangle with a flagged vertex,
// rays that meet their sides nowhere.
double SurfaceTriangle::heightAtCarefully(double x, double y) const {
    for (const Vertex& v : vertex_) {
        if (std::fabs(v.point.x - x) < kTolerance && std::fabs(v.point.y - y) < kTolerance) return v.point.z;
    }
    if (flagged_ > 0) return heightAtBySlopes(x, y);
    double d2[3];  // squared distance from (x, y) to where each ray meets its side
    double h[3];
    for (int i = 0; i < 3; ++i) {
        const Side& c = side_[i];
        const Point3D& vp = vertex_[i].point;
        const double dx = x - vp.x, dy = y - vp.y;
        // A ray parallel to the side (within the tolerance on the slopes)
        // meets it nowhere.
        const bool upright = std::fabs(dx) < kTolerance;
        if (upright && c.steep) return 0.0;
        if (std::fabs(dy) < kTolerance && c.flat) return 0.0;
        if (!c.steep && !upright && std::fabs(c.slope() - dy / dx) < kTolerance) return 0.0;
        const double ex = c.end.x - c.start.x, ey = c.end.y - c.start.y;
        const double cross = dx * ey - dy * ex;
        if (cross == 0.0) return 0.0;
        const double lambda = rays_[i].across / cross;
        const double qx = vp.x + lambda * dx, qy = vp.y + lambda * dy;
        d2[i] = (qx - x) * (qx - x) + (qy - y) * (qy - y);
        double zq = 0.0, u = 0.0;
        profileAt(i, qx, qy, zq, u);
        const double along = std::sqrt(dx * dx + dy * dy);
        const double t = std::fabs(cross * rays_[i].inverse);
        if (along <= 1e-8 * t) {
            h[i] = vp.z;
            continue;
        }
        const NormalSlope& n = vertex_[i].normal;
        const double rise = n.level ? 0.0 : std::copysign(1.0, lambda) * -(n.ratioX * dx + n.ratioY * dy);
        const double fall = (vp.z - zq) * t;
        const double across = liftAt(i, u) * t;
        const double k2 = -3.0 * fall - 2.0 * rise - across;
        const double k3 = 2.0 * fall + rise + across;
        h[i] = vp.z + ((k3 * t + k2) * t + rise);
    }
    return blend(d2, h);
}

// The height zq of side i's profile at (qx, qy) on its line, and u, the
// share of the side from its start to there (the distance for a zero length).
void SurfaceTriangle::profileAt(int i, double qx, double qy, double& zq, double& u) const {
    const Side& c = side_[i];
    const EdgeHeightCurve& curve = c.curve;
    u = 0.0;
    zq = 0.0;
    if (curve.length != 0.0) {
        u = ((qx - c.start.x) * (c.end.x - c.start.x) + (qy - c.start.y) * (c.end.y - c.start.y)) *
            c.alongScale;
        zq = curve.length * (((curve.c3 * u + curve.c2) * u + curve.c1) * u + curve.c0);
    } else {
        u = planeDist(qx, qy, c.start.x, c.start.y);
    }
}

// The heights along the three rays weighted by the squared distances to the
// sides and the curvature factors.
double SurfaceTriangle::blend(const double (&d2)[3], const double (&h)[3]) const {
    const double w[3] = {d2[0] * weightPair_[0], d2[1] * weightPair_[1], d2[2] * weightPair_[2]};
    const double sum = w[0] + w[1] + w[2];
    // Three flat sides (a planar triangle): the mean of the three, which
    // thirds rounded to ten places would take 1e-10 of the height below it.
    if (sum == 0.0) return (h[0] + h[1] + h[2]) / 3.0;
    return (w[0] * h[0] + w[1] * h[1] + w[2] * h[2]) * (1.0 / sum);
}

// The ray's meeting point from the slopes of the two lines: the form kept for
// a triangle with a frame vertex (bit 0x10), whose corner lies far out and
// whose heights stay as this form has always given them.
double SurfaceTriangle::heightAtBySlopes(double x, double y) const {
    double d2[3];  // squared distance from (x, y) to where each ray meets its side
    double h[3];
    for (int i = 0; i < 3; ++i) {
        const Side& c = side_[i];
        const Point3D& vp = vertex_[i].point;
        // Where the ray from the vertex through (x, y) meets the line of the
        // opposite edge.
        const bool upright = std::fabs(x - vp.x) < kTolerance;
        if (upright && c.steep) return 0.0;
        if (std::fabs(y - vp.y) < kTolerance && c.flat) return 0.0;
        const double slope = c.steep ? 0.0 : c.slope();
        Point2D q;
        if (c.steep) {
            q.x = c.start.x;
            q.y = vp.y + (q.x - vp.x) * (y - vp.y) / (x - vp.x);
        } else if (upright) {
            q.x = vp.x;
            q.y = c.start.y + (q.x - c.start.x) * slope;
        } else {
            const double m1 = (y - vp.y) / (x - vp.x);
            if (std::fabs(slope - m1) < kTolerance) return 0.0;
            q.x = (c.start.x * slope - vp.x * m1 - c.start.y + vp.y) / (slope - m1);
            q.y = c.start.y + (q.x - c.start.x) * slope;
        }
        d2[i] = (q.x - x) * (q.x - x) + (q.y - y) * (q.y - y);
        double zq = 0.0, u = 0.0;
        profileAt(i, q.x, q.y, zq, u);
        // The slope across the side at q, interpolated between its ends.
        const double mq = (crossStart_[i] - crossEnd_[i]) * (1.0 - u) + crossEnd_[i];
        // The cubic from the vertex to q with the vertex's slope and the
        // slope across the edge, at t, the share of the way from the vertex
        // to q that (x, y) lies at: z = vp.z + len t (mv + c2 t + c3 t^2).
        const double len = planeDist(q.x, q.y, vp.x, vp.y);
        if (len <= 1e-8) {
            h[i] = vp.z;
            continue;
        }
        const double inverse = 1.0 / len;
        const double mv = vertex_[i].normal.along((q.x - vp.x) * inverse, (q.y - vp.y) * inverse);
        const double delta = (vp.z - zq) * inverse;
        const double c2 = -3.0 * delta - 2.0 * mv - mq;
        const double c3 = 2.0 * delta + mv + mq;
        const double along = planeDist(x, y, vp.x, vp.y);  // len t
        const double t = along * inverse;
        h[i] = vp.z + along * ((c3 * t + c2) * t + mv);
    }
    return blend(d2, h);
}
