// Intersection and union of two overlapping rings of 1,000 and 10,000
// vertices: our polygon operations against GEOS and Clipper on the same
// input.

#include <benchmark/benchmark.h>
#include <clipper.hpp>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/polygon_boolean.h"

namespace {

// A star-shaped ring with a wavy radius: every edge of one ring crosses the
// other ring's boundary somewhere along the way, as real outlines do.
std::vector<Point2D> wavyRing(int n, double cx, double cy, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    std::vector<Point2D> pts(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = 100.0 * (1.0 + 0.1 * std::sin(37 * a) + jitter(rng));
        pts[i] = {cx + r * std::cos(a), cy + r * std::sin(a)};
    }
    return pts;
}

struct Input {
    std::vector<Point2D> a, b;
    explicit Input(int n) : a(wavyRing(n, 0, 0, 1)), b(wavyRing(n, 60, 20, 2)) {}
};

void fill(PointBuffer& r, const std::vector<Point2D>& pts) {
    r.init();
    for (const Point2D& p : pts) r.append({p.x, p.y, 0});
}

void ours(benchmark::State& state, bool union_) {
    const Input in(static_cast<int>(state.range(0)));
    PointBuffer a, b;
    fill(a, in.a);
    fill(b, in.b);
    PointArraySet sa, sb;
    sa.at(0)->at(0)->assign(a);
    sb.at(0)->at(0)->assign(b);
    for (auto _ : state) {
        PointArraySet out;
        if (union_)
            unionPolygonSets(sa, sb, out, true);
        else
            intersectPolygons(a, b, out, true);
        benchmark::DoNotOptimize(out.size());
    }
    a.release();
    b.release();
}

GEOSGeometry* geosRing(GEOSContextHandle_t c, const std::vector<Point2D>& pts) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(c, static_cast<unsigned>(pts.size() + 1), 2);
    for (size_t i = 0; i <= pts.size(); ++i)
        GEOSCoordSeq_setXY_r(c, seq, static_cast<unsigned>(i), pts[i % pts.size()].x, pts[i % pts.size()].y);
    return GEOSGeom_createPolygon_r(c, GEOSGeom_createLinearRing_r(c, seq), nullptr, 0);
}

void geos(benchmark::State& state, bool union_) {
    const Input in(static_cast<int>(state.range(0)));
    GEOSContextHandle_t c = GEOS_init_r();
    GEOSGeometry* a = geosRing(c, in.a);
    GEOSGeometry* b = geosRing(c, in.b);
    for (auto _ : state) {
        GEOSGeometry* r = union_ ? GEOSUnion_r(c, a, b) : GEOSIntersection_r(c, a, b);
        benchmark::DoNotOptimize(r);
        GEOSGeom_destroy_r(c, r);
    }
    GEOSGeom_destroy_r(c, a);
    GEOSGeom_destroy_r(c, b);
    GEOS_finish_r(c);
}

ClipperLib::Path clipperPath(const std::vector<Point2D>& pts) {
    ClipperLib::Path p;
    for (const Point2D& q : pts)
        p.emplace_back(static_cast<ClipperLib::cInt>(std::llround(q.x * 1e6)),
                       static_cast<ClipperLib::cInt>(std::llround(q.y * 1e6)));
    return p;
}

void clipper(benchmark::State& state, bool union_) {
    const Input in(static_cast<int>(state.range(0)));
    const ClipperLib::Path a = clipperPath(in.a), b = clipperPath(in.b);
    for (auto _ : state) {
        ClipperLib::Clipper cl;
        cl.AddPath(a, ClipperLib::ptSubject, true);
        cl.AddPath(b, ClipperLib::ptClip, true);
        ClipperLib::Paths out;
        cl.Execute(union_ ? ClipperLib::ctUnion : ClipperLib::ctIntersection, out);
        benchmark::DoNotOptimize(out.size());
    }
}

void BM_Intersection_Ours(benchmark::State& s) { ours(s, false); }
void BM_Intersection_Geos(benchmark::State& s) { geos(s, false); }
void BM_Intersection_Clipper(benchmark::State& s) { clipper(s, false); }
void BM_Union_Ours(benchmark::State& s) { ours(s, true); }
void BM_Union_Geos(benchmark::State& s) { geos(s, true); }
void BM_Union_Clipper(benchmark::State& s) { clipper(s, true); }

}  // namespace

BENCHMARK(BM_Intersection_Ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intersection_Geos)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intersection_Clipper)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Union_Ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Union_Geos)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Union_Clipper)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
