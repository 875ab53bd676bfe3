// The earth balance (mode 1) of a 1 km site against a GEOS peer that sums
// the same terrain: a 400-node boundary over an n x n height grid, 20
// plateaus (their plateau-table records) and 5 roads.
//   BM_EarthBalance/<n>   computeEarthBalance(1): cells cut into pieces,
//                         loops, prisms, roads and record tops
//   BM_GeosPrismPeer/<n>  mean-corner prisms of the cells inside the
//                         boundary (a prepared polygon decides) and of the
//                         GEOS-clipped boundary cells
//   BM_SiteModel/<n>      the closed model of the 3D export (mode 2):
//                         opened, built (terrain faces of every cell, walls,
//                         floor, roads, plateau walls and tops) and closed
//   BM_SiteModelSlopes/<n> the same with the plateaus' side slopes: the
//                         terrain of the cells their feet reach is cut
//                         along the feet
//   BM_CgalSolidPeer/<n>  the grid's 2 (n - 1)^2 triangles, a wall ring
//                         round the grid and its floor added to a CGAL
//                         Surface_mesh, checked with is_closed
//   BM_EarthworkOfADesign/<n>  the earth balance the read-out shows: cut and
//                         fill of a pad, two crossing roads and a plateau at
//                         their crossing on a 3 x 4 km steep site whose
//                         boundary grids have n mesh lines (the figures do
//                         not depend on them)

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "earth_balance_site.h"
#include "earthwork_site.h"
#include "terrain/earthwork.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/site_model_open.h"

namespace {

using earthsite::boundaryRing;
using earthsite::ground;
using earthsite::kSite;
using earthsite::SiteDocument;

void BM_EarthBalance(benchmark::State& state) {
    SiteDocument doc(static_cast<int>(state.range(0)));
    double v = 0.0;
    // The first run of the process starts the headless desktop that shows
    // the run's progress: a one-off cost outside the balance.
    computeEarthBalance(1, &v);
    for (auto _ : state) {
        computeEarthBalance(1, &v);
        benchmark::DoNotOptimize(v);
    }
    state.counters["volume"] = v;
}

void quiet(const char*, void*) {}

GEOSGeometry* polygon(GEOSContextHandle_t c, const std::vector<Point2D>& ring) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(c, static_cast<unsigned>(ring.size() + 1), 2);
    for (size_t i = 0; i <= ring.size(); ++i)
        GEOSCoordSeq_setXY_r(c, s, static_cast<unsigned>(i), ring[i % ring.size()].x, ring[i % ring.size()].y);
    return GEOSGeom_createPolygon_r(c, GEOSGeom_createLinearRing_r(c, s), nullptr, 0);
}

void BM_GeosPrismPeer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const double step = kSite / (n - 1);
    std::vector<double> h(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) h[static_cast<size_t>(i) * n + j] = ground(step * i, step * j);
    GEOSContextHandle_t c = GEOS_init_r();
    GEOSContext_setNoticeMessageHandler_r(c, quiet, nullptr);
    GEOSContext_setErrorMessageHandler_r(c, quiet, nullptr);
    GEOSGeometry* site = polygon(c, boundaryRing());
    double v = 0.0;
    for (auto _ : state) {
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(c, site);
        v = 0.0;
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j) {
                const double x0 = step * i, y0 = step * j;
                const double mean = (h[static_cast<size_t>(i) * n + j] + h[static_cast<size_t>(i + 1) * n + j] +
                                     h[static_cast<size_t>(i) * n + j + 1] +
                                     h[static_cast<size_t>(i + 1) * n + j + 1]) /
                                    4.0;
                GEOSGeometry* cell =
                    polygon(c, {{x0, y0}, {x0 + step, y0}, {x0 + step, y0 + step}, {x0, y0 + step}});
                if (GEOSPreparedContains_r(c, prepared, cell) == 1) {
                    v += step * step * mean;
                } else if (GEOSPreparedIntersects_r(c, prepared, cell) == 1) {
                    GEOSGeometry* piece = GEOSIntersection_r(c, cell, site);
                    double area = 0.0;
                    GEOSArea_r(c, piece, &area);
                    v += area * mean;
                    GEOSGeom_destroy_r(c, piece);
                }
                GEOSGeom_destroy_r(c, cell);
            }
        GEOSPreparedGeom_destroy_r(c, prepared);
        benchmark::DoNotOptimize(v);
    }
    state.counters["volume"] = v;
    GEOSGeom_destroy_r(c, site);
    GEOS_finish_r(c);
}

