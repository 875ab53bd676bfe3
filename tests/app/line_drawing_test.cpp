// Drawing through the running frame under the headless backend: the mouse
// and the keyboard are injected as messages, the main loop's steps turn them
// into cursor tracking and routed tool events, and the tools put their items
// into the document, which the plan view shows.
#include "app/frame_fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "records/vertex_lists.h"
#include "desktop/beep.h"
#include "desktop/png.h"
#include "planview/drawing_grid.h"
#include "database/view_mapping.h"
#include "support/pil_images.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "tools/line_tools.h"
#include "ui/controls/edit_field.h"

namespace {

class LineDrawingTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        dt::clearBeepLog();
    }

    // The tool becomes current as the tool palette makes it current: its
    // code and group, not started, idle.
    void choose(int tool, int group) {
        tools().currentTool = tool;
        tools().toolGroup = group;
        tools().step = kToolNotStarted;
        tools().idle = 1;
    }

    // The screen position of a world point in the document's view.
    dt::Point screenOf(double x, double y) { return screenOfWorld(doc_->window, x, y); }
    void clickAt(double x, double y) { clickWorld(doc_->window, x, y); }
};

TEST_F(LineDrawingTest, TwoClicksWithTheLineToolDrawALineThatTheViewShows) {
    choose(90, 100);
    clickAt(10, 10);
    EXPECT_EQ(tools().step, 1);
    dt::injectMouseMove(screenOf(40, 20));
    runSteps();
    clickAt(50, 30);

    ASSERT_EQ(currentDocument->lines.count, 1);
    EXPECT_EQ(tableRecord<LineItem>(currentDocument->lines, 0)->header.state, 1);
    expectLineBetween(0, 10, 10, 50, 30);
    EXPECT_TRUE(dt::beepLog().empty());
    EXPECT_EQ(doc_->changeState, kChangeModified);

    // The view's picture, read by the image library: dark pixels along the
    // line between its ends, paper on either side of its middle.
    const std::string path = ::testing::TempDir() + "/line_drawing.png";
    dt::UpdateWindow(doc_->window);
    ASSERT_TRUE(dt::saveWindowPng(doc_->window, path, true));
    const auto img = pil::decodeImage(path);
    ASSERT_FALSE(img.empty());
    auto dark = [&](dt::Point p) {
        if (p.y < 0 || p.y >= static_cast<int>(img.size()) || p.x < 0 || p.x >= static_cast<int>(img[0].size()))
            return false;
        const dt::Color c = img[p.y][p.x];
        return dt::redOf(c) + dt::greenOf(c) + dt::blueOf(c) < 3 * 128;
    };
    // A pixel of the line within one pixel of where the view maps the point.
    auto lineNear = [&](double x, double y) {
        const dt::Point p = worldToDevice(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dark({p.x + dx, p.y + dy})) return true;
        return false;
    };
    for (double t : {0.1, 0.3, 0.5, 0.7, 0.9})
        EXPECT_TRUE(lineNear(10 + 40 * t, 10 + 20 * t)) << "along the line at " << t;
    // Beside the middle of the line, a few pixels off it, is paper.
    const dt::Point mid = worldToDevice(30, 20);
    EXPECT_FALSE(dark({mid.x, mid.y - 6}));
    EXPECT_FALSE(dark({mid.x, mid.y + 6}));
}

TEST_F(LineDrawingTest, ChainedLinesEndOnTheirLastPointAgain) {
    choose(91, 100);
    clickAt(10, 10);
    clickAt(50, 10);
    clickAt(50, 40);
    clickAt(50, 40);
    ASSERT_EQ(currentDocument->lines.count, 2);
    const LineItem* second = tableRecord<LineItem>(currentDocument->lines, 1);
    EXPECT_DOUBLE_EQ(second->start.x, 50);
    EXPECT_DOUBLE_EQ(second->start.y, 10);
    EXPECT_DOUBLE_EQ(second->end.y, 40);
    EXPECT_EQ(tools().idle, 1);
}

// A second click on the start point finishes the line tool: no line.
TEST_F(LineDrawingTest, TheLineToolClickedTwiceOnItsStartInsertsNothing) {
    choose(90, 100);
    clickAt(20, 20);
    clickAt(20, 20);
    EXPECT_EQ(currentDocument->lines.count, 0);
    EXPECT_EQ(tools().idle, 1);
    EXPECT_TRUE(dt::beepLog().empty());
}

