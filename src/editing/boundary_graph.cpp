/*
 * Builds a graph of nodes and edges from line segments, splitting new segments and existing edges
 * where they meet, so that connected pieces share nodes. addBoundarySegment keeps a stack of
 * pending parts and runs insertionPass on each until it is added, split further or refused for
 * lack of room. addSectionSegments feeds it the lines and spline chords of a section drawing, and
 * empties both lists when they run full. findSectionUnderPoint gives the index that
 * fillSectionArea takes. The two lists belong to the caller and are changed in place.
 */
#include "editing/boundary_graph.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "database/document_record.h"
#include "database/layers.h"
#include "database/vertex_lists.h"
#include "tools/item_picking.h"

namespace {

// An absolute distance in drawing units, used for coincident points and range slack alike.
// intersectSegments also compares slopes with it.
constexpr double kGraphTolerance = 1e-8;
constexpr std::int16_t kAddedMark = 1;

bool near(Point2D p, Point2D q) { return std::hypot(p.x - q.x, p.y - q.y) < kGraphTolerance; }

// The bounds may come in either order, so callers can pass the ends of a segment as they stand:
// inRange(6, 8, 5) holds.
bool inRange(double v, double e0, double e1) {
    return v >= std::min(e0, e1) - kGraphTolerance && v <= std::max(e0, e1) + kGraphTolerance;
}

// Read access to the two lists; the stored counts are trusted only as far as
// the storage reaches.
class GraphLists {
public:
    GraphLists(VertexListItem& nodes, VertexListItem& edges) : nodes_(nodes), edges_(edges) {}

    int nodeCount() const { return nodes_.vertexCount; }
    int edgeCount() const { return edges_.vertexCount; }
    Point2D node(int i) const {
        MarkedPoint p;
        getCurveVertex(&nodes_, &p, i);
        return Point2D{p.x, p.y};
    }
    IndexTriple edge(int i) const {
        IndexTriple e;
        getCurveVertex(&edges_, &e, i);
        return e;
    }
    // Asked before a pass changes anything, so a full result leaves no node without its edge.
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
        // Taken before the write: the old count is the index of the new node. With 6 nodes stored,
        // the new one goes to index 6.
        const int i = nodeCount();
        setCurveVertex(&nodes_, &m, i);
        return static_cast<std::int16_t>(i);
    }
    void setEdge(int i, std::int16_t first, std::int16_t second) {
        const IndexTriple e{first, second, kAddedMark};
        setCurveVertex(&edges_, &e, i);
    }
    void appendEdge(std::int16_t first, std::int16_t second) { setEdge(edgeCount(), first, second); }
    // Edge i becomes (A, m) and (m, B) is appended.
    void splitEdge(int i, std::int16_t m) {
        // The copy is needed because setEdge overwrites entry i before e.second is used. With 12
        // edges, splitting edge 4 = (2, 7) at node 9 leaves edge 4 = (2, 9) and appends edge 12 =
        // (9, 7).
        const IndexTriple e = edge(i);
        setEdge(i, e.first, m);
        appendEdge(m, e.second);
    }

private:
    VertexListItem& nodes_;
    VertexListItem& edges_;
};

// What one pass over the edges decided for the segment it looked at.
enum class PassResult {
    finished,      // added, or nothing to add
    restart,       // an edge was split at one of the segment's ends: look again
    splitSegment,  // the segment is split at `split`: a-split first, then split-b
    full,          // no room for the nodes or edges it needs
};

