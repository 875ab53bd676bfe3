// The tool palette in the running frame under the headless backend: its
// window and families, clicks injected as messages that choose a tool and
// then draw with it, the drag bar, the double click, and the tool codes that
// a family and its sub-tool select.
#include "app/frame_fixture.h"
#include "app/palette_clicks.h"

#include "../desktop/dialog_helpers.h"

#include "app/tool_palette.h"
#include "app/tool_palette_handler.h"
#include "desktop/input.h"
#include "desktop/mdi.h"
#include "planview/drawing_grid.h"
#include "database/view_mapping.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "tools/line_tools.h"
#include "ui/controls/groups.h"

namespace {

class ToolPaletteTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        ASSERT_NE(paletteWindow, nullptr);
        ASSERT_NE(toolPalette, nullptr);
    }

    static dt::Point onPalette(int x, int y) { return palette_clicks::onPalette(x, y); }
    static dt::Point familyButton(int family) { return palette_clicks::familyButton(family); }
    static void clickFamily(int family) {
        dt::injectClick(familyButton(family));
        runSteps();
    }
    void clickView(double x, double y) { clickWorld(doc_->window, x, y); }
    // Every queued message of the palette window taken out.
    static void drainPaletteQueue() {
        dt::MSG m;
        while (dt::PeekMessage(&m, paletteWindow, 0, 0, dt::PM_REMOVE)) {
        }
    }
};

TEST_F(ToolPaletteTest, ThePaletteStandsLeftOfTheDocumentsInThePlanView) {
    EXPECT_TRUE(dt::IsWindowVisible(paletteWindow));
    EXPECT_EQ(dt::GetParent(paletteWindow), mdiClientWindow);
    dt::Rect palette{}, document{}, client{};
    dt::GetWindowRect(paletteWindow, &palette);
    dt::GetWindowRect(doc_->window, &document);
    dt::GetClientRect(paletteWindow, &client);
    EXPECT_EQ(client.right, 30);
    EXPECT_EQ(client.bottom, toolPalette->total + 11);
    EXPECT_LE(palette.right, document.left);
    dt::Point corner{0, 0};
    dt::ClientToScreen(mdiClientWindow, &corner);
    EXPECT_EQ(palette.left - corner.x, 3);
    EXPECT_EQ(palette.top - corner.y, 3);
    // The window holds every family from top to bottom.
    int lastTop = -1;
    for (int family : {1, 2, 4, 5, 8, 9, 10, 11, 13, 14, 6, 7, 3, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23}) {
        const WControl* c = toolPalette->findChild(family);
        ASSERT_NE(c, nullptr) << family;
        EXPECT_GT(c->rect.top, lastTop) << family;
        EXPECT_LT(c->rect.bottom, client.bottom) << family;
        lastTop = c->rect.top;
    }
    showToolPaletteForView(false);
    EXPECT_FALSE(dt::IsWindowVisible(paletteWindow));
    showToolPaletteForView(true);
    EXPECT_TRUE(dt::IsWindowVisible(paletteWindow));
}

// The line button of the palette, then two clicks in the view: the document
// holds that line.
TEST_F(ToolPaletteTest, TheLineButtonThenTwoClicksInTheViewDrawTheLine) {
    clickFamily(15);
    EXPECT_EQ(toolPalette->currentId, 15);
    EXPECT_EQ(tools().currentTool, 90);
    EXPECT_EQ(tools().toolGroup, 100);
    // Started afresh; the move routed at the end of the choice showed its
    // first prompt.
    EXPECT_EQ(tools().step, 0);
    EXPECT_EQ(tools().idle, 1);
    clickView(10, 10);
    clickView(50, 30);
    ASSERT_EQ(currentDocument->lines.count, 1);
    expectLineBetween(0, 10, 10, 50, 30);
}

TEST_F(ToolPaletteTest, GroupsHoldTheMembersWithConsecutivePictures) {
    struct Case {
        int family;
        std::vector<int> pictures;
    };
    const Case cases[] = {
        {23, {6431, 6432, 6433, 6435, 6436, 6437}},
        {5, {6051, 6052, 6053, 6054, 6055, 6056}},
        {15, {6271, 6272, 6273, 6274, 6275}},
        {14, {6171, 6172}},
    };
    for (const Case& c : cases) {
        ChildEntry entry;
        auto* group = dynamic_cast<ToolGroupWControl*>(toolPalette->findChild(c.family, &entry));
        ASSERT_NE(group, nullptr) << c.family;
        EXPECT_EQ(entry.kind, kKindGroup);
        std::vector<int> pictures;
        for (MemberWControl* m : group->group.members)
            pictures.push_back(static_cast<StateButtonWControl*>(m)->states.at(0).normalId);
        EXPECT_EQ(pictures, c.pictures) << c.family;
    }
    ChildEntry single;
    ASSERT_NE(toolPalette->findChild(19, &single), nullptr);
    EXPECT_EQ(single.kind, kKindStateButton);
}

