// The outline triangulation of the site model on a floor-like outline: a
// wavy ring of n edges (a site boundary cut at the cells of its height
// grid) with three holes, through the front's grid and by the plain scan,
// against CGAL's constrained Delaunay triangulation of the same polygon.
#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include <cmath>
#include <vector>

#include "terrain/outline_faces.h"
#include "terrain/site_model.h"

namespace {

constexpr int kFloorKind = 3;
constexpr int kFloorFace = 7;
constexpr int kHoleEdges = 20;

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using FaceBase =
    CGAL::Triangulation_face_base_with_info_2<int, Kernel, CGAL::Constrained_triangulation_face_base_2<Kernel>>;
using Tds = CGAL::Triangulation_data_structure_2<CGAL::Triangulation_vertex_base_2<Kernel>, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;

using Ring = std::vector<Point3D>;

// A ring of n points round (cx, cy): radius r with a wave of 8 bumps.
Ring wavyRing(int n, double cx, double cy, double r, double wave) {
    Ring ring;
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * 3.14159265358979 * k / n;
        const double rk = r * (1.0 + wave * std::sin(8.0 * a));
        ring.push_back({cx + rk * std::cos(a), cy + rk * std::sin(a), 10.0});
    }
    return ring;
}

// The site: a floor of n edges, 1000 m across, and three round holes.
std::vector<Ring> site(int n) {
    std::vector<Ring> rings = {wavyRing(n, 500, 500, 450, 0.08)};
    for (int k = 0; k < 3; ++k)
        rings.push_back(
            wavyRing(kHoleEdges, 500 + 200 * std::cos(2.1 * k), 500 + 200 * std::sin(2.1 * k), 40, 0.1));
    return rings;
}

IntList modelRing(const Ring& ring) {
    std::vector<Site3DHandle> v;
    for (const Point3D& p : ring) v.push_back(add3DVertex(p.x, p.y, p.z));
    IntList edges = newIntList();
    for (std::size_t k = 0; k < v.size(); ++k) intListAppend(edges, add3DEdge(v[k], v[(k + 1) % v.size()]));
    return edges;
}

void triangulate(benchmark::State& state, bool plainScan) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<Ring> rings = site(n);
    setOutlineFrontScan(plainScan);
    int faces = 0;
    for (auto _ : state) {
        openModelStore(4 * n);
        setModelToleranceValue(1e-7);
        IntList outline = modelRing(rings[0]);
        std::vector<IntList> holes;
        for (std::size_t k = 1; k < rings.size(); ++k) {
            holes.push_back(modelRing(rings[k]));
            for (int i = 1; i <= intListCount(holes.back()); ++i)
                set3DEdgeBuilderFlags(intListItem(holes.back(), i), kEdgeHoleOutline);
        }
        triangulateOutline(kFloorKind, outline, static_cast<int>(holes.size()), holes.data(), true, 0,
                           kFloorFace, 0);
        faces = get3DFaceCount();
        disposeIntList(outline);
        for (IntList& h : holes) disposeIntList(h);
        closeModelStore();
    }
    setOutlineFrontScan(false);
    state.counters["faces"] = faces;
    state.SetComplexityN(n);
}

void BM_OutlineFrontGrid(benchmark::State& state) { triangulate(state, false); }
void BM_OutlineFrontScan(benchmark::State& state) { triangulate(state, true); }

// The peer: the same polygon's constrained Delaunay triangulation, its
// faces inside the outline and outside the holes counted by nesting depth.
void BM_CgalConstrainedDelaunay(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<Ring> rings = site(n);
    long inside = 0;
    for (auto _ : state) {
        Cdt cdt;
        for (const Ring& ring : rings) {
            std::vector<Kernel::Point_2> pts;
            for (const Point3D& p : ring) pts.emplace_back(p.x, p.y);
            cdt.insert_constraint(pts.begin(), pts.end(), true);
        }
        for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info() = -1;
        // Nesting depth: flood from the infinite face; a constraint leads
        // one level deeper.
        std::vector<Cdt::Face_handle> border = {cdt.infinite_face()}, nextBorder, stack;
        for (int depth = 0; !border.empty(); ++depth) {
            nextBorder.clear();
            for (Cdt::Face_handle seed : border) {
                if (seed->info() != -1) continue;
                seed->info() = depth;
                stack = {seed};
                while (!stack.empty()) {
                    Cdt::Face_handle f = stack.back();
                    stack.pop_back();
                    for (int i = 0; i < 3; ++i) {
                        Cdt::Face_handle g = f->neighbor(i);
                        if (g->info() != -1) continue;
                        if (cdt.is_constrained({f, i})) {
                            nextBorder.push_back(g);
                        } else {
                            g->info() = depth;
                            stack.push_back(g);
                        }
                    }
                }
            }
            border.swap(nextBorder);
        }
        inside = 0;
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) inside += f->info() % 2 == 1;
        benchmark::DoNotOptimize(inside);
    }
    state.counters["faces"] = static_cast<double>(inside);
    state.SetComplexityN(n);
}

// The terrain pieces of an n x n grid of whole cells: four edges each, split
// by their diagonal (no document: the designed surface is not asked).
void BM_CellQuadrilaterals(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        openModelStore(3 * n * n);
        setModelToleranceValue(1e-7);
        auto v = [n](int i, int j) { return 1 + i * (n + 1) + j; };
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) add3DVertex(i, j, 0.01 * i * j);
        std::vector<Site3DHandle> along, across;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                along.push_back(j < n ? add3DEdge(v(i, j), v(i, j + 1)) : 0);
                across.push_back(i < n ? add3DEdge(v(i, j), v(i + 1, j)) : 0);
            }
        IntList cell = newIntList();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const std::size_t k = static_cast<std::size_t>(i) * (n + 1) + j;
                intListClear(cell);
                intListAppend(cell, along[k]);
                intListAppend(cell, across[k + 1]);
                intListAppend(cell, along[k + n + 1]);
                intListAppend(cell, across[k]);
                triangulateOutline(kFloorKind, cell, 0, nullptr, false, 0, 1, 0);
            }
        state.PauseTiming();
        disposeIntList(cell);
        closeModelStore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n * n);
}

}  // namespace

BENCHMARK(BM_CellQuadrilaterals)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineFrontGrid)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_OutlineFrontScan)
    ->RangeMultiplier(4)
    ->Range(256, 4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_CgalConstrainedDelaunay)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
