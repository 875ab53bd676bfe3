// Wide pens pinned to the pixels they have always drawn: polylines with
// joins, a dashed wide pen (drawn solid), XOR runs of LineTo (each segment
// inverts on its own, so the pixels two segments share are inverted twice),
// shapes, a long banded segment and a clip region.  The expected pixels are
// kept as run lists in tests/data/wide_pens/; LUMBRIX_REGENERATE_FIXTURES=1
// writes them from the current drawing code instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>
#include <functional>
#include <sstream>
#include <string>

#include "desktop/gdi.h"

using namespace desktop;

namespace {

constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kInk = rgb(200, 30, 90);

// The canvas as text: per row, the runs of pixels that are not white, as
// "x0-x1:c" with c '#' for the ink colour, '^' for the ink XORed into white
// and '?' for anything else.
std::string runList(HDC dc, int w, int h) {
    const Color xored = rgb(255 ^ 200, 255 ^ 30, 255 ^ 90);
    std::ostringstream out;
    for (int y = 0; y < h; ++y) {
        std::ostringstream row;
        int x = 0;
        while (x < w) {
            const Color c = GetPixel(dc, x, y);
            if (c == kWhite) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < w && GetPixel(dc, end, y) == c) ++end;
            const char mark = c == kInk ? '#' : c == xored ? '^' : '?';
            row << ' ' << x << '-' << end << ':' << mark;
            x = end;
        }
        if (!row.str().empty()) out << y << ':' << row.str() << '\n';
    }
    return out.str();
}

struct Scene {
    const char* name;
    int w, h;
    std::function<void(HDC)> draw;
};

void withPen(HDC dc, int style, int width, const std::function<void()>& draw) {
    HPEN pen = CreatePen(style, width, kInk);
    HPEN old = SelectObject(dc, pen);
    draw();
    SelectObject(dc, old);
    DeleteObject(pen);
}

std::string renderScene(const Scene& scene) {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, scene.w, scene.h);
    ReleaseDC(nullptr, screen);
    HBITMAP old = SelectObject(dc, bitmap);
    HBRUSH white = CreateSolidBrush(kWhite);
    Rect all{0, 0, scene.w, scene.h};
    FillRect(dc, &all, white);
    DeleteObject(white);
    scene.draw(dc);
    std::string text = runList(dc, scene.w, scene.h);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return text;
}

const Point kZigzag[] = {{4, 30}, {12, 6}, {20, 30}, {22, 8}, {40, 10}, {41, 34}, {8, 36}};

