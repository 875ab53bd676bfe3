// The real program in its own X server, its window made smaller as a user
// drags its border: the frame lays out again, so that the input bar stands
// whole inside the smaller window.
#include "program_fixture.h"

#include "app/input_window.h"

namespace {

// The input window's frame around its client, on either side at most.
constexpr int kInputFrame = 8;

class FrameResizeProgram : public ProgramUnderX {
protected:
    // The input bar's client (its drag strip at the left) lies whole inside
    // the picture.
    static bool inputBarWhole(const dt::Pixmap& shot) {
        const dt::Point input = inputWindowOrigin(shot);
        return input.x >= 0 && input.x + kInputWindowWidth - kInputFrame <= shot.width() &&
               input.y + kInputWindowHeight - kInputFrame <= shot.height();
    }
};

TEST_F(FrameResizeProgram, ASmallerWindowKeepsTheInputBarWhole) {
    dt::Pixmap first;
    startShowingTheFirstDocument(&first);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(inputBarWhole(first)) << "no whole input bar at the start";
    const dt::Size smaller{first.width() * 3 / 4, first.height() * 5 / 6};
    XResizeWindow(x_, window_, static_cast<unsigned>(smaller.cx), static_cast<unsigned>(smaller.cy));
    XSync(x_, False);
    ASSERT_TRUE(findProgramWindow());
    ASSERT_EQ(size_.cx, smaller.cx);
    dt::Pixmap shot;
    if (!waitForScreen(inputBarWhole, 20s, &shot)) {
        keepScreenshot(shot, "input_bar_after_resize.png");
        ADD_FAILURE() << "the input bar is cut off in the smaller window\n" << programOutput();
    }
}

}  // namespace
