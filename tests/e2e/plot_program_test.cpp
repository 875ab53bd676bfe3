// The real program in its own X server, used as a new user would to plot:
// Ctrl+N, a line drawn from the palette, Ctrl+Shift+P, "File" chosen as the
// destination, Fit in Page and OK pressed with the keyboard, and a file name
// typed into the Save As dialog: the plot file appears and hp2xx reads it.
// The plotter (HP-GL, A4) is set up by writing the preferences before the
// program starts.
#include "program_fixture.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/default_settings.h"
#include "app/preferences.h"
#include "planview/plot/plot_settings.h"
#include "platform/program_resources.h"

namespace {

namespace fs = std::filesystem;

constexpr dt::Point kLine[2] = {{220, 250}, {400, 320}};
// The face colour of the dialogs and of no part of the frame's windows.
constexpr std::uint32_t kDialogFace = 0x00D4D0C8u;
// The plot dialog's tab stops from the destination list, where it starts:
// scale choice, scale, text sizing, the two offsets, then Fit in Page.
constexpr int kTabsToFitInPage = 6;

int pixelsOf(const dt::Pixmap& p, std::uint32_t colour) {
    int n = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) n += p.at(x, y) == colour;
    return n;
}

class PlotProgramUnderX : public ProgramUnderX {
protected:
    // The preferences the program reads at its start, in its own settings
    // folder: the factory settings with an HP-GL plotter on A4 paper.
    void writePreferences() {
        const char* before = std::getenv("LUMBRIX_CONFIG_HOME");
        const std::string saved = before ? before : "";
        setenv("LUMBRIX_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        const PreferencesBlock kept = preferences;
        ensureProgramResources();
        loadDefaultSettings();
        PlotSettings s = readPlotSettings(preferences);
        s.plotLanguage = static_cast<int>(PlotLanguage::Hpgl);
        s.paperChoice = 6;  // A4
        s.paperWidth = 297.0;
        s.paperHeight = 210.0;
        s.plotDestination = static_cast<int>(PlotDestination::Port);
        writePlotSettings(preferences, s);
        savePreferences();
        preferences = kept;
        if (before)
            setenv("LUMBRIX_CONFIG_HOME", saved.c_str(), 1);
        else
            unsetenv("LUMBRIX_CONFIG_HOME");
    }

    // Keys at a person's pace: each one is taken before the next comes.
    void key(std::vector<KeySym> modifiers, KeySym k) {
        pressKeys(std::move(modifiers), k);
        std::this_thread::sleep_for(250ms);
    }
    // A path typed key by key; false for a character without a key here.
    bool typePath(const std::string& text) {
        for (char c : text) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (std::islower(u) || std::isdigit(u))
                key({}, static_cast<KeySym>(c));
            else if (std::isupper(u))
                key({XK_Shift_L}, static_cast<KeySym>(std::tolower(u)));
            else if (c == '/')
                key({}, XK_slash);
            else if (c == '.')
                key({}, XK_period);
            else if (c == '-')
                key({}, XK_minus);
            else if (c == '_')
                key({XK_Shift_L}, XK_minus);
            else
                return false;
        }
        return true;
    }
};

TEST_F(PlotProgramUnderX, ALineDrawnIsPlottedIntoAFileThatHp2xxReads) {
    writePreferences();
    dt::Point palette;
    dt::Pixmap shot;
    startWithANewDocument(&palette, &shot);
    if (HasFatalFailure()) return;
    const dt::Pixmap empty = shot;
    drawSegments(palette, {kLine});
    auto lineShown = [&](const dt::Pixmap& p) { return changedAlong(p, empty, kLine[0], kLine[1]) > 20; };
    const bool drawn = waitForScreen(lineShown, 10s, &shot);
    keepScreenshot(shot, "e2e_plot_line.png");
    ASSERT_TRUE(drawn) << programOutput();

    // Ctrl+Shift+P: the plot dialog's face covers the middle of the screen.
    const int faceBefore = pixelsOf(shot, kDialogFace);
    pressKeys({XK_Control_L, XK_Shift_L}, XK_p);
    auto dialogShown = [&](const dt::Pixmap& p) { return pixelsOf(p, kDialogFace) > faceBefore + 20000; };
    ASSERT_TRUE(waitForScreen(dialogShown, 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_plot_dialog.png");

    // "File" (the list's last entry), Fit in Page, then OK after it.
    key({}, XK_End);
    for (int i = 0; i < kTabsToFitInPage; ++i) key({}, XK_Tab);
    key({}, XK_space);
    keepScreenshot(grab(), "e2e_plot_dialog_fitted.png");
    key({}, XK_Tab);
    key({}, XK_space);

    // The Save As dialog comes up at once: from its folder list Tab reaches
    // the name.
    std::this_thread::sleep_for(1500ms);
    keepScreenshot(grab(), "e2e_plot_save_as.png");
    const std::string file = folder_ + "/site.PLT";
    key({}, XK_Tab);
    key({XK_Control_L}, XK_a);
    ASSERT_TRUE(typePath(file)) << "a character of " << file << " cannot be typed";
    key({}, XK_Return);

    const auto deadline = Clock::now() + 20s;
    while (!fs::exists(file) && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(fs::exists(file)) << programOutput();
    // The plot is written in one go; give it time to be closed.
    std::this_thread::sleep_for(1s);
    EXPECT_GT(fs::file_size(file), 0u);
    const std::string svg = folder_ + "/site.svg";
    EXPECT_EQ(std::system(("hp2xx -q -m svg -f " + svg + " " + file + " >/dev/null 2>&1").c_str()), 0);
    std::ifstream in(svg);
    const std::string picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(picture.find("<path"), std::string::npos) << "hp2xx drew no line";
}

}  // namespace
