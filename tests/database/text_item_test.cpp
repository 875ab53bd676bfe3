// The text item: layout of lines and box, and drawing into a window.
#include "database/text_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/text.h"
#include "desktop/window.h"
#include "desktop/window_surface.h"

namespace {

using namespace desktop;

// At kScale the window shows 40 by 30 metres, so a reference point at (20, 15) sits in its middle.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr double kScale = 10.0;  // pixels per metre

// Each test runs on its own headless desktop with a white window, so pixels left by one test can't
// reach the next.
class TextItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDesktop(BackendKind::headless, {640, 480});
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "TextItemTest";
        RegisterClass(&wc);
        hwnd = CreateWindow("TextItemTest", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                            nullptr, nullptr);
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs. That
        // is why TearDown checks dc before releasing it.
        ASSERT_NE(hwnd, nullptr);
        dc = GetDC(hwnd);
        ASSERT_NE(dc, nullptr);
        clear();
        device.dc = dc;
        device.scaleX = device.scaleY = kScale;
        // World y grows upwards and device y downwards, so y is subtracted from the window height:
        // the point (5, 10) lands on pixel (50, 200). The casts cut off fractions of a pixel.
        device.worldToDevice = [](double x, double y) {
            return Point{static_cast<int>(x * kScale), static_cast<int>(kHeight - y * kScale)};
        };
        // Index 0 is the same white that clear() paints, so text drawn with it leaves no ink.
        // Index 1, used by the drawing tests, is black.
        device.paletteColour = [](int index) { return index == 0 ? rgb(255, 255, 255) : rgb(0, 0, 0); };
        device.paperColourIndex = 0;
    }
    void TearDown() override {
        if (dc) ReleaseDC(hwnd, dc);
        stopDesktop();
    }

    void clear() {
        HBRUSH white = CreateSolidBrush(rgb(255, 255, 255));
        Rect all{0, 0, kWidth, kHeight};
        FillRect(dc, &all, white);
        DeleteObject(reinterpret_cast<HGDIOBJ>(white));
    }

    // The box gets a reference point but no size. It has no usable corners until layout()
    // succeeds, so tests call layout() before draw().
    DBText makeText(const char* s, double height, double x, double y, int alignment, double degrees = 0.0) {
        DBText t;
        t.text.assign(s);
        t.font.height = height;
        t.box.setReference(x, y, 0, 0, alignment);
        t.box.setAngleDegrees(degrees);
        return t;
    }

    // Counts dark pixels inside the device image of the box grown by 'grow'
    // pixels, and outside it.
    void countInk(const DBox& box, double grow, int* inside, int* outside) {
        Pixmap* pixels = windowClientPixmap(hwnd);
        ASSERT_NE(pixels, nullptr);
        double px[4], py[4];
        // Corners are stored top-left, top-right, bottom-left, bottom-right. Taking 0, 1, 3, 2
        // walks round the outline; in stored order two of the edges would be diagonals and the
        // inside test would fail.
        const int order[4] = {0, 1, 3, 2};
        for (int k = 0; k < 4; ++k) {
            px[k] = box.corner[order[k]].x * kScale;
            py[k] = kHeight - box.corner[order[k]].y * kScale;
        }
        *inside = *outside = 0;
        for (int y = 0; y < pixels->height(); ++y) {
            for (int x = 0; x < pixels->width(); ++x) {
                std::uint32_t p = pixels->at(x, y);
                // All three channels must be in the darker half, so pale edge pixels of a glyph
                // don't count as ink.
                bool dark = ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128;
                if (!dark) continue;
                // Inside a convex quadrilateral: on the same side of every edge,
                // allowing 'grow' pixels of slack.
                double cx = x + 0.5, cy = y + 0.5;
                bool in = true;
                double sign = 0;
                for (int k = 0; k < 4; ++k) {
                    double ex = px[(k + 1) % 4] - px[k], ey = py[(k + 1) % 4] - py[k];
                    double len = std::hypot(ex, ey);
                    // Dividing by the edge length turns the cross product into a signed distance
                    // in pixels from the edge's line, which makes it comparable with 'grow'. With
                    // 1.5, a pixel centre 1.4 beyond an edge still counts as inside and one 1.6
                    // beyond it doesn't.
                    double cross = (ex * (cy - py[k]) - ey * (cx - px[k])) / len;
                    if (sign == 0) {
                        // The winding of the image is fixed by the first edge.
                        double wx = px[2] - px[0], wy = py[2] - py[0];
                        // The diagonal to the opposite corner always points to the inner side of
                        // the first edge. Its sign therefore tells which side is inside, whichever
                        // way the y flip and the box angle turn the outline.
                        sign = (ex * wy - ey * wx) > 0 ? 1 : -1;
                    }
                    if (cross * sign < -grow) in = false;
                }
                (in ? *inside : *outside) += 1;
            }
        }
    }

    int totalInk() {
        Pixmap* pixels = windowClientPixmap(hwnd);
        int n = 0;
        // One colour channel is enough here, since the test palette holds nothing but black and
        // white.
        for (int y = 0; y < pixels->height(); ++y)
            for (int x = 0; x < pixels->width(); ++x)
                if ((pixels->at(x, y) & 0xFF) < 128) ++n;
        return n;
    }

    // Cell height of the measuring font (48 device units) of the item's face.
    int measuringCellHeight(const DBText& t) {
        HFONT f = CreateFont(48, 24, 0, 0, 400, 0, 0, 0, 1, 4, 32, 2, 2, t.font.face);
        HFONT old = SelectObject(dc, f);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        // The previous font goes back into the device context first, because a GDI object must not
        // be deleted while it is selected.
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(f));
        return tm.tmHeight;
    }

    HWND hwnd = nullptr;
    HDC dc = nullptr;
    TextDevice device;
};

}  // namespace

