// The pond search's grid passes against a plain heap priority-flood on one
// rough grid: waves of period 10 nodes with noise, about one pit per 100
// nodes (some 10,000 pits on 1000 x 1000).  Then Show Ponds as a whole on a
// document's site of 500 x 500 nodes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "contours/basin_finder.h"
#include "contours/grid_pond_fill.h"
#include "contours/pond_results.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "support/site_grid.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The fixed seed gives the same heights for the same n on every call, so the three grid benchmarks
// work on identical input. Node (i, j) is stored at j * n + i, and the readers below rely on that
// layout.
std::vector<double> roughGrid(int n) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> noise(0.0, 0.05);
    std::vector<double> h(static_cast<std::size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            h[static_cast<std::size_t>(j) * n + i] = std::sin(kTwoPi * i / 10.0) + std::sin(kTwoPi * j / 10.0) +
                                                     0.001 * (i + j) + noise(rng);
    return h;
}

// Keeps only a reference to the heights, so the vector must outlive the source. Levels pile up
// over the object's life.
class GridSource : public GridHeightSource {
public:
    GridSource(const std::vector<double>& h, int n) : h_(h), n_(n) {}
    void gridSize(std::int32_t& nx, std::int32_t& ny) override { nx = ny = n_; }
    bool extents(Point3D& low, Point3D& high) override {
        low = {0.0, 0.0, -3.0};
        high = {double(n_ - 1), double(n_ - 1), 3.0};
        return true;
    }
    double gridHeight(std::int32_t i, std::int32_t j) override {
        return h_[static_cast<std::size_t>(j) * n_ + i];
    }
    double heightAt(double, double) override { return 0.0; }
    std::int32_t inRange(std::int32_t, std::int32_t) override { return 1; }
    bool collectLevel(const Point3D& p) override {
        levels.push_back(p.z);
        return true;
    }
    std::vector<double> levels;

private:
    const std::vector<double>& h_;
    int n_;
};

// Seeds the heap with the border, then takes the lowest open node each time and settles its
// neighbours. Levels leave the heap in rising order, so the first level to reach a node is its
// final one. Both work arrays are allocated within the timing.
void BM_PriorityFlood(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> h = roughGrid(n);
    for (auto _ : state) {
        std::vector<double> fill(h.size(), -1e300);
        std::vector<std::uint8_t> done(h.size(), 0);
        using Item = std::pair<double, int>;
        // std::greater turns the queue into a min-heap; the default order would pop the highest
        // node first and give wrong levels. Equal levels are ordered by node index.
        std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
        // Water can run off the grid at the border, so these nodes keep their own height.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                if (i == 0 || j == 0 || i == n - 1 || j == n - 1) {
                    const int k = j * n + i;
                    done[k] = 1;
                    fill[k] = h[k];
                    open.push({h[k], k});
                }
        while (!open.empty()) {
            const auto [level, k] = open.top();
            open.pop();
            const int i = k % n, j = k / n;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    const int a = i + di, b = j + dj;
                    // Must come before the index is formed: with n = 250, a = -1 and b = 4 would
                    // give 999, the last node of row 3.
                    if (a < 0 || b < 0 || a >= n || b >= n) continue;
                    const int m = b * n + a;
                    // Also skips the popped node itself (di = dj = 0). Marking nodes when pushed
                    // lets each enter the heap once.
                    if (done[m]) continue;
                    done[m] = 1;
                    // From level 1.2, a neighbour at -0.8 is filled to 1.2, while one at 1.5 stays
                    // dry and passes 1.5 on.
                    fill[m] = std::max(level, h[m]);
                    open.push({fill[m], m});
                }
        }
        benchmark::DoNotOptimize(fill.data());
    }
}

void BM_BasinFinder(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> h = roughGrid(n);
    for (auto _ : state) {
        // A new source for each run, or the spill count would add up over the runs.
        GridSource source(h, n);
        BasinFinder finder;
        benchmark::DoNotOptimize(finder.run(source));
        state.counters["spills"] = static_cast<double>(source.levels.size());
    }
}

void BM_GridPondFill(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> h = roughGrid(n);
    // Declared outside the loop, so the vector itself is not built anew on each run.
    std::vector<double> w;
    for (auto _ : state) {
        fillGridPonds(h, w, n, n, -3.0);
        benchmark::DoNotOptimize(w.data());
    }
}

// A rolling site of n x n nodes, 2 m apart: waves of period 60 nodes over a
// gentle slope with a little noise, some 70 depressions on 500 x 500.
std::vector<double> rollingSite(int n, double& zMin, double& zMax) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> noise(0.0, 0.02);
    // One extra node on every side stays at 0. With n = 500 a row has 502 entries and node (0, 0)
    // lands at 503; here i picks the row, unlike in roughGrid.
    std::vector<double> framed(static_cast<std::size_t>(n + 2) * (n + 2), 0.0);
    zMin = 1e300;
    zMax = -1e300;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double z = 100.0 + 2.0 * std::sin(kTwoPi * i / 60.0) + 2.0 * std::sin(kTwoPi * j / 60.0) +
                             0.004 * (i + j) + noise(rng);
            framed[static_cast<std::size_t>(i + 1) * (n + 2) + (j + 1)] = z;
            // Only real nodes count towards the range; the zero frame would pull the minimum down
            // to 0.
            zMin = std::min(zMin, z);
            zMax = std::max(zMax, z);
        }
    return framed;
}

// Show Ponds on a document: sampling the designed surface, the basins, one
// trace per water level and the assembly of the ponds.
void BM_ShowPonds(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    DocumentRecord doc;
    // Set before the database set-up, which takes no document argument, and cleared at the end
    // because doc is a local.
    currentDocument = &doc;
    initDocumentDatabase();
    doc.settings.contourStep = 1.0;
    double zMin = 0.0, zMax = 0.0;
    const std::vector<double> framed = rollingSite(n, zMin, zMax);
    // 500 nodes at 2 m spacing span 998 m, hence n - 1.
    installSiteBoundary(&doc, n, n, 0.0, 0.0, 2.0 * (n - 1), 2.0 * (n - 1), zMin, zMax, framed);
    for (auto _ : state) {
        PondResult result;
        benchmark::DoNotOptimize(computePonds(*doc.ponds, result));
        state.counters["ponds"] = static_cast<double>(result.ponds.size());
    }
    releaseDocumentDatabase();
    currentDocument = nullptr;
}

}  // namespace

// A single timed run; building the site stays outside the timing.
BENCHMARK(BM_ShowPonds)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);
// The three grid passes share these sizes so their rows compare directly; each doubling of the
// side means four times the nodes.
BENCHMARK(BM_PriorityFlood)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BasinFinder)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPondFill)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
