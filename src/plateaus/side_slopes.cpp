#include "plateaus/side_slopes.h"

#include <algorithm>
#include <cmath>

#include "records/feature_records.h"
#include "records/item_records.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/polygon_boolean.h"
#include "plateaus/foot_outline.h"
#include "platform/periodic.h"

namespace {

constexpr double kTol = 1e-8;
constexpr double kMaxAngle = 89.99999999;
// Pieces of a face smaller than this (in square units) are rounding noise
// along a shared line, not ground that another face takes.
constexpr double kPieceArea = 1e-10;

// A linear function f(x, y) = ax + by + c over the plan.
struct PlanLinear {
    double a = 0.0, b = 0.0, c = 0.0;
    double at(const Point3D& p) const { return a * p.x + b * p.y + c; }
};

double planeHeight(const RoofPlane& p, double x, double y) { return -(p.a * x + p.b * y + p.d) / p.c; }

// z of the plane as a linear function of x and y.
PlanLinear heightFunction(const RoofPlane& p) { return {-p.a / p.c, -p.b / p.c, -p.d / p.c}; }

// Keeps the part of a convex or concave polygon where f >= 0 (one pass of
// the polygon clipper against a half-plane).
void clipToHalfPlane(std::vector<Point3D>& poly, const PlanLinear& f) {
    if (poly.empty()) return;
    std::vector<Point3D> out;
    out.reserve(poly.size() + 2);
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Point3D& p = poly[i];
        const Point3D& q = poly[(i + 1) % n];
        const double fp = f.at(p), fq = f.at(q);
        if (fp >= 0.0) out.push_back(p);
        if ((fp > 0.0 && fq < 0.0) || (fp < 0.0 && fq > 0.0)) {
            const double t = fp / (fp - fq);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), 0.0});
        }
    }
    poly.swap(out);
}

double signedArea(const std::vector<Point3D>& poly) {
    double s = 0.0;
    for (size_t i = 0, n = poly.size(); i < n; ++i) {
        const Point3D& p = poly[i];
        const Point3D& q = poly[(i + 1) % n];
        s += p.x * q.y - q.x * p.y;
    }
    return 0.5 * s;
}

bool isConvexCounterClockwise(const std::vector<Point3D>& poly) {
    const size_t n = poly.size();
    if (n < 3) return false;
    for (size_t i = 0; i < n; ++i) {
        const Point3D& p = poly[i];
        const Point3D& q = poly[(i + 1) % n];
        const Point3D& r = poly[(i + 2) % n];
        if ((q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x) < -1e-12) return false;
    }
    return true;
}

// The half-plane left of p->q as f >= 0.
PlanLinear leftOf(const Point3D& p, const Point3D& q) {
    const double a = -(q.y - p.y), b = q.x - p.x;
    return {a, b, -(a * p.x + b * p.y)};
}

