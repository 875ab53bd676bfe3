/*
 * Checks message boxes in two ways: as plain calls answered by scripted answers or a handler, and
 * as a window on the headless backend driven by injected keys and clicks. The first fixture
 * empties the answers, log and handler around its tests, because these outlive a single call. The
 * second starts a desktop per test and hands a list of steps to a modal script before the blocking
 * call that shows the box. Those steps look at the box while it is up and end with input that
 * picks a button, which lets the call return its answer.
 */
#include "desktop/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using namespace desktop;

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearMessageBoxAnswers();
        clearMessageBoxLog();
        // An empty function removes the handler of an earlier test, whose lambda may refer to
        // local variables that are gone by now.
        setMessageBoxHandler({});
    }
    // Cleaning up again afterwards keeps leftover answers and handlers away from tests outside
    // this fixture, which share the same state.
    void TearDown() override { SetUp(); }
};

TEST_F(MessageBoxTest, ButtonSetsOfTheStyles) {
    struct Case {
        UINT style;
        std::vector<int> buttons;
    };
    // Icon and topmost bits are mixed into some styles to show that they do not change the button
    // set. The order of the identifiers matters too: it is the order of the buttons, and the first
    // one is the default answer.
    const Case cases[] = {
        {MB_OK, {IDOK}},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, {IDOK, IDCANCEL}},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, {IDYES, IDNO, IDCANCEL}},
        {MB_YESNO | MB_ICONQUESTION | MB_TOPMOST, {IDYES, IDNO}},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
        {0x7, {IDOK}},  // an unknown set shows OK alone
    };
    for (const Case& c : cases) EXPECT_EQ(messageBoxButtons(c.style), c.buttons) << c.style;
}

