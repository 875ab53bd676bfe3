// Bitmaps, DIB sections, bitmap files, blits with raster operations,
// stretching and scrolling.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "desktop/gdi.h"
#include "support/pil_images.h"

using namespace desktop;

namespace {

constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);
constexpr Color kRed = rgb(255, 0, 0);
constexpr Color kBlue = rgb(0, 0, 255);

// A memory DC holding its own bitmap.
struct MemDC {
    HDC dc;
    HBITMAP bitmap;
    HBITMAP old;
    explicit MemDC(HBITMAP b) : dc(CreateCompatibleDC(nullptr)), bitmap(b) { old = SelectObject(dc, b); }
    MemDC(int w, int h) : MemDC(CreateBitmap(w, h, 1, 32, nullptr)) {}
    ~MemDC() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    void fill(Color c, Rect r) {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
};

std::uint32_t bits(Color c) { return (redOf(c) << 16) | (greenOf(c) << 8) | blueOf(c); }
Color colorOf(std::uint32_t v) { return rgb(v >> 16, (v >> 8) & 0xFF, v & 0xFF); }

}  // namespace

TEST(GdiBlits, RasterOperationsCombineSourcePatternAndDestination) {
    const Color s = rgb(0xF0, 0x33, 0x0F), d = rgb(0xCC, 0x55, 0xAA), p = rgb(0x3C, 0x99, 0x66);
    const std::uint32_t S = bits(s), D = bits(d), P = bits(p), M = 0xFFFFFF;
    struct Case {
        const char* name;
        std::uint32_t rop;
        std::uint32_t expect;
    } cases[] = {
        {"SRCCOPY", SRCCOPY, S},
        {"SRCAND", SRCAND, S & D},
        {"SRCPAINT", SRCPAINT, S | D},
        {"SRCINVERT", SRCINVERT, S ^ D},
        {"SRCERASE", SRCERASE, S & ~D & M},
        {"NOTSRCCOPY", NOTSRCCOPY, ~S & M},
        {"NOTSRCERASE", NOTSRCERASE, ~(S | D) & M},
        {"MERGECOPY", MERGECOPY, S & P},
        {"MERGEPAINT", MERGEPAINT, (~S | D) & M},
        {"PATCOPY", PATCOPY, P},
        {"PATPAINT", PATPAINT, (P | ~S | D) & M},
        {"PATINVERT", PATINVERT, P ^ D},
        {"DSTINVERT", DSTINVERT, ~D & M},
        {"BLACKNESS", BLACKNESS, 0},
        {"WHITENESS", WHITENESS, M},
    };
    MemDC src(4, 4);
    src.fill(s, {0, 0, 4, 4});
    for (const Case& k : cases) {
        MemDC dst(6, 6);
        dst.fill(d, {0, 0, 6, 6});
        HBRUSH brush = CreateSolidBrush(p);
        HBRUSH old = SelectObject(dst.dc, brush);
        EXPECT_TRUE(BitBlt(dst.dc, 1, 1, 3, 3, src.dc, 0, 0, k.rop)) << k.name;
        EXPECT_EQ(GetPixel(dst.dc, 2, 2), colorOf(k.expect)) << k.name;
        EXPECT_EQ(GetPixel(dst.dc, 4, 2), d) << k.name;  // outside the blit
        SelectObject(dst.dc, old);
        DeleteObject(brush);
    }
    MemDC dst(2, 2);
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));  // the source is needed
    EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 2, 2, WHITENESS));
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), kWhite);
}

