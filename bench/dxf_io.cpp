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
//
// A survey as 3D points: BM_Dxf3DPointsOpen/<n> imports an AC1009 drawing of
// n POINT entities with the 3D question answered Yes, BM_Xyz3DPointsOpen/<n>
// the same points as an XYZ list; each new 3D point first looks for a marked
// point at its place, which must not walk the points already read, so that
// both grow with n alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_documents.h"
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
#include "io/open_by_type.h"
#include "io/point_import.h"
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

// A new current document that the drawing was imported into; the seconds
// the import took.
DocumentRecord* importedDocument(const std::string& path, double& seconds) {
    DocumentRecord* doc = newBenchDocument();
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

// One import into a new document; the seconds the import took.
double timedImport(const std::string& path) {
    double seconds = 0.0;
    releaseBenchDocument(importedDocument(path, seconds));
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
    releaseBenchDocument(doc);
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

// Point i of the survey: on a 1000-wide grid of half metres, no two at one
// place, heights never 0.
Point3D surveyPoint(int i) { return {0.5 * (i % 1000), 0.5 * (i / 1000), 10.0 + 0.01 * (i % 997)}; }

std::string surveyPath(int points, const char* extension) {
    return benchFilePath("survey-" + std::to_string(points) + extension);
}

// The survey as a drawing of POINT entities and as a list "x;y;z"; false
// when a file could not be written.
bool writeSurvey(int points, const std::string& dxf, const std::string& xyz) {
    std::FILE* d = std::fopen(dxf.c_str(), "wb");
    std::FILE* x = std::fopen(xyz.c_str(), "wb");
    bool ok = d && x;
    if (ok) {
        std::fputs("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n", d);
        for (int i = 0; i < points; ++i) {
            const Point3D p = surveyPoint(i);
            std::fprintf(d, "0\nPOINT\n8\nSURVEY\n10\n%.3f\n20\n%.3f\n30\n%.3f\n", p.x, p.y, p.z);
            std::fprintf(x, "%.3f;%.3f;%.3f\n", p.x, p.y, p.z);
        }
        std::fputs("0\nENDSEC\n0\nEOF\n", d);
    }
    if (d) ok = std::fclose(d) == 0 && ok;
    if (x) ok = std::fclose(x) == 0 && ok;
    return ok;
}

// Opens the survey of state.range(0) points, from the drawing or from the
// list, into a fresh document per iteration; every point must arrive.
void openSurvey(benchmark::State& state, bool drawing) {
    ensureDesktop();
    metresPerUnit = 1.0;
    const int points = static_cast<int>(state.range(0));
    const std::string dxf = surveyPath(points, ".dxf"), xyz = surveyPath(points, ".xyz");
    if (!writeSurvey(points, dxf, xyz)) {
        state.SkipWithError("the survey files could not be written");
        return;
    }
    PointListSettings settings;
    clearCharSet(settings.separators);
    for (unsigned char c : {'\r', '\n', ';'}) addCharToSet(settings.separators, c);
    settings.layout = "XYZ";
    bool missing = false;
    for (auto _ : state) {
        state.PauseTiming();
        DocumentRecord* doc = newBenchDocument();
        drawOnInsert = false;
        if (drawing) desktop::pushMessageBoxAnswer(desktop::IDYES);
        state.ResumeTiming();
        if (drawing) {
            DwgImport(dxf.c_str(), 3);
        } else {
            importPointTextFile(xyz.c_str(), settings, "XYZ");
            insertCollectedPoints();
        }
        state.PauseTiming();
        drawOnInsert = true;
        desktop::clearMessageBoxAnswers();
        desktop::clearMessageBoxLog();
        int live = 0;
        for (int i = 0; i < doc->points.count; ++i)
            if (const PointItem* p = doc->points.storage.elementAt(i); p && p->header.state >= StateNormal)
                ++live;
        missing = missing || live < points;
        releaseBenchDocument(doc);
        state.ResumeTiming();
    }
    std::remove(dxf.c_str());
    std::remove(xyz.c_str());
    if (missing) state.SkipWithError("points missing");
    state.SetItemsProcessed(state.iterations() * points);
}

void BM_Dxf3DPointsOpen(benchmark::State& state) { openSurvey(state, true); }
BENCHMARK(BM_Dxf3DPointsOpen)->ArgName("points")->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_Xyz3DPointsOpen(benchmark::State& state) { openSurvey(state, false); }
BENCHMARK(BM_Xyz3DPointsOpen)->ArgName("points")->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