struct Box2 {
    double x0 = 1e101, y0 = 1e101, x1 = -1e101, y1 = -1e101;
    void add(const Point3D& p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    bool overlaps(const Box2& o) const {
        return x0 <= o.x1 + kTol && o.x0 <= x1 + kTol && y0 <= o.y1 + kTol && o.y0 <= y1 + kTol;
    }
};

// Outward plan direction of the face of the base s->e: left of it.
Point3D faceSide(const Point3D& s, const Point3D& e) {
    const double dx = e.x - s.x, dy = e.y - s.y, l = std::hypot(dx, dy);
    return {-dy / l, dx / l, 0.0};
}

// The side line at a node shared by two faces, as a plan direction of unit
// length with the z change per unit of plan length. Falling for side 0,
// rising for side 1; a level line runs away from the outline. Collinear
// edges with equal angles meet along the edges' perpendicular; collinear
// edges with different angles have no side line.
bool sideLineDirection(const RoofPlane& prev, const RoofPlane& cur, const Point3D& prevSide,
                       const Point3D& curSide, int side, Point3D& dir, double& rate) {
    const double x = prev.b * cur.c - prev.c * cur.b;
    const double y = prev.c * cur.a - prev.a * cur.c;
    const double z = prev.a * cur.b - prev.b * cur.a;
    const double plan = std::hypot(x, y);
    const double outward = prevSide.x * curSide.y - prevSide.y * curSide.x;
    if (plan < 1e-12 && std::fabs(z) < 1e-12) {
        // One plane: the edges continue each other at one angle.
        if (std::fabs(outward) > 1e-9 || prevSide.x * curSide.x + prevSide.y * curSide.y < 0.0) return false;
        dir = curSide;
        rate = -(cur.a * dir.x + cur.b * dir.y) / cur.c;
        return true;
    }
    if (plan < 1e-12) return false;  // vertical intersection line
    dir = {x / plan, y / plan, 0.0};
    rate = z / plan;
    // A side line along collinear edges of different angles bounds nothing.
    if (std::fabs(dir.x * curSide.x + dir.y * curSide.y) < 1e-9 &&
        std::fabs(dir.x * prevSide.x + dir.y * prevSide.y) < 1e-9)
        return false;
    bool flip;
    if (std::fabs(rate) > 1e-9)
        flip = side == 0 ? rate > 0.0 : rate < 0.0;
    else
        flip = dir.x * (prevSide.x + curSide.x) + dir.y * (prevSide.y + curSide.y) < 0.0;
    if (flip) {
        dir = {-dir.x, -dir.y, 0.0};
        rate = -rate;
    }
    return true;
}

// The wedge of a face: base s->e, the side lines from e and from s, ended
// where they cross or at `reach`.
std::vector<Point3D> faceWedge(const Point3D& s, const Point3D& e, const Point3D& dirS, const Point3D& dirE,
                               double reach) {
    const Point3D s2{s.x, s.y, 0.0}, e2{e.x, e.y, 0.0};
    // e + t dirE = s + u dirS
    const double det = dirE.x * (-dirS.y) - dirE.y * (-dirS.x);
    if (std::fabs(det) > 1e-14) {
        const double rx = s.x - e.x, ry = s.y - e.y;
        const double t = (rx * (-dirS.y) - ry * (-dirS.x)) / det;
        const double u = (dirE.x * ry - dirE.y * rx) / det;
        if (t > 0.0 && u > 0.0 && t < reach && u < reach)
            return {s2, e2, {e.x + t * dirE.x, e.y + t * dirE.y, 0.0}};
    }
    return {s2,
            e2,
            {e.x + reach * dirE.x, e.y + reach * dirE.y, 0.0},
            {s.x + reach * dirS.x, s.y + reach * dirS.y, 0.0}};
}

// The part of face a's wedge that face b takes: where both wedges lie and
// b's plane reaches the ground first (lower for rising faces, higher for
// falling ones). Empty when b takes nothing.
void takenPiece(const SlopeFaceRegion& a, const SlopeFaceRegion& b, int side, bool bConvex,
                PointArraySet& out) {
    const PlanLinear za = heightFunction(a.plane), zb = heightFunction(b.plane);
    PlanLinear loses{za.a - zb.a, za.b - zb.b, za.c - zb.c};
    if (side == 0) loses = {-loses.a, -loses.b, -loses.c};
    if (std::fabs(loses.a) < 1e-12 && std::fabs(loses.b) < 1e-12) return;  // one plane: no winner
    std::vector<Point3D> piece = a.ring;
    if (bConvex) {
        for (size_t i = 0, n = b.ring.size(); i < n && piece.size() >= 3; ++i)
            clipToHalfPlane(piece, leftOf(b.ring[i], b.ring[(i + 1) % n]));
        clipToHalfPlane(piece, loses);
        if (piece.size() < 3 || signedArea(piece) < kPieceArea) return;
        PointBuffer* ring = out.at(out.size())->at(0);
        for (const Point3D& p : piece) ring->append(p);
        return;
    }
    PointBuffer ra, rb;
    ra.init();
    rb.init();
    for (const Point3D& p : a.ring) ra.append(p);
    for (const Point3D& p : b.ring) rb.append(p);
    PointArraySet overlap;
    intersectPolygons(ra, rb, overlap, true);
    ra.release();
    rb.release();
    for (int32_t k = 0; k < overlap.size(); ++k) {
        const PointBuffer& r = overlap.polygon(k).ring(0);
        std::vector<Point3D> part(r.points(), r.points() + r.count);
        clipToHalfPlane(part, loses);
        if (part.size() < 3 || signedArea(part) < kPieceArea) continue;
        PointBuffer* ring = out.at(out.size())->at(0);
        for (const Point3D& p : part) ring->append(p);
    }
}

bool nearPoint(const Point3D& p, const Point3D& q) {
    return std::fabs(p.x - q.x) <= 1e-7 && std::fabs(p.y - q.y) <= 1e-7;
}

// The ring of the region's polygon that carries the base s->e, rotated to
// start with it. False when no polygon keeps the base.
bool baseRing(const PointArraySet& region, const Point3D& s, const Point3D& e, std::vector<Point3D>& out) {
    for (int32_t k = 0; k < region.size(); ++k) {
        if (region.polygon(k).size() < 1) continue;
        const PointBuffer& r = region.polygon(k).ring(0);
        std::vector<Point3D> ring(r.points(), r.points() + r.count);
        if (signedArea(ring) < 0.0) std::reverse(ring.begin(), ring.end());
        const size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            if (!nearPoint(ring[i], s) || !nearPoint(ring[(i + 1) % n], e)) continue;
            std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(i), ring.end());
            ring[0].x = s.x, ring[0].y = s.y;
            ring[1].x = e.x, ring[1].y = e.y;
            out.swap(ring);
            return true;
        }
    }
    return false;
}

