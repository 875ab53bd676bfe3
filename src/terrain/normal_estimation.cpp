// Vertex normals of the network, estimated from the geometry around each
// vertex. Every incident edge contributes the normal of the plane through the
// edge and its dual edge (the segment between the circumcentres of the two
// triangles beside it, lifted onto those triangles' planes), weighted by the
// dual edge's length, the edge's length and how far the dual edge's midpoint
// lies from the edge's midpoint.
//
// The edge weights are computed where they are used, from the vertices,
// rather than kept in a per-edge table: at 10^6 points such a table would
// cost more memory than the network itself. Each thread keeps the terms of
// the edges it met last, so that most edges, met from both ends within a
// short time, are weighed once.
//
// A vertex's normal depends only on the network around it: each vertex is
// estimated by walking its edge ring from the neighbour first in plan order,
// and an edge's term does not depend on which way its record runs, so the
// same points give the same normals however the network numbers them.
// The pass over every edge record shares its records out to the machine's
// threads: each vertex is estimated by the thread holding its lowest edge
// record, the only one that reads or writes it, so the normals are those of
// the serial pass. When few vertices wait for a normal (the points a local
// rebuild inserts late), they are found directly, without that pass.
#include "terrain/normal_estimation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "terrain/build_progress.h"
#include "terrain/tin_record.h"

namespace {

constexpr double kTiny = 1e-8;
// Edge records below which the pass over every record stays on one thread.
constexpr int32_t kParallelRecords = 65536;
constexpr double kMissingNormal = 1e101;

struct Plan {
    double x, y;
};

// Centre of the circle through the three plan points; false for collinear
// corners, whose circle is undefined.
bool circumcentre(const Point3D& p, const Point3D& q, const Point3D& r, Plan& centre) {
    const double ax = q.x - p.x, ay = q.y - p.y;
    const double bx = p.x - r.x, by = p.y - r.y;
    const double denominator = ax * by - ay * bx;
    if (denominator == 0.0) return false;
    const double k = ((r.x - q.x) * bx + (r.y - q.y) * by) / denominator;
    centre = Plan{p.x + (ax - ay * k) / 2.0, p.y + (ay + ax * k) / 2.0};
    return std::isfinite(centre.x) && std::isfinite(centre.y);
}

// The z at (x, y) of the plane through the three points; NaN when they are
// collinear in plan.
double planeHeightAt(const Point3D& p, const Point3D& q, const Point3D& r, double x, double y) {
    const double denominator = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    if (denominator == 0.0) return std::nan("");
    return p.z - (((q.y - p.y) * (r.z - p.z) - (q.z - p.z) * (r.y - p.y)) * (x - p.x) +
                  ((q.z - p.z) * (r.x - p.x) - (q.x - p.x) * (r.z - p.z)) * (y - p.y)) /
                     denominator;
}

// v to the power x for |v| above 1e-8; otherwise 1e101 for a negative power
// and 0 for any other.
double weightFactor(double v, double x) {
    if (std::fabs(v) > kTiny) return std::pow(v, x);
    return x < 0.0 ? 1e101 : 0.0;
}

}  // namespace

// The three factors of an edge weight with the usual exponents 1/2 and -3/2
// taken by square roots (exact for 1/2, within a few units in the last place
// for -3/2) rather than by pow, which costs several times as much; the
// third exponent, -1/3 as a double, keeps pow: the cube root is no cheaper
// and misses it by more.
double edgeWeightProduct(const double exponents[6], double dual, double edge, double offset) {
    const double* x = exponents;
    if (x[1] == 0.5 && x[2] == -1.5 && dual > kTiny && edge > kTiny)
        return std::sqrt(dual) * (1.0 / (edge * std::sqrt(edge))) * weightFactor(offset, x[3]);
    return weightFactor(dual, x[1]) * weightFactor(edge, x[2]) * weightFactor(offset, x[3]);
}

