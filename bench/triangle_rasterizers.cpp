// The two triangle rasterisers of the shaded 3D renderer over one band of a
// large view: a terrain-like mesh of small triangles (the surface
// rasteriser) and layered volume faces (the fragment rasteriser).
#include <benchmark/benchmark.h>

#include <cmath>

#include "support/plane_sink.h"
#include "view3d/fragment_buffer.h"
#include "view3d/render_state.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kBandRows = 100;

// Pixel (x, y) = world (x, y), depth = world z (set up by setUpBand).
PlaneSink sink;

void setUpBand() {
    renderState.sink = &sink;
    ViewTransforms& v = renderState.view;
    const double matrix[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    for (int k = 0; k < 9; ++k) v.viewMatrix[k] = matrix[k];
    v.depthOffset = 0.0;
    v.depthScale = 1.0;
    renderState.viewWidth = kWidth;
    renderState.rasterTop = renderState.bandTop = 0;
    renderState.rasterEnd = renderState.bandBottom = kBandRows;
    allocBandBuffers(kWidth, kBandRows);
}

double heightAt(double x, double y) { return 1000.0 + 40.0 * std::sin(x * 0.01) + 30.0 * std::cos(y * 0.02); }

// Cells of cell x cell pixels, two triangles each, over the whole band.
template <typename DrawFn>
void drawMesh(double cell, DrawFn&& draw) {
    for (double y = 0.0; y < kBandRows; y += cell) {
        for (double x = 0.0; x < kWidth; x += cell) {
            const Point3D a{x, y, heightAt(x, y)}, b{x + cell, y, heightAt(x + cell, y)},
                c{x + cell, y + cell, heightAt(x + cell, y + cell)}, d{x, y + cell, heightAt(x, y + cell)};
            const Point3D first[3] = {a, b, c};
            const Point3D second[3] = {a, c, d};
            draw(first);
            draw(second);
        }
    }
}

void BM_SurfaceTriangles(benchmark::State& state) {
    setUpBand();
    const int feature = addSceneFeature(30, 0, 3, 0);
    const double light[3] = {0.3, 0.5, 0.7};
    const double cell = static_cast<double>(state.range(0));
    for (auto _ : state) {
        std::fill_n(renderState.band.pixels(), kWidth * kBandRows, PixelRecord{kEmptyPixelWord, 0, -1});
        drawMesh(cell, [&](const Point3D* t) {
            rasterizeSurfaceTriangle(t, light, feature, 1, SurfaceMode::PlainZ);
        });
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kBandRows);
    freeBandBuffers();
    renderState.sink = nullptr;
}
BENCHMARK(BM_SurfaceTriangles)->Arg(2)->Arg(8)->Arg(32);

void BM_LayeredFragments(benchmark::State& state) {
    setUpBand();
    const int stencil = addSceneFeature(3, 0, 3, 0);
    const double light[3] = {0.3, 0.5, 0.7};
    const double cell = static_cast<double>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        freeBandBuffers();
        allocBandBuffers(kWidth, kBandRows);
        addSceneFeature(3, 0, 3, 0);
        state.ResumeTiming();
        // Entry and exit faces of one volume: every pixel gets two fragments.
        drawMesh(cell, [&](const Point3D* t) {
            rasterizeTriangle(t, light, stencil, FragmentMode::LayeredInsert, -1);
            const Point3D back[3] = {{t[0].x, t[0].y, t[0].z + 50},
                                     {t[1].x, t[1].y, t[1].z + 50},
                                     {t[2].x, t[2].y, t[2].z + 50}};
            rasterizeTriangle(back, light, stencil, FragmentMode::LayeredInsert, 1);
        });
        markVolumeExits();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kBandRows);
    freeBandBuffers();
    renderState.sink = nullptr;
}
BENCHMARK(BM_LayeredFragments)->Arg(8)->Arg(32);

}  // namespace
