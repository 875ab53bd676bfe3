// Opening height grids (GRD) as File > Open does, on a 61 x 41 grid of 2,501
// nodes (the size of a surveyor's export of a small site) and on 999 x 999
// nodes: the file read into the point list (BM_GridRead), and the read with
// every node inserted as a 3D point and the surface built from them
// (BM_GridOpen), once for heights in the grid's own order and once for the
// same heights written row by row under a SITE header (refused with a
// message, so it costs the read alone; counter "read" 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "io/grid_import.h"
#include "database/large_coordinates.h"
#include "io/open_by_type.h"
#include "io/transfer_units.h"
#include "platform/program_resources.h"
#include "terrain/surface_build.h"

namespace {

enum class Layout { Columns, Rows };

std::string benchFile(int nx, int ny, Layout layout) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/lumbrix-bench-grid-" + std::to_string(nx) + "x" +
           std::to_string(ny) + (layout == Layout::Columns ? "c" : "r") + ".grd";
}

double heightAt(double x, double y) { return 400.0 + 6.0 * std::sin(x / 90.0) * std::cos(y / 70.0) + 0.01 * y; }

// A grid of nx x ny nodes 10 m apart near survey coordinates, its heights
// one per line column by column (the grid's order) or row by row.
std::string writeGrid(int nx, int ny, Layout layout) {
    const std::string path = benchFile(nx, ny, layout);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    const double x0 = 2603000.0, y0 = 1201000.0, step = 10.0;
    double low = 1e101, high = -1e101;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            low = std::min(low, heightAt(step * i, step * j));
            high = std::max(high, heightAt(step * i, step * j));
        }
    std::fprintf(f, "SITE\n  %d  %d\n  %.15g  %.15g\n  %.15g  %.15g\n  %.15g  %.15g\n", nx, ny, x0,
                 x0 + step * (nx - 1), y0, y0 + step * (ny - 1), low, high);
    const int outer = layout == Layout::Columns ? nx : ny, inner = layout == Layout::Columns ? ny : nx;
    for (int a = 0; a < outer; ++a) {
        for (int b = 0; b < inner; ++b) {
            const int i = layout == Layout::Columns ? a : b, j = layout == Layout::Columns ? b : a;
            std::fprintf(f, "%.15g%c", heightAt(step * i, step * j), layout == Layout::Columns ? '\n' : ' ');
        }
        if (layout == Layout::Rows) std::fputc('\n', f);
    }
    std::fclose(f);
    return path;
}

struct BenchDocument {
    BenchDocument() {
        doc = new DocumentRecord;
        currentDocument = doc;
        initDocumentDatabase();
        createDefaultLayers();
        createDefaultLineStyles();
    }
    ~BenchDocument() {
        releaseDocumentDatabase();
        currentDocument = nullptr;
        delete doc;
    }
    DocumentRecord* doc;
};

void runGrid(benchmark::State& state, Layout layout, bool build) {
    ensureProgramResources();
    const int nx = static_cast<int>(state.range(0)), ny = static_cast<int>(state.range(1));
    const std::string path = writeGrid(nx, ny, layout);
    metresPerUnit = 1.0;
    const bool drawBefore = drawOnInsert;
    drawOnInsert = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto* document = new BenchDocument;
        state.ResumeTiming();
        const GridImport read = importGridFile(path.c_str());
        if (read == GridImport::Read && build) {
            insertCollectedPoints();
            shiftLargeCoordinates();
            int result = 0;
            buildSurfaceFromFeatures(result);
            state.PauseTiming();
            if (result != 1) state.SkipWithError("the surface was not built");
            state.ResumeTiming();
        }
        state.PauseTiming();
        state.counters["read"] = read == GridImport::Read ? 1 : 0;
        delete document;
        state.ResumeTiming();
    }
    drawOnInsert = drawBefore;
    state.SetItemsProcessed(state.iterations() * nx * ny);
    std::remove(path.c_str());
}

void BM_GridRead(benchmark::State& state) { runGrid(state, Layout::Columns, false); }
void BM_GridReadRowByRow(benchmark::State& state) { runGrid(state, Layout::Rows, false); }
void BM_GridOpen(benchmark::State& state) { runGrid(state, Layout::Columns, true); }
void BM_GridOpenRowByRow(benchmark::State& state) { runGrid(state, Layout::Rows, true); }

BENCHMARK(BM_GridRead)->Args({61, 41})->Args({999, 999})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridReadRowByRow)->Args({61, 41})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridOpen)->Args({61, 41})->Args({201, 201})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridOpenRowByRow)->Args({61, 41})->Unit(benchmark::kMillisecond);

}  // namespace
