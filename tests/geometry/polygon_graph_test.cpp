// The polygon graph with its grid must answer exactly as the plain scan over
// all vertices and edges; the ring locator exactly as the ray test.

#include "geometry/polygon_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "polygon_boolean_test_support.h"

namespace {

using polytest::Ring;
using polytest::starRing;

// Coordinates are compared with EXPECT_EQ, to the last bit, because a grid may change only how a
// neighbour is looked up, not the numbers. The two count checks are ASSERTs so that the loops
// below index b only within its range; they leave this helper alone, and the caller has to look at
// HasFailure itself.
void expectSameGraph(const PolygonGraph& a, const PolygonGraph& b) {
    ASSERT_EQ(a.vertexCount(), b.vertexCount());
    ASSERT_EQ(a.edgeCount(), b.edgeCount());
    EXPECT_EQ(a.outlineCounters(), b.outlineCounters());
    for (int v = 0; v < a.vertexCount(); ++v) {
        EXPECT_EQ(a.vertex(v).point.x, b.vertex(v).point.x);
        EXPECT_EQ(a.vertex(v).point.y, b.vertex(v).point.y);
        EXPECT_EQ(a.vertex(v).outline, b.vertex(v).outline);
        EXPECT_EQ(a.vertex(v).incident, b.vertex(v).incident);
    }
    for (int e = 0; e < a.edgeCount(); ++e) {
        EXPECT_EQ(a.edge(e).start, b.edge(e).start);
        EXPECT_EQ(a.edge(e).end, b.edge(e).end);
        EXPECT_EQ(a.edge(e).firstOutline, b.edge(e).firstOutline);
        EXPECT_EQ(a.edge(e).secondOutline, b.edge(e).secondOutline);
        EXPECT_EQ(a.edge(e).status, b.edge(e).status);
    }
}

TEST(PolygonGraph, GridAnswersAsThePlainScan) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> count(3, 40);
    std::uniform_real_distribution<double> off(-2, 2);
    for (int k = 0; k < 400; ++k) {
        const bool snap = k % 2 == 0;
        PointArrayList a, b;
        a.at(0)->assign(Ring(starRing(rng, 0, 0, 3, 6, count(rng), snap)).b);
        a.at(1)->assign(Ring(starRing(rng, 0, 0, 0.5, 2, count(rng), snap)).b);
        // Even cases round the offset to a whole number from -2 to 2, odd ones keep it raw, for
        // example 1.37. The same value shifts x and y.
        const double ox = snap ? std::round(off(rng)) : off(rng);
        b.at(0)->assign(Ring(starRing(rng, ox, ox, 1, 5, count(rng), snap)).b);
        PolygonGraph plain, indexed;
        // The index is set up before any outline goes in; from then on both graphs get the same
        // calls in the same order.
        indexed.useSpatialIndex(-8, -8, 8, 8, 60);
        for (PolygonGraph* g : {&plain, &indexed}) {
            for (int i = 0; i < a.size(); ++i) g->addFirstOutline(a.ring(i), true);
            g->addSecondOutline(b.ring(0), true);
            g->setEdgeStatusWithHoles(a, b);
        }
        expectSameGraph(plain, indexed);
        // The comparison's messages do not carry k, so the case is named here and the test stops
        // at the first graph that differs.
        if (HasFailure()) {
            ADD_FAILURE() << "case " << k;
            return;
        }
        // The start edges come in the same order too.
        int s1, e1, t1, s2, e2, t2;
        for (int n = 0; n < 5; ++n) {
            const bool f1 = plain.findStartEdge(37, s1, e1, t1);
            const bool f2 = indexed.findStartEdge(37, s2, e2, t2);
            ASSERT_EQ(f1, f2);
            // The six edge variables start uninitialised and may be read only after a successful
            // find.
            if (!f1) break;
            EXPECT_EQ(e1, e2);
            Ring r1, r2;
            EXPECT_EQ(plain.traceRing(s1, e1, 37, -1, r1), indexed.traceRing(s2, e2, 37, -1, r2));
            EXPECT_EQ(r1.b.count, r2.b.count);
        }
    }
}

TEST(PolygonGraph, LocatorAnswersAsTheRayTest) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> count(3, 60);
    std::uniform_real_distribution<double> u(-7, 7);
    for (int k = 0; k < 300; ++k) {
        const Ring r(starRing(rng, 0, 0, 1, 6, count(rng), k % 2 == 0));
        const RingLocator loc(r.b);
        std::vector<Point2D> probes;
        // Each edge gives four probes: its first corner, its middle, and two points at the
        // corner's height, one unit left and a hair right. Edge (0,0)-(4,2) gives (0,0), (2,1),
        // (-1,0) and (1e-9,0). The modulo pairs the last corner with the first.
        for (int i = 0; i < r.b.count; ++i) {
            const Point3D& p = r.b[i];
            const Point3D& q = r.b[(i + 1) % r.b.count];
            probes.push_back({p.x, p.y});
            probes.push_back({(p.x + q.x) / 2, (p.y + q.y) / 2});
            probes.push_back({p.x - 1, p.y});
            probes.push_back({p.x + 1e-9, p.y});
        }
        for (int i = 0; i < 50; ++i) probes.push_back({u(rng), u(rng)});
        // Rounded probes fall on whole coordinates, where they can coincide with corners that do
        // too.
        for (int i = 0; i < 30; ++i) probes.push_back({std::round(u(rng)), std::round(u(rng))});
        for (const Point2D& p : probes) {
            ASSERT_EQ(loc.classify(p), pointInGraphOutline(p, r.b)) << k << ": " << p.x << "," << p.y;
        }
    }
}

}  // namespace
