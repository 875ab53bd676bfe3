/*
 * Mirrors and rotates points in place and brings angles into one turn; the point versions pass
 * their x and y by reference to shared coordinate routines, so z stays untouched.
 */
#include "geometry/kernel/point_transforms.h"

#include <cmath>

#include "records/item_records.h"
#include "geometry/kernel/geometry_utilities.h"
#include "platform/periodic.h"

namespace {

bool mirrorXY(double& x, double& y, const LineItem& axis, const Point2D& normal) {
    const Point2D a1{axis.start.x, axis.start.y};
    const Point2D a2{axis.end.x, axis.end.y};
    const Point2D p{x, y};
    const Point2D q{x + normal.x, y + normal.y};
    Point2D foot;
    // Both false returns come before x and y are written, so a failed mirror leaves the point as
    // it was.
    if (!lineIntersection(a1, a2, p, q, foot)) return false;
    if (!std::isfinite(foot.x) || !std::isfinite(foot.y)) return false;
    // With the foot at x = 5, a point at x = 2 goes to 2 * 5 - 2 = 8.
    x = 2.0 * foot.x - x;
    y = 2.0 * foot.y - y;
    return true;
}

}  // namespace

void mirrorPoint(Point3D& point, const LineItem& axis, const Point2D& normal) {
    mirrorXY(point.x, point.y, axis, normal);
}

void mirrorPointXY(Point2D& point, const LineItem& axis, const Point2D& normal) {
    mirrorXY(point.x, point.y, axis, normal);
}

// dx and dy are copies, so outX and outY may be the caller's same variables.
void rotateVector2D(double dx, double dy, double angle, double& outX, double& outY) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    outX = dx * c - dy * s;
    outY = dy * c + dx * s;
}

void rotatePointXY(double& x, double& y, double px, double py, double angle) {
    double rx, ry;
    rotateVector2D(x - px, y - py, angle, rx, ry);
    x = rx + px;
    y = ry + py;
}

void rotatePointAbout(Point3D& point, const Point3D& pivot, double angle) {
    rotatePointXY(point.x, point.y, pivot.x, pivot.y, angle);
}

void subtractPoint3D(Point3D& out, const Point3D& a, const Point3D& b) {
    out = Point3D{a.x - b.x, a.y - b.y, a.z - b.z};
}

double normalizeAngleRad(double angle) {
    if (!std::isfinite(angle)) return angle;
    // An angle of -5e-9 skips the wrap and comes back slightly negative.
    if (angle < -1e-8 || angle > kTwoPi || std::fabs(angle - kTwoPi) < 1e-8)
        wrapIntoPeriod(angle, -1e-8, kTwoPi);
    return angle;
}
