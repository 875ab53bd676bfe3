// Inserting a road network lane by lane through the element-set insertion
// (pairing with the stored lanes the box index finds near each new one,
// overlap marks near each change, crossings where lanes meet), with GEOS as
// the peer: the flat-capped buffers of the same centre lines and their union.
// network(n): n lanes of a 20 m straight, a 30 degree bend of radius 30 and a
// 10 m straight, 6 m wide, two to an 80 m cell of a grid of 25 columns.  In
// the apart network the two lanes of a cell run 40 m apart; in the crossing
// network their first straights cross at the cell's centre at 60 to 120
// degrees (n/2 crossings).
//
//   BM_InsertLanes/<n>        the apart network through the insertion
//   BM_StoreLanes/<n>         the storage alone, for comparison
//   BM_BuildNetwork/<n>       the crossing network through the insertion
//   BM_RelinkAfterEdit/<n>    the last lane of the built crossing network
//                             moved 1 m and back through the insertion (its
//                             crossing rebuilt, overlaps marked again)
//   BM_GeosBufferUnion*/<n>   GEOS: every lane buffered, all united
//   BM_GeosUnionOne/<n>       GEOS: one lane buffered and united with the
//                             union of the network
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <vector>

#include "bench_documents.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/record_access.h"
#include "database/table_walk.h"
#include "geometry/element_list.h"
#include "roads/crossing_records.h"
#include "roads/element_sets.h"
#include "roads/lane_records.h"

namespace {

constexpr double kWidth = 6.0;
constexpr double kRadius = 30.0;

struct LaneShape {
    Point3D start, bendStart, bendEnd, end;
    Point3D centre;
    double startAngle = -90.0;  // of the bend, degrees
};

// The lanes of a cell run 40 m apart, or cross at the cell's centre: their
// first straights centred there, the second at 60 to 120 degrees to the
// first (the angles vary from cell to cell).
LaneShape shapeOf(int i, bool crossing = false) {
    const int cell = i / 2;
    const double x0 = (cell % 25) * 80.0;
    const double y0 = (cell / 25) * 80.0;
    const double bend = 30.0 * M_PI / 180.0;
    double heading = 0.0;
    Point3D start{x0, y0 + (i % 2) * 40.0, 0};
    if (crossing) {
        heading = ((cell * 11) % 19) * 5.0 * M_PI / 180.0;
        if (i % 2) heading += (60.0 + 60.0 * ((cell * 7) % 13) / 12.0) * M_PI / 180.0;
        start = {x0 + 40 - 10 * std::cos(heading), y0 + 40 - 10 * std::sin(heading), 0};
    }
    const double c = std::cos(heading), s = std::sin(heading);
    LaneShape shape;
    shape.start = start;
    shape.bendStart = {start.x + 20 * c, start.y + 20 * s, 0};
    shape.centre = {shape.bendStart.x - kRadius * s, shape.bendStart.y + kRadius * c, 0};
    shape.startAngle = heading * 180.0 / M_PI - 90.0;
    const double a = heading + bend;
    shape.bendEnd = {shape.centre.x + kRadius * std::sin(a), shape.centre.y - kRadius * std::cos(a), 0};
    shape.end = {shape.bendEnd.x + 10 * std::cos(a), shape.bendEnd.y + 10 * std::sin(a), 0};
    return shape;
}

std::vector<DBLane> network(int n, bool crossing = false) {
    std::vector<DBLane> lanes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const LaneShape s = shapeOf(i, crossing);
        DBLane& lane = lanes[static_cast<std::size_t>(i)];
        lane.header.kind = Kind::Lane;
        lane.segments.reset(3, 3);
        DBLaneSegment first, bend, last;
        first.buildStraight(s.start, s.bendStart, kWidth, true);
        bend.buildArc(s.centre, kRadius, s.startAngle, s.startAngle + 30.0, kWidth, 0, 0, true);
        last.buildStraight(s.bendEnd, s.end, kWidth, true);
        std::int32_t segmentId = 3 * i;
        for (DBLaneSegment* seg : {&first, &bend, &last}) {
            seg->header.itemId = ++segmentId;
            seg->props.flags |= LaneSegmentFlag::Road;
            lane.appendSegment(*seg);
        }
        lane.calcBounds();
    }
    return lanes;
}

