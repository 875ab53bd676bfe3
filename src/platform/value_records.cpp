/*
 * Gives shared geometry its angle differences, the angle span of an arc polyline piece and points
 * on a cubic curve piece.
 */
#include "platform/value_records.h"

#include <cmath>

#include "platform/periodic.h"
#include "platform/units_angle.h"

double angleDifferenceDeg(double a, double b) {
    double d = a - b;
    // Infinity and NaN can't be wrapped into a period, so they are returned as they are.
    if (!std::isfinite(d)) return d;
    // Into (-180, 180]: [-180, 180) first, then -180 becomes 180.
    if (d <= -180.0 || d > 180.0) {
        wrapIntoPeriod(d, -180.0, 360.0);
        if (d == -180.0) d = 180.0;
    }
    return d;
}

namespace {

// Angle of a vector in degrees in (-180, 180]; 0 for a null vector.
double vectorAngleDeg(double dy, double dx) { return safeAtan2(dy, dx) * kRadToDeg; }

}  // namespace

bool arcVertexPieceAngles(const Point3D& previousPoint, const ArcVertex& v, double& startAngleDeg,
                          double& endAngleDeg) {
    if (!v.isArc()) return false;
    const double aPrev = vectorAngleDeg(previousPoint.y - v.centre.y, previousPoint.x - v.centre.x);
    const double aHere = vectorAngleDeg(v.point.y - v.centre.y, v.point.x - v.centre.x);
    double start = aPrev;
    double end = aHere;
    if (v.turn > 0.0) {
        start = aHere;
        end = aPrev;
    }
    // Keeps the span running upwards across the ±180 seam: a counterclockwise piece from 170 to
    // -170 becomes 170 to 190, a sweep of 20 degrees.
    if (end < start) end += 360.0;
    startAngleDeg = start;
    endAngleDeg = end;
    return true;
}

Point2D CurveNode::pointAt(double t) const {
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    // These are the cubic and square coefficients of the Hermite form, evaluated by nested
    // multiplication. At t = 1 they sum with startTangent to end - start, so the curve meets end.
    const double a3x = startTangent.x + endTangent.x - 2.0 * dx;
    const double a3y = startTangent.y + endTangent.y - 2.0 * dy;
    const double a2x = dx - startTangent.x - a3x;
    const double a2y = dy - startTangent.y - a3y;
    return Point2D{start.x + t * (startTangent.x + t * (a2x + t * a3x)),
                   start.y + t * (startTangent.y + t * (a2y + t * a3y))};
}
