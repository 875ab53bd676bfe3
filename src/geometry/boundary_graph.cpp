#include "geometry/boundary_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/document_record.h"
#include "database/layers.h"
#include "records/vertex_lists.h"

namespace {

constexpr double kGraphTolerance = 1e-8;
constexpr std::int16_t kAddedMark = 1;

bool near(Point2D p, Point2D q) { return std::hypot(p.x - q.x, p.y - q.y) < kGraphTolerance; }

bool inRange(double v, double e0, double e1) {
    return v >= std::min(e0, e1) - kGraphTolerance && v <= std::max(e0, e1) + kGraphTolerance;
}

// Every test of the insertion reaches at most a few 1e-8 past a segment, so
// an edge that meets a segment shares a cell with it when both are entered
// into the cells their pieces' boxes, widened by this margin, overlap.
constexpr double kCellMargin = 1e-6;
// A segment longer than this many cells is not entered cell by cell: it is
// a candidate of every search (huge or non-finite coordinates end up here).
constexpr double kMaxCellsPerSegment = 4096.0;
// The grid is laid out anew, its cells sized after the edges it holds, each
// time the edge count doubles from this count on.
constexpr int kFirstRegrid = 32;

// Edge numbers by the grid cells their segments pass through.
class EdgeGrid {
public:
    void reset(double cellSize) {
        cell_ = cellSize;
        cells_.clear();
        everywhere_.clear();
    }
    void insert(int edge, Point2D a, Point2D b) {
        if (!forEachCell(a, b, [&](std::uint64_t key) { cells_[key].push_back(edge); }))
            everywhere_.push_back(edge);
    }
    // The edges below `below` that share a cell with a-b, ascending.
    void candidates(Point2D a, Point2D b, int below, std::vector<int>& out) {
        out.clear();
        if (static_cast<int>(seen_.size()) < below) seen_.resize(static_cast<std::size_t>(below), 0);
        if (++stamp_ == 0) {
            std::fill(seen_.begin(), seen_.end(), 0);
            stamp_ = 1;
        }
        auto take = [&](int e) {
            if (e < below && seen_[static_cast<std::size_t>(e)] != stamp_) {
                seen_[static_cast<std::size_t>(e)] = stamp_;
                out.push_back(e);
            }
        };
        for (int e : everywhere_) take(e);
        const bool bounded = forEachCell(a, b, [&](std::uint64_t key) {
            const auto it = cells_.find(key);
            if (it != cells_.end())
                for (int e : it->second) take(e);
        });
        if (!bounded) {
            out.clear();
            for (int e = 0; e < below; ++e) out.push_back(e);
            return;
        }
        std::sort(out.begin(), out.end());
    }

private:
    // Calls f with the key of every cell that the widened boxes of the
    // segment's pieces (each at most one cell long) overlap; false, without
    // a call, when the segment is too long for the cells or not finite.
    template <class F>
    bool forEachCell(Point2D a, Point2D b, F&& f) const {
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double span = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
        if (!std::isfinite(length) || !std::isfinite(span) || span / cell_ > 1e15) return false;
        const double pieces = std::ceil(length / cell_);
        if (pieces > kMaxCellsPerSegment) return false;
        const int n = std::max(1, static_cast<int>(pieces));
        for (int k = 0; k < n; ++k) {
            const double t0 = static_cast<double>(k) / n, t1 = static_cast<double>(k + 1) / n;
            const double x0 = a.x + (b.x - a.x) * t0, x1 = a.x + (b.x - a.x) * t1;
            const double y0 = a.y + (b.y - a.y) * t0, y1 = a.y + (b.y - a.y) * t1;
            const auto ix0 = cellIndex(std::min(x0, x1) - kCellMargin),
                       ix1 = cellIndex(std::max(x0, x1) + kCellMargin);
            const auto iy0 = cellIndex(std::min(y0, y1) - kCellMargin),
                       iy1 = cellIndex(std::max(y0, y1) + kCellMargin);
            for (std::int64_t ix = ix0; ix <= ix1; ++ix)
                for (std::int64_t iy = iy0; iy <= iy1; ++iy) f(cellKey(ix, iy));
        }
        return true;
    }
    std::int64_t cellIndex(double v) const { return static_cast<std::int64_t>(std::floor(v / cell_)); }
    static std::uint64_t cellKey(std::int64_t ix, std::int64_t iy) {
        return (static_cast<std::uint64_t>(ix) << 32) ^
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(iy));
    }

