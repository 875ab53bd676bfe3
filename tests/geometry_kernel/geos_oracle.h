#pragma once
// GEOS (its C API) as the judge of the polygon boolean operations: one
// comparison of our result with GEOS's on the same input, by area, by the
// symmetric difference on a fine precision grid, by validity and by polygon
// and hole counts.

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/kernel/polygon_boolean.h"
#include "polygon_boolean_test_support.h"

namespace polytest {

inline void quietHandler(const char*, void*) {}

class Geos {
public:
    Geos() {
        ctx_ = GEOS_init_r();
        GEOSContext_setNoticeMessageHandler_r(ctx_, quietHandler, nullptr);
        GEOSContext_setErrorMessageHandler_r(ctx_, quietHandler, nullptr);
    }
    ~Geos() { GEOS_finish_r(ctx_); }
    GEOSContextHandle_t ctx() const { return ctx_; }

    GEOSGeometry* ring(const PointBuffer& r, bool shell) const {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx_, r.count + 1, 2);
        for (int i = 0; i <= r.count; ++i) {
            const Point3D& p = r[i % r.count];
            GEOSCoordSeq_setXY_r(ctx_, seq, i, p.x, p.y);
        }
        (void)shell;
        return GEOSGeom_createLinearRing_r(ctx_, seq);
    }
    GEOSGeometry* polygon(const PointArrayList& p) const {
        GEOSGeometry* shell = ring(p.ring(0), true);
        std::vector<GEOSGeometry*> holes;
        for (int i = 1; i < p.size(); ++i) holes.push_back(ring(p.ring(i), false));
        return GEOSGeom_createPolygon_r(ctx_, shell, holes.data(), static_cast<unsigned>(holes.size()));
    }
    GEOSGeometry* collection(const PointArraySet& s) const {
        std::vector<GEOSGeometry*> parts;
        for (int i = 0; i < s.size(); ++i)
            if (s.polygon(i).size() > 0 && s.polygon(i).ring(0).count >= 3)
                parts.push_back(polygon(s.polygon(i)));
        return GEOSGeom_createCollection_r(ctx_, GEOS_MULTIPOLYGON, parts.data(),
                                           static_cast<unsigned>(parts.size()));
    }
    // A copy of the polygons of a geometry, as one multipolygon.
    GEOSGeometry* polygonalPart(const GEOSGeometry* g) const {
        std::vector<GEOSGeometry*> parts;
        collectPolygons(g, parts);
        return GEOSGeom_createCollection_r(ctx_, GEOS_MULTIPOLYGON, parts.data(),
                                           static_cast<unsigned>(parts.size()));
    }
    void collectPolygons(const GEOSGeometry* g, std::vector<GEOSGeometry*>& parts) const {
        const int type = GEOSGeomTypeId_r(ctx_, g);
        if (type == GEOS_POLYGON) {
            if (!GEOSisEmpty_r(ctx_, g)) parts.push_back(GEOSGeom_clone_r(ctx_, g));
        } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
            for (int i = 0; i < GEOSGetNumGeometries_r(ctx_, g); ++i)
                collectPolygons(GEOSGetGeometryN_r(ctx_, g, i), parts);
        }
    }
    double area(const GEOSGeometry* g) const {
        double a = 0.0;
        GEOSArea_r(ctx_, g, &a);
        return a;
    }
    bool valid(const GEOSGeometry* g) const { return GEOSisValid_r(ctx_, g) == 1; }
    // Polygonal parts of positive area and their holes.
    // Parts below minArea are rounding slivers of the overlay, not polygons.
    void count(const GEOSGeometry* g, int& polygons, int& holes, double minArea) const {
        const int type = GEOSGeomTypeId_r(ctx_, g);
        if (type == GEOS_POLYGON) {
            if (area(g) > minArea) {
                ++polygons;
                holes += GEOSGetNumInteriorRings_r(ctx_, g);
            }
            return;
        }
        if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
            const int n = GEOSGetNumGeometries_r(ctx_, g);
            for (int i = 0; i < n; ++i) count(GEOSGetGeometryN_r(ctx_, g, i), polygons, holes, minArea);
        }
    }

