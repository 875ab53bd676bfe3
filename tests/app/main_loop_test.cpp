// The main loop's key rules, the pending events and the frame's document
// commands, driven through injected input under the headless backend.
#include "app/frame_fixture.h"
#include "desktop/mdi.h"

#include <vector>

#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "desktop/gdi.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"

namespace {

TEST_F(FrameTest, FrameHasItsTitleMenuAndRestoredSize) {
    char title[64];
    dt::GetWindowText(frameWindow, title, sizeof title);
    EXPECT_STREQ(title, "Lumbrix");
    EXPECT_EQ(dt::GetMenu(frameWindow), mainMenu);
    EXPECT_EQ(dt::GetMenuItemCount(mainMenu), 6);
    FrameMetrics m{1000, 700};
    dt::Size s = frameRestoredSize(m, 20);
    EXPECT_EQ(s.cx, 850);
    EXPECT_EQ(s.cy, 603);  // 0.85 * (700 - 20 + 30) = 603.5
}

TEST_F(FrameTest, NewDocumentIsCleanUntitledAndHasNothingToUndo) {
    EXPECT_EQ(dt::GetMenuState(mainMenu, 206, dt::MF_BYCOMMAND) & dt::MF_GRAYED, dt::MF_GRAYED);
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->title, "untitled1");
    EXPECT_EQ(doc->changeState, kChangeClean);
    EXPECT_EQ(openDocumentCount, 1);
    EXPECT_EQ(dt::GetMenuState(mainMenu, 206, dt::MF_BYCOMMAND) & dt::MF_GRAYED, 0u);
    ASSERT_EQ(currentDocument, doc->record.get());
    // The set-up's operation, then the one New begins.
    EXPECT_EQ(currentDocument->currentSerial, 2);
    EXPECT_EQ(currentDocument->points.count, 1);  // the origin marker
    EXPECT_EQ(currentDocument->buildAttemptStamp.current, 0);
    EXPECT_EQ(currentDocument->completedBuildStamp.current, 0);
    undoRedoLastOperation();
    EXPECT_EQ(currentDocument->points.count, 1);
}

TEST_F(FrameTest, TabCyclesTheInputFieldsWhileTyping) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    doc->record->toolState.typingField = kFieldX;
    for (int i = 0; i < 5; ++i) dt::injectKeyPress(dt::VK_TAB);
    runSteps();
    std::vector<Call> expected{{'f', 119, 0}, {'f', 121, 0}, {'f', 122, 0}, {'f', 120, 0}, {'f', 118, 0}};
    EXPECT_EQ(only('f'), expected);
    EXPECT_EQ(doc->record->toolState.typingField, kFieldX);
}

TEST_F(FrameTest, HeldShiftRoutesOnePressAndOneRelease) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 3; ++i) dt::injectKey(dt::VK_SHIFT, true);
    runSteps();
    EXPECT_EQ(doc->record->toolState.shiftDown, 1);
    dt::injectKey(dt::VK_SHIFT, false);
    runSteps();
    std::vector<Call> expected{{'r', 10, 0}, {'r', 11, 0}};
    EXPECT_EQ(only('r'), expected);
    EXPECT_EQ(doc->record->toolState.shiftDown, 0);
}

