// Regions: set algebra, polygons, offsets, boxes, and clipping of drawing.
#include <gtest/gtest.h>

#include <functional>

#include "desktop/gdi.h"

using namespace desktop;

namespace {

// Treats regions as sets of pixels: a region is built, then compared point by point with an
// independently computed predicate, or judged by its bounding box and the complexity code the
// calls return. The later tests put regions to work through a memory device context, as a clip
// area or as the shape to frame, invert and fill, and read the result back with GetPixel.
// Rectangles are half-open, so right and bottom edges lie outside. Bitmaps and brushes are deleted
// after the DC that held them.
constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kRed = rgb(255, 0, 0);

// Checks the region pixel by pixel over an area against a predicate.
void expectRegion(HRGN r, const std::function<bool(int, int)>& inside, Rect area = {-5, -5, 45, 45}) {
    // The default area starts below zero and ends past the shapes, so stray pixels outside a
    // region are caught too. ASSERT_EQ leaves just this helper at the first mismatch; the calling
    // test carries on.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            ASSERT_EQ(PtInRegion(r, x, y), inside(x, y)) << x << "," << y;
}

bool inRect(int x, int y, const Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

TEST(GdiRegions, CombineFollowsTheSetOperationPixelByPixel) {
    // The two overlap in {10, 3, 20, 15}, a single rectangle, hence SIMPLEREGION for RGN_AND.
    // Taking b away from a leaves an L shape, which needs more than one rectangle and so counts as
    // complex.
    const Rect a{2, 3, 20, 25}, b{10, 0, 35, 15};
    struct Case {
        int mode;
        int kind;
        std::function<bool(bool, bool)> op;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, [](bool p, bool q) { return p && q; }},
        {RGN_OR, COMPLEXREGION, [](bool p, bool q) { return p || q; }},
        {RGN_XOR, COMPLEXREGION, [](bool p, bool q) { return p != q; }},
        {RGN_DIFF, COMPLEXREGION, [](bool p, bool q) { return p && !q; }},
        {RGN_COPY, SIMPLEREGION, [](bool p, bool) { return p; }},
    };
    for (const Case& k : cases) {
        HRGN ra = CreateRectRgnIndirect(&a);
        HRGN rb = CreateRectRgnIndirect(&b);
        // CombineRgn writes into an existing region, so the destination starts as an empty one.
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, ra, rb, k.mode), k.kind) << k.mode;
        expectRegion(out, [&](int x, int y) { return k.op(inRect(x, y, a), inRect(x, y, b)); });
        // Combining into one of the sources gives the same set.
        EXPECT_EQ(CombineRgn(ra, ra, rb, k.mode), k.kind);
        EXPECT_TRUE(EqualRgn(ra, out));
        DeleteObject(ra);
        DeleteObject(rb);
        DeleteObject(out);
    }
}

TEST(GdiRegions, EmptyResultsBoxesAndOffsets) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(20, 20, 30, 30);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, RGN_AND), NULLREGION);
    // Starts as non-zero values, so the zeros expected below prove that an empty region still
    // writes its box.
    Rect box{1, 1, 1, 1};
    EXPECT_EQ(GetRgnBox(out, &box), NULLREGION);
    EXPECT_EQ(box, (Rect{0, 0, 0, 0}));
    EXPECT_EQ(CombineRgn(out, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(GetRgnBox(out, &box), COMPLEXREGION);
    EXPECT_EQ(box, (Rect{0, 0, 30, 30}));
    EXPECT_EQ(OffsetRgn(out, -5, 7), COMPLEXREGION);
    GetRgnBox(out, &box);
    EXPECT_EQ(box, (Rect{-5, 7, 25, 37}));
    EXPECT_TRUE(PtInRegion(out, -5, 7));
    EXPECT_FALSE(PtInRegion(out, 5, 17));  // right edge of the first square is outside
    // After the offset the second square is {15, 27, 25, 37}, so the probe shares the single pixel
    // (15, 27) with it and merely touches the first square's corner.
    Rect probe{5, 17, 16, 28};
    EXPECT_TRUE(RectInRegion(out, &probe));
    // Lies between the two squares but inside their bounding box, so a test against the box alone
    // would wrongly answer true.
    Rect gap{6, 18, 14, 26};
    EXPECT_FALSE(RectInRegion(out, &gap));
    // A reversed rectangle is normalised; a degenerate one is empty.
    HRGN rev = CreateRectRgn(10, 10, 0, 0);
    EXPECT_TRUE(EqualRgn(rev, a));
    EXPECT_TRUE(SetRectRgn(rev, 3, 3, 3, 9));
    EXPECT_EQ(GetRgnBox(rev, &box), NULLREGION);
    // Bad handles are refused.
    EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_OR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(out, a, b, 9), RGN_ERROR);
    // The stale handle value is passed on purpose: a deleted region must be refused just like a
    // null one.
    DeleteObject(b);
    EXPECT_EQ(CombineRgn(out, a, b, RGN_OR), RGN_ERROR);
    DeleteObject(a);
    DeleteObject(out);
    DeleteObject(rev);
}

