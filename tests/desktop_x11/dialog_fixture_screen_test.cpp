// The fixture dialog with the eight program classes and the standard
// controls, driven through the dialog manager by keys and clicks and
// photographed: headless, checked with PIL (the sunken edges, the colour
// control's swatch, the plot preview's paper outline and dotted guides), and
// in a real X server (Xvfb, SDL2 backend), where the screen must show what the
// headless backend renders. The PNGs stay in the test's scratch folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/png.h"
#include "support/pil_images.h"
#include "support/virtual_x_server.h"
#include "ui/controls/plot_offset.h"
#include "ui/dialog_fixture.h"

// Xlib last: its macros must not meet the headers above.
#include "support/x_screen.h"

namespace dt = desktop;
using namespace dialog_fixture;

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;
constexpr int kColour = 5;

std::string scratch(const std::string& name) {
    const char* dir = std::getenv("LUMBRIX_PNG_DIR");
    return std::string(dir ? dir : ::testing::TempDir().c_str()) + "/" + name;
}

// Where the parts the checks look at are, in screen pixels.
struct Places {
    dt::Rect plotRect{};  // the PLOTOFFSET control
    dt::Rect paper{};     // the preview's paper
    dt::Rect printable{};
    dt::Rect drawing{};
    dt::Rect swatch{};  // the colour control's swatch
    dt::Rect dialog{};  // the dialog window
};
Places g_places;

dt::Rect onScreen(dt::HWND w, const dt::Rect& r) {
    dt::Point a{r.left, r.top}, b{r.right, r.bottom};
    dt::ClientToScreen(w, &a);
    dt::ClientToScreen(w, &b);
    return {a.x, a.y, b.x, b.y};
}

void prepare(int dialog) {
    setItemText(dialog, 113, std::to_string(kColour).c_str());
    PlotLayout l;
    l.paperWidth = 297;
    l.paperHeight = 210;
    l.leftMargin = l.topMargin = l.rightMargin = l.bottomMargin = 15;
    l.drawingWidth = 80000;
    l.drawingHeight = 50000;
    l.scale = 1000;
    l.xOffset = 40;
    l.yOffset = 30;
    std::uint32_t words[kPlotLayoutWords];
    plotLayoutToWords(l, words);
    setPlotOffsetLayout(dialog, 117, words);
}

// Remembers where things are once the dialog stands.
void locate() {
    dt::HWND dlg = dt::GetActiveWindow();
    const int dialog = dialogOfWindow(dlg);
    dt::HWND plot = getItemWindow(dialog, 117);
    auto* preview = static_cast<PlotOffsetWControl*>(getItemObject(dialog, 117));
    ASSERT_NE(preview, nullptr);
    dt::Rect r;
    dt::GetWindowRect(plot, &r);
    g_places.plotRect = r;
    g_places.paper = onScreen(dlg, preview->paperPixels);
    g_places.printable = onScreen(dlg, preview->printablePixels);
    g_places.drawing = onScreen(dlg, preview->drawingPixels);
    dt::HWND colour = getItemWindow(dialog, 114);
    dt::Rect c;
    dt::GetClientRect(colour, &c);
    const int w = c.width(), h = c.height();
    g_places.swatch = onScreen(colour, {w - h + 4, 4, w - 5, h - 5});
    dt::GetWindowRect(dlg, &g_places.dialog);
}

// The clicks and keys of the run, then the photograph and Esc.
std::vector<std::function<void()>> script(std::function<void()> photograph) {
    return {[] { clickItem(104); },
            [] { clickItem(125); },
            [] { dt::injectText("42"); },
            [] {
                dt::injectClick(onItem(106, {6, 4}));
            },
            [] {
                dt::injectClick(onItem(116, {40, 10}));
            },  // the second button of the bar
            [] { dt::SetFocus(item(kOkId)); },
            [] {},
            [] {},
            [] {},
            [] { dt::UpdateWindow(dt::GetActiveWindow()); },
            [] { locate(); },
            photograph,
            [] { dt::injectKeyPress(dt::VK_ESCAPE); }};
}

void runFixture(std::function<void()> photograph) {
    registerFixture();
    recorder() = Recorder{};
    recorder().onInit = prepare;
    const int dialog = OpenDialog(kFixtureId, 2);
    ASSERT_NE(dialog, 0);
    {
        dialog_test::ModalScript steps(script(std::move(photograph)));
        EXPECT_EQ(RunDialog(dialog, recordingProc, nullptr), kCancelId);
    }
    CloseDialog(dialog);
    // The keys and clicks reached the procedure through the manager.
    EXPECT_EQ(recorder().count(104), 1);
    EXPECT_EQ(recorder().count(125), 2);
    EXPECT_EQ(recorder().count(106), 1);
}

