// The terrain network against CGAL's Delaunay triangulation: building from
// 10^6 scattered points (the bare insertion, and the whole build from a
// constraint chain with normal estimation), and heights over a 1000 x 1000
// raster walked row by row (and over 10^4 points and a 100 x 100 raster
// walked a hundred times, in the caches); and the whole Build Surface command (and a local
// edit after it) over the same points as 3D points of a document, with the
// seconds of each of its stages: over the survey thinned as the command
// thins it, and over every point.
// peak_mb is the peak resident size above the size before the run, with
// the allocator's free memory given back before the run starts.
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/site_boundary.h"
#include "database/tile_index.h"
#include "terrain/build_progress.h"
#include "terrain/constraint_stores.h"
#include "terrain/network_build.h"
#include "terrain/sde_interpreter.h"
#include "terrain/surface_build.h"
#include "terrain/terrain_model.h"
#include "terrain/tin_record.h"
#include "heap_thresholds.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<double, Kernel>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, CGAL::Triangulation_face_base_2<Kernel>>;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel, DataStructure>;

constexpr double kSide = 1000.0;

// Fixed before any row runs (see heap_thresholds.h): CGAL's insertion
// otherwise runs at one of two speeds, depending on whether a row before it
// freed a large block.
[[maybe_unused]] const bool heapFixed = bench::fixHeapThresholds();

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
        // Freed memory that the allocator still holds is given back first:
        // otherwise a structure built after another benchmark reuses those
        // resident pages unseen, and its peak depends on what ran before.
        malloc_trim(0);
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

std::vector<TinVertex> scatteredPoints(int n, double side = kSide) {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> u(0.0, side);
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

// Times of the stages of a surface build, read from the progress reports:
// interpretation (reports to 16 %), the old constraints and the merge (to
// 32 %), the network (to 64 %) each end at their last report; the
// interpreter's finish ends at the first report of phase 2 (above 80 %),
// and phase 2 at the end of the build.
struct StageClock {
    using Clock = std::chrono::steady_clock;
    static constexpr int kStages = 5;
    static constexpr int kEnds[kStages - 1] = {160, 320, 640, 800};
    Clock::time_point start;
    Clock::time_point reached[kStages];
    bool phaseTwo = false;

    static StageClock*& active() {
        static StageClock* clock = nullptr;
        return clock;
    }
    static int poll(int, int position) {
        StageClock* c = active();
        if (!c || c->phaseTwo) return 1;  // the 3D-view grid has a bar of its own
        const Clock::time_point now = Clock::now();
        if (position > kEnds[3]) {
            c->reached[3] = now;
            c->phaseTwo = true;
            return 1;
        }
        for (int i = 0; i < 3; ++i)
            if (position <= kEnds[i]) {
                c->reached[i] = now;
                break;
            }
        return 1;
    }
    void begin() {
        start = Clock::now();
        for (Clock::time_point& t : reached) t = start;
        phaseTwo = false;
    }
    void end() { reached[4] = Clock::now(); }
    double seconds(int i) const {
        const Clock::time_point from = i == 0 ? start : reached[i - 1];
        return std::max(0.0, std::chrono::duration<double>(reached[i] - from).count());
    }
};

// The mean seconds per run of each stage, as counters.
void reportStageSeconds(benchmark::State& state, const double (&stageSeconds)[StageClock::kStages]) {
    const double runs = static_cast<double>(state.iterations());
    state.counters["interpret_s"] = stageSeconds[0] / runs;
    state.counters["old_constraints_s"] = stageSeconds[1] / runs;
    state.counters["network_s"] = stageSeconds[2] / runs;
    state.counters["finish_s"] = stageSeconds[3] / runs;
    state.counters["phase2_s"] = stageSeconds[4] / runs;
}

// Makes doc the current document holding the points as 3D points new
// since the last build; the caller releases its database.
void openPointDocument(DocumentRecord& doc, const std::vector<TinVertex>& points) {
    currentDocument = &doc;
    initDocumentDatabase();
    doc.currentSerial = 1;
    // The factory contour interval: the thinning keeps the points that the
    // surface of the others misses by more than a share of it.
    doc.settings.contourStep = 1.0;
    buildTileGrid(0, 0, kSide, kSide, documentTiles());
    doc.points.storage.resize(std::min(static_cast<int>(points.size()), static_cast<int>(kMaxArrayElements)));
    for (const TinVertex& v : points) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.header.state = 1;
        p.props.layerId = 113;
        // Appended without the search for a marked point at the same
        // place, and stored as new since the last build (0x40000).
        p.props.flags = 0x80000;
        p.position = Point3D{v.x, v.y, v.z};
        insertItem(&p.header);
    }
}

