// Intersection and union of two overlapping rings: our polygon operations
// against GEOS and Clipper on the same input. The benchmarks are named
// BM_Boolean/<shape>/<op>/<library>/<vertices>:
//   wavy   two rings with a wavy, jittered radius, offset from each other;
//   lobed  two rings of 64 lobes, one turned by half a lobe;
//   star   two random star-shaped rings of radius 0.5 to 1 around one
//          centre, which cross at thousands of places;
//   regular two regular polygons, one a copy of the other turned about a
//          point outside it, whose boundaries cross twice.

#include <benchmark/benchmark.h>
#include <clipper.hpp>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/kernel/polygon_boolean.h"
#include "heap_thresholds.h"

namespace {

using Pts = std::vector<Point2D>;

// A star-shaped ring with a wavy radius: every edge of one ring crosses the
// other ring's boundary somewhere along the way, as real outlines do.
Pts wavyRing(int n, double cx, double cy, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    Pts pts(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = 100.0 * (1.0 + 0.1 * std::sin(37 * a) + jitter(rng));
        pts[i] = {cx + r * std::cos(a), cy + r * std::sin(a)};
    }
    return pts;
}

// A smooth ring of 64 lobes, turned by the given angle.
Pts lobedRing(int n, double turn) {
    Pts pts(n);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double r = 100.0 * (1.0 + 0.2 * std::sin(64 * a));
        pts[i] = {r * std::cos(a + turn), r * std::sin(a + turn)};
    }
    return pts;
}

// A regular polygon of radius 100 around the origin, turned by `turn`
// about the point (pivotX, 0).
Pts regularRing(int n, double turn, double pivotX) {
    Pts pts(n);
    const double c = std::cos(turn), s = std::sin(turn);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double x = 100.0 * std::cos(a) - pivotX, y = 100.0 * std::sin(a);
        pts[i] = {pivotX + x * c - y * s, x * s + y * c};
    }
    return pts;
}

// Sorted random angles, random radii.
Pts starRing(int n, double rMin, double rMax, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ang(0.0, 2 * M_PI), rad(rMin, rMax);
    std::vector<double> angles(n);
    for (double& a : angles) a = ang(rng);
    std::sort(angles.begin(), angles.end());
    Pts pts;
    for (double a : angles) {
        const double r = rad(rng);
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return pts;
}

enum class Shape { kWavy, kLobed, kStar, kRegular };
enum class Op { kIntersection, kUnion };

struct Input {
    Pts a, b;
    Input(Shape shape, int n) {
        switch (shape) {
        case Shape::kWavy:
            a = wavyRing(n, 0, 0, 1);
            b = wavyRing(n, 60, 20, 2);
            break;
        case Shape::kLobed:
            a = lobedRing(n, 0.0);
            b = lobedRing(n, M_PI / 64);
            break;
        case Shape::kStar:
            a = starRing(n, 0.5, 1.0, 1);
            b = starRing(n, 0.5, 1.0, 2);
            break;
        case Shape::kRegular:
            // Turned by 0.3 radians about a point 200 from the centre: the
            // copy's centre moves by about 60, a bit over half the radius.
            a = regularRing(n, 0.0, 200.0);
            b = regularRing(n, 0.3, 200.0);
            break;
        }
    }
};

void fill(PointBuffer& r, const Pts& pts) {
    r.init();
    r.reserve(static_cast<int32_t>(pts.size()));
    for (const Point2D& p : pts) r.append({p.x, p.y, 0});
}

void ours(benchmark::State& state, Shape shape, Op op, int n) {
    const Input in(shape, n);
    PointBuffer a, b;
    fill(a, in.a);
    fill(b, in.b);
    PointArraySet sa, sb;
    sa.at(0)->at(0)->assign(a);
    sb.at(0)->at(0)->assign(b);
    int64_t outPoints = 0;
    for (auto _ : state) {
        PointArraySet out;
        if (op == Op::kUnion)
            unionPolygonSets(sa, sb, out, true);
        else
            intersectPolygons(a, b, out, true);
        benchmark::DoNotOptimize(out.size());
        outPoints = 0;
        for (int32_t i = 0; i < out.size(); ++i)
            for (int32_t r = 0; r < out.polygon(i).size(); ++r) outPoints += out.polygon(i).ring(r).count;
    }
    // The size of the answer: with many crossings it grows faster than the
    // input.
    state.counters["points_out"] = static_cast<double>(outPoints);
    a.release();
    b.release();
}

GEOSGeometry* geosRing(GEOSContextHandle_t c, const Pts& pts) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(c, static_cast<unsigned>(pts.size() + 1), 2);
    for (size_t i = 0; i <= pts.size(); ++i)
        GEOSCoordSeq_setXY_r(c, seq, static_cast<unsigned>(i), pts[i % pts.size()].x, pts[i % pts.size()].y);
    return GEOSGeom_createPolygon_r(c, GEOSGeom_createLinearRing_r(c, seq), nullptr, 0);
}

