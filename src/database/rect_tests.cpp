#include "database/rect_tests.h"

#include <algorithm>
#include <cmath>

#include "geometry/geometry_utilities.h"
#include "platform/memory.h"

namespace {

constexpr double DegreesToRadians = 0.017453292519944444;

// Shortest distance from (px, py) to the segment A-B.
double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    double qx = ax + t * dx - px, qy = ay + t * dy - py;
    return std::sqrt(qx * qx + qy * qy);
}

// True when the angle (degrees) lies on the arc from start to end (end >= start).
bool angleOnArc(double angleDeg, double startDeg, double endDeg) {
    double a = angleDeg;
    while (a < startDeg) a += 360.0;
    while (a > startDeg + 360.0) a -= 360.0;
    return a <= endDeg + 1e-9;
}

// Intersections of the circle with the unbounded line through A-B: 0, 1 or 2.
int lineCircleIntersections(double ax, double ay, double bx, double by, double cx, double cy,
                            double r, double out[2][2]) {
    double dx = bx - ax, dy = by - ay;
    double a = dx * dx + dy * dy;
    if (a <= 0.0) return 0;
    double fx = ax - cx, fy = ay - cy;
    double b = 2.0 * (fx * dx + fy * dy);
    double c = fx * fx + fy * fy - r * r;
    double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return 0;
    double s = std::sqrt(disc);
    double t0 = (-b - s) / (2.0 * a), t1 = (-b + s) / (2.0 * a);
    out[0][0] = ax + t0 * dx;
    out[0][1] = ay + t0 * dy;
    if (s == 0.0) return 1;
    out[1][0] = ax + t1 * dx;
    out[1][1] = ay + t1 * dy;
    return 2;
}

}  // namespace

bool pointInRect(double x, double y, double x1, double y1, double x2, double y2) {
    return x >= std::min(x1, x2) - RectTolerance && x <= std::max(x1, x2) + RectTolerance &&
           y >= std::min(y1, y2) - RectTolerance && y <= std::max(y1, y2) + RectTolerance;
}

bool pointInRect(Point2D p, double x1, double y1, double x2, double y2) {
    return pointInRect(p.x, p.y, x1, y1, x2, y2);
}

bool pointItemInRect(const PointItem& item, double x1, double y1, double x2, double y2) {
    return pointInRect(item.position.x, item.position.y, x1, y1, x2, y2);
}

bool pointInCircle(double x, double y, double cx, double cy, double radius) {
    return std::hypot(x - cx, y - cy) <= radius;
}

bool segmentInRect(Point3D a, Point3D b, double x1, double y1, double x2, double y2) {
    if (pointInRect(a.x, a.y, x1, y1, x2, y2) || pointInRect(b.x, b.y, x1, y1, x2, y2)) return true;
    if ((a.x < x1 && b.x < x1) || (a.x > x2 && b.x > x2) || (a.y < y1 && b.y < y1) ||
        (a.y > y2 && b.y > y2))
        return false;
    const Point2D edges[4][2] = {{{x1, y1}, {x2, y1}},   // bottom
                                 {{x1, y1}, {x1, y2}},   // left
                                 {{x1, y2}, {x2, y2}},   // top
                                 {{x2, y1}, {x2, y2}}};  // right
    for (const auto& e : edges) {
        Point3D hit;
        if (segmentIntersection(a, b, e[0], e[1], hit) != kSegmentsApart) return true;
    }
    return false;
}

