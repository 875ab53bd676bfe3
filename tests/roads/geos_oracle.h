// GEOS (its C API) as the independent judge of lane strips: polygons and
// lines from plan points, buffers, areas and point positions.
#pragma once

#include <geos_c.h>

#include <vector>

#include "platform/value_records.h"

class GeosOracle {
public:
    GeosOracle() : c_(GEOS_init_r()) {}
    ~GeosOracle() { GEOS_finish_r(c_); }
    GeosOracle(const GeosOracle&) = delete;
    GeosOracle& operator=(const GeosOracle&) = delete;

    // An owned geometry, destroyed with the oracle's context.
    class Geom {
    public:
        Geom(GEOSContextHandle_t c, GEOSGeometry* g) : c_(c), g_(g) {}
        ~Geom() {
            if (g_) GEOSGeom_destroy_r(c_, g_);
        }
        Geom(Geom&& o) noexcept : c_(o.c_), g_(o.g_) { o.g_ = nullptr; }
        Geom(const Geom&) = delete;
        Geom& operator=(const Geom&) = delete;
        GEOSGeometry* get() const { return g_; }

    private:
        GEOSContextHandle_t c_;
        GEOSGeometry* g_;
    };

    Geom lineString(const std::vector<Point2D>& pts) {
        return Geom(c_, GEOSGeom_createLineString_r(c_, seq(pts)));
    }
    // A polygon from an open ring (closed here).
    Geom polygon(std::vector<Point2D> ring) {
        ring.push_back(ring.front());
        GEOSGeometry* shell = GEOSGeom_createLinearRing_r(c_, seq(ring));
        return Geom(c_, GEOSGeom_createPolygon_r(c_, shell, nullptr, 0));
    }
    Geom point(double x, double y) { return Geom(c_, GEOSGeom_createPointFromXY_r(c_, x, y)); }
    // The flat-capped buffer of a line by the distance.
    Geom flatBuffer(const Geom& line, double distance) {
        return Geom(c_, GEOSBufferWithStyle_r(c_, line.get(), distance, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE,
                                              5.0));
    }
    double area(const Geom& g) {
        double a = 0.0;
        GEOSArea_r(c_, g.get(), &a);
        return a;
    }
    double symmetricDifferenceArea(const Geom& a, const Geom& b) {
        Geom d(c_, GEOSSymDifference_r(c_, a.get(), b.get()));
        return area(d);
    }
    // 1 inside, 0 on the boundary (within the distance), -1 outside.
    int locate(const Geom& polygon, double x, double y, double boundaryDistance) {
        Geom p = point(x, y);
        Geom boundary(c_, GEOSBoundary_r(c_, polygon.get()));
        double d = 0.0;
        GEOSDistance_r(c_, boundary.get(), p.get(), &d);
        if (d < boundaryDistance) return 0;
        return GEOSContains_r(c_, polygon.get(), p.get()) == 1 ? 1 : -1;
    }

    // The polygons that the lines enclose (a collection).
    Geom polygonize(const std::vector<std::vector<Point2D>>& lines) {
        std::vector<GEOSGeometry*> parts;
        for (const std::vector<Point2D>& l : lines) parts.push_back(GEOSGeom_createLineString_r(c_, seq(l)));
        // The noded union, so that lines meeting at their ends form rings.
        GEOSGeometry* all = GEOSGeom_createCollection_r(c_, GEOS_MULTILINESTRING, parts.data(),
                                                        static_cast<unsigned>(parts.size()));
        GEOSGeometry* noded = GEOSUnaryUnion_r(c_, all);
        GEOSGeom_destroy_r(c_, all);
        const GEOSGeometry* in[] = {noded};
        Geom out(c_, GEOSPolygonize_r(c_, in, 1));
        GEOSGeom_destroy_r(c_, noded);
        return out;
    }
    int count(const Geom& g) { return GEOSGetNumGeometries_r(c_, g.get()); }
    // Part i of a collection, as a geometry of its own.
    Geom part(const Geom& g, int i) {
        return Geom(c_, GEOSGeom_clone_r(c_, GEOSGetGeometryN_r(c_, g.get(), i)));
    }
    bool isValid(const Geom& g) { return GEOSisValid_r(c_, g.get()) == 1; }
    Geom convexHull(const std::vector<Point2D>& points) {
        std::vector<GEOSGeometry*> parts;
        for (const Point2D& p : points) parts.push_back(GEOSGeom_createPointFromXY_r(c_, p.x, p.y));
        Geom all(c_, GEOSGeom_createCollection_r(c_, GEOS_MULTIPOINT, parts.data(),
                                                 static_cast<unsigned>(parts.size())));
        return Geom(c_, GEOSConvexHull_r(c_, all.get()));
    }
    Geom unite(const Geom& a, const Geom& b) { return Geom(c_, GEOSUnion_r(c_, a.get(), b.get())); }
    Geom intersect(const Geom& a, const Geom& b) { return Geom(c_, GEOSIntersection_r(c_, a.get(), b.get())); }
    double distance(const Geom& a, const Geom& b) {
        double d = 0.0;
        GEOSDistance_r(c_, a.get(), b.get(), &d);
        return d;
    }
    // The points of a point or a collection of points (other parts skipped).
    std::vector<Point2D> points(const Geom& g) {
        std::vector<Point2D> out;
        const int n = GEOSGetNumGeometries_r(c_, g.get());
        for (int i = 0; i < n; ++i) {
            const GEOSGeometry* part = GEOSGetGeometryN_r(c_, g.get(), i);
            if (GEOSGeomTypeId_r(c_, part) != GEOS_POINT || GEOSisEmpty_r(c_, part)) continue;
            Point2D p;
            GEOSGeomGetX_r(c_, part, &p.x);
            GEOSGeomGetY_r(c_, part, &p.y);
            out.push_back(p);
        }
        return out;
    }

private:
    GEOSCoordSequence* seq(const std::vector<Point2D>& pts) {
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(c_, static_cast<unsigned>(pts.size()), 2);
        for (unsigned i = 0; i < pts.size(); ++i) {
            GEOSCoordSeq_setX_r(c_, s, i, pts[i].x);
            GEOSCoordSeq_setY_r(c_, s, i, pts[i].y);
        }
        return s;
    }

    GEOSContextHandle_t c_;
};
