// Selecting and zooming in the running frame as a new user does it: lines
// drawn with the line tool, Edit > Select All by its key, clicks on empty
// paper, Esc, a save and a reopen; the zoom rectangle started from the View
// menu, by its key and from the property bar, the zoom-and-pan rectangles,
// and a polyline half entered while the view changes under it. Only
// injected mouse and key input reaches the program; the document, the view
// window, the prompts and the view's pixels are read back.
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/document_windows.h"
#include "app/file_commands.h"
#include "app/frame_fixture.h"
#include "database/blocks.h"
#include "database/item_insertion.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "desktop/beep.h"
#include "desktop/input.h"
#include "desktop/mdi.h"
#include "planview/view_navigation.h"
#include "app/windows_helpers.h"
#include "database/item_defaults.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_dispatcher.h"
#include "tools/view_change.h"
#include "tools/zoom_tools.h"
#include "ui/property_bar.h"

namespace {

namespace fs = std::filesystem;

// The client rectangle's lower and right strips hold the scroll bars.
constexpr int kScrollBars = 19;

struct WorldBox {
    double x0, y0, x1, y1;
    bool holds(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

class SelectionAndZoomTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        dt::clearBeepLog();
    }

    void choose(int tool, int group) {
        tools().currentTool = tool;
        tools().toolGroup = group;
        tools().step = kToolNotStarted;
        tools().idle = 1;
    }
    void clickAt(double x, double y) { clickWorld(activeDocument()->window, x, y); }
    void moveTo(double x, double y) {
        dt::injectMouseMove(screenOfWorld(activeDocument()->window, x, y));
        runSteps();
    }
    static void pressKeys(std::vector<dt::UINT> modifiers, dt::UINT key) {
        for (dt::UINT m : modifiers) dt::injectKey(m, true);
        dt::injectKeyPress(key);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) dt::injectKey(*it, false);
        runSteps();
    }
    static void selectAll() { pressKeys({dt::VK_CONTROL}, 'A'); }
    static void escape() { pressKeys({}, dt::VK_ESCAPE); }

    // The view's pixels as the screen shows them now.
    static std::vector<dt::Color> viewPixels() {
        dt::HWND w = activeDocument()->window;
        dt::UpdateWindow(w);
        return clientPixels(w);
    }

    int liveLines() const {
        int n = 0;
        for (int i = 0; i < currentDocument->lines.count; ++i)
            if (tableRecord<LineItem>(currentDocument->lines, i)->header.state > 0) ++n;
        return n;
    }
    static int refusals() {
        int n = 0;
        for (const dt::BeepRecord& b : dt::beepLog()) n += b.frequency == 700 ? 1 : 0;
        return n;
    }

    // The world rectangle the view shows, less its scroll bars.
    static WorldBox shownWorld() {
        dt::Rect r;
        dt::GetClientRect(activeDocument()->window, &r);
        const Point2D lo = deviceToWorld(r.left, r.bottom - kScrollBars);
        const Point2D hi = deviceToWorld(r.right - kScrollBars, r.top);
        return {lo.x, lo.y, hi.x, hi.y};
    }
    static int prompt() { return inputControl ? inputControl->line0Id() : 0; }

    // One click on a button of the property bar.
    void clickBarButton(int id) {
        PropertyBar* bar = doc_->record->propertyBar;
        const WControl* c = bar->findChild(id);
        ASSERT_NE(c, nullptr);
        const int x = (c->rect.left + c->rect.right) / 2, y = (c->rect.top + c->rect.bottom) / 2;
        dt::PostMessage(doc_->statusBar, dt::WM_LBUTTONDOWN, 1, dt::MAKELPARAM(x, y));
        dt::PostMessage(doc_->statusBar, dt::WM_LBUTTONUP, 0, dt::MAKELPARAM(x, y));
        runSteps();
    }

