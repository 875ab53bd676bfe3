// The lane-segment queries the crossing code and the lane tool run in bulk:
// the classification of 1000 points against a straight and a bend segment,
// the strip overlap test of 1000 random pairs of segments, and the nearest
// point on a segment whose left side carries link points.  GEOS, as the
// peer, locates the same points in the straight segment's outline polygon
// (prepared).  Counters give the time per point, per pair and per query
// (seconds).
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <random>
#include <vector>

#include "roads/lane_queries.h"
#include "roads/lane_records.h"

namespace {

// The loop bounds and the counters both use these two constants, so a changed count still gives a
// correct time per point, pair or query.
constexpr int PointCount = 1000;
constexpr int PairCount = 1000;

// Draws x before y from the caller's generator, so equal seeds and extents give the same points in
// the same order.
void randomPoints(std::mt19937& rng, double extent, ClassifiedPointList& list) {
    std::uniform_real_distribution<double> coord(-extent, extent);
    list.setSize(PointCount, 0);
    for (int i = 0; i < PointCount; ++i) {
        ClassifiedPoint p;
        p.x = coord(rng);
        p.y = coord(rng);
        list.append(p);
    }
}

// Shared timed body of the straight and bend cases. The list is filled once, outside the timing,
// and each iteration classifies that same list in place.
void classify(benchmark::State& state, const DBLaneSegment& segment) {
    // BM_ClassifyStraightGeos uses this seed and the same extent of 30; change them together, or
    // the two libraries no longer answer for the same points.
    std::mt19937 rng(20261214);
    ClassifiedPointList points;
    randomPoints(rng, 30.0, points);
    for (auto _ : state) {
        segment.classifyPoints(points, false);
        benchmark::DoNotOptimize(points.elementAt(0)->flags);
    }
    // The library multiplies the value by the iteration count, divides by the elapsed time and
    // inverts the result: an iteration of 50 microseconds over 1000 points reads as 50 ns.
    state.counters["per_point"] = benchmark::Counter(static_cast<double>(PointCount),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_ClassifyStraight(benchmark::State& state) {
    DBLaneSegment s;
    s.buildStraight({-20, -5, 0}, {20, 5, 0}, 6.0, true);
    classify(state, s);
}
BENCHMARK(BM_ClassifyStraight);

// The same points against the same outline as a prepared GEOS polygon.
void BM_ClassifyStraightGeos(benchmark::State& state) {
    DBLaneSegment s;
    s.buildStraight({-20, -5, 0}, {20, 5, 0}, 6.0, true);
    // Runs across the start, along the right side, across the end and back along the left. The
    // seventh node repeats the first because GEOS accepts only closed linear rings.
    const Point3D ring[7] = {s.leftSide.start, s.centreLine.start, s.rightSide.start, s.rightSide.end,
                             s.centreLine.end, s.leftSide.end,     s.leftSide.start};
    GEOSContextHandle_t c = GEOS_init_r();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(c, 7, 2);
    for (unsigned i = 0; i < 7; ++i) {
        GEOSCoordSeq_setX_r(c, seq, i, ring[i].x);
        GEOSCoordSeq_setY_r(c, seq, i, ring[i].y);
    }
    // The ring takes over the coordinate sequence and the polygon takes over the ring, so only the
    // polygon is destroyed below.
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(c, GEOSGeom_createLinearRing_r(c, seq), nullptr, 0);
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(c, polygon);
    std::mt19937 rng(20261214);
    ClassifiedPointList points;
    randomPoints(rng, 30.0, points);
    // The GEOS points are made before the loop, so the timing covers the containment test and not
    // their allocation.
    std::vector<GEOSGeometry*> geoms;
    for (int i = 0; i < PointCount; ++i)
        geoms.push_back(GEOSGeom_createPointFromXY_r(c, points.elementAt(i)->x, points.elementAt(i)->y));
    for (auto _ : state) {
        int inside = 0;
        // GEOS returns 2 on an exception, so comparing with 1 keeps a failed call out of the
        // count. Points exactly on the outline are not contained.
        for (const GEOSGeometry* g : geoms) inside += GEOSPreparedContains_r(c, prepared, g) == 1;
        benchmark::DoNotOptimize(inside);
    }
    for (GEOSGeometry* g : geoms) GEOSGeom_destroy_r(c, g);
    state.counters["per_point"] = benchmark::Counter(static_cast<double>(PointCount),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    // The prepared geometry refers to the polygon and must go first; the context, which every call
    // needs, is finished last.
    GEOSPreparedGeom_destroy_r(c, prepared);
    GEOSGeom_destroy_r(c, polygon);
    GEOS_finish_r(c);
}
BENCHMARK(BM_ClassifyStraightGeos);

void BM_ClassifyBend(benchmark::State& state) {
    DBLaneSegment s;
    // The strip spans radii 17 to 23 from 10 to 160 degrees, so it lies wholly inside the 60 x 60
    // square of points.
    s.buildArc({0, 0, 0}, 20, 10, 160, 6.0, 0, 0, true);
    classify(state, s);
}
BENCHMARK(BM_ClassifyBend);

void BM_SegmentsIntersect(benchmark::State& state) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(0.0, 100.0);
    std::uniform_real_distribution<double> width(1.0, 12.0);
    // Segments 2i and 2i + 1 form pair i, so each segment is tested in exactly one pair.
    std::vector<DBLaneSegment> segments(2 * PairCount);
    for (DBLaneSegment& s : segments) {
        s.buildStraight({coord(rng), coord(rng), 0}, {coord(rng), coord(rng), 0}, width(rng), true);
        // Bounds are computed here, ahead of the loop, so their cost stays out of the time per
        // pair.
        s.calcBounds();
    }
    for (auto _ : state) {
        int overlaps = 0;
        for (int i = 0; i < PairCount; ++i) overlaps += segmentsIntersect(segments[2 * i], segments[2 * i + 1]);
        benchmark::DoNotOptimize(overlaps);
    }
    state.counters["per_pair"] = benchmark::Counter(static_cast<double>(PairCount),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_SegmentsIntersect);

void BM_NearestPointWithLinkPoints(benchmark::State& state) {
    DBLaneSegment s;
    s.buildStraight({0, 0, 0}, {100, 0, 0}, 6.0, true);
    s.leftLinks.reset(40, 0);
    // Link points come in twos along the left side at y = 3, half the width, in ascending order: x
    // = 1 and 3, then 6 and 8, up to 96 and 98. The third value is x over the length of 100, so 96
    // gives 0.96.
    for (int k = 0; k < 20; ++k) {
        s.leftLinks.append(LinkPoint{5.0 * k + 1, 3, (5.0 * k + 1) / 100, 1});
        s.leftLinks.append(LinkPoint{5.0 * k + 3, 3, (5.0 * k + 3) / 100, 0});
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coord(-10.0, 110.0);
    std::vector<Point2D> cursors(PointCount);
    // x runs from -10 to 110, past both ends of the segment, and y from -1 to 11, so most cursors
    // lie on the side with the link points.
    for (Point2D& p : cursors) p = {coord(rng), coord(rng) / 10};
    for (auto _ : state) {
        double sum = 0;
        for (const Point2D& c : cursors) {
            // Each query gets its own copy of the cursor and a fresh hit, so nothing written to
            // them reaches the next query or iteration.
            Point2D p = c;
            ItemHit hit;
            sum += s.nearestPoint(p, hit, 0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_query"] = benchmark::Counter(static_cast<double>(PointCount),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_NearestPointWithLinkPoints);

}  // namespace