// The key rules turn the press into a pending key; a release that the rules
// pass on reaches the document window, which reports it negated.
TEST_F(FrameTest, KeysBecomePendingKeysWithTheirModifiers) {
    struct Case {
        const char* name;
        int typingField;
        std::vector<std::pair<dt::UINT, bool>> keys;
        std::vector<Call> expected;
    };
    const int right = static_cast<int>(dt::VK_RIGHT);
    const int keypad7 = static_cast<int>(dt::VK_NUMPAD0) + 7;
    const std::vector<Case> cases{
        {"ctrl+right while typing",
         kFieldX,
         {{dt::VK_CONTROL, true}, {dt::VK_RIGHT, true}, {dt::VK_RIGHT, false}, {dt::VK_CONTROL, false}},
         {{'k', 29, 2}, {'k', -right, kModCtrl}}},
        {"keypad 7",
         kNoTypingField,
         {{dt::VK_NUMPAD0 + 7, true}, {dt::VK_NUMPAD0 + 7, false}},
         {{'k', 55, 0}, {'k', -keypad7, 0}}},
        {"alt+x",
         kNoTypingField,
         {{dt::VK_MENU, true}, {'X', true}, {'X', false}, {dt::VK_MENU, false}},
         {{'k', 'X', 4}}},
        {"delete",
         kNoTypingField,
         {{dt::VK_DELETE, true}, {dt::VK_DELETE, false}},
         {{'k', 46, 0}, {'k', -46, 0}}},
        {"shift+q while typing",
         kFieldX,
         {{dt::VK_SHIFT, true}, {'Q', true}, {'Q', false}, {dt::VK_SHIFT, false}},
         {{'k', static_cast<int>(dt::VK_SHIFT), kModShift},
          {'k', 'Q', 0},
          {'k', -'Q', kModShift},
          {'k', -static_cast<int>(dt::VK_SHIFT), 0}}},
    };
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    for (const Case& c : cases) {
        calls.clear();
        doc->record->toolState.typingField = c.typingField;
        for (auto [vk, down] : c.keys) dt::injectKey(vk, down);
        runSteps();
        EXPECT_EQ(only('k'), c.expected) << c.name;
    }
}

TEST_F(FrameTest, QuitAsksForEveryModifiedDocumentAndCancelKeepsRunning) {
    newDocument()->changeState = kChangeModified;
    newDocument()->changeState = kChangeModified;
    ASSERT_EQ(openDocumentCount, 2);
    answers = {kAnswerNo, kAnswerCancel};
    dt::PostMessage(frameWindow, dt::WM_CLOSE, 0, 0);
    runSteps();
    EXPECT_EQ(only('q').size(), 2u);
    EXPECT_TRUE(appRunning);
    EXPECT_TRUE(dt::IsWindow(frameWindow));
    EXPECT_EQ(openDocumentCount, 1);
    EXPECT_EQ(dt::GetMenuState(mainMenu, 206, dt::MF_BYCOMMAND) & dt::MF_GRAYED, 0u);
}

TEST_F(FrameTest, ClosingTheLastDocumentGreysTheDocumentCommands) {
    newDocument();
    EXPECT_EQ(dt::GetMenuState(mainMenu, 301, dt::MF_BYCOMMAND) & dt::MF_GRAYED, 0u);
    DispatchMenuCommand(200, 4);
    runSteps();
    EXPECT_EQ(openDocumentCount, 0);
    EXPECT_EQ(activeDocumentWindow, nullptr);
    EXPECT_EQ(dt::GetMenuState(mainMenu, 301, dt::MF_BYCOMMAND) & dt::MF_GRAYED, dt::MF_GRAYED);
    EXPECT_EQ(dt::GetMenuState(mainMenu, 201, dt::MF_BYCOMMAND) & dt::MF_GRAYED, 0u);
}

TEST_F(FrameTest, FirstPressInTheViewIsTrackedAsAMoveFirst) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    dt::SendMessage(doc->window, dt::WM_LBUTTONDOWN, 1, (20 << 16) | 40);
    std::vector<Call> expected{{'t', kCursorMoved, 40}};
    EXPECT_EQ(only('t'), expected);
    EXPECT_EQ(pendingEvent.kind, kPendingViewPress);
}

}  // namespace

// A saved document opens in a window of its own, named after its file; a
// file that cannot be read leaves no window behind and tells the user.
TEST_F(FrameTest, OpeningADocumentFileTakesItsNameOrReportsTheFailure) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    const std::string path = ::testing::TempDir() + "/site plan.rxq";
    ASSERT_EQ(saveDocumentFile(path.c_str(), false), DocumentSaveResult::Saved);
    doc->changeState = kChangeClean;
    CloseDocumentWindow();
    ASSERT_EQ(openDocumentCount, 0);

    ASSERT_TRUE(OpenDocumentFile(path));
    OpenDocument* opened = activeDocument();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->title, "site plan");
    EXPECT_EQ(opened->path.compose(kPathWhole), path);
    EXPECT_EQ(opened->untitled, 0);
    EXPECT_EQ(opened->changeState, kChangeClean);
    EXPECT_EQ(openDocumentCount, 1);

    dt::clearMessageBoxLog();
    EXPECT_FALSE(OpenDocumentFile(::testing::TempDir() + "/no such file.rxq"));
    EXPECT_EQ(openDocumentCount, 1);
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    char expected[256];
    loadEditionString(8024, expected, sizeof expected);
    EXPECT_EQ(dt::messageBoxLog().front().text, expected);
}

