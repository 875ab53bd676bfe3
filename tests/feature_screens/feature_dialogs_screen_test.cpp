// The settings dialogs of the site features, section drawings and fills on
// the screen, each opened by its launcher over a new document: headless,
// where PIL reads the photograph back and finds ink in the place of every
// text of the template (labels, radio buttons, check boxes, push buttons),
// every colour swatch in the palette colour of the number beside it and the
// default button (OK) in its black frame; and in a real X server (Xvfb, SDL2
// backend), whose screen must show the same pixels and pass the same checks.
// Each case is named after its dialog (Dialog1006 ...) so that it runs alone.
// The PNGs stay in the test's scratch folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/png.h"
#include "feature_screens/feature_dialog_shots.h"
#include "support/palette_entries.h"
#include "support/pil_images.h"
#include "support/png_folder.h"

// Xlib last: its macros (None, Bool, Status...) must not meet the headers above.
#include "support/x_server_fixture.h"

namespace dt = desktop;

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

using Pixels = std::vector<std::vector<dt::Color>>;

bool isInk(dt::Color c) { return dt::redOf(c) + dt::greenOf(c) + dt::blueOf(c) < 3 * 150; }

dt::Color at(const Pixels& px, int x, int y) {
    if (y < 0 || y >= static_cast<int>(px.size()) || x < 0 || x >= static_cast<int>(px[y].size()))
        return dt::rgb(1, 2, 3);
    return px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

// The colour pairs of each dialog: their swatches must show.
int swatchCount(int dialogId) {
    switch (dialogId) {
    case 1004:
        return 0;
    case 1010:
    case 1112:
        return 2;
    default:
        return 1;
    }
}

// PIL's reading of the photograph against the places of the dialog.
void expectShown(const std::string& png, int dialogId) {
    const Pixels px = pil::decodeImage(png);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(kScreenH)) << "PIL could not read " << png;
    const feature_shots::Places& p = feature_shots::places();
    ASSERT_GE(p.texts.size(), 3u);
    for (const feature_shots::TextPlace& t : p.texts) {
        int ink = 0;
        for (int y = t.rect.top; y < t.rect.bottom; ++y)
            for (int x = t.rect.left; x < t.rect.right; ++x) ink += isInk(at(px, x, y)) ? 1 : 0;
        EXPECT_GT(ink, 3) << "\"" << t.text << "\" (" << t.id << ") is not drawn";
    }
    EXPECT_EQ(static_cast<int>(p.swatches.size()), swatchCount(dialogId));
    for (const feature_shots::SwatchPlace& s : p.swatches) {
        ASSERT_GE(s.colour, 1) << "swatch " << s.id;
        EXPECT_EQ(at(px, (s.rect.left + s.rect.right) / 2, (s.rect.top + s.rect.bottom) / 2),
                  paletteEntry(s.colour))
            << "swatch " << s.id << " should show colour " << s.colour;
    }
    const dt::Rect& ok = p.okButton;
    EXPECT_EQ(at(px, ok.left, (ok.top + ok.bottom) / 2), dt::rgb(0, 0, 0)) << "default button frame, left";
    EXPECT_EQ(at(px, (ok.left + ok.right) / 2, ok.top), dt::rgb(0, 0, 0)) << "default button frame, top";
}

class FeatureDialogScreen : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { dt::stopDesktop(); }

    // The headless photograph of the dialog.
    dt::Pixmap headlessShot() {
        EXPECT_TRUE(dt::startDesktop(dt::BackendKind::headless, {kScreenW, kScreenH}));
        dt::Pixmap shot;
        EXPECT_TRUE(feature_shots::showDialog(GetParam(), [&] { ASSERT_TRUE(dt::captureScreen(&shot)); }));
        dt::stopDesktop();
        return shot;
    }
};

TEST_P(FeatureDialogScreen, HeadlessTheTextsAndSwatchesAreDrawnAndOkHasItsFrame) {
    const dt::Pixmap shot = headlessShot();
    const std::string path = pngPath("feature_dialog_" + std::to_string(GetParam()) + ".png");
    ASSERT_TRUE(dt::writePng(shot, path));
    expectShown(path, GetParam());
}

// The suite's own X server, shared by its cases.
using FeatureDialogRealScreen = xtest::WithXServer<FeatureDialogScreen>;

TEST_P(FeatureDialogRealScreen, XvfbTheScreenShowsTheTextsAndSwatchesTheHeadlessBackendRenders) {
    const dt::Pixmap headless = headlessShot();
    const dt::Rect d = feature_shots::places().dialog;
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::sdl, {kScreenW, kScreenH}));
    dt::Pixmap real;
    int differing = -1;
    ASSERT_TRUE(feature_shots::showDialog(GetParam(), [&] {
        real = xtest::grabWhenMatching(x_, kScreenW, kScreenH, headless, d.left, d.top, d.right, d.bottom,
                                       dt::presentNow, &differing);
    }));
    EXPECT_EQ(differing, 0);
    const std::string path = pngPath("feature_dialog_" + std::to_string(GetParam()) + "_x11.png");
    ASSERT_TRUE(dt::writePng(real, path));
    expectShown(path, GetParam());
}

constexpr int kDialogs[] = {1000, 1002, 1004, 1006, 1010, 1014, 1020, 1112};

std::string dialogName(const ::testing::TestParamInfo<int>& info) {
    return "Dialog" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Features, FeatureDialogScreen, ::testing::ValuesIn(kDialogs), dialogName);
INSTANTIATE_TEST_SUITE_P(Features, FeatureDialogRealScreen, ::testing::ValuesIn(kDialogs), dialogName);

}  // namespace