    void drawLine(double x0, double y0, double x1, double y1) {
        clickAt(x0, y0);
        clickAt(x1, y1);
    }
};

TEST_F(SelectionAndZoomTest, ANewUserSelectsAllAndGetsBackToDrawing) {
    EXPECT_EQ(tools().currentTool, 900);
    choose(90, 100);
    drawLine(10, 30, 50, 30);
    drawLine(10, 50, 50, 50);
    drawLine(10, 70, 50, 70);
    ASSERT_EQ(liveLines(), 3);

    // With the line tool current a click on empty paper drops the selection
    // and the next two clicks draw.
    selectAll();
    EXPECT_EQ(selectedItemCount(), 3);
    clickAt(30, 40);
    EXPECT_EQ(selectedItemCount(), 0);
    drawLine(60, 40, 70, 60);
    EXPECT_EQ(liveLines(), 4);
    EXPECT_EQ(refusals(), 0);

    // The same with the selection tool current.
    selectAll();
    choose(900, 900);
    clickAt(30, 40);
    EXPECT_EQ(selectedItemCount(), 0);
    EXPECT_EQ(refusals(), 0);

    // Esc drops the selection and leaves no highlight behind.
    const std::vector<dt::Color> before = viewPixels();
    selectAll();
    EXPECT_NE(viewPixels(), before);
    escape();
    EXPECT_EQ(selectedItemCount(), 0);
    EXPECT_EQ(viewPixels(), before);
    EXPECT_EQ(refusals(), 0);
}

