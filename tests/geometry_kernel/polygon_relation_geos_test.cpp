// The relation of two rings (classifyPolygonPair) against GEOS's predicates
// on random pairs: generic stars, stars and rectangles on a whole-number grid
// (shared edges, touching corners, nested rings touching), nested stars and
// one ring given twice from another start and in the other direction.

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "geometry/kernel/polygon_boolean.h"
#include "geos_oracle.h"
#include "polygon_boolean_test_support.h"

namespace {

using polytest::exact;
using polytest::Geos;
using polytest::rectangle;
using polytest::Ring;
using polytest::shuffleStart;
using polytest::starRing;
using Pts = std::vector<Point2D>;

// A GEOS polygon of the ring; null when GEOS finds it invalid or without
// area, so that the pair is skipped.
GEOSGeometry* validPolygon(const Geos& geos, const Ring& r) {
    if (r.b.count < 3) return nullptr;
    GEOSGeometry* g = GEOSGeom_createPolygon_r(geos.ctx(), geos.ring(r, true), nullptr, 0);
    if (g && geos.valid(g) && geos.area(g) > 1e-9) return g;
    if (g) GEOSGeom_destroy_r(geos.ctx(), g);
    return nullptr;
}

// GEOS's answer in the codes of PolygonRelation. A ring inside the other
// counts as touching it only where the boundaries share more than a single
// point: one contact point leaves the nesting untouched (3 or 4), as the
// plateau and pond code expect of the relation.
int geosRelation(const Geos& geos, const GEOSGeometry* a, const GEOSGeometry* b) {
    GEOSContextHandle_t c = geos.ctx();
    if (GEOSEquals_r(c, a, b) == 1) return 1;
    if (GEOSDisjoint_r(c, a, b) == 1) return 2;
    if (GEOSTouches_r(c, a, b) == 1) return 6;
    GEOSGeometry* ba = GEOSBoundary_r(c, a);
    GEOSGeometry* bb = GEOSBoundary_r(c, b);
    GEOSGeometry* meet = GEOSIntersection_r(c, ba, bb);
    const bool boundariesMeet = meet && GEOSisEmpty_r(c, meet) == 0 && GEOSGeomTypeId_r(c, meet) != GEOS_POINT;
    if (meet) GEOSGeom_destroy_r(c, meet);
    GEOSGeom_destroy_r(c, ba);
    GEOSGeom_destroy_r(c, bb);
    if (GEOSWithin_r(c, a, b) == 1) return boundariesMeet ? 7 : 3;
    if (GEOSContains_r(c, a, b) == 1) return boundariesMeet ? 8 : 4;
    return 5;
}

std::string describe(const Pts& p) {
    std::string s = "[";
    for (const Point2D& q : p) s += "{" + exact(q.x) + "," + exact(q.y) + "},";
    return s + "]";
}

enum Source { kGeneric, kGridStars, kNestedGridStars, kRectangles, kSameRing, kSourceCount };

// One random pair of the source.
std::pair<Pts, Pts> randomPair(std::mt19937& rng, int source) {
    std::uniform_int_distribution<int> count(3, 9);
    std::uniform_real_distribution<double> off(-6.0, 6.0);
    std::uniform_int_distribution<int> gridOff(-6, 6);
    switch (source) {
    case kGeneric:
        return {starRing(rng, 0, 0, 1.0, 4.0, count(rng), false),
                starRing(rng, off(rng), off(rng), 1.0, 4.0, count(rng), false)};
    case kGridStars:
        return {starRing(rng, 0, 0, 1.0, 4.0, count(rng), true),
                starRing(rng, gridOff(rng), gridOff(rng), 1.0, 4.0, count(rng), true)};
    case kNestedGridStars: {
        std::uniform_int_distribution<int> near(-1, 1);
        return {starRing(rng, near(rng), near(rng), 1.0, 3.0, count(rng), true),
                starRing(rng, 0, 0, 3.0, 6.0, count(rng), true)};
    }
    case kRectangles:
        return {rectangle(rng, 0, 5), rectangle(rng, 0, 5)};
    default: {
        Pts a = starRing(rng, 0, 0, 1.0, 4.0, count(rng), rng() & 1);
        return {a, a};
    }
    }
}

TEST(PolygonRelationGeos, AgreesWithGeosOnRandomPairs) {
    Geos geos;
    std::mt19937 rng(80);
    std::array<int, 9> seen{};
    int judged = 0, printed = 0, disagreements = 0;
    for (int k = 0; judged < 10000 && k < 40000; ++k) {
        auto [pa, pb] = randomPair(rng, k % kSourceCount);
        pa = shuffleStart(rng, pa);
        pb = shuffleStart(rng, pb);
        if (rng() & 1) std::swap(pa, pb);
        const Ring a(pa), b(pb);
        GEOSGeometry* ga = validPolygon(geos, a);
        GEOSGeometry* gb = validPolygon(geos, b);
        if (ga && gb) {
            ++judged;
            const int expected = geosRelation(geos, ga, gb);
            const int ours = static_cast<int>(classifyPolygonPair(a, b));
            ++seen[expected];
            if (ours != expected) {
                ++disagreements;
                if (printed++ < 5)
                    ADD_FAILURE() << "ours " << ours << " GEOS " << expected << "\n  A: " << describe(pa)
                                  << "\n  B: " << describe(pb);
            }
        }
        if (ga) GEOSGeom_destroy_r(geos.ctx(), ga);
        if (gb) GEOSGeom_destroy_r(geos.ctx(), gb);
    }
    EXPECT_EQ(judged, 10000);
    EXPECT_EQ(disagreements, 0);
    // Every relation occurred often enough to have been tested.
    for (int code = 1; code <= 8; ++code) EXPECT_GE(seen[code], 20) << "relation " << code;
}

}  // namespace
