// The snap search: characteristic points first, then the nearest point on an
// item or the crossing of two items, always strictly within the tolerance.
#include <gtest/gtest.h>

#include "database/feedback_items.h"
#include "database/text_records.h"
#include "tools/snap_search.h"
#include "tools_fixture.h"

namespace {

// Puts a few items into the fixture's document, snaps a point near them and checks both answers of
// snapToPoint: the kind of hit it returns and the place it moved the point to. At a zoom of 1 the
// tolerance is 2 world units, so a point 1.5 away is caught and one 2 away is not. The reference
// point is a snap candidate itself, so tests about items first park it at (70, 50), out of reach
// of their cursor points.
class SnapSearchTest : public ToolsDocumentTest {
protected:
    // Snaps a copy of (x, y); the result, and the point it moved to in `at`.
    SnapResult snapAt(double x, double y, Point2D& at) {
        // The search moves the point in place. Starting from a fresh copy keeps one snap's result
        // from becoming the next one's cursor.
        at = Point2D{x, y};
        return snapToPoint(at);
    }
    void setReference(double x, double y) { doc_.toolState.referencePoint = Point2D{x, y}; }
};

TEST_F(SnapSearchTest, EmptyDocumentSnapsOnlyToTheReferencePoint) {
    setReference(10, 10);
    Point2D at;
    // The cursor is about 1.12 from the reference point, within the tolerance of 2. At (30, 30)
    // nothing is in reach, and the point has to come back unmoved.
    EXPECT_EQ(snapAt(11, 10.5, at), SnapResult::CharacteristicPoint);
    EXPECT_DOUBLE_EQ(at.x, 10);
    EXPECT_DOUBLE_EQ(at.y, 10);
    EXPECT_EQ(snapAt(30, 30, at), SnapResult::Nothing);
    EXPECT_DOUBLE_EQ(at.x, 30);
    EXPECT_DOUBLE_EQ(at.y, 30);
}

TEST_F(SnapSearchTest, LineEndBeatsCircleQuadrantAtEqualDistance) {
    setReference(70, 50);
    // The circle's lowest quadrant point (10, 12) lies 1 above the cursor,
    // the line's start point 1 below it.
    const int circle = insertCircle(10, 17, 5);
    Point2D at;
    ASSERT_EQ(snapAt(10, 11, at), SnapResult::CharacteristicPoint);
    EXPECT_DOUBLE_EQ(at.y, 12) << "alone, the circle's quadrant snaps";
    // The distances now tie at 1, so the kind of item decides: the line's start wins although the
    // circle was inserted first.
    insertLine(10, 10, 10, -20);
    ASSERT_EQ(snapAt(10, 11, at), SnapResult::CharacteristicPoint);
    EXPECT_DOUBLE_EQ(at.x, 10);
    EXPECT_DOUBLE_EQ(at.y, 10);
    // A nearer quadrant still wins over the line end.
    circleAt(circle).centre.y = 16.9;
    // The quadrant is now at 16.9 - 5 = 11.9, only 0.9 from the cursor against 1 for the line's
    // start.
    ASSERT_EQ(snapAt(10, 11, at), SnapResult::CharacteristicPoint);
    EXPECT_NEAR(at.y, 11.9, 1e-12);
}

TEST_F(SnapSearchTest, CrossingLinesSnapToTheirCrossingWhenItIsInReach) {
    setReference(70, 50);
    insertLine(0, 30, 50, 30);  // ends and midpoint (25, 30) far from (20, 30)
    insertLine(20, 0, 20, 50);  // midpoint (20, 25)
    struct Case {
        double x, y;
        SnapResult result;
        double sx, sy;
    };
    // Distances to the crossing at (20, 30), in order: 0.71 and 1.56 are in reach, 2.06 is not.
    // The third point then falls to the horizontal line, 1 away, rather than the vertical one, 1.8
    // away. The last point is 3 from both lines.
    const Case cases[] = {
        {20.5, 30.5, SnapResult::Intersection, 20, 30},
        {21.2, 29.0, SnapResult::Intersection, 20, 30},
        // The crossing lies just out of reach: the nearer line's foot.
        {21.8, 31.0, SnapResult::PointOnItem, 21.8, 30},
        {21.0, 41.0, SnapResult::PointOnItem, 20, 41},
        {23.0, 33.0, SnapResult::Nothing, 23, 33},
    };
    for (const Case& c : cases) {
        Point2D at;
        EXPECT_EQ(snapAt(c.x, c.y, at), c.result) << c.x << ", " << c.y;
        EXPECT_NEAR(at.x, c.sx, 1e-9) << c.x << ", " << c.y;
        EXPECT_NEAR(at.y, c.sy, 1e-9) << c.x << ", " << c.y;
    }
}

TEST_F(SnapSearchTest, MidpointSnapsBeforeTheFootOfThePerpendicular) {
    setReference(70, 50);
    insertLine(0, 40, 40, 40);
    Point2D at;
    // The foot (20.5, 40) is nearer, 1 against about 1.12 for the midpoint (20, 40), yet the
    // midpoint wins because characteristic points go first.
    EXPECT_EQ(snapAt(20.5, 41, at), SnapResult::CharacteristicPoint);
    EXPECT_DOUBLE_EQ(at.x, 20);
    // Here the midpoint is about 5.1 away, so only the foot on the line is left.
    EXPECT_EQ(snapAt(25, 41, at), SnapResult::PointOnItem);
    EXPECT_DOUBLE_EQ(at.x, 25);
    EXPECT_DOUBLE_EQ(at.y, 40);
}

TEST_F(SnapSearchTest, ADistanceOfExactlyTheToleranceIsRefused) {
    setReference(70, 50);
    insertLine(10, 10, 10, 40);  // the start and the line itself lie 2 left of (12, 10)
    Point2D at;
    EXPECT_EQ(snapAt(12, 10, at), SnapResult::Nothing);
    EXPECT_DOUBLE_EQ(at.x, 12);
    EXPECT_EQ(snapAt(11.999, 10, at), SnapResult::CharacteristicPoint);
    EXPECT_DOUBLE_EQ(at.x, 10);
    // The same limit for the second stage: at y = 20 both the start and the midpoint (10, 25) are
    // out of reach, so only the distance to the line counts.
    EXPECT_EQ(snapAt(12, 20, at), SnapResult::Nothing);
    EXPECT_EQ(snapAt(11.999, 20, at), SnapResult::PointOnItem);
}

TEST_F(SnapSearchTest, ZoomingInByTwoHalvesTheWorldTolerance) {
    setReference(70, 50);
    insertPoint(10, 10, 0, ItemFlag::PointSubKind1);
    EXPECT_DOUBLE_EQ(snapTolerance(), 2.0);
    Point2D at;
    // 1.5 from the point item: inside the tolerance of 2 at zoom 1, outside the tolerance of 1 at
    // zoom 2.
    EXPECT_EQ(snapAt(11.5, 10, at), SnapResult::CharacteristicPoint);
    setZoom(2);
    EXPECT_DOUBLE_EQ(snapTolerance(), 1.0);
    EXPECT_EQ(snapAt(11.5, 10, at), SnapResult::Nothing);
    EXPECT_EQ(snapAt(10.9, 10, at), SnapResult::CharacteristicPoint);
}

TEST_F(SnapSearchTest, HiddenItemsNeverSnapLockedOnesDo) {
    setReference(70, 50);
    ASSERT_TRUE(setLayerLocked(true, 120));
    ASSERT_TRUE(setLayerVisible(false, 121));
    insertLine(10, 10, 30, 10, 120);
    insertLine(10, 20, 30, 20, 121);
    const int flagged = insertLine(10, 30, 30, 30);
    // This line stays on a visible layer, so only its own flag can keep it from snapping.
    lineAt(flagged).props.flags |= ItemFlag::Hidden;
    Point2D at;
    EXPECT_EQ(snapAt(10.5, 10.5, at), SnapResult::CharacteristicPoint);
    EXPECT_EQ(snapAt(10.5, 20.5, at), SnapResult::Nothing);
    EXPECT_EQ(snapAt(10.5, 30.5, at), SnapResult::Nothing);
    // Away from the ends and the midpoint, so this shows that the search for a point on an item
    // skips hidden items too.
    EXPECT_EQ(snapAt(15, 30.5, at), SnapResult::Nothing);
}

TEST_F(SnapSearchTest, DeletedItemsAndItemsOffTheCursorsTileDoNotSnap) {
    setReference(70, 50);
    const int line = insertLine(10, 10, 30, 10);
    Point2D at;
    // An empty tile mask puts the line on no tile, so the search passes over it although its
    // geometry is in reach.
    lineAt(line).header.tileMaskLow = 0;
    lineAt(line).header.tileMaskHigh = 0;
    EXPECT_EQ(snapAt(10.5, 10.5, at), SnapResult::Nothing);
    computeTileMask(&lineAt(line).header, documentTiles());
    EXPECT_EQ(snapAt(10.5, 10.5, at), SnapResult::CharacteristicPoint);
    // The tile mask is valid again by now, so only the deleted state can account for the miss.
    lineAt(line).header.state = StateDeleted;
    EXPECT_EQ(snapAt(10.5, 10.5, at), SnapResult::Nothing);
}

TEST_F(SnapSearchTest, OnlySelectedTextsSnapToTheirBox) {
    setReference(70, 50);
    DBText text;
    text.header.kind = Kind::Text;
    text.box.setReference(20, 20, 10, 4, 0);
    text.box.validate();
    const int index = insertRecord(text);
    const Point2D corner = doc_.texts.storage.elementAt(index)->box.corner[0];
    Point2D at;
    EXPECT_EQ(snapAt(corner.x + 0.5, corner.y + 0.5, at), SnapResult::Nothing);
    // The state is set on the stored record; the local text was only the source for the insertion.
    doc_.texts.storage.elementAt(index)->header.state = StateSelected;
    ASSERT_EQ(snapAt(corner.x + 0.5, corner.y + 0.5, at), SnapResult::CharacteristicPoint);
    EXPECT_DOUBLE_EQ(at.x, corner.x);
    EXPECT_DOUBLE_EQ(at.y, corner.y);
}

TEST_F(SnapSearchTest, FeedbackItemsSnapWithoutTheTileTest) {
    setReference(70, 50);
    LineItem rubber;
    rubber.header.kind = Kind::Line;
    rubber.start = {10, 10, 0};
    rubber.end = {30, 10, 0};
    // The same empty mask keeps a document line from snapping, as the test before shows; feedback
    // items must snap regardless.
    rubber.header.tileMaskLow = rubber.header.tileMaskHigh = 0;
    setFeedbackItems(1, &rubber);
    Point2D at;
    EXPECT_EQ(snapAt(10.5, 10.5, at), SnapResult::CharacteristicPoint);
    EXPECT_DOUBLE_EQ(at.x, 10);
    EXPECT_EQ(snapAt(15, 10.5, at), SnapResult::PointOnItem);
    EXPECT_DOUBLE_EQ(at.y, 10);
    // The type has to be spelled out because nullptr gives the template nothing to deduce it from.
    setFeedbackItems<LineItem>(0, nullptr);
    EXPECT_EQ(snapAt(10.5, 10.5, at), SnapResult::Nothing);
}

TEST_F(SnapSearchTest, AGravityRangeOfZeroSwitchesSnappingOff) {
    setReference(10, 10);
    insertLine(20, 20, 40, 20);
    pickTolerance = 0;
    Point2D at;
    // The cursor sits exactly on the reference point, and next on the line's midpoint. Even a
    // distance of 0 is not strictly below a tolerance of 0.
    EXPECT_EQ(snapAt(10, 10, at), SnapResult::Nothing);
    EXPECT_EQ(snapAt(30, 20, at), SnapResult::Nothing);
}

}  // namespace
