// Inserting a road network lane by lane through the element-set insertion
// (pairing with the stored lanes the box index finds near each new one,
// overlap marks near each change, crossings where lanes meet), with GEOS as
// the peer: the flat-capped buffers of the same centre lines and their union.
// network(n): n lanes of a 20 m straight, a 30 degree bend of radius 30 and a
// 10 m straight, 6 m wide, two to an 80 m cell of a grid of 25 columns.  In
// the apart network the two lanes of a cell run 40 m apart; in the crossing
// network their first straights cross at the cell's centre at 60 to 120
// degrees (n/2 crossings).
//
//   BM_InsertLanes/<n>        the apart network through the insertion
//   BM_StoreLanes/<n>         the storage alone, for comparison
//   BM_BuildNetwork/<n>       the crossing network through the insertion
//   BM_RelinkAfterEdit/<n>    the last lane of the built crossing network
//                             moved 1 m and back through the insertion (its
//                             crossing rebuilt, overlaps marked again)
//   BM_GeosBufferUnion*/<n>   GEOS: every lane buffered, all united
//   BM_GeosUnionOne/<n>       GEOS: one lane buffered and united with the
//                             union of the network
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <vector>

#include "bench_documents.h"
#include "lane_grid.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/record_access.h"
#include "database/table_walk.h"
#include "geometry/element_list.h"
#include "roads/crossing_records.h"
#include "roads/element_sets.h"
#include "roads/lane_records.h"

namespace {

using namespace lane_grid;

// Drawing and the automatic feature refresh are off while a benchmark runs.
class QuietInsertion {
public:
    QuietInsertion() : drawn_(drawOnInsert), refresh_(autoRefreshFeatures) {
        drawOnInsert = false;
        autoRefreshFeatures = false;
    }
    ~QuietInsertion() {
        drawOnInsert = drawn_;
        autoRefreshFeatures = refresh_;
    }

private:
    bool drawn_, refresh_;
};

// Stores every lane into the current document, each as its own operation:
// straight into the table (DBaseInsert alone), or as a set of one.  The
// number of lanes refused.
int storeNetwork(const std::vector<DBLane>& lanes, bool resolved) {
    int refused = 0;
    for (const DBLane& lane : lanes) {
        DBLane copy(lane);
        currentDocument->currentSerial++;
        long flag = 1;
        const long index = resolved ? insertItemChecked(&copy.header, -1) : DBaseInsert(&copy.header, flag);
        if (index < 0) ++refused;
    }
    return refused;
}

int liveCrossingCount() {
    const KeyedRecordTable& table = currentDocument->crossings;
    int live = 0;
    for (std::int32_t k = 0; k < table.count; ++k) {
        const DBCrossing* c = keyedTableRecord<DBCrossing>(table, k);
        if (c && c->header.state > 0) ++live;
    }
    return live;
}

void insertNetwork(benchmark::State& state, bool resolved, bool crossing) {
    const std::vector<DBLane> lanes = network(static_cast<int>(state.range(0)), crossing);
    const QuietInsertion quiet;
    int refused = 0, crossings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DocumentRecord* doc = newBenchDocument();
        state.ResumeTiming();
        refused += storeNetwork(lanes, resolved);
        state.PauseTiming();
        crossings = liveCrossingCount();
        releaseBenchDocument(doc);
        state.ResumeTiming();
    }
    state.counters["refused"] = refused;
    state.counters["crossings"] = crossings;
}
void BM_InsertLanes(benchmark::State& state) { insertNetwork(state, true, false); }
BENCHMARK(BM_InsertLanes)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
// The storage alone, for comparison.
void BM_StoreLanes(benchmark::State& state) { insertNetwork(state, false, false); }
BENCHMARK(BM_StoreLanes)->Arg(1000)->Unit(benchmark::kMillisecond);
void BM_BuildNetwork(benchmark::State& state) { insertNetwork(state, true, true); }
BENCHMARK(BM_BuildNetwork)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The lane moved: a copy of the stored lane at `index`, shifted by dx, as a
// set of one that replaces it.
void moveLane(int index, double dx) {
    int count = 0;
    const auto* stored = reinterpret_cast<const DBLane*>(kindRecordHeader(Kind::Lane, index, count));
    DBLane moved;
    moved = *stored;
    for (std::int32_t s = 0; s < moved.segments.usedCount(); ++s)
        moved.segments.elementAt(s)->translate(dx, 0, 0);
    moved.calcBounds();
    ElementList set(5, 5);
    set.appendRecord(&moved.header, index);
    newOperationSerial();
    insertElements(set);
}

// The slot of the live lane inserted last (the moved lane comes back as a
// new lane).
int newestLane() {
    int count = 0;
    kindRecordHeader(Kind::Lane, 0, count);
    int found = -1;
    std::int32_t newest = 0;
    for (int i = 0; i < count; ++i) {
        const ItemHeader* h = kindRecordHeader(Kind::Lane, i, count);
        if (h && h->state > 0 && h->itemId > newest) {
            newest = h->itemId;
            found = i;
        }
    }
    return found;
}

void BM_RelinkAfterEdit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<DBLane> lanes = network(n, true);
    const QuietInsertion quiet;
    DocumentRecord* doc = newBenchDocument();
    const int refused = storeNetwork(lanes, true);
    bool kept = true;
    for (auto _ : state) {
        const int index = newestLane();
        if (index < 0) {
            state.SkipWithError("the lane to move is missing");
            break;
        }
        moveLane(index, 1.0);
        moveLane(newestLane(), -1.0);
        state.PauseTiming();
        kept = kept && liveCrossingCount() == n / 2;
        state.ResumeTiming();
    }
    state.counters["refused"] = refused;
    state.counters["crossings kept"] = kept ? 1 : 0;
    releaseBenchDocument(doc);
}
BENCHMARK(BM_RelinkAfterEdit)->Arg(1000)->Unit(benchmark::kMillisecond);

void geosBufferUnion(benchmark::State& state, bool crossing) {
    const int n = static_cast<int>(state.range(0));
    GEOSContextHandle_t g = GEOS_init_r();
    for (auto _ : state) {
        GEOSGeometry* united = networkUnion(g, n, crossing);
        benchmark::DoNotOptimize(united);
        GEOSGeom_destroy_r(g, united);
    }
    GEOS_finish_r(g);
}
void BM_GeosBufferUnionApart(benchmark::State& state) { geosBufferUnion(state, false); }
BENCHMARK(BM_GeosBufferUnionApart)->Arg(1000)->Unit(benchmark::kMillisecond);
void BM_GeosBufferUnion(benchmark::State& state) { geosBufferUnion(state, true); }
BENCHMARK(BM_GeosBufferUnion)->Arg(1000)->Unit(benchmark::kMillisecond);

// The peer of one edit: the moved lane's strip united with the network's.
void BM_GeosUnionOne(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GEOSContextHandle_t g = GEOS_init_r();
    GEOSGeometry* united = networkUnion(g, n, true);
    for (auto _ : state) {
        GEOSGeometry* strip = laneStrip(g, n - 1, true);
        GEOSGeometry* both = GEOSUnion_r(g, united, strip);
        benchmark::DoNotOptimize(both);
        GEOSGeom_destroy_r(g, both);
        GEOSGeom_destroy_r(g, strip);
    }
    GEOSGeom_destroy_r(g, united);
    GEOS_finish_r(g);
}
BENCHMARK(BM_GeosUnionOne)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