TEST_F(SelectionAndZoomTest, ADocumentSavedWithASelectionReopensSelectedAndClearsByAClick) {
    choose(90, 100);
    drawLine(10, 30, 50, 30);
    drawLine(10, 50, 50, 50);
    drawLine(10, 70, 50, 70);
    selectAll();
    const fs::path dir = fs::path(::testing::TempDir()) / ("selection_reopen_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "selected.RXQ").string();
    dialogPath.set(path, kPathWhole);
    ASSERT_TRUE(saveDocumentToDialogPath(*doc_, 1, true));
    // Closed and opened again, alone in the frame.
    doc_->changeState = kChangeClean;
    CloseDocumentWindow();
    doc_ = nullptr;
    ASSERT_EQ(activeDocument(), nullptr);

    ASSERT_TRUE(OpenDocumentFile(path));
    ASSERT_NE(activeDocument(), nullptr);
    doc_ = activeDocument();
    EXPECT_EQ(selectedItemCount(), 3);
    const std::vector<dt::Color> reopened = viewPixels();
    // The highlights show: a deselected drawing of the same view differs.
    setAllSelected(false);
    const std::vector<dt::Color> plain = viewPixels();
    EXPECT_NE(reopened, plain);
    setAllSelected(true);
    EXPECT_EQ(viewPixels(), reopened);
    choose(90, 100);
    clickAt(30, 40);
    EXPECT_EQ(selectedItemCount(), 0);
    // The highlights went, and nothing of them is left: the view equals a
    // fresh drawing of itself.
    const std::vector<dt::Color> cleared = viewPixels();
    EXPECT_NE(cleared, reopened);
    dt::InvalidateRect(activeDocument()->window, nullptr, true);
    EXPECT_EQ(viewPixels(), cleared);
    drawLine(60, 40, 70, 60);
    EXPECT_EQ(liveLines(), 4);
    EXPECT_EQ(refusals(), 0);
    fs::remove_all(dir);
}

// Two identical rectangles over a large drawing: every highlight toggled
// twice, so the view is as it was.
TEST_F(SelectionAndZoomTest, TwoEqualSelectionRectanglesOverManyItemsLeaveNoTrace) {
    for (int i = 0; i < 100000; ++i) {
        LineItem l;
        initItemFromDefaults(Kind::Line, &l.header, false);
        const double x = 20 + (i % 400) * 0.2, y = 25 + (i / 400) * 0.2;
        l.start = {x, y, 0};
        l.end = {x + 0.1, y + 0.1, 0};
        insertItem(Kind::Line, &l.header);
    }
    dt::InvalidateRect(activeDocument()->window, nullptr, true);
    const std::vector<dt::Color> before = viewPixels();
    choose(900, 900);
    // Shift keeps what the first rectangle selected when the second opens.
    dt::injectKey(dt::VK_SHIFT, true);
    for (int round = 0; round < 2; ++round) {
        clickAt(10, 80);
        EXPECT_EQ(tools().step, 1);
        clickAt(60, 40);
        if (round == 0) {
            EXPECT_GT(selectedItemCount(), 30000);
        }
    }
    dt::injectKey(dt::VK_SHIFT, false);
    runSteps();
    EXPECT_EQ(selectedItemCount(), 0);
    EXPECT_EQ(viewPixels(), before);
}

// ---- zoom -----------------------------------------------------------------------

enum class ZoomStart { ViewMenu, Keys, BarButton };

TEST_F(SelectionAndZoomTest, TheZoomRectangleFromEveryStartZoomsIntoIt) {
    choose(90, 100);
    drawLine(0, 0, 100, 60);
    for (ZoomStart start : {ZoomStart::ViewMenu, ZoomStart::Keys, ZoomStart::BarButton}) {
        resetViewToExtents();
        const WorldBox old = shownWorld();
        switch (start) {
        case ZoomStart::ViewMenu:
            DispatchMenuCommand(0, 503);
            runSteps();
            break;
        case ZoomStart::Keys:
            pressKeys({dt::VK_CONTROL}, dt::VK_OEM_2);
            break;
        case ZoomStart::BarButton:
            clickBarButton(kBarZoomIn);
            break;
        }
        ASSERT_EQ(tools().currentTool, 700) << int(start);
        moveTo(30, 20);
        EXPECT_EQ(prompt(), 3010);
        clickAt(30, 20);
        EXPECT_EQ(prompt(), 3011);
        clickAt(50, 30);
        const WorldBox now = shownWorld();
        EXPECT_TRUE(now.holds(30, 20) && now.holds(50, 30)) << int(start);
        EXPECT_LT(now.width(), old.width() / 2) << int(start);
        // The rectangle fills the view in one direction (the view keeps its
        // aspect; one grid step of slack for the pixel rounding).
        EXPECT_TRUE(now.width() < 20 * 1.25 || now.height() < 10 * 1.25) << int(start);
        EXPECT_EQ(tools().currentTool, 90) << int(start);
        EXPECT_EQ(refusals(), 0);
    }
}

TEST_F(SelectionAndZoomTest, ZoomOutGrowsTheViewAndAFlatRectangleChangesNothing) {
    resetViewToExtents();
    const WorldBox old = shownWorld();
    DispatchMenuCommand(0, 504);
    runSteps();
    ASSERT_EQ(tools().currentTool, 700);
    clickAt(30, 20);
    clickAt(50, 30);
    const WorldBox out = shownWorld();
    EXPECT_GT(out.width(), old.width() * 1.5);
    EXPECT_TRUE(out.holds(old.x0, old.y0) && out.holds(old.x1, old.y1));
    EXPECT_EQ(tools().currentTool, 900);

    // A rectangle without height: the view stays and the tool ends.
    const WorldBox kept = shownWorld();
    DispatchMenuCommand(0, 503);
    runSteps();
    clickAt(30, 20);
    clickAt(50, 20);
    const WorldBox same = shownWorld();
    EXPECT_DOUBLE_EQ(same.x0, kept.x0);
    EXPECT_DOUBLE_EQ(same.y1, kept.y1);
    EXPECT_EQ(tools().currentTool, 900);
}

// Each document keeps its own zoom rectangle. Three tiled documents each
// take the first corner of one; in the first the second corner is pressed,
// and the mouse goes on with its button down across the other two views and
// is let go over the last. Then the other two take their second corners:
// every view zooms into the rectangle begun in it.
TEST_F(SelectionAndZoomTest, ZoomRectanglesLeftInSeveralDocumentsEachZoomIntoTheirOwn) {
    std::vector<OpenDocument*> docs{doc_, newDocument(), newDocument()};
    ASSERT_NE(docs[1], nullptr);
    ASSERT_NE(docs[2], nullptr);
    tileDocumentWindows();
    runSteps();
    const auto activate = [](OpenDocument* doc) {
        dt::SendMessage(mdiClientWindow, dt::WM_MDIACTIVATE, reinterpret_cast<dt::WPARAM>(doc->window), 0);
        runSteps();
        ASSERT_EQ(currentDocument, doc->record.get());
    };
    struct Zoom {
        WorldBox shown;
        Point2D a, b;
    };
    std::vector<Zoom> zooms;
    for (std::size_t i = 0; i < docs.size(); ++i) {
        activate(docs[i]);
        const WorldBox box = shownWorld();
        const double f = 0.1 + 0.2 * static_cast<double>(i);
        const Point2D a{box.x0 + f * box.width(), box.y0 + f * box.height()};
        const Point2D b{a.x + 0.3 * box.width(), a.y + 0.3 * box.height()};
        zooms.push_back({box, a, b});
        DispatchMenuCommand(0, 503);
        runSteps();
        ASSERT_EQ(currentDocument->toolState.currentTool, 700);
        clickAt(a.x, a.y);
        ASSERT_EQ(currentDocument->toolState.step, 1);
    }
    // The view's width spans the rectangle's and little more (the tiled
    // views are wide: the rectangle fills them across).
    const auto zoomedInto = [&](std::size_t i) {
        const Zoom& z = zooms[i];
        const WorldBox now = shownWorld();
        const double slack = 0.05 * z.shown.width();
        EXPECT_NEAR(now.x0, z.a.x, slack) << i;
        EXPECT_NEAR(now.x1, z.b.x, slack) << i;
        EXPECT_NE(currentDocument->toolState.currentTool, 700) << i;
    };
    const auto viewCentre = [](OpenDocument* doc) {
        dt::Rect r;
        dt::GetClientRect(doc->window, &r);
        dt::Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        dt::ClientToScreen(doc->window, &p);
        return p;
    };

    activate(docs[0]);
    dt::injectMouseMove(screenOfWorld(docs[0]->window, zooms[0].b.x, zooms[0].b.y));
    runSteps();
    dt::injectMouseButton(dt::MouseButton::left, true);
    runSteps();
    for (OpenDocument* across : {docs[1], docs[2]}) {
        dt::injectMouseMove(viewCentre(across));
        runSteps();
    }
    dt::injectMouseButton(dt::MouseButton::left, false);
    runSteps();
    ASSERT_EQ(currentDocument, docs[0]->record.get());
    zoomedInto(0);

    for (std::size_t i : {1u, 2u}) {
        activate(docs[i]);
        EXPECT_EQ(currentDocument->toolState.step, 1) << i;
        clickAt(zooms[i].b.x, zooms[i].b.y);
        zoomedInto(i);
    }
}

// Cancel (Esc or the right button) ends the zoom and the interrupted line
// shows its rubber band again.
TEST_F(SelectionAndZoomTest, CancellingTheZoomGivesTheInterruptedToolItsFeedbackBack) {
    for (bool rightButton : {false, true}) {
        choose(90, 100);
        clickAt(10, 10);
        moveTo(40, 30);
        ASSERT_EQ(blockMemberCount(&currentDocument->feedbackBlock), 1);
        pressKeys({dt::VK_CONTROL}, dt::VK_OEM_2);
        ASSERT_EQ(tools().currentTool, 700);
        clickAt(30, 20);
        if (rightButton) {
            dt::injectMouseButton(dt::MouseButton::right, true);
            dt::injectMouseButton(dt::MouseButton::right, false);
            runSteps();
        } else {
            escape();
        }
        EXPECT_EQ(tools().currentTool, 90) << rightButton;
        EXPECT_EQ(tools().step, 1) << rightButton;
        EXPECT_EQ(blockMemberCount(&currentDocument->feedbackBlock), 1) << rightButton;
        escape();
    }
}

// ---- zoom and pan ---------------------------------------------------------------

TEST_F(SelectionAndZoomTest, ZoomAndPanBringsTheSourceIntoTheTarget) {
    resetViewToExtents();
    struct Case {
        const char* name;
        Point2D a1, a2, b1, cursor, b2;  // b2: where the target's corner ends
    };
    const Case cases[] = {
        {"grown", {10, 10}, {30, 20}, {50, 40}, {90, 50}, {90, 60}},
        {"target left of B1", {10, 10}, {30, 20}, {50, 40}, {30, 50}, {70, 50}},
        {"flat source", {10, 10}, {30, 10}, {50, 40}, {90, 60}, {90, 40}},
    };
    for (const Case& c : cases) {
        resetViewToExtents();
        dt::Point devB1 = worldToDevice(c.b1.x, c.b1.y), devB2 = worldToDevice(c.b2.x, c.b2.y);
        DispatchMenuCommand(0, 508);
        runSteps();
        ASSERT_EQ(tools().currentTool, 704) << c.name;
        moveTo(c.a1.x, c.a1.y);
        EXPECT_EQ(prompt(), 3010) << c.name;
        clickAt(c.a1.x, c.a1.y);
        EXPECT_EQ(prompt(), 3011) << c.name;
        clickAt(c.a2.x, c.a2.y);
        EXPECT_EQ(prompt(), 3014) << c.name;
        EXPECT_EQ(currentViewCursorId(), 311) << c.name;
        clickAt(c.b1.x, c.b1.y);
        EXPECT_EQ(prompt(), 3015) << c.name;
        EXPECT_EQ(currentViewCursorId(), 314) << c.name;
        moveTo(c.cursor.x, c.cursor.y);
        EXPECT_EQ(blockMemberCount(&currentDocument->feedbackBlock), 3) << c.name;
        clickAt(c.cursor.x, c.cursor.y);
        const dt::Point a1 = worldToDevice(c.a1.x, c.a1.y), a2 = worldToDevice(c.a2.x, c.a2.y);
        EXPECT_NEAR(a1.x, devB1.x, 2) << c.name;
        EXPECT_NEAR(a1.y, devB1.y, 2) << c.name;
        EXPECT_NEAR(a2.x, devB2.x, 3) << c.name;
        EXPECT_NEAR(a2.y, devB2.y, 3) << c.name;
        EXPECT_EQ(tools().currentTool, 900) << c.name;
    }
}

// ---- the view-change bracket ----------------------------------------------------

TEST_F(SelectionAndZoomTest, APolylineHalfEnteredSurvivesZoomFitAndPreviousView) {
    // Nodes about the middle of the view, on the grid the clicks snap to.
    const WorldBox shown = shownWorld();
    const double cx = std::round((shown.x0 + shown.x1) / 20) * 10,
                 cy = std::round((shown.y0 + shown.y1) / 20) * 10;
    choose(703, 100);
    clickAt(cx - 10, cy - 10);
    clickAt(cx + 10, cy - 10);
    moveTo(cx + 10, cy + 10);
    const ToolInputState entered = tools();
    const int shownPrompt = prompt();
    auto bandShown = [&]() {
        const std::vector<dt::Color> px = viewPixels();
        dt::Rect r;
        dt::GetClientRect(activeDocument()->window, &r);
        for (double t : {0.3, 0.5, 0.7}) {
            const dt::Point p = worldToDevice(cx + 10, cy - 10 + 20 * t);
            bool dark = false;
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = p.x + dx;
                if (x < 0 || x >= r.right || p.y < 0 || p.y >= r.bottom) continue;
                const dt::Color c = px[static_cast<std::size_t>(p.y) * r.right + x];
                dark = dark || dt::redOf(c) + dt::greenOf(c) + dt::blueOf(c) < 3 * 128;
            }
            if (!dark) return false;
        }
        return true;
    };
    ASSERT_TRUE(bandShown());
    const std::vector<void (*)()> changes = {
        [] { zoomInCommand(true); },
        [] { DispatchMenuCommand(0, 507); },
        [] { previousView(); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        runSteps();
        EXPECT_EQ(tools().currentTool, 703) << i;
        EXPECT_EQ(tools().step, entered.step) << i;
        EXPECT_EQ(tools().idle, 0) << i;
        EXPECT_EQ(prompt(), shownPrompt) << i;
        EXPECT_EQ(blockMemberCount(&currentDocument->feedbackBlock), 1) << i;
        EXPECT_TRUE(bandShown()) << i;
    }
    clickAt(cx + 10, cy + 10);
    clickAt(cx + 10, cy + 10);  // a second click on the last node finishes
    ASSERT_EQ(currentDocument->vertexLists.count, 1);
    EXPECT_EQ(tableRecord<VertexListItem>(currentDocument->vertexLists, 0)->vertexCount, 3);
}

TEST_F(SelectionAndZoomTest, ThePanToolDuringAZoomKeepsTheFirstSavedState) {
    choose(90, 100);
    clickAt(10, 10);
    pressKeys({dt::VK_CONTROL}, dt::VK_OEM_2);
    ASSERT_EQ(tools().currentTool, 700);
    DispatchMenuCommand(0, 505);
    runSteps();
    EXPECT_EQ(tools().currentTool, 805);
    EXPECT_EQ(currentDocument->savedToolStates[0].currentTool, 90);
    EXPECT_EQ(currentDocument->savedToolStates[0].step, 1);
    endViewChange(0);
    EXPECT_EQ(tools().currentTool, 90);
    EXPECT_EQ(tools().step, 1);
}

TEST_F(SelectionAndZoomTest, EndingAViewChangeCentresTheScrollThumbs) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{600, 400}, Case{15, 12}}) {
        dt::MoveWindow(doc_->window, 0, 0, c.width, c.height, true);
        runSteps();
        beginViewChange(0);
        endViewChange(0);
        for (int bar : {1, 2}) {
            int low = -1, high = -1, pos = -1;
            getViewScrollRange(bar, &low, &high);
            getViewScrollPos(bar, &pos);
            EXPECT_EQ(low, 0) << c.width << " bar " << bar;
            EXPECT_GE(high, 0) << c.width << " bar " << bar;
            EXPECT_EQ(pos, high / 2) << c.width << " bar " << bar;
        }
    }
}