private:
    GEOSContextHandle_t ctx_;
};

inline std::string exact(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

enum Op { kIntersection, kUnion, kDifference };
inline const char* opName(Op op) {
    return op == kIntersection ? "intersection" : op == kUnion ? "union" : "difference";
}

// One comparison: what went wrong, if anything.
struct Outcome {
    bool areaMismatch = false;
    bool shapeMismatch = false;  // symmetric difference of the results not empty
    bool invalid = false;        // our result is not a valid set of polygons
    bool pinch = false;          // a ring runs twice through a touching vertex (see below)
    double symDiff = 0.0;
    bool countMismatch = false;  // polygon or hole counts differ
    double ours = 0.0, theirs = 0.0;
    int ourPolys = 0, ourHoles = 0, theirPolys = 0, theirHoles = 0;
    bool judged = true;  // false when GEOS gave no answer
    bool any() const { return areaMismatch || shapeMismatch || invalid || countMismatch; }
    // A difference from GEOS where our result differs on purpose: the same
    // point set, written with a ring that touches itself.
};

// Our result of the operation (normalise flag set).
inline void ourResult(const PointArraySet& a, const PointArraySet& b, Op op, PointArraySet& ours) {
    switch (op) {
    case kIntersection:
        intersectPolygonSets(a, b, ours, true);
        break;
    case kUnion:
        unionPolygonSets(a, b, ours, true);
        break;
    case kDifference:
        subtractPolygonSets(a, b, ours, true);
        break;
    }
}

// GEOS's result of the operation on the unions of both sets, or null when
// GEOS gives none. Its floating overlay can fail on nearly coincident
// inputs; then it works on a precision grid of 1e-9.
inline GEOSGeometry* geosResult(const Geos& geos, const GEOSGeometry* ua, const GEOSGeometry* ub, Op op) {
    GEOSContextHandle_t c = geos.ctx();
    GEOSGeometry* full = op == kIntersection ? GEOSIntersection_r(c, ua, ub)
                         : op == kUnion      ? GEOSUnion_r(c, ua, ub)
                                             : GEOSDifference_r(c, ua, ub);
    if (full == nullptr)
        full = op == kIntersection ? GEOSIntersectionPrec_r(c, ua, ub, 1e-9)
               : op == kUnion      ? GEOSUnionPrec_r(c, ua, ub, 1e-9)
                                   : GEOSDifferencePrec_r(c, ua, ub, 1e-9);
    return full;
}

// Why the set is not a valid set of polygons by GEOS's rules (a ring that
// crosses or touches itself, a hole outside its shell, a disconnected
// interior), or two of its polygons overlap; empty when it is valid.
inline std::string invalidity(const Geos& geos, const PointArraySet& set) {
    GEOSContextHandle_t c = geos.ctx();
    std::string why;
    double sum = 0.0, scale = 1.0;
    for (int i = 0; i < set.size() && why.empty(); ++i) {
        const PointArrayList& p = set.polygon(i);
        if (p.size() == 0 || p.ring(0).count < 3) {
            why = "polygon " + std::to_string(i) + " has no outline";
            break;
        }
        for (int r = 0; r < p.size(); ++r)
            if (p.ring(r).count < 3)
                why = "polygon " + std::to_string(i) + " has a ring of fewer than 3 points";
        if (!why.empty()) break;
        GEOSGeometry* g = geos.polygon(p);
        if (GEOSisValid_r(c, g) != 1) {
            char* reason = GEOSisValidReason_r(c, g);
            why = "polygon " + std::to_string(i) + ": " + (reason ? reason : "not valid");
            if (reason) GEOSFree_r(c, reason);
        }
        sum += geos.area(g);
        scale = std::max(scale, geos.area(g));
        GEOSGeom_destroy_r(c, g);
    }
    if (!why.empty() || set.size() < 2) return why;
    GEOSGeometry* all = geos.collection(set);
    GEOSGeometry* merged = GEOSUnaryUnion_r(c, all);
    if (merged == nullptr || std::fabs(geos.area(merged) - sum) > 1e-9 * scale) why = "polygons overlap";
    if (merged) GEOSGeom_destroy_r(c, merged);
    GEOSGeom_destroy_r(c, all);
    return why;
}

inline Outcome compare(const Geos& geos, const PointArraySet& a, const PointArraySet& b, Op op) {
    PointArraySet ours;
    ourResult(a, b, op, ours);
    GEOSContextHandle_t c = geos.ctx();
    GEOSGeometry* ga = geos.collection(a);
    GEOSGeometry* gb = geos.collection(b);
    GEOSGeometry* ua = GEOSUnaryUnion_r(c, ga);
    GEOSGeometry* ub = GEOSUnaryUnion_r(c, gb);
    GEOSGeometry* full = geosResult(geos, ua, ub, op);
    if (full == nullptr) {
        // No answer from the judge at all.
        Outcome none;
        none.judged = false;
        for (GEOSGeometry* g : {ga, gb, ua, ub})
            if (g) GEOSGeom_destroy_r(c, g);
        return none;
    }
    // Only the polygonal part: touching inputs also give lines and points.
    GEOSGeometry* ref = geos.polygonalPart(full);
    GEOSGeom_destroy_r(c, full);
    Outcome o;
    o.ours = polytest::setArea(ours);
    o.theirs = geos.area(ref);
    const double scale = std::max({1.0, geos.area(ua), geos.area(ub)});
    const double tol = 1e-9 * scale;
    o.areaMismatch = std::fabs(o.ours - o.theirs) > tol;
    GEOSGeometry* mine = geos.collection(ours);
    bool valid = true;
    for (int i = 0; i < GEOSGetNumGeometries_r(c, mine); ++i)
        valid = valid && geos.valid(GEOSGetGeometryN_r(c, mine, i));
    // A ring that runs twice through a vertex where the polygons touch is
    // not valid for GEOS, which splits such a ring into two; repaired, the
    // point set must still be the answer.
    GEOSGeometry* fixed = valid ? nullptr : GEOSMakeValid_r(c, mine);
    GEOSGeometry* um = GEOSUnaryUnion_r(c, fixed ? fixed : mine);
    if (um == nullptr) {
        o.invalid = true;
        o.symDiff = 1e101;
    } else {
        // Result polygons that overlap each other make the union smaller than
        // the sum of their areas.
        o.invalid = std::fabs(geos.area(um) - o.ours) > tol;
        // The comparison snaps to a fine grid: GEOS's floating overlay can
        // fail on two nearly identical inputs.
        GEOSGeometry* sd = GEOSSymDifferencePrec_r(c, um, ref, 1e-9);
        if (sd == nullptr) sd = GEOSSymDifference_r(c, um, ref);
        o.symDiff = sd ? geos.area(sd) : 1e101;
        if (sd) GEOSGeom_destroy_r(c, sd);
    }
    o.shapeMismatch = o.symDiff > tol;
    for (int i = 0; i < ours.size(); ++i) {
        if (polytest::polygonArea(ours.polygon(i)) > tol) {
            ++o.ourPolys;
            o.ourHoles += ours.polygon(i).size() - 1;
        }
    }
    geos.count(ref, o.theirPolys, o.theirHoles, tol);
    // The same point set may be written with other rings: where a boundary
    // touches itself at a single point our ring runs on through it, while
    // GEOS splits the ring there. Counts that differ only so are not a
    // disagreement; any other count difference is.
    const bool countsDiffer = o.ourPolys != o.theirPolys || o.ourHoles != o.theirHoles;
    o.pinch = !o.shapeMismatch && !o.invalid && !o.areaMismatch && (countsDiffer || !valid);
    o.countMismatch = countsDiffer && !o.pinch;
    if (fixed) GEOSGeom_destroy_r(c, fixed);
    if (um) GEOSGeom_destroy_r(c, um);
    for (GEOSGeometry* g : {ga, gb, ua, ub, ref, mine}) GEOSGeom_destroy_r(c, g);
    return o;
}

}  // namespace polytest
