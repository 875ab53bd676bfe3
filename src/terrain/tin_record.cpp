#include "terrain/tin_record.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "geometry/kernel/plain_surface.h"
#include "terrain/exact_predicates.h"

namespace {

constexpr int32_t kVertexGeometry = 4096;  // initial limit, growth step, segment size
constexpr int32_t kEdgeGeometry = 1 << TinRecord::kEdgeSegmentShift;
constexpr double kCoincide = 1e-6;        // plan distance of coinciding points
constexpr double kCoordinateLimit = 1e9;  // accepted plan coordinates
constexpr double kCacheTolerance = 1e-8;
constexpr double kFrameHalfWidth = 1.7320508075688772 * 5e7;  // sqrt(3) * 5e7
constexpr int32_t kProgressInterval = 4096;
constexpr int kHilbertBits = 16;  // per axis; the low 32 bits of a key hold the point's rank

bool closeInPlan(double ax, double ay, double bx, double by) {
    const double dx = ax - bx, dy = ay - by;
    return std::sqrt(dx * dx + dy * dy) < kCoincide;
}

bool withinCoordinateLimit(const TinVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) <= kCoordinateLimit &&
           std::fabs(v.y) <= kCoordinateLimit;
}

bool isCounterClockwise(const Point2D& a, const Point2D& b, const Point2D& c) {
    return orient2d(a.x, a.y, b.x, b.y, c.x, c.y) == Orientation::CounterClockwise;
}

// The normal the smooth surface takes at a vertex: its own in the normal
// modes that hold one (when its z is below 1e100 in size), else upright.
Point3D surfaceNormal(const TinVertex& v) {
    const int32_t mode = v.flags & TinFlag::NormalModeMask;
    const bool hasNormal = mode == static_cast<int32_t>(NormalMode::Estimated) ||
                           mode == static_cast<int32_t>(NormalMode::Fixed);
    if (hasNormal && std::fabs(v.vector.z) < 1e100) return v.vector;  // false for NaN and infinities too
    return ProfileVertex{}.normal;
}

ProfileVertex profileVertex(const TinVertex& v) {
    ProfileVertex p;
    p.point = Point3D{v.x, v.y, v.z};
    p.normal = surfaceNormal(v);
    p.flagBit4 = flagBit4Set(v);
    return p;
}

// The Hilbert curve four levels at a time. A state says which of the
// transposition (bit 0) and the complement of both coordinates (bit 1) the
// levels above have applied to the lower bits; the two commute, so states
// compose by xor.
struct HilbertTable {
    // [state][4 bits of x][4 bits of y]: 8 bits of curve position, and above
    // them the state for the next four levels.
    uint16_t step[4][16][16] = {};
    constexpr HilbertTable() {
        for (uint32_t state = 0; state < 4; ++state)
            for (uint32_t xs = 0; xs < 16; ++xs)
                for (uint32_t ys = 0; ys < 16; ++ys) {
                    uint32_t st = state, digits = 0;
                    for (int level = 3; level >= 0; --level) {
                        uint32_t rx = (xs >> level) & 1, ry = (ys >> level) & 1;
                        if (st & 1) std::swap(rx, ry);
                        if (st & 2) {
                            rx ^= 1;
                            ry ^= 1;
                        }
                        digits = (digits << 2) | ((3 * rx) ^ ry);
                        // The lower quadrants transpose, the lower right one complements too.
                        if (ry == 0) st ^= rx == 1 ? 3u : 1u;
                    }
                    step[state][xs][ys] = static_cast<uint16_t>(st << 8 | digits);
                }
    }
};

constexpr HilbertTable kHilbertTable;

// Position of (x, y) on a Hilbert curve over a 2^16 x 2^16 grid.
uint64_t hilbertIndex(uint32_t x, uint32_t y) {
    uint64_t d = 0;
    uint32_t state = 0;
    for (int shift = kHilbertBits - 4; shift >= 0; shift -= 4) {
        const uint32_t e = kHilbertTable.step[state][(x >> shift) & 15][(y >> shift) & 15];
        d = (d << 8) | (e & 0xff);
        state = e >> 8;
    }
    return d;
}

// Cell of the 1e-6 grid that the serial acceptance check hashes points into.
struct Cell {
    int64_t i;
    int64_t j;
    bool operator==(const Cell& o) const { return i == o.i && j == o.j; }
};
struct CellHash {
    size_t operator()(const Cell& c) const { return std::hash<int64_t>()(c.i * 0x9E3779B97F4A7C15ll ^ c.j); }
};
Cell cellOf(double x, double y) {
    return Cell{static_cast<int64_t>(std::floor(x / kCoincide)),
                static_cast<int64_t>(std::floor(y / kCoincide))};
}

}  // namespace

bool ElementTraits<TinVertex>::sameKey(const TinVertex& a, const TinVertex& b) {
    return closeInPlan(a.x, a.y, b.x, b.y);
}

TinRecord::TinRecord() {
    header.kind = 35;
    init();
}

void TinRecord::init() {
    vertices.clearPinned();
    edges.clearPinned();
    initState();
}

void TinRecord::initState() {
    owner = this;
    startEdge = kNoEdge;
    queryEdge_ = kNoEdge;
    runEdge_ = kNoEdge;
    spareEdge = -1;
    minX = minY = 1e101;
    maxX = maxY = -1e101;
    const double defaults[6] = {0.0, 0.5, -1.5, -1.0 / 3.0, -2.5, 1.0};
    std::copy(defaults, defaults + 6, weightExponents);
    forgetHeights();
    dropSlots();
}

void TinRecord::clear() {
    owner = nullptr;
    startEdge = kNoEdge;
    queryEdge_ = kNoEdge;
    runEdge_ = kNoEdge;
    spareEdge = -1;
    vertices.clearPinned();
    edges.clearPinned();
    dropSlots();
}

