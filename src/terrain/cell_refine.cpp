#include "terrain/cell_refine.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "terrain/boundary_grid.h"
#include "terrain/cell_ground.h"
#include "terrain/outline_faces.h"
#include "terrain/outline_front.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kTerrainBody = 1;
constexpr int kSurfaceFace = 1;
constexpr int kBoundaryKind = 3;

using EdgeKey = std::pair<Site3DHandle, Site3DHandle>;
EdgeKey keyOf(Site3DHandle a, Site3DHandle b) { return a < b ? EdgeKey{a, b} : EdgeKey{b, a}; }
struct EdgeKeyHash {
    std::size_t operator()(const EdgeKey& k) const {
        const auto a = static_cast<std::uint32_t>(k.first), b = static_cast<std::uint32_t>(k.second);
        return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(a) << 32) | b);
    }
};
template <typename Value>
using EdgeMap = std::unordered_map<EdgeKey, Value, EdgeKeyHash>;
using EdgeSet = std::unordered_set<EdgeKey, EdgeKeyHash>;

struct Triangle {
    std::array<Site3DHandle, 3> v{};
};

// The triangles of one piece over the model's vertices, cut pass by pass.
// Every vertex is taken by its plan position (the first handle met there),
// so that edges are found by their two ends.
class PieceTriangles {
public:
    explicit PieceTriangles(int group) : group_(group) {}

    Site3DHandle canonical(Site3DHandle v);
    // An edge of the piece: found again by its ends; `fixed` edges (the
    // loop's and the holes') are never cut.
    void takeEdge(Site3DHandle e, bool fixed);
    void add(Site3DHandle a, Site3DHandle b, Site3DHandle c) { triangles_.push_back({{a, b, c}}); }
    bool fromFront(const FrontTriangle& t);

    // One pass: every edge whose ends `differ` is cut where `point` says
    // (nothing when it answers false), once for the two triangles on it;
    // each triangle is then split at the cuts of its edges.
    template <typename Label, typename Differ, typename Point>
    bool cut(Label label, Differ differ, Point point);
    // A vertex at p: the triangle that holds it is split in three, or the
    // two on the edge it lies on in two each.  Nothing when p lies at a
    // corner, on a fixed edge or outside every triangle.
    void insert(const Point3D& p);
    // Whether the triangles cover the piece once: each fixed edge in one
    // triangle, every other edge in two, and no two edges between the same
    // two places.
    bool closed() const;
    // The faces of the triangles; false when the model is full.
    bool emit();

private:
    Site3DHandle cutVertex(const Point3D& at);
    Site3DHandle edgeBetween(Site3DHandle a, Site3DHandle b);

    int group_;
    std::vector<Triangle> triangles_;
    std::unordered_map<Site3DHandle, Site3DHandle> canonical_;
    std::vector<Site3DHandle> places_;
    EdgeMap<Site3DHandle> edges_;
    EdgeSet fixed_;
    bool twoEdgesAtOnePlace_ = false;
};

Site3DHandle PieceTriangles::canonical(Site3DHandle v) {
    const auto known = canonical_.find(v);
    if (known != canonical_.end()) return known->second;
    const Point3D p = get3DVertexPoint(v);
    Site3DHandle c = v;
    for (Site3DHandle w : places_)
        if (samePlanPoint(get3DVertexPoint(w), p)) {
            c = w;
            break;
        }
    if (c == v) places_.push_back(v);
    canonical_[v] = c;
    return c;
}

void PieceTriangles::takeEdge(Site3DHandle e, bool fixed) {
    const EdgeKey k = keyOf(canonical(get3DEdgeStart(e)), canonical(get3DEdgeEnd(e)));
    const auto [at, added] = edges_.try_emplace(k, e);
    if (!added && at->second != e) twoEdgesAtOnePlace_ = true;
    if (fixed) fixed_.insert(k);
}

