#include "terrain/outline_front.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/kernel/geometry_utilities.h"
#include "terrain/cell_volume.h"
#include "terrain/site_model_open.h"

namespace {

// Builder flags of a front edge: it needs one triangle (an outline or hole
// edge); it lies on a hole of the piece (as the cell pass marks them).
constexpr std::uint8_t kNeedsOneTriangle = 128;
constexpr std::uint8_t kHoleEdge = kEdgeHoleOutline;
// Neighbouring front edges meet within this plan distance.
constexpr double kSideTolerance = kFrontSideTolerance;
// Box lookups are widened by this much, more than any tolerance of the
// tests they feed, so that the grid never leaves out an edge the scan sees.
constexpr double kLookupMargin = 2 * kSideTolerance;
// Fronts below this many edges are scanned: the grid would not pay.
constexpr int kGridMinEdges = 48;
constexpr int kMaxBucketsPerAxis = 1024;

bool nearPlan(const Point3D& a, const Point3D& b, double tol) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

bool near3D(const Point3D& a, const Point3D& b, double tol) {
    return nearPlan(a, b, tol) && std::fabs(a.z - b.z) < tol;
}

bool finitePoint(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

Point2D plan(const Point3D& p) { return {p.x, p.y}; }

}  // namespace

bool edgesHaveNumbers(IntList edges) {
    for (int i = 1; i <= intListCount(edges); ++i) {
        const Site3DHandle e = intListItem(edges, i);
        if (!finitePoint(get3DVertexPoint(get3DEdgeStart(e))) ||
            !finitePoint(get3DVertexPoint(get3DEdgeEnd(e))))
            return false;
    }
    return true;
}

FrontSetup OutlineFront::prepare(IntList outline, const IntList* holes, int holeCount) {
    intListClear(frontList());
    edges_.clear();
    queue_.clear();
    head_ = 0;
    made_.clear();
    ring_.clear();
    holes_.assign(static_cast<std::size_t>(holeCount), {});
    if (!edgesHaveNumbers(outline)) return FrontSetup::NotNumbers;
    for (int k = 0; k < holeCount; ++k)
        if (!edgesHaveNumbers(holes[k])) return FrontSetup::NotNumbers;
    if (loopToPolygon(0, 0, outline, 0.0, outer_) == 0) return FrontSetup::NotClosed;
    for (int k = 0; k < holeCount; ++k)
        if (loopToPolygon(0, 0, holes[k], 0.0, holes_[static_cast<std::size_t>(k)]) == 0)
            return FrontSetup::NotClosed;

    int total = intListCount(outline);
    for (int k = 0; k < holeCount; ++k) total += intListCount(holes[k]);
    buildGrid(total);
    for (int i = 1; i <= intListCount(outline); ++i) {
        const Site3DHandle e = intListItem(outline, i);
        if (Edge3D* r = edgeRecord(e)) {
            r->builderFlags = static_cast<std::uint8_t>((r->builderFlags | kNeedsOneTriangle) & ~kHoleEdge);
            r->frontCount = 0;
            add(e);
        }
    }
    for (int k = 0; k < holeCount; ++k)
        for (int i = 1; i <= intListCount(holes[k]); ++i) {
            const Site3DHandle e = intListItem(holes[k], i);
            if (Edge3D* r = edgeRecord(e)) {
                r->builderFlags |= kNeedsOneTriangle;
                r->frontCount = 0;
                r->builderWord[1] = k + 1;
                add(e);
            }
        }
    if (holeCount > 0) ringOf(outline, ring_);
    for (int k = 0; k < holeCount; ++k) bridgeHole(holes[k]);
    initialEdges_ = static_cast<int>(edges_.size());
    return FrontSetup::Ready;
}

int OutlineFront::add(Site3DHandle e) {
    Edge f;
    f.edge = e;
    f.from = get3DEdgeStart(e);
    f.to = get3DEdgeEnd(e);
    f.a = get3DVertexPoint(f.from);
    f.b = get3DVertexPoint(f.to);
    edges_.push_back(f);
    intListAppend(frontList(), e);
    const int i = static_cast<int>(edges_.size()) - 1;
    index(i);
    queue_.push_back(i);
    return i;
}

bool OutlineFront::isClosed(int i) const {
    const Edge3D* r = edgeRecord(edges_[static_cast<std::size_t>(i)].edge);
    if (!r) return true;
    return (r->builderFlags & kNeedsOneTriangle) ? r->frontCount >= 1 : r->frontCount >= 2;
}

bool OutlineFront::leftOpen() const {
    for (std::size_t i = 0; i < edges_.size(); ++i)
        if (!isClosed(static_cast<int>(i))) return true;
    return false;
}

// An edge that finds no triangle when it is popped is not queued again (a
// neighbour's triangle may still close it); each new edge is queued once.
// Every triangle takes three of the triangles the front's edges still need
// and adds at most two (a new edge needs two), so there are fewer triangles
// than twice the edges the front was prepared with, and fewer pops than
// three times as many.  The cap only asserts that.
bool OutlineFront::nextTriangle(FrontTriangle& out) {
    const std::size_t cap = 3 * static_cast<std::size_t>(initialEdges_) + 3;
    while (head_ < queue_.size() && head_ < cap) {
        const int o = queue_[head_++];
        if (isClosed(o)) continue;
        if (winnerFor(o, out)) return true;
    }
    return false;
}

bool OutlineFront::winnerFor(int o, FrontTriangle& out) {
    neighbours(o, sideA_, sideB_);
    for (const std::vector<int>* side : {&sideA_, &sideB_})
        for (int w : *side) {
            Candidate c;
            if (!candidate(o, w, c) || !acceptable(o, w, c)) continue;
            const int s = edgeBetween(c.p.p, c.q.p);
            const Site3DHandle eo = edges_[static_cast<std::size_t>(o)].edge;
            const Site3DHandle ew = edges_[static_cast<std::size_t>(w)].edge;
            if (s >= 0) {
                // A triangle already made, or a third triangle on an edge.
                if (s == o || s == w || isClosed(s)) continue;
                std::array<int, 3> key = {eo, ew, edges_[static_cast<std::size_t>(s)].edge};
                std::sort(key.begin(), key.end());
                if (made_.count({key[0], key[1], key[2]})) continue;
            }
            if (holdsFrontCorner(c)) continue;
            out.made = 0;
            int closing = s;
            if (closing < 0) {
                out.made = add3DEdge(c.p.vertex, c.q.vertex);
                if (out.made == 0) return false;  // the model is full
                hide3DEdge(out.made);
                closing = add(out.made);
            }
            out.o = eo;
            out.w = ew;
            out.s = edges_[static_cast<std::size_t>(closing)].edge;
            for (Site3DHandle e : {out.o, out.w, out.s})
                if (Edge3D* r = edgeRecord(e))
                    r->frontCount = static_cast<std::uint8_t>(std::min(r->frontCount + 1, 255));
            std::array<int, 3> key = {out.o, out.w, out.s};
            std::sort(key.begin(), key.end());
            made_.insert({key[0], key[1], key[2]});
            return true;
        }
    return false;
}

void OutlineFront::neighbours(int o, std::vector<int>& sideA, std::vector<int>& sideB) {
    sideA.clear();
    sideB.clear();
    const Edge& f = edges_[static_cast<std::size_t>(o)];
    const Point3D& d = f.a;
    const Point3D& e = f.b;
    edgesInBox(d.x - kLookupMargin, d.y - kLookupMargin, d.x + kLookupMargin, d.y + kLookupMargin, found_);
    for (int i : found_) {
        if (i == o || isClosed(i)) continue;
        const Edge& g = edges_[static_cast<std::size_t>(i)];
        const bool atStart = nearPlan(g.a, d, kSideTolerance) || nearPlan(g.b, d, kSideTolerance);
        const bool backToEnd = nearPlan(g.a, e, kSideTolerance) || nearPlan(g.b, e, kSideTolerance);
        if (atStart && !backToEnd) sideA.push_back(i);
    }
    edgesInBox(e.x - kLookupMargin, e.y - kLookupMargin, e.x + kLookupMargin, e.y + kLookupMargin, found_);
    for (int i : found_) {
        if (i == o || isClosed(i)) continue;
        const Edge& g = edges_[static_cast<std::size_t>(i)];
        if (nearPlan(g.a, e, kSideTolerance) || nearPlan(g.b, e, kSideTolerance)) sideB.push_back(i);
    }
    std::sort(sideA.begin(), sideA.end());
    std::sort(sideB.begin(), sideB.end());
}

bool OutlineFront::candidate(int o, int w, Candidate& c) const {
    const Edge& f = edges_[static_cast<std::size_t>(o)];
    const Edge& g = edges_[static_cast<std::size_t>(w)];
    if (nearPlan(f.b, g.a, kSideTolerance)) {
        c = {{f.from, f.a}, {f.to, f.b}, {g.to, g.b}};
    } else if (nearPlan(f.b, g.b, kSideTolerance)) {
        c = {{f.from, f.a}, {f.to, f.b}, {g.from, g.a}};
    } else {
        const Corner far = nearPlan(g.a, f.a, kSideTolerance) ? Corner{g.to, g.b} : Corner{g.from, g.a};
        c = {far, {f.from, f.a}, {f.to, f.b}};
    }
    return c.p.vertex != 0 && c.q.vertex != 0;
}

bool OutlineFront::acceptable(int o, int w, const Candidate& c) {
    const Point2D m{(c.p.p.x + c.q.p.x) / 2.0, (c.p.p.y + c.q.p.y) / 2.0};
    const Edge3D* ro = edgeRecord(edges_[static_cast<std::size_t>(o)].edge);
    const Edge3D* rw = edgeRecord(edges_[static_cast<std::size_t>(w)].edge);
    if (ro && rw && (ro->builderFlags & kHoleEdge) && (rw->builderFlags & kHoleEdge)) {
        const int ho = ro->builderWord[1], hw = rw->builderWord[1];
        if (insideHole(ho, m) || (hw != ho && insideHole(hw, m))) return false;
    }
    if (pointOnSegment(m, c.p.p, c.r.p) || pointOnSegment(m, c.q.p, c.r.p)) return false;
    if (locateInOuter(m) == PointLocation::kOutside) return false;
    return !crossesFront(c.p.p, c.q.p, o, w);
}

// A point on the hole's outline counts as inside: two hole edges whose far
// corners' midpoint lies there close on the hole's third edge, and the
// triangle would be the hole itself.
bool OutlineFront::insideHole(int hole, const Point2D& m) const {
    if (hole < 1 || hole > static_cast<int>(holes_.size())) return false;
    const std::vector<Point3D>& h = holes_[static_cast<std::size_t>(hole - 1)];
    return rayTestOpenRing(m, h.data(), static_cast<int>(h.size()) - 1) != PointLocation::kOutside;
}

int OutlineFront::edgeBetween(const Point3D& p, const Point3D& q) {
    const double tol = modelTolerance();
    edgesInBox(p.x - kLookupMargin, p.y - kLookupMargin, p.x + kLookupMargin, p.y + kLookupMargin, found_);
    // The first such edge of the front.
    int first = -1;
    for (int i : found_) {
        const Edge& g = edges_[static_cast<std::size_t>(i)];
        if ((first < 0 || i < first) &&
            ((near3D(g.a, p, tol) && near3D(g.b, q, tol)) || (near3D(g.a, q, tol) && near3D(g.b, p, tol))))
            first = i;
    }
    return first;
}

bool OutlineFront::crossesFront(const Point3D& p, const Point3D& q, int skipA, int skipB) {
    const double tol = modelTolerance();
    const Point3D segment[2] = {p, q};
    edgesNear(segment, 2, found_);
    for (int i : found_) {
        if (i == skipA || i == skipB) continue;
        const Edge& g = edges_[static_cast<std::size_t>(i)];
        if (nearPlan(g.a, p, tol) || nearPlan(g.a, q, tol) || nearPlan(g.b, p, tol) || nearPlan(g.b, q, tol))
            continue;
        Point3D x;
        const int meeting = segmentIntersection(g.a, g.b, plan(p), plan(q), x);
        if (meeting != kSegmentsApart && meeting != kSegmentsMeetAtEnds) return true;
    }
    return false;
}

bool OutlineFront::holdsFrontCorner(const Candidate& c) {
    const double tol = modelTolerance();
    const Point3D tri[3] = {c.p.p, c.r.p, c.q.p};
    edgesNear(tri, 3, found_);
    // Beyond the triangle's box (and the ray test's tolerance) no point is
    // inside it or on it.
    const double x0 = std::min({c.p.p.x, c.r.p.x, c.q.p.x}) - kLookupMargin;
    const double x1 = std::max({c.p.p.x, c.r.p.x, c.q.p.x}) + kLookupMargin;
    const double y0 = std::min({c.p.p.y, c.r.p.y, c.q.p.y}) - kLookupMargin;
    const double y1 = std::max({c.p.p.y, c.r.p.y, c.q.p.y}) + kLookupMargin;
    for (int i : found_) {
        const Edge& g = edges_[static_cast<std::size_t>(i)];
        for (const Point3D& v : {g.a, g.b}) {
            if (v.x < x0 || v.x > x1 || v.y < y0 || v.y > y1) continue;
            if (nearPlan(v, c.p.p, tol) || nearPlan(v, c.r.p, tol) || nearPlan(v, c.q.p, tol)) continue;
            if (rayTestOpenRing(plan(v), tri, 3) != PointLocation::kOutside) return true;
        }
    }
    return false;
}

// The shortest segment from a vertex of the rings bridged so far to a
// vertex of the hole that neither repeats nor crosses a front edge becomes
// the hole's bridge.  A hole vertex on a ring vertex drops the bridge found
// so far (the hole touches the ring there).
void OutlineFront::bridgeHole(IntList hole) {
    std::vector<Corner> vertices;
    ringOf(hole, vertices);
    const double tol = modelTolerance();
    Corner from, to;
    bool found = false;
    double best = 0.0;
    for (const Corner& v : ring_)
        for (const Corner& h : vertices) {
            const double d = std::hypot(v.p.x - h.p.x, v.p.y - h.p.y);
            if (d < tol) {
                found = false;
                break;
            }
            if (found && d >= best) continue;
            if (edgeBetween(v.p, h.p) >= 0 || crossesFront(v.p, h.p, -1, -1)) continue;
            from = v;
            to = h;
            best = d;
            found = true;
        }
    ring_.insert(ring_.end(), vertices.begin(), vertices.end());
    if (!found) return;
    const Site3DHandle bridge = add3DEdge(from.vertex, to.vertex);
    if (Edge3D* r = edgeRecord(bridge)) {
        hide3DEdge(bridge);
        r = edgeRecord(bridge);
        r->builderFlags = static_cast<std::uint8_t>(r->builderFlags & ~kNeedsOneTriangle);
        r->frontCount = 0;
        add(bridge);
    }
}

// The vertices of a closed loop of edges in walk order from the first
// edge's start (the start not repeated).
void OutlineFront::ringOf(IntList edges, std::vector<Corner>& out) const {
    out.clear();
    const int n = intListCount(edges);
    if (n == 0) return;
    const double tol = modelTolerance();
    std::vector<Site3DHandle> rest;
    for (int i = 2; i <= n; ++i) rest.push_back(intListItem(edges, i));
    const Site3DHandle first = intListItem(edges, 1);
    const Corner start{get3DEdgeStart(first), get3DVertexPoint(get3DEdgeStart(first))};
    Corner current{get3DEdgeEnd(first), get3DVertexPoint(get3DEdgeEnd(first))};
    out.push_back(start);
    // Each step uses up an edge, so the walk ends within the edge count.
    while (!nearPlan(current.p, start.p, tol)) {
        out.push_back(current);
        auto next = std::find_if(rest.begin(), rest.end(), [&](Site3DHandle e) {
            return nearPlan(get3DVertexPoint(get3DEdgeStart(e)), current.p, tol) ||
                   nearPlan(get3DVertexPoint(get3DEdgeEnd(e)), current.p, tol);
        });
        if (next == rest.end()) return;
        const Site3DHandle s = get3DEdgeStart(*next), t = get3DEdgeEnd(*next);
        const Site3DHandle v = nearPlan(get3DVertexPoint(s), current.p, tol) ? t : s;
        current = {v, get3DVertexPoint(v)};
        rest.erase(next);
    }
}

// ------------------------------------------------------------------ grid

void OutlineFront::buildGrid(int edgeCount) {
    buckets_.clear();
    stamps_.clear();
    stamp_ = 0;
    gridOn_ = !plainScan_ && edgeCount >= kGridMinEdges && outer_.size() > 1;
    if (!gridOn_) return;
    double x0 = outer_[0].x, x1 = x0, y0 = outer_[0].y, y1 = y0;
    for (const Point3D& p : outer_) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const double w = std::max(x1 - x0, kSideTolerance), h = std::max(y1 - y0, kSideTolerance);
    cell_ = std::max({std::sqrt(w * h / edgeCount), w / kMaxBucketsPerAxis, h / kMaxBucketsPerAxis});
    gx0_ = x0;
    gy0_ = y0;
    gnx_ = std::min(kMaxBucketsPerAxis, static_cast<int>(w / cell_) + 1);
    gny_ = std::min(kMaxBucketsPerAxis, static_cast<int>(h / cell_) + 1);
    buckets_.assign(static_cast<std::size_t>(gnx_) * static_cast<std::size_t>(gny_), {});
    // The outline's own sides, for the test whether a point lies outside.
    outerBuckets_.assign(buckets_.size(), {});
    outerStamps_.assign(outer_.size(), 0);
    for (std::size_t k = 1; k < outer_.size(); ++k) {
        const Point3D& a = outer_[k - 1];
        const Point3D& b = outer_[k];
        int i0, j0, i1, j1;
        bucketRange(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), i0, j0, i1,
                    j1);
        for (int jj = j0; jj <= j1; ++jj)
            for (int ii = i0; ii <= i1; ++ii)
                outerBuckets_[static_cast<std::size_t>(jj) * static_cast<std::size_t>(gnx_) +
                              static_cast<std::size_t>(ii)]
                    .push_back(static_cast<int>(k));
    }
}

