#include "plateaus/plateau_rebuild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "database/document_record.h"
#include "database/plateau_records.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/polygon_boolean.h"
#include "geometry/kernel/polygon_graph.h"
#include "plateaus/plateau_table.h"
#include "platform/alerts.h"
#include "platform/log_stream.h"
#include "database/engine_services.h"

namespace {

constexpr double kEps = kTolerance;

// Edge statuses each step of the rebuild walks.
constexpr int32_t kPieceBoundaryMask = kEdgeFirstInside | kEdgeFirstOutside | kEdgeSharedSame |
                                       kEdgeSharedOpposite;                                             // 99
constexpr int32_t kSourceMinusPieceMask = kEdgeFirstInside | kEdgeSecondOutside | kEdgeSharedOpposite;  // 73
constexpr int32_t kTraceRight = 1;
constexpr int32_t kTraceLeft = -1;

// The repeat pass over the earlier pieces of a group ends when a pass
// changes nothing; this bounds it should rounding keep a cut changing.
constexpr int kMaxRepeatPasses = 64;

struct Box {
    double minX = kHugeValue, minY = kHugeValue, maxX = -kHugeValue, maxY = -kHugeValue;
    void add(const Point3D& p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // The boxes overlap or touch (within the tolerance).
    bool meets(const Box& o) const {
        return minX <= o.maxX + kEps && o.minX <= maxX + kEps && minY <= o.maxY + kEps && o.minY <= maxY + kEps;
    }
    // This box lies within the other one (within the tolerance).
    bool within(const Box& o) const {
        return minX >= o.minX - kEps && maxX <= o.maxX + kEps && minY >= o.minY - kEps && maxY <= o.maxY + kEps;
    }
};

using Ring = std::vector<Point3D>;  // open: the first point is not repeated

Box ringBox(const Ring& r) {
    Box b;
    for (const Point3D& p : r) b.add(p);
    return b;
}

double signedArea(const Ring& r) {
    double s = 0.0;
    const size_t n = r.size();
    for (size_t i = 0; i < n; ++i) {
        const Point3D& a = r[i];
        const Point3D& b = r[(i + 1) % n];
        s += a.x * b.y - b.x * a.y;
    }
    return s / 2.0;
}

// Counterclockwise, starting at the leftmost vertex (the lowest among equal
// x): the form every piece and ring of the table has.
void normalizeRing(Ring& r) {
    if (r.size() < 3) return;
    if (signedArea(r) < 0.0) std::reverse(r.begin(), r.end());
    size_t a = 0;
    for (size_t i = 1; i < r.size(); ++i)
        if (r[i].x < r[a].x || (std::fabs(r[i].x - r[a].x) < kEps && r[i].y < r[a].y)) a = i;
    std::rotate(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(a), r.end());
}

// A point buffer filled from a ring, released with it.
struct RingBuffer {
    PointBuffer b;
    explicit RingBuffer(const Ring& r) {
        b.init();
        b.reserve(static_cast<int32_t>(r.size()));
        for (const Point3D& p : r) b.append(p);
    }
    RingBuffer() { b.init(); }
    ~RingBuffer() { b.release(); }
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;
    Ring ring() const { return Ring(b.points(), b.points() + b.count); }
};

// One outline of the rebuild: a source, a working piece or a piece.
struct Outline {
    Ring ring;
    int32_t kind = 0;
    int32_t tag = 0;
    double level = kHugeValue;
    Box box;
    bool swallowed = false;  // a working piece that lies wholly inside a piece

