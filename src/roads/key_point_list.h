// The 32-byte point record that the road and contour code share (a point, a
// value along a curve and two words), and the bounded list of such points
// that the curve segments and the road network measure and pick from.
#pragma once

#include <cstdint>

#include "platform/containers.h"

// One marked or measured point.  The same record serves as a sample of a
// curve sample list (t the parameter, flags its mark bits, extra the
// caller's word), as a link point of a lane edge (t the parameter along the
// edge) and as an entry of a point-distance list (t the measure the list
// operations write, flags the entry's code).
struct CurveSample {
    double x = 0.0;
    double y = 0.0;
    double t = 0.0;
    std::int32_t flags = 0;
    std::int32_t extra = 0;

    CurveSample() = default;
    CurveSample(double px, double py, double pt, std::int32_t f = 0, std::int32_t e = 0)
        : x(px), y(py), t(pt), flags(f), extra(e) {}
};
static_assert(sizeof(CurveSample) == 32);

template <>
struct ElementTraits<CurveSample> : DefaultElementTraits<CurveSample> {
    // x and y equal within 1e-8.
    static bool sameKey(const CurveSample& a, const CurveSample& b);
};

// The entry of a key-point or point-distance list.
using PointDistEntry = CurveSample;

// A list of points with a measure each.  The measures are written by the
// operations below (declared in roads/polyline_crossings.h together with the
// crossing code that fills such lists); find gives the first entry at the
// probe's x and y (1e-8).
class PointDistList : public BoundedDynList<CurveSample> {
public:
    PointDistList() = default;

    // measure := plane distance from (x, y); returns the count.
    static std::int32_t measureFrom(double x, double y, PointDistList& list);
    // measure := signed distance along the direction (dx, dy) from (x, y)
    // (a direction not longer than 1e-8 gives 0); returns the count.
    static std::int32_t measureAlong(double x, double y, double dx, double dy, PointDistList& list);
    // measure := the angle (radians) swept about (cx, cy) from the start
    // angle in the given sense, in [0, 2 pi); a point beyond the sweep gets
    // that angle less 2 pi (negative).  Returns the count; -1 when the start
    // angle is not finite.
    static std::int32_t measureAround(double cx, double cy, double start, double sweep, bool ccw,
                                      PointDistList& list);
    // Index of the entry with the smallest (mode 0) or largest (mode 1)
    // positive measure (within 1e-8 of 0 also when zero is allowed); the
    // first wins ties; -1 when none, for an empty list or another mode.
    static std::int32_t pick(int mode, bool allowZero, const PointDistList& list);

    // The names the lane drawing code uses for the same measures.
    static std::int32_t fillAlongLine(double x, double y, double dx, double dy, PointDistList& list) {
        return measureAlong(x, y, dx, dy, list);
    }
    static std::int32_t projectAlongLine(double x, double y, double dx, double dy, PointDistList& list) {
        return measureAlong(x, y, dx, dy, list);
    }
    static std::int32_t fillAlongArc(double cx, double cy, double start, double sweep, bool ccw,
                                     PointDistList& list) {
        return measureAround(cx, cy, start, sweep, ccw, list);
    }
    static std::int32_t projectAlongArc(double cx, double cy, double start, double sweep, bool ccw,
                                        PointDistList& list) {
        return measureAround(cx, cy, start, sweep, ccw, list);
    }
};

// measureAlong and measureAround on a bare array of n points.
std::int32_t measureAlongArray(double x, double y, double dx, double dy, CurveSample* points, std::int32_t n);
std::int32_t measureAroundArray(double cx, double cy, double start, double sweep, bool ccw, CurveSample* points,
                                std::int32_t n);
