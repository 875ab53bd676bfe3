// The terrain cell pass of the shaded 3D renderer over a whole image.
//   BM_TerrainCellPass/<n>  an n x n terrain grid (a wavy site 1000 x 1000,
//                           heights 0 to 60) seen from the front at 45
//                           degrees into a 1024 x 768 image, rendered band by
//                           band (118 rows, the band height of a trivial
//                           scene at this width), every band's buffers
//                           allocated and freed as the renderer does.
// Counters: cells/s (grid cells per second over all bands).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "database/document_record.h"
#include "database/site_boundary.h"
#include "view3d/render_state.h"
#include "view3d/terrain_cell_pass.h"

namespace {

// Stands in for an output target: it accepts every band and discards the pixels. The benchmark
// loops over the bands itself and sets the inherited scale and origin directly.
class MappingSink : public RenderSink {
public:
    bool isReady() override { return true; }
    bool getSize(int&, int&) override { return false; }
    bool wantsBand(int, int) override { return true; }
    bool takeBand(DibBitmap*, const desktop::Rect*) override { return true; }
};

constexpr double kSite = 1000.0;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRowsPerBand = 118;

// Within the site the waves give 10 to 50 and the slope adds up to 10 at y = 1000, so heights stay
// inside the 0 to 60 set as the extent and levels.
double siteHeight(double x, double y) {
    return 30.0 + 20.0 * std::sin(x / 70.0) * std::cos(y / 90.0) + 0.01 * y;
}

void makeSite(DocumentRecord& doc, int n) {
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    b.header.state = 1;
    initBoundaryRecord(&b);
    const Point3D corners[5] = {{0, 0, 0}, {kSite, 0, 0}, {kSite, kSite, 0}, {0, kSite, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) setBoundaryNode(&b, corners[i], i);
    b.gridBColumns = n;
    b.gridBRows = n;
    // The grid carries a border of one extra sample on every side, hence n + 2 in each direction.
    setHandleSize(b.gridBData, (n + 2) * (n + 2) * static_cast<int>(sizeof(double)));
    double* h = handleData<double>(b.gridBData);
    const double step = kSite / (n - 1);
    // Column by column, with indices from -1 to n shifted by one. For n = 250, (-1, -1) is element
    // 0, (0, 0) is 253 and (250, 250) is 63503, the last of 252 * 252.
    for (int c = -1; c <= n; ++c)
        for (int r = -1; r <= n; ++r) h[(c + 1) * (n + 2) + (r + 1)] = siteHeight(c * step, r * step);
    b.extentMin = Point3D{0, 0, 0};
    b.extentMax = Point3D{kSite, kSite, 60};
    doc.boundaries.storage = newHandle(static_cast<int>(sizeof(BoundaryItem)));
    // The table's copy takes over the handles of b, which is therefore not freed here; the
    // benchmark releases them through the table at its end.
    handleData<BoundaryItem>(doc.boundaries.storage)[0] = b;
    doc.boundaries.count = 1;
    doc.boundaryIndex = 0;
    doc.minElevation = 0.0;
    doc.maxElevation = 60.0;
}

void BM_TerrainCellPass(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    DocumentRecord doc;
    currentDocument = &doc;
    makeSite(doc, n);
    MappingSink sink;
    const double c = 0.7071067811865476;
    // A rotation about the x axis: c is both the sine and the cosine of 45 degrees.
    const double matrix[9] = {1, 0, 0, 0, c, c, 0, -c, c};
    // Starts from a default state, so that nothing set by an earlier run carries over.
    renderState = RenderState{};
    renderState.sink = &sink;
    renderState.viewWidth = kWidth;
    renderState.viewHeight = kHeight;
    renderState.complexity = 16;
    ViewTransforms& v = renderState.view;
    std::copy(matrix, matrix + 9, v.viewMatrix);
    v.tilt = 36.0;
    computeLightDirection();
    computeDepthRange();
    computeLightPosition();
    invertViewMatrix();
    sink.scaleX = sink.scaleY = kWidth / kSite;
    sink.originX = 0.0;
    // The second matrix row maps (y, z) to c * (y + z), so the far edge at full height reaches c *
    // 1060, about 749.5. At 1.024 pixels per unit that is 767.5 pixels, just within the 768 rows.
    sink.originY = c * (kSite + 60.0);

    for (auto _ : state) {
        // 768 rows make seven bands, the last of only 60 rows.
        for (int top = 0; top < kHeight; top += kRowsPerBand) {
            const int bottom = std::min(kHeight, top + kRowsPerBand);
            renderState.bandTop = top;
            renderState.bandBottom = bottom;
            // The raster range takes one more row above and below the band, except at the image
            // edges. Band 118 to 236 rasterizes 117 to 237, which is 120 rows, and the buffers are
            // sized for these rows, not for the band.
            renderState.rasterTop = top > 0 ? top - 1 : 0;
            renderState.rasterEnd = bottom < kHeight ? bottom + 1 : kHeight;
            allocBandBuffers(kWidth, renderState.rasterEnd - renderState.rasterTop);
            benchmark::DoNotOptimize(renderTerrainCells());
            freeBandBuffers();
        }
    }
    // The cells are counted once per iteration, however many bands it renders; the library
    // multiplies by the iterations and divides by the time.
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(n - 1) * (n - 1),
                                                   benchmark::Counter::kIsIterationInvariantRate);

    // Clears the global state's pointer to the sink, which is local to this function.
    renderState = RenderState{};
    freeBoundaryRecord(handleData<BoundaryItem>(doc.boundaries.storage));
    disposeHandle(doc.boundaries.storage);
    currentDocument = nullptr;
}
BENCHMARK(BM_TerrainCellPass)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
