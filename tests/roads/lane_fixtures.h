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

// A straight curve from a to b.
inline CurveSegment lineCurve(Point3D a, Point3D b) {
    CurveSegment s;
    s.kind = kSegmentLine;
    s.start = a;
    s.end = b;
    return s;
}

// A settled side whose side line runs from cut1 to cut2 (its centre cut
// point halfway at height 1), its lane ends at `far`.
inline CrossingSide settledSide(Point3D cut1, Point3D cut2, Point3D far) {
    CrossingSide s;
    s.flags = CrossingSideFlag::Settled;
    s.cutPoints[0] = {(cut1.x + cut2.x) / 2, (cut1.y + cut2.y) / 2, 1};
    s.cutPoints[1] = cut1;
    s.cutPoints[2] = cut2;
    for (Point3D& p : s.laneEnds) p = far;
    return s;
}

// A crossing of two sides at height 1: side 0 from (0, 0) to (0, 4) and
// side 1 from (4, 4) to (4, 0); corner 0 runs along the top in two lines
// meeting at (2, 4), corner 1 is the lower half circle about (2, 0) from
// (0, 0) to (4, 0).  Its outline is the square above y = 0 and the half disc
// below.
inline void fillSquareCrossing(DBCrossing& c) {
    ASSERT_TRUE(c.segmentList.setSize(2, 2));
    ASSERT_TRUE(c.segmentList.append(settledSide({0, 0, 1}, {0, 4, 1}, {-3, 2, 1})));
    ASSERT_TRUE(c.segmentList.append(settledSide({4, 4, 1}, {4, 0, 1}, {7, 2, 1})));
    ASSERT_TRUE(c.corners.setSize(2, 2));
    c.corners._count = 2;
    NumberedChain& top = *c.corners.elementAt(0);
    top.value = 1;
    top.chain = CurveSegmentList(2, 2);
    ASSERT_TRUE(top.chain.append(lineCurve({0, 4, 1}, {2, 4, 1})));
    ASSERT_TRUE(top.chain.append(lineCurve({2, 4, 1}, {4, 4, 1})));
    NumberedChain& bottom = *c.corners.elementAt(1);
    bottom.value = 1;
    bottom.chain = CurveSegmentList(1, 1);
    CurveSegment arc;
    arc.kind = kSegmentArc;
    arc.centre = {2, 0, 1};
    arc.radius = 2;
    arc.startAngle = 180;
    arc.endAngle = 360;
    arc.start = {0, 0, 1};
    arc.end = {4, 0, 1};
    ASSERT_TRUE(bottom.chain.append(arc));
    ASSERT_TRUE(c.centerPoints.reset(1, 1));
    ASSERT_TRUE(c.sidePoints.reset(1, 1));
    ASSERT_TRUE(c.calcBounds());
}
