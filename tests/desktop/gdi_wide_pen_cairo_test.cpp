// Wide segments drawn through a device context against Cairo itself as the
// judge: Cairo strokes the same segment on its own image surface (antialias
// off, round ends, the path through the pixel centres), and every pixel of
// the two canvases must agree.  Segments of every width from 2 to 9, short
// and long, level, upright and slanted, some reaching beyond the canvas or
// cut by a clip rectangle; a few with pens up to 40 pixels wide.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "desktop/gdi.h"

using namespace desktop;

namespace {

constexpr int kW = 220, kH = 170;
constexpr std::uint32_t kWhitePixel = 0xFFFFFF;

struct Stroke {
    Point a, b;
    int width;
};

// A 32-bit top-down DIB section in a memory DC, its pixels reachable directly.
class Canvas {
public:
    Canvas() {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = kW;
        info.bmiHeader.biHeight = -kH;
        info.bmiHeader.biBitCount = 32;
        void* raw = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
        pixels_ = static_cast<std::uint32_t*>(raw);
        dc = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc, bitmap_);
    }
    ~Canvas() {
        SelectObject(dc, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc);
    }
    bool ok() const { return pixels_ != nullptr; }
    // The canvas after fn draws on white with a pen of the width.
    template <class Fn>
    std::vector<std::uint32_t> drawWith(int width, Fn&& fn) {
        std::fill(pixels_, pixels_ + kW * kH, kWhitePixel);
        HPEN pen = CreatePen(PS_SOLID, width, rgb(30, 80, 200));
        HPEN old = SelectObject(dc, pen);
        fn();
        SelectObject(dc, old);
        DeleteObject(pen);
        std::vector<std::uint32_t> out(pixels_, pixels_ + kW * kH);
        for (std::uint32_t& p : out) p &= 0xFFFFFF;
        return out;
    }
    std::vector<std::uint32_t> draw(const Stroke& s) {
        return drawWith(s.width, [&] {
            MoveToEx(dc, s.a.x, s.a.y, nullptr);
            LineTo(dc, s.b.x, s.b.y);
        });
    }
    HDC dc = nullptr;

private:
    HBITMAP bitmap_ = nullptr;
    HBITMAP old_ = nullptr;
    std::uint32_t* pixels_ = nullptr;
};

// A path drawn by Cairo with round ends and joins, cut to the clip rectangle
// when one is given.
std::vector<std::uint32_t> cairoPath(const std::vector<Point>& points, bool closed, int width,
                                     const Rect* clip) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (clip) {
        cairo_rectangle(cr, clip->left, clip->top, clip->width(), clip->height());
        cairo_clip(cr);
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 30 / 255.0, 80 / 255.0, 200 / 255.0);
    cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
    if (closed) cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_surface_flush(surface);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(kW) * kH);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kH; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data +
                                                                 static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < kW; ++x) out[static_cast<std::size_t>(y) * kW + x] = row[x] & 0xFFFFFF;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

std::vector<std::uint32_t> cairoStroke(const Stroke& s, const Rect* clip) {
    return cairoPath({s.a, s.b}, false, s.width, clip);
}

// The strokes: short ones of every direction, long ones across and beyond
// the canvas, level and upright ones, and shallow and steep long ones.
std::vector<Stroke> strokes() {
    std::vector<Stroke> v;
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> width(2, 9), kind(0, 5), d(-45, 45);
    std::uniform_int_distribution<int> x(-40, kW + 40), y(-40, kH + 40), inner(10, kW - 10);
    for (int i = 0; i < 700; ++i) {
        const int w = i < 350 ? 3 : width(rng);
        Point a{x(rng), y(rng)};
        Point b;
        switch (kind(rng)) {
        case 0:
        case 1:
            b = {a.x + d(rng), a.y + d(rng)};
            break;
        case 2:
            b = {x(rng), a.y};
            break;
        case 3:
            b = {a.x, y(rng)};
            break;
        case 4:
            a = {inner(rng), 2 + d(rng) / 9};
            b = {inner(rng), kH - 2 - d(rng) / 9};
            break;
        default:
            b = {x(rng), y(rng)};
            break;
        }
        v.push_back({a, b, w});
    }
    // Pens far wider than a plan's, long and short.
    std::uniform_int_distribution<int> wide(10, 40);
    for (int i = 0; i < 40; ++i) {
        const Point a{x(rng), y(rng)};
        v.push_back({a, i % 2 ? Point{x(rng), y(rng)} : Point{a.x + d(rng), a.y + d(rng)}, wide(rng)});
    }
    // Ends far beyond the canvas, and a pen wider than any plan's.
    v.push_back({{-3000000, 40}, {3000000, 130}, 3});
    v.push_back({{100, -2500000}, {140, 2500000}, 5});
    v.push_back({{30, 40}, {150, 120}, 70000});
    // A dot (both ends at one point) and segments one pixel long.
    v.push_back({{50, 50}, {50, 50}, 3});
    v.push_back({{60, 50}, {61, 50}, 3});
    v.push_back({{70, 50}, {70, 51}, 3});
    v.push_back({{80, 50}, {81, 51}, 5});
    return v;
}

