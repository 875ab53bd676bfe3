// "Creating road..." on the lane grid of the road network benchmark (no site
// boundary): every lane segment becomes a road strip, inserted in one
// operation.  The peer is GEOS making the union of the flat-capped buffers
// of the same centre lines.
#include <benchmark/benchmark.h>

#include "bench_documents.h"
#include "database/item_insertion.h"
#include "lane_grid.h"
#include "roads/road_building.h"

namespace {

void BM_CreateRoads(benchmark::State& state) {
    const std::vector<DBLane> lanes = lane_grid::network(static_cast<int>(state.range(0)));
    const bool drawn = drawOnInsert;
    drawOnInsert = false;
    std::int64_t strips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DocumentRecord* doc = newBenchDocument();
        for (const DBLane& lane : lanes) {
            DBLane copy(lane);
            doc->currentSerial++;
            long flag = 1;
            DBaseInsert(&copy.header, flag);
        }
        state.ResumeTiming();
        bool deleted = false, inserted = false;
        benchmark::DoNotOptimize(createRoads(&deleted, &inserted));
        state.PauseTiming();
        strips = doc->roads.count;
        releaseBenchDocument(doc);
        state.ResumeTiming();
    }
    drawOnInsert = drawn;
    state.counters["strips"] = static_cast<double>(strips);
}
BENCHMARK(BM_CreateRoads)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_GeosBufferUnion(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GEOSContextHandle_t g = GEOS_init_r();
    for (auto _ : state) {
        GEOSGeometry* united = lane_grid::networkUnion(g, n);
        benchmark::DoNotOptimize(united);
        GEOSGeom_destroy_r(g, united);
    }
    GEOS_finish_r(g);
}
BENCHMARK(BM_GeosBufferUnion)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
