// Zoom, pan and previous view on a plan view of 800 x 600 pixels at one pixel
// per metre (no window: the view values alone are followed).
#include <gtest/gtest.h>

#include "planview/planview_fixture.h"
#include "planview/view_navigation.h"

namespace {

// Runs view commands on a plan view of fixed size and scale, then reads back its zoom, shift and
// scroll. Immediate zoom in fills the shared pendingZoomRect in device pixels, and applyZoomWindow
// turns that rectangle into a new view and reports whether it did. worldToDevice and deviceToWorld
// follow the current view, so a position to be compared across a change is taken before it.
// previousView swaps the current view with the one saved by the last change.
class ViewNavigationTest : public PlanViewTest {
protected:
    void SetUp() override {
        PlanViewTest::SetUp();
        // The height comes before the width. With the margin of 10 pixels, device x is world x +
        // 10 and device y is 610 - world y.
        setPlanScale(1.0, 600, 800);
    }
};

TEST_F(ViewNavigationTest, ImmediateZoomInUsesTheMiddleHalfAndDoublesTheZoom) {
    zoomInCommand(true);
    // The middle half of 800 pixels runs from 10 + 200 to 10 + 600, and that of 600 pixels from 10
    // + 150 to 10 + 450.
    EXPECT_EQ(pendingZoomRect.x1, 210);
    EXPECT_EQ(pendingZoomRect.y1, 160);
    EXPECT_EQ(pendingZoomRect.x2, 610);
    EXPECT_EQ(pendingZoomRect.y2, 460);
    EXPECT_DOUBLE_EQ(plan().zoomX, 2.0);
    EXPECT_DOUBLE_EQ(plan().zoomY, 2.0);
    EXPECT_DOUBLE_EQ(plan().prevZoomX, 1.0);
    // The world point at the rectangle's lower-left corner is now at the
    // view's lower-left margin corner.
    EXPECT_DOUBLE_EQ(plan().shiftX, 200.0);
    EXPECT_DOUBLE_EQ(plan().shiftY, 150.0);
    const desktop::Point corner = worldToDevice(200.0, 150.0);
    EXPECT_EQ(corner.x, 10);
    EXPECT_EQ(corner.y, 610);
}

TEST_F(ViewNavigationTest, AWideZoomRectangleGetsEqualMarginsAboveAndBelow) {
    // Half the window wide, a quarter of it high.
    pendingZoomRect = {110, 200, 510, 350};
    const Point2D top = deviceToWorld(110, 200), bottom = deviceToWorld(510, 350);
    ASSERT_TRUE(applyZoomWindow());
    // The smaller of 800 / 400 and 600 / 150 is taken, so the whole rectangle fits. Its 150 rows
    // become 300, and the 300 rows left over are split evenly.
    EXPECT_DOUBLE_EQ(plan().zoomX, 2.0);
    const int topMargin = worldToDevice(top.x, top.y).y - 10;
    const int bottomMargin = 610 - worldToDevice(bottom.x, bottom.y).y;
    EXPECT_EQ(topMargin, 150);
    EXPECT_EQ(bottomMargin, 150);
    EXPECT_EQ(worldToDevice(top.x, top.y).x, 10) << "the rectangle spans the width";
    EXPECT_EQ(worldToDevice(bottom.x, bottom.y).x, 810);
}

TEST_F(ViewNavigationTest, ZoomInIsRefusedFromAZoomOf1000AndLeavesTheViewAlone) {
    double last = plan().zoomX;
    for (int i = 0; i < 9; ++i) {
        zoomInCommand(true);
        ASSERT_DOUBLE_EQ(plan().zoomX, last * 2.0) << "step " << i;
        last = plan().zoomX;
    }
    ASSERT_DOUBLE_EQ(last, 512.0);
    const ViewWindow before = plan();
    zoomInCommand(true);  // 1024 would reach the limit
    EXPECT_DOUBLE_EQ(plan().zoomX, 512.0);
    EXPECT_DOUBLE_EQ(plan().shiftX, before.shiftX);
    EXPECT_DOUBLE_EQ(plan().shiftY, before.shiftY);
    // A refused zoom must not save the view either, or previousView would lose the one before the
    // last accepted step.
    EXPECT_DOUBLE_EQ(plan().prevZoomX, before.prevZoomX);
    EXPECT_EQ(plan().scrollX, before.scrollX);
}

TEST_F(ViewNavigationTest, AZoomRectangleOfOnePointIsRefused) {
    pendingZoomRect = {300, 200, 300, 200};
    EXPECT_FALSE(applyZoomWindow());
}

TEST_F(ViewNavigationTest, PreviousViewTwiceRestoresTheView) {
    plan().scrollX = 7;
    zoomInCommand(true);
    const desktop::Point zoomed = worldToDevice(300.0, 250.0);
    previousView();
    EXPECT_DOUBLE_EQ(plan().zoomX, 1.0);
    EXPECT_EQ(plan().scrollX, 7);
    EXPECT_DOUBLE_EQ(plan().shiftX, 0.0);
    const desktop::Point back = worldToDevice(300.0, 250.0);
    // 300 + 7 + 10: the restored scroll takes part in the mapping again.
    EXPECT_EQ(back.x, 317);
    previousView();
    EXPECT_DOUBLE_EQ(plan().zoomX, 2.0);
    EXPECT_EQ(worldToDevice(300.0, 250.0).x, zoomed.x);
    EXPECT_EQ(worldToDevice(300.0, 250.0).y, zoomed.y);
}

TEST_F(ViewNavigationTest, PanningMovesTheDrawingByTheDrag) {
    const desktop::Point before = worldToDevice(100.0, 100.0);
    panView(40, 40, 50, 35);  // 10 right, 5 up on the screen
    const desktop::Point after = worldToDevice(100.0, 100.0);
    EXPECT_EQ(after.x - before.x, 10);
    EXPECT_EQ(after.y - before.y, -5);
    // Panning saves the view it leaves too, so the same call takes it back.
    previousView();
    EXPECT_EQ(worldToDevice(100.0, 100.0).x, before.x);
}

TEST_F(ViewNavigationTest, ImmediateZoomOutHalvesTheZoom) {
    zoomOutCommand(true);
    EXPECT_DOUBLE_EQ(plan().zoomX, 0.5);
    EXPECT_DOUBLE_EQ(plan().zoomY, 0.5);
    EXPECT_DOUBLE_EQ(plan().prevZoomX, 1.0);
    // The window's middle half before is the whole window now: the world
    // point at its lower-left corner lands near the lower-left corner.
    zoomOutCommand(true);
    EXPECT_DOUBLE_EQ(plan().zoomX, 0.25);
}

TEST_F(ViewNavigationTest, ZoomAboutAPointKeepsTheFirstPointWhereTheThirdWas) {
    const Point2D a{100, 100}, b{200, 100}, c{300, 200}, d{600, 200};
    const desktop::Point cBefore = worldToDevice(c.x, c.y);
    // The zoom grows by the ratio of the distances c-d and a-b, 300 / 100. The pixel of slack
    // below allows for rounding to whole device positions.
    zoomViewAbout(a, b, c, d);
    EXPECT_DOUBLE_EQ(plan().zoomX, 3.0);
    const desktop::Point aAfter = worldToDevice(a.x, a.y);
    EXPECT_NEAR(aAfter.x, cBefore.x, 1);
    EXPECT_NEAR(aAfter.y, cBefore.y, 1);
}

TEST_F(ViewNavigationTest, StoreAndRestoreBringBackTheViewAndThePendingRectangle) {
    pendingZoomRect = {1, 2, 3, 4};
    storeViewWindow();
    // This is the middle half again, so the view really changes to zoom 2 before it is restored.
    pendingZoomRect = {210, 160, 610, 460};
    ASSERT_TRUE(applyZoomWindow());
    restoreViewWindow();
    EXPECT_DOUBLE_EQ(plan().zoomX, 1.0);
    EXPECT_DOUBLE_EQ(plan().shiftX, 0.0);
    EXPECT_EQ(pendingZoomRect.x1, 1);
    EXPECT_EQ(pendingZoomRect.y2, 4);
}

}  // namespace
