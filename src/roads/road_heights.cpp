/*
 * Answers height questions for road and path strips from their stored centre line and outline,
 * without changing any record. The record is first reduced to a view of borrowed points, then
 * roadInterpolatedPointAt looks for the quad under the point, and the nearest centre node serves
 * when no quad gives a position. From there the ways part: roadHeightAt and roadHeightAtXY blend
 * the stored centre heights, while roadSurfacePointAt asks the terrain surface for height and
 * normal. The views point into the record's Handles, so they must not outlive that storage.
 */
#include "roads/road_heights.h"

#include <algorithm>
#include <cmath>

#include "records/feature_records.h"
#include "records/item_records.h"
#include "geometry/kernel/geometry_utilities.h"
#include "platform/memory.h"
#include "terrain/terrain_elevation.h"

namespace {

constexpr std::int32_t kRoadKind = 22;
constexpr std::int32_t kPathKind = 23;
constexpr std::int32_t kQuadPoints = 4;

// The points of a strip as the record holds them, each count limited to
// what its Handle really holds.
struct StripView {
    const Point3D* centre = nullptr;
    std::int32_t n = 0;
    const Point3D* outline = nullptr;
    std::int32_t outlineCount = 0;
};

// An empty Handle or a count of zero or less gives 0, which viewOf turns into a null pointer, so
// pointer and count agree.
std::int32_t heldPoints(Handle h, std::int32_t count) {
    if (!h || !h->data || count <= 0) return 0;
    const std::int32_t held = getHandleSize(h) / static_cast<std::int32_t>(sizeof(Point3D));
    return std::min(count, held);
}

template <class R>
StripView viewOf(const R& r) {
    StripView v;
    v.n = heldPoints(r.centreLine, r.centreCount);
    v.centre = v.n > 0 ? handleData<Point3D>(r.centreLine) : nullptr;
    v.outlineCount = heldPoints(r.nodes, r.nodeCount);
    v.outline = v.outlineCount > 0 ? handleData<Point3D>(r.nodes) : nullptr;
    return v;
}

bool stripOf(const ItemHeader* record, StripView& v) {
    if (!record) return false;
    if (record->kind == kRoadKind) {
        v = viewOf(*reinterpret_cast<const RoadItem*>(record));
        return true;
    }
    if (record->kind == kPathKind) {
        v = viewOf(*reinterpret_cast<const PathItem*>(record));
        return true;
    }
    return false;
}

// A point on the border counts as inside, so a point on the edge shared by two quads is found in
// the first of them.
bool inside(const Point3D& p, const Point3D* ring, std::int32_t n) {
    return rayTestOpenRing(toPoint2D(p), ring, n) != PointLocation::kOutside;
}

// Position across quad i of the point: the line through the point parallel
// to centre segment i meets the quad's two cross edges at I1 and I2.  False
// when it misses one or the two meet (a strip without width there).
bool positionAcrossQuad(const Point3D& p, const Point3D* quad, const Point3D& c0, const Point3D& c1,
                        double& t) {
    const Point2D a = toPoint2D(p);
    // The second point is offset by the centre segment's direction, so the line runs along the
    // strip. With centre nodes (0,0) and (10,0), cross edges at x = 0 and x = 10 and the point
    // (4,1), it meets them at (0,1) and (10,1), which gives t = 4 / 10 = 0.4.
    const Point2D b{p.x + (c0.x - c1.x), p.y + (c0.y - c1.y)};
    Point2D i1, i2;
    if (!lineIntersection(a, b, toPoint2D(quad[0]), toPoint2D(quad[1]), i1)) return false;
    if (!lineIntersection(a, b, toPoint2D(quad[2]), toPoint2D(quad[3]), i2)) return false;
    const double span = std::hypot(i2.x - i1.x, i2.y - i1.y);
    // Written as a negated comparison so that a NaN span is refused too, before it is used as a
    // divisor.
    if (!(span > kTolerance)) return false;
    t = std::hypot(a.x - i1.x, a.y - i1.y) / span;
    return std::isfinite(t);
}

double surfaceHeightAt(Point3D q, Point3D& normal) {
    // Preset to straight up, so the caller has a usable normal even when the surface sets none.
    normal = Point3D{0.0, 0.0, 1.0};
    surfaceElevationAt(q, 1, 0, &normal);
    return q.z;
}

}  // namespace

