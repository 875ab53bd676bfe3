#pragma once
// The planar graph on which the polygon boolean operations and the relation
// classifier work. The rings of a first polygon are entered as vertices and
// edges; the rings of a second polygon are then entered edge by edge, and
// every new edge is split where it meets an existing vertex or edge (and the
// existing edge where the new one meets it), so that afterwards two edges
// meet only at shared vertices. Every edge then gets a status that says to
// which polygon it belongs and whether it lies inside or outside the other
// polygon or runs along it; an operation selects edges by a mask of statuses
// and walks them into result rings.
//
// Rings are PointBuffers stored open, of any orientation; a polygon with
// holes is a PointArrayList (ring 0 the outline, further rings holes).
//
// The graph answers the same as a plain scan over all vertices and edges,
// but it can keep a uniform grid over the working area (useSpatialIndex) so
// that an insertion only looks at the vertices and edges near the new edge.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/point_lists.h"
#include "platform/value_records.h"

namespace polygon_graph_detail {
class SegmentGrid;
class ChainGrid;
class ChainRuns;
class VertexCells;
}  // namespace polygon_graph_detail

// Edge statuses.
enum GraphEdgeStatus : int32_t {
    kEdgeUnset = 0,
    kEdgeFirstInside = 1,      // edge of the first polygon inside the second
    kEdgeFirstOutside = 2,     // edge of the first polygon outside the second
    kEdgeSecondInside = 4,     // edge of the second polygon inside the first
    kEdgeSecondOutside = 8,    // edge of the second polygon outside the first
    kEdgeOnBoundary = 16,      // midpoint on the other boundary (not expected)
    kEdgeSharedSame = 32,      // shared, same direction in both polygons
    kEdgeSharedOpposite = 64,  // shared, opposite directions
    kEdgeUsedOffset = 300,     // a walked edge has its status lowered by this
};

// The edge indexes at a vertex: most vertices have two or four, which are
// kept in place; more go to the heap. A graph of a million vertices then
// costs no allocation per vertex, and a vertex record stays small: the
// heap's room follows from the count (it grows by doubling from 8), so only
// the count is kept beside the entries.
class IncidentEdges {
public:
    IncidentEdges() = default;
    IncidentEdges(const IncidentEdges& o) { copyFrom(o); }
    IncidentEdges& operator=(const IncidentEdges& o) {
        if (this != &o) {
            release();
            copyFrom(o);
        }
        return *this;
    }
    IncidentEdges(IncidentEdges&& o) noexcept { takeFrom(o); }
    IncidentEdges& operator=(IncidentEdges&& o) noexcept {
        if (this != &o) {
            release();
            takeFrom(o);
        }
        return *this;
    }
    ~IncidentEdges() { release(); }

