// The input window in the running frame: shown with the documents, its bar
// reached by the keys and clicks of the main loop, and the view's scroll bars.
#include <string>
#include <vector>

#include "app/frame_fixture.h"
#include "app/input_window.h"
#include "app/main_loop.h"
#include "database/view_mapping.h"
#include "app/windows_helpers.h"
#include "tools/input_wcontrol.h"
#include "tools/view_scroll.h"
#include "ui/controls/edit_field.h"

namespace {

using InputWindowTest = FrameTest;

int darkPixelsIn(dt::HWND window, const dt::Rect& r) {
    dt::HDC dc = dt::GetDC(window);
    int dark = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            if (dt::GetPixel(dc, x, y) == dt::rgb(0, 0, 0)) ++dark;
    dt::ReleaseDC(window, dc);
    return dark;
}

std::string fieldText(int id) {
    char text[64] = {};
    if (auto* edit = static_cast<EditWControl*>(inputControl->findChild(id))) edit->getText(text, sizeof text);
    return text;
}

TEST_F(InputWindowTest, TheBarShowsWhileADocumentIsOpenAndDrawsItsPrompt) {
    ASSERT_NE(inputWindowHandle(), nullptr);
    ASSERT_NE(inputControl, nullptr);
    EXPECT_FALSE(dt::IsWindowVisible(inputWindowHandle()));

    ASSERT_NE(newDocument(), nullptr);
    EXPECT_TRUE(dt::IsWindowVisible(inputWindowHandle()));
    dt::Rect r{};
    dt::GetWindowRect(inputWindowHandle(), &r);
    EXPECT_EQ(r.right - r.left, kInputWindowWidth);

    PromptOut(2004, 0, 0);
    runSteps();
    EXPECT_GT(darkPixelsIn(inputWindowHandle(), {15, 50, 200, 65}), 30);
    // The document has the edition's factory units: feet.
    EXPECT_EQ(fieldText(kBarFieldX), "0.00'");

    QuitWithoutQuestions();
    EXPECT_FALSE(dt::IsWindowVisible(inputWindowHandle()));
}

// Column 10 and left of it is the window's drag strip; a press from column
// 11 on is a click in the bar, handed to the main loop as pending event 4.
TEST_F(InputWindowTest, APressLeftOfColumnElevenMovesTheWindowAndOnePastItIsAClick) {
    ASSERT_NE(newDocument(), nullptr);
    runSteps();
    const dt::HWND window = inputWindowHandle();
    auto onWindow = [window](int x, int y) {
        dt::Point p{x, y};
        dt::ClientToScreen(window, &p);
        return p;
    };
    dt::Rect before{};
    dt::GetWindowRect(window, &before);
    pendingEvent = {};
    const dt::Point strip = onWindow(10, 30);
    dt::injectMouseMove(strip);
    dt::injectMouseButton(dt::MouseButton::left, true);
    dt::injectMouseMove({strip.x - 30, strip.y - 20});
    dt::injectMouseButton(dt::MouseButton::left, false);
    runSteps();
    dt::Rect after{};
    dt::GetWindowRect(window, &after);
    EXPECT_EQ(after.left - before.left, -30);
    EXPECT_EQ(after.top - before.top, -20);
    EXPECT_NE(pendingEvent.kind, kPendingInputClick);

    dt::SendMessage(window, dt::WM_LBUTTONDOWN, 0, dt::MAKELPARAM(11, 30));
    EXPECT_EQ(pendingEvent.kind, kPendingInputClick);
    EXPECT_EQ(inputClickX, 11);
    EXPECT_EQ(inputClickY, 30);
    dt::GetWindowRect(window, &before);
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(before.top, after.top);
}

TEST_F(InputWindowTest, TypedKeysGoThroughTheLoopIntoTheFields) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    loopServices().handleKey = inputBarHandleKey;
    loopServices().selectFieldByKey = inputBarSelectFieldByKey;
    for (char c : std::string("x-42")) dt::PostMessage(doc->window, dt::WM_CHAR, static_cast<dt::WPARAM>(c), 0);
    runSteps();
    EXPECT_EQ(doc->record->toolState.typingField, kTypingFieldX);
    EXPECT_EQ(fieldText(kBarFieldX), "-42");
    dt::PostMessage(doc->window, dt::WM_KEYDOWN, dt::VK_RETURN, 0);
    runSteps();
    EXPECT_EQ(only('r'), (std::vector<Call>{{'r', 7, 0}}));
}

TEST_F(InputWindowTest, AClickOnALabelLocksItsField) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    // Label y lies at 46..55, 17..28.
    dt::PostMessage(inputWindowHandle(), dt::WM_LBUTTONDOWN, 0, dt::MAKELPARAM(50, 20));
    runSteps();
    EXPECT_EQ(inputClickX, 50);
    EXPECT_EQ(doc->record->toolState.lockY, 1);
}

TEST_F(InputWindowTest, ScrollBarLinesMoveTheViewByTenPixelsEach) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    ViewWindow& plan = documentViews(currentDocument)->forMode(2);
    const int startY = plan.scrollY;
    const int startX = plan.scrollX;
    int barBefore = 0;
    getViewScrollPos(1, &barBefore);
    for (int i = 0; i < 3; ++i) handleViewScrollBar(1, 2);
    handleViewScrollBar(1, 1);
    int barAfter = 0;
    getViewScrollPos(1, &barAfter);
    EXPECT_EQ(barAfter, barBefore + 2);  // the bar follows every line at once
    EXPECT_EQ(plan.scrollY, startY);     // the view's offsets wait for the end
    handleViewScrollBar(1, 7);
    handleViewScrollBar(3, 0);
    EXPECT_EQ(plan.scrollY, startY + 20);
    EXPECT_EQ(plan.scrollX, startX);

    // The thumb: only its change from where it started counts.
    handleViewScrollBar(2, 5);
    int thumb = 0;
    getViewScrollPos(2, &thumb);
    setViewScrollPos(2, thumb + 4);
    handleViewScrollBar(2, 5);  // a later step keeps the start
    setViewScrollPos(2, thumb + 5);
    handleViewScrollBar(2, 10);
    EXPECT_EQ(plan.scrollX, startX - 50);
}

}  // namespace