void siteModel(benchmark::State& state, bool slopes) {
    SiteDocument doc(static_cast<int>(state.range(0)), slopes);
    int faces = 0, unclosed = 0;
    for (auto _ : state) {
        if (!open3DModel(2) || computeEarthBalance(2, nullptr) != 1) {
            state.SkipWithError("the model run failed");
            close3DModel();
            break;
        }
        faces = get3DFaceCount();
        unclosed = unclosedLoopCount();
        close3DModel();
    }
    state.counters["faces"] = faces;
    state.counters["unclosed"] = unclosed;
}

void BM_SiteModel(benchmark::State& state) { siteModel(state, false); }
void BM_SiteModelSlopes(benchmark::State& state) { siteModel(state, true); }

void BM_CgalSolidPeer(benchmark::State& state) {
    using Mesh = CGAL::Surface_mesh<CGAL::Simple_cartesian<double>::Point_3>;
    const int n = static_cast<int>(state.range(0));
    const double step = kSite / (n - 1);
    const double base = -1.0;
    bool closed = false;
    std::size_t faces = 0;
    for (auto _ : state) {
        Mesh mesh;
        std::vector<Mesh::Vertex_index> top(static_cast<size_t>(n) * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                top[static_cast<size_t>(i) * n + j] = mesh.add_vertex(
                    {step * i, step * j, ground(step * i, step * j)});
        auto at = [&](int i, int j) { return top[static_cast<size_t>(i) * n + j]; };
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j) {
                mesh.add_face(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                mesh.add_face(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
        // The border of the grid counter-clockwise, a wall under each of its
        // segments down to the base, and the floor under it all.
        std::vector<Mesh::Vertex_index> ring;
        for (int i = 0; i + 1 < n; ++i) ring.push_back(at(i, 0));
        for (int j = 0; j + 1 < n; ++j) ring.push_back(at(n - 1, j));
        for (int i = n - 1; i > 0; --i) ring.push_back(at(i, n - 1));
        for (int j = n - 1; j > 0; --j) ring.push_back(at(0, j));
        std::vector<Mesh::Vertex_index> floor;
        for (Mesh::Vertex_index v : ring) {
            const auto& p = mesh.point(v);
            floor.push_back(mesh.add_vertex({p.x(), p.y(), base}));
        }
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const std::size_t m = (k + 1) % ring.size();
            mesh.add_face(ring[m], ring[k], floor[k], floor[m]);
        }
        std::reverse(floor.begin(), floor.end());
        mesh.add_face(floor);
        closed = CGAL::is_closed(mesh);
        faces = mesh.number_of_faces();
        benchmark::DoNotOptimize(closed);
    }
    if (!closed) state.SkipWithError("the peer's mesh is not closed");
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_EarthworkOfADesign(benchmark::State& state) {
    earthwork_site::DesignSite site(static_cast<int>(state.range(0)));
    EarthworkFigures figures;
    for (auto _ : state) {
        figures = computeEarthwork();
        benchmark::DoNotOptimize(figures);
    }
    state.counters["cut"] = figures.cut;
    state.counters["fill"] = figures.fill;
}

}  // namespace

BENCHMARK(BM_EarthBalance)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosPrismPeer)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SiteModel)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SiteModelSlopes)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalSolidPeer)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EarthworkOfADesign)->Arg(250)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
