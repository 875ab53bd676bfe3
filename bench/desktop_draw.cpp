// Drawing speed of the desktop layer on a 1920 x 1080 window device context:
// 100,000 line segments (thin and wide) and 10,000 text strings, with Cairo
// drawing the same segments straight onto an image surface for comparison.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "headless_window.h"

using namespace desktop;

namespace {

// Times line, polyline and text drawing through one shared window device context and, for lines
// and polylines, the same geometry stroked by Cairo on an image surface of equal size. The inputs
// come from generators with fixed seeds, so both sides get identical coordinates. The window
// benchmarks reuse a single device context, so pens, fonts and the raster mode that one of them
// selects are put back before it returns. Item counts are reported as segments or strings, which
// makes the rates comparable between the pairs.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Segment {
    Point a, b;
};

// Segments of a plan: mostly short, some across the view, a few partly outside.
const std::vector<Segment>& segments() {
    // Built once on the first call and then shared by reference, so the thin, wide, XOR and Cairo
    // runs all draw the same list.
    static const std::vector<Segment> s = [] {
        std::mt19937 rng(12345);
        std::uniform_int_distribution<int> x(-100, kWidth + 100), y(-100, kHeight + 100), d(-40, 40);
        std::vector<Segment> v;
        v.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            Point a{x(rng), y(rng)};
            // Every tenth segment joins two independent random points, giving 10,000 long ones;
            // the other 90,000 end within 40 units of their start on each axis. For example, a
            // start of (500, 300) with offsets 12 and -40 ends at (512, 260).
            Point b = (i % 10 == 0) ? Point{x(rng), y(rng)} : Point{a.x + d(rng), a.y + d(rng)};
            v.push_back({a, b});
        }
        return v;
    }();
    return s;
}

// A full-screen window on the headless backend; its client DC is the target.
HDC windowDC() {
    // The static keeps one window and its device context for the whole process, so window creation
    // happens once and drawing state carries over from one benchmark to the next.
    static HDC dc = GetDC(headlessBenchWindow("DrawBench", kWidth, kHeight));
    return dc;
}

