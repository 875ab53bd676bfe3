#include "geometry/kernel/plain_surface.h"

#include <cmath>
#include <limits>

// The lanes are written in GCC's vector extensions; another compiler (clang
// for the fuzz targets) builds the answer "not here", and heights then come
// from the set-up triangle as before.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PLAIN_SURFACE_LANES 1
#include <immintrin.h>
#endif

#ifdef PLAIN_SURFACE_LANES

namespace {

using Lanes = double __attribute__((vector_size(32)));
using Mask = long long __attribute__((vector_size(32)));

#define LANE_FUNCTION __attribute__((target("avx2"), always_inline)) inline

constexpr Mask kAbsBits = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL,
                           0x7fffffffffffffffLL};

LANE_FUNCTION Lanes fabsL(Lanes v) { return reinterpret_cast<Lanes>(reinterpret_cast<Mask>(v) & kAbsBits); }
LANE_FUNCTION Lanes sqrtL(Lanes v) {
    return reinterpret_cast<Lanes>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(v)));
}
// Whether any of lanes 0..2 is set.
LANE_FUNCTION bool anyOf3(Mask m) { return (m[0] | m[1] | m[2]) != 0; }

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr Lanes kZero = {0.0, 0.0, 0.0, 0.0};
constexpr Lanes kOne = {1.0, 1.0, 1.0, 1.0};
constexpr Lanes kTolerances = {kTolerance, kTolerance, kTolerance, kTolerance};
constexpr Lanes kInfinities = {kInfinity, kInfinity, kInfinity, kInfinity};

// Lane i holds corner i, the side opposite it and the ray from it; lane 3
// repeats lane 0 and is never read. Each lane repeats, operation for
// operation and in the same order, what SurfaceTriangle does for one corner,
// one side and one ray, so that every lane rounds as the scalar code does.
// The target adds AVX2 only, not fused multiply-add, which would round
// differently.

// The corners, with their normal slopes as NormalSlope::of gives them.
struct CornerLanes {
    Lanes x, y, z, ratioX, ratioY;
    Mask level;
};

// The sides, each from its end first in plan order: its line, its length
// and its profile (EdgeHeightCurve::setLength, setHeights), and the ray
// constants of the corner opposite it (SurfaceTriangle::setRays).
struct SideLanes {
    Mask forward;  // side i runs from corner i + 1 to corner i + 2
    Lanes startX, startY, endX, endY, dirX, dirY;
    Mask steep, flat;
    Lanes length, inverse, alongScale;
    Lanes startSlope, endSlope, c0, c1, c2, c3, bound;
    Lanes across, acrossInverse, foot;
};

// The rises across each side from the opposite corner to its two ends and
// each ray's curvature weight (finishHeights and setWeightFactors,
// with no corner flagged).
struct BlendLanes {
    Lanes startLift, endLift, pair;
};

// The corners a side runs between: side i joins corner i + 1 and corner
// i + 2 (modulo 3); lane 3 repeats lane 0.
constexpr Mask kNextOf = {1, 2, 0, 1};
constexpr Mask kLastOf = {2, 0, 1, 2};

LANE_FUNCTION CornerLanes cornerLanes(const Point2D (&plan)[3], const double (&z)[3],
                                      const Point3D (&normal)[3]) {
    CornerLanes c;
    c.x = Lanes{plan[0].x, plan[1].x, plan[2].x, plan[0].x};
    c.y = Lanes{plan[0].y, plan[1].y, plan[2].y, plan[0].y};
    c.z = Lanes{z[0], z[1], z[2], z[0]};
    const Lanes nx = {normal[0].x, normal[1].x, normal[2].x, normal[0].x};
    const Lanes ny = {normal[0].y, normal[1].y, normal[2].y, normal[0].y};
    const Lanes nz = {normal[0].z, normal[1].z, normal[2].z, normal[0].z};
    c.level = (nz == kZero) | ~(fabsL(nz) < kInfinities);
    const Lanes nzInverse = kOne / nz;
    c.ratioX = c.level ? kZero : nx * nzInverse;
    c.ratioY = c.level ? kZero : ny * nzInverse;
    return c;
}

