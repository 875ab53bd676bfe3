// The polygon graph with its grid must answer exactly as the plain scan over
// all vertices and edges; the ring locator exactly as the ray test.

#include "geometry/kernel/polygon_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "polygon_boolean_test_support.h"

namespace {

using polytest::Ring;
using polytest::starRing;

void expectSameGraph(const PolygonGraph& a, const PolygonGraph& b) {
    ASSERT_EQ(a.vertexCount(), b.vertexCount());
    ASSERT_EQ(a.edgeCount(), b.edgeCount());
    EXPECT_EQ(a.outlineCounters(), b.outlineCounters());
    for (int v = 0; v < a.vertexCount(); ++v) {
        // A point that is not a number is the same point in both.
        if (!std::isnan(a.vertex(v).point.x) || !std::isnan(b.vertex(v).point.x)) {
            EXPECT_EQ(a.vertex(v).point.x, b.vertex(v).point.x);
        }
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

// The start edge a plain search finds: the first selectable edge (that the
// extra test accepts) by lower end (x, then y), then index; -1 for none.
template <typename Accept>
int32_t plainFirstStartEdge(const PolygonGraph& g, int32_t mask, Accept accept) {
    auto lower = [&](int32_t e) {
        const Point3D& s = g.vertex(g.edge(e).start).point;
        const Point3D& t = g.vertex(g.edge(e).end).point;
        return (s.x < t.x || (s.x == t.x && s.y < t.y)) ? s : t;
    };
    int32_t expected = -1;
    for (int32_t e = 0; e < g.edgeCount(); ++e) {
        if (g.edge(e).status <= 0 || (g.edge(e).status & mask) == 0 || !accept(e)) continue;
        if (expected < 0) {
            expected = e;
            continue;
        }
        const Point3D p = lower(e), q = lower(expected);
        if (p.x < q.x || (p.x == q.x && p.y < q.y)) expected = e;
    }
    return expected;
}

int32_t plainFirstStartEdge(const PolygonGraph& g, int32_t mask) {
    return plainFirstStartEdge(g, mask, [](int32_t) { return true; });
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
        const double ox = snap ? std::round(off(rng)) : off(rng);
        b.at(0)->assign(Ring(starRing(rng, ox, ox, 1, 5, count(rng), snap)).b);
        PolygonGraph plain, indexed;
        indexed.useSpatialIndex(-8, -8, 8, 8, 60);
        for (PolygonGraph* g : {&plain, &indexed}) {
            for (int i = 0; i < a.size(); ++i) g->addFirstOutline(a.ring(i), true);
            g->addSecondOutline(b.ring(0), true);
            g->setEdgeStatusWithHoles(a, b);
        }
        expectSameGraph(plain, indexed);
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
            if (!f1) break;
            EXPECT_EQ(e1, e2);
            Ring r1, r2;
            EXPECT_EQ(plain.traceRing(s1, e1, 37, -1, r1), indexed.traceRing(s2, e2, 37, -1, r2));
            EXPECT_EQ(r1.b.count, r2.b.count);
        }
    }
}

TEST(PolygonGraph, PointsWithinTheToleranceMatchAsThePlainScan) {
    // Points a hair apart (less than the tolerance, or just more), on the
    // borders of the small cells by which whole rings are matched against
    // the vertices: every point must find the vertex the plain scan finds,
    // across cell borders, within one ring, between the rings and at the
    // crossings, and with coordinates that are not finite; some rings crowd
    // a few places with many points.
    std::mt19937 rng(17);
    constexpr double kCell = 0.001;  // a quarter of the mean edge length below
    std::uniform_int_distribution<int> count(4, 40), crowdedCount(40, 120), lattice(0, 5), crowdedLattice(0, 1);
    bool crowded = false;
    const double jitters[] = {-1.1e-8, -0.9e-8, -0.45e-8, 0.0, 0.45e-8, 0.9e-8, 1.1e-8};
    std::uniform_int_distribution<int> jitter(0, 6);
    auto ring = [&](int n, bool odd) {
        std::vector<Point2D> pts;
        for (int i = 0; i < n; ++i) {
            const int cx = crowded ? crowdedLattice(rng) : lattice(rng);
            const int cy = crowded ? crowdedLattice(rng) : lattice(rng);
            pts.push_back({5.0 + cx * kCell + jitters[jitter(rng)], 5.0 + cy * kCell + jitters[jitter(rng)]});
            if (odd && i == n / 2) pts.push_back({std::nan(""), 5.0});
        }
        return pts;
    };
    for (int k = 0; k < 300; ++k) {
        crowded = k % 3 == 2;
        auto n = [&] { return crowded ? crowdedCount(rng) : count(rng); };
        const Ring a(ring(n(), k % 7 == 3)), b(ring(n(), false));
        PolygonGraph plain, indexed;
        indexed.useSpatialIndex(0, 0, 10, 10, 4000, 4 * kCell);
        for (PolygonGraph* g : {&plain, &indexed}) {
            g->addFirstOutline(a, true);
            g->addSecondOutline(b, true);
        }
        expectSameGraph(plain, indexed);
        if (HasFailure()) {
            ADD_FAILURE() << "case " << k;
            return;
        }
    }
}

TEST(PolygonGraph, IncidentEdgesKeepOrderPastTheInPlaceRoom) {
    IncidentEdges a, b;
    for (int32_t e = 0; e < 7; ++e) {
        a.push_back(10 * e);
        b.push_back(10 * e);
        ASSERT_EQ(a.size(), static_cast<size_t>(e + 1));
        EXPECT_EQ(a, b);
    }
    EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end()), (std::vector<int32_t>{0, 10, 20, 30, 40, 50, 60}));
    a[5] = -1;
    EXPECT_FALSE(a == b);
    IncidentEdges moved = std::move(b);
    EXPECT_EQ(moved[6], 60);
    IncidentEdges copy = moved;
    copy[0] = 7;
    EXPECT_EQ(moved[0], 0);  // copies are deep
}

