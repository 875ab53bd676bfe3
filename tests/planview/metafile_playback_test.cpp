// Metafile recording and playback on memory bitmaps: brushes, palette
// colours, text and clip regions reach the target as they were recorded, and
// the target's own objects, modes and clip region survive the playback.
#include <gtest/gtest.h>

#include <functional>

#include "desktop/gdi.h"
#include "desktop/gdi_metafile.h"

using namespace desktop;

namespace {

// A white bitmap of its own, selected into a memory DC for as long as the object lives.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HBITMAP old = nullptr;
    Canvas(int w, int h) {
        // The bitmap is made from the screen DC because a fresh memory DC holds a monochrome
        // bitmap, and one compatible with it would lose the colours.
        HDC screen = CreateDC("DISPLAY");
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Canvas() {
        // A bitmap cannot be deleted while it is selected, so the old one goes back in first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

// Draws the same picture on a real or a recording DC. Pen, brush, font, clip and drawing mode are
// put back at the end; the palette, text colour and transparent background stay set.
void scene(HDC dc) {
    PALETTEENTRY entries[3] = {{0, 0, 0, 0}, {10, 200, 30, 0}, {250, 10, 10, 0}};
    HPALETTE pal = CreatePalette(entries, 3);
    SelectPalette(dc, pal, false);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, PALETTEINDEX(1));
    HBRUSH oldBrush = SelectObject(dc, hatch);
    HPEN pen = CreatePen(PS_DASHDOT, 1, PALETTEINDEX(2));
    HPEN oldPen = SelectObject(dc, pen);
    SetBkMode(dc, TRANSPARENT);
    Ellipse(dc, 5, 5, 60, 50);
    // This mode combines the pen with the pixels already there, and the rectangle overlaps the
    // ellipse from (30, 30), so a replay matches only if order and mode are kept.
    SetROP2(dc, R2_NOTXORPEN);
    Rectangle(dc, 30, 30, 90, 70);
    SetROP2(dc, R2_COPYPEN);
    // The clip ends at x 70: the later fill from x 50 to 100 reaches only columns 50 to 69.
    HRGN clip = CreateRectRgn(0, 0, 70, 120);
    SelectClipRgn(dc, clip);
    // Selecting a clip region copies it, so the handle can go at once.
    DeleteObject(clip);
    HFONT font = CreateFont(18, 0, 300, 300, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HFONT oldFont = SelectObject(dc, font);
    SetTextColor(dc, PALETTEINDEX(2));
    TextOut(dc, 10, 100, "Plateau", 7);
    Rect r{50, 80, 100, 95};
    FillRect(dc, &r, hatch);
    Point tri[] = {{60, 110}, {95, 100}, {80, 118}};
    Polygon(dc, tri, 3);
    SelectClipRgn(dc, nullptr);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(font);
    DeleteObject(pen);
    DeleteObject(hatch);
    DeleteObject(pal);  // freed when the device context lets it go
}

TEST(MetafilePlayback, RecordedDrawingEqualsDirectDrawing) {
    Canvas direct(100, 120), replay(100, 120);
    scene(direct.dc);
    HDC rec = CreateMetaFile(direct.dc);
    ASSERT_TRUE(IsMetaFileDC(rec));
    EXPECT_EQ(GetDeviceCaps(rec, HORZRES), 100);
    // The scene deletes its pen, brush, font and palette before the playback, so the recording has
    // to hold what it needs of them.
    scene(rec);
    HMETAFILE mf = CloseMetaFile(rec);
    ASSERT_TRUE(mf);
    EXPECT_FALSE(IsMetaFileDC(rec)) << "closing deletes the recording DC";
    ASSERT_TRUE(PlayMetaFile(replay.dc, mf));
    int inked = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 100; ++x) {
            Color a = GetPixel(direct.dc, x, y);
            // Counting the inked pixels keeps two blank canvases from passing as equal.
            inked += a != rgb(255, 255, 255);
            ASSERT_EQ(a, GetPixel(replay.dc, x, y)) << x << "," << y;
        }
    EXPECT_GT(inked, 300);
    DeleteMetaFile(mf);
    EXPECT_FALSE(DeleteMetaFile(mf));
    EXPECT_FALSE(PlayMetaFile(replay.dc, mf));
}

TEST(MetafilePlayback, TargetKeepsItsStateAndClip) {
    Canvas target(40, 40);
    HDC rec = CreateMetaFile(nullptr);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    Rect all{0, 0, 40, 40};
    FillRect(rec, &all, black);
    SetROP2(rec, R2_XORPEN);
    HMETAFILE mf = CloseMetaFile(rec);
    // One record for the fill; the mode change after it adds none.
    ASSERT_EQ(MetaFileRecordCount(mf), 1u);

    HPEN pen = CreatePen(PS_SOLID, 3, rgb(1, 2, 3));
    HPEN oldPen = SelectObject(target.dc, pen);
    // Neither the default mode nor the recorded XOR, so a mode leaking from the playback would
    // show.
    SetROP2(target.dc, R2_MASKPEN);
    HRGN clip = CreateRectRgn(10, 10, 20, 20);
    SelectClipRgn(target.dc, clip);
    ASSERT_TRUE(PlayMetaFile(target.dc, mf));
    EXPECT_EQ(GetROP2(target.dc), R2_MASKPEN);
    EXPECT_EQ(GetCurrentObject(target.dc, OBJ_PEN), static_cast<HGDIOBJ>(pen));
    // GetClipRgn fills an existing region, so an empty one is made first; it returns 1 when the DC
    // has a clip.
    HRGN now = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(target.dc, now), 1);
    EXPECT_TRUE(EqualRgn(now, clip));
    // GetPixel gives no colour outside the clip, and (5, 5) lies outside 10 to 20, so the clip is
    // removed before reading.
    SelectClipRgn(target.dc, nullptr);
    EXPECT_EQ(GetPixel(target.dc, 15, 15), rgb(0, 0, 0));
    EXPECT_EQ(GetPixel(target.dc, 5, 5), rgb(255, 255, 255)) << "the target's clip region holds";
    SelectObject(target.dc, oldPen);
    DeleteObject(pen);
    DeleteObject(clip);
    DeleteObject(now);
    DeleteMetaFile(mf);
}

TEST(MetafilePlayback, DeletingTheRecordingDcDropsTheRecording) {
    HDC rec = CreateMetaFile(nullptr);
    LineTo(rec, 5, 5);
    EXPECT_TRUE(DeleteDC(rec));
    EXPECT_EQ(CloseMetaFile(rec), nullptr);
    EXPECT_EQ(CloseMetaFile(nullptr), nullptr);
    EXPECT_EQ(MetaFileRecordCount(nullptr), 0u);
}

}  // namespace
