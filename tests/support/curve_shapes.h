// Line and arc pieces for the tests of the road and contour code.
#pragma once

#include <cmath>

#include "platform/value_records.h"

namespace testpieces {

inline CurveSegment line(double x0, double y0, double x1, double y1) {
    CurveSegment s;
    s.kind = kSegmentLine;
    s.start = {x0, y0, 0};
    s.end = {x1, y1, 0};
    return s;
}

// A counterclockwise arc about (cx, cy) from a0 to a1 degrees, its end
// points on it.
inline CurveSegment arc(double cx, double cy, double r, double a0, double a1) {
    CurveSegment s;
    s.kind = kSegmentArc;
    s.centre = {cx, cy, 0};
    s.radius = r;
    s.startAngle = a0;
    s.endAngle = a1;
    s.start = {cx + r * std::cos(a0 * kDegToRad), cy + r * std::sin(a0 * kDegToRad), 0};
    s.end = {cx + r * std::cos(a1 * kDegToRad), cy + r * std::sin(a1 * kDegToRad), 0};
    return s;
}

}  // namespace testpieces
