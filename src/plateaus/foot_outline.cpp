/*
 * Builds the closed outline that a plateau's or road's slope faces leave at height h, as rings of
 * points. Edges lying at h are gathered face by face with their overlaps cancelled, and edges on
 * the world window's sides are added, flattened to h. The pooled segments are then chained end to
 * end into rings, which come out counter-clockwise from their leftmost point. Tracing uses up the
 * segment list, and once two rings prove nested the enclosing one stands first.
 */
#include "plateaus/foot_outline.h"

#include <algorithm>
#include <cmath>

#include "database/document_record.h"
#include "records/item_records.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/polygon_boolean.h"

namespace {

// Both a distance in world units and, where positions from along() are compared, a fraction of a
// segment's length: on a segment 100 long the latter means 1e-6.
constexpr double kTol = 1e-8;

bool samePlan(const Point3D& p, const Point3D& q) {
    return std::fabs(p.x - q.x) <= kTol && std::fabs(p.y - q.y) <= kTol;
}

bool onWindowSide(const Point3D& p, const double w[4]) {
    return std::fabs(p.x - w[0]) <= kTol || std::fabs(p.x - w[2]) <= kTol || std::fabs(p.y - w[1]) <= kTol ||
           std::fabs(p.y - w[3]) <= kTol;
}

// Position of q along the line of s (plan), in units of s's length.
double along(const FootSegment& s, const Point3D& q) {
    // 0 at s.start and 1 at s.end, beyond that range outside s: for s from (0,0) to (10,0), q =
    // (15,0) gives 150 / 100 = 1.5. Divides by the squared length, so s must pass collinear()
    // first.
    const double dx = s.end.x - s.start.x, dy = s.end.y - s.start.y;
    return ((q.x - s.start.x) * dx + (q.y - s.start.y) * dy) / (dx * dx + dy * dy);
}

bool collinear(const FootSegment& s, const Point3D& q) {
    const double dx = s.end.x - s.start.x, dy = s.end.y - s.start.y;
    const double len = std::hypot(dx, dy);
    // The cross product over the length is q's distance from the line. A segment no longer than
    // kTol counts as collinear with nothing, which also keeps the division valid.
    return len > kTol && std::fabs((q.x - s.start.x) * dy - (q.y - s.start.y) * dx) / len <= kTol;
}

PointBuffer toBuffer(const std::vector<Point3D>& ring) {
    PointBuffer b;
    b.init();
    // The ring's closing repeat of its first point is left out. The caller must release the
    // buffer.
    for (size_t i = 0; i + 1 < ring.size(); ++i) b.append(ring[i]);
    return b;
}

}  // namespace

bool isSegmentOnWorldWindow(const Point3D& p, const Point3D& q) {
    if (!currentDocument) return false;
    return onWindowSide(p, currentDocument->worldWindow) && onWindowSide(q, currentDocument->worldWindow);
}

void mergeLevelSegment(std::vector<FootSegment>& list, const FootSegment& n) {
    for (size_t i = 0; i < list.size(); ++i) {
        // A copy, because the erase and insert below would invalidate a reference while its ends
        // are still needed.
        const FootSegment s = list[i];
        if (!collinear(s, n.start) || !collinear(s, n.end)) continue;
        double a = along(s, n.start), b = along(s, n.end);
        if (a > b) std::swap(a, b);
        if (b <= kTol || a >= 1.0 - kTol) continue;  // collinear, apart or meeting at an end
        // The overlap goes; the outer pieces stay, each in its own direction.
        std::vector<FootSegment> pieces;
        const bool forward = along(s, n.start) < along(s, n.end);
        const Point3D& lowN = forward ? n.start : n.end;
        const Point3D& highN = forward ? n.end : n.start;
        // With s from 0 to 10 and n from 6 to 14, a = 0.6 and b = 1.4, so 0 to 6 and 10 to 14
        // remain. Equal segments leave nothing, in whichever direction they run.
        if (a < -kTol) pieces.push_back({lowN, s.start});
        if (a > kTol) pieces.push_back({s.start, lowN});
        if (b < 1.0 - kTol) pieces.push_back({highN, s.end});
        if (b > 1.0 + kTol) pieces.push_back({s.end, highN});
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), pieces.begin(), pieces.end());
        return;
    }
    list.push_back(n);
}

