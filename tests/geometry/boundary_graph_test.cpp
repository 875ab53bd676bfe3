// The boundary graph of the fill by click: segment insertion (crossings,
// T-junctions, overlaps, the 16-bit limit), the predicates it rests on, the
// segments of a section drawing and the search for the drawing under a
// point.  GEOS nodes random segment sets as the judge of the insertion.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "database/blocks.h"
#include "database/document_fixture.h"
#include "database/hatch_helpers.h"
#include "records/vertex_lists.h"
#include "geometry/boundary_graph.h"
#include "geometry/hatch_geometry.h"

namespace {

// The two working lists, prepared as the fill tool prepares them.
struct Graph {
    // nodes holds MarkedPoint records, edges holds IndexTriple records whose first and second are
    // positions in nodes. A node must therefore keep its position once an edge refers to it.
    VertexListItem nodes{};
    VertexListItem edges{};
    Graph() {
        initVertexList(&nodes);
        nodes.header.kind = Kind::MarkedPoints;
        initVertexList(&edges);
        edges.header.kind = Kind::IndexTriples;
    }
    ~Graph() {
        freeVertexList(&nodes);
        freeVertexList(&edges);
    }
    // The destructor frees both lists, so a member-wise copy would free the same storage twice.
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // False means that the graph has no room. A segment too short to store still gives true, with
    // nothing added.
    bool add(Point2D a, Point2D b) { return addBoundarySegment(nodes, edges, a, b); }
    int nodeCount() const { return nodes.vertexCount; }
    int edgeCount() const { return edges.vertexCount; }
    Point2D node(int i) const {
        MarkedPoint p;
        getCurveVertex(&nodes, &p, i);
        return Point2D{p.x, p.y};
    }
    IndexTriple edge(int i) const {
        IndexTriple e;
        getCurveVertex(&edges, &e, i);
        return e;
    }
    // Shows a stretch stored twice, which a count of edges could miss: two collinear segments of
    // 10 that overlap by 5 must add up to 15, not 20.
    double totalLength() const {
        double s = 0.0;
        for (int i = 0; i < edgeCount(); ++i) {
            const Point2D a = node(edge(i).first), b = node(edge(i).second);
            s += std::hypot(b.x - a.x, b.y - a.y);
        }
        return s;
    }
    // Every edge joins two distinct nodes that exist, and no two nodes
    // coincide.
    void expectWellFormed() const {
        for (int i = 0; i < edgeCount(); ++i) {
            const IndexTriple e = edge(i);
            // A failed ASSERT leaves this function but not the calling test, which goes on and is
            // reported as failed.
            ASSERT_GE(e.first, 0);
            ASSERT_LT(e.first, nodeCount());
            ASSERT_GE(e.second, 0);
            ASSERT_LT(e.second, nodeCount());
            EXPECT_NE(e.first, e.second);
            EXPECT_EQ(e.third, 1);
        }
        // Compares the nodes pair by pair, so the cost grows with the square of their number; the
        // tests that preload a list do not call it.
        for (int i = 0; i < nodeCount(); ++i)
            for (int j = i + 1; j < nodeCount(); ++j)
                EXPECT_GE(std::hypot(node(i).x - node(j).x, node(i).y - node(j).y), 1e-8) << i << " " << j;
    }
    // Fills the node list with `count` far-away nodes that no edge uses
    // (sized once: growing element by element would copy the list each time).
    void preloadNodes(int count) {
        // Expects count to be no smaller than the present number of nodes. The data pointer is
        // fetched after the resize, which may move the block, and vertexCount is raised once the
        // new records are filled in.
        setHandleSize(nodes.vertices, count * static_cast<std::int32_t>(sizeof(MarkedPoint)));
        MarkedPoint* p = handleData<MarkedPoint>(nodes.vertices);
        // The fillers stand 1 apart at y -1e6, far from the coordinates the tests use, so no
        // segment added later can meet or merge with one.
        for (int i = nodeCount(); i < count; ++i) p[i] = MarkedPoint{1e6 + i, -1e6, 1, {}};
        nodes.vertexCount = count;
    }
    // Fills the edge list up to `count` edges with copies of edge 0.
    void preloadEdges(int count) {
        // Needs at least one edge in the list. The copies point to nodes that exist, so code that
        // walks the full list meets no index out of range.
        const IndexTriple first = edge(0);
        setHandleSize(edges.vertices, count * static_cast<std::int32_t>(sizeof(IndexTriple)));
        IndexTriple* e = handleData<IndexTriple>(edges.vertices);
        for (int i = edgeCount(); i < count; ++i) e[i] = first;
        edges.vertexCount = count;
    }
};

TEST(BoundaryGraph, SegmentsMergeIntoNodesAndEdges) {
    // The expected counts follow from the cuts. The crossing has four ends plus the point (5, 5),
    // so 5 nodes, and each segment falls into two edges. The collinear overlap is cut at x 0, 5,
    // 10 and 15, which gives 3 edges of length 5. The segment inside another cuts it at 3 and 7,
    // into 3 + 4 + 3 = 10.
    struct Case {
        const char* name;
        std::vector<std::pair<Point2D, Point2D>> segments;
        int nodes, edges;
        double length;
    } cases[] = {
        {"crossing", {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}}, 5, 4, 2 * std::sqrt(200.0)},
        {"T-junction", {{{0, 0}, {10, 0}}, {{5, 0}, {5, 5}}}, 4, 3, 15},
        {"T-junction drawn first", {{{5, 0}, {5, 5}}, {{0, 0}, {10, 0}}}, 4, 3, 15},
        {"same line twice", {{{0, 0}, {10, 0}}, {{0, 0}, {10, 0}}}, 2, 1, 10},
        {"same line reversed", {{{0, 0}, {10, 0}}, {{10, 0}, {0, 0}}}, 2, 1, 10},
        {"collinear overlap", {{{0, 0}, {10, 0}}, {{5, 0}, {15, 0}}}, 4, 3, 15},
        {"one inside another", {{{0, 0}, {10, 0}}, {{3, 0}, {7, 0}}}, 4, 3, 10},
        {"shared end", {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}, 3, 2, 20},
        {"vertical crossing", {{{5, -5}, {5, 5}}, {{0, 0}, {10, 0}}}, 5, 4, 20},
        {"too short", {{{1, 1}, {1, 1 + 1e-9}}}, 0, 0, 0},
        {"disjoint", {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}}, 4, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g;
        for (const auto& [a, b] : c.segments) EXPECT_TRUE(g.add(a, b));
        EXPECT_EQ(g.nodeCount(), c.nodes);
        EXPECT_EQ(g.edgeCount(), c.edges);
        EXPECT_NEAR(g.totalLength(), c.length, 1e-9);
        g.expectWellFormed();
    }
}

