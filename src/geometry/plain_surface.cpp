#include "geometry/plain_surface.h"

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

// The corners a side runs between: side i joins corner i + 1 and corner
// i + 2 (modulo 3).
constexpr int kNext[3] = {1, 2, 0};
constexpr int kLast[3] = {2, 0, 1};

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

}  // namespace

// Each lane repeats, operation for operation and in the same order, what
// SurfaceTriangle does for one side, one corner and one ray (NormalSlope::of,
// setCorners, setCornerHeights, raysAt, heightAlong, blend), so that every
// lane rounds as the scalar code does. The target adds AVX2 only, not fused
// multiply-add, which would round differently. Lane i holds corner i, the
// side opposite it and the ray from it; lane 3 repeats lane 0 and is never
// read.
__attribute__((target("avx2"))) static bool heightInLanes(const Point2D (&plan)[3], const double (&zc)[3],
                                                          const Point3D (&normal)[3], double x, double y,
                                                          double& height) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (!(std::fabs(x) < kInfinity && std::fabs(y) < kInfinity)) return false;
    const Lanes zero = {0.0, 0.0, 0.0, 0.0};
    const Lanes one = {1.0, 1.0, 1.0, 1.0};
    const Lanes tol = {kTolerance, kTolerance, kTolerance, kTolerance};
    const Lanes inf = {kInfinity, kInfinity, kInfinity, kInfinity};
    // The corners, and their normal slopes as NormalSlope::of gives them.
    const Lanes Vx = {plan[0].x, plan[1].x, plan[2].x, plan[0].x};
    const Lanes Vy = {plan[0].y, plan[1].y, plan[2].y, plan[0].y};
    const Lanes Vz = {zc[0], zc[1], zc[2], zc[0]};
    const Lanes nx = {normal[0].x, normal[1].x, normal[2].x, normal[0].x};
    const Lanes ny = {normal[0].y, normal[1].y, normal[2].y, normal[0].y};
    const Lanes nz = {normal[0].z, normal[1].z, normal[2].z, normal[0].z};
    const Mask levelV = (nz == zero) | ~(fabsL(nz) < inf);
    const Lanes nzInverse = one / nz;
    const Lanes Rx = levelV ? zero : nx * nzInverse;
    const Lanes Ry = levelV ? zero : ny * nzInverse;
    // Side i joins corners i + 1 and i + 2, from the one first in plan order.
    const Mask nextOf = {1, 2, 0, 1}, lastOf = {2, 0, 1, 2};
    const Lanes Nx = __builtin_shuffle(Vx, nextOf), Ny = __builtin_shuffle(Vy, nextOf);
    const Lanes Lx = __builtin_shuffle(Vx, lastOf), Ly = __builtin_shuffle(Vy, lastOf);
    const Mask forward = (Nx < Lx) | ((Nx == Lx) & (Ny < Ly));
    const Lanes Sx = forward ? Nx : Lx, Sy = forward ? Ny : Ly;
    const Lanes Ex = forward ? Lx : Nx, Ey = forward ? Ly : Ny;
    const Lanes Nz = __builtin_shuffle(Vz, nextOf), Lz = __builtin_shuffle(Vz, lastOf);
    const Lanes Za = forward ? Nz : Lz, Zb = forward ? Lz : Nz;
    const Lanes NRx = __builtin_shuffle(Rx, nextOf), LRx = __builtin_shuffle(Rx, lastOf);
    const Lanes NRy = __builtin_shuffle(Ry, nextOf), LRy = __builtin_shuffle(Ry, lastOf);
    const Mask Nlevel = __builtin_shuffle(levelV, nextOf), Llevel = __builtin_shuffle(levelV, lastOf);
    const Lanes Ax = forward ? NRx : LRx, Ay = forward ? NRy : LRy;
    const Lanes Bx = forward ? LRx : NRx, By = forward ? LRy : NRy;
    const Mask levelA = forward ? Nlevel : Llevel, levelB = forward ? Llevel : Nlevel;
    // The sides' lengths (EdgeHeightCurve::setLength): a side shorter than
    // the tolerance, or of no finite length, is left to the careful form.
    const Lanes dsx = Sx - Ex, dsy = Sy - Ey;
    const Lanes len = sqrtL(dsx * dsx + dsy * dsy);
    if (anyOf3(~(len >= tol) | ~(len < inf))) return false;
    const Lanes inv = one / len;
    const Lanes alongScale = inv * inv;
    const Lanes dirX = Ex - Sx, dirY = Ey - Sy;
    const Mask steep = fabsL(dirX) < tol, flat = fabsL(dirY) < tol;
    // The rays' constants (setRays).
    const Lanes across = (Sx - Vx) * (Ey - Sy) - (Sy - Vy) * (Ex - Sx);
    const Lanes acrossInverse = one / across;
    const Lanes foot = ((Vx - Sx) * (Ex - Sx) + (Vy - Sy) * (Ey - Sy)) * alongScale;
    // The profiles (EdgeHeightCurve::setHeights).
    const Lanes ux = (Ex - Sx) * inv, uy = (Ey - Sy) * inv;
    const Lanes startSlope = levelA ? zero : -Ax * ux - Ay * uy;
    const Lanes endSlope = levelB ? zero : -Bx * ux - By * uy;
    const Lanes c0 = Za * inv;
    const Lanes c1 = startSlope;
    const Lanes delta = (Za - Zb) * inv;
    const Lanes c2 = -3.0 * delta - 2.0 * startSlope - endSlope;
    const Lanes c3 = 2.0 * delta + startSlope + endSlope;
    const Lanes atStart = fabsL(c2), atEnd = fabsL(c2 + 3.0 * c3);
    const Lanes bound = atEnd > atStart ? atEnd : atStart;
    // The slopes across each side at its ends, from the sides that meet
    // there, and the weights' curvature factors (finishHeights,
    // setWeightFactors with no flagged corner).
    const int forwardBits = _mm256_movemask_pd(reinterpret_cast<__m256d>(forward));
    int from[3], to[3];
    for (int k = 0; k < 3; ++k) {
        const bool f = (forwardBits >> k) & 1;
        from[k] = f ? kNext[k] : kLast[k];
        to[k] = f ? kLast[k] : kNext[k];
    }
    alignas(32) double start[4], end[4], factor[4];
    *reinterpret_cast<Lanes*>(start) = startSlope;
    *reinterpret_cast<Lanes*>(end) = endSlope;
    *reinterpret_cast<Lanes*>(factor) = bound;
    double crossStart[3], crossEnd[3];
    for (int i = 0; i < 3; ++i) {
        crossStart[i] = from[to[i]] == from[i] ? -start[to[i]] : end[to[i]];
        crossEnd[i] = from[from[i]] == to[i] ? -start[from[i]] : end[from[i]];
    }
    const Lanes cs = {crossStart[0], crossStart[1], crossStart[2], crossStart[0]};
    const Lanes ce = {crossEnd[0], crossEnd[1], crossEnd[2], crossEnd[0]};
    const Lanes pair = __builtin_shuffle(bound, nextOf) * __builtin_shuffle(bound, lastOf);
    // The rays through (x, y) (raysAt).
    const Lanes X = {x, x, x, x}, Y = {y, y, y, y};
    const Lanes dx = X - Vx, dy = Y - Vy;
    const Lanes cross = dx * dirY - dy * dirX;
    const Mask upright = fabsL(dx) < tol, level = fabsL(dy) < tol;
    const Lanes margin = 2.0 * kTolerance * fabsL(dirX * dx) + 1e-15 * (fabsL(dx * dirY) + fabsL(dy * dirX));
    const Mask nearParallel = ~steep & ~upright & ~(fabsL(cross) >= margin);
    if (anyOf3((upright & level) | (upright & steep) | (level & flat) | nearParallel | (cross == zero)))
        return false;
    const Lanes lambda = across / cross;
    const Lanes run2 = dx * dx + dy * dy;
    const Lanes d2 = (lambda - 1.0) * (lambda - 1.0) * run2;
    const Lanes u = foot + lambda * ((dx * dirX + dy * dirY) * alongScale);
    const Lanes along = sqrtL(run2);
    const Lanes t = fabsL(cross * acrossInverse);
    // The heights along the rays (heightAlong).
    const Lanes zq = len * ((c0 + c1 * u) + u * u * (c2 + c3 * u));
    const Lanes mq = (cs - ce) * (1.0 - u) + ce;
    const Lanes unitSign = reinterpret_cast<Lanes>((reinterpret_cast<Mask>(lambda) & ~kAbsBits) |
                                                   reinterpret_cast<Mask>(one));
    const Lanes rise = levelV ? zero : unitSign * -(Rx * dx + Ry * dy);
    const Lanes rest = 1.0 - t;
    const Lanes sides = Vz + rise * (rest * rest) - (mq * along) * (t * rest);
    const Lanes zr = sides + (Vz - zq) * (t * t * (2.0 * t - 3.0));
    const Lanes h = along <= 1e-8 * t ? Vz : zr;
    // The blend (SurfaceTriangle::blend).
    const Lanes w = d2 * pair;
    const double sum = w[0] + w[1] + w[2];
    if (sum == 0.0)
        height = 0.3333333333 * h[0] + 0.3333333333 * h[1] + 0.3333333333 * h[2];
    else
        height = (w[0] * h[0] + w[1] * h[1] + w[2] * h[2]) * (1.0 / sum);
    return true;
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
