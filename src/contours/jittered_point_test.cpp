#include "contours/jittered_point_test.h"

namespace {

constexpr double kJitterScale = 1e-11;
constexpr int kJitterCentre = 16000;

std::uint32_t jitterState = 1;

template <class P>
int jitteredEvenOdd(double x, double y, const P* outline, int n) {
    const double px = x + (nextOutlineJitter() - kJitterCentre) * kJitterScale;
    const double py = y + (nextOutlineJitter() - kJitterCentre) * kJitterScale;
    if (!outline || n < 2) return 0;
    bool inside = false;
    for (int k = 1; k < n; ++k) {
        const P& a = outline[k - 1];
        const P& b = outline[k];
        // An edge counts when exactly one end lies at or below the point's y
        // and the edge passes left of the point at that y.
        if ((a.y <= py) == (b.y <= py)) continue;
        const double xAt = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
        if (xAt < px) inside = !inside;
    }
    return inside ? 1 : 0;
}

}  // namespace

void seedOutlineJitter(std::uint32_t seed) { jitterState = seed; }

int nextOutlineJitter() {
    jitterState = jitterState * 214013u + 2531011u;
    return static_cast<int>((jitterState >> 16) & 0x7fffu);
}

int pointInOutlineJittered(double x, double y, const Point3D* outline, int n) {
    return jitteredEvenOdd(x, y, outline, n);
}

int pointInOutlineJittered(double x, double y, const Point2D* outline, int n) {
    return jitteredEvenOdd(x, y, outline, n);
}
