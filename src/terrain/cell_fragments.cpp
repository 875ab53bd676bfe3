#include "terrain/cell_fragments.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "database/record_access.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "geometry/kernel/geometry_utilities.h"
#include "plateaus/plateau_table.h"
#include "terrain/boundary_grid.h"
#include "terrain/cell_ground.h"
#include "terrain/grid_cells.h"
#include "terrain/outline_front.h"
#include "terrain/outline_walls.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kBoundaryKind = 3;
constexpr int kPlateauRecordKind = 8;
constexpr int kVolumeRunMode = 1;
constexpr int kRoadKind = 22;
constexpr int kPathKind = 23;
constexpr int kInsideCell = 4;

// The cell's own vertices and those of the cell walked before it (the cell
// below in the same column).
HandleList cellVertices = nullptr;
HandleList previousCellVertices = nullptr;

// The cell rectangle from cellCorners(): C0 lower left, C1 upper left, C2
// upper right, C3 lower right.
struct CellBox {
    double x0, y0, x1, y1;
    double perimeter() const { return 2.0 * ((x1 - x0) + (y1 - y0)); }
    // Clockwise position along the border from C0.
    double borderPosition(const Point3D& p, int side) const {
        const double h = y1 - y0, w = x1 - x0;
        switch (side) {
        case 0:
            return p.y - y0;
        case 1:
            return h + (p.x - x0);
        case 2:
            return h + w + (y1 - p.y);
        default:
            return std::fmod(2.0 * h + w + (x1 - p.x), perimeter());
        }
    }
    double cornerPosition(int k) const {
        const double h = y1 - y0, w = x1 - x0;
        const double at[4] = {0.0, h, h + w, 2.0 * h + w};
        return at[k];
    }
    bool strictlyInside(double x, double y) const {
        const double tol = modelTolerance();
        return x > x0 + tol && x < x1 - tol && y > y0 + tol && y < y1 - tol;
    }
};

CellBox currentBox() {
    const Point3D* c = cellCorners();
    return CellBox{c[0].x, c[0].y, c[2].x, c[2].y};
}

// One closed outline of a feature: its distinct nodes and the direction in
// which it is walked so that the feature lies on the walk's right.
struct FeatureRing {
    int section = -1;
    std::vector<Point3D> nodes;
    int direction = 1;
    LevelPolyline line;  // plateau records: the ring with its edge sources
};

double signedArea(const std::vector<Point3D>& p) {
    double a = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point3D& q = p[i];
        const Point3D& r = p[(i + 1) % p.size()];
        a += q.x * r.y - r.x * q.y;
    }
    return a / 2.0;
}

void addRing(std::vector<FeatureRing>& rings, FeatureRing ring, bool hole) {
    // The closing node repeats the first.
    if (ring.nodes.size() > 1 && samePlanPoint(ring.nodes.front(), ring.nodes.back())) ring.nodes.pop_back();
    if (ring.nodes.size() < 2) return;
    const bool counterClockwise = signedArea(ring.nodes) > 0.0;
    // Outer outlines are walked clockwise, holes counter-clockwise.
    ring.direction = counterClockwise == hole ? 1 : -1;
    rings.push_back(ring);
}

// The rings of the site boundary and of every feature asked for during a
// walk over every cell (they do not change in between), by kind and index,
// with the walk's serial; 0 for none.
std::map<std::pair<int, int>, std::vector<FeatureRing>> walkRings;
int walkRingsWalk = 0;

std::vector<FeatureRing> featureRingsOf(int kind, int index);

const std::vector<FeatureRing>& featureRings(int kind, int index, std::vector<FeatureRing>& scratch) {
    if (cellWalkSerial() != 0) {
        if (walkRingsWalk != cellWalkSerial()) {
            walkRings.clear();
            walkRingsWalk = cellWalkSerial();
        }
        const auto [at, added] = walkRings.try_emplace({kind, kind == kBoundaryKind ? 0 : index});
        if (added) at->second = featureRingsOf(kind, index);
        return at->second;
    }
    scratch = featureRingsOf(kind, index);
    return scratch;
}

std::vector<FeatureRing> featureRingsOf(int kind, int index) {
    std::vector<FeatureRing> rings;
    FeatureRing r;
    if (kind == kBoundaryKind) {
        std::int32_t count = 0;
        Handle nodes = boundaryNodes(count);
        for (int k = 0; nodes && k < count; ++k) r.nodes.push_back(handleData<Point3D>(nodes)[k]);
        addRing(rings, r, false);
    } else if (kind == kRoadKind || kind == kPathKind) {
        const int n = kind == kRoadKind ? roadNodeCount(index) : pathNodeCount(index);
        for (int k = 0; k < n; ++k) {
            Point3D p;
            if (kind == kRoadKind)
                getRoadNodeAt(index, p, k);
            else
                getPathNodeAt(index, p, k);
            r.nodes.push_back(p);
        }
        addRing(rings, r, false);
    } else if (kind == kPlateauRecordKind) {
        if (getPlateauBaseOutline(index, r.line)) {
            for (int k = 0; k < r.line.count; ++k) r.nodes.push_back(r.line.pointData()[k]);
            addRing(rings, r, false);
        }
        for (int s = 0; s < plateauSectionCount(index); ++s) {
            FeatureRing sec;
            sec.section = s;
            if (!getPlateauSection(index, s, sec.line)) continue;
            for (int k = 0; k < sec.line.count; ++k) sec.nodes.push_back(sec.line.pointData()[k]);
            addRing(rings, sec, true);
        }
    }
    return rings;
}

// A crossing of the feature's outline with the cell border.
struct Crossing {
    CellEntry entry;
    double along = 0.0;   // position along the ring: segment + fraction
    double border = 0.0;  // clockwise position along the cell border
    bool entering = false;
    bool used = false;
};

double alongRing(const FeatureRing& ring, const CellEntry& e) {
    const int n = static_cast<int>(ring.nodes.size());
    const int s = ((e.segment % n) + n) % n;
    const Point3D& a = ring.nodes[static_cast<std::size_t>(s)];
    const Point3D& b = ring.nodes[static_cast<std::size_t>((s + 1) % n)];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    return len > 0.0 ? s + std::min(1.0, std::hypot(e.point.x - a.x, e.point.y - a.y) / len) : s;
}

// How far position `to` lies ahead of `from` along the walk, in (0, n].
double aheadOnRing(const FeatureRing& ring, double from, double to) {
    const double n = static_cast<double>(ring.nodes.size());
    double d = std::fmod((to - from) * ring.direction + 2.0 * n, n);
    if (d < 1e-12) d = n;
    return d;
}

// Calls visit(k) for the ring's nodes strictly between two positions, in
// walk order, until it answers false.
template <class Visit>
void forNodesBetween(const FeatureRing& ring, double from, double to, Visit visit) {
    const int n = static_cast<int>(ring.nodes.size());
    const double limit = aheadOnRing(ring, from, to);
    int k = ring.direction > 0 ? static_cast<int>(std::floor(from + 1e-12)) + 1
                               : static_cast<int>(std::ceil(from - 1e-12)) - 1;
    for (int step = 0; step < n; ++step, k += ring.direction) {
        if (aheadOnRing(ring, from, k) >= limit - 1e-12) break;
        if (!visit(((k % n) + n) % n)) break;
    }
}

// The ring's nodes strictly between two positions, in walk order.
std::vector<int> nodesBetween(const FeatureRing& ring, double from, double to) {
    std::vector<int> out;
    forNodesBetween(ring, from, to, [&](int k) {
        out.push_back(k);
        return true;
    });
    return out;
}

// The ring segment a walk step starting at `along` runs on.
int segmentAfter(const FeatureRing& ring, double along) {
    const int n = static_cast<int>(ring.nodes.size());
    const int s = static_cast<int>(std::floor(along + 1e-12));
    const bool atNode = std::fabs(along - std::round(along)) < 1e-12;
    if (ring.direction > 0) return ((s % n) + n) % n;
    return (((atNode ? s - 1 : s) % n) + n) % n;
}

bool insideClosedCell(const Point3D& p, const CellBox& box) {
    const double tol = modelTolerance();
    return p.x > box.x0 - tol && p.x < box.x1 + tol && p.y > box.y0 - tol && p.y < box.y1 + tol;
}

bool itemMatches(int kind, int index, const FeatureRing& ring, const CellEntry& e) {
    if (kind == kBoundaryKind) return true;
    if (e.item != index) return false;
    return kind != kPlateauRecordKind || e.section == ring.section;
}

