// Lines, shapes, mix modes and brushes on memory device contexts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "desktop/gdi.h"

using namespace desktop;

namespace {

constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);
constexpr Color kRed = rgb(255, 0, 0);
constexpr Color kBlue = rgb(0, 0, 255);

// A memory DC on a 32-bit bitmap filled with one colour.
class Canvas {
public:
    // The body needs w_ and h_ set first, since clear() takes its rectangle from them, and it must
    // select the bitmap before it fills, because drawing on a memory DC lands in the bitmap
    // selected there.
    Canvas(int w, int h, Color fill = kWhite) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(nullptr);
        // A compatible bitmap takes its format from the bitmap its DC holds, and a new memory DC
        // holds a monochrome one, so the format is taken from the screen instead.
        HDC screen = GetDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
        clear(fill);
    }
    ~Canvas() {
        // The bitmap has to leave the DC before it is deleted, since deleting an object that is
        // still selected is put off until it is deselected.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    void clear(Color c) {
        // The fill brings its own brush, so the pen and brush a test has selected stay in place
        // when it clears the canvas halfway through.
        HBRUSH b = CreateSolidBrush(c);
        Rect r{0, 0, w_, h_};
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    HDC dc() const { return dc_; }
    Color at(int x, int y) const { return GetPixel(dc_, x, y); }
    std::vector<Color> snapshot() const {
        // Row by row from the top left, so two snapshots of one canvas are equal exactly when no
        // pixel has changed.
        std::vector<Color> v;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) v.push_back(at(x, y));
        return v;
    }
    // Pixels that are not the colour.
    std::set<std::pair<int, int>> pixelsNot(Color c) const {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (at(x, y) != c) s.insert({x, y});
        return s;
    }
    int w() const { return w_; }
    int h() const { return h_; }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bitmap_;
    HBITMAP old_;
};

// Runs the drawing callback with a temporary pen, then puts the old pen back before deleting the
// new one. Each call makes a fresh pen, so lines that should share one dash pattern belong in a
// single callback.
void withPen(HDC dc, int style, int width, Color c, const std::function<void()>& draw) {
    HPEN pen = CreatePen(style, width, c);
    HPEN old = SelectObject(dc, pen);
    draw();
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace

TEST(GdiLines, DiagonalLightsExactlyTheDiagonalWithoutItsEndPoint) {
    Canvas c(12, 12);
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 9, 9);
    std::set<std::pair<int, int>> expected;
    for (int i = 0; i < 9; ++i) expected.insert({i, i});
    EXPECT_EQ(c.pixelsNot(kWhite), expected);
    // The set comparison only proves that these pixels are not white; this checks that a new DC
    // draws with a black pen.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c.at(i, i), kBlack);
    Point p;
    GetCurrentPositionEx(c.dc(), &p);
    // The current position moves to the end point although that pixel stays unlit, so a following
    // LineTo would light it as its own start.
    EXPECT_EQ(p, (Point{9, 9}));
}

