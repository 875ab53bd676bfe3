// Inserting a road network lane by lane through the element-set insertion
// (pairing with the stored lanes the box index finds near each new one,
// overlap marks near each change), with
// GEOS as the peer: the flat-capped buffers of the same centre lines and
// their union.  network(n): n lanes of a 20 m straight, a 30 degree bend of
// radius 30 and a 10 m straight, 6 m wide, two to an 80 m cell of a grid of
// 25 columns, the two 40 m apart.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <vector>

#include "bench_documents.h"
#include "database/item_insertion.h"
#include "roads/element_sets.h"
#include "roads/lane_records.h"

namespace {

constexpr double kWidth = 6.0;
constexpr double kRadius = 30.0;

struct LaneShape {
    Point3D start, bendStart, bendEnd, end;
    Point3D centre;
};

LaneShape shapeOf(int i) {
    const int cell = i / 2;
    const double x0 = (cell % 25) * 80.0;
    const double y0 = (cell / 25) * 80.0 + (i % 2) * 40.0;
    const double a = 30.0 * M_PI / 180.0;
    LaneShape s;
    s.start = {x0, y0, 0};
    s.bendStart = {x0 + 20, y0, 0};
    s.centre = {x0 + 20, y0 + kRadius, 0};
    s.bendEnd = {s.centre.x + kRadius * std::sin(a), s.centre.y - kRadius * std::cos(a), 0};
    s.end = {s.bendEnd.x + 10 * std::cos(a), s.bendEnd.y + 10 * std::sin(a), 0};
    return s;
}

std::vector<DBLane> network(int n) {
    std::vector<DBLane> lanes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const LaneShape s = shapeOf(i);
        DBLane& lane = lanes[static_cast<std::size_t>(i)];
        lane.header.kind = Kind::Lane;
        lane.segments.reset(3, 3);
        DBLaneSegment first, bend, last;
        first.buildStraight(s.start, s.bendStart, kWidth, true);
        bend.buildArc(s.centre, kRadius, -90.0, -60.0, kWidth, 0, 0, true);
        last.buildStraight(s.bendEnd, s.end, kWidth, true);
        for (DBLaneSegment* seg : {&first, &bend, &last}) {
            seg->props.flags |= LaneSegmentFlag::Road;
            lane.appendSegment(*seg);
        }
        lane.calcBounds();
    }
    return lanes;
}

// Stores every lane straight into the table (DBaseInsert alone), or inserts
// it as a set of one.
template <bool Resolved>
void insertNetwork(benchmark::State& state) {
    const std::vector<DBLane> lanes = network(static_cast<int>(state.range(0)));
    const bool drawn = drawOnInsert;
    const bool refresh = autoRefreshFeatures;
    drawOnInsert = false;
    autoRefreshFeatures = false;
    int refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DocumentRecord* doc = newBenchDocument();
        state.ResumeTiming();
        for (const DBLane& lane : lanes) {
            DBLane copy(lane);
            doc->currentSerial++;
            long flag = 1;
            const long index = Resolved ? insertItemChecked(&copy.header, -1) : DBaseInsert(&copy.header, flag);
            if (index < 0) ++refused;
        }
        state.PauseTiming();
        releaseBenchDocument(doc);
        state.ResumeTiming();
    }
    drawOnInsert = drawn;
    autoRefreshFeatures = refresh;
    state.counters["refused"] = refused;
}
void BM_InsertLanes(benchmark::State& state) { insertNetwork<true>(state); }
BENCHMARK(BM_InsertLanes)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
// The storage alone, for comparison.
void BM_StoreLanes(benchmark::State& state) { insertNetwork<false>(state); }
BENCHMARK(BM_StoreLanes)->Arg(1000)->Unit(benchmark::kMillisecond);

// The centre line of lane i as a GEOS line string (the bend in 16 pieces).
GEOSGeometry* centreLine(GEOSContextHandle_t g, int i) {
    const LaneShape s = shapeOf(i);
    std::vector<Point3D> pts{s.start};
    for (int k = 0; k <= 16; ++k) {
        const double a = (-90.0 + 30.0 * k / 16) * M_PI / 180.0;
        pts.push_back({s.centre.x + kRadius * std::cos(a), s.centre.y + kRadius * std::sin(a), 0});
    }
    pts.push_back(s.end);
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(g, static_cast<unsigned>(pts.size()), 2);
    for (unsigned k = 0; k < pts.size(); ++k) {
        GEOSCoordSeq_setX_r(g, seq, k, pts[k].x);
        GEOSCoordSeq_setY_r(g, seq, k, pts[k].y);
    }
    return GEOSGeom_createLineString_r(g, seq);
}

void BM_GeosBufferUnionApart(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GEOSContextHandle_t g = GEOS_init_r();
    for (auto _ : state) {
        std::vector<GEOSGeometry*> strips;
        for (int i = 0; i < n; ++i) {
            GEOSGeometry* line = centreLine(g, i);
            strips.push_back(
                GEOSBufferWithStyle_r(g, line, kWidth / 2, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_ROUND, 5.0));
            GEOSGeom_destroy_r(g, line);
        }
        GEOSGeometry* all = GEOSGeom_createCollection_r(g, GEOS_MULTIPOLYGON, strips.data(),
                                                        static_cast<unsigned>(strips.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(g, all);
        benchmark::DoNotOptimize(united);
        GEOSGeom_destroy_r(g, united);
        GEOSGeom_destroy_r(g, all);
    }
    GEOS_finish_r(g);
}
BENCHMARK(BM_GeosBufferUnionApart)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