// Build Surface over T1's points as 3D points new since the last build: the
// full rebuild (the SDE interpreter with its frames, the network, the points
// marked as taken in) and the site boundary's grids. Each run starts from a
// fresh document. The second argument is 1 when the survey is thinned first
// (what the command does: at the 1 m interval a point goes only where the
// surface of the rest passes within 2 mm of it, and about 967,000 of 10^6
// points enter the network), 0 when every point is triangulated (the work
// of CGAL's insertion row). One untimed build comes first, so that a row takes the same time
// alone and after other rows (the first build in a process grows the heap).
void BM_BuildSurfaceCommand(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool thin = state.range(1) != 0;
    const std::vector<TinVertex> points = scatteredPoints(n);
    const bool drawBefore = drawOnInsert, refreshBefore = autoRefreshFeatures;
    drawOnInsert = false;
    autoRefreshFeatures = false;
    {
        DocumentRecord doc;
        openPointDocument(doc, points);
        int result = 0;
        buildSurfaceFromFeatures(result, thin);
        releaseDocumentDatabase();
        currentDocument = nullptr;
    }
    const ProgressPoll before = setProgressPoll(StageClock::poll);
    double peak = 0.0;
    double stageSeconds[StageClock::kStages] = {};
    StageClock clock;
    StageClock::active() = &clock;
    int32_t networkVertices = 0;
    // A failed run is reported once the runs have ended: a skipped run may
    // not touch its timer again.
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        DocumentRecord doc;
        openPointDocument(doc, points);
        state.ResumeTiming();
        PeakMemory memory;
        clock.begin();
        int result = 0;
        benchmark::DoNotOptimize(buildSurfaceFromFeatures(result, thin));
        clock.end();
        peak = std::max(peak, memory.megabytes());
        for (int i = 0; i < StageClock::kStages; ++i) stageSeconds[i] += clock.seconds(i);
        state.PauseTiming();
        failed = failed || result != 1;
        TinRecord* network = doc.terrain ? doc.terrain->currentRecord() : nullptr;
        networkVertices = network ? network->vertexCount() : 0;
        releaseDocumentDatabase();
        currentDocument = nullptr;
        state.ResumeTiming();
    }
    StageClock::active() = nullptr;
    setProgressPoll(before);
    drawOnInsert = drawBefore;
    autoRefreshFeatures = refreshBefore;
    if (failed) state.SkipWithError("the build did not complete");
    state.counters["peak_mb"] = peak;
    state.counters["vertices"] = networkVertices;
    reportStageSeconds(state, stageSeconds);
}
BENCHMARK(BM_BuildSurfaceCommand)
    ->ArgNames({"points", "thin"})
    ->Args({400000, 1})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Makes doc the current document holding the points as 3D points that an
// earlier build took in, with a site boundary whose point count is stale, so
// that Build Surface rebuilds the surface from them without replacing any
// point record (at 10^6 points the point table has no room for replacements).
void openSurveyedDocument(DocumentRecord& doc, const std::vector<TinVertex>& points) {
    openPointDocument(doc, points);
    for (int i = 0; i < doc.points.count; ++i)
        if (PointItem* p = doc.points.storage.elementAt(i))
            p->props.flags = (p->props.flags & ~SurfaceBits::PointNew) | SurfaceBits::PointTaken;
    BoundaryItem boundary;
    initItemFromDefaults(Kind::SiteBoundary, &boundary.header, false);
    createDefaultBoundary(&boundary, nullptr);
    long flag = 1;
    DBaseInsert(&boundary.header, flag);
    freeBoundaryRecord(&boundary);
}

// The local rebuild around one spot (radius 20, raised by 5) on the surface
// built from T1's points; the full build before it (of the thinned survey,
// or of every point when the second argument is 0) is not timed. One
// untimed rebuild comes first, as in BM_BuildSurfaceCommand.
// The full build of the current document and the spot to raise on it; the
// build's result.
int surveyedBuildAndSpot(bool thin) {
    int result = 0;
    buildSurfaceFromFeatures(result, thin);
    DocumentRecord& doc = *currentDocument;
    const double z = doc.terrain->heightAt(500.0, 500.0) + 5.0;
    doc.surfaceEdits.spots = {Point3D{500.0, 500.0, z}};
    doc.surfaceEdits.spotRadii = {20.0};
    return result;
}

