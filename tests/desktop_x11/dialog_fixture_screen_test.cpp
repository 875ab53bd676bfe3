// The fixture dialog with the eight program classes and the standard
// controls, driven through the dialog manager by keys and clicks and
// photographed: headless, checked with PIL (the sunken edges, the colour
// control's swatch, the plot preview's paper outline and dotted guides), and
// in a real X server (Xvfb, SDL2 backend), where the screen must show what the
// headless backend renders (in smoke_test.cpp, beside the other tests of the
// suite's X server). The PNGs stay in the test's scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/png.h"
#include "support/png_folder.h"
#include "support/pil_images.h"
#include "desktop_x11/fixture_shot.h"
#include "support/palette_entries.h"

namespace dt = desktop;
using namespace fixture_shot;

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

TEST(FixtureDialogScreen, HeadlessPhotographShowsEdgesSwatchPaperAndGuides) {
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::headless, {kScreenW, kScreenH}));
    dt::Pixmap shot;
    runFixture([&] { ASSERT_TRUE(dt::captureScreen(&shot)); });
    const std::string path = pngPath("fixture_dialog_headless.png");
    ASSERT_TRUE(dt::writePng(shot, path));
    dt::stopDesktop();

    const auto px = pil::decodeImage(path);
    ASSERT_EQ(px.size(), static_cast<std::size_t>(kScreenH));
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]; };
    const Places& p = places();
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
    // The paper's black outline on its left edge.
    const int paperMidY = (p.paper.top + p.paper.bottom) / 2;
    EXPECT_EQ(at(p.paper.left, paperMidY), dt::rgb(0, 0, 0));
    // The dotted guide from the printable area's edge to the drawing's corner.
    int black = 0, other = 0;
    for (int x = p.printable.left + 3; x < p.drawing.left - 1; ++x)
        (at(x, p.drawing.bottom) == dt::rgb(0, 0, 0) ? black : other)++;
    EXPECT_GT(black, 2);
    EXPECT_GT(other, 2);
}

}  // namespace
