// Crossings of curves with polylines, the filters that turn them into points
// and the measures that order them; GEOS judges the crossing points of
// random lines.
#include <gtest/gtest.h>

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "geometry/kernel/geometry_utilities.h"
#include "roads/polyline_crossings.h"
#include "lane_fixtures.h"
#include "support/curve_shapes.h"

namespace {

using testpieces::arc;
using testpieces::line;

// The list's order is kept, which does not matter to samePoints but lets other callers compare by
// position.
std::vector<Point2D> pointsOf(const EdgeList& list) {
    std::vector<Point2D> out;
    for (int i = 0; i < list._count; ++i) out.push_back({list.elementAt(i)->x, list.elementAt(i)->y});
    return out;
}

// Every point of one set has one of the other within the tolerance, and the
// sets are as large.
::testing::AssertionResult samePoints(std::vector<Point2D> a, std::vector<Point2D> b, double tol) {
    // Equal sizes are checked first, so it is enough to find a partner in b for each point of a;
    // nothing can then be left over in b.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " points against " << b.size();
    for (const Point2D& p : a) {
        auto it = std::find_if(b.begin(), b.end(),
                               [&](const Point2D& q) { return std::hypot(p.x - q.x, p.y - q.y) <= tol; });
        if (it == b.end())
            return ::testing::AssertionFailure() << "no match for (" << p.x << ", " << p.y << ")";
        // A matched point is used up, which is why both vectors are taken by value. Without this,
        // two hits at (0, 0) would both match a single expected (0, 0), and {(0, 0), (0, 0)} would
        // pass against {(0, 0), (5, 5)}.
        b.erase(it);
    }
    return ::testing::AssertionSuccess();
}

// The first point of a cluster stays and later ones within tol of it are dropped, so the result
// depends slightly on the order of the calls.
void addUnique(std::vector<Point2D>& v, Point2D p, double tol) {
    for (const Point2D& q : v)
        if (std::hypot(p.x - q.x, p.y - q.y) <= tol) return;
    v.push_back(p);
}

TEST(PolylineCrossings, OneVertexGivesOneCrossing) {
    const std::vector<Point3D> open = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    const std::vector<Point3D> closed = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    // A vertex belongs to two edges, so a plain edge-by-edge search would report it twice; hits
    // lists it once. In the arc case (10, 0) is at distance sqrt(16 + 9) = 5 from the centre (14,
    // 3), at about 217 degrees, inside the sweep. The circle also meets the second edge at (10,
    // 6), but at about 143 degrees, outside the sweep, and so that point is not listed.
    struct Case {
        const char* what;
        const std::vector<Point3D>* poly;
        CurveSegment curve;
        std::vector<Point2D> hits;
    } cases[] = {
        {"through a middle vertex", &open, line(5, -5, 15, 5), {{10, 0}}},
        {"through the closing vertex", &closed, line(-5, 5, 5, -5), {{0, 0}}},
        {"through two edges", &closed, line(-5, 5, 15, 5), {{0, 5}, {10, 5}}},
        {"missing", &open, line(20, 20, 30, 30), {}},
        {"arc through a vertex", &open, arc(14, 3, 5, 180, 359), {{10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdgeList list;
        // The return value must agree with the list: true exactly when there is something in it.
        EXPECT_EQ(curvePolylineHits(c.curve, c.poly->data(), static_cast<int>(c.poly->size()), list),
                  !c.hits.empty());
        EXPECT_TRUE(samePoints(pointsOf(list), c.hits, 1e-9));
        // Side B of a hit describes the polyline, which has no item of its own, hence id -1 and
        // the polyline edge kind.
        for (int i = 0; i < list._count; ++i) {
            EXPECT_EQ(list.elementAt(i)->sideB.id, -1);
            EXPECT_EQ(list.elementAt(i)->sideB.kind, kPolylineEdgeKind);
        }
    }
}

TEST(PolylineCrossings, OpenEndsAreNotMergedWithTheStart) {
    // An open polyline whose start and end lie on one line: both count.
    const std::vector<Point3D> u = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    // The line touches the first edge at (0, 0) and the last edge at (10, 0). Merging a hit on the
    // last edge with one on the first is right only where the polyline's first and last points
    // coincide, so here two hits must remain.
    EdgeList list;
    ASSERT_TRUE(curvePolylineHits(line(-5, 0, 15, 0), u.data(), 4, list));
    EXPECT_TRUE(samePoints(pointsOf(list), {{0, 0}, {10, 0}}, 1e-9));
}

TEST(PolylineCrossings, CarrierHitsReachBeyondTheCurve) {
    const std::vector<Point3D> box = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    EdgeList list;
    // The segment from x = 2 to x = 3 lies wholly inside the box and meets no edge. The carrier is
    // the endless line y = 5, which meets the sides at x = 0 and x = 10.
    EXPECT_FALSE(curvePolylineHits(line(2, 5, 3, 5), box.data(), 5, list));
    ASSERT_TRUE(carrierPolylineHits(line(2, 5, 3, 5), box.data(), 5, list));
    EXPECT_TRUE(samePoints(pointsOf(list), {{0, 5}, {10, 5}}, 1e-9));
    // Both carrier hits lie outside the segment, so the flag must be clear whichever of them comes
    // first in the list.
    EXPECT_EQ(list.elementAt(0)->sideA.flags & NetEdgeSideFlag::OnCurve, 0);
}

TEST(PolylineCrossings, CrossingNeedsAnInteriorPointOfTheCurve) {
    const std::vector<Point3D> open = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    // The line meets y = 0 halfway along its length. The next two lines meet it at their start and
    // at their end, and a contact at an end of the curve is not a crossing.
    EXPECT_TRUE(curveCrossesPolyline(line(5, -5, 5, 5), open.data(), 3));
    EXPECT_FALSE(curveCrossesPolyline(line(5, 0, 5, 5), open.data(), 3)) << "touching with an end";
    EXPECT_FALSE(curveCrossesPolyline(line(5, -5, 5, 0), open.data(), 3)) << "ending on it";
    EXPECT_TRUE(curveCrossesPolyline(line(5, -5, 15, 5), open.data(), 3)) << "through a vertex";
    // A single point makes no edge, so the same line that crossed above crosses nothing when the
    // count is 1.
    EXPECT_FALSE(curveCrossesPolyline(line(5, -5, 5, 5), open.data(), 1));
}

TEST(PolylineCrossings, FirstHitAheadFollowsTheSense) {
    const std::vector<Point3D> box = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    Point2D p;
    int edge = -1;
    // The search starts at (4, 5), not at the curve's own start, and the curve supplies only the
    // path to follow: its carrier is searched well beyond x = 1. The flag true follows the curve's
    // direction to x = 10 on edge 1, false goes against it to x = 0 on edge 3.
    ASSERT_TRUE(firstPolylineHitAhead(line(0, 5, 1, 5), box.data(), 5, 4, 5, true, p, edge));
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_EQ(edge, 1);
    ASSERT_TRUE(firstPolylineHitAhead(line(0, 5, 1, 5), box.data(), 5, 4, 5, false, p, edge));
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_EQ(edge, 3);
    // From a point on the polyline: that point (measure 0 counts).
    ASSERT_TRUE(firstPolylineHitAhead(line(0, 5, 1, 5), box.data(), 5, 10, 5, true, p, edge));
    EXPECT_NEAR(p.x, 10, 1e-12);
    // An arc about the box centre from angle 0 counterclockwise meets the
    // top edge first; clockwise the bottom edge.
    const CurveSegment a = arc(5, 5, 6, 0, 10);
    ASSERT_TRUE(firstPolylineHitAhead(a, box.data(), 5, 11, 5, true, p, edge));
    // The circle of radius 6 meets the right side x = 10 at y = 5 ± sqrt(36 - 25), about 8.32 and
    // 1.68. From (11, 5) these are the nearest hits in the two senses, both on edge 1, so only y
    // tells the senses apart. Neither lies within the arc's own 10 degrees.
    EXPECT_EQ(edge, 1);
    EXPECT_NEAR(p.x, 10, 1e-9);
    EXPECT_GT(p.y, 5);
    ASSERT_TRUE(firstPolylineHitAhead(a, box.data(), 5, 11, 5, false, p, edge));
    EXPECT_EQ(edge, 1);
    EXPECT_LT(p.y, 5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A start that is not a number gives no measure to order the hits by, so the search must
    // report failure.
    EXPECT_FALSE(firstPolylineHitAhead(a, box.data(), 5, nan, 5, true, p, edge));
}

// The list is sized for five points, and no call in these tests passes more.
void fill(PointDistList& l, std::initializer_list<Point2D> pts) {
    l.setSize(5, 5);
    for (const Point2D& p : pts) l.append(CurveSample(p.x, p.y, 0.0));
}

TEST(PointMeasures, AroundStaysInOneTurnAndTheStartMeasuresZero) {
    PointDistList l;
    // The last point lies 1e-12 below the start direction, so its measure may come out as a tiny
    // negative value or as just under a full turn. The bounds checked below admit both.
    fill(l, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, -1e-12}});
    // These starts are all the same direction, whole turns apart. A million turns is about 6.3e6
    // radians, where neighbouring doubles are about 1e-9 apart, hence the loose 1e-6 on the
    // measures below.
    for (double start : {0.0, kTwoPi, -kTwoPi, 4 * kTwoPi, -1e6 * kTwoPi}) {
        SCOPED_TRACE(start);
        ASSERT_EQ(PointDistList::measureAround(0, 0, start, kTwoPi, true, l), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_GE(l.elementAt(i)->t, -1e-8);
            EXPECT_LT(l.elementAt(i)->t, kTwoPi);
        }
        EXPECT_NEAR(l.elementAt(0)->t, 0.0, 1e-6);
        EXPECT_NEAR(l.elementAt(1)->t, kHalfPi, 1e-6);
    }
    ASSERT_EQ(PointDistList::measureAround(0, 0, 0, kTwoPi, false, l), 5);
    // Measured clockwise from (1, 0), the point (0, 1) comes after three quarters of a turn
    // instead of one.
    EXPECT_NEAR(l.elementAt(1)->t, 3 * kHalfPi, 1e-9);
    // A quarter sweep: points beyond it come out negative.
    ASSERT_EQ(PointDistList::measureAround(0, 0, 0, kHalfPi, true, l), 5);
    EXPECT_LT(l.elementAt(2)->t, 0.0);
}

TEST(PointMeasures, HugeAndNonFiniteAnglesAreHandledInOneStep) {
    PointDistList l;
    fill(l, {{0, 1}});
    // A value of 1e300 takes one remainder, not 1e299 subtractions.
    EXPECT_EQ(PointDistList::measureAround(0, 0, 1e300, kTwoPi, true, l), 1);
    EXPECT_GE(l.elementAt(0)->t, -1e-8);
    EXPECT_LT(l.elementAt(0)->t, kTwoPi);
    // Success returns the number of points measured, so -1 stands apart from the 0 of a list with
    // nothing in it.
    EXPECT_EQ(PointDistList::measureAround(0, 0, std::numeric_limits<double>::quiet_NaN(), kTwoPi, true, l),
              -1);
    EXPECT_EQ(PointDistList::measureAround(0, 0, std::numeric_limits<double>::infinity(), kTwoPi, true, l), -1);
}

TEST(PointMeasures, AlongFromAndPick) {
    PointDistList l;
    fill(l, {{3, 4}, {-1, 0}, {2, 0}});
    EXPECT_EQ(PointDistList::measureFrom(0, 0, l), 3);
    EXPECT_DOUBLE_EQ(l.elementAt(0)->t, 5.0);
    // The direction (2, 0) is brought to unit length before projecting: (3, 4) measures 3, not 6.
    // Points behind the origin come out negative.
    EXPECT_EQ(PointDistList::measureAlong(0, 0, 2, 0, l), 3);
    EXPECT_DOUBLE_EQ(l.elementAt(0)->t, 3.0);
    EXPECT_DOUBLE_EQ(l.elementAt(1)->t, -1.0);
    // The first argument is the rank among the measures ahead, counted from 0, and the result is
    // an index into the list. With measures 3, -1, 2 rank 0 is index 2, rank 1 is index 0, and
    // rank 2 does not exist because -1 is behind.
    EXPECT_EQ(PointDistList::pick(0, false, l), 2);
    EXPECT_EQ(PointDistList::pick(1, false, l), 0);
    EXPECT_EQ(PointDistList::pick(2, false, l), -1);
    // Reversing the direction turns the measures into -3, 1, -2, leaving index 1 as the sole point
    // ahead.
    EXPECT_EQ(PointDistList::measureAlong(0, 0, -1, 0, l), 3);
    EXPECT_EQ(PointDistList::pick(0, false, l), 1);
    EXPECT_EQ(PointDistList::measureAlong(5, 0, 1, 0, l), 3);
    EXPECT_EQ(PointDistList::pick(0, true, l), -1) << "all negative";
    // From (2, 0) the measures are 1, -3, 0. The point at the origin itself is index 2, and the
    // flag decides whether its zero counts as the nearest or is passed over for index 0.
    EXPECT_EQ(PointDistList::measureAlong(2, 0, 1, 0, l), 3);
    EXPECT_EQ(PointDistList::pick(0, false, l), 0) << "zero not allowed";
    EXPECT_EQ(PointDistList::pick(0, true, l), 2);
    PointDistList empty;
    EXPECT_EQ(PointDistList::pick(0, true, empty), -1);
}

TEST(PointMeasures, SortUniqueParams) {
    DDynArray<double> v;
    for (double x : {1.0, 0.0, 1.0 + 1e-9, 0.5}) v.append(x);
    sortUniqueParams(v);
    // 1.0 and 1.0 + 1e-9 fall into one value, leaving three. The exact comparison with 1.0 below
    // also rules out an average of the two.
    ASSERT_EQ(v._count, 3);
    EXPECT_EQ(*v.elementAt(0), 0.0);
    EXPECT_EQ(*v.elementAt(1), 0.5);
    EXPECT_EQ(*v.elementAt(2), 1.0) << "the first of equal values stays";
}

TEST(PointMeasures, SortUniqueParamsOnManyValuesMatchesTheDefinition) {
    // 9999 values in reverse order, every third value repeated within
    // 1e-9: the neighbour-exchange sort took some 5e7 exchanges here.
    DDynArray<double> v;
    std::vector<double> expected;
    for (int i = 9998; i >= 0; --i) v.append(i % 3 == 0 ? (i / 3) * 1.0 + 1e-9 : (i / 3) * 1.0);
    // Each whole number from 0 to 3332 was appended three times, once raised by 1e-9, so 3333
    // values must remain. Either k or k + 1e-9 may be the one kept, hence the 2e-9 allowed below.
    for (int i = 0; i <= 9998 / 3; ++i) expected.push_back(i);
    sortUniqueParams(v);
    ASSERT_EQ(v._count, static_cast<int>(expected.size()));
    for (int i = 0; i < v._count; ++i) EXPECT_NEAR(*v.elementAt(i), expected[i], 2e-9);
}

NetEdge edgeAt(double x, double y, NetEdgeSide a, NetEdgeSide b) { return netEdgeAt(x, y, a, b); }

// The order of the numbers is index, id, kind, flags; the tests below pass them bare.
NetEdgeSide side(int index, int id, int kind, int flags) { return netEdgeSide(index, id, kind, flags); }

TEST(EdgeListFilters, FindMatchesSwappedSides) {
    EdgeList list;
    ASSERT_TRUE(list.reset(5, 5));
    const NetEdgeSide a = side(1, 7, 2, 1), b = side(3, -1, 9, 3);
    list.append(edgeAt(1, 2, a, b));
    // The order of the two sides carries no meaning, so an edge with its sides exchanged is the
    // same edge. The flags do count: the next probe differs from the stored edge in the flags of
    // one side alone and is not found.
    EXPECT_EQ(list.find(edgeAt(1, 2, b, a)), 0);
    EXPECT_EQ(list.find(edgeAt(1, 2, a, side(3, -1, 9, 1))), -1);
    ClassifiedPointList points;
    ASSERT_TRUE(points.setSize(3, 3));
    ClassifiedPoint p;
    p.x = 1;
    p.y = 2;
    p.flags = 8;
    p.outlineIndex = 2;
    points.append(p);
    ClassifiedPoint probe = p;
    // A shift of 5e-9 is still the same point, while a different outline index makes it another
    // point even at the same place.
    probe.x += 5e-9;
    EXPECT_EQ(points.find(probe), 0);
    probe.outlineIndex = 1;
    EXPECT_EQ(points.find(probe), -1);
}

TEST(EdgeListFilters, CollectPointsByIdAndFilter) {
    EdgeList list;
    ASSERT_TRUE(list.reset(6, 6));
    const int on = NetEdgeSideFlag::OnCurve;
    list.append(edgeAt(0, 0, side(0, 7, 2, on), side(0, -1, 9, on)));      // on both
    list.append(edgeAt(1, 0, side(0, 7, 2, 0), side(1, -1, 9, 0)));        // on neither
    list.append(edgeAt(2, 0, side(0, -1, 9, on), side(0, 7, 2, 0)));       // only the edge side
    list.append(edgeAt(3, 0, side(0, 8, 2, on), side(0, 9, 2, on)));       // other ids
    list.append(edgeAt(0, 0, side(0, 7, 2, on), side(2, -1, 9, on | 2)));  // the same point again
    // The expected xs show how the filter works. For id 7, filter 1 gives x = 0, where both sides
    // are on their curves, filter 2 gives x = 1, where neither is, and 3 takes the mixed edge at x
    // = 2 as well. Adding 4 asks that the side with the given id be on its curve, so id 7 keeps x
    // = 0 and id -1 keeps 0 and 2. Adding 0x10 asks the opposite of that side.
    struct Case {
        int id, filter;
        std::vector<double> xs;
    } cases[] = {
        {7, 3, {0, 1, 2}},   {7, 1, {0}},           {7, 2, {1}}, {7, 3 | 4, {0}},
        {-1, 3 | 4, {0, 2}}, {7, 3 | 0x10, {1, 2}}, {5, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "id " << c.id << " filter " << c.filter);
        // A fresh list for each case, since the collecting calls add to what the list already
        // holds.
        PointDistList points;
        ASSERT_TRUE(points.setSize(5, 5));
        // The point at (0, 0) occurs in two edges but is counted once. An id that no edge has
        // gives 0.
        EXPECT_EQ(EdgeList::collectPoints(list, c.id, 0, 0, c.filter, points), static_cast<int>(c.xs.size()));
        for (int i = 0; i < points._count; ++i) EXPECT_EQ(points.elementAt(i)->x, c.xs[i]);
    }
    PointDistList points;
    ASSERT_TRUE(points.setSize(5, 5));
    // Only the last edge has bit 2 in the flags of its side with id -1, so one point is collected.
    EXPECT_EQ(EdgeList::collectPointsMasked(list, -1, 2, 0, 0, 3, points), 1);
    // The list still holds the point from the call above, and the result is its whole length: one
    // old point plus the edge at x = 3. That edge has id 8 on side A and 9 on side B, so the pair
    // is matched in either order.
    EXPECT_EQ(EdgeList::collectPairPoints(list, 9, 0, 8, 0, 0, 0, 3, points), 2);
    EXPECT_EQ(points.elementAt(1)->x, 3.0);
    EdgeList none;
    // An edge list with nothing in it returns -1, unlike a filled list without a match, which
    // returns 0.
    EXPECT_EQ(EdgeList::collectPoints(none, 7, 0, 0, 3, points), -1);
}

TEST(IntersectCurves, KeepsOnlyPointsOnBothCurves) {
    EdgeList list;
    EXPECT_EQ(intersectCurvesInto(line(0, 0, 10, 10), line(0, 10, 10, 0), list), 1);
    EXPECT_EQ(list._limit, 3);
    // The carriers meet at (5, 5), but the first segment ends at (1, 1).
    EXPECT_EQ(intersectCurvesInto(line(0, 0, 1, 1), line(0, 10, 10, 0), list), 0) << "carriers only";
    // The full circle both starts and ends at (5, 0), and that hit must count once. The other is
    // (-5, 0), and the line below expects it first.
    EXPECT_EQ(intersectCurvesInto(arc(0, 0, 5, 0, 360), line(-10, 0, 10, 0), list), 2);
    EXPECT_LT(list.elementAt(0)->x, list.elementAt(1)->x);
}

// ------------------------------------------------------------------ oracles

struct Geos {
    // The context is owned by this object and released in the destructor. Geometries made with it
    // must be destroyed before that, through the same handle, as intersection() does.
    GEOSContextHandle_t c = GEOS_init_r();
    int overlaps = 0;  // shared stretches in the last intersection
    // Holds the ends of the last shared stretch found, so it is meaningful only when overlaps is
    // exactly 1.
    Point2D overlapEnds[2];
    ~Geos() { GEOS_finish_r(c); }
    GEOSGeometry* lineString(const std::vector<Point2D>& pts) {
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(c, static_cast<unsigned>(pts.size()), 2);
        for (unsigned i = 0; i < pts.size(); ++i) {
            GEOSCoordSeq_setX_r(c, s, i, pts[i].x);
            GEOSCoordSeq_setY_r(c, s, i, pts[i].y);
        }
        // The line string takes over the coordinate sequence, so the sequence is not destroyed
        // here. The caller owns the geometry returned.
        return GEOSGeom_createLineString_r(c, s);
    }
    // An intersection may be a point, a line string or a collection mixing both, so collections
    // are walked recursively. A shared stretch adds its two ends to out, because the polyline
    // search reports the vertices at the ends of an edge lying on the line.
    void collect(const GEOSGeometry* g, std::vector<Point2D>& out) {
        if (GEOSisEmpty_r(c, g) != 0) return;
        const int type = GEOSGeomTypeId_r(c, g);
        if (type == GEOS_POINT) {
            double x, y;
            GEOSGeomGetX_r(c, g, &x);
            GEOSGeomGetY_r(c, g, &y);
            addUnique(out, {x, y}, 1e-7);
        } else if (type == GEOS_LINESTRING) {
            ++overlaps;
            const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(c, g);
            unsigned n = 0;
            GEOSCoordSeq_getSize_r(c, s, &n);
            for (unsigned e = 0; e < 2; ++e) {
                GEOSCoordSeq_getX_r(c, s, e == 0 ? 0u : n - 1, &overlapEnds[e].x);
                GEOSCoordSeq_getY_r(c, s, e == 0 ? 0u : n - 1, &overlapEnds[e].y);
            }
            for (unsigned i : {0u, n - 1}) {
                double x, y;
                GEOSCoordSeq_getX_r(c, s, i, &x);
                GEOSCoordSeq_getY_r(c, s, i, &y);
                addUnique(out, {x, y}, 1e-7);
            }
        } else {
            for (int i = 0; i < GEOSGetNumGeometries_r(c, g); ++i) collect(GEOSGetGeometryN_r(c, g, i), out);
        }
    }
    std::vector<Point2D> intersection(const std::vector<Point2D>& a, const std::vector<Point2D>& b) {
        GEOSGeometry* ga = lineString(a);
        GEOSGeometry* gb = lineString(b);
        GEOSGeometry* meet = GEOSIntersection_r(c, ga, gb);
        std::vector<Point2D> out;
        // collect() only counts upwards, so the count has to be cleared for each intersection.
        overlaps = 0;
        // GEOS returns null when the operation fails; the result is then empty and there is
        // nothing to destroy.
        if (meet) collect(meet, out);
        for (GEOSGeometry* g : {ga, gb, meet})
            if (g) GEOSGeom_destroy_r(c, g);
        return out;
    }
};

std::vector<Point3D> to3D(const std::vector<Point2D>& v) {
    std::vector<Point3D> out;
    for (const Point2D& p : v) out.push_back({p.x, p.y, 0});
    return out;
}

// True when two crossings at one place come from neighbouring edges (or
// from the first and last edge of a closed polyline): the vertex rules
// forbid that.
bool neighbourEdgesRepeatAVertex(const EdgeList& list, const std::vector<Point2D>& poly, bool closed) {
    const int m = static_cast<int>(poly.size());
    for (int i = 0; i < list._count; ++i)
        for (int k = i + 1; k < list._count; ++k) {
            const NetEdge& a = *list.elementAt(i);
            const NetEdge& b = *list.elementAt(k);
            if (std::hypot(a.x - b.x, a.y - b.y) > 1e-7) continue;
            // Edge j runs from point j to point j + 1, so neighbouring edges hi - 1 and hi share
            // point hi. A closed polyline of m points has edges 0 to m - 2, and the first and last
            // of them share point 0.
            const int lo = std::min(a.sideB.index, b.sideB.index), hi = std::max(a.sideB.index, b.sideB.index);
            int shared = -1;
            if (hi - lo == 1) shared = hi;
            if (closed && lo == 0 && hi == m - 2) shared = 0;
            if (shared < 0) continue;
            const Point2D v = poly[static_cast<std::size_t>(shared)];
            // Being at one place is not enough: the crossing must also sit on the shared vertex.
            // Neighbours that fold back over each other may meet the line together elsewhere.
            if (std::hypot(a.x - v.x, a.y - v.y) < 1e-7) return true;
        }
    return false;
}

TEST(PolylineCrossingsOracle, RandomLinesMatchGeos) {
    Geos geos;
    // The fixed seed makes the cases the same on each run, so a reported case number can be found
    // again.
    std::mt19937 rng(1234);
    // Whole-number coordinates make vertex hits and overlaps exact, so the comparisons with ==
    // further down are reliable.
    std::uniform_int_distribution<int> coord(0, 100), count(3, 8), mode(0, 2), small(-3, 3);
    std::uniform_real_distribution<double> real(-10.0, 110.0);
    int compared = 0, crossing = 0;
    for (int k = 0; k < 10000; ++k) {
        std::vector<Point2D> poly;
        const int n = count(rng);
        for (int i = 0; i < n; ++i) poly.push_back({double(coord(rng)), double(coord(rng))});
        const bool closed = k % 3 == 0;
        if (closed) poly.push_back(poly.front());
        const int m = static_cast<int>(poly.size());
        Point2D a, b;
        const int how = mode(rng);
        int edgeOnLine = 0;
        if (how == 0) {  // anywhere
            a = {real(rng), real(rng)};
            b = {real(rng), real(rng)};
        } else if (how == 1) {  // through a vertex, on integer points
            const Point2D v = poly[static_cast<std::size_t>(coord(rng) % m)];
            // The line runs from 7 steps before the vertex to 5 steps after it, which keeps the
            // vertex well inside. For v = (10, 20) and a step of (1, -2) it goes from (3, 34) to
            // (15, 10). A zero step would give a line without length and is replaced.
            int dx = small(rng), dy = small(rng);
            if (dx == 0 && dy == 0) dx = 1;
            a = {v.x - 7 * dx, v.y - 7 * dy};
            b = {v.x + 5 * dx, v.y + 5 * dy};
        } else {  // along an edge with neighbours on both sides, beyond both ends
            // An open polyline of m points has edges 0 to m - 2, and those with a neighbour on
            // both sides are 1 to m - 3. With fewer than four points there are none, and the
            // remainder below would be taken by zero or less.
            if (!closed && m < 4) continue;
            const int j = closed ? coord(rng) % (m - 1) : 1 + coord(rng) % (m - 3);
            edgeOnLine = j;
            const Point2D p = poly[static_cast<std::size_t>(j)], q = poly[static_cast<std::size_t>(j + 1)];
            // Two successive random points may coincide, and such an edge gives no direction for
            // the line.
            if (p.x == q.x && p.y == q.y) continue;
            // The line extends one edge length beyond both ends: for p = (0, 0) and q = (10, 0) it
            // runs from (-10, 0) to (20, 0).
            a = {2 * p.x - q.x, 2 * p.y - q.y};
            b = {2 * q.x - p.x, 2 * q.y - p.y};
        }
        const std::vector<Point2D> expected = geos.intersection({a, b}, poly);
        // A line through a vertex that happens to run along an edge ends
        // inside that edge: a shared stretch the vertex rules do not report.
        if ((how == 1 && geos.overlaps > 0) || (how == 2 && geos.overlaps != 1)) continue;
        // Along an edge: only the edge itself is shared (no neighbour runs
        // on along the line).
        if (how == 2) {
            const Point2D p = poly[static_cast<std::size_t>(edgeOnLine)],
                          q = poly[static_cast<std::size_t>(edgeOnLine + 1)];
            auto is = [](Point2D u, Point2D v) { return u.x == v.x && u.y == v.y; };
            // GEOS may give the shared stretch in either direction, so both orders of p and q are
            // accepted.
            const Point2D* e = geos.overlapEnds;
            if (!((is(e[0], p) && is(e[1], q)) || (is(e[0], q) && is(e[1], p)))) continue;
            // A neighbour running back along the edge hides its far vertex.
            const int mm = m - 1;
            // The wrap to the other end applies to closed polylines; for an open one the chosen
            // edge has real neighbours on both sides.
            const int prev = edgeOnLine > 0 ? edgeOnLine - 1 : mm - 1,
                      next = edgeOnLine + 1 < mm ? edgeOnLine + 1 : 0;
            auto parallel = [&](int e2) {
                const Point2D u = poly[static_cast<std::size_t>(e2)],
                              w = poly[static_cast<std::size_t>(e2 + 1)];
                // With whole-number coordinates the cross product is exact, so comparing with 0.0
                // is sound. A neighbour of zero length also gives 0 and drops the case.
                return (q.x - p.x) * (w.y - u.y) - (q.y - p.y) * (w.x - u.x) == 0.0;
            };
            if (parallel(prev) || parallel(next)) continue;
        }
        const std::vector<Point3D> pts = to3D(poly);
        EdgeList list;
        const CurveSegment s = line(a.x, a.y, b.x, b.y);
        EXPECT_EQ(curvePolylineHits(s, pts.data(), m, list), !expected.empty()) << "case " << k;
        // Two edges that are not neighbours may meet the line at one point
        // (a polyline crossing itself there): GEOS reports that place once.
        std::vector<Point2D> ours;
        // Hits are merged with the same 1e-7 that collect() uses, so both sides count places and
        // not edges. The check on repeated vertices below must therefore look at the unmerged
        // list.
        for (const Point2D& p : pointsOf(list)) addUnique(ours, p, 1e-7);
        EXPECT_TRUE(samePoints(ours, expected, 1e-9)) << "case " << k << " mode " << how;
        EXPECT_FALSE(neighbourEdgesRepeatAVertex(list, poly, closed)) << "case " << k;
        // A crossing counts when it is no end of the line and no end of an
        // open polyline.
        bool crosses = false;
        for (const Point2D& p : expected) {
            const bool atLineEnd = std::hypot(p.x - a.x, p.y - a.y) < 1e-8 ||
                                   std::hypot(p.x - b.x, p.y - b.y) < 1e-8;
            // Only the last point of an open polyline is set apart here; a hit on its first point
            // still counts as a crossing.
            const bool atOpenEnd = !closed && std::hypot(p.x - poly.back().x, p.y - poly.back().y) < 1e-8;
            if (!atLineEnd && !atOpenEnd) crosses = true;
        }
        EXPECT_EQ(curveCrossesPolyline(s, pts.data(), m), crosses) << "case " << k << " mode " << how;
        ++compared;
        crossing += crosses;
    }
    // Many cases are skipped above, so these floors make sure that enough were compared and that
    // enough of them really crossed.
    EXPECT_GT(compared, 8500);
    EXPECT_GT(crossing, 3000);
}

// The crossings of a counterclockwise arc with a segment, solved directly:
// the segment's parameter from the circle's quadratic, the angle checked
// against the arc's sweep.
std::vector<Point2D> arcSegmentCrossings(const CurveSegment& a, Point2D p, Point2D q) {
    std::vector<Point2D> out;
    // Putting p + t * d into the circle's equation gives qa t² + qb t + qc = 0, with f the vector
    // from the centre to p. The two points must differ, since the roots are divided by 2 * qa.
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double fx = p.x - a.centre.x, fy = p.y - a.centre.y;
    const double qa = dx * dx + dy * dy, qb = 2 * (fx * dx + fy * dy),
                 qc = fx * fx + fy * fy - a.radius * a.radius;
    const double disc = qb * qb - 4 * qa * qc;
    if (disc < 0) return out;
    const double root = std::sqrt(disc);
    // When the line is tangent both roots are the same, and addUnique keeps one point.
    for (double t : {(-qb - root) / (2 * qa), (-qb + root) / (2 * qa)}) {
        if (t < 0 || t > 1) continue;
        const Point2D x{p.x + t * dx, p.y + t * dy};
        // atan2 gives radians while the arc's angles are in degrees. The difference is brought
        // into 0 to 360, with 360 added because fmod keeps the sign. For an arc from 350 to 380
        // and a point at 10 degrees, 10 - 350 = -340 becomes 20, within the sweep of 30.
        double angle = std::atan2(x.y - a.centre.y, x.x - a.centre.x) / kDegToRad - a.startAngle;
        angle = std::fmod(angle, 360.0);
        if (angle < 0) angle += 360.0;
        double sweep = std::fmod(a.endAngle - a.startAngle, 360.0);
        // A difference of whole turns leaves 0, which here means a full circle and not an empty
        // arc.
        if (sweep <= 0) sweep += 360.0;
        if (angle <= sweep) addUnique(out, x, 1e-7);
    }
    return out;
}

TEST(PolylineCrossingsOracle, RandomArcsMatchADirectSolve) {
    std::mt19937 rng(4321);
    std::uniform_real_distribution<double> coord(0.0, 100.0), radius(5.0, 60.0), angle(0.0, 360.0),
        sweep(1.0, 359.0);
    std::uniform_int_distribution<int> count(3, 8);
    int compared = 0, hits = 0;
    for (int k = 0; k < 10000; ++k) {
        std::vector<Point2D> poly;
        const int n = count(rng);
        for (int i = 0; i < n; ++i) poly.push_back({coord(rng), coord(rng)});
        const bool closed = k % 3 == 0;
        if (closed) poly.push_back(poly.front());
        const int m = static_cast<int>(poly.size());
        const double cx = coord(rng), cy = coord(rng), r = radius(rng), a0 = angle(rng);
        // The end angle may pass 360, up to just under 719, so arcs across the zero direction are
        // covered too.
        const CurveSegment a = arc(cx, cy, r, a0, a0 + sweep(rng));
        std::vector<Point2D> expected;
        bool nearAnEnd = false;
        for (int j = 0; j + 1 < m; ++j) {
            const Point2D p = poly[static_cast<std::size_t>(j)], q = poly[static_cast<std::size_t>(j + 1)];
            for (const Point2D& x : arcSegmentCrossings(a, p, q)) {
                addUnique(expected, x, 1e-7);
                // Places on a vertex or an end of the arc follow the vertex
                // and end rules, not a plain solve: such cases are left out.
                for (const Point2D& e : {p, q, Point2D{a.start.x, a.start.y}, Point2D{a.end.x, a.end.y}})
                    if (std::hypot(x.x - e.x, x.y - e.y) < 1e-6) nearAnEnd = true;
            }
            // A segment that nearly touches the circle is ill-conditioned.
            const double len = std::hypot(q.x - p.x, q.y - p.y);
            // The cross product over the edge length is the distance from the centre to the edge's
            // line. When it nearly equals the radius, a rounding error can change the number of
            // hits from two to none. The test uses the whole line, so a few cases whose touching
            // point lies off the edge are dropped as well.
            const double dist = std::fabs((q.x - p.x) * (p.y - a.centre.y) - (q.y - p.y) * (p.x - a.centre.x)) /
                                len;
            if (std::fabs(dist - a.radius) < 1e-6) nearAnEnd = true;
        }
        if (nearAnEnd) continue;
        const std::vector<Point3D> pts = to3D(poly);
        EdgeList list;
        EXPECT_EQ(curvePolylineHits(a, pts.data(), m, list), !expected.empty()) << "case " << k;
        std::vector<Point2D> ours;
        for (const Point2D& p : pointsOf(list)) addUnique(ours, p, 1e-7);
        EXPECT_TRUE(samePoints(ours, expected, 1e-9)) << "case " << k;
        // Hits at the arc's ends and at vertices have been left out, so each one that remains is
        // inside the curve, and crossing is the same as having a hit.
        EXPECT_EQ(curveCrossesPolyline(a, pts.data(), m), !expected.empty()) << "case " << k;
        ++compared;
        hits += !expected.empty();
    }
    // Few random cases come near a vertex, an end or a tangent, so at least 95 per cent must
    // survive the skipping.
    EXPECT_GT(compared, 9500);
    EXPECT_GT(hits, 3000);
}

}  // namespace