namespace {

// The client pixels of a window, every second one.
std::vector<dt::Color> windowPixels(dt::HWND window) { return clientPixels(window, 2); }

// A line between two device points of the current plan view.
LineItem lineInView() {
    LineItem line;
    line.header.kind = Kind::Line;
    const Point2D a = deviceToWorld(50, 60), b = deviceToWorld(300, 200);
    line.start = {a.x, a.y, 0};
    line.end = {b.x, b.y, 0};
    return line;
}

}  // namespace

TEST_F(FrameTest, InsertingSelectingAndErasingAnItemShowInItsDocumentsView) {
    ASSERT_TRUE(loadPaletteTable());
    // The first display of a new document lays the tile grid over the shown
    // extent, so that what is inserted in view is drawn.
    OpenDocument* first = newDocument();
    ASSERT_NE(first, nullptr);
    OpenDocument* second = newDocument();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->window, first->window);
    EXPECT_EQ(currentDrawWindow(), second->window) << "the new document's view is drawn on";
    fillViewBackground();
    const std::vector<dt::Color> paper = windowPixels(second->window);

    LineItem line = lineInView();
    const long index = insertItem(&line.header);
    ASSERT_GE(index, 0);
    const std::vector<dt::Color> drawn = windowPixels(second->window);
    EXPECT_NE(drawn, paper) << "inserting draws the item";
    drawItemHighlight(Kind::Line, static_cast<int>(index));
    EXPECT_NE(windowPixels(second->window), drawn) << "selecting marks the item";
    drawItemHighlight(Kind::Line, static_cast<int>(index));
    EXPECT_EQ(windowPixels(second->window), drawn);
    deleteItem(Kind::Line, static_cast<int>(index), true);
    EXPECT_EQ(windowPixels(second->window), paper) << "deleting erases the item";

    // Back in the first document, its view is drawn on again once the cursor
    // moves over it.
    dt::SendMessage(mdiClientWindow, dt::WM_MDIACTIVATE, reinterpret_cast<dt::WPARAM>(first->window), 0);
    runSteps();
    dt::SendMessage(first->window, dt::WM_MOUSEMOVE, 0, dt::MAKELPARAM(40, 30));
    EXPECT_EQ(currentDrawWindow(), first->window);
    fillViewBackground();
    const std::vector<dt::Color> firstPaper = windowPixels(first->window);
    LineItem other = lineInView();
    ASSERT_GE(insertItem(&other.header), 0);
    EXPECT_NE(windowPixels(first->window), firstPaper);
}

namespace {

// A double click on the maximised document's icon at the left end of the
// menu bar runs the whole Quit sequence; elsewhere, or with the document not
// maximised, it does nothing.
TEST_F(FrameTest, DoubleClickOnTheMaximisedDocumentIconQuits) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    doc->changeState = kChangeModified;
    answers = {kAnswerCancel, kAnswerNo};
    auto doubleClickAt = [](int x, int y) {
        dt::Point p{x, y};
        dt::ClientToScreen(frameWindow, &p);
        dt::SendMessage(frameWindow, dt::WM_NCLBUTTONDBLCLK, 0, dt::MAKELPARAM(p.x, p.y));
    };
    doubleClickAt(5, -5);  // not maximised yet
    EXPECT_TRUE(only('q').empty());
    dt::SendMessage(mdiClientWindow, dt::WM_MDIMAXIMIZE, reinterpret_cast<dt::WPARAM>(doc->window), 0);
    runSteps();
    doubleClickAt(60, -5);  // on the menus, right of the icon
    EXPECT_TRUE(only('q').empty());
    doubleClickAt(5, -5);  // Cancel keeps the program running
    EXPECT_EQ(only('q').size(), 1u);
    EXPECT_TRUE(appRunning);
    doubleClickAt(5, -5);  // No closes the document and ends the loop
    EXPECT_EQ(only('q').size(), 2u);
    EXPECT_FALSE(appRunning);
    EXPECT_EQ(openDocumentCount, 0);
}

}  // namespace
