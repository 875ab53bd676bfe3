// Saving a document of 999,999 points (a full table) and 100,000 lines as a record-stream
// file (both passes, the temporary file, the flush to disk and the rename),
// normal and quiet, with the bytes per second written.  The floor to compare
// with is a plain write of the same number of bytes (dd with conv=fsync).
// Opening the saved file into a new document is measured beside a plain
// read of the same file, the floor of the open.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_documents.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/tile_index.h"
#include "docfile/document_save.h"
#include "docfile/stream_reader.h"
#include "platform/program_resources.h"

namespace {

// A document with the given numbers of points and lines, inserted through
// the database.
DocumentRecord* buildDocument(int points, int lines) {
    DocumentRecord* doc = newBenchDocument();
    long flag = 0;
    for (int i = 0; i < points; ++i) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.position = {static_cast<double>(i % 1000), static_cast<double>(i / 1000), 0.5 * (i % 7)};
        DBaseInsert(&p.header, flag);
    }
    for (int i = 0; i < lines; ++i) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {static_cast<double>(i % 1000), static_cast<double>(i / 1000), 0.0};
        l.end = {static_cast<double>(i % 1000) + 1.0, static_cast<double>(i / 1000) + 1.0, 0.0};
        DBaseInsert(&l.header, flag);
    }
    return doc;
}

void BM_SaveDocument(benchmark::State& state) {
    ensureProgramResources();
    const bool savedDraw = drawOnInsert;
    drawOnInsert = false;
    buildTileGrid(0, 0, 1000, 1000, documentTiles());
    DocumentRecord* doc = buildDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool quiet = state.range(2) != 0;
    const std::string path = benchFilePath("save.rxq");
    long size = 0;
    for (auto _ : state) {
        currentDocument = doc;
        if (saveDocumentFile(path.c_str(), quiet) != DocumentSaveResult::Saved) {
            state.SkipWithError("save failed");
            break;
        }
        size = benchFileSize(path);
    }
    state.counters["file_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
    std::remove(path.c_str());
    releaseBenchDocument(doc);
    drawOnInsert = savedDraw;
}

// The saved document of the given size, read back into a new document each
// time.  Mode 0 opens it; mode 1 only reads the file in 32 KB pieces.
void BM_OpenDocument(benchmark::State& state) {
    ensureProgramResources();
    const bool savedDraw = drawOnInsert;
    drawOnInsert = false;
    buildTileGrid(0, 0, 1000, 1000, documentTiles());
    DocumentRecord* doc = buildDocument(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::string path = benchFilePath("save.rxq");
    if (saveDocumentFile(path.c_str(), false) != DocumentSaveResult::Saved) state.SkipWithError("save failed");
    releaseBenchDocument(doc);
    const bool rawOnly = state.range(2) != 0;
    long size = 0;
    for (auto _ : state) {
        if (rawOnly) {
            static char piece[32768];
            FILE* f = std::fopen(path.c_str(), "rb");
            if (!f) break;
            size = 0;
            for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;) size += static_cast<long>(n);
            std::fclose(f);
            benchmark::DoNotOptimize(piece);
            continue;
        }
        state.PauseTiming();
        DocumentRecord* fresh = buildDocument(0, 0);
        state.ResumeTiming();
        const bool opened = openDocumentFile(path.c_str());
        state.PauseTiming();
        releaseBenchDocument(fresh);
        // A skipped run may not pause or resume its timer again: it leaves the loop.
        if (!opened) {
            state.SkipWithError("open failed");
            break;
        }
        state.ResumeTiming();
    }
    size = benchFileSize(path);
    state.counters["file_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
    std::remove(path.c_str());
    drawOnInsert = savedDraw;
}

BENCHMARK(BM_OpenDocument)
    ->Args({kMaxTableRecords, 100000, 0})
    ->Args({kMaxTableRecords, 100000, 1})
    ->ArgNames({"points", "lines", "raw_read"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK(BM_SaveDocument)
    ->Args({kMaxTableRecords, 100000, 0})
    ->Args({kMaxTableRecords, 100000, 1})
    ->ArgNames({"points", "lines", "quiet"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
