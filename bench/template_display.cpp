// Showing a raster template in a 1920 x 1080 plan window: a 24,000 x
// 18,000 scan (a grid of 2-pixel lines every 40 pixels) drawn whole into
// the window (reduced about 17 times, every device pixel the merge of its
// block) and zoomed in 4 times (only the part in the window is scaled); the
// desktop's own merging stretch of the whole bitmap, as the template was
// drawn before, on a 6,000 x 4,500 scan beside the same drawing of it; and
// the scaling of the whole 24,000 x 18,000 scan alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "database/document_record.h"
#include "headless_window.h"
#include "planview/template_reduction.h"
#include "planview/view_bitmaps.h"

using namespace desktop;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The template of the window's document, width x height pixels of grid
// lines, 2 pixels wide every 40 pixels.
TemplateBitmap& gridTemplate(int width, int height) {
    static HWND window = headlessPlanTarget("TemplateDisplayBench", kWidth, kHeight);
    static DocumentRecord doc;
    doc.viewKind = 2;
    currentDocument = &doc;
    TemplateBitmap& t = documentViewBitmaps(&doc)->raster;
    if (t.width == width && t.height == height && t.bits) return t;
    t.width = width;
    t.height = height;
    if (!createTemplateBitmap()) return t;
    const int a = std::max(width, height);
    const std::size_t rowBytes = static_cast<std::size_t>(templateRowPixels(a)) / 8;
    std::vector<std::uint8_t> lines(rowBytes, 0), full(rowBytes, 0);
    for (int x = 0; x < width; ++x) {
        full[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        if (x % 40 < 2) lines[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(t.bits + static_cast<std::size_t>(a - 1 - y) * rowBytes, (y % 40 < 2 ? full : lines).data(),
                    rowBytes);
    benchmark::DoNotOptimize(window);
    return t;
}

// Draws the template onto the device rectangle of the given size at (x, y).
void drawAt(TemplateBitmap& t, int x, int y, int width, int height) {
    t.displayState = 2;
    t.deviceRect[0] = x;
    t.deviceRect[1] = y;
    t.deviceRect[2] = x + width;
    t.deviceRect[3] = y + height;
    drawRasterTemplate();
}

void BM_TemplateDisplay_Whole(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
    TemplateBitmap& t = gridTemplate(width, height);
    if (!t.bits) state.SkipWithError("no template bitmap");
    for (auto _ : state) drawAt(t, 20, 20, 1400, 1050);
}
BENCHMARK(BM_TemplateDisplay_Whole)->Arg(6000)->Arg(24000)->Unit(benchmark::kMillisecond);

void BM_TemplateDisplay_ZoomedIn4(benchmark::State& state) {
    TemplateBitmap& t = gridTemplate(24000, 18000);
    if (!t.bits) state.SkipWithError("no template bitmap");
    for (auto _ : state) drawAt(t, -40000, -30000, 96000, 72000);
}
BENCHMARK(BM_TemplateDisplay_ZoomedIn4)->Unit(benchmark::kMillisecond);

// The scaling alone, without the blit into the window.
void BM_TemplateDisplay_ScaleOnly(benchmark::State& state) {
    TemplateBitmap& t = gridTemplate(24000, 18000);
    if (!t.bits) state.SkipWithError("no template bitmap");
    const int a = std::max(t.width, t.height);
    const BilevelPicture picture{t.bits, templateRowPixels(a) / 8, a, t.width, t.height};
    const DevicePart part{1400, 1050, 0, 0, 1400, 1050};
    std::vector<std::uint8_t> out(static_cast<std::size_t>((1400 + 31) / 32 * 4) * 1050);
    for (auto _ : state) {
        reduceBilevelPicture(picture, part, out.data(), (1400 + 31) / 32 * 4);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TemplateDisplay_ScaleOnly)->Unit(benchmark::kMillisecond);

// The whole bitmap stretched by the desktop with a merging stretch mode.
void BM_TemplateDisplay_DesktopStretchPeer(benchmark::State& state) {
    TemplateBitmap& t = gridTemplate(6000, 4500);
    if (!t.bits) state.SkipWithError("no template bitmap");
    const int old = SetStretchBltMode(currentDrawingDC, BLACKONWHITE);
    for (auto _ : state)
        StretchBlt(currentDrawingDC, 20, 20, 1400, 1050, t.memoryDC, 0, 0, t.width, t.height, SRCAND);
    SetStretchBltMode(currentDrawingDC, old);
}
BENCHMARK(BM_TemplateDisplay_DesktopStretchPeer)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