TEST_F(LineDrawingTest, APolylineClickedOnItsFirstNodeCloses) {
    choose(703, 703);
    clickAt(10, 10);
    clickAt(40, 10);
    clickAt(40, 30);
    clickAt(10, 30);
    clickAt(10, 10);
    ASSERT_EQ(currentDocument->vertexLists.count, 1);
    const VertexListItem* p = tableRecord<VertexListItem>(currentDocument->vertexLists, 0);
    ASSERT_EQ(p->vertexCount, 5);
    Point3D last;
    getCurveVertex(p, &last, 4);
    EXPECT_NEAR(last.x, 10, 1e-9);
    EXPECT_NEAR(last.y, 10, 1e-9);
}

// Enter takes the point the typed values made; the mouse cursor jumps there.
TEST_F(LineDrawingTest, EnterTakesTheTypedPointAndTheMouseJumpsToIt) {
    choose(90, 100);
    dt::injectMouseMove(screenOf(60, 40));
    runSteps();
    tools().cursorPoint = {30, 20};  // as the input bar leaves it after typing
    postEvent(kRouteEnter);
    EXPECT_EQ(tools().step, 1);
    EXPECT_DOUBLE_EQ(tools().referencePoint.x, 30);
    EXPECT_DOUBLE_EQ(tools().referencePoint.y, 20);
    dt::Point mouse{};
    dt::GetCursorPos(&mouse);
    const dt::Point expected = screenOf(30, 20);
    EXPECT_EQ(mouse.x, expected.x);
    EXPECT_EQ(mouse.y, expected.y);
}

// Typed through the keyboard only: the hot key X opens the x field, "10" is
// typed into it and Enter gives the tool its point at x = 10 in the
// document's unit (the edition's factory unit, feet), with y where the
// cursor stands.
TEST_F(LineDrawingTest, TypingTenIntoXAndEnterGivesThePointAtXTen) {
    choose(90, 100);
    dt::injectMouseMove(screenOf(30, 20));
    runSteps();
    dt::injectText("x");
    runSteps();
    EXPECT_EQ(tools().typingField, kBarFieldX);
    dt::injectText("10");
    runSteps();
    dt::injectKeyPress(dt::VK_RETURN);
    runSteps();
    EXPECT_EQ(tools().step, 1);
    EXPECT_NEAR(tools().referencePoint.x, 10 * 0.3048, 1e-9);
    EXPECT_NEAR(tools().referencePoint.y, 20, 1e-9);
    EXPECT_EQ(tools().typingField, kNoTypingField);
    EXPECT_EQ(currentDocument->lines.count, 0);
}

// Tab takes the typed x over and moves the typing to y: a polyline's first
// node then lies at the typed x and y, in feet.
TEST_F(LineDrawingTest, TabKeepsTheTypedXAndMovesTheTypingToY) {
    choose(703, 703);
    dt::injectMouseMove(screenOf(30, 20));
    runSteps();
    dt::injectText("x10");
    runSteps();
    dt::injectKeyPress(dt::VK_TAB);
    runSteps();
    EXPECT_EQ(tools().typingField, kBarFieldY);
    EXPECT_NEAR(tools().valueX, 10 * 0.3048, 1e-9);
    dt::injectText("5");
    runSteps();
    dt::injectKeyPress(dt::VK_RETURN);
    runSteps();
    EXPECT_EQ(tools().idle, 0);
    EXPECT_NEAR(tools().referencePoint.x, 10 * 0.3048, 1e-9);
    EXPECT_NEAR(tools().referencePoint.y, 5 * 0.3048, 1e-9);
    EXPECT_TRUE(dt::beepLog().empty());
}