bool PieceTriangles::fromFront(const FrontTriangle& t) {
    for (Site3DHandle e : {t.o, t.w, t.s}) takeEdge(e, false);
    const Site3DHandle a = canonical(get3DEdgeStart(t.o)), b = canonical(get3DEdgeEnd(t.o));
    Site3DHandle c = canonical(get3DEdgeStart(t.w));
    if (c == a || c == b) c = canonical(get3DEdgeEnd(t.w));
    if (c == a || c == b) return false;
    add(a, b, c);
    return true;
}

// A new vertex inside an edge: the triangles on both sides take it.  A
// place closer than the outline front tells points apart is taken instead
// (a foot's corner and its edge's entry found from two sides).
Site3DHandle PieceTriangles::cutVertex(const Point3D& at) {
    for (Site3DHandle w : places_) {
        const Point3D p = get3DVertexPoint(w);
        if (std::hypot(p.x - at.x, p.y - at.y) < kFrontSideTolerance) return w;
    }
    const Site3DHandle m = add3DVertex(at.x, at.y, at.z);
    if (m == 0) return 0;
    places_.push_back(m);
    canonical_[m] = m;
    return m;
}

template <typename Label, typename Differ, typename Point>
bool PieceTriangles::cut(Label label, Differ differ, Point point) {
    std::unordered_map<Site3DHandle, int> labels;
    const auto labelOf = [&](Site3DHandle v) {
        const auto it = labels.find(v);
        if (it != labels.end()) return it->second;
        return labels[v] = label(get3DVertexPoint(v));
    };
    // The vertex each cut edge was cut at (0: not cut).
    EdgeMap<Site3DHandle> cuts;
    const auto cutOf = [&](Site3DHandle a, Site3DHandle b) -> Site3DHandle {
        const EdgeKey k = keyOf(a, b);
        const auto it = cuts.find(k);
        if (it != cuts.end()) return it->second;
        Site3DHandle m = 0;
        Point3D at{};
        const int la = labelOf(k.first), lb = labelOf(k.second);
        if (differ(la, lb) && fixed_.count(k) == 0 &&
            point(get3DVertexPoint(k.first), la, get3DVertexPoint(k.second), lb, at))
            m = cutVertex(at);
        // A cut at an end of the edge is none.
        if (m == k.first || m == k.second) m = 0;
        return cuts[k] = m;
    };
    std::vector<Triangle> next;
    next.reserve(triangles_.size() * 2);
    for (const Triangle& t : triangles_) {
        std::array<Site3DHandle, 3> m{};
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            m[static_cast<std::size_t>(k)] = cutOf(t.v[static_cast<std::size_t>(k)], t.v[(k + 1) % 3]);
            if (m[static_cast<std::size_t>(k)] != 0) ++count;
        }
        if (count == 0) {
            next.push_back(t);
            continue;
        }
        if (count == 1) {
            // Edge k from u to w cut at c, o across.
            int k = 0;
            while (m[static_cast<std::size_t>(k)] == 0) ++k;
            const Site3DHandle u = t.v[static_cast<std::size_t>(k)], w = t.v[(k + 1) % 3], o = t.v[(k + 2) % 3];
            const Site3DHandle c = m[static_cast<std::size_t>(k)];
            next.push_back({{u, c, o}});
            next.push_back({{c, w, o}});
            continue;
        }
        // Two cut edges meet at s: the corner triangle at s and the rest
        // (a convex quadrilateral) in two.  Two labels cut at most two
        // edges of a triangle.
        if (count == 3) return false;
        int free = 0;
        while (m[static_cast<std::size_t>(free)] != 0) ++free;
        // Edge `free` runs from a to b; s is the third corner.
        const Site3DHandle a = t.v[static_cast<std::size_t>(free)], b = t.v[(free + 1) % 3];
        const Site3DHandle s = t.v[(free + 2) % 3];
        const Site3DHandle onBS = m[(free + 1) % 3], onSA = m[(free + 2) % 3];
        next.push_back({{s, onSA, onBS}});
        next.push_back({{onSA, a, b}});
        next.push_back({{onSA, b, onBS}});
    }
    triangles_.swap(next);
    return true;
}