// Drawing and the automatic feature refresh are off while a benchmark runs.
class QuietInsertion {
public:
    QuietInsertion() : drawn_(drawOnInsert), refresh_(autoRefreshFeatures) {
        drawOnInsert = false;
        autoRefreshFeatures = false;
    }
    ~QuietInsertion() {
        drawOnInsert = drawn_;
        autoRefreshFeatures = refresh_;
    }

private:
    bool drawn_, refresh_;
};

// Stores every lane into the current document, each as its own operation:
// straight into the table (DBaseInsert alone), or as a set of one.  The
// number of lanes refused.
int storeNetwork(const std::vector<DBLane>& lanes, bool resolved) {
    int refused = 0;
    for (const DBLane& lane : lanes) {
        DBLane copy(lane);
        currentDocument->currentSerial++;
        long flag = 1;
        const long index = resolved ? insertItemChecked(&copy.header, -1) : DBaseInsert(&copy.header, flag);
        if (index < 0) ++refused;
    }
    return refused;
}

int liveCrossingCount() {
    const KeyedRecordTable& table = currentDocument->crossings;
    int live = 0;
    for (std::int32_t k = 0; k < table.count; ++k) {
        const DBCrossing* c = keyedTableRecord<DBCrossing>(table, k);
        if (c && c->header.state > 0) ++live;
    }
    return live;
}

void insertNetwork(benchmark::State& state, bool resolved, bool crossing) {
    const std::vector<DBLane> lanes = network(static_cast<int>(state.range(0)), crossing);
    const QuietInsertion quiet;
    int refused = 0, crossings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DocumentRecord* doc = newBenchDocument();
        state.ResumeTiming();
        refused += storeNetwork(lanes, resolved);
        state.PauseTiming();
        crossings = liveCrossingCount();
        releaseBenchDocument(doc);
        state.ResumeTiming();
    }
    state.counters["refused"] = refused;
    state.counters["crossings"] = crossings;
}
void BM_InsertLanes(benchmark::State& state) { insertNetwork(state, true, false); }
BENCHMARK(BM_InsertLanes)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
// The storage alone, for comparison.
void BM_StoreLanes(benchmark::State& state) { insertNetwork(state, false, false); }
BENCHMARK(BM_StoreLanes)->Arg(1000)->Unit(benchmark::kMillisecond);
void BM_BuildNetwork(benchmark::State& state) { insertNetwork(state, true, true); }
BENCHMARK(BM_BuildNetwork)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The lane moved: a copy of the stored lane at `index`, shifted by dx, as a
// set of one that replaces it.
void moveLane(int index, double dx) {
    int count = 0;
    const auto* stored = reinterpret_cast<const DBLane*>(kindRecordHeader(Kind::Lane, index, count));
    DBLane moved;
    moved = *stored;
    for (std::int32_t s = 0; s < moved.segments.usedCount(); ++s)
        moved.segments.elementAt(s)->translate(dx, 0, 0);
    moved.calcBounds();
    ElementList set(5, 5);
    set.appendRecord(&moved.header, index);
    newOperationSerial();
    insertElements(set);
}

// The slot of the live lane inserted last (the moved lane comes back as a
// new lane).
int newestLane() {
    int count = 0;
    kindRecordHeader(Kind::Lane, 0, count);
    int found = -1;
    std::int32_t newest = 0;
    for (int i = 0; i < count; ++i) {
        const ItemHeader* h = kindRecordHeader(Kind::Lane, i, count);
        if (h && h->state > 0 && h->itemId > newest) {
            newest = h->itemId;
            found = i;
        }
    }
    return found;
}