TEST(GdiRegions, PolygonRegionHoldsThePixelsWhoseCentresAreInside) {
    // A triangle and a bow tie; the bow tie's halves meet at one point.
    const Point triangle[] = {{0, 0}, {30, 0}, {0, 20}};
    HRGN t = CreatePolygonRgn(triangle, 3, ALTERNATE);
    expectRegion(t, [](int x, int y) {
        double cx = x + 0.5, cy = y + 0.5;
        // Pixel (13, 10) gives 0.45 + 0.525 = 0.975 and is inside; (14, 10) gives about 1.008 and
        // is outside. No pixel centre falls exactly on the slanted edge, so the strict comparison
        // leaves no ties.
        return cx > 0 && cy > 0 && cx / 30.0 + cy / 20.0 < 1.0;
    });
    // A square traced twice in the same direction: inside by winding, a hole by even-odd.
    const Point twice[] = {{5, 5}, {25, 5}, {25, 25}, {5, 25}, {5, 5}, {25, 5}, {25, 25}, {5, 25}};
    HRGN alt = CreatePolygonRgn(twice, 8, ALTERNATE);
    HRGN wind = CreatePolygonRgn(twice, 8, WINDING);
    Rect box;
    EXPECT_EQ(GetRgnBox(alt, &box), NULLREGION);
    EXPECT_EQ(GetRgnBox(wind, &box), SIMPLEREGION);
    EXPECT_EQ(box, (Rect{5, 5, 25, 25}));
    EXPECT_EQ(CreatePolygonRgn(triangle, 3, 7), nullptr);
    // Absurd coordinates do not make the build run without bound.
    const Point huge[] = {{0, -2000000000}, {10, 2000000000}, {-10, 2000000000}};
    // The height is 4,000,000,000 rows, more than a signed 32-bit difference can hold. Halfway
    // down, at y = 0, the triangle spans about -5 to 5, so pixel (0, 0) is inside.
    HRGN h = CreatePolygonRgn(huge, 3, ALTERNATE);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(PtInRegion(h, 0, 0));
    for (HRGN r : {t, alt, wind, h}) DeleteObject(r);
}