TEST_F(ToolPaletteTest, APressOnTheDragBarMovesThePaletteAndChoosesNothing) {
    // A new document starts with the first family; another one is chosen so
    // that a choice made by the drag would show.
    EXPECT_EQ(toolPalette->currentId, 1);
    clickFamily(2);
    const int family = toolPalette->currentId;
    const int tool = tools().currentTool;
    ASSERT_EQ(family, 2);
    dt::Rect before{};
    dt::GetWindowRect(paletteWindow, &before);
    const dt::Point start = onPalette(15, 5);
    dt::injectMouseMove(start);
    dt::injectMouseButton(dt::MouseButton::left, true);
    dt::injectMouseMove({start.x + 40, start.y + 30});
    dt::injectMouseButton(dt::MouseButton::left, false);
    runSteps();
    dt::Rect after{};
    dt::GetWindowRect(paletteWindow, &after);
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 30);
    EXPECT_FALSE(paletteMoving);
    EXPECT_EQ(toolPalette->currentId, family);
    EXPECT_EQ(tools().currentTool, tool);
    // The first row of the buttons is still a click on its family.
    dt::injectClick(onPalette(15, 10 + 5));
    runSteps();
    EXPECT_EQ(toolPalette->currentId, 1);
    EXPECT_EQ(tools().currentTool, 900);
}