    size_t size() const { return static_cast<size_t>(n_); }
    bool empty() const { return n_ == 0; }
    int32_t* begin() { return onHeap() ? heap_ : inPlace_; }
    int32_t* end() { return begin() + n_; }
    const int32_t* begin() const { return onHeap() ? heap_ : inPlace_; }
    const int32_t* end() const { return begin() + n_; }
    int32_t& operator[](size_t i) { return begin()[i]; }
    int32_t operator[](size_t i) const { return begin()[i]; }
    void push_back(int32_t e) {
        if (n_ < kInPlace) {
            inPlace_[n_++] = e;
            return;
        }
        pushOnHeap(e);
    }
    bool operator==(const IncidentEdges& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

private:
    static constexpr int32_t kInPlace = 4;
    // The entries are on the heap exactly when there are more than fit in
    // place (a count never falls).
    bool onHeap() const { return n_ > kInPlace; }
    // The heap's room for a count above kInPlace: the least of 8, 16, 32,
    // ... that holds it; kInPlace itself for a count no more than that.
    static int32_t roomFor(int32_t n) {
        if (n <= kInPlace) return kInPlace;
        int32_t room = 2 * kInPlace;
        while (room < n) room *= 2;
        return room;
    }
    // push_back past the in-place room: the rare case, kept out of line so
    // that the common one stays small wherever it is used.
    [[gnu::noinline]] void pushOnHeap(int32_t e) {
        if (n_ == roomFor(n_)) grow(2 * n_);
        heap_[n_++] = e;
    }
    // All of them on the heap, with room for cap entries.
    void grow(int32_t cap) {
        int32_t* more = new int32_t[static_cast<size_t>(cap)];
        std::copy(begin(), end(), more);
        release();
        heap_ = more;
    }
    void release() {
        if (onHeap()) delete[] heap_;
    }
    void copyFrom(const IncidentEdges& o) {
        n_ = o.n_;
        if (!o.onHeap()) {
            std::copy(o.inPlace_, o.inPlace_ + kInPlace, inPlace_);
            return;
        }
        heap_ = new int32_t[static_cast<size_t>(roomFor(o.n_))];
        std::copy(o.begin(), o.end(), heap_);
    }
    void takeFrom(IncidentEdges& o) {
        n_ = o.n_;
        if (o.onHeap())
            heap_ = o.heap_;
        else
            std::copy(o.inPlace_, o.inPlace_ + kInPlace, inPlace_);
        o.n_ = 0;
    }
    union {
        int32_t inPlace_[kInPlace] = {};
        int32_t* heap_;
    };
    int32_t n_ = 0;
};

// A vertex's edges and outline. Its place is kept in an array of its own
// beside these: the passes that test places read nothing else, and those
// that follow edges from vertex to vertex seldom need the place, so each
// pass reads half the bytes it would from one record of both.
struct GraphVertexLinks {
    // The edge indexes; the outline takes the room behind the count.
    [[no_unique_address]] IncidentEdges incident;
    int32_t outline = 0;  // outline index of the ring that created it
};
static_assert(sizeof(GraphVertexLinks) == 24, "the outline shares the edge list's last word");

// A vertex as the graph's readers see it.
struct GraphVertex {
    const Point3D& point;
    const IncidentEdges& incident;
    int32_t outline;
};

struct GraphEdge {
    int32_t start = 0;
    int32_t end = 0;
    int32_t firstOutline = -1;   // outline of the first polygon's ring, -1 for a second-polygon edge
    int32_t secondOutline = -1;  // outline of the second polygon when it belongs to or runs along it
    int32_t status = 0;
};

// Point-in-ring answers equal to pointInGraphOutline, found through a table
// of the ring's edges by height band instead of a walk over every edge.
class RingLocator {
public:
    RingLocator() = default;
    // The ring's points must stay where they are while the locator is used.
    // Its bands are no lower than the mean edge height over `split`: lower
    // bands answer each point faster but take longer to fill, so a locator
    // that answers only a few points takes a small split. The answers are
    // the same for any split.
    explicit RingLocator(const PointBuffer& ring, double split = 16.0);
    // The band tables go back to the spare arrays.
    ~RingLocator();
    RingLocator(const RingLocator&) = default;
    RingLocator& operator=(const RingLocator&) = default;
    RingLocator(RingLocator&&) = default;
    RingLocator& operator=(RingLocator&&) = default;
    // Outside also for fewer than 2 points.
    PointLocation classify(const Point2D& p) const;
    double minX() const { return minX_; }
    double maxX() const { return maxX_; }
    double minY() const { return minY_; }
    double maxY() const { return maxY_; }

private:
    const Point3D* points_ = nullptr;
    int32_t n_ = 0;
    double minX_ = 0.0, maxX_ = -1.0, minY_ = 0.0, maxY_ = -1.0;
    double bandHeight_ = 1.0;
    int32_t bands_ = 0;
    std::vector<int32_t> bandStart_;  // bands_ + 1 offsets into bandEdges_
    std::vector<int32_t> bandEdges_;  // edge i runs from point i - 1 to point i
};

// The same for a polygon with holes, equal to pointInGraphPolygon.
class PolygonLocator {
public:
    explicit PolygonLocator(const PointArrayList& polygon);
    // Outside also inside a hole.
    PointLocation classify(const Point2D& p) const;

private:
    std::vector<RingLocator> rings_;
};

class PolygonGraph {
public:
    // Empty graph with one outline counter of 0.
    PolygonGraph();
    ~PolygonGraph();
    PolygonGraph(const PolygonGraph&) = delete;
    PolygonGraph& operator=(const PolygonGraph&) = delete;