// Whether the outline runs into the cell after the crossing: a point a
// little ahead along the walk lies strictly inside the cell.
bool entersCell(const FeatureRing& ring, const Crossing& c, const Crossing& next, const CellBox& box) {
    const Point3D& p = c.entry.point;
    // The first node ahead that is not at the crossing decides; the rest of
    // the ring is not looked at.
    bool enters = false;
    forNodesBetween(ring, c.along, c.along + ring.direction * (ring.nodes.size() - 0.5), [&](int k) {
        const Point3D& q = ring.nodes[static_cast<std::size_t>(k)];
        if (samePlanPoint(q, p)) return true;
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        double reach = len;
        if (!samePlanPoint(next.entry.point, p) &&
            aheadOnRing(ring, c.along, next.along) < aheadOnRing(ring, c.along, k))
            reach = std::hypot(next.entry.point.x - p.x, next.entry.point.y - p.y);
        const double f = reach / 2.0 / len;
        enters = box.strictlyInside(p.x + f * (q.x - p.x), p.y + f * (q.y - p.y));
        return false;
    });
    return enters;
}

// The ring's crossings in walk order, each point taken once, into out.
void ringCrossings(int kind, int index, const FeatureRing& ring, const CellBox& box,
                   std::vector<Crossing>& out) {
    GridCell& cell = cellEntries();
    out.clear();
    for (int i = 0; i < gridCellCrossingCount(kind, cell); ++i) {
        Crossing c;
        gridCellGetEntry(kind, CellPart::Crossing, i, cell, c.entry);
        if (!itemMatches(kind, index, ring, c.entry)) continue;
        bool known = false;
        for (const Crossing& o : out) known = known || samePlanPoint(o.entry.point, c.entry.point);
        if (known) continue;
        c.along = alongRing(ring, c.entry);
        c.border = box.borderPosition(c.entry.point, c.entry.side);
        out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [&](const Crossing& a, const Crossing& b) {
        return a.along * ring.direction < b.along * ring.direction;
    });
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].entering = entersCell(ring, out[i], out[(i + 1) % out.size()], box);
}

// One point of a piece and how the walk reached it.
struct PiecePoint {
    Point3D point{};
    bool alongOutline = false;  // the step to this point ran along the outline
    int ring = -1;              // the ring and segment of that step
    int segment = -1;
    bool corner = false;
    bool node = false;  // an outline node inside the cell
    // A border step along a cell side on which the outline runs (a grid
    // line): an outline edge of the feature that the terrain across the
    // side takes, not this cell's.
    bool onSide = false;
};

// The pieces of one feature in the cell.  Kept from call to call: each
// piece's room is reused by the next cell's.
class PieceList {
public:
    // A new empty piece at the end.
    std::vector<PiecePoint>& open() {
        if (count_ == slots_.size()) slots_.emplace_back();
        std::vector<PiecePoint>& piece = slots_[count_++];
        piece.clear();
        return piece;
    }
    // Drops the piece opened last.
    void dropLast() { --count_; }
    void clear() { count_ = 0; }
    bool empty() const { return count_ == 0; }
    auto begin() const { return slots_.begin(); }
    auto end() const { return slots_.begin() + static_cast<std::ptrdiff_t>(count_); }

private:
    std::vector<std::vector<PiecePoint>> slots_;
    std::size_t count_ = 0;
};

struct FeatureEvents {
    int kind = 0;
    const std::vector<FeatureRing>& rings;
    std::vector<std::vector<Crossing>>& crossings;  // per ring, in walk order
};

struct CrossingRef {
    int ring;
    int at;
};

// The height of an outline node: the node entry's where the cell has one,
// else the node's own (roads, paths) or the cell's surface.
Point3D nodePoint(const FeatureEvents& f, const FeatureRing& ring, int k, double (*surface)(double, double)) {
    Point3D p = ring.nodes[static_cast<std::size_t>(k)];
    GridCell& cell = cellEntries();
    for (int i = 0; i < gridCellNodeCount(f.kind, cell); ++i) {
        CellEntry e;
        gridCellGetEntry(f.kind, CellPart::Node, i, cell, e);
        if (samePlanPoint(e.point, p)) return Point3D{p.x, p.y, e.point.z};
    }
    if (f.kind != kRoadKind && f.kind != kPathKind) p.z = surface(p.x, p.y);
    return p;
}

// The entering crossing nearest ahead of the border position, or ring -1.
CrossingRef nextEntering(FeatureEvents& f, double from, double perimeter, const CrossingRef& start) {
    CrossingRef best{-1, -1};
    double bestAhead = 1e101;
    for (std::size_t r = 0; r < f.crossings.size(); ++r)
        for (std::size_t i = 0; i < f.crossings[r].size(); ++i) {
            const Crossing& e = f.crossings[r][i];
            const bool isStart = static_cast<int>(r) == start.ring && static_cast<int>(i) == start.at;
            if (!e.entering || (e.used && !isStart)) continue;
            double ahead = std::fmod(e.border - from + 2.0 * perimeter, perimeter);
            if (ahead > perimeter - modelTolerance()) ahead = 0.0;
            if (ahead < bestAhead) {
                bestAhead = ahead;
                best = {static_cast<int>(r), static_cast<int>(i)};
            }
        }
    return best;
}

// The corners passed on the clockwise border walk from one position to
// another.
void appendCorners(std::vector<PiecePoint>& piece, double from, double to, const CellBox& box) {
    const double perimeter = box.perimeter();
    const double span = std::fmod(to - from + 2.0 * perimeter, perimeter);
    std::vector<std::pair<double, int>> passed;
    for (int k = 0; k < 4; ++k) {
        const double ahead = std::fmod(box.cornerPosition(k) - from + 2.0 * perimeter, perimeter);
        if (ahead > modelTolerance() && ahead < span - modelTolerance()) passed.push_back({ahead, k});
    }
    std::sort(passed.begin(), passed.end());
    for (const auto& [ahead, k] : passed) {
        PiecePoint p;
        p.point = cellCorners()[k];
        p.corner = true;
        piece.push_back(p);
    }
}

double cellSurfaceAt(double x, double y);

// From crossing `cur` along its ring through the nodes inside the cell to
// the next crossing; the border position where the walk leaves the outline,
// or -1 when it cannot leave it.
double walkOutline(FeatureEvents& f, CrossingRef& cur, std::vector<PiecePoint>& piece, const CellBox& box) {
    const FeatureRing& ring = f.rings[static_cast<std::size_t>(cur.ring)];
    std::vector<Crossing>& list = f.crossings[static_cast<std::size_t>(cur.ring)];
    // Touching crossings (entering again at once) are walked through.
    for (std::size_t hops = 0; hops < list.size(); ++hops) {
        const Crossing& from = list[static_cast<std::size_t>(cur.at)];
        const int nextAt = (cur.at + 1) % static_cast<int>(list.size());
        Crossing& to = list[static_cast<std::size_t>(nextAt)];
        double along = from.along;
        for (int k : nodesBetween(ring, from.along, to.along)) {
            const Point3D node = nodePoint(f, ring, k, cellSurfaceAt);
            if (samePlanPoint(node, from.entry.point) || samePlanPoint(node, to.entry.point)) continue;
            if (!insideClosedCell(node, box)) {
                // The outline leaves at a node on the border.
                const auto [side, second] = classifyCellPoint(piece.back().point);
                return side == kInsideCell ? -1.0 : box.borderPosition(piece.back().point, side);
            }
            piece.push_back(PiecePoint{node, true, cur.ring, segmentAfter(ring, along), false, true});
            along = k;
        }
        piece.push_back(PiecePoint{to.entry.point, true, cur.ring, segmentAfter(ring, along)});
        to.used = true;
        cur.at = nextAt;
        if (!to.entering) return to.border;
    }
    return -1.0;
}

// The pieces that start at crossings: along the outline inside the cell,
// then clockwise along the border inside the feature, until the start comes
// round again.
void crossingPieces(FeatureEvents& f, const CellBox& box, PieceList& pieces) {
    std::size_t total = 0;
    for (const auto& list : f.crossings) total += list.size();
    for (std::size_t r0 = 0; r0 < f.crossings.size(); ++r0)
        for (std::size_t i0 = 0; i0 < f.crossings[r0].size(); ++i0) {
            Crossing& s = f.crossings[r0][i0];
            if (!s.entering || s.used) continue;
            const CrossingRef start{static_cast<int>(r0), static_cast<int>(i0)};
            s.used = true;
            std::vector<PiecePoint>& piece = pieces.open();
            piece.push_back(PiecePoint{s.entry.point});
            CrossingRef cur = start;
            // Every round uses a crossing, so the walk ends within their count.
            for (std::size_t rounds = 0; rounds <= total; ++rounds) {
                const double leave = walkOutline(f, cur, piece, box);
                if (leave < 0.0) break;
                const CrossingRef next = nextEntering(f, leave, box.perimeter(), start);
                if (next.ring < 0) break;
                Crossing& n =
                    f.crossings[static_cast<std::size_t>(next.ring)][static_cast<std::size_t>(next.at)];
                appendCorners(piece, leave, n.border, box);
                piece.push_back(PiecePoint{n.entry.point});
                n.used = true;
                if (next.ring == start.ring && next.at == start.at) break;
                cur = next;
            }
            if (piece.size() <= 2) pieces.dropLast();
        }
}