    double cell_ = 1.0;
    std::unordered_map<std::uint64_t, std::vector<int>> cells_;
    std::vector<int> everywhere_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t stamp_ = 0;
};

// What one pass over the edges decided for the segment it looked at.
enum class PassResult {
    finished,      // added, or nothing to add
    restart,       // an edge was split at one of the segment's ends: look again
    splitSegment,  // the segment is split at `split`: a-split first, then split-b
    full,          // no room for the nodes or edges it needs
};

struct EndMatch {
    int node = -1;
    bool conflict = false;  // the end coincides with two different nodes
};

// Records that end p coincides with node index; a second, different node is
// a conflict.
bool matchEnd(EndMatch& m, Point2D p, Point2D nodePoint, int index) {
    if (!near(p, nodePoint)) return false;
    if (m.node >= 0 && m.node != index) m.conflict = true;
    m.node = index;
    return true;
}

}  // namespace

// The graph in working arrays while segments go in, and the index of its
// edges.
struct BoundaryGraphBuilder::Graph {
    VertexListItem& nodeList;
    VertexListItem& edgeList;
    EdgeSearch search;
    std::vector<MarkedPoint> nodes;
    std::vector<IndexTriple> edges;
    EdgeGrid grid;
    int nextRegrid = kFirstRegrid;
    std::vector<int> candidates;

    Graph(VertexListItem& n, VertexListItem& e, EdgeSearch s) : nodeList(n), edgeList(e), search(s) {
        nodes.resize(static_cast<std::size_t>(std::max(0, n.vertexCount)));
        for (std::size_t i = 0; i < nodes.size(); ++i) getCurveVertex(&n, &nodes[i], static_cast<int>(i));
        edges.resize(static_cast<std::size_t>(std::max(0, e.vertexCount)));
        for (std::size_t i = 0; i < edges.size(); ++i) getCurveVertex(&e, &edges[i], static_cast<int>(i));
        if (search == EdgeSearch::grid) regrid();
    }

    int nodeCount() const { return static_cast<int>(nodes.size()); }
    int edgeCount() const { return static_cast<int>(edges.size()); }
    // A node index read from an edge; indices the lists did not hold read
    // as the point (0, 0), as the list reader gives them.
    Point2D node(int i) const {
        if (i < 0 || i >= nodeCount()) return Point2D{0.0, 0.0};
        return Point2D{nodes[static_cast<std::size_t>(i)].x, nodes[static_cast<std::size_t>(i)].y};
    }
    bool roomFor(int newNodes, int newEdges) const {
        return nodeCount() + newNodes <= kMaxBoundaryGraphSize &&
               edgeCount() + newEdges <= kMaxBoundaryGraphSize;
    }
    // The caller checked roomFor, so the index fits 16 bits.
    std::int16_t appendNode(Point2D p) {
        MarkedPoint m;
        m.x = p.x;
        m.y = p.y;
        m.marker = kAddedMark;
        nodes.push_back(m);
        return static_cast<std::int16_t>(nodes.size() - 1);
    }
    void indexEdge(int i) {
        if (search != EdgeSearch::grid) return;
        const IndexTriple& e = edges[static_cast<std::size_t>(i)];
        grid.insert(i, node(e.first), node(e.second));
    }
    void appendEdge(std::int16_t first, std::int16_t second) {
        edges.push_back(IndexTriple{first, second, kAddedMark});
        if (search != EdgeSearch::grid) return;
        if (edgeCount() >= nextRegrid)
            regrid();
        else
            indexEdge(edgeCount() - 1);
    }
    // Edge i becomes (A, m) and (m, B) is appended.  The shortened edge is
    // entered again: its cells then follow its segment exactly.
    void splitEdge(int i, std::int16_t m) {
        IndexTriple& e = edges[static_cast<std::size_t>(i)];
        const std::int16_t second = e.second;
        e.second = m;
        indexEdge(i);
        appendEdge(m, second);
    }
    // Cells about twice the mean edge extent, so that a typical search
    // looks at a handful of cells.
    void regrid() {
        double sum = 0.0;
        int counted = 0;
        for (const IndexTriple& e : edges) {
            const Point2D a = node(e.first), b = node(e.second);
            const double extent = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
            if (std::isfinite(extent)) {
                sum += extent;
                ++counted;
            }
        }
        const double mean = counted > 0 ? sum / counted : 0.0;
        grid.reset(mean > 1e-3 ? 2.0 * mean : 1.0);
        for (int i = 0; i < edgeCount(); ++i) indexEdge(i);
        nextRegrid = std::max(kFirstRegrid, 2 * edgeCount());
    }
    // The edges below `below` that may meet a-b, in index order.
    const std::vector<int>& edgesNear(Point2D a, Point2D b, int below) {
        if (search == EdgeSearch::grid) {
            grid.candidates(a, b, below, candidates);
        } else {
            candidates.resize(static_cast<std::size_t>(below));
            for (int i = 0; i < below; ++i) candidates[static_cast<std::size_t>(i)] = i;
        }
        return candidates;
    }
    void writeBack() {
        writeList(nodeList, nodes);
        writeList(edgeList, edges);
    }
    template <class T>
    static void writeList(VertexListItem& list, const std::vector<T>& elements) {
        const auto bytes = static_cast<std::int32_t>(elements.size() * sizeof(T));
        if (!list.vertices) list.vertices = newHandle(bytes);
        setHandleSize(list.vertices, bytes);
        if (bytes > 0)
            std::memcpy(handleData<T>(list.vertices), elements.data(), static_cast<std::size_t>(bytes));
        list.vertexCount = static_cast<std::int32_t>(elements.size());
    }