struct EndMatch {
    // -1 means that no edge looked at so far has a node at this end. Nodes are reached through
    // edges, so a node that no edge uses is not found.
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

PassResult insertionPass(GraphLists& g, Point2D a, Point2D b, Point2D& split) {
    EndMatch ma, mb;
    // The count may be fixed here because each branch that appends an edge also leaves the pass.
    // The matches in ma and mb would no longer describe the graph after a split.
    const int edgeCount = g.edgeCount();
    for (int i = 0; i < edgeCount; ++i) {
        const IndexTriple e = g.edge(i);
        const Point2D A = g.node(e.first), B = g.node(e.second);
        const bool aA = matchEnd(ma, a, A, e.first), aB = matchEnd(ma, a, B, e.second);
        const bool bA = matchEnd(mb, b, A, e.first), bB = matchEnd(mb, b, B, e.second);
        // An end that lies within the tolerance of two different nodes has no single node to join,
        // so the segment is dropped and the caller goes on.
        if (ma.conflict || mb.conflict) return PassResult::finished;
        if (int(aA) + int(aB) + int(bA) + int(bB) > 1) return PassResult::finished;  // the edge exists

        const bool aIsEnd = aA || aB, bIsEnd = bA || bB;
        // isPointOnSegment accepts the end points too, so aIsEnd has to be ruled out first;
        // otherwise a second node would be put on top of an existing one. After the restart, a
        // matches the node just appended.
        if (!aIsEnd && isPointOnSegment(A, B, a)) {
            if (!g.roomFor(1, 1)) return PassResult::full;
            g.splitEdge(i, g.appendNode(a));
            return PassResult::restart;
        }
        if (!bIsEnd && isPointOnSegment(A, B, b)) {
            if (!g.roomFor(1, 1)) return PassResult::full;
            g.splitEdge(i, g.appendNode(b));
            return PassResult::restart;
        }
        // A node of the graph lies inside the new segment. The graph stays as it is and the
        // segment is cut there. Without the aA and bA tests it would be cut at its own end, and
        // the same segment would stay pending.
        if (!aA && !bA && isPointOnSegment(a, b, A)) {
            split = A;
            return PassResult::splitSegment;
        }
        if (!aB && !bB && isPointOnSegment(a, b, B)) {
            split = B;
            return PassResult::splitSegment;
        }
        // Reached when no end touches the other line, so both are cut. Edge (0,0)-(10,0) and
        // segment (5,-5)-(5,5) give x = (5,0): the edge becomes two edges around a new node, and
        // the two halves of the segment then find that node as their end.
        Point2D x;
        if (!aIsEnd && !bIsEnd && intersectSegments(A, B, a, b, x)) {
            // A crossing that snapped onto an end point is a touch the tests
            // above judged not to be one; splitting there would make a
            // zero-length edge.
            if (near(x, A) || near(x, B) || near(x, a) || near(x, b)) continue;
            if (!g.roomFor(1, 1)) return PassResult::full;
            g.splitEdge(i, g.appendNode(x));
            split = x;
            return PassResult::splitSegment;
        }
    }
    // No edge interferes any more. The missing end nodes, none to two, are counted first so that
    // nodes and edge either all fit or none is added.
    const int newNodes = int(ma.node < 0) + int(mb.node < 0);
    if (!g.roomFor(newNodes, 1)) return PassResult::full;
    const std::int16_t na = ma.node >= 0 ? static_cast<std::int16_t>(ma.node) : g.appendNode(a);
    const std::int16_t nb = mb.node >= 0 ? static_cast<std::int16_t>(mb.node) : g.appendNode(b);
    g.appendEdge(na, nb);
    return PassResult::finished;
}

}  // namespace

// Interpolates along the longer axis, which keeps the divisor away from zero, and measures the
// deviation along the other axis. For (0,0)-(10,2) and p = (5,1) the expected y is 0 + 5 * 2 / 10
// = 1, so p lies on it. A segment shorter than the tolerance in both axes counts as the point a.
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

// Leaves out unchanged when it returns false. Parallel segments give false even when they overlap;
// insertionPass finds overlaps through its tests of ends on segments.
bool intersectSegments(Point2D a, Point2D b, Point2D c, Point2D d, Point2D& out) {
    const bool abVertical = std::fabs(a.x - b.x) < kGraphTolerance,
               cdVertical = std::fabs(c.x - d.x) < kGraphTolerance;
    const bool abHorizontal = std::fabs(a.y - b.y) < kGraphTolerance,
               cdHorizontal = std::fabs(c.y - d.y) < kGraphTolerance;
    if ((abVertical && cdVertical) || (abHorizontal && cdHorizontal)) return false;
    Point2D x;
    // Both being vertical was excluded above, so the other segment has a usable x difference to
    // divide by.
    if (abVertical) {
        x = Point2D{a.x, c.y + (a.x - c.x) * (d.y - c.y) / (d.x - c.x)};
    } else if (cdVertical) {
        x = Point2D{c.x, a.y + (c.x - a.x) * (b.y - a.y) / (b.x - a.x)};
    } else {
        const double m1 = (b.y - a.y) / (b.x - a.x), m2 = (d.y - c.y) / (d.x - c.x);
        if (std::fabs(m1 - m2) < kGraphTolerance) return false;
        // Both slopes exist here and differ. For (0,0)-(4,4) and (0,4)-(4,0), m1 = 1 and m2 = -1
        // give x = 4 / 2 = 2 and y = 2.
        x.x = (c.y - a.y + m1 * a.x - m2 * c.x) / (m1 - m2);
        x.y = a.y + m1 * (x.x - a.x);
    }
    // The formulas treat the segments as endless lines, so the point has to lie within both of
    // them.
    if (!inRange(x.x, a.x, b.x) || !inRange(x.y, a.y, b.y) || !inRange(x.x, c.x, d.x) ||
        !inRange(x.y, c.y, d.y))
        return false;
    // Snaps to the first matching end. insertionPass passes the edge first, so the edge's node
    // wins over an end of the new segment.
    for (const Point2D& end : {a, b, c, d}) {
        if (near(x, end)) {
            x = end;
            break;
        }
    }
    out = x;
    return true;
}

