// Lanes of one segment, stored as the lane tools store them, for the tests
// that let Build Surface make roads and paths of them or save them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "database/operation_serials.h"
#include "roads/element_sets.h"
#include "roads/lane_records.h"

// Inserts, as one operation, a lane of the one segment.
inline void insertLaneOfSegment(const DBLaneSegment& s) {
    DBLane lane;
    ASSERT_TRUE(makeTemporaryLane(lane) && lane.segments.reset(5, 5));
    ASSERT_TRUE(lane.appendSegment(s));
    ASSERT_TRUE(lane.calcBounds());
    newOperationSerial();
    ASSERT_GE(insertItemChecked(&lane.header, -1), 0);
}

// Inserts, as one operation, a lane of the straight segment from `from` to
// `to` of the width whose flags add `kind` (LaneSegmentFlag::Road or Path).
inline void insertStraightLane(std::int32_t segmentId, Point3D from, Point3D to, double width,
                               std::uint32_t kind) {
    DBLaneSegment s;
    s.header.itemId = segmentId;
    ASSERT_TRUE(s.buildStraight(from, to, width, true));
    s.props.flags |= kind;
    insertLaneOfSegment(s);
}