TEST_F(TextItemTest, NewItemDefaults) {
    DBText t;
    EXPECT_EQ(t.header.kind, 6);
    EXPECT_EQ(t.header.state, 1);
    EXPECT_EQ(t.props.layerId, 111);
    // Alignment 512 ties the reference point to the bottom-left corner, and the box stays invalid
    // until a layout gives it a size.
    EXPECT_EQ(t.box.alignment, 512);
    EXPECT_EQ(t.box.valid, 0);
    EXPECT_EQ(t.font.height, 1.0);
    EXPECT_EQ(t.lines.count, 0);
    EXPECT_FALSE(t.hasText());
}

TEST_F(TextItemTest, EmptyTextLaysOutToFalseAndDrawsNothing) {
    DBText t = makeText("", 3.0, 5, 10, 512);
    EXPECT_FALSE(t.layout(device, false));
    EXPECT_FALSE(t.layout(device, true));
    t.draw(device, 1, false);
    EXPECT_EQ(totalInk(), 0);
}

TEST_F(TextItemTest, ParagraphsGiveOneLineEachAndThreePointTwoCells) {
    DBText t = makeText("first\nsecond line\nthird", 3.0, 5, 10, 512);
    ASSERT_TRUE(t.layout(device, false));
    ASSERT_EQ(t.lines.count, 3);
    // Measuring units per device pixel: a 3 metre font is 30 pixels high, so f is 48 / 30 = 1.6.
    // Dividing by f and then by kScale turns measured units into metres. A cell of 55 units would
    // give a box of 3.2 * 55 / 1.6 / 10 = 11 metres. The 3.2 is three lines plus two gaps of a
    // tenth of a line.
    double f = 48.0 / (3.0 * kScale);
    EXPECT_NEAR(t.box.height, 3.2 * measuringCellHeight(t) / f / kScale, 1e-9);
    EXPECT_NEAR(t.box.width, t.lines.maxLineWidth() / f / kScale, 1e-9);
    EXPECT_EQ(t.lines.maxLineWidth(), t.lines.line(1).width);
    EXPECT_TRUE(t.box.valid);
    // The reference point stays at the bottom-left corner.
    EXPECT_NEAR(t.box.corner[2].x, 5, 1e-9);
    EXPECT_NEAR(t.box.corner[2].y, 10, 1e-9);
}