namespace {

double length3(const Point3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

struct Contribution {
    Point3D vector;
    double weight;
    bool sameHeight;
};

// What an edge record adds to the normals at its two ends: its weight (-1:
// nothing) and the unit normal of the plane through it and its dual edge.
struct EdgeTerm {
    int32_t record = -1;
    double weight = -1.0;
    Point3D normal;
};

// The working memory of one thread. Most edges are met twice, once from
// each end, and mostly soon after one another: the records of a network
// built by a bulk insertion follow its spatial order. The terms of recent
// records are kept in a small direct-mapped table (empty: none kept).
struct Scratch {
    static constexpr size_t kRecentTerms = 4096;
    std::vector<Contribution> contributions;
    std::vector<EdgeTerm> recent;

    explicit Scratch(bool keepTerms) {
        contributions.reserve(20);
        if (keepTerms) recent.resize(kRecentTerms);
    }
};

}  // namespace

// The estimation over one record, through the record's navigation and its
// vertices only.
class NormalEstimator {
public:
    explicit NormalEstimator(TinRecord& t) : t_(t) {}

    bool run(double from, double to, NormalPass pass);
    void runOn(const std::vector<DirectedEdge>& edges);

private:
    struct EdgeWeight {
        Point3D dual;
        Point3D edge;  // destination minus origin of the record's entry 0
        double weight = -1.0;
    };

    TinRecord& t_;
    double spacing_ = 0.0;