// The site boundary's answer for the last cell of a walk that it neither
// crossed nor had a node in.  The next cell up the same column that it
// neither crosses nor enters lies on the same side of it: the two cells
// together hold no part of the boundary.
struct BoundaryAnswer {
    int walk = 0;
    double x0 = 0.0;
    double y1 = 0.0;
    bool inside = false;
};
BoundaryAnswer lastBoundaryAnswer;

// A point just inside the cell's first corner tells whether a cell that the
// feature's outline does not enter lies in the feature (the outline may run
// along the cell's sides).
bool boxInFeature(int kind, int index, const CellBox& box) {
    const Point3D probe{box.x0 + 1e-3 * (box.x1 - box.x0), box.y0 + 1e-3 * (box.y1 - box.y0), 0.0};
    if (kind == kBoundaryKind) return pointInsideSite(probe.x, probe.y);
    return pointInSiteFeature(probe, static_cast<ItemKind>(kind), index);
}

bool cellInFeature(int index, int kind, const CellBox& box) {
    const bool boundary = kind == kBoundaryKind && cellWalkSerial() != 0;
    GridCell& cell = cellEntries();
    const bool untouched = boundary && gridCellCrossingCount(kind, cell) == 0 &&
                           gridCellNodeCount(kind, cell) == 0;
    BoundaryAnswer& last = lastBoundaryAnswer;
    if (untouched && last.walk == cellWalkSerial() &&
        samePlanPoint({last.x0, last.y1, 0.0}, {box.x0, box.y0, 0.0})) {
        last.y1 = box.y1;
        return last.inside;
    }
    const bool inside = boxInFeature(kind, index, box);
    if (boundary)
        last = untouched ? BoundaryAnswer{cellWalkSerial(), box.x0, box.y1, inside} : BoundaryAnswer{};
    return inside;
}

// Rings lying wholly inside the cell, and the whole cell when it lies inside
// the feature.
void wholePieces(int index, FeatureEvents& f, const CellBox& box, PieceList& pieces) {
    const bool crossed = !pieces.empty();
    bool outerInside = false;
    for (std::size_t r = 0; r < f.rings.size(); ++r) {
        const FeatureRing& ring = f.rings[r];
        if (!f.crossings[r].empty() || !std::all_of(ring.nodes.begin(), ring.nodes.end(),
                                                    [&](const Point3D& p) { return insideClosedCell(p, box); }))
            continue;
        outerInside = outerInside || ring.section < 0;
        std::vector<PiecePoint>& piece = pieces.open();
        const int n = static_cast<int>(ring.nodes.size());
        int k = ring.direction > 0 ? 0 : n - 1;
        piece.push_back(PiecePoint{nodePoint(f, ring, k, cellSurfaceAt), false, -1, -1, false, true});
        for (int step = 0; step < n; ++step) {
            const int segment = ring.direction > 0 ? k : (k + n - 1) % n;
            k = ((k + ring.direction) % n + n) % n;
            piece.push_back(PiecePoint{nodePoint(f, ring, k, cellSurfaceAt), true, static_cast<int>(r), segment,
                                       false, true});
        }
    }
    if (crossed || outerInside) return;
    if (!cellInFeature(index, f.kind, box)) return;
    std::vector<PiecePoint>& square = pieces.open();
    for (int k = 0; k <= 4; ++k) {
        PiecePoint p;
        p.point = cellCorners()[k % 4];
        p.corner = true;
        square.push_back(p);
    }
}

Site3DHandle vertexFor(const Point3D& p, int row) {
    Site3DHandle v = findSharedVertex(p.x, p.y, row);
    if (v != 0) return v;
    v = add3DVertex(p.x, p.y, p.z);
    if (v != 0) ptrListAppend(cellVertices, v);
    return v;
}

// The edge between two vertices that this cell, its left neighbour (the
// side lists of its row) or the cell below it (the side lists of the row
// below, recorded just before) made already; 0 when none.
// The outline edges the features of the current cell placed so far: where
// two features meet along a line (a road that starts on a crossing
// plateau's side), the second takes the first's edge, so the line is one
// edge walked once by each feature's top.
// Each with the list of the feature that placed it.
struct PlacedOutlineEdge {
    Site3DHandle edge;
    IntList featureList;
};
std::vector<PlacedOutlineEdge> cellOutlineEdges;

Site3DHandle cellOutlineEdgeBetween(Site3DHandle a, Site3DHandle b) {
    for (const PlacedOutlineEdge& placed : cellOutlineEdges) {
        const Site3DHandle s = get3DEdgeStart(placed.edge), t = get3DEdgeEnd(placed.edge);
        if ((s == a && t == b) || (s == b && t == a)) return placed.edge;
    }
    return 0;
}

// Replaces edge e in the list by the two halves, where the list holds it.
void replaceInList(IntList list, Site3DHandle e, Site3DHandle first, Site3DHandle second) {
    for (int i = 1; list && i <= intListCount(list); ++i) {
        if (intListItem(list, i) != e) continue;
        intListRemoveAt(list, i);
        intListAppend(list, first);
        intListAppend(list, second);
        return;
    }
}

// Where a feature's vertex lies inside an outline edge that another feature
// of the cell placed (a road whose start line's corner lies part-way along
// a pad's side), that edge is split there: the halves keep its flags and
// word and take its place in that feature's lists, so the line is walked on
// the same edges by both features and no corner lies inside an edge.
void splitOutlineEdgesAtVertex(Site3DHandle v) {
    const Point3D p = get3DVertexPoint(v);
    for (std::size_t k = 0; k < cellOutlineEdges.size(); ++k) {
        const PlacedOutlineEdge placed = cellOutlineEdges[k];
        const Site3DHandle s = get3DEdgeStart(placed.edge), t = get3DEdgeEnd(placed.edge);
        const Point3D a = get3DVertexPoint(s), b = get3DVertexPoint(t);
        if (s == v || t == v || samePlanPoint(a, p) || samePlanPoint(b, p) || !onPlanSegment(p, a, b)) continue;
        const Site3DHandle first = add3DEdge(s, v), second = add3DEdge(v, t);
        if (first == 0 || second == 0) return;
        for (Site3DHandle half : {first, second}) {
            set3DEdgeBuilderFlags(half, get3DEdgeBuilderFlags(placed.edge));
            setEdgeBuilderWord(half, edgeBuilderWord(placed.edge));
            if (is3DEdgeHidden(placed.edge)) hide3DEdge(half);
        }
        replaceInList(placed.featureList, placed.edge, first, second);
        replaceInList(frontList(), placed.edge, first, second);
        cellOutlineEdges[k] = {first, placed.featureList};
        cellOutlineEdges.push_back({second, placed.featureList});
        return;
    }
}

Site3DHandle sharedEdge(Site3DHandle a, Site3DHandle b, int row, IntList featureList) {
    for (IntList l : {cellEdgeList(), featureList, sideEdgeList(row), sideEdgeList(row - 1), frontList()})
        if (Site3DHandle e = findEdgeBetween(l, a, b)) return e;
    return 0;
}

bool onCommonSide(const Point3D& a, const Point3D& b) { return onCommonCellSide(a, b); }

bool listHasEdgeAt(IntList list, const Point3D& a, const Point3D& b) {
    for (int i = 1; i <= intListCount(list); ++i) {
        const Site3DHandle e = intListItem(list, i);
        const Point3D p = get3DVertexPoint(get3DEdgeStart(e)), q = get3DVertexPoint(get3DEdgeEnd(e));
        if ((samePlanPoint(p, a) && samePlanPoint(q, b)) || (samePlanPoint(p, b) && samePlanPoint(q, a)))
            return true;
    }
    return false;
}

struct PieceContext {
    int kind;
    int index;
    int row;
    IntList featureList;
    const FeatureEvents* events;
    // A model run (modes 0 and 2): outline steps are split where the terrain
    // passes through the top of a plateau record's or road's wall.
    bool model;
};