void TinRecord::reset() {
    header = ItemHeader{};
    header.kind = 35;
    properties = PropertyBlock{};
    clear();
}

bool TinRecord::setUp() {
    initState();
    // Arrays of the first size keep their storage. Their slots are written
    // before they are read and are never constructed, so emptying them is
    // all it takes: no pass over the slots.
    if (hasFirstStorage()) {
        vertices._count = 0;
        edges._count = 0;
        vertices.setDelta(kVertexGeometry);
        edges.setDelta(kEdgeGeometry);
    } else if (!vertices.renewPinned(kVertexGeometry, kVertexGeometry, kVertexGeometry) ||
               !edges.renewPinned(kEdgeGeometry, kEdgeGeometry, kEdgeGeometry)) {
        clear();
        return false;
    }
    TinVertex corner;
    corner.vector = Point3D{0.0, 0.0, 1.0};
    corner.flags = TinFlag::FrameVertex | static_cast<int32_t>(NormalMode::Fixed);
    TinVertex a = corner, b = corner, c = corner;
    a.x = -kFrameHalfWidth;
    a.y = -5e7;
    b.x = kFrameHalfWidth;
    b.y = -5e7;
    c.y = 1e8;
    startTriangle(a, b, c);
    updateFrameTest();
    refreshEdgeProfiles();
    return true;
}

bool TinRecord::hasFirstStorage() const {
    return vertices.onlyPinned() && vertices._limit == kVertexGeometry &&
           vertices._segmSize == kVertexGeometry && edges.onlyPinned() && edges._limit == kEdgeGeometry &&
           edges._segmSize == kEdgeGeometry;
}

void TinRecord::takeStorage(TinRecord& from) {
    if (&from == this) return;
    vertices.clearPinned();
    edges.clearPinned();
    vertices.swapStorage(from.vertices);
    edges.swapStorage(from.edges);
    vertices._count = 0;
    edges._count = 0;
    initState();
}

void TinRecord::startTriangle(const TinVertex& a, const TinVertex& b, const TinVertex& c) {
    const TinVertex* corners[3] = {&a, &b, &c};
    for (const TinVertex* v : corners) vertices.at(vertices._count++) = *v;
    addSlots();
    linkFrame();
}

// The three edges of the frame, between vertices 0, 1 and 2, in an empty
// edge array.
void TinRecord::linkFrame() {
    const DirectedEdge ea = makeEdge();
    setOrigin(ea, 0);
    setOrigin(sym(ea), 1);
    const DirectedEdge eb = makeEdge();
    splice(sym(ea), eb);
    setOrigin(eb, 1);
    setOrigin(sym(eb), 2);
    const DirectedEdge ec = makeEdge();
    splice(sym(eb), ec);
    setOrigin(ec, 2);
    setOrigin(sym(ec), 0);
    splice(sym(ec), ea);
    startEdge = ea;
}

void TinRecord::updateFrameTest() {
    if (vertices._count < 3) return;
    const double x0 = vertices.at(0).x, x1 = vertices.at(1).x;
    slope = -std::sqrt(3.0);
    yFactor = -1.0;
    reach = -(x1 - x0) * slope * 0.5;
    centreX = (x0 + x1) * 0.5;
}

bool TinRecord::insideFrame(double x, double y) const {
    if (vertices._count < 3) return false;
    // Well inside the frame's inscribed circle (radius 5e7 about its centre)
    // no exact test is needed.
    const Point2D& a0 = planOf(0);
    const double dx = x - (a0.x + planOf(1).x) * 0.5, dy = y - (a0.y + 5e7);
    if (dx * dx + dy * dy < 0.81 * 5e7 * 5e7) return true;
    const Point2D p{x, y};
    const Point2D a = planOf(0), b = planOf(1), c = planOf(2);
    return isCounterClockwise(a, b, p) && isCounterClockwise(b, c, p) && isCounterClockwise(c, a, p);
}

bool TinRecord::acceptable(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kCoordinateLimit ||
        std::fabs(y) > kCoordinateLimit)
        return false;
    return insideFrame(x, y);
}

void TinRecord::centreFrameOn(double x, double y) {
    for (int32_t i = 0; i < 3; ++i) {
        vertices.at(i).x += x;
        vertices.at(i).y += y;
        slotPlan_[i] = Point2D{vertices.at(i).x, vertices.at(i).y};
    }
    updateFrameTest();
}

// ---------------------------------------------------------------- quad-edge primitives

DirectedEdge TinRecord::connect(DirectedEdge a, DirectedEdge b) {
    const DirectedEdge e = makeEdge();
    setOrigin(e, dest(a));
    setOrigin(sym(e), origin(b));
    splice(e, lnext(a));
    splice(sym(e), b);
    return e;
}

void TinRecord::deleteEdge(DirectedEdge e) {
    splice(e, oprev(e));
    splice(sym(e), oprev(sym(e)));
    spareEdge = record(e);
}

// Turns e = a->b, between the triangles (a, b, c) on its left and (b, a, d)
// on its right, into d->c: the links of the two new triangles are written
// directly (every face but the outer one is a triangle, and e is no side of
// the frame).
void TinRecord::swapEdge(DirectedEdge e) {
    const DirectedEdge s = sym(e);
    const DirectedEdge ac = onext(e);
    const DirectedEdge bd = onext(s);
    const DirectedEdge ca = sym(ac), db = sym(bd);
    const DirectedEdge da = onext(db);
    const DirectedEdge cb = onext(ca);
    const DirectedEdge ad = sym(da), bc = sym(cb);
    const int32_t c = origin(ca), d = origin(db);
    // The rings around the four corners: a and b lose e, d and c gain it.
    nextOf(ad) = ac;
    nextOf(bc) = bd;
    nextOf(ca) = s;
    nextOf(s) = cb;
    nextOf(db) = e;
    nextOf(e) = da;
    linkTriangle(e, ca, ad);
    linkTriangle(s, db, bc);
    setOrigin(e, d);
    setOrigin(s, c);
}

