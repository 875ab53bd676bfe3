// The real program in its own X server, used as a new user would to plot:
// Ctrl+N, a line drawn from the palette, File > Plot Setup > Configuration
// by the menu's keys with the language set to HP-GL and the paper to A4,
// Ctrl+Shift+P, "File" chosen as the destination, Fit in Page and OK pressed
// with the keyboard, and a file name typed into the Save As dialog: the plot
// file appears in HP-GL, its drawing fits an A4 sheet, and hp2xx reads it.
#include "program_fixture.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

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
    // Each key is taken before the next comes.
    void key(std::vector<KeySym> modifiers, KeySym k) { pressKeys(std::move(modifiers), k); }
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

// The box that the plot file's absolute moves reach, in plotter units.
struct MoveBox {
    long lowX = 0, highX = 0, lowY = 0, highY = 0;
    bool any = false;
};
MoveBox movesOf(const std::string& commands) {
    static const std::regex move("PA ?(-?[0-9]+),(-?[0-9]+)");
    MoveBox box;
    for (std::sregex_iterator it(commands.begin(), commands.end(), move), end; it != end; ++it) {
        const long x = std::stol((*it)[1]), y = std::stol((*it)[2]);
        box.lowX = box.any ? std::min(box.lowX, x) : x;
        box.highX = box.any ? std::max(box.highX, x) : x;
        box.lowY = box.any ? std::min(box.lowY, y) : y;
        box.highY = box.any ? std::max(box.highY, y) : y;
        box.any = true;
    }
    return box;
}

// The plotter's units per millimetre as the factory sets them (the user
// leaves them alone).
double factoryUnitsPerMm() {
    const PreferencesBlock kept = preferences;
    ensureProgramResources();
    loadDefaultSettings();
    const double units = readPlotSettings(preferences).unitsPerMm;
    preferences = kept;
    return units;
}

TEST_F(PlotProgramUnderX, ALineDrawnIsPlottedOnAPlotterSetUpByTheMenuIntoAFileThatHp2xxReads) {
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

    // File > Plot Setup > Configuration... by the menu's keys: Alt+F, then
    // U opens the submenu on its first entry, which Enter takes. The page's
    // face covers the middle of the screen.
    const int faceBefore = pixelsOf(shot, kDialogFace);
    auto dialogShown = [&](const dt::Pixmap& p) { return pixelsOf(p, kDialogFace) > faceBefore + 20000; };
    auto dialogGone = [&](const dt::Pixmap& p) { return pixelsOf(p, kDialogFace) < faceBefore + 2000; };
    key({XK_Alt_L}, XK_f);
    key({}, XK_u);
    key({}, XK_Return);
    ASSERT_TRUE(waitForScreen(dialogShown, 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_plot_setup.png");
    // The page selector has the focus. Tab, past the plotter's name, to the
    // language: Home takes its first entry, HP-GL. Tab to the paper: End
    // takes A5, the last, and Up A4, whose size fills X and Y. Enter: OK.
    key({}, XK_Tab);
    key({}, XK_Tab);
    key({}, XK_Home);
    key({}, XK_Tab);
    key({}, XK_End);
    key({}, XK_Up);
    keepScreenshot(grab(), "e2e_plot_setup_a4.png");
    key({}, XK_Return);
    ASSERT_TRUE(waitForScreen(dialogGone, 10s, &shot)) << "the plot setup did not close\n" << programOutput();

    // Ctrl+Shift+P: the plot dialog's face covers the middle of the screen.
    pressKeys({XK_Control_L, XK_Shift_L}, XK_p);
    ASSERT_TRUE(waitForScreen(dialogShown, 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_plot_dialog.png");

    // "File" (the list's last entry), Fit in Page, then OK after it.
    key({}, XK_End);
    for (int i = 0; i < kTabsToFitInPage; ++i) key({}, XK_Tab);
    key({}, XK_space);
    keepScreenshot(grab(), "e2e_plot_dialog_fitted.png");
    key({}, XK_Tab);
    key({}, XK_space);

    // The Save As dialog comes up at once (the program has taken the space
    // and waits in it), with the keys in its name field.
    keepScreenshot(grab(), "e2e_plot_save_as.png");
    const std::string file = folder_ + "/site.PLT";
    constexpr int kFileNameField = 1152;
    ASSERT_TRUE(waitForFocus("EDIT", kFileNameField));
    key({XK_Control_L}, XK_a);
    ASSERT_TRUE(typePath(file)) << "a character of " << file << " cannot be typed";
    key({}, XK_Return);

    // The plot is written in one go while the program takes Return.
    ASSERT_TRUE(fs::exists(file)) << programOutput();
    std::ifstream plot(file, std::ios::binary);
    const std::string commands((std::istreambuf_iterator<char>(plot)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(commands.empty());
    // HP-GL, not the factory's HP-GL/2 (which starts with an escape).
    EXPECT_EQ(commands.rfind("IN;", 0), 0u) << "not HP-GL: " << commands.substr(0, 40);
    // Fitted in the page, the drawing lies on the A4 sheet, 297 by 210 mm
    // from its bottom-left corner, and reaches one of its far edges (on the
    // factory's A0 paper it would reach far beyond).
    const double perMm = factoryUnitsPerMm();
    const MoveBox box = movesOf(commands);
    ASSERT_TRUE(box.any) << commands;
    EXPECT_GE(box.lowX, 0);
    EXPECT_GE(box.lowY, 0);
    EXPECT_LE(box.highX / perMm, 297.5);
    EXPECT_LE(box.highY / perMm, 210.5);
    EXPECT_GT(std::max(box.highX / perMm / 297.0, box.highY / perMm / 210.0), 0.9)
        << "the drawing does not fill the sheet: " << commands;

    const std::string svg = folder_ + "/site.svg";
    EXPECT_EQ(std::system(("hp2xx -q -m svg -f " + svg + " " + file + " >/dev/null 2>&1").c_str()), 0);
    std::ifstream in(svg);
    const std::string picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(picture.find("<path"), std::string::npos) << "hp2xx drew no line";
}

}  // namespace
