// Plan drawing speed: 100,000 world segments of a 2 km site through the view
// transform, the device clipper and the line primitive into a 1920 x 1080
// window, at a fitting scale and zoomed in so far that most segments are
// clipped; the same for the transform and clipper alone, and for arcs.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "database/document_record.h"
#include "headless_window.h"
#include "planview/drawing_primitives.h"
#include "database/view_transform.h"

using namespace desktop;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct WorldSegment {
    Point2D a, b;
};

// Segments of a site plan: mostly short, every tenth across the site.
const std::vector<WorldSegment>& segments() {
    static const std::vector<WorldSegment> s = [] {
        std::mt19937 rng(4711);
        std::uniform_real_distribution<double> x(0, 2000), y(0, 1100), d(-20, 20);
        std::vector<WorldSegment> v;
        v.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            Point2D a{x(rng), y(rng)};
            Point2D b = (i % 10 == 0) ? Point2D{x(rng), y(rng)} : Point2D{a.x + d(rng), a.y + d(rng)};
            v.push_back({a, b});
        }
        return v;
    }();
    return s;
}

// A full-screen plan window made the draw target of a document.
HWND planWindow() {
    static HWND w = [] {
        HWND window = headlessBenchWindow("PlanDrawBench", kWidth, kHeight);
        static DocumentRecord doc;
        doc.viewKind = 2;
        currentDocument = &doc;
        ViewWindow& v = documentViews(&doc)->forMode(2);
        v.clientRect[2] = kWidth - 39;
        v.clientRect[3] = kHeight - 39;
        v.scaleX = v.scaleY = 0.9;
        selectDrawTarget(window, 0);
        return window;
    }();
    return w;
}

void setZoom(double zoom) {
    ViewWindow& v = documentViews(currentDocument)->forMode(2);
    v.zoomX = v.zoomY = zoom;
}

void BM_PlanView_WorldLines100k(benchmark::State& state) {
    planWindow();
    setZoom(static_cast<double>(state.range(0)));
    selectPen(1, static_cast<int>(state.range(1)), 0);
    const auto& segs = segments();
    for (auto _ : state) {
        for (const WorldSegment& s : segs) drawWorldLine(s.a.x, s.a.y, s.b.x, s.b.y);
        benchmark::ClobberMemory();
    }
    restorePen();
    setZoom(1);
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(segs.size()));
}

void BM_PlanView_TransformAndClip100k(benchmark::State& state) {
    planWindow();
    setZoom(static_cast<double>(state.range(0)));
    const auto& segs = segments();
    for (auto _ : state) {
        long long kept = 0;
        for (const WorldSegment& s : segs) {
            Point a = worldToDevice(s.a.x, s.a.y), b = worldToDevice(s.b.x, s.b.y);
            kept += clipDeviceLine(a, b);
        }
        benchmark::DoNotOptimize(kept);
    }
    setZoom(1);
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(segs.size()));
}

void BM_PlanView_Arcs10k(benchmark::State& state) {
    planWindow();
    setZoom(static_cast<double>(state.range(0)));
    selectPen(1, 0, 0);
    const auto& segs = segments();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) drawArc(segs[i].a.x, segs[i].a.y, 5 + i % 20, i % 360, (i * 7) % 360);
        benchmark::ClobberMemory();
    }
    restorePen();
    setZoom(1);
    state.SetItemsProcessed(state.iterations() * 10000);
}

}  // namespace

// Zoom 1 fits the site; zoom 40 clips most segments. Style 0 solid, -1 dashed.
BENCHMARK(BM_PlanView_WorldLines100k)
    ->Args({1, 0})
    ->Args({1, -1})
    ->Args({40, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanView_TransformAndClip100k)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanView_Arcs10k)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);