TEST(BoundaryGraph, ACrossingIsSharedByBothSegments) {
    Graph g;
    g.add({0, 0}, {10, 10});
    g.add({0, 10}, {10, 0});
    int centre = -1;
    for (int i = 0; i < g.nodeCount(); ++i)
        if (std::hypot(g.node(i).x - 5, g.node(i).y - 5) < 1e-12) centre = i;
    ASSERT_GE(centre, 0);
    // Four half segments meet at the centre, so its index must appear four times. Had each segment
    // made its own node there, the one found would be used only twice.
    int uses = 0;
    for (int i = 0; i < g.edgeCount(); ++i) uses += (g.edge(i).first == centre) + (g.edge(i).second == centre);
    EXPECT_EQ(uses, 4);
}

// GEOS nodes the same segments: the graph must hold as many edges, of the
// same total length, and a node at every end point of GEOS's noded pieces.
TEST(BoundaryGraph, RandomSegmentsAreNodedAsGeosNodesThem) {
    GEOSContextHandle_t ctx = GEOS_init_r();
    // The fixed seed repeats the same segments on every run. All rounds draw from this one
    // generator, so a failing round can be replayed only after the draws of the rounds before it.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> coord(0.0, 100.0);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Graph g;
        std::vector<GEOSGeometry*> lines;
        for (int k = 0; k < 25; ++k) {
            const Point2D a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
            ASSERT_TRUE(g.add(a, b));
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, 2, 2);
            GEOSCoordSeq_setXY_r(ctx, seq, 0, a.x, a.y);
            GEOSCoordSeq_setXY_r(ctx, seq, 1, b.x, b.y);
            lines.push_back(GEOSGeom_createLineString_r(ctx, seq));
        }
        // The collection takes ownership of the lines, as each line took its coordinate sequence;
        // the vector keeps bare pointers that must not be destroyed one by one.
        GEOSGeometry* all = GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, lines.data(),
                                                        static_cast<unsigned>(lines.size()));
        GEOSGeometry* noded = GEOSNode_r(ctx, all);
        ASSERT_NE(noded, nullptr);
        int pieces = 0;
        double length = 0.0;
        std::vector<Point2D> ends;
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx, noded); ++i) {
            // The sequence is borrowed from noded, so it must be read before noded is destroyed at
            // the end of the round.
            const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(ctx, GEOSGetGeometryN_r(ctx, noded, i));
            unsigned n = 0;
            GEOSCoordSeq_getSize_r(ctx, cs, &n);
            for (unsigned k = 0; k < n; ++k) {
                Point2D p;
                GEOSCoordSeq_getXY_r(ctx, cs, k, &p.x, &p.y);
                ends.push_back(p);
                // A line of n points counts as n - 1 pieces. With k above 0 the entry before the
                // last in ends belongs to the same line, so no length is measured between two
                // lines.
                if (k > 0) {
                    ++pieces;
                    length += std::hypot(p.x - ends[ends.size() - 2].x, p.y - ends[ends.size() - 2].y);
                }
            }
        }
        EXPECT_EQ(g.edgeCount(), pieces);
        EXPECT_NEAR(g.totalLength(), length, 1e-7);
        // Equal counts and lengths could still hide a displaced node, so the nearest graph node is
        // sought for each point of GEOS. The 1e-7 leaves room for crossings computed with
        // different rounding.
        for (const Point2D& p : ends) {
            double best = 1e300;
            for (int i = 0; i < g.nodeCount(); ++i)
                best = std::min(best, std::hypot(g.node(i).x - p.x, g.node(i).y - p.y));
            EXPECT_LT(best, 1e-7) << p.x << "," << p.y;
        }
        g.expectWellFormed();
        GEOSGeom_destroy_r(ctx, noded);
        GEOSGeom_destroy_r(ctx, all);
    }
    GEOS_finish_r(ctx);
}

