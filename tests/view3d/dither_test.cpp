#include "view3d/dither.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "database/document_record.h"
#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"
#include "platform/program_resources.h"
#include "view3d/view_buffers.h"

namespace {

using Rgb = std::array<int, 3>;

// A 32-bit image from rows of colours given top row first.
DibBitmap imageOf(const std::vector<std::vector<Rgb>>& rows) {
    DibBitmap image;
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows[0].size());
    EXPECT_TRUE(image.create(w, h, 32));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.rowBits(y) + 4 * x;
            p[0] = static_cast<std::uint8_t>(rows[y][x][2]);
            p[1] = static_cast<std::uint8_t>(rows[y][x][1]);
            p[2] = static_cast<std::uint8_t>(rows[y][x][0]);
            p[3] = 0x5A;  // the fourth byte, which nothing may touch
        }
    return image;
}

Rgb colourAt(const DibBitmap& image, int x, int y) {
    const std::uint8_t* p = image.rowBits(y) + 4 * x;
    return {p[2], p[1], p[0]};
}

// Output indexes of an 8-bit image, top row first.
std::vector<std::vector<int>> indexesOf(const DibBitmap& image) {
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) rows[static_cast<std::size_t>(y)].push_back(image.rowBits(y)[x]);
    return rows;
}

// Runs the diffusion into a new 8-bit image; black (index 1) is the
// background.
DibBitmap diffused(DibBitmap& source) {
    DibBitmap target;
    EXPECT_TRUE(target.create(source.width, source.height, 8));
    const std::uint8_t black[3] = {0, 0, 0};
    diffuseToColourCube(source, target, 1, black);
    return target;
}

TEST(DitherTest, ChannelsQuantiseToTheFiveLevelsOfTheCube) {
    struct Case {
        int value, level, error;
    };
    const Case cases[] = {{0, 0, 0},     {51, 0, 51},  {52, 1, -35},  {87, 1, 0},   {100, 1, 13},  {119, 1, 32},
                          {120, 2, -29}, {177, 2, 28}, {178, 3, -26}, {230, 3, 26}, {231, 4, -24}, {255, 4, 0}};
    for (const Case& c : cases) {
        int error = 999;
        EXPECT_EQ(quantizeChannel(c.value, error), c.level) << c.value;
        EXPECT_EQ(error, c.error) << c.value;
    }
    EXPECT_EQ(colourCubeIndex(1, 1, 1), 159);
    EXPECT_EQ(colourCubeIndex(4, 4, 4), 252);
}

TEST(DitherTest, ErrorsSpreadForwardAndToTheRowAbove) {
    // Two rows of (110, 30, 240). Memory order starts with the bottom image
    // row (y = 1), left to right over columns 1 and 2. Pixel (1, 1): levels
    // 1, 0, 4 give index 128 + 25 + 4 = 157 and errors 23, 30, -15. Red 23:
    // 5 to the next pixel (18 left), 6 behind in the row above (12 left),
    // 6 above (6 left), 6 ahead above. Green 30: 7, 7, 8, 8. Blue -15: -3,
    // -4, -4, -4. The pixel behind it above, (0, 0), takes nothing else.
    const Rgb c{110, 30, 240};
    DibBitmap source = imageOf({{c, c, c, c, c}, {c, c, c, c, c}});
    DibBitmap out = diffused(source);
    EXPECT_EQ(colourAt(source, 0, 0), (Rgb{116, 37, 236}));
    // Pixel (2, 1) got 5, 7, -3: (115, 37, 237), again index 157. The top row
    // runs right to left over columns 3 and 2; (2, 0) got the shares of
    // both pixels below and of (3, 0) and becomes 130, 57, 226: 186.
    EXPECT_EQ(indexesOf(out), (std::vector<std::vector<int>>{{0, 0, 186, 157, 0}, {0, 157, 157, 0, 0}}));
    EXPECT_EQ(colourAt(source, 2, 0), (Rgb{130, 57, 226}));
    EXPECT_EQ(source.rowBits(0)[3], 0x5A);  // the fourth byte
    out.destroy();
    source.destroy();
}

