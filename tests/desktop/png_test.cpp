// PNG files of pixels, windows and the screen, checked with an independent
// reader (Python's PIL) as well as our own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "desktop/backend.h"
#include "desktop/messages.h"
#include "desktop/png.h"
#include "desktop/window.h"
#include "desktop/window_surface.h"
#include "support/pil_images.h"

using namespace desktop;

namespace {

std::string tempPath(const std::string& name) { return ::testing::TempDir() + "/png_test_" + name; }


LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Colours the client area directly, without a paint message, and reports the change once at the
// end. The window must exist, since its pixmap is used unchecked.
void fillClient(HWND hwnd, std::uint32_t pixel) {
    Pixmap* p = windowClientPixmap(hwnd);
    for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x) p->set(x, y, pixel);
    windowPixelsChanged(hwnd);
}

class PngTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDesktop(BackendKind::headless, {400, 300});
        WNDCLASS wc;
        wc.lpfnWndProc = plainProc;
        wc.lpszClassName = "PngTest";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    void TearDown() override { stopDesktop(); }
};

TEST_F(PngTest, AnIndependentReaderSeesTheSamePixels) {
    // The corners differ and the sides are unequal, so swapped rows, columns or colour channels
    // would show up. 0x123456 has three different channels, which must read back as 18, 52 and 86;
    // the untouched pixel at (1,1) stays black.
    Pixmap p(7, 3, 0);
    p.set(0, 0, 0x00FF0000);
    p.set(6, 0, 0x0000FF00);
    p.set(0, 2, 0x000000FF);
    p.set(6, 2, 0x00123456);
    p.set(3, 1, 0x00FFFFFF);
    std::string path = tempPath("pixels.png");
    ASSERT_TRUE(writePng(p, path));
    std::string out =
        pil::runPython(
            "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nprint(im.mode, im.size)\n"
            "for xy in [(0,0),(6,0),(0,2),(6,2),(3,1),(1,1)]: print(im.getpixel(xy))",
            path)
            .output;
    EXPECT_EQ(out,
              "RGB (7, 3)\n(255, 0, 0)\n(0, 255, 0)\n(0, 0, 255)\n(18, 52, 86)\n(255, 255, 255)\n(0, 0, 0)\n");

    Pixmap back;
    ASSERT_TRUE(readPng(path, &back));
    ASSERT_EQ(back.width(), 7);
    ASSERT_EQ(back.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(back.at(x, y), p.at(x, y)) << x << "," << y;
}

TEST_F(PngTest, ReadingTakesOtherLayoutsAndRefusesBadFiles) {
    // A palette image with transparency, written by the independent writer.
    std::string path = tempPath("palette.png");
    std::string out = pil::runPython(
                          "import sys\nfrom PIL import Image\nim = Image.new(\"P\", (2, 2))\n"
                          "im.putpalette([10,20,30, 200,100,50])\nim.putpixel((1,0), 1)\nim.save(sys.argv[1], "
                          "transparency=0)\nprint(\"ok\")",
                          path)
                          .output;
    ASSERT_EQ(out, "ok\n");
    Pixmap p;
    ASSERT_TRUE(readPng(path, &p));
    // Palette entry 0 is marked transparent, yet its colour 10, 20, 30 comes back as 0x0A141E:
    // transparency is dropped without blending. Entry 1, which is 200, 100, 50, becomes 0xC86432.
    EXPECT_EQ(p.at(0, 0), 0x000A141Eu);
    EXPECT_EQ(p.at(1, 0), 0x00C86432u);

    std::string bad = tempPath("bad.png");
    // The file begins with the proper PNG signature, so checking the first bytes alone would not
    // be enough to refuse it.
    std::ofstream(bad) << "\x89PNG\r\n\x1a\n not really";
    EXPECT_FALSE(readPng(bad, &p));
    EXPECT_FALSE(readPng(tempPath("missing.png"), &p));
    // Writing fails for a picture without pixels and for a folder that does not exist, and both
    // are reported by the return value.
    EXPECT_FALSE(writePng(Pixmap(0, 0), tempPath("empty.png")));
    EXPECT_FALSE(writePng(Pixmap(2, 2), "/nonexistent-dir/x.png"));
}

TEST_F(PngTest, AWindowPictureHoldsItsShownChildrenAndNothingAboveIt) {
    // The window has a green child, a hidden blue child and another top-level window over its
    // top-left corner. Their different colours tell which of them got into a picture.
    HWND top = CreateWindow("PngTest", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 50, 40, 100, 80, nullptr, nullptr,
                            nullptr, nullptr);
    HWND kid = CreateWindow("PngTest", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top, nullptr, nullptr,
                            nullptr);
    HWND hidden = CreateWindow("PngTest", "", WS_CHILD, 60, 10, 20, 20, top, nullptr, nullptr, nullptr);
    HWND cover = CreateWindow("PngTest", "", WS_POPUP | WS_VISIBLE, 50, 40, 30, 30, nullptr, nullptr, nullptr,
                              nullptr);
    // Waiting paint messages are handled before the colours are filled in, since a later paint
    // could erase them.
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    fillClient(top, 0x00FF0000);
    fillClient(kid, 0x0000FF00);
    fillClient(hidden, 0x000000FF);
    fillClient(cover, 0x00FFFF00);

    std::string path = tempPath("window.png");
    ASSERT_TRUE(saveWindowPng(top, path, true));
    Pixmap client;
    ASSERT_TRUE(readPng(path, &client));
    ASSERT_EQ(client.width(), 98);  // inside the 1-pixel border
    ASSERT_EQ(client.height(), 78);
    EXPECT_EQ(client.at(0, 0), 0x00FF0000u);    // the covering window is not in it
    // The shown child covers client positions 10 to 29 in both directions, so (15,15) lies inside
    // it. The point (65,15) in the next check lies where the hidden child would be.
    EXPECT_EQ(client.at(15, 15), 0x0000FF00u);  // the child is
    EXPECT_EQ(client.at(65, 15), 0x00FF0000u);  // the hidden child is not
    Pixmap whole;
    ASSERT_TRUE(captureWindow(top, &whole, false));
    EXPECT_EQ(whole.width(), 100);
    // The whole window includes the 1-pixel border, so client position 15 moves to 16.
    EXPECT_EQ(whole.at(16, 16), 0x0000FF00u);
    EXPECT_NE(whole.at(0, 0), 0x00FF0000u);  // the border

    // The screen shows the covering window over the top-left corner.
    ASSERT_TRUE(saveScreenPng(tempPath("screen.png")));
    // The first point lies in the covering window and the second in the uncovered part of the red
    // one. The third is client position (15,15) again: 50 + 1 + 15 is 66 and 40 + 1 + 15 is 56.
    // The child is there, but on the screen the covering window hides it.
    std::string out = pil::runPython(
                          "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nprint(im.size, "
                          "im.getpixel((55,45)), "
                          "im.getpixel((140,100)), im.getpixel((66,56)))",
                          tempPath("screen.png"))
                          .output;
    EXPECT_EQ(out, "(400, 300) (255, 255, 0) (255, 0, 0) (255, 255, 0)\n");
    // A null window is refused by the return value.
    EXPECT_FALSE(saveWindowPng(nullptr, path, true));
}

}  // namespace