TEST(GdiBlits, StretchingDoublesMirrorsAndMergesPixels) {
    MemDC src(2, 2);
    const Color c00 = kRed, c10 = rgb(0, 255, 0), c01 = kBlue, c11 = rgb(10, 20, 30);
    SetPixel(src.dc, 0, 0, c00);
    SetPixel(src.dc, 1, 0, c10);
    SetPixel(src.dc, 0, 1, c01);
    SetPixel(src.dc, 1, 1, c11);
    MemDC dst(6, 6);
    dst.fill(kWhite, {0, 0, 6, 6});
    ASSERT_TRUE(StretchBlt(dst.dc, 1, 1, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    const Color want[2][2] = {{c00, c10}, {c01, c11}};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            bool in = x >= 1 && x < 5 && y >= 1 && y < 5;
            EXPECT_EQ(GetPixel(dst.dc, x, y), in ? want[(y - 1) / 2][(x - 1) / 2] : kWhite) << x << "," << y;
        }
    // A negative destination width mirrors left and right.
    ASSERT_TRUE(StretchBlt(dst.dc, 5, 1, -4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), c10);
    EXPECT_EQ(GetPixel(dst.dc, 4, 4), c01);

    // Shrinking 4 x 1 to 1 x 1: black on white keeps the dark pixel, white on
    // black keeps the light one, colour on colour keeps one of them.
    MemDC line(4, 1);
    line.fill(kWhite, {0, 0, 4, 1});
    SetPixel(line.dc, 2, 0, kBlack);
    MemDC one(1, 1);
    struct Case {
        int mode;
        Color expect;
    } cases[] = {{BLACKONWHITE, kBlack}, {WHITEONBLACK, kWhite}};
    for (const Case& k : cases) {
        SetStretchBltMode(one.dc, k.mode);
        StretchBlt(one.dc, 0, 0, 1, 1, line.dc, 0, 0, 4, 1, SRCCOPY);
        EXPECT_EQ(GetPixel(one.dc, 0, 0), k.expect) << k.mode;
    }
}

TEST(GdiBlits, MonochromeBitmapsUseTheTextAndBackgroundColours) {
    // Monochrome source: 1 bits take the destination's background colour, 0 bits its text colour.
    const unsigned char rows[4] = {0x80, 0, 0x40, 0};  // (0,0) and (1,1) white
    MemDC mono(CreateBitmap(2, 2, 1, 1, rows));
    EXPECT_EQ(GetDeviceCaps(mono.dc, BITSPIXEL), 1);
    MemDC dst(2, 2);
    SetTextColor(dst.dc, kRed);
    SetBkColor(dst.dc, kBlue);
    BitBlt(dst.dc, 0, 0, 2, 2, mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), kBlue);
    EXPECT_EQ(GetPixel(dst.dc, 1, 0), kRed);
    EXPECT_EQ(GetPixel(dst.dc, 1, 1), kBlue);

    // Colour source into a monochrome bitmap: the source's background colour becomes white.
    MemDC colour(2, 1);
    SetPixel(colour.dc, 0, 0, rgb(1, 2, 3));
    SetPixel(colour.dc, 1, 0, rgb(250, 250, 250));
    SetBkColor(colour.dc, rgb(1, 2, 3));
    MemDC target(CreateCompatibleBitmap(mono.dc, 2, 1));
    EXPECT_EQ(GetDeviceCaps(target.dc, BITSPIXEL), 1);
    BitBlt(target.dc, 0, 0, 2, 1, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(target.dc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(target.dc, 1, 0), kBlack);
    // Drawing on a monochrome bitmap keeps the nearer of black and white.
    EXPECT_EQ(SetPixel(target.dc, 1, 0, rgb(200, 190, 220)), kWhite);
    EXPECT_EQ(GetPixel(target.dc, 1, 0), kWhite);
}

TEST(GdiBitmaps, DibSectionsExposeTheirBitsInFileOrder) {
    // An 8-bit bottom-up DIB with a colour table, written through its bits.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 5;  // rows padded to 8 bytes
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biClrUsed = 3;
    info.bmiColors[1] = {0, 0, 255, 0};  // red
    info.bmiColors[2] = {255, 0, 0, 0};  // blue
    void* raw = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(raw, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObject(dib, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidthBytes, 8);
    EXPECT_EQ(bm.bmBits, raw);
    auto* b = static_cast<unsigned char*>(raw);
    b[0 * 8 + 4] = 1;  // stored row 0 is the bottom row: pixel (4, 2)
    b[2 * 8 + 0] = 2;  // stored row 2 is the top row: pixel (0, 0)
    {
        MemDC src(dib);
        EXPECT_EQ(GetPixel(src.dc, 4, 2), kRed);
        EXPECT_EQ(GetPixel(src.dc, 0, 0), kBlue);
        EXPECT_EQ(GetPixel(src.dc, 1, 1), kBlack);
        // Drawing into it stores the nearest table entry.
        SetPixel(src.dc, 2, 1, rgb(240, 10, 10));
        EXPECT_EQ(b[1 * 8 + 2], 1);
        src.bitmap = CreateBitmap(1, 1, 1, 32, nullptr);  // keep the DIB for below
    }

    // A 1-bit template: white clear pixels keep the picture under SRCAND, set
    // pixels darken it to their table colour.
    BITMAPINFO t{};
    t.bmiHeader.biWidth = 64;
    t.bmiHeader.biHeight = 2;
    t.bmiHeader.biBitCount = 1;
    t.bmiColors[0] = {255, 255, 255, 0};
    t.bmiColors[1] = {0, 64, 128, 0};  // rgb(128, 64, 0)
    void* tbits = nullptr;
    HBITMAP tmpl = CreateDIBSection(nullptr, &t, DIB_RGB_COLORS, &tbits, nullptr, 0);
    ASSERT_NE(tmpl, nullptr);
    static_cast<unsigned char*>(tbits)[8] = 0x80;  // top row (stored second), pixel 0
    MemDC tdc(tmpl);
    MemDC plan(4, 2);
    plan.fill(rgb(200, 200, 200), {0, 0, 4, 2});
    BitBlt(plan.dc, 0, 0, 4, 2, tdc.dc, 0, 0, SRCAND);
    EXPECT_EQ(GetPixel(plan.dc, 0, 0), rgb(128, 64, 0));
    EXPECT_EQ(GetPixel(plan.dc, 1, 0), rgb(200, 200, 200));
    EXPECT_EQ(GetPixel(plan.dc, 0, 1), rgb(200, 200, 200));
    DeleteObject(dib);

    // Refused shapes.
    BITMAPINFO bad{};
    bad.bmiHeader.biWidth = 4;
    bad.bmiHeader.biHeight = 4;
    bad.bmiHeader.biBitCount = 16;
    EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &raw, nullptr, 0), nullptr);
    EXPECT_EQ(raw, nullptr);
    bad.bmiHeader.biBitCount = 32;
    bad.bmiHeader.biWidth = 1 << 20;
    EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &raw, nullptr, 0), nullptr);
    EXPECT_EQ(CreateBitmap(0, 5, 1, 32, nullptr), nullptr);
}