// ---------------------------------------------------------------- location

// Visibility walk: cross an edge that has p strictly on its far side until
// none is left. In a Delaunay triangulation this never cycles; the step
// bound only guards against a damaged network.
DirectedEdge TinRecord::walk(const Point2D& p, DirectedEdge e, DirectedEdge* onSide, WalkEnd* end) const {
    if (e < 0 || record(e) >= edges._count) e = 0;
    // The corners a, b of the current edge and c of its left face are kept,
    // so each step reads one new corner; so are their offsets from p, which
    // every side test starts from.
    Point2D a = planOf(origin(e)), b = planOf(dest(e));
    Orientation oe = orient2d(a.x, a.y, b.x, b.y, p.x, p.y);
    if (oe == Orientation::Clockwise) {
        e = sym(e);
        std::swap(a, b);
        oe = Orientation::CounterClockwise;
    }
    double aX = a.x - p.x, aY = a.y - p.y, bX = b.x - p.x, bY = b.y - p.y;
    const int64_t bound = 2 * static_cast<int64_t>(edges._count) + 64;
    DirectedEdge f = lnext(e);  // from b to c
    for (int64_t step = 0; step < bound; ++step) {
        // f's record gives the new corner and the two ways on: the side
        // beyond f that leads from c (Lnext of Sym f) and the third side
        // (Lnext f). f is a primal entry (0 or 2): the entries named are
        // the duals 1 and 3 and the origin of its Sym.
        const TinEdgeRecord& r = edgeRecord(f >> 2);
        const bool second = (f & 2) != 0;
        const int32_t apex = second ? r.origin[0] : r.origin[1];
        const DirectedEdge beyond = (second ? r.next[3] : r.next[1]) ^ 3;
        const DirectedEdge third = (second ? r.next[1] : r.next[3]) ^ 3;
        if (end) {
            // A height query fetches what its next step reads once f's
            // record is in, beside the new corner: the record of the far
            // edge beyond f and the third side's record. (Fetching a step
            // further ahead costs more than it saves: the addresses wait on
            // records still on their way.) It sets up the triangle it ends
            // in from the corners' data: the new corner's is fetched too.
            // An insertion's walks are short and stay near the last vertex:
            // there it would only cost.
            prefetchRecord(beyond);
            prefetchRecord(third);
            prefetchVertex(apex);
        }
        const Point2D c = planOf(apex);
        const double cX = c.x - p.x, cY = c.y - p.y;
        const Orientation of = orient2dOffsets(bX, bY, cX, cY, b.x, b.y, c.x, c.y, p.x, p.y);
        if (of == Orientation::Clockwise) {
            e = sym(f);
            f = beyond;
            a = c;
            aX = cX;
            aY = cY;
            oe = Orientation::CounterClockwise;
            continue;
        }
        const Orientation og = orient2dOffsets(cX, cY, aX, aY, c.x, c.y, a.x, a.y, p.x, p.y);
        if (og == Orientation::Clockwise) {
            e = sym(third);
            f = lnext(e);
            b = c;
            bX = cX;
            bY = cY;
            oe = Orientation::CounterClockwise;
            continue;
        }
        if (onSide) {
            *onSide = oe == Orientation::Collinear   ? e
                      : of == Orientation::Collinear ? f
                      : og == Orientation::Collinear ? third
                                                     : kNoEdge;
        }
        if (end) *end = WalkEnd{apex, a, b, c};
        return e;
    }
    return kNoEdge;
}

DirectedEdge TinRecord::locate(const Point2D& p) const {
    if (!insideFrame(p.x, p.y)) return kNoEdge;
    return walk(p, startEdge);
}

// A vertex within 1e-6 of p, which lies in the closed left face
// of the edge; -1 when none. The nearest corner decides unless p lies close to a side of
// the face: then a greedy walk over the Delaunay neighbours, which always
// ends at the vertex nearest to p, looks beyond the face.
int32_t TinRecord::nearestVertexWithin(const Point2D& p, DirectedEdge face) const {
    const DirectedEdge sides[3] = {face, lnext(face), lnext(lnext(face))};
    auto dist2 = [&](int32_t v) {
        const double dx = slotPlan_[v].x - p.x, dy = slotPlan_[v].y - p.y;
        return dx * dx + dy * dy;
    };
    DirectedEdge out = sides[0];
    double best = dist2(origin(out));
    bool nearSide = false;
    for (DirectedEdge s : sides) {
        const double d = dist2(origin(s));
        if (d < best) {
            best = d;
            out = s;
        }
        const Point2D& a = slotPlan_[origin(s)];
        const Point2D& b = slotPlan_[dest(s)];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double cross = ex * (p.y - a.y) - ey * (p.x - a.x);
        if (cross * cross < 4.0 * kCoincide * kCoincide * (ex * ex + ey * ey)) nearSide = true;
    }
    if (nearSide) {
        for (size_t guard = 0; guard < slotPlan_.size(); ++guard) {
            DirectedEdge better = kNoEdge;
            DirectedEdge s = out;
            int32_t spokes = 0;
            do {
                const double d = dist2(dest(s));
                if (d < best) {
                    best = d;
                    better = s;
                }
                s = onext(s);
            } while (s != out && ++spokes < edges._count);
            if (better == kNoEdge) break;
            out = sym(better);
        }
    }
    const Point2D& v = slotPlan_[origin(out)];
    return closeInPlan(v.x, v.y, p.x, p.y) ? origin(out) : -1;
}

