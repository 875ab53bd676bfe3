/*
 * Checks the outline predicates (closed, self-crossing, segment length), their relation to
 * plateaus and the site boundary, the slope profiles, and the selection queries. The pure geometry
 * tests build a Polyline from points and compare answers with small hand-worked tables; two of the
 * tests then put 10000 random polylines before GEOS as an independent judge. The later tests need
 * a document: OutlineDocumentTest fills its tables with plateaus and a boundary, and
 * SelectionQueryTest adds an active window on top. The queries read document and window state, so
 * insertions, flag changes and the order of calls within a test decide what each expectation sees.
 */
#include "plateaus/outline_tests.h"
#include "tools/relocate_tool.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

#include "app/document_windows.h"
#include "database/item_drawing.h"
#include "database/plateau_records.h"
#include "database/site_boundary.h"
#include "database/table_walk.h"
#include "records/vertex_lists.h"
#include "geometry/element_list.h"
#include "geometry/polyline_chains.h"
#include "support/plan_view_window.h"
#include "tools/tool_commands.h"
#include "tools_fixture.h"

namespace {

// A polyline (kind 9) that frees itself.
struct Polyline {
    VertexListItem item;
    Polyline(std::initializer_list<Point3D> points) : Polyline(std::vector<Point3D>(points)) {}
    // Vertices are set one after another from index 0, so an empty vector leaves an initialised
    // list with no vertices, which the empty case of the closed test uses.
    explicit Polyline(const std::vector<Point3D>& points) {
        item.header.kind = Kind::Polyline;
        initVertexList(&item);
        for (std::size_t i = 0; i < points.size(); ++i) setCurveVertex(&item, &points[i], static_cast<int>(i));
    }
    ~Polyline() { freeVertexList(&item); }
    // The destructor frees the vertex list, so a copy sharing it would free it a second time.
    Polyline(const Polyline&) = delete;
    Polyline& operator=(const Polyline&) = delete;
};

// Gives five points, the last repeating the first: square(10, 10, 5) runs (10,10), (15,10),
// (15,15), (10,15), (10,10). Tests that need an open outline write out their points instead.
std::vector<Point3D> square(double x0, double y0, double size) {
    return {{x0, y0, 0}, {x0 + size, y0, 0}, {x0 + size, y0 + size, 0}, {x0, y0 + size, 0}, {x0, y0, 0}};
}

// --- closed tests and segment lengths ---------------------------------------

TEST(IsItemClosed, ComparesTheFirstAndLastPoint) {
    Polyline closed(square(0, 0, 4));
    // The last point is 5e-9 away from the first in plan and 3 higher, yet counts as the same
    // point: z is ignored and there is a small tolerance. The open case below misses by 1e-7 and
    // is beyond it.
    Polyline nearly({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 5e-9, 3}});
    Polyline open({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 1e-7, 0}});
    Polyline empty(std::vector<Point3D>{});
    EXPECT_TRUE(isItemClosed(&closed.item));
    EXPECT_TRUE(isItemClosed(&nearly.item));
    EXPECT_FALSE(isItemClosed(&open.item));
    EXPECT_FALSE(isItemClosed(&empty.item));
    EXPECT_FALSE(isItemClosed(nullptr));

    // A spline takes CurveNodes, which have a start and an end of their own. Closure therefore
    // compares the start of node 0 with the end of the last node, here (1,1) with (1,1), and two
    // nodes are enough.
    VertexListItem spline;
    spline.header.kind = Kind::Spline;
    initVertexList(&spline);
    CurveNode a;
    a.start = {1, 1, 0};
    a.end = {5, 1, 0};
    CurveNode b;
    b.start = a.end;
    b.end = {1, 1, 0};
    setCurveVertex(&spline, &a, 0);
    setCurveVertex(&spline, &b, 1);
    EXPECT_TRUE(isItemClosed(&spline));
    spline.header.kind = Kind::ArcPolyline;  // other kinds are never closed
    EXPECT_FALSE(isItemClosed(&spline));
    freeVertexList(&spline);
}