// Where the point lies against the outline.  Only a side that reaches the
// point's height and does not lie wholly east of it adds to the ray test
// towards -x, so the sides in the point's row of buckets, up to its column,
// give the answer of the test over all sides.
PointLocation OutlineFront::locateInOuter(const Point2D& m) {
    const int n = static_cast<int>(outer_.size()) - 1;
    if (!gridOn_) return rayTestOpenRing(m, outer_.data(), n);
    ++outerStamp_;
    int i0, j0, i1, j1;
    bucketRange(m.x, m.y - kLookupMargin, m.x + kLookupMargin, m.y + kLookupMargin, i0, j0, i1, j1);
    RayTally tally;
    for (int row = j0; row <= j1; ++row)
        for (int col = 0; col <= i1; ++col)
            for (int k : outerBuckets_[static_cast<std::size_t>(row) * static_cast<std::size_t>(gnx_) +
                                       static_cast<std::size_t>(col)]) {
                if (outerStamps_[static_cast<std::size_t>(k)] == outerStamp_) continue;
                outerStamps_[static_cast<std::size_t>(k)] = outerStamp_;
                if (!tally.add(rayCrossingStep(outer_[static_cast<std::size_t>(k - 1)],
                                               outer_[static_cast<std::size_t>(k)], m)))
                    return tally.result();
            }
    return tally.result();
}