TEST(GdiLines, EveryLineHasOnePixelPerStepCloseToTheIdealLine) {
    struct Case {
        Point a, b;
    } cases[] = {{{2, 3}, {30, 3}},  {{30, 5}, {2, 5}},   {{4, 2}, {4, 25}}, {{3, 3}, {28, 11}},
                 {{28, 20}, {3, 2}}, {{10, 1}, {14, 29}}, {{25, 4}, {5, 27}}};
    for (const Case& k : cases) {
        Canvas c(32, 32);
        MoveToEx(c.dc(), k.a.x, k.a.y, nullptr);
        LineTo(c.dc(), k.b.x, k.b.y);
        auto lit = c.pixelsNot(kWhite);
        // One step is taken per pixel of the longer axis, and the end point is left out, so the
        // count equals the longer distance: {3, 3} to {28, 11} spans 25 by 8 and lights 25 pixels.
        int n = std::max(std::abs(k.b.x - k.a.x), std::abs(k.b.y - k.a.y));
        EXPECT_EQ(static_cast<int>(lit.size()), n);
        EXPECT_TRUE(lit.count({k.a.x, k.a.y}));
        EXPECT_FALSE(lit.count({k.b.x, k.b.y}));
        // Each pixel lies within half a pixel of the ideal line along the minor axis.
        double dx = k.b.x - k.a.x, dy = k.b.y - k.a.y;
        for (auto [x, y] : lit) {
            // Dividing by the larger difference keeps the divisor away from zero, as every case
            // has two distinct points. For {3, 3} to {28, 11} at x = 10 the ideal y is 3 + 7 * 8 /
            // 25 = 5.24, so 5 passes and 6 fails. The 1e-9 only absorbs floating-point error.
            if (std::abs(dx) >= std::abs(dy)) {
                double ideal = k.a.y + (x - k.a.x) * dy / dx;
                EXPECT_LE(std::abs(y - ideal), 0.5 + 1e-9) << x << "," << y;
            } else {
                double ideal = k.a.x + (y - k.a.y) * dx / dy;
                EXPECT_LE(std::abs(x - ideal), 0.5 + 1e-9) << x << "," << y;
            }
        }
    }
}

// Step i of a line of n steps lights a + i * d / n on each axis, rounded to
// the nearest pixel with halves away from the start; lines that begin or
// end outside the canvas light the same pixels on it as if it were larger.
TEST(GdiLines, EveryStepRoundsToTheNearestPixelWithHalvesAwayFromTheStart) {
    struct Case {
        Point a, b;
    } cases[] = {
        {{0, 0}, {4, 2}},      {{20, 20}, {16, 22}},    {{3, 30}, {9, 27}},
        {{30, 2}, {28, 8}},    {{1, 1}, {38, 13}},      {{38, 38}, {1, 27}},
        {{5, 39}, {12, 0}},    {{-25, -7}, {60, 31}},   {{70, 3}, {-9, 36}},
        {{17, -40}, {22, 90}}, {{-300, 12}, {301, 29}}, {{39, 0}, {0, 39}},
        {{6, 6}, {6, 7}},      {{2, 37}, {37, 2}},      {{-1000, -995}, {1000, 1005}},
    };
    constexpr int kSize = 40;
    for (const Case& k : cases) {
        Canvas c(kSize, kSize);
        MoveToEx(c.dc(), k.a.x, k.a.y, nullptr);
        LineTo(c.dc(), k.b.x, k.b.y);
        // Widened to long long so that the products in the rounding below are formed in 64 bits.
        const long long dx = k.b.x - k.a.x, dy = k.b.y - k.a.y;
        const long long n = std::max(std::llabs(dx), std::llabs(dy));
        auto offset = [n](long long i, long long d) {
            // Adding n before dividing by 2n rounds to nearest with halves up, and the sign is put
            // back afterwards because integer division truncates towards zero. For {3, 30} to {9,
            // 27}, n is 6 and step 1 in y gives (2 * 1 * 3 + 6) / 12 = 1, so y becomes 29, away
            // from the start. Rounding the signed value directly would treat the two directions
            // differently.
            const long long q = (2 * i * std::llabs(d) + n) / (2 * n);
            return d < 0 ? -q : q;
        };
        std::set<std::pair<int, int>> expected;
        for (long long i = 0; i < n; ++i) {
            const long long x = k.a.x + offset(i, dx), y = k.a.y + offset(i, dy);
            // Clipping comes after rounding: steps are counted from the true start, even far
            // outside the canvas, so a line that restarted its rounding at the canvas edge would
            // fail here.
            if (x >= 0 && x < kSize && y >= 0 && y < kSize)
                expected.insert({static_cast<int>(x), static_cast<int>(y)});
        }
        EXPECT_EQ(c.pixelsNot(kWhite), expected) << k.a.x << "," << k.a.y << " to " << k.b.x << "," << k.b.y;
    }
}