// The site boundary's segments that run along x or y: only they can lie
// along a cell side.  Taken once per walk over the cells.
const std::vector<std::pair<Point3D, Point3D>>& axisBoundarySegments() {
    static std::vector<std::pair<Point3D, Point3D>> segments;
    static int walk = 0;
    if (walk != 0 && walk == cellWalkSerial()) return segments;
    walk = cellWalkSerial();
    segments.clear();
    std::int32_t count = 0;
    const Handle nodes = boundaryNodes(count);
    const double tol = modelTolerance();
    for (int k = 0; nodes && k + 1 < count; ++k) {
        const Point3D a = handleData<Point3D>(nodes)[k], b = handleData<Point3D>(nodes)[k + 1];
        if (std::fabs(a.x - b.x) < tol || std::fabs(a.y - b.y) < tol) segments.emplace_back(a, b);
    }
    return segments;
}

// Whether the terrain step p -> q along a cell side runs along the site
// boundary (the boundary lies on the side there): the tracer walks such a
// stretch as a border step, yet it bounds the terrain like an outline step.
bool borderStepOnBoundary(const Point3D& p, const Point3D& q) {
    if (!onCommonSide(p, q)) return false;
    const Point3D mid{(p.x + q.x) / 2.0, (p.y + q.y) / 2.0, 0.0};
    for (const auto& [a, b] : axisBoundarySegments())
        if (onPlanSegment(p, a, b) && onPlanSegment(q, a, b) && onPlanSegment(mid, a, b)) return true;
    return false;
}

// The edge of one walk step and where it goes.
// The edges from a to b along the segment a-b that the left neighbour or
// the cell below made where a feature's vertex split their side there; empty
// when they did not split it (or made no such edges).  Each link leaves the
// point it reached for one nearer to b, so the chain ends within the lists'
// edge count.
std::vector<Site3DHandle> splitSideChain(Site3DHandle a, Site3DHandle b, int row) {
    std::vector<Site3DHandle> chain;
    const Point3D pa = get3DVertexPoint(a), pb = get3DVertexPoint(b);
    Site3DHandle at = a;
    double left = std::hypot(pb.x - pa.x, pb.y - pa.y);
    const int bound = intListCount(sideEdgeList(row)) + intListCount(sideEdgeList(row - 1));
    while (at != b && static_cast<int>(chain.size()) < bound) {
        Site3DHandle next = 0, nextEnd = 0;
        for (IntList l : {sideEdgeList(row), sideEdgeList(row - 1)})
            for (int i = 1; i <= intListCount(l) && next == 0; ++i) {
                const Site3DHandle e = intListItem(l, i);
                const Site3DHandle other = get3DEdgeStart(e) == at ? get3DEdgeEnd(e)
                                           : get3DEdgeEnd(e) == at ? get3DEdgeStart(e)
                                                                   : 0;
                if (other == 0) continue;
                const Point3D q = get3DVertexPoint(other);
                if (other != b && !onPlanSegment(q, pa, pb)) continue;
                if (std::hypot(pb.x - q.x, pb.y - q.y) >= left) continue;
                next = e;
                nextEnd = other;
            }
        if (next == 0) return {};
        chain.push_back(next);
        const Point3D q = get3DVertexPoint(nextEnd);
        left = std::hypot(pb.x - q.x, pb.y - q.y);
        at = nextEnd;
    }
    if (at != b || chain.size() < 2) return {};
    return chain;
}

// The ring and segment of the feature's outline on which the straight step
// p -> q lies (its ends and middle), or false.
bool outlineSegmentUnder(const FeatureEvents& f, const Point3D& p, const Point3D& q, int& ring, int& segment) {
    const Point3D mid{(p.x + q.x) / 2.0, (p.y + q.y) / 2.0, 0.0};
    for (std::size_t r = 0; r < f.rings.size(); ++r) {
        const std::vector<Point3D>& nodes = f.rings[r].nodes;
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const Point3D& a = nodes[k];
            const Point3D& b = nodes[(k + 1) % nodes.size()];
            if (onPlanSegment(p, a, b) && onPlanSegment(q, a, b) && onPlanSegment(mid, a, b)) {
                ring = static_cast<int>(r);
                segment = static_cast<int>(k);
                return true;
            }
        }
    }
    return false;
}

// The step to `step` from the point before it, as the feature's edge takes
// it: a border step of a cell in the site that runs along the feature's own
// outline on a cell side becomes an outline step on that side.  A point
// just inside the cell from the step's middle tells whether the cell lies
// in the site there (the site's edge may run on the side itself).
PiecePoint featureStep(const PieceContext& c, const Point3D& from, const PiecePoint& step) {
    PiecePoint s = step;
    if (c.kind == kBoundaryKind || step.alongOutline || !onCommonSide(from, step.point)) return s;
    const CellBox box = currentBox();
    const double mx = (from.x + step.point.x) / 2.0, my = (from.y + step.point.y) / 2.0;
    const double px = mx + 1e-3 * ((box.x0 + box.x1) / 2.0 - mx),
                 py = my + 1e-3 * ((box.y0 + box.y1) / 2.0 - my);
    s.onSide = outlineSegmentUnder(*c.events, from, step.point, s.ring, s.segment) && pointInsideSite(px, py);
    s.alongOutline = s.onSide;
    return s;
}

void placeStepEdge(const PieceContext& c, Site3DHandle from, Site3DHandle to, const PiecePoint& step,
                   bool& borderStep) {
    const bool terrain = c.kind == kBoundaryKind;
    const Site3DHandle a = terrain ? from : to;
    const Site3DHandle b = terrain ? to : from;
    Site3DHandle e = sharedEdge(a, b, c.row, c.featureList);
    if (terrain) {
        // A side that a neighbour split at a feature's vertex is taken in
        // its parts, so both cells' faces meet on the same edges.
        std::vector<Site3DHandle> parts;
        if (e == 0) parts = splitSideChain(a, b, c.row);
        if (parts.empty()) {
            if (e == 0) e = add3DEdge(a, b);
            if (e == 0) return;
            parts.push_back(e);
        }
        const bool alongBoundary = step.alongOutline ||
                                   borderStepOnBoundary(get3DVertexPoint(from), get3DVertexPoint(to));
        for (Site3DHandle part : parts) {
            if (alongBoundary)
                set3DEdgeBuilderFlags(part, get3DEdgeBuilderFlags(part) | kEdgeAlongBoundary);
            else
                hide3DEdge(part);
            if (!intListContains(cellEdgeList(), part)) intListAppend(cellEdgeList(), part);
        }
        return;
    }
    if (e == 0 && step.alongOutline) e = cellOutlineEdgeBetween(a, b);
    if (e == 0) e = add3DEdge(a, b);
    if (e == 0) return;
    int flags = get3DEdgeBuilderFlags(e);
    if (step.alongOutline) {
        if (cellOutlineEdgeBetween(a, b) == 0) cellOutlineEdges.push_back({e, c.featureList});
        flags |= kEdgeAlongOutline;
        const FeatureRing& ring = c.events->rings[static_cast<std::size_t>(step.ring)];
        std::int32_t outline = 0, point = 0;
        if (c.kind == kPlateauRecordKind && ring.line.getEdgeLinks(outline, point, step.segment))
            setEdgeBuilderWord(e, outline);
        intListAppend(frontList(), e);
    }
    const Point3D p = get3DVertexPoint(from), q = get3DVertexPoint(to);
    if (step.onSide || (!step.alongOutline && onCommonSide(p, q))) {
        borderStep = true;
        set3DEdgeBuilderFlags(e, flags | kEdgeCovered);
        if (step.onSide && !listHasEdgeAt(c.featureList, p, q)) intListAppend(c.featureList, e);
        return;
    }
    set3DEdgeBuilderFlags(e, flags & ~kEdgeCovered);
    if (!listHasEdgeAt(c.featureList, p, q)) intListAppend(c.featureList, e);
}

// The terrain of the cell at (x, y): bilinear between the grid heights of
// its corners.  The corners themselves carry the designed heights, which
// inside a road or a plateau are the feature's, not the ground's.
double cellSurfaceAt(double x, double y) {
    // A model run shows the cell's own ground (two triangles).
    if (cellGroundOn()) return cellGroundAt(x, y);
    const Point3D* c = cellCorners();
    const double* z = collectedCornerTerrain();
    const double w = c[2].x - c[0].x, h = c[2].y - c[0].y;
    const double u = w != 0.0 ? (x - c[0].x) / w : 0.0, v = h != 0.0 ? (y - c[0].y) / h : 0.0;
    return z[0] * (1 - u) * (1 - v) + z[3] * u * (1 - v) + z[1] * (1 - u) * v + z[2] * u * v;
}