// ---------------------------------------------------------------- insertion

bool TinRecord::roomForOnePoint() {
    if (edges._count + 3 > kMaxEdgeRecords) return false;
    const int32_t limit = edges._limit;
    if (!edges.reserveFor(edges._count + 4)) return false;
    // The network fills a new segment as it grows: its pages are mapped in
    // one call rather than faulted in one by one.
    if (edges._limit > limit) edges.prepareForWriting(limit, edges._limit);
    return true;
}

TinRecord::Placement TinRecord::place(int32_t w, int32_t* nearVertex) {
    const Point2D p = planOf(w);
    DirectedEdge onSide = kNoEdge;
    const DirectedEdge e = walk(p, startEdge, &onSide);
    if (e == kNoEdge) return Placement::Unlocatable;
    const int32_t near = nearestVertexWithin(p, e);
    if (near >= 0) {
        *nearVertex = near;
        return Placement::NearVertex;
    }
    splitFace(e, onSide, w);
    return Placement::Inserted;
}

// Joins w to the corners of the face left of e (or, when w lies on its side
// onSide, to the corners of the two faces of that side) and swaps edges until every
// triangle is Delaunay again.
void TinRecord::splitFace(DirectedEdge e, DirectedEdge onSide, int32_t w) {
    if (onSide == kNoEdge) {
        splitTriangle(e, w);
        return;
    }
    e = oprev(onSide);
    deleteEdge(onext(e));
    DirectedEdge base = makeEdge();
    setOrigin(base, origin(e));
    setOrigin(sym(base), w);
    splice(base, e);
    const DirectedEdge spoke = base;
    do {
        base = connect(e, sym(base));
        e = oprev(base);
    } while (lnext(e) != spoke);
    restoreDelaunay(e, spoke, w);
    startEdge = spoke;
}

// The common case of splitFace, w strictly inside the triangle (a, b, c)
// left of ab: the spokes a->w, b->w, c->w (made in that order, as the
// general case makes them) and the links of the three new triangles are
// written directly.
void TinRecord::splitTriangle(DirectedEdge ab, int32_t w) {
    const DirectedEdge bc = lnext(ab);
    const DirectedEdge ca = lnext(bc);
    const int32_t a = origin(ab), b = origin(bc), c = origin(ca);
    // The next edges around the corners beyond the triangle.
    const DirectedEdge ac = onext(ab), ba = onext(bc), cb = onext(ca);
    const DirectedEdge aw = makeEdge(), bw = makeEdge(), cw = makeEdge();
    const DirectedEdge wa = sym(aw), wb = sym(bw), wc = sym(cw);
    setOrigin(aw, a);
    setOrigin(bw, b);
    setOrigin(cw, c);
    setOrigin(wa, w);
    setOrigin(wb, w);
    setOrigin(wc, w);
    // The rings around w and the corners.
    nextOf(wa) = wb;
    nextOf(wb) = wc;
    nextOf(wc) = wa;
    nextOf(ab) = aw;
    nextOf(aw) = ac;
    nextOf(bc) = bw;
    nextOf(bw) = ba;
    nextOf(ca) = cw;
    nextOf(cw) = cb;
    linkTriangle(ab, bw, wa);
    linkTriangle(bc, cw, wb);
    linkTriangle(ca, aw, wc);
    restoreDelaunay(ca, aw, w);
    startEdge = aw;
}

void TinRecord::restoreDelaunay(DirectedEdge e, DirectedEdge spoke, int32_t w) {
    const Point2D p = planOf(w);
    const int64_t bound = 4 * static_cast<int64_t>(edges._count) + 64;
    for (int64_t step = 0; step < bound; ++step) {
        // Every face but the outer one is a triangle, so only a side of the
        // frame has no triangle beyond it.
        const int32_t o = origin(e), d = dest(e);
        if ((o >= 3 || d >= 3) && inCirclePerturbed(planOf(o), planOf(dest(oprev(e))), planOf(d), p)) {
            swapEdge(e);
            e = oprev(e);
        } else if (onext(e) == spoke) {
            return;
        } else {
            e = lprev(onext(e));
        }
    }
}

int32_t TinRecord::insertSite(const TinVertex& v) {
    if (vertices._count < 3) return -1;
    if (vertices._count == 3) {
        if (!withinCoordinateLimit(v)) return -1;
        centreFrameOn(v.x, v.y);
    }
    if (!acceptable(v.x, v.y) || !roomForOnePoint() || !vertices.reserveFor(vertices._count + 1)) return -1;
    const int32_t w = vertices._count++;
    vertices.at(w) = v;
    addSlots();
    int32_t near = -1;
    if (place(w, &near) != Placement::Inserted) {
        --vertices._count;
        truncateSlots(w);
        return -1;
    }
    forgetHeights();
    return w;
}

// Inserts the vertices first..first+n-1 (already in the vertex array) in
// turn, each walk starting at the vertex inserted before; the refused
// vertices are listed with the vertex that refused them (-1 when none).
void TinRecord::insertBatch(int32_t first, int32_t n, std::vector<Refusal>& refused,
                            const InsertProgress& progress, int64_t total, bool& cancelled) {
    for (int32_t k = 0; k < n; ++k) {
        if (progress && k % kProgressInterval == 0 && !progress(k, total)) {
            cancelled = true;
            for (int32_t r = k; r < n; ++r) refused.push_back(Refusal{first + r, -1});
            return;
        }
        int32_t near = -1;
        if (!roomForOnePoint() || place(first + k, &near) != Placement::Inserted)
            refused.push_back(Refusal{first + k, near});
    }
}

