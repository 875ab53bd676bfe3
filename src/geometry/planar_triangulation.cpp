/*
 * Turns a closed planar ring in space into a flat list of corner triples. triangulatePolygon picks
 * the axis in which the normal is largest and permutes each point so that this coordinate comes
 * last; splitPolygon then recurses on copies of the ring, cutting each along the diagonal that
 * findSplitDiagonal gives, until pieces of three corners remain. The split works on x and y alone
 * and expects the ring to run counterclockwise there. The third coordinate only rides along, so
 * permuting back returns the input points unrounded.
 */
#include "geometry/planar_triangulation.h"

#include <cmath>
#include <vector>

#include "geometry/kernel/geometry_utilities.h"

namespace {

constexpr double kPlaneTolerance = 1e-8;

// The coordinate that the polygon is flattened along.
enum class DominantAxis { X, Y, Z };

struct Flattening {
    DominantAxis axis = DominantAxis::Z;
    bool positive = true;
};

// (u, v, w) from (x, y, z): w is the dominant coordinate, u and v keep the
// polygon's sense of rotation seen from the side the normal points to.
Point3D flatten(const Point3D& p, Flattening f) {
    switch (f.axis) {
    case DominantAxis::X:
        return f.positive ? Point3D{p.y, p.z, p.x} : Point3D{p.z, p.y, p.x};
    case DominantAxis::Y:
        return f.positive ? Point3D{p.z, p.x, p.y} : Point3D{p.x, p.z, p.y};
    case DominantAxis::Z:
        break;
    }
    return f.positive ? Point3D{p.x, p.y, p.z} : Point3D{p.y, p.x, p.z};
}

// Must undo flatten case by case, so a change to one permutation needs the matching change in the
// other. With X and positive, (1, 2, 3) flattens to (2, 3, 1), and q.z, q.x, q.y give (1, 2, 3)
// again.
Point3D unflatten(const Point3D& q, Flattening f) {
    switch (f.axis) {
    case DominantAxis::X:
        return f.positive ? Point3D{q.z, q.x, q.y} : Point3D{q.z, q.y, q.x};
    case DominantAxis::Y:
        return f.positive ? Point3D{q.y, q.z, q.x} : Point3D{q.x, q.z, q.y};
    case DominantAxis::Z:
        break;
    }
    return f.positive ? Point3D{q.x, q.y, q.z} : Point3D{q.y, q.x, q.z};
}

// Twice the signed area of the triangle o, a, b in the flattened plane, positive when the path
// turns left at a.
double cross(const Point3D& o, const Point3D& a, const Point3D& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether segments a-b and c-d cross: the crossing point of their lines lies
// within both, each tested along its larger extent with 1e-8 slack.
bool segmentsCross2D(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d) {
    const double rx = b.x - a.x, ry = b.y - a.y;
    const double sx = d.x - c.x, sy = d.y - c.y;
    const double det = rx * sy - ry * sx;
    // Parallel lines have no single crossing point to test, so segments that overlap along one
    // line count as not crossing.
    if (std::fabs(det) <= kPlaneTolerance) return false;
    const double t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / det;
    const double px = a.x + t * rx, py = a.y + t * ry;
    auto within = [](double v, double e0, double e1) {
        const double lo = std::min(e0, e1), hi = std::max(e0, e1);
        return v >= lo - kPlaneTolerance && v <= hi + kPlaneTolerance;
    };
    const bool onAB = std::fabs(rx) >= std::fabs(ry) ? within(px, a.x, b.x) : within(py, a.y, b.y);
    const bool onCD = std::fabs(sx) >= std::fabs(sy) ? within(px, c.x, d.x) : within(py, c.y, d.y);
    return onAB && onCD;
}

using Polygon = std::vector<Point3D>;  // closed: the last point repeats the first

bool insidePolygon(const Polygon& poly, double x, double y) {
    // pointInPolygonXY takes its ring as a Handle, so poly is copied into a temporary one for each
    // test. Only the result 2 counts as inside.
    Handle h = newHandle(static_cast<std::int32_t>(poly.size() * sizeof(Point3D)));
    Point3D* p = handleData<Point3D>(h);
    for (size_t i = 0; i < poly.size(); ++i) p[i] = poly[i];
    const bool inside = pointInPolygonXY(x, y, h, static_cast<int>(poly.size())) == 2;
    disposeHandle(h);
    return inside;
}

// Whether corner i and corner c can be joined by a diagonal: it crosses no
// edge that does not touch either corner, and its midpoint lies inside.
bool diagonalFits(const Polygon& poly, int m, int i, int c) {
    for (int k = 0; k < m; ++k) {
        const int k1 = (k + 1) % m;
        // Edges that end at i or c meet the diagonal at that corner and would count as crossings.
        if (k == i || k1 == i || k == c || k1 == c) continue;
        if (segmentsCross2D(poly[i], poly[c], poly[k], poly[k1])) return false;
    }
    // A diagonal across a notch may cross no edge either and yet run outside; the midpoint tells
    // the two apart.
    return insidePolygon(poly, (poly[i].x + poly[c].x) / 2.0, (poly[i].y + poly[c].y) / 2.0);
}

// A diagonal (a, b) that splits the polygon; false when none is found.
bool findSplitDiagonal(const Polygon& poly, int& a, int& b) {
    const int m = static_cast<int>(poly.size()) - 1;
    int reflex = -1;
    for (int i = 0; i < m && reflex < 0; ++i) {
        const Point3D& prev = poly[(i + m - 1) % m];
        // A turn that is not clearly to the left marks the corner, so corners on a straight edge
        // count as well as inward ones.
        if (cross(prev, poly[i], poly[(i + 1) % m]) < kPlaneTolerance) reflex = i;
    }
    // Without such a corner a simple ring is convex, and the diagonal from 0 to 2 lies inside it.
    if (reflex < 0) {
        a = 0;
        b = 2;
        return true;
    }
    const int successor = (reflex + 1) % m;
    const int predecessor = (reflex + m - 1) % m;
    const int opposite = (reflex + m / 2) % m;
    // Candidates from the opposite corner outward: +0, +1, -1, +2, -2, ...
    for (int step = 0; step <= m; ++step) {
        const int offset = step == 0 ? 0 : (step % 2 == 1 ? (step + 1) / 2 : -(step / 2));
        const int c = ((opposite + offset) % m + m) % m;
        // The walk spreads evenly to both sides, so it meets a neighbour of reflex only after the
        // other corners have been tried. With m = 6 and reflex = 0 it tries 3, 4 and 2, then stops
        // at 5.
        if (c == successor || c == predecessor || c == reflex) return false;
        if (diagonalFits(poly, m, reflex, c)) {
            a = reflex;
            b = c;
            return true;
        }
    }
    return false;
}

// Corners from..to (modulo m), closed by repeating the first.
Polygon subPolygon(const Polygon& poly, int from, int to) {
    const int m = static_cast<int>(poly.size()) - 1;
    Polygon out;
    // Both from and to are kept, so the two pieces of a split share the diagonal: 6 corners cut
    // between 0 and 3 give 0, 1, 2, 3 and 3, 4, 5, 0.
    for (int k = from;; k = (k + 1) % m) {
        out.push_back(poly[k]);
        if (k == to) break;
    }
    out.push_back(out.front());
    return out;
}

void splitPolygon(const Polygon& poly, std::vector<Point3D>& out) {
    const size_t n = poly.size();
    if (n < 4) return;
    // n includes the closing point, so 4 means a single triangle.
    if (n == 4) {
        out.insert(out.end(), {poly[0], poly[1], poly[2]});
        return;
    }
    int a = 0, b = 0;
    // A piece without a diagonal adds nothing, while triangles taken from other pieces stay.
    // Otherwise both parts have fewer corners than poly, because a and b are not neighbours, and
    // so the recursion ends.
    if (!findSplitDiagonal(poly, a, b)) return;
    splitPolygon(subPolygon(poly, a, b), out);
    splitPolygon(subPolygon(poly, b, a), out);
}

}  // namespace

void triangulatePolygon(Handle points, int count, Handle& triangles, int& triangleCount, Point3D normal) {
    triangleCount = 0;
    std::vector<Point3D> corners;
    const int stored = points ? getHandleSize(points) / static_cast<int>(sizeof(Point3D)) : 0;
    // count is held against what the Handle really stores, so a count that is too large gives no
    // triangles instead of a read past the end.
    if (count >= 4 && count <= stored) {
        const double nx = std::fabs(normal.x), ny = std::fabs(normal.y), nz = std::fabs(normal.z);
        Flattening f;
        double dominant = nz;
        // The strict comparisons settle ties: equal x and y above z choose Y, and three equal
        // components choose Z.
        if (nx > ny && nx > nz) {
            f = {DominantAxis::X, normal.x > 0.0};
            dominant = nx;
        } else if (ny > nz) {
            f = {DominantAxis::Y, normal.y > 0.0};
            dominant = ny;
        } else {
            f = {DominantAxis::Z, normal.z > 0.0};
        }
        if (dominant >= kPlaneTolerance) {
            Polygon poly;
            const Point3D* p = handleData<Point3D>(points);
            for (int i = 0; i < count; ++i) poly.push_back(flatten(p[i], f));
            splitPolygon(poly, corners);
            for (Point3D& q : corners) q = unflatten(q, f);
        }
    }
    const auto bytes = static_cast<std::int32_t>(corners.size() * sizeof(Point3D));
    // The result is resized even when it is empty, so triangles from an earlier call do not
    // remain.
    if (!triangles)
        triangles = newHandle(bytes);
    else
        setHandleSize(triangles, bytes);
    if (!corners.empty()) {
        Point3D* t = handleData<Point3D>(triangles);
        for (size_t i = 0; i < corners.size(); ++i) t[i] = corners[i];
    }
    triangleCount = static_cast<int>(corners.size() / 3);
}

void triangulateClosedPolyline(const PointBuffer& polyline, Handle& triangles, int& triangleCount,
                               Point3D normal) {
    std::vector<Point3D> pts(polyline.points(), polyline.points() + (polyline.data ? polyline.count : 0));
    // A list already closed within the tolerance gets no second closing point, which would add an
    // edge of almost no length.
    if (!pts.empty()) {
        const Point3D& a = pts.front();
        const Point3D& b = pts.back();
        if (std::fabs(a.x - b.x) >= kPlaneTolerance || std::fabs(a.y - b.y) >= kPlaneTolerance ||
            std::fabs(a.z - b.z) >= kPlaneTolerance)
            pts.push_back(a);
    }
    Handle h = newHandle(static_cast<std::int32_t>(pts.size() * sizeof(Point3D)));
    for (size_t i = 0; i < pts.size(); ++i) handleData<Point3D>(h)[i] = pts[i];
    triangulatePolygon(h, static_cast<int>(pts.size()), triangles, triangleCount, normal);
    disposeHandle(h);
}
