// The scan label's height of a lane node.
#include <gtest/gtest.h>

#include "element_set_fixture.h"
#include "roads/lane_fixtures.h"
#include "roads/lane_node_heights.h"

namespace {

using LaneNodeHeightTest = LaneCutTest;

// The two segments share the node at (10, 10), so one call must raise the end of the first and the
// start of the second, on the centre line and the sides alike. Otherwise the lane would have a
// step at the joint.
TEST_F(LaneNodeHeightTest, TheNodeBetweenTwoSegmentsTakesTheHeight) {
    ASSERT_GE(insertLane(
                  laneFrom({straight(1, {0, 10, 1}, {10, 10, 1}), straight(2, {10, 10, 1}, {20, 10, 1})})),
              0);
    EXPECT_TRUE(setLaneNodeElevation(10, 10, 5));
    ASSERT_EQ(liveLanes().size(), 1u);
    const DBLane* lane = liveLanes()[0];
    const DBLaneSegment& a = segmentOf(lane, 0);
    const DBLaneSegment& b = segmentOf(lane, 1);
    EXPECT_EQ(a.centreLine.end.z, 5);
    EXPECT_EQ(a.leftSide.end.z, 5);
    EXPECT_EQ(b.centreLine.start.z, 5);
    EXPECT_EQ(b.rightSide.start.z, 5);
    // The other nodes keep theirs.
    EXPECT_EQ(a.centreLine.start.z, 1);
    EXPECT_EQ(b.centreLine.end.z, 1);
}

// The point (5, 10) lies on the centre line but halfway between the nodes, so it does not count as
// a hit. The unchanged serial shows that a miss opens no operation.
TEST_F(LaneNodeHeightTest, APointOnNoNodeChangesNothing) {
    ASSERT_GE(insertLane(laneFrom({straight(1, {0, 10, 1}, {10, 10, 1})})), 0);
    const int serial = doc_.currentSerial;
    EXPECT_FALSE(setLaneNodeElevation(5, 10, 5));
    EXPECT_EQ(doc_.currentSerial, serial);
    ASSERT_EQ(liveLanes().size(), 1u);
    EXPECT_EQ(segmentOf(liveLanes()[0], 0).centreLine.start.z, 1);
    EXPECT_EQ(segmentOf(liveLanes()[0], 0).centreLine.end.z, 1);
}

}  // namespace
