// The settings dialogs of the drafting items (1100-1114), the grid (1116),
// the feature conversion (1200), the plot setup's pages (6011-6044) and the
// file structure (410, its previews filled from a sample point list) on the
// screen: headless, where PIL reads the photograph back and finds every
// static text of the template drawn in its place and the default button (OK)
// in its black frame; and in a real X server (Xvfb, SDL2 backend), which
// must show the same pixels. Each case is named after its dialog (Dialog1102
// ...) so that it runs alone. The PNGs stay in the test's scratch folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/png.h"
#include "dialog_screens/settings_dialog_shots.h"
#include "support/png_folder.h"
#include "support/pil_images.h"

// Xlib last: its macros (None, Bool, Status...) must not meet the headers above.
#include "support/x_server_fixture.h"

namespace dt = desktop;

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

using Pixels = std::vector<std::vector<dt::Color>>;

bool isDark(dt::Color c) { return dt::redOf(c) + dt::greenOf(c) + dt::blueOf(c) < 3 * 96; }

int darkPixels(const Pixels& px, const dt::Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (isDark(px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])) ++n;
    return n;
}

// Every pixel of the rectangle's outline is black.
bool blackOutline(const Pixels& px, const dt::Rect& r) {
    auto black = [&](int x, int y) {
        return px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == dt::rgb(0, 0, 0);
    };
    for (int x = r.left; x < r.right; ++x)
        if (!black(x, r.top) || !black(x, r.bottom - 1)) return false;
    for (int y = r.top; y < r.bottom; ++y)
        if (!black(r.left, y) || !black(r.right - 1, y)) return false;
    return true;
}

class SettingsDialogScreen : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { dt::stopDesktop(); }

    // The headless photograph of the dialog.
    dt::Pixmap headlessShot() {
        EXPECT_TRUE(dt::startDesktop(dt::BackendKind::headless, {kScreenW, kScreenH}));
        dt::Pixmap shot;
        EXPECT_TRUE(settings_shots::showDialog(GetParam(), [&] { ASSERT_TRUE(dt::captureScreen(&shot)); }));
        dt::stopDesktop();
        return shot;
    }
};

TEST_P(SettingsDialogScreen, HeadlessTheTextsAreDrawnAndOkHasItsFrame) {
    const dt::Pixmap shot = headlessShot();
    const std::string path = pngPath("settings_dialog_" + std::to_string(GetParam()) + ".png");
    ASSERT_TRUE(dt::writePng(shot, path));
    const Pixels px = pil::decodeImage(path);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(kScreenH));
    const settings_shots::Places& p = settings_shots::places();
    ASSERT_FALSE(p.texts.empty());
    for (const settings_shots::TextPlace& t : p.texts)
        EXPECT_GT(darkPixels(px, t.rect), 3) << "\"" << t.text << "\" (" << t.id << ") is not drawn";
    EXPECT_TRUE(blackOutline(px, p.okButton)) << "the default button has no frame";
}

// The suite's own X server, shared by its cases.
using SettingsDialogRealScreen = xtest::WithXServer<SettingsDialogScreen>;

TEST_P(SettingsDialogRealScreen, XvfbTheScreenShowsWhatTheHeadlessBackendRenders) {
    const dt::Pixmap headless = headlessShot();
    const dt::Rect d = settings_shots::places().dialog;
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::sdl, {kScreenW, kScreenH}));
    dt::Pixmap real;
    int differing = -1;
    ASSERT_TRUE(settings_shots::showDialog(GetParam(), [&] {
        real = xtest::grabWhenMatching(x_, kScreenW, kScreenH, headless, d.left, d.top, d.right, d.bottom,
                                       dt::presentNow, &differing);
    }));
    EXPECT_EQ(differing, 0);
    dt::writePng(real, pngPath("settings_dialog_" + std::to_string(GetParam()) + "_x11.png"));
}

// The plot setup's pages (6011-6044) and the file structure (410) among
// them.
constexpr int kDialogs[] = {1100, 1102, 1104, 1105, 1106, 1108, 1110, 1114, 1116, 1200,
                            6011, 6020, 6030, 6040, 6041, 6042, 6043, 6044, 410};

std::string dialogName(const ::testing::TestParamInfo<int>& info) {
    return "Dialog" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsDialogScreen, ::testing::ValuesIn(kDialogs), dialogName);
INSTANTIATE_TEST_SUITE_P(Settings, SettingsDialogRealScreen, ::testing::ValuesIn(kDialogs), dialogName);

}  // namespace