TEST(GdiLines, DashStylesFollowTheirPatternsAndFillGapsOnlyWhenOpaque) {
    struct Case {
        int style;
        std::vector<int> pattern;
    } cases[] = {{PS_DASH, {18, 6}},
                 {PS_DOT, {3, 3}},
                 {PS_DASHDOT, {9, 6, 3, 6}},
                 {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3}}};
    for (const Case& k : cases) {
        for (int mode : {OPAQUE, TRANSPARENT}) {
            // A new canvas for each background mode leaves white under the gaps, which tells a
            // transparent gap from an opaque blue one.
            Canvas c(100, 3);
            SetBkMode(c.dc(), mode);
            SetBkColor(c.dc(), kBlue);
            withPen(c.dc(), k.style, 1, kRed, [&] {
                MoveToEx(c.dc(), 0, 1, nullptr);
                LineTo(c.dc(), 40, 1);
                LineTo(c.dc(), 99, 1);  // the pattern runs on across joined lines
            });
            // x walks the pixels and e the runs of the pattern, where even entries are dashes and
            // odd ones gaps. PS_DASH repeats every 24 pixels, so its second dash covers 24 to 41
            // and passes the joint at 40; a pattern restarted there would still be red at 42,
            // where a gap is expected.
            int x = 0;
            std::size_t e = 0;
            while (x < 99) {
                // The second limit cuts the last run short at the end of the line: for PS_DASH the
                // dash that starts at 96 is checked only up to 98.
                for (int i = 0; i < k.pattern[e] && x < 99; ++i, ++x) {
                    Color want = (e % 2 == 0) ? kRed : (mode == OPAQUE ? kBlue : kWhite);
                    ASSERT_EQ(c.at(x, 1), want) << "style " << k.style << " x " << x;
                }
                e = (e + 1) % k.pattern.size();
            }
            EXPECT_EQ(c.at(99, 1), kWhite);
        }
    }
}

TEST(GdiLines, WidePenCoversItsWidthAcrossTheLine) {
    Canvas c(40, 40);
    withPen(c.dc(), PS_SOLID, 5, kRed, [&] {
        MoveToEx(c.dc(), 5, 20, nullptr);
        LineTo(c.dc(), 35, 20);
    });
    // Five pixels centred on y = 20 are rows 18 to 22. The white checks sit at 16 and 24, leaving
    // the rows right next to the edge unchecked.
    for (int y = 18; y <= 22; ++y) EXPECT_EQ(c.at(20, y), kRed) << y;
    EXPECT_EQ(c.at(20, 16), kWhite);
    EXPECT_EQ(c.at(20, 24), kWhite);
    // Round ends reach half the width beyond the end points.
    EXPECT_EQ(c.at(36, 20), kRed);
    // The round end has a radius of 2.5 around x = 35, so 36 is covered while 39, four pixels out,
    // is not.
    EXPECT_EQ(c.at(39, 20), kWhite);
}

