// Selection and undo over a large drawing: 1,000,000 points and 100,000
// lines, with Select All (and the deselection that follows it), a window
// selection over a quarter of the site (dragged twice, so the selection is
// the same after every run) and Undo of the last operation (undone and
// redone, so every run starts from the same tables).
#include <benchmark/benchmark.h>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "database/tile_index.h"
#include "database/window_selection.h"

namespace {

constexpr int PointCount = 1000000;
constexpr int LineCount = 100000;

// The drawing is built once and kept for every benchmark of the program.
DocumentRecord* largeDrawing() {
    static DocumentRecord* doc = [] {
        auto* d = new DocumentRecord;
        currentDocument = d;
        drawOnInsert = false;
        autoRefreshFeatures = false;
        initDocumentDatabase();
        buildTileGrid(0, 0, 1000, 1000, documentTiles());
        newOperationSerial();
        for (int i = 0; i < PointCount; ++i) {
            PointItem p;
            p.header.kind = Kind::Point;
            p.props.flags = 0x10000;  // generated points
            p.position = {static_cast<double>(i % 1000), static_cast<double>(i / 1000), 0.0};
            insertItem(&p.header);
        }
        for (int i = 0; i < LineCount; ++i) {
            LineItem l;
            l.header.kind = Kind::Line;
            l.start = {static_cast<double>(i % 1000), static_cast<double>(i / 100), 0.0};
            l.end = {l.start.x + 1.0, l.start.y + 1.0, 0.0};
            insertItem(&l.header);
        }
        // The last operation adds one line: Undo has one record to flip and
        // every table to walk.
        newOperationSerial();
        LineItem last;
        last.header.kind = Kind::Line;
        last.end = {1.0, 1.0, 0.0};
        insertItem(&last.header);
        return d;
    }();
    currentDocument = doc;
    return doc;
}

void BM_SelectAllAndDeselect(benchmark::State& state) {
    largeDrawing();
    for (auto _ : state) {
        selectAllItems();
        deselectAll();
    }
    state.counters["items"] = PointCount + LineCount;
}

void BM_WindowSelectionTwice(benchmark::State& state) {
    largeDrawing();
    for (auto _ : state) {
        toggleSelectionInRect(0, 0, 500, 500);
        toggleSelectionInRect(500, 500, 0, 0);
    }
    state.counters["items"] = PointCount + LineCount;
}

void BM_UndoAndRedo(benchmark::State& state) {
    largeDrawing();
    for (auto _ : state) {
        undoRedoLastOperation();
        undoRedoLastOperation();
    }
    state.counters["items"] = PointCount + LineCount;
}

}  // namespace

BENCHMARK(BM_SelectAllAndDeselect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowSelectionTwice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoAndRedo)->Unit(benchmark::kMillisecond);