// An end without a beginning puts nothing back: the current tool keeps its
// state.
TEST_F(SelectionAndZoomTest, AnEndWithoutABeginningKeepsTheToolsState) {
    choose(90, 100);
    clickAt(10, 10);
    beginViewChange(0);
    endViewChange(0);
    ASSERT_EQ(tools().step, 1);
    endViewChange(0);
    EXPECT_EQ(tools().currentTool, 90);
    EXPECT_EQ(tools().step, 1);
    EXPECT_EQ(tools().idle, 0);
}

// In a 3D view the copy holds the plan view's tool state, set aside by the
// view switch: a view change there leaves it for the way back.
TEST_F(SelectionAndZoomTest, AViewChangeInA3DViewKeepsThePlanToolStateSetAside) {
    ToolInputState plan = tools();
    plan.currentTool = 703;
    plan.step = 2;
    currentDocument->savedToolStates[0] = plan;
    currentDocument->viewKind = 3;
    beginViewChange(0);
    endViewChange(0);
    EXPECT_EQ(currentDocument->savedToolStates[0].currentTool, 703);
    EXPECT_EQ(currentDocument->savedToolStates[0].step, 2);
    currentDocument->viewKind = kPlanView;
}

// Corners that are no numbers, a zoom refused at the deepest zoom and a
// source without width and height leave the view as it was and end the tool.
TEST_F(SelectionAndZoomTest, UnusableRectanglesLeaveTheViewAsItWas) {
    resetViewToExtents();
    ViewWindow& v = documentViews(currentDocument)->forMode(2);
    struct Case {
        const char* name;
        int command;
        double zoom;
        std::vector<Point2D> corners;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"corner not a number", 503, 1.0, {{30, 20}, {nan, 40}}},
        {"refused at the deepest zoom", 503, 900.0, {{30, 20}, {30.001, 20.001}}},
        {"empty source", 508, 1.0, {{30, 20}, {30, 20}, {50, 40}, {70, 60}}},
    };
    for (const Case& c : cases) {
        v.zoomX = v.zoomY = c.zoom;
        const ViewWindow before = v;
        DispatchMenuCommand(0, c.command);
        runSteps();
        for (const Point2D& p : c.corners) {
            tools().cursorPoint = p;
            dispatchTool(tools().currentTool, ToolEvent::Point);
        }
        EXPECT_EQ(v.zoomX, before.zoomX) << c.name;
        EXPECT_EQ(v.shiftX, before.shiftX) << c.name;
        EXPECT_EQ(v.scrollX, before.scrollX) << c.name;
        EXPECT_EQ(v.scrollY, before.scrollY) << c.name;
        EXPECT_EQ(tools().currentTool, 900) << c.name;
    }
}