TEST(GdiLines, MixModesCombinePenAndDestinationBitwise) {
    // The red bytes 0x35 and 0x5A contain all four pairings of a destination bit with a pen bit,
    // so no two of the sixteen modes can give the same result.
    const Color dstColor = rgb(0x35, 0xC6, 0x0F), penColor = rgb(0x5A, 0x0F, 0xF0);
    // The mask m removes the high byte that ~ sets in a 32-bit value; without it the expected
    // values would not be plain 24-bit colours.
    const std::uint32_t d = 0x35C60F, p = 0x5A0FF0, m = 0xFFFFFF;  // as 0xRRGGBB
    struct Case {
        int mode;
        std::uint32_t expect;
    } cases[] = {
        {R2_BLACK, 0},
        {R2_NOTMERGEPEN, ~(p | d) & m},
        {R2_MASKNOTPEN, ~p & d & m},
        {R2_NOTCOPYPEN, ~p & m},
        {R2_MASKPENNOT, p & ~d & m},
        {R2_NOT, ~d & m},
        {R2_XORPEN, p ^ d},
        {R2_NOTMASKPEN, ~(p & d) & m},
        {R2_MASKPEN, p & d},
        {R2_NOTXORPEN, ~(p ^ d) & m},
        {R2_NOP, d},
        {R2_MERGENOTPEN, (~p | d) & m},
        {R2_COPYPEN, p},
        {R2_MERGEPENNOT, (p | ~d) & m},
        {R2_MERGEPEN, p | d},
        {R2_WHITE, m},
    };
    for (const Case& k : cases) {
        Canvas c(8, 3, dstColor);
        // SetROP2 returns the previous mode, so on a fresh canvas this also checks that the
        // default is R2_COPYPEN.
        EXPECT_EQ(SetROP2(c.dc(), k.mode), R2_COPYPEN);
        withPen(c.dc(), PS_SOLID, 1, penColor, [&] {
            MoveToEx(c.dc(), 0, 1, nullptr);
            LineTo(c.dc(), 5, 1);
        });
        std::uint32_t e = k.expect;
        EXPECT_EQ(c.at(2, 1), rgb(e >> 16, (e >> 8) & 0xFF, e & 0xFF)) << "mode " << k.mode;
        EXPECT_EQ(c.at(6, 1), dstColor);
    }
}

TEST(GdiLines, NotXorDrawingTwiceRestoresThePicture) {
    Canvas c(64, 64);
    // A picture to draw over.
    HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, rgb(10, 120, 200));
    HBRUSH oldBrush = SelectObject(c.dc(), brush);
    Rectangle(c.dc(), 5, 5, 50, 40);
    Ellipse(c.dc(), 20, 20, 60, 60);
    SelectObject(c.dc(), oldBrush);
    DeleteObject(brush);
    std::vector<Color> before = c.snapshot();

    // This mode stores ~(pen ^ dest), and applying it twice with the same pen gives dest back.
    // Where shapes overlap, a pixel is changed several times in one pass, but such changes
    // commute, so the second pass still cancels the first.
    SetROP2(c.dc(), R2_NOTXORPEN);
    auto rubberBand = [&] {
        withPen(c.dc(), PS_DASH, 1, rgb(200, 30, 90), [&] {
            MoveToEx(c.dc(), 1, 60, nullptr);
            LineTo(c.dc(), 62, 3);
            LineTo(c.dc(), 40, 50);
        });
        withPen(c.dc(), PS_SOLID, 3, rgb(0, 90, 0), [&] {
            Point pts[] = {{10, 10}, {55, 15}, {30, 58}, {12, 30}};
            Polygon(c.dc(), pts, 4);
        });
        Rect r{8, 8, 30, 30};
        // Inverting is also its own undo, so it can be mixed with the pen drawing in any order.
        InvertRect(c.dc(), &r);
    };
    rubberBand();
    // Without this check the test would pass even if the rubber band drew nothing.
    EXPECT_NE(c.snapshot(), before);
    rubberBand();
    EXPECT_EQ(c.snapshot(), before);
}

TEST(GdiShapes, RectangleOutlineWithPenAndSmallerFillWithoutPen) {
    Canvas c(20, 20);
    HBRUSH b = CreateSolidBrush(kBlue);
    HBRUSH old = SelectObject(c.dc(), b);
    // The right and bottom coordinates are exclusive: the shape covers columns 2 to 9 and rows 3
    // to 8, and the outline takes the outermost pixels of that area.
    Rectangle(c.dc(), 2, 3, 10, 9);  // black pen, blue interior
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 2 && x < 10 && y >= 3 && y < 9;
            bool edge = inside && (x == 2 || x == 9 || y == 3 || y == 8);
            Color want = !inside ? kWhite : (edge ? kBlack : kBlue);
            ASSERT_EQ(c.at(x, y), want) << x << "," << y;
        }
    c.clear(kWhite);
    SelectObject(c.dc(), static_cast<HPEN>(GetStockObject(NULL_PEN)));
    Rectangle(c.dc(), 2, 3, 10, 9);
    // With no pen the filled area loses one column and one row: columns 2 to 8 and rows 3 to 7
    // remain, which is 7 by 5 pixels.
    EXPECT_EQ(c.pixelsNot(kWhite).size(), 7u * 5u);
    EXPECT_EQ(c.at(2, 3), kBlue);
    EXPECT_EQ(c.at(8, 7), kBlue);
    EXPECT_EQ(c.at(9, 7), kWhite);
    SelectObject(c.dc(), old);
    DeleteObject(b);
}