TEST(BoundaryGraph, AFullGraphRefusesTheSegmentAndKeepsItsIndicesInSixteenBits) {
    {
        SCOPED_TRACE("nodes");
        Graph g;
        g.preloadNodes(kMaxBoundaryGraphSize - 1);
        EXPECT_FALSE(g.add({0, 0}, {1, 0}));  // needs two nodes, one is left
        // The refused segment must not leave its first end behind in the one free place.
        EXPECT_EQ(g.nodeCount(), kMaxBoundaryGraphSize - 1);
        EXPECT_EQ(g.edgeCount(), 0);
    }
    {
        SCOPED_TRACE("the last node fits");
        Graph g;
        // This edge takes nodes 0 and 1 before the fillers go in, so the next segment can start at
        // node 1 and needs just one new node, which gets the last index.
        g.add({0, 0}, {1, 0});
        g.preloadNodes(kMaxBoundaryGraphSize - 1);
        EXPECT_TRUE(g.add({1, 0}, {1, 1}));
        EXPECT_EQ(g.nodeCount(), kMaxBoundaryGraphSize);
        EXPECT_EQ(g.edge(1).second, kMaxBoundaryGraphSize - 1);
        // The end (1, 1) is already a node, but (0, 1) would be one too many.
        EXPECT_FALSE(g.add({1, 1}, {0, 1}));
        EXPECT_EQ(g.nodeCount(), kMaxBoundaryGraphSize);
    }
    {
        SCOPED_TRACE("edges");
        Graph g;
        g.add({0, 0}, {1, 0});
        g.add({1, 0}, {1, 1});
        // Only three nodes are in use here, so the refusal can come from the edge list alone.
        g.preloadEdges(kMaxBoundaryGraphSize);
        EXPECT_FALSE(g.add({5, 5}, {6, 6}));
        EXPECT_EQ(g.edgeCount(), kMaxBoundaryGraphSize);
    }
}