TEST(IsChainClosed, ComparesTheFirstStartWithTheLastEnd) {
    const auto line = [](double x1, double y1, double x2, double y2) {
        CurveSegment s;
        s.kind = kSegmentLine;
        s.start = {x1, y1, 0};
        s.end = {x2, y2, 0};
        return s;
    };
    CurveSegmentList chain(5, 5);
    // With no segments there is no first start or last end to compare, and the answer is false.
    EXPECT_FALSE(isChainClosed(chain));
    chain.append(line(0, 0, 3, 0));
    chain.append(line(3, 0, 3, 3));
    EXPECT_FALSE(isChainClosed(chain));
    chain.append(line(3, 3, 0, 0));
    EXPECT_TRUE(isChainClosed(chain));
}

TEST(PolylineHasSegmentOfLength, FindsSegmentsNoLongerThanTheLength) {
    // Lengths are measured in plan and the limit is inclusive with a slack of 1e-8. The first
    // segment (0,0) to (3,4) has length 5, so limit 5 finds it and 4.9 does not. In the second row
    // the step from (3,4,0) to (3,4,7) has plan length 0 and is found even with limit 0. A single
    // point has no segment, so no limit finds one.
    struct Case {
        std::vector<Point3D> points;
        double length;
        bool found;
    } cases[] = {
        {{{0, 0, 0}, {3, 4, 0}, {3, 9, 0}}, 0, false},
        {{{0, 0, 0}, {3, 4, 0}, {3, 4, 7}, {3, 9, 0}}, 0, true},  // repeated in x and y
        {{{0, 0, 0}, {3, 4, 0}, {3, 4 + 5e-9, 0}}, 0, true},      // within 1e-8
        {{{0, 0, 0}, {3, 4, 0}, {3, 4 + 1e-6, 0}}, 0, false},
        {{{0, 0, 0}, {3, 4, 0}, {3, 10, 0}}, 5, true},  // equal
        {{{0, 0, 0}, {3, 4, 0}, {3, 10, 0}}, 4.9, false},
        {{{0, 0, 0}}, 10, false},
    };
    for (const Case& c : cases) {
        Polyline p(c.points);
        EXPECT_EQ(polylineHasSegmentOfLength(&p.item, c.length), c.found) << c.points.size() << " " << c.length;
    }
}

// --- self-intersection --------------------------------------------------------

TEST(PolylineSelfIntersects, ClosingTouchIsAllowedOtherTouchesAreNot) {
    // Neighbouring segments may share their common end and nothing more. In the figure of eight,
    // segments 0 and 2 cross at (2,2). In the far-segment row, point (2,0) lies in the middle of
    // (0,0) to (4,0). The folded row fails although its two segments are neighbours, because the
    // second runs back over the first from x = 4 to x = 2.
    struct Case {
        const char* name;
        std::vector<Point3D> points;
        bool intersects;
    } cases[] = {
        {"closed square", square(0, 0, 4), false},
        {"open zigzag", {{0, 0, 0}, {2, 1, 0}, {4, 0, 0}, {6, 1, 0}}, false},
        {"figure of eight", {{0, 0, 0}, {4, 4, 0}, {4, 0, 0}, {0, 4, 0}}, true},
        {"touch at a non-neighbouring vertex",
         {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {2, 0, 0}, {2, -1, 0}},
         true},
        {"vertex on a far segment", {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 0, 0}, {2, -2, 0}}, true},
        {"folded back on itself", {{0, 0, 0}, {4, 0, 0}, {2, 0, 0}}, true},
        {"closed triangle", {{0, 0, 0}, {4, 0, 0}, {2, 3, 0}, {0, 0, 0}}, false},
        {"one segment", {{0, 0, 0}, {4, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        Polyline p(c.points);
        EXPECT_EQ(polylineSelfIntersects(&p.item), c.intersects) << c.name;
    }
    // Only the kind is filled in, so the kind alone has to settle the answer.
    VertexListItem notAPolyline;
    notAPolyline.header.kind = Kind::Spline;
    EXPECT_FALSE(polylineSelfIntersects(&notAPolyline));
}

TEST(NewSegmentCrossesNothing, OnlyNeighbourAndClosingTouchesPass) {
    // The last two points form the new segment, and it is tested against the earlier ones. In the
    // third row it runs from (4,4) to (2,-2) and cuts the first segment at about (2.67, 0). Ending
    // on point 0 passes only when the closing flag is set: the two closing rows differ in that
    // respect.
    struct Case {
        const char* name;
        std::vector<Point3D> points;
        bool closing;
        bool passes;
    } cases[] = {
        {"two points", {{0, 0, 0}, {4, 4, 0}}, false, true},
        {"turning away", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, false, true},
        {"crossing the first", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, -2, 0}}, false, false},
        {"closing onto point 0", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, 0}}, true, true},
        {"closing without the flag", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}, false, false},
        {"touching a far vertex", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {4, 0, 0}}, false, false},
        {"ending on the first segment", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 0, 0}}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(newSegmentCrossesNothing(c.points.data(), static_cast<int>(c.points.size()), c.closing),
                  c.passes)
            << c.name;
    }
}

