// The measures by which the road code orders and picks points of a
// point-distance list, and the sorted parameter lists.
#include <algorithm>
#include <cmath>

#include "platform/value_records.h"
#include "platform/units_angle.h"
#include "roads/polyline_crossings.h"

namespace {

constexpr double kBestStart = 1e101;

// The angle brought into [-1e-8, 2 pi - 1e-8) as repeated steps of 2 pi
// would bring it, in one remainder so that a huge value cannot loop; false
// for a value that is not finite.
bool normalizeAngle(double& a) {
    if (!std::isfinite(a)) return false;
    a = std::fmod(a, kTwoPi);
    if (a < -kTolerance) a += kTwoPi;
    if (a > kTwoPi || std::fabs(a - kTwoPi) < kTolerance) a -= kTwoPi;
    return true;
}

double unitComponent(double v, double length) { return length > kTolerance ? v / length : 0.0; }

}  // namespace

bool ElementTraits<CurveSample>::sameKey(const CurveSample& a, const CurveSample& b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

std::int32_t PointDistList::measureFrom(double x, double y, PointDistList& list) {
    const std::int32_t n = list.hasStorage() ? std::clamp(list._count, 0, list._limit) : 0;
    for (std::int32_t i = 0; i < n; ++i) {
        CurveSample* e = list.elementAt(i);
        e->t = std::hypot(e->x - x, e->y - y);
    }
    return n;
}

std::int32_t measureAlongArray(double x, double y, double dx, double dy, CurveSample* points, std::int32_t n) {
    if (!points || n < 0) return 0;
    const double len = std::hypot(dx, dy);
    const double ux = unitComponent(dx, len), uy = unitComponent(dy, len);
    for (std::int32_t i = 0; i < n; ++i) points[i].t = (points[i].x - x) * ux + (points[i].y - y) * uy;
    return n;
}

std::int32_t measureAroundArray(double cx, double cy, double start, double sweep, bool ccw, CurveSample* points,
                                std::int32_t n) {
    if (!points || n < 0) return 0;
    if (!normalizeAngle(start)) return -1;
    for (std::int32_t i = 0; i < n; ++i) {
        double a = safeAtan2(points[i].y - cy, points[i].x - cx);
        double w = 0.0;
        if (normalizeAngle(a)) {
            w = ccw ? a - start : start - a;
            normalizeAngle(w);
        }
        if (w > sweep + kTolerance) w -= kTwoPi;
        points[i].t = w;
    }
    return n;
}

std::int32_t PointDistList::measureAlong(double x, double y, double dx, double dy, PointDistList& list) {
    const std::int32_t n = list.hasStorage() ? std::clamp(list._count, 0, list._limit) : 0;
    return measureAlongArray(x, y, dx, dy, list.elementAt(0), n);
}

std::int32_t PointDistList::measureAround(double cx, double cy, double start, double sweep, bool ccw,
                                          PointDistList& list) {
    const std::int32_t n = list.hasStorage() ? std::clamp(list._count, 0, list._limit) : 0;
    return measureAroundArray(cx, cy, start, sweep, ccw, list.elementAt(0), n);
}

std::int32_t PointDistList::pick(int mode, bool allowZero, const PointDistList& list) {
    if (mode != 0 && mode != 1) return -1;
    const std::int32_t n = list.hasStorage() ? std::clamp(list._count, 0, list._limit) : 0;
    double best = mode == 0 ? kBestStart : -kBestStart;
    std::int32_t picked = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        const double m = list.elementAt(i)->t;
        if (!(m > 0.0 || (allowZero && std::fabs(m) < kTolerance))) continue;
        if (mode == 0 ? m < best : m > best) {
            best = m;
            picked = i;
        }
    }
    return picked;
}

void sortUniqueParams(DDynArray<double>& values) {
    const std::int32_t n = values.elementAt(0) ? std::clamp(values._count, 0, values._limit) : 0;
    if (n <= 0) return;
    double* v = values.elementAt(0);
    // A stable sort gives what repeated neighbour exchanges give, in
    // n log n; values that are not numbers go last so the order stays strict.
    std::stable_sort(v, v + n, [](double a, double b) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    });
    std::int32_t kept = 1;
    for (std::int32_t i = 1; i < n; ++i)
        if (!(std::fabs(v[i] - v[kept - 1]) < kTolerance)) v[kept++] = v[i];
    values._count = kept;
}