void PieceTriangles::insert(const Point3D& p) {
    const auto orient = [](const Point3D& a, const Point3D& b, const Point3D& c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    for (std::size_t i = 0; i < triangles_.size(); ++i) {
        const Triangle t = triangles_[i];
        std::array<Point3D, 3> c{};
        for (std::size_t k = 0; k < 3; ++k) {
            c[k] = get3DVertexPoint(t.v[k]);
            if (samePlanPoint(c[k], p)) return;
        }
        const double whole = orient(c[0], c[1], c[2]);
        if (whole == 0.0) continue;
        const double sign = whole > 0.0 ? 1.0 : -1.0, eps = 1e-9 * std::fabs(whole);
        // o[k]: against the edge across from corner k.
        const std::array<double, 3> o = {sign * orient(c[1], c[2], p), sign * orient(c[2], c[0], p),
                                         sign * orient(c[0], c[1], p)};
        if (o[0] < -eps || o[1] < -eps || o[2] < -eps) continue;
        int onEdge = -1;
        for (int k = 0; k < 3; ++k)
            if (o[static_cast<std::size_t>(k)] <= eps) onEdge = k;
        if (onEdge < 0) {
            const Site3DHandle m = cutVertex(Point3D{p.x, p.y, cellDesignedAt(p.x, p.y)});
            if (m == 0) return;
            triangles_[i] = {{t.v[0], t.v[1], m}};
            triangles_.push_back({{t.v[1], t.v[2], m}});
            triangles_.push_back({{t.v[2], t.v[0], m}});
            return;
        }
        // On the edge from u to w across from corner k: both triangles on
        // it are split.
        const Site3DHandle u = t.v[static_cast<std::size_t>(onEdge + 1) % 3];
        const Site3DHandle w = t.v[static_cast<std::size_t>(onEdge + 2) % 3];
        if (fixed_.count(keyOf(u, w))) return;
        const Site3DHandle m = cutVertex(Point3D{p.x, p.y, cellDesignedAt(p.x, p.y)});
        if (m == 0) return;
        const std::size_t count = triangles_.size();
        for (std::size_t j = 0; j < count; ++j) {
            const Triangle s = triangles_[j];
            for (int k = 0; k < 3; ++k) {
                const Site3DHandle a = s.v[static_cast<std::size_t>(k)], b = s.v[(k + 1) % 3];
                if (keyOf(a, b) != keyOf(u, w)) continue;
                const Site3DHandle o2 = s.v[(k + 2) % 3];
                triangles_[j] = {{a, m, o2}};
                triangles_.push_back({{m, b, o2}});
                break;
            }
        }
        return;
    }
}

Site3DHandle PieceTriangles::edgeBetween(Site3DHandle a, Site3DHandle b) {
    const EdgeKey k = keyOf(a, b);
    const auto it = edges_.find(k);
    if (it != edges_.end()) return it->second;
    const Site3DHandle e = add3DEdge(a, b);
    if (e == 0) return 0;
    hide3DEdge(e);
    edges_[k] = e;
    return e;
}

bool PieceTriangles::closed() const {
    if (twoEdgesAtOnePlace_) return false;
    EdgeMap<int> uses;
    for (const Triangle& t : triangles_) {
        if (t.v[0] == t.v[1] || t.v[1] == t.v[2] || t.v[2] == t.v[0]) return false;
        for (int k = 0; k < 3; ++k) ++uses[keyOf(t.v[static_cast<std::size_t>(k)], t.v[(k + 1) % 3])];
    }
    for (const EdgeKey& k : fixed_)
        if (uses.count(k) == 0) return false;
    for (const auto& [key, n] : uses)
        if (n != (fixed_.count(key) ? 1 : 2)) return false;
    return true;
}

bool PieceTriangles::emit() {
    IntList scratch = modelFaceScratch();
    for (const Triangle& t : triangles_) {
        intListClear(scratch);
        for (int k = 0; k < 3; ++k) {
            const Site3DHandle e = edgeBetween(t.v[static_cast<std::size_t>(k)], t.v[(k + 1) % 3]);
            if (e == 0) return false;
            intListAppend(scratch, e);
        }
        add3DFace(scratch, kTerrainBody, kOrientUp, kSurfaceFace, group_);
    }
    return true;
}

// The corner of the current cell at the vertex's place, or -1.
int cellCornerAt(Site3DHandle v) {
    const Point3D p = get3DVertexPoint(v);
    for (int k = 0; k < 4; ++k)
        if (samePlanPoint(p, cellCorners()[k])) return k;
    return -1;
}

// A piece that is the whole cell: its two ground triangles.
bool wholeCell(IntList outline, PieceTriangles& pieces) {
    if (intListCount(outline) != 4) return false;
    std::array<Site3DHandle, 4> at{};
    for (int i = 1; i <= 4; ++i) {
        const Site3DHandle e = intListItem(outline, i);
        for (Site3DHandle v : {get3DEdgeStart(e), get3DEdgeEnd(e)}) {
            const int k = cellCornerAt(v);
            if (k < 0) return false;
            at[static_cast<std::size_t>(k)] = pieces.canonical(v);
        }
    }
    for (Site3DHandle v : at)
        if (v == 0) return false;
    Point3D a, b;
    cellGroundDiagonal(a, b);
    const int ka = samePlanPoint(a, cellCorners()[0]) ? 0 : 1;
    const Site3DHandle da = at[static_cast<std::size_t>(ka)], db = at[static_cast<std::size_t>(ka + 2)];
    pieces.add(da, db, at[static_cast<std::size_t>(ka + 1)]);
    pieces.add(db, da, at[(static_cast<std::size_t>(ka) + 3) % 4]);
    return true;
}

// The triangles of the advancing front; the front's result.
int frontTriangles(IntList outline, int holeCount, const IntList* holes, PieceTriangles& pieces) {
    OutlineFront front(false);
    const FrontSetup setup = front.prepare(outline, holes, holeCount);
    if (setup == FrontSetup::NotNumbers) return kFacesNotNumbers;
    if (setup == FrontSetup::NotClosed) {
        noteUnclosedLoop("triangulateOutline");
        return kFacesDone;
    }
    FrontTriangle t;
    while (front.nextTriangle(t)) pieces.fromFront(t);
    if (front.leftOpen()) noteUnclosedLoop("triangulateOutline");
    return kFacesDone;
}

double sideOfDiagonal(const Point3D& p) {
    Point3D a, b;
    cellGroundDiagonal(a, b);
    const double s = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    return std::fabs(s) <= std::hypot(b.x - a.x, b.y - a.y) * modelTolerance() ? 0.0 : s;
}

}  // namespace

