// Drawing into real windows: a top-level window and two children paint known
// shapes; the window's PNG, decoded by an independent image library, has the
// expected pixels. Rubber-band drawing with a not-xor pen restores them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/png.h"
#include "desktop/window.h"
#include "support/pil_images.h"

using namespace desktop;

namespace {

// Paints fixed shapes into a top-level window and two children through WM_PAINT and compares the
// captured pixels with computed ones. The fixture starts a headless desktop, creates the three
// windows with one shared procedure and pumps their paint messages before a test body runs.
// paintProc chooses the drawing by comparing its handle with the globals top, childA and childB,
// so these must be assigned before paint messages are dispatched. The drawing functions know just
// a device context, which lets the tests replay them on a memory bitmap or under another raster
// operation.
constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);
constexpr Color kRed = rgb(255, 0, 0);
constexpr Color kBlue = rgb(0, 0, 255);
constexpr Color kGreen = rgb(0, 160, 0);

// Globals because paintProc is a plain function with nothing but the handle to tell the windows
// apart. SetUp assigns them again for each test.
HWND top = nullptr, childA = nullptr, childB = nullptr;
const char* kLabel = "North";

// The two 900s are tenths of a degree: the text is turned by 90 degrees and runs upwards from its
// starting point. The caller owns the font and must delete it.
HFONT rotatedFont() {
    return CreateFont(24, 0, 900, 900, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
}

// The drawing of each window, on any device context.
void drawTop(HDC dc) {
    HFONT f = rotatedFont();
    HFONT old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    // The 5 is the length of kLabel. Turned by 90 degrees, the baseline is the vertical line x =
    // 60 and the text climbs from y = 200; the ink checks of the PNG test depend on both numbers.
    TextOut(dc, 60, 200, kLabel, 5);
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(f);
}
// The diagonal uses whatever pen the caller has selected: the default black one during WM_PAINT,
// the dotted one in the rubber-band test. The dashed line brings its own pen and then puts the
// caller's back.
void drawA(HDC dc) {
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 9, 9);
    HPEN dash = CreatePen(PS_DASH, 1, kRed);
    HPEN old = SelectObject(dc, dash);
    // In the default opaque background mode the gaps of a dashed pen are painted in the background
    // colour, so the line alternates red and blue instead of showing white between the dashes.
    SetBkColor(dc, kBlue);
    MoveToEx(dc, 0, 50, nullptr);
    LineTo(dc, 100, 50);
    SelectObject(dc, old);
    DeleteObject(dash);
}
void drawB(HDC dc) {
    HBRUSH green = CreateSolidBrush(kGreen);
    HBRUSH oldBrush = SelectObject(dc, green);
    // Polygon outlines with the current pen. The null pen leaves just the green fill, so no black
    // edge disturbs the pixel checks.
    HPEN oldPen = SelectObject(dc, static_cast<HPEN>(GetStockObject(NULL_PEN)));
    Point tri[] = {{10, 10}, {100, 10}, {10, 90}};
    Polygon(dc, tri, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(green);
}

// BeginPaint and EndPaint mark the window as painted. Without them WM_PAINT would keep coming back
// and the loop in pump() would not end.
LRESULT paintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (hwnd == top) drawTop(dc);
        if (hwnd == childA) drawA(dc);
        if (hwnd == childB) drawB(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Empties the queue, which is what brings the pending WM_PAINT messages to paintProc.
void pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}


class GdiWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startDesktop(BackendKind::headless, {640, 480}));
        WNDCLASS wc;
        wc.lpfnWndProc = paintProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "GdiPaintTest";
        RegisterClass(&wc);
        top = CreateWindow("GdiPaintTest", "Drawing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 320, 260,
                           nullptr, nullptr, nullptr, nullptr);
        // Child positions count from the client area of top. Both children end at y = 10 + 100 =
        // 110, which is where the PNG test starts to look for the text.
        childA = CreateWindow("GdiPaintTest", "", WS_CHILD | WS_VISIBLE, 10, 10, 120, 100, top, nullptr,
                              nullptr, nullptr);
        childB = CreateWindow("GdiPaintTest", "", WS_CHILD | WS_VISIBLE, 150, 10, 120, 100, top, nullptr,
                              nullptr, nullptr);
        ASSERT_TRUE(top && childA && childB);
        // By now the three globals are set, so paintProc recognises the windows when their first
        // paint arrives.
        pump();
    }
    void TearDown() override {
        // Destroying the parent destroys its children too, so they need no calls of their own.
        DestroyWindow(top);
        stopDesktop();
    }
};

}  // namespace

