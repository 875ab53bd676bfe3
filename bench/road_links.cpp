// Linking new road and path strips and crossing plateaus along their shared
// edges, on a square grid of side x side crossings 80 m apart (plateaus of 16
// edges, a road to the next crossing along x and a path along y):
//   BM_LinkRoadObjects/<side>          the links found through look-ups by
//                                      the outline points
//   BM_LinkRoadObjectsFullPass/<side>  every strip end tried against every
//                                      plateau, every plateau against every
//                                      other: the same links
// The links are written again on every run, with the same values.

#include <benchmark/benchmark.h>

#include "roads/plateau_edge_links.h"
#include "support/road_link_layouts.h"

namespace {

template <void (*Link)(const std::vector<RoadItem*>&, const std::vector<PathItem*>&,
                       const std::vector<PlateauItem*>&)>
void linkGrid(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    LinkLayout grid;
    buildCrossingGrid(grid, side, side);
    for (auto _ : state) {
        Link(grid.roads, grid.paths, grid.plateaus);
        benchmark::ClobberMemory();
    }
    state.counters["crossings"] = side * side;
    state.counters["strips"] = static_cast<double>(grid.roads.size() + grid.paths.size());
}

void BM_LinkRoadObjects(benchmark::State& state) { linkGrid<linkRoadObjects>(state); }
void BM_LinkRoadObjectsFullPass(benchmark::State& state) { linkGrid<linkRoadObjectsByFullPass>(state); }

}  // namespace

BENCHMARK(BM_LinkRoadObjects)->Arg(8)->Arg(32)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkRoadObjectsFullPass)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