    // Keeps a grid over the given area for the insertions that follow
    // (points outside it still work, they fall into the border cells). Call
    // before entering outlines; the answers do not change, only the speed.
    // The cells are sized from the mean edge length when it is given.
    void useSpatialIndex(double minX, double minY, double maxX, double maxY, int32_t expectedEdges,
                         double meanEdgeLength = 0.0);

    // Releases vertices and edges and leaves one outline counter of 0.
    void clear();
    // Sets every outline counter to 0.
    void clearOutlineCounters();
    // The sum of the outline counters divided by 2: the places where the
    // second polygon meets the first one's rings, counted once per ring (a
    // polygon that touches an outline and a hole at one point each has two).
    int32_t contactCount() const;

    // Enters a ring of the first polygon; with the append flag the ring gets
    // a new outline index, else it takes the last one. Fewer than 2 points:
    // ignored.
    void addFirstOutline(const PointBuffer& ring, bool append);
    // Enters a ring of the second polygon edge by edge with insertEdge.
    void addSecondOutline(const PointBuffer& ring, bool append);
    // Enters one edge of the second polygon with all splits.
    void insertEdge(Point3D p1, Point3D p2, int32_t outline);
    // The classifier's variants: a crossing sets the abort flag and stops;
    // only the second ring's contact edges enter the graph.
    void addSecondOutlineForClassification(const PointBuffer& ring, bool append);
    void insertEdgeForClassification(Point3D p1, Point3D p2, int32_t outline);

    // Sets the status of every unset edge by the test of its midpoint
    // against the other polygon, and copies it along chains of degree-2
    // vertices. The test runs against the other polygon's edges in the
    // graph (the arguments are the rings the graph was built from).
    void setEdgeStatus(const PointBuffer& first, const PointBuffer& second);
    void setEdgeStatusWithHoles(const PointArrayList& first, const PointArrayList& second);
    // Statuses at junctions only, counted into the four counters; aborts
    // (abort flag set) as soon as the counts show the boundaries cross.
    void setEdgeStatusForClassification(const PointBuffer& first, const PointBuffer& second);

    // The edge with the smallest lower end point (by x, then y; the earlier
    // edge on ties) among those whose status is above 0 and shares a bit
    // with the mask. Gives its start vertex, its index and its status.
    bool findStartEdge(int32_t mask, int32_t& startVertex, int32_t& edge, int32_t& status);
    // The same among the edges whose midpoint lies inside the ring.
    bool findStartEdgeInside(int32_t mask, const PointBuffer& ring, int32_t& startVertex, int32_t& edge,
                             int32_t& status);
    // Walks one ring from the start edge (start to end), choosing at every
    // vertex the sharpest left turn (direction <= 0) or right turn
    // (direction >= 1) among the edges the mask selects; walked edges are
    // marked used. Appends the ring's points to the result; true when the
    // ring closed (a walk that cannot close leaves nothing appended).
    bool traceRing(int32_t startVertex, int32_t startEdge, int32_t mask, int32_t direction,
                   PointBuffer& result);
    // The last ring that traceRing closed passed through a vertex more than
    // once (it touches itself there, or runs out along a spike and back).
    bool lastRingRepeats() const { return lastRingRepeats_; }
    // Starts a group of ring walks (the rings of one result polygon); from
    // then on lastRingMeetsGroup says whether the last ring that closed
    // passed a vertex that an earlier ring of the group passed.
    void beginRingGroup() { ++groups_; }
    bool lastRingMeetsGroup() const { return lastRingMeetsGroup_; }