TEST_F(GdiWindowTest, PaintedShapesAppearInTheWindowsPng) {
    std::string path = testing::TempDir() + "/gdi_window.png";
    // With true the picture has the size of the client area, so the coordinates below are client
    // coordinates of top.
    ASSERT_TRUE(saveWindowPng(top, path, true));
    auto img = pil::decodeImage(path);
    Rect client;
    GetClientRect(top, &client);
    ASSERT_EQ(static_cast<int>(img.size()), client.height());
    ASSERT_EQ(static_cast<int>(img[0].size()), client.width());
    auto at = [&](int x, int y) { return img[y][x]; };

    // Child A at (10, 10): the 1-pixel diagonal, without its end point.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(at(10 + i, 10 + i), kBlack) << i;
    // LineTo leaves out its end point (9, 9), which is 10 + 9 = 19 here.
    EXPECT_EQ(at(19, 19), kWhite);
    EXPECT_EQ(at(11, 10), kWhite);
    EXPECT_EQ(at(10, 11), kWhite);
    // The dashed line: 18 red, 6 in the background colour, 18 red ...
    for (int x = 0; x < 100; ++x) EXPECT_EQ(at(10 + x, 60), (x % 24) < 18 ? kRed : kBlue) << x;
    EXPECT_EQ(at(110, 60), kWhite);
    // Child B at (150, 10): the filled triangle.
    EXPECT_EQ(at(150 + 20, 10 + 20), kGreen);
    EXPECT_EQ(at(150 + 10, 10 + 10), kGreen);
    EXPECT_EQ(at(150 + 90, 10 + 80), kWhite);
    // The edge from (100, 10) to (10, 90) crosses y = 50 halfway, at x = 55. So x = 60 is outside
    // and x = 50 inside.
    EXPECT_EQ(at(150 + 60, 10 + 50), kWhite);  // beyond the hypotenuse
    EXPECT_EQ(at(150 + 50, 10 + 50), kGreen);  // just inside it

    // The rotated text in the top-level window equals the same text drawn
    // into a memory bitmap, pixel for pixel.
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(client.width(), client.height(), 1, 32, nullptr);
    HBITMAP old = SelectObject(mem, bm);
    // The bitmap was created without pixel data, so it needs the window's white background before
    // the two can be compared.
    FillRect(mem, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    drawTop(mem);
    int ink = 0;
    for (int y = 110; y < client.height(); ++y)
        for (int x = 0; x < 140; ++x) {
            ASSERT_EQ(at(x, y), GetPixel(mem, x, y)) << x << "," << y;
            if (at(x, y) == kBlack) {
                ++ink;
                EXPECT_LE(x, 62);  // a vertical baseline at x = 60 with the letters to its left
                EXPECT_LE(y, 200);
            }
        }
    // Two blank pictures would match as well; the count proves that text was drawn.
    EXPECT_GT(ink, 50);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
}

// The operation stores not (pixel xor pen), and doing it twice gives the pixel back. With pixel
// 0xFF and pen 0x1E the first pass gives 0x1E and the second 0xFF again.
TEST_F(GdiWindowTest, NotXorRubberBandTwiceRestoresTheWindow) {
    Pixmap before;
    ASSERT_TRUE(captureWindow(top, &before, false));
    // Both calls must draw exactly the same things, because a pixel returns to its old value only
    // when the second pass repeats what the first did to it.
    auto rubberBand = [] {
        for (HWND h : {top, childA, childB}) {
            HDC dc = GetDC(h);
            SetROP2(dc, R2_NOTXORPEN);
            HPEN pen = CreatePen(PS_DOT, 1, rgb(30, 200, 90));
            HPEN old = SelectObject(dc, pen);
            // The null brush keeps Rectangle and Ellipse to their outlines.
            SelectObject(dc, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
            MoveToEx(dc, 2, 95, nullptr);
            LineTo(dc, 115, 3);
            Rectangle(dc, 5, 5, 90, 70);
            Ellipse(dc, 20, 20, 110, 95);
            drawA(dc);  // the scene's own shapes, mixed in as well
            SelectObject(dc, old);
            DeleteObject(pen);
            ReleaseDC(h, dc);
        }
    };
    rubberBand();
    Pixmap during;
    ASSERT_TRUE(captureWindow(top, &during, false));
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) changed += before.at(x, y) != during.at(x, y);
    // Guards the final check, which would also hold if the drawing had done nothing.
    EXPECT_GT(changed, 100);
    rubberBand();
    Pixmap after;
    ASSERT_TRUE(captureWindow(top, &after, false));
    ASSERT_EQ(after.width(), before.width());
    ASSERT_EQ(after.height(), before.height());
    int differing = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) differing += before.at(x, y) != after.at(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(GdiWindowTest, WindowDeviceContextsKnowTheirSurfaces) {
    HDC dc = GetDC(childA);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), childA);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 120);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 100);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    Rect box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (Rect{0, 0, 120, 100}));
    EXPECT_EQ(ReleaseDC(childA, dc), 1);
    EXPECT_EQ(ReleaseDC(childA, dc), 0);  // already released
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 640);
    // A pixel set on the whole-window DC lands in the frame picture.
    HDC whole = GetWindowDC(top);
    ASSERT_NE(whole, nullptr);
    // The origin of a whole-window DC is the corner of the frame, not of the client area, and
    // captureWindow with false uses the same origin.
    SetPixel(whole, 0, 0, kRed);
    ReleaseDC(top, whole);
    Pixmap frame;
    ASSERT_TRUE(captureWindow(top, &frame, false));
    EXPECT_EQ(colorOfPixel(frame.at(0, 0)), kRed);
    ReleaseDC(nullptr, screen);
    // A destroyed window's DC draws nothing and fails gracefully.
    HDC lost = GetDC(childB);
    DestroyWindow(childB);
    childB = nullptr;
    EXPECT_EQ(GetPixel(lost, 1, 1), CLR_INVALID);
    // Drawing on the lost surface still reports success, while reading from it gives CLR_INVALID.
    EXPECT_TRUE(LineTo(lost, 5, 5));
    ReleaseDC(nullptr, lost);
}