namespace {

constexpr uint64_t kRankMask = (uint64_t{1} << (64 - 2 * kHilbertBits)) - 1;

// Sorts keys (curve position << 32 | rank) by their curve position, four
// byte-wide passes of a stable radix sort: equal positions stay in rank
// order, so the result is that of sorting the whole keys.
void sortByCurvePosition(LargeArray<uint64_t>& keys) {
    const size_t n = keys.size();
    // The counts of all four passes in one read of the keys.
    size_t start[4][257] = {};
    for (uint64_t k : keys)
        for (int pass = 0; pass < 4; ++pass) ++start[pass][((k >> (32 + 8 * pass)) & 0xff) + 1];
    // A large buffer is a mapping of its own, given back whole when the
    // sort ends, so the network's arrays do not grow beside it.
    // Every slot of it is written by a pass before the next reads it: it is
    // not zero-filled first.
    struct Buffer {
        size_t n;
        uint64_t* data = LargeBlockAllocator<uint64_t>().allocate(n);
        ~Buffer() { LargeBlockAllocator<uint64_t>().deallocate(data, n); }
    } buffer{n};
    uint64_t* from = keys.data();
    uint64_t* to = buffer.data;
    for (int pass = 0; pass < 4; ++pass) {
        size_t* at = start[pass];
        for (int b = 0; b < 256; ++b) at[b + 1] += at[b];
        const int shift = 32 + 8 * pass;
        for (size_t i = 0; i < n; ++i) to[at[(from[i] >> shift) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    // An even number of passes: the sorted keys are back in `keys`.
}

// The plan box of a set of points, and the Hilbert curve over it.
struct PlanBox {
    double lox = 1e101, loy = 1e101, hix = -1e101, hiy = -1e101;
    double scale = 0.0;
    void add(double x, double y) {
        lox = std::min(lox, x);
        hix = std::max(hix, x);
        loy = std::min(loy, y);
        hiy = std::max(hiy, y);
    }
    void finish() {
        const double extent = std::max(hix - lox, hiy - loy);
        scale = extent > 0.0 ? ((1u << kHilbertBits) - 1) / extent : 0.0;
    }
    // The curve position of (x, y) in the high bits, the rank in the low ones.
    uint64_t key(double x, double y, int32_t rank) const {
        const auto ix = static_cast<uint32_t>((x - lox) * scale);
        const auto iy = static_cast<uint32_t>((y - loy) * scale);
        return (hilbertIndex(ix, iy) << (64 - 2 * kHilbertBits)) | static_cast<uint64_t>(rank);
    }
};

// The points and indices of a bulk insertion held in two arrays.
class ArraySource : public BulkInsertSource {
public:
    ArraySource(const TinVertex* points, int32_t n, int32_t* indices)
        : points_(points), n_(n), indices_(indices) {}
    int32_t size() const override { return n_; }
    TinVertex point(int32_t i) override { return points_[i]; }
    void setIndex(int32_t i, int32_t index) override { indices_[i] = index; }

private:
    const TinVertex* points_;
    int32_t n_;
    int32_t* indices_;
};

}  // namespace

BulkInsertResult TinRecord::insertSites(const TinVertex* points, int32_t n, int32_t* indices,
                                        const InsertProgress& progress) {
    ArraySource source(points, n, indices);
    return insertSites(source, progress);
}

BulkInsertResult TinRecord::insertSites(BulkInsertSource& source, const InsertProgress& progress) {
    const int32_t n = source.size();
    if (n <= 0) return BulkInsertResult::Complete;
    if (vertices._count < 3) {
        for (int32_t i = 0; i < n; ++i) source.setIndex(i, -1);
        return BulkInsertResult::Complete;
    }
    if (vertices._count == 3) {
        for (int32_t i = 0; i < n; ++i) {
            const TinVertex v = source.point(i);
            if (withinCoordinateLimit(v)) {
                centreFrameOn(v.x, v.y);
                break;
            }
        }
    }
    const int32_t first = vertices._count;
    std::vector<bool> candidate;
    const std::vector<int32_t> placeOfRank = readCandidates(source, first, candidate);
    const auto m = static_cast<int32_t>(placeOfRank.size());
    // Each accepted point adds three edge records: room for them all at
    // once, in huge pages where the growth is large. Should that fail, the
    // records come segment by segment as the network grows.
    edges.growInOneSpan(static_cast<int32_t>(
        std::min<int64_t>(edges._count + 3 * static_cast<int64_t>(m) + 4, kMaxEdgeRecords)));
    std::vector<Refusal> refused;
    bool cancelled = false;
    insertBatch(first, m, refused, progress, m, cancelled);
    // finalIndex[s]: the vertex index that candidate first + s ends with
    // (-1: refused); left empty when every candidate kept its place.
    std::vector<int32_t> finalIndex;
    if (!refused.empty()) settleRefusals(first, placeOfRank, refused, cancelled, finalIndex);
    int32_t rank = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t index = -1;
        if (candidate[i]) {
            const int32_t s = placeOfRank[rank++];
            index = finalIndex.empty() ? first + s : finalIndex[s];
        }
        source.setIndex(i, index);
    }
    forgetHeights();
    return cancelled ? BulkInsertResult::Cancelled : BulkInsertResult::Complete;
}

// Reads the points of the source that may enter (acceptable, and no more
// than the edge records leave room for) into the vertex array from first on,
// in Hilbert order of their plan positions (equal curve positions in input
// order). candidate[i] tells whether point i is among them; element k of the
// result is where the k-th of them in input order stands after first.
std::vector<int32_t> TinRecord::readCandidates(BulkInsertSource& source, int32_t first,
                                               std::vector<bool>& candidate) {
    const int32_t n = source.size();
    const int64_t room = (static_cast<int64_t>(kMaxEdgeRecords) - edges._count) / 3;
    candidate.assign(static_cast<size_t>(n), false);
    PlanBox box;
    int64_t wanted = 0;
    for (int32_t i = 0; i < n && wanted < room; ++i) {
        const TinVertex v = source.point(i);
        if (!acceptable(v.x, v.y)) continue;
        candidate[i] = true;
        box.add(v.x, v.y);
        ++wanted;
    }
    const auto needed = static_cast<int32_t>(std::min<int64_t>(first + wanted, kMaxSegArrayElements));
    if (!vertices.growInOneSpan(needed) || !vertices.reserveFor(needed)) {
        candidate.assign(static_cast<size_t>(n), false);
        return {};
    }
    // The candidates' vertices are written next: their pages are mapped
    // ahead in one call per segment.
    vertices.prepareForWriting(first, static_cast<int32_t>(first + wanted));
    box.finish();
    const auto m = static_cast<int32_t>(wanted);
    // A mapping of its own (as the sort's buffer), given back whole at once
    // after the sort.
    LargeArray<uint64_t> keys;
    keys.reserve(static_cast<size_t>(m));
    for (int32_t i = 0; i < n && static_cast<int32_t>(keys.size()) < m; ++i) {
        if (!candidate[i]) continue;
        const TinVertex v = source.point(i);
        keys.push_back(box.key(v.x, v.y, static_cast<int32_t>(keys.size())));
    }
    sortByCurvePosition(keys);
    std::vector<int32_t> placeOfRank(static_cast<size_t>(m));
    for (int32_t s = 0; s < m; ++s) placeOfRank[keys[s] & kRankMask] = s;
    LargeArray<uint64_t>().swap(keys);
    int32_t rank = 0;
    for (int32_t i = 0; i < n && rank < m; ++i)
        if (candidate[i]) vertices.at(first + placeOfRank[rank++]) = source.point(i);
    vertices._count = first + m;
    addSlots();
    return placeOfRank;
}

// After a bulk insertion that refused some candidates: when a candidate was
// refused by one after it in input order (the spatial order disagreed with
// the input order), acceptance is decided again in input order and the
// network built anew; then the refused candidates leave the vertex array.
// finalIndex receives the vertex index of every candidate (-1: refused).
void TinRecord::settleRefusals(int32_t first, const std::vector<int32_t>& placeOfRank,
                               std::vector<Refusal>& refused, bool cancelled,
                               std::vector<int32_t>& finalIndex) {
    const auto m = static_cast<int32_t>(placeOfRank.size());
    std::vector<int32_t> rankAt(static_cast<size_t>(m));
    for (int32_t k = 0; k < m; ++k) rankAt[placeOfRank[k]] = k;
    std::vector<char> keep(static_cast<size_t>(m), 1);
    bool outOfOrder = false;
    for (const Refusal& r : refused) {
        keep[r.vertex - first] = 0;
        if (r.by >= first && rankAt[r.by - first] > rankAt[r.vertex - first]) outOfOrder = true;
    }
    if (!outOfOrder || cancelled) {
        compactFrom(first, keep, finalIndex, true);
        return;
    }
    acceptInInputOrder(first, placeOfRank, keep);
    compactFrom(first, keep, finalIndex, false);
    // The same vertices again, in the same order: the earlier ones, then the
    // accepted candidates in spatial order.
    edges._count = 0;
    spareEdge = -1;
    linkFrame();
    refused.clear();
    insertBatch(3, vertices._count - 3, refused, {}, 0, cancelled);
    // No vertex is near another now and the edge array has room for them
    // all, so only a damaged walk would refuse one: it leaves too.
    if (refused.empty()) return;
    std::vector<char> kept(static_cast<size_t>(vertices._count - first), 1);
    for (const Refusal& r : refused)
        if (r.vertex >= first) kept[r.vertex - first] = 0;
    std::vector<int32_t> moved;
    compactFrom(first, kept, moved, true);
    for (int32_t& index : finalIndex)
        if (index >= 0) index = moved[index - first];
}

// keep[s] becomes whether candidate first + s is accepted when the
// candidates are taken in input order (placeOfRank[k] is the k-th one's
// place), each against the vertices before first and the candidates accepted
// before it.
void TinRecord::acceptInInputOrder(int32_t first, const std::vector<int32_t>& placeOfRank,
                                   std::vector<char>& keep) const {
    std::unordered_multimap<Cell, int32_t, CellHash> accepted;
    auto nearAccepted = [&](const TinVertex& v) {
        const Cell c = cellOf(v.x, v.y);
        for (int64_t di = -1; di <= 1; ++di)
            for (int64_t dj = -1; dj <= 1; ++dj) {
                auto range = accepted.equal_range(Cell{c.i + di, c.j + dj});
                for (auto it = range.first; it != range.second; ++it) {
                    const TinVertex& a = vertices.at(it->second);
                    if (closeInPlan(a.x, a.y, v.x, v.y)) return true;
                }
            }
        return false;
    };
    for (int32_t i = 0; i < first; ++i) accepted.emplace(cellOf(vertices.at(i).x, vertices.at(i).y), i);
    for (const int32_t s : placeOfRank) {
        const TinVertex& v = vertices.at(first + s);
        keep[s] = nearAccepted(v) ? 0 : 1;
        if (keep[s]) accepted.emplace(cellOf(v.x, v.y), first + s);
    }
}

// Drops the vertices first + s with keep[s] == 0 from the vertex array,
// keeping the order of the others; newIndex[s] receives the new index of
// vertex first + s (-1 when dropped). With renumberEdges the edge origins
// follow (a dropped vertex is no origin).
void TinRecord::compactFrom(int32_t first, const std::vector<char>& keep, std::vector<int32_t>& newIndex,
                            bool renumberEdges) {
    const auto m = static_cast<int32_t>(keep.size());
    newIndex.assign(static_cast<size_t>(m), -1);
    int32_t j = first;
    for (int32_t s = 0; s < m; ++s) {
        if (!keep[s]) continue;
        if (j != first + s) {
            vertices.at(j) = vertices.at(first + s);
            slotPlan_[j] = slotPlan_[first + s];
        }
        newIndex[s] = j++;
    }
    vertices._count = j;
    truncateSlots(j);
    if (!renumberEdges) return;
    for (int32_t r = 0; r < edges._count; ++r)
        for (int32_t& o : edgeRecord(r).origin)
            if (o >= first) o = newIndex[o - first];
}

// ---------------------------------------------------------------- queries

EdgeHeightCurve TinRecord::edgeProfile(int32_t r) const {
    EdgeHeightCurve c;
    const TinEdgeRecord& rec = edges.at(r);
    c.setup(profileVertex(vertices.at(rec.origin[0])), profileVertex(vertices.at(rec.origin[1])));
    return c;
}

double TinRecord::heightAt(double x, double y) {
    if (std::fabs(x - lastX) <= kCacheTolerance && std::fabs(y - lastY) <= kCacheTolerance) return lastZ;
    if (vertices._count < 3 || !insideFrame(x, y)) return 0.0;
    const Point2D p{x, y};
    const DirectedEdge from = queryStart(p);
    WalkEnd end;
    const DirectedEdge e = walk(p, from, nullptr, &end);
    if (e == kNoEdge) return 0.0;
    if (from != queryEdge_) runEdge_ = e;
    queryEdge_ = e;
    // The triangle is evaluated from its first corner in plan order, each
    // side directed from its end first in plan order, so that a point's
    // height depends neither on the edge the walk ended on nor on how the
    // vertices are numbered.
    const int32_t a = origin(e), b = dest(e), c = end.apex;
    const bool ab = planBefore(end.a, end.b), bc = planBefore(end.b, end.c), ca = planBefore(end.c, end.a);
    int32_t corners[3];
    Point2D plan[3];
    if (ab && !ca) {
        corners[0] = a, corners[1] = b, corners[2] = c;
        plan[0] = end.a, plan[1] = end.b, plan[2] = end.c;
    } else if (bc) {
        corners[0] = b, corners[1] = c, corners[2] = a;
        plan[0] = end.b, plan[1] = end.c, plan[2] = end.a;
    } else {
        corners[0] = c, corners[1] = a, corners[2] = b;
        plan[0] = end.c, plan[1] = end.a, plan[2] = end.b;
    }
    double z = 0.0;
    if (plainHeightAt(corners, plan, x, y, z)) {
        lastX = x;
        lastY = y;
        lastZ = z;
        return z;
    }
    SurfaceTriangle::RayPoint ray;
    if (corners[0] != triangle_.corners[0] || corners[1] != triangle_.corners[1] ||
        corners[2] != triangle_.corners[2]) {
        enterTriangle(corners, plan, p, ray);
    } else {
        triangle_.surface.raysAt(x, y, ray);
    }
    lastX = x;
    lastY = y;
    lastZ = triangle_.surface.heightAt(x, y, ray);
    return lastZ;
}

// The common case without setting up the triangle: no corner is flagged and
// the point is plain (see plainSurfaceHeight), worked out for the three
// corners side by side; the height is that of the set-up triangle, bit for
// bit.
bool TinRecord::plainHeightAt(const int32_t (&corners)[3], const Point2D (&plan)[3], double x, double y,
                              double& z) const {
    double heights[3];
    Point3D normals[3];
    bool flagged[3];
    readCorners(corners, heights, normals, flagged);
    if (flagged[0] || flagged[1] || flagged[2]) return false;
    return plainSurfaceHeight(plan, heights, normals, x, y, z);
}

// The heights, normals and flags of the corners as the smooth surface reads
// them (profileVertex).
void TinRecord::readCorners(const int32_t (&corners)[3], double (&z)[3], Point3D (&normal)[3],
                            bool (&flagged)[3]) const {
    for (int i = 0; i < 3; ++i) {
        const TinVertex& v = vertices.at(corners[i]);
        z[i] = v.z;
        normal[i] = surfaceNormal(v);
        flagged[i] = flagBit4Set(v);
    }
}

// The walk of a height query starts from the previous query's triangle, or
// from the start of the current run when that lies nearer.
DirectedEdge TinRecord::queryStart(const Point2D& p) const {
    if (queryEdge_ == kNoEdge || record(queryEdge_) >= edges._count) return startEdge;
    if (runEdge_ == kNoEdge || runEdge_ == queryEdge_ || record(runEdge_) >= edges._count) return queryEdge_;
    auto dist2 = [&](DirectedEdge e) {
        const Point2D& q = planOf(origin(e));
        return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
    };
    return dist2(runEdge_) < dist2(queryEdge_) ? runEdge_ : queryEdge_;
}

// Sets up the surface of the triangle with these corners (the first in plan
// order first, counterclockwise) and works out the plan part of the height
// at p. The heights and normals of the corners come from the vertex array,
// which the walk has not read: they are asked for first and used last, and
// what needs only the plan positions (the sides' lines and lengths, the
// rays) is done in between.
void TinRecord::enterTriangle(const int32_t (&corners)[3], const Point2D (&plan)[3], const Point2D& p,
                              SurfaceTriangle::RayPoint& ray) {
    for (int i = 0; i < 3; ++i) {
        prefetchVertex(corners[i]);
        triangle_.corners[i] = corners[i];
    }
    SurfaceTriangle& surface = triangle_.surface;
    surface.setCorners(plan);
    surface.raysAt(p.x, p.y, ray);
    double z[3];
    Point3D normals[3];
    bool flagged[3];
    readCorners(corners, z, normals, flagged);
    NormalSlope normal[3];
    for (int i = 0; i < 3; ++i) normal[i] = NormalSlope::of(normals[i]);
    surface.setCornerHeights(z, normal, flagged);
}

Point3D TinRecord::normalAt(double x, double y) {
    const double z0 = heightAt(x, y);
    const double zx = heightAt(x + 0.01, y);
    const double zy = heightAt(x, y + 0.01);
    const double a = z0 - zx, b = z0 - zy;
    const double len = std::sqrt(a * a + b * b + 0.0001);
    return Point3D{a / len, b / len, 0.01 / len};
}

void TinRecord::refreshEdgeProfiles() { forgetHeights(); }

void TinRecord::extendBounds(double x, double y) {
    if (x < minX) minX = x;
    if (y < minY) minY = y;
    if (x > maxX) maxX = x;
    if (y > maxY) maxY = y;
}

void TinRecord::translate(double dx, double dy) {
    triangle_.corners[0] = -1;
    lastX += dx;
    lastY += dy;
    minX += dx;
    maxX += dx;
    minY += dy;
    maxY += dy;
    for (int32_t i = 0; i < vertices._count; ++i) {
        vertices.at(i).x += dx;
        vertices.at(i).y += dy;
    }
    for (Point2D& q : slotPlan_) {
        q.x += dx;
        q.y += dy;
    }
    centreX += dx;
}

void TinRecord::shiftHeights(double dz) {
    triangle_.corners[0] = -1;
    lastZ += dz;
    for (int32_t i = 0; i < vertices._count; ++i) vertices.at(i).z += dz;
}

void TinRecord::swapContents(TinRecord& other) {
    if (&other == this) return;
    std::swap(startEdge, other.startEdge);
    vertices.swapStorage(other.vertices);
    std::swap(spareEdge, other.spareEdge);
    edges.swapStorage(other.edges);
    std::swap(minX, other.minX);
    std::swap(minY, other.minY);
    std::swap(maxX, other.maxX);
    std::swap(maxY, other.maxY);
    std::swap(weightExponents, other.weightExponents);
    std::swap(slope, other.slope);
    std::swap(yFactor, other.yFactor);
    std::swap(reach, other.reach);
    std::swap(centreX, other.centreX);
    std::swap(header, other.header);
    std::swap(properties, other.properties);
    slotPlan_.swap(other.slotPlan_);
    owner = this;
    other.owner = &other;
    queryEdge_ = other.queryEdge_ = kNoEdge;
    runEdge_ = other.runEdge_ = kNoEdge;
    forgetHeights();
    other.forgetHeights();
}

namespace {

// Whether the stored links form a quad-edge structure the walks can follow:
// every id in range, primal entries leading to primal ones and duals to
// duals, Rot Onext Rot Onext the identity, and the origin of a primal entry
// shared by its Onext.
bool storedLinksValid(const std::vector<TinEdgeRecord>& edges, int32_t vertexCount) {
    const auto ids = static_cast<int64_t>(edges.size()) * 4;
    auto next = [&](DirectedEdge e) { return edges[static_cast<size_t>(e >> 2)].next[e & 3]; };
    auto originOf = [&](DirectedEdge e) { return edges[static_cast<size_t>(e >> 2)].origin[(e & 3) >> 1]; };
    for (const TinEdgeRecord& r : edges) {
        for (int k = 0; k < 4; ++k)
            if (r.next[k] < 0 || r.next[k] >= ids || ((r.next[k] ^ k) & 1) != 0) return false;
        if (r.origin[0] < 0 || r.origin[0] >= vertexCount || r.origin[1] < 0 || r.origin[1] >= vertexCount)
            return false;
    }
    for (int64_t id = 0; id < ids; ++id) {
        const auto e = static_cast<DirectedEdge>(id);
        if (next(TinRecord::rot(next(TinRecord::rot(e)))) != e) return false;
        if ((e & 1) == 0 && originOf(next(e)) != originOf(e)) return false;
    }
    return true;
}

}  // namespace

bool TinRecord::loadStored(const std::vector<TinVertex>& storedVertices,
                           const std::vector<TinEdgeRecord>& storedEdges, DirectedEdge storedStart) {
    clear();
    init();
    const auto v = static_cast<int64_t>(storedVertices.size());
    const auto e = static_cast<int64_t>(storedEdges.size());
    if (v < 3 || v > kMaxSegArrayElements || e < 3 || e > kMaxEdgeRecords ||
        !storedLinksValid(storedEdges, static_cast<int32_t>(v)))
        return false;
    if (!vertices.setUpPinned(kVertexGeometry, kVertexGeometry, kVertexGeometry) ||
        !edges.setUpPinned(kEdgeGeometry, kEdgeGeometry, kEdgeGeometry) ||
        !vertices.reserveFor(static_cast<int32_t>(v)) || !edges.reserveFor(static_cast<int32_t>(e))) {
        clear();
        return false;
    }
    for (int32_t i = 0; i < v; ++i) vertices.at(vertices._count++) = storedVertices[static_cast<size_t>(i)];
    addSlots();
    for (int32_t r = 0; r < e; ++r) edges.at(edges._count++) = storedEdges[static_cast<size_t>(r)];
    startEdge = (storedStart >= 0 && storedStart < 4 * e && (storedStart & 1) == 0) ? storedStart : 0;
    spareEdge = -1;
    updateFrameTest();
    refreshEdgeProfiles();
    return true;
}
