// The plot dialog on a real X server (the test program's Xvfb, the SDL2 backend): a
// drawing 400 m wide and 100 m high, Fit in Page pressed by keys on a sheet
// of 420 x 297 mm with 10 mm margins, the screen read back while the dialog
// stands. PIL reads the PNG (kept in the scratch folder) and finds the
// preview's paper outline, the printable area and the drawing's rectangle at
// 1 : 1000, its lower-left corner on the printable area's left edge and the
// drawing centred between the bottom and top margins.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/preferences.h"
#include "database/insertion_fixture.h"
#include "database/operation_serials.h"
#include "desktop/backend.h"
#include "desktop/png.h"
#include "e2e/plot_dialog_shot.h"
#include "planview/drawing_primitives.h"
#include "planview/plot/plot_settings.h"
#include "platform/program_resources.h"
#include "support/pil_images.h"
#include "support/png_folder.h"
#include "support/virtual_x_server.h"

// Xlib last: its macros must not meet the headers above.
#include "support/x_screen.h"

namespace dt = desktop;
using namespace std::chrono_literals;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
using Pixels = std::vector<std::vector<dt::Color>>;

class PlotDialogScreenTest : public InsertionDocumentTest {
protected:
    PlotDialogScreenTest() : InsertionDocumentTest(false) {}

    void SetUp() override {
        server_ = xtest::programServer();
        if (!server_) GTEST_SKIP() << "Xvfb is not available";
        InsertionDocumentTest::SetUp();
        saved_ = preferences;
        setFactoryPreferences(preferences, false);
        PlotSettings s = readPlotSettings(preferences);
        s.paperWidth = 420.0;
        s.paperHeight = 297.0;
        s.marginLeft = s.marginTop = s.marginRight = s.marginBottom = 10.0;
        s.textToScale = true;
        writePlotSettings(preferences, s);
        const Point3D corners[] = {{0, 0, 0}, {400, 0, 0}, {400, 100, 0}, {0, 100, 0}, {0, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            LineItem l = line(0);
            l.start = corners[i];
            l.end = corners[i + 1];
            newOperationSerial();
            ASSERT_GE(insertItem(Kind::Line, &l.header), 0);
        }
        x_ = XOpenDisplay(server_->display().c_str());
        ASSERT_NE(x_, nullptr);
        ASSERT_TRUE(dt::startDesktop(dt::BackendKind::sdl, {kWidth, kHeight}));
        ensureProgramResources();
        loadPaletteTable();
    }
    void TearDown() override {
        if (!server_) return;
        dt::stopDesktop();
        if (x_) XCloseDisplay(x_);
        preferences = saved_;
        InsertionDocumentTest::TearDown();
    }

    // The backend's window on the X screen, waited for while the dialog runs.
    bool findWindow(int* x, int* y) {
        xtest::TopWindow top;
        if (!xtest::findWindowOfSize(x_, kWidth, kHeight, test_time::deadlineAfter(std::chrono::seconds(20)),
                                     dt::presentNow, &top))
            return false;
        *x = top.x;
        *y = top.y;
        return true;
    }

    // The screen while the preview stands as it says it drew it: waited for
    // until the drawing's top edge shows.
    bool photograph(const std::string& path, const plot_shot::PreviewPlaces& places) {
        int wx = 0, wy = 0;
        if (!findWindow(&wx, &wy)) return false;
        const auto deadline = test_time::deadlineAfter(10s);
        const dt::Rect& d = places.drawing;
        dt::Pixmap real;
        bool shown = false;
        do {
            std::this_thread::sleep_for(100ms);
            dt::presentNow();
            XSync(x_, False);
            real = xtest::grabScreen(x_, wx, wy, kWidth, kHeight);
            shown = real.at((d.left + d.right) / 2, d.top) == 0;
        } while (!shown && std::chrono::steady_clock::now() < deadline);
        return dt::writePng(real, path);
    }

    const xtest::VirtualServer* server_ = nullptr;
    Display* x_ = nullptr;
    PreferencesBlock saved_;
};


bool black(const Pixels& px, int x, int y) {
    if (y < 0 || y >= static_cast<int>(px.size()) || x < 0 || x >= static_cast<int>(px[0].size())) return false;
    return px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == dt::rgb(0, 0, 0);
}

// Every pixel of the rectangle's outline is black, or with slack 1 the
// pixel next to it inside the rectangle.
bool outlined(const Pixels& px, const dt::Rect& r, int slack = 0) {
    auto ink = [&](int x, int y, int dx, int dy) {
        return black(px, x, y) || (slack && black(px, x + dx, y + dy));
    };
    for (int x = r.left + slack; x <= r.right - slack; ++x)
        if (!ink(x, r.top, 0, 1) || !ink(x, r.bottom, 0, -1)) return false;
    for (int y = r.top + slack; y <= r.bottom - slack; ++y)
        if (!ink(r.left, y, 1, 0) || !ink(r.right, y, -1, 0)) return false;
    return true;
}

TEST_F(PlotDialogScreenTest, Dialog6000_AfterFitInPageThePreviewShowsTheSheetAndTheCentredDrawing) {
    const std::string path = pngPath("Dialog6000_x11.png");
    plot_shot::PreviewPlaces places;
    bool taken = false;
    EXPECT_TRUE(plot_shot::fitInPageAndPhotograph([&](const plot_shot::PreviewPlaces& shown) {
        places = shown;
        taken = photograph(path, shown);
    }));
    ASSERT_TRUE(taken);

    const Pixels px = pil::decodeImage(path);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(kHeight)) << "PIL could not read " << path;
    // The paper's outline, 2 pixels wide, where the preview's area does not
    // cut it: at its edge or the pixel inside.
    EXPECT_TRUE(outlined(px, places.paper, 1)) << "paper";
    EXPECT_TRUE(outlined(px, places.printable)) << "printable area";
    EXPECT_TRUE(outlined(px, places.drawing)) << "drawing";
    // Its pattern fills the drawing: ink and paper inside it, plain white in
    // the printable area above it.
    const dt::Rect& d = places.drawing;
    int ink = 0, inside = 0;
    for (int y = d.top + 2; y < d.bottom - 1; ++y)
        for (int x = d.left + 2; x < d.right - 1; ++x, ++inside) ink += black(px, x, y) ? 1 : 0;
    EXPECT_GT(ink, inside / 10);
    EXPECT_LT(ink, inside * 9 / 10);
    const int middle = (d.left + d.right) / 2;
    for (int y = places.printable.top + 2; y < d.top - 1; ++y)
        EXPECT_EQ(px[static_cast<std::size_t>(y)][static_cast<std::size_t>(middle)], dt::rgb(255, 255, 255))
            << y;
    // At 1 : 1000 the 400 mm drawing spans the printable width from its left
    // edge, and the 100 mm are centred between the margins (offset 88 mm).
    EXPECT_EQ(d.left, places.printable.left);
    EXPECT_NEAR(d.right, places.printable.right, 1);
    const double pixelsPerMm = static_cast<double>(places.paper.right - places.paper.left) / 420.0;
    EXPECT_NEAR((d.bottom - d.top) / pixelsPerMm, 100.0, 2.0);
    EXPECT_NEAR((d.top - places.printable.top) - (places.printable.bottom - d.bottom), 0, 2);
}

}  // namespace