    // Gives the edges that traceRing walked their statuses back, so that a
    // further trace over the same graph may walk them again.
    void restoreWalkedEdges();

    // A repeated search for start edges inside one ring: the answers equal
    // findStartEdgeInside while the ring stays unchanged, at the cost of one
    // pass over the edges for the whole sequence of calls.
    class InsideSearch {
    public:
        InsideSearch(PolygonGraph& graph, int32_t mask, const PointBuffer& ring);
        ~InsideSearch();
        InsideSearch(const InsideSearch&) = delete;
        InsideSearch& operator=(const InsideSearch&) = delete;
        bool next(int32_t& startVertex, int32_t& edge, int32_t& status);

    private:
        PolygonGraph& graph_;
        int32_t mask_;
        // The ring's record, copied: the caller's record may move (its
        // points stay where they are while the search runs).
        const PointBuffer ring_;
        bool started_ = false;  // the cursor is placed at the first call that needs the order
        double minX_ = 0.0, maxX_ = -1.0, minY_ = 0.0, maxY_ = -1.0;  // the ring's box, found with the cursor
        // Built when the first edge inside the box asks: a search that finds
        // no candidate never pays for it.
        std::optional<RingLocator> locator_;
        // The ring's edges by place, built with the locator: a midpoint on
        // a nearby edge of the ring lies on its boundary, whatever the
        // locator's full count would add.
        std::unique_ptr<polygon_graph_detail::SegmentGrid> ringEdges_;
        bool onRing(const Point2D& m);
        size_t cursor_ = 0;
    };

    // Read access for the operations and for tests.
    int32_t vertexCount() const { return static_cast<int32_t>(points_.size()); }
    int32_t edgeCount() const { return static_cast<int32_t>(edges_.size()); }
    GraphVertex vertex(int32_t i) const {
        return GraphVertex{points_[i], links_[i].incident, links_[i].outline};
    }
    const GraphEdge& edge(int32_t i) const { return edges_[i]; }
    const std::vector<int32_t>& outlineCounters() const { return counters_; }
    bool aborted() const { return abort_; }
    // Set when an insertion ran past the work limit (pathological input);
    // the operations then give an empty result.
    bool failed() const { return failed_; }
    int32_t firstInsideCount = 0;
    int32_t firstOutsideCount = 0;
    int32_t secondInsideCount = 0;
    int32_t secondOutsideCount = 0;

private:
    struct Grid;

