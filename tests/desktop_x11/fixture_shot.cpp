#include "desktop_x11/fixture_shot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/plot_offset.h"
#include "ui/dialog_fixture.h"

namespace dt = desktop;
using namespace dialog_fixture;

namespace fixture_shot {

namespace {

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
    l.marginLeft = l.marginTop = l.marginRight = l.marginBottom = 15;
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
    g_places.paper = onScreen(plot, preview->paperPixels);
    g_places.printable = onScreen(plot, preview->printablePixels);
    g_places.drawing = onScreen(plot, preview->drawingPixels);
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
            [] {
                // The preview takes the orientation from the bar on its
                // polling timer; polled here, every run photographs it the
                // same whether or not the timer came first.
                dt::SendMessage(getItemWindow(dialogOfWindow(dt::GetActiveWindow()), 117), dt::WM_TIMER, 1, 0);
                dt::UpdateWindow(dt::GetActiveWindow());
            },
            [] { locate(); },
            photograph,
            [] { dt::injectKeyPress(dt::VK_ESCAPE); }};
}

}  // namespace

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


const Places& places() { return g_places; }

}  // namespace fixture_shot