// --- GEOS as the judge on random polylines ----------------------------------------

void quietHandler(const char*, void*) {}

// Owns one GEOS context for its lifetime. Each query builds its geometries in that context and
// destroys them before returning, so nothing is left when the destructor finishes the context.
class GeosJudge {
public:
    GeosJudge() : ctx_(GEOS_init_r()) {
        // Both handlers discard their text, so GEOS notices and errors do not mix with the test
        // output; a failure shows only in the return value.
        GEOSContext_setNoticeMessageHandler_r(ctx_, quietHandler, nullptr);
        GEOSContext_setErrorMessageHandler_r(ctx_, quietHandler, nullptr);
    }
    ~GeosJudge() { GEOS_finish_r(ctx_); }
    GeosJudge(const GeosJudge&) = delete;
    GeosJudge& operator=(const GeosJudge&) = delete;

    // GEOS's is_simple of the points as one line string.
    bool isSimple(const std::vector<Point3D>& points, std::size_t first, std::size_t count) const {
        GEOSGeometry* line = lineString(points, first, count);
        // GEOS answers 1 for yes, 0 for no and 2 for an exception. Comparing with 1 turns an
        // exception into "not simple" instead of letting it pass as true.
        const bool simple = GEOSisSimple_r(ctx_, line) == 1;
        GEOSGeom_destroy_r(ctx_, line);
        return simple;
    }
    // Whether the last segment crosses the line of the points before it.
    bool lastSegmentCrosses(const std::vector<Point3D>& points) const {
        // Needs at least three points, since the part before the last segment must itself be a
        // line of two or more. The point at n - 2 belongs to both lines, but as an end point of
        // each it is boundary, not interior, so GEOS does not call that joint a crossing.
        const std::size_t n = points.size();
        GEOSGeometry* segment = lineString(points, n - 2, 2);
        GEOSGeometry* before = lineString(points, 0, n - 1);
        const bool crosses = GEOSCrosses_r(ctx_, segment, before) == 1;
        GEOSGeom_destroy_r(ctx_, segment);
        GEOSGeom_destroy_r(ctx_, before);
        return crosses;
    }

private:
    // Builds a line from count points starting at first; the caller owns the result and must
    // destroy it in the same context.
    GEOSGeometry* lineString(const std::vector<Point3D>& points, std::size_t first, std::size_t count) const {
        // Two dimensions: z is dropped, matching the outline tests, which work in plan.
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx_, static_cast<unsigned>(count), 2);
        for (std::size_t i = 0; i < count; ++i)
            GEOSCoordSeq_setXY_r(ctx_, seq, static_cast<unsigned>(i), points[first + i].x, points[first + i].y);
        // The line string takes over the coordinate sequence, so the sequence must not be
        // destroyed here.
        return GEOSGeom_createLineString_r(ctx_, seq);
    }

    GEOSContextHandle_t ctx_;
};

// Random polylines of 3 to 9 points in a 10 x 10 square (half of them
// closed onto their first point), dense enough that about half cross
// themselves.
std::vector<Point3D> randomPolyline(std::mt19937& rng) {
    std::uniform_real_distribution<double> coordinate(0.0, 10.0);
    std::uniform_int_distribution<int> size(3, 9);
    std::vector<Point3D> points(static_cast<std::size_t>(size(rng)));
    for (Point3D& p : points) p = {coordinate(rng), coordinate(rng), 0};
    // The closing point is an extra exact copy, so closed polylines have 4 to 10 points. Being
    // exact, it can later be recognised by comparing with ==.
    if (rng() % 2) points.push_back(points.front());
    return points;
}

