// The site model's store and face assembly on the triangles of a square
// grid of n x n vertices (2 (n - 1)^2 faces), against CGAL's Surface_mesh
// given the same triangles; and the thinning of dense point lists.
#include <benchmark/benchmark.h>

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <random>
#include <vector>

#include "terrain/point_thinning.h"
#include "terrain/site_model.h"

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// The heights form one tilted plane, so all triangles of the grid are coplanar. Both mesh
// benchmarks use it and get the same geometry.
double height(int i, int j) { return 0.01 * i + 0.02 * j; }

// Each run opens a store, adds vertices, then the edges between them, then the faces bounded by
// those edges, and closes the store; all of it is timed.
void BM_AddFaces(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        openModelStore(100);
        setModelToleranceValue(1e-8);
        // Vertex numbers start at 1 and follow the order in which the loops below add them. With n
        // = 250, vertex (1, 0) is number 251. Changing the loop order would break this mapping.
        auto v = [n](int i, int j) { return 1 + i * n + j; };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) add3DVertex(i, j, height(i, j));
        // Edges: along j, along i, and the diagonal of each square.
        std::vector<Site3DHandle> along(static_cast<std::size_t>(n) * n), across(along.size()),
            diagonal(along.size());
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // An edge is filed under the grid point it starts from, so the face loop can find
                // it by index. Points on the far borders start no edge in that direction and their
                // entries stay unused.
                const std::size_t k = static_cast<std::size_t>(i) * n + j;
                if (j + 1 < n) along[k] = add3DEdge(v(i, j), v(i, j + 1));
                if (i + 1 < n) across[k] = add3DEdge(v(i, j), v(i + 1, j));
                if (i + 1 < n && j + 1 < n) diagonal[k] = add3DEdge(v(i, j), v(i + 1, j + 1));
            }
        IntList loop = newIntList();
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j) {
                const std::size_t k = static_cast<std::size_t>(i) * n + j;
                intListClear(loop);
                // The first triangle runs (i, j), (i + 1, j), (i + 1, j + 1); k + n is the same j
                // at the next i.
                intListAppend(loop, across[k]);
                intListAppend(loop, along[k + n]);
                intListAppend(loop, diagonal[k]);
                add3DFace(loop, 1, kOrientUp, 1, 0);
                intListClear(loop);
                // The second triangle shares the diagonal and closes through (i, j + 1). Its other
                // two edges, across[k + 1] and along[k], were added in the opposite direction to
                // this walk.
                intListAppend(loop, diagonal[k]);
                intListAppend(loop, across[k + 1]);
                intListAppend(loop, along[k]);
                add3DFace(loop, 1, kOrientUp, 1, 0);
            }
        disposeIntList(loop);
        benchmark::DoNotOptimize(get3DFaceCount());
        // The count is read while the store is still open. For n = 250 the grid has 2 * 249 * 249
        // = 124002 faces.
        state.counters["faces"] = get3DFaceCount();
        closeModelStore();
    }
}
BENCHMARK(BM_AddFaces)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CgalSurfaceMesh(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Mesh mesh;
        std::vector<Mesh::Vertex_index> v;
        v.reserve(static_cast<std::size_t>(n) * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) v.push_back(mesh.add_vertex(Kernel::Point_3(i, j, height(i, j))));
        auto at = [&](int i, int j) { return v[static_cast<std::size_t>(i) * n + j]; };
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j) {
                // Both triangles run counterclockwise in plan, so they pass the shared diagonal in
                // opposite directions. A halfedge mesh needs this: add_face refuses a face whose
                // halfedge is already taken. The edges are created by add_face itself.
                mesh.add_face(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                mesh.add_face(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
        benchmark::DoNotOptimize(mesh.number_of_faces());
        state.counters["faces"] = static_cast<double>(mesh.number_of_faces());
    }
}
BENCHMARK(BM_CgalSurfaceMesh)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ThinPoints(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // The fixed seed gives the same points for a given count in every program run.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> xy(0.0, 1000.0), z(0.0, 20.0);
    std::vector<Point3D> input;
    for (int i = 0; i < count; ++i) input.push_back({xy(random), xy(random), z(random)});
    const ThinningGrid grid{0.0, 0.0, 1000.0, 1000.0, 201, 201};
    for (auto _ : state) {
        // The list is thinned in place, so each run starts from a fresh copy, and the copying is
        // part of the measured time.
        std::vector<Point3D> points = input;
        double spacing = 0.0;
        benchmark::DoNotOptimize(thinPointList(points, grid, spacing));
        state.counters["kept"] = static_cast<double>(points.size());
    }
}
BENCHMARK(BM_ThinPoints)->Arg(62500)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
