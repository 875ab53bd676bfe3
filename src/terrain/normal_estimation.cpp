// Vertex normals of the network, estimated from the geometry around each
// vertex. Every incident edge contributes the normal of the plane through the
// edge and its dual edge (the segment between the circumcentres of the two
// triangles beside it, lifted onto those triangles' planes), weighted by the
// dual edge's length, the edge's length and how far the dual edge's midpoint
// lies from the edge's midpoint.
//
// The edge weights are computed where they are used rather than kept in a
// per-edge table: at 10^6 points such a table would cost more memory than
// the network itself. The positions come from the plan positions by slot
// (spatial order) and a copy of the heights in that order; only the vertex
// being estimated is read from the vertex array (input order).
#include <cmath>
#include <vector>

#include "terrain/build_progress.h"
#include "terrain/tin_record.h"

namespace {

constexpr double kTiny = 1e-8;
constexpr double kMissingNormal = 1e101;
constexpr int32_t kPrefetchAhead = 16;  // edge records or slots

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

double length3(const Point3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

struct Contribution {
    Point3D vector;
    double weight;
    bool sameHeight;
};

}  // namespace

// The estimation over one record: the vertex positions by slot, which
// vertices were done, and the contribution list reused for every vertex.
class NormalEstimator {
public:
    explicit NormalEstimator(TinRecord& t) : t_(t) {}

    bool run(double from, double to);

private:
    struct EdgeWeight {
        Point3D dual;
        double weight = -1.0;
    };

    // The weight and plane normal of an edge record as both of its ends use
    // them: each edge is reached from its two vertices, mostly soon one
    // after the other, so a small table indexed by record spares most
    // second evaluations.
    struct EdgeTerms {
        int32_t record = -1;
        double weight = -1.0;
        Point3D normal;
    };
    static constexpr int32_t kRecentEdges = 1 << 14;

    TinRecord& t_;
    double spacing_ = 0.0;
    std::vector<Contribution> contributions_;
    std::vector<EdgeTerms> recent_;

    std::vector<double> height_;  // by slot
    Point3D position(int32_t slot) const {
        const Point2D& p = t_.slotPlan_[slot];
        return Point3D{p.x, p.y, height_[slot]};
    }