    PassResult insertionPass(Point2D a, Point2D b, Point2D& split);
    bool add(Point2D a, Point2D b);
};

PassResult BoundaryGraphBuilder::Graph::insertionPass(Point2D a, Point2D b, Point2D& split) {
    EndMatch ma, mb;
    for (const int i : edgesNear(a, b, edgeCount())) {
        const IndexTriple e = edges[static_cast<std::size_t>(i)];
        const Point2D A = node(e.first), B = node(e.second);
        const bool aA = matchEnd(ma, a, A, e.first), aB = matchEnd(ma, a, B, e.second);
        const bool bA = matchEnd(mb, b, A, e.first), bB = matchEnd(mb, b, B, e.second);
        if (ma.conflict || mb.conflict) return PassResult::finished;
        if (int(aA) + int(aB) + int(bA) + int(bB) > 1) return PassResult::finished;  // the edge exists

        const bool aIsEnd = aA || aB, bIsEnd = bA || bB;
        if (!aIsEnd && isPointOnSegment(A, B, a)) {
            if (!roomFor(1, 1)) return PassResult::full;
            splitEdge(i, appendNode(a));
            return PassResult::restart;
        }
        if (!bIsEnd && isPointOnSegment(A, B, b)) {
            if (!roomFor(1, 1)) return PassResult::full;
            splitEdge(i, appendNode(b));
            return PassResult::restart;
        }
        if (!aA && !bA && isPointOnSegment(a, b, A)) {
            split = A;
            return PassResult::splitSegment;
        }
        if (!aB && !bB && isPointOnSegment(a, b, B)) {
            split = B;
            return PassResult::splitSegment;
        }
        Point2D x;
        if (!aIsEnd && !bIsEnd && intersectSegments(A, B, a, b, x)) {
            // A crossing that snapped onto an end point is a touch the tests
            // above judged not to be one; splitting there would make a
            // zero-length edge.
            if (near(x, A) || near(x, B) || near(x, a) || near(x, b)) continue;
            if (!roomFor(1, 1)) return PassResult::full;
            splitEdge(i, appendNode(x));
            split = x;
            return PassResult::splitSegment;
        }
    }
    const int newNodes = int(ma.node < 0) + int(mb.node < 0);
    if (!roomFor(newNodes, 1)) return PassResult::full;
    const std::int16_t na = ma.node >= 0 ? static_cast<std::int16_t>(ma.node) : appendNode(a);
    const std::int16_t nb = mb.node >= 0 ? static_cast<std::int16_t>(mb.node) : appendNode(b);
    appendEdge(na, nb);
    return PassResult::finished;
}

bool BoundaryGraphBuilder::Graph::add(Point2D a, Point2D b) {
    // The parts still to insert, the next one on top: a split at m inserts
    // a-m before it goes on with m-b.
    std::vector<std::pair<Point2D, Point2D>> pending{{a, b}};
    while (!pending.empty()) {
        const auto [p, q] = pending.back();
        pending.pop_back();
        if (near(p, q)) continue;
        Point2D split;
        switch (insertionPass(p, q, split)) {
        case PassResult::finished:
            break;
        case PassResult::restart:
            pending.emplace_back(p, q);
            break;
        case PassResult::splitSegment:
            pending.emplace_back(split, q);
            pending.emplace_back(p, split);
            break;
        case PassResult::full:
            return false;
        }
    }
    return true;
}

