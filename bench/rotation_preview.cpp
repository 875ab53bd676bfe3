// Rotation preview speed: the wire-frame of a 500 x 500 node site grid (a
// rolling terrain under an irregular site boundary) drawn into the view's
// metafile, as on every arrow key press while a 3D view turns; and the same
// from a view straight down. The boundary grid index is built once, as the
// view redraw keeps it between presses.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "database/site_boundary.h"
#include "grid_site.h"
#include "headless_window.h"
#include "planview/drawing_primitives.h"
#include "planview/view_bitmaps.h"
#include "database/view_mapping.h"
#include "terrain/boundary_grid.h"
#include "view3d/rotation_preview.h"
#include "database/view_projection.h"

using namespace desktop;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;
constexpr int kNodes = 500;
constexpr double kSize = 1000.0;

// A site of 1 km with a 500 x 500 node grid and a boundary of 64 nodes
// around its middle.
DocumentRecord* previewDocument() {
    static DocumentRecord* doc = [] {
        auto* d = new DocumentRecord;
        currentDocument = d;
        createGridIndex();
        constexpr int ring = 64;
        std::vector<Point3D> nodes;
        std::vector<double> angles;
        for (int i = 0; i <= ring; ++i) {
            const double a = 6.28318530718 * (i % ring) / ring;
            const double r = 420.0 + 40.0 * std::sin(5.0 * a);
            nodes.push_back(Point3D{500.0 + r * std::cos(a), 500.0 + r * std::sin(a), 0.0});
            angles.push_back(std::fmod(90.0 + 360.0 * (i % ring + 0.5) / ring, 360.0));
        }
        std::vector<double> framed(static_cast<size_t>((kNodes + 2) * (kNodes + 2)), 0.0);
        const double step = kSize / (kNodes - 1);
        for (int i = 0; i < kNodes; ++i)
            for (int j = 0; j < kNodes; ++j)
                framed[static_cast<size_t>((i + 1) * (kNodes + 2) + j + 1)] =
                    30.0 + 15.0 * std::sin(i * step / 90.0) * std::cos(j * step / 130.0);
        installGridSite(d, nodes, angles, kSize, kNodes, framed, 60.0);
        setPreviewView(d, kWidth - 40, kHeight - 40, 0.8, Point2D{300.0, 200.0});
        return d;
    }();
    currentDocument = doc;
    return doc;
}

HWND previewWindow() {
    static HWND w = headlessBenchWindow("RotationPreviewBench", kWidth, kHeight);
    return w;
}

void drawPreview(benchmark::State& state, double tilt) {
    HWND window = previewWindow();
    DocumentRecord* doc = previewDocument();
    composeViewMatrix(5, 0.0, tilt, 30.0, doc->viewMatrix);
    for (auto _ : state) {
        selectDrawTarget(window, 1);
        benchmark::DoNotOptimize(draw3DMeshView());
        closeViewMetafile();
    }
    state.SetItemsProcessed(state.iterations() * (kNodes - 1) * (kNodes - 1));
}

void BM_RotationPreviewOblique(benchmark::State& state) { drawPreview(state, 20.0); }
BENCHMARK(BM_RotationPreviewOblique)->Unit(benchmark::kMillisecond);

void BM_RotationPreviewStraightDown(benchmark::State& state) { drawPreview(state, 81.0); }
BENCHMARK(BM_RotationPreviewStraightDown)->Unit(benchmark::kMillisecond);

}  // namespace
