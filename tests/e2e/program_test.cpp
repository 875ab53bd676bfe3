// The real lumbrix executable, run as a user runs it. Invisibly (headless) it
// ends by itself. In a real X server (its own Xvfb) with the SDL2 backend, the
// test waits for the frame, reads the screen back, drives File > Close, File >
// New and Quit with real key presses through XTest and sees exit code 0.
#include "program_fixture.h"
#include "support/pil_images.h"

namespace {

// Run invisibly, the program shows its frame in memory, opens its first
// document and, with no input that could ever come, ends by itself with a
// note instead of waiting for ever.
TEST_F(ProgramRun, HeadlessRunEndsByItselfWithANote) {
    startProgram("headless", "");
    EXPECT_EQ(waitForExit(60s), 0) << programOutput();
    EXPECT_NE(programOutput().find("running headless, no more input can come"), std::string::npos)
        << programOutput();
}

TEST_F(ProgramUnderX, StartsShowsTheFrameTakesKeysAndQuitsCleanly) {
    startProgram("sdl", server_.display());
    const auto deadline = test_time::deadlineAfter(30s);
    while (!findProgramWindow() && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
    ASSERT_NE(window_, 0u) << "no program window\n" << programOutput();
    // Keys go to the window under the pointer (the server's default focus).
    XTestFakeMotionEvent(x_, -1, origin_.x + kPaperPoint.x, origin_.y + kPaperPoint.y, 0);
    XSetInputFocus(x_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(x_, False);

    // The frame: its caption, its menu bar, and the first document's paper
    // where the splash stood until it closed.
    dt::Pixmap shot;
    auto frameShown = [](const dt::Pixmap& p) {
        return p.at(kCaptionPoint.x, kCaptionPoint.y) == kActiveCaption &&
               p.at(kMenuBarPoint.x, kMenuBarPoint.y) == kMenuBar &&
               p.at(kPaperPoint.x, kPaperPoint.y) == kDocumentPaper;
    };
    ASSERT_TRUE(waitForScreen(frameShown, 30s, &shot))
        << std::hex << "caption " << shot.at(kCaptionPoint.x, kCaptionPoint.y) << " menu bar "
        << shot.at(kMenuBarPoint.x, kMenuBarPoint.y) << " paper " << shot.at(kPaperPoint.x, kPaperPoint.y)
        << "\n"
        << programOutput();
    keepScreenshot(shot, "e2e_frame.png");
    // The menu bar holds its six menus: "File" is written in black at its left.
    int dark = 0;
    for (int y = 22; y < 38; ++y)
        for (int x = 4; x < 26; ++x)
            if (shot.at(x, y) == 0) ++dark;
    EXPECT_GT(dark, 10);
    // The input window stands at the lower right with its drag strip in the
    // caption colour along its left edge.
    EXPECT_GT(captionPixelsInLowerHalf(shot), 11 * 60);

    // File > Close (Ctrl+W): the clean document goes without a question and
    // the empty workspace shows.
    auto paperIs = [](std::uint32_t colour) {
        return [colour](const dt::Pixmap& p) { return p.at(kPaperPoint.x, kPaperPoint.y) == colour; };
    };
    pressKeys({XK_Control_L}, XK_w);
    EXPECT_TRUE(waitForScreen(paperIs(kWorkspace), 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_closed.png");
    // Without a document the input window is hidden.
    EXPECT_EQ(captionPixelsInLowerHalf(shot), 0);

    // File > New through the menu: Alt+F opens File, N chooses New.
    pressKeys({XK_Alt_L}, XK_f);
    pressKeys({}, XK_n);
    EXPECT_TRUE(waitForScreen(paperIs(kDocumentPaper), 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_new.png");

    // Quit (Ctrl+Q) with a clean document: no question, exit code 0.
    sendKeys({XK_Control_L}, XK_q);
    EXPECT_EQ(waitForExit(15s), 0) << programOutput();
}

// Real mouse moves, clicks, a right click and Esc in the plan view go through
// the cursor tracking and the input router of the running program. No tool
// is chosen, so nothing is drawn; the document stays clean and the program
// quits without a question.
TEST_F(ProgramUnderX, MouseInTheViewIsRoutedAndTheProgramQuitsCleanly) {
    dt::Pixmap shot;
    startShowingTheFirstDocument(&shot);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 3; ++i) {
        movePointer(kPaperPoint.x + 40 * i, kPaperPoint.y + 20 * i);
        pressButton(true);
        pressButton(false);
    }
    XTestFakeButtonEvent(x_, 3, True, 0);
    XTestFakeButtonEvent(x_, 3, False, 0);
    inputsSent_ += 2;
    pressKeys({}, XK_Escape);
    // The program has taken everything and waits for more: it did not end.
    EXPECT_EQ(waitForExit(0s), -1) << "the program ended\n" << programOutput();
    sendKeys({XK_Control_L}, XK_q);
    EXPECT_EQ(waitForExit(15s), 0) << programOutput();
}

// Real clicks choose the line tool on the tool palette and then draw a line
// in the plan view: the screen shows the line where there was paper.
TEST_F(ProgramUnderX, TheLineToolChosenOnThePaletteDrawsALine) {
    dt::Pixmap before;
    startShowingTheFirstDocument(&before);
    keepScreenshot(before, "e2e_palette.png");
    if (HasFatalFailure()) return;

    const dt::Point palette = paletteOrigin(before);
    ASSERT_GE(palette.y, 0) << "no tool palette";

    // The line family's button is the fifteenth row of the palette: two
    // spacers, fourteen rows of 21 pixels and one more spacer below the bar.
    constexpr dt::Point kLineButton{16, 323};
    clickAt(palette.x + kLineButton.x, palette.y + kLineButton.y);
    const dt::Point a = kPaperPoint, b{kPaperPoint.x + 160, kPaperPoint.y + 80};
    clickAt(a.x, a.y);
    clickAt(b.x, b.y);
    movePointer(kPaperPoint.x + 200, kPaperPoint.y - 150);

    // Dark pixels that were paper before, near the points along the line
    // (the grid may have moved its ends by a few pixels).
    auto newlyDarkNear = [&](const dt::Pixmap& p, int x, int y) {
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                if (p.at(x + dx, y + dy) == 0 && before.at(x + dx, y + dy) == kDocumentPaper) return true;
        return false;
    };
    auto lineShown = [&](const dt::Pixmap& p) {
        for (double t : {0.25, 0.5, 0.75})
            if (!newlyDarkNear(p, static_cast<int>(a.x + (b.x - a.x) * t),
                               static_cast<int>(a.y + (b.y - a.y) * t)))
                return false;
        return true;
    };
    dt::Pixmap shot;
    EXPECT_TRUE(waitForScreen(lineShown, 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_line.png");
    // Away from the line the paper stays paper.
    EXPECT_FALSE(newlyDarkNear(shot, (a.x + b.x) / 2, (a.y + b.y) / 2 - 30));
}

// Real mouse actions choose the polyline tool out of the polyline family's
// member strip on the palette (press on the family, move over its second
// member, release), then click three nodes in the plan view and finish with
// a second click on the last node: both legs of the polyline show where
// there was paper.
TEST_F(ProgramUnderX, ThePolylineToolChosenOnThePaletteDrawsAPolyline) {
    dt::Pixmap before;
    startShowingTheFirstDocument(&before);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(before);
    ASSERT_GE(palette.y, 0) << "no tool palette";

    // The polyline family is the row below the line family; its member
    // strip opens right of the palette with cells 29 pixels wide, the second
    // member (the polyline by nodes) in the middle of the second cell.
    constexpr dt::Point kPolylineFamily{16, 344};
    chooseMember(palette, kPolylineFamily, 2);

    const dt::Point a = kPaperPoint, b{kPaperPoint.x + 160, kPaperPoint.y},
                    c{kPaperPoint.x + 160, kPaperPoint.y + 100};
    clickAt(a.x, a.y);
    clickAt(b.x, b.y);
    clickAt(c.x, c.y);
    clickAt(c.x, c.y);  // the last node again: the polyline is finished
    movePointer(kPaperPoint.x + 250, kPaperPoint.y - 140);
    movePointer(kPaperPoint.x + 260, kPaperPoint.y - 150);

    auto newlyDarkNear = [&](const dt::Pixmap& p, int x, int y) {
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                if (p.at(x + dx, y + dy) == 0 && before.at(x + dx, y + dy) == kDocumentPaper) return true;
        return false;
    };
    auto legShown = [&](const dt::Pixmap& p, dt::Point from, dt::Point to) {
        for (double t : {0.25, 0.5, 0.75})
            if (!newlyDarkNear(p, static_cast<int>(from.x + (to.x - from.x) * t),
                               static_cast<int>(from.y + (to.y - from.y) * t)))
                return false;
        return true;
    };
    auto polylineShown = [&](const dt::Pixmap& p) { return legShown(p, a, b) && legShown(p, b, c); };
    dt::Pixmap shot;
    EXPECT_TRUE(waitForScreen(polylineShown, 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_polyline.png");
    // The polyline is open: nothing joins the last node to the first.
    EXPECT_FALSE(newlyDarkNear(shot, (a.x + c.x) / 2, (a.y + c.y) / 2));
    // No rectangle either: the corner opposite b stays paper.
    EXPECT_FALSE(newlyDarkNear(shot, a.x, c.y));
    // Finished: no rubber band follows the cursor from the last node.
    const dt::Point away{kPaperPoint.x + 260, kPaperPoint.y - 150};
    EXPECT_FALSE(newlyDarkNear(shot, (c.x + away.x) / 2, (c.y + away.y) / 2));
}

// Ctrl+N, then Ctrl+L: the Layers dialog shows. "Add new..." pressed with
// the keyboard, a name typed and OK: the property bar's layer list gains the
// layer. The list is read through its pop-up, held open on the dimension
// family, whose layer is the last one: the pop-up shows the end of the list,
// so with one more layer its rows stand one row higher and a new row takes
// the bottom.
TEST_F(ProgramUnderX, ALayerAddedInTheLayersDialogIsListedInThePropertyBar) {
    dt::Point palette;
    dt::Pixmap shot;
    startWithANewDocument(&palette, &shot);
    if (HasFatalFailure()) return;

    // The dimension family: twenty-third row of the palette.
    constexpr dt::Point kDimensionButton{16, 323 + 8 * 21};
    clickAt(palette.x + kDimensionButton.x, palette.y + kDimensionButton.y);
    // The layer list's face in the property bar, and its pop-up above it.
    constexpr dt::Point kLayerFace{363, 660};
    constexpr int kPopupLeft = 350, kPopupRight = 440, kRowHeight = 12;
    constexpr int kBandTop = 484, kBandBottom = 628, kLastRowTop = 628;
    auto heldPopup = [&] {
        movePointer(kLayerFace.x, kLayerFace.y);
        pressButton(true);  // returns with the pop-up open and shown
        XSync(x_, False);
        dt::Pixmap held = grab();
        // Released away from the pop-up: the list keeps its row.
        movePointer(600, 300);
        pressButton(false);
        pastDoubleClickTime();
        return held;
    };
    const dt::Pixmap before = heldPopup();
    keepScreenshot(before, "e2e_layer_list_before.png");

    // The dialog's caption bar: the active caption colour in the middle of
    // the window.
    auto captionPixels = [](const dt::Pixmap& p) {
        int n = 0;
        for (int y = 80; y < 560; ++y)
            for (int x = 100; x < 850; ++x) n += p.at(x, y) == kActiveCaption;
        return n;
    };
    const int captionBefore = captionPixels(before);
    pressKeys({XK_Control_L}, XK_l);
    EXPECT_TRUE(
        waitForScreen([&](const dt::Pixmap& p) { return captionPixels(p) > captionBefore + 2000; }, 10s, &shot))
        << programOutput();
    keepScreenshot(shot, "e2e_layers_dialog.png");

    // Each key is taken before the next comes (pressKeys waits for it).
    // From OK, two Tabs reach "Add new...".
    pressKeys({}, XK_Tab);
    pressKeys({}, XK_Tab);
    pressKeys({}, XK_Return);
    // The name box: its field has the keys before the name is typed.
    waitForFocus("EDIT");
    pressKeys({XK_Shift_L}, XK_d);
    for (KeySym k : {XK_r, XK_a, XK_i, XK_n, XK_a, XK_g, XK_e}) pressKeys({}, k);
    XSync(x_, False);
    shot = grab();
    keepScreenshot(shot, "e2e_layer_name.png");
    pressKeys({}, XK_Return);
    // Back on "Add new...": Delete and Rename... (enabled for the new row)
    // and then OK, three Tabs on.
    for (int k = 0; k < 3; ++k) pressKeys({}, XK_Tab);
    pressKeys({}, XK_Return);
    EXPECT_TRUE(
        waitForScreen([&](const dt::Pixmap& p) { return captionPixels(p) <= captionBefore + 200; }, 10s, &shot))
        << programOutput();

    const dt::Pixmap after = heldPopup();
    keepScreenshot(after, "e2e_layer_list_after.png");
    int shiftedSame = 0, shiftedOther = 0, unmovedOther = 0;
    for (int y = kBandTop; y < kBandBottom; ++y)
        for (int x = kPopupLeft; x < kPopupRight; ++x) {
            (after.at(x, y) == before.at(x, y + kRowHeight) ? shiftedSame : shiftedOther)++;
            unmovedOther += after.at(x, y) != before.at(x, y);
        }
    EXPECT_EQ(shiftedOther, 0) << "the rows did not move up by one row";
    EXPECT_GT(unmovedOther, 50) << "the list did not change";
    EXPECT_GT(shiftedSame, 0);
    // The new last row holds a name in black.
    int ink = 0;
    for (int y = kLastRowTop; y < kLastRowTop + kRowHeight; ++y)
        for (int x = kPopupLeft; x < kPopupRight; ++x) ink += after.at(x, y) == 0;
    EXPECT_GT(ink, 20);
}

// The text family chosen on the palette, a click in the plan view: the text
// entry dialog shows (PIL finds its caption, the default button's black
// frame with its "OK" and the "Cancel" beside it), takes a word typed with
// real key presses, Tab to OK and Return, and the text is drawn where the
// click was.
TEST_F(ProgramUnderX, Dialog1111_TheTextToolPlacesATextTypedIntoTheDialog) {
    dt::Pixmap before;
    startShowingTheFirstDocument(&before);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(before);
    ASSERT_GE(palette.y, 0) << "no tool palette";
    // The text family's button: six rows below the line family's.
    constexpr dt::Point kTextButton{16, 323 + 6 * 21};
    clickAt(palette.x + kTextButton.x, palette.y + kTextButton.y);
    dt::Pixmap chosen = grab();

    const dt::Point at = kPaperPoint;
    clickAt(at.x, at.y);
    // The dialog stands when new caption-coloured rows show below the menu bar.
    auto newCaptionPixels = [&](const dt::Pixmap& p) {
        int n = 0;
        for (int y = 60; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                if (p.at(x, y) == kActiveCaption && chosen.at(x, y) != kActiveCaption) ++n;
        return n;
    };
    dt::Pixmap dialog;
    ASSERT_TRUE(waitForScreen([&](const dt::Pixmap& p) { return newCaptionPixels(p) > 1000; }, 10s, &dialog))
        << programOutput();
    const std::string folder = std::getenv("LUMBRIX_PNG_DIR") ? std::getenv("LUMBRIX_PNG_DIR") : folder_;
    ASSERT_TRUE(dt::writePng(chosen, folder + "/e2e_dialog1111_before.png"));
    ASSERT_TRUE(dt::writePng(dialog, folder + "/e2e_dialog1111.png"));
    const pil::PythonRun look = pil::runPython(R"(
import sys
from PIL import Image
before_path, after_path = sys.argv[1].split('|')
a = Image.open(before_path).convert('RGB').load()
im = Image.open(after_path).convert('RGB')
w, h = im.size
p = im.load()
navy, black = (0, 0, 128), (0, 0, 0)
band = [y for y in range(60, h) if sum(1 for x in range(w) if p[x, y] == navy and a[x, y] != navy) > 100]
if not band: sys.exit('no dialog caption')
xs = [x for x in range(w) if p[x, band[0]] == navy]
left, right, top = min(xs), max(xs), band[-1]
def dark(x, y): return sum(p[x, y]) < 200
for y in range(top + 10, h - 12):
    run = 0
    for x in range(left, right + 1):
        run = run + 1 if p[x, y] == black else 0
        if run == 30:
            x0 = x - 29
            x1 = x0
            while x1 + 1 <= right and p[x1 + 1, y] == black: x1 += 1
            for y1 in range(y + 8, min(h, y + 40)):
                if all(p[i, y1] == black for i in range(x0, x1 + 1)) and                    all(p[x0, j] == black and p[x1, j] == black for j in range(y, y1 + 1)):
                    inside = sum(1 for i in range(x0 + 3, x1 - 2) for j in range(y + 3, y1 - 2) if dark(i, j))
                    beside = sum(1 for i in range(x1 + 8, right) for j in range(y + 3, y1 - 2) if dark(i, j))
                    print('frame', x0, y, x1, y1, 'ok', inside, 'cancel', beside)
                    sys.exit(0 if inside > 5 and beside > 10 else 1)
sys.exit('no default button frame')
)",
                                               folder + "/e2e_dialog1111_before.png|" + folder +
                                                   "/e2e_dialog1111.png");
    EXPECT_TRUE(look.ok) << look.output;

    waitForFocus("EDIT");
    typeText("pond");
    pressKeys({}, XK_Tab);
    pressKeys({}, XK_Return);
    // The dialog goes and the text shows near the click, where there was paper.
    auto textShown = [&](const dt::Pixmap& p) {
        if (newCaptionPixels(p) > 0) return false;
        int n = 0;
        for (int y = at.y - 40; y < at.y + 40; ++y)
            for (int x = at.x - 40; x < at.x + 120; ++x)
                if (p.at(x, y) == 0 && before.at(x, y) == kDocumentPaper) ++n;
        // A new text is small at the view's first zoom: a few pixels of it.
        return n > 4;
    };
    dt::Pixmap shot;
    EXPECT_TRUE(waitForScreen(textShown, 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_text.png");
}

}  // namespace