void closeRing(std::vector<Point3D>& chain) {
    if (chain.empty()) return;
    const Point3D first = chain.front(), last = chain.back();
    if (std::fabs(first.x - last.x) > kTol || std::fabs(first.y - last.y) > kTol ||
        std::fabs(first.z - last.z) > kTol)
        chain.push_back(first);
    std::vector<Point3D> open(chain.begin(), chain.end() - 1);
    // With fewer than three distinct corners the chain stays closed but is not oriented or
    // rotated.
    if (open.size() < 3) return;
    double area = 0.0;
    for (size_t i = 0; i < open.size(); ++i) {
        const Point3D& p = open[i];
        const Point3D& q = open[(i + 1) % open.size()];
        area += p.x * q.y - q.x * p.y;
    }
    // The sum is twice the signed area, negative for a clockwise ring.
    if (area < 0.0) std::reverse(open.begin(), open.end());
    size_t low = 0;
    for (size_t i = 1; i < open.size(); ++i)
        if (open[i].x < open[low].x - kTol ||
            (std::fabs(open[i].x - open[low].x) <= kTol && open[i].y < open[low].y))
            low = i;
    // Starting at the smallest x, then the smallest y, makes the first point depend on the ring's
    // shape rather than on the segment tracing began with.
    std::rotate(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(low), open.end());
    open.push_back(open.front());
    chain.swap(open);
}

bool traceChain(std::vector<FootSegment>& segments, std::vector<Point3D>& chain) {
    chain.clear();
    if (segments.empty()) return false;
    chain.push_back(segments.front().start);
    chain.push_back(segments.front().end);
    // Used segments are erased even if the chain never closes, so each call on a non-empty list
    // shortens it; the loop in assembleRings relies on this to end.
    segments.erase(segments.begin());
    while (!samePlan(chain.back(), chain.front())) {
        bool found = false;
        for (size_t i = 0; i < segments.size(); ++i) {
            const FootSegment s = segments[i];
            if (samePlan(s.start, chain.back()))
                chain.push_back(s.end);
            else if (samePlan(s.end, chain.back()))
                chain.push_back(s.start);
            else
                continue;
            segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
            break;
        }
        if (!found) return false;
    }
    // Matching was in plan and within kTol, so the last point may differ slightly or in z; making
    // it exact stops closeRing from appending a second closing point.
    chain.back() = chain.front();
    closeRing(chain);
    return true;
}

void assembleRings(std::vector<FootSegment>& segments, FootRings& rings) {
    rings.clear();
    bool nested = false;
    while (!segments.empty()) {
        std::vector<Point3D> chain;
        // A triangle has four points here, the first being repeated; open chains and anything
        // smaller are dropped.
        if (!traceChain(segments, chain) || chain.size() < 4) continue;
        if (rings.empty() || nested) {
            rings.push_back(std::move(chain));
            continue;
        }
        PointBuffer r = toBuffer(chain), first = toBuffer(rings.front());
        const PolygonRelation rel = classifyPolygonPair(r, first);
        r.release();
        first.release();
        // The new ring encloses the front one, so it takes the front place and the old front moves
        // to the end. After a nested pair is found, later rings are appended without a test.
        if (rel == PolygonRelation::kSecondInside) {
            rings.push_back(std::move(rings.front()));
            rings.front() = std::move(chain);
        } else {
            rings.push_back(std::move(chain));
        }
        nested = rel == PolygonRelation::kSecondInside || rel == PolygonRelation::kFirstInside;
    }
}

void buildFootOutline(const ItemHeader* record, int kind, int side, double h, FootRings& rings) {
    rings.clear();
    if (!record || (kind != Kind::Plateau && kind != Kind::Road)) return;
    const auto* plateau = kind == Kind::Plateau ? reinterpret_cast<const PlateauItem*>(record) : nullptr;
    const auto* road = kind == Kind::Road ? reinterpret_cast<const RoadItem*>(record) : nullptr;
    const int faces = (plateau ? plateau->nodeCount : road->nodeCount) - 1;
    std::vector<FootSegment> main;
    for (int j = 0; j < faces; ++j) {
        SlopeFace face;
        initSlopeFace(&face);
        const bool ok = plateau ? getPlateauSlopeFace(plateau, face, j, side)
                                : getRoadSlopeFace(road, face, j, side);
        // Fresh for each face, so overlaps cancel only within one face and never against a
        // neighbour's edges.
        std::vector<FootSegment> level;
        for (int k = 0; ok && k + 1 < face.pointCount; ++k) {
            Point3D p, q;
            getSlopeFacePoint(&face, p, k);
            getSlopeFacePoint(&face, q, k + 1);
            if (std::fabs(p.z - h) <= kTol && std::fabs(q.z - h) <= kTol) {
                mergeLevelSegment(level, {p, q});
            } else if (isSegmentOnWorldWindow(p, q)) {
                p.z = q.z = h;
                main.push_back({p, q});
            }
        }
        // Runs even when the face could not be made, which is why initSlopeFace comes before the
        // call that fills it.
        freeSlopeFace(&face);
        main.insert(main.end(), level.begin(), level.end());
    }
    assembleRings(main, rings);
}