void drawSegments(benchmark::State& state, int width) {
    HDC dc = windowDC();
    HPEN pen = CreatePen(PS_SOLID, width, rgb(20, 40, 200));
    HPEN old = SelectObject(dc, pen);
    // Fetched before the timed loop so that generating the list on first use is not measured.
    const auto& segs = segments();
    for (auto _ : state) {
        for (const Segment& s : segs) {
            MoveToEx(dc, s.a.x, s.a.y, nullptr);
            LineTo(dc, s.b.x, s.b.y);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(segs.size()));
    // The earlier pen goes back first; otherwise the shared device context would still have the
    // deleted pen selected.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void BM_WindowDC_Lines100k(benchmark::State& state) { drawSegments(state, 1); }
void BM_WindowDC_WideLines100k(benchmark::State& state) { drawSegments(state, 3); }

void BM_WindowDC_XorLines100k(benchmark::State& state) {
    HDC dc = windowDC();
    // drawSegments leaves the raster mode alone, so this setting holds for its whole loop. It must
    // return to R2_COPYPEN afterwards, or later benchmarks on the same device context would
    // combine with the existing pixels.
    SetROP2(dc, R2_NOTXORPEN);
    drawSegments(state, 1);
    SetROP2(dc, R2_COPYPEN);
}

void BM_WindowDC_Text10k(benchmark::State& state) {
    HDC dc = windowDC();
    // The first argument is the font height and the second the escapement in tenths of a degree,
    // so 450 draws the text at 45 degrees.
    HFONT font = CreateFont(static_cast<int>(state.range(0)), 0, static_cast<int>(state.range(1)), 0, FW_NORMAL,
                            0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HFONT old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, kWidth - 200), y(20, kHeight - 20), n(0, 9999);
    // The strings are formatted ahead of the loop, leaving only TextOut in the timing.
    std::vector<std::pair<Point, std::string>> labels;
    for (int i = 0; i < 10000; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "Level %d.%02d m", n(rng), n(rng) % 100);
        labels.push_back({{x(rng), y(rng)}, text});
    }
    for (auto _ : state) {
        for (const auto& [p, text] : labels) TextOut(dc, p.x, p.y, text.c_str(), static_cast<int>(text.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    SelectObject(dc, old);
    DeleteObject(font);
}

// The same segments drawn by Cairo itself (antialias off), each stroked on
// its own as LineTo strokes it: width 1, or width 3 with round ends.
void cairoSegments(benchmark::State& state, int width) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, width);
    if (width > 1) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    }
    cairo_set_source_rgb(cr, 0.8, 0.15, 0.1);
    const auto& segs = segments();
    for (auto _ : state) {
        for (const Segment& s : segs) {
            // The half-unit shift puts the path on pixel centres: a horizontal width-1 line at y =
            // 10 runs along 10.5 and covers exactly the row from 10 to 11.
            cairo_move_to(cr, s.a.x + 0.5, s.a.y + 0.5);
            cairo_line_to(cr, s.b.x + 0.5, s.b.y + 0.5);
            // Stroking also clears the current path, so the next segment starts empty.
            cairo_stroke(cr);
        }
        // Flushing inside the loop charges any pending drawing to the iteration that issued it.
        cairo_surface_flush(surface);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(segs.size()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_CairoDirect_Lines100k(benchmark::State& state) { cairoSegments(state, 1); }
void BM_CairoDirect_WideLines100k(benchmark::State& state) { cairoSegments(state, 3); }

// Polylines of 100 vertices each (1,000 of them, 100,000 segments) with a
// width-3 pen, against Cairo stroking each as one path.
const std::vector<std::vector<Point>>& polylines() {
    static const std::vector<std::vector<Point>> lines = [] {
        std::mt19937 rng(99);
        std::uniform_int_distribution<int> x(0, kWidth), y(0, kHeight), d(-30, 30);
        std::vector<std::vector<Point>> v(1000);
        for (auto& line : v) {
            Point p{x(rng), y(rng)};
            // The inclusive bound stores 101 vertices, hence 100 segments per line and 100,000
            // over the 1,000 lines, the figure both polyline benchmarks report.
            for (int i = 0; i <= 100; ++i) {
                line.push_back(p);
                // The walk may leave the window by at most 50 units: from x = 1960 a step of 25
                // gives 1985, which is clamped to 1970.
                p = {std::clamp(p.x + d(rng), -50, kWidth + 50), std::clamp(p.y + d(rng), -50, kHeight + 50)};
            }
        }
        return v;
    }();
    return lines;
}

void BM_WindowDC_WidePolylines(benchmark::State& state) {
    HDC dc = windowDC();
    HPEN pen = CreatePen(PS_SOLID, 3, rgb(20, 40, 200));
    HPEN old = SelectObject(dc, pen);
    for (auto _ : state) {
        for (const auto& line : polylines()) Polyline(dc, line.data(), static_cast<int>(line.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void BM_CairoDirect_WidePolylines(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 0.8, 0.15, 0.1);
    for (auto _ : state) {
        for (const auto& line : polylines()) {
            cairo_move_to(cr, line[0].x + 0.5, line[0].y + 0.5);
            // Vertex 0 was the move, so lines start at index 1; the single stroke after the loop
            // lets Cairo join the segments with the round joins set above.
            for (std::size_t i = 1; i < line.size(); ++i) cairo_line_to(cr, line[i].x + 0.5, line[i].y + 0.5);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace

BENCHMARK(BM_WindowDC_Lines100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowDC_XorLines100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowDC_WideLines100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoDirect_Lines100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoDirect_WideLines100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowDC_WidePolylines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoDirect_WidePolylines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowDC_Text10k)->Args({16, 0})->Args({16, 450})->Args({40, 0})->Unit(benchmark::kMillisecond);