bool circleItemInRect(const CircleItem& item, double x1, double y1, double x2, double y2,
                      bool centreCounts) {
    const double cx = item.centre.x, cy = item.centre.y, r = item.radius;
    if (cx + r < x1 || cx - r > x2 || cy + r < y1 || cy - r > y2) return false;
    if (centreCounts && pointInRect(cx, cy, x1, y1, x2, y2)) return true;

    if (item.header.kind != Kind::Arc) {
        const double extremes[4][2] = {{cx + r, cy}, {cx - r, cy}, {cx, cy + r}, {cx, cy - r}};
        for (const auto& p : extremes)
            if (pointInRect(p[0], p[1], x1, y1, x2, y2)) return true;
        const double corners[4][2] = {{x1, y1}, {x2, y2}, {x1, y2}, {x2, y1}};
        int inside = 0;
        for (const auto& c : corners)
            if (pointInCircle(c[0], c[1], cx, cy, r)) ++inside;
        if (inside >= 1 && inside <= 3) return true;
        if (inside == 4) return false;  // the rectangle lies wholly inside the circle
        // No corner inside: the circle still crosses the rectangle when an
        // edge comes within the radius of the centre (a circle that cuts
        // through one side without reaching a corner or an extreme point).
        const double edges[4][4] = {
            {x1, y1, x1, y2}, {x2, y1, x2, y2}, {x1, y1, x2, y1}, {x1, y2, x2, y2}};
        for (const auto& e : edges)
            if (distanceToSegment(cx, cy, e[0], e[1], e[2], e[3]) <= r) return true;
        return false;
    }

    const double a0 = item.startAngle * DegreesToRadians, a1 = item.endAngle * DegreesToRadians;
    if (pointInRect(cx + r * std::cos(a0), cy + r * std::sin(a0), x1, y1, x2, y2) ||
        pointInRect(cx + r * std::cos(a1), cy + r * std::sin(a1), x1, y1, x2, y2))
        return true;
    const double edges[4][4] = {
        {x1, y1, x1, y2}, {x2, y1, x2, y2}, {x1, y1, x2, y1}, {x1, y2, x2, y2}};
    for (int i = 0; i < 4; ++i) {
        const auto& e = edges[i];
        double pts[2][2];
        int n = lineCircleIntersections(e[0], e[1], e[2], e[3], cx, cy, r, pts);
        for (int k = 0; k < n; ++k) {
            double px = pts[k][0], py = pts[k][1];
            bool within = i < 2 ? (py >= y1 && py <= y2) : (px >= x1 && px <= x2);
            if (!within) continue;
            double ang = std::atan2(py - cy, px - cx) / DegreesToRadians;
            if (angleOnArc(ang, item.startAngle, item.endAngle)) return true;
        }
    }
    return false;
}

bool polylineInRect(const VertexListItem& item, double x1, double y1, double x2, double y2) {
    if (!item.vertices || item.vertexCount < 2) return false;
    std::int64_t available = getHandleSize(item.vertices) / static_cast<std::int64_t>(sizeof(Point3D));
    int n = static_cast<int>(std::min<std::int64_t>(item.vertexCount, available));
    const Point3D* v = handleData<Point3D>(item.vertices);
    for (int i = 1; i < n; ++i)
        if (segmentInRect(v[i - 1], v[i], x1, y1, x2, y2)) return true;
    return false;
}

bool itemInRect(const ItemHeader* item, double x1, double y1, double x2, double y2, int) {
    if (!item) return false;
    switch (item->kind) {
        case Kind::Point:
            return pointItemInRect(*reinterpret_cast<const PointItem*>(item), x1, y1, x2, y2);
        case Kind::Line: {
            const auto* line = reinterpret_cast<const LineItem*>(item);
            return segmentInRect(line->start, line->end, x1, y1, x2, y2);
        }
        case Kind::Circle:
        case Kind::Arc:
            return circleItemInRect(*reinterpret_cast<const CircleItem*>(item), x1, y1, x2, y2, true);
        case Kind::Polyline:
            return polylineInRect(*reinterpret_cast<const VertexListItem*>(item), x1, y1, x2, y2);
        case Kind::BlockReference:
            return true;
        case Kind::Text: case Kind::TextVariant: case Kind::ArcPolyline: case Kind::Spline:
        case Kind::Freehand: case Kind::Hatch: case Kind::Dimension: case Kind::DimensionVariant:
        case Kind::SectionDrawing: case Kind::Road: case Kind::Path: case Kind::BlockModel:
        case Kind::Plateau: case Kind::HousePlot: case Kind::ContourLine: case Kind::SiteBoundary:
        case Kind::LaneSegment: case Kind::Lane: case Kind::Crossing:
            // Not measured here yet: these kinds count as touching every
            // rectangle so that they are never hidden from drawing or picking.
            return true;
        default:
            return false;
    }
}