// Settles the ground that the wedges of distant faces share: each face
// loses the pieces where another face's plane reaches the ground first.
// Neighbours meet on their side line and are not compared.
bool resolveDistantFaces(std::vector<SlopeFaceRegion>& faces, const std::vector<Point3D>& nodes, int side) {
    const int n = static_cast<int>(faces.size());
    std::vector<Box2> boxes(n);
    std::vector<bool> convex(n);
    for (int i = 0; i < n; ++i) {
        for (const Point3D& p : faces[i].ring) boxes[i].add(p);
        convex[i] = isConvexCounterClockwise(faces[i].ring);
    }
    // Faces sorted by the left end of their box: only faces whose boxes
    // overlap along x are compared.
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int p, int q) { return boxes[p].x0 < boxes[q].x0; });
    std::vector<PointArraySet> taken(n);
    for (int oi = 0; oi < n; ++oi) {
        const int a = order[oi];
        for (int oj = oi + 1; oj < n; ++oj) {
            const int b = order[oj];
            if (boxes[b].x0 > boxes[a].x1 + kTol) break;
            if (!boxes[a].overlaps(boxes[b])) continue;
            if ((a + 1) % n == b || (b + 1) % n == a) continue;
            takenPiece(faces[a], faces[b], side, convex[b], taken[a]);
            takenPiece(faces[b], faces[a], side, convex[a], taken[b]);
        }
    }
    for (int i = 0; i < n; ++i) {
        if (taken[i].size() == 0) continue;
        PointArraySet region;
        PointBuffer* ring = region.at(0)->at(0);
        for (const Point3D& p : faces[i].ring) ring->append(p);
        for (int32_t k = 0; k < taken[i].size(); ++k) {
            PointArraySet piece, rest;
            piece.appendCopy(taken[i].polygon(k));
            subtractPolygonSets(region, piece, rest, true);
            copyPolygonSet(region, rest);
        }
        const Point3D& s = nodes[i + 1];
        const Point3D& e = nodes[i];
        if (!baseRing(region, s, e, faces[i].ring)) return false;
    }
    return true;
}

