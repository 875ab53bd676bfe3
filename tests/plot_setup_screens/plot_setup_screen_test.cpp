// The plot setup pages run by their page loop and photographed while each
// stands: PIL reads the PNG back and finds ink in the rows of the texts the
// pages show the user: the page selector's entry, the labels, the radio
// buttons, Store and the fixed texts of the CalComp and PostScript pages;
// headless, and on a real X server (Xvfb, SDL2 backend) of this suite's own.
// Each case is named after its page (Dialog6020 ...) so that it runs alone.
// The PNGs stay in the test's scratch folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/preferences.h"
#include "desktop/backend.h"
#include "desktop/controls.h"
#include "desktop/png.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "planview/plot/plot_settings.h"
#include "platform/program_resources.h"
#include "support/pil_images.h"
#include "support/png_folder.h"
#include "ui/plot_setup_pages.h"

// Xlib last: its macros must not meet the headers above.
#include "support/x_server_fixture.h"

namespace dt = desktop;
using namespace std::chrono_literals;

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

struct PageCase {
    const char* name;
    int page;  // index of runPlotSetupDialog
    int language;
    std::vector<std::string> texts;
};

const PageCase kCases[] = {
    {"Dialog6020", 0, 0, {"Plot Setup:", "Configuration", "HP-GL", "Custom", "Cancel"}},
    {"Dialog6011", 1, 0, {"Plot Setup:", "Communication", "COM 1", "9600", "8", "Odd", "1", "Hardware"}},
    {"Dialog6030", 2, 0, {"Plot Setup:", "Pens", "Store"}},
    {"Dialog6040", 3, 0, {"Options", "/mm", "middle of the sheet", "bottom-left corner of the sheet"}},
    {"Dialog6041", 3, 1, {"Options", "/mm", "Pen plotter", "Raster plotter"}},
    {"Dialog6042", 3, 3, {"Options", "/mm"}},
    {"Dialog6043",
     3,
     2,
     {"Options", "/mm", "Sync character count        1", "Sync character code         2",
      "EOM character code          3", "Bias character code          32", "Radix character code        95",
      "N checksum"}},
    {"Dialog6044", 3, 5, {"Options", "No options for PostScript", "Output is PS-Adobe level 2.0"}},
};

// Where each text is drawn, in screen pixels: a static's window, a radio
// button's past its mark, a push button's inside its frame, a combo's field
// left of its arrow.
using TextRows = std::map<std::string, dt::Rect>;

dt::Rect textRect(dt::HWND c, std::string* text) {
    char cls[32] = {}, own[256] = {};
    dt::GetClassName(c, cls, sizeof cls);
    dt::GetWindowText(c, own, sizeof own);
    dt::Rect r;
    dt::GetWindowRect(c, &r);
    const std::string kind(cls);
    *text = own;
    if (kind == "COMBOBOX") {
        const auto sel = dt::SendMessage(c, dt::CB_GETCURSEL, 0, 0);
        char entry[256] = {};
        if (sel >= 0)
            dt::SendMessage(c, dt::CB_GETLBTEXT, static_cast<dt::WPARAM>(sel),
                            reinterpret_cast<dt::LPARAM>(entry));
        *text = entry;
        const int field = static_cast<int>(
            dt::SendMessage(c, dt::CB_GETITEMHEIGHT, static_cast<dt::WPARAM>(-1), 0));
        return {r.left + 2, r.top + 2, r.right - 20, r.top + field};
    }
    if (kind == "BUTTON") {
        const auto style = static_cast<std::uint32_t>(dt::GetWindowLong(c, dt::GWL_STYLE)) & 0xF;
        if (style == dt::BS_PUSHBUTTON || style == dt::BS_DEFPUSHBUTTON)
            return {r.left + 5, r.top + 5, r.right - 5, r.bottom - 5};
        r.left += 14;
    }
    return r;
}

TextRows locateTexts(const PageCase& c) {
    TextRows rows;
    dt::HWND box = dt::GetActiveWindow();
    for (dt::HWND child = dt::GetWindow(box, dt::GW_CHILD); child;
         child = dt::GetWindow(child, dt::GW_HWNDNEXT)) {
        std::string text;
        const dt::Rect r = textRect(child, &text);
        for (const std::string& wanted : c.texts)
            if (text == wanted && !rows.count(wanted)) rows[wanted] = r;
    }
    return rows;
}

