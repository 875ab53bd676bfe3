// The smooth surface of one triangle without the network around it: the
// set-up of a triangle from its corners followed by one height in it (what a
// raster of height queries does in nearly every triangle it enters), the
// same height worked out in lanes without a set-up, and heights alone in
// triangles already set up.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "geometry/kernel/edge_profiles.h"
#include "geometry/kernel/plain_surface.h"

namespace {

constexpr int kTriangles = 4096;  // 184 bytes of corners and a point each: 0.75 MB in all

struct Case {
    ProfileVertex corner[3];
    double x, y;  // a point inside
};

std::vector<Case> randomCases() {
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Case> cases;
    while (cases.size() < kTriangles) {
        Case c;
        const double x0 = 1000.0 * unit(rng), y0 = 1000.0 * unit(rng);
        for (ProfileVertex& v : c.corner) {
            v.point = Point3D{x0 + 2.0 * unit(rng), y0 + 2.0 * unit(rng), 50.0 * unit(rng)};
            v.normal = Point3D{0.4 * (unit(rng) - 0.5), 0.4 * (unit(rng) - 0.5), 1.0};
        }
        const Point3D &a = c.corner[0].point, &b = c.corner[1].point, &d = c.corner[2].point;
        const double area = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
        if (area < 0.2) continue;  // counterclockwise and not too thin
        const double b0 = 0.1 + unit(rng), b1 = 0.1 + unit(rng), b2 = 0.1 + unit(rng), sum = b0 + b1 + b2;
        c.x = (b0 * a.x + b1 * b.x + b2 * d.x) / sum;
        c.y = (b0 * a.y + b1 * b.y + b2 * d.y) / sum;
        cases.push_back(c);
    }
    return cases;
}

// The fast set-up as the network does it: the vertices, each side from its
// end first in plan order, then finish.
void setUp(SurfaceTriangle& t, const Case& c) {
    bool forward[3];
    for (int i = 0; i < 3; ++i) t.vertex(i) = SurfaceTriangle::Vertex::of(c.corner[i]);
    for (int i = 0; i < 3; ++i) {
        const int a = (i + 1) % 3, b = (i + 2) % 3;
        const Point3D &pa = c.corner[a].point, &pb = c.corner[b].point;
        forward[i] = pa.x < pb.x || (pa.x == pb.x && pa.y < pb.y);
        t.side(i).setup(t.vertex(forward[i] ? a : b), t.vertex(forward[i] ? b : a));
    }
    t.finish(forward);
}

void BM_SurfaceTriangleSetUpAndHeight(benchmark::State& state) {
    const std::vector<Case> cases = randomCases();
    SurfaceTriangle t;
    for (auto _ : state) {
        double sum = 0.0;
        for (const Case& c : cases) {
            setUp(t, c);
            sum += t.heightAt(c.x, c.y);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_SurfaceTriangleSetUpAndHeight);

// The same heights worked out in lanes, without a set-up triangle.
void BM_PlainSurfaceHeight(benchmark::State& state) {
    if (!plainSurfaceLanes()) {
        state.SkipWithError("no AVX2 here");
        return;
    }
    const std::vector<Case> cases = randomCases();
    for (auto _ : state) {
        double sum = 0.0;
        for (const Case& c : cases) {
            const Point2D plan[3] = {toPoint2D(c.corner[0].point), toPoint2D(c.corner[1].point),
                                     toPoint2D(c.corner[2].point)};
            const double z[3] = {c.corner[0].point.z, c.corner[1].point.z, c.corner[2].point.z};
            const Point3D normal[3] = {c.corner[0].normal, c.corner[1].normal, c.corner[2].normal};
            double h = 0.0;
            plainSurfaceHeight(plan, z, normal, c.x, c.y, h);
            sum += h;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_PlainSurfaceHeight);

void BM_SurfaceTriangleHeight(benchmark::State& state) {
    const std::vector<Case> cases = randomCases();
    std::vector<SurfaceTriangle> triangles(cases.size());
    for (size_t k = 0; k < cases.size(); ++k) setUp(triangles[k], cases[k]);
    for (auto _ : state) {
        double sum = 0.0;
        for (size_t k = 0; k < cases.size(); ++k) sum += triangles[k].heightAt(cases[k].x, cases[k].y);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_SurfaceTriangleHeight);

}  // namespace