// The designed terrain at (x, y) of the cell: the ground with the side
// slopes that reach the point.
double terrainAt(double x, double y) { return terrainAroundFeaturesAt(x, y, cellSurfaceAt(x, y)); }

double cornerGround(const Point3D& corner) {
    for (int k = 0; k < 4; ++k)
        if (samePlanPoint(corner, cellCorners()[k])) return collectedCornerGround()[k];
    return corner.z;
}

// The height of the feature's top at the outline point p, on which its
// walls end: a plateau record's level of the outline the step runs along,
// a road's or path's own height there.  False for other kinds.
bool wallTopAt(const PieceContext& c, const PiecePoint& step, const Point3D& p, double& top) {
    if (c.kind == kRoadKind || c.kind == kPathKind) {
        top = wallElevation(c.kind, c.index, p);
        return true;
    }
    if (c.kind != kPlateauRecordKind || step.ring < 0) return false;
    const FeatureRing& ring = c.events->rings[static_cast<std::size_t>(step.ring)];
    std::int32_t outline = 0, point = 0;
    LevelPolyline line;
    if (!ring.line.getEdgeLinks(outline, point, step.segment) || !getPlateauOutline(c.index, outline, line))
        return false;
    top = line.level;
    return true;
}

// Where the terrain edge p-q passes through a top running straight from
// topP over p to topQ over q (more than the model's tolerance above it at
// one end and below it at the other): the point there, on the edge.
bool topCrossing(const Point3D& p, double topP, const Point3D& q, double topQ, Point3D& x) {
    const double a = p.z - topP, b = q.z - topQ, tol = modelTolerance();
    if (!((a > tol && b < -tol) || (a < -tol && b > tol))) return false;
    const double t = a / (a - b);
    x = Point3D{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
    return !samePlanPoint(x, p) && !samePlanPoint(x, q);
}

// Where the terrain passes through the top of a plateau record's, road's or
// path's wall between the outline points p and q (more than the model's tolerance
// above it at one and below it at the other): the point there, on the
// straight edge p-q.  The wall ends in two triangles that meet at that
// point, so the terrain's face takes the edge in the same two parts.  The
// volume run keeps the edge whole (its prisms count every corner).
bool wallCrossing(const PieceContext& c, const PiecePoint& step, const Point3D& p, const Point3D& q,
                  Point3D& x) {
    double topP = 0.0, topQ = 0.0;
    if (!c.model || !step.alongOutline || !wallTopAt(c, step, p, topP) || !wallTopAt(c, step, q, topQ))
        return false;
    return topCrossing(p, topP, q, topQ, x);
}

// The edge of one step, split where the terrain passes through the top of
// the feature's wall along it.
void placeWallStep(const PieceContext& c, Site3DHandle from, Site3DHandle to, const PiecePoint& s,
                   bool& borderStep) {
    Point3D x;
    if (wallCrossing(c, s, get3DVertexPoint(from), get3DVertexPoint(to), x)) {
        if (const Site3DHandle middle = vertexFor(x, c.row)) {
            splitEdgesAtVertex(middle, c.row);
            placeStepEdge(c, from, middle, s, borderStep);
            from = middle;
        }
    }
    placeStepEdge(c, from, to, s, borderStep);
}

// Whether buildCellFaces cuts the feature's pieces in the cell (below).
bool recordCutInCell(int r, const Point3D* corners);
bool roadCutInCell(int r, const Point3D* corners);
bool pathCutInCell(int p, const Point3D* corners);

// Where the outlines of the roads, paths and plateau records of the cell
// cross the step p-q.
void outlineCrossingsAlong(const Point3D& p, const Point3D& q, std::vector<Point3D>& out) {
    out.clear();
    const Point3D* corners = cellCorners();
    const ModelFeatureLists& n = modelFeatureLists();
    std::vector<FeatureRing> scratch;
    const auto crossings = [&](int kind, int index) {
        for (const FeatureRing& ring : featureRings(kind, index, scratch))
            for (std::size_t k = 0; k < ring.nodes.size(); ++k) {
                const Point3D& a = ring.nodes[k];
                const Point3D& b = ring.nodes[(k + 1) % ring.nodes.size()];
                Point3D hit;
                if (segmentIntersection(p, q, Point2D{a.x, a.y}, Point2D{b.x, b.y}, hit) == kSegmentsCross)
                    out.push_back(hit);
            }
    };
    for (int r = 0; r < n.plateauRecords; ++r)
        if (recordCutInCell(r, corners)) crossings(kPlateauRecordKind, r);
    for (int p = 0; p < n.paths; ++p)
        if (pathCutInCell(p, corners)) crossings(kPathKind, p);
    for (int r = 0; r < n.roads; ++r)
        if (roadCutInCell(r, corners)) crossings(kRoadKind, r);
}

// A foot that starts at a feature's outline is found through its slope
// faces, whose outlines may stand a hair off the feature's (a road on the
// ground has slopes of next to no width): a break of the step p-q closer to
// where a feature's outline crosses the step than the outline front tells
// points apart is taken at that crossing, where the feature's piece places
// its vertex, so that the two do not leave an edge of next to no length.
void snapBreaksToOutlines(const Point3D& p, const Point3D& q, std::vector<Point3D>& breaks) {
    if (breaks.empty()) return;
    static std::vector<Point3D> crossings;  // kept with its room
    outlineCrossingsAlong(p, q, crossings);
    for (Point3D& b : breaks)
        for (const Point3D& x : crossings)
            if (std::hypot(b.x - x.x, b.y - x.y) < kFrontSideTolerance) {
                b = Point3D{x.x, x.y, terrainAt(x.x, x.y)};
                break;
            }
}

// The edges of one step.  In a model run a step of the terrain or along a
// feature's outline is cut where it crosses the cell's diagonal and where
// it passes into or out of a feature's foot (cell_ground.h): the terrain's
// faces are cut there too, and a side shared with the next cell is cut at
// the same points in both.
void placeBrokenStep(const PieceContext& c, Site3DHandle from, Site3DHandle to, const PiecePoint& s,
                     bool& borderStep) {
    static std::vector<Point3D> breaks;  // kept with its room
    breaks.clear();
    if (c.model && (c.kind == kBoundaryKind || s.alongOutline)) {
        groundBreaksAlong(get3DVertexPoint(from), get3DVertexPoint(to), breaks);
        snapBreaksToOutlines(get3DVertexPoint(from), get3DVertexPoint(to), breaks);
    }
    for (const Point3D& b : breaks) {
        const Site3DHandle middle = vertexFor(b, c.row);
        if (middle == 0 || middle == from || middle == to) continue;
        if (c.kind != kBoundaryKind) {
            splitEdgesAtVertex(middle, c.row);
            splitOutlineEdgesAtVertex(middle);
        }
        placeWallStep(c, from, middle, s, borderStep);
        from = middle;
    }
    placeWallStep(c, from, to, s, borderStep);
}

bool emitPiece(const PieceContext& c, const std::vector<PiecePoint>& piece) {
    intListClear(frontList());
    bool made = false, borderStep = false, corner = false;
    Site3DHandle previous = 0;
    for (const PiecePoint& step : piece) {
        corner = corner || step.corner;
        Point3D at = step.point;
        // A feature's outline stands on the terrain around it: the terrain
        // piece takes the designed height of the terrain there, which is
        // the feature's own where its side slopes start at the outline and
        // the ground where it has none (the record's walls and the road's
        // prism rise from it).  Where the site boundary crosses a side the
        // height is the designed terrain's too (the boundary line's own
        // heights run straight between its nodes, over and under the
        // ground).  A feature then adds its own volume once, wherever it
        // stands in the cells.
        // A model run puts the site boundary's own nodes on the designed
        // terrain as well, so that the terrain's faces lie on the cell's
        // ground (cell_ground.h).
        if (!step.corner && (c.kind != kBoundaryKind || !step.node || c.model)) at.z = terrainAt(at.x, at.y);
        if (step.corner) at.z = cornerGround(at);
        const Site3DHandle v = vertexFor(at, c.row);
        if (v == 0) return made;
        made = true;
        if (c.kind != kBoundaryKind) {
            splitEdgesAtVertex(v, c.row);
            splitOutlineEdgesAtVertex(v);
        }
        if (previous != 0 && !samePlanPoint(get3DVertexPoint(previous), at))
            placeBrokenStep(c, previous, v, featureStep(c, get3DVertexPoint(previous), step), borderStep);
        previous = v;
    }
    if (c.kind != kBoundaryKind && !borderStep && !corner) {
        IntList front = frontList();
        for (int i = 1; i <= intListCount(front); ++i) {
            const Site3DHandle e = intListItem(front, i);
            set3DEdgeBuilderFlags(e, get3DEdgeBuilderFlags(e) | kEdgeHoleOutline);
        }
    }
    return made;
}

// Where the current cell lies against the site, read off its terrain piece:
// no piece, a piece without a stretch of the site boundary, or one with.
enum class CellInSite { Outside, Inside, Crossed };

CellInSite cellInSite() {
    IntList cell = cellEdgeList();
    if (intListCount(cell) == 0) return CellInSite::Outside;
    for (int i = 1; i <= intListCount(cell); ++i)
        if (get3DEdgeBuilderFlags(intListItem(cell, i)) & kEdgeAlongBoundary) return CellInSite::Crossed;
    return CellInSite::Inside;
}

// Replaces edge i of the list by two edges through v; the halves keep the
// edge's builder flags and word and its hidden status.  False when the
// store refused an edge (the list is left as it was).
bool splitListEdge(IntList list, int i, Site3DHandle v) {
    const Site3DHandle e = intListItem(list, i);
    const Site3DHandle first = add3DEdge(get3DEdgeStart(e), v), second = add3DEdge(v, get3DEdgeEnd(e));
    if (first == 0 || second == 0) return false;
    for (Site3DHandle half : {first, second}) {
        set3DEdgeBuilderFlags(half, get3DEdgeBuilderFlags(e));
        setEdgeBuilderWord(half, edgeBuilderWord(e));
        if (is3DEdgeHidden(e)) hide3DEdge(half);
    }
    intListRemoveAt(list, i);
    intListAppend(list, first);
    intListAppend(list, second);
    return true;
}

// Splits a feature outline edge and a site-boundary edge of the terrain
// piece where they cross; true when they did.
bool splitAtCrossing(IntList featureList, int i, int j, int row, bool model) {
    IntList cell = cellEdgeList();
    const Site3DHandle e = intListItem(featureList, i), f = intListItem(cell, j);
    const Point3D p1 = get3DVertexPoint(get3DEdgeStart(e)), p2 = get3DVertexPoint(get3DEdgeEnd(e));
    const Point3D q1 = get3DVertexPoint(get3DEdgeStart(f)), q2 = get3DVertexPoint(get3DEdgeEnd(f));
    // In a model run the boundary's edge may end on the feature's edge (the
    // boundary is cut where a foot starts or ends, which may be there): that
    // vertex cuts the feature's edge.
    for (Site3DHandle q : {get3DEdgeStart(f), get3DEdgeEnd(f)}) {
        if (!model) break;
        const Point3D at = get3DVertexPoint(q);
        if (!samePlanPoint(at, p1) && !samePlanPoint(at, p2) && onPlanSegment(at, p1, p2))
            return splitListEdge(featureList, i, q);
    }
    Point3D hit;
    if (segmentIntersection(p1, p2, Point2D{q1.x, q1.y}, Point2D{q2.x, q2.y}, hit) != kSegmentsCross)
        return false;
    if (samePlanPoint(hit, p1) || samePlanPoint(hit, p2) || samePlanPoint(hit, q1) || samePlanPoint(hit, q2))
        return false;
    const Site3DHandle v = vertexFor(Point3D{hit.x, hit.y, terrainAt(hit.x, hit.y)}, row);
    return v != 0 && splitListEdge(featureList, i, v) && splitListEdge(cell, j, v);
}

// A feature's piece against the site boundary: its outline edges are cut
// where the boundary crosses them (and the boundary where they cross it),
// and the parts outside the site are marked as not bounding the terrain.
// They stay outline edges of the feature.  The feature's share of the
// site is then the part of it that lies inside the boundary.
void keepPieceInSite(IntList featureList, CellInSite where, int row, bool model) {
    if (where == CellInSite::Inside) return;
    if (where == CellInSite::Crossed) {
        IntList cell = cellEdgeList();
        // Every split adds two edges to each list and removes one; the bound
        // keeps a degenerate pass finite.
        const int bound = 4 * (intListCount(featureList) + intListCount(cell)) + 16;
        int steps = 0;
        for (int i = 1; i <= intListCount(featureList) && steps < bound; ++i) {
            if (!(get3DEdgeBuilderFlags(intListItem(featureList, i)) & kEdgeAlongOutline)) continue;
            for (int j = 1; j <= intListCount(cell) && steps < bound; ++j) {
                if (!(get3DEdgeBuilderFlags(intListItem(cell, j)) & kEdgeAlongBoundary)) continue;
                if (!splitAtCrossing(featureList, i, j, row, model)) continue;
                // Edge i left the list: look at the same place again.
                ++steps;
                --i;
                break;
            }
        }
    }
    for (int i = 1; i <= intListCount(featureList); ++i) {
        const Site3DHandle e = intListItem(featureList, i);
        const int flags = get3DEdgeBuilderFlags(e);
        if (!(flags & kEdgeAlongOutline) || (flags & kEdgeCovered)) continue;
        const Point3D a = get3DVertexPoint(get3DEdgeStart(e)), b = get3DVertexPoint(get3DEdgeEnd(e));
        if (where == CellInSite::Outside || !pointInsideSite((a.x + b.x) / 2.0, (a.y + b.y) / 2.0))
            set3DEdgeBuilderFlags(e, flags | kEdgeCovered);
    }
}

}  // namespace

