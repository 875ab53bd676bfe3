// The contour finder and the adaptive quadtree tracer against GDAL's contour
// generator on one height grid of N x N nodes with 100 contour levels: the
// finder writes its polyline buffers, the tracer hands its levels to a sink
// that keeps them, GDAL writes line features into a memory layer.  Each
// benchmark reports the process's peak resident size; run one at a time
// (--benchmark_filter) to read it for that one alone.
#include <benchmark/benchmark.h>

#include <gdal/gdal.h>
#include <gdal/gdal_alg.h>
#include <gdal/ogr_api.h>
#include <gdal/cpl_string.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "contours/contour_finder.h"
#include "gdal_contour_layer.h"
#include "contours/contour_set.h"
#include "contours/quad_grid.h"
#include "database/view_mapping.h"

namespace {

constexpr int kLevels = 100;

// Rolling hills on a tilted plane: closed and open lines of every length.
double terrain(int a, int b) {
    return 30.0 * std::sin(a * 0.004) * std::cos(b * 0.005) + 0.02 * a + 10.0 * std::sin((a + b) * 0.01);
}

struct Site {
    int n = 0;
    std::vector<double> framed;  // the finder's framed grid
    std::vector<double> rows;    // the same heights row by row for GDAL
    double minZ = 1e300, maxZ = -1e300;
    double interval = 0.0, first = 0.0;
    int count = 0;

    explicit Site(int size)
        : n(size),
          framed(static_cast<std::size_t>(size + 2) * (size + 2)),
          rows(static_cast<std::size_t>(size) * size) {
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                const double z = terrain(a, b);
                framed[gridNodeIndex(a, b, n)] = z;
                rows[static_cast<std::size_t>(b) * n + a] = z;
                minZ = std::min(minZ, z);
                maxZ = std::max(maxZ, z);
            }
        interval = (maxZ - minZ) / kLevels;
        count = gridStepRange(minZ, maxZ, interval, first);
    }
};

const Site& siteOf(int n) {
    static Site* site = nullptr;
    if (!site || site->n != n) {
        delete site;
        site = new Site(n);
    }
    return *site;
}

// Peak resident size of the process so far, in megabytes.
double peakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The site as the tracer's client: node heights, bilinear heights between
// them, no known points; finished levels are kept in a contour set.
class SiteClient : public ContourTraceClient {
public:
    SiteClient(const Site& site, bool smooth) : s_(site), smooth_(smooth) {}

    void beginTrace() override {}
    bool reportProgress(double&) override { return true; }
    void endTrace() override {}
    void clearLevels() override { set.clear(); }
    bool addLevel(const ContourLevel& level) override { return set.appendLevel(level); }
    double interval() override { return s_.interval; }
    double firstLevel() override { return s_.first; }
    std::int32_t countLevels(double zLow, double zHigh) override {
        double first = 0.0;
        return gridStepRange(zLow, zHigh, s_.interval, first);
    }
    bool smoothContours() override { return smooth_; }
    void resetKnownPoints() override {}
    bool nextKnownPoint(std::uint8_t&, std::uint8_t&, Point3D&, Point2D&) override { return false; }
    void gridSize(std::int32_t& nx, std::int32_t& ny) override { nx = ny = s_.n; }
    bool extents(Point3D& low, Point3D& high) override {
        low = Point3D{0.0, 0.0, s_.minZ};
        high = Point3D{s_.n - 1.0, s_.n - 1.0, s_.maxZ};
        return true;
    }
    double gridHeight(std::int32_t i, std::int32_t j) override { return node(i, j); }
    double heightAt(double x, double y) override {
        const int i = std::clamp(static_cast<int>(x), 0, s_.n - 2),
                  j = std::clamp(static_cast<int>(y), 0, s_.n - 2);
        const double fx = x - i, fy = y - j;
        return (1 - fx) * ((1 - fy) * node(i, j) + fy * node(i, j + 1)) +
               fx * ((1 - fy) * node(i + 1, j) + fy * node(i + 1, j + 1));
    }
    std::int32_t inRange(std::int32_t i, std::int32_t j) override {
        return i >= 0 && i < s_.n && j >= 0 && j < s_.n ? 1 : 0;
    }

    ContourSet set;

private:
    // The framed layout of the site boundary's grids: a column of nodes is
    // contiguous, as the tracer walks them.
    double node(int i, int j) const { return s_.framed[static_cast<std::size_t>(gridNodeIndex(i, j, s_.n))]; }
    const Site& s_;
    bool smooth_;
};