void BM_RelinkAfterEdit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<DBLane> lanes = network(n, true);
    const QuietInsertion quiet;
    DocumentRecord* doc = newBenchDocument();
    const int refused = storeNetwork(lanes, true);
    bool kept = true;
    for (auto _ : state) {
        const int index = newestLane();
        if (index < 0) {
            state.SkipWithError("the lane to move is missing");
            break;
        }
        moveLane(index, 1.0);
        moveLane(newestLane(), -1.0);
        state.PauseTiming();
        kept = kept && liveCrossingCount() == n / 2;
        state.ResumeTiming();
    }
    state.counters["refused"] = refused;
    state.counters["crossings kept"] = kept ? 1 : 0;
    releaseBenchDocument(doc);
}
BENCHMARK(BM_RelinkAfterEdit)->Arg(1000)->Unit(benchmark::kMillisecond);

// The centre line of lane i as a GEOS line string (the bend in 16 pieces).
GEOSGeometry* centreLine(GEOSContextHandle_t g, int i, bool crossing = false) {
    const LaneShape s = shapeOf(i, crossing);
    std::vector<Point3D> pts{s.start};
    for (int k = 0; k <= 16; ++k) {
        const double a = (s.startAngle + 30.0 * k / 16) * M_PI / 180.0;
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

GEOSGeometry* laneStrip(GEOSContextHandle_t g, int i, bool crossing) {
    GEOSGeometry* line = centreLine(g, i, crossing);
    GEOSGeometry* strip = GEOSBufferWithStyle_r(g, line, kWidth / 2, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_ROUND,
                                                5.0);
    GEOSGeom_destroy_r(g, line);
    return strip;
}

// The union of the strips of the first n lanes (the caller destroys it).
GEOSGeometry* networkUnion(GEOSContextHandle_t g, int n, bool crossing) {
    std::vector<GEOSGeometry*> strips;
    for (int i = 0; i < n; ++i) strips.push_back(laneStrip(g, i, crossing));
    GEOSGeometry* all = GEOSGeom_createCollection_r(g, GEOS_MULTIPOLYGON, strips.data(),
                                                    static_cast<unsigned>(strips.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(g, all);
    GEOSGeom_destroy_r(g, all);
    return united;
}

void geosBufferUnion(benchmark::State& state, bool crossing) {
    const int n = static_cast<int>(state.range(0));
    GEOSContextHandle_t g = GEOS_init_r();
    for (auto _ : state) {
        GEOSGeometry* united = networkUnion(g, n, crossing);
        benchmark::DoNotOptimize(united);
        GEOSGeom_destroy_r(g, united);
    }
    GEOS_finish_r(g);
}
void BM_GeosBufferUnionApart(benchmark::State& state) { geosBufferUnion(state, false); }
BENCHMARK(BM_GeosBufferUnionApart)->Arg(1000)->Unit(benchmark::kMillisecond);
void BM_GeosBufferUnion(benchmark::State& state) { geosBufferUnion(state, true); }
BENCHMARK(BM_GeosBufferUnion)->Arg(1000)->Unit(benchmark::kMillisecond);

// The peer of one edit: the moved lane's strip united with the network's.
void BM_GeosUnionOne(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GEOSContextHandle_t g = GEOS_init_r();
    GEOSGeometry* united = networkUnion(g, n, true);
    for (auto _ : state) {
        GEOSGeometry* strip = laneStrip(g, n - 1, true);
        GEOSGeometry* both = GEOSUnion_r(g, united, strip);
        benchmark::DoNotOptimize(both);
        GEOSGeom_destroy_r(g, both);
        GEOSGeom_destroy_r(g, strip);
    }
    GEOSGeom_destroy_r(g, united);
    GEOS_finish_r(g);
}
BENCHMARK(BM_GeosUnionOne)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
