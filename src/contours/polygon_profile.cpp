/*
 * Cuts a section line at the edges of a closed plan polygon and records the pieces inside it as
 * profile segments with elevations. Crossings take their height from the edges, while the two line
 * ends take theirs from a plane through nearby vertices. All these points are sorted along the
 * line, and the midpoint of each neighbouring pair decides whether that piece belongs to the
 * profile. Two readers collect feature nodes or slope face points into the polygon form used here.
 */
#include "contours/polygon_profile.h"

#include <cmath>

#include "geometry/kernel/geometry_utilities.h"
#include "platform/memory.h"

namespace {

double planDistance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// Inside or on a closed polygon; fewer than three points is outside.
bool insideOrOn(const PlanPolygon& polygon, Point2D p) {
    if (polygon.size() < 3) return false;
    // The ray test takes an open ring, so the repeated last point is left out of the count.
    const int ring = static_cast<int>(polygon.size()) - 1;
    return rayTestOpenRing(p, polygon.data(), ring) != PointLocation::kOutside;
}

// Edge crossings of the polygon with the segment, z taken from the edges.
std::vector<Point3D> edgeHits(const PlanPolygon& polygon, Point2D start, Point2D end) {
    std::vector<Point3D> hits;
    for (std::size_t k = 0; k + 1 < polygon.size(); ++k) {
        Point3D hit{};
        if (segmentIntersectionZ(polygon[k], polygon[k + 1], start, end, hit)) hits.push_back(hit);
    }
    return hits;
}

double endHeight(const PlanPolygon& polygon, Point2D p) {
    return planeHeightAt(polygon.size() > 3 ? nearestTriangle(polygon, p) : polygon, p);
}

// Stable insertion sort along the line's dominant axis, from start to end.
void sortAlongLine(std::vector<Point3D>& hits, Point2D start, Point2D end) {
    const double dx = end.x - start.x, dy = end.y - start.y;
    const bool byX = std::fabs(dx) > std::fabs(dy);
    const double direction = (byX ? end.x > start.x : end.y > start.y) ? 1.0 : -1.0;
    // The sign makes keys grow from start to end. From (10, 0) to (0, 2) x dominates and the
    // direction is -1, so hits at x 7 and 3 get keys -7 and -3 and the one at 7 comes first.
    auto key = [&](const Point3D& p) { return (byX ? p.x : p.y) * direction; };
    for (std::size_t i = 1; i < hits.size(); ++i) {
        const Point3D h = hits[i];
        std::size_t j = i;
        while (j > 0 && key(hits[j - 1]) > key(h)) {
            hits[j] = hits[j - 1];
            --j;
        }
        hits[j] = h;
    }
}

}  // namespace

StationProfile profileFromPolygon(Point2D start, Point2D end, const PlanPolygon& polygon) {
    StationProfile profile(planDistance(start.x, start.y, end.x, end.y));
    std::vector<Point3D> hits = edgeHits(polygon, start, end);
    if (polygon.empty()) return profile;
    hits.push_back(Point3D{start.x, start.y, endHeight(polygon, start)});
    hits.push_back(Point3D{end.x, end.y, endHeight(polygon, end)});
    sortAlongLine(hits, start, end);

    const Point3D& h0 = hits.front();
    for (std::size_t k = 0; k + 1 < hits.size(); ++k) {
        const Point3D& a = hits[k];
        const Point3D& b = hits[k + 1];
        // No edge is crossed between neighbouring hits, so the midpoint speaks for the whole
        // piece. For a line from 0 to 10 that enters at 3 and leaves at 7, the midpoints are 1.5,
        // 5 and 8.5, and only 3 to 7 is added.
        const Point2D middle{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
        if (!insideOrOn(polygon, middle)) continue;
        profile.addSegment(planDistance(h0.x, h0.y, a.x, a.y), a.z, planDistance(h0.x, h0.y, b.x, b.y), b.z,
                           ProfileSource::insideSite, 0);
    }
    return profile;
}

double planeHeightAt(const PlanPolygon& polygon, Point2D point) {
    if (polygon.empty()) return 0.0;
    double nx = 0.0, ny = 0.0, nz = 0.0;
    // Sums the normal edge by edge, which needs the closing point or the last edge is missed. For
    // (0,0,0), (1,0,1), (0,1,0) and back, the sums are -1, 0, 1, so the height at (0.5, 0) is 0.5.
    // Reversed winding flips all three signs and leaves the result unchanged.
    for (std::size_t k = 0; k + 1 < polygon.size(); ++k) {
        const Point3D& p = polygon[k];
        const Point3D& q = polygon[k + 1];
        nx += (p.z + q.z) * (p.y - q.y);
        ny += (p.x + q.x) * (p.z - q.z);
        nz += (p.y + q.y) * (p.x - q.x);
    }
    const Point3D& o = polygon.front();
    // A polygon without plan area has no plane to read a height from; its
    // first point's elevation stands in rather than a division by zero.
    if (std::fabs(nz) < 1e-12) return o.z;
    return o.z - (nx * (point.x - o.x) + ny * (point.y - o.y)) / nz;
}

PlanPolygon nearestTriangle(const PlanPolygon& polygon, Point2D point) {
    constexpr double kUnset = 1e101;
    double d[3] = {kUnset, kUnset, kUnset};
    Point3D v[3]{};
    for (std::size_t k = 0; k + 1 < polygon.size(); ++k) {
        const double dist = planDistance(point.x, point.y, polygon[k].x, polygon[k].y);
        // The slots stay in rising order of distance, so a nearer vertex first pushes the kept
        // ones back, starting from the last slot. Distances 5, 2, 9 end up as 2, 5, 9.
        if (dist < d[0] - kProfileTolerance) {
            d[2] = d[1], v[2] = v[1];
            d[1] = d[0], v[1] = v[0];
            d[0] = dist, v[0] = polygon[k];
        } else if (dist > d[0] + kProfileTolerance && dist < d[1] - kProfileTolerance) {
            d[2] = d[1], v[2] = v[1];
            d[1] = dist, v[1] = polygon[k];
        } else if (dist > d[1] + kProfileTolerance && dist < d[2] - kProfileTolerance) {
            d[2] = dist, v[2] = polygon[k];
        }
    }
    // At the centre of a square all four distances are equal, so only one slot fills and the whole
    // polygon is used.
    if (d[2] >= kUnset) return polygon;
    return PlanPolygon{v[0], v[1], v[2], v[0]};
}

PlanPolygon polygonFromNodes(int featureIndex, int nodeCount, FeatureNodeReader reader) {
    PlanPolygon polygon;
    if (!reader) return polygon;
    // No closing point is added: the polygon is closed only if the reader's last node repeats its
    // first.
    for (int j = 0; j < nodeCount; ++j) {
        Point3D p{};
        reader(featureIndex, p, j);
        polygon.push_back(p);
    }
    return polygon;
}

PlanPolygon polygonFromSlopeFace(const SlopeFace& face) {
    PlanPolygon polygon;
    if (!face.points || face.pointCount <= 0) return polygon;
    // The stored count is capped by what the handle can hold, so a count that is too large does
    // not read past its end.
    const int room = getHandleSize(face.points) / static_cast<int>(sizeof(Point3D));
    const Point3D* points = handleData<Point3D>(face.points);
    for (int i = 0; i < face.pointCount && i < room; ++i) polygon.push_back(points[i]);
    return polygon;
}
