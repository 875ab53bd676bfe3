#include "geometry/kernel/polygon_boolean.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "geometry/kernel/polygon_graph.h"
#include "geometry/kernel/twice_crossing_union.h"

namespace {

constexpr double kEps = kTolerance;

// A ring buffer that releases itself.
struct TempRing {
    PointBuffer ring;
    TempRing() { ring.init(); }
    ~TempRing() { ring.release(); }
    TempRing(const TempRing&) = delete;
    TempRing& operator=(const TempRing&) = delete;
};

void appendPoints(PointBuffer& target, const PointBuffer& source, bool reversed) {
    target.reserve(target.count + source.count);
    for (int32_t i = 0; i < source.count; ++i) target.append(source[reversed ? source.count - 1 - i : i]);
}

// Appends a copy of the ring as the next ring of the polygon.
void appendRing(PointArrayList& polygon, const PointBuffer& ring, bool reversed = false) {
    PointBuffer* r = polygon.at(polygon.size());
    appendPoints(*r, ring, reversed);
}

// Appends a traced ring as the next ring of the polygon by handing its
// storage over rather than copying it: the storage is cut to what a copy
// would hold (its points, and no fewer than a new ring's 40), and the
// source is left without storage.
void takeRing(PointArrayList& polygon, PointBuffer& ring) {
    PointBuffer* r = polygon.at(polygon.size());
    if (!ring.data) return;
    const int32_t room = std::max(ring.count, PointBuffer::kStep);
    if (ring.capacity > room) {
        setHandleSize(ring.data, static_cast<int32_t>(room * static_cast<int64_t>(sizeof(Point3D))));
        ring.capacity = room;
    }
    r->release();
    *r = ring;
    ring = PointBuffer{};
}

// Polygon i of a result that may grow long: the set's room doubles, so that
// thousands of result polygons are not moved again at every fifth.
PointArrayList* resultPolygon(PointArraySet& result, int32_t i) {
    if (i >= result.capacity()) result.reserve(std::max(2 * result.capacity(), i + PointArraySet::kStep));
    return result.at(i);
}

void appendAllRings(PointArrayList& polygon, const PointArrayList& source) {
    for (int32_t i = 0; i < source.size(); ++i) appendRing(polygon, source.ring(i));
}

// Two points that cleanRing takes for one: less than the tolerance apart
// along each axis.
bool samePlace(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps;
}

// A copy of the ring without points that are not finite, without repeated
// consecutive points and without a closing point equal to the first; empty
// when fewer than three points remain.
void cleanRing(const PointBuffer& in, PointBuffer& out) {
    out.clear();
    if (!in.points()) return;
    out.reserve(in.count);
    for (int32_t i = 0; i < in.count; ++i) {
        const Point3D& p = in[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        if (out.count > 0) {
            const Point3D& last = out[out.count - 1];
            if (samePlace(last, p)) continue;
        }
        out.append(p);
    }
    while (out.count > 1 && samePlace(out[0], out[out.count - 1])) --out.count;
    if (out.count < 3) out.count = 0;
}

// One edge's term of the turn sum that isCounterClockwise takes.
double turnTerm(const Point3D& a, const Point3D& b) { return (a.y + b.y) * (b.x - a.x) / 2.0; }

// True when cleanRing would give the ring back unchanged: at least three
// points, all finite, no repeated consecutive points, no closing point.
// With kTurn, also sets counterClockwise as isCounterClockwise would (the
// same sum in the same order) in the same pass, when the ring is clean.
template <bool kTurn = false>
bool ringIsClean(const PointBuffer& ring, bool* counterClockwise = nullptr) {
    if (!ring.points() || ring.count < 3) return false;
    const Point3D* pts = ring.points();
    double sum = 0.0;
    for (int32_t i = 0; i < ring.count; ++i) {
        const Point3D& p = pts[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        if (i > 0) {
            if (samePlace(pts[i - 1], p)) return false;
            if constexpr (kTurn) sum += turnTerm(pts[i - 1], p);
        }
    }
    if (samePlace(pts[0], pts[ring.count - 1])) return false;
    if constexpr (kTurn) *counterClockwise = sum + turnTerm(pts[ring.count - 1], pts[0]) < 0.0;
    return true;
}

// Clean, and counter-clockwise when asked (else of either turn).
bool ringIsCleanAndTurned(const PointBuffer& ring, bool normalise, bool counterClockwise) {
    if (!normalise) return ringIsClean(ring);
    bool ccw = false;
    return ringIsClean<true>(ring, &ccw) && ccw == counterClockwise;
}

// The cleaned polygon: no rings when its outline has no area; holes
// without area are left out.
void cleanPolygon(const PointArrayList& in, PointArrayList& out) {
    out.reset();
    TempRing t;
    for (int32_t i = 0; i < in.size(); ++i) {
        cleanRing(in.ring(i), t.ring);
        if (t.ring.count == 0) {
            if (i == 0) return;
            continue;
        }
        appendRing(out, t.ring);
    }
}

void cleanSet(const PointArraySet& in, PointArraySet& out) {
    out.release();
    int32_t k = 0;
    for (int32_t i = 0; i < in.size(); ++i) {
        PointArrayList p;
        cleanPolygon(in.polygon(i), p);
        if (p.size() == 0) continue;
        *resultPolygon(out, k++) = p;
    }
}

struct Bounds {
    double minX = kHugeValue, minY = kHugeValue, maxX = -kHugeValue, maxY = -kHugeValue;
    int32_t points = 0;
    double perimeter = 0.0;
    void add(const PointBuffer& r) {
        const Point3D* pts = r.points();
        for (int32_t i = 0; i < r.count; ++i) {
            const Point3D& p = pts[i];
            const Point3D& q = pts[i + 1 < r.count ? i + 1 : 0];
            // Only sizes the graph's grid: a length without a root (the
            // longer side and 3/8 of the shorter, within 7 % of the edge's
            // length) is exact enough.
            const double dx = std::fabs(q.x - p.x), dy = std::fabs(q.y - p.y);
            perimeter += std::max(dx, dy) + 0.375 * std::min(dx, dy);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        points += r.count;
    }
    void add(const PointArrayList& p) {
        for (int32_t i = 0; i < p.size(); ++i) add(p.ring(i));
    }
    void prepare(PolygonGraph& g) const {
        if (points > 0) g.useSpatialIndex(minX, minY, maxX, maxY, points, perimeter / points);
    }
};

// Where a ring lies relative to the other shape, judged at the midpoint of
// its first edge. When that midpoint happens to lie on the other boundary,
// the midpoints of the following edges are tried in turn, so that a single
// touching point on the first edge does not decide the answer.
template <typename Classify>
PointLocation ringReference(const PointBuffer& ring, const Classify& classify) {
    if (ring.count < 2) return PointLocation::kOutside;
    for (int32_t i = 0; i < ring.count; ++i) {
        const Point3D& a = ring[i];
        const Point3D& b = ring[(i + 1) % ring.count];
        const PointLocation r = classify(Point2D{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0});
        if (r != PointLocation::kOnBoundary) return r;
    }
    return PointLocation::kOnBoundary;
}

PointLocation ringVsRing(const PointBuffer& ring, const PointBuffer& other) {
    const RingLocator loc(other);
    return ringReference(ring, [&](const Point2D& p) { return loc.classify(p); });
}

PointLocation ringVsPolygon(const PointBuffer& ring, const PointArrayList& other) {
    const PolygonLocator loc(other);
    return ringReference(ring, [&](const Point2D& p) { return loc.classify(p); });
}

// Where two polygons lie against each other when their boundaries meet at
// one point at most: the first polygon's outline against the
// second polygon, and the second polygon's rings against the first, each
// from the statuses the graph gives their edges. Those are judged against
// the other polygon's edges as the graph holds them, so they agree with its
// faces where a midpoint within the tolerance of the other boundary cannot
// tell (outlines that run along each other a hair apart, touching at one
// end); the longer part of a ring decides. On the boundary when no edge
// tells.
struct GraphSides {
    PointLocation firstOutline = PointLocation::kOnBoundary;
    PointLocation second = PointLocation::kOnBoundary;
};

GraphSides graphSides(PolygonGraph& g, const PointArrayList& a, const PointArrayList& b) {
    g.setEdgeStatusWithHoles(a, b);
    // The first polygon's outline was entered first: the first edge that
    // still belongs to the first polygon is one of its pieces.
    int32_t outline = -1;
    for (int32_t e = 0; e < g.edgeCount() && outline < 0; ++e) outline = g.edge(e).firstOutline;
    double firstIn = 0.0, firstOut = 0.0, secondIn = 0.0, secondOut = 0.0;
    for (int32_t e = 0; e < g.edgeCount(); ++e) {
        const GraphEdge& E = g.edge(e);
        const Point3D& p = g.vertex(E.start).point;
        const Point3D& q = g.vertex(E.end).point;
        const double length = std::hypot(q.x - p.x, q.y - p.y);
        switch (E.status) {
        case kEdgeFirstInside:
            if (E.firstOutline == outline) firstIn += length;
            break;
        case kEdgeFirstOutside:
            if (E.firstOutline == outline) firstOut += length;
            break;
        case kEdgeSecondInside:
            secondIn += length;
            break;
        case kEdgeSecondOutside:
            secondOut += length;
            break;
        default:
            break;
        }
    }
    auto side = [](double in, double out) {
        return in > out   ? PointLocation::kInside
               : out > in ? PointLocation::kOutside
                          : PointLocation::kOnBoundary;
    };
    return GraphSides{side(firstIn, firstOut), side(secondIn, secondOut)};
}

// The side from the graph, or else from the midpoint test.
template <typename MidpointTest>
PointLocation sideOr(PointLocation fromGraph, MidpointTest&& test) {
    return fromGraph != PointLocation::kOnBoundary ? fromGraph : test();
}

// The simple loops of a closed walk that passed some vertex more than once
// (a traced ring repeats the vertex's point exactly): a spike that runs out
// and back along a line goes, and where the walk comes back to a point it
// has passed, the loop since then is cut off there. So no loop touches or
// runs along itself; loops without area are dropped.
void splitAtRepeats(const PointBuffer& ring, std::vector<std::vector<Point3D>>& loops) {
    loops.clear();
    auto key = [](const Point3D& p) { return std::make_pair(p.x, p.y); };
    std::map<std::pair<double, double>, size_t> placeOf;  // point -> its place on the path
    std::vector<Point3D> path;
    auto same = [](const Point3D& a, const Point3D& b) { return a.x == b.x && a.y == b.y; };
    // The ring's points, then its first point again to close it.
    for (int32_t i = 0; i <= ring.count; ++i) {
        const Point3D& p = ring[i < ring.count ? i : 0];
        if (!path.empty() && same(path.back(), p)) continue;
        if (path.size() >= 2 && same(path[path.size() - 2], p)) {
            // Out to the last point and straight back.
            placeOf.erase(key(path.back()));
            path.pop_back();
            continue;
        }
        const auto at = placeOf.find(key(p));
        if (at == placeOf.end()) {
            placeOf.emplace(key(p), path.size());
            path.push_back(p);
            continue;
        }
        const size_t k = at->second;
        std::vector<Point3D> loop(path.begin() + static_cast<std::ptrdiff_t>(k), path.end());
        double twiceArea = 0.0;
        for (size_t j = 0; j < loop.size(); ++j) {
            const Point3D& a = loop[j];
            const Point3D& b = loop[(j + 1) % loop.size()];
            twiceArea += (a.x - loop[0].x) * (b.y - loop[0].y) - (b.x - loop[0].x) * (a.y - loop[0].y);
        }
        if (loop.size() >= 3 && twiceArea != 0.0) loops.push_back(std::move(loop));
        for (size_t j = k + 1; j < path.size(); ++j) placeOf.erase(key(path[j]));
        path.resize(k + 1);
    }
}

// The boundary of a region walked again from its rings, each with the
// region on its left, that may touch one another (or themselves) at
// vertices; points at one place are one vertex. At a vertex that several
// rings pass, the way in goes on by the first way out clockwise from the
// way back, which keeps to the part of the region between the two: parts
// that meet only at the vertex are not joined through it. A walk that comes
// back to a vertex (a hole that touches its outline, from the same part of
// the region) is then cut there into its simple loops (splitAtRepeats).
// False, with no loops, where the rings do not bound a region so (some
// vertex has more ways in than out).
bool regionLoops(const std::vector<const PointBuffer*>& rings, std::vector<std::vector<Point3D>>& loops) {
    // Directions closer than this differ only by the rounding of atan2: two
    // edges of 1e3 that part at this angle are 1e-9 apart at their ends,
    // below the tolerance of the operations.
    constexpr double kNoTurn = 1e-12;
    loops.clear();
    // Edge k runs from point k to point to[k], the next of its ring.
    std::vector<Point3D> pts;
    std::vector<int32_t> to;
    for (const PointBuffer* r : rings) {
        const int32_t base = static_cast<int32_t>(pts.size());
        for (int32_t k = 0; k < r->count; ++k) {
            pts.push_back((*r)[k]);
            to.push_back(base + (k + 1 < r->count ? k + 1 : 0));
        }
    }
    const int32_t n = static_cast<int32_t>(pts.size());
    // The points by place; the edges that leave one place follow each other.
    std::vector<int32_t> byPlace(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) byPlace[k] = k;
    auto before = [&](int32_t a, int32_t b) {
        return pts[a].x != pts[b].x ? pts[a].x < pts[b].x : pts[a].y != pts[b].y ? pts[a].y < pts[b].y : a < b;
    };
    std::sort(byPlace.begin(), byPlace.end(), before);
    std::vector<int32_t> firstAt(static_cast<size_t>(n));  // per point: where its place begins in byPlace
    for (int32_t j = 0; j < n; ++j) {
        const int32_t k = byPlace[j], prev = j > 0 ? byPlace[j - 1] : -1;
        const bool same = prev >= 0 && pts[prev].x == pts[k].x && pts[prev].y == pts[k].y;
        firstAt[k] = same ? firstAt[prev] : j;
    }
    auto direction = [&](int32_t from, int32_t toward) {
        return std::atan2(pts[toward].y - pts[from].y, pts[toward].x - pts[from].x);
    };
    std::vector<int32_t> after(static_cast<size_t>(n), -1);
    std::vector<char> taken(static_cast<size_t>(n), 0);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t v = to[k];
        const double back = direction(v, k);
        double best = 0.0;
        for (int32_t j = firstAt[v]; j < n && firstAt[byPlace[j]] == firstAt[v]; ++j) {
            const int32_t out = byPlace[j];
            // An edge that leaves along the one that came in (no turn, up
            // to the rounding of the angles) is a side of a part of no
            // width, such as a hole of no area that cuts the region: it is
            // taken last, as a full turn.
            double turn = back - direction(out, to[out]);
            if (turn <= kNoTurn) turn += 2.0 * M_PI;
            if (after[k] < 0 || turn < best) {
                after[k] = out;
                best = turn;
            }
        }
        if (taken[after[k]]++) return false;
    }
    std::vector<char> walked(static_cast<size_t>(n), 0);
    std::vector<std::vector<Point3D>> parts;
    TempRing walk;
    for (int32_t k = 0; k < n; ++k) {
        if (walked[k]) continue;
        walk.ring.clear();
        for (int32_t e = k; !walked[e]; e = after[e]) {
            walked[e] = 1;
            walk.ring.append(pts[e]);
        }
        splitAtRepeats(walk.ring, parts);
        for (std::vector<Point3D>& part : parts) loops.push_back(std::move(part));
    }
    return true;
}

// The rings of the two inputs as the graph holds them, for the results that
// copy inputs whose boundaries meet at one point at most: a ring takes the
// vertices at which the other input touches it, and its points that
// coincide with the other's vertices take their places, so that a copied
// hole touches its outline exactly rather than a hair beside it. A ring
// whose walk through the graph does not close is copied as it was.
class GraphCopies {
public:
    GraphCopies(const PolygonGraph& g, const PointArrayList& a, const PointArrayList& b)
        : g_(g), used_(static_cast<size_t>(g.edgeCount()), 0) {
        int32_t firstEdge = 0;
        for (int32_t j = 0; j < a.size(); ++j) {
            const PointBuffer& ring = a.ring(j);
            if (ring.count < 2 || !walk(ring, firstEdge, *first.at(j))) appendPoints(*first.at(j), ring, false);
            if (ring.count >= 2) firstEdge += ring.count;
        }
        for (int32_t j = 0; j < b.size(); ++j) {
            const PointBuffer& ring = b.ring(j);
            if (ring.count < 2 || !walk(ring, -1, *second.at(j))) appendPoints(*second.at(j), ring, false);
        }
    }
    GraphCopies(const GraphCopies&) = delete;
    GraphCopies& operator=(const GraphCopies&) = delete;

    PointArrayList first, second;

private:
    // The walk along the ring's edges: those of its outline from its first
    // edge on for a ring of the first input, else the second input's pieces
    // from the vertex at one of its first points (the one at its first point
    // may be the tip of a spike that cancelled), each in the ring's
    // direction.
    bool walk(const PointBuffer& ring, int32_t firstEdge, PointBuffer& out) {
        std::vector<Point3D> points;
        if (firstEdge >= 0) {
            // The ring's first edge that is still its own.
            const int32_t last = std::min(firstEdge + ring.count, g_.edgeCount());
            int32_t e = firstEdge;
            while (e < last && g_.edge(e).firstOutline < 0) ++e;
            if (e == last || !walkFrom(g_.edge(e).start, g_.edge(e).firstOutline, true, points)) return false;
        } else {
            constexpr int32_t kStarts = 8;
            const int32_t outline = static_cast<int32_t>(g_.outlineCounters().size()) - 1;
            bool closed = false;
            for (int32_t k = 0; k < std::min(ring.count, kStarts) && !closed; ++k) {
                const Point3D& p = ring[k];
                for (int32_t v = 0; v < g_.vertexCount(); ++v) {
                    const Point3D& q = g_.vertex(v).point;
                    if (std::fabs(q.x - p.x) < kEps && std::fabs(q.y - p.y) < kEps) {
                        closed = walkFrom(v, outline, false, points);
                        break;
                    }
                }
            }
            if (!closed) return false;
        }
        if (points.size() < 3) return false;
        // A spike where the ring ran out and back along a piece of the other
        // input's boundary is no part of it.
        TempRing walked;
        walked.ring.reserve(static_cast<int32_t>(points.size()));
        for (const Point3D& p : points) walked.ring.append(p);
        std::vector<std::vector<Point3D>> loops;
        splitAtRepeats(walked.ring, loops);
        if (loops.empty()) return false;
        const std::vector<Point3D>& kept = loops.size() == 1 ? loops[0] : points;
        out.reserve(static_cast<int32_t>(kept.size()));
        for (const Point3D& p : kept) out.append(p);
        return true;
    }

    // Walks from vertex `start` along the pieces of the outline (of the
    // first input, or else of the second) that leave each vertex in the
    // ring's direction, until it is back at the start; the pieces of a walk
    // that does not close are left for another.
    bool walkFrom(int32_t start, int32_t outline, bool ofFirst, std::vector<Point3D>& points) {
        std::vector<int32_t> taken;
        auto onward = [&](int32_t v, int32_t& next) {
            for (int32_t e : g_.vertex(v).incident) {
                const GraphEdge& E = g_.edge(e);
                if (used_[e]) continue;
                int32_t from;
                if (ofFirst) {
                    if (E.firstOutline != outline) continue;
                    from = E.start;
                } else {
                    if (E.secondOutline != outline) continue;
                    from = E.status == kEdgeSharedOpposite ? E.end : E.start;
                }
                if (from != v) continue;
                used_[e] = 1;
                taken.push_back(e);
                next = E.start == v ? E.end : E.start;
                return true;
            }
            return false;
        };
        points.clear();
        int32_t v = start;
        do {
            points.push_back(g_.vertex(v).point);
            if (static_cast<int32_t>(points.size()) > g_.edgeCount() || !onward(v, v)) {
                for (int32_t e : taken) used_[e] = 0;
                return false;
            }
        } while (v != start);
        return true;
    }

    const PolygonGraph& g_;
    std::vector<char> used_;
};

// The rings traced for one result polygon: the first is its outline, the
// rings found inside it are its holes. A ring found inside that encloses the
// result's region rather than excluding it (an island lying in a hole) is
// not a hole: it becomes a polygon of its own, and the holes inside it are
// given to it. Which side of a traced ring the region lies on follows from
// its start edge: the side on which its input's region lies (the left of a
// counterclockwise outline's edges), except for an edge of the second
// polygon in a difference, whose region is the part removed. A ring with
// the region inside is an outline, also where it is traced first.
class TracedRings {
public:
    // The turns of the inputs' outlines tell on which side of each input's
    // edges its region lies.
    TracedRings(int32_t mask, bool firstCcw, bool secondCcw)
        : mask_(mask), firstCcw_(firstCcw), secondCcw_(secondCcw) {}
    ~TracedRings() {
        for (Entry& e : rings_) e.ring.release();
        firstTraced_.release();
    }
    TracedRings(const TracedRings&) = delete;
    TracedRings& operator=(const TracedRings&) = delete;

    bool empty() const { return rings_.empty(); }

    // Traces one ring from the start edge; rings that do not close or have
    // no area are not kept. A ring that passed a vertex twice is kept as
    // its simple loops (see splitAtRepeats): a loop turned the other way
    // than the ring has the other side of the region on its left, so it is
    // a hole where the ring is an outline, and the other way round.
    bool trace(PolygonGraph& g, int32_t sv, int32_t e, int32_t status, int32_t direction) {
        Entry entry;
        entry.ring.init();
        if (rings_.empty()) g.beginRingGroup();
        if (!g.traceRing(sv, e, mask_, direction, entry.ring) || entry.ring.count < 3) {
            entry.ring.release();
            return false;
        }
        // The start edge is walked along its own direction: the region lies
        // on the side of it where its input's region lies, except for an
        // edge of the second input in a difference, whose region is the
        // part removed. A ring with the region on its left turns
        // counterclockwise when it is an outline.
        const bool ofSecond = status == kEdgeSecondInside || status == kEdgeSecondOutside;
        const bool regionLeft = (ofSecond ? secondCcw_ : firstCcw_) !=
                                (mask_ == kMaskDifference && status == kEdgeSecondInside);
        const bool ccw = isCounterClockwise(entry.ring);
        const bool outline = regionLeft == ccw;
        entry.meetsEarlier = g.lastRingMeetsGroup();
        if (!g.lastRingRepeats()) {
            entry.outline = outline;
            if (outline && first_ < 0) first_ = static_cast<int32_t>(rings_.size());
            rings_.push_back(entry);
            return true;
        }
        std::vector<std::vector<Point3D>> loops;
        splitAtRepeats(entry.ring, loops);
        if (outline && first_ < 0 && !firstTraced_.data) {
            // The searches for holes look inside the whole first outline.
            firstTraced_ = entry.ring;
        } else {
            entry.ring.release();
        }
        for (const std::vector<Point3D>& loop : loops) {
            Entry part;
            part.ring.init();
            part.ring.reserve(static_cast<int32_t>(loop.size()));
            for (const Point3D& p : loop) part.ring.append(p);
            part.outline = isCounterClockwise(part.ring) == ccw ? outline : !outline;
            part.loop = true;
            part.meetsEarlier = true;
            rings_.push_back(part);
        }
        return !loops.empty();
    }
    // A ring traced as an outline is at hand. The first ring of a polygon is
    // mostly its outline, but a hole that touches the outline at its lowest
    // point may come first: the search for start edges goes on until the
    // outline is traced too.
    bool hasOutline() const { return first_ >= 0 || firstTraced_.data; }
    // The first ring traced as an outline, inside which the holes are
    // searched (whole, where it was split into loops).
    const PointBuffer& first() const { return firstTraced_.data ? firstTraced_ : rings_[first_].ring; }

    // Writes the outline with its holes as polygon i, then any islands with
    // their holes as the following polygons.
    void emit(PointArraySet& result, int32_t& i) {
        if (rings_.empty()) return;
        ringsOutsideEveryOutlineAreOutlines();
        if (std::any_of(rings_.begin(), rings_.end(),
                        [](const Entry& e) { return e.loop || e.meetsEarlier; })) {
            rewalkAtTouches();
            ringsOutsideEveryOutlineAreOutlines();
        }
        std::vector<size_t> outlines;
        for (size_t k = 0; k < rings_.size(); ++k)
            if (rings_[k].outline) outlines.push_back(k);
        if (outlines.empty()) {
            // Rings of no area to speak of, whose turn tells nothing.
            for (size_t k = 0; k < rings_.size(); ++k) {
                rings_[k].outline = true;
                outlines.push_back(k);
            }
        }
        std::vector<double> areas(outlines.size());
        for (size_t k = 0; k < outlines.size(); ++k) areas[k] = std::fabs(ringArea(rings_[outlines[k]].ring));
        std::vector<std::vector<size_t>> holes(outlines.size());
        for (size_t k = 0; k < rings_.size(); ++k) {
            if (rings_[k].outline) continue;
            // The smallest outline that contains the hole.
            size_t owner = 0;
            double best = -1.0;
            for (size_t o = 0; o < outlines.size(); ++o) {
                if (outlines.size() > 1 &&
                    ringVsRing(rings_[k].ring, rings_[outlines[o]].ring) == PointLocation::kOutside)
                    continue;
                if (best < 0.0 || areas[o] < best) {
                    best = areas[o];
                    owner = o;
                }
            }
            holes[owner].push_back(k);
        }
        for (size_t o = 0; o < outlines.size(); ++o) {
            PointArrayList* p = resultPolygon(result, i++);
            takeRing(*p, rings_[outlines[o]].ring);
            for (size_t k : holes[o]) takeRing(*p, rings_[k].ring);
        }
    }

private:
    static double ringArea(const PointBuffer& r) {
        double s = 0.0;
        const Point3D* pts = r.points();
        for (int32_t k = 0; k < r.count; ++k) {
            const Point3D& a = pts[k];
            const Point3D& b = pts[k + 1 < r.count ? k + 1 : 0];
            s += a.x * b.y - b.x * a.y;
        }
        return s / 2.0;
    }
    struct Entry {
        PointBuffer ring;
        bool outline = false;
        bool loop = false;          // a loop of a ring that passed a vertex twice
        bool meetsEarlier = false;  // it passes a vertex of an earlier ring of the polygon
    };

    // A ring turned as a hole that lies inside no outline bounds a part of
    // the region of its own: a loop cut from a ring that crossed over at the
    // vertex rather than touching there, or a part of no width, whose turn
    // tells nothing. Only those are judged by their midpoints; any other
    // hole was traced whole with the region on a side its start edge and its
    // turn tell, and is an outline only where it reaches out of every
    // outline's box. So a result with thousands of holes classifies no
    // points for them, and the outlines' locators are built only for a ring
    // that needs them.
    void ringsOutsideEveryOutlineAreOutlines() {
        if (std::all_of(rings_.begin(), rings_.end(), [](const Entry& e) { return e.outline; })) return;
        std::vector<const PointBuffer*> outlines;
        std::vector<Bounds> boxes;
        for (const Entry& o : rings_) {
            if (!o.outline) continue;
            outlines.push_back(&o.ring);
            boxes.emplace_back().add(o.ring);
        }
        // The holes to judge by their midpoints, and how many midpoints
        // vote at most: for a few, the locators take wide bands, quick to
        // fill.
        std::vector<char> judged(rings_.size(), 0);
        int64_t votes = 0;
        for (size_t k = 0; k < rings_.size(); ++k) {
            const Entry& hole = rings_[k];
            if (hole.outline || !(hole.loop || narrow(hole.ring))) continue;
            judged[k] = 1;
            votes += voterCount(hole.ring);
        }
        std::vector<RingLocator> locators;
        if (votes > 0)
            for (const PointBuffer* o : outlines) locators.emplace_back(*o, 64 * votes < o->count ? 1.0 : 16.0);
        for (size_t k = 0; k < rings_.size(); ++k) {
            Entry& hole = rings_[k];
            if (hole.outline) continue;
            bool outside = true;
            for (size_t o = 0; o < outlines.size() && outside; ++o)
                outside = outOfBox(hole.ring, boxes[o]) || (judged[k] && mostlyOutside(hole.ring, locators[o]));
            hole.outline = outside;
        }
    }
    // Whether a point of the ring lies beyond the box by more than the
    // tolerance: then the ring lies outside the ring the box bounds.
    static bool outOfBox(const PointBuffer& ring, const Bounds& box) {
        for (int32_t i = 0; i < ring.count; ++i) {
            const Point3D& p = ring[i];
            if (p.x < box.minX - kEps || p.x > box.maxX + kEps || p.y < box.minY - kEps ||
                p.y > box.maxY + kEps)
                return true;
        }
        return false;
    }
    // A ring of no width to speak of: its mean width (twice its area over
    // its length) is within a thousand tolerances, or under a
    // fifty-thousandth of its length. Its turn may be rounding, or its edges
    // may run within the tolerance of the other input's boundary, where the
    // side its start edge tells may be the wrong one.
    static bool narrow(const PointBuffer& ring) {
        double length = 0.0;
        for (int32_t i = 0; i < ring.count; ++i) {
            const Point3D& a = ring[i];
            const Point3D& b = ring[(i + 1) % ring.count];
            length += std::hypot(b.x - a.x, b.y - a.y);
        }
        const double width = 2.0 * std::fabs(ringArea(ring)) / length;
        return !(width > 1e3 * kEps && width > 2e-5 * length);
    }
    // Whether more of the ring's edge midpoints lie outside the other ring
    // than inside it. Not the first midpoint alone: a ring that runs along
    // the other a hair beside it, closer than the tolerance, has midpoints
    // there that rounding may put on either side. Of a long ring, a few
    // midpoints spread along it vote; the count stops once the votes left
    // cannot change the outcome.
    static constexpr int32_t kVoters = 15;
    static int32_t voterStep(const PointBuffer& ring) { return std::max<int32_t>(1, ring.count / kVoters); }
    static int32_t voterCount(const PointBuffer& ring) {
        return (ring.count + voterStep(ring) - 1) / voterStep(ring);
    }
    static bool mostlyOutside(const PointBuffer& ring, const RingLocator& other) {
        const int32_t step = voterStep(ring);
        int32_t left = voterCount(ring);
        int32_t balance = 0;
        for (int32_t i = 0; i < ring.count; i += step) {
            const Point3D& a = ring[i];
            const Point3D& b = ring[(i + 1) % ring.count];
            const PointLocation r = other.classify(Point2D{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0});
            balance += r == PointLocation::kOutside ? 1 : r == PointLocation::kInside ? -1 : 0;
            --left;
            if (balance > left) return true;
            if (balance + left <= 0) return false;
        }
        return balance > 0;
    }

    // Rings that touch at vertices (a hole at its outline or at another
    // hole, a ring at itself) are walked again as the boundary of the region
    // (see regionLoops): a chain of touching holes that closes on itself
    // cuts the region into parts that meet only at those vertices, and each
    // part gets an outline of its own; the counterclockwise loops are
    // outlines, the clockwise ones holes.
    void rewalkAtTouches() {
        std::vector<const PointBuffer*> rings;
        for (Entry& e : rings_) {
            // The region on the left: outlines counterclockwise, holes clockwise.
            if (isCounterClockwise(e.ring) != e.outline) reverseRing(e.ring);
            rings.push_back(&e.ring);
        }
        std::vector<std::vector<Point3D>> loops;
        if (!regionLoops(rings, loops) || loops.empty()) return;
        for (Entry& e : rings_) e.ring.release();
        rings_.clear();
        for (const std::vector<Point3D>& loop : loops) {
            Entry& e = rings_.emplace_back();
            e.ring.init();
            e.ring.reserve(static_cast<int32_t>(loop.size()));
            for (const Point3D& p : loop) e.ring.append(p);
            e.outline = isCounterClockwise(e.ring);
            e.loop = e.meetsEarlier = true;
        }
    }
    int32_t mask_;
    bool firstCcw_, secondCcw_;
    std::vector<Entry> rings_;
    int32_t first_ = -1;         // the first ring traced as an outline and kept whole, -1 for none
    PointBuffer firstTraced_{};  // the first outline as traced, where it was split into loops
};

void makeCounterClockwise(PointBuffer& ring) {
    if (ring.count >= 3 && !isCounterClockwise(ring)) reverseRing(ring);
}

// After an operation: every ring counterclockwise (normalise flag) or each
// polygon in the normal form.
void finishResult(PointArraySet& result, bool normalise) {
    for (int32_t i = 0; i < result.size(); ++i) {
        PointArrayList& p = result.polygon(i);
        if (normalise) {
            for (int32_t r = 0; r < p.size(); ++r) makeCounterClockwise(p.ring(r));
        } else {
            orientPolygon(p);
        }
    }
}

void appendSet(PointArraySet& target, const PointArraySet& source) {
    for (int32_t i = 0; i < source.size(); ++i) *resultPolygon(target, target.size()) = source.polygon(i);
}

}  // namespace

// ---------------------------------------------------------------------------
// Relations and point tests.

PolygonRelation classifyPolygonPair(const PointBuffer& aIn, const PointBuffer& bIn) {
    TempRing a, b;
    cleanRing(aIn, a.ring);
    cleanRing(bIn, b.ring);
    if (a.ring.count == 0 || b.ring.count == 0) return PolygonRelation::kDisjoint;
    const bool aFewer = a.ring.count < b.ring.count;
    const PointBuffer& f = aFewer ? b.ring : a.ring;
    const PointBuffer& s = aFewer ? a.ring : b.ring;
    PolygonGraph g;
    Bounds bounds;
    bounds.add(f);
    bounds.add(s);
    bounds.prepare(g);
    g.addFirstOutline(f, false);
    g.addSecondOutlineForClassification(s, true);
    if (g.aborted()) return PolygonRelation::kCrossing;
    int32_t c = 0;
    for (int32_t v : g.outlineCounters()) c = std::max(c, v);
    if (c / 2 < 2) {
        if (ringVsRing(f, s) == PointLocation::kInside)
            return aFewer ? PolygonRelation::kSecondInside : PolygonRelation::kFirstInside;
        if (ringVsRing(s, f) == PointLocation::kInside)
            return aFewer ? PolygonRelation::kFirstInside : PolygonRelation::kSecondInside;
        return c / 2 != 0 ? PolygonRelation::kTouching : PolygonRelation::kDisjoint;
    }
    g.setEdgeStatusForClassification(f, s);
    if (g.aborted()) return PolygonRelation::kCrossing;
    if (g.firstInsideCount == 0 && g.firstOutsideCount == 0 && g.secondInsideCount == 0 &&
        g.secondOutsideCount == 0)
        return PolygonRelation::kEqual;
    if (g.firstInsideCount + g.secondInsideCount == 0) return PolygonRelation::kTouching;
    if (g.firstInsideCount + g.secondOutsideCount > 0)
        return aFewer ? PolygonRelation::kSecondInsideTouching : PolygonRelation::kFirstInsideTouching;
    return aFewer ? PolygonRelation::kFirstInsideTouching : PolygonRelation::kSecondInsideTouching;
}

// The codes are those of the location, moved up by one.
int pointInRing(const Point3D& p, const PointBuffer& ring) {
    return static_cast<int>(pointInGraphOutline(toPoint2D(p), ring)) + 1;
}

int pointInPolygonWithHoles(const Point3D& p, const PointArrayList& polygon) {
    return static_cast<int>(pointInGraphPolygon(toPoint2D(p), polygon)) + 1;
}

bool isCounterClockwise(const PointBuffer& ring) {
    if (ring.count < 3) return false;
    double sum = 0.0;
    const Point3D* pts = ring.points();
    for (int32_t i = 0; i < ring.count; ++i) {
        const Point3D& a = pts[i];
        const Point3D& b = pts[i + 1 < ring.count ? i + 1 : 0];
        sum += turnTerm(a, b);
    }
    return sum < 0.0;
}

void reverseRing(PointBuffer& ring) {
    const int32_t n = ring.count;
    for (int32_t j = 0; j < n - 1 - j; ++j) std::swap(ring[j], ring[n - 1 - j]);
}

void orientPolygon(PointArrayList& polygon) {
    for (int32_t i = 0; i < polygon.size(); ++i) {
        PointBuffer& r = polygon.ring(i);
        if (r.count < 3) continue;
        const bool ccw = isCounterClockwise(r);
        if ((i == 0 && !ccw) || (i > 0 && ccw)) reverseRing(r);
    }
}

// ---------------------------------------------------------------------------
// Rings.

namespace {

// Builds the graph of two rings: A under outline 0, B under outline 1.
// False when the graph gave up (pathological input).
bool buildRingGraph(PolygonGraph& g, const PointBuffer& a, const PointBuffer& b) {
    Bounds bounds;
    bounds.add(a);
    bounds.add(b);
    bounds.prepare(g);
    g.clearOutlineCounters();
    g.addFirstOutline(a, false);
    g.addSecondOutline(b, true);
    return !g.failed();
}

// The sides of two polygons in their graph (see graphSides); the second
// polygon's rings share one outline index, so its side is known from the
// graph only when it has no holes.
GraphSides polygonSides(PolygonGraph& g, const PointArrayList& a, const PointArrayList& b) {
    GraphSides sides = graphSides(g, a, b);
    if (b.size() > 1) sides.second = PointLocation::kOnBoundary;
    return sides;
}

// Runs the part of an operation for inputs whose boundaries meet at one
// point at most: on their rings as the graph holds them (GraphCopies), with
// the sides the graph gives them.
template <typename Part>
void onCopies(PolygonGraph& g, const PointArrayList& a, const PointArrayList& b, Part&& part) {
    const GraphSides sides = polygonSides(g, a, b);
    const GraphCopies copies(g, a, b);
    part(sides, copies.first, copies.second);
}

// A polygon of the one ring.
PointArrayList listOf(const PointBuffer& ring) {
    PointArrayList p;
    appendRing(p, ring);
    return p;
}

// The sides of two rings in their graph (see graphSides).
GraphSides ringSides(PolygonGraph& g, const PointBuffer& a, const PointBuffer& b) {
    return graphSides(g, listOf(a), listOf(b));
}

}  // namespace

void intersectRings(const PointBuffer& a, const PointBuffer& b, PointArraySet& result) {
    if (a.count < 3 || b.count < 3) return;
    PolygonGraph g;
    if (!buildRingGraph(g, a, b)) return;
    if (g.contactCount() > 1) {
        g.setEdgeStatus(a, b);
        const bool ccwA = isCounterClockwise(a), ccwB = isCounterClockwise(b);
        int32_t i = 0, sv, e, st;
        while (g.findStartEdge(kMaskIntersection, sv, e, st)) {
            TracedRings rings(kMaskIntersection, ccwA, ccwB);
            if (rings.trace(g, sv, e, st, -1)) rings.emit(result, i);
        }
        return;
    }
    const GraphSides sides = ringSides(g, a, b);
    if (sideOr(sides.firstOutline, [&] { return ringVsRing(a, b); }) == PointLocation::kInside) {
        appendRing(*result.at(0), GraphCopies(g, listOf(a), listOf(b)).first.ring(0));
    } else if (sideOr(sides.second, [&] { return ringVsRing(b, a); }) == PointLocation::kInside) {
        appendRing(*result.at(0), GraphCopies(g, listOf(a), listOf(b)).second.ring(0));
    }
}

void subtractRings(const PointBuffer& a, const PointBuffer& b, PointArraySet& result) {
    if (a.count < 3) return;
    if (b.count < 3) {
        appendRing(*result.at(0), a);
        return;
    }
    PolygonGraph g;
    if (!buildRingGraph(g, a, b)) return;
    if (g.contactCount() > 1) {
        g.setEdgeStatus(a, b);
        const bool ccwA = isCounterClockwise(a), ccwB = isCounterClockwise(b);
        int32_t i = 0, sv, e, st;
        while (g.findStartEdge(kMaskDifference, sv, e, st)) {
            TracedRings rings(kMaskDifference, ccwA, ccwB);
            if (rings.trace(g, sv, e, st, st == kEdgeSecondInside ? 1 : -1)) rings.emit(result, i);
        }
        return;
    }
    const GraphSides sides = ringSides(g, a, b);
    if (sideOr(sides.firstOutline, [&] { return ringVsRing(a, b); }) == PointLocation::kInside) return;
    const GraphCopies copies(g, listOf(a), listOf(b));
    PointArrayList* p = result.at(0);
    appendRing(*p, copies.first.ring(0));
    if (sideOr(sides.second, [&] { return ringVsRing(b, a); }) == PointLocation::kInside)
        appendRing(*p, copies.second.ring(0));
}

// ---------------------------------------------------------------------------
// Polygons with holes.

namespace {

// Builds the graph of two polygons with holes: every ring of A with its own
// outline index, all rings of B under one index.
bool buildPolygonGraph(PolygonGraph& g, const PointArrayList& a, const PointArrayList& b) {
    Bounds bounds;
    bounds.add(a);
    bounds.add(b);
    bounds.prepare(g);
    g.clearOutlineCounters();
    for (int32_t i = 0; i < a.size(); ++i) g.addFirstOutline(a.ring(i), true);
    for (int32_t j = 0; j < b.size(); ++j) g.addSecondOutline(b.ring(j), j == 0);
    return !g.failed();
}


}  // namespace

namespace {

// The union of two polygons; with outlinesCcw, both outlines are known to
// turn counterclockwise as isCounterClockwise finds (their inputs were
// checked by the same sum), and their turns are not summed again.
void unionPolygonsCore(const PointArrayList& a, const PointArrayList& b, PointArraySet& result,
                       bool outlinesCcw) {
    if (a.size() == 0 || b.size() == 0) {
        const PointArrayList& only = a.size() == 0 ? b : a;
        if (only.size() > 0) appendAllRings(*result.at(0), only);
        return;
    }
    if (a.size() == 1 && b.size() == 1 && twiceCrossingUnionAllowed()) {
        // Two rings that cross cleanly twice: their union without the graph.
        TempRing ring;
        if (unionOfTwiceCrossingRings(a.ring(0), b.ring(0), ring.ring)) {
            takeRing(*resultPolygon(result, 0), ring.ring);
            return;
        }
    }
    PolygonGraph g;
    if (!buildPolygonGraph(g, a, b)) return;
    if (g.contactCount() > 1) {
        g.setEdgeStatusWithHoles(a, b);
        int32_t sv, e, st;
        TracedRings rings(kMaskUnion, outlinesCcw || isCounterClockwise(a.ring(0)),
                          outlinesCcw || isCounterClockwise(b.ring(0)));
        if (g.findStartEdge(kMaskUnion, sv, e, st)) rings.trace(g, sv, e, st, 1);
        {
            PolygonGraph::InsideSearch search(g, kMaskUnionHolesOfFirst, a.ring(0));
            while (search.next(sv, e, st)) rings.trace(g, sv, e, st, -1);
        }
        {
            PolygonGraph::InsideSearch search(g, kMaskUnionHolesOfSecond, b.ring(0));
            while (search.next(sv, e, st)) rings.trace(g, sv, e, st, -1);
        }
        // Holes formed by both polygons together.
        while (g.findStartEdge(kMaskUnion, sv, e, st)) rings.trace(g, sv, e, st, 1);
        int32_t i = 0;
        rings.emit(result, i);
        return;
    }
    onCopies(g, a, b, [&](const GraphSides& sides, const PointArrayList& a, const PointArrayList& b) {
        if (sideOr(sides.firstOutline, [&] { return ringVsPolygon(a.ring(0), b); }) == PointLocation::kInside) {
            PointArrayList* p = result.at(0);
            appendRing(*p, b.ring(0));
            for (int32_t j = 1; j < b.size(); ++j)
                if (ringVsPolygon(b.ring(j), a) != PointLocation::kInside) appendRing(*p, b.ring(j));
        } else if (sideOr(sides.second, [&] { return ringVsPolygon(b.ring(0), a); }) ==
                   PointLocation::kInside) {
            PointArrayList* p = result.at(0);
            appendRing(*p, a.ring(0));
            for (int32_t j = 1; j < a.size(); ++j)
                if (ringVsPolygon(a.ring(j), b) != PointLocation::kInside) appendRing(*p, a.ring(j));
        } else {
            appendAllRings(*result.at(0), a);
            appendAllRings(*result.at(1), b);
        }
    });
}

}  // namespace

void unionPolygons(const PointArrayList& a, const PointArrayList& b, PointArraySet& result) {
    unionPolygonsCore(a, b, result, false);
}

namespace {

// Without contact, polygon 'inner' lies inside the outline of 'outer' and
// not in one of its holes: their intersection is inner's outline with the
// holes of both that lie in the common part.
void intersectNested(const PointArrayList& inner, const PointArrayList& outer, PointArraySet& result) {
    PointArrayList* p = result.at(0);
    appendRing(*p, inner.ring(0));
    for (int32_t j = 1; j < inner.size(); ++j)
        if (ringVsPolygon(inner.ring(j), outer) == PointLocation::kInside) appendRing(*p, inner.ring(j));
    for (int32_t j = 1; j < outer.size(); ++j)
        if (ringVsPolygon(outer.ring(j), inner) == PointLocation::kInside) appendRing(*p, outer.ring(j));
}

}  // namespace

void intersectPolygonsWithHoles(const PointArrayList& a, const PointArrayList& b, PointArraySet& result) {
    if (a.size() == 0 || b.size() == 0) return;
    PolygonGraph g;
    if (!buildPolygonGraph(g, a, b)) return;
    if (g.contactCount() > 1) {
        g.setEdgeStatusWithHoles(a, b);
        const bool ccwA = isCounterClockwise(a.ring(0)), ccwB = isCounterClockwise(b.ring(0));
        int32_t i = 0, sv, e, st;
        while (g.findStartEdge(kMaskIntersection, sv, e, st)) {
            TracedRings rings(kMaskIntersection, ccwA, ccwB);
            if (!rings.trace(g, sv, e, st, -1)) continue;
            while (!rings.hasOutline() && g.findStartEdge(kMaskIntersection, sv, e, st))
                rings.trace(g, sv, e, st, -1);
            if (rings.hasOutline()) {
                PolygonGraph::InsideSearch search(g, kMaskIntersection, rings.first());
                while (search.next(sv, e, st)) rings.trace(g, sv, e, st, -1);
            }
            rings.emit(result, i);
        }
        return;
    }
    // The holes of the containing polygon that lie in the contained one are
    // holes of the intersection too.
    onCopies(g, a, b, [&](const GraphSides& sides, const PointArrayList& a, const PointArrayList& b) {
        if (sideOr(sides.firstOutline, [&] { return ringVsPolygon(a.ring(0), b); }) == PointLocation::kInside) {
            intersectNested(a, b, result);
        } else if (sideOr(sides.second, [&] { return ringVsPolygon(b.ring(0), a); }) ==
                   PointLocation::kInside) {
            intersectNested(b, a, result);
        }
    });
}

void subtractPolygonsWithHoles(const PointArrayList& a, const PointArrayList& b, PointArraySet& result) {
    if (a.size() == 0) return;
    if (b.size() == 0) {
        appendAllRings(*result.at(0), a);
        return;
    }
    PolygonGraph g;
    if (!buildPolygonGraph(g, a, b)) return;
    if (g.contactCount() > 1) {
        g.setEdgeStatusWithHoles(a, b);
        const bool ccwA = isCounterClockwise(a.ring(0)), ccwB = isCounterClockwise(b.ring(0));
        int32_t i = 0, sv, e, st;
        while (g.findStartEdge(kMaskDifference, sv, e, st)) {
            TracedRings rings(kMaskDifference, ccwA, ccwB);
            auto way = [](int32_t status) { return status == kEdgeSecondInside ? 1 : -1; };
            if (!rings.trace(g, sv, e, st, way(st))) continue;
            while (!rings.hasOutline() && g.findStartEdge(kMaskDifference, sv, e, st))
                rings.trace(g, sv, e, st, way(st));
            if (rings.hasOutline()) {
                PolygonGraph::InsideSearch search(g, kMaskDifference, rings.first());
                while (search.next(sv, e, st)) rings.trace(g, sv, e, st, way(st));
            }
            rings.emit(result, i);
        }
        return;
    }
    onCopies(g, a, b, [&](const GraphSides& sides, const PointArrayList& a, const PointArrayList& b) {
        if (sideOr(sides.firstOutline, [&] { return ringVsPolygon(a.ring(0), b); }) == PointLocation::kInside) {
            // A lies in B's solid part; only B's holes that lie in A leave
            // something of A: each becomes an island, with A's holes inside it.
            int32_t i = 0;
            for (int32_t j = 1; j < b.size(); ++j) {
                if (ringVsPolygon(b.ring(j), a) != PointLocation::kInside) continue;
                PointArrayList* p = resultPolygon(result, i++);
                appendRing(*p, b.ring(j));
                for (int32_t h = 1; h < a.size(); ++h)
                    if (ringVsRing(a.ring(h), b.ring(j)) == PointLocation::kInside) appendRing(*p, a.ring(h));
            }
            return;
        }
        if (sideOr(sides.second, [&] { return ringVsPolygon(b.ring(0), a); }) == PointLocation::kInside) {
            // B lies in A: A with B's outline as a further hole; A's holes that
            // B covers go, those inside a hole of B belong to that island.
            PointArrayList* p = result.at(0);
            appendRing(*p, a.ring(0));
            for (int32_t h = 1; h < a.size(); ++h)
                if (ringVsRing(a.ring(h), b.ring(0)) == PointLocation::kOutside) appendRing(*p, a.ring(h));
            appendRing(*p, b.ring(0));
            int32_t i = 1;
            for (int32_t j = 1; j < b.size(); ++j) {
                PointArrayList* island = resultPolygon(result, i++);
                appendRing(*island, b.ring(j));
                for (int32_t h = 1; h < a.size(); ++h)
                    if (ringVsRing(a.ring(h), b.ring(j)) == PointLocation::kInside)
                        appendRing(*island, a.ring(h));
            }
            return;
        }
        appendAllRings(*result.at(0), a);
    });
}

// ---------------------------------------------------------------------------
// Sets.

void copyPolygonSet(PointArraySet& destination, const PointArraySet& source) { destination = source; }

namespace {

// A result that goes on into another operation: the operations take each
// input's region to lie left of its outline's turn and right of its holes'
// (outline counterclockwise, holes clockwise), while their results keep
// rings as traced or as taken from the inputs, an island outline from a
// hole or a hole from an outline among them.
void orientForNextStep(PointArraySet& set) {
    for (int32_t i = 0; i < set.size(); ++i) orientPolygon(set.polygon(i));
}

}  // namespace

void unionPolygonSetsCore(const PointArraySet& a, const PointArraySet& b, PointArraySet& result,
                          bool outlinesCcw) {
    const int32_t n = a.size(), m = b.size();
    if (n == 0 && m == 0) return;
    if (n == 0 || m == 0) {
        copyPolygonSet(result, n == 0 ? b : a);
        return;
    }
    if (n == 1 && m == 1) {
        unionPolygonsCore(a.polygon(0), b.polygon(0), result, outlinesCcw);
        return;
    }
    std::vector<bool> mergedA(n, false);
    std::vector<PointArrayList> accumulated;
    std::vector<bool> mergedAcc;
    for (int32_t j = 0; j < m; ++j) {
        PointArrayList current = b.polygon(j);
        for (int32_t i = 0; i < n; ++i) {
            if (mergedA[i]) continue;
            PointArraySet u;
            unionPolygons(a.polygon(i), current, u);
            orientForNextStep(u);
            if (u.size() < 2) {
                mergedA[i] = true;
                if (u.size() == 1)
                    current = u.polygon(0);
                else
                    current.reset();
            }
        }
        for (size_t k = 0; k < accumulated.size(); ++k) {
            if (mergedAcc[k]) continue;
            PointArraySet u;
            unionPolygons(accumulated[k], current, u);
            orientForNextStep(u);
            if (u.size() < 2) {
                mergedAcc[k] = true;
                if (u.size() == 1)
                    current = u.polygon(0);
                else
                    current.reset();
            }
        }
        accumulated.push_back(std::move(current));
        mergedAcc.push_back(false);
    }
    int32_t k = result.size();
    for (int32_t i = 0; i < n; ++i)
        if (!mergedA[i]) *resultPolygon(result, k++) = a.polygon(i);
    for (size_t i = 0; i < accumulated.size(); ++i)
        if (!mergedAcc[i] && accumulated[i].size() > 0) *resultPolygon(result, k++) = accumulated[i];
}

void intersectPolygonSetsCore(const PointArraySet& a, const PointArraySet& b, PointArraySet& result) {
    if (a.size() == 0 || b.size() == 0) return;
    if (a.size() == 1 && b.size() == 1) {
        intersectPolygonsWithHoles(a.polygon(0), b.polygon(0), result);
        return;
    }
    for (int32_t j = 0; j < a.size(); ++j) {
        for (int32_t k = 0; k < b.size(); ++k) {
            PointArraySet part;
            intersectPolygonsWithHoles(a.polygon(j), b.polygon(k), part);
            appendSet(result, part);
        }
    }
}

void subtractPolygonSetsCore(const PointArraySet& a, const PointArraySet& b, PointArraySet& result) {
    if (a.size() == 0) return;
    if (b.size() == 0) {
        copyPolygonSet(result, a);
        return;
    }
    if (a.size() == 1 && b.size() == 1) {
        subtractPolygonsWithHoles(a.polygon(0), b.polygon(0), result);
        return;
    }
    PointArraySet working = a;
    for (int32_t k = 0; k < b.size(); ++k) {
        PointArraySet next;
        for (int32_t i = 0; i < working.size(); ++i) {
            PointArraySet part;
            subtractPolygonsWithHoles(working.polygon(i), b.polygon(k), part);
            orientForNextStep(part);
            appendSet(next, part);
        }
        working = next;
    }
    appendSet(result, working);
}

// ---------------------------------------------------------------------------
// Public operations.

namespace {

// The ring cleaned (and turned counter-clockwise when asked): the input
// itself when that would leave it unchanged, else the copy made in `copy`.
const PointBuffer& preparedRing(const PointBuffer& in, PointBuffer& copy, bool normalise) {
    if (ringIsCleanAndTurned(in, normalise, true)) return in;
    cleanRing(in, copy);
    if (normalise) makeCounterClockwise(copy);
    return copy;
}

// The same for a set: every polygon's rings clean and, when asked, its
// outline counter-clockwise and its holes clockwise.
bool setIsPrepared(const PointArraySet& set, bool normalise) {
    for (int32_t i = 0; i < set.size(); ++i) {
        const PointArrayList& p = set.polygon(i);
        if (p.size() == 0) return false;
        for (int32_t r = 0; r < p.size(); ++r) {
            if (!ringIsCleanAndTurned(p.ring(r), normalise, r == 0)) return false;
        }
    }
    return true;
}

// asGiven tells whether the input itself is given back.
const PointArraySet& preparedSet(const PointArraySet& in, PointArraySet& copy, bool normalise,
                                 const PointArraySet& result, bool& asGiven) {
    asGiven = &in != &result && setIsPrepared(in, normalise);
    if (asGiven) return in;
    cleanSet(in, copy);
    if (normalise)
        for (int32_t i = 0; i < copy.size(); ++i) orientPolygon(copy.polygon(i));
    return copy;
}

// Cleans both rings (and turns them counter-clockwise when asked), runs the
// ring operation and finishes its result.
template <typename Core>
void runRingOperation(const PointBuffer& a, const PointBuffer& b, PointArraySet& result, bool normalise,
                      Core core) {
    TempRing ca, cb;
    core(preparedRing(a, ca.ring, normalise), preparedRing(b, cb.ring, normalise), result);
    finishResult(result, normalise);
}

}  // namespace

void intersectPolygons(const PointBuffer& a, const PointBuffer& b, PointArraySet& result, bool normalise) {
    runRingOperation(a, b, result, normalise, intersectRings);
}

void subtractPolygon(const PointBuffer& a, const PointBuffer& b, PointArraySet& result, bool normalise) {
    runRingOperation(a, b, result, normalise, subtractRings);
}

namespace {

// The core is given, beside the prepared sets, whether every outline of
// both is known to turn counterclockwise: when turns were asked for and
// both inputs passed their check as given (a check that sums each outline's
// turn as isCounterClockwise does).
template <typename Core>
void runSetOperation(const PointArraySet& a, const PointArraySet& b, PointArraySet& result, bool normalise,
                     Core core) {
    PointArraySet ca, cb;
    bool aGiven = false, bGiven = false;
    const PointArraySet& pa = preparedSet(a, ca, normalise, result, aGiven);
    const PointArraySet& pb = preparedSet(b, cb, normalise, result, bGiven);
    core(pa, pb, result, normalise && aGiven && bGiven);
    finishResult(result, normalise);
}

// A core that has no use for the outlines' turns.
template <void (*Core)(const PointArraySet&, const PointArraySet&, PointArraySet&)>
void ignoringTurns(const PointArraySet& a, const PointArraySet& b, PointArraySet& result, bool) {
    Core(a, b, result);
}

}  // namespace

void intersectPolygonSets(const PointArraySet& a, const PointArraySet& b, PointArraySet& result,
                          bool normalise) {
    runSetOperation(a, b, result, normalise, ignoringTurns<intersectPolygonSetsCore>);
}

void unionPolygonSets(const PointArraySet& a, const PointArraySet& b, PointArraySet& result, bool normalise) {
    runSetOperation(a, b, result, normalise, unionPolygonSetsCore);
}

void subtractPolygonSets(const PointArraySet& a, const PointArraySet& b, PointArraySet& result,
                         bool normalise) {
    runSetOperation(a, b, result, normalise, ignoringTurns<subtractPolygonSetsCore>);
}
