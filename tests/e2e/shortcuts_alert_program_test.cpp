// The real program in its own X server: an alert that comes while Help >
// Shortcuts is open. The shortcut window closes when it loses the focus, and
// the alert takes the focus from it; the alert must outlive it, show, take
// its answer, and leave the program running.
#include "program_fixture.h"

namespace {

class ShortcutsAlertProgramTest : public ProgramUnderX {
protected:
    // Pixels of the active caption colour in the middle of the frame, where
    // a message box stands (the frame's own caption and the palette's drag
    // bar lie outside).
    static int captionPixelsInTheMiddle(const dt::Pixmap& shot) {
        int n = 0;
        for (int y = 100; y < shot.height() - 100; ++y)
            for (int x = 200; x < shot.width() - 200; ++x)
                if (shot.at(x, y) == kActiveCaption) ++n;
        return n;
    }
};

TEST_F(ShortcutsAlertProgramTest, AnAlertOverTheShortcutWindowShowsAndIsAnswered) {
    dt::Pixmap shot;
    startShowingTheFirstDocument(&shot);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(waitUntilTaken());
    XSync(x_, False);
    const int before = captionPixelsInTheMiddle(grab());

    // Help menu, Return: the shortcut window, with the keys.
    pressKeys({XK_Alt_L}, XK_h);
    pressKeys({}, XK_Return);
    ASSERT_TRUE(waitForFocus("Help"));

    // Ctrl+Shift+S builds the surface; an empty drawing has too little for
    // it, and the alert says so, its OK button holding the keys.
    pressKeys({XK_Control_L, XK_Shift_L}, XK_s);
    ASSERT_TRUE(waitForFocus("BUTTON", 1));
    EXPECT_TRUE(waitForScreen([&](const dt::Pixmap& p) { return captionPixelsInTheMiddle(p) > before + 1000; },
                              10s, &shot))
        << "no message box on the screen\n"
        << programOutput();
    keepScreenshot(shot, "e2e_alert_over_shortcuts.png");

    // Return answers it; the keys go back to the drawing.
    pressKeys({}, XK_Return);
    ProgramIdle idle;
    EXPECT_TRUE(waitForIdle([](const ProgramIdle& i) { return i.focusClass != "BUTTON"; }, 20s, &idle))
        << "the alert stays with the keys\n"
        << programOutput();
    EXPECT_TRUE(
        waitForScreen([&](const dt::Pixmap& p) { return captionPixelsInTheMiddle(p) <= before; }, 10s, &shot))
        << "the message box stays on the screen";

    // The program runs on and quits cleanly.
    sendKeys({XK_Control_L}, XK_q);
    EXPECT_EQ(waitForExit(15s), 0) << programOutput();
}

}  // namespace