TEST(PolygonGraph, IncidentEdgesCopiedOrMovedAtAnySizeGrowOnAlike) {
    // Lists copied or moved at counts around the in-place room and the
    // heap's doublings, then grown far past them: every list holds what a
    // plain vector holds (the sanitizer build watches the heap's room).
    for (int32_t at : {0, 1, 4, 5, 7, 8, 9, 16, 17, 31}) {
        IncidentEdges grown;
        std::vector<int32_t> model;
        for (int32_t e = 0; e < at; ++e) {
            grown.push_back(e);
            model.push_back(e);
        }
        IncidentEdges copied = grown;
        IncidentEdges assigned;
        assigned.push_back(-5);
        assigned = grown;
        IncidentEdges moved = std::move(grown);
        for (int32_t e = at; e < 70; ++e) {
            for (IncidentEdges* list : {&copied, &assigned, &moved}) list->push_back(e);
            model.push_back(e);
        }
        for (IncidentEdges* list : {&copied, &assigned, &moved})
            EXPECT_EQ(std::vector<int32_t>(list->begin(), list->end()), model) << "from " << at;
    }
}

TEST(PolygonGraph, GraphsInARowAnswerAlike) {
    // Graphs take their arrays from the spares of the graphs before them:
    // a large graph, then a small one, then the large one again.
    std::mt19937 rng(9);
    const Ring a(starRing(rng, 0, 0, 0.5, 1.0, 3000, false)), b(starRing(rng, 0, 0, 0.5, 1.0, 3000, false));
    const Ring c(starRing(rng, 0, 0, 0.5, 1.0, 12, false)), d(starRing(rng, 0, 0, 0.5, 1.0, 12, false));
    auto build = [](PolygonGraph& g, const Ring& first, const Ring& second) {
        g.useSpatialIndex(-1, -1, 1, 1, 2 * first.b.count, 0.0);
        g.addFirstOutline(first, false);
        g.addSecondOutline(second, true);
        g.setEdgeStatus(first, second);
    };
    PolygonGraph first;
    build(first, a, b);
    {
        PolygonGraph small;
        build(small, c, d);
    }
    PolygonGraph again;
    build(again, a, b);
    expectSameGraph(first, again);
}

TEST(PolygonGraph, StartEdgesComeByLowerEndThenIndex) {
    // Fifty edges on the line x = 0 (and one end at -0) share their lower
    // x: the start edges must still come by the lower end's y, then by
    // index, as a plain search finds them.
    std::vector<Point2D> comb{{5, 0}, {5, 50}};
    for (int k = 50; k >= 1; --k) comb.push_back({0.0, double(k)});
    comb.push_back({-0.0, 0});
    const Ring a(comb);
    const Ring b{{-1, 10.5}, {2, 10.5}, {2, 20.5}, {-1, 20.5}};
    PolygonGraph g;
    g.useSpatialIndex(-1, 0, 5, 50, 60, 1.0);
    g.addFirstOutline(a, false);
    g.addSecondOutline(b, true);
    g.setEdgeStatus(a, b);
    for (int32_t mask : {kEdgeFirstInside | kEdgeSecondInside, kEdgeFirstOutside | kEdgeSecondOutside,
                         int32_t(kEdgeFirstOutside)}) {
        const int32_t expected = plainFirstStartEdge(g, mask);
        int32_t sv, e, st;
        ASSERT_TRUE(g.findStartEdge(mask, sv, e, st)) << mask;
        EXPECT_EQ(e, expected) << mask;
    }
}