std::pair<int, int> classifyCellPoint(const Point3D& p) {
    const Point3D* c = cellCorners();
    const double tol = modelTolerance();
    static constexpr std::pair<int, int> kCornerCodes[4] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    for (int k = 0; k < 4; ++k)
        if (samePlanPoint(p, c[k])) return kCornerCodes[k];
    if (std::fabs(p.x - c[0].x) < tol) return {0, 0};
    if (std::fabs(p.y - c[1].y) < tol) return {1, 1};
    if (std::fabs(p.x - c[2].x) < tol) return {2, 2};
    if (std::fabs(p.y - c[3].y) < tol) return {3, 3};
    return {kInsideCell, kInsideCell};
}

bool onCommonCellSide(const Point3D& a, const Point3D& b) {
    const auto [a1, a2] = classifyCellPoint(a);
    const auto [b1, b2] = classifyCellPoint(b);
    if (a1 == kInsideCell || b1 == kInsideCell) return false;
    return a1 == b1 || a1 == b2 || a2 == b1 || a2 == b2;
}

bool clearCellInSite(const Point3D corners[4]) {
    return boxInFeature(kBoundaryKind, 0, CellBox{corners[0].x, corners[0].y, corners[2].x, corners[2].y});
}

void skipClearCell(int row) {
    startCellVertices();
    intListClear(sideVertexList(row));
    intListClear(sideEdgeList(row));
}

Site3DHandle findVertexAtXY(HandleList list, double x, double y) {
    // Every cell step asks: the items and records are read directly.
    const double tol = modelTolerance();
    const int n = intListCount(list);
    const std::int32_t* items = intListItems(list);
    for (int i = 0; i < n; ++i) {
        const Vertex3D* v = vertexRecord(items[i]);
        if (v && std::fabs(v->x - x) < tol && std::fabs(v->y - y) < tol) return items[i];
    }
    return 0;
}

Site3DHandle findSharedVertex(double x, double y, int row) {
    for (HandleList l : {cellVertices, sideVertexList(row), previousCellVertices})
        if (Site3DHandle v = findVertexAtXY(l, x, y)) return v;
    return 0;
}

Site3DHandle findEdgeBetween(IntList list, Site3DHandle a, Site3DHandle b) {
    const int n = intListCount(list);
    const std::int32_t* items = intListItems(list);
    for (int i = 0; i < n; ++i) {
        const Edge3D* e = edgeRecord(items[i]);
        if (e && ((e->start == a && e->end == b) || (e->start == b && e->end == a))) return items[i];
    }
    return 0;
}