namespace {

// Even-odd or non-zero inside test of a point against a polygon; 'onEdge' is
// set when the point lies on an edge (the pixel may go either way).
bool insidePolygon(const std::vector<Point>& poly, double x, double y, bool winding, bool& onEdge) {
    // Casts a ray from the point to the right and looks at each edge it crosses. crossings counts
    // them for the even-odd rule, while wind adds 1 for edges going down and subtracts 1 for edges
    // going up.
    int crossings = 0, wind = 0;
    onEdge = false;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Point& a = poly[i];
        // The index wraps round so that the last point joins the first and the polygon is closed.
        const Point& b = poly[(i + 1) % poly.size()];
        // A cross product of zero means the point is on the infinite line through a and b; the
        // range checks that follow narrow this to the segment itself.
        double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        if (std::abs(cross) < 1e-9 && x >= std::min(a.x, b.x) - 1e-9 && x <= std::max(a.x, b.x) + 1e-9 &&
            y >= std::min(a.y, b.y) - 1e-9 && y <= std::max(a.y, b.y) + 1e-9)
            onEdge = true;
        // An edge counts only if exactly one of its ends is at or above the point's row. A vertex
        // on the ray is therefore not counted twice where an edge passes through it, and a
        // horizontal edge is skipped, which keeps the division below from dividing by zero.
        if ((a.y <= y) != (b.y <= y)) {
            double xc = a.x + (y - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
            if (xc > x) {
                ++crossings;
                wind += b.y > a.y ? 1 : -1;
            }
        }
    }
    return winding ? wind != 0 : (crossings % 2) != 0;
}

}  // namespace

