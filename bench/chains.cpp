// Freehand fitting of a long stroke and hatching of a large outline, with
// GEOS clipping the same hatch lines as a peer.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <random>
#include <vector>

#include "database/hatch_helpers.h"
#include "records/vertex_lists.h"
#include "geometry/hatch_geometry.h"
#include "geometry/polyline_chains.h"
#include "geometry/spline_items.h"

namespace {

// A wandering hand-drawn stroke: z holds the step from the previous point.
void makeStroke(VertexListItem& stroke, int n) {
    // The fixed seed gives the same stroke on every run, so timings and node counts can be
    // compared.
    std::mt19937 rng(42);
    std::normal_distribution<double> jitter(0.0, 0.002);
    Point3D previous{};
    for (int i = 0; i < n; ++i) {
        const double t = i * 0.01;
        Point3D p{t * 2.0 + std::sin(t * 0.7) * 5.0 + jitter(rng), std::cos(t * 0.45) * 8.0 + jitter(rng), 0.0};
        // The step is measured in plan only. The first point has no predecessor and keeps z = 0.
        if (i > 0) p.z = std::hypot(p.x - previous.x, p.y - previous.y);
        setCurveVertex(&stroke, &p, i);
        previous = p;
    }
}

// The stroke is built once, outside the timed loop. Each pass fits it into a fresh node list, so
// setting up and freeing that list is part of the measured time.
void BM_FitFreehandStroke(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    VertexListItem stroke{};
    stroke.header.kind = 9;
    initVertexList(&stroke);
    makeStroke(stroke, n);
    for (auto _ : state) {
        VertexListItem nodes{};
        nodes.header.kind = 27;
        initVertexList(&nodes);
        fitFreehandNodesWithin(stroke, nodes, 0.05);
        benchmark::DoNotOptimize(nodes.vertexCount);
        // Has to be read before the list is freed; the value of the last pass is the one reported.
        state.counters["nodes"] = nodes.vertexCount;
        freeVertexList(&nodes);
    }
    freeVertexList(&stroke);
}
BENCHMARK(BM_FitFreehandStroke)->Arg(10000)->Unit(benchmark::kMillisecond);

// A wavy closed outline of n vertices about 1 km across.
std::vector<Point2D> wavyOutline(int n) {
    std::vector<Point2D> ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        // The radius stays between 415 and 585 while the angle only grows, so the ring winds once
        // around the origin without crossing itself. The first vertex is not repeated at the end;
        // callers close the ring themselves.
        const double r = 500.0 + 60.0 * std::sin(a * 37.0) + 25.0 * std::cos(a * 113.0);
        ring.push_back(Point2D{r * std::cos(a), r * std::sin(a)});
    }
    return ring;
}

void BM_HatchOutline(benchmark::State& state) {
    const std::vector<Point2D> ring = wavyOutline(static_cast<int>(state.range(0)));
    HatchItem fill{};
    initHatchRecord(&fill);
    // Runs one past the last vertex, and the modulo brings back the first: with 10,000 vertices,
    // index 10,000 stores vertex 0 again and closes the outline.
    for (int i = 0; i <= static_cast<int>(ring.size()); ++i) {
        const Point2D& p = ring[i % ring.size()];
        setHatchPoint(&fill, Point3D{p.x, p.y, 0.0}, i, 0);
    }
    // Spacing and angle must match those in the GEOS benchmark, or the two timings no longer
    // compare the same hatch.
    fill.spacing = 2.0;
    fill.angle = 30.0;
    for (auto _ : state) {
        buildHatchLines(fill, false);
        benchmark::DoNotOptimize(fill.hatchPointCount);
    }
    // Each hatch segment takes two points.
    state.counters["segments"] = fill.hatchPointCount / 2;
    freeHatchRecord(&fill);
}
BENCHMARK(BM_HatchOutline)->Arg(10000)->Unit(benchmark::kMillisecond);

void quiet(const char*, ...) {}

// GEOS clips the same lines (one multi-line of all hatch lines) to the outline.
void BM_HatchOutlineGeos(benchmark::State& state) {
    const std::vector<Point2D> ring = wavyOutline(static_cast<int>(state.range(0)));
    GEOSContextHandle_t ctx = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(ctx, quiet);
    GEOSContext_setErrorHandler_r(ctx, quiet);
    // One extra coordinate, because GEOS accepts a linear ring only when its last point equals its
    // first.
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(ring.size() + 1), 2);
    for (std::size_t i = 0; i <= ring.size(); ++i)
        GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(i), ring[i % ring.size()].x,
                             ring[i % ring.size()].y);
    // The ring takes over the sequence and the polygon takes over the ring, so destroying the
    // polygon later releases all three.
    GEOSGeometry* poly = GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0);
    const double spacing = 2.0, theta = 30.0 * M_PI / 180.0, c = std::cos(theta), s = std::sin(theta);
    std::vector<GEOSGeometry*> lines;
    // Each line runs along (c, s), shifted by v along the normal (s, -c). From -600 to 598 in
    // steps of 2 this makes 600 lines, each reaching 700 either way from its middle, so they cover
    // the outline, whose radius is at most 585.
    for (double v = -600.0; v < 600.0; v += spacing) {
        GEOSCoordSequence* ls = GEOSCoordSeq_create_r(ctx, 2, 2);
        GEOSCoordSeq_setXY_r(ctx, ls, 0, s * v - 700 * c, -c * v - 700 * s);
        GEOSCoordSeq_setXY_r(ctx, ls, 1, s * v + 700 * c, -c * v + 700 * s);
        lines.push_back(GEOSGeom_createLineString_r(ctx, ls));
    }
    // The collection takes ownership of the line geometries but not of the pointer array, so they
    // must not be destroyed one by one.
    GEOSGeometry* multi = GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, lines.data(),
                                                      static_cast<unsigned>(lines.size()));
    for (auto _ : state) {
        GEOSGeometry* clipped = GEOSIntersection_r(ctx, multi, poly);
        benchmark::DoNotOptimize(clipped);
        GEOSGeom_destroy_r(ctx, clipped);
    }
    // Geometries go before the context they were created in.
    GEOSGeom_destroy_r(ctx, multi);
    GEOSGeom_destroy_r(ctx, poly);
    GEOS_finish_r(ctx);
}
BENCHMARK(BM_HatchOutlineGeos)->Arg(10000)->Unit(benchmark::kMillisecond);

// Writing and reading a chain body of the largest chain.
void BM_ChainBodyRoundTrip(benchmark::State& state) {
    CurveSegmentList chain(9999, 0);
    for (int i = 0; i < 9999; ++i) {
        CurveSegment s;
        s.kind = kSegmentLine;
        // Each segment starts where the one before ended: 0 to 1, 1 to 2, up to 9998 to 9999.
        s.start = Point3D{double(i), 0.0, 0.0};
        s.end = Point3D{double(i + 1), 0.0, 0.0};
        chain.append(s);
    }
    for (auto _ : state) {
        // Both directions must use the same byte order. The byte buffer and the receiving list are
        // new on each pass, so their allocation is timed too.
        const auto bytes = encodeChainBody(chain, 1, ByteOrder::Big);
        CurveSegmentList back(0, 0);
        benchmark::DoNotOptimize(decodeChainBody(bytes.data(), bytes.size(), ByteOrder::Big, back));
    }
}
BENCHMARK(BM_ChainBodyRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