// Returns false when the graph is full. Parts inserted up to then stay in the lists, and clearing
// them is left to the caller.
bool addBoundarySegment(VertexListItem& nodes, VertexListItem& edges, Point2D a, Point2D b) {
    GraphLists g(nodes, edges);
    // The parts still to insert, the next one on top: a split at m inserts
    // a-m before it goes on with m-b.
    std::vector<std::pair<Point2D, Point2D>> pending{{a, b}};
    while (!pending.empty()) {
        const auto [p, q] = pending.back();
        pending.pop_back();
        if (near(p, q)) continue;
        Point2D split;
        switch (insertionPass(g, p, q, split)) {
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

namespace {

constexpr double kSectionChordSteps[] = {0.2, 0.4, 0.6, 0.8, 1.0};

bool addCurveChords(VertexListItem& nodes, VertexListItem& edges, const VertexListItem& curve) {
    for (int k = 0; k < curve.vertexCount; ++k) {
        CurveNode node{};
        getCurveVertex(&curve, &node, k);
        // The stored start and end are used as they are, and pointAt just for the four points
        // between, so that rounding in the evaluation cannot part neighbouring pieces.
        Point2D from{node.start.x, node.start.y};
        for (double t : kSectionChordSteps) {
            const Point2D to = t == 1.0 ? Point2D{node.end.x, node.end.y} : node.pointAt(t);
            if (!addBoundarySegment(nodes, edges, from, to)) return false;
            from = to;
        }
    }
    return true;
}

bool addSectionMembers(VertexListItem& nodes, VertexListItem& edges, const SectionDrawingItem& section) {
    for (int i = 0; i < section.lineCount; ++i) {
        const LineItem* line = storedRecordAt<LineItem>(section.lines, section.lineCount, i);
        if (!line) break;
        if (!isItemPickableByOption(&line->header)) continue;
        if (!addBoundarySegment(nodes, edges, Point2D{line->start.x, line->start.y},
                                Point2D{line->end.x, line->end.y}))
            return false;
    }
    for (int i = 0; i < section.curveCount; ++i) {
        const VertexListItem* curve = storedRecordAt<VertexListItem>(section.curves, section.curveCount, i);
        if (!curve) break;
        if (curve->header.kind != Kind::Spline) continue;
        if (!addCurveChords(nodes, edges, *curve)) return false;
    }
    return true;
}

}  // namespace

// A section that is not live or not visible adds nothing and counts as success. On failure the
// lists are emptied completely, including segments they held before the call.
bool addSectionSegments(VertexListItem& nodes, VertexListItem& edges, const SectionDrawingItem& section) {
    if (section.header.state <= 0 || !isItemVisible(&section.props)) return true;
    if (addSectionMembers(nodes, edges, section)) return true;
    clearVertexList(&nodes);
    clearVertexList(&edges);
    return false;
}

// False means that the graph ran full and was emptied. A missing document or section gives true
// with the lists untouched.
bool fillSectionArea(VertexListItem& nodes, VertexListItem& edges, int sectionIndex) {
    const DocumentRecord* doc = currentDocument;
    if (!doc) return true;
    const SectionDrawingItem* section = tableRecord<SectionDrawingItem>(doc->sectionDrawings, sectionIndex);
    return section ? addSectionSegments(nodes, edges, *section) : true;
}

namespace {

// The x range and base height that the vertical lines of a drawing give.
struct ProfileFrame {
    // The limits start reversed, so a drawing without vertical lines keeps minX above maxX and
    // sectionHoldsPoint rejects any point.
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
        // The base height comes from the leftmost vertical line, and from the first one found when
        // several share that x. Verticals at x = 0 from y 2 to 8 and at x = 30 from y 1 to 6 give
        // the range 0 to 30 and base 2.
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
    // Drops pieces that start on the base height, and vertical ones, which would divide by zero
    // below. For a = (0,10), b = (20,14) and x = 5 the profile height is 10 + 5 * 4 / 20 = 11, so
    // y = 9 lies under it.
    if (a.y <= baseY + kGraphTolerance || a.x == b.x) return false;
    if (x < std::min(a.x, b.x) || x > std::max(a.x, b.x)) return false;
    return y <= a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
}

bool sectionHoldsPoint(const SectionDrawingItem& section, double x, double y) {
    const ProfileFrame f = profileFrame(section);
    // The lower limit is tested here once; underPiece checks just the upper one.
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

// Returns the lowest index of a live section that holds the point, or -1 when there is none or no
// document is open.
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