void BM_LocalEdit(benchmark::State& state) {
    const std::vector<TinVertex> points = scatteredPoints(static_cast<int>(state.range(0)));
    const bool thin = state.range(1) != 0;
    const bool drawBefore = drawOnInsert, refreshBefore = autoRefreshFeatures;
    drawOnInsert = false;
    autoRefreshFeatures = false;
    {
        DocumentRecord doc;
        openSurveyedDocument(doc, points);
        if (surveyedBuildAndSpot(thin) == 1) buildSurfaceByAction(1);
        releaseDocumentDatabase();
        currentDocument = nullptr;
    }
    double stageSeconds[StageClock::kStages] = {};
    StageClock clock;
    int32_t networkVertices = 0;
    bool failed = false;  // reported once the runs have ended
    for (auto _ : state) {
        state.PauseTiming();
        DocumentRecord doc;
        openSurveyedDocument(doc, points);
        failed = failed || surveyedBuildAndSpot(thin) != 1;
        const ProgressPoll before = setProgressPoll(StageClock::poll);
        StageClock::active() = &clock;
        state.ResumeTiming();
        clock.begin();
        const int rebuilt = buildSurfaceByAction(1);
        clock.end();
        state.PauseTiming();
        failed = failed || rebuilt != 1;
        StageClock::active() = nullptr;
        setProgressPoll(before);
        for (int i = 0; i < StageClock::kStages; ++i) stageSeconds[i] += clock.seconds(i);
        TinRecord* network = doc.terrain ? doc.terrain->currentRecord() : nullptr;
        networkVertices = network ? network->vertexCount() : 0;
        releaseDocumentDatabase();
        currentDocument = nullptr;
        state.ResumeTiming();
    }
    drawOnInsert = drawBefore;
    autoRefreshFeatures = refreshBefore;
    if (failed) state.SkipWithError("a build did not complete");
    state.counters["vertices"] = networkVertices;
    reportStageSeconds(state, stageSeconds);
}
BENCHMARK(BM_LocalEdit)
    ->ArgNames({"points", "thin"})
    ->Args({1000000, 1})
    ->Args({1000000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The sum of the heights at the centres of the unit squares of a side x side
// raster, walked row by row, `passes` times over.
template <class Height>
double rasterSum(int side, int passes, Height height) {
    double sum = 0.0;
    for (int pass = 0; pass < passes; ++pass)
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) sum += height(i + 0.5, j + 0.5);
    return sum;
}

// Heights of a raster of 10^6 queries at one per unit square over n points
// scattered at one per unit square: over a 1000 x 1000 square once, or over a
// smaller square whose network stays in the processor's caches, as often as
// makes 10^6 queries (the queries then cost their arithmetic, not the reads
// of memory).
void BM_HeightQueries(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::lround(std::sqrt(n)));
    const std::vector<TinVertex> points = scatteredPoints(n, side);
    std::vector<int32_t> indices(n);
    TinRecord tin;
    tin.setUp();
    tin.insertSites(points.data(), n, indices.data());
    double peak = 0.0;
    for (auto _ : state) {
        PeakMemory memory;
        const double sum = rasterSum(side, 1000000 / n, [&](double x, double y) { return tin.heightAt(x, y); });
        benchmark::DoNotOptimize(sum);
        peak = std::max(peak, memory.megabytes());
    }
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_HeightQueries)->Arg(1000000)->Arg(10000)->Unit(benchmark::kMillisecond);

// CGAL: locate from the previous face, then the linear height of the face
// (no height outside the hull).
void BM_CgalHeightQueriesHint(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::lround(std::sqrt(n)));
    std::vector<std::pair<Kernel::Point_2, double>> points;
    for (const TinVertex& v : scatteredPoints(n, side)) points.emplace_back(Kernel::Point_2(v.x, v.y), v.z);
    Delaunay dt;
    dt.insert(points.begin(), points.end());
    double peak = 0.0;
    for (auto _ : state) {
        PeakMemory memory;
        Delaunay::Face_handle hint;
        const double sum = rasterSum(side, 1000000 / n, [&](double x, double y) {
            const Kernel::Point_2 q(x, y);
            hint = dt.locate(q, hint);
            if (dt.is_infinite(hint)) return 0.0;
            const auto& a = hint->vertex(0)->point();
            const auto& b = hint->vertex(1)->point();
            const auto& c = hint->vertex(2)->point();
            const double area = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
            const double wa = ((b.x() - q.x()) * (c.y() - q.y()) - (b.y() - q.y()) * (c.x() - q.x())) / area;
            const double wb = ((c.x() - q.x()) * (a.y() - q.y()) - (c.y() - q.y()) * (a.x() - q.x())) / area;
            return wa * hint->vertex(0)->info() + wb * hint->vertex(1)->info() +
                   (1.0 - wa - wb) * hint->vertex(2)->info();
        });
        benchmark::DoNotOptimize(sum);
        peak = std::max(peak, memory.megabytes());
    }
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_CgalHeightQueriesHint)->Arg(1000000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
