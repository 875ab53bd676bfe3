// Lanes for the crossing tests: straight segments and lanes made of them,
// and the crossing-point records of the road code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "roads/crossing_records.h"
#include "roads/lane_records.h"

// A straight segment from p to q of the width, a road unless told.
inline DBLaneSegment straight(std::int32_t id, Point3D p, Point3D q, double width = 2.0,
                              std::uint32_t kind = LaneSegmentFlag::Road) {
    DBLaneSegment s;
    s.header.itemId = id;
    EXPECT_TRUE(s.buildStraight(p, q, width, true));
    s.props.flags |= kind;
    return s;
}

inline DBLane laneOf(std::int32_t id, std::initializer_list<DBLaneSegment> segments) {
    DBLane lane;
    lane.header.itemId = id;
    EXPECT_TRUE(lane.segments.reset(3, 3));
    for (const DBLaneSegment& s : segments) EXPECT_TRUE(lane.segments.append(s));
    return lane;
}

inline NetEdgeSide netEdgeSide(int index, int id, int kind, int flags) {
    NetEdgeSide s;
    s.index = index;
    s.id = id;
    s.kind = kind;
    s.flags = flags;
    return s;
}

inline NetEdge netEdgeAt(double x, double y, NetEdgeSide a, NetEdgeSide b) {
    NetEdge e;
    e.x = x;
    e.y = y;
    e.sideA = a;
    e.sideB = b;
    return e;
}