namespace {

// A cell of four corners that no slope reaches: its two ground triangles,
// straight away (most cells of a site).
bool plainCell(IntList outline, int holeCount, int group) {
    if (holeCount > 0 || intListCount(outline) != 4 || slopesReachCell()) return false;
    std::array<Site3DHandle, 4> at{};
    // Side k runs between corners k and k + 1.
    std::array<Site3DHandle, 4> side{};
    for (int i = 1; i <= 4; ++i) {
        const Site3DHandle e = intListItem(outline, i);
        const int k = cellCornerAt(get3DEdgeStart(e)), l = cellCornerAt(get3DEdgeEnd(e));
        if (k < 0 || l < 0) return false;
        if ((k + 1) % 4 == l)
            side[static_cast<std::size_t>(k)] = e;
        else if ((l + 1) % 4 == k)
            side[static_cast<std::size_t>(l)] = e;
        else
            return false;
        at[static_cast<std::size_t>(k)] = get3DEdgeStart(e);
        at[static_cast<std::size_t>(l)] = get3DEdgeEnd(e);
    }
    for (std::size_t k = 0; k < 4; ++k)
        if (at[k] == 0 || side[k] == 0) return false;
    Point3D a, b;
    cellGroundDiagonal(a, b);
    const std::size_t ka = samePlanPoint(a, cellCorners()[0]) ? 0 : 1;
    const Site3DHandle d = add3DEdge(at[ka], at[ka + 2]);
    if (d == 0) return true;
    hide3DEdge(d);
    IntList scratch = modelFaceScratch();
    // Corners ka, ka + 1, ka + 2 and ka + 2, ka + 3, ka.
    for (std::size_t half = 0; half < 2; ++half) {
        intListClear(scratch);
        intListAppend(scratch, side[(ka + 2 * half) % 4]);
        intListAppend(scratch, side[(ka + 2 * half + 1) % 4]);
        intListAppend(scratch, d);
        add3DFace(scratch, kTerrainBody, kOrientUp, kSurfaceFace, group);
    }
    return true;
}

}  // namespace

