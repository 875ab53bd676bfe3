// Editing a large selection in a headless 1920 x 1080 plan view: the
// property bar's colour over every selected line and the move of the
// selection, each against redrawing the whole drawing of the same document,
// at 10,000 and 100,000 selected lines. Every run replaces every line (the
// colour alternates; the move goes on in its own operation), so the table
// keeps the retired records: the runs are few.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

#include "bench_documents.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "database/tile_index.h"
#include "editing/item_passes.h"
#include "editing/selection_apply.h"
#include "editing/selection_move.h"
#include "drafting_items.h"
#include "headless_window.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"

using namespace desktop;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRuns = 3;

void planWindow() {
    static HWND w = headlessPlanTarget("BulkEditBench", kWidth, kHeight);
    (void)w;
}

// Short lines over a square site that the view shows whole, all selected.
DocumentRecord* selectedLines(int lines) {
    static std::map<int, DocumentRecord*> documents;
    DocumentRecord*& doc = documents[lines];
    if (doc) {
        currentDocument = doc;
        return doc;
    }
    doc = newBenchDocument();
    drawOnInsert = false;
    autoRefreshFeatures = false;
    const double side = std::sqrt(static_cast<double>(lines)) * 10.0;
    newOperationSerial();
    insertRandomShortLines(lines, side, 1215);
    doc->viewKind = 2;
    ViewWindow& v = documentViews(doc)->forMode(2);
    v.clientRect[2] = kWidth - 18;
    v.clientRect[3] = kHeight - 18;
    v.scaleX = v.scaleY = 1.0;
    v.zoomX = v.zoomY = (kHeight - 18) / side;
    v.shiftX = v.shiftY = 0.0;
    rebuildTiles(0, 0, side, side);
    selectAllItems();
    drawOnInsert = true;
    autoRefreshFeatures = true;
    return doc;
}

void BM_RedrawAll(benchmark::State& state) {
    planWindow();
    selectedLines(static_cast<int>(state.range(0)));
    for (auto _ : state) drawOrCopyItems(1, false);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ApplyColour(benchmark::State& state) {
    planWindow();
    selectedLines(static_cast<int>(state.range(0)));
    int colour = 2;
    for (auto _ : state) {
        CommonSettings bar;
        bar.colourEqual = true;
        bar.colour = colour;
        colour = colour == 2 ? 3 : 2;
        applyCommonSettingsToSelection(bar);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MoveSelection(benchmark::State& state) {
    planWindow();
    selectedLines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        newOperationSerial();
        moveSelectionBy({1.0, 0.0, 0.0});
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_RedrawAll)->Arg(10000)->Arg(100000)->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyColour)->Arg(10000)->Arg(100000)->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveSelection)->Arg(10000)->Arg(100000)->Iterations(kRuns)->Unit(benchmark::kMillisecond);