    // Two vertices: the ends of a ring segment, or of an edge.
    struct RingSegment {
        int32_t from, to;
    };
    // A vertex at which an item (an edge, or a ring segment after the
    // edges) is to be split.
    struct Split {
        int32_t item, vertex;
    };
    void insertRing(const PointBuffer& ring, int32_t outline);
    // The ends of an item of a ring insertion: an edge, or a ring segment
    // after the edges.
    RingSegment itemEnds(int32_t item, const std::vector<RingSegment>& segments, int32_t oldEdges) const {
        return item < oldEdges ? RingSegment{edges_[item].start, edges_[item].end} : segments[item - oldEdges];
    }
    void applySplits(const std::vector<Split>& splits, const std::vector<RingSegment>& segments,
                     int32_t oldEdges, int32_t outline);
    void findRingMeetings(const std::vector<RingSegment>& segments, int32_t oldVertices, int32_t oldEdges,
                          int32_t outline, polygon_graph_detail::ChainGrid* runs,
                          polygon_graph_detail::SegmentGrid* single, std::vector<Split>& splits);
    void enterPiece(int32_t from, int32_t to, int32_t outline);
    void cancelSpikesAt(int32_t v);
    void countContact(int32_t v, int32_t outline);
    void insertEdgeImpl(Point3D p1, Point3D p2, int32_t outline, bool classify);
    // Enters one piece; pushes the remaining pieces when it splits.
    void insertPiece(const Point3D& a, const Point3D& b, int32_t outline, bool classify,
                     std::vector<Point3D>& pending);
    int32_t addVertex(const Point3D& p, int32_t outline) {
        const int32_t v = vertexCount();
        points_.emplace_back(p);
        links_.emplace_back().outline = outline;
        return v;
    }
    int32_t addEdge(int32_t start, int32_t end, int32_t firstOutline, int32_t secondOutline, int32_t status) {
        const int32_t e = edgeCount();
        edges_.emplace_back(GraphEdge{start, end, firstOutline, secondOutline, status});
        statusesChanged();
        return e;
    }
    // Enters edge e at vertex v.
    void attach(int32_t v, int32_t e) {
        IncidentEdges& inc = links_[v].incident;
        inc.push_back(e);
        if (inc.size() == 3) junctions_.push_back(v);
    }
    // The vertices with more than two edges, by index.
    const std::vector<int32_t>& sortedJunctions();
    // Splits edge e at a new vertex at p (outline of e's start vertex).
    int32_t splitEdge(int32_t e, const Point3D& p);
    // Splits edge e at an existing vertex v.
    void splitEdgeAt(int32_t e, int32_t v);
    void markShared(int32_t e, int32_t va, int32_t outline);
    int32_t findCoincidentVertex(const Point3D& p) const;
    // For points 0 .. count - 1 in turn: the coincident vertex (as
    // findCoincidentVertex) or else a new vertex of outline outlineOf(i);
    // node[i] gets it. Equal to that loop, but a point is matched against
    // the vertices of its cell and of the neighbouring cells it lies near.
    template <typename Point, typename OutlineOf>
    void findOrAddVertices(int32_t count, Point&& point, OutlineOf&& outlineOf, std::vector<int32_t>& node);
    void vertexCandidates(const Point3D& a, const Point3D& b, std::vector<int32_t>& out) const;
    void edgeCandidates(const Point3D& a, const Point3D& b, std::vector<int32_t>& out) const;
    // An edge of neither polygon: a piece that a ring ran along and back.
    bool isDead(int32_t e) const { return edges_[e].firstOutline < 0 && edges_[e].secondOutline < 0; }
    int32_t otherEnd(int32_t e, int32_t v) const {
        return edges_[e].start == v ? edges_[e].end : edges_[e].start;
    }
    template <typename Test>
    int32_t midpointStatus(int32_t e, const Test& againstFirst, const Test& againstSecond) const;
    void setStatusesByChains();
    int32_t crossingPartner(int32_t v, int32_t e) const;
    void spreadStatus(int32_t fromVertex, int32_t e);
    bool chooseNextEdge(int32_t v, int32_t u, int32_t mask, int32_t direction, int32_t& chosen) const;
    // Edge e is still to be walked and the mask selects it.
    bool selectedBy(int32_t e, int32_t mask) const {
        const int32_t st = edges_[e].status;
        return st > 0 && (st & mask) != 0;
    }
    // Sets lastRingRepeats_ and lastRingMeetsGroup_ from the vertices of a
    // closed walk.
    template <typename Position>
    void noteRepeats(const Position* walk, size_t n);
    void buildOrder();
    // The lower end of an edge (smaller x, then smaller y), by which the
    // start-edge searches order the edges; edges whose lower end is not
    // orderable (beyond the huge value, not a number) are never picked.
    const Point3D& lowEnd(int32_t e) const {
        const Point3D& s = points_[edges_[e].start];
        const Point3D& t = points_[edges_[e].end];
        return (s.x < t.x || (s.x == t.x && s.y < t.y)) ? s : t;
    }
    // The edge that is first in the order among those the mask selects, by
    // one pass over the edges; -1 for none. The pass counts the statuses
    // too where their counts are not valid.
    int32_t scanForStartEdge(int32_t mask);
    // Edges whose status the mask selects, from a count by status value.
    int64_t selectableCount(int32_t mask);
    // The graph or its statuses changed: the order and the counts are redone.
    void statusesChanged() {
        orderValid_ = false;
        statusCountsValid_ = false;
        orderlessSearches_ = 0;
    }

