// GEOS (its C API) as the judge of the section tests: the parts of a
// section line that lie inside a plan polygon, as distances from its start.
#pragma once

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "contours/polygon_profile.h"

namespace section_oracle {

using Interval = std::pair<double, double>;

// Owns one reentrant GEOS context that the _r calls here take. The destructor finishes it, so
// destroy geometries made with ctx before this object goes, and pass ctx on instead of copying the
// struct, since a copy would finish the same handle again.
struct Geos {
    GEOSContextHandle_t ctx = GEOS_init_r();
    ~Geos() { GEOS_finish_r(ctx); }
};

// The points must already repeat the first one at the end, because a GEOS linear ring has to be
// closed. The ring takes over the sequence and the polygon takes over the ring, so the caller
// destroys only the returned geometry.
inline GEOSGeometry* geosPolygon(GEOSContextHandle_t ctx, const PlanPolygon& poly) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(poly.size()), 2);
    for (unsigned i = 0; i < poly.size(); ++i) GEOSCoordSeq_setXY_r(ctx, seq, i, poly[i].x, poly[i].y);
    return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0);
}

// The parts of start-end inside the polygon by GEOS, as distances from start.
inline std::vector<Interval> geosCovered(GEOSContextHandle_t ctx, const PlanPolygon& poly, Point2D a,
                                         Point2D b) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, 2, 2);
    GEOSCoordSeq_setXY_r(ctx, seq, 0, a.x, a.y);
    GEOSCoordSeq_setXY_r(ctx, seq, 1, b.x, b.y);
    GEOSGeometry* line = GEOSGeom_createLineString_r(ctx, seq);
    GEOSGeometry* polygon = geosPolygon(ctx, poly);
    GEOSGeometry* cut = GEOSIntersection_r(ctx, line, polygon);
    std::vector<Interval> out;
    const int parts = GEOSGetNumGeometries_r(ctx, cut);
    for (int i = 0; i < parts; ++i) {
        const GEOSGeometry* g = GEOSGetGeometryN_r(ctx, cut, i);
        // A line that merely touches the polygon at a vertex yields a point, which covers no
        // length.
        if (GEOSGeomTypeId_r(ctx, g) != GEOS_LINESTRING) continue;
        const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(ctx, g);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(ctx, cs, &n);
        if (n == 0) continue;  // an empty intersection
        double lo = 1e300, hi = -1e300;
        for (unsigned k = 0; k < n; ++k) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(ctx, cs, k, &x, &y);
            const double d = std::hypot(x - a.x, y - a.y);
            lo = std::min(lo, d), hi = std::max(hi, d);
        }
        out.emplace_back(lo, hi);
    }
    GEOSGeom_destroy_r(ctx, cut);
    GEOSGeom_destroy_r(ctx, polygon);
    GEOSGeom_destroy_r(ctx, line);
    std::sort(out.begin(), out.end());
    std::vector<Interval> joined;
    for (const Interval& iv : out) {
        // Sorted by start, a part can only join the last one kept: (1, 4) and (4, 6) become (1,
        // 6).
        if (!joined.empty() && iv.first - joined.back().second < 1e-12) {
            joined.back().second = std::max(joined.back().second, iv.second);
        } else {
            joined.push_back(iv);
        }
    }
    return joined;
}

}  // namespace section_oracle