int refineCellFaces(IntList outline, int holeCount, const IntList* holes, int group) {
    if (!cellGroundOn())
        return triangulateOutline(kBoundaryKind, outline, holeCount, holes, false, kOutlineNoProgress,
                                  kSurfaceFace, group);
    if (intListCount(outline) < 3) return kFacesDone;
    if (!edgesHaveNumbers(outline)) return kFacesNotNumbers;
    if (plainCell(outline, holeCount, group)) return kFacesDone;
    PieceTriangles pieces(group);
    for (int i = 1; i <= intListCount(outline); ++i) pieces.takeEdge(intListItem(outline, i), true);
    for (int h = 0; h < holeCount; ++h)
        for (int i = 1; i <= intListCount(holes[h]); ++i) pieces.takeEdge(intListItem(holes[h], i), true);
    if (holeCount > 0 || !wholeCell(outline, pieces)) {
        const int r = frontTriangles(outline, holeCount, holes, pieces);
        if (r != kFacesDone) return r;
    }
    // The two halves of the ground: no triangle crosses the diagonal.
    const auto side = [](const Point3D& p) {
        const double s = sideOfDiagonal(p);
        return s > 0.0 ? 1 : s < 0.0 ? -1 : 0;
    };
    const auto across = [](int a, int b) { return a * b < 0; };
    const auto onDiagonal = [](const Point3D& p, int, const Point3D& q, int, Point3D& at) {
        const double sp = sideOfDiagonal(p), sq = sideOfDiagonal(q);
        const double t = sp / (sp - sq);
        at = Point3D{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, 0.0};
        at.z = cellDesignedAt(at.x, at.y);
        return true;
    };
    // Then the feet: a triangle lies outside them or inside one.
    const auto foot = [](const Point3D& p) { return inFeatureFoot(p.x, p.y) ? 1 : 0; };
    const auto differ = [](int a, int b) { return a != b; };
    const auto entry = [](const Point3D& p, int inP, const Point3D& q, int, Point3D& at) {
        return inP ? footEntryAlong(q, p, at) : footEntryAlong(p, q, at);
    };
    bool cut = pieces.cut(side, across, onDiagonal);
    // The corners of the feet, where their edges turn from one slope face
    // to the next, are corners of the triangles.
    static std::vector<Point3D> corners;  // kept with its room
    footCornersInCell(corners);
    for (const Point3D& p : corners) pieces.insert(p);
    if (!cut || !pieces.cut(foot, differ, entry)) {
        noteUnclosedLoop("refineCellFaces");
    }
    // A piece the cuts could not cover once is triangulated as before.
    if (!pieces.closed())
        return triangulateOutline(kBoundaryKind, outline, holeCount, holes, false, kOutlineNoProgress,
                                  kSurfaceFace, group);
    pieces.emit();
    return kFacesDone;
}
