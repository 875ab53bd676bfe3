// Options > Settings... (Ctrl+T) in the real program under Xvfb: with the
// line family chosen on the palette it opens the line settings, where a pen
// typed and confirmed with Enter becomes the pen of the next line drawn; an
// Alt-click on a line takes the line's pen for the next line.
#include "program_fixture.h"

namespace {

// Green, colour 3 of the program palette.
constexpr std::uint32_t kPenThree = 0x0000A000u;

TEST_F(ProgramUnderX, CtrlTWithTheLineFamilyOpensTheLineSettingsWhosePenTheNextLineTakes) {
    dt::Pixmap before;
    startShowingTheFirstDocument(&before);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(before);
    ASSERT_GE(palette.y, 0) << "no tool palette";
    // The line family's button (see the line tool's test).
    constexpr dt::Point kLineButton{16, 323};
    clickAt(palette.x + kLineButton.x, palette.y + kLineButton.y);
    movePointer(kPaperPoint.x, kPaperPoint.y);

    // The dialog covers the paper in the middle of the document.
    pressKeys({XK_Control_L}, XK_t);
    auto dialogShown = [&](const dt::Pixmap& p) {
        return p.at(kPaperPoint.x, kPaperPoint.y) != kDocumentPaper;
    };
    dt::Pixmap shot;
    ASSERT_TRUE(waitForScreen(dialogShown, 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_line_settings.png");
    // The pen field has the focus: its text replaced by 3, then OK.
    pressKeys({XK_Control_L}, XK_a);
    typeText("3");
    pressKeys({}, XK_Return);
    auto dialogGone = [&](const dt::Pixmap& p) { return p.at(kPaperPoint.x, kPaperPoint.y) == kDocumentPaper; };
    ASSERT_TRUE(waitForScreen(dialogGone, 10s, &shot)) << programOutput();

    const dt::Point a = kPaperPoint, b{kPaperPoint.x + 160, kPaperPoint.y + 80};
    clickAt(a.x, a.y);
    clickAt(b.x, b.y);
    movePointer(kPaperPoint.x + 200, kPaperPoint.y - 150);
    auto greenNear = [](const dt::Pixmap& p, int x, int y) {
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                if (p.at(x + dx, y + dy) == kPenThree) return true;
        return false;
    };
    auto greenLine = [&](const dt::Pixmap& p) {
        return greenNear(p, (a.x + b.x) / 2, (a.y + b.y) / 2) &&
               greenNear(p, (3 * a.x + b.x) / 4, (3 * a.y + b.y) / 4);
    };
    EXPECT_TRUE(waitForScreen(greenLine, 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_green_line.png");
}

// An Alt-click on a line while the line tool waits for its first point
// makes the line's pen the line defaults' pen: the next line drawn takes it.
// Releasing Alt after the click leaves the menu bar closed, so the clicks
// after it draw.
TEST_F(ProgramUnderX, AltClickOnALineMakesItsPenThePenOfTheNextLine) {
    dt::Pixmap before;
    startShowingTheFirstDocument(&before);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(before);
    ASSERT_GE(palette.y, 0) << "no tool palette";
    clickAt(palette.x + kPaletteLineButton.x, palette.y + kPaletteLineButton.y);
    movePointer(kPaperPoint.x, kPaperPoint.y);

    // The line defaults' pen, typed into the line settings and confirmed
    // (the keys go to the window under the pointer: the paper, then the
    // dialog over it).
    auto setPen = [&](const char* pen) {
        movePointer(kPaperPoint.x, kPaperPoint.y);
        pressKeys({XK_Control_L}, XK_t);
        dt::Pixmap shown;
        auto dialogShown = [&](const dt::Pixmap& p) {
            return p.at(kPaperPoint.x, kPaperPoint.y) != kDocumentPaper;
        };
        ASSERT_TRUE(waitForScreen(dialogShown, 10s, &shown)) << programOutput();
        pressKeys({XK_Control_L}, XK_a);
        typeText(pen);
        pressKeys({}, XK_Return);
        auto dialogGone = [&](const dt::Pixmap& p) {
            return p.at(kPaperPoint.x, kPaperPoint.y) == kDocumentPaper;
        };
        ASSERT_TRUE(waitForScreen(dialogGone, 10s, &shown)) << programOutput();
    };
    auto greenNear = [](const dt::Pixmap& p, int x, int y) {
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                if (p.at(x + dx, y + dy) == kPenThree) return true;
        return false;
    };

    // A green line below the paper point the dialogs cover, then the
    // defaults back to pen 1.
    setPen("3");
    if (HasFatalFailure()) return;
    const dt::Point a{kPaperPoint.x, kPaperPoint.y + 60}, b{kPaperPoint.x + 160, kPaperPoint.y + 60};
    clickAt(a.x, a.y);
    clickAt(b.x, b.y);
    setPen("1");
    if (HasFatalFailure()) return;

    // Alt-click on the green line.
    movePointer((a.x + b.x) / 2, a.y);
    XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Alt_L), True, 0);
    XSync(x_, False);
    ++inputsSent_;
    waitUntilTaken();
    pressButton(true);
    pressButton(false);
    XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Alt_L), False, 0);
    XSync(x_, False);
    ++inputsSent_;
    waitUntilTaken();
    pastDoubleClickTime();

    // The next line, below the first, is green.
    const dt::Point c{kPaperPoint.x, kPaperPoint.y + 140}, d{kPaperPoint.x + 160, kPaperPoint.y + 140};
    clickAt(c.x, c.y);
    clickAt(d.x, d.y);
    movePointer(kPaperPoint.x + 200, kPaperPoint.y - 150);
    auto greenSecondLine = [&](const dt::Pixmap& p) {
        return greenNear(p, (c.x + d.x) / 2, c.y) && greenNear(p, (3 * c.x + d.x) / 4, c.y);
    };
    dt::Pixmap shot;
    EXPECT_TRUE(waitForScreen(greenSecondLine, 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_alt_click_pen.png");
}

}  // namespace
