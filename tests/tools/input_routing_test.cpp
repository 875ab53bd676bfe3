// The cursor tracking and the input router between the main loop and the
// tools: snapping and the cursor shape, typed points, the Shift direction
// lock, the cancel, the fields while typing, and the elevation read-out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "records/item_records.h"
#include "planview/active_view.h"
#include "planview/drawing_grid.h"
#include "database/view_mapping.h"
#include "routing_fixture.h"

namespace {

using InputRoutingTest = RoutedToolTest;

// The device pixel of a world point, as the mouse would be there.
desktop::Point pixelOf(double x, double y) { return worldToDevice(x, y); }

void trackTo(double x, double y, int kind) {
    const desktop::Point p = pixelOf(x, y);
    trackCursor(p.x, p.y, kind);
}

TEST_F(InputRoutingTest, TheGridPointWinsButTheCursorShowsTheSnapResult) {
    insertLine(21, 19, 60, 19);
    choose(90);
    // No grid snapping: the end point of the line is taken.
    trackTo(20, 19, kRouteMove);
    expectPoint(state().rawPoint, 21, 19);
    EXPECT_EQ(currentCursorId(), 201);  // idle, a characteristic point

    ASSERT_TRUE(setDrawingGrid(GridSettings{}));
    setGridFlags(false, true, false);
    trackTo(20, 19, kRouteMove);
    expectPoint(state().rawPoint, 20, 20);
    expectPoint(state().cursorPoint, 20, 20);
    EXPECT_EQ(currentCursorId(), 201);

    // Drawing, the cursor speaks of it; far from every item it shows nothing found.
    trackTo(20, 19, kRoutePoint);
    EXPECT_EQ(state().idle, 0);
    setGridFlags(false, false, false);
    trackTo(40, 45, kRouteMove);
    EXPECT_EQ(currentCursorId(), 300);
    // Forgetting the cursor id makes the next tracking set it again.
    trackCursor(0, 0, kTrackForgetCursor);
    EXPECT_EQ(currentCursorId(), -1);
    trackTo(40, 45, kRouteMove);
    EXPECT_EQ(currentCursorId(), 300);
}

TEST_F(InputRoutingTest, OutsideThePlanViewTheMouseReachesNoDrawingTool) {
    choose(90);
    doc_.viewKind = 3;
    trackTo(10, 10, kRoutePoint);
    EXPECT_EQ(state().step, kToolNotStarted);
    doc_.viewKind = 2;
    trackTo(10, 10, kRoutePoint);
    EXPECT_EQ(state().step, 1);
}

// Enter takes the cursor point as the typed values left it.
TEST_F(InputRoutingTest, EnterTakesTheTypedCursorPoint) {
    choose(90);
    state().cursorPoint = {10, 5};
    routeEvent(kRouteEnter, state().cursorPoint);
    EXPECT_EQ(state().step, 1);
    expectPoint(state().referencePoint, 10, 5);
    state().cursorPoint = {40, 5};
    routeEvent(kRouteEnter, state().cursorPoint);
    ASSERT_EQ(doc_.lines.count, 1);
    const LineItem* l = tableRecord<LineItem>(doc_.lines, 0);
    EXPECT_DOUBLE_EQ(l->start.x, 10);
    EXPECT_DOUBLE_EQ(l->end.x, 40);
    EXPECT_DOUBLE_EQ(l->end.y, 5);
}

TEST_F(InputRoutingTest, ShiftLocksTheDirectionFromTheReferencePoint) {
    choose(90);
    click(0, 0);
    moveTo(10, 10);
    routeEvent(kRouteShiftLock, state().rawPoint);
    EXPECT_EQ(state().lockA, 1);
    EXPECT_EQ(state().polarRelativeMode, 1);
    EXPECT_NEAR(state().valueA, 45.0, 1e-9);
    // Later moves stay on that direction through the reference point.
    moveTo(20, 0);
    expectPoint(state().cursorPoint, 10, 10);
    routeEvent(kRouteShiftUnlock, state().rawPoint);
    EXPECT_EQ(state().lockA, 0);
    EXPECT_EQ(state().polarRelativeMode, 0);
    moveTo(20, 0);
    expectPoint(state().cursorPoint, 20, 0);
}

// With grid angles the Shift lock takes the grid axis nearest the direction.
TEST_F(InputRoutingTest, ShiftLockFollowsARotatedGridAxis) {
    GridSettings rotated;
    rotated.angle = 0.5235987755983;  // 30 degrees
    ASSERT_TRUE(setDrawingGrid(rotated));
    choose(90);
    click(0, 0);
    moveTo(10, 4);  // about 22 degrees: the 30-degree axis is nearest
    routeEvent(kRouteShiftLock, state().rawPoint);
    EXPECT_NEAR(state().valueA, 30.0, 1e-6);
    moveTo(0, 20);
    const Point2D p = state().cursorPoint;
    EXPECT_NEAR(std::atan2(p.y, p.x) * 180.0 / 3.14159265358979, 30.0, 1e-6);
}

TEST_F(InputRoutingTest, EscWhileTypingEndsTheTypingAndCancelsTheTool) {
    doc_.originSwitch1 = 1;
    doc_.originX = 5;
    doc_.originY = 6;
    choose(90);
    click(10, 10);
    expectPoint(state().referencePoint, 10, 10);
    state().typingField = kTypingFieldX;
    state().lockX = 1;
    routeEvent(kRouteCancel, state().cursorPoint);
    EXPECT_EQ(state().typingField, kNoTypingField);
    EXPECT_EQ(state().lockX, 0);
    EXPECT_EQ(state().step, kToolNotStarted);
    EXPECT_EQ(state().idle, 1);
    // The reference point is the user origin again.
    expectPoint(state().referencePoint, 5, 6);
}

TEST_F(InputRoutingTest, WhileAFieldIsTypedTheMouseDoesNotMoveThePoint) {
    choose(90);
    click(10, 10);
    moveTo(20, 10);
    for (std::int32_t field : {kTypingFieldX, kTypingFieldZ}) {
        state().typingField = field;
        moveTo(30, 30);
        expectPoint(state().cursorPoint, 20, 10);
    }
    state().typingField = kNoTypingField;
    moveTo(30, 30);
    expectPoint(state().cursorPoint, 30, 30);
}

TEST_F(InputRoutingTest, ValueZFollowsTheElevationUnderTheCursorUnlessLocked) {
    insertPoint(30, 30, 7.25, ItemFlag::PointSubKind1);
    choose(90);
    moveTo(30, 30);
    EXPECT_DOUBLE_EQ(state().valueZ, 7.25);
    moveTo(60, 10);
    EXPECT_DOUBLE_EQ(state().valueZ, 0.0);
    state().lockZ = 1;
    state().valueZ = 3.0;
    moveTo(30, 30);
    EXPECT_DOUBLE_EQ(state().valueZ, 3.0);
}

}  // namespace