const Scene kScenes[] = {
    {"polyline_width3", 48, 40, [](HDC dc) { withPen(dc, PS_SOLID, 3, [&] { Polyline(dc, kZigzag, 7); }); }},
    {"polyline_width6", 48, 40, [](HDC dc) { withPen(dc, PS_SOLID, 6, [&] { Polyline(dc, kZigzag, 7); }); }},
    {"dashed_width3", 48, 40, [](HDC dc) { withPen(dc, PS_DASH, 3, [&] { Polyline(dc, kZigzag, 7); }); }},
    {"lineto_run_width4", 48, 40,
     [](HDC dc) {
         withPen(dc, PS_SOLID, 4, [&] {
             MoveToEx(dc, kZigzag[0].x, kZigzag[0].y, nullptr);
             for (int i = 1; i < 7; ++i) LineTo(dc, kZigzag[i].x, kZigzag[i].y);
         });
     }},
    {"xor_lineto_run_width3", 48, 40,
     [](HDC dc) {
         SetROP2(dc, R2_XORPEN);
         withPen(dc, PS_SOLID, 3, [&] {
             MoveToEx(dc, kZigzag[0].x, kZigzag[0].y, nullptr);
             for (int i = 1; i < 7; ++i) LineTo(dc, kZigzag[i].x, kZigzag[i].y);
         });
     }},
    {"xor_polyline_width5", 48, 40,
     [](HDC dc) {
         SetROP2(dc, R2_XORPEN);
         withPen(dc, PS_SOLID, 5, [&] { Polyline(dc, kZigzag, 7); });
     }},
    {"shapes_width4", 64, 48,
     [](HDC dc) {
         HBRUSH old = SelectObject(dc, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
         withPen(dc, PS_SOLID, 4, [&] {
             Rectangle(dc, 3, 3, 30, 20);
             Ellipse(dc, 34, 4, 60, 28);
             Arc(dc, 4, 24, 30, 46, 30, 35, 4, 24);
             Pie(dc, 34, 26, 62, 46, 62, 36, 48, 26);
             Polygon(dc, kZigzag, 4);
         });
         SelectObject(dc, old);
     }},
    {"long_segment_width3", 320, 260,
     [](HDC dc) {
         withPen(dc, PS_SOLID, 3, [&] {
             MoveToEx(dc, -20, 3, nullptr);
             LineTo(dc, 330, 250);
             MoveToEx(dc, 300, -10, nullptr);
             LineTo(dc, 10, 270);
         });
     }},
    {"clipped_width5", 64, 48,
     [](HDC dc) {
         HRGN a = CreateRectRgn(4, 4, 30, 40);
         HRGN b = CreateRectRgn(20, 10, 60, 30);
         CombineRgn(a, a, b, RGN_OR);
         SelectClipRgn(dc, a);
         withPen(dc, PS_SOLID, 5, [&] {
             MoveToEx(dc, 0, 0, nullptr);
             LineTo(dc, 63, 47);
             MoveToEx(dc, 0, 44, nullptr);
             LineTo(dc, 63, 6);
         });
         SelectClipRgn(dc, nullptr);
         DeleteObject(a);
         DeleteObject(b);
     }},
};

std::string fixturePath(const char* name) {
    return std::string(LUMBRIX_TEST_DATA) + "/wide_pens/" + name + ".txt";
}

TEST(GdiWidePens, PixelsMatchThePinnedOutput) {
    const char* regenerate = std::getenv("LUMBRIX_REGENERATE_FIXTURES");
    for (const Scene& scene : kScenes) {
        const std::string drawn = renderScene(scene);
        ASSERT_FALSE(drawn.empty()) << scene.name;
        if (regenerate && *regenerate == '1') {
            std::ofstream(fixturePath(scene.name)) << drawn;
            continue;
        }
        std::ifstream in(fixturePath(scene.name));
        ASSERT_TRUE(in) << fixturePath(scene.name);
        std::stringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(drawn, expected.str()) << scene.name;
    }
}

// An XOR run of LineTo inverts each segment on its own: the pixels around a
// shared vertex are inverted twice and show the background again, while the
// same points as one polyline invert every pixel once.
TEST(GdiWidePens, XorLineToRunInvertsSharedPixelsTwice) {
    const std::string run = renderScene(kScenes[4]);
    const Scene asPolyline{"xor_polyline_width3", 48, 40, [](HDC dc) {
                               SetROP2(dc, R2_XORPEN);
                               withPen(dc, PS_SOLID, 3, [&] { Polyline(dc, kZigzag, 7); });
                           }};
    const std::string once = renderScene(asPolyline);
    EXPECT_NE(run, once);
    EXPECT_EQ(once.find('#'), std::string::npos);  // XOR into white never gives the ink itself
    EXPECT_EQ(once.find('?'), std::string::npos);
}

}  // namespace

