/*
 * Builds the roof of a block model from its outline and pitch angles. BlockRoofBuilder checks the
 * outline, and SideRing gives every outline edge a sloping plane and a plan region, a wedge
 * running up from the eave. Where two wedges overlap, the heights of their planes decide which one
 * keeps the ground, so the regions end up as the roof faces in plan. The vertices are then lifted
 * onto their planes and handed back to the builder, which pairs the edges shared by faces, turns
 * hip ends into gables for roofType 1, and stores lines and faces in the record. The order of the
 * steps matters, since the regions, planes and edge indexes are shared and rewritten in place.
 */
#include "plateaus/roof_build.h"

#include <algorithm>
#include <cmath>

#include "database/block_model_records.h"
#include "records/feature_records.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/polygon_boolean.h"

namespace {

// One tolerance serves for lengths, heights, plane values and determinants alike, so a change here
// shifts point merging, overlap tests and the step check together.
constexpr double kTol = 1e-8;

Point3D cross(const Point3D& a, const Point3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Point3D& a, const Point3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3D minus(const Point3D& a, const Point3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3D normalOf(const RoofPlane& p) { return {p.a, p.b, p.c}; }
// A vector no longer than 1e-8 comes back as the zero vector instead of being divided by its
// length. Callers that divide by a component must test for that, as convertHipEnds does with the
// ridge direction.
Point3D unit(const Point3D& v) {
    const double l = std::sqrt(dot(v, v));
    return l > kTol ? Point3D{v.x / l, v.y / l, v.z / l} : Point3D{0.0, 0.0, 0.0};
}
// Zero on the plane. With a unit normal this is the signed distance, positive above a plane whose
// c is positive.
double planeValue(const RoofPlane& p, const Point3D& q) { return p.a * q.x + p.b * q.y + p.c * q.z + p.d; }
bool samePoint(const Point3D& p, const Point3D& q) {
    return std::fabs(p.x - q.x) <= kTol && std::fabs(p.y - q.y) <= kTol && std::fabs(p.z - q.z) <= kTol;
}

// A region counts as empty unless some polygon has an outer ring of at least three points.
// Leftover polygons with a cleared ring therefore do not take part in the overlap work.
bool regionEmpty(const PointArraySet& r) {
    for (int32_t i = 0; i < r.size(); ++i)
        if (r.polygon(i).size() > 0 && r.polygon(i).ring(0).count >= 3) return false;
    return true;
}

void setSingleRing(PointArraySet& region, const std::vector<Point3D>& ring) {
    region.release();
    PointBuffer* r = region.at(0)->at(0);
    for (const Point3D& p : ring) r->append(p);
}

void replaceRegion(PointArraySet& region, const PointArraySet& with) { copyPolygonSet(region, with); }

// region := region minus cut.
void subtractFrom(PointArraySet& region, const PointArraySet& cut) {
    // The difference goes into a set of its own, because region is an input of the subtraction and
    // must stay whole until that is done.
    PointArraySet rest;
    subtractPolygonSets(region, cut, rest, true);
    replaceRegion(region, rest);
}

// 3D distance of p from the segment a-b at most 1e-8, end points included.
bool onSegment3D(const Point3D& p, const Point3D& a, const Point3D& b) {
    // The foot of p on the line is found as a fraction t of a-b and clamped to 0..1, so beyond an
    // end the distance is measured to that end point. When a and b coincide, t is 0 and the test
    // becomes a distance from a.
    const Point3D ab = minus(b, a), ap = minus(p, a);
    const double len2 = dot(ab, ab);
    double t = len2 > 0.0 ? dot(ap, ab) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const Point3D f{a.x + t * ab.x, a.y + t * ab.y, a.z + t * ab.z};
    return std::sqrt(dot(minus(p, f), minus(p, f))) <= kTol;
}

// The five words of one half of a shared edge.
struct EdgeHalf {
    int32_t side, polygon, ring, vertex, next;
};
EdgeHalf half(const int32_t w[5]) { return {w[0], w[1], w[2], w[3], w[4]}; }
void setHalf(int32_t w[5], const EdgeHalf& h) {
    w[0] = h.side, w[1] = h.polygon, w[2] = h.ring, w[3] = h.vertex, w[4] = h.next;
}

// A half names its edge by indexes, not by coordinates. When a vertex is moved in its ring, the
// shared edges that refer to it follow without being touched.
PointBuffer& ringOf(SideRing& ring, const EdgeHalf& h) {
    return ring.side(h.side).region.polygon(h.polygon).ring(h.ring);
}

}  // namespace

// ------------------------------------------------------------------ planes

bool edgePlane(const Point3D& p0, const Point3D& p1, double angleDeg, RoofPlane& out) {
    // Crosses the unit edge direction with a vector that drops to the right of the edge at the
    // given angle. For a level edge the plane rises to the left, which is the inside of a
    // counterclockwise outline, and c is the cosine of the angle. An edge from (0,0) to (10,0) at
    // 30 degrees gives the normal (0, -0.5, 0.866), a rise of 0.577 per unit of y. An edge with no
    // length in plan has no direction and gives false.
    const double dx = p1.x - p0.x, dy = p1.y - p0.y, dz = p1.z - p0.z;
    const double l2 = std::sqrt(dx * dx + dy * dy);
    if (!(l2 > kTol)) return false;
    const double l3 = std::sqrt(dz * dz + l2 * l2);
    const double s = std::sin(angleDeg * kDegToRad), c = std::cos(angleDeg * kDegToRad);
    const Point3D u{dx / l3, dy / l3, dz / l3};
    const Point3D w{dy / l2 * c, -dx / l2 * c, s};
    out.a = u.y * w.z - u.z * w.y;
    out.b = u.z * w.x - u.x * w.z;
    out.c = -(u.x * w.y - u.y * w.x);
    out.d = -(out.a * p0.x + out.b * p0.y + out.c * p0.z);
    return true;
}

// The box is kept to this function: the document's working extent is not
// touched by a roof build.
double footprintDiagonal(const BlockModelItem* record) {
    if (!record) return 0.0;
    // The box starts inside out, so a record without nodes leaves x1 below x0 and the result is 0.
    double x0 = 1e101, y0 = 1e101, x1 = -1e101, y1 = -1e101;
    for (int i = 0; i < record->nodeCount; ++i) {
        Point3D p;
        getBlockModelNode(record, p, i);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return x1 >= x0 ? std::hypot(x1 - x0, y1 - y0) : 0.0;
}

// Returns 0 for parallel planes apart, 1 for the same plane and 2 for planes that meet, with line
// then holding nx, ny and offset of nx*x + ny*y + offset = 0 in plan. The cross product of the
// normals is the direction of the meeting line. Slopes z = y and z = x have the direction (-0.5,
// -0.5, -0.5), hence the plan normal (-0.707, 0.707) and offset 0, the diagonal x = y.
int planeIntersectionLine(const SlopeSide& a, const SlopeSide& b, double line[3]) {
    const double a1 = a.plane.a, b1 = a.plane.b, c1 = a.plane.c, d1 = a.plane.d;
    const double a2 = b.plane.a, b2 = b.plane.b, c2 = b.plane.c, d2 = b.plane.d;
    const double x = b1 * c2 - c1 * b2, y = c1 * a2 - a1 * c2, z = a1 * b2 - b1 * a2;
    double px, py;
    // One point of the meeting line is found by setting one coordinate to zero and solving both
    // plane equations for the others. The component tested is the determinant of that small
    // system, so the branch taken does not divide by a value near zero.
    if (std::fabs(x) > kTol) {
        px = 0.0;
        py = (d2 * c1 - c2 * d1) / x;
    } else if (std::fabs(y) > kTol) {
        py = 0.0;
        px = (c2 * d1 - d2 * c1) / y;
    } else if (std::fabs(z) > kTol) {
        px = (d2 * b1 - b2 * d1) / z;
        py = (a2 * d1 - d2 * a1) / z;
    } else {
        // Comparing the offsets decides between same and apart only for normals of equal length
        // that point the same way. Sides made by edgePlane from level edges meet this, and
        // convertHipEnds turns its new normals upward for the same reason.
        return std::fabs(d1 - d2) <= kTol ? 1 : 0;
    }
    double nx = y, ny = -x;
    const double l = std::hypot(nx, ny);
    if (l <= kTol) {
        // Two vertical planes meet in a vertical line, which is a single point in plan, so there
        // is no direction to give.
        line[0] = line[1] = line[2] = 0.0;
    } else {
        nx /= l, ny /= l;
        line[0] = nx, line[1] = ny, line[2] = -(nx * px + ny * py);
    }
    return 2;
}

// Returns 1 when side a keeps the piece, 2 when side b does, 0 when neither stands higher. The
// height differences are summed over the outer ring, which is sound while the piece lies on one
// side of the line where the planes meet, as all differences then share a sign. With a 3 above b
// at the corners of a triangle the sum is 9: the result is 2, or 1 in dominance mode 1, where the
// higher side wins. Both planes need a nonzero c.
int compareSideHeights(const SlopeSurfaceBuilder& builder, const PointArrayList& piece, const SlopeSide& a,
                       const SlopeSide& b) {
    if (piece.size() < 1) return 0;
    const PointBuffer& r = piece.ring(0);
    double sum = 0.0;
    for (int32_t i = 0; i < r.count; ++i) {
        const double za = -(a.plane.a * r[i].x + a.plane.b * r[i].y + a.plane.d) / a.plane.c;
        const double zb = -(b.plane.a * r[i].x + b.plane.b * r[i].y + b.plane.d) / b.plane.c;
        sum += za - zb;
    }
    const bool lowerWins = builder.dominanceMode() != 1;
    if (sum > kTol) return lowerWins ? 2 : 1;
    if (sum < -kTol) return lowerWins ? 1 : 2;
    return 0;
}

// ------------------------------------------------------------------ the ring

bool SideRing::build(SlopeSurfaceBuilder& builder) {
    // The sides of an earlier run are dropped from the count before new ones are appended.
    if (setUp()) {
        _count = 0;
        setDelta(kSetUp);
    }
    // The bounds are taken from the clipped regions and must exist before slopeDominance, which
    // cuts along lines with them. Vertex clean-up follows the merge because a union can leave
    // points on a straight run, and lifting comes last because the steps before it decide in plan.
    initSides(builder);
    computeBounds();
    // Pairs are taken once, with i below j, and later pairs see regions already cut by earlier
    // ones. A false result abandons the build before assemble has run.
    for (int32_t i = 0; i < size(); ++i)
        for (int32_t j = i + 1; j < size(); ++j)
            if (!slopeDominance(builder, i, j)) return false;
    mergeCoplanarSides();
    removeCollinearVertices();
    liftToPlanes();
    return builder.assemble(*this);
}

void SideRing::initSides(SlopeSurfaceBuilder& builder) {
    builder.createSides(*this);
    PointArraySet footprint;
    // The wedges reach well past the outline, so they are cut back to it here. If the builder has
    // no footprint they stay as createSides made them.
    if (!builder.footprint(footprint)) return;
    for (int32_t i = 0; i < size(); ++i) {
        PointArraySet clipped;
        intersectPolygonSets(side(i).region, footprint, clipped, true);
        replaceRegion(side(i).region, clipped);
    }
}

void SideRing::computeBounds() {
    minX = minY = kHugeValue;
    maxX = maxY = -kHugeValue;
    for (int32_t i = 0; i < size(); ++i) {
        const PointArraySet& r = side(i).region;
        for (int32_t p = 0; p < r.size(); ++p)
            for (int32_t k = 0; k < r.polygon(p).size(); ++k) {
                const PointBuffer& ring = r.polygon(p).ring(k);
                for (int32_t v = 0; v < ring.count; ++v) {
                    minX = std::min(minX, ring[v].x), minY = std::min(minY, ring[v].y);
                    maxX = std::max(maxX, ring[v].x), maxY = std::max(maxY, ring[v].y);
                }
            }
    }
    // The box is widened by 5 percent on each side, so 0..10 becomes -0.5..10.5. The half boxes
    // cut from it then cover the regions completely and a region is divided by the line alone, not
    // by an edge of the box. Without vertices the box stays inside out.
    if (size() > 0 && maxX >= minX) {
        const double w = 0.05 * (maxX - minX), h = 0.05 * (maxY - minY);
        minX -= w, maxX += w, minY -= h, maxY += h;
    }
}

bool SideRing::slopeDominance(const SlopeSurfaceBuilder& builder, int32_t ia, int32_t ib) {
    SlopeSide& a = side(ia);
    SlopeSide& b = side(ib);
    if (regionEmpty(a.region) || regionEmpty(b.region)) return true;
    const int32_t n = size();
    // Neighbours are left alone, because createSides already bounds both wedges by the same hip
    // line through their common corner. The remainder closes the ring: with four sides, side 0
    // follows side 3.
    if (a.sideIndex == (b.sideIndex + 1) % n || a.sideIndex == (n + b.sideIndex - 1) % n) return true;
    PointArraySet overlap;
    intersectPolygonSets(a.region, b.region, overlap, true);
    if (regionEmpty(overlap)) return true;
    double line[3];
    switch (planeIntersectionLine(a, b, line)) {
    // Overlapping sides in one plane have no winner. mergeCoplanarSides unites them later.
    case 1:
        return true;
    case 0: {
        // Between parallel planes the height difference is the same everywhere, so the first
        // polygon of the overlap decides for the whole of it. A result of 0 here fails the build.
        const int v = compareSideHeights(builder, overlap.polygon(0), a, b);
        if (v == 0) return false;
        subtractFrom(v == 1 ? b.region : a.region, overlap);
        return true;
    }
    default:
        break;
    }
    // Where the planes cross, each wins on its own side of the line. The overlap is split there
    // and the pieces are judged one by one. They were cut from overlap, not from the side regions,
    // so subtracting one piece does not disturb those still to come.
    PointArraySet positive, negative;
    splitRegionByLine(overlap, line, positive, negative);
    for (PointArraySet* pieces : {&positive, &negative})
        for (int32_t k = 0; k < pieces->size(); ++k) {
            if (pieces->polygon(k).size() < 1) continue;
            const int v = compareSideHeights(builder, pieces->polygon(k), a, b);
            // A piece with no height difference is a sliver along the meeting line and stays with
            // both sides.
            if (v == 0) continue;
            PointArraySet piece;
            piece.appendCopy(pieces->polygon(k));
            subtractFrom(v == 1 ? b.region : a.region, piece);
        }
    return true;
}

// Edge k runs from corner k of the bounds to the next: 0 bottom, 1 right, 2 top, 3 left. The known
// coordinate is put into the line equation to find the other one. A line parallel to the edge has
// no crossing and gives false.
bool SideRing::boundsEdgePoint(const double line[3], int k, Point3D& out) const {
    const double nx = line[0], ny = line[1], d = line[2];
    if (k == 0 || k == 2) {
        if (std::fabs(nx) < kTol) return false;
        const double y = k == 0 ? minY : maxY;
        out = {-(ny * y + d) / nx, y, 0.0};
        return true;
    }
    if (k == 1 || k == 3) {
        if (std::fabs(ny) < kTol) return false;
        const double x = k == 1 ? maxX : minX;
        out = {x, -(nx * x + d) / ny, 0.0};
        return true;
    }
    return false;
}

void SideRing::splitBoundsByLine(const double line[3], PointArraySet& positive, PointArraySet& negative) const {
    const Point3D corners[4] = {{minX, minY, 0.0}, {maxX, minY, 0.0}, {maxX, maxY, 0.0}, {minX, maxY, 0.0}};
    std::vector<Point3D> pos, neg;
    int state = 0;  // previous corner: 0 on the line, 1 positive, -1 negative
    // The fifth step returns to corner 0 to catch a crossing on the left edge and adds no corner.
    // For the line x = 5 in a box 0..10, crossings are found on edges 0 and 2, and the positive
    // ring becomes (5,0), (10,0), (10,10), (5,10).
    for (int i = 0; i < 5; ++i) {
        const Point3D& c = corners[i % 4];
        const double v = line[0] * c.x + line[1] * c.y + line[2];
        const int now = v > kTol ? 1 : (v < -kTol ? -1 : 0);
        // A crossing needs strictly opposite signs. A corner on the line has sign 0 and goes into
        // both rings itself, so it is not added twice. State is 0 at the first corner, hence i - 1
        // is not negative here.
        if (now != 0 && state == -now) {
            Point3D x;
            if (boundsEdgePoint(line, i - 1, x)) pos.push_back(x), neg.push_back(x);
        }
        if (i < 4) {
            if (now >= 0) pos.push_back(c);
            if (now <= 0) neg.push_back(c);
        }
        state = now;
    }
    positive.release();
    negative.release();
    // A line that misses the box or touches it along an edge or at a corner leaves fewer than
    // three points on one side, and that half stays empty.
    if (pos.size() > 2) setSingleRing(positive, pos);
    if (neg.size() > 2) setSingleRing(negative, neg);
}

void SideRing::splitRegionByLine(const PointArraySet& region, const double line[3], PointArraySet& positive,
                                 PointArraySet& negative) const {
    PointArraySet posHalf, negHalf;
    splitBoundsByLine(line, posHalf, negHalf);
    positive.release();
    negative.release();
    if (posHalf.size() > 0) intersectPolygonSets(region, posHalf, positive, true);
    if (negHalf.size() > 0) intersectPolygonSets(region, negHalf, negative, true);
}

// The united region goes to the side with the lower index. The other side is emptied but kept in
// the list, so side indexes held elsewhere stay valid. Vertical planes are passed over, since two
// walls in one plane may stand at different heights over the same line. Assemble calls this a
// second time after the gables are made.
void SideRing::mergeCoplanarSides() {
    double line[3];
    for (int32_t i = 0; i < size(); ++i)
        for (int32_t j = i + 1; j < size(); ++j) {
            SlopeSide& a = side(i);
            SlopeSide& b = side(j);
            if (regionEmpty(a.region) || regionEmpty(b.region)) continue;
            if (planeIntersectionLine(a, b, line) != 1 || std::fabs(a.plane.c) <= kTol) continue;
            PointArraySet united;
            unionPolygonSets(a.region, b.region, united, true);
            replaceRegion(a.region, united);
            b.region.release();
        }
}

// Straight runs are reduced to their end points. The hip end search recognizes a triangle by its
// count of three, and an extra vertex on an edge would hide it. Faces may end up without matching
// vertices along a common edge, which collinearOverlap allows for.
void SideRing::removeCollinearVertices() {
    for (int32_t i = 0; i < size(); ++i) {
        PointArraySet& r = side(i).region;
        for (int32_t p = 0; p < r.size(); ++p)
            for (int32_t k = 0; k < r.polygon(p).size(); ++k) {
                PointBuffer& ring = r.polygon(p).ring(k);
                int32_t v = 0;
                while (v < ring.count && ring.count > 0) {
                    const int32_t m = ring.count;
                    const Point3D& prev = ring[(m + v - 1) % m];
                    const Point3D& cur = ring[v];
                    const Point3D& next = ring[(v + 1) % m];
                    // This is twice the signed area of the triangle prev, cur, next in plan, near
                    // zero when the three lie on a line.
                    const double c = (next.x - prev.x) * (cur.y - next.y) -
                                     (next.y - prev.y) * (cur.x - next.x);
                    if (std::fabs(c) < kTol && m > 2) {
                        // After the removal v stays where it is, so the vertex that moved into the
                        // gap is tested against the same predecessor. The lower limit of two
                        // points ends the loop for a ring that is one straight line.
                        for (int32_t q = v; q + 1 < m; ++q) ring[q] = ring[q + 1];
                        --ring.count;
                    } else {
                        ++v;
                    }
                }
            }
    }
}

void SideRing::liftToPlanes() {
    for (int32_t i = 0; i < size(); ++i) {
        SlopeSide& s = side(i);
        if (std::fabs(s.plane.c) <= kTol) continue;  // a vertical wall keeps its heights
        for (int32_t p = 0; p < s.region.size(); ++p)
            for (int32_t k = 0; k < s.region.polygon(p).size(); ++k) {
                PointBuffer& ring = s.region.polygon(p).ring(k);
                // Solves the plane equation for z. The wedge corners were all given the eaves
                // height, so the vertices have their true heights only after this.
                for (int32_t v = 0; v < ring.count; ++v)
                    ring[v].z = -(s.plane.d + s.plane.b * ring[v].y + s.plane.a * ring[v].x) / s.plane.c;
            }
    }
}

// ------------------------------------------------------------------ block-model roofs

bool BlockRoofBuilder::setRecord(BlockModelItem* record) {
    record_ = record;
    nodes_.clear();
    angles_.clear();
    if (!record) return false;
    eaves_ = record->elevation;
    const double pitch = record->pitchAngle;
    // A pitch of 0 would never rise from the eave and one of 90 has no height over the plan, and
    // createSides divides by the cosine. The ends of the range are therefore refused, here and for
    // the single edges below.
    if (!std::isfinite(eaves_) || !std::isfinite(pitch) || pitch <= kTol || pitch >= 90.0 - kTol) return false;
    int n = record->nodeCount;
    Point3D first, last;
    getBlockModelNode(record, first, 0);
    getBlockModelNode(record, last, n - 1);
    // An outline that repeats its first node at the end loses the repeat, which would otherwise
    // make an edge of no length.
    if (n > 1 && std::fabs(first.x - last.x) <= kTol && std::fabs(first.y - last.y) <= kTol) --n;
    // Nodes within 1e-8 of the one before merge; the edge that leaves the
    // merged node keeps its angle.
    for (int i = 0; i < n; ++i) {
        Point3D p;
        getBlockModelNode(record, p, i);
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        SlopeFace f;
        initSlopeFace(&f);
        double angle = pitch;
        // Face i of side 1 can override the pitch for edge i. An angle of 0 means no override, and
        // the sign is ignored.
        if (getBlockModelSlopeFace(record, f, i, 1) && f.angle != 0.0) angle = std::fabs(f.angle);
        freeSlopeFace(&f);
        if (!std::isfinite(angle) || angle <= kTol || angle >= 90.0 - kTol) return false;
        p.z = eaves_;
        if (!nodes_.empty() && std::fabs(p.x - nodes_.back().x) <= kTol &&
            std::fabs(p.y - nodes_.back().y) <= kTol) {
            angles_.back() = angle;
            continue;
        }
        nodes_.push_back(p);
        angles_.push_back(angle);
    }
    // Merging in the loop compares a node with the one before it, so the last can still coincide
    // with the first. Dropping it takes its zero-length edge and that edge's angle along.
    while (nodes_.size() > 1 && std::fabs(nodes_.front().x - nodes_.back().x) <= kTol &&
           std::fabs(nodes_.front().y - nodes_.back().y) <= kTol) {
        nodes_.pop_back();
        angles_.pop_back();
    }
    const size_t m = nodes_.size();
    if (m < 3) return false;
    // Twice the signed area by the shoelace sum, positive for a counterclockwise outline. An
    // outline that encloses nothing is refused.
    double area = 0.0;
    for (size_t i = 0; i < m; ++i)
        area += nodes_[i].x * nodes_[(i + 1) % m].y - nodes_[(i + 1) % m].x * nodes_[i].y;
    if (std::fabs(area) <= kTol) return false;
    if (area < 0.0) {
        // A clockwise outline is built counterclockwise: reversed edge j is
        // the old edge m-2-j run backwards.
        std::vector<double> turned(m);
        // With four nodes, new edges 0, 1, 2, 3 take the angles of old edges 2, 1, 0, 3. The 2 * m
        // keeps the unsigned difference from dropping below zero at the last j.
        for (size_t j = 0; j < m; ++j) turned[j] = angles_[(2 * m - 2 - j) % m];
        std::reverse(nodes_.begin(), nodes_.end());
        angles_.swap(turned);
    }
    return true;
}

bool BlockRoofBuilder::footprint(PointArraySet& out) {
    setSingleRing(out, nodes_);
    return true;
}

// Works in two passes, because the wedge of an edge needs the planes of both neighbours. The first
// pass makes the planes, the second lays out the plan regions.
void BlockRoofBuilder::createSides(SideRing& ring) {
    const int m = static_cast<int>(nodes_.size());
    double maxAngle = 0.0;
    for (int k = 0; k < m; ++k) {
        SlopeSide s;
        if (!edgePlane(nodes_[k], nodes_[(k + 1) % m], angles_[k], s.plane)) continue;
        s.angle = angles_[k];
        s.sideIndex = k;
        maxAngle = std::max(maxAngle, angles_[k]);
        ring.append(s);
    }
    // The reach is measured up the slope, and a slope covers only its cosine in plan. Dividing by
    // the cosine of the steepest angle makes every wedge at least one diagonal deep: with a
    // diagonal of 10 and 60 degrees the reach is 20, which covers 10 in plan at 60 degrees and
    // 17.3 at 30.
    const double reach = footprintDiagonal(record_) / std::cos(maxAngle * kDegToRad);
    const int count = ring.size();
    for (int k = 0; k < count; ++k) {
        SlopeSide& s = ring.side(k);
        const Point3D& e0 = nodes_[s.sideIndex];
        const Point3D& e1 = nodes_[(s.sideIndex + 1) % m];
        const Point3D p = normalOf(s.plane);
        const Point3D q = normalOf(ring.side((k - 1 + count) % count).plane);
        const Point3D r = normalOf(ring.side((k + 1) % count).plane);
        // The hip at a corner is the line where the two neighbouring planes meet, so its direction
        // is the cross product of their normals. Next is taken in the same order as the following
        // side takes its previous, and both wedges get the same vector. The unit vector u points
        // straight up the slope.
        const Point3D hipPrev = cross(q, p), hipNext = cross(p, r);
        const Point3D u = unit(cross(p, {e1.x - e0.x, e1.y - e0.y, 0.0}));
        // A hip line square to the up-slope direction never gains distance
        // along it: it is carried the reach along itself instead.
        auto along = [&](const Point3D& hip) {
            const double du = dot(u, hip);
            // Scales the hip so that its end lies the reach up the slope, whichever way the cross
            // product points.
            if (std::fabs(du) > 1e-12) return reach / du;
            const double l = std::hypot(hip.x, hip.y);
            return l > 1e-12 ? reach / l : 0.0;
        };
        const double sa = along(hipPrev), sb = along(hipNext);
        const Point3D a{e0.x + hipPrev.x * sa, e0.y + hipPrev.y * sa, eaves_};
        const Point3D b{e1.x + hipNext.x * sb, e1.y + hipNext.y * sb, eaves_};
        std::vector<Point3D> wedge{e0, e1, b, a};
        // The far edge running against the eave shows that the hips have crossed on the way up.
        if ((b.x - a.x) * (e1.x - e0.x) + (b.y - a.y) * (e1.y - e0.y) < 0.0) {
            // The hip lines cross within the reach: the wedge is a triangle.
            const double det = hipPrev.x * (-hipNext.y) - hipPrev.y * (-hipNext.x);
            if (std::fabs(det) > 1e-14) {
                const double rx = e1.x - e0.x, ry = e1.y - e0.y;
                // Solves e0 + t * hipPrev = e1 + s * hipNext. For an eave from (0,0) to (4,0) with
                // 45 degrees all round, the hips are (0.5, 0.5) and (-0.5, 0.5), det is -0.5 and t
                // is 4, which puts the tip at (2,2).
                const double t = (rx * (-hipNext.y) - ry * (-hipNext.x)) / det;
                wedge = {e0, e1, {e0.x + t * hipPrev.x, e0.y + t * hipPrev.y, eaves_}};
            }
        }
        setSingleRing(s.region, wedge);
    }
}

// True when q0 and q1 lie on the infinite line through p0 and p1; whether the segments overlap is
// left to collinearOverlap. The offset of a point must be the same multiple of the direction in
// every component that has length. From (0,0,0) to (4,2,0), the point (6,3,0) gives 1.5 twice and
// passes, while (6,2,0) gives 1.5 and 1 and fails. A segment without length accepts points that
// coincide with p0 in plan.
bool segmentsCollinear(const Point3D& p0, const Point3D& p1, const Point3D& q0, const Point3D& q1) {
    const double d[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const bool big[3] = {std::fabs(d[0]) >= kTol, std::fabs(d[1]) >= kTol, std::fabs(d[2]) >= kTol};
    auto passes = [&](const Point3D& q) {
        const double r[3] = {q.x - p0.x, q.y - p0.y, q.z - p0.z};
        if (!big[0] && !big[1] && !big[2]) return std::fabs(r[0]) < kTol && std::fabs(r[1]) < kTol;
        bool haveRatio = false;
        double ratio = 0.0;
        for (int k = 0; k < 3; ++k) {
            if (!big[k]) {
                if (std::fabs(r[k]) >= kTol) return false;
                continue;
            }
            const double t = r[k] / d[k];
            if (haveRatio && std::fabs(t - ratio) > kTol) return false;
            haveRatio = true;
            ratio = t;
        }
        return true;
    };
    return passes(q0) && passes(q1);
}

// Expects segments already known to be collinear. The four ends are sorted by signed plan distance
// from p0, and the middle two bound the common stretch. Ends at 0 and 10 against 4 and 15 give 4
// to 10.
bool collinearOverlap(const Point3D& p0, const Point3D& p1, const Point3D& q0, const Point3D& q1, Point3D& r0,
                      Point3D& r1) {
    struct Entry {
        int segment;
        double position;
        Point3D point;
    };
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    auto position = [&](const Point3D& q) {
        const double dist = std::hypot(q.x - p0.x, q.y - p0.y);
        const double s = (q.x - p0.x) * dx + (q.y - p0.y) * dy;
        return s < 0.0 ? -dist : (s == 0.0 ? 0.0 : dist);
    };
    Entry e[4] = {{1, 0.0, p0}, {1, std::hypot(dx, dy), p1}, {2, position(q0), q0}, {2, position(q1), q1}};
    std::sort(e, e + 4, [](const Entry& a, const Entry& b) { return a.position < b.position - kTol; });
    // If the first two ends belong to one segment, the segments lie apart. A middle stretch no
    // longer than 1e-8 is a mere touch at an end point and does not count.
    if (e[0].segment == e[1].segment || e[2].position - e[1].position <= kTol) return false;
    r0 = e[1].point;
    r1 = e[2].point;
    return true;
}

namespace {

// The face of one roof ring: flag 1, the ring closed, the side's angle and
// its plane negated.
void storeClosedRing(const PointBuffer& ring, SlopeFace& face, int32_t& count) {
    count = 0;
    if (ring.count < 1) return;
    for (int32_t k = 0; k < ring.count; ++k) setSlopeFacePoint(&face, ring[k], k);
    count = ring.count;
    const Point3D& f = ring[0];
    const Point3D& l = ring[ring.count - 1];
    // A triangle is stored as four points, the last repeating the first. A ring that already ends
    // where it starts is not closed again.
    if (std::fabs(f.x - l.x) >= kTol || std::fabs(f.y - l.y) >= kTol || std::fabs(f.z - l.z) >= kTol)
        setSlopeFacePoint(&face, f, count++);
    face.pointCount = count;
}

// Step check and shared edges: every pair of edges of faces of different
// sides either lies on one line (and, where they overlap, is a shared edge)
// or meets only at points that lie on both planes.
bool collectSharedEdges(SideRing& ring, SharedEdgeList& edges) {
    bool ok = true;
    for (int32_t d = 0; d < ring.size(); ++d) {
        const PointArraySet& rd = ring.side(d).region;
        for (int32_t pd = 0; pd < rd.size(); ++pd)
            for (int32_t kd = 0; kd < rd.polygon(pd).size(); ++kd) {
                const PointBuffer& a = rd.polygon(pd).ring(kd);
                for (int32_t g = 0; g < a.count; ++g) {
                    const Point3D& r = a[g];
                    const Point3D& s = a[(g + 1) % a.count];
                    // Starting at d + 1 visits a pair of sides once, so the first half of a
                    // recorded edge belongs to the side with the lower index, and edges within one
                    // side are not paired.
                    for (int32_t e = d + 1; e < ring.size(); ++e) {
                        const PointArraySet& re = ring.side(e).region;
                        const RoofPlane& pl1 = ring.side(d).plane;
                        const RoofPlane& pl2 = ring.side(e).plane;
                        for (int32_t pe = 0; pe < re.size(); ++pe)
                            for (int32_t ke = 0; ke < re.polygon(pe).size(); ++ke) {
                                const PointBuffer& b = re.polygon(pe).ring(ke);
                                for (int32_t o = 0; o < b.count; ++o) {
                                    const Point3D& p = b[o];
                                    const Point3D& q = b[(o + 1) % b.count];
                                    if (!segmentsCollinear(r, s, p, q)) {
                                        const Point3D* hits[4] = {nullptr, nullptr, nullptr, nullptr};
                                        if (onSegment3D(r, p, q)) hits[0] = &r;
                                        if (onSegment3D(s, p, q)) hits[1] = &s;
                                        if (onSegment3D(p, r, s)) hits[2] = &p;
                                        if (onSegment3D(q, r, s)) hits[3] = &q;
                                        // A vertex that touches the other edge in space must fit
                                        // both planes, otherwise the two faces meet with a step.
                                        // One such vertex makes the result false, though the scan
                                        // goes on to the end.
                                        for (const Point3D* h : hits)
                                            if (h && (std::fabs(planeValue(pl1, *h)) >= kTol ||
                                                      std::fabs(planeValue(pl2, *h)) >= kTol))
                                                ok = false;
                                        continue;
                                    }
                                    Point3D r0, r1;
                                    if (!collinearOverlap(r, s, p, q, r0, r1)) continue;
                                    SharedEdge se;
                                    setHalf(se.first, {d, pd, kd, g, (g + 1) % a.count});
                                    setHalf(se.second, {e, pe, ke, o, (o + 1) % b.count});
                                    edges.append(se);
                                }
                            }
                    }
                }
            }
    }
    return ok;
}

// The tails are freed before the Handles shrink, because the entries own memory that could no
// longer be reached afterwards. Both face lists are cut together, as facesPerSide is the length of
// either.
void trimSlopeFaces(BlockModelItem* m, int32_t count) {
    for (int32_t i = count; i < m->facesPerSide; ++i) {
        freeSlopeFace(slopeFaceAt(m->faces0, m->facesPerSide, i));
        freeSlopeFace(slopeFaceAt(m->faces1, m->facesPerSide, i));
    }
    if (count < m->facesPerSide) {
        m->facesPerSide = count;
        setHandleSize(m->faces0, static_cast<int32_t>(count * sizeof(SlopeFace)));
        setHandleSize(m->faces1, static_cast<int32_t>(count * sizeof(SlopeFace)));
    }
}

}  // namespace

// Every return of false comes before the first write to the record, so a failed assembly leaves
// the previous lines and faces in place. The lines must be taken before the merge below, which
// rewrites regions and would leave the indexes in the shared edges pointing at the wrong vertices.
bool BlockRoofBuilder::assemble(SideRing& ring) {
    BlockModelItem* m = record_;
    // Rings that do not reach the eaves float above them: slivers of the
    // clipping, not faces.
    for (int32_t d = 0; d < ring.size(); ++d) {
        PointArraySet& r = ring.side(d).region;
        for (int32_t p = 0; p < r.size(); ++p)
            for (int32_t k = 0; k < r.polygon(p).size(); ++k) {
                PointBuffer& b = r.polygon(p).ring(k);
                bool touches = false;
                for (int32_t v = 0; v < b.count && !touches; ++v) touches = std::fabs(b[v].z - eaves_) <= kTol;
                // A count of 0 marks the ring as dropped while its slot stays, so the other rings
                // keep their indexes. The loops below skip it.
                if (!touches) b.count = 0;
            }
    }
    bool anyFace = false;
    for (int32_t d = 0; d < ring.size() && !anyFace; ++d)
        for (int32_t p = 0; p < ring.side(d).region.size() && !anyFace; ++p)
            for (int32_t k = 0; k < ring.side(d).region.polygon(p).size(); ++k)
                anyFace = anyFace || ring.side(d).region.polygon(p).ring(k).count > 0;
    if (!anyFace) return false;
    SharedEdgeList edges;
    edges.setUp();
    if (!collectSharedEdges(ring, edges)) return false;
    if (m->roofType == 1) convertHipEnds(ring, edges);

    int32_t parts = 0;
    for (int32_t i = 0; i < edges.size(); ++i) {
        const SharedEdge& se = *edges.elementAt(i);
        const EdgeHalf a = half(se.first), b = half(se.second);
        const Point3D n = cross(normalOf(ring.side(a.side).plane), normalOf(ring.side(b.side).plane));
        // Faces in one plane have parallel normals, and their common edge is no visible roof line.
        if (std::fabs(n.x) < kTol && std::fabs(n.y) < kTol && std::fabs(n.z) < kTol) continue;
        const PointBuffer& ra = ringOf(ring, a);
        const PointBuffer& rb = ringOf(ring, b);
        Point3D r0, r1;
        // An edge that a gable end moved off its partner yields no line.
        if (a.vertex >= ra.count || a.next >= ra.count || b.vertex >= rb.count || b.next >= rb.count) continue;
        // The overlap is computed again from the current vertices, since the gable conversion may
        // have moved them after the edges were collected.
        if (!collinearOverlap(ra[a.vertex], ra[a.next], rb[b.vertex], rb[b.next], r0, r1)) continue;
        setBlockModelPart(m, {r0, r1}, parts++);
    }
    // The two sides added beside a gable can lie in the plane of a neighbouring slope. Merging
    // joins them into one face, and lifting afterwards restores the heights of the united
    // vertices, while the vertical walls are left as they are.
    if (m->roofType == 1) {
        ring.mergeCoplanarSides();
        ring.liftToPlanes();
    }
    int32_t faces = 0;
    for (int32_t d = 0; d < ring.size(); ++d) {
        const SlopeSide& s = ring.side(d);
        for (int32_t p = 0; p < s.region.size(); ++p)
            for (int32_t k = 0; k < s.region.polygon(p).size(); ++k) {
                const PointBuffer& b = s.region.polygon(p).ring(k);
                if (b.count < 1) continue;
                SlopeFace face;
                initSlopeFace(&face);
                face.active = 1;
                face.angle = s.angle;
                face.a = -s.plane.a, face.b = -s.plane.b, face.c = -s.plane.c, face.d = -s.plane.d;
                int32_t count;
                storeClosedRing(b, face, count);
                SlopeFace plain;
                initSlopeFace(&plain);
                // Side 0 gets an empty face in the same slot as the real one on side 1, which
                // keeps both lists the same length.
                setBlockModelSlopeFace(m, plain, faces, 0);
                setBlockModelSlopeFace(m, face, faces, 1);
                freeSlopeFace(&plain);
                freeSlopeFace(&face);
                ++faces;
            }
    }
    // A roof with fewer lines or faces than the one before leaves none of
    // the old ones behind.
    if (parts < m->lineCount) {
        m->lineCount = parts;
        setHandleSize(m->lines, static_cast<int32_t>(parts * sizeof(BlockModelLine)));
    }
    trimSlopeFaces(m, faces);
    return true;
}

// Looks for triangular faces with exactly two shared edges, the hips, and stands them upright by
// moving the apex out over the eave. Shared edges are updated along with the regions, because
// assemble draws its lines from them. A triangle that fails one of the tests keeps its slope.
void BlockRoofBuilder::convertHipEnds(SideRing& ring, SharedEdgeList& edges) {
    PlaneArray planes;
    planes.setUp();
    // The slopes are copied first, because a converted side has its plane replaced by a vertical
    // one. A later hip end beside it still needs the original slope to find its ridge direction.
    for (int32_t i = 0; i < ring.size(); ++i) planes.append(ring.side(i).plane);
    // Both counts are fixed before the loop, so sides and edges appended along the way are not
    // examined as hip ends themselves.
    const int32_t m = ring.size();
    const int32_t s = edges.size();
    for (int32_t d = 0; d < m; ++d) {
        for (int32_t p = 0; p < ring.side(d).region.size(); ++p) {
            const PointArrayList& poly = ring.side(d).region.polygon(p);
            if (poly.size() != 1 || poly.ring(0).count != 3) continue;
            // The two halves that name the triangle (its hips).
            int32_t* halves[2] = {nullptr, nullptr};
            int32_t* others[2] = {nullptr, nullptr};
            int found = 0;
            for (int32_t i = 0; i < s; ++i) {
                SharedEdge& se = *edges.elementAt(i);
                for (int w = 0; w < 2; ++w) {
                    int32_t* h = w == 0 ? se.first : se.second;
                    if (h[0] != d || h[1] != p || h[2] != 0) continue;
                    if (found < 2) halves[found] = h, others[found] = w == 0 ? se.second : se.first;
                    ++found;
                }
            }
            if (found != 2) continue;
            // Isolation: a triangle that shares its side with other polygons
            // becomes a side of its own.
            int32_t u = d;
            int nonEmpty = 0;
            for (int32_t q = 0; q < ring.side(d).region.size(); ++q)
                if (ring.side(d).region.polygon(q).size() > 0 &&
                    ring.side(d).region.polygon(q).ring(0).count > 0)
                    ++nonEmpty;
            if (nonEmpty > 1) {
                SlopeSide extra;
                extra.plane = ring.side(d).plane;
                extra.angle = ring.side(d).angle;
                extra.region.appendCopy(ring.side(d).region.polygon(p));
                ring.append(extra);
                planes.append(extra.plane);
                u = ring.size() - 1;
                ring.side(d).region.polygon(p).ring(0).release();
                // The hips must name the new side at once, as the indexes are read again below and
                // by assemble. The copied polygon is number 0 there.
                for (int32_t* h : halves) h[0] = u, h[1] = 0;
            }
            PointBuffer& tri = ring.side(u).region.polygon(u == d ? p : 0).ring(0);
            // These are copies, needed because the hip halves are overwritten further down while
            // still being compared with the old values.
            const EdgeHalf h1 = half(halves[0]), h2 = half(halves[1]);
            int32_t apex, di, ei;
            // The apex is the vertex the two hips have in common, and di and ei are their lower
            // ends. For hips 1-2 and 2-0 of a triangle the apex is 2, di is 1 and ei is 0.
            if (h1.vertex == h2.vertex || h1.vertex == h2.next) {
                apex = h1.vertex;
                di = h1.next;
            } else {
                apex = h1.next;
                di = h1.vertex;
            }
            ei = h2.vertex == apex ? h2.next : h2.vertex;
            const Point3D o = tri[apex], dp = tri[di], ep = tri[ei];
            // Partner ridge vertices: one step on from the apex, away from
            // the shared edge.
            auto stepAway = [&](const EdgeHalf& other, Point3D& out) {
                const PointBuffer& pr = ringOf(ring, other);
                if (pr.count < 3) return false;
                int32_t at;
                if (samePoint(pr[other.vertex], o))
                    at = (other.vertex - 1 + pr.count) % pr.count;
                else if (samePoint(pr[other.next], o))
                    at = (other.next + 1) % pr.count;
                else
                    return false;
                out = pr[at];
                return true;
            };
            const EdgeHalf hh = half(others[0]), hi = half(others[1]);
            Point3D hp, ip;
            // If a partner's edge does not end at the apex, there is no ridge vertex to follow and
            // the hip end stays.
            if (!stepAway(hh, hp) || !stepAway(hi, ip)) continue;
            const RoofPlane& nh = *planes.elementAt(hh.side);
            const RoofPlane& ni = *planes.elementAt(hi.side);
            const Point3D r = unit(cross(normalOf(nh), normalOf(ni)));
            // Foot of the ridge on the eave line D-E.
            const double ex = ep.x - dp.x, ey = ep.y - dp.y;
            const double det = ex * (-r.y) - ey * (-r.x);
            if (std::hypot(r.x, r.y) <= kTol || std::fabs(det) <= 1e-12) continue;
            // Solves D + t * (E - D) = O + s * r in plan. On a 10 by 4 outline with 45 degrees all
            // round, the west end has D (0,4), E (0,0) and O (2,2); the ridge runs along x, t is
            // 0.5 and the foot is (0,2).
            const double t = ((o.x - dp.x) * (-r.y) - (o.y - dp.y) * (-r.x)) / det;
            const Point3D x{dp.x + t * ex, dp.y + t * ey, 0.0};
            // The product is negative only when the foot lies strictly between D and E. Outside
            // them a wall below the ridge would not stand on this eave.
            if ((dp.x - x.x) * (ep.x - x.x) + (dp.y - x.y) * (ep.y - x.y) >= 0.0) continue;
            const int hCount = ringOf(ring, hh).count, iCount = ringOf(ring, hi).count;
            // The simple case: both partners leave the apex along the same ridge line and neither
            // is itself a triangle. The ridge can then be lengthened by moving one vertex in the
            // three rings, and no new faces are needed.
            const bool caseA = segmentsCollinear(o, hp, hp, ip) && dot(minus(hp, o), minus(ip, o)) >= 0.0 &&
                               hCount != 3 && iCount != 3;
            if (caseA) {
                const RoofPlane& hPlane = ring.side(hh.side).plane;
                // The height comes from the partner's slope, so a ridge that is not level keeps
                // its incline. On the 10 by 4 outline the apex goes from (2,2,2) to (0,2,2).
                const Point3D moved{x.x, x.y, -(hPlane.a * x.x + hPlane.b * x.y + hPlane.d) / hPlane.c};
                for (const EdgeHalf& other : {hh, hi}) {
                    PointBuffer& pr = ringOf(ring, other);
                    const int32_t at = samePoint(pr[other.vertex], o) ? other.vertex : other.next;
                    pr[at] = moved;
                }
                ringOf(ring, h1)[apex] = moved;
            } else {
                // Without a common ridge, a new level one runs from the old apex to the point
                // above the foot, and two triangles fill the space between it and the hips. On a 4
                // by 4 outline at 45 degrees, O (2,2,2), D (0,4,0) and (0,2,2) give the plane z =
                // 4 - y, the slope beside D, which the later merge unites with it.
                const Point3D x2{x.x, x.y, o.z};
                auto sidePlane = [&](const Point3D& a, const Point3D& b) {
                    Point3D n = unit(cross(minus(a, o), minus(b, o)));
                    // Turned upward to agree with the planes from edgePlane; the same plane with
                    // an opposite normal would not be recognized as coplanar.
                    if (n.z < 0.0) n = {-n.x, -n.y, -n.z};
                    return RoofPlane{n.x, n.y, n.z, -dot(n, o)};
                };
                SlopeSide l, w;
                l.plane = sidePlane(dp, x2);
                w.plane = sidePlane(x2, ep);
                setSingleRing(l.region, {o, dp, x2});
                setSingleRing(w.region, {o, x2, ep});
                ring.append(l);
                planes.append(l.plane);
                const int32_t li = ring.size() - 1;
                ring.append(w);
                planes.append(w.plane);
                const int32_t wi = ring.size() - 1;
                const int32_t uPoly = u == d ? p : 0;
                SharedEdge ridge, rakeD, rakeE;
                // The vertex numbers follow the rings set just above: 0 is the old apex in both,
                // the new point is 2 in l and 1 in w, and the eave corner is 1 in l and 2 in w.
                setHalf(ridge.first, {li, 0, 0, 0, 2});
                setHalf(ridge.second, {wi, 0, 0, 0, 1});
                setHalf(rakeD.first, {li, 0, 0, 1, 2});
                setHalf(rakeD.second, {u, uPoly, 0, h1.vertex, h1.next});
                setHalf(rakeE.first, {wi, 0, 0, 1, 2});
                setHalf(rakeE.second, {u, uPoly, 0, h2.vertex, h2.next});
                edges.append(ridge);
                edges.append(rakeD);
                edges.append(rakeE);
                // The hips now belong to the new sides.
                for (int32_t i = 0; i < s; ++i) {
                    SharedEdge& se = *edges.elementAt(i);
                    for (int wv = 0; wv < 2; ++wv) {
                        int32_t* h = wv == 0 ? se.first : se.second;
                        if (h[0] != u || h[1] != uPoly || h[2] != 0) continue;
                        if (h[3] == h1.vertex && h[4] == h1.next)
                            setHalf(h, {li, 0, 0, 0, 1});
                        else if (h[3] == h2.vertex && h[4] == h2.next)
                            setHalf(h, {wi, 0, 0, 0, 2});
                    }
                }
                // The ring is looked up again instead of using tri, which was taken before the
                // sides were appended.
                ringOf(ring, {u, uPoly, 0, 0, 0})[apex] = {x.x, x.y, o.z};
            }
            // The triangle becomes a vertical gable wall through the moved
            // apex.
            SlopeSide& wall = ring.side(u);
            const Point3D top = ring.side(u).region.polygon(u == d ? p : 0).ring(0)[apex];
            // Keeps the horizontal direction of the old slope and drops its rise, then sets d so
            // that the plane passes through the new apex. A west slope (-0.707, 0, 0.707) with its
            // apex at (0,2,2) becomes the plane x = 0. With c at 0, merging and lifting leave the
            // wall alone.
            Point3D n = unit({wall.plane.a, wall.plane.b, 0.0});
            wall.plane = {n.x, n.y, 0.0, -(n.x * top.x + n.y * top.y)};
        }
    }
}

// Roof types other than 1 and 2 are not built here and give false, as do a null model and an
// outline or angle that setRecord refuses. The ring and the builder live for one call, and the
// result reaches the caller through the record.
bool buildBlockModelRoof(BlockModelItem* model) {
    if (!model || (model->roofType != 1 && model->roofType != 2)) return false;
    BlockRoofBuilder builder;
    if (!builder.setRecord(model)) return false;
    SideRing ring;
    return ring.build(builder);
}