    std::vector<int32_t> counters_;
    bool abort_ = false;  // the classifier found the boundaries crossing
    bool failed_ = false;
    int32_t firstRings_ = 0;          // rings entered with addFirstOutline
    bool firstRingsSnapped_ = false;  // the first polygon's vertices split its own edges
    int64_t work_ = 0;
    // The vertices: their places, and beside them their edges and outlines.
    std::vector<Point3D> points_;
    std::vector<GraphVertexLinks> links_;
    std::vector<GraphEdge> edges_;
    // Every vertex that has had more than two edges, once (a vertex never
    // loses an edge).
    std::vector<int32_t> junctions_;
    std::unique_ptr<Grid> grid_;
    // The vertices by small cells for the lookups of whole rings (with the
    // grid only).
    std::unique_ptr<polygon_graph_detail::VertexCells> vertexCells_;
    // The chains of the first polygon's edges, formed while its rings are
    // entered, for the grid of the next ring insertion; they serve only
    // while they cover every edge of the graph (an edge is never changed
    // without adding one).
    std::unique_ptr<polygon_graph_detail::ChainRuns> firstChains_;
    // Edges by lower end point for the start-edge searches.
    std::vector<int32_t> order_;
    std::vector<double> orderX_;
    bool orderValid_ = false;
    std::vector<std::pair<int32_t, size_t>> cursors_;  // mask -> position in order_
    // Edges by status value 1 .. 127 (the statuses are single bits), kept up
    // to date by the ring walks, so that a search with nothing left to find
    // ends at once.
    int64_t statusCounts_[128] = {};
    bool statusCountsValid_ = false;
    // The positions of a ring walk: a vertex, the edge taken from it and
    // the vertex that edge leads to. Kept with the graph, whose walks reuse
    // its room.
    struct WalkStep {
        // Left unset: the walk's room is laid out for every edge of the
        // graph, and only the steps taken are written.
        WalkStep() {}  // NOLINT(modernize-use-equals-default): = default would zero the room
        WalkStep(int32_t v, int32_t e, int32_t t) : vertex(v), edge(e), to(t) {}
        int32_t vertex, edge, to;
    };
    std::vector<WalkStep> walk_;
    // Per vertex: the last ring walk that passed it (walks numbered from 1),
    // by which a walk finds that it came through a vertex again.
    std::vector<int32_t> walkStamp_;
    int32_t walks_ = 0;
    bool lastRingRepeats_ = false;
    // Per vertex: the last group of walks that passed it (groups numbered
    // from 1).
    std::vector<int32_t> groupStamp_;
    int32_t groups_ = 0;
    bool lastRingMeetsGroup_ = false;
    // Start-edge searches answered by a plain pass before the order is built:
    // a graph that gives a ring or two never sorts its edges.
    int32_t orderlessSearches_ = 0;
};

// Outside when the ring has fewer than 2 points; otherwise the ray test of
// the point-in-polygon routine over the open ring (point n - 1 precedes
// point 0).
PointLocation pointInGraphOutline(const Point2D& p, const PointBuffer& ring);
// Outside for a polygon without rings; ring 0's answer unless inside; then
// a hole that contains the point gives outside and a hole boundary on the
// boundary; otherwise inside.
PointLocation pointInGraphPolygon(const Point2D& p, const PointArrayList& polygon);