    void setRing(Ring r) {
        ring = std::move(r);
        box = ringBox(ring);
    }
};

// ---------------------------------------------------------------------------
// Sources.

// Why an outline cannot take part, or null when it can.
const char* outlineFault(const Ring& r) {
    if (r.size() < 3) return "fewer than three distinct points";
    const Box b = ringBox(r);
    const double extent = std::max(b.maxX - b.minX, b.maxY - b.minY);
    if (!(extent > kEps) || std::fabs(signedArea(r)) <= 1e-12 * extent * extent) return "no area";
    // Every pair of edges that are not neighbours must stay apart, and
    // neighbours may meet only at their common end point. Edges sorted by
    // their left end; only edges whose x ranges overlap are compared.
    const size_t n = r.size();
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    auto left = [&](size_t i) { return std::min(r[i].x, r[(i + 1) % n].x); };
    auto right = [&](size_t i) { return std::max(r[i].x, r[(i + 1) % n].x); };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return left(a) < left(b); });
    for (size_t oi = 0; oi < n; ++oi) {
        const size_t i = order[oi];
        for (size_t oj = oi + 1; oj < n && left(order[oj]) <= right(i) + kEps; ++oj) {
            const size_t j = order[oj];
            const bool neighbours = (i + 1) % n == j || (j + 1) % n == i;
            Point3D at;
            const int meet = segmentIntersection(r[i], r[(i + 1) % n], toPoint2D(r[j]),
                                                 toPoint2D(r[(j + 1) % n]), at);
            if (meet == kSegmentsApart) continue;
            if (neighbours && (meet == kSegmentsMeetAtEnds || meet == kSegmentsJoinAtEnd) && n > 3) continue;
            if (neighbours && n == 3 && meet != kSegmentsOverlapAtEnd && meet != kSegmentsOverlapInside)
                continue;
            return "a boundary that crosses or touches itself";
        }
    }
    return nullptr;
}

// The node list of a live plateau or house plot as a normalised open ring;
// false for a free slot or a deleted item. Points that are not finite
// numbers leave the ring empty; repeated points are merged.
bool loadFeatureOutline(int32_t kind, int n, Outline& out, bool& finite) {
    const Handle* nodes = nullptr;
    int32_t count = 0;
    finite = true;
    if (kind == kLevelPolylineHousePlot) {
        const HousePlotItem* h = housePlotRecordAt(n);
        if (!h || h->header.state < 1) return false;
        nodes = &h->nodes;
        count = h->nodeCount;
        out.tag = h->header.itemId;
        out.level = h->baseLevel;
    } else if (kind == kLevelPolylinePlateau) {
        const PlateauItem* p = plateauRecordAt(n);
        if (!p || p->header.state < 1) return false;
        nodes = &p->nodes;
        count = p->nodeCount;
        out.tag = p->header.itemId;
        out.level = p->level;
    } else {
        return false;
    }
    out.kind = kind;
    const int32_t stored = getHandleSize(*nodes) / static_cast<int32_t>(sizeof(Point3D));
    count = std::max(0, std::min(count, stored));
    const Point3D* pts = handleData<Point3D>(*nodes);
    Ring r;
    r.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const Point3D& p = pts[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) finite = false;
        if (!r.empty() && std::fabs(r.back().x - p.x) < kEps && std::fabs(r.back().y - p.y) < kEps) continue;
        r.push_back(p);
    }
    while (r.size() > 1 && std::fabs(r.front().x - r.back().x) < kEps &&
           std::fabs(r.front().y - r.back().y) < kEps)
        r.pop_back();
    if (!finite) r.clear();
    normalizeRing(r);
    out.setRing(std::move(r));
    return true;
}

void logSkippedOutline(int32_t kind, int32_t tag, const char* why) {
    char text[160];
    std::snprintf(text, sizeof text, "plateau table: %s %d left out: %s\n",
                  kind == kLevelPolylineHousePlot ? "house plot" : "plateau", static_cast<int>(tag), why);
    globalLogStream().putString(text);
}

// Every live house plot, then every plateau, in table order.
std::vector<Outline> collectPlateauSources() {
    std::vector<Outline> sources;
    for (int32_t kind : {kLevelPolylineHousePlot, kLevelPolylinePlateau}) {
        const int n = kind == kLevelPolylineHousePlot ? housePlotCount() : plateauCount();
        for (int i = 0; i < n; ++i) {
            Outline o;
            bool finite = true;
            if (!loadFeatureOutline(kind, i, o, finite)) continue;
            const char* fault = finite ? outlineFault(o.ring) : "a point that is not a finite number";
            if (fault) {
                logSkippedOutline(kind, o.tag, fault);
                continue;
            }
            sources.push_back(std::move(o));
        }
    }
    return sources;
}

// Processing order: the first kind present first (house plots before
// plateaus), each kind by ascending level, ties in collection order.
std::vector<size_t> sourceOrder(const std::vector<Outline>& sources) {
    std::vector<size_t> order(sources.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (sources[a].kind != sources[b].kind) return sources[a].kind == kLevelPolylineHousePlot;
        return sources[a].level < sources[b].level;
    });
    return order;
}