TEST_F(TextItemTest, FitIntoABoxNarrowerThanAnyCharacter) {
    DBText t = makeText("MW iii", 3.0, 5, 10, 512);
    // A hundredth of a metre is a tenth of a pixel, so no character fits and layout() has to widen
    // the box itself.
    t.box.width = 0.01;
    ASSERT_TRUE(t.layout(device, true));
    double f = 48.0 / (3.0 * kScale);
    HFONT font = CreateFont(48, 24, 0, 0, 400, 0, 0, 0, 1, 4, 32, 2, 2, t.font.face);
    HFONT old = SelectObject(dc, font);
    int widest = 0;
    for (char c : std::string("MW iii")) widest = std::max(widest, measureCharWidth(dc, c));
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    // The new width is the widest character rounded to whole device pixels: 45 measuring units are
    // 28.125 pixels, which become 28 pixels or 2.8 metres.
    EXPECT_NEAR(t.box.width, std::trunc(widest / f + 0.5) / kScale, 1e-12);
    // Every line holds at most one wide character.
    EXPECT_GE(t.lines.count, 3);
    for (int i = 0; i < t.lines.count; ++i) EXPECT_LE(t.lines.line(i).width, widest);
}

TEST_F(TextItemTest, DrawnGlyphsStayInsideTheBox) {
    for (double degrees : {0.0, 30.0, 90.0, 200.0}) {
        for (int alignment : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(degrees) + " " + std::to_string(alignment));
            clear();
            // Alignment 257 centres the box on the middle of the window, so it stays in view at
            // each angle. The font alignment set next is separate: it moves the lines within the
            // box.
            DBText t = makeText("Hg Lumbrix\nline two", 3.0, 20, 15, 257, degrees);
            t.font.alignment = alignment;
            ASSERT_TRUE(t.layout(device, false));
            t.draw(device, 1, false);
            int inside = 0, outside = 0;
            // The slack of 1.5 pixels allows for corners cut to whole pixels and for the rounding
            // of glyph edges.
            countInk(t.box, 1.5, &inside, &outside);
            // Without this check a draw() that painted nothing would pass, because it leaves no
            // ink outside either.
            EXPECT_GT(inside, 100);
            EXPECT_EQ(outside, 0);
        }
    }
}

TEST_F(TextItemTest, EraseDrawsInThePaperColour) {
    DBText t = makeText("Erase me", 3.0, 5, 10, 512, 15.0);
    ASSERT_TRUE(t.layout(device, false));
    t.draw(device, 1, false);
    EXPECT_GT(totalInk(), 100);
    t.draw(device, 1, true);
    // Erasing works only if the second draw covers the same pixels as the first, so position,
    // angle and font must come out identical. Remnants paler than mid grey would not be counted.
    EXPECT_EQ(totalInk(), 0);
    // Colour index 0 is the paper colour too; a negative index draws nothing.
    t.draw(device, -1, false);
    EXPECT_EQ(totalInk(), 0);
}

TEST_F(TextItemTest, TooSmallOrOffDeviceTextIsNotDrawn) {
    DBText small = makeText("tiny", 0.2, 5, 10, 512);  // 2 device units high
    // Layout still succeeds for text this small; the size limit belongs to draw(). The same holds
    // for the far text below, whose reference lies at 50000 pixels.
    ASSERT_TRUE(small.layout(device, false));
    small.draw(device, 1, false);
    EXPECT_EQ(totalInk(), 0);

    DBText far = makeText("far", 3.0, 5000, 10, 512);  // beyond 16300 device units
    ASSERT_TRUE(far.layout(device, false));
    far.draw(device, 1, false);
    EXPECT_EQ(totalInk(), 0);
}

