// Opening a point list of 100,000 lines "id;x;y;z", and of the most points
// the point table holds (999,999 records: the bench's document has no origin
// marker), into a fresh document: the file read line by
// line into the point list, then every point inserted as a 3D point item.
// The point list and the point table grow geometrically, so ten times the
// points take about ten times as long.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "io/open_by_type.h"
#include "io/point_import.h"
#include "io/transfer_units.h"
#include "platform/program_resources.h"

namespace {

std::string benchFile(int lines) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/lumbrix-bench-import-" + std::to_string(lines) + ".xyz";
}

// A survey of the given number of lines on a 1000-wide grid, heights never 0.
std::string writeSurvey(int lines) {
    const std::string path = benchFile(lines);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    for (int i = 0; i < lines; ++i)
        std::fprintf(f, "%d;%.3f;%.3f;%.3f\n", i + 1, 0.5 * (i % 1000), 0.5 * (i / 1000),
                     10.0 + 0.01 * (i % 997));
    std::fclose(f);
    return path;
}

PointListSettings factorySettings() {
    PointListSettings s;
    clearCharSet(s.separators);
    for (unsigned char c : {'\r', '\n', '\t', ' ', ',', ';'}) addCharToSet(s.separators, c);
    s.layout = "DXYZ";
    return s;
}

void BM_ImportXyz(benchmark::State& state) {
    ensureProgramResources();
    const int lines = static_cast<int>(state.range(0));
    const std::string path = writeSurvey(lines);
    const PointListSettings settings = factorySettings();
    metresPerUnit = 1.0;
    bool missing = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto* doc = new DocumentRecord;
        currentDocument = doc;
        initDocumentDatabase();
        createDefaultLayers();
        createDefaultLineStyles();
        state.ResumeTiming();
        importPointTextFile(path.c_str(), settings, "XYZ");
        insertCollectedPoints();
        state.PauseTiming();
        // Every line must have become a point; a run that lost points is reported once it has ended, since a
        // skipped run may not touch its timer again.
        missing = missing || doc->points.count < lines;
        releaseDocumentDatabase();
        currentDocument = nullptr;
        delete doc;
        state.ResumeTiming();
    }
    if (missing) state.SkipWithError("points missing");
    state.SetItemsProcessed(state.iterations() * lines);
    std::remove(path.c_str());
}
// The list that fills the point table.
constexpr int kFullPointList = kMaxTableRecords;
BENCHMARK(BM_ImportXyz)->ArgName("points")->Arg(100000)->Arg(kFullPointList)->Unit(benchmark::kMillisecond);

}  // namespace