// False when a side is shorter than the tolerance or of no finite length:
// the careful form settles those.
LANE_FUNCTION bool sideLanes(const CornerLanes& c, SideLanes& s) {
    const Lanes nextX = __builtin_shuffle(c.x, kNextOf), nextY = __builtin_shuffle(c.y, kNextOf);
    const Lanes lastX = __builtin_shuffle(c.x, kLastOf), lastY = __builtin_shuffle(c.y, kLastOf);
    const Mask forward = (nextX < lastX) | ((nextX == lastX) & (nextY < lastY));
    s.forward = forward;
    s.startX = forward ? nextX : lastX;
    s.startY = forward ? nextY : lastY;
    s.endX = forward ? lastX : nextX;
    s.endY = forward ? lastY : nextY;
    const Lanes dsx = s.startX - s.endX, dsy = s.startY - s.endY;
    s.length = sqrtL(dsx * dsx + dsy * dsy);
    if (anyOf3(~(s.length >= kTolerances) | ~(s.length < kInfinities))) return false;
    s.inverse = kOne / s.length;
    s.alongScale = s.inverse * s.inverse;
    s.dirX = s.endX - s.startX;
    s.dirY = s.endY - s.startY;
    s.steep = fabsL(s.dirX) < kTolerances;
    s.flat = fabsL(s.dirY) < kTolerances;
    s.across = (s.startX - c.x) * (s.endY - s.startY) - (s.startY - c.y) * (s.endX - s.startX);
    s.acrossInverse = kOne / s.across;
    s.foot = ((c.x - s.startX) * (s.endX - s.startX) + (c.y - s.startY) * (s.endY - s.startY)) * s.alongScale;
    // The profile from the corner at the start to the one at the end.
    const Lanes nextZ = __builtin_shuffle(c.z, kNextOf), lastZ = __builtin_shuffle(c.z, kLastOf);
    const Lanes nextRX = __builtin_shuffle(c.ratioX, kNextOf), lastRX = __builtin_shuffle(c.ratioX, kLastOf);
    const Lanes nextRY = __builtin_shuffle(c.ratioY, kNextOf), lastRY = __builtin_shuffle(c.ratioY, kLastOf);
    const Mask nextLevel = __builtin_shuffle(c.level, kNextOf), lastLevel = __builtin_shuffle(c.level, kLastOf);
    const Lanes ux = (s.endX - s.startX) * s.inverse, uy = (s.endY - s.startY) * s.inverse;
    const Lanes startRX = forward ? nextRX : lastRX, startRY = forward ? nextRY : lastRY;
    const Lanes endRX = forward ? lastRX : nextRX, endRY = forward ? lastRY : nextRY;
    s.startSlope = (forward ? nextLevel : lastLevel) ? kZero : -startRX * ux - startRY * uy;
    s.endSlope = (forward ? lastLevel : nextLevel) ? kZero : -endRX * ux - endRY * uy;
    const Lanes zStart = forward ? nextZ : lastZ, zEnd = forward ? lastZ : nextZ;
    s.c0 = zStart * s.inverse;
    s.c1 = s.startSlope;
    const Lanes delta = (zStart - zEnd) * s.inverse;
    s.c2 = -3.0 * delta - 2.0 * s.startSlope - s.endSlope;
    s.c3 = 2.0 * delta + s.startSlope + s.endSlope;
    const Lanes atStart = fabsL(s.c2), atEnd = fabsL(s.c2 + 3.0 * s.c3);
    s.bound = atEnd > atStart ? atEnd : atStart;
    return true;
}

// Of every lane i, the value of v at side i's first (second) corner: where
// side i runs forward, corner i + 1 (i + 2), else corner i + 2 (i + 1).
// Selections by lane rather than by branches on the sides' directions, which
// differ from one triangle to the next and so are mispredicted often.
template <typename V>
LANE_FUNCTION V atFirst(const SideLanes& s, V v) {
    return s.forward ? __builtin_shuffle(v, kNextOf) : __builtin_shuffle(v, kLastOf);
}
template <typename V>
LANE_FUNCTION V atSecond(const SideLanes& s, V v) {
    return s.forward ? __builtin_shuffle(v, kLastOf) : __builtin_shuffle(v, kNextOf);
}

