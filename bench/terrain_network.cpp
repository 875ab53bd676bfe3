// The terrain network against CGAL's Delaunay triangulation: building from
// 10^6 scattered points (the bare insertion, and the whole build from a
// constraint chain with normal estimation), and heights over a 1000 x 1000
// raster walked row by row. peak_mb is the peak resident size above the size
// before the run.
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "terrain/build_progress.h"
#include "terrain/constraint_stores.h"
#include "terrain/network_build.h"
#include "terrain/tin_record.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<double, Kernel>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, CGAL::Triangulation_face_base_2<Kernel>>;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, DataStructure>;

constexpr double kSide = 1000.0;

// A value in kB from /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line[n] == ':') return std::stol(line.substr(n + 1));
    return 0;
}

// Peak resident size above the size at construction.
class PeakMemory {
public:
    PeakMemory() {
        // Writing 5 resets the peak to the current size.
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        before_ = statusKb("VmRSS");
    }
    double megabytes() const { return (statusKb("VmHWM") - before_) / 1024.0; }

private:
    long before_;
};

std::vector<TinVertex> scatteredPoints(int n) {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> u(0.0, kSide);
    std::vector<TinVertex> points(n);
    for (TinVertex& v : points) {
        v.x = u(rng);
        v.y = u(rng);
        v.z = 0.0;
    }
    // Heights from a smooth terrain, drawn after the positions so that the
    // positions are the plain sequence of the generator.
    for (TinVertex& v : points) v.z = 20.0 * std::sin(v.x / 97.0) * std::cos(v.y / 131.0) + 0.01 * v.x;
    return points;
}

void BM_NetworkInsert(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<TinVertex> points = scatteredPoints(n);
    std::vector<int32_t> indices(n);
    double peak = 0.0;
    for (auto _ : state) {
        PeakMemory memory;
        {
            TinRecord tin;
            tin.setUp();
            tin.insertSites(points.data(), n, indices.data());
            benchmark::DoNotOptimize(tin.vertexCount());
            peak = std::max(peak, memory.megabytes());
        }
    }
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_NetworkInsert)->Arg(1000000)->Unit(benchmark::kMillisecond);

int neverCancel(int, int) { return 1; }

// buildTinFromChains over one chain of 3D points (kind 1) holding the same
// points: insertion, normal estimation and the contour passes.
void BM_BuildFromChains(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ConstraintSet set;
    set.setUp();
    std::vector<ConstraintVertex> chain;
    for (const TinVertex& v : scatteredPoints(n)) {
        ConstraintVertex c;
        c.point = Point3D{v.x, v.y, v.z};
        chain.push_back(c);
    }
    set.addChain(1, 0, chain.data(), n);
    chain = {};
    const ProgressPoll before = setProgressPoll(neverCancel);
    double peak = 0.0;
    for (auto _ : state) {
        PeakMemory memory;
        {
            TinRecord tin;
            const int32_t result = buildTinFromChains(tin, set, 0.0, 1.0);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(tin.vertexCount());
            peak = std::max(peak, memory.megabytes());
        }
    }
    setProgressPoll(before);
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_BuildFromChains)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_CgalInsertRange(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Kernel::Point_2> points;
    for (const TinVertex& v : scatteredPoints(n)) points.emplace_back(v.x, v.y);
    double peak = 0.0;
    for (auto _ : state) {
        PeakMemory memory;
        {
            Delaunay dt;
            dt.insert(points.begin(), points.end());
            benchmark::DoNotOptimize(dt.number_of_vertices());
            peak = std::max(peak, memory.megabytes());
        }
    }
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_CgalInsertRange)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_HeightQueries(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<TinVertex> points = scatteredPoints(n);
    std::vector<int32_t> indices(n);
    TinRecord tin;
    tin.setUp();
    tin.insertSites(points.data(), n, indices.data());
    double peak = 0.0;
    for (auto _ : state) {
        PeakMemory memory;
        double sum = 0.0;
        for (int j = 0; j < 1000; ++j)
            for (int i = 0; i < 1000; ++i) sum += tin.heightAt(i + 0.5, j + 0.5);
        benchmark::DoNotOptimize(sum);
        peak = std::max(peak, memory.megabytes());
    }
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_HeightQueries)->Arg(1000000)->Unit(benchmark::kMillisecond);

// CGAL: locate from the previous face, then the linear height of the face.
void BM_CgalHeightQueriesHint(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::pair<Kernel::Point_2, double>> points;
    for (const TinVertex& v : scatteredPoints(n)) points.emplace_back(Kernel::Point_2(v.x, v.y), v.z);
    Delaunay dt;
    dt.insert(points.begin(), points.end());
    double peak = 0.0;
    for (auto _ : state) {
        PeakMemory memory;
        double sum = 0.0;
        Delaunay::Face_handle hint;
        for (int j = 0; j < 1000; ++j) {
            for (int i = 0; i < 1000; ++i) {
                const Kernel::Point_2 q(i + 0.5, j + 0.5);
                hint = dt.locate(q, hint);
                if (dt.is_infinite(hint)) continue;
                const auto& a = hint->vertex(0)->point();
                const auto& b = hint->vertex(1)->point();
                const auto& c = hint->vertex(2)->point();
                const double area = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
                const double wa = ((b.x() - q.x()) * (c.y() - q.y()) - (b.y() - q.y()) * (c.x() - q.x())) /
                                  area;
                const double wb = ((c.x() - q.x()) * (a.y() - q.y()) - (c.y() - q.y()) * (a.x() - q.x())) /
                                  area;
                sum += wa * hint->vertex(0)->info() + wb * hint->vertex(1)->info() +
                       (1.0 - wa - wb) * hint->vertex(2)->info();
            }
        }
        benchmark::DoNotOptimize(sum);
        peak = std::max(peak, memory.megabytes());
    }
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_CgalHeightQueriesHint)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