// A click into the x field selects its whole text once the click is
// through, so that what is typed then replaces it.
TEST_F(LineDrawingTest, TypingAfterAClickIntoTheXFieldReplacesItsText) {
    choose(703, 703);
    dt::injectMouseMove(screenOf(30, 20));
    runSteps();
    ASSERT_NE(inputControl, nullptr);
    auto* x = static_cast<EditWControl*>(inputControl->findChild(kBarFieldX));
    ASSERT_NE(x, nullptr);
    dt::Rect r{};
    dt::GetWindowRect(x->editWindow, &r);
    dt::injectClick({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    runSteps();
    EXPECT_EQ(tools().typingField, kBarFieldX);
    dt::injectText("10");
    runSteps();
    char text[32] = {};
    x->getText(text, sizeof text);
    EXPECT_STREQ(text, "10");
    dt::injectKeyPress(dt::VK_RETURN);
    runSteps();
    EXPECT_EQ(tools().idle, 0);
    EXPECT_NEAR(tools().referencePoint.x, 10 * 0.3048, 1e-9);
    EXPECT_NEAR(tools().referencePoint.y, 20, 1e-9);
}

// Characters that no field takes beep (300 ms) and leave the tool as it was.
TEST_F(LineDrawingTest, CharactersNoFieldTakesBeep) {
    struct Case {
        const char* name;
        const char* text;
        int typingField;
    };
    const Case cases[] = {
        {"digits with no typing field", "12", kNoTypingField},
        {"a sign with no typing field", "-", kNoTypingField},
        {"a letter while x is typed into", "xq", kBarFieldX},
    };
    for (const Case& c : cases) {
        choose(703, 703);
        dt::clearBeepLog();
        dt::injectText(c.text);
        runSteps();
        std::size_t refused = 0;
        for (const dt::BeepRecord& b : dt::beepLog()) refused += b.duration == 300 ? 1 : 0;
        EXPECT_EQ(refused, c.typingField == kNoTypingField ? std::strlen(c.text) : 1u) << c.name;
        EXPECT_EQ(tools().typingField, c.typingField) << c.name;
        EXPECT_EQ(tools().idle, 1) << c.name;
        dt::injectKeyPress(dt::VK_ESCAPE);
        runSteps();
    }
}

// Shift held in the view (the loop's key rules, the tool input state's flag)
// locks the direction from the start point; its release frees it again.
TEST_F(LineDrawingTest, ShiftHeldKeepsTheLineOnItsDirection) {
    choose(90, 100);
    clickAt(10, 10);
    dt::injectMouseMove(screenOf(40, 40));
    runSteps();
    dt::injectKey(dt::VK_SHIFT, true);
    runSteps();
    EXPECT_EQ(tools().shiftDown, 1);
    EXPECT_EQ(tools().lockA, 1);
    EXPECT_NEAR(tools().valueA, 45.0, 1e-9);
    // (10, 60) projects onto the 45 degree line through (10, 10) at (35, 35).
    // The points stay clear of the input window at the lower right.
    dt::injectMouseMove(screenOf(10, 60));
    runSteps();
    EXPECT_NEAR(tools().cursorPoint.x, 35.0, 1e-9);
    EXPECT_NEAR(tools().cursorPoint.y, 35.0, 1e-9);
    dt::injectKey(dt::VK_SHIFT, false);
    runSteps();
    EXPECT_EQ(tools().shiftDown, 0);
    EXPECT_EQ(tools().lockA, 0);
    dt::injectMouseMove(screenOf(11, 60));
    runSteps();
    EXPECT_NEAR(tools().cursorPoint.x, 10.0, 1e-9);
    EXPECT_NEAR(tools().cursorPoint.y, 60.0, 1e-9);
}

// Esc (through the key rules of the loop) cancels a construction under way.
TEST_F(LineDrawingTest, EscCancelsTheRectangleUnderWay) {
    choose(702, 702);
    clickAt(10, 10);
    clickAt(40, 10);
    EXPECT_EQ(tools().step, 2);
    dt::injectKeyPress(dt::VK_ESCAPE);
    runSteps();
    EXPECT_EQ(tools().idle, 1);
    EXPECT_EQ(currentDocument->vertexLists.count, 0);
    EXPECT_EQ(currentDocument->lines.count, 0);
}

// The angle along the last side is offered while these constructions run,
// and their insertion draws the new item's box again: a house plot drawn as
// a rectangle, and a polyline finished on its last node (as a second click
// there finishes it).
// Once the item stands the view shows what a full redraw shows, with no
// marker left at the last reference point.
TEST_F(LineDrawingTest, AFinishedConstructionLeavesNoMarkerBehind) {
    struct Case {
        const char* what;
        int tool, group;
        std::vector<Point2D> clicks;
        bool finish;
        RecordTable DocumentRecord::*table;
    };
    const Case cases[] = {
        {"a house plot rectangle",
         8031,
         700,
         {{10, 10}, {50, 10}, {50, 40}},
         false,
         &DocumentRecord::housePlots},
        {"a polyline", 703, 703, {{10, 50}, {50, 50}, {50, 70}}, true, &DocumentRecord::vertexLists},
    };
    setGridFlags(true, false, false);
    for (const Case& c : cases) {
        redrawActiveView(1);
        choose(c.tool, c.group);
        for (const Point2D& p : c.clicks) {
            tools().rawPoint = p;
            routeEvent(kRouteMove, p);
            routeEvent(kRoutePoint, p);
        }
        if (c.finish) routeEvent(kRouteFinish, c.clicks.back());
        tools().rawPoint = {90, 60};
        routeEvent(kRouteMove, tools().rawPoint);
        EXPECT_EQ(tools().idle, 1) << c.what;
        EXPECT_EQ((currentDocument->*c.table).count, 1) << c.what;
        const std::vector<dt::Color> shown = clientPixels(doc_->window);
        redrawActiveView(1);
        const std::vector<dt::Color> redrawn = clientPixels(doc_->window);
        ASSERT_EQ(shown.size(), redrawn.size());
        int differing = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] != redrawn[i];
        EXPECT_EQ(differing, 0) << c.what;
    }
}

}  // namespace
