// The graph of the fill by click: the segments each kind of drawn item gives,
// what does not count, the cancel and the overflow; the grid search against
// the plain scan; and GEOS (noding, then polygonizing the same segments) as
// the judge of the outline traced around a click.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "database/blocks.h"
#include "database/document_fixture.h"
#include "database/hatch_helpers.h"
#include "database/layers.h"
#include "records/vertex_lists.h"
#include "desktop/messages.h"
#include "editing/fill_by_click.h"
#include "geometry/hatch_geometry.h"

namespace {

using Segment = std::pair<Point2D, Point2D>;

// The two working lists, prepared as the fill tool prepares them.
struct Lists {
    VertexListItem nodes{};
    VertexListItem edges{};
    // Apart from the kind the two lists are set up alike; it is what lets the same getCurveVertex
    // call fill a MarkedPoint from one and an IndexTriple from the other.
    Lists() {
        initVertexList(&nodes);
        nodes.header.kind = Kind::MarkedPoints;
        initVertexList(&edges);
        edges.header.kind = Kind::IndexTriples;
    }
    ~Lists() {
        freeVertexList(&nodes);
        freeVertexList(&edges);
    }
    // The destructor frees the storage of both lists, so a copied Lists would free the same
    // storage twice.
    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;
    int nodeCount() const { return nodes.vertexCount; }
    int edgeCount() const { return edges.vertexCount; }
    // Copies the records into one contiguous vector, which lets the graph tests compare whole
    // lists with memcmp.
    std::vector<MarkedPoint> nodeRecords() const {
        std::vector<MarkedPoint> out(static_cast<std::size_t>(nodeCount()));
        for (int i = 0; i < nodeCount(); ++i) getCurveVertex(&nodes, &out[static_cast<std::size_t>(i)], i);
        return out;
    }
    std::vector<IndexTriple> edgeRecords() const {
        std::vector<IndexTriple> out(static_cast<std::size_t>(edgeCount()));
        for (int i = 0; i < edgeCount(); ++i) getCurveVertex(&edges, &out[static_cast<std::size_t>(i)], i);
        return out;
    }
    // The closed outline the fill walk traces around the click (empty when
    // it finds none), as the shoelace area.
    bool traceArea(Point2D click, double& area) {
        HatchItem fill{};
        initHatchRecord(&fill);
        // The record is initialised before and freed after the walk whether or not an outline was
        // found, so a failed trace leaves nothing behind.
        const bool found = buildFillOutline(click, FillGraph{&nodes, &edges}, fill);
        double twice = 0.0;
        // No closing term is added, so the sum relies on the outline ending with its first point.
        // When nothing was found the loop does not start and the area is 0.
        for (int i = 0; found && i + 1 < fill.outlineCount; ++i) {
            Point3D p, q;
            getHatchPoint(&fill, p, i, 0);
            getHatchPoint(&fill, q, i + 1, 0);
            twice += p.x * q.y - q.x * p.y;
        }
        freeHatchRecord(&fill);
        // The sum is positive or negative depending on the direction of the trace; the absolute
        // value makes the area independent of it.
        area = std::fabs(twice) / 2.0;
        return found;
    }
};

Point2D onCircle(Point2D c, double r, double deg) {
    const double a = deg * std::numbers::pi / 180.0;
    return Point2D{c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

// A drawing in the current document, its tables filled directly.
class FillByClickTest : public DocumentTest {
public:
    void SetUp() override {
        DocumentTest::SetUp();
        // A key message left over from an earlier test could cancel the next fill, which polls the
        // same queue.
        drainMessages();
    }
    void TearDown() override {
        drainMessages();
        // Vertex lists and section drawings own storage of their own. It has to go first, because
        // the records that lead to it sit in the table storage disposed of below.
        for (int i = 0; i < doc_->vertexLists.count; ++i)
            freeVertexList(tableRecord<VertexListItem>(doc_->vertexLists, i));
        for (int i = 0; i < doc_->sectionDrawings.count; ++i)
            freeSectionDrawing(tableRecord<SectionDrawingItem>(doc_->sectionDrawings, i));
        disposeHandle(doc_->vertexLists.storage);
        disposeHandle(doc_->sectionDrawings.storage);
        disposeHandle(doc_->circles.storage);
        // The base class comes last, since the lines above still reach the tables through doc_.
        DocumentTest::TearDown();
    }
    static void drainMessages() {
        desktop::MSG m;
        // PM_REMOVE takes a message off the queue at each call, so the condition does the whole
        // work and the loop ends on an empty queue.
        while (desktop::PeekMessage(&m, nullptr, 0, 0, desktop::PM_REMOVE)) {
        }
    }

    int addLine(Point2D a, Point2D b) {
        LineItem line;
        line.header.kind = Kind::Line;
        line.header.state = 1;
        // The ends get different heights on purpose: lines drawn at the same place in plan must
        // still meet in the graph, whatever their z.
        line.start = Point3D{a.x, a.y, 3.0};
        line.end = Point3D{b.x, b.y, -2.0};
        return append(doc_->lines, line);
    }
    // Serves arcs too: the kind decides, and the angles are in degrees, counter-clockwise from
    // start to end.
    int addCircle(Point2D c, double r, ItemKind kind = Kind::Circle, double start = 0, double end = 0) {
        CircleItem item;
        item.header.kind = kind;
        item.header.state = 1;
        item.centre = Point3D{c.x, c.y, 0};
        item.radius = r;
        item.startAngle = start;
        item.endAngle = end;
        return append(doc_->circles, item);
    }
    // V has to be the vertex type that belongs to the kind: Point3D for a polyline, CurveNode for
    // a spline or freehand line, ArcVertex for an arc polyline. The compiler cannot check this, as
    // the kind is a run-time value.
    template <class V>
    int addVertexList(ItemKind kind, const std::vector<V>& vertices) {
        VertexListItem item;
        item.header.kind = kind;
        item.header.state = 1;
        initVertexList(&item);
        for (std::size_t i = 0; i < vertices.size(); ++i)
            setCurveVertex(&item, &vertices[i], static_cast<int>(i));
        // The local item is not freed here; TearDown frees the vertex storage through the record
        // in the table.
        return append(doc_->vertexLists, item);
    }
    // Despite the name this is a trapezium: 10 wide, 5 high on the left and 7 on the right, with
    // an area of 10 * (5 + 7) / 2 = 60. The sides are added out of order, so an outline can only
    // come from their shared ends.
    int addSquareSection(double dx) {
        SectionDrawingItem s;
        initSectionDrawing(&s);
        s.header.state = 1;
        const Segment lines[] = {{{dx, 0}, {dx, 5}},
                                 {{dx + 10, 0}, {dx + 10, 7}},
                                 {{dx, 5}, {dx + 10, 7}},
                                 {{dx, 0}, {dx + 10, 0}}};
        for (const auto& [a, b] : lines) {
            LineItem line;
            line.header.kind = Kind::Line;
            line.start = Point3D{a.x, a.y, 0};
            line.end = Point3D{b.x, b.y, 0};
            addToSectionDrawing(&s, &line.header);
        }
        return append(doc_->sectionDrawings, s);
    }
};

TEST_F(FillByClickTest, EachKindOfItemGivesItsSegments) {
    struct Case {
        const char* name;
        std::function<void(FillByClickTest&)> draw;
        // An open chain has one node more than it has edges, a closed outline as many of each. A
        // wrong count therefore also shows ends that were not merged.
        int nodes, edges;
    } cases[] = {
        {"line",
         [](FillByClickTest& t) {
             t.addLine({0, 0}, {10, 0});
         },
         2, 1},
        {"circle",
         [](FillByClickTest& t) {
             t.addCircle({5, 5}, 3);
         },
         36, 36},
        {"arc of 0.3 degrees is a circle",
         [](FillByClickTest& t) {
             // A sweep this short is taken as a full turn, hence the 36 chords of a circle and not
             // one tiny chord.
             t.addCircle({5, 5}, 3, Kind::Arc, 20, 20.3);
         },
         36, 36},
        {"quarter arc",
         [](FillByClickTest& t) {
             t.addCircle({5, 5}, 3, Kind::Arc, 0, 90);
         },
         10, 9},
        {"arc through 0 degrees",
         [](FillByClickTest& t) {
             // The sweep is 20 - 355 + 360 = 25 degrees: two steps of 10 and a rest of 5 give 3
             // chords. Without the added turn it would be negative.
             t.addCircle({5, 5}, 3, Kind::Arc, 355, 20);
         },
         4, 3},
        {"polyline, not closed",
         [](FillByClickTest& t) {
             t.addVertexList<Point3D>(Kind::Polyline, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
         },
         3, 2},
        {"spline node",
         [](FillByClickTest& t) {
             // One curve node holds a whole span with both ends and tangents, and it is drawn as
             // 20 chords between 21 points.
             CurveNode n{};
             n.start = {0, 0, 0};
             n.end = {10, 0, 0};
             n.startTangent = {10, 10, 0};
             n.endTangent = {10, -10, 0};
             t.addVertexList<CurveNode>(Kind::Spline, {n});
         },
         21, 20},
        {"freehand line of two nodes",
         [](FillByClickTest& t) {
             // Two spans of 20 chords share the node at (10, 0), so there are 41 nodes and not 42.
             CurveNode a{}, b{};
             a.start = {0, 0, 0};
             a.end = b.start = {10, 0, 0};
             b.end = {20, 5, 0};
             a.startTangent = a.endTangent = b.startTangent = b.endTangent = {10, 0, 0};
             t.addVertexList<CurveNode>(Kind::Freehand, {a, b});
         },
         41, 40},
        {"arc polyline: a straight span and a half circle",
         [](FillByClickTest& t) {
             // The arc data sits on the vertex that ends the span, so v2 describes the way from v1
             // to v2. The half circle gives 180 / 10 = 18 chords, and its first point is the end
             // of the straight span.
             ArcVertex v0, v1, v2;
             v0.point = {0, 0, 0};
             v1.point = {10, 0, 0};
             v2.point = {20, 0, 0};
             v2.radius = 5;
             v2.turn = 1;
             v2.centre = {15, 0, 0};
             t.addVertexList<ArcVertex>(Kind::ArcPolyline, {v0, v1, v2});
         },
         2 + 18, 1 + 18},
        {"road outline", [](FillByClickTest& t) { t.append(t.doc_->roads, squareRoad(0, 0, 10, 1)); }, 4, 4},
        {"plateau outline",
         [](FillByClickTest& t) { t.append(t.doc_->plateaus, squarePlateau(0, 0, 10, 1, 1)); }, 4, 4},
        {"section drawing", [](FillByClickTest& t) { t.addSquareSection(0); }, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once. Each row tears that document down and starts
        // an empty one, so no items of the row before are counted.
        TearDown();
        SetUp();
        c.draw(*this);
        Lists g;
        EXPECT_TRUE(fillAreaByClick(g.nodes, g.edges));
        EXPECT_EQ(g.nodeCount(), c.nodes);
        EXPECT_EQ(g.edgeCount(), c.edges);
    }
}

TEST_F(FillByClickTest, CirclesAndArcsAreChordedInTenDegreeSteps) {
    addCircle({0, 0}, 2);
    addCircle({100, 0}, 2, Kind::Arc, 15, 40);
    Lists g;
    ASSERT_TRUE(fillAreaByClick(g.nodes, g.edges));
    const std::vector<MarkedPoint> nodes = g.nodeRecords();
    // Nodes are compared by position in the list: the circle's 36 come first, in order from angle
    // 0, and the arc's 4 follow. An ASSERT is used since the loops below index up to 39.
    ASSERT_EQ(nodes.size(), 36u + 4u);
    for (int k = 0; k < 36; ++k) {
        const Point2D p = onCircle({0, 0}, 2, 10.0 * k);
        EXPECT_NEAR(nodes[static_cast<std::size_t>(k)].x, p.x, 1e-12) << k;
        EXPECT_NEAR(nodes[static_cast<std::size_t>(k)].y, p.y, 1e-12) << k;
    }
    // The arc: its start, 25 and 35 degrees, its end exactly.
    const double arcAngles[] = {15, 25, 35, 40};
    // The steps count from the arc's own start and not from multiples of 10, and the last chord is
    // cut to the 5 degrees that remain.
    for (int k = 0; k < 4; ++k) {
        const Point2D p = onCircle({100, 0}, 2, arcAngles[k]);
        EXPECT_NEAR(nodes[static_cast<std::size_t>(36 + k)].x, p.x, 1e-12) << k;
        EXPECT_NEAR(nodes[static_cast<std::size_t>(36 + k)].y, p.y, 1e-12) << k;
    }
}

TEST_F(FillByClickTest, AnArcSpanRunsOnTheSideItsTurnSignGives) {
    // The half circle from (10, 0) to (20, 0) about (15, 0): counter-clockwise
    // from the vertex back to the previous point (over the top) for a turn
    // sign that is not negative, from the previous point (under) otherwise.
    for (const double turn : {1.0, 0.0, -1.0}) {
        SCOPED_TRACE(turn);
        TearDown();
        SetUp();
        ArcVertex v0, v1;
        v0.point = {10, 0, 0};
        v1.point = {20, 0, 0};
        v1.radius = 5;
        v1.turn = turn;
        v1.centre = {15, 0, 0};
        addVertexList<ArcVertex>(Kind::ArcPolyline, {v0, v1});
        Lists g;
        ASSERT_TRUE(fillAreaByClick(g.nodes, g.edges));
        // 180 degrees in steps of 10 are 18 chords and so 19 nodes, whichever side the arc runs
        // on.
        ASSERT_EQ(g.nodeCount(), 19);
        for (const MarkedPoint& p : g.nodeRecords()) {
            // Both half circles pass this check; the side is told apart by the sign of y in the
            // next one.
            EXPECT_NEAR(std::hypot(p.x - 15, p.y), 5.0, 1e-12);
            // The two ends lie on y = 0, where rounding may leave a tiny value of either sign,
            // hence the small negative bound.
            EXPECT_GE(turn < 0 ? -p.y : p.y, -1e-12) << p.x << "," << p.y;
        }
    }
}

TEST_F(FillByClickTest, HiddenAndDeletedItemsAddNothing) {
    LayerRecord hiddenLayer;
    initLayerRecord(&hiddenLayer);
    hiddenLayer.visible = 0;
    appendLayer(&hiddenLayer);
    // appendLayer has just given out this id, so it is one below the next free one; it can be read
    // only after the append.
    const std::int32_t hiddenLayerId = doc_->layers.nextId - 1;
    const int deleted = addLine({0, 0}, {10, 0});
    // The items each drop out for a different reason: state -1 here, the hidden flag, a layer that
    // is not visible, and state 0 for the section.
    tableRecord<LineItem>(doc_->lines, deleted)->header.state = -1;
    const int hidden = addCircle({5, 5}, 3);
    tableRecord<CircleItem>(doc_->circles, hidden)->props.flags |= ItemFlag::Hidden;
    const int onHiddenLayer = addVertexList<Point3D>(Kind::Polyline, {{0, 0, 0}, {10, 10, 0}});
    tableRecord<VertexListItem>(doc_->vertexLists, onHiddenLayer)->props.layerId = hiddenLayerId;
    const int freeSlot = addSquareSection(0);
    tableRecord<SectionDrawingItem>(doc_->sectionDrawings, freeSlot)->header.state = 0;
    Lists g;
    // Finding nothing to draw is a completed walk, so the result is true with an empty graph;
    // false is kept for a cancel or an overflow.
    EXPECT_TRUE(fillAreaByClick(g.nodes, g.edges));
    EXPECT_EQ(g.nodeCount(), 0);
    EXPECT_EQ(g.edgeCount(), 0);
    freeLayers();
}

TEST_F(FillByClickTest, EscStopsTheWalkAndGivesNoGraphToFill) {
    addLine({0, 0}, {10, 0});
    addLine({0, 0}, {0, 10});
    // Posted after SetUp, which empties the queue. With no window given, the message goes to the
    // queue of this thread, where the walk polls.
    ASSERT_TRUE(desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0));
    Lists g;
    EXPECT_FALSE(fillAreaByClick(g.nodes, g.edges));
    // The first poll, before the first line, saw the Esc.
    EXPECT_EQ(g.edgeCount(), 0);
    // Without the key the same drawing completes.
    Lists again;
    // Nothing drains the queue in between, so success here also shows that the cancelled walk took
    // the key off it.
    EXPECT_TRUE(fillAreaByClick(again.nodes, again.edges));
    EXPECT_EQ(again.edgeCount(), 2);
}

TEST_F(FillByClickTest, ADrawingPastTheIndexLimitFillsNothing) {
    // 1,000 separate circles need 36,000 nodes.
    for (int i = 0; i < 1000; ++i) addCircle({10.0 * (i % 40), 10.0 * (i / 40)}, 2);
    // Circles of radius 2 with centres 10 apart never touch, so no nodes are shared and each
    // circle adds its full 36.
    Lists g;
    EXPECT_FALSE(fillAreaByClick(g.nodes, g.edges));
    // The part built before the limit was reached is thrown away; half a graph could yield a wrong
    // outline.
    EXPECT_EQ(g.nodeCount(), 0);
    EXPECT_EQ(g.edgeCount(), 0);
    double area = 0;
    // Tracing in the emptied lists must fail cleanly, since a caller may still try it after the
    // failed build.
    EXPECT_FALSE(g.traceArea({0, 0}, area));
}

TEST_F(FillByClickTest, AClickInASectionProfileUsesThatDrawingAlone) {
    addSquareSection(0);
    addLine({-5, 3}, {15, 3});  // crosses the profile area
    // The tool's choice: the section under the click, else the whole drawing.
    const Point2D click{5, 2};
    const int section = findSectionUnderPoint(click.x, click.y);
    ASSERT_EQ(section, 0);
    Lists own;
    ASSERT_TRUE(fillSectionArea(own.nodes, own.edges, section));
    // Four edges mean that the long line was left out; with it the sides would have been split
    // into more.
    EXPECT_EQ(own.edgeCount(), 4);
    double area = 0;
    ASSERT_TRUE(own.traceArea(click, area));
    // The whole trapezium: 10 * (5 + 7) / 2.
    EXPECT_NEAR(area, 60.0, 1e-9);
    // The whole drawing holds the crossing line, which cuts the area.
    Lists all;
    ASSERT_TRUE(fillAreaByClick(all.nodes, all.edges));
    ASSERT_TRUE(all.traceArea(click, area));
    // The line at y = 3 runs below both upper corners, at 5 and 7, so the part holding the click
    // is a rectangle of 10 * 3.
    EXPECT_NEAR(area, 30.0, 1e-9);
}

// ---- The grid search against the plain scan ---------------------------------------

// Random segments on a coarse lattice, so that shared ends, T-junctions,
// collinear overlaps and repeated segments are common, mixed with free ones.
std::vector<Segment> latticeSegments(std::mt19937& rng, int count) {
    std::uniform_int_distribution<int> lattice(0, 12);
    std::uniform_real_distribution<double> free(0.0, 12.0);
    std::uniform_int_distribution<int> pick(0, 2);
    std::vector<Segment> out;
    for (int k = 0; k < count; ++k) {
        // About one segment in three is free; the others start on a lattice point.
        if (pick(rng) == 0) {
            out.push_back({{free(rng), free(rng)}, {free(rng), free(rng)}});
        } else {
            const Point2D a{double(lattice(rng)), double(lattice(rng))};
            const int dir = pick(rng);
            // Lengths go from 0 to 6 in halves, so ends also fall midway between lattice points,
            // and a length of 0 gives a segment whose ends coincide.
            const double len = lattice(rng) / 2.0;
            out.push_back({a, dir == 0   ? Point2D{a.x + len, a.y}
                              : dir == 1 ? Point2D{a.x, a.y + len}
                                         : Point2D{a.x + len, a.y + len}});
        }
    }
    return out;
}

TEST(BoundaryGraphBuilder, TheGridBuildsTheGraphOfThePlainScan) {
    // A fixed seed repeats the same segments at each run, so a failing round can be run again.
    std::mt19937 rng(77);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::vector<Segment> segments = latticeSegments(rng, 120);
        Lists plain, gridded;
        {
            // Both builders end with this block, before the records are read, so the comparison
            // below rests on the lists alone.
            BoundaryGraphBuilder p(plain.nodes, plain.edges, EdgeSearch::plainScan);
            BoundaryGraphBuilder g(gridded.nodes, gridded.edges, EdgeSearch::grid);
            for (const auto& [a, b] : segments) {
                // Comparing after each segment stops at the first one where the two searches part,
                // not at the end of 120.
                ASSERT_EQ(p.add(a, b), g.add(a, b));
                ASSERT_EQ(p.nodeCount(), g.nodeCount());
                ASSERT_EQ(p.edgeCount(), g.edgeCount());
            }
        }
        // Keeps the comparison from passing on two graphs that are nearly empty.
        ASSERT_GT(plain.edgeCount(), 100);
        const auto pn = plain.nodeRecords(), gn = gridded.nodeRecords();
        ASSERT_EQ(pn.size(), gn.size());
        // Equal bytes ask for the same nodes in the same order with the same rounding, so the grid
        // has to visit crossings in the order of the scan.
        EXPECT_EQ(std::memcmp(pn.data(), gn.data(), pn.size() * sizeof(MarkedPoint)), 0);
        const auto pe = plain.edgeRecords(), ge = gridded.edgeRecords();
        ASSERT_EQ(pe.size(), ge.size());
        EXPECT_EQ(std::memcmp(pe.data(), ge.data(), pe.size() * sizeof(IndexTriple)), 0);
        // One segment at a time through the lists gives the same graph.
        Lists single;
        // Each call starts from what the lists hold, with no builder kept between segments.
        for (const auto& [a, b] : segments) addBoundarySegment(single.nodes, single.edges, a, b);
        const auto sn = single.nodeRecords();
        ASSERT_EQ(sn.size(), pn.size());
        EXPECT_EQ(std::memcmp(sn.data(), pn.data(), pn.size() * sizeof(MarkedPoint)), 0);
    }
}

TEST(BoundaryGraphBuilder, ABuilderContinuesTheGraphTheListsHold) {
    Lists g;
    addBoundarySegment(g.nodes, g.edges, {0, 0}, {10, 0});
    {
        BoundaryGraphBuilder b(g.nodes, g.edges);
        // The constructor has to take in the stored edge; otherwise the crossing in the next line
        // would go unseen.
        EXPECT_EQ(b.edgeCount(), 1);
        EXPECT_TRUE(b.add({5, -5}, {5, 5}));  // crosses the edge the lists held
    }
    // Two ends of each segment and the crossing at (5, 0) make 5 nodes; each segment is cut in
    // two, which makes 4 edges.
    EXPECT_EQ(g.nodeCount(), 5);
    EXPECT_EQ(g.edgeCount(), 4);
}

// ---- GEOS as the judge of the traced outline ----------------------------------------

class GeosFaces {
public:
    // GEOS takes over what it builds from: the line string owns its coordinate sequence and the
    // collection owns the lines. Destroying the collection therefore frees them all, and no line
    // is destroyed singly.
    explicit GeosFaces(const std::vector<Segment>& segments) : ctx_(GEOS_init_r()) {
        std::vector<GEOSGeometry*> lines;
        for (const auto& [a, b] : segments) {
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx_, 2, 2);
            GEOSCoordSeq_setXY_r(ctx_, seq, 0, a.x, a.y);
            GEOSCoordSeq_setXY_r(ctx_, seq, 1, b.x, b.y);
            lines.push_back(GEOSGeom_createLineString_r(ctx_, seq));
        }
        GEOSGeometry* all = GEOSGeom_createCollection_r(ctx_, GEOS_MULTILINESTRING, lines.data(),
                                                        static_cast<unsigned>(lines.size()));
        // Polygonizing joins lines only at shared ends, so the segments are first cut at their
        // crossings.
        GEOSGeometry* noded = GEOSNode_r(ctx_, all);
        GEOSGeom_destroy_r(ctx_, all);
        const GEOSGeometry* parts[] = {noded};
        // The input is merely read here, so the noded lines still have to be destroyed afterwards.
        faces_ = GEOSPolygonize_r(ctx_, parts, 1);
        GEOSGeom_destroy_r(ctx_, noded);
    }
    ~GeosFaces() {
        // The faces go first, because destroying them needs the context that the next line ends.
        GEOSGeom_destroy_r(ctx_, faces_);
        GEOS_finish_r(ctx_);
    }
    GeosFaces(const GeosFaces&) = delete;
    GeosFaces& operator=(const GeosFaces&) = delete;

    // The area inside the exterior ring of the face that holds the point;
    // false when no face holds it.
    bool exteriorAreaAt(Point2D p, double& area) const {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx_, 1, 2);
        GEOSCoordSeq_setXY_r(ctx_, seq, 0, p.x, p.y);
        GEOSGeometry* point = GEOSGeom_createPoint_r(ctx_, seq);
        bool found = false;
        for (int i = 0; !found && i < GEOSGetNumGeometries_r(ctx_, faces_); ++i) {
            const GEOSGeometry* face = GEOSGetGeometryN_r(ctx_, faces_, i);
            // GEOS answers 1 for yes, 0 for no and 2 for an error, so comparing with 1 keeps an
            // error from counting as a hit.
            if (GEOSContains_r(ctx_, face, point) != 1) continue;
            // The ring still belongs to its face while the new polygon takes over what it is
            // given, hence the clone. No holes are passed on, as the walk traces the outer outline
            // and its area includes any islands.
            GEOSGeometry* shell =
                GEOSGeom_createPolygon_r(ctx_, GEOSGeom_clone_r(ctx_, GEOSGetExteriorRing_r(ctx_, face)),
                                         nullptr, 0);
            GEOSArea_r(ctx_, shell, &area);
            GEOSGeom_destroy_r(ctx_, shell);
            found = true;
        }
        GEOSGeom_destroy_r(ctx_, point);
        return found;
    }

private:
    GEOSContextHandle_t ctx_;
    GEOSGeometry* faces_ = nullptr;
};

TEST_F(FillByClickTest, TheTracedOutlineIsTheShellOfTheGeosFaceHoldingTheClick) {
    std::mt19937 rng(4321);
    std::uniform_real_distribution<double> coord(0.0, 100.0), radius(3.0, 15.0), length(10.0, 60.0),
        angle(0.0, 2 * std::numbers::pi);
    int judged = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        TearDown();
        SetUp();
        // The same segments the walk takes: lines as they are, circles as 36
        // chords from angle 0.
        std::vector<Segment> segments;
        for (int k = 0; k < 12; ++k) {
            // Braces evaluate from left to right, so the x draw comes before the y draw.
            const Point2D c{coord(rng), coord(rng)};
            const double r = radius(rng);
            addCircle(c, r);
            // The remainder brings the last chord back to angle 0 itself. Computed at 360 degrees
            // the end could differ in the last bits and leave the circle open.
            for (int j = 0; j < 36; ++j)
                segments.push_back({onCircle(c, r, 10.0 * j), onCircle(c, r, 10.0 * ((j + 1) % 36))});
        }
        for (int k = 0; k < 30; ++k) {
            const Point2D a{coord(rng), coord(rng)};
            const double l = length(rng), t = angle(rng);
            const Point2D b{a.x + l * std::cos(t), a.y + l * std::sin(t)};
            addLine(a, b);
            segments.push_back({a, b});
        }
        // One set of faces serves the 40 clicks of a round, as GEOS leaves it unchanged.
        const GeosFaces faces(segments);
        for (int click = 0; click < 40; ++click) {
            const Point2D p{coord(rng), coord(rng)};
            // The walk marks what it used: a fresh graph for every click.
            Lists fresh;
            ASSERT_TRUE(fillAreaByClick(fresh.nodes, fresh.edges));
            double area = 0, expected = 0;
            // A line end that reaches into the area next to the click can
            // keep the walk from closing; an outline it does trace must be
            // the shell of the face around the click.
            if (!fresh.traceArea(p, area)) continue;
            // An outline without a face around the click is an error in itself: a click in the
            // open must not trace anything.
            ASSERT_TRUE(faces.exteriorAreaAt(p, expected)) << p.x << "," << p.y;
            // The tolerance is relative, since faces range from slivers to large areas: an area of
            // 400 may differ by 4e-7.
            EXPECT_NEAR(area, expected, 1e-9 * expected) << p.x << "," << p.y;
            ++judged;
        }
    }
    // Clicks without an outline are skipped above, so of the 320 clicks more than 60 must have
    // been compared, or the test would prove little.
    EXPECT_GT(judged, 60);
}

}  // namespace