TEST_F(TextItemTest, PaperSizeFlagLaysOutAgainOnlyOnChange) {
    DBText t = makeText("Paper", 3.0, 5, 10, 512);
    ASSERT_TRUE(t.layout(device, false));
    const double drawingWidth = t.box.width;
    setTextPaperSizeFlag(device, &t, false);  // same value on a valid box: nothing
    EXPECT_EQ(t.box.width, drawingWidth);
    // The odd width serves as a marker: any new layout would overwrite it, so finding it unchanged
    // proves that the call did nothing.
    t.box.width = 123.0;
    t.box.calcCorners();
    setTextPaperSizeFlag(device, &t, false);
    EXPECT_EQ(t.box.width, 123.0);

    // 30 points on screen is 30 device units, as the drawing-size text had.
    t.font.height = 30.0;
    setTextPaperSizeFlag(device, &t, true);
    EXPECT_TRUE(t.font.style & kFontPaperSize);
    // The earlier text was 3 metres, also 30 device units, so both widths agree up to rounding.
    // The tolerance of 0.2 metres is two pixels.
    EXPECT_NEAR(t.box.width, drawingWidth, 0.2);
    EXPECT_NE(t.box.width, 123.0);
}

TEST_F(TextItemTest, PaperSizeTextDrawsAndKeepsItsBox) {
    DBText t = makeText("Paper text", 24.0, 5, 10, 512, 10.0);
    t.font.style |= kFontPaperSize;
    ASSERT_TRUE(t.layout(device, false));
    // The copy is compared exactly, without a tolerance, so draw() must leave the stored box
    // untouched even for text sized on paper.
    DBox before = t.box;
    t.draw(device, 1, false);
    EXPECT_GT(totalInk(), 50);
    EXPECT_EQ(t.box.x, before.x);
    EXPECT_EQ(t.box.y, before.y);
    EXPECT_EQ(t.box.corner[0].y, before.corner[0].y);
}

TEST_F(TextItemTest, AscentInMetres) {
    DBText t = makeText("A", 3.0, 0, 0, 512);
    // A negative start value shows whether measure() wrote a result at all.
    double ascent = -1;
    t.measure(device, &ascent);
    HFONT f = CreateFont(48, 24, 0, 0, 400, 0, 0, 0, 1, 4, 32, 2, 2, t.font.face);
    HFONT old = SelectObject(dc, f);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(f));
    EXPECT_NEAR(ascent, tm.tmAscent / (48.0 / 30.0) / kScale, 1e-12);
    EXPECT_GT(ascent, 1.5);
    EXPECT_LT(ascent, 3.0);
}

TEST_F(TextItemTest, InitTextItemOnZeroedStorage) {
    // The bytes are zeroed and aligned but no constructor runs, so initTextItem() alone has to
    // make the item usable. A plain array has no destructor for the item either, hence the
    // explicit call at the end.
    alignas(DBText) unsigned char storage[sizeof(DBText)] = {};
    DBText* t = reinterpret_cast<DBText*>(storage);
    initTextItem(t);
    EXPECT_EQ(t->header.kind, 6);
    EXPECT_TRUE(t->text.isValid());
    EXPECT_EQ(t->box.alignment, 512);
    t->~DBText();
}

// A record read from a damaged file (angles and sizes that are no numbers,
// huge values) lays out and draws without undefined behaviour.
TEST_F(TextItemTest, DamagedRecordIsHandledSafely) {
    DBText t = makeText("Damaged", 3.0, 5, 10, 512);
    t.box.angle = NAN;
    t.box.width = NAN;
    EXPECT_FALSE(t.layout(device, true));  // a width that is no number gives no valid box
    EXPECT_GE(t.lines.count, 1);

    DBText broken = makeText("Broken", 3.0, 5, 10, 512);
    ASSERT_TRUE(broken.layout(device, false));
    // The corner is damaged after a successful layout, so the box is still marked valid and draw()
    // has to notice the bad number itself.
    broken.box.corner[1].x = NAN;
    broken.draw(device, 1, false);
    EXPECT_EQ(totalInk(), 0);
    desktop::Rect r;
    EXPECT_FALSE(broken.box.calcRect(device, &r, true));
    broken.box.x = INFINITY;
    EXPECT_FALSE(broken.box.calcRect(device, &r, false));

    DBText turned = makeText("Turned", 3.0, 5, 10, 512);
    ASSERT_TRUE(turned.layout(device, false));
    turned.box.angle = 1e300;  // escapement cannot be formed from it directly
    turned.draw(device, 1, false);
    // Unlike a damaged corner, an absurd angle doesn't suppress the text: the corners from the
    // layout are still good and something must appear.
    EXPECT_GT(totalInk(), 0);
}
