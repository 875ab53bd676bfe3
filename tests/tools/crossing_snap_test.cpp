// The snap search finds the points of a stored crossing: the points of its
// sides (lane ends and cut points) first, else the nearest point on a side
// line.
#include <gtest/gtest.h>

#include "roads/crossing_records.h"
#include "tools/snap_search.h"
#include "tools_fixture.h"

namespace {

class CrossingSnapTest : public ToolsDocumentTest {};

TEST_F(CrossingSnapTest, ACrossingSnapsToItsCutPointsAndSideLines) {
    doc_.toolState.referencePoint = Point2D{70, 50};
    DBCrossing crossing;
    crossing.header.itemId = 1;
    crossing.header.state = StateNormal;
    crossing.props.layerId = kGeneralLayer;
    ASSERT_TRUE(crossing.segmentList.setSize(1, 1));
    CrossingSide side;
    side.flags = CrossingSideFlag::Settled;
    side.cutPoints[0] = {20, 15, 0};
    side.cutPoints[1] = {20, 10, 0};
    side.cutPoints[2] = {20, 20, 0};
    side.laneEnds[0] = {25, 15, 0};
    side.laneEnds[1] = {25, 10, 0};
    side.laneEnds[2] = {25, 20, 0};
    ASSERT_TRUE(crossing.segmentList.append(side));
    ASSERT_TRUE(crossing.calcBounds());
    ASSERT_GE(insertItem(Kind::Crossing, &crossing.header), 0);

    Point2D at{20.4, 10.3};
    EXPECT_EQ(snapToPoint(at), SnapResult::CharacteristicPoint);
    EXPECT_NEAR(at.x, 20, 1e-9);  // the edge-1 cut point
    EXPECT_NEAR(at.y, 10, 1e-9);
    at = Point2D{20.8, 17.5};
    EXPECT_EQ(snapToPoint(at), SnapResult::PointOnItem);
    EXPECT_NEAR(at.x, 20, 1e-9);  // on the side line x = 20
    EXPECT_NEAR(at.y, 17.5, 1e-9);
}

}  // namespace