TEST_F(GdiWindowTest, TheScreenDepthIsWhatTheDisplayIsSetToShow) {
    HDC window = GetDC(childA);
    HDC screen = GetDC(nullptr);
    // Nothing is selected into this one, so it keeps its initial monochrome bitmap and stays at 1
    // bit whatever the screen depth.
    HDC mono = CreateCompatibleDC(screen);
    HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP old = SelectObject(mem, colour);
    SetScreenBitsPerPixel(16);
    SetScreenBitsPerPixel(12);  // not a screen depth: ignored
    // The new depth shows in device contexts obtained before the change, and in the memory one
    // through its colour bitmap.
    for (HDC dc : {window, screen, mem}) EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(mono, BITSPIXEL), 1);
    // The pixels stay 32-bit: a colour drawn reads back unchanged.
    SetPixel(mem, 1, 1, rgb(1, 2, 3));
    EXPECT_EQ(GetPixel(mem, 1, 1), rgb(1, 2, 3));
    SetScreenBitsPerPixel(32);
    EXPECT_EQ(GetDeviceCaps(window, BITSPIXEL), 32);
    SelectObject(mem, old);
    DeleteObject(colour);
    DeleteDC(mem);
    DeleteDC(mono);
    ReleaseDC(nullptr, screen);
    ReleaseDC(childA, window);
}

TEST_F(GdiWindowTest, ScreenPixelsSavedToABitmapAreRestoredAfterAPopUp) {
    // Save a screen rectangle, draw a pop-up over it on the display DC, put it back.
    HDC display = CreateDC("DISPLAY");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(CreateDC("PRINTER"), nullptr);
    Pixmap before;
    ASSERT_TRUE(captureScreen(&before));
    HDC mem = CreateCompatibleDC(display);
    HBITMAP saved = CreateCompatibleBitmap(display, 101, 81);
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 1);  // until a colour bitmap is selected
    HBITMAP old = SelectObject(mem, saved);
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 32);
    // The copy has to come before the fill below. Its 101 by 81 pixels match the pop-up: 161 - 60
    // and 131 - 50.
    ASSERT_TRUE(BitBlt(mem, 0, 0, 101, 81, display, 60, 50, SRCCOPY));
    Rect popup{60, 50, 161, 131};
    FillRect(display, &popup, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    EXPECT_EQ(GetPixel(display, 100, 100), rgb(64, 64, 64));
    ASSERT_TRUE(BitBlt(display, 60, 50, 101, 81, mem, 0, 0, SRCCOPY));
    Pixmap after;
    ASSERT_TRUE(captureScreen(&after));
    ASSERT_EQ(after.width(), before.width());
    int differing = 0;
    // Compares the whole screen, so a stray write outside the saved rectangle would be counted
    // too.
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) differing += before.at(x, y) != after.at(x, y);
    EXPECT_EQ(differing, 0);
    SelectObject(mem, old);
    DeleteObject(saved);
    DeleteDC(mem);
    DeleteDC(display);
}