TEST(BoundaryPredicates, PointOnSegment) {
    // The cases close in on the tolerance: a point 5e-9 beside the segment or past its end still
    // counts as on it, one 2e-8 beside it does not.
    struct Case {
        Point2D a, b, p;
        bool on;
    } cases[] = {
        {{0, 0}, {10, 0}, {5, 0}, true},     {{0, 0}, {10, 0}, {5, 5e-9}, true},
        {{0, 0}, {10, 0}, {5, 2e-8}, false}, {{0, 0}, {10, 0}, {10 + 5e-9, 0}, true},
        {{0, 0}, {10, 0}, {10.1, 0}, false}, {{0, 0}, {0, 10}, {0, 3}, true},  // steep: measured along x
        {{0, 0}, {0, 10}, {1e-7, 3}, false}, {{0, 0}, {10, 10}, {4, 4}, true},
        {{0, 0}, {10, 10}, {4, 4.1}, false}, {{0, 0}, {10, 10}, {-1, -1}, false},
        {{2, 2}, {2, 2}, {2, 2}, true},  // a degenerate segment is its point
        {{2, 2}, {2, 2}, {3, 2}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPointOnSegment(c.a, c.b, c.p), c.on) << c.p.x << "," << c.p.y;
}

TEST(BoundaryPredicates, SegmentIntersections) {
    // Parallel segments give no hit even when they overlap, so the insertion has to deal with
    // overlaps apart from this predicate. In the snapping case the exact crossing is (5, 0), yet
    // the answer must be the end point (5, 5e-9); the 1e-12 comparison below tells the two apart.
    struct Case {
        const char* name;
        Point2D a, b, c, d;
        bool hit;
        Point2D x;
    } cases[] = {
        {"cross", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
        {"vertical and sloped", {5, -5}, {5, 5}, {0, -1}, {10, 1}, true, {5, 0}},
        {"sloped and vertical", {0, -1}, {10, 1}, {5, -5}, {5, 5}, true, {5, 0}},
        {"horizontal and vertical", {0, 3}, {10, 3}, {4, 0}, {4, 10}, true, {4, 3}},
        {"two verticals", {0, 0}, {0, 10}, {0, 5}, {0, 15}, false, {}},
        {"two horizontals", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false, {}},
        {"parallel", {0, 0}, {10, 10}, {0, 1}, {10, 11}, false, {}},
        {"lines cross past the ends", {0, 0}, {1, 1}, {10, 0}, {9, 1}, false, {}},
        {"snaps to an end", {0, 0}, {10, 0}, {5, 5e-9 - 5}, {5, 5e-9}, true, {5, 5e-9}},
        {"touching end", {0, 0}, {10, 10}, {10, 10}, {20, 0}, true, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No expected hit lies at (-1, -1), so a hit reported without writing the point fails the
        // comparison.
        Point2D x{-1, -1};
        ASSERT_EQ(intersectSegments(c.a, c.b, c.c, c.d, x), c.hit);
        if (!c.hit) continue;
        EXPECT_NEAR(x.x, c.x.x, 1e-12);
        EXPECT_NEAR(x.y, c.x.y, 1e-12);
    }
}

// A section drawing in the document's table: the frame verticals at x 0 and
// 10 from the base line y 0 up to the profile (0, 5)-(10, 7), the base line,
// and a spline piece over a second profile span when asked.
class SectionGraphTest : public DocumentTest {
protected:
    // What the records own goes first, since the loop still reads them from the table's storage;
    // then the storage itself, and the base class's part last, because doc_ is needed until then.
    void TearDown() override {
        for (int i = 0; i < doc_->sectionDrawings.count; ++i)
            freeSectionDrawing(tableRecord<SectionDrawingItem>(doc_->sectionDrawings, i));
        disposeHandle(doc_->sectionDrawings.storage);
        DocumentTest::TearDown();
    }

    static void addLine(SectionDrawingItem& s, Point2D a, Point2D b, std::uint32_t flags = 0) {
        LineItem line;
        line.header.kind = Kind::Line;
        line.start = Point3D{a.x, a.y, 0};
        line.end = Point3D{b.x, b.y, 0};
        line.props.flags = flags;
        addToSectionDrawing(&s, &line.header);
    }
    // The local list is freed as soon as it has been added, so this relies on the drawing keeping
    // its own copy of the node.
    static void addSpline(SectionDrawingItem& s, const CurveNode& node) {
        VertexListItem spline;
        initVertexList(&spline);
        spline.header.kind = Kind::Spline;
        setCurveVertex(&spline, &node, 0);
        addToSectionDrawing(&s, &spline.header);
        freeVertexList(&spline);
    }
    // Returns the new section's index in the table. The local record is not freed here: the
    // appended one takes over what it holds, and TearDown releases it from there. dx shifts the
    // whole section along x, so that several can stand side by side.
    int addSection(double dx, bool withCurve = false) {
        SectionDrawingItem s;
        initSectionDrawing(&s);
        s.header.state = 1;
        addLine(s, {dx, 0}, {dx, 5});
        addLine(s, {dx + 10, 0}, {dx + 10, 7});
        addLine(s, {dx, 5}, {dx + 10, 7});
        addLine(s, {dx, 0}, {dx + 10, 0});
        if (withCurve) {
            // The curve starts at the top of the right frame line and ends free at dx + 20, so it
            // leaves the closed area under the profile as it was.
            CurveNode n{};
            n.start = {dx + 10, 7, 0};
            n.end = {dx + 20, 7, 0};
            n.startTangent = {10, 10, 0};
            n.endTangent = {10, -10, 0};
            addSpline(s, n);
        }
        return append(doc_->sectionDrawings, s);
    }
    // The reference points into the table's storage, so fetch it again after addSection, which may
    // move that storage.
    SectionDrawingItem& section(int i) { return *tableRecord<SectionDrawingItem>(doc_->sectionDrawings, i); }

    // The closed outline the fill walk traces around the click; empty when
    // it finds none.
    static std::vector<Point2D> traceFill(Graph& g, Point2D click) {
        // The record is initialised before the walk and freed after it whether or not an outline
        // was found; a failed walk returns an empty ring.
        HatchItem fill{};
        initHatchRecord(&fill);
        std::vector<Point2D> ring;
        if (buildFillOutline(click, FillGraph{&g.nodes, &g.edges}, fill)) {
            for (int i = 0; i < fill.outlineCount; ++i) {
                Point3D p;
                getHatchPoint(&fill, p, i, 0);
                ring.push_back(Point2D{p.x, p.y});
            }
        }
        freeHatchRecord(&fill);
        return ring;
    }
};

TEST_F(SectionGraphTest, TheSectionsSegmentsCloseTheProfileArea) {
    addSection(0.0);
    Graph g;
    ASSERT_TRUE(fillSectionArea(g.nodes, g.edges, 0));
    EXPECT_EQ(g.nodeCount(), 4);
    EXPECT_EQ(g.edgeCount(), 4);
    // The outline walk finds the area under the profile.
    const std::vector<Point2D> ring = traceFill(g, Point2D{5, 2});
    // Four corners give five points because the ring repeats its first one at the end; the area
    // sum below relies on that to include the closing side.
    ASSERT_EQ(ring.size(), 5u);
    double area = 0.0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        area += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    // The area is 10 * (5 + 7) / 2 = 60. The sign of the sum depends on the direction of the walk,
    // hence fabs.
    EXPECT_NEAR(std::fabs(area) / 2, 60.0, 1e-9);
}

TEST_F(SectionGraphTest, SplineNodesGiveFiveChordsThroughTheCubic) {
    addSection(0.0, true);
    Graph g;
    ASSERT_TRUE(fillSectionArea(g.nodes, g.edges, 0));
    EXPECT_EQ(g.edgeCount(), 4 + 5);
    CurveNode n{};
    // The node is read back from the stored drawing, so the points are compared with the curve
    // that fillSectionArea itself was given.
    getCurveVertex(handleData<VertexListItem>(section(0).curves), &n, 0);
    // Five chords of equal parameter steps have four inner joints, at these values of t; the two
    // ends are the curve's own.
    for (double t : {0.2, 0.4, 0.6, 0.8}) {
        const Point2D p = n.pointAt(t);
        bool found = false;
        for (int i = 0; i < g.nodeCount(); ++i)
            found = found || std::hypot(g.node(i).x - p.x, g.node(i).y - p.y) < 1e-12;
        EXPECT_TRUE(found) << t;
    }
}

TEST_F(SectionGraphTest, HiddenDeletedAndMissingSectionsAddNothing) {
    addSection(0.0);
    {
        SCOPED_TRACE("index outside the table");
        Graph g;
        // An index outside the table is no failure: true with nothing added, while false stands
        // for a graph that overflowed.
        EXPECT_TRUE(fillSectionArea(g.nodes, g.edges, 1));
        EXPECT_TRUE(fillSectionArea(g.nodes, g.edges, -1));
        EXPECT_EQ(g.edgeCount(), 0);
    }
    {
        SCOPED_TRACE("deleted");
        section(0).header.state = 0;
        Graph g;
        fillSectionArea(g.nodes, g.edges, 0);
        EXPECT_EQ(g.edgeCount(), 0);
        // The blocks share one section, so each change is undone before the next block looks at
        // it.
        section(0).header.state = 1;
    }
    {
        SCOPED_TRACE("hidden");
        section(0).props.flags |= ItemFlag::Hidden;
        Graph g;
        fillSectionArea(g.nodes, g.edges, 0);
        EXPECT_EQ(g.edgeCount(), 0);
        section(0).props.flags &= ~ItemFlag::Hidden;
    }
    {
        SCOPED_TRACE("a hidden member line counts only while hidden items are shown");
        // The line runs from the base at (2, 0) to (2, 9) and crosses the profile at y 5.4. When
        // shown, it splits the base, the profile and itself in two, which with the two frame lines
        // makes 8 edges instead of 4.
        addLine(section(0), {2, 0}, {2, 9}, ItemFlag::HiddenItem);
        Graph g;
        fillSectionArea(g.nodes, g.edges, 0);
        EXPECT_EQ(g.edgeCount(), 4);
        doc_->showHiddenItems = 1;
        Graph shown;
        fillSectionArea(shown.nodes, shown.edges, 0);
        EXPECT_GT(shown.edgeCount(), 4);
    }
}

TEST_F(SectionGraphTest, AnOverflowingSectionLeavesNoGraphToFill) {
    addSection(0.0);
    Graph g;
    // Leaves room for three nodes where the section needs four, so the overflow comes partway
    // through its lines.
    g.preloadNodes(kMaxBoundaryGraphSize - 3);
    EXPECT_FALSE(fillSectionArea(g.nodes, g.edges, 0));
    // Both lists are emptied, the preloaded nodes included, so that no half-built outline can be
    // filled.
    EXPECT_EQ(g.nodeCount(), 0);
    EXPECT_EQ(g.edgeCount(), 0);
    EXPECT_TRUE(traceFill(g, Point2D{5, 2}).empty());
    // The drawing itself is untouched.
    EXPECT_EQ(section(0).lineCount, 4);
}

TEST_F(SectionGraphTest, TheSectionUnderAPoint) {
    addSection(0.0);
    addSection(100.0, true);
    // Points on the frame lines at x 0 and 10 count as inside. The second section's frame ends at
    // x 110, so its curve, which reaches 120, does not widen the area that is searched.
    struct Case {
        Point2D p;
        int index;
    } cases[] = {
        {{5, 2}, 0},   {{5, 5.9}, 0}, {{5, 6.1}, -1},  // the profile is at 6 over x = 5
        {{0, 1}, 0},   {{10, 1}, 0},  {{-0.1, 1}, -1},  {{10.1, 1}, -1}, {{5, -0.1}, -1},
        {{105, 2}, 1}, {{50, 2}, -1}, {{115, 7.5}, -1},  // over the spline's chord, which lies past the frame
    };
    for (const Case& c : cases)
        EXPECT_EQ(findSectionUnderPoint(c.p.x, c.p.y), c.index) << c.p.x << "," << c.p.y;
    // The same point found section 0 above, so the -1 comes from the deleted state alone.
    section(0).header.state = 0;
    EXPECT_EQ(findSectionUnderPoint(5, 2), -1);
}

}  // namespace