// A document window that must paint while the palette moves paints once
// when the move is over.
TEST_F(ToolPaletteTest, ADocumentPaintsAfterThePaletteMoved) {
    runSteps();
    dt::SendMessage(paletteWindow, dt::WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_TRUE(paletteMoving);
    // The view is drawn over with black; a deferred paint leaves it so.
    dt::HDC dc = dt::GetDC(doc_->window);
    const dt::Rect all{0, 0, 200, 200};
    dt::FillRect(dc, &all, static_cast<dt::HBRUSH>(dt::GetStockObject(dt::BLACK_BRUSH)));
    for (int i = 0; i < 2; ++i) dt::SendMessage(doc_->window, dt::WM_PAINT, 0, 0);
    EXPECT_EQ(dt::GetPixel(dc, 100, 100), dt::rgb(0, 0, 0));
    dt::SendMessage(paletteWindow, dt::WM_EXITSIZEMOVE, 0, 0);
    EXPECT_FALSE(paletteMoving);
    int paints = 0;
    dt::MSG m;
    while (dt::PeekMessage(&m, doc_->window, dt::WM_PAINT, dt::WM_PAINT, dt::PM_REMOVE)) {
        ++paints;
        dt::DispatchMessage(&m);
    }
    EXPECT_EQ(paints, 1);
    dt::ReleaseDC(doc_->window, dc);
}

// A second press queued within a pixel of the first is a double click and is
// taken; one farther away stays queued as a click of its own.
TEST_F(ToolPaletteTest, ASecondPressWithinAPixelIsADoubleClick) {
    struct Case {
        int dx, dy;
        bool doubleClick;
    };
    for (const Case c :
         {Case{0, 0, true}, Case{1, -1, true}, Case{-1, 1, true}, Case{2, 0, false}, Case{0, -2, false}}) {
        drainPaletteQueue();
        dt::injectClick(onPalette(15 + c.dx, 100 + c.dy));
        EXPECT_EQ(detectDoubleClick(paletteWindow, 15, 100), c.doubleClick) << c.dx << ", " << c.dy;
        dt::MSG m;
        EXPECT_EQ(dt::PeekMessage(&m, paletteWindow, dt::WM_LBUTTONDOWN, dt::WM_LBUTTONDOWN, dt::PM_NOREMOVE),
                  !c.doubleClick);
    }
    drainPaletteQueue();
    EXPECT_FALSE(detectDoubleClick(paletteWindow, 15, 100));  // nothing queued: the wait runs out
}

// Two clicks on the line family in quick succession choose its current
// member without the pop-up strip: the line tool, then the settings.
TEST_F(ToolPaletteTest, ADoubleClickOnAFamilyChoosesItsCurrentTool) {
    ASSERT_TRUE(toolPalette->selectChild(15, 3, false));
    const dt::Point p = familyButton(15);
    // The double click also opens the family's settings (the line settings),
    // closed here with Esc.
    std::string title;
    dialog_test::ModalScript script({[&] {
        char text[64] = {};
        dt::GetDlgItemText(dt::GetActiveWindow(), 103, text, sizeof text);
        title = text;
        dt::injectKeyPress(dt::VK_ESCAPE);
    }});
    dt::injectClick(p);
    dt::injectClick(p);
    runSteps();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(title, "Line Settings");
    EXPECT_EQ(toolPalette->currentId, 15);
    EXPECT_EQ(toolPalette->childValue(15), 3);
    EXPECT_EQ(tools().currentTool, 103);
    EXPECT_EQ(tools().toolGroup, 100);
}

TEST_F(ToolPaletteTest, AFamilyAndItsSubToolGiveTheToolCodes) {
    struct Case {
        int family, sub;
        bool known;
        int tool, previous;
    };
    const Case cases[] = {
        {15, 1, true, 90, 100},   {2, 2, true, 8023, 700}, {23, 6, true, 1004, 1000}, {5, 6, true, 1202, 1500},
        {10, 2, true, 811, 1200}, {8, 3, true, 8123, 100}, {1, 1, true, 900, 900},    {14, 1, true, 8037, -1},
        {15, 6, false, 0, 0},     {18, 0, false, 0, 0},    {24, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        FamilyTool t;
        ASSERT_EQ(toolOfFamily(c.family, c.sub, &t), c.known) << c.family << "/" << c.sub;
        if (!c.known) continue;
        EXPECT_EQ(t.currentTool, c.tool) << c.family << "/" << c.sub;
        EXPECT_EQ(t.previousTool, c.previous) << c.family << "/" << c.sub;
    }
}

// The plateau and house-plot tools offer their level in the z field, and
// their cancel leaves that field typed into. A tool chosen after them that
// takes no height must still follow the mouse: its first click lands where
// it was made, not where the cursor stood when the palette was clicked.
TEST_F(ToolPaletteTest, ALineAfterAToolThatOfferedItsLevelStartsAtTheClick) {
    for (const int levelFamily : {8, 9}) {
        clickFamily(levelFamily);
        ASSERT_EQ(tools().typingField, kTypingFieldZ) << levelFamily;
        moveInView(70, 60);
        clickFamily(15);
        EXPECT_EQ(tools().typingField, kNoTypingField) << levelFamily;
        const int before = currentDocument->lines.count;
        clickView(10, 10);
        clickView(50, 30);
        ASSERT_EQ(currentDocument->lines.count, before + 1) << levelFamily;
        expectLineBetween(before, 10, 10, 50, 30);
    }
}

// Clicking the road family again while a road is being drawn leaves the
// construction alone; another family cancels it and starts its own tool.
TEST_F(ToolPaletteTest, ReclickingTheRoadFamilyKeepsTheRoadUnderWay) {
    ASSERT_TRUE(toolPalette->selectChild(10, 2, true));
    EXPECT_EQ(tools().currentTool, 811);
    EXPECT_EQ(tools().toolGroup, 1200);
    EXPECT_EQ(tools().idle, 1);
    // Points of the road are taken.
    tools().step = 2;
    tools().idle = 0;
    clickFamily(10);
    EXPECT_EQ(toolPalette->currentId, 10);
    EXPECT_EQ(tools().currentTool, 811);
    EXPECT_EQ(tools().step, 2);

    // A line under way is cancelled by a click on its own family.
    clickFamily(15);
    EXPECT_EQ(tools().currentTool, 90);
    EXPECT_EQ(tools().step, 0);
    clickView(10, 10);
    EXPECT_EQ(tools().step, 1);
    EXPECT_EQ(tools().idle, 0);
    clickFamily(15);
    EXPECT_EQ(tools().step, 0);
    EXPECT_EQ(tools().idle, 1);
    EXPECT_EQ(currentDocument->lines.count, 0);
}

// A construction cancelled by choosing a tool keeps its last point in the
// input point history, one place down; the next tool's points go on top.
TEST_F(ToolPaletteTest, ACancelledConstructionShiftsTheInputPointHistory) {
    clickFamily(15);
    clickView(10, 10);
    ASSERT_EQ(tools().step, 1);
    const int countBefore = tools().historyCount;
    ASSERT_GE(countBefore, 1);
    EXPECT_DOUBLE_EQ(tools().inputPointHistory[0].x, 10);
    EXPECT_DOUBLE_EQ(tools().inputPointHistory[0].y, 10);

    clickFamily(15);  // cancels the line under way
    EXPECT_EQ(tools().historyCount, std::min(countBefore + 1, kInputPointHistorySize));
    EXPECT_DOUBLE_EQ(tools().inputPointHistory[1].x, 10);
    EXPECT_DOUBLE_EQ(tools().inputPointHistory[1].y, 10);

    clickView(30, 20);
    EXPECT_DOUBLE_EQ(tools().inputPointHistory[0].x, 30);
    EXPECT_DOUBLE_EQ(tools().inputPointHistory[0].y, 20);
    EXPECT_DOUBLE_EQ(tools().inputPointHistory[1].x, 10);
    EXPECT_DOUBLE_EQ(tools().inputPointHistory[1].y, 10);
}

// Each document keeps its own tool: a line begun in one window is still
// under way, at its step and with its history, after another window was
// active and used with another tool.
TEST_F(ToolPaletteTest, SwitchingWindowsBringsBackEachDocumentsTool) {
    OpenDocument* first = doc_;
    clickFamily(15);
    clickView(10, 10);
    ASSERT_EQ(tools().currentTool, 90);
    ASSERT_EQ(tools().step, 1);
    const ToolInputState before = tools();

    OpenDocument* second = newDocument();
    ASSERT_NE(second, first);
    ASSERT_EQ(currentDocument, second->record.get());
    DocumentToolFields fields;
    clickFamily(21);
    ASSERT_TRUE(currentDocumentToolFields(&fields));
    const int secondTool = fields.currentTool;
    EXPECT_EQ(secondTool, 300);

    dt::SendMessage(mdiClientWindow, dt::WM_MDIACTIVATE, reinterpret_cast<dt::WPARAM>(first->window), 0);
    runSteps();
    ASSERT_EQ(currentDocument, first->record.get());
    ASSERT_TRUE(currentDocumentToolFields(&fields));
    EXPECT_EQ(fields.currentTool, 90);
    EXPECT_EQ(fields.previousTool, 100);
    EXPECT_EQ(fields.toolStep, 1);
    EXPECT_EQ(fields.idleFlag, 0);
    EXPECT_DOUBLE_EQ(tools().referencePoint.x, before.referencePoint.x);
    EXPECT_DOUBLE_EQ(tools().referencePoint.y, before.referencePoint.y);
    EXPECT_EQ(tools().historyCount, before.historyCount);
    // The line goes on where it was left.
    clickView(50, 30);
    ASSERT_EQ(currentDocument->lines.count, 1);
    expectLineBetween(0, 10, 10, 50, 30);

    dt::SendMessage(mdiClientWindow, dt::WM_MDIACTIVATE, reinterpret_cast<dt::WPARAM>(second->window), 0);
    runSteps();
    ASSERT_TRUE(currentDocumentToolFields(&fields));
    EXPECT_EQ(fields.currentTool, secondTool);
    EXPECT_EQ(second->record->lines.count, 0);
}

// A document left while a field of the input bar was typed into comes back
// with its tool and the keys in its window, no field typed into (while one
// is, the main loop drops the menus' Alt keys), and the prompt it showed.
TEST_F(ToolPaletteTest, ADocumentComingBackHasTheKeysAndItsOwnPrompt) {
    OpenDocument* first = doc_;
    clickFamily(15);
    char linePrompt[InputWControl::kPromptTextSize];
    inputControl->promptText(0, linePrompt, sizeof linePrompt);
    ASSERT_NE(linePrompt[0], 0);
    const int linePromptId = inputControl->line0Id();
    dt::injectKeyPress('X');  // the x field's hot key
    runSteps();
    ASSERT_EQ(tools().typingField, kBarFieldX);

    OpenDocument* second = newDocument();
    ASSERT_NE(second, first);
    char text[InputWControl::kPromptTextSize];
    inputControl->promptText(0, text, sizeof text);
    ASSERT_STRNE(text, linePrompt);

    dt::SendMessage(mdiClientWindow, dt::WM_MDIACTIVATE, reinterpret_cast<dt::WPARAM>(first->window), 0);
    runSteps();
    ASSERT_EQ(currentDocument, first->record.get());
    EXPECT_EQ(dt::GetFocus(), first->window);
    EXPECT_EQ(tools().typingField, kNoTypingField);
    EXPECT_EQ(tools().currentTool, 90);
    inputControl->promptText(0, text, sizeof text);
    EXPECT_STREQ(text, linePrompt);
    EXPECT_EQ(inputControl->line0Id(), linePromptId);

    // The second document comes back with its own prompt in turn.
    char selectionPrompt[InputWControl::kPromptTextSize];
    dt::SendMessage(mdiClientWindow, dt::WM_MDIACTIVATE, reinterpret_cast<dt::WPARAM>(second->window), 0);
    runSteps();
    inputControl->promptText(0, selectionPrompt, sizeof selectionPrompt);
    EXPECT_STRNE(selectionPrompt, linePrompt);
    EXPECT_EQ(dt::GetFocus(), second->window);
}

}  // namespace
