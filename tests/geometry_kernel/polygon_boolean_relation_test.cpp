// classifyPolygonPair against the relations GEOS finds between two rings.

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/kernel/polygon_boolean.h"
#include "polygon_boolean_test_support.h"

namespace {

using polytest::Ring;

// Messages are dropped, but a failed GEOS predicate still shows in its return value of 2, which is
// why results below are compared with 1 and not tested for nonzero.
void quiet(const char*, void*) {}

// Sorted angles make the ring run counterclockwise around its centre. A wide gap between angles,
// or rounding under snap, can still make edges cross or points coincide, so the caller filters
// rings by validity.
std::vector<Point2D> starRing(std::mt19937& rng, double cx, double cy, int n, bool snap) {
    std::uniform_real_distribution<double> ang(0, 2 * M_PI), rad(1, 4);
    std::vector<double> a(n);
    for (double& v : a) v = ang(rng);
    std::sort(a.begin(), a.end());
    std::vector<Point2D> pts;
    for (double v : a) {
        const double r = rad(rng);
        Point2D p{cx + r * std::cos(v), cy + r * std::sin(v)};
        if (snap) p = {std::round(p.x), std::round(p.y)};
        pts.push_back(p);
    }
    return pts;
}

struct Relation {
    int code;          // the code the relation calls for
    bool singlePoint;  // the boundaries meet in exactly one point
};

Relation geosRelation(GEOSContextHandle_t c, const GEOSGeometry* a, const GEOSGeometry* b) {
    GEOSGeometry* ba = GEOSBoundary_r(c, a);
    GEOSGeometry* bb = GEOSBoundary_r(c, b);
    GEOSGeometry* meet = GEOSIntersection_r(c, ba, bb);
    const bool contact = !GEOSisEmpty_r(c, meet);
    // Two separate contact points would give a multipoint and a shared edge a line, so this type
    // means one point exactly.
    const bool singlePoint = contact && GEOSGeomTypeId_r(c, meet) == GEOS_POINT;
    Relation r{0, singlePoint};
    // Equality is asked first because equal polygons also lie within each other. Contact then
    // splits containment: a inside b is 7 when the boundaries meet and 3 when they do not.
    if (GEOSEquals_r(c, a, b) == 1)
        r.code = 1;
    else if (GEOSDisjoint_r(c, a, b) == 1)
        r.code = 2;
    else if (GEOSTouches_r(c, a, b) == 1)
        r.code = 6;
    else if (GEOSWithin_r(c, a, b) == 1)
        r.code = contact ? 7 : 3;
    else if (GEOSWithin_r(c, b, a) == 1)
        r.code = contact ? 8 : 4;
    else
        r.code = 5;
    for (GEOSGeometry* g : {ba, bb, meet}) GEOSGeom_destroy_r(c, g);
    return r;
}

// The index wraps, so three points give four coordinates with the last equal to the first, as GEOS
// requires. The ring takes over the sequence and the polygon the ring, so the caller destroys only
// the polygon.
GEOSGeometry* toGeos(GEOSContextHandle_t c, const std::vector<Point2D>& pts) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(c, static_cast<unsigned>(pts.size() + 1), 2);
    for (size_t i = 0; i <= pts.size(); ++i)
        GEOSCoordSeq_setXY_r(c, seq, static_cast<unsigned>(i), pts[i % pts.size()].x, pts[i % pts.size()].y);
    return GEOSGeom_createPolygon_r(c, GEOSGeom_createLinearRing_r(c, seq), nullptr, 0);
}

TEST(PolygonRelations, AgreeWithGeos) {
    GEOSContextHandle_t c = GEOS_init_r();
    GEOSContext_setNoticeMessageHandler_r(c, quiet, nullptr);
    GEOSContext_setErrorMessageHandler_r(c, quiet, nullptr);
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> count(3, 9);
    std::uniform_real_distribution<double> off(-4, 4);
    int compared = 0, singlePointInside = 0;
    int codesSeen[9] = {};
    for (int k = 0; k < 6000; ++k) {
        // Odd rounds use whole-number points, where shared vertices and edges are common.
        const bool snap = k % 2 == 1;
        std::vector<Point2D> pa = starRing(rng, 0, 0, count(rng), snap);
        const double ox = snap ? std::round(off(rng)) : off(rng) * 0.6;
        const double oy = snap ? std::round(off(rng)) : off(rng) * 0.6;
        // Every seventh pair is one ring started a vertex later and perhaps reversed, since
        // independent random rings would hardly ever be equal.
        std::vector<Point2D> pb = k % 7 == 0 ? pa : starRing(rng, ox, oy, count(rng), snap);
        if (k % 7 == 0) std::rotate(pb.begin(), pb.begin() + 1, pb.end());
        if (rng() & 1) std::reverse(pb.begin(), pb.end());
        GEOSGeometry* ga = toGeos(c, pa);
        GEOSGeometry* gb = toGeos(c, pb);
        if (GEOSisValid_r(c, ga) == 1 && GEOSisValid_r(c, gb) == 1) {
            const Relation r = geosRelation(c, ga, gb);
            const int ours = static_cast<int>(classifyPolygonPair(Ring(pa), Ring(pb)));
            ++compared;
            ++codesSeen[ours];
            if ((r.code == 7 || r.code == 8) && r.singlePoint) {
                // One contact point: the operations decide by the edge
                // midpoints alone and report the pair as not touching.
                ++singlePointInside;
                EXPECT_EQ(ours, r.code - 4) << "case " << k;
            } else {
                EXPECT_EQ(ours, r.code) << "case " << k << (snap ? " (grid)" : "");
            }
        }
        GEOSGeom_destroy_r(c, ga);
        GEOSGeom_destroy_r(c, gb);
        if (HasFailure()) break;
    }
    GEOS_finish_r(c);
    // Without these bounds the test could pass with few valid pairs, or with a relation that never
    // came up.
    EXPECT_GT(compared, 4000);
    for (int code = 1; code <= 8; ++code) EXPECT_GT(codesSeen[code], 0) << "relation " << code << " never met";
    RecordProperty("single_point_inside", singlePointInside);
}

}  // namespace