// True when every turn of the closed outline is a left turn (or straight):
// the outline is convex and runs counterclockwise.
bool isConvexOutline(const std::vector<Point3D>& nodes) {
    return isConvexCounterClockwise(std::vector<Point3D>(nodes.begin(), nodes.end() - 1));
}

// Faces of a convex outline: the ground outside is reached last by the face
// that takes it (the offsets of a convex outline are the intersections of
// the moved half-planes), so every face keeps the part of its outer side
// where its plane lies beyond every other one: lowest for a falling side,
// highest for a rising one. This also settles short edges whose faces close
// before the level is reached.
void settleConvexFaces(std::vector<SlopeFaceRegion>& faces, const std::vector<Point3D>& nodes, int side) {
    const size_t n = faces.size();
    for (size_t j = 0; j < n; ++j) {
        const PlanLinear zj = heightFunction(faces[j].plane);
        for (size_t k = 0; k < n && faces[j].ring.size() >= 3; ++k) {
            if (k == j) continue;
            const PlanLinear zk = heightFunction(faces[k].plane);
            // Side 0 keeps zk - zj >= 0, side 1 keeps zj - zk >= 0.
            PlanLinear keep{zk.a - zj.a, zk.b - zj.b, zk.c - zj.c};
            if (side == 1) keep = {-keep.a, -keep.b, -keep.c};
            if (std::fabs(keep.a) < 1e-12 && std::fabs(keep.b) < 1e-12) {
                // Collinear edges of one angle share a plane: they part
                // between their bases, across the edge line.
                const Point3D& sj = nodes[j + 1];
                const Point3D& ej = nodes[j];
                const double ux = sj.x - ej.x, uy = sj.y - ej.y;
                const double a1 = ej.x * ux + ej.y * uy, a2 = sj.x * ux + sj.y * uy;
                const double b1 = nodes[k].x * ux + nodes[k].y * uy,
                             b2 = nodes[k + 1].x * ux + nodes[k + 1].y * uy;
                const double lo = std::min(b1, b2), hi = std::max(b1, b2);
                const double cut = hi <= a1 + 1e-9 ? 0.5 * (hi + a1) : 0.5 * (lo + a2);
                keep = hi <= a1 + 1e-9 ? PlanLinear{ux, uy, -cut} : PlanLinear{-ux, -uy, cut};
            }
            clipToHalfPlane(faces[j].ring, keep);
        }
        // Clipping may start the ring anywhere: bring the base to the front.
        std::vector<Point3D>& ring = faces[j].ring;
        const Point3D& s = nodes[j + 1];
        const Point3D& e = nodes[j];
        for (size_t i = 0; i < ring.size(); ++i)
            if (nearPoint(ring[i], s) && nearPoint(ring[(i + 1) % ring.size()], e)) {
                std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(i), ring.end());
                break;
            }
    }
}

// Drops repeated points and points in the middle of a straight run, except
// the two ends of the base (points 0 and 1).
void dropRedundantPoints(std::vector<Point3D>& ring) {
    bool changed = true;
    while (changed && ring.size() > 3) {
        changed = false;
        for (size_t i = 2; i < ring.size() && ring.size() > 3; ++i) {
            const Point3D& p = ring[i - 1];
            const Point3D& c = ring[i];
            const Point3D& q = ring[(i + 1) % ring.size()];
            const double cross = (c.x - p.x) * (q.y - c.y) - (c.y - p.y) * (q.x - c.x);
            const double scale = std::hypot(c.x - p.x, c.y - p.y) + std::hypot(q.x - c.x, q.y - c.y);
            if (std::hypot(c.x - p.x, c.y - p.y) <= 1e-9 || std::fabs(cross) <= 1e-12 * (1.0 + scale * scale)) {
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                break;
            }
        }
    }
}