void quiet(const char*, void*) {}

void geos(benchmark::State& state, Shape shape, Op op, int n) {
    const Input in(shape, n);
    GEOSContextHandle_t c = GEOS_init_r();
    GEOSContext_setNoticeMessageHandler_r(c, quiet, nullptr);
    GEOSContext_setErrorMessageHandler_r(c, quiet, nullptr);
    GEOSGeometry* a = geosRing(c, in.a);
    GEOSGeometry* b = geosRing(c, in.b);
    // The random stars cross themselves nowhere but are not simple to
    // GEOS's eye everywhere either; GEOS gets them made valid, outside the
    // timing.
    if (!GEOSisValid_r(c, a) || !GEOSisValid_r(c, b)) {
        GEOSGeometry* va = GEOSMakeValid_r(c, a);
        GEOSGeometry* vb = GEOSMakeValid_r(c, b);
        GEOSGeom_destroy_r(c, a);
        GEOSGeom_destroy_r(c, b);
        a = va;
        b = vb;
    }
    for (auto _ : state) {
        GEOSGeometry* r = op == Op::kUnion ? GEOSUnion_r(c, a, b) : GEOSIntersection_r(c, a, b);
        benchmark::DoNotOptimize(r);
        if (r) GEOSGeom_destroy_r(c, r);
    }
    GEOSGeom_destroy_r(c, a);
    GEOSGeom_destroy_r(c, b);
    GEOS_finish_r(c);
}

ClipperLib::Path clipperPath(const Pts& pts) {
    ClipperLib::Path p;
    for (const Point2D& q : pts)
        p.emplace_back(static_cast<ClipperLib::cInt>(std::llround(q.x * 1e6)),
                       static_cast<ClipperLib::cInt>(std::llround(q.y * 1e6)));
    return p;
}

void clipper(benchmark::State& state, Shape shape, Op op, int n) {
    const Input in(shape, n);
    const ClipperLib::Path a = clipperPath(in.a), b = clipperPath(in.b);
    for (auto _ : state) {
        ClipperLib::Clipper cl;
        cl.AddPath(a, ClipperLib::ptSubject, true);
        cl.AddPath(b, ClipperLib::ptClip, true);
        ClipperLib::Paths out;
        cl.Execute(op == Op::kUnion ? ClipperLib::ctUnion : ClipperLib::ctIntersection, out);
        benchmark::DoNotOptimize(out.size());
    }
}

// Fixed before any row runs (see heap_thresholds.h).
[[maybe_unused]] const bool heapFixed = bench::fixHeapThresholds();

// Registers every shape, operation, library and size.
[[maybe_unused]] const bool registered = [] {
    struct ShapeSizes {
        Shape shape;
        const char* name;
        std::vector<int> sizes;
    };
    const ShapeSizes shapes[] = {
        {Shape::kWavy, "wavy", {1000, 10000, 100000}},
        {Shape::kLobed, "lobed", {1000, 10000, 100000}},
        {Shape::kStar, "star", {1000, 10000}},
        {Shape::kRegular, "regular", {1000, 10000}},
    };
    using Runner = void (*)(benchmark::State&, Shape, Op, int);
    const std::pair<const char*, Runner> libraries[] = {{"ours", ours}, {"geos", geos}, {"clipper", clipper}};
    for (const ShapeSizes& s : shapes)
        for (Op op : {Op::kIntersection, Op::kUnion})
            for (const auto& lib : libraries)
                for (int n : s.sizes) {
                    const std::string name = std::string("BM_Boolean/") + s.name + "/" +
                                             (op == Op::kUnion ? "union" : "intersection") + "/" + lib.first +
                                             "/" + std::to_string(n);
                    const Shape shape = s.shape;
                    const Runner run = lib.second;
                    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
                        run(st, shape, op, n);
                    })->Unit(benchmark::kMillisecond);
                }
    return true;
}();

}  // namespace