// The site's client that also folds every number of every level it is
// handed (the level, each line's box and piece count, each piece's ends and
// tangents) into an FNV-1a hash, so that work on the tracer's speed can show
// that no line moved by a bit.
class HashingClient : public SiteClient {
public:
    using SiteClient::SiteClient;
    std::uint64_t hash = 14695981039346656037ull;
    bool addLevel(const ContourLevel& level) override {
        add(level.z);
        add(level.getLineCount());
        for (int k = 0; k < level.getLineCount(); ++k) {
            const ContourLine* line = level.line(k);
            for (int b = 0; b < 4; ++b) add(line->box[b]);
            add(line->pieceCount);
            for (int p = 0; p < line->pieceCount; ++p) {
                const ContourPiece* piece = line->pieces.elementAt(p);
                for (const Point2D& v : {piece->start, piece->startTangent, piece->end, piece->endTangent}) {
                    add(v.x);
                    add(v.y);
                }
            }
        }
        return SiteClient::addLevel(level);
    }

private:
    void add(double v) {
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        for (std::size_t i = 0; i < sizeof v; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    }
};

void traceQuad(benchmark::State& state, bool smooth) {
    const Site& s = siteOf(static_cast<int>(state.range(0)));
    std::int64_t lines = 0;
    for (auto _ : state) {
        SiteClient client(s, smooth);
        QuadGrid grid;
        if (!grid.traceContours(client)) state.SkipWithError("trace failed");
        lines = 0;
        for (int k = 0; k < client.set.levelCount; ++k) lines += client.set.level(k)->lineCount;
        benchmark::DoNotOptimize(lines);
    }
    // One more trace, untimed, for the hash of its lines (in two 32-bit
    // halves, which a counter holds exactly).
    HashingClient hashing(s, smooth);
    QuadGrid grid;
    if (!grid.traceContours(hashing)) state.SkipWithError("trace failed");
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["hash_hi"] = static_cast<double>(hashing.hash >> 32);
    state.counters["hash_lo"] = static_cast<double>(hashing.hash & 0xffffffffu);
    state.counters["peak_rss_mb"] = peakResidentMb();
}

void BM_QuadTrace(benchmark::State& state) { traceQuad(state, false); }
BENCHMARK(BM_QuadTrace)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_QuadTraceSmooth(benchmark::State& state) { traceQuad(state, true); }
BENCHMARK(BM_QuadTraceSmooth)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The client's share of the hand-over: the levels of one trace copied into
// a fresh contour set, as the client keeps each level it is handed, and the
// set released.
void BM_ContourSetCopy(benchmark::State& state) {
    const Site& s = siteOf(static_cast<int>(state.range(0)));
    SiteClient traced(s, false);
    QuadGrid grid;
    if (!grid.traceContours(traced)) state.SkipWithError("trace failed");
    std::int64_t lines = 0;
    for (auto _ : state) {
        ContourSet copy;
        for (int k = 0; k < traced.set.levelCount; ++k)
            if (!copy.appendLevel(*traced.set.level(k))) state.SkipWithError("level not kept");
        lines = 0;
        for (int k = 0; k < copy.levelCount; ++k) lines += copy.level(k)->lineCount;
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ContourSetCopy)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_GridFinder(benchmark::State& state) {
    const Site& s = siteOf(static_cast<int>(state.range(0)));
    const ContourGrid grid{s.n, s.n, s.framed.data(), 0.0, 0.0, s.n - 1.0, s.n - 1.0};
    for (auto _ : state) {
        ContourFinderBuffers out;
        traceGridContours(grid, s.first, s.interval, s.count, out);
        benchmark::DoNotOptimize(out.pointCount);
    }
}
BENCHMARK(BM_GridFinder)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_GdalContour(benchmark::State& state) {
    const Site& s = siteOf(static_cast<int>(state.range(0)));
    GDALAllRegister();
    GDALDatasetH raster = GDALCreate(GDALGetDriverByName("MEM"), "", s.n, s.n, 1, GDT_Float64, nullptr);
    GDALRasterBandH band = GDALGetRasterBand(raster, 1);
    if (GDALRasterIO(band, GF_Write, 0, 0, s.n, s.n, const_cast<double*>(s.rows.data()), s.n, s.n, GDT_Float64,
                     0, 0) != CE_None) {
        state.SkipWithError("raster not written");
        return;
    }
    char** options = nullptr;
    options = CSLSetNameValue(options, "LEVEL_INTERVAL", std::to_string(s.interval).c_str());
    options = CSLSetNameValue(options, "LEVEL_BASE", std::to_string(s.first).c_str());
    options = CSLSetNameValue(options, "ELEV_FIELD", "0");
    for (auto _ : state) {
        benchmark::DoNotOptimize(gdalContourLineCount(band, options));
    }
    state.counters["peak_rss_mb"] = peakResidentMb();
    CSLDestroy(options);
    GDALClose(raster);
}
BENCHMARK(BM_GdalContour)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