TEST(DitherTest, BackgroundPixelsNeitherGiveNorTakeError) {
    // Black is the background. Bottom row: white at 1 (index 252, no
    // error), background at 2, grey 100 at 3 (index 159, error 13: 3 to the
    // next pixel, nothing to the background behind it above, 5 above and 5
    // ahead above). Top row, right to left: 105 at 4 gives 4 of its 18 to 3
    // (109); 109 gives nothing to the background at 2.
    const Rgb bg{0, 0, 0}, w{255, 255, 255};
    auto g = [](int v) { return Rgb{v, v, v}; };
    DibBitmap source = imageOf({{g(100), g(100), bg, g(100), g(100), g(100)},  // top
                                {g(50), w, bg, g(100), g(50), g(50)}});
    DibBitmap out = diffused(source);
    EXPECT_EQ(indexesOf(out), (std::vector<std::vector<int>>{{0, 0, 1, 159, 159, 0}, {0, 252, 1, 159, 0, 0}}));
    EXPECT_EQ(colourAt(source, 4, 1), g(53));
    EXPECT_EQ(colourAt(source, 3, 0), g(109));
    EXPECT_EQ(colourAt(source, 4, 0), g(105));
    EXPECT_EQ(colourAt(source, 2, 0), bg);
    EXPECT_EQ(colourAt(source, 1, 0), g(100));  // the white pixel spread nothing
    out.destroy();
    source.destroy();
}

TEST(DitherTest, ARowOfBackgroundOnlyCopiesTheBackgroundIndex) {
    // Grey 100 as the background (index 7): quantised it would leave an
    // error of 13, so any spread would show in the row above.
    const Rgb bg{100, 100, 100};
    const Rgb c{60, 200, 90};
    DibBitmap source = imageOf({{c, c, c, c, c}, {bg, bg, bg, bg, bg}});
    DibBitmap out;
    ASSERT_TRUE(out.create(5, 2, 8));
    const std::uint8_t grey[3] = {100, 100, 100};
    diffuseToColourCube(source, out, 7, grey);
    EXPECT_EQ(indexesOf(out)[1], (std::vector<int>{0, 7, 7, 0, 0}));
    // (0, 0) and (3, 0) take error only from the row below; (3, 0) starts
    // the top row's run, which spreads to the left.
    EXPECT_EQ(colourAt(source, 0, 0), c);
    EXPECT_EQ(colourAt(source, 3, 0), c);
    EXPECT_EQ(colourAt(source, 4, 0), c);
    out.destroy();
    source.destroy();
}

TEST(DitherTest, NoiseStaysWithinItsRangeAndSaturates) {
    // rand() / 8191 of a 15-bit random number is 0 to 4 (4 only for the top
    // four numbers); / 4095 for green on 16-bit screens 0 to 8.
    struct Case {
        int screenBits;
        int greenLimit;
    };
    for (const Case& c : {Case{15, 4}, Case{16, 8}}) {
        SCOPED_TRACE(c.screenBits);
        std::vector<std::vector<Rgb>> rows(20, std::vector<Rgb>(30, Rgb{0, 0, 0}));
        rows[0][0] = {254, 254, 254};
        rows[0][1] = {255, 255, 255};
        DibBitmap image = imageOf(rows);
        std::srand(7);
        addScreenNoise(image, c.screenBits);
        int maxSeen[3] = {0, 0, 0};
        for (int y = 1; y < 20; ++y)
            for (int x = 0; x < 29; ++x) {
                const Rgb p = colourAt(image, x, y);
                for (int k = 0; k < 3; ++k) maxSeen[k] = std::max(maxSeen[k], p[k]);
            }
        EXPECT_GE(maxSeen[0], 3);
        EXPECT_LE(maxSeen[0], 4);
        EXPECT_LE(maxSeen[2], 4);
        EXPECT_GE(maxSeen[2], 3);
        EXPECT_LE(maxSeen[1], c.greenLimit);
        EXPECT_GE(maxSeen[1], c.greenLimit - 1);
        // The last column keeps its colour; sums above 254 become 255
        // rather than wrapping round.
        for (int y = 0; y < 20; ++y) EXPECT_EQ(colourAt(image, 29, y), (Rgb{0, 0, 0}));
        for (int v : colourAt(image, 0, 0)) EXPECT_TRUE(v == 254 || v == 255) << v;
        EXPECT_EQ(colourAt(image, 1, 0), (Rgb{255, 255, 255}));
        EXPECT_EQ(image.rowBits(5)[4 * 7 + 3], 0x5A);
        image.destroy();
    }
}