TEST(GdiShapes, PolygonFillMatchesPixelCentresByFillMode) {
    // A self-overlapping star: its centre is inside by winding, outside by even-odd.
    std::vector<Point> star = {{30, 2}, {47, 55}, {3, 21}, {57, 21}, {13, 55}};
    for (int mode : {ALTERNATE, WINDING}) {
        Canvas c(60, 60);
        // An outline would colour pixels along the edges that the inside test puts outside, so
        // only the fill is drawn.
        SelectObject(c.dc(), static_cast<HPEN>(GetStockObject(NULL_PEN)));
        SelectObject(c.dc(), static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetPolyFillMode(c.dc(), mode);
        Polygon(c.dc(), star.data(), static_cast<int>(star.size()));
        int mismatches = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                bool onEdge;
                // Pixels are sampled at their centres, hence the half added to each coordinate.
                // The call sets onEdge before it is read.
                bool in = insidePolygon(star, x + 0.5, y + 0.5, mode == WINDING, onEdge);
                if (onEdge) continue;
                if ((c.at(x, y) == kBlack) != in) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << "mode " << mode;
        // The ray from (30.5, 30.5) crosses two edges, at about x = 39.1 and x = 44.7, and both
        // run downwards. The winding sum is 2, so WINDING fills the centre; two crossings are
        // even, so ALTERNATE leaves it white.
        EXPECT_EQ(c.at(30, 30), mode == WINDING ? kBlack : kWhite);
    }
}

TEST(GdiShapes, EllipseStaysInItsBoxAndTouchesEverySide) {
    Canvas c(40, 30);
    HBRUSH b = CreateSolidBrush(kRed);
    HBRUSH old = SelectObject(c.dc(), b);
    Ellipse(c.dc(), 5, 4, 35, 24);
    auto lit = c.pixelsNot(kWhite);
    // The starting values lie outside the 40 by 30 canvas, so the first lit pixel replaces all
    // four, and an empty picture would fail the checks below.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (auto [x, y] : lit) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    EXPECT_EQ(minX, 5);
    EXPECT_EQ(maxX, 34);
    EXPECT_EQ(minY, 4);
    EXPECT_EQ(maxY, 23);
    EXPECT_EQ(c.at(20, 14), kRed);  // interior filled
    EXPECT_EQ(c.at(5, 4), kWhite);  // corners of the box stay empty
    EXPECT_EQ(c.at(34, 23), kWhite);
    // Symmetric about both axes of the box.
    for (auto [x, y] : lit) {
        // Mirroring maps the first covered column to the last: columns 5 and 34 add up to 39, and
        // rows 4 and 23 add up to 27.
        EXPECT_TRUE(lit.count({39 - x, y})) << x << "," << y;
        EXPECT_TRUE(lit.count({x, 27 - y})) << x << "," << y;
    }
    SelectObject(c.dc(), old);
    DeleteObject(b);
}

TEST(GdiShapes, ArcAndPieRunCounterClockwiseFromStartToEnd) {
    // Start ray to the right, end ray upward: the upper right quarter.
    Canvas c(41, 41);
    // After the box come the start point (40, 20) and the end point (20, 0), seen from the centre
    // (20, 20). As y grows downwards, a smaller y is higher up.
    Arc(c.dc(), 0, 0, 41, 41, 40, 20, 20, 0);
    auto lit = c.pixelsNot(kWhite);
    ASSERT_FALSE(lit.empty());
    for (auto [x, y] : lit) {
        // The limits allow one pixel past the centre lines, and the radius may be off by one, to
        // leave room for rounding at the ends and along the curve.
        EXPECT_GE(x, 19) << x << "," << y;
        EXPECT_LE(y, 21) << x << "," << y;
        double r = std::hypot(x - 20.0, y - 20.0);
        EXPECT_NEAR(r, 20.0, 1.0);
    }
    // The same rays the other way round: three quarters, through the lower left.
    c.clear(kWhite);
    Arc(c.dc(), 0, 0, 41, 41, 20, 0, 40, 20);
    EXPECT_EQ(c.at(0, 20), kBlack);
    EXPECT_EQ(c.at(20, 40), kBlack);
    // This pixel is about 19.8 from the centre, so it is on the circle but in the one quarter the
    // arc must skip.
    EXPECT_EQ(c.at(34, 6), kWhite);
    // A pie fills the sector and closes it to the centre.
    c.clear(kWhite);
    SelectObject(c.dc(), static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    Pie(c.dc(), 0, 0, 41, 41, 40, 20, 20, 0);
    // About 11.3 from the centre, this pixel is well inside the sector and away from the outline;
    // the next check takes the matching pixel on the opposite side.
    EXPECT_EQ(c.at(28, 12), rgb(128, 128, 128));
    EXPECT_EQ(c.at(12, 28), kWhite);
    EXPECT_EQ(c.at(20, 10), kBlack);  // the radius up to the top
    EXPECT_EQ(c.at(30, 20), kBlack);  // the radius to the right
}

TEST(GdiShapes, PixelsFillFrameAndInvert) {
    Canvas c(10, 10);
    EXPECT_EQ(SetPixel(c.dc(), 3, 4, kRed), kRed);
    EXPECT_EQ(c.at(3, 4), kRed);
    // Column 10 is the first one past the right edge, and a pixel outside the bitmap reports
    // CLR_INVALID instead of a colour.
    EXPECT_EQ(SetPixel(c.dc(), 10, 4, kRed), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc(), -1, 0), CLR_INVALID);

    Rect r{1, 1, 6, 5};
    HBRUSH b = CreateSolidBrush(kBlue);
    FrameRect(c.dc(), &r, b);
    EXPECT_EQ(c.at(1, 1), kBlue);
    // The rectangle excludes x = 6 and y = 5, so (5, 4) is its last corner. The frame is one pixel
    // thick and leaves (3, 2) inside it untouched.
    EXPECT_EQ(c.at(5, 4), kBlue);
    EXPECT_EQ(c.at(3, 4), kBlue);  // the bottom edge covers the red pixel
    EXPECT_EQ(c.at(3, 2), kWhite);
    EXPECT_EQ(c.at(6, 1), kWhite);
    DeleteObject(b);

    std::vector<Color> before = c.snapshot();
    Rect inv{0, 0, 4, 4};
    InvertRect(c.dc(), &inv);
    EXPECT_EQ(c.at(0, 0), kBlack);
    // This pixel was blue from the frame, so inverting each channel gives yellow, while the white
    // corner turns black.
    EXPECT_EQ(c.at(1, 1), rgb(255, 255, 0));
    InvertRect(c.dc(), &inv);
    EXPECT_EQ(c.snapshot(), before);
}

TEST(GdiBrushes, HatchAndPatternBrushesRepeatFromTheDeviceOrigin) {
    Canvas c(16, 16);
    SetBkColor(c.dc(), kBlue);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kRed);
    Rect r{0, 0, 16, 16};
    FillRect(c.dc(), &r, hatch);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(c.at(x, y), (x % 8 == 0 || y % 8 == 0) ? kRed : kBlue) << x << "," << y;
    c.clear(kWhite);
    SetBkMode(c.dc(), TRANSPARENT);
    FillRect(c.dc(), &r, hatch);
    EXPECT_EQ(c.at(3, 3), kWhite);
    EXPECT_EQ(c.at(8, 3), kRed);
    DeleteObject(hatch);

    // The 8 x 8 checkerboard of rows 0xAA and 0x55: 0 bits in the text
    // colour, 1 bits in the background colour.
    const unsigned char rows[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH pattern = CreatePatternBrush(bits);
    DeleteObject(bits);  // the brush keeps its own copy
    SetTextColor(c.dc(), kRed);
    SetBkColor(c.dc(), kBlue);
    // The background mode is still TRANSPARENT here, yet the 1 bits come out blue: unlike hatch
    // gaps, a monochrome pattern paints both of its colours.
    FillRect(c.dc(), &r, pattern);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(c.at(x, y), ((x + y) % 2 == 0) ? kBlue : kRed) << x << "," << y;
    DeleteObject(pattern);
}

TEST(GdiObjects, DeletingASelectedObjectWaitsUntilItIsDeselected) {
    Canvas c(10, 3);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HPEN old = SelectObject(c.dc(), pen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0);  // the handle is gone ...
    MoveToEx(c.dc(), 0, 1, nullptr);
    LineTo(c.dc(), 5, 1);
    EXPECT_EQ(c.at(2, 1), kRed);  // ... but the DC still draws with it
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_PEN), static_cast<HGDIOBJ>(pen));
    SelectObject(c.dc(), old);  // frees it
    // Deselecting completed the pending deletion, so the handle no longer names an object and a
    // second delete fails.
    EXPECT_FALSE(DeleteObject(pen));
    // Deleting a stock object reports success but leaves it usable, as the next check shows.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
    EXPECT_EQ(SelectObject(c.dc(), static_cast<HPEN>(nullptr)), nullptr);
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
}