TEST(GdiRegions, ClipRegionConfinesEveryKindOfDrawing) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(40, 40, 1, 32, nullptr);
    SelectObject(dc, bm);
    // A frame: a square with a square hole.
    HRGN outer = CreateRectRgn(5, 5, 35, 35);
    HRGN hole = CreateRectRgn(12, 12, 28, 28);
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(clip, outer, hole, RGN_DIFF);
    EXPECT_EQ(SelectClipRgn(dc, clip), COMPLEXREGION);
    OffsetRgn(clip, 100, 100);  // the DC keeps its own copy

    // GetPixel answers CLR_INVALID outside the clip, so the clip is lifted to see whether drawing
    // leaked there, then put back. It is rebuilt from outer and hole because the clip region
    // itself has been moved away.
    auto check = [&](const char* what) {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                bool in = inRect(x, y, {5, 5, 35, 35}) && !inRect(x, y, {12, 12, 28, 28});
                Color c = GetPixel(dc, x, y);
                if (!in) {
                    EXPECT_EQ(c, CLR_INVALID) << what;  // outside the clip region
                    SelectClipRgn(dc, nullptr);
                    ASSERT_EQ(GetPixel(dc, x, y), rgb(0, 0, 0)) << what << " " << x << "," << y;
                    HRGN again = CreateRectRgn(0, 0, 0, 0);
                    CombineRgn(again, outer, hole, RGN_DIFF);
                    SelectClipRgn(dc, again);
                    DeleteObject(again);
                } else {
                    ASSERT_EQ(c, kRed) << what << " " << x << "," << y;
                }
            }
    };
    HBRUSH red = CreateSolidBrush(kRed);
    Rect all{0, 0, 40, 40};
    FillRect(dc, &all, red);
    check("FillRect");

    HBITMAP black = CreateBitmap(40, 40, 1, 32, nullptr);
    // A fresh bitmap keeps the red left by FillRect from passing for the polygon's; the clip stays
    // in force across the switch.
    SelectObject(dc, black);
    SelectObject(dc, red);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(dc, pen);
    // The corners lie off the canvas, so the interior alone would cover all 40 x 40 pixels if
    // nothing clipped it.
    Point pts[] = {{-10, -10}, {50, -10}, {50, 50}, {-10, 50}};
    Polygon(dc, pts, 4);
    check("Polygon");
    Rect box;
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box, (Rect{5, 5, 35, 35}));
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dc, copy), 1);
    EXPECT_FALSE(PtInRegion(copy, 20, 20));
    EXPECT_TRUE(PtInRegion(copy, 6, 20));
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetClipRgn(dc, copy), 0);

    // IntersectClipRect and ExcludeClipRect narrow the area step by step.
    Rect clear{0, 0, 40, 40};
    FillRect(dc, &clear, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(IntersectClipRect(dc, 10, 10, 30, 30), SIMPLEREGION);
    // Cuts a column out of the 10 to 30 square, leaving two bars: x from 10 to 14 and from 20 to
    // 29.
    EXPECT_EQ(ExcludeClipRect(dc, 15, 0, 20, 40), COMPLEXREGION);
    FillRect(dc, &clear, red);
    EXPECT_EQ(GetPixel(dc, 12, 12), kRed);
    EXPECT_EQ(GetPixel(dc, 25, 29), kRed);
    // Without this the pixels checked next would read as CLR_INVALID instead of white.
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 17, 12), kWhite);
    EXPECT_EQ(GetPixel(dc, 9, 12), kWhite);
    EXPECT_EQ(GetPixel(dc, 30, 12), kWhite);

    // Stock objects and the first bitmap take the place of the pen, brush and second bitmap, so
    // none of those is still selected when its deletion must succeed.
    SelectObject(dc, static_cast<HPEN>(GetStockObject(BLACK_PEN)));
    SelectObject(dc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, bm);
    DeleteDC(dc);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(outer), static_cast<HGDIOBJ>(hole), static_cast<HGDIOBJ>(clip),
                      static_cast<HGDIOBJ>(copy), static_cast<HGDIOBJ>(red), static_cast<HGDIOBJ>(pen),
                      static_cast<HGDIOBJ>(bm), static_cast<HGDIOBJ>(black)})
        EXPECT_TRUE(DeleteObject(o));
}

TEST(GdiRegions, FillInvertAndFrameRegions) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(20, 20, 1, 32, nullptr);
    HBITMAP old = SelectObject(dc, bm);
    HRGN r = CreateRectRgn(2, 2, 12, 10);
    HBRUSH red = CreateSolidBrush(kRed);
    EXPECT_TRUE(FrameRgn(dc, r, red, 2, 1));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool in = inRect(x, y, {2, 2, 12, 10});
            // The frame is 2 wide at the sides and 1 high at top and bottom, which shrinks {2, 2,
            // 12, 10} to the untouched inside {4, 3, 10, 9}.
            bool frame = in && !inRect(x, y, {4, 3, 10, 9});
            ASSERT_EQ(GetPixel(dc, x, y), frame ? kRed : rgb(0, 0, 0)) << x << "," << y;
        }
    EXPECT_TRUE(InvertRgn(dc, r));
    EXPECT_EQ(GetPixel(dc, 5, 5), kWhite);
    // A frame pixel: red inverts to cyan, while the black inside turns white.
    EXPECT_EQ(GetPixel(dc, 2, 2), rgb(0, 255, 255));
    EXPECT_TRUE(FillRgn(dc, r, red));
    EXPECT_EQ(GetPixel(dc, 5, 5), kRed);
    // x = 12 is the exclusive right edge, still black after all three operations.
    EXPECT_EQ(GetPixel(dc, 12, 5), rgb(0, 0, 0));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
    DeleteObject(r);
    DeleteObject(red);
}