// ditherToScreen as the renderer runs it, with the screen depth of the
// desktop.
class DitherToScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureProgramResources();
        ASSERT_TRUE(loadPaletteTable());
        ASSERT_TRUE(desktop::startDesktop(desktop::BackendKind::headless, {320, 200}));
        currentPageLayout = nullptr;
    }
    void TearDown() override {
        desktop::SetScreenBitsPerPixel(32);
        currentPageLayout = nullptr;
        desktop::stopDesktop();
    }
    // 8 x 6 pixels of a smooth ramp with a white corner.
    static DibBitmap scene() {
        std::vector<std::vector<Rgb>> rows;
        for (int y = 0; y < 6; ++y) {
            rows.emplace_back();
            for (int x = 0; x < 8; ++x) rows.back().push_back({40 + 20 * x, 100 + 10 * y, 180 - 15 * x});
        }
        rows[0][0] = rows[0][1] = rows[0][2] = rows[1][0] = rows[1][1] = {255, 255, 255};
        return imageOf(rows);
    }
    static std::vector<std::uint8_t> bytesOf(const DibBitmap& image) {
        return {image.bits, image.bits + image.height * image.stride};
    }
};

TEST_F(DitherToScreenTest, ScreensOfManyColoursAndPrintingKeepTheImage) {
    for (int bits : {24, 32}) {
        desktop::SetScreenBitsPerPixel(bits);
        DibBitmap image = scene();
        const auto before = bytesOf(image);
        image.ditherToScreen(0);
        EXPECT_EQ(image.depth(), 32);
        EXPECT_EQ(bytesOf(image), before) << bits;
        image.destroy();
    }
    desktop::SetScreenBitsPerPixel(8);
    PageMapping page;
    currentPageLayout = &page;
    DibBitmap image = scene();
    const auto before = bytesOf(image);
    image.ditherToScreen(0);
    EXPECT_EQ(image.depth(), 32);
    EXPECT_EQ(bytesOf(image), before);
    image.destroy();
}

TEST_F(DitherToScreenTest, AnEightBitScreenGetsTheDiffusedImageEvenAfterEsc) {
    desktop::SetScreenBitsPerPixel(8);
    // White, palette index 0, is the background.
    DibBitmap reference = scene();
    DibBitmap expected;
    ASSERT_TRUE(expected.create(8, 6, 8));
    const std::uint8_t white[3] = {255, 255, 255};
    diffuseToColourCube(reference, expected, 0, white);
    DibBitmap image = scene();
    desktop::HDC oldDC = image.hdc;
    // Esc waits in the queue: the dithering polls it and goes on.
    desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    image.ditherToScreen(0);
    desktop::MSG left;
    EXPECT_FALSE(
        desktop::PeekMessage(&left, nullptr, desktop::WM_KEYDOWN, desktop::WM_KEYDOWN, desktop::PM_NOREMOVE))
        << "the progress poll takes the Esc";
    EXPECT_EQ(image.depth(), 8);
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 6);
    EXPECT_NE(image.hdc, oldDC);
    EXPECT_EQ(indexesOf(image), indexesOf(expected));
    // The white corner is the background: index 0, not the cube's white 252.
    EXPECT_EQ(image.rowBits(0)[2], 0);
    EXPECT_EQ(image.rowBits(1)[1], 0);
    // An 8-bit image is not dithered again.
    const auto before = bytesOf(image);
    image.ditherToScreen(0);
    EXPECT_EQ(bytesOf(image), before);
    image.destroy();
    expected.destroy();
    reference.destroy();
}

TEST_F(DitherToScreenTest, SixteenBitScreensGetNoiseThatDiffersFromRunToRun) {
    desktop::SetScreenBitsPerPixel(16);
    DibBitmap first = scene();
    const auto plain = bytesOf(first);
    first.ditherToScreen(0);
    desktop::Sleep(50);
    DibBitmap second = scene();
    second.ditherToScreen(0);
    EXPECT_EQ(first.depth(), 32);
    EXPECT_NE(bytesOf(first), plain);
    EXPECT_NE(bytesOf(first), bytesOf(second));
    first.destroy();
    second.destroy();
}

}  // namespace
