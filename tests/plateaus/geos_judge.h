// GEOS (its C API) as the judge of the plateau tests: polygons from point
// lists, union, difference, areas and the area of a symmetric difference.
// Every geometry made through keep() lives as long as the judge.
#pragma once

#include <geos_c.h>

#include <vector>

#include "platform/value_records.h"

namespace plateau_oracle {

inline void quiet(const char*, void*) {}

class Geos {
public:
    Geos() {
        ctx_ = GEOS_init_r();
        GEOSContext_setNoticeMessageHandler_r(ctx_, quiet, nullptr);
        GEOSContext_setErrorMessageHandler_r(ctx_, quiet, nullptr);
    }
    ~Geos() {
        for (GEOSGeometry* g : owned_) GEOSGeom_destroy_r(ctx_, g);
        GEOS_finish_r(ctx_);
    }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    GEOSGeometry* keep(GEOSGeometry* g) {
        owned_.push_back(g);
        return g;
    }
    GEOSGeometry* polygon(const std::vector<Point2D>& shell,
                          const std::vector<std::vector<Point2D>>& holes = {}) {
        std::vector<GEOSGeometry*> hs;
        for (const auto& h : holes) hs.push_back(ring(h));
        return keep(GEOSGeom_createPolygon_r(ctx_, ring(shell), hs.data(), static_cast<unsigned>(hs.size())));
    }
    // The union of the polygons (clones are taken).
    GEOSGeometry* unite(const std::vector<GEOSGeometry*>& parts) {
        std::vector<GEOSGeometry*> clones;
        for (GEOSGeometry* g : parts) clones.push_back(GEOSGeom_clone_r(ctx_, g));
        GEOSGeometry* c = GEOSGeom_createCollection_r(ctx_, GEOS_GEOMETRYCOLLECTION, clones.data(),
                                                      static_cast<unsigned>(clones.size()));
        GEOSGeometry* u = GEOSUnaryUnion_r(ctx_, c);
        GEOSGeom_destroy_r(ctx_, c);
        return keep(u);
    }
    GEOSGeometry* intersection(GEOSGeometry* a, GEOSGeometry* b) {
        return keep(GEOSIntersection_r(ctx_, a, b));
    }
    GEOSGeometry* difference(GEOSGeometry* a, GEOSGeometry* b) { return keep(GEOSDifference_r(ctx_, a, b)); }
    double area(const GEOSGeometry* g) {
        double a = 0;
        GEOSArea_r(ctx_, g, &a);
        return a;
    }
    // Area of the symmetric difference.
    double mismatch(GEOSGeometry* a, GEOSGeometry* b) { return area(keep(GEOSSymDifference_r(ctx_, a, b))); }
    bool valid(const GEOSGeometry* g) { return GEOSisValid_r(ctx_, g) == 1; }
    GEOSGeometry* empty() { return keep(GEOSGeom_createEmptyPolygon_r(ctx_)); }
    // Whether the point lies in the interior of g, and its distance to g's
    // boundary.
    bool contains(const GEOSGeometry* g, Point2D p) {
        GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(ctx_, p.x, p.y);
        const bool in = GEOSContains_r(ctx_, g, pt) == 1;
        GEOSGeom_destroy_r(ctx_, pt);
        return in;
    }
    double boundaryDistance(const GEOSGeometry* g, Point2D p) {
        GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(ctx_, p.x, p.y);
        GEOSGeometry* edge = GEOSBoundary_r(ctx_, g);
        double d = 0.0;
        GEOSDistance_r(ctx_, edge, pt, &d);
        GEOSGeom_destroy_r(ctx_, edge);
        GEOSGeom_destroy_r(ctx_, pt);
        return d;
    }

private:
    GEOSGeometry* ring(const std::vector<Point2D>& pts) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx_, static_cast<unsigned>(pts.size() + 1), 2);
        for (size_t i = 0; i <= pts.size(); ++i) {
            const Point2D& p = pts[i % pts.size()];
            GEOSCoordSeq_setXY_r(ctx_, seq, static_cast<unsigned>(i), p.x, p.y);
        }
        return GEOSGeom_createLinearRing_r(ctx_, seq);
    }
    GEOSContextHandle_t ctx_;
    std::vector<GEOSGeometry*> owned_;
};

}  // namespace plateau_oracle