namespace {

// Wide segments of every direction, width and length, some reaching beyond
// the canvas, each drawn alone: drawn in another order, each gives the same
// pixels again, so no drawing leaves anything behind for the next.
TEST(GdiWidePens, EverySegmentDrawsTheSameWhateverWasDrawnBefore) {
    struct Stroke {
        Point a, b;
        int width;
    };
    std::vector<Stroke> strokes;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(-30, 130), width(2, 9), shape(0, 4);
    for (int i = 0; i < 60; ++i) {
        Point a{coord(rng), coord(rng)};
        Point b{coord(rng), coord(rng)};
        switch (shape(rng)) {
        case 0:
            b.y = a.y;
            break;  // level
        case 1:
            b.x = a.x;
            break;  // upright
        case 2:
            b.y = a.y + (b.x - a.x) / 40;
            break;  // shallow
        default:
            break;
        }
        strokes.push_back({a, b, width(rng)});
    }
    auto render = [](const Stroke& s) {
        return renderScene({"stroke", 100, 100, [&](HDC dc) {
                                withPen(dc, PS_SOLID, s.width, [&] {
                                    MoveToEx(dc, s.a.x, s.a.y, nullptr);
                                    LineTo(dc, s.b.x, s.b.y);
                                });
                            }});
    };
    std::vector<std::string> forward;
    for (const Stroke& s : strokes) forward.push_back(render(s));
    for (int i = static_cast<int>(strokes.size()) - 1; i >= 0; --i) {
        const Stroke& s = strokes[static_cast<std::size_t>(i)];
        EXPECT_EQ(render(s), forward[static_cast<std::size_t>(i)])
            << s.a.x << "," << s.a.y << " - " << s.b.x << "," << s.b.y << " width " << s.width;
    }
}

}  // namespace

namespace {

// A mask too large for the kept canvas (the fill and the stroke here span
// 2,400 x 1,770 pixels) is drawn in bands of rows: across a band's edge the
// pixels are those of the same drawing moved onto a canvas small enough to
// take it whole.
TEST(GdiWidePens, BandedMasksMatchWholeOnes) {
    const int width = 2400, tall = 1800, small = 200, shift = 1650;
    auto draw = [&](HDC dc, int dy) {
        const Point outline[] = {{10, 20 + dy}, {2390, 1600 + dy}, {1200, 1790 + dy}, {40, 1780 + dy}};
        HBRUSH brush = CreateSolidBrush(kInk);
        HBRUSH oldBrush = SelectObject(dc, brush);
        withPen(dc, PS_SOLID, 7, [&] {
            Polygon(dc, outline, 4);
            const Point zigzag[] = {{0, 30 + dy}, {800, 1790 + dy}, {1600, 1650 + dy}, {2399, 1760 + dy}};
            SetROP2(dc, R2_XORPEN);
            Polyline(dc, zigzag, 4);
            SetROP2(dc, R2_COPYPEN);
        });
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    };
    // A tall mask read whole, before and after the banded ones: a band that
    // drew beyond its rows would leave pixels behind for it.
    const Scene corner{"corner", 800, tall, [](HDC dc) {
                           const Point path[] = {{0, 2}, {795, 2}, {795, 1797}};
                           withPen(dc, PS_SOLID, 3, [&] { Polyline(dc, path, 3); });
                       }};
    const std::string cornerBefore = renderScene(corner);
    const std::string whole = renderScene({"tall", width, tall, [&](HDC dc) { draw(dc, 0); }});
    EXPECT_EQ(renderScene(corner), cornerBefore);
    const std::string moved = renderScene({"small", width, small, [&](HDC dc) { draw(dc, -shift); }});
    // The rows of the tall canvas from `shift` on, renumbered from 0.
    std::istringstream rows(whole);
    std::ostringstream tail;
    for (std::string line; std::getline(rows, line);) {
        const int y = std::stoi(line.substr(0, line.find(':')));
        if (y >= shift) tail << (y - shift) << line.substr(line.find(':')) << '\n';
    }
    ASSERT_FALSE(tail.str().empty());
    // The small canvas holds rows 0 to 199; the tall one ends at row 149.
    std::istringstream smallRows(moved);
    std::ostringstream head;
    for (std::string line; std::getline(smallRows, line);)
        if (std::stoi(line.substr(0, line.find(':'))) < tall - shift) head << line << '\n';
    EXPECT_EQ(tail.str(), head.str());
}

}  // namespace
