#include "roads/crossing_rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "geometry/curve_segments.h"
#include "platform/log_stream.h"
#include "platform/units_angle.h"

namespace {

constexpr double kTwoPi = 2.0 * M_PI;
constexpr double kHalfTurn = 3.14159265359;
constexpr double kRightAngle = 1.570796326795;

CurveSegmentList* cornerChain(DBCrossing& crossing, std::int32_t corner) {
    if (corner < 0 || corner >= crossing.corners._count) return nullptr;
    NumberedChain* entry = crossing.corners.elementAt(corner);
    return entry ? &entry->chain : nullptr;
}

bool rounded(const CurveSegment& c) { return (c.tag & CornerCurveFlag::Rounded) != 0; }

bool atPoint(const Point3D& p, double x, double y) {
    return std::fabs(p.x - x) < kTolerance && std::fabs(p.y - y) < kTolerance;
}

double positiveAngle(double a) {
    a = std::fmod(a, kTwoPi);
    return a < 0.0 ? a + kTwoPi : a;
}

// Builds the fillet of the radius between curves i and j, puts it at the
// crossing's level with the bits and inserts it.
bool insertRounding(DBCrossing& crossing, CurveSegmentList& chain, double radius, std::int32_t i,
                    std::int32_t j, std::int32_t how) {
    if (!std::isfinite(radius)) return false;
    CurveSegment fillet;
    if (!chain.filletByRadius(radius, i, j, fillet)) return false;
    fillet.start.z = crossing.level;
    fillet.end.z = crossing.level;
    fillet.tag |= how | CornerCurveFlag::Fillet;
    return chain.insertFillet(i, j, fillet);
}

// The radius of the fillet that starts d from the corner on two lines; 0
// when the lines lie in one line.
double radiusBetweenLines(const CurveSegment& a, const CurveSegment& b, double d, double x, double y) {
    double angles[2];
    const CurveSegment* lines[2] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
        const Point3D& far = atPoint(lines[k]->start, x, y) ? lines[k]->end : lines[k]->start;
        angles[k] = positiveAngle(safeAtan2(far.y - y, far.x - x));
    }
    double w = angles[1] - angles[0];
    if (w < 0.0) w = kTwoPi - (angles[0] - angles[1]);
    if (std::fabs(w - kHalfTurn) < kTolerance || std::fabs(w) < kTolerance) return 0.0;
    if (w > kHalfTurn + 1e-8) w = kTwoPi - w;
    return d * std::tan(w / 2.0);
}

// The direction away from the corner along the curve; false when the curve
// neither starts nor ends there.
bool directionAway(const CurveSegment& c, double x, double y, double& angle) {
    if (atPoint(c.start, x, y)) {
        angle = directionAt(c, {x, y}, true);
        return true;
    }
    if (atPoint(c.end, x, y)) {
        angle = directionAt(c, {x, y}, false);
        return true;
    }
    return false;
}

// The radius of the fillet that starts d from the corner on a line and an
// arc; 0 when no radius follows (a line tangent to the arc, or one that
// misses its circle).
double radiusBetweenLineAndArc(const CurveSegment& line, const CurveSegment& arc, double d, double x,
                               double y) {
    double lineAngle = 0.0;
    double arcAngle = 0.0;
    if (!directionAway(line, x, y, lineAngle) || !directionAway(arc, x, y, arcAngle)) {
        traceMessage("DBCrossing::createRound_Distance: no common point");
        return 0.0;
    }
    double o = std::fabs(lineAngle - arcAngle);
    o = std::min(o, kTwoPi - o);
    const double r = arc.radius;
    const double lx = line.end.x - line.start.x;
    const double ly = line.end.y - line.start.y;
    const double len = std::hypot(lx, ly);
    if (!(len > 0.0)) return 0.0;
    const double ux = lx / len;
    const double uy = ly / len;
    const double t = (arc.centre.x - line.start.x) * ux + (arc.centre.y - line.start.y) * uy;
    const double h = std::hypot(line.start.x + t * ux - arc.centre.x, line.start.y + t * uy - arc.centre.y);
    double cx = arc.centre.x;
    double cy = arc.centre.y;
    const double s = distanceTo(line, cx, cy);
    const bool rightAngle = std::fabs(o - kRightAngle) < kTolerance;
    const double q = o >= kRightAngle ? 2.0 * (r - h) : 2.0 * (r + h);
    // A line tangent to the circle gives q = 0: no radius follows.
    if (!rightAngle && std::fabs(q) < kTolerance) return 0.0;
    const double chord = std::sqrt(r * r - h * h);
    if (s < r - kTolerance) return rightAngle ? d * (2.0 * r - d) / (2.0 * r) : d * (2.0 * chord - d) / q;
    return rightAngle ? d * (d + 2.0 * r) / (2.0 * r) : d * (d + 2.0 * chord) / q;
}

}  // namespace

bool createRound_Radius(DBCrossing& crossing, double radius, std::int32_t corner, std::int32_t i,
                        std::int32_t j) {
    CurveSegmentList* chain = cornerChain(crossing, corner);
    if (!chain || !chain->at(i) || !chain->at(j)) return false;
    if (rounded(*chain->at(i)) || rounded(*chain->at(j))) return false;
    return insertRounding(crossing, *chain, radius, i, j, CornerCurveFlag::RoundedByRadius);
}

bool createRound_Distance(DBCrossing& crossing, double distance, std::int32_t corner, std::int32_t i,
                          std::int32_t j, double x, double y) {
    if (std::abs(i - j) > 1 || !std::isfinite(distance) || !std::isfinite(x) || !std::isfinite(y)) return false;
    CurveSegmentList* chain = cornerChain(crossing, corner);
    if (!chain || !chain->at(i) || !chain->at(j)) return false;
    const CurveSegment a = *chain->at(i);
    const CurveSegment b = *chain->at(j);
    if ((!a.isLine() && !b.isLine()) || rounded(a) || rounded(b)) return false;
    double radius = 0.0;
    if (a.isLine() && b.isLine()) {
        radius = radiusBetweenLines(a, b, distance, x, y);
    } else if (a.isArc() || b.isArc()) {
        radius = a.isLine() ? radiusBetweenLineAndArc(a, b, distance, x, y)
                            : radiusBetweenLineAndArc(b, a, distance, x, y);
    } else {
        traceMessage("DBCrossing::createRound_Distance: itemtype error");
        return false;
    }
    if (!(radius > kTolerance)) return false;
    return insertRounding(crossing, *chain, radius, i, j, CornerCurveFlag::RoundedByDistance);
}