LANE_FUNCTION BlendLanes blendLanes(const SideLanes& s) {
    // The first and the second corner of each side.
    const Mask from = s.forward ? kNextOf : kLastOf;
    const Mask to = s.forward ? kLastOf : kNextOf;
    // The slope across side i at its corner c is taken from the side that
    // joins c to corner i: the side opposite the other corner. At the first
    // corner that is side to[i], at the second side from[i]; the slope is
    // minus that side's slope at its start when c is its start, else its
    // slope at its end.
    const Mask startAtStart = atSecond(s, from) == from;
    const Mask endAtStart = atFirst(s, from) == to;
    BlendLanes b;
    b.startLift = (startAtStart ? -atSecond(s, s.startSlope) : atSecond(s, s.endSlope)) * atSecond(s, s.length);
    b.endLift = (endAtStart ? -atFirst(s, s.startSlope) : atFirst(s, s.endSlope)) * atFirst(s, s.length);
    b.pair = __builtin_shuffle(s.bound, kNextOf) * __builtin_shuffle(s.bound, kLastOf);
    return b;
}

// The rays through (x, y) and the heights along them, blended
// (SurfaceTriangle::raysAt, heightAlong, blend). False when a ray needs the
// careful form.
LANE_FUNCTION bool heightOfRays(const CornerLanes& c, const SideLanes& s, const BlendLanes& b, double x,
                                double y, double& height) {
    const Lanes dx = Lanes{x, x, x, x} - c.x, dy = Lanes{y, y, y, y} - c.y;
    const Lanes cross = dx * s.dirY - dy * s.dirX;
    const Mask upright = fabsL(dx) < kTolerances, level = fabsL(dy) < kTolerances;
    const Lanes margin = 2.0 * kTolerance * fabsL(s.dirX * dx) +
                         1e-15 * (fabsL(dx * s.dirY) + fabsL(dy * s.dirX));
    const Mask nearParallel = ~s.steep & ~upright & ~(fabsL(cross) >= margin);
    if (anyOf3((upright & level) | (upright & s.steep) | (level & s.flat) | nearParallel | (cross == kZero)))
        return false;
    const Lanes lambda = s.across / cross;
    const Lanes run2 = dx * dx + dy * dy;
    const Lanes d2 = (lambda - 1.0) * (lambda - 1.0) * run2;
    const Lanes u = s.foot + lambda * ((dx * s.dirX + dy * s.dirY) * s.alongScale);
    const Lanes along = sqrtL(run2);
    const Lanes t = fabsL(cross * s.acrossInverse);
    const Lanes zq = s.length * ((s.c0 + s.c1 * u) + u * u * (s.c2 + s.c3 * u));
    const Lanes lift = (b.startLift - b.endLift) * (1.0 - u) + b.endLift;
    const Lanes unitSign = reinterpret_cast<Lanes>((reinterpret_cast<Mask>(lambda) & ~kAbsBits) |
                                                   reinterpret_cast<Mask>(kOne));
    const Lanes rise = c.level ? kZero : unitSign * -(c.ratioX * dx + c.ratioY * dy);
    const Lanes rest = 1.0 - t;
    const Lanes sides = c.z + rise * (rest * rest) - (lift * t) * (t * rest);
    const Lanes z = sides + (c.z - zq) * (t * t * (2.0 * t - 3.0));
    const Lanes h = along <= 1e-8 * t ? c.z : z;
    const Lanes w = d2 * b.pair;
    const double sum = w[0] + w[1] + w[2];
    if (sum == 0.0)
        height = (h[0] + h[1] + h[2]) / 3.0;
    else
        height = (w[0] * h[0] + w[1] * h[1] + w[2] * h[2]) * (1.0 / sum);
    return true;
}

}  // namespace

__attribute__((target("avx2"))) static bool heightInLanes(const Point2D (&plan)[3], const double (&z)[3],
                                                          const Point3D (&normal)[3], double x, double y,
                                                          double& height) {
    if (!(std::fabs(x) < kInfinity && std::fabs(y) < kInfinity)) return false;
    const CornerLanes corners = cornerLanes(plan, z, normal);
    SideLanes sides;
    if (!sideLanes(corners, sides)) return false;
    return heightOfRays(corners, sides, blendLanes(sides), x, y, height);
}

bool plainSurfaceLanes() {
    static const bool lanes = __builtin_cpu_supports("avx2");
    return lanes;
}

bool plainSurfaceHeight(const Point2D (&plan)[3], const double (&z)[3], const Point3D (&normal)[3], double x,
                        double y, double& height) {
    return plainSurfaceLanes() && heightInLanes(plan, z, normal, x, y, height);
}

#else

bool plainSurfaceLanes() { return false; }

bool plainSurfaceHeight(const Point2D (&)[3], const double (&)[3], const Point3D (&)[3], double, double,
                        double&) {
    return false;
}

#endif