namespace {

using TypedRoutingTest = RoutedBarTest;

// A z typed for the 3D point tool survives the mouse moves that follow (the
// click itself starts with a move) and is the point's elevation; the x and y
// fields go on following the cursor meanwhile.
TEST_F(TypedRoutingTest, TypedZSurvivesMovesAndTheClickTakesIt) {
    insertPoint(50, 50, 2.0, ItemFlag::PointSubKind1);
    choose(1100);
    moveTo(5, 5);
    ASSERT_EQ(state().typingField, kTypingFieldZ);
    typeZ("7.25");
    moveTo(40, 40);
    const double xBefore = std::atof(fieldText(kBarFieldX).c_str());
    moveTo(50, 50);  // over a point of another elevation
    EXPECT_EQ(fieldText(kBarFieldZ), "7.25");
    EXPECT_DOUBLE_EQ(std::atof(fieldText(kBarFieldX).c_str()) - xBefore, 10.0);
    click(10, 20);
    bool found = false;
    for (int i = 0; i < doc_.points.count; ++i) {
        const PointItem& p = pointAt(i);
        if (p.header.state > 0 && p.position.x == 10 && p.position.y == 20) {
            found = true;
            EXPECT_EQ(p.position.z, 7.25);
        }
    }
    EXPECT_TRUE(found);
}

// A redraw of the plan view makes the next tracking set the cursor again.
TEST_F(InputRoutingTest, ARedrawForgetsTheCursorShape) {
    choose(90);
    trackTo(40, 45, kRouteMove);
    EXPECT_EQ(currentCursorId(), 200);
    redrawActiveView(1);
    EXPECT_EQ(currentCursorId(), -1);
}

}  // namespace