TEST_F(MessageBoxTest, ScriptedAnswersAreUsedInOrderAndRecorded) {
    // Neither answer is the first button of its box, so getting them back shows that the script
    // was used and not the default.
    pushMessageBoxAnswer(IDNO);
    pushMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(pendingMessageBoxAnswers(), 2u);
    EXPECT_EQ(MessageBox(nullptr, "Save?", "", MB_YESNOCANCEL | MB_ICONEXCLAMATION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Really?", "Title", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(pendingMessageBoxAnswers(), 0u);

    const auto& log = messageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "Save?");
    EXPECT_EQ(log[0].caption, "");
    EXPECT_EQ(log[0].style, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(log[0].answer, IDNO);
    EXPECT_EQ(log[1].caption, "Title");
    EXPECT_EQ(log[1].answer, IDCANCEL);
}

TEST_F(MessageBoxTest, WithoutAScriptedAnswerTheFirstButtonIsTaken) {
    EXPECT_EQ(MessageBox(nullptr, "a", "", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "b", "", MB_OKCANCEL), IDOK);
    EXPECT_EQ(MessageBox(nullptr, "c", "", MB_RETRYCANCEL), IDRETRY);
}

TEST_F(MessageBoxTest, AnAnswerThatIsNotABoxButtonIsNotTaken) {
    // An OK box cannot answer Yes: the scripted answer is used up, OK is taken.
    pushMessageBoxAnswer(IDYES);
    EXPECT_EQ(MessageBox(nullptr, "only OK", "", MB_OK), IDOK);
    EXPECT_EQ(pendingMessageBoxAnswers(), 0u);
    EXPECT_EQ(messageBoxLog().back().answer, IDOK);
}

TEST_F(MessageBoxTest, AHandlerShowsTheBoxInsteadOfTheScript) {
    pushMessageBoxAnswer(IDYES);
    std::string seen;
    // IDNO is neither the scripted answer nor the first button, so it can only come from the
    // handler. The lambda holds a reference to a local string, which is why the handler must not
    // stay set after this test.
    setMessageBoxHandler([&](const MessageBoxRecord& box) {
        seen = box.text;
        return IDNO;
    });
    EXPECT_EQ(MessageBox(nullptr, "handled", "", MB_YESNO), IDNO);
    EXPECT_EQ(seen, "handled");
    EXPECT_EQ(pendingMessageBoxAnswers(), 1u);  // the script is left alone
}

}  // namespace

// ---- The box as a window, driven by input injected while it runs --------------

#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/input.h"
#include "desktop/png.h"
#include "desktop/window.h"
#include "dialog_helpers.h"

namespace {

class MessageBoxWindowTest : public ::testing::Test {
protected:
    void SetUp() override { startDesktop(BackendKind::headless); }
    void TearDown() override { stopDesktop(); }
    // Shows the box and returns the chosen button. The script has to exist before the call,
    // because showMessageBoxWindow does not return until the box is answered, and it stays alive
    // until after that as a local variable.
    int run(const MessageBoxRecord& box, std::vector<std::function<void()>> steps) {
        dialog_test::ModalScript script(std::move(steps));
        return showMessageBoxWindow(box);
    }
    // Clicks the middle of a button, counted from 0. The rectangle is relative to the box's client
    // area while the click is injected in screen coordinates, hence the conversion. It works only
    // while a box is open, and it returns void because ASSERT_TRUE needs that.
    static void clickButton(int index) {
        const Rect r = messageBoxButtonRect(index);
        Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ASSERT_TRUE(ClientToScreen(activeMessageBoxWindow(), &p));
        injectClick(p);
    }
};

TEST_F(MessageBoxWindowTest, KeysChooseTheButtons) {
    struct Case {
        UINT style;
        std::vector<UINT> keys;
        int answer;
    };
    // The focus starts on the first button. In a Yes, No, Cancel box one Tab therefore reaches No
    // and two reach Cancel, and Enter or Space then clicks the focused button. Letters pick a
    // button directly, wherever the focus is.
    const Case cases[] = {
        {MB_YESNOCANCEL, {'N'}, IDNO},
        {MB_YESNOCANCEL, {VK_RETURN}, IDYES},  // the first button is the default
        {MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_YESNO, {VK_ESCAPE, 'Y'}, IDYES},  // no Cancel: Esc does nothing
        {MB_OK, {VK_ESCAPE}, IDOK},
        {MB_OKCANCEL, {'C'}, IDCANCEL},
        {MB_YESNOCANCEL, {VK_TAB, VK_RETURN}, IDNO},  // Tab moves the focus, Enter clicks it
        {MB_YESNOCANCEL, {VK_TAB, VK_TAB, VK_SPACE}, IDCANCEL},
        {MB_RETRYCANCEL, {VK_RIGHT, VK_RETURN}, IDCANCEL},  // arrows move between the buttons
    };
    for (const Case& c : cases) {
        std::vector<std::function<void()>> steps;
        // The key is captured by value because the step runs later, inside the box, when the loop
        // variable no longer exists.
        for (UINT k : c.keys) steps.push_back([k] { injectKeyPress(k); });
        MessageBoxRecord box{nullptr, "Question?", "", c.style | MB_ICONEXCLAMATION, 0};
        EXPECT_EQ(run(box, steps), c.answer) << c.style;
        EXPECT_EQ(activeMessageBoxWindow(), nullptr);
    }
}

TEST_F(MessageBoxWindowTest, AClickOnAButtonChoosesItAndTheOwnerWaits) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MessageBoxTestOwner";
    RegisterClass(&wc);
    HWND owner = CreateWindowEx(0, "MessageBoxTestOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    // Both flags start with the value the test does not expect, so a first step that did not run
    // would fail the checks below.
    bool ownerEnabledDuringBox = true;
    bool boxShown = false;
    MessageBoxRecord box{owner, "Line one\rLine two", "", MB_OKCANCEL | MB_ICONEXCLAMATION, 0};
    // The owner's state is sampled while the box is up, because it is enabled again once the box
    // closes. The second step clicks button 1, which is Cancel in an OK, Cancel box.
    const int answer = run(box, {[&] {
                                     ownerEnabledDuringBox = IsWindowEnabled(owner);
                                     boxShown = IsWindowVisible(activeMessageBoxWindow());
                                 },
                                 [] { clickButton(1); }});
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_FALSE(ownerEnabledDuringBox);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST_F(MessageBoxWindowTest, ButtonsSitSideBySideBelowTheText) {
    Rect first, second, third;
    // The rectangles are copied in a step, while the box is open; Enter then closes it.
    run({nullptr, "Save changes?", "", MB_YESNOCANCEL, 0}, {[&] {
                                                                first = messageBoxButtonRect(0);
                                                                second = messageBoxButtonRect(1);
                                                                third = messageBoxButtonRect(2);
                                                            },
                                                            [] { injectKeyPress(VK_RETURN); }});
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first.top, second.top);
    EXPECT_EQ(second.top, third.top);
    EXPECT_LT(first.right, second.left);
    EXPECT_LT(second.right, third.left);
    EXPECT_TRUE(messageBoxButtonRect(3).empty());
}

TEST_F(MessageBoxWindowTest, TheBoxShowsTheWarningIconAndItsText) {
    Pixmap shot;
    bool captured = false;
    run({nullptr, "Disk is full.", "", MB_OK | MB_ICONEXCLAMATION, 0},
        {[&] { captured = captureWindow(activeMessageBoxWindow(), &shot, true); },
         [] { injectKeyPress(VK_RETURN); }});
    ASSERT_TRUE(captured);
    // Counting pixels against low limits, instead of comparing a whole picture, lets the test
    // survive small changes in the font or the drawing.
    int yellow = 0, dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const std::uint32_t p = shot.at(x, y);
            if (p == pixelOf(rgb(255, 204, 0))) ++yellow;
            if (x > 50 && y < 40 && p == 0x000000) ++dark;  // text to the right of the icon
        }
    EXPECT_GT(yellow, 100);
    EXPECT_GT(dark, 20);
    // The picture is written for looking at when the variable names a folder. The result is not
    // checked, so a failed write does not fail the test.
    if (const char* dir = std::getenv("LUMBRIX_PNG_DIR")) writePng(shot, std::string(dir) + "/message_box.png");
}

}  // namespace

namespace {

// A text longer than the box's widest line breaks at blanks: the box keeps
// its width and grows downwards, the buttons below the last line.
TEST_F(MessageBoxWindowTest, ALongTextWrapsWithinTheBoxWidth) {
    struct Seen {
        Rect box, button;
    };
    // Opens a box with the text, notes its outer size and its OK button, closes it with Enter and
    // returns the measurements, so that two boxes can be compared after both are gone.
    const auto show = [&](const std::string& text) {
        Seen seen;
        run({nullptr, text.c_str(), "", MB_OK | MB_ICONEXCLAMATION, 0},
            {[&] {
                 GetWindowRect(activeMessageBoxWindow(), &seen.box);
                 seen.button = messageBoxButtonRect(0);
             },
             [] { injectKeyPress(VK_RETURN); }});
        return seen;
    };
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "The file cannot be opened here. ";
    const Seen shortBox = show("The file cannot be opened here.");
    const Seen longBox = show(longText);
    ASSERT_FALSE(shortBox.button.empty());
    ASSERT_FALSE(longBox.button.empty());
    EXPECT_LT(longBox.box.width(), 640) << "the text was not broken";
    EXPECT_GE(longBox.box.width(), shortBox.box.width());
    // Forty sentences of about 200 pixels each fill well over ten lines.
    EXPECT_GT(longBox.button.top - shortBox.button.top, 10 * 12);
}

}  // namespace
