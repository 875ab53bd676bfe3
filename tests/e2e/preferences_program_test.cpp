// The real program in its own X server, tried as a new user would: Options >
// Preferences > Autosave by the keyboard, autosave changed from every so
// many steps to every so many seconds, OK, quit; the next start shows the
// page as it was left.
#include "program_fixture.h"

namespace {

// The pixels that differ between two shots.
std::vector<dt::Point> differingPixels(const dt::Pixmap& a, const dt::Pixmap& b) {
    std::vector<dt::Point> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y)) out.push_back({x, y});
    return out;
}

class PreferencesProgramTest : public ProgramUnderX {
protected:
    // A shot once the program has taken every input and waits for more.
    dt::Pixmap settledShot() {
        waitUntilTaken();
        XSync(x_, False);
        return grab();
    }

    // Options > Preferences > Autosave... by its mnemonics; the page is up
    // once the screen differs from the document alone. The page list has
    // the focus; Tab puts it on "Autosave On", then on the first "Save
    // every", the one by seconds (each key once the screen is still).
    dt::Pixmap openAutosavePage(const dt::Pixmap& document) {
        pressKeys({XK_Alt_L}, XK_o);
        pressKeys({}, XK_p);
        pressKeys({}, XK_a);
        dt::Pixmap shot;
        EXPECT_TRUE(
            waitForScreen([&](const dt::Pixmap& p) { return differingPixels(document, p).size() > 2000; }, 15s,
                          &shot))
            << programOutput();
        settledShot();
        for (int k = 0; k < 2; ++k) {
            pressKeys({}, XK_Tab);
            settledShot();
        }
        return settledShot();
    }

    void quit() {
        sendKeys({XK_Control_L}, XK_q);
        EXPECT_EQ(waitForExit(15s), 0) << programOutput();
    }
};

TEST_F(PreferencesProgramTest, TheAutosaveModeChosenInThePreferencesIsReadBackAtTheNextStart) {
    dt::Pixmap document;
    startShowingTheFirstDocument(&document);
    if (HasFatalFailure()) return;
    document = settledShot();
    const dt::Pixmap asOpened = openAutosavePage(document);
    keepScreenshot(asOpened, "e2e_autosave_page.png");
    // The space bar takes "Save every ... seconds".
    pressKeys({}, XK_space);
    settledShot();
    const dt::Pixmap changed = settledShot();
    keepScreenshot(changed, "e2e_autosave_changed.png");
    const std::vector<dt::Point> choice = differingPixels(asOpened, changed);
    ASSERT_FALSE(choice.empty()) << "the choice did not change";
    pressKeys({}, XK_Return);
    dt::Pixmap closed;
    EXPECT_TRUE(waitForScreen([&](const dt::Pixmap& p) { return differingPixels(document, p).size() < 200; },
                              15s, &closed))
        << "the page did not close";
    quit();

    startShowingTheFirstDocument(&document);
    if (HasFatalFailure()) return;
    document = settledShot();
    const dt::Pixmap again = openAutosavePage(document);
    keepScreenshot(again, "e2e_autosave_again.png");
    int asChanged = 0;
    for (const dt::Point& p : choice) asChanged += again.at(p.x, p.y) == changed.at(p.x, p.y) ? 1 : 0;
    EXPECT_EQ(asChanged, static_cast<int>(choice.size())) << "the page does not show the mode chosen before";
    pressKeys({}, XK_Escape);
    quit();
}

}  // namespace
