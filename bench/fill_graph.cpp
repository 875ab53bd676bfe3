// The boundary graph of the fill by click against GEOS noding the same
// segments.  The drawing: 300 circles of 36 chords each and 1,200 lines
// scattered over a site, 12,000 segments in all, whose graph stays inside the
// 16-bit node and edge indices.  BM_FillGraph builds the graph (grid search;
// /plain the scan over every edge, for comparison), BM_GeosNode nodes the
// segments as one multi-line string.

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "records/vertex_lists.h"
#include "geometry/boundary_graph.h"

namespace {

using Segment = std::pair<Point2D, Point2D>;

constexpr int kCircles = 300;
constexpr int kLines = 1200;

// The segments of the drawing, about `count` of them (circles and lines in
// the proportion above).
std::vector<Segment> drawing(int count) {
    const int circles = count * kCircles / (kCircles * 36 + kLines);
    const int lines = count - 36 * circles;
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> coord(0.0, 1500.0), radius(4.0, 20.0), length(5.0, 40.0),
        angle(0.0, 2 * std::numbers::pi);
    std::vector<Segment> out;
    for (int c = 0; c < circles; ++c) {
        const Point2D centre{coord(rng), coord(rng)};
        const double r = radius(rng);
        auto at = [&](int k) {
            const double a = (k % 36) * 10.0 * std::numbers::pi / 180.0;
            return Point2D{centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
        };
        for (int k = 0; k < 36; ++k) out.push_back({at(k), at(k + 1)});
    }
    for (int l = 0; l < lines; ++l) {
        const Point2D a{coord(rng), coord(rng)};
        const double len = length(rng), t = angle(rng);
        out.push_back({a, Point2D{a.x + len * std::cos(t), a.y + len * std::sin(t)}});
    }
    return out;
}

void buildGraph(benchmark::State& state, EdgeSearch search) {
    const std::vector<Segment> segments = drawing(static_cast<int>(state.range(0)));
    int nodes = 0, edges = 0;
    for (auto _ : state) {
        VertexListItem nodeList{}, edgeList{};
        initVertexList(&nodeList);
        nodeList.header.kind = Kind::MarkedPoints;
        initVertexList(&edgeList);
        edgeList.header.kind = Kind::IndexTriples;
        {
            BoundaryGraphBuilder graph(nodeList, edgeList, search);
            for (const auto& [a, b] : segments)
                if (!graph.add(a, b)) state.SkipWithError("the graph ran out of indices");
        }
        nodes = nodeList.vertexCount;
        edges = edgeList.vertexCount;
        freeVertexList(&nodeList);
        freeVertexList(&edgeList);
    }
    state.counters["nodes"] = nodes;
    state.counters["edges"] = edges;
}

void BM_FillGraph(benchmark::State& state) { buildGraph(state, EdgeSearch::grid); }
void BM_FillGraphPlain(benchmark::State& state) { buildGraph(state, EdgeSearch::plainScan); }

void BM_GeosNode(benchmark::State& state) {
    const std::vector<Segment> segments = drawing(static_cast<int>(state.range(0)));
    GEOSContextHandle_t ctx = GEOS_init_r();
    int pieces = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry*> lines;
        lines.reserve(segments.size());
        for (const auto& [a, b] : segments) {
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, 2, 2);
            GEOSCoordSeq_setXY_r(ctx, seq, 0, a.x, a.y);
            GEOSCoordSeq_setXY_r(ctx, seq, 1, b.x, b.y);
            lines.push_back(GEOSGeom_createLineString_r(ctx, seq));
        }
        GEOSGeometry* all = GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, lines.data(),
                                                        static_cast<unsigned>(lines.size()));
        GEOSGeometry* noded = GEOSNode_r(ctx, all);
        pieces = GEOSGetNumGeometries_r(ctx, noded);
        GEOSGeom_destroy_r(ctx, noded);
        GEOSGeom_destroy_r(ctx, all);
    }
    state.counters["pieces"] = pieces;
    GEOS_finish_r(ctx);
}

}  // namespace

BENCHMARK(BM_FillGraph)->Arg(12000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosNode)->Arg(12000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillGraphPlain)->Arg(12000)->Unit(benchmark::kMillisecond)->Iterations(1);