// ---------------------------------------------------------------------------
// The pieces under construction.

// A uniform grid over the sources' area that lists, per cell, the pieces
// whose box (when entered) touches the cell. A piece's box only shrinks as it
// is cut, so the cells it was entered in stay a superset.
class PieceGrid {
public:
    PieceGrid(const std::vector<Outline>& sources) {
        Box all;
        double extents = 0.0;
        for (const Outline& s : sources) {
            all.add({s.box.minX, s.box.minY, 0});
            all.add({s.box.maxX, s.box.maxY, 0});
            extents += std::max(s.box.maxX - s.box.minX, s.box.maxY - s.box.minY);
        }
        area_ = all;
        if (sources.empty()) return;
        const double span = std::max(all.maxX - all.minX, all.maxY - all.minY);
        cell_ = std::max(extents / static_cast<double>(sources.size()), span / 512.0);
        if (!(cell_ > 0.0)) cell_ = 1.0;
        columns_ = std::min(512, static_cast<int>((all.maxX - all.minX) / cell_) + 1);
        rows_ = std::min(512, static_cast<int>((all.maxY - all.minY) / cell_) + 1);
        cells_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), {});
        stamp_.clear();
    }
    void add(int32_t piece, const Box& b) {
        if (cells_.empty()) return;
        forCells(b, [&](std::vector<int32_t>& c) { c.push_back(piece); });
    }
    // Pieces whose cells the box touches, each once.
    void candidates(const Box& b, std::vector<int32_t>& out) {
        out.clear();
        if (cells_.empty()) return;
        ++round_;
        forCells(b, [&](std::vector<int32_t>& c) {
            for (int32_t p : c) {
                if (static_cast<size_t>(p) >= stamp_.size()) stamp_.resize(static_cast<size_t>(p) + 1, 0);
                if (stamp_[static_cast<size_t>(p)] == round_) continue;
                stamp_[static_cast<size_t>(p)] = round_;
                out.push_back(p);
            }
        });
    }

private:
    int column(double x) const {
        return std::clamp(static_cast<int>(std::floor((x - area_.minX) / cell_)), 0, columns_ - 1);
    }
    int row(double y) const {
        return std::clamp(static_cast<int>(std::floor((y - area_.minY) / cell_)), 0, rows_ - 1);
    }
    template <typename F>
    void forCells(const Box& b, F f) {
        const int c0 = column(b.minX - kEps), c1 = column(b.maxX + kEps);
        const int r0 = row(b.minY - kEps), r1 = row(b.maxY + kEps);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                f(cells_[static_cast<size_t>(r) * static_cast<size_t>(columns_) + c]);
    }
    Box area_;
    double cell_ = 1.0;
    int columns_ = 0, rows_ = 0;
    std::vector<std::vector<int32_t>> cells_;
    std::vector<uint32_t> stamp_;
    uint32_t round_ = 0;
};

// The piece list with its group numbers. Pieces keep their slot in `pieces`
// for the whole build; `order` is the piece-list order (an enclosing piece
// moves in front of the pieces it encloses) and `position` its inverse.
struct PieceSet {
    std::vector<Outline> pieces;
    std::vector<int32_t> group;
    std::vector<int32_t> order;
    std::vector<int32_t> position;
    PieceGrid grid;

    explicit PieceSet(const std::vector<Outline>& sources) : grid(sources) {}

    void append(Outline o, int32_t g) {
        const int32_t id = static_cast<int32_t>(pieces.size());
        grid.add(id, o.box);
        pieces.push_back(std::move(o));
        group.push_back(g);
        position.push_back(static_cast<int32_t>(order.size()));
        order.push_back(id);
    }
    // Moves the piece from its position to an earlier one; the pieces in
    // between shift back by one.
    void moveTo(int32_t id, int32_t to) {
        const int32_t from = position[static_cast<size_t>(id)];
        if (to >= from) return;
        order.erase(order.begin() + from);
        order.insert(order.begin() + to, id);
        for (int32_t p = to; p <= from; ++p) position[static_cast<size_t>(order[static_cast<size_t>(p)])] = p;
    }
    // Pieces whose box meets the box, in piece-list order.
    void meeting(const Box& b, std::vector<int32_t>& out) {
        grid.candidates(b, out);
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](int32_t id) { return !pieces[static_cast<size_t>(id)].box.meets(b); }),
                  out.end());
        std::sort(out.begin(), out.end(), [&](int32_t a, int32_t c) {
            return position[static_cast<size_t>(a)] < position[static_cast<size_t>(c)];
        });
    }
};

