// The snap search finds the points of a stored lane: the ends of its
// segments' pieces first, else the nearest point on a piece.
#include <gtest/gtest.h>

#include "roads/lane_records.h"
#include "tools/snap_search.h"
#include "tools_fixture.h"

namespace {

class LaneSnapTest : public ToolsDocumentTest {};

TEST_F(LaneSnapTest, ALaneSnapsToItsSegmentEndsAndPieces) {
    doc_.toolState.referencePoint = Point2D{70, 50};
    DBLane lane;
    lane.header.itemId = 1;
    ASSERT_TRUE(lane.segments.reset(2, 2));
    DBLaneSegment first, second;
    ASSERT_TRUE(first.buildStraight({10, 10, 0}, {30, 10, 0}, 2.0, true));
    ASSERT_TRUE(second.buildStraight({30, 10, 0}, {30, 40, 0}, 2.0, true));
    first.header.itemId = 1;
    second.header.itemId = 2;
    ASSERT_TRUE(lane.appendSegment(first));
    ASSERT_TRUE(lane.appendSegment(second));
    ASSERT_TRUE(lane.calcBounds());
    ASSERT_GE(insertRecord(lane), 0);

    Point2D at{10.5, 10.5};
    EXPECT_EQ(snapToPoint(at), SnapResult::CharacteristicPoint);
    EXPECT_NEAR(at.x, 10, 1e-9);
    EXPECT_NEAR(at.y, 10, 1e-9);
    at = Point2D{29.3, 39.6};
    EXPECT_EQ(snapToPoint(at), SnapResult::CharacteristicPoint);
    EXPECT_NEAR(at.x, 29, 1e-9);  // the second segment's left side ends at (29, 40)
    EXPECT_NEAR(at.y, 40, 1e-9);
    at = Point2D{31.5, 22.0};
    EXPECT_EQ(snapToPoint(at), SnapResult::PointOnItem);
    EXPECT_NEAR(at.x, 31, 1e-9);  // on the right side line x = 31
    EXPECT_NEAR(at.y, 22, 1e-9);
}

}  // namespace