TEST(GdiPalettes, PaletteIndexColoursComeFromTheSelectedPalette) {
    Canvas c(4, 4);
    std::vector<PALETTEENTRY> entries(256);
    for (int i = 0; i < 256; ++i)
        entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7, 0};
    HPALETTE pal = CreatePalette(entries.data(), 256);
    HPALETTE old = SelectPalette(c.dc(), pal, false);
    EXPECT_EQ(RealizePalette(c.dc()), 256u);
    // Entry i holds (i, 255 - i, 7), so index 127 resolves to (127, 128, 7).
    SetPixel(c.dc(), 1, 1, PALETTEINDEX(127));
    EXPECT_EQ(c.at(1, 1), rgb(127, 128, 7));
    EXPECT_EQ(ResolveColor(c.dc(), PALETTERGB(1, 2, 3)), rgb(1, 2, 3));
    // Entries 200 (200, 55, 7) and 201 (201, 54, 7) are equally far from this colour, each off by
    // 1 in one channel and by 7 in blue; the lower index is expected.
    EXPECT_EQ(GetNearestPaletteIndex(pal, rgb(200, 54, 0)), 200u);
    PALETTEENTRY e;
    // Four entries are requested from index 255 but only one is left, so the single e is large
    // enough.
    EXPECT_EQ(GetPaletteEntries(pal, 255, 4, &e), 1u);
    EXPECT_EQ(e.peRed, 255);
    SelectPalette(c.dc(), old, false);
    DeleteObject(pal);

    // A stored logical palette: version, count, entries; a short block is refused.
    std::vector<unsigned char> bytes = {0x00, 0x03, 2, 0, 10, 20, 30, 0, 40, 50, 60, 0};
    HPALETTE fromBytes = CreatePaletteFromBytes(bytes);
    ASSERT_NE(fromBytes, nullptr);
    EXPECT_EQ(GetNearestPaletteIndex(fromBytes, rgb(41, 50, 60)), 1u);
    DeleteObject(fromBytes);
    bytes.pop_back();
    EXPECT_EQ(CreatePaletteFromBytes(bytes), nullptr);
}