void OutlineFront::bucketRange(double x0, double y0, double x1, double y1, int& i0, int& j0, int& i1,
                               int& j1) const {
    auto column = [&](double x) {
        const double c = std::floor((x - gx0_) / cell_);
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(gnx_ - 1)));
    };
    auto row = [&](double y) {
        const double c = std::floor((y - gy0_) / cell_);
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(gny_ - 1)));
    };
    i0 = column(x0);
    i1 = column(x1);
    j0 = row(y0);
    j1 = row(y1);
}

// An edge goes into the buckets along it (widened by the lookup margin): a
// crossing, a touch or an end point of it lies in one of those, and every
// lookup visits the buckets where what it looks for can lie.
void OutlineFront::index(int i) {
    stamps_.push_back(0);
    if (!gridOn_) return;
    const Edge& g = edges_[static_cast<std::size_t>(i)];
    const Point3D segment[2] = {g.a, g.b};
    forBucketRows(segment, 2, [&](int row, int c0, int c1) {
        for (int col = c0; col <= c1; ++col)
            buckets_[static_cast<std::size_t>(row) * static_cast<std::size_t>(gnx_) +
                     static_cast<std::size_t>(col)]
                .push_back(i);
    });
}

// Row by row, the buckets that the segment (n = 2) or triangle (n = 3),
// widened by the lookup margin, meets: in each row the plan extent of the
// shape's part inside the row's band (a convex shape meets the band along
// its outline), so a long thin shape costs the buckets along it, not those
// of its box.
template <typename Visit>
void OutlineFront::forBucketRows(const Point3D* shape, int n, Visit visit) const {
    double y0 = shape[0].y, y1 = y0;
    for (int k = 1; k < n; ++k) {
        y0 = std::min(y0, shape[k].y);
        y1 = std::max(y1, shape[k].y);
    }
    int i0, j0, i1, j1;
    bucketRange(shape[0].x, y0 - kLookupMargin, shape[0].x, y1 + kLookupMargin, i0, j0, i1, j1);
    const int sides = n == 2 ? 1 : n;
    for (int row = j0; row <= j1; ++row) {
        // The first and last rows reach out to the shape's ends.
        const double low = row == 0 ? y0 - 1.0 : gy0_ + row * cell_ - kLookupMargin;
        const double high = row == gny_ - 1 ? y1 + 1.0 : gy0_ + (row + 1) * cell_ + kLookupMargin;
        double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin;
        for (int k = 0; k < sides; ++k) {
            const Point3D& a = shape[k];
            const Point3D& b = shape[(k + 1) % n];
            double t0 = 0.0, t1 = 1.0;
            const double dy = b.y - a.y;
            if (dy == 0.0) {
                if (a.y < low || a.y > high) continue;
            } else {
                double ta = (low - a.y) / dy, tb = (high - a.y) / dy;
                if (ta > tb) std::swap(ta, tb);
                t0 = std::max(t0, ta);
                t1 = std::min(t1, tb);
                if (t0 > t1) continue;
            }
            for (double t : {t0, t1}) {
                const double x = a.x + t * (b.x - a.x);
                xmin = std::min(xmin, x);
                xmax = std::max(xmax, x);
            }
        }
        if (xmin > xmax) continue;
        int c0, r0, c1, r1;
        bucketRange(xmin - kLookupMargin, low, xmax + kLookupMargin, low, c0, r0, c1, r1);
        visit(row, c0, c1);
    }
}

