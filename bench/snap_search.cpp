// The snap search at 10,000 random cursor positions of the random drafting
// document of 100,000 items (drafting_items.h) on a 1000 x 1000 site shown whole, with the
// factory tolerance of 2 pixels at one pixel per metre.  The snap runs on
// every mouse move, so each must stay well under a frame (16 ms).  The time
// per snap is the run's time divided by 10,000 (counter "per_snap", in
// seconds); "snapped_per_run" counts the positions that snapped.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/operation_serials.h"
#include "database/tile_index.h"
#include "drafting_items.h"
#include "tools/snap_search.h"

namespace {

constexpr int CursorCount = 10000;
constexpr double Site = 1000.0;

struct SnapScene {
    DocumentRecord* doc = nullptr;
    std::vector<Point2D> cursors;
};

// Built once and kept for every benchmark of the program.
SnapScene& scene() {
    static SnapScene* s = [] {
        auto* scene = new SnapScene;
        scene->doc = new DocumentRecord;
        currentDocument = scene->doc;
        drawOnInsert = false;
        autoRefreshFeatures = false;
        initDocumentDatabase();
        createDefaultLayers();
        buildTileGrid(0, 0, Site, Site, documentTiles());
        newOperationSerial();
        std::mt19937 rng(20261213);
        makeRandomDraftingItems(rng, Site, [](ItemHeader* record) { insertItem(record); });
        std::uniform_real_distribution<double> coord(0.0, Site);
        for (int i = 0; i < CursorCount; ++i) scene->cursors.push_back({coord(rng), coord(rng)});
        return scene;
    }();
    currentDocument = s->doc;
    return *s;
}

void BM_SnapToPoint(benchmark::State& state) {
    SnapScene& s = scene();
    long snapped = 0;
    for (auto _ : state) {
        for (const Point2D& c : s.cursors) {
            Point2D at = c;
            snapped += snapToPoint(at) != SnapResult::Nothing;
        }
    }
    // Seconds per snap (printed with an SI prefix: "m" milliseconds, "u" microseconds).
    state.counters["per_snap"] = benchmark::Counter(static_cast<double>(state.iterations()) * CursorCount,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["snapped_per_run"] = static_cast<double>(snapped) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapToPoint)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