void splitEdgesAtVertex(Site3DHandle v, int row) {
    IntList cell = cellEdgeList();
    const Point3D p = get3DVertexPoint(v);
    for (int i = 1; i <= intListCount(cell); ++i) {
        const Site3DHandle e = intListItem(cell, i);
        const Site3DHandle s = get3DEdgeStart(e), t = get3DEdgeEnd(e);
        const Point3D a = get3DVertexPoint(s), b = get3DVertexPoint(t);
        if (s == v || t == v || samePlanPoint(a, p) || samePlanPoint(b, p)) return;
        if (!onPlanSegment(p, a, b)) continue;
        // The halves may exist already: the neighbour cell split its copy of
        // a shared side at the same vertex.
        Site3DHandle first = sharedEdge(s, v, row, nullptr), second = sharedEdge(v, t, row, nullptr);
        if (first == 0) first = add3DEdge(s, v);
        if (second == 0) second = add3DEdge(v, t);
        if (first == 0 || second == 0) return;
        const int keep = get3DEdgeBuilderFlags(e) & kEdgeAlongBoundary;
        for (Site3DHandle half : {first, second}) {
            set3DEdgeBuilderFlags(half, get3DEdgeBuilderFlags(half) | keep);
            if (is3DEdgeHidden(e)) hide3DEdge(half);
        }
        intListRemoveAt(cell, i);
        intListAppend(cell, first);
        intListAppend(cell, second);
        return;
    }
}

int recordOutlineAt(int index, const Point3D& p) {
    for (int u = 0; u < plateauOutlineCount(index); ++u) {
        LevelPolyline o;
        if (getPlateauOutline(index, u, o) && pointInPolygonXY(p.x, p.y, o.points, o.count) > 0) return u;
    }
    return -1;
}

namespace {

// A site-boundary edge under a feature that the site cuts: it closes the
// feature's outline there, so it goes into `outline` (the feature's outline
// list) as well as the boundary's.  The feature's wall on it stands on the
// boundary's wall, rising to `top` (its height at a point).  Where the
// terrain passes through that top along the edge, the edge is split at that
// point first, so that the feature's wall (two triangles meeting there) and
// the boundary's wall take the same two halves; it is split as well at the
// plan points `cuts` on it (where a record standing on the feature crosses
// the boundary).  A record's edges carry `word`, the outline whose level
// their wall rises to.
template <typename Top>
void closeOnBoundary(IntList outline, Site3DHandle e, int row, const Top& top, int word,
                     const std::vector<Point3D>& cuts = {}) {
    const Site3DHandle s = get3DEdgeStart(e), t = get3DEdgeEnd(e);
    const Point3D p = get3DVertexPoint(s), q = get3DVertexPoint(t);
    std::vector<Point3D> points = cuts;
    Point3D x;
    if (topCrossing(p, top(p), q, top(q), x)) points.push_back(x);
    const auto along = [&p, &q](const Point3D& a) {
        return (a.x - p.x) * (q.x - p.x) + (a.y - p.y) * (q.y - p.y);
    };
    std::sort(points.begin(), points.end(),
              [&along](const Point3D& a, const Point3D& b) { return along(a) < along(b); });
    std::vector<Site3DHandle> parts;
    Site3DHandle from = s;
    for (const Point3D& c : points) {
        if (samePlanPoint(c, p) || samePlanPoint(c, q) || samePlanPoint(c, get3DVertexPoint(from))) continue;
        const Site3DHandle middle = vertexFor(c, row);
        const Site3DHandle part = middle ? add3DEdge(from, middle) : 0;
        if (part == 0) break;
        parts.push_back(part);
        from = middle;
    }
    if (!parts.empty()) {
        const Site3DHandle last = add3DEdge(from, t);
        if (last != 0) {
            parts.push_back(last);
            for (Site3DHandle part : parts) set3DEdgeBuilderFlags(part, get3DEdgeBuilderFlags(e));
        } else {
            parts.clear();
        }
    }
    if (parts.empty()) parts = {e};
    for (Site3DHandle part : parts) {
        noteBoundaryUnderFeature(part, top(get3DVertexPoint(get3DEdgeStart(part))),
                                 top(get3DVertexPoint(get3DEdgeEnd(part))));
        if (word >= 0) setEdgeBuilderWord(part, word);
        intListAppend(boundaryOutlineEdges(), part);
        intListAppend(outline, part);
    }
}

// Where the base outlines of the records standing on outline u of plateau
// record `index` cross the terrain edge p-q: the points on the edge.
std::vector<Point3D> nestedCrossings(int index, int u, const Point3D& p, const Point3D& q) {
    std::vector<Point3D> cuts;
    for (int n = 0; n < countPlateauRecords(index, u); ++n) {
        LevelPolyline base;
        if (!getPlateauBaseOutline(findPlateauRecord(index, u, n), base)) continue;
        for (int i = 0; i + 1 < base.count; ++i) {
            Point3D c, d, x;
            base.getPoint(c, i);
            base.getPoint(d, i + 1);
            if (segmentIntersectionZ(p, q, Point2D{c.x, c.y}, Point2D{d.x, d.y}, x)) cuts.push_back(x);
        }
    }
    return cuts;
}

// A site-boundary edge under a road or path that the site cuts, or under a
// plateau record (its wall rises to the level of the record's outline over
// the edge).
void closeFeatureOnBoundary(int kind, int index, Site3DHandle e, int row) {
    if (kind != kPlateauRecordKind) {
        IntList band = kind == kRoadKind ? roadOutlineEdges(index) : pathOutlineEdges(index);
        closeOnBoundary(
            band, e, row, [kind, index](const Point3D& p) { return wallElevation(kind, index, p); }, -1);
        return;
    }
    const Point3D a = get3DVertexPoint(get3DEdgeStart(e)), b = get3DVertexPoint(get3DEdgeEnd(e));
    const int u = recordOutlineAt(index, Point3D{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, 0.0});
    LevelPolyline o;
    if (u < 0 || !getPlateauOutline(index, u, o)) {
        intListAppend(boundaryOutlineEdges(), e);
        return;
    }
    const double level = o.level;
    closeOnBoundary(
        plateauOutlineEdges(index), e, row, [level](const Point3D&) { return level; }, u,
        nestedCrossings(index, u, a, b));
}

}  // namespace

void separateFeatureEdges(int kind, int index, int row, bool model) {
    IntList cell = cellEdgeList();
    const bool cut = model && (kind == kRoadKind || kind == kPathKind || kind == kPlateauRecordKind);
    for (int i = intListCount(cell); i >= 1; --i) {
        const Site3DHandle e = intListItem(cell, i);
        const Point3D a = get3DVertexPoint(get3DEdgeStart(e)), b = get3DVertexPoint(get3DEdgeEnd(e));
        const Point3D mid{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0, 0.0};
        if (!pointInSiteFeature(mid, static_cast<ItemKind>(kind), index)) continue;
        intListRemoveAt(cell, i);
        intListAppend(frontList(), e);
        const int flags = get3DEdgeBuilderFlags(e);
        if (!(flags & kEdgeAlongBoundary) || (flags & kEdgeAlongOutline)) continue;
        if (cut)
            closeFeatureOnBoundary(kind, index, e, row);
        else
            intListAppend(boundaryOutlineEdges(), e);
    }
}

// Where the feature's outline runs along a side of the cell (a grid line),
// the ends of the run inside that side, and in a model run the point where
// the terrain passes through the wall's top along it, split the terrain's
// side there, in the cell across from the feature as in the cell inside it,
// so that the two cells' faces meet on the same edges.
void splitSidesAtOutlineRuns(const PieceContext& c, const CellBox& box) {
    if (intListCount(cellEdgeList()) == 0) return;
    const double tol = modelTolerance();
    // The vertex at a point of the side, with the height the cell's pieces
    // give it there.
    auto vertexAt = [&c](double x, double y) {
        Point3D p{x, y, terrainAt(x, y)};
        for (int k = 0; k < 4; ++k)
            if (samePlanPoint(p, cellCorners()[k])) p.z = cornerGround(p);
        return vertexFor(p, c.row);
    };
    auto splitAt = [&c](Site3DHandle v) {
        if (v != 0) splitEdgesAtVertex(v, c.row);
    };
    // The run of segment k of ring r on the line at `at` of the axis (0: x,
    // 1: y) between lo and hi.
    auto run = [&](int r, int k, int axis, double at, double lo, double hi) {
        const std::vector<Point3D>& nodes = c.events->rings[static_cast<std::size_t>(r)].nodes;
        const Point3D& a = nodes[static_cast<std::size_t>(k)];
        const Point3D& b = nodes[(static_cast<std::size_t>(k) + 1) % nodes.size()];
        const double ua = axis == 0 ? a.x : a.y, ub = axis == 0 ? b.x : b.y;
        const double va = axis == 0 ? a.y : a.x, vb = axis == 0 ? b.y : b.x;
        if (std::fabs(ua - at) >= tol || std::fabs(ub - at) >= tol) return;
        const double from = std::max(std::min(va, vb), lo), to = std::min(std::max(va, vb), hi);
        if (to - from <= tol) return;
        Site3DHandle ends[2] = {0, 0};
        for (int e = 0; e < 2; ++e) {
            const double v = e == 0 ? from : to;
            ends[e] = axis == 0 ? vertexAt(at, v) : vertexAt(v, at);
            if (v > lo + tol && v < hi - tol) splitAt(ends[e]);
        }
        if (ends[0] == 0 || ends[1] == 0) return;
        PiecePoint step;
        step.alongOutline = true;
        step.ring = r;
        step.segment = k;
        Point3D x;
        if (wallCrossing(c, step, get3DVertexPoint(ends[0]), get3DVertexPoint(ends[1]), x))
            splitAt(vertexFor(x, c.row));
    };
    for (std::size_t r = 0; r < c.events->rings.size(); ++r)
        for (std::size_t k = 0; k < c.events->rings[r].nodes.size(); ++k) {
            for (double x : {box.x0, box.x1})
                run(static_cast<int>(r), static_cast<int>(k), 0, x, box.y0, box.y1);
            for (double y : {box.y0, box.y1})
                run(static_cast<int>(r), static_cast<int>(k), 1, y, box.x0, box.x1);
        }
}