BoundaryGraphBuilder::BoundaryGraphBuilder(VertexListItem& nodes, VertexListItem& edges, EdgeSearch search)
    : graph_(std::make_unique<Graph>(nodes, edges, search)) {}

BoundaryGraphBuilder::~BoundaryGraphBuilder() { graph_->writeBack(); }

bool BoundaryGraphBuilder::add(Point2D a, Point2D b) { return graph_->add(a, b); }

void BoundaryGraphBuilder::clear() {
    graph_->nodes.clear();
    graph_->edges.clear();
    if (graph_->search == EdgeSearch::grid) graph_->regrid();
}

int BoundaryGraphBuilder::nodeCount() const { return graph_->nodeCount(); }

int BoundaryGraphBuilder::edgeCount() const { return graph_->edgeCount(); }

bool isPointOnSegment(Point2D a, Point2D b, Point2D p) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (std::fabs(dx) < kGraphTolerance && std::fabs(dy) < kGraphTolerance) return near(a, p);
    if (std::fabs(dx) > std::fabs(dy)) {
        if (std::fabs(p.y - (a.y + (p.x - a.x) * dy / dx)) >= kGraphTolerance) return false;
    } else if (std::fabs(p.x - (a.x + (p.y - a.y) * dx / dy)) >= kGraphTolerance) {
        return false;
    }
    return inRange(p.x, a.x, b.x) && inRange(p.y, a.y, b.y);
}

bool intersectSegments(Point2D a, Point2D b, Point2D c, Point2D d, Point2D& out) {
    const bool abVertical = std::fabs(a.x - b.x) < kGraphTolerance,
               cdVertical = std::fabs(c.x - d.x) < kGraphTolerance;
    const bool abHorizontal = std::fabs(a.y - b.y) < kGraphTolerance,
               cdHorizontal = std::fabs(c.y - d.y) < kGraphTolerance;
    if ((abVertical && cdVertical) || (abHorizontal && cdHorizontal)) return false;
    Point2D x;
    if (abVertical) {
        x = Point2D{a.x, c.y + (a.x - c.x) * (d.y - c.y) / (d.x - c.x)};
    } else if (cdVertical) {
        x = Point2D{c.x, a.y + (c.x - a.x) * (b.y - a.y) / (b.x - a.x)};
    } else {
        const double m1 = (b.y - a.y) / (b.x - a.x), m2 = (d.y - c.y) / (d.x - c.x);
        if (std::fabs(m1 - m2) < kGraphTolerance) return false;
        x.x = (c.y - a.y + m1 * a.x - m2 * c.x) / (m1 - m2);
        x.y = a.y + m1 * (x.x - a.x);
    }
    if (!inRange(x.x, a.x, b.x) || !inRange(x.y, a.y, b.y) || !inRange(x.x, c.x, d.x) ||
        !inRange(x.y, c.y, d.y))
        return false;
    for (const Point2D& end : {a, b, c, d}) {
        if (near(x, end)) {
            x = end;
            break;
        }
    }
    out = x;
    return true;
}

bool addBoundarySegment(VertexListItem& nodes, VertexListItem& edges, Point2D a, Point2D b) {
    // One segment meets each edge once at most: the plain scan costs no
    // more than laying out a grid would.
    BoundaryGraphBuilder graph(nodes, edges, EdgeSearch::plainScan);
    return graph.add(a, b);
}