TEST(OutlineTestsAgainstGeos, SelfIntersectionAgreesWithIsSimple) {
    GeosJudge geos;
    // A fixed seed gives the same engine output on each run, so a failure reported as "polyline k"
    // can be found again by running up to the same k.
    std::mt19937 rng(20261214);
    int simple = 0;
    for (int k = 0; k < 10000; ++k) {
        const std::vector<Point3D> points = randomPolyline(rng);
        Polyline p(points);
        const bool geosSimple = geos.isSimple(points, 0, points.size());
        simple += geosSimple;
        // The two answers are opposites: GEOS says simple where the outline test says
        // intersecting. The assertion stops at the first disagreement instead of reporting
        // thousands.
        ASSERT_EQ(polylineSelfIntersects(&p.item), !geosSimple) << "polyline " << k;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(simple, 1000);
    EXPECT_LT(simple, 9000);
}

TEST(OutlineTestsAgainstGeos, NewSegmentAgreesWithCrosses) {
    GeosJudge geos;
    std::mt19937 rng(1214);
    int crossing = 0;
    for (int k = 0; k < 10000; ++k) {
        std::vector<Point3D> points = randomPolyline(rng);
        // Comparing x alone is enough to detect the copied closing point, because two
        // independently drawn coordinates practically never coincide.
        const bool closing = points.size() > 3 && points.back().x == points.front().x;
        // For A, B, C, A the copy is removed, leaving A, B, C with B to C as the last segment.
        // This has to happen before GEOS is asked, so that both sides judge the same points.
        if (closing && points.size() == 4) points.pop_back();  // a closing triangle has no far segment
        const bool geosCrosses = geos.lastSegmentCrosses(points);
        crossing += geosCrosses;
        // After the removal above, closing is still true although the outline is now open. The
        // size check turns the flag off for those three points; a closed polygon of five or more
        // keeps it.
        const bool closes = closing && points.size() > 4;
        ASSERT_EQ(newSegmentCrossesNothing(points.data(), static_cast<int>(points.size()), closes),
                  !geosCrosses)
            << "polyline " << k;
    }
    // As in the test above, these bounds guard against a sample in which one answer hardly occurs
    // and agreement would prove little.
    EXPECT_GT(crossing, 1000);
    EXPECT_LT(crossing, 9000);
}

// Where GEOS and the outline tests differ by design: the first and the last
// segment may touch anywhere (the outline is about to close), while GEOS
// calls an open line whose end lies on its first segment not simple.
TEST(OutlineTestsAgainstGeos, DocumentedTieFirstAndLastSegmentTouch) {
    GeosJudge geos;
    // The last segment (4,4) to (2,0) ends in the middle of the first, (0,0) to (4,0). The same
    // points fail newSegmentCrossesNothing without its closing flag, so the two outline tests
    // treat this touch differently.
    const std::vector<Point3D> points = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 0, 0}};
    Polyline p(points);
    EXPECT_FALSE(geos.isSimple(points, 0, points.size()));
    EXPECT_FALSE(polylineSelfIntersects(&p.item));
}

// --- the document: plateaus, boundary, selection ----------------------------------

class OutlineDocumentTest : public ToolsDocumentTest {
protected:
    // Inserts a plateau whose edges can be told apart by their slopes: edge i gets slopeDown + i
    // on side 0 and slopeUp + i on side 1. A closed square thus has 30 to 33 down and 60 to 63 up.
    // Returns the index in the plateau table, which the tests use for lookups and as the skip
    // argument.
    int insertPlateau(const std::vector<Point3D>& nodes, std::uint32_t flags = 0, ItemState state = StateNormal,
                      double slopeDown = 30, double slopeUp = 60) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        initPlateauRecord(&p);
        for (std::size_t i = 0; i < nodes.size(); ++i) setPlateauNode(&p, nodes[i], static_cast<int>(i));
        SlopeFace face;
        initSlopeFace(&face);
        // There is one edge fewer than nodes, so the last node gets no slope face. The one local
        // face is rewritten for each edge and side and freed once after the loop.
        for (int i = 0; i + 1 < static_cast<int>(nodes.size()); ++i) {
            setSlopeFaceAngle(&face, slopeDown + i, 0);
            setPlateauSlopeFace(&p, face, i, 0);
            setSlopeFaceAngle(&face, slopeUp + i, 1);
            setPlateauSlopeFace(&p, face, i, 1);
        }
        freeSlopeFace(&face);
        p.props.flags = flags;
        p.header.state = state;
        const int index = insertItem(Kind::Plateau, &p.header);
        freePlateauRecord(&p);
        return index;
    }
    // The pointer leads into the document's table, so writing through it changes the stored
    // plateau, as the hidden-plateau check does with its flags.
    PlateauItem* plateauAt(int i) { return tableRecord<PlateauItem>(doc_.plateaus, i); }
};