bool buildCellPiece(int kind, int index, int row, IntList featureList, int mode) {
    const CellBox box = currentBox();
    std::vector<FeatureRing> scratch;
    // Kept from call to call with their room: one feature's piece is
    // emitted before the next feature's is cut.
    static std::vector<std::vector<Crossing>> crossings;
    static PieceList pieces;
    FeatureEvents f{kind, featureRings(kind, index, scratch), crossings};
    crossings.resize(f.rings.size());
    for (std::size_t r = 0; r < f.rings.size(); ++r) ringCrossings(kind, index, f.rings[r], box, crossings[r]);
    pieces.clear();
    crossingPieces(f, box, pieces);
    wholePieces(index, f, box, pieces);
    const PieceContext c{kind, index, row, featureList, &f, mode != kVolumeRunMode};
    if (kind != kBoundaryKind) splitSidesAtOutlineRuns(c, box);
    bool made = false;
    for (const std::vector<PiecePoint>& piece : pieces) made = emitPiece(c, piece) || made;
    return made;
}

namespace {

// Whether buildCellFaces cuts plateau record r's pieces in the cell of these
// corners: a record of no item whose plan box reaches it (the box test
// first: most records lie far from the cell).
bool recordCutInCell(int r, const Point3D* corners) {
    std::int32_t parent = -1, outline = -1;
    return featureMayMeetCell(kPlateauRecordKind, r, corners) && !getPlateauRecordItem(r, parent, outline);
}

// The same for road r: a live road whose plan box reaches the cell.
bool roadCutInCell(int r, const Point3D* corners) {
    const RoadItem* road = roadRecordAt(r);
    return road && road->header.state > 0 && featureMayMeetCell(kRoadKind, r, corners);
}

// The same for path p (a model run's cell).
bool pathCutInCell(int p, const Point3D* corners) {
    const PathItem* path = pathRecordAt(p);
    return path && path->header.state > 0 && featureMayMeetCell(kPathKind, p, corners);
}

}  // namespace

void buildCellFaces(int row, int mode) {
    cellOutlineEdges.clear();
    setCellGround(cellCorners(), collectedCornerTerrain(), mode != kVolumeRunMode);
    buildCellPiece(kBoundaryKind, 0, row, nullptr, mode);
    // Where the cell lies against the site, read off the terrain piece
    // before any feature takes edges out of it (and only for a cell that
    // holds a feature).
    bool placed = false;
    CellInSite where = CellInSite::Inside;
    // A feature's piece, kept to the site, and the terrain edges under it.
    auto feature = [&placed, &where, row, mode](int kind, int index, IntList list) {
        if (!placed) where = cellInSite();
        placed = true;
        if (!buildCellPiece(kind, index, row, list, mode)) return;
        keepPieceInSite(list, where, row, mode != kVolumeRunMode);
        separateFeatureEdges(kind, index, row, mode != kVolumeRunMode);
    };
    const ModelFeatureLists& n = modelFeatureLists();
    // Most cells lie clear of every feature.
    if (!anyFeatureMayMeetCell(cellCorners())) {
        appendCellEdgesToLineList();
        return;
    }
    for (int r = 0; r < n.plateauRecords; ++r)
        if (recordCutInCell(r, cellCorners())) feature(kPlateauRecordKind, r, plateauCellEdges(r));
    if (mode != 1)
        for (int p = 0; p < n.paths; ++p)
            if (pathCutInCell(p, cellCorners())) feature(kPathKind, p, pathCellEdges(p));
    for (int r = 0; r < n.roads; ++r)
        if (roadCutInCell(r, cellCorners())) feature(kRoadKind, r, roadCellEdges(r));
    appendCellEdgesToLineList();
}

namespace {

// Whether the segment a-b comes within `margin` of the box: their boxes
// meet and the box's corners do not all lie strictly on one side of the
// segment's line.
bool segmentNearBox(const Point3D& a, const Point3D& b, const CellBox& box, double margin) {
    const double x0 = box.x0 - margin, y0 = box.y0 - margin, x1 = box.x1 + margin, y1 = box.y1 + margin;
    if (std::max(a.x, b.x) < x0 || std::min(a.x, b.x) > x1 || std::max(a.y, b.y) < y0 ||
        std::min(a.y, b.y) > y1)
        return false;
    const double dx = b.x - a.x, dy = b.y - a.y;
    int above = 0, below = 0;
    for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x0, y1}, std::pair{x1, y1}, std::pair{x1, y0}}) {
        const double side = dx * (y - a.y) - dy * (x - a.x);
        above += side > 0.0;
        below += side < 0.0;
    }
    return above != 4 && below != 4;
}

// The one feature whose pieces buildCellFaces would cut in a volume run's
// cell (a plateau record of no item or a live road whose plan box reaches
// it), as kind and index; false when none or more than one reach it.
bool onlyFeatureNearCell(int column, int& kind, int& index) {
    const Point3D* corners = cellCorners();
    const ModelFeatureLists& n = modelFeatureLists();
    const std::vector<int>* records = plateauRecordsOfColumn(column);
    if (!records) return false;
    int found = 0;
    for (int r : *records) {
        if (r >= n.plateauRecords || found == 2) break;
        if (recordCutInCell(r, corners)) {
            kind = kPlateauRecordKind;
            index = r;
            ++found;
        }
    }
    for (int r = 0; r < n.roads && found < 2; ++r) {
        if (roadCutInCell(r, corners)) {
            kind = kRoadKind;
            index = r;
            ++found;
        }
    }
    return found == 1;
}

}  // namespace

bool skipCellInsideFeature(int column, int row) {
    // The site boundary's segments and nodes keep off the cell's box (so
    // none crosses the cell, lies in it or runs along a side).
    if (cellWalkSerial() == 0 || !featureBoxNearCell(column, row) ||
        !boundaryClearOfCell(column, row, cellCorners()))
        return false;
    int kind = 0, index = -1;
    if (!onlyFeatureNearCell(column, kind, index)) return false;
    // No outline of the feature comes near the closed cell either.
    const CellBox box = currentBox();
    std::vector<FeatureRing> scratch;
    const double margin = std::max(1e-6, 16.0 * modelTolerance());
    for (const FeatureRing& ring : featureRings(kind, index, scratch))
        for (std::size_t k = 0; k < ring.nodes.size(); ++k)
            if (segmentNearBox(ring.nodes[k], ring.nodes[(k + 1) % ring.nodes.size()], box, margin))
                return false;
    // The boundary's answer is asked as the terrain piece asks it (the cell
    // holds no entries of it), so that the walk up the column goes on with
    // the same answers.
    if (!cellInFeature(0, kBoundaryKind, box) || !cellInFeature(index, kind, box)) return false;
    intListClear(sideVertexList(row));
    intListClear(sideEdgeList(row));
    return true;
}

void appendCellEdgesToLineList() {
    IntList cell = cellEdgeList();
    for (int i = 1; i <= intListCount(cell); ++i) intListAppend(lineList(), intListItem(cell, i));
}

void startCellVertices() {
    // The two lists trade places and keep their room from cell to cell.
    if (!previousCellVertices) previousCellVertices = newHandleList();
    if (!cellVertices) cellVertices = newHandleList();
    std::swap(previousCellVertices, cellVertices);
    intListClear(cellVertices);
}

void releaseCellVertices() {
    disposeIntList(previousCellVertices);
    disposeIntList(cellVertices);
}
