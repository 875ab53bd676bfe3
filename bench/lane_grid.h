// The road network of the lane benchmarks and its GEOS peer: n lanes of a
// 20 m straight, a 30 degree bend of radius 30 and a 10 m straight, 6 m
// wide, two to an 80 m cell of a grid of 25 columns, the two 40 m apart; and
// the same centre lines as GEOS line strings (the bend in 16 pieces).
#pragma once

#include <geos_c.h>

#include <cmath>
#include <vector>

#include "roads/lane_records.h"

namespace lane_grid {

constexpr double kWidth = 6.0;
constexpr double kRadius = 30.0;

struct LaneShape {
    Point3D start, bendStart, bendEnd, end;
    Point3D centre;
};

inline LaneShape shapeOf(int i) {
    const int cell = i / 2;
    const double x0 = (cell % 25) * 80.0;
    const double y0 = (cell / 25) * 80.0 + (i % 2) * 40.0;
    const double a = 30.0 * M_PI / 180.0;
    LaneShape s;
    s.start = {x0, y0, 0};
    s.bendStart = {x0 + 20, y0, 0};
    s.centre = {x0 + 20, y0 + kRadius, 0};
    s.bendEnd = {s.centre.x + kRadius * std::sin(a), s.centre.y - kRadius * std::cos(a), 0};
    s.end = {s.bendEnd.x + 10 * std::cos(a), s.bendEnd.y + 10 * std::sin(a), 0};
    return s;
}

// The lanes; segment ids run on through the network.
inline std::vector<DBLane> network(int n) {
    std::vector<DBLane> lanes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const LaneShape s = shapeOf(i);
        DBLane& lane = lanes[static_cast<std::size_t>(i)];
        lane.header.kind = Kind::Lane;
        lane.segments.reset(3, 3);
        DBLaneSegment first, bend, last;
        first.buildStraight(s.start, s.bendStart, kWidth, true);
        bend.buildArc(s.centre, kRadius, -90.0, -60.0, kWidth, 0, 0, true);
        last.buildStraight(s.bendEnd, s.end, kWidth, true);
        int id = 3 * i;
        for (DBLaneSegment* seg : {&first, &bend, &last}) {
            seg->header.itemId = ++id;
            seg->props.flags |= LaneSegmentFlag::Road;
            lane.appendSegment(*seg);
        }
        lane.calcBounds();
    }
    return lanes;
}

inline GEOSGeometry* centreLine(GEOSContextHandle_t g, int i) {
    const LaneShape s = shapeOf(i);
    std::vector<Point3D> pts{s.start};
    for (int k = 0; k <= 16; ++k) {
        const double a = (-90.0 + 30.0 * k / 16) * M_PI / 180.0;
        pts.push_back({s.centre.x + kRadius * std::cos(a), s.centre.y + kRadius * std::sin(a), 0});
    }
    pts.push_back(s.end);
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(g, static_cast<unsigned>(pts.size()), 2);
    for (unsigned k = 0; k < pts.size(); ++k) {
        GEOSCoordSeq_setX_r(g, seq, k, pts[k].x);
        GEOSCoordSeq_setY_r(g, seq, k, pts[k].y);
    }
    return GEOSGeom_createLineString_r(g, seq);
}

// The union of the flat-capped buffers of the first n centre lines.
inline GEOSGeometry* bufferUnion(GEOSContextHandle_t g, int n) {
    std::vector<GEOSGeometry*> strips;
    for (int i = 0; i < n; ++i) {
        GEOSGeometry* line = centreLine(g, i);
        strips.push_back(
            GEOSBufferWithStyle_r(g, line, kWidth / 2, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_ROUND, 5.0));
        GEOSGeom_destroy_r(g, line);
    }
    GEOSGeometry* all = GEOSGeom_createCollection_r(g, GEOS_MULTIPOLYGON, strips.data(),
                                                    static_cast<unsigned>(strips.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(g, all);
    GEOSGeom_destroy_r(g, all);
    return united;
}

}  // namespace lane_grid