// The palette entry of a colour number, read from the palette file itself.
dt::Color paletteEntry(int index) {
    std::ifstream in(std::string(LUMBRIX_SOURCE_DIR) + "/resources/palettes/128.gpl");
    std::string line;
    int n = -1;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        int r, g, b;
        if (!(s >> r >> g >> b)) continue;
        if (++n == index) return dt::rgb(r, g, b);
    }
    return dt::rgb(1, 2, 3);
}

TEST(FixtureDialogScreen, HeadlessPhotographShowsEdgesSwatchPaperAndGuides) {
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::headless, {kScreenW, kScreenH}));
    dt::Pixmap shot;
    runFixture([&] { ASSERT_TRUE(dt::captureScreen(&shot)); });
    const std::string path = scratch("fixture_dialog_headless.png");
    ASSERT_TRUE(dt::writePng(shot, path));
    dt::stopDesktop();

    const auto px = pil::decodeImage(path);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(kScreenH));
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]; };
    const Places& p = g_places;
    // The preview's sunken edge: dark grey left and top, white right and bottom.
    const int midY = (p.plotRect.top + p.plotRect.bottom) / 2;
    const int midX = (p.plotRect.left + p.plotRect.right) / 2;
    EXPECT_EQ(at(p.plotRect.left, midY), dt::rgb(128, 128, 128));
    EXPECT_EQ(at(midX, p.plotRect.top), dt::rgb(128, 128, 128));
    EXPECT_EQ(at(p.plotRect.right - 1, midY), dt::rgb(255, 255, 255));
    EXPECT_EQ(at(midX, p.plotRect.bottom - 1), dt::rgb(255, 255, 255));
    // The colour control's swatch shows colour 5 of the palette.
    EXPECT_EQ(at((p.swatch.left + p.swatch.right) / 2, (p.swatch.top + p.swatch.bottom) / 2),
              paletteEntry(kColour));
    // The paper's black outline, two pixels wide, on its left edge.
    const int paperMidY = (p.paper.top + p.paper.bottom) / 2;
    EXPECT_EQ(at(p.paper.left, paperMidY), dt::rgb(0, 0, 0));
    EXPECT_EQ(at(p.paper.left + 1, paperMidY), dt::rgb(0, 0, 0));
    // The dotted guide from the printable area's edge to the drawing's corner.
    int black = 0, other = 0;
    for (int x = p.printable.left + 3; x < p.drawing.left - 1; ++x)
        (at(x, p.drawing.bottom) == dt::rgb(0, 0, 0) ? black : other)++;
    EXPECT_GT(black, 2);
    EXPECT_GT(other, 2);
}

class FixtureDialogX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xtest::VirtualServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_.start("1024x768x24"));
        setenv("DISPLAY", server_.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        x_ = XOpenDisplay(server_.display().c_str());
        ASSERT_NE(x_, nullptr);
    }
    void TearDown() override {
        dt::stopDesktop();
        if (x_) XCloseDisplay(x_);
    }
    xtest::VirtualServer server_;
    Display* x_ = nullptr;
};

TEST_F(FixtureDialogX11, TheRealScreenShowsWhatTheHeadlessBackendRenders) {
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::sdl, {kScreenW, kScreenH}));
    ASSERT_EQ(dt::currentBackendKind(), dt::BackendKind::sdl);
    dt::Pixmap real;
    runFixture([&] {
        xtest::TopWindow top;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool found = false;
        while (!found && std::chrono::steady_clock::now() < deadline) {
            dt::presentNow();
            XSync(x_, False);
            found = xtest::findTopWindow(
                x_, [](int w, int h) { return w == kScreenW && h == kScreenH; }, &top);
            if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(found);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        dt::presentNow();
        XSync(x_, False);
        real = xtest::grabScreen(x_, top.x, top.y, kScreenW, kScreenH);
    });
    const Places realPlaces = g_places;
    dt::stopDesktop();

    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::headless, {kScreenW, kScreenH}));
    dt::Pixmap headless;
    runFixture([&] { ASSERT_TRUE(dt::captureScreen(&headless)); });
    ASSERT_TRUE(dt::writePng(real, scratch("fixture_dialog_x11.png")));
    ASSERT_TRUE(dt::writePng(headless, scratch("fixture_dialog_x11_headless.png")));
    EXPECT_EQ(realPlaces.dialog, g_places.dialog);
    int differing = 0;
    const dt::Rect& d = g_places.dialog;
    for (int y = d.top; y < d.bottom; ++y)
        for (int x = d.left; x < d.right; ++x)
            if (real.at(x, y) != headless.at(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
}

}  // namespace