namespace {

constexpr double kSectionChordSteps[] = {0.2, 0.4, 0.6, 0.8, 1.0};

bool addCurveChords(BoundaryGraphBuilder& graph, const VertexListItem& curve) {
    for (int k = 0; k < curve.vertexCount; ++k) {
        CurveNode node{};
        getCurveVertex(&curve, &node, k);
        Point2D from{node.start.x, node.start.y};
        for (double t : kSectionChordSteps) {
            const Point2D to = t == 1.0 ? Point2D{node.end.x, node.end.y} : node.pointAt(t);
            if (!graph.add(from, to)) return false;
            from = to;
        }
    }
    return true;
}

bool addSectionMembers(BoundaryGraphBuilder& graph, const SectionDrawingItem& section) {
    for (int i = 0; i < section.lineCount; ++i) {
        const LineItem* line = storedRecordAt<LineItem>(section.lines, section.lineCount, i);
        if (!line) break;
        if (!isItemPickableByOption(&line->header)) continue;
        if (!graph.add(Point2D{line->start.x, line->start.y}, Point2D{line->end.x, line->end.y})) return false;
    }
    for (int i = 0; i < section.curveCount; ++i) {
        const VertexListItem* curve = storedRecordAt<VertexListItem>(section.curves, section.curveCount, i);
        if (!curve) break;
        if (curve->header.kind != Kind::Spline) continue;
        if (!addCurveChords(graph, *curve)) return false;
    }
    return true;
}

}  // namespace

bool addSectionSegments(VertexListItem& nodes, VertexListItem& edges, const SectionDrawingItem& section) {
    if (section.header.state <= 0 || !isItemVisible(&section.props)) return true;
    BoundaryGraphBuilder graph(nodes, edges);
    if (addSectionMembers(graph, section)) return true;
    graph.clear();
    return false;
}

bool fillSectionArea(VertexListItem& nodes, VertexListItem& edges, int sectionIndex) {
    const DocumentRecord* doc = currentDocument;
    if (!doc) return true;
    const SectionDrawingItem* section = tableRecord<SectionDrawingItem>(doc->sectionDrawings, sectionIndex);
    return section ? addSectionSegments(nodes, edges, *section) : true;
}

namespace {

// The x range and base height that the vertical lines of a drawing give.
struct ProfileFrame {
    double minX = 1e101;
    double maxX = -1e101;
    double baseY = 1e101;
};

bool isFrameLine(const LineItem& line) { return (line.props.flags & ItemFlag::HiddenItem) == 0; }

ProfileFrame profileFrame(const SectionDrawingItem& section) {
    ProfileFrame f;
    for (int i = 0; i < section.lineCount; ++i) {
        const LineItem* line = storedRecordAt<LineItem>(section.lines, section.lineCount, i);
        if (!line) break;
        if (!isFrameLine(*line) || line->start.x != line->end.x) continue;
        const double x = line->start.x;
        if (x < f.minX) {
            f.minX = x;
            f.baseY = std::min(line->start.y, line->end.y);
        }
        f.maxX = std::max(f.maxX, x);
    }
    return f;
}

// The point lies under the piece a-b (which spans its x) of a profile that
// starts above the base height.
bool underPiece(Point2D a, Point2D b, double baseY, double x, double y) {
    if (a.y <= baseY + kGraphTolerance || a.x == b.x) return false;
    if (x < std::min(a.x, b.x) || x > std::max(a.x, b.x)) return false;
    return y <= a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
}

bool sectionHoldsPoint(const SectionDrawingItem& section, double x, double y) {
    const ProfileFrame f = profileFrame(section);
    if (!(f.minX <= x && x <= f.maxX && f.baseY <= y)) return false;
    for (int i = 0; i < section.lineCount; ++i) {
        const LineItem* line = storedRecordAt<LineItem>(section.lines, section.lineCount, i);
        if (!line) break;
        if (!isFrameLine(*line) || line->start.x == line->end.x) continue;
        if (underPiece(Point2D{line->start.x, line->start.y}, Point2D{line->end.x, line->end.y}, f.baseY, x, y))
            return true;
    }
    for (int i = 0; i < section.curveCount; ++i) {
        const VertexListItem* curve = storedRecordAt<VertexListItem>(section.curves, section.curveCount, i);
        if (!curve) break;
        for (int k = 0; k < curve->vertexCount; ++k) {
            CurveNode node{};
            getCurveVertex(curve, &node, k);
            if (underPiece(Point2D{node.start.x, node.start.y}, Point2D{node.end.x, node.end.y}, f.baseY, x, y))
                return true;
        }
    }
    return false;
}

}  // namespace

int findSectionUnderPoint(double x, double y) {
    const DocumentRecord* doc = currentDocument;
    if (!doc) return -1;
    for (int i = 0; i < doc->sectionDrawings.count; ++i) {
        const SectionDrawingItem* section = tableRecord<SectionDrawingItem>(doc->sectionDrawings, i);
        if (!section) break;
        if (section->header.state > 0 && sectionHoldsPoint(*section, x, y)) return i;
    }
    return -1;
}