    void computeSpacing();
    EdgeWeight edgeWeight(int32_t record) const;
    Point3D edgePlaneNormal(int32_t record, const EdgeWeight& w) const;
    const EdgeTerms& edgeTerms(int32_t record);
    void updateVertexNormal(DirectedEdge e);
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
    const int32_t sp = t_.originSlot(e0), sq = t_.destSlot(e0);
    if (t_.slotVertex_[sp] < 3 || t_.slotVertex_[sq] < 3) return w;
    const Point3D p = position(sp);
    const Point3D q = position(sq);
    const Point3D r = position(t_.destSlot(t_.onext(e0)));
    const Point3D tt = position(t_.destSlot(t_.oprev(e0)));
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
    const double edgeLength = length3(Point3D{q.x - p.x, q.y - p.y, q.z - p.z});
    const double* x = t_.weightExponents;
    w.weight = weightFactor(d, x[1]) * weightFactor(edgeLength, x[2]) * weightFactor(offset, x[3]);
    return w;
}

// The unit normal of the plane spanned by the edge and its dual vector.
Point3D NormalEstimator::edgePlaneNormal(int32_t record, const EdgeWeight& w) const {
    const DirectedEdge e0 = record << 2;
    const Point3D p = position(t_.originSlot(e0));
    const Point3D q = position(t_.destSlot(e0));
    const Point3D a{q.x - p.x, q.y - p.y, q.z - p.z};
    const Point3D& b = w.dual;
    const Point3D n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const double len = length3(n);
    if (!(len > 0.0) || !std::isfinite(len)) return Point3D{0.0, 0.0, 0.0};
    return Point3D{n.x / len, n.y / len, n.z / len};
}

// The weight of the record and, when it counts (weight above -1e-8), the
// normal of its edge plane.
const NormalEstimator::EdgeTerms& NormalEstimator::edgeTerms(int32_t record) {
    EdgeTerms& terms = recent_[static_cast<size_t>(record & (kRecentEdges - 1))];
    if (terms.record == record) return terms;
    const EdgeWeight w = edgeWeight(record);
    terms.record = record;
    terms.weight = w.weight;
    terms.normal = w.weight > -kTiny ? edgePlaneNormal(record, w) : Point3D{};
    return terms;
}

void NormalEstimator::updateVertexNormal(DirectedEdge e) {
    const int32_t vi = t_.origin(e);
    TinVertex& v = t_.vertices.at(vi);
    const int32_t mode = v.flags & TinFlag::NormalModeMask;
    // A vertex leaves in mode 1, so it is done once.
    if (mode == static_cast<int32_t>(NormalMode::Estimated) || mode == static_cast<int32_t>(NormalMode::Fixed))
        return;
    contributions_.clear();
    double minZ = 1e101, maxZ = -1e101, total = 0.0;
    DirectedEdge d = e;
    // The ring around a vertex of a valid network is short; the bound only
    // guards against a damaged one.
    for (int32_t guard = 0; guard < t_.edgeRecordCount() + 4; ++guard) {
        const EdgeTerms& w = edgeTerms(TinRecord::record(d));
        if (w.weight > -kTiny) {
            const Point3D u = position(t_.destSlot(d));
            minZ = std::min(minZ, u.z);
            maxZ = std::max(maxZ, u.z);
            contributions_.push_back(Contribution{w.normal, w.weight, std::fabs(u.z - v.z) < kTiny});
            total += w.weight;
        }
        d = t_.onext(d);
        if (d == e) break;
    }
    Point3D s{0.0, 0.0, 1.0};
    if (!contributions_.empty()) {
        // Weights below a quarter of the mean, and every neighbour at the
        // vertex's own height, count with that quarter only.
        const double threshold = total / (4.0 * static_cast<double>(contributions_.size()));
        s = Point3D{0.0, 0.0, 0.0};
        for (const Contribution& c : contributions_) {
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

bool NormalEstimator::run(double from, double to) {
    const int32_t edgeCount = t_.edgeRecordCount();
    const double share = (to - from) / 3.0;
    computeSpacing();
    contributions_.reserve(20);
    recent_.assign(kRecentEdges, EdgeTerms{});
    // Stage 1: the heights by slot, beside the plan positions by slot that
    // the record keeps: the rings are then read from memory in spatial order.
    {
        ThresholdProgress progress(from, share / 10.0, static_cast<double>(edgeCount), 0.1);
        const auto slots = static_cast<int32_t>(t_.slotVertex_.size());
        height_.assign(static_cast<size_t>(slots), 0.0);
        for (int32_t i = 0; i < edgeCount; ++i) {
            if (!progress.step()) return false;
            // The slots visit the vertex array in no order: ask for it early.
            if (i + kPrefetchAhead < slots && t_.slotVertex_[i + kPrefetchAhead] >= 0)
                __builtin_prefetch(&t_.vertices.at(t_.slotVertex_[i + kPrefetchAhead]));
            if (i < slots && t_.slotVertex_[i] >= 0) height_[i] = t_.vertices.at(t_.slotVertex_[i]).z;
        }
        // A network holds more slots than edge records only when it is
        // damaged; copy the rest all the same.
        for (int32_t i = edgeCount; i < slots; ++i)
            if (t_.slotVertex_[i] >= 0) height_[i] = t_.vertices.at(t_.slotVertex_[i]).z;
    }
    // Stage 2: every vertex of mode 0 or 2 from the first edge that reaches it.
    {
        ThresholdProgress progress(from + share, share / 10.0, static_cast<double>(edgeCount), 0.1);
        for (int32_t j = 0; j < edgeCount; ++j) {
            if (!progress.step()) return false;
            // The vertex array is in input order, not in the order the edges
            // reach it: ask for the vertices of an edge a little ahead early.
            if (j + kPrefetchAhead < edgeCount) {
                const TinEdgeRecord& ahead = t_.edges.at(j + kPrefetchAhead);
                __builtin_prefetch(&t_.vertices.at(t_.slotVertex_[ahead.origin[0]]));
                __builtin_prefetch(&t_.vertices.at(t_.slotVertex_[ahead.origin[1]]));
            }
            if (j == t_.spareEdge) continue;
            updateVertexNormal(j << 2);
            updateVertexNormal((j << 2) | 2);
        }
    }
    // Stage 3: the profiles.
    if (!reportProgress(from + 2.0 * share)) return false;
    t_.refreshEdgeProfiles();
    // A cancel seen by the last report counts too: the key it took out of
    // the queue would be lost otherwise.
    return reportProgress(to);
}

bool TinRecord::estimateNormals(double from, double to) {
    NormalEstimator estimator(*this);
    if (estimator.run(from, to)) return true;
    reportProgress(to);
    return false;
}