void OutlineFront::collectRow(int row, int i0, int i1, std::vector<int>& out) {
    for (int ii = i0; ii <= i1; ++ii)
        for (int i : buckets_[static_cast<std::size_t>(row) * static_cast<std::size_t>(gnx_) +
                              static_cast<std::size_t>(ii)])
            if (stamps_[static_cast<std::size_t>(i)] != stamp_) {
                stamps_[static_cast<std::size_t>(i)] = stamp_;
                out.push_back(i);
            }
}

bool OutlineFront::allEdges(std::vector<int>& out) const {
    out.clear();
    if (gridOn_) return false;
    for (int i = 0; i < static_cast<int>(edges_.size()); ++i) out.push_back(i);
    return true;
}

void OutlineFront::edgesInBox(double x0, double y0, double x1, double y1, std::vector<int>& out) {
    if (allEdges(out)) return;
    ++stamp_;
    int i0, j0, i1, j1;
    bucketRange(x0, y0, x1, y1, i0, j0, i1, j1);
    for (int jj = j0; jj <= j1; ++jj) collectRow(jj, i0, i1, out);
}

void OutlineFront::edgesNear(const Point3D* shape, int n, std::vector<int>& out) {
    if (allEdges(out)) return;
    ++stamp_;
    forBucketRows(shape, n, [&](int row, int c0, int c1) { collectRow(row, c0, c1, out); });
}
