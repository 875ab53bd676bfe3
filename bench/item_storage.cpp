// Bulk insertion into a document's item tables: 1,000,000 points and 100,000
// lines, with the time per run, the peak resident memory of the process and
// the number of records stored (an insertion the tables refuse is not
// counted).  The warm case inserts into a fresh document after an untimed
// first run, next to a reserved std::vector taking the same records; the
// refusal case inserts 5,000,000 points into a table that holds 1,000,000.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/tile_index.h"
#include "desktop/message_box.h"

namespace {

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes
}

PointItem benchPoint(int i) {
    PointItem p;
    p.header.kind = Kind::Point;
    p.position = {static_cast<double>(i % 1000), static_cast<double>(i / 1000), 0.0};
    return p;
}

LineItem benchLine(int i) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.start = {static_cast<double>(i % 1000), static_cast<double>(i / 100), 0.0};
    l.end = {l.start.x + 1.0, l.start.y + 1.0, 0.0};
    return l;
}

// A new current document over the benchmark's tiles, nothing drawn.
DocumentRecord* openBenchDocument() {
    auto* doc = new DocumentRecord;
    currentDocument = doc;
    initDocumentDatabase();
    doc->currentSerial = 1;
    buildTileGrid(0, 0, 1000, 1000, documentTiles());
    return doc;
}

void closeBenchDocument(DocumentRecord* doc) {
    releaseDocumentDatabase();
    currentDocument = nullptr;
    delete doc;
}

// Inserts the points and lines into the current document; the number stored.
long insertPointsAndLines(int points, int lines) {
    long stored = 0, flag = 0;
    for (int i = 0; i < points; ++i) {
        PointItem p = benchPoint(i);
        if (DBaseInsert(&p.header, flag) >= 0) ++stored;
    }
    for (int i = 0; i < lines; ++i) {
        LineItem l = benchLine(i);
        if (DBaseInsert(&l.header, flag) >= 0) ++stored;
    }
    return stored;
}

// Times the insertion into a fresh document per iteration, nothing drawn;
// the number stored by the last one.
long timeInsertion(benchmark::State& state, int points, int lines) {
    const bool savedDraw = drawOnInsert;
    drawOnInsert = false;
    long stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DocumentRecord* doc = openBenchDocument();
        state.ResumeTiming();
        stored = insertPointsAndLines(points, lines);
        state.PauseTiming();
        closeBenchDocument(doc);
        state.ResumeTiming();
    }
    drawOnInsert = savedDraw;
    return stored;
}

void BM_BulkInsertPointsAndLines(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const int lines = static_cast<int>(state.range(1));
    const long stored = timeInsertion(state, points, lines);
    state.counters["peak_MB"] = peakResidentMegabytes();
    state.counters["items"] = points + lines;
    state.counters["stored"] = static_cast<double>(stored);
}

// The same insertion after one untimed run, so that the code, the tile grid
// and the allocator are warm; compare with BM_ReservedVectorPushBack.
void BM_WarmInsertPointsAndLines(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const int lines = static_cast<int>(state.range(1));
    const bool savedDraw = drawOnInsert;
    drawOnInsert = false;
    DocumentRecord* first = openBenchDocument();
    insertPointsAndLines(points, lines);
    closeBenchDocument(first);
    drawOnInsert = savedDraw;
    const long stored = timeInsertion(state, points, lines);
    state.counters["stored"] = static_cast<double>(stored);
}

// The floor for the warm case: the same records pushed into std::vectors
// reserved for all of them.
void BM_ReservedVectorPushBack(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const int lines = static_cast<int>(state.range(1));
    for (auto _ : state) {
        std::vector<PointItem> pointTable;
        std::vector<LineItem> lineTable;
        pointTable.reserve(static_cast<std::size_t>(points));
        lineTable.reserve(static_cast<std::size_t>(lines));
        for (int i = 0; i < points; ++i) pointTable.push_back(benchPoint(i));
        for (int i = 0; i < lines; ++i) lineTable.push_back(benchLine(i));
        benchmark::DoNotOptimize(pointTable.data());
        benchmark::DoNotOptimize(lineTable.data());
        benchmark::ClobberMemory();
        state.PauseTiming();
        pointTable = {};
        lineTable = {};
        state.ResumeTiming();
    }
}

// Points past the point table's limit: every insertion beyond 1,000,000 is
// refused.  Registered first, so that peak_MB is this case's own peak.
void BM_InsertPointsPastTheLimit(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const bool savedDraw = drawOnInsert;
    drawOnInsert = false;
    long stored = 0;
    for (auto _ : state) {
        desktop::clearMessageBoxLog();
        DocumentRecord* doc = openBenchDocument();
        stored = insertPointsAndLines(points, 0);
        closeBenchDocument(doc);
    }
    drawOnInsert = savedDraw;
    state.counters["peak_MB"] = peakResidentMegabytes();
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["refused"] = static_cast<double>(points - stored);
    state.counters["boxes"] = static_cast<double>(desktop::messageBoxLog().size());
}

}  // namespace

BENCHMARK(BM_InsertPointsPastTheLimit)->Arg(5000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BulkInsertPointsAndLines)
    ->Args({100000, 10000})
    ->Args({1000000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_WarmInsertPointsAndLines)->Args({1000000, 100000})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReservedVectorPushBack)->Args({1000000, 100000})->Unit(benchmark::kMillisecond)->Iterations(5);