TEST(GdiBitmaps, BitmapFilesReadAsAnImageLibraryWritesThem) {
    // The image library writes the files; the decoded pixels must match.
    std::string dir = testing::TempDir();
    const pil::PythonRun made = pil::runPython(
        "import sys\n"
        "from PIL import Image\n"
        "d = sys.argv[1]\n"
        "im = Image.new('RGB', (7, 5))\n"
        "for y in range(5):\n"
        "    for x in range(7):\n"
        "        im.putpixel((x, y), (x * 30, y * 50, (x * y * 13) % 256))\n"
        "im.save(d + '/gdi_rgb.bmp')\n"
        "im.convert('P', palette=Image.ADAPTIVE, colors=16).save(d + '/gdi_pal.bmp')\n"
        "m = Image.new('1', (9, 3), 0)\n"
        "m.putpixel((0, 0), 1); m.putpixel((8, 2), 1)\n"
        "m.save(d + '/gdi_mono.bmp')\n",
        dir);
    ASSERT_TRUE(made.ok) << made.output;
    auto load = [&](const std::string& name) {
        std::ifstream f(dir + "/" + name, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
    };
    std::vector<unsigned char> rgbFile = load("gdi_rgb.bmp");
    HBITMAP h = CreateBitmapFromBmp(rgbFile);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetBitmapSize(h), (Size{7, 5}));
    {
        MemDC m(h);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(GetPixel(m.dc, x, y), rgb(x * 30, y * 50, (x * y * 13) % 256)) << x << "," << y;
    }
    HBITMAP pal = CreateBitmapFromBmp(load("gdi_pal.bmp"));
    ASSERT_NE(pal, nullptr);
    DeleteObject(pal);
    HBITMAP mono = CreateBitmapFromBmp(load("gdi_mono.bmp"));
    ASSERT_NE(mono, nullptr);
    {
        MemDC m(mono);
        EXPECT_EQ(GetDeviceCaps(m.dc, BITSPIXEL), 1);
        EXPECT_EQ(GetPixel(m.dc, 0, 0), kWhite);
        EXPECT_EQ(GetPixel(m.dc, 8, 2), kWhite);
        EXPECT_EQ(GetPixel(m.dc, 4, 1), kBlack);
    }
    // Every truncation of a valid file is refused.
    for (std::size_t n = 0; n < rgbFile.size(); n += 7) {
        std::span<const unsigned char> cut(rgbFile.data(), n);
        EXPECT_EQ(CreateBitmapFromBmp(cut), nullptr) << n;
    }
    // A header claiming a huge colour table is refused.
    std::vector<unsigned char> bad = load("gdi_pal.bmp");
    bad[14 + 32] = 0xFF;
    bad[14 + 33] = 0xFF;
    EXPECT_EQ(CreateBitmapFromBmp(bad), nullptr);
}

TEST(GdiBlits, ScrollMovesPixelsAndReportsTheUncoveredStrip) {
    MemDC m(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) SetPixel(m.dc, x, y, rgb(x * 10, y * 10, 7));
    Rect area{0, 0, 18, 18};  // the scroll bars keep their pixels
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    Rect updateRect;
    ASSERT_TRUE(ScrollDC(m.dc, 3, -5, &area, &area, update, &updateRect));
    for (int y = 0; y < 13; ++y)
        for (int x = 3; x < 18; ++x)
            ASSERT_EQ(GetPixel(m.dc, x, y), rgb((x - 3) * 10, (y + 5) * 10, 7)) << x << "," << y;
    EXPECT_EQ(GetPixel(m.dc, 18, 3), rgb(180, 30, 7));  // outside the area: unchanged
    EXPECT_EQ(updateRect, (Rect{0, 0, 18, 18}));
    EXPECT_TRUE(PtInRegion(update, 1, 1));    // the left strip
    EXPECT_TRUE(PtInRegion(update, 10, 15));  // the bottom strip
    EXPECT_FALSE(PtInRegion(update, 10, 10));
    Rect box;
    EXPECT_EQ(GetRgnBox(update, &box), COMPLEXREGION);
    DeleteObject(update);
}
