// The rebuild of the plateau table against GEOS's unary union of the same
// pads. Pads are 50-gons of radius 8 to 12 on a jittered grid of spacing 21
// (neighbours overlap, touch or stay apart), at levels 0 to 10; every tenth
// is a house plot. The items are put into the tables directly (no drawing).
//   BM_PlateauRebuild/<pads>   our table: pieces, rings, sources, links, parents
//   BM_GeosUnaryUnion/<pads>   GEOS: the union of the pads only

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <random>
#include <vector>

#include "database/document_record.h"
#include "database/plateau_records.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/plateau_table.h"

namespace {

// Both rows start from pads(), whose fixed seed gives the same pads for the same count. For the
// table's row, PadDocument turns them into plateau and house plot records of a document it makes
// current, before the timed loop that rebuilds the table. The GEOS row uses just the outlines, not
// the levels or kinds, and its time includes making and destroying the polygons as well as the
// union.
struct Pad {
    std::vector<Point2D> points;
    double level;
    bool housePlot;
};

// Pads fill the grid row by row, the column count rounded up to keep it about square: 1000 pads
// take 32 columns, and pad 33 lies in column 1 of row 1, within 3 of (21, 21) on each axis. With
// the wobble a vertex can lie up to 13.2 from its centre.
std::vector<Pad> pads(int n) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> radius(8, 12), jitter(-3, 3), wobble(0.9, 1.1);
    std::uniform_int_distribution<int> level(0, 10);
    const int columns = static_cast<int>(std::ceil(std::sqrt(n)));
    std::vector<Pad> out;
    for (int i = 0; i < n; ++i) {
        Pad p;
        const double cx = 21.0 * (i % columns) + jitter(rng), cy = 21.0 * (i / columns) + jitter(rng);
        const double r = radius(rng);
        // The first point is not repeated at the end; both users close the ring by taking the
        // index modulo the point count.
        for (int k = 0; k < 50; ++k) {
            const double a = 2 * M_PI * k / 50, rr = r * wobble(rng);
            p.points.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
        }
        p.level = level(rng);
        p.housePlot = i % 10 == 0;
        out.push_back(p);
    }
    return out;
}

template <class T>
void appendRecord(RecordTable& table, const T& record) {
    if (!table.storage) table.storage = newHandle(0);
    setHandleSize(table.storage, static_cast<int32_t>((table.count + 1) * sizeof(T)));
    // The data is fetched after the resize, so the index addresses the enlarged block; the old
    // count is the new last slot.
    handleData<T>(table.storage)[table.count++] = record;
}

// A document holding the pads as plateaus and house plots.
class PadDocument {
public:
    explicit PadDocument(const std::vector<Pad>& pads) {
        currentDocument = &doc_;
        // One counter serves both kinds, so ids are unique across the two tables: pad 0 is house
        // plot 1, pad 1 is plateau 2.
        int id = 1;
        for (const Pad& p : pads) {
            const int n = static_cast<int>(p.points.size());
            if (p.housePlot) {
                HousePlotItem h;
                h.header.kind = Kind::HousePlot;
                h.header.itemId = id++;
                initHousePlotRecord(&h);
                for (int i = 0; i <= n; ++i)
                    setHousePlotNode(&h, {p.points[i % n].x, p.points[i % n].y, p.level}, i);
                h.baseLevel = p.level;
                appendRecord(doc_.housePlots, h);
            } else {
                PlateauItem q;
                q.header.kind = Kind::Plateau;
                q.header.itemId = id++;
                initPlateauRecord(&q);
                // Node n repeats node 0: 50 points give 51 nodes, the last from index 50 % 50 = 0.
                for (int i = 0; i <= n; ++i)
                    setPlateauNode(&q, {p.points[i % n].x, p.points[i % n].y, p.level}, i);
                q.level = p.level;
                appendRecord(doc_.plateaus, q);
            }
        }
    }
    // The records are freed while the storage that holds them still exists. currentDocument is
    // cleared because doc_ ends with this object.
    ~PadDocument() {
        releasePlateauTable();
        for (int i = 0; i < doc_.plateaus.count; ++i)
            freePlateauRecord(tableRecord<PlateauItem>(doc_.plateaus, i));
        for (int i = 0; i < doc_.housePlots.count; ++i)
            freeHousePlotRecord(tableRecord<HousePlotItem>(doc_.housePlots, i));
        disposeHandle(doc_.plateaus.storage);
        disposeHandle(doc_.housePlots.storage);
        currentDocument = nullptr;
    }

private:
    DocumentRecord doc_;
};

void BM_PlateauRebuild(benchmark::State& state) {
    PadDocument doc(pads(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        rebuildPlateauTable();
        benchmark::DoNotOptimize(plateauRecordCount());
    }
    state.counters["records"] = plateauRecordCount();
}

void quiet(const char*, void*) {}

void BM_GeosUnaryUnion(benchmark::State& state) {
    const std::vector<Pad> input = pads(static_cast<int>(state.range(0)));
    GEOSContextHandle_t c = GEOS_init_r();
    GEOSContext_setNoticeMessageHandler_r(c, quiet, nullptr);
    GEOSContext_setErrorMessageHandler_r(c, quiet, nullptr);
    for (auto _ : state) {
        std::vector<GEOSGeometry*> parts;
        for (const Pad& p : input) {
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(c, static_cast<unsigned>(p.points.size() + 1), 2);
            for (size_t i = 0; i <= p.points.size(); ++i) {
                const Point2D& q = p.points[i % p.points.size()];
                GEOSCoordSeq_setXY_r(c, seq, static_cast<unsigned>(i), q.x, q.y);
            }
            // Ownership passes upward: the ring takes the sequence and the polygon takes the ring,
            // so neither is destroyed here.
            parts.push_back(GEOSGeom_createPolygon_r(c, GEOSGeom_createLinearRing_r(c, seq), nullptr, 0));
        }
        GEOSGeometry* all = GEOSGeom_createCollection_r(c, GEOS_MULTIPOLYGON, parts.data(),
                                                        static_cast<unsigned>(parts.size()));
        GEOSGeometry* u = GEOSUnaryUnion_r(c, all);
        benchmark::DoNotOptimize(u);
        // The union is a geometry of its own; destroying the collection also frees the pads it
        // took over.
        GEOSGeom_destroy_r(c, u);
        GEOSGeom_destroy_r(c, all);
    }
    GEOS_finish_r(c);
}

}  // namespace

BENCHMARK(BM_PlateauRebuild)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosUnaryUnion)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
