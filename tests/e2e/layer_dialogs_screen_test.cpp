// The layers dialog, its two name dialogs and the crossing rounding dialog on
// a real X server (the test program's Xvfb, the SDL2 backend): each opened by its
// launcher, read back from the X screen while it runs and closed with Esc.
// PIL reads the PNG (kept in the scratch folder) and finds the caption, every
// text of the template and the default button's frame where the dialog
// manager placed them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/backend.h"
#include "desktop/dialog.h"
#include "desktop/input.h"
#include "desktop/png.h"
#include "desktop/dialog_helpers.h"
#include "planview/drawing_primitives.h"
#include "platform/program_resources.h"
#include "support/png_folder.h"
#include "support/dialog_shot_checks.h"
#include "support/virtual_x_server.h"
#include "ui/crossing_rounding_dialog.h"
#include "ui/dialog_manager.h"
#include "ui/layer_dialogs.h"

// Xlib last: its macros must not meet the headers above.
#include "support/x_screen.h"

namespace dt = desktop;
using namespace std::chrono_literals;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The layers dialog without a document: its template and buttons, no rows.
void layersTemplate() {
    if (const int dialog = OpenDialog(1118, 2)) {
        RunDialog(dialog, layersDialogProc, nullptr);
        CloseDialog(dialog);
    }
}
void newLayerName() { runNewLayerDialog(); }
void renameLayer() { runRenameLayerDialog("Section"); }
void rounding() { runCrossingRoundingDialog(); }

struct ScreenCase {
    const char* name;
    const char* caption;
    void (*open)();
};

class DialogScreenTest : public ::testing::TestWithParam<ScreenCase> {
protected:
    void SetUp() override {
        const xtest::VirtualServer* server = xtest::programServer();
        if (!server) GTEST_SKIP() << "Xvfb is not available";
        x_ = XOpenDisplay(server->display().c_str());
        ASSERT_NE(x_, nullptr);
        ASSERT_TRUE(dt::startDesktop(dt::BackendKind::sdl, {kWidth, kHeight}));
        ensureProgramResources();
        loadPaletteTable();
    }
    void TearDown() override {
        dt::stopDesktop();
        if (x_) XCloseDisplay(x_);
    }

    // The backend's window on the X screen, waited for while the dialog's
    // loop runs (the picture is presented, never taken from the queue).
    bool findWindow(int* x, int* y) {
        xtest::TopWindow top;
        if (!xtest::waitForTopWindow(x_, kWidth, kHeight, dt::presentNow, &top)) return false;
        *x = top.x;
        *y = top.y;
        return true;
    }

    Display* x_ = nullptr;
};

TEST_P(DialogScreenTest, ShowsItsTextsAndDefaultButtonOnTheRealScreen) {
    const ScreenCase& c = GetParam();
    const std::string path = pngPath(std::string(c.name) + "_x11.png");
    dialog_shot::Places places;
    std::string caption;
    bool shown = false;
    dialog_test::ModalScript script({[&] {
                                         dt::HWND box = dt::GetActiveWindow();
                                         char text[128] = {};
                                         dt::GetWindowText(box, text, sizeof text);
                                         caption = text;
                                         places = dialog_shot::placesOf(box);
                                         int wx = 0, wy = 0;
                                         ASSERT_TRUE(findWindow(&wx, &wy));
                                         // A busy server may show the box in steps: the
                                         // caption's letters are the last to come.
                                         const auto deadline = std::chrono::steady_clock::now() + 10s;
                                         dt::Pixmap real;
                                         do {
                                             std::this_thread::sleep_for(100ms);
                                             dt::presentNow();
                                             XSync(x_, False);
                                             real = xtest::grabScreen(x_, wx, wy, kWidth, kHeight);
                                             shown = real.at(places.defaultButton.left,
                                                             places.defaultButton.top + 5) == 0;
                                         } while (!shown && std::chrono::steady_clock::now() < deadline);
                                         ASSERT_TRUE(dt::writePng(real, path));
                                     },
                                     [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
    c.open();
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(shown);
    EXPECT_EQ(caption, c.caption);
    dialog_shot::expectDrawn(path, places, caption);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogScreenTest,
                         ::testing::Values(ScreenCase{"Dialog1118", "Layer Settings", layersTemplate},
                                           ScreenCase{"Dialog1119", "New layer name:", newLayerName},
                                           ScreenCase{"Dialog1120", "Current layer name:", renameLayer},
                                           ScreenCase{"Dialog1019", "Road/Path Crossing's Rounding", rounding}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