bool validAngle(double angle, int side) {
    if (!std::isfinite(angle)) return false;
    if (side == 0 ? angle >= 0.0 : angle <= 0.0) return false;
    const double m = std::fabs(angle);
    return m >= kTol && m <= kMaxAngle;
}

}  // namespace

bool slopeFacePlane(const Point3D& s, const Point3D& e, double angleDeg, RoofPlane& out) {
    const double dx = s.x - e.x, dy = s.y - e.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (!(d >= kTol)) return false;
    const double dz = s.z - e.z;
    const double len = std::sqrt(dz * dz + d * d);
    const double gx = dx / len, gy = dy / len, gz = dz / len;
    const double sn = std::sin(angleDeg * kDegToRad), cs = std::cos(angleDeg * kDegToRad);
    const double a = sn * gy + cs * (dx / d) * gz;
    const double b = -(sn * gx - gz * cs * (dy / d));
    const double c = -cs * (dx / d) * gx - gy * cs * (dy / d);
    out = {a, b, c, -(e.z * c + e.y * b + e.x * a)};
    return true;
}

bool anglesWithin90(double alpha, double beta) {
    // One reduction into [-kTol, 360 - kTol): a slope angle read from a damaged
    // record may be huge, and stepping it by 360 would never reach the range.
    auto wrap = [](double& v) {
        if (!wrapIntoPeriod(v, -kTol, 360.0)) return false;
        if (v < 0.0) v = 0.0;
        return true;
    };
    if (!wrap(alpha) || !wrap(beta)) return false;
    const double d = std::fabs(alpha - beta);
    return d <= 90.0 + kTol || d >= 269.99999999;
}

bool buildSideFaces(const std::vector<Point3D>& nodes, const std::vector<double>& angles, int side,
                    const SlopeWorkingBox& box, double h, std::vector<SlopeFaceRegion>& faces) {
    faces.clear();
    const int n = static_cast<int>(nodes.size()) - 1;
    if (n < 2 || static_cast<int>(angles.size()) < n) return false;
    faces.resize(n);
    std::vector<Point3D> sides(n);
    for (int j = 0; j < n; ++j) {
        if (!validAngle(angles[j], side)) return false;
        faces[j].angle = angles[j];
        if (!slopeFacePlane(nodes[j + 1], nodes[j], angles[j], faces[j].plane)) return false;
        sides[j] = faceSide(nodes[j + 1], nodes[j]);
    }
    // Side line at node j, between face j-1 and face j.
    std::vector<Point3D> dirs(n);
    for (int j = 0; j < n; ++j) {
        const int p = (j + n - 1) % n;
        double rate;
        if (!sideLineDirection(faces[p].plane, faces[j].plane, sides[p], sides[j], side, dirs[j], rate))
            return false;
    }
    const double reach = 4.0 * (std::hypot(box.xmax - box.xmin, box.ymax - box.ymin) + 1.0);
    const bool convexOutline = isConvexOutline(nodes);
    for (int j = 0; j < n; ++j) {
        const Point3D& s = nodes[j + 1];
        const Point3D& e = nodes[j];
        std::vector<Point3D> wedge;
        if (convexOutline) {
            // The whole outer side of the edge; the other faces cut it.
            const Point3D out = sides[j];
            const double ux = (e.x - s.x), uy = (e.y - s.y), ul = std::hypot(ux, uy);
            const Point3D u{ux / ul * reach, uy / ul * reach, 0.0};
            wedge = {{s.x - u.x, s.y - u.y, 0.0},
                     {e.x + u.x, e.y + u.y, 0.0},
                     {e.x + u.x + out.x * reach, e.y + u.y + out.y * reach, 0.0},
                     {s.x - u.x + out.x * reach, s.y - u.y + out.y * reach, 0.0}};
            wedge = {{s.x, s.y, 0.0}, {e.x, e.y, 0.0}, wedge[1], wedge[2], wedge[3], wedge[0]};
        } else {
            wedge = faceWedge(s, e, dirs[(j + 1) % n], dirs[j], reach);
        }
        PlanLinear z = heightFunction(faces[j].plane);
        // Side 0 keeps z >= h, side 1 keeps z <= h.
        PlanLinear level = side == 0 ? PlanLinear{z.a, z.b, z.c - h} : PlanLinear{-z.a, -z.b, h - z.c};
        clipToHalfPlane(wedge, level);
        clipToHalfPlane(wedge, {1.0, 0.0, -box.xmin});
        clipToHalfPlane(wedge, {-1.0, 0.0, box.xmax});
        clipToHalfPlane(wedge, {0.0, 1.0, -box.ymin});
        clipToHalfPlane(wedge, {0.0, -1.0, box.ymax});
        if (wedge.size() < 3) return false;
        faces[j].ring.swap(wedge);
    }
    if (convexOutline)
        settleConvexFaces(faces, nodes, side);
    else if (!resolveDistantFaces(faces, nodes, side))
        return false;
    for (SlopeFaceRegion& f : faces) {
        dropRedundantPoints(f.ring);
        if (f.ring.size() < 3) return false;
    }
    for (SlopeFaceRegion& f : faces)
        for (Point3D& p : f.ring) p.z = planeHeight(f.plane, p.x, p.y);
    return true;
}