TEST(GdiLines, PolylineDrawsEverySegmentOnceAndKeepsThePosition) {
    Canvas c(20, 20);
    MoveToEx(c.dc(), 15, 15, nullptr);
    Point pts[] = {{2, 2}, {12, 2}, {12, 8}, {2, 8}};
    // The white pen turns the white canvas black on the first pass and white again on a second, so
    // a corner drawn by both of its segments would be missing from the lit set.
    SetROP2(c.dc(), R2_XORPEN);  // a pixel drawn twice would vanish
    withPen(c.dc(), PS_SOLID, 1, kWhite, [&] { ASSERT_TRUE(Polyline(c.dc(), pts, 4)); });
    std::set<std::pair<int, int>> expected;
    // Each segment leaves out its end point and the next one lights it as its start, which gives
    // 10, 6 and 10 pixels for the three sides.
    for (int x = 2; x < 12; ++x) expected.insert({x, 2});
    for (int y = 2; y < 8; ++y) expected.insert({12, y});
    for (int x = 12; x > 2; --x) expected.insert({x, 8});
    EXPECT_EQ(c.pixelsNot(kWhite), expected);  // the last point is not drawn
    Point p;
    GetCurrentPositionEx(c.dc(), &p);
    EXPECT_EQ(p, (Point{15, 15}));
    // A single point makes no segment, so the call is refused.
    EXPECT_FALSE(Polyline(c.dc(), pts, 1));
}

TEST(GdiLines, LinesAcrossTheWholeCoordinateRangeDrawOnlyTheirVisiblePart) {
    Canvas c(30, 30);
    // The two ends are 4,000,000,000 apart, more than a signed 32-bit int can hold, so computing
    // the difference in int would overflow.
    MoveToEx(c.dc(), -2000000000, 10, nullptr);
    LineTo(c.dc(), 2000000000, 10);
    MoveToEx(c.dc(), -2000000000, -2000000000, nullptr);
    LineTo(c.dc(), 2000000000, 2000000000);
    for (int x = 0; x < 30; ++x) {
        EXPECT_EQ(c.at(x, 10), kBlack) << x;
        EXPECT_EQ(c.at(x, x), kBlack) << x;
    }
    // Both lines light 30 pixels and share (10, 10), so 59 different pixels are expected.
    EXPECT_EQ(c.pixelsNot(kWhite).size(), 59u);
}
