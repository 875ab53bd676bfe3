// The road network of the lane benchmarks and its GEOS peer: n lanes of a
// 20 m straight, a 30 degree bend of radius 30 and a 10 m straight, 6 m
// wide, two to an 80 m cell of a grid of 25 columns, either 40 m apart or
// crossing at the cell's centre; and the same centre lines as GEOS line
// strings (the bend in 16 pieces) with the union of their flat-capped
// buffers.
#pragma once

#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "roads/lane_records.h"

namespace lane_grid {

constexpr double kWidth = 6.0;
constexpr double kRadius = 30.0;

struct LaneShape {
    Point3D start, bendStart, bendEnd, end;
    Point3D centre;
    double startAngle = -90.0;  // of the bend, degrees
};

// The lanes of a cell run 40 m apart, or cross at the cell's centre: their
// first straights centred there, the second at 60 to 120 degrees to the
// first (the angles vary from cell to cell).
inline LaneShape shapeOf(int i, bool crossing = false) {
    const int cell = i / 2;
    const double x0 = (cell % 25) * 80.0;
    const double y0 = (cell / 25) * 80.0;
    const double bend = 30.0 * M_PI / 180.0;
    double heading = 0.0;
    Point3D start{x0, y0 + (i % 2) * 40.0, 0};
    if (crossing) {
        heading = ((cell * 11) % 19) * 5.0 * M_PI / 180.0;
        if (i % 2) heading += (60.0 + 60.0 * ((cell * 7) % 13) / 12.0) * M_PI / 180.0;
        start = {x0 + 40 - 10 * std::cos(heading), y0 + 40 - 10 * std::sin(heading), 0};
    }
    const double c = std::cos(heading), s = std::sin(heading);
    LaneShape shape;
    shape.start = start;
    shape.bendStart = {start.x + 20 * c, start.y + 20 * s, 0};
    shape.centre = {shape.bendStart.x - kRadius * s, shape.bendStart.y + kRadius * c, 0};
    shape.startAngle = heading * 180.0 / M_PI - 90.0;
    const double a = heading + bend;
    shape.bendEnd = {shape.centre.x + kRadius * std::sin(a), shape.centre.y - kRadius * std::cos(a), 0};
    shape.end = {shape.bendEnd.x + 10 * std::cos(a), shape.bendEnd.y + 10 * std::sin(a), 0};
    return shape;
}

inline std::vector<DBLane> network(int n, bool crossing = false) {
    std::vector<DBLane> lanes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const LaneShape s = shapeOf(i, crossing);
        DBLane& lane = lanes[static_cast<std::size_t>(i)];
        lane.header.kind = Kind::Lane;
        lane.segments.reset(3, 3);
        DBLaneSegment first, bend, last;
        first.buildStraight(s.start, s.bendStart, kWidth, true);
        bend.buildArc(s.centre, kRadius, s.startAngle, s.startAngle + 30.0, kWidth, 0, 0, true);
        last.buildStraight(s.bendEnd, s.end, kWidth, true);
        std::int32_t segmentId = 3 * i;
        for (DBLaneSegment* seg : {&first, &bend, &last}) {
            seg->header.itemId = ++segmentId;
            seg->props.flags |= LaneSegmentFlag::Road;
            lane.appendSegment(*seg);
        }
        lane.calcBounds();
    }
    return lanes;
}

// The centre line of lane i as a GEOS line string (the bend in 16 pieces).
inline GEOSGeometry* centreLine(GEOSContextHandle_t g, int i, bool crossing = false) {
    const LaneShape s = shapeOf(i, crossing);
    std::vector<Point3D> pts{s.start};
    for (int k = 0; k <= 16; ++k) {
        const double a = (s.startAngle + 30.0 * k / 16) * M_PI / 180.0;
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

inline GEOSGeometry* laneStrip(GEOSContextHandle_t g, int i, bool crossing = false) {
    GEOSGeometry* line = centreLine(g, i, crossing);
    GEOSGeometry* strip = GEOSBufferWithStyle_r(g, line, kWidth / 2, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_ROUND,
                                                5.0);
    GEOSGeom_destroy_r(g, line);
    return strip;
}

// The union of the strips of the first n lanes (the caller destroys it).
inline GEOSGeometry* networkUnion(GEOSContextHandle_t g, int n, bool crossing = false) {
    std::vector<GEOSGeometry*> strips;
    for (int i = 0; i < n; ++i) strips.push_back(laneStrip(g, i, crossing));
    GEOSGeometry* all = GEOSGeom_createCollection_r(g, GEOS_MULTIPOLYGON, strips.data(),
                                                    static_cast<unsigned>(strips.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(g, all);
    GEOSGeom_destroy_r(g, all);
    return united;
}

}  // namespace lane_grid
