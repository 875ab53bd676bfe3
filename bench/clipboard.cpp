// Copy and Paste of many selected lines through the program's own clipboard
// block: the copy from one document and the paste into a second document's
// paste block, against the floor of the same records put through the record
// codecs into one vector.
#include <benchmark/benchmark.h>

#include <vector>

#include "database/blocks.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "records/item_codecs.h"
#include "database/item_insertion.h"
#include "database/table_walk.h"
#include "database/tile_index.h"
#include "editing/clipboard_paste.h"
#include "app/clipboard_blocks.h"

namespace {

// A document of n selected lines. No window draws them; the copy records them
// in its clipboard picture.
DocumentRecord* documentOfLines(int n) {
    auto* d = new DocumentRecord;
    currentDocument = d;
    drawOnInsert = false;
    autoRefreshFeatures = false;
    initDocumentDatabase();
    buildTileGrid(0, 0, 1000, 1000, documentTiles());
    for (int i = 0; i < n; ++i) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.header.state = StateSelected;
        l.start = {static_cast<double>(i % 1000), static_cast<double>(i / 1000), 0.0};
        l.end = {l.start.x + 1.0, l.start.y + 1.0, 0.0};
        insertItem(&l.header);
    }
    forEachRecord(ItemTable::Lines, [](ItemHeader& h, int) { h.state = StateSelected; });
    d->viewKind = kPlanView;
    return d;
}

void BM_CopyPaste(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    DocumentRecord* source = documentOfLines(n);
    auto* target = new DocumentRecord;
    currentDocument = target;
    initDocumentDatabase();
    target->viewKind = kPlanView;
    for (auto _ : state) {
        currentDocument = source;
        copyViewToClipboard();
        currentDocument = target;
        pasteFromClipboard();
        benchmark::DoNotOptimize(blockMemberCount(&target->pasteBlock));
    }
    state.counters["lines"] = n;
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_CodecFloor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    documentOfLines(n);
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        forEachRecord(ItemTable::Lines, [&](ItemHeader& h, int) {
            const std::size_t at = bytes.size();
            bytes.resize(at + LineItemFileSize);
            RecordWriter w(bytes.data() + at, LineItemFileSize, ByteOrder::Little);
            encodeRecord(recordAs<LineItem>(h), w);
        });
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["lines"] = n;
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_CopyPaste)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
