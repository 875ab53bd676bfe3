// The contour finder against GDAL's contour generator on one height grid of
// N x N nodes with 100 contour levels: the finder writes its polyline
// buffers, GDAL writes line features into a memory layer.
#include <benchmark/benchmark.h>

#include <gdal/gdal.h>
#include <gdal/gdal_alg.h>
#include <gdal/ogr_api.h>
#include <gdal/cpl_string.h>

#include <cmath>
#include <string>
#include <vector>

#include "contours/contour_finder.h"
#include "contours/contour_set.h"
#include "planview/view_transform.h"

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
        GDALDatasetH vectors = GDALCreate(GDALGetDriverByName("Memory"), "", 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(vectors, "contours", nullptr, wkbLineString, nullptr);
        OGRFieldDefnH elev = OGR_Fld_Create("ELEV", OFTReal);
        OGR_L_CreateField(layer, elev, FALSE);
        OGR_Fld_Destroy(elev);
        GDALContourGenerateEx(band, layer, options, nullptr, nullptr);
        benchmark::DoNotOptimize(OGR_L_GetFeatureCount(layer, TRUE));
        GDALClose(vectors);
    }
    CSLDestroy(options);
    GDALClose(raster);
}
BENCHMARK(BM_GdalContour)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