TEST_F(OutlineDocumentTest, CrossingOtherPlateausMeansOverlappingAnEdge) {
    const int big = insertPlateau(square(10, 10, 20));
    ASSERT_GE(big, 0);
    // The plateau covers 10 to 30 in x and y. Nesting either way is no crossing, and a shared edge
    // counts only from inside: square(30, 10, 10) touches x = 30 from outside and passes, while
    // square(10, 15, 5) lies inside along x = 10 and does not. The open outline still crosses,
    // because its first segment passes x = 30 at (30, 25).
    struct Case {
        const char* name;
        std::vector<Point3D> outline;
        int skip;
        bool crosses;
    } cases[] = {
        {"wholly inside", square(15, 15, 5), -1, false},
        {"enclosing it", square(5, 5, 30), -1, false},
        {"apart", square(40, 40, 5), -1, false},
        {"sharing an edge from outside", square(30, 10, 10), -1, false},
        {"inside, on its edge", square(10, 15, 5), -1, true},
        {"across its edge", square(25, 25, 10), -1, true},
        {"across its edge, open outline", {{25, 25, 0}, {35, 25, 0}, {35, 35, 0}, {25, 35, 0}}, -1, true},
        {"across its edge, itself skipped", square(25, 25, 10), big, false},
    };
    for (const Case& c : cases) {
        Polyline p(c.outline);
        EXPECT_EQ(polylineCrossesOthers(&p.item, c.skip), c.crosses) << c.name;
    }
    // A hidden plateau takes no part.
    Polyline across(square(25, 25, 10));
    // This outline crossed the plateau in the table above, so the flag alone accounts for the
    // changed answer.
    plateauAt(big)->props.flags |= 0x40000;
    EXPECT_FALSE(polylineCrossesOthers(&across.item, -1));
}

TEST_F(OutlineDocumentTest, RelationToTheBoundary) {
    Polyline inside(square(10, 10, 5));
    // Must come before the boundary is inserted: without one there is no relation at all, and the
    // result is an empty optional.
    EXPECT_FALSE(polylineVersusBoundary(&inside.item).has_value());
    BoundaryItem b = squareBoundary(0, 0, 50);
    insertItem(Kind::SiteBoundary, &b.header);
    freeBoundaryRecord(&b);
    Polyline across(square(45, 45, 10));
    Polyline outside(square(60, 60, 5));
    // The comparison also proves that a value is present, since an empty optional never equals a
    // relation. The boundary covers 0 to 50; the second outline spans 45 to 55 and crosses it, the
    // third starts at 60 and is clear.
    EXPECT_EQ(polylineVersusBoundary(&inside.item), PolygonRelation::kFirstInside);
    EXPECT_EQ(polylineVersusBoundary(&across.item), PolygonRelation::kCrossing);
    EXPECT_EQ(polylineVersusBoundary(&outside.item), PolygonRelation::kDisjoint);
}

