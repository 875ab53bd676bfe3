// Picking at 10,000 random points of a document of 100,000 items (60,000
// lines, 20,000 circles and arcs, 10,000 polylines of 4 vertices, 10,000
// points) on a 1000 x 1000 site: the document search of the straight family,
// which walks the whole tables, and the nearest-member search among the same
// items as members of a block, with the tile filter on (the cursor's tile
// only) and off.  Every run picks at the same 10,000 points; the time per
// pick is the run's time divided by 10,000 (counter "per_pick", in seconds).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "database/blocks.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/tile_index.h"
#include "drafting_items.h"
#include "geometry/block_contents.h"
#include "geometry/item_picking.h"

namespace {

constexpr int PickCount = 10000;
constexpr double Site = 1000.0;

struct PickScene {
    DocumentRecord* doc = nullptr;
    BlockItem block{};
    std::vector<Point2D> clicks;
};

// Built once and kept for every benchmark of the program.
PickScene& scene() {
    static PickScene* s = [] {
        auto* scene = new PickScene;
        scene->doc = new DocumentRecord;
        currentDocument = scene->doc;
        drawOnInsert = false;
        autoRefreshFeatures = false;
        initDocumentDatabase();
        buildTileGrid(0, 0, Site, Site, documentTiles());
        newOperationSerial();
        initBlockRecord(&scene->block);
        std::mt19937 rng(20261213);
        makeRandomDraftingItems(rng, Site, [&](ItemHeader* record) {
            insertItem(record);
            addItemToBlock(&scene->block, record);
        });
        computeBlockTileMask(&scene->block, documentTiles());
        std::uniform_real_distribution<double> coord(0.0, Site);
        for (int i = 0; i < PickCount; ++i) scene->clicks.push_back({coord(rng), coord(rng)});
        return scene;
    }();
    currentDocument = s->doc;
    return *s;
}

void reportPerPick(benchmark::State& state, long found) {
    // Seconds per pick (printed with an SI prefix: "m" milliseconds, "u" microseconds).
    state.counters["per_pick"] = benchmark::Counter(static_cast<double>(state.iterations()) * PickCount,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["found_per_run"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_FindItemAtPointInDocument(benchmark::State& state) {
    PickScene& s = scene();
    long found = 0;
    for (auto _ : state) {
        for (const Point2D& c : s.clicks) {
            LineItem t;
            initItemFromDefaults(Kind::Line, &t.header, false);
            int index = -1, kind = 0;
            found += findItemAtPoint(&t.header, c.x, c.y, &index, &kind) > 0;
        }
    }
    reportPerPick(state, found);
}
BENCHMARK(BM_FindItemAtPointInDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

void snapInBlock(benchmark::State& state, bool filterOn) {
    PickScene& s = scene();
    long found = 0;
    for (auto _ : state) {
        for (const Point2D& c : s.clicks) {
            const TileBit tile = tileBitOfPoint(c.x, c.y);
            ItemHit reference;
            BlockSnapResult result;
            snapInsideBlock(&s.block, c, 2.0, reference, result, filterOn, tile.word, tile.bit);
            found += result.found;
        }
    }
    reportPerPick(state, found);
}

void BM_SnapInsideBlockTileFilterOn(benchmark::State& state) { snapInBlock(state, true); }
BENCHMARK(BM_SnapInsideBlockTileFilterOn)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SnapInsideBlockTileFilterOff(benchmark::State& state) { snapInBlock(state, false); }
BENCHMARK(BM_SnapInsideBlockTileFilterOff)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