int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

TEST(GdiWidePenCairo, SegmentsMatchCairoPixelForPixel) {
    Canvas canvas;
    ASSERT_TRUE(canvas.ok());
    int drawnPixels = 0;
    for (const Stroke& s : strokes()) {
        const auto ours = canvas.draw(s);
        const auto judge = cairoStroke(s, nullptr);
        drawnPixels += kW * kH - static_cast<int>(std::count(ours.begin(), ours.end(), kWhitePixel));
        EXPECT_EQ(differing(ours, judge), 0)
            << s.a.x << "," << s.a.y << " - " << s.b.x << "," << s.b.y << " width " << s.width;
    }
    EXPECT_GT(drawnPixels, 100000);  // the strokes really drew
}

TEST(GdiWidePenCairo, ClippedSegmentsMatchCairoCutToTheClip) {
    Canvas canvas;
    ASSERT_TRUE(canvas.ok());
    const Rect clip{37, 21, 181, 133};
    HRGN region = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
    SelectClipRgn(canvas.dc, region);
    const auto all = strokes();
    for (std::size_t i = 0; i < all.size(); i += 3) {
        const Stroke& s = all[i];
        EXPECT_EQ(differing(canvas.draw(s), cairoStroke(s, &clip)), 0)
            << s.a.x << "," << s.a.y << " - " << s.b.x << "," << s.b.y << " width " << s.width;
    }
    SelectClipRgn(canvas.dc, nullptr);
    DeleteObject(region);
}

// Polylines and closed outlines (random walks with steps short and long,
// some beyond the canvas) against Cairo stroking the same path, joins and
// all.  Each drawing starts from white, so a pixel a drawing left behind
// on the kept mask would show in the next one.
TEST(GdiWidePenCairo, PolylinesAndOutlinesMatchCairo) {
    Canvas canvas;
    ASSERT_TRUE(canvas.ok());
    HBRUSH oldBrush = SelectObject(canvas.dc, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> width(2, 9), count(2, 40), x(-20, kW + 20), y(-20, kH + 20);
    for (int i = 0; i < 300; ++i) {
        const int w = i % 2 ? 3 : width(rng);
        const int step = i % 3 == 0 ? 60 : 12;
        std::uniform_int_distribution<int> d(-step, step);
        std::vector<Point> path{{x(rng), y(rng)}};
        const int n = count(rng);
        while (static_cast<int>(path.size()) < n)
            path.push_back({path.back().x + d(rng), path.back().y + d(rng)});
        const bool closed = i % 4 == 3;
        const auto ours = canvas.drawWith(w, [&] {
            if (closed)
                Polygon(canvas.dc, path.data(), n);
            else
                Polyline(canvas.dc, path.data(), n);
        });
        EXPECT_EQ(differing(ours, cairoPath(path, closed, w, nullptr)), 0)
            << "path " << i << " of " << n << " points, width " << w << (closed ? ", closed" : "");
    }
    SelectObject(canvas.dc, oldBrush);
}

// Short segments of every offset up to 48 pixels for three wide pens: more
// shapes than the layer keeps, so its store of shapes starts again on the
// way; segments drawn after that still match Cairo.
TEST(GdiWidePenCairo, ShortSegmentsStayRightWhenTheKeptShapesStartAgain) {
    Canvas canvas;
    ASSERT_TRUE(canvas.ok());
    for (int w = 14; w <= 16; ++w) {
        canvas.drawWith(w, [&] {
            for (int dy = -48; dy <= 48; ++dy)
                for (int dx = -48; dx <= 48; ++dx) {
                    MoveToEx(canvas.dc, 100, 80, nullptr);
                    LineTo(canvas.dc, 100 + dx, 80 + dy);
                }
        });
    }
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> width(14, 16), d(-48, 48), x(0, kW), y(0, kH);
    for (int i = 0; i < 60; ++i) {
        const Point a{x(rng), y(rng)};
        const Stroke s{a, {a.x + d(rng), a.y + d(rng)}, width(rng)};
        EXPECT_EQ(differing(canvas.draw(s), cairoStroke(s, nullptr)), 0)
            << s.a.x << "," << s.a.y << " - " << s.b.x << "," << s.b.y << " width " << s.width;
    }
}

}  // namespace