TEST_F(OutlineDocumentTest, ClassifiesAnOutlineAgainstTheBoundary) {
    const std::vector<Point3D> inside = square(10, 10, 5);
    // Code 0 is reserved for a document without a boundary, so this check has to run before the
    // insertion below.
    EXPECT_EQ(classifyAgainstBoundary(inside.data(), static_cast<int>(inside.size())), 0) << "no boundary";
    BoundaryItem b = squareBoundary(0, 0, 50);
    insertItem(Kind::SiteBoundary, &b.header);
    freeBoundaryRecord(&b);
    // Codes 6, 7 and 8 are the outside, inside and around cases with a shared stretch of edge. For
    // example, square(0, 10, 10) lies inside along x = 0 and gives 7 instead of 3. The first row
    // starts at another corner and leaves out the closing point, yet still counts as the boundary
    // itself. Two points form no area and get the same code as an outline that is apart.
    struct Case {
        const char* name;
        std::vector<Point3D> outline;
        int code;
    } cases[] = {
        {"the boundary itself, open", {{50, 0, 0}, {50, 50, 0}, {0, 50, 0}, {0, 0, 0}}, 1},
        {"apart", square(60, 60, 5), 2},
        {"inside", inside, 3},
        {"around it", square(-10, -10, 70), 4},
        {"across an edge", square(45, 45, 10), 5},
        {"sharing an edge from outside", square(50, 10, 10), 6},
        {"inside on an edge", square(0, 10, 10), 7},
        {"around it along an edge", {{0, -10, 0}, {60, -10, 0}, {60, 60, 0}, {0, 60, 0}, {0, -10, 0}}, 8},
        // A single common corner leaves the nesting untouched.
        {"around it through a corner", {{0, 0, 0}, {60, -10, 0}, {60, 60, 0}, {-10, 60, 0}, {0, 0, 0}}, 4},
        {"too few points", {{1, 1, 0}, {2, 2, 0}}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyAgainstBoundary(c.outline.data(), static_cast<int>(c.outline.size())), c.code)
            << c.name;
}

TEST_F(OutlineDocumentTest, PlateauNodesKeepClearOfOtherPlateaus) {
    insertPlateau(square(10, 10, 20));
    const int selected = insertPlateau(square(50, 10, 10), 0, StateSelected);
    ASSERT_GE(selected, 0);
    // Points are taken by value so that a case can be written as a braced list in the call. The
    // default skip of -1 passes over no plateau by index.
    const auto allowed = [](std::vector<Point3D> points, PlateauNodeCheck check, ItemKind kind = Kind::Plateau,
                            int skip = -1) {
        return plateauNodeAllowed(points.data(), static_cast<int>(points.size()), check, kind, skip);
    };
    EXPECT_TRUE(allowed({{5, 5, 0}}, PlateauNodeCheck::NodeOnly));
    EXPECT_FALSE(allowed({{15, 15, 0}}, PlateauNodeCheck::NodeOnly));  // inside another plateau
    EXPECT_TRUE(allowed({{15, 15, 0}}, PlateauNodeCheck::NodeOnly, Kind::HousePlot));
    // Skip index 0 is the first plateau inserted, the one containing (15,15), so its own node can
    // be checked without it getting in the way.
    EXPECT_TRUE(allowed({{15, 15, 0}}, PlateauNodeCheck::NodeOnly, Kind::Plateau, 0));
    EXPECT_TRUE(allowed({{55, 15, 0}}, PlateauNodeCheck::NodeOnly));  // a selected plateau is passed over
    // An edge through the plateau: refused only when the edge is checked.
    EXPECT_TRUE(allowed({{5, 20, 0}, {35, 20, 0}}, PlateauNodeCheck::NodeOnly));
    // Both ends are outside the plateau, but the edge at y = 20 runs through it from x = 10 to x =
    // 30.
    EXPECT_FALSE(allowed({{5, 20, 0}, {35, 20, 0}}, PlateauNodeCheck::NodeAndEdge));
    EXPECT_TRUE(allowed({{5, 20, 0}, {5, 35, 0}}, PlateauNodeCheck::NodeAndEdge));
    // A closed outline around the plateau: every node and edge is clear, the
    // rings are not apart.
    EXPECT_TRUE(allowed(square(5, 5, 30), PlateauNodeCheck::NodeAndEdge));
    // Stricter than polylineCrossesOthers, which accepts an outline enclosing a plateau: here
    // nested rings are refused, and the outline has to lie apart as in the next case.
    EXPECT_FALSE(allowed(square(5, 5, 30), PlateauNodeCheck::ClosedOutline));
    EXPECT_TRUE(allowed(square(5, 35, 10), PlateauNodeCheck::ClosedOutline));
}

TEST_F(OutlineDocumentTest, ProfilesFollowTheOutlineThroughANodeChange) {
    // Five nodes (the last closes), four edges: down 30..33, up 60..63.
    const int index = insertPlateau(square(0, 0, 10));
    const ItemHeader* plateau = &plateauAt(index)->header;
    // copyChainProfiles leaves its result in the shared profiles of side 0 and side 1, so each
    // call has to be checked before the next one overwrites them.
    const auto expectProfiles = [](std::vector<double> down, std::vector<double> up) {
        EXPECT_EQ(outlineSlopeProfiles(0), down);
        EXPECT_EQ(outlineSlopeProfiles(1), up);
    };
    Polyline same(square(0, 0, 10));
    copyChainProfiles(&same.item, plateau, -1);
    // The profiles have one entry per node, not per edge. The closing node starts no edge and
    // holds the default 45.
    expectProfiles({30, 31, 32, 33, 45}, {60, 61, 62, 63, 45});

    // A node inserted at 2: the split edge 1 lends its slope to both parts.
    Polyline inserted({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    // The old edge 1 from (10,0) to (10,10) is split at (10,5), so 31 appears twice and the later
    // slopes move up one place.
    copyChainProfiles(&inserted.item, plateau, 2);
    expectProfiles({30, 31, 31, 32, 33, 45}, {60, 61, 61, 62, 63, 45});

    // Node 2 removed: edges 1 and 2 merge into edge 1.
    Polyline removed({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 0}});
    // Five nodes became four. The merged edge (10,0) to (0,10) keeps 31, the slope 32 of the
    // removed node's outgoing edge is lost, and 33 stays with the last edge.
    copyChainProfiles(&removed.item, plateau, 2);
    expectProfiles({30, 31, 33, 45}, {60, 61, 63, 45});

    // A node inserted before node 0 takes the slope of the closing edge.
    copyChainProfiles(&inserted.item, plateau, 0);
    expectProfiles({33, 30, 31, 32, 33, 45}, {63, 60, 61, 62, 63, 45});

    // Other node counts without a change: fresh slopes.
    copyChainProfiles(&inserted.item, plateau, -1);
    expectProfiles({45, 45, 45, 45, 45, 45}, {45, 45, 45, 45, 45, 45});
}

// The selection queries need an active document window.
class SelectionQueryTest : public OutlineDocumentTest {
protected:
    void SetUp() override {
        OutlineDocumentTest::SetUp();
        // The window shows doc_, so the base set-up has to run first. A failed assertion here
        // keeps the test body from running, but TearDown still does.
        ASSERT_TRUE(view_.open(&doc_, "SelectionQueryTest"));
        activeDocumentWindow = view_.window();
    }
    void TearDown() override {
        // The global pointer is cleared before the window closes, so nothing can reach a closed
        // window through it; the document is torn down last.
        activeDocumentWindow = nullptr;
        view_.close();
        OutlineDocumentTest::TearDown();
    }

    // An ownerKind of 0 makes a dimension that stands on its own; another kind marks it as
    // belonging to an item of that kind.
    int insertDimension(std::int32_t ownerKind, ItemState state) {
        DimensionRecord dim;
        dim.header.kind = Kind::Dimension;
        dim.header.ownerKind = ownerKind;
        dim.p1 = {10, 10, 0};
        dim.p2 = {40, 10, 0};
        dim.text.header.kind = Kind::Text;
        return insertRecord(dim, kGeneralLayer, state);
    }

    PlanViewWindow view_{200, 200};
};

TEST_F(SelectionQueryTest, ADimensionOwnedByAnItemIsNeitherDraggableNorCounted) {
    const int owned = insertDimension(Kind::Line, StateSelected);
    EXPECT_FALSE(isDraggableItem(Kind::Dimension, owned));
    // The result is used as a yes or no answer: with nothing selected but the owned dimension, it
    // is false.
    EXPECT_FALSE(countSelectedItems(0));
    EXPECT_TRUE(selectionHasGrips());  // its grips still move it with its owner

    const int free = insertDimension(0, StateNormal);
    EXPECT_TRUE(isDraggableItem(Kind::Dimension, free));
    // For dimensions the record itself is consulted, so an index below zero or beyond the two
    // inserted records is refused.
    EXPECT_FALSE(isDraggableItem(Kind::Dimension, -1));
    EXPECT_FALSE(isDraggableItem(Kind::Dimension, 99));
    // The owned dimension is still selected, so the change from false to true comes from the free
    // one alone.
    tableRecord<DimensionRecord>(doc_.dimensions, free)->header.state = StateSelected;
    EXPECT_TRUE(countSelectedItems(0));
}

TEST_F(SelectionQueryTest, DraggableKinds) {
    // Index -1 names no record, and a dimension is refused with it, so for these kinds the kind
    // alone decides. The kinds in the second list are refused in the same way although no record
    // of them was inserted.
    for (ItemKind kind :
         {Kind::Point, Kind::Line, Kind::Circle, Kind::Arc, Kind::Polyline, Kind::Spline, Kind::Hatch,
          Kind::SectionDrawing, Kind::BlockModel, Kind::Plateau, Kind::HousePlot, Kind::Freehand})
        EXPECT_TRUE(isDraggableItem(kind, -1)) << kind;
    for (ItemKind kind : {Kind::BlockReference, Kind::Road, Kind::Path, Kind::SiteBoundary, Kind::Lane,
                          Kind::Crossing, Kind::Hotspot})
        EXPECT_FALSE(isDraggableItem(kind, 0)) << kind;
    const int user = insertContour(0, 0, 10, 10, 5);
    const int traced = insertContour(0, 5, 10, 15, 6);
    // Contours are decided record by record: the two differ in their flags, and the one with
    // 0x10000 cannot be dragged.
    doc_.contours.storage.elementAt(user)->props.flags = 0x20000;
    doc_.contours.storage.elementAt(traced)->props.flags = 0x10000;
    EXPECT_TRUE(isDraggableItem(Kind::ContourLine, user));
    EXPECT_FALSE(isDraggableItem(Kind::ContourLine, traced));
}

TEST_F(SelectionQueryTest, GripsNeedASelectedVisibleGripKind) {
    EXPECT_FALSE(selectionHasGrips());
    insertPoint(1, 1, 1, 0);
    doc_.points.storage.elementAt(0)->header.state = StateSelected;
    EXPECT_FALSE(selectionHasGrips());  // points have no grips
    const int contour = insertContour(0, 0, 10, 10, 5);
    ContourLine& c = *doc_.contours.storage.elementAt(contour);
    c.header.state = StateSelected;
    c.props.flags = 0x10000;
    EXPECT_FALSE(selectionHasGrips());  // traced, not smoothed
    c.smooth = 1;
    EXPECT_TRUE(selectionHasGrips());
    // Takes the contour's grips away again, so that the line inserted next is the sole reason for
    // a true answer.
    c.smooth = 0;
    const int line = insertLine(0, 0, 5, 5, kGeneralLayer, StateSelected);
    EXPECT_TRUE(selectionHasGrips());
    lineAt(line).props.flags |= 0x20;  // never shown
    EXPECT_FALSE(selectionHasGrips());
    activeDocumentWindow = nullptr;
    // The line is made visible again, so the last answer is false only because there is no active
    // window.
    lineAt(line).props.flags &= ~0x20u;
    EXPECT_FALSE(selectionHasGrips());
}

TEST_F(SelectionQueryTest, ItemsOutsideTheSetAreDeselected) {
    const int kept = insertLine(0, 0, 5, 5, kGeneralLayer, StateSelected);
    const int dropped = insertLine(0, 5, 5, 10, kGeneralLayer, StateSelected);
    const int plateau = insertPlateau(square(10, 10, 5), 0, StateSelected);
    ElementList list;
    // The list holds one of three selected items. The others are a second line and a plateau,
    // which shows that deselection reaches other records of the same table as well as other
    // tables.
    list.appendRecord(&lineAt(kept).header, kept);
    deselectItemsNotInList(list);
    EXPECT_EQ(lineAt(kept).header.state, StateSelected);
    EXPECT_EQ(lineAt(dropped).header.state, StateNormal);
    EXPECT_EQ(plateauAt(plateau)->header.state, StateNormal);
}

TEST_F(SelectionQueryTest, CtrlDownIsTheToolStateField) {
    // Both values are set explicitly, so the answer follows the document's field and not the real
    // keyboard.
    doc_.toolState.ctrlDown = 1;
    EXPECT_TRUE(isCtrlDown());
    doc_.toolState.ctrlDown = 0;
    EXPECT_FALSE(isCtrlDown());
}

}  // namespace