bool roadInterpolatedPointAt(std::int32_t& i, double& t, Point3D& point, std::int32_t n, const Point3D* centre,
                             const Point3D* outline, std::int32_t outlineCount) {
    if (n < 2 || !centre || !outline || outlineCount < 2 * n + 1) return false;
    // The outline's closing point repeats point 0: the open ring is 2n points.
    if (!inside(point, outline, 2 * n)) return false;
    for (std::int32_t q = 0; q + 1 < n; ++q) {
        // The corners run round the quad: side B and side A of node q, then side A and side B of
        // node q + 1. For n = 3 and q = 1 these are outline points 5, 2, 3 and 4.
        const Point3D quad[kQuadPoints] = {outline[2 * n - q], outline[q + 1], outline[q + 2],
                                           outline[2 * n - q - 1]};
        if (!inside(point, quad, kQuadPoints)) continue;
        double across = 0.0;
        // A quad that holds the point but gives no position ends the search; later quads are not
        // tried, and the callers fall back to the nearest node.
        if (!positionAcrossQuad(point, quad, centre[q], centre[q + 1], across)) return false;
        i = q;
        t = across;
        point.x = centre[q].x + (centre[q + 1].x - centre[q].x) * across;
        point.y = centre[q].y + (centre[q + 1].y - centre[q].y) * across;
        return true;
    }
    return false;
}

std::int32_t nearestCentreVertex(const Point3D& point, std::int32_t n, const Point3D* centre) {
    if (!centre || n <= 0) return -1;
    std::int32_t best = 0;
    double bestDistance = std::hypot(centre[0].x - point.x, centre[0].y - point.y);
    for (std::int32_t k = 1; k < n; ++k) {
        const double d = std::hypot(centre[k].x - point.x, centre[k].y - point.y);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

namespace {

double stripHeightAt(const StripView& v, const Point3D& point) {
    // The search moves its point onto the centre line, so it works on a copy. On success only i
    // and t matter: heights 5 and 10 with t = 0.4 give 7.
    Point3D moved = point;
    std::int32_t i = 0;
    double t = 0.0;
    if (roadInterpolatedPointAt(i, t, moved, v.n, v.centre, v.outline, v.outlineCount))
        return v.centre[i].z + (v.centre[i + 1].z - v.centre[i].z) * t;
    const std::int32_t k = nearestCentreVertex(point, v.n, v.centre);
    return k >= 0 ? v.centre[k].z : 0.0;
}

}  // namespace

double roadHeightAt(const RoadItem& road, const Point3D& point) { return stripHeightAt(viewOf(road), point); }

double roadHeightAtXY(const ItemHeader* record, double x, double y) {
    StripView v;
    if (!stripOf(record, v)) return 0.0;
    return stripHeightAt(v, Point3D{x, y, 0.0});
}

double roadSurfacePointAt(const ItemHeader* record, double x, double y, Point3D& normal) {
    normal = Point3D{0.0, 0.0, 1.0};
    StripView v;
    if (!stripOf(record, v)) return 0.0;
    Point3D q{x, y, 0.0};
    std::int32_t i = 0;
    double t = 0.0;
    if (roadInterpolatedPointAt(i, t, q, v.n, v.centre, v.outline, v.outlineCount)) {
        // The surface is queried at the point now moved onto the centre line, not at the caller's
        // x and y.
        q.z = 0.0;
        return surfaceHeightAt(q, normal);
    }
    // A failed search leaves q as it was, so this still measures from the requested position.
    const std::int32_t k = nearestCentreVertex(q, v.n, v.centre);
    if (k < 0) return 0.0;
    return surfaceHeightAt(v.centre[k], normal);
}
