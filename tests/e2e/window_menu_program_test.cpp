// The real program in its own X server with a document named on its command
// line and a second one from File > New: the input bar shows a prompt and
// the read-out from the start, and the document chosen from the Window menu
// (Alt+W and its digit) takes the keys, so that Alt+F and Alt+W open their
// menus at once, also when a field of the input bar was being typed into as
// the document was left; the document comes back with its own prompt.
#include "program_fixture.h"

#include <algorithm>
#include <filesystem>

namespace {

// Menus opened from the bar by their key show their first item highlighted.
constexpr std::uint32_t kMenuHighlight = 0x000054A6u;
constexpr std::uint32_t kText = 0x00000000u;
// The first item of the File menu, left of where the Window menu opens, and
// that of the Window menu, right of the File menu's first item text.
constexpr dt::Rect kFileMenuFirstItem{2, 42, 150, 58};
constexpr dt::Rect kWindowMenuFirstItem{160, 42, 250, 58};
// From the input window's client origin: the x field of the read-out and the
// two prompt lines.
constexpr dt::Rect kReadoutX{60, 1, 135, 16};
constexpr dt::Rect kPromptLines{14, 50, 405, 80};
// Where the pointer waits: on the menu bar right of the menus.
constexpr dt::Point kRestPoint{700, 30};

dt::Rect offsetBy(const dt::Rect& r, dt::Point origin) {
    return {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
}

int pixelsOf(const dt::Pixmap& shot, const dt::Rect& r, std::uint32_t colour) {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(r.bottom, shot.height()); ++y)
        for (int x = std::max(0, r.left); x < std::min(r.right, shot.width()); ++x)
            if (shot.at(x, y) == colour) ++n;
    return n;
}

bool fileMenuOpen(const dt::Pixmap& p) { return pixelsOf(p, kFileMenuFirstItem, kMenuHighlight) > 200; }
bool windowMenuOpen(const dt::Pixmap& p) {
    return !fileMenuOpen(p) && pixelsOf(p, kWindowMenuFirstItem, kMenuHighlight) > 200;
}
bool noMenuOpen(const dt::Pixmap& p) {
    return pixelsOf(p, kFileMenuFirstItem, kMenuHighlight) == 0 &&
           pixelsOf(p, kWindowMenuFirstItem, kMenuHighlight) == 0;
}

class WindowMenuProgram : public ProgramUnderX {
protected:
    // The menu bar's menu of the letter opens (the screen shows it), then
    // Escape twice closes it and leaves the bar.
    void expectMenuOpensAndClose(KeySym letter, bool (*open)(const dt::Pixmap&), const char* name) {
        pressKeys({XK_Alt_L}, letter);
        dt::Pixmap shot;
        const bool opened = waitForScreen(open, 10s, &shot);
        if (!opened) keepScreenshot(shot, std::string("no_") + name + "_menu.png");
        EXPECT_TRUE(opened) << "Alt with " << name << "'s letter opened no menu\n" << programOutput();
        pressKeys({}, XK_Escape);
        pressKeys({}, XK_Escape);
        EXPECT_TRUE(waitForScreen(noMenuOpen, 10s, &shot)) << "the menu stayed open";
    }
};

TEST_F(WindowMenuProgram, TheChosenDocumentTakesTheKeysAndShowsItsPrompt) {
    const std::string document = folder_ + "/block.rxq";
    std::filesystem::copy_file(std::string(LUMBRIX_SOURCE_DIR) + "/tests/docfile/corpus/block.rxq", document);
    dt::Pixmap first;
    startShowingTheFirstDocument(&first, document);
    if (HasFatalFailure()) return;
    const dt::Point input = inputWindowOrigin(first);
    ASSERT_GE(input.x, 0) << "no input window";
    const dt::Point palette = paletteOrigin(first);
    ASSERT_GE(palette.y, 0) << "no tool palette";
    const dt::Rect prompt = offsetBy(kPromptLines, input);
    const dt::Rect readout = offsetBy(kReadoutX, input);
    movePointer(kRestPoint.x, kRestPoint.y);

    // The document named on the command line starts with a prompt and the
    // read-out drawn.
    dt::Pixmap shot;
    const auto barDrawn = [&](const dt::Pixmap& p) {
        return pixelsOf(p, prompt, kText) > 100 && pixelsOf(p, readout, kText) > 20;
    };
    if (!waitForScreen(barDrawn, 10s, &shot)) {
        keepScreenshot(shot, "blank_bar_at_start.png");
        ADD_FAILURE() << "the input bar shows no prompt or no read-out after the start";
    }

    // The line tool, whose prompt the document shows, and the x field typed
    // into (its hot key) as a second document comes from File > New.
    clickAt(palette.x + kPaletteLineButton.x, palette.y + kPaletteLineButton.y);
    movePointer(kRestPoint.x, kRestPoint.y);
    dt::Pixmap lineTool;
    ASSERT_TRUE(
        waitForScreen([&](const dt::Pixmap& p) { return !samePixels(p, shot, prompt); }, 10s, &lineTool))
        << "the line tool's prompt did not show";
    pressKeys({}, XK_x);
    ASSERT_TRUE(waitForFocus("EDIT"));
    pressKeys({XK_Control_L}, XK_n);
    ASSERT_TRUE(waitForFocus("Veldaroon_W", 2));
    XSync(x_, False);
    ASSERT_FALSE(samePixels(grab(), lineTool, prompt)) << "the new document shows the line tool's prompt";

    // Alt+W and 1 bring the first document back: its window has the keys
    // and the bar shows its prompt again.
    pressKeys({XK_Alt_L}, XK_w);
    pressKeys({}, XK_1);
    ASSERT_TRUE(waitForFocus("Veldaroon_W", 1));
    if (!waitForScreen([&](const dt::Pixmap& p) { return samePixels(p, lineTool, prompt); }, 10s, &shot)) {
        keepScreenshot(lineTool, "prompt_before.png");
        keepScreenshot(shot, "prompt_after_window_menu.png");
        ADD_FAILURE() << "the document came back without its prompt";
    }
    EXPECT_GT(pixelsOf(shot, readout, kText), 20) << "no read-out after the Window menu";

    // The menus open by their keys at once.
    expectMenuOpensAndClose(XK_f, fileMenuOpen, "File");
    expectMenuOpensAndClose(XK_w, windowMenuOpen, "Window");
}

}  // namespace