// A zoom in that the limit refuses says so on the prompt line with the
// refusal beep, whether it came from the zoom tool's rectangle or from the
// immediate Zoom In; an accepted zoom says nothing of the limit.
TEST_F(SelectionAndZoomTest, ARefusedZoomSaysWhyAndBeeps) {
    resetViewToExtents();
    ViewWindow& v = documentViews(currentDocument)->forMode(2);
    constexpr int kZoomLimitText = 8164;

    v.zoomX = v.zoomY = 2.0;
    zoomInCommand(true);
    EXPECT_GT(v.zoomX, 3.9);
    EXPECT_NE(prompt(), kZoomLimitText);
    EXPECT_EQ(refusals(), 0);

    v.zoomX = v.zoomY = 600.0;
    const ViewWindow before = v;
    zoomInCommand(true);
    EXPECT_EQ(v.zoomX, before.zoomX);
    EXPECT_EQ(prompt(), kZoomLimitText);
    // The message fills both prompt lines, the limit on the second.
    const auto promptLine = [](int line) {
        char text[InputWControl::kPromptTextSize] = {};
        inputControl->promptText(line, text, sizeof text);
        return std::string(text);
    };
    EXPECT_NE(promptLine(1).find("1000"), std::string::npos) << promptLine(1);
    EXPECT_EQ(refusals(), 1);

    DispatchMenuCommand(0, 503);
    runSteps();
    for (const Point2D& p : {Point2D{30, 20}, Point2D{30.001, 20.001}}) {
        tools().cursorPoint = p;
        dispatchTool(tools().currentTool, ToolEvent::Point);
    }
    EXPECT_EQ(v.zoomX, before.zoomX);
    EXPECT_EQ(prompt(), kZoomLimitText);
    EXPECT_EQ(refusals(), 2);

    // Fit in Window changes the view: the message goes, the prompt it covered comes back.
    DispatchMenuCommand(0, 507);
    runSteps();
    EXPECT_NE(prompt(), kZoomLimitText);
    EXPECT_NE(prompt(), 0);
    EXPECT_EQ(promptLine(1).find("1000"), std::string::npos) << promptLine(1);
}

}  // namespace