    bool waitsForNormal(const TinVertex& v) const {
        const int32_t mode = v.flags & TinFlag::NormalModeMask;
        return mode == static_cast<int32_t>(NormalMode::Free) ||
               mode == static_cast<int32_t>(NormalMode::DirectionGiven);
    }
    Point3D positionOf(int32_t vertex) const {
        const TinVertex& v = t_.vertex(vertex);
        return Point3D{v.x, v.y, v.z};
    }
    // The records the threads take at a time.
    static constexpr int32_t kRecordChunk = 4096;
    bool fewWaiting() const;
    std::vector<int32_t> pendingVertices() const;
    DirectedEdge lowestEdgeFrom(int32_t vertex) const;
    bool isLowestOfRing(DirectedEdge e) const;
    bool runEverywhere(double from, double share);
    bool runPending(const std::vector<int32_t>& pending, double from, double share);
    void computeSpacing();
    EdgeWeight edgeWeight(int32_t record) const;
    static Point3D edgePlaneNormal(const EdgeWeight& w);
    EdgeTerm termOf(int32_t record) const;
    const EdgeTerm& recentTermOf(int32_t record, Scratch& scratch) const;
    DirectedEdge firstInPlanOrder(DirectedEdge e) const;
    void estimateAt(DirectedEdge e, Scratch& scratch);
};

void NormalEstimator::computeSpacing() {
    const double area = (t_.maxX - t_.minX) * (t_.maxY - t_.minY);
    const double s = std::sqrt(area / (3.0 * t_.vertexCount()));
    spacing_ = std::isfinite(s) ? s : 0.0;
}

// The dual vector of the record and its weight; weight -1 for the frame's
// edges, edges touching a frame vertex, a dual edge shorter than 1e-8 and
// triangles too degenerate to have a circumcentre.
NormalEstimator::EdgeWeight NormalEstimator::edgeWeight(int32_t record) const {
    EdgeWeight w;
    if (record < 3 || record == t_.spareEdge) return w;
    const DirectedEdge e0 = record << 2;
    const int32_t vp = t_.origin(e0), vq = t_.dest(e0);
    if (vp < 3 || vq < 3) return w;
    const Point3D p = positionOf(vp);
    const Point3D q = positionOf(vq);
    const Point3D r = positionOf(t_.dest(t_.onext(e0)));
    const Point3D tt = positionOf(t_.dest(t_.oprev(e0)));
    Plan c1, c2;
    if (!circumcentre(p, q, r, c1) || !circumcentre(q, p, tt, c2)) return w;
    const double z1 = planeHeightAt(p, q, r, c1.x, c1.y);
    const double z2 = planeHeightAt(q, p, tt, c2.x, c2.y);
    w.dual = Point3D{c1.x - c2.x, c1.y - c2.y, z1 - z2};
    const double b = length3(w.dual);
    if (!std::isfinite(b) || b < kTiny) return w;
    const double ox = (p.x + q.x) / 2.0 - (c1.x + c2.x) / 2.0;
    const double oy = (p.y + q.y) / 2.0 - (c1.y + c2.y) / 2.0;
    const double offset = std::min(std::sqrt(ox * ox + oy * oy), spacing_);
    const double d = std::min(b, spacing_);
    w.edge = Point3D{q.x - p.x, q.y - p.y, q.z - p.z};
    w.weight = edgeWeightProduct(t_.weightExponents, d, length3(w.edge), offset);
    // An edge of the hull has a frame vertex across it, far out and at no
    // height of the ground: its side of the dual edge would tilt the normal.
    // The edge takes the plane of its one real triangle instead (the weight
    // stays that of the dual edge), so that points on a plane give that
    // plane's normal at the hull too. Either way the dual runs from the
    // triangle's corner off the edge to the edge's end on the other side
    // of it, so that the record turned the other way round gives the same
    // normal bit for bit.
    if (t_.dest(t_.oprev(e0)) < 3)
        w.dual = Point3D{r.x - p.x, r.y - p.y, r.z - p.z};
    else if (t_.dest(t_.onext(e0)) < 3)
        w.dual = Point3D{q.x - tt.x, q.y - tt.y, q.z - tt.z};
    return w;
}

// The unit normal of the plane spanned by the edge and its dual vector.
Point3D NormalEstimator::edgePlaneNormal(const EdgeWeight& w) {
    const Point3D& a = w.edge;
    const Point3D& b = w.dual;
    const Point3D n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const double len = length3(n);
    if (!(len > 0.0) || !std::isfinite(len)) return Point3D{0.0, 0.0, 0.0};
    return Point3D{n.x / len, n.y / len, n.z / len};
}

// Estimates the normal of origin(e), walking its ring from e, when it waits
// for one.
EdgeTerm NormalEstimator::termOf(int32_t record) const {
    const EdgeWeight w = edgeWeight(record);
    EdgeTerm term;
    term.record = record;
    if (w.weight > -kTiny) {
        term.weight = w.weight;
        term.normal = edgePlaneNormal(w);
    }
    return term;
}

const EdgeTerm& NormalEstimator::recentTermOf(int32_t record, Scratch& scratch) const {
    EdgeTerm& kept = scratch.recent[static_cast<size_t>(record) & (Scratch::kRecentTerms - 1)];
    if (kept.record != record) kept = termOf(record);
    return kept;
}

// The edge of e's ring whose destination comes first in plan order (by x,
// then y): the sums start there, so that they are added in the same order
// whatever the numbering of the network's edges (a network built again from
// the same points numbers them differently).
DirectedEdge NormalEstimator::firstInPlanOrder(DirectedEdge e) const {
    DirectedEdge first = e;
    TinVertex best = t_.vertex(t_.dest(e));
    DirectedEdge d = t_.onext(e);
    for (int32_t guard = 0; d != e && guard < t_.edgeRecordCount() + 4; ++guard) {
        const TinVertex& u = t_.vertex(t_.dest(d));
        if (u.x < best.x || (u.x == best.x && u.y < best.y)) {
            first = d;
            best = u;
        }
        d = t_.onext(d);
    }
    return first;
}

void NormalEstimator::estimateAt(DirectedEdge e, Scratch& scratch) {
    std::vector<Contribution>& contributions = scratch.contributions;
    const int32_t vi = t_.origin(e);
    TinVertex& v = t_.vertices.at(vi);
    const int32_t mode = v.flags & TinFlag::NormalModeMask;
    if (!waitsForNormal(v)) return;
    contributions.clear();
    double minZ = 1e101, maxZ = -1e101, total = 0.0;
    const DirectedEdge start = firstInPlanOrder(e);
    DirectedEdge d = start;
    // The ring around a vertex of a valid network is short; the bound only
    // guards against a damaged one.
    for (int32_t guard = 0; guard < t_.edgeRecordCount() + 4; ++guard) {
        const int32_t rec = TinRecord::record(d);
        EdgeTerm computed;
        const EdgeTerm& w = scratch.recent.empty() ? (computed = termOf(rec)) : recentTermOf(rec, scratch);
        if (w.weight > -kTiny) {
            const double uz = positionOf(t_.dest(d)).z;
            minZ = std::min(minZ, uz);
            maxZ = std::max(maxZ, uz);
            contributions.push_back(Contribution{w.normal, w.weight, std::fabs(uz - v.z) < kTiny});
            total += w.weight;
        }
        d = t_.onext(d);
        if (d == start) break;
    }
    Point3D s{0.0, 0.0, 1.0};
    if (!contributions.empty()) {
        // Weights below a quarter of the mean, and every neighbour at the
        // vertex's own height, count with that quarter only.
        const double threshold = total / (4.0 * static_cast<double>(contributions.size()));
        s = Point3D{0.0, 0.0, 0.0};
        for (const Contribution& c : contributions) {
            const double w = (!c.sameHeight && c.weight >= threshold) ? c.weight : threshold;
            s.x += w * c.vector.x;
            s.y += w * c.vector.y;
            s.z += w * c.vector.z;
        }
    }
    double len = length3(s);
    // A sum of length 0 (or an overflow) says nothing: the level normal.
    Point3D n = (len > 0.0 && std::isfinite(len)) ? Point3D{s.x / len, s.y / len, s.z / len}
                                                  : Point3D{0.0, 0.0, 1.0};
    if (mode == static_cast<int32_t>(NormalMode::DirectionGiven)) {
        const double dl = std::hypot(v.vector.x, v.vector.y);
        if (std::fabs(maxZ - minZ) >= kTiny && dl > 0.0 && std::isfinite(dl)) {
            // Take out the part of the normal along the contour direction.
            const double dx = v.vector.x / dl, dy = v.vector.y / dl;
            const double dot = dx * n.x + dy * n.y;
            n.x -= dot * dx;
            n.y -= dot * dy;
            len = length3(n);
            n = len > 0.0 ? Point3D{n.x / len, n.y / len, n.z / len} : Point3D{0.0, 0.0, 1.0};
        } else if (std::fabs(maxZ - minZ) < kTiny) {
            n = Point3D{kMissingNormal, kMissingNormal, kMissingNormal};
        }
    }
    v.vector = n;
    v.flags = (v.flags & ~static_cast<int32_t>(NormalMode::DirectionGiven)) |
              static_cast<int32_t>(NormalMode::Estimated);
}

// Whether few enough vertices wait for a normal that finding each one
// directly is cheaper than the pass over every edge record. Counting stops
// as soon as the answer is no.
bool NormalEstimator::fewWaiting() const {
    const int64_t limit = t_.vertexCount() / kPendingShare;
    int64_t waiting = 0;
    for (int32_t i = 3; i < t_.vertexCount(); ++i)
        if (waitsForNormal(t_.vertices.at(i)) && ++waiting > limit) return false;
    return true;
}

// The vertices that wait for a normal, in index order.
std::vector<int32_t> NormalEstimator::pendingVertices() const {
    std::vector<int32_t> pending;
    for (int32_t i = 3; i < t_.vertexCount(); ++i)
        if (waitsForNormal(t_.vertices.at(i))) pending.push_back(i);
    return pending;
}

// The edge out of the vertex whose record is the lowest: the one the pass
// over every edge record reaches the vertex by. kNoEdge when the vertex is
// not in the network.
DirectedEdge NormalEstimator::lowestEdgeFrom(int32_t vertex) const {
    const TinVertex& v = t_.vertices.at(vertex);
    const DirectedEdge face = t_.locate(Point2D{v.x, v.y});
    if (face == kNoEdge) return kNoEdge;
    DirectedEdge e = kNoEdge;
    for (DirectedEdge side = face, k = 0; k < 3; ++k, side = t_.lnext(side))
        if (t_.origin(side) == vertex) e = side;
    if (e == kNoEdge) return kNoEdge;
    DirectedEdge lowest = e;
    DirectedEdge d = e;
    for (int32_t guard = 0; guard < t_.edgeRecordCount() + 4; ++guard) {
        if (TinRecord::record(d) < TinRecord::record(lowest)) lowest = d;
        d = t_.onext(d);
        if (d == e) break;
    }
    return lowest;
}

namespace {

// Runs work(a, b, state) over the ranges [a, b) of first .. end - 1, chunk
// by chunk, on the number of threads (this one included), each thread with
// a state of its own made by makeState(). Between its chunks this thread
// calls poll(n) with the number n of items done so far by all threads, and
// once more with all of them at the end; when a poll answers false the
// threads stop after their current chunks and so does this, with false.
template <typename MakeState, typename Work, typename Poll>
bool forEachChunk(int32_t first, int32_t end, int32_t chunk, unsigned threads, const MakeState& makeState,
                  const Work& work, Poll&& poll) {
    const int32_t total = std::max(0, end - first);
    std::atomic<int32_t> next{first};
    std::atomic<int32_t> done{0};
    std::atomic<bool> stop{false};
    auto take = [&](bool polling) {
        auto state = makeState();
        while (!stop.load(std::memory_order_relaxed)) {
            const int32_t a = next.fetch_add(chunk);
            if (a >= end) return;
            const int32_t b = std::min(end, a + chunk);
            work(a, b, state);
            const int32_t n = done.fetch_add(b - a) + (b - a);
            if (polling && !poll(n)) stop = true;
        }
    };
    std::vector<std::thread> pool;
    if (threads > 1 && total > chunk) {
        pool.reserve(threads - 1);
        for (unsigned i = 1; i < threads; ++i) pool.emplace_back(take, false);
    }
    take(true);
    for (std::thread& th : pool) th.join();
    return !stop && poll(total);
}

// The polls of a pass over n items: one step of the progress for every item
// done, the bar reported as the steps pass its thresholds.
class StepPoll {
public:
    explicit StepPoll(ThresholdProgress& progress) : progress_(progress) {}
    bool operator()(int32_t done) {
        for (; stepped_ < done; ++stepped_)
            if (!progress_.step()) return false;
        return true;
    }

private:
    ThresholdProgress& progress_;
    int32_t stepped_ = 0;
};

}  // namespace

// Whether e is the directed edge out of its origin whose record is the
// lowest of the origin's ring: the edge by which the serial pass reaches the
// vertex first.
bool NormalEstimator::isLowestOfRing(DirectedEdge e) const {
    const int32_t record = TinRecord::record(e);
    DirectedEdge d = t_.onext(e);
    for (int32_t guard = 0; d != e && guard < t_.edgeRecordCount() + 4; ++guard) {
        if (TinRecord::record(d) < record) return false;
        d = t_.onext(d);
    }
    return true;
}

// Every vertex of mode 0 or 2 from the first edge that reaches it.
bool NormalEstimator::runEverywhere(double from, double share) {
    const int32_t edgeCount = t_.edgeRecordCount();
    const unsigned threads = edgeCount < kParallelRecords ? 1u
                                                          : std::max(1u, std::thread::hardware_concurrency());
    ThresholdProgress progress(from, share / 5.0, static_cast<double>(edgeCount), 0.1);
    StepPoll poll(progress);
    return forEachChunk(
        0, edgeCount, kRecordChunk, threads, [] { return Scratch(true); },
        [&](int32_t a, int32_t b, Scratch& scratch) {
            for (int32_t j = a; j < b; ++j) {
                if (j == t_.spareEdge) continue;
                for (const DirectedEdge e : {j << 2, (j << 2) | 2})
                    if (isLowestOfRing(e)) estimateAt(e, scratch);
            }
        },
        poll);
}

bool NormalEstimator::runPending(const std::vector<int32_t>& pending, double from, double share) {
    if (!reportProgress(from)) return false;
    const auto n = static_cast<double>(pending.size());
    ThresholdProgress progress(from + share, share / 10.0, n, 0.1);
    Scratch scratch(false);
    for (int32_t vertex : pending) {
        if (!progress.step()) return false;
        const DirectedEdge e = lowestEdgeFrom(vertex);
        if (e != kNoEdge) estimateAt(e, scratch);
    }
    return true;
}

bool NormalEstimator::run(double from, double to, NormalPass pass) {
    const double share = (to - from) / 3.0;
    computeSpacing();
    if (pass == NormalPass::Auto) pass = fewWaiting() ? NormalPass::Pending : NormalPass::Everywhere;
    if (!(pass == NormalPass::Everywhere ? runEverywhere(from, share)
                                         : runPending(pendingVertices(), from, share)))
        return false;
    // The last third: the profiles.
    if (!reportProgress(from + 2.0 * share)) return false;
    t_.refreshEdgeProfiles();
    // A cancel seen by the last report counts too: the key it took out of
    // the queue would be lost otherwise.
    return reportProgress(to);
}

// A vertex's normal does not depend on the edge out of it that it is
// reached by (estimateAt walks its ring from the neighbour first in plan
// order), nor on the order in which the vertices are done.
void NormalEstimator::runOn(const std::vector<DirectedEdge>& edges) {
    computeSpacing();
    Scratch scratch(false);
    for (const DirectedEdge e : edges) estimateAt(e, scratch);
    t_.refreshEdgeProfiles();
}

void estimateNormalsAt(TinRecord& t, const std::vector<DirectedEdge>& edges) {
    NormalEstimator(t).runOn(edges);
}

bool estimateNormals(TinRecord& t, double from, double to, NormalPass pass) {
    NormalEstimator estimator(t);
    if (estimator.run(from, to, pass)) return true;
    reportProgress(to);
    return false;
}

bool TinRecord::estimateNormals(double from, double to) {
    return ::estimateNormals(*this, from, to, NormalPass::Auto);
}