namespace {

// The record-side operations of a plateau or a road.
struct FeatureAccess {
    PlateauItem* plateau = nullptr;
    RoadItem* road = nullptr;

    int nodeCount() const { return plateau ? plateau->nodeCount : road->nodeCount; }
    Handle nodeHandle() const { return plateau ? plateau->nodes : road->nodes; }
    bool face(SlopeFace& out, int i, int side) const {
        return plateau ? getPlateauSlopeFace(plateau, out, i, side) : getRoadSlopeFace(road, out, i, side);
    }
    void setFace(const SlopeFace& f, int i, int side) const {
        if (plateau)
            setPlateauSlopeFace(plateau, f, i, side);
        else
            setRoadSlopeFace(road, f, i, side);
    }
    void clearFaces(int side) const {
        if (plateau)
            clearPlateauSlopePoints(plateau, side);
        else
            clearRoadSlopePoints(road, side);
    }
    PointListList& foot(int side) const {
        if (plateau) return side == 0 ? plateau->lists1 : plateau->lists2;
        return side == 0 ? road->sideLists1 : road->sideLists2;
    }
};

bool readNodes(const FeatureAccess& f, std::vector<Point3D>& nodes) {
    const int count = f.nodeCount();
    const Point3D* data = handleData<Point3D>(f.nodeHandle());
    if (count < 3 || !data || getHandleSize(f.nodeHandle()) < static_cast<int64_t>(count) * 24) return false;
    nodes.assign(data, data + count);
    for (const Point3D& p : nodes)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

bool readAngles(const FeatureAccess& f, int n, int side, std::vector<double>& angles) {
    angles.assign(n, 0.0);
    for (int j = 0; j < n; ++j) {
        SlopeFace face;
        initSlopeFace(&face);
        const bool ok = f.face(face, j, side);
        angles[j] = face.angle;
        freeSlopeFace(&face);
        if (!ok || !validAngle(angles[j], side)) return false;
    }
    return true;
}

void writeFaces(const FeatureAccess& f, const std::vector<SlopeFaceRegion>& faces, int side) {
    for (size_t i = 0; i < faces.size(); ++i) {
        SlopeFace face;
        initSlopeFace(&face);
        face.active = 1;
        face.angle = faces[i].angle;
        face.a = faces[i].plane.a, face.b = faces[i].plane.b;
        face.c = faces[i].plane.c, face.d = faces[i].plane.d;
        const std::vector<Point3D>& ring = faces[i].ring;
        for (size_t k = 0; k <= ring.size(); ++k)
            setSlopeFacePoint(&face, ring[k % ring.size()], static_cast<int>(k));
        f.setFace(face, static_cast<int>(i), side);
        freeSlopeFace(&face);
    }
}

void storeFoot(const FeatureAccess& f, int side, FootRings& rings, double h) {
    PointListList& foot = f.foot(side);
    clearPointListList(foot);
    for (std::vector<Point3D>& ring : rings) {
        for (Point3D& p : ring) p.z = h;
        appendPointList(foot, ring.data(), static_cast<int>(ring.size()));
    }
}

bool buildSlopes(const FeatureAccess& f, int kind) {
    double x0, y0, lo, x1, y1, hi;
    if (!siteExtentWithGrid(x0, y0, lo, x1, y1, hi) || !currentDocument) return false;
    std::vector<Point3D> nodes;
    if (!readNodes(f, nodes)) return false;
    const int n = static_cast<int>(nodes.size()) - 1;
    SlopeWorkingBox box;
    box.xmin = currentDocument->worldWindow[0], box.ymin = currentDocument->worldWindow[1];
    box.xmax = currentDocument->worldWindow[2], box.ymax = currentDocument->worldWindow[3];
    if (!(box.xmax > box.xmin && box.ymax > box.ymin)) return false;
    box.zmin = lo, box.zmax = hi;
    for (int j = 0; j < n; ++j) {
        const Point3D& p = nodes[j];
        if (p.x < box.xmin - kTol || p.x > box.xmax + kTol || p.y < box.ymin - kTol || p.y > box.ymax + kTol)
            return false;
        const double z = kind == Kind::Plateau ? f.plateau->level : p.z;
        if (box.zmin - kTol > z) box.zmin = z;
        if (box.zmax + kTol < z) box.zmax = z;
        if (std::hypot(nodes[j + 1].x - p.x, nodes[j + 1].y - p.y) < kTol) return false;
    }
    if (kind == Kind::Plateau)
        for (Point3D& p : nodes) p.z = f.plateau->level;
    std::vector<double> angles[2];
    if (!readAngles(f, n, 0, angles[0]) || !readAngles(f, n, 1, angles[1])) return false;

    // The old faces and foot outlines go together: a side that fails keeps
    // neither.
    for (int side = 0; side < 2; ++side) {
        f.clearFaces(side);
        clearPointListList(f.foot(side));
    }
    const double g = defaultGridStep();
    for (int side = 0; side < 2; ++side) {
        const double h = side == 0 ? box.zmin - g : box.zmax + g;
        std::vector<SlopeFaceRegion> faces;
        if (!buildSideFaces(nodes, angles[side], side, box, h, faces)) {
            for (int q = 0; q < 2; ++q) {
                f.clearFaces(q);
                clearPointListList(f.foot(q));
            }
            return false;
        }
        writeFaces(f, faces, side);
        FootRings rings;
        buildFootOutline(f.plateau ? static_cast<ItemHeader*>(&f.plateau->header) : &f.road->header, kind, side,
                         h, rings);
        storeFoot(f, side, rings, h);
    }
    return true;
}

}  // namespace

bool buildPlateauSlopeFaces(PlateauItem* plateau) {
    return buildFeatureSlopeFaces(plateau ? &plateau->header : nullptr, Kind::Plateau);
}

bool buildRoadSlopeFaces(RoadItem* road) {
    return buildFeatureSlopeFaces(road ? &road->header : nullptr, Kind::Road);
}

bool buildFeatureSlopeFaces(ItemHeader* feature, int kind) {
    if (!feature) return false;
    FeatureAccess f;
    if (kind == Kind::Plateau)
        f.plateau = reinterpret_cast<PlateauItem*>(feature);
    else if (kind == Kind::Road)
        f.road = reinterpret_cast<RoadItem*>(feature);
    else
        return false;
    return buildSlopes(f, kind);
}
