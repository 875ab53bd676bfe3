// Bulk insertion into a document's item tables: 1,000,000 points and 100,000
// lines, with the time per run, the peak resident memory of the process and
// the number of records stored (an insertion the tables refuse is not
// counted).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/tile_index.h"

namespace {

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes
}

void BM_BulkInsertPointsAndLines(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const int lines = static_cast<int>(state.range(1));
    const bool savedDraw = drawOnInsert;
    drawOnInsert = false;
    buildTileGrid(0, 0, 1000, 1000, documentTiles());
    long stored = 0;
    for (auto _ : state) {
        stored = 0;
        DocumentRecord* doc = new DocumentRecord;
        currentDocument = doc;
        initDocumentDatabase();
        doc->currentSerial = 1;
        long flag = 0;
        for (int i = 0; i < points; ++i) {
            PointItem p;
            p.header.kind = Kind::Point;
            p.position = {static_cast<double>(i % 1000), static_cast<double>(i / 1000), 0.0};
            if (DBaseInsert(&p.header, flag) >= 0) ++stored;
        }
        for (int i = 0; i < lines; ++i) {
            LineItem l;
            l.header.kind = Kind::Line;
            l.start = {static_cast<double>(i % 1000), static_cast<double>(i / 100), 0.0};
            l.end = {l.start.x + 1.0, l.start.y + 1.0, 0.0};
            if (DBaseInsert(&l.header, flag) >= 0) ++stored;
        }
        state.PauseTiming();
        releaseDocumentDatabase();
        currentDocument = nullptr;
        delete doc;
        state.ResumeTiming();
    }
    drawOnInsert = savedDraw;
    state.counters["peak_MB"] = peakResidentMegabytes();
    state.counters["items"] = points + lines;
    state.counters["stored"] = static_cast<double>(stored);
}

}  // namespace

BENCHMARK(BM_BulkInsertPointsAndLines)
    ->Args({100000, 10000})
    ->Args({1000000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