// Runs the plot setup on the case's page and language: the photograph is
// taken while the page stands, then the page is left (Esc, or OK on the
// PostScript page, which ignores Esc).
TextRows showPage(const PageCase& c, const std::function<void()>& photograph) {
    ensureProgramResources();
    loadPaletteTable();
    setFactoryPreferences(preferences, false);
    PlotSettings s = readPlotSettings(preferences);
    s.plotLanguage = c.language;
    s.paperChoice = 0;
    writePlotSettings(preferences, s);
    TextRows rows;
    const dt::UINT leave = c.language == 5 && c.page == 3 ? dt::VK_RETURN : dt::VK_ESCAPE;
    dialog_test::ModalScript script(
        {[] {}, [] {}, [&] { rows = locateTexts(c); }, photograph, [leave] { dt::injectKeyPress(leave); }});
    runPlotSetupDialog(c.page);
    EXPECT_TRUE(script.finished());
    return rows;
}

using Pixels = std::vector<std::vector<dt::Color>>;

// Pixels of the rectangle that differ from its commonest colour: the ink
// of a text on whatever ground it is drawn.
int inkPixels(const Pixels& px, const dt::Rect& r) {
    std::map<dt::Color, int> counts;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            ++counts[px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]];
    int most = 0, total = 0;
    for (const auto& [colour, n] : counts) {
        most = std::max(most, n);
        total += n;
    }
    return total - most;
}

void expectTextsDrawn(const PageCase& c, const TextRows& rows, const std::string& png) {
    const Pixels px = pil::decodeImage(png);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(kScreenH)) << "PIL could not read " << png;
    for (const std::string& text : c.texts) {
        const auto at = rows.find(text);
        ASSERT_NE(at, rows.end()) << "no control shows \"" << text << "\"";
        EXPECT_GT(inkPixels(px, at->second), 5) << "\"" << text << "\" is not drawn";
    }
}

class PlotSetupScreen : public ::testing::TestWithParam<PageCase> {
protected:
    void TearDown() override { dt::stopDesktop(); }
};

TEST_P(PlotSetupScreen, HeadlessTheTextsAreDrawn) {
    const PageCase& c = GetParam();
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::headless, {kScreenW, kScreenH}));
    const std::string path = pngPath(std::string(c.name) + "_plot_setup.png");
    const TextRows rows = showPage(c, [&] {
        dt::Pixmap shot;
        ASSERT_TRUE(dt::captureScreen(&shot));
        ASSERT_TRUE(dt::writePng(shot, path));
    });
    expectTextsDrawn(c, rows, path);
}

// The suite's own X server, shared by its cases.
using PlotSetupRealScreen = xtest::WithXServer<PlotSetupScreen>;

TEST_P(PlotSetupRealScreen, XvfbTheTextsAreDrawn) {
    const PageCase& c = GetParam();
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::sdl, {kScreenW, kScreenH}));
    const std::string path = pngPath(std::string(c.name) + "_plot_setup_x11.png");
    const TextRows rows = showPage(c, [&] {
        xtest::TopWindow top;
        const auto deadline = test_time::deadlineAfter(20s);
        ASSERT_TRUE(findBackendWindow(kScreenW, kScreenH, deadline, &top));
        // A busy server may show the page in steps: wait for the OK button's
        // black frame, which is drawn last.
        dt::HWND ok = dt::GetDlgItem(dt::GetActiveWindow(), 101);
        dt::Rect okRect;
        dt::GetWindowRect(ok, &okRect);
        const dt::Pixmap real = xtest::grabUntil(x_, top, kScreenW, kScreenH, deadline, dt::presentNow,
                                                 [&](const dt::Pixmap& p) {
                                                     return p.at(okRect.left, okRect.top + 5) == 0;
                                                 });
        ASSERT_TRUE(dt::writePng(real, path));
    });
    expectTextsDrawn(c, rows, path);
}

std::string caseName(const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(PlotSetup, PlotSetupScreen, ::testing::ValuesIn(kCases), caseName);
INSTANTIATE_TEST_SUITE_P(PlotSetup, PlotSetupRealScreen, ::testing::ValuesIn(kCases), caseName);

}  // namespace