// ---------------------------------------------------------------------------
// Cutting a source against one piece.

struct CutResult {
    bool crossed = false;  // some working piece crosses the piece or shares edges with it
    bool changed = false;  // some working piece lost area or was split
};

// Traces the piece's boundary over the graph: the same area with every
// vertex where the working piece meets it.
void takeContactVertices(PolygonGraph& g, Outline& piece) {
    int32_t sv, e, st;
    if (!g.findStartEdge(kPieceBoundaryMask, sv, e, st)) return;
    RingBuffer traced;
    if (g.traceRing(sv, e, kPieceBoundaryMask, kTraceRight, traced.b) && traced.b.count >= 3) {
        Ring r = traced.ring();
        normalizeRing(r);
        piece.setRing(std::move(r));
    }
    g.restoreWalkedEdges();
}

// The working piece cut against one piece: false when the graph gave up.
bool cutWorkingPiece(Outline& piece, std::vector<Outline>& working, size_t w, CutResult& result) {
    PolygonGraph g;
    const RingBuffer first(piece.ring), second(working[w].ring);
    Box both = piece.box;
    both.add({working[w].box.minX, working[w].box.minY, 0});
    both.add({working[w].box.maxX, working[w].box.maxY, 0});
    const int32_t edges = first.b.count + second.b.count;
    g.useSpatialIndex(both.minX, both.minY, both.maxX, both.maxY, edges);
    g.addFirstOutline(first.b, false);
    g.addSecondOutline(second.b, true);
    if (g.failed()) return false;
    const int32_t h = g.contactCount();
    if (h == 0) return true;
    g.setEdgeStatus(first.b, second.b);
    takeContactVertices(g, piece);
    int32_t sv, e, st;
    if (h == 1) {
        // Touching without crossing: the working piece keeps its area and
        // takes the touching vertex.
        const Point3D& a = working[w].ring[0];
        const Point3D& b = working[w].ring[1];
        const bool inside = pointInGraphOutline({(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}, first.b) ==
                            PointLocation::kInside;
        const int32_t mask = inside ? kEdgeSecondInside : kEdgeSecondOutside;
        RingBuffer traced;
        if (g.findStartEdge(mask, sv, e, st) && g.traceRing(sv, e, mask, kTraceRight, traced.b) &&
            traced.b.count >= 3) {
            Ring r = traced.ring();
            normalizeRing(r);
            working[w].setRing(std::move(r));
        }
        return true;
    }
    result.crossed = true;
    const double areaBefore = std::fabs(signedArea(working[w].ring));
    std::vector<Ring> rings;
    while (g.findStartEdge(kSourceMinusPieceMask, sv, e, st)) {
        RingBuffer traced;
        const int32_t direction = st == kEdgeSecondOutside ? kTraceLeft : kTraceRight;
        if (!g.traceRing(sv, e, kSourceMinusPieceMask, direction, traced.b) || traced.b.count < 3) continue;
        Ring r = traced.ring();
        normalizeRing(r);
        if (std::fabs(signedArea(r)) <= 0.0) continue;
        rings.push_back(std::move(r));
    }
    if (rings.empty()) {
        working[w].swallowed = true;
        result.changed = true;
        return true;
    }
    double areaAfter = 0.0;
    for (const Ring& r : rings) areaAfter += std::fabs(signedArea(r));
    if (rings.size() > 1 || areaBefore - areaAfter > 1e-9 * std::max(1.0, areaBefore)) result.changed = true;
    working[w].setRing(std::move(rings[0]));
    for (size_t k = 1; k < rings.size(); ++k) {
        Outline more = working[w];
        more.setRing(std::move(rings[k]));
        working.push_back(std::move(more));
    }
    return true;
}

// Every working piece cut against piece i; the piece takes the contact
// vertices. A piece that the source crosses joins the source's group.
CutResult cutSourceAgainstPiece(PieceSet& set, std::vector<Outline>& working, int32_t i, int32_t s) {
    CutResult result;
    Outline& piece = set.pieces[static_cast<size_t>(i)];
    const size_t n = working.size();
    for (size_t w = 0; w < n; ++w) {
        if (working[w].swallowed || !working[w].box.meets(piece.box)) continue;
        CutResult one;
        if (!cutWorkingPiece(piece, working, w, one)) {
            globalLogStream().putString("plateau table: an outline cut gave up\n");
            continue;
        }
        result.crossed = result.crossed || one.crossed;
        result.changed = result.changed || one.changed;
    }
    if (result.crossed) set.group[static_cast<size_t>(i)] = s;
    return result;
}

// Inserts source s: cut against the existing pieces, the touched groups
// merged into group s, the remaining working pieces appended.
void insertSourceOutline(PieceSet& set, const Outline& source, int32_t s) {
    std::vector<Outline> working{source};
    std::vector<int32_t> touched;
    std::vector<int32_t> existing;
    set.meeting(source.box, existing);
    for (int32_t i : existing) {
        const int32_t g = set.group[static_cast<size_t>(i)];
        if (!cutSourceAgainstPiece(set, working, i, s).crossed) continue;
        if (std::find(touched.begin(), touched.end(), g) == touched.end()) touched.push_back(g);
        // A cut can leave the working pieces overlapping earlier pieces of the
        // same group again only while cuts still take area away; a pass that
        // changes nothing ends the repeat.
        for (int pass = 0; pass < kMaxRepeatPasses; ++pass) {
            bool changed = false;
            for (int32_t j : existing) {
                if (set.position[static_cast<size_t>(j)] >= set.position[static_cast<size_t>(i)]) break;
                if (set.group[static_cast<size_t>(j)] != g) continue;
                changed = cutSourceAgainstPiece(set, working, j, s).changed || changed;
            }
            if (!changed) break;
        }
    }
    for (size_t p = 0; p < set.group.size(); ++p)
        if (std::find(touched.begin(), touched.end(), set.group[p]) != touched.end()) set.group[p] = s;
    for (Outline& w : working) {
        if (w.swallowed) continue;
        const int32_t id = static_cast<int32_t>(set.pieces.size());
        const Box box = w.box;
        set.append(std::move(w), s);
        // An enclosing piece comes before the pieces it encloses.
        std::vector<int32_t> inside;
        set.meeting(box, inside);
        for (int32_t k : inside) {
            if (k == id || !set.pieces[static_cast<size_t>(k)].box.within(box)) continue;
            const RingBuffer a(set.pieces[static_cast<size_t>(k)].ring),
                b(set.pieces[static_cast<size_t>(id)].ring);
            const PolygonRelation rel = classifyPolygonPair(a.b, b.b);
            if (rel == PolygonRelation::kEqual || rel == PolygonRelation::kFirstInside) {
                set.moveTo(id, set.position[static_cast<size_t>(k)]);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Records.

// Vertices of one record, matched within the tolerance.
class VertexIndex {
public:
    int32_t id(const Point3D& p) {
        const int64_t cx = cellOf(p.x), cy = cellOf(p.y);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy) {
                auto it = cells_.find(key(cx + dx, cy + dy));
                if (it == cells_.end()) continue;
                for (int32_t v : it->second)
                    if (pointsCoincide(points_[static_cast<size_t>(v)], p)) return v;
            }
        const int32_t v = static_cast<int32_t>(points_.size());
        points_.push_back(p);
        cells_[key(cx, cy)].push_back(v);
        return v;
    }
    const Point3D& point(int32_t v) const { return points_[static_cast<size_t>(v)]; }
    int32_t size() const { return static_cast<int32_t>(points_.size()); }

private:
    static constexpr double kCell = 1e-6;
    static int64_t cellOf(double v) { return static_cast<int64_t>(std::floor(v / kCell)); }
    static uint64_t key(int64_t x, int64_t y) {
        return static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y);
    }
    std::vector<Point3D> points_;
    std::unordered_map<uint64_t, std::vector<int32_t>> cells_;
};

uint64_t edgeKey(int32_t from, int32_t to) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | static_cast<uint32_t>(to);
}

// The pieces of one record with their vertices matched, and every piece edge
// by its end points.
struct RecordEdges {
    VertexIndex vertices;
    std::vector<std::vector<int32_t>> ids;  // per piece, per point
    std::unordered_map<uint64_t, std::vector<std::pair<int32_t, int32_t>>>
        edges;  // (from, to) -> (piece, point)

    explicit RecordEdges(const std::vector<const Outline*>& pieces) {
        ids.resize(pieces.size());
        for (size_t a = 0; a < pieces.size(); ++a) {
            const Ring& r = pieces[a]->ring;
            for (const Point3D& p : r) ids[a].push_back(vertices.id(p));
            const size_t n = r.size();
            for (size_t k = 0; k < n; ++k)
                edges[edgeKey(ids[a][k], ids[a][(k + 1) % n])].emplace_back(static_cast<int32_t>(a),
                                                                            static_cast<int32_t>(k));
        }
    }
};

// The union rings of the record's pieces: every piece edge whose reverse
// edge belongs to another piece is inner; the others are walked into rings,
// the first from the leftmost-lowest vertex (the outer boundary). Pieces of
// one record never overlap and share their contact vertices, so an edge
// and its reverse are the whole story. False when the edges do not close
// into rings.
bool traceUnionRings(const std::vector<const Outline*>& pieces, const RecordEdges& re,
                     std::vector<Ring>& rings) {
    struct Directed {
        int32_t from, to;
        bool used;
    };
    std::vector<Directed> boundary;
    std::vector<std::vector<int32_t>> outgoing(static_cast<size_t>(re.vertices.size()));
    for (size_t a = 0; a < pieces.size(); ++a) {
        if (pieces[a]->ring.size() < 3) continue;
        const size_t n = re.ids[a].size();
        for (size_t k = 0; k < n; ++k) {
            const int32_t u = re.ids[a][k], v = re.ids[a][(k + 1) % n];
            if (u == v) continue;
            if (re.edges.count(edgeKey(v, u))) continue;
            outgoing[static_cast<size_t>(u)].push_back(static_cast<int32_t>(boundary.size()));
            boundary.push_back({u, v, false});
        }
    }
    // Start edges by their start vertex, leftmost-lowest first.
    std::vector<int32_t> starts(boundary.size());
    for (size_t i = 0; i < starts.size(); ++i) starts[i] = static_cast<int32_t>(i);
    std::stable_sort(starts.begin(), starts.end(), [&](int32_t a, int32_t b) {
        const Point3D& p = re.vertices.point(boundary[static_cast<size_t>(a)].from);
        const Point3D& q = re.vertices.point(boundary[static_cast<size_t>(b)].from);
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    });
    for (int32_t s : starts) {
        if (boundary[static_cast<size_t>(s)].used) continue;
        Ring ring;
        int32_t e = s;
        const int32_t first = boundary[static_cast<size_t>(s)].from;
        while (true) {
            Directed& d = boundary[static_cast<size_t>(e)];
            d.used = true;
            ring.push_back(re.vertices.point(d.from));
            if (d.to == first) break;
            // At a vertex the boundary passes more than once, the sharpest
            // right turn keeps the rings simple.
            int32_t next = -1;
            double best = 0.0;
            for (int32_t c : outgoing[static_cast<size_t>(d.to)]) {
                if (boundary[static_cast<size_t>(c)].used) continue;
                const double turn = sweepAngleDeg(re.vertices.point(d.from), re.vertices.point(d.to),
                                                  re.vertices.point(boundary[static_cast<size_t>(c)].to));
                if (next < 0 || turn < best) {
                    next = c;
                    best = turn;
                }
            }
            if (next < 0) return false;
            e = next;
        }
        if (ring.size() < 3) return false;
        normalizeRing(ring);
        rings.push_back(std::move(ring));
    }
    return !rings.empty();
}

void appendRing(LevelPolylineList& list, const Ring& r, int32_t kind, int32_t tag, double level) {
    LevelPolyline p;
    p.kind = kind;
    p.tag = tag;
    p.level = level;
    for (const Point3D& q : r) p.appendPoint(q);
    p.appendPoint(r.front());
    list.append(p);
    disposeHandle(p.points);
}

// The source piece edge of every ring edge: ring 0 runs with its pieces,
// the further rings against them.
void computeRingEdgeSources(PlateauRecord& record, const std::vector<Ring>& rings, const RecordEdges& re,
                            VertexIndex& index) {
    for (size_t r = 0; r < rings.size(); ++r) {
        LevelPolyline& ring = record.rings.at(static_cast<int32_t>(r));
        ring.initEdgeArrays();
        const size_t n = rings[r].size();
        for (size_t k = 0; k < n; ++k) {
            const Point3D& prev = rings[r][k];
            const Point3D& cur = rings[r][(k + 1) % n];
            const int32_t u = index.id(prev), v = index.id(cur);
            auto it = re.edges.find(r == 0 ? edgeKey(u, v) : edgeKey(v, u));
            int32_t piece = -1, point = 0;
            if (it != re.edges.end()) {
                piece = it->second.front().first;
                point = it->second.front().second;
            }
            ring.appendEdgeSource(piece, point, leftNormalAngle360(toPoint2D(prev), toPoint2D(cur)));
        }
    }
}

// A link for every inner piece edge, from the higher piece (from both when
// the levels are equal).
void computePlateauLinks(PlateauRecord& record, const std::vector<const Outline*>& pieces,
                         const RecordEdges& re) {
    record.resetLinks();
    std::vector<std::vector<bool>> ringEdge(pieces.size());
    for (size_t a = 0; a < pieces.size(); ++a) ringEdge[a].assign(pieces[a]->ring.size(), false);
    for (int32_t r = 0; r < record.rings.count(); ++r) {
        const LevelPolyline& ring = record.rings.at(r);
        for (int32_t e = 0; e < ring.edgeCount; ++e) {
            int32_t piece, point;
            if (ring.getEdgeLinks(piece, point, e) && piece >= 0)
                ringEdge[static_cast<size_t>(piece)][static_cast<size_t>(point)] = true;
        }
    }
    for (size_t a = 0; a < pieces.size(); ++a) {
        const Ring& r = pieces[a]->ring;
        const size_t n = r.size();
        for (size_t k = 0; k < n; ++k) {
            if (ringEdge[a][k]) continue;
            auto it = re.edges.find(edgeKey(re.ids[a][(k + 1) % n], re.ids[a][k]));
            if (it == re.edges.end()) continue;
            for (const auto& [b, m] : it->second) {
                if (static_cast<size_t>(b) == a || pieces[static_cast<size_t>(b)]->level > pieces[a]->level)
                    continue;
                PlateauLink link;
                link.a = static_cast<int32_t>(a);
                link.k = static_cast<int32_t>(k);
                link.b = b;
                link.m = m;
                link.angle = leftNormalAngle360(toPoint2D(r[k]), toPoint2D(r[(k + 1) % n]));
                record.appendLink(link);
                break;
            }
        }
    }
}

// The rings of the union through the polygon booleans: the fallback for
// pieces whose edges do not pair up.
bool unionByBooleans(const std::vector<const Outline*>& pieces, std::vector<Ring>& rings) {
    PointArraySet first, others, result;
    for (size_t a = 0; a < pieces.size(); ++a) {
        PointBuffer* b = (a == 0 ? first : others).at((a == 0 ? first : others).size())->at(0);
        for (const Point3D& p : pieces[a]->ring) b->append(p);
    }
    unionPolygonSets(first, others, result, true);
    for (int32_t i = 0; i < result.size(); ++i)
        for (int32_t k = 0; k < result.polygon(i).size(); ++k) {
            const PointBuffer& b = result.polygon(i).ring(k);
            Ring r(b.points(), b.points() + b.count);
            normalizeRing(r);
            if (r.size() >= 3) rings.push_back(std::move(r));
        }
    std::stable_sort(rings.begin(), rings.end(), [](const Ring& a, const Ring& b) {
        return a[0].x < b[0].x || (a[0].x == b[0].x && a[0].y < b[0].y);
    });
    return !rings.empty();
}

// Fills one record from its pieces: pieces, union rings, ring edge sources
// and links. False when the union has no ring.
bool buildRecord(PlateauRecord& record, const std::vector<const Outline*>& pieces) {
    for (const Outline* p : pieces) appendRing(record.pieces, p->ring, p->kind, p->tag, p->level);
    std::vector<const Outline*> unionPieces;
    for (const Outline* p : pieces)
        if (p->ring.size() >= 3) unionPieces.push_back(p);
    RecordEdges re(pieces);
    std::vector<Ring> rings;
    if (!traceUnionRings(pieces, re, rings)) {
        rings.clear();
        if (unionPieces.empty() || !unionByBooleans(unionPieces, rings)) return false;
    }
    for (const Ring& r : rings) appendRing(record.rings, r, kLevelPolylineNoKind, 0, kHugeValue);
    VertexIndex& index = re.vertices;
    computeRingEdgeSources(record, rings, re, index);
    computePlateauLinks(record, pieces, re);
    return true;
}

Box levelPolylineBox(const LevelPolyline& p) {
    Box b;
    for (int32_t i = 0; i < p.count; ++i) b.add(p.pointData()[i]);
    return b;
}

// The innermost piece of another record that encloses each record's base
// ring.
void assignPlateauParents(PlateauTable& table) {
    const int32_t n = table.count;
    std::vector<Box> bases(static_cast<size_t>(n));
    for (int32_t r = 0; r < n; ++r)
        bases[static_cast<size_t>(r)] = levelPolylineBox(table.records.elementAt(r)->rings.at(0));
    for (int32_t r = 0; r < n; ++r) {
        PlateauRecord& rec = *table.records.elementAt(r);
        const LevelPolyline& base = rec.rings.at(0);
        if (base.count < 4) continue;
        Box chosenBox;
        const LevelPolyline* chosen = nullptr;
        for (int32_t q = 0; q < n; ++q) {
            if (q == r || !bases[static_cast<size_t>(r)].within(bases[static_cast<size_t>(q)])) continue;
            PlateauRecord& other = *table.records.elementAt(q);
            for (int32_t j = 0; j < other.pieces.count(); ++j) {
                const LevelPolyline& piece = other.pieces.at(j);
                if (!bases[static_cast<size_t>(r)].within(levelPolylineBox(piece))) continue;
                if (!isInsideOrCoincident(base, piece)) continue;
                if (!chosen || (bases[static_cast<size_t>(q)].within(chosenBox) &&
                                isInsideOrCoincident(other.rings.at(0), *chosen))) {
                    rec.parentRecord = q;
                    rec.parentOutline = j;
                    chosen = &piece;
                    chosenBox = levelPolylineBox(piece);
                }
                break;
            }
        }
    }
}

void beepAndLog(const char* text) {
    beepTimes(1);
    globalLogStream().putString(text);
}

// Groups the pieces into records in ascending group order; a record whose
// union gives no ring is dropped. Returns the record count.
int32_t buildPlateauRecords(PlateauTable& table, const PieceSet& set) {
    std::vector<int32_t> byGroup(set.order);
    std::stable_sort(byGroup.begin(), byGroup.end(), [&](int32_t a, int32_t b) {
        return set.group[static_cast<size_t>(a)] < set.group[static_cast<size_t>(b)];
    });
    int32_t count = 0;
    for (size_t start = 0; start < byGroup.size();) {
        size_t end = start;
        const int32_t g = set.group[static_cast<size_t>(byGroup[start])];
        std::vector<const Outline*> pieces;
        while (end < byGroup.size() && set.group[static_cast<size_t>(byGroup[end])] == g)
            pieces.push_back(&set.pieces[static_cast<size_t>(byGroup[end++])]);
        start = end;
        if (count >= table.records._limit && !table.records.resize(std::max<int32_t>(4, count * 2))) {
            beepAndLog("plateau table: no room for more records\n");
            break;
        }
        PlateauRecord& record = *table.records.elementAt(count);
        record.reset();
        if (!buildRecord(record, pieces)) {
            // Only this record is lost: its pieces leave the table.
            beepAndLog("plateau table: a group of outlines gave no union and was left out\n");
            for (int32_t j = 0; j < record.rings.count(); ++j) record.rings.at(j).releaseEdgeArrays();
            record.releaseLinks();
            record.pieces.clear();
            record.rings.clear();
            continue;
        }
        ++count;
        table.records.setCount(count);
    }
    table.count = count;
    if (count > 0) assignPlateauParents(table);
    return count;
}

}  // namespace

void rebuildPlateauTable() {
    if (!currentDocument) return;
    inputBarBeginProgress();
    refreshPlateauRecords(0);
    releasePlateauTable();
    PlateauTable& table = currentDocument->plateauTable;
    std::vector<Outline> sources = collectPlateauSources();
    PieceSet set(sources);
    for (size_t s : sourceOrder(sources)) insertSourceOutline(set, sources[s], static_cast<int32_t>(s));
    table.count = 0;
    buildPlateauRecords(table, set);
    inputBarEndProgress();
}
