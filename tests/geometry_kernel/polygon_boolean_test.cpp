/*
 * Pins the polygon boolean operations, the ring helpers and the polygon graph to results that can
 * be worked out by hand on small rings. The operation tests pass rings, or sets filled through
 * polytest::addPolygon, and read the output set back by ring count, point count, area and turning
 * direction. The graph tests go through the stages in order: outlines are entered, setEdgeStatus
 * sorts the edges, findStartEdge picks one and traceRing walks from it, using edges up. One
 * randomised test asks only for finite output and a relation code in range.
 */
#include "geometry/kernel/polygon_boolean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "geometry/kernel/polygon_graph.h"
#include "polygon_boolean_test_support.h"

namespace {

using polytest::Ring;

const Ring kUnit{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(PolygonBoolean, ClassifyPairs) {
    const Ring right{{1, 0}, {2, 0}, {2, 1}, {1, 1}};
    const Ring big{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const Ring sideTouch{{0, 1}, {1, 1}, {1, 2}, {0, 2}};
    const Ring inner{{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    const Ring innerOtherStart{{2, 2}, {1, 2}, {1, 1}, {2, 1}};
    const Ring sq2{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const Ring corner{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    const Ring vertexTouch{{2, 2}, {3, 2}, {3, 3}, {2, 3}};
    // The triangle has only the vertex (0, 2) on the side of the big square, so the expected code
    // is 4, as without contact, whereas sideTouch shares a whole edge with that side and gets 8.
    const Ring pointInside{{0, 2}, {1, 1}, {1, 3}};  // touches the left side at one point
    const Ring triangleInside{{1, 1}, {3, 1}, {2, 3}};
    const Ring far{{10, 10}, {11, 10}, {11, 11}};
    // The number depends on the argument order: 3 and 7 say that a lies in b, 4 and 8 that b lies
    // in a. Containment is therefore listed both ways round, and the triangle rows show that the
    // ring with fewer points is not taken for the inner one.
    const struct {
        const char* what;
        const Ring& a;
        const Ring& b;
        int code;
    } cases[] = {
        {"squares sharing an edge", kUnit, right, 6},
        {"square inside touching one side", big, sideTouch, 8},
        {"square inside touching one side, swapped", sideTouch, big, 7},
        {"square inside, no contact", big, inner, 4},
        {"square inside, no contact, swapped", inner, big, 3},
        {"identical rings", inner, inner, 1},
        {"identical rings, other start", inner, innerOtherStart, 1},
        {"overlapping corners", sq2, corner, 5},
        {"touching at one vertex from outside", sq2, vertexTouch, 6},
        {"inside, touching at one point", big, pointInside, 4},
        {"inside, touching at one point, swapped", pointInside, big, 3},
        {"triangle inside (fewer points first)", triangleInside, big, 3},
        {"triangle inside (fewer points second)", big, triangleInside, 4},
        {"disjoint", kUnit, far, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(static_cast<int>(classifyPolygonPair(c.a, c.b)), c.code) << c.what;
}

TEST(PolygonBoolean, UnionOfTouchingSquaresIsOneSixPointRing) {
    const Ring right{{1, 0}, {2, 0}, {2, 1}, {1, 1}};
    PointArraySet a, b, out;
    polytest::addPolygon(a, {&kUnit.b});
    polytest::addPolygon(b, {&right.b});
    unionPolygonSets(a, b, out, false);
    ASSERT_EQ(out.size(), 1);
    ASSERT_EQ(out.polygon(0).size(), 1);
    const PointBuffer& r = out.polygon(0).ring(0);
    // Eight corners become six because (1, 0) and (1, 1) belong to both squares. Both stay in the
    // outline although they lie on straight sides, so the union does not drop collinear points.
    // The comparison also fixes the start vertex and the order, so a change in where tracing
    // begins shows up here.
    const Point2D expected[] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    ASSERT_EQ(r.count, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r[i].x, expected[i].x) << i;
        EXPECT_EQ(r[i].y, expected[i].y) << i;
    }
    EXPECT_TRUE(isCounterClockwise(r));
}

// The squares share the unit square from (1, 1) to (2, 2). The intersection is that square with
// area 1, and the difference is an L of area 4 - 1 = 3 with six corners: the three of a outside b,
// the two crossings (2, 1) and (1, 2), and the corner (1, 1) of b.
TEST(PolygonBoolean, OverlappingSquares) {
    const Ring a{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const Ring b{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    PointArraySet inter, diff;
    intersectPolygons(a, b, inter, true);
    ASSERT_EQ(inter.size(), 1);
    EXPECT_DOUBLE_EQ(polytest::setArea(inter), 1.0);
    EXPECT_EQ(inter.polygon(0).ring(0).count, 4);
    subtractPolygon(a, b, diff, true);
    ASSERT_EQ(diff.size(), 1);
    EXPECT_EQ(diff.polygon(0).size(), 1);
    EXPECT_EQ(diff.polygon(0).ring(0).count, 6);
    EXPECT_DOUBLE_EQ(polytest::setArea(diff), 3.0);
    EXPECT_TRUE(isCounterClockwise(diff.polygon(0).ring(0)));
}

TEST(PolygonBoolean, DifferenceWithAHole) {
    const Ring a{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const Ring b{{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    // The flag decides only how the hole turns: counterclockwise like the outline when true,
    // clockwise when false. The area of 16 - 1 = 15 and the point tests must not depend on it.
    for (bool flag : {true, false}) {
        PointArraySet out;
        subtractPolygon(a, b, out, flag);
        ASSERT_EQ(out.size(), 1);
        ASSERT_EQ(out.polygon(0).size(), 2);
        EXPECT_TRUE(isCounterClockwise(out.polygon(0).ring(0)));
        EXPECT_EQ(isCounterClockwise(out.polygon(0).ring(1)), flag);
        EXPECT_DOUBLE_EQ(polytest::setArea(out), 15.0);
        // The answers are 0 for outside, 1 for on a boundary and 2 for inside. A point in the hole
        // counts as outside, and the edge of the hole is boundary just like the outline.
        EXPECT_EQ(pointInPolygonWithHoles({1.5, 1.5, 0}, out.polygon(0)), 0);
        EXPECT_EQ(pointInPolygonWithHoles({1, 1.5, 0}, out.polygon(0)), 1);
        EXPECT_EQ(pointInPolygonWithHoles({3, 3, 0}, out.polygon(0)), 2);
        EXPECT_EQ(pointInPolygonWithHoles({5, 3, 0}, out.polygon(0)), 0);
    }
    // B containing A: nothing is left; the intersection is a copy of A.
    PointArraySet none, copy;
    subtractPolygon(b, a, none, true);
    EXPECT_EQ(none.size(), 0);
    intersectPolygons(b, a, copy, true);
    ASSERT_EQ(copy.size(), 1);
    EXPECT_DOUBLE_EQ(polytest::setArea(copy), 1.0);
    // A polygon without rings contains no point, so the lookup must cope with a missing outline.
    PointArrayList empty;
    EXPECT_EQ(pointInPolygonWithHoles({0, 0, 0}, empty), 0);
}

// The areas differ, 1 and 4, so they tell which input each result polygon came from and not merely
// that two came out.
TEST(PolygonBoolean, UnionOfApartSetsKeepsBothInOrder) {
    const Ring far{{10, 10}, {12, 10}, {12, 12}, {10, 12}};
    PointArraySet a, b, out;
    polytest::addPolygon(a, {&kUnit.b});
    polytest::addPolygon(b, {&far.b});
    unionPolygonSets(a, b, out, true);
    ASSERT_EQ(out.size(), 2);
    EXPECT_DOUBLE_EQ(polytest::polygonArea(out.polygon(0)), 1.0);
    EXPECT_DOUBLE_EQ(polytest::polygonArea(out.polygon(1)), 4.0);
}

TEST(PolygonBoolean, UnionClosingAHole) {
    // A C-shaped polygon and a bar across its opening: one outline with a hole.
    const Ring c{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {3, 2}, {3, 3}, {0, 3}};
    // The C has area 9 - 2 = 7 and the bar 6, and they overlap in two unit squares, which gives 7
    // + 6 - 2 = 11. Seen from outside, it is a 4 by 3 rectangle less the unit hole between (1, 1)
    // and (2, 2).
    const Ring bar{{2, 0}, {4, 0}, {4, 3}, {2, 3}};
    PointArraySet a, b, out;
    polytest::addPolygon(a, {&c.b});
    polytest::addPolygon(b, {&bar.b});
    unionPolygonSets(a, b, out, false);
    ASSERT_EQ(out.size(), 1);
    ASSERT_EQ(out.polygon(0).size(), 2);
    EXPECT_DOUBLE_EQ(polytest::setArea(out), 11.0);
    EXPECT_FALSE(isCounterClockwise(out.polygon(0).ring(1)));
}

TEST(PolygonBoolean, UnionWhoseLowestEdgeBoundsTheHole) {
    // The lowest left edge of the graph runs along the hole of the union, so
    // the hole is the first ring traced: it is still a hole, by its turn.
    const Ring thin{{-3, -2}, {-3, 2}, {-2, 3}};
    // The areas are 2 for thin and 13.5 for wide. They overlap in the triangle (-3, 1), (-2.4, 1),
    // (-2.5, 0.5) of area 0.15, so the union has 2 + 13.5 - 0.15 = 15.35. Counting the hole as a
    // second outline would change both the polygon count and this sum.
    const Ring wide{{-1, 2}, {-1, 1}, {-3, 1}, {-1, -1}, {-3, -2}, {-1, -3}, {0, -2}, {2, -3}, {1, 1}};
    for (bool normalise : {true, false}) {
        PointArraySet a, b, out;
        polytest::addPolygon(a, {&thin.b});
        polytest::addPolygon(b, {&wide.b});
        unionPolygonSets(a, b, out, normalise);
        ASSERT_EQ(out.size(), 1) << normalise;
        EXPECT_EQ(out.polygon(0).size(), 2) << normalise;
        EXPECT_DOUBLE_EQ(polytest::setArea(out), 15.35) << normalise;
    }
}

TEST(PolygonBoolean, RingHelpers) {
    Ring r{{0, 0}, {1, 0}, {1, 1}};
    EXPECT_TRUE(isCounterClockwise(r));
    // The ring is reversed in place through its conversion to a mutable buffer, so r itself now
    // starts at (1, 1) and ends at (0, 0).
    reverseRing(r);
    EXPECT_FALSE(isCounterClockwise(r));
    EXPECT_EQ(r.b[0].y, 1);
    EXPECT_EQ(r.b[2].x, 0);
    // Two points enclose no area and have no turn, and the answer for them is false.
    const Ring two{{0, 0}, {1, 0}};
    EXPECT_FALSE(isCounterClockwise(two));
    EXPECT_EQ(pointInRing({0.5, 0.5, 0}, kUnit), 2);
    EXPECT_EQ(pointInRing({1, 0.5, 0}, kUnit), 1);
    EXPECT_EQ(pointInRing({1.5, 0.5, 0}, kUnit), 0);
    PointArrayList p;
    Ring outer{{0, 0}, {0, 4}, {4, 4}, {4, 0}};  // clockwise
    Ring hole{{1, 1}, {2, 1}, {2, 2}, {1, 2}};   // counterclockwise
    polytest::Ring* rings[] = {&outer, &hole};
    // Asking for the ring one past the last adds it, so the first ring becomes the outline and the
    // second the hole. Both start with the wrong turn, which makes orientPolygon reverse each of
    // them.
    for (auto* rr : rings) p.at(p.size())->assign(rr->b);
    orientPolygon(p);
    EXPECT_TRUE(isCounterClockwise(p.ring(0)));
    EXPECT_FALSE(isCounterClockwise(p.ring(1)));
}

TEST(PolygonBoolean, BadInputGivesEmptyOrCleanedResults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Ring square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const Ring other{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    // Dropping the vertex with the NaN leaves exactly the four corners of the square, so the
    // expected areas are those of two clean overlapping squares, 1 and 3.
    const Ring withNan{{0, 0}, {2, 0}, {nan, 1}, {2, 2}, {0, 2}};
    const Ring allNan{{nan, nan}, {nan, 0}, {0, nan}};
    // The last point repeats the first, so duplicates have to be found across the end of the ring
    // as well as between neighbours in the list.
    const Ring repeated{{0, 0}, {0, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 2}, {0, 0}};
    const Ring two{{0, 0}, {1, 1}};
    const Ring zeroLength{{1, 1}, {1, 1}, {1, 1}};
    const Ring empty;
    // Cleaned rings behave as the clean square.
    for (const Ring* r : {&withNan, &repeated}) {
        PointArraySet i, d;
        intersectPolygons(*r, other, i, true);
        subtractPolygon(*r, other, d, true);
        EXPECT_DOUBLE_EQ(polytest::setArea(i), 1.0);
        EXPECT_DOUBLE_EQ(polytest::setArea(d), 3.0);
        EXPECT_EQ(classifyPolygonPair(*r, other), PolygonRelation::kCrossing);
    }
    // Rings without area take no part.
    for (const Ring* r : {&allNan, &two, &zeroLength, &empty}) {
        PointArraySet i, d, keep, s1, s2, u;
        intersectPolygons(*r, square, i, true);
        EXPECT_EQ(i.size(), 0);
        subtractPolygon(*r, square, d, true);
        EXPECT_EQ(d.size(), 0);
        subtractPolygon(square, *r, keep, true);
        EXPECT_DOUBLE_EQ(polytest::setArea(keep), 4.0);
        EXPECT_EQ(classifyPolygonPair(square, *r), PolygonRelation::kDisjoint);
        // The ring without area goes in as the first set, so the union has to step over it and
        // still return the square as its one polygon.
        polytest::addPolygon(s1, {&r->b});
        polytest::addPolygon(s2, {&square.b});
        unionPolygonSets(s1, s2, u, true);
        EXPECT_DOUBLE_EQ(polytest::setArea(u), 4.0);
        EXPECT_EQ(u.size(), 1);
    }
}

TEST(PolygonBoolean, HostileCoordinatesNeverCrashOrHang) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Products of the values near 1e300 overflow to infinity, while 1 + 1e-9 lies almost on the
    // grid value 1. The range of pick must match the length of this array.
    const double specials[] = {nan, inf, -inf, 1e300, -1e300, 1e-300, 0.0, 1.0, 1.0 + 1e-9};
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pick(0, 8), small(0, 3), count(0, 7);
    auto randomRing = [&] {
        std::vector<Point2D> pts;
        const int n = count(rng);
        for (int i = 0; i < n; ++i) {
            // About one coordinate in four is special. The rest come from the whole numbers 0 to
            // 3, so that shared points and overlapping edges are frequent. With a count from 0 to
            // 7, empty and one-point rings occur too.
            const double x = rng() % 4 == 0 ? specials[pick(rng)] : small(rng);
            const double y = rng() % 4 == 0 ? specials[pick(rng)] : small(rng);
            pts.push_back({x, y});
            if (rng() % 5 == 0) pts.push_back({x, y});  // repeated vertex
        }
        return Ring(pts);
    };
    auto finite = [](const PointArraySet& s) {
        for (int i = 0; i < s.size(); ++i)
            for (int r = 0; r < s.polygon(i).size(); ++r)
                for (int k = 0; k < s.polygon(i).ring(r).count; ++k)
                    if (!std::isfinite(s.polygon(i).ring(r)[k].x) || !std::isfinite(s.polygon(i).ring(r)[k].y))
                        return false;
        return true;
    };
    // The areas are not checked, since many of these rings have no meaningful one. The seed is
    // fixed, so a reported k leads back to the same pair.
    for (int k = 0; k < 2000; ++k) {
        const Ring a = randomRing(), b = randomRing();
        PointArraySet i, d, sa, sb, u;
        intersectPolygons(a, b, i, true);
        subtractPolygon(a, b, d, k % 2 == 0);
        polytest::addPolygon(sa, {&a.b});
        polytest::addPolygon(sb, {&b.b});
        unionPolygonSets(sa, sb, u, true);
        const int code = static_cast<int>(classifyPolygonPair(a, b));
        EXPECT_GE(code, 1);
        EXPECT_LE(code, 8);
        EXPECT_TRUE(finite(i) && finite(d) && finite(u)) << k;
    }
}

// ---------------------------------------------------------------------------
// The graph itself.

TEST(PolygonGraph, CornerOverlapSplitsBothBoundaries) {
    const Ring a{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const Ring b{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    PolygonGraph g;
    g.addFirstOutline(a, false);
    g.addSecondOutline(b, true);
    // Each of the two crossings cuts one edge of either ring in two, adding two edges and one
    // vertex: 8 + 4 = 12 edges and 4 + 4 + 2 = 10 vertices.
    EXPECT_EQ(g.edgeCount(), 8 + 2 * 2);
    EXPECT_EQ(g.vertexCount(), 10);
    EXPECT_EQ(g.contactCount(), 2);
    int degree4 = 0;
    for (int v = 0; v < g.vertexCount(); ++v) {
        if (g.vertex(v).incident.size() == 4) {
            ++degree4;
            EXPECT_EQ(g.vertex(v).outline, 0);  // split from the first ring's edge
        }
    }
    EXPECT_EQ(degree4, 2);
    // The status is set once both outlines are in, because only the split pieces lie wholly inside
    // or outside the other ring. The four counts below add up to all 12 edges, so none is left
    // without a side.
    g.setEdgeStatus(a, b);
    int counts[9] = {};
    for (int e = 0; e < g.edgeCount(); ++e) ++counts[g.edge(e).status];
    EXPECT_EQ(counts[1], 2);  // A's edges inside B
    EXPECT_EQ(counts[2], 4);
    EXPECT_EQ(counts[4], 2);  // B's edges inside A
    EXPECT_EQ(counts[8], 4);
}

TEST(PolygonGraph, SharedEdgesAndSplits) {
    const Ring a{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // Same direction along A's bottom edge.
    {
        PolygonGraph g;
        g.addFirstOutline(a, false);
        // The new edge coincides with edge 0, the first one entered, so that edge is marked as
        // shared and no fifth edge appears. The last argument is the outline index it records.
        g.insertEdge({0, 0, 0}, {2, 0, 0}, 1);
        EXPECT_EQ(g.edge(0).status, kEdgeSharedSame);
        EXPECT_EQ(g.edge(0).secondOutline, 1);
        EXPECT_EQ(g.outlineCounters()[0], 2);
        EXPECT_EQ(g.edgeCount(), 4);
    }
    // Opposite direction.
    {
        PolygonGraph g;
        g.addFirstOutline(a, false);
        g.insertEdge({2, 0, 0}, {0, 0, 0}, 1);
        EXPECT_EQ(g.edge(0).status, kEdgeSharedOpposite);
    }
    // A second-ring vertex on a first-ring edge splits it; the new vertex
    // carries the first ring's outline index.
    {
        PolygonGraph g;
        g.addFirstOutline(a, false);
        // The end (1, 0) lies in the middle of the bottom edge. Two new points make 6 vertices,
        // and one split plus the new edge make 6 edges. Three edges meet at (1, 0): both halves
        // and the newcomer.
        g.insertEdge({1, -1, 0}, {1, 0, 0}, 1);
        ASSERT_EQ(g.vertexCount(), 6);
        bool found = false;
        for (int v = 0; v < g.vertexCount(); ++v) {
            if (g.vertex(v).point.x == 1 && g.vertex(v).point.y == 0) {
                EXPECT_EQ(g.vertex(v).outline, 0);
                EXPECT_EQ(g.vertex(v).incident.size(), 3u);
                found = true;
            }
        }
        EXPECT_TRUE(found);
        EXPECT_EQ(g.edgeCount(), 6);
    }
    // A ring entered twice reuses every vertex; a repeated point gives an
    // edge from a vertex to itself.
    {
        PolygonGraph g;
        g.addFirstOutline(a, false);
        // Outlines entered this way share vertices but are not matched edge against edge, so the
        // second pass doubles the edges to 8 on the same 4 vertices.
        g.addFirstOutline(a, true);
        EXPECT_EQ(g.vertexCount(), 4);
        EXPECT_EQ(g.edgeCount(), 8);
        const Ring rep{{5, 5}, {5, 5}, {6, 5}};
        g.addFirstOutline(rep, true);
        EXPECT_EQ(g.edge(8).start, g.edge(8).end);
    }
}

TEST(PolygonGraph, StartEdgeTiesAndTurns) {
    // Two edges share the lowest end point: the earlier edge wins.
    const Ring a{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    PolygonGraph g;
    g.addFirstOutline(a, false);
    // This ring is never entered into the graph. It only gives setEdgeStatus something for A to
    // lie outside of, which is also why the search for status 8 finds nothing.
    const Ring b{{5, 5}, {6, 5}, {6, 6}};
    g.setEdgeStatus(a, b);  // every edge of A lies outside B: status 2
    int sv, e, st;
    ASSERT_TRUE(g.findStartEdge(2, sv, e, st));
    EXPECT_EQ(e, 0);
    EXPECT_EQ(sv, 0);
    EXPECT_EQ(st, 2);
    EXPECT_FALSE(g.findStartEdge(8, sv, e, st));
    // Walking uses the edges up.
    Ring out;
    // The start vertex and edge come from the first search, with the failed one in between. All
    // four edges are consumed by the walk, so the same search then fails, which is how a loop over
    // all rings would end.
    ASSERT_TRUE(g.traceRing(sv, e, 2, -1, out));
    EXPECT_EQ(out.b.count, 4);
    EXPECT_FALSE(g.findStartEdge(2, sv, e, st));
}

TEST(PolygonGraph, TurnChoiceAtAFourWayVertex) {
    // Two triangles meeting at the origin (a bow tie): at the shared vertex
    // four selected edges meet. Walking left-most stays in the first
    // triangle; walking right-most crosses into the other.
    const Ring t1{{0, 0}, {2, -1}, {2, 1}};
    const Ring t2{{0, 0}, {-2, 1}, {-2, -1}};
    PolygonGraph g;
    g.addFirstOutline(t1, false);
    g.addFirstOutline(t2, true);
    // The origin is the first point entered, hence vertex 0, and the second triangle reuses it,
    // which gives two edges from each triangle.
    ASSERT_EQ(g.vertex(0).incident.size(), 4u);
    const Ring far{{50, 50}, {51, 50}, {51, 51}};
    for (int dir : {-1, 1}) {
        // A fresh graph is needed for each direction because tracing uses edges up.
        PolygonGraph h;
        h.addFirstOutline(t1, false);
        h.addFirstOutline(t2, true);
        h.setEdgeStatus(t1, far);
        Ring out;
        // Edge 1 runs (2,-1) -> (2,1); the walk reaches the origin from (2,1).
        ASSERT_TRUE(h.traceRing(1, 1, 2, dir, out));
        if (dir < 0) {
            EXPECT_EQ(out.b.count, 3);
        } else {
            // The origin is passed twice and counted twice: two other corners from each triangle
            // plus two visits make 6.
            EXPECT_EQ(out.b.count, 6);  // through both triangles
        }
    }
}

TEST(PolygonGraph, PointInGraphPolygon) {
    PointArrayList p;
    const Ring outer{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const Ring hole{{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    p.at(0)->assign(outer.b);
    p.at(1)->assign(hole.b);
    EXPECT_EQ(pointInGraphPolygon({1.5, 1.5}, p), PointLocation::kOutside);
    EXPECT_EQ(pointInGraphPolygon({1, 1.5}, p), PointLocation::kOnBoundary);
    EXPECT_EQ(pointInGraphPolygon({3, 3}, p), PointLocation::kInside);
    EXPECT_EQ(pointInGraphPolygon({4, 3}, p), PointLocation::kOnBoundary);
    EXPECT_EQ(pointInGraphPolygon({5, 3}, p), PointLocation::kOutside);
    PointArrayList none;
    // Neither a polygon without rings nor a ring of one point has an inside or a boundary, so even
    // a query at that very point is outside.
    none.reset();
    EXPECT_EQ(pointInGraphPolygon({0, 0}, none), PointLocation::kOutside);
    const Ring one{{0, 0}};
    EXPECT_EQ(pointInGraphOutline({0, 0}, one), PointLocation::kOutside);
}

}  // namespace
