// Opening a DXF drawing of 100,000 LINE and 10,000 LWPOLYLINE of 20 vertices
// (26.5 MB, R2000, written by ezdxf through bench/ezdxf_peer.py outside the
// timing): the kit's load and the import into a fresh document (the 3D
// question answered No), against ezdxf.readfile of the same file by the
// system's Python (its own time, reported as manual time). Writing it: the
// export of the document that import gives, against ezdxf building the
// drawing and saving it.
//
// Every iteration imports into a new document, timed on its own; the figure
// reported is the median of the repetitions. The first import of the process
// (cold heap, first touch of every page) is one of them and is also reported
// on its own as cold_ms, since it is what a user who opens a drawing sees.
// As in the program, the desktop is up before the import starts and the
// items are not drawn one by one (File > Open draws the fitted view once).
//
// The 3D export's meshes: BM_WriteFaceMesh/<n> writes the terrain surface of
// the earth-balance site over an n x n height grid (its site model built
// once, untimed) as polyface meshes into a new drawing; each corner is
// numbered through the mesh's vertex hash, so /500 costs about four times
// /250 (a search of the vertex list would cost the square of each mesh's
// size, up to the 32767 vertices of one mesh).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "database/document_record.h"
#include "earth_balance_site.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "desktop/backend.h"
#include "desktop/message_box.h"
#include "io/dwg_export.h"
#include "io/dwg_export_internal.h"
#include "io/dxf_site_model.h"
#include "io/dwg_import.h"
#include "io/transfer_units.h"
#include "platform/program_resources.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/site_model.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kRepetitions = 7;

const std::string& benchDrawing() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        const std::string p = std::string(dir && *dir ? dir : "/tmp") + "/lumbrix-bench-dxf-io.dxf";
        const std::string cmd = "/usr/bin/python3 " LUMBRIX_BENCH_DIR "/ezdxf_peer.py make '" + p + "'";
        if (std::system(cmd.c_str()) != 0) return std::string();
        return p;
    }();
    return path;
}

// One import into a new document; the seconds the import took.
// A new current document that the drawing was imported into; the seconds
// the import took.
DocumentRecord* importedDocument(const std::string& path, double& seconds) {
    auto* doc = new DocumentRecord;
    currentDocument = doc;
    initDocumentDatabase();
    createDefaultLayers();
    createDefaultLineStyles();
    desktop::pushMessageBoxAnswer(desktop::IDNO);
    drawOnInsert = false;
    const auto start = std::chrono::steady_clock::now();
    DwgImport(path.c_str(), 3);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    drawOnInsert = true;
    desktop::clearMessageBoxAnswers();
    desktop::clearMessageBoxLog();
    seconds = took.count();
    return doc;
}

void releaseDocument(DocumentRecord* doc) {
    releaseDocumentDatabase();
    currentDocument = nullptr;
    delete doc;
}

// One import into a new document; the seconds the import took.
double timedImport(const std::string& path) {
    double seconds = 0.0;
    releaseDocument(importedDocument(path, seconds));
    return seconds;
}

// The program's resources and the desktop, as in the program, once.
void ensureDesktop() {
    static const bool started = [] {
        ensureProgramResources();
        desktop::startDesktop(desktop::BackendKind::headless, {800, 600});
        return true;
    }();
    (void)started;
}

// The desktop up, the drawing written and metres as the unit; false (the
// benchmark skipped) when ezdxf could not write the drawing.
bool readyToRun(benchmark::State& state) {
    ensureDesktop();
    metresPerUnit = 1.0;
    if (!benchDrawing().empty()) return true;
    state.SkipWithError("ezdxf could not write the drawing");
    return false;
}

void BM_DxfImport(benchmark::State& state) {
    if (!readyToRun(state)) return;
    const std::string& path = benchDrawing();
    static double coldSeconds = -1.0;
    for (auto _ : state) {
        const double seconds = timedImport(path);
        if (coldSeconds < 0) coldSeconds = seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["cold_ms"] = coldSeconds * 1000.0;
}
BENCHMARK(BM_DxfImport)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The seconds a command of the peer script prints; negative when it failed.
double peerSeconds(const char* command, const std::string& path) {
    const std::string cmd = std::string("/usr/bin/python3 " LUMBRIX_BENCH_DIR "/ezdxf_peer.py ") + command +
                            " '" + path + "'";
    std::FILE* p = popen(cmd.c_str(), "r");
    double seconds = -1.0;
    if (p) {
        if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1.0;
        if (pclose(p) != 0) seconds = -1.0;
    }
    return seconds;
}

void BM_EzdxfRead(benchmark::State& state) {
    const std::string& path = benchDrawing();
    if (path.empty()) {
        state.SkipWithError("ezdxf could not write the drawing");
        return;
    }
    for (auto _ : state) {
        const double seconds = peerSeconds("read", path);
        if (seconds < 0) {
            state.SkipWithError("ezdxf could not read the drawing");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_EzdxfRead)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Writing that drawing: the document the import of the benchmark drawing
// gives (built once, untimed) exported as a DXF plan, against ezdxf
// building the same drawing and saving it (its own time).
void BM_DxfExport(benchmark::State& state) {
    if (!readyToRun(state)) return;
    const std::string& path = benchDrawing();
    double importSeconds = 0.0;
    DocumentRecord* doc = importedDocument(path, importSeconds);
    const std::string out = path + ".export.dxf";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool written = DwgExport(out.c_str(), 3);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!written) {
            state.SkipWithError("the export failed");
            break;
        }
        state.SetIterationTime(took.count());
    }
    std::remove(out.c_str());
    releaseDocument(doc);
}
BENCHMARK(BM_DxfExport)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_EzdxfWrite(benchmark::State& state) {
    const std::string& path = benchDrawing();
    const std::string out = path + ".ezdxf.dxf";
    for (auto _ : state) {
        const double seconds = peerSeconds("write", out);
        if (seconds < 0) {
            state.SkipWithError("ezdxf could not write the drawing");
            return;
        }
        state.SetIterationTime(seconds);
    }
    std::remove(out.c_str());
}
BENCHMARK(BM_EzdxfWrite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The terrain surface of the site model as meshes, into a new drawing per
// iteration (made and freed outside the timing).
void BM_WriteFaceMesh(benchmark::State& state) {
    ensureDesktop();
    metresPerUnit = 1.0;
    earthsite::SiteDocument doc(static_cast<int>(state.range(0)));
    if (!open3DModel(2) || computeEarthBalance(2, nullptr) != 1 || !startDwgKit()) {
        state.SkipWithError("the site model was not built");
        close3DModel(2);
        return;
    }
    PropertyBlock p = emptyPropertyBlock();
    p.layerId = 112;
    std::int64_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dwgExport.drawing = cad::newDrawing();
        beginDrawingEntities();
        state.ResumeTiming();
        writeFaceMesh(dwgExport.model, static_cast<int>(FaceKind::Surface), -1, p);
        state.PauseTiming();
        faces = dwgExport.model.count();
        cad::freeDrawing(dwgExport.drawing);
        dwgExport.drawing = nullptr;
        state.ResumeTiming();
    }
    cad::shutdownKit();
    close3DModel(2);
    state.counters["entities"] = static_cast<double>(faces);
}
BENCHMARK(BM_WriteFaceMesh)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