TEST(PolygonGraph, StartEdgesOfManyRingsComeAsAPlainSearchFindsThem) {
    // A band with a saw-tooth top under a band whose lower side cuts every
    // tooth: the teeth are rings of the intersection, the gaps between them
    // holes of the union. The first searches go over the edges, the later
    // ones through the sorted order; every answer must be the first
    // selectable edge by lower end, then index, also after the walked edges
    // are given back.
    std::vector<Point2D> saw{{0, -5}, {40, -5}};
    for (int k = 0; k <= 40; ++k) saw.push_back({40.0 - k, k % 2 == 0 ? 0.0 : 2.0 + 0.01 * k});
    const Ring a(saw);
    const Ring b{{-1, 1}, {41, 1.3}, {41, 10}, {-1, 10}};
    PolygonGraph g;
    g.useSpatialIndex(-1, -5, 41, 10, 50, 1.0);
    g.addFirstOutline(a, false);
    g.addSecondOutline(b, true);
    g.setEdgeStatus(a, b);
    for (int round = 0; round < 2; ++round) {
        for (int32_t mask : {kEdgeFirstInside | kEdgeSecondInside, kEdgeFirstOutside | kEdgeSecondOutside}) {
            int32_t found = 0, sv, e, st;
            for (;;) {
                const int32_t expected = plainFirstStartEdge(g, mask);
                const bool any = g.findStartEdge(mask, sv, e, st);
                ASSERT_EQ(any, expected >= 0) << mask << " after " << found;
                if (!any) break;
                ASSERT_EQ(e, expected) << mask << " after " << found;
                EXPECT_EQ(sv, g.edge(e).start);
                EXPECT_EQ(st, g.edge(e).status);
                ++found;
                PointBuffer ring;
                ring.init();
                g.traceRing(sv, e, mask, -1, ring);
                ring.release();
            }
            EXPECT_GT(found, 8) << mask;
        }
        g.restoreWalkedEdges();
    }
}

TEST(PolygonGraph, InsideSearchesAnswerAsAPlainSearch) {
    // Two jagged stars give many pieces; the searches inside either ring of
    // the graph (whose own pieces lie on it) must find the first edge by
    // lower end whose midpoint the ray test puts inside.
    std::mt19937 rng(33);
    const Ring a(starRing(rng, 0, 0, 1, 3, 400, false)), b(starRing(rng, 0.5, 0, 1, 3, 400, false));
    for (const Ring* ring : {&a, &b}) {
        for (int32_t mask : {kEdgeFirstOutside | kEdgeSharedSame, kEdgeSecondOutside | kEdgeSharedSame,
                             kEdgeFirstInside | kEdgeSecondInside}) {
            PolygonGraph g;
            g.useSpatialIndex(-4, -4, 4, 4, 800, 0.0);
            g.addFirstOutline(a, false);
            g.addSecondOutline(b, true);
            g.setEdgeStatus(a, b);
            auto inside = [&](int32_t e) {
                const Point3D& p = g.vertex(g.edge(e).start).point;
                const Point3D& q = g.vertex(g.edge(e).end).point;
                const Point2D m{(p.x + q.x) / 2, (p.y + q.y) / 2};
                return pointInGraphOutline(m, ring->b) == PointLocation::kInside;
            };
            PolygonGraph::InsideSearch search(g, mask, ring->b);
            int32_t found = 0, sv, e, st;
            for (;;) {
                const int32_t expected = plainFirstStartEdge(g, mask, inside);
                const bool any = search.next(sv, e, st);
                ASSERT_EQ(any, expected >= 0) << mask << " after " << found;
                if (!any) break;
                ASSERT_EQ(e, expected) << mask << " after " << found;
                ++found;
                PointBuffer traced;
                traced.init();
                g.traceRing(sv, e, mask, -1, traced);
                traced.release();
            }
        }
    }
}

TEST(PolygonGraph, LocatorAnswersAsTheRayTest) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> count(3, 60);
    std::uniform_real_distribution<double> u(-7, 7);
    // The last rings are jagged and long: every edge spans many times the
    // height a point count alone would give a band. Wide bands (a small
    // split) and narrow ones give the same answers.
    for (int k = 0; k < 310; ++k) {
        const Ring r(starRing(rng, 0, 0, 1, 6, k < 300 ? count(rng) : 2000, k % 2 == 0));
        const RingLocator loc(r.b), wide(r.b, 1.0), widest(r.b, 1e-3);
        std::vector<Point2D> probes;
        for (int i = 0; i < r.b.count; ++i) {
            const Point3D& p = r.b[i];
            const Point3D& q = r.b[(i + 1) % r.b.count];
            probes.push_back({p.x, p.y});
            probes.push_back({(p.x + q.x) / 2, (p.y + q.y) / 2});
            probes.push_back({p.x - 1, p.y});
            probes.push_back({p.x + 1e-9, p.y});
        }
        for (int i = 0; i < 50; ++i) probes.push_back({u(rng), u(rng)});
        for (int i = 0; i < 30; ++i) probes.push_back({std::round(u(rng)), std::round(u(rng))});
        for (const Point2D& p : probes) {
            const PointLocation expected = pointInGraphOutline(p, r.b);
            ASSERT_EQ(loc.classify(p), expected) << k << ": " << p.x << "," << p.y;
            ASSERT_EQ(wide.classify(p), expected) << k << ": " << p.x << "," << p.y;
            ASSERT_EQ(widest.classify(p), expected) << k << ": " << p.x << "," << p.y;
        }
    }
}

}  // namespace
