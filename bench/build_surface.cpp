// Build Surface of a surveyor's point list, as a user meets it: 5,000 points
// scattered over a 600 m x 450 m site in national grid coordinates (x about
// 2,603,000 m, y about 1,202,000 m, "id;x;y;z"), opened by File > Open into a
// document window of the running frame, then the Edit menu's Build Surface
// and the window's repaint (BM_BuildSurface; BM_OpenAndBuildSurface times
// the open as well). Its peer (BM_GdalGridContours)
// is GDAL's linear grid of the same points at the grid the build made
// (the site boundary's first grid, which the contours come from) followed by
// GDAL's contour generator at the document's contour interval.
//
// The counter "first_ms" of BM_BuildSurface is the processor time of the first
// build of the process (the first build of a session), "first_faults" its
// page faults and "faults" those of the last build, "grid" the nodes of
// the boundary's first grid, "interval" the contour interval.
#include <benchmark/benchmark.h>

#include <gdal/cpl_string.h>
#include <gdal/gdal.h>
#include <gdal/gdal_alg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include "app/commands.h"
#include "app/default_settings.h"
#include "app/document_windows.h"
#include "app/file_paths.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "app/preferences.h"
#include "bench_documents.h"
#include "gdal_contour_layer.h"
#include "database/document_record.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/plateau_records.h"
#include "database/window_selection.h"
#include "database/view_mapping.h"
#include "tools/input_routing.h"
#include "database/tool_input_state.h"
#include "desktop/backend.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "io/export_dispatcher.h"
#include "io/open_by_type.h"
#include "io/transfer_units.h"
#include "platform/program_resources.h"
#include "records/contour_line.h"
#include "records/feature_records.h"
#include "records/item_records.h"

namespace {

constexpr int kPoints = 5000;
constexpr double kEast = 2603000.0, kNorth = 1202000.0;
constexpr double kSiteWidth = 600.0, kSiteHeight = 450.0;
constexpr int kUnitMetre = 3;
constexpr int kEditMenu = 300;
constexpr int kBuildSurfaceItem = 14;

// A smooth terrain: a slope with a swell and a hollow, metres.
double terrainAt(double x, double y) {
    return 420.0 + 0.03 * x + 0.02 * y + 6.0 * std::sin(x / 90.0) * std::cos(y / 110.0) -
           4.0 * std::exp(-((x - 380.0) * (x - 380.0) + (y - 150.0) * (y - 150.0)) / 6000.0);
}

struct Survey {
    std::vector<double> x, y, z;  // site coordinates, 0 at the site's corner
    std::string path;
};

// The survey, written once as the point list a total station exports.
const Survey& survey() {
    static Survey* s = nullptr;
    if (s) return *s;
    s = new Survey;
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    s->path = benchFilePath("survey.xyz");
    std::FILE* f = std::fopen(s->path.c_str(), "wb");
    for (int i = 0; i < kPoints; ++i) {
        const double x = kSiteWidth * unit(random), y = kSiteHeight * unit(random);
        const double z = terrainAt(x, y);
        s->x.push_back(x);
        s->y.push_back(y);
        s->z.push_back(z);
        if (f) std::fprintf(f, "%d;%.3f;%.3f;%.3f\n", i + 1, kEast + x, kNorth + y, z);
    }
    if (f) std::fclose(f);
    return *s;
}

// The frame of the program on the headless backend, started once, with
// factory preferences in metres.
void startFrame() {
    static bool started = false;
    if (started) return;
    started = true;
    desktop::startDesktop(desktop::BackendKind::headless, desktop::Size{1024, 768});
    ensureProgramResources();
    readSystemMetrics();
    RegisterWindowClasses();
    loadDefaultSettings();
    setFactoryPreferences(preferences, false);
    preferences.setI32(pref::LengthUnit, kUnitMetre);
    appRunning = true;
}

void runSteps() {
    desktop::MSG msg;
    for (int guard = 0; guard < 1000 && desktop::PeekMessage(&msg, nullptr, 0, 0, desktop::PM_NOREMOVE);
         ++guard)
        EventStep();
}

// A document window holding the survey as File > Open imports it.
OpenDocument* openSurvey() {
    desktop::HWND window = CreateDocumentWindow();
    OpenDocument* doc = documentOfWindow(window);
    if (!doc || importAndRefit(survey().path.c_str(), kFileTypePoints) < kPoints) return nullptr;
    runSteps();
    return doc;
}

void closeDocument(OpenDocument* doc) {
    doc->changeState = kChangeClean;
    CloseDocumentWindow();
    runSteps();
}

// The live site boundary of the current document.
const BoundaryItem* siteBoundary() {
    const RecordTable& table = currentDocument->boundaries;
    for (int i = 0; i < table.count; ++i) {
        const BoundaryItem& b = handleData<BoundaryItem>(table.storage)[i];
        if (b.header.state >= StateNormal && b.header.kind == Kind::SiteBoundary && b.gridAColumns > 0)
            return &b;
    }
    return nullptr;
}

// The processor time of the process so far, in milliseconds: the figures
// below are compared by it, since on a shared machine the wall time is
// mostly the wait for a processor.
double processMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The page faults of the process so far that needed no disk: first touches
// of fresh memory and of program pages already read.
double minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

struct BuiltGrid {
    int columns = 0, rows = 0;
    double interval = 0.0;
};
BuiltGrid builtGrid;

double firstBuildMs = -1.0, firstBuildFaults = 0.0, lastBuildFaults = 0.0;

void BM_BuildSurface(benchmark::State& state) {
    survey();
    startFrame();
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        OpenDocument* doc = openSurvey();
        if (!doc) {
            failed = true;
            break;
        }
        state.ResumeTiming();
        const double start = processMs(), faults = minorFaults();
        DispatchMenuCommand(kEditMenu, kBuildSurfaceItem);
        runSteps();
        const double end = processMs();
        state.PauseTiming();
        lastBuildFaults = minorFaults() - faults;
        if (firstBuildMs < 0.0) {
            firstBuildMs = end - start;
            firstBuildFaults = lastBuildFaults;
        }
        const BoundaryItem* boundary = siteBoundary();
        if (!boundary)
            failed = true;
        else
            builtGrid = {boundary->gridAColumns, boundary->gridARows, currentDocument->settings.contourStep};
        closeDocument(doc);
        state.ResumeTiming();
        if (failed) break;
    }
    if (failed) state.SkipWithError("no surface was built");
    state.counters["first_ms"] = firstBuildMs;
    state.counters["first_faults"] = firstBuildFaults;
    state.counters["faults"] = lastBuildFaults;
    state.counters["grid"] = builtGrid.columns * builtGrid.rows;
    state.counters["interval"] = builtGrid.interval;
}
BENCHMARK(BM_BuildSurface)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The whole path a user runs: File > Open of the point list into a new
// document window (the import, the fit and the first repaint), then Build
// Surface and the repaint of its result. "open_ms" and "build_ms" split the
// mean of the iterations between the two.
void BM_OpenAndBuildSurface(benchmark::State& state) {
    survey();
    startFrame();
    bool failed = false;
    double openMs = 0.0, buildMs = 0.0;
    int runs = 0;
    for (auto _ : state) {
        const double start = processMs();
        OpenDocument* doc = openSurvey();
        if (!doc) {
            failed = true;
            break;
        }
        const double opened = processMs();
        DispatchMenuCommand(kEditMenu, kBuildSurfaceItem);
        runSteps();
        const double built = processMs();
        openMs += opened - start;
        buildMs += built - opened;
        ++runs;
        state.PauseTiming();
        failed = siteBoundary() == nullptr;
        closeDocument(doc);
        state.ResumeTiming();
        if (failed) break;
    }
    if (failed) state.SkipWithError("no surface was built");
    if (runs > 0) {
        state.counters["open_ms"] = openMs / runs;
        state.counters["build_ms"] = buildMs / runs;
    }
}
BENCHMARK(BM_OpenAndBuildSurface)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Build Surface of a small survey of steep relief: 132 points over the same
// site on a hill-and-gorge terrain whose relief (some 400 m) is scaled by the
// argument, so that the contours far outnumber the points and grow with the
// argument while the points stay (BM_BuildSurfaceSteep). The build runs
// twice in the same document, as a user rebuilds after an edit: "first_ms"
// is the first build's processor time, "second_ms" the second's, and
// "contours" the contour records the document holds after it.
constexpr int kSteepPoints = 132;
// The layer and flag of a survey point that is new since the last build.
constexpr std::int32_t kSurveyPointLayer = 113;
constexpr std::uint32_t kNewSurveyPointFlag = 0x40000;

double steepTerrainAt(double x, double y, double relief) {
    return 500.0 + relief * (0.45 * x + 90.0 * std::sin(x / 55.0) * std::cos(y / 65.0) +
                             60.0 * std::cos((x + y) / 80.0));
}

std::string steepSurveyPath(int relief) {
    const std::string path = benchFilePath(("steep" + std::to_string(relief) + ".xyz").c_str());
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (int i = 0; i < kSteepPoints && f; ++i) {
        const double x = kSiteWidth * unit(random), y = kSiteHeight * unit(random);
        std::fprintf(f, "%d;%.3f;%.3f;%.3f\n", i + 1, kEast + x, kNorth + y, steepTerrainAt(x, y, relief));
    }
    if (f) std::fclose(f);
    return path;
}

// The processor time of an Edit menu command and the steps it posts.
double timedCommand(int item) {
    const double start = processMs();
    DispatchMenuCommand(kEditMenu, item);
    runSteps();
    return processMs() - start;
}

// A document window holding the steep survey as File > Open imports it;
// null, the benchmark told so, when it was not opened.
OpenDocument* openSteepSurvey(benchmark::State& state, const std::string& path) {
    desktop::HWND window = CreateDocumentWindow();
    OpenDocument* doc = documentOfWindow(window);
    if (!doc || importAndRefit(path.c_str(), kFileTypePoints) < kSteepPoints) {
        state.SkipWithError("the survey was not opened");
        return nullptr;
    }
    runSteps();
    return doc;
}

void BM_BuildSurfaceSteep(benchmark::State& state) {
    const std::string path = steepSurveyPath(static_cast<int>(state.range(0)));
    startFrame();
    double firstMs = 0.0, secondMs = 0.0;
    int runs = 0, contours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenDocument* doc = openSteepSurvey(state, path);
        if (!doc) break;
        state.ResumeTiming();
        const double first = timedCommand(kBuildSurfaceItem);
        const double second = timedCommand(kBuildSurfaceItem);
        state.PauseTiming();
        firstMs += first;
        secondMs += second;
        ++runs;
        contours = currentDocument->contours.count;
        closeDocument(doc);
        state.ResumeTiming();
    }
    state.counters["first_ms"] = runs > 0 ? firstMs / runs : 0.0;
    state.counters["second_ms"] = runs > 0 ? secondMs / runs : 0.0;
    state.counters["contours"] = contours;
}
BENCHMARK(BM_BuildSurfaceSteep)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Build Surface again after edits, as a user works on the steep survey of
// BM_BuildSurfaceSteep: after the first build, every round inserts one
// survey point between two others (an operation of its own), builds again,
// then takes the build back with Edit > Undo and gives it again with a
// second Undo. A rebuild takes the contours of the build before in as
// material, and the contour table holds the records of the build before
// (kept for Undo) beside the live ones, so the time of a rebuild should
// follow the contours, not the records or the rounds before it.
// "first_ms" is the first build's processor time, "rebuild_ms" the mean of
// the rebuilds, "last_rebuild_ms" the last one's, "undo_ms" the mean of an
// Undo and its Redo; "contours" the contour records of the table at the
// end and "live" the live ones among them.
constexpr int kRebuildRounds = 3;
constexpr int kUndoItem = 1;

// A survey point halfway between two points of the survey, inserted as
// an operation of its own.
void insertPointBetweenTwo(std::mt19937& random) {
    const auto& points = currentDocument->points;
    std::uniform_int_distribution<int> pick(0, kSteepPoints - 1);
    const PointItem* a = points.storage.elementAt(pick(random));
    const PointItem* b = points.storage.elementAt(pick(random));
    if (!a || !b) return;
    newOperationSerial();
    PointItem p;
    p.header.kind = Kind::Point;
    p.header.state = 1;
    p.props.layerId = kSurveyPointLayer;
    p.props.flags = kNewSurveyPointFlag;
    p.position = Point3D{(a->position.x + b->position.x) / 2.0, (a->position.y + b->position.y) / 2.0,
                         (a->position.z + b->position.z) / 2.0};
    insertItem(&p.header);
    runSteps();
}

void BM_RebuildSurfaceAfterEdits(benchmark::State& state) {
    const std::string path = steepSurveyPath(static_cast<int>(state.range(0)));
    startFrame();
    double firstMs = 0.0, rebuildMs = 0.0, lastRebuildMs = 0.0, undoMs = 0.0;
    int runs = 0, contours = 0, live = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenDocument* doc = openSteepSurvey(state, path);
        if (!doc) break;
        state.ResumeTiming();
        firstMs += timedCommand(kBuildSurfaceItem);
        std::mt19937 random(20261218);
        for (int round = 0; round < kRebuildRounds; ++round) {
            state.PauseTiming();
            insertPointBetweenTwo(random);
            state.ResumeTiming();
            lastRebuildMs = timedCommand(kBuildSurfaceItem);
            rebuildMs += lastRebuildMs;
            undoMs += timedCommand(kUndoItem) + timedCommand(kUndoItem);
        }
        state.PauseTiming();
        ++runs;
        const auto& table = currentDocument->contours;
        contours = table.count;
        live = 0;
        for (int i = 0; i < table.count; ++i)
            if (const ContourLine* c = table.storage.elementAt(i)) live += c->header.state > 0 ? 1 : 0;
        closeDocument(doc);
        state.ResumeTiming();
    }
    const double rebuilds = static_cast<double>(runs) * kRebuildRounds;
    state.counters["first_ms"] = runs > 0 ? firstMs / runs : 0.0;
    state.counters["rebuild_ms"] = runs > 0 ? rebuildMs / rebuilds : 0.0;
    state.counters["last_rebuild_ms"] = lastRebuildMs;
    state.counters["undo_ms"] = runs > 0 ? undoMs / rebuilds : 0.0;
    state.counters["contours"] = contours;
    state.counters["live"] = live;
}
BENCHMARK(BM_RebuildSurfaceAfterEdits)
    ->Arg(1)
    ->Arg(4)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Build Surface and Drag Copy on a site of some 10,000 contour records: a
// surveyed grid of 161 x 121 points at 5 m over an 800 m x 600 m site, on
// a terrain shaped as real ground is (a winding valley between ridges, with
// rough ground of several scales over them), four plateaus on it and a
// contour interval of 0.05 m. The document is opened, built, given its
// plateaus (each an operation that recomputes the contours) and a new
// survey point. BM_BuildSurfaceContourSite times the Build Surface that
// follows ("contours": the live contour records it leaves).
// BM_DragCopyContourSite times the last click of a Drag Copy, placed 250 m
// away, of a selection of the first plateau with the items around it and
// every contour with its labels ("selected": the items selected; a
// transform set takes at most 9,999): the copies go in under one
// operation, the contours of the labels in the set join it, and the new
// plateau recomputes the contours of the whole site.
constexpr int kSiteColumns = 161, kSiteRows = 121;
constexpr double kSiteSpacing = 5.0;
constexpr double kSiteContourStep = 0.05;
constexpr int kEditDragCopyItem = 19;
constexpr int kSelectionToolCode = 900;

// A smooth random value per lattice cell, from a hash of the cell.
double latticeValue(int i, int j, int octave) {
    std::uint32_t h = static_cast<std::uint32_t>(i) * 73856093u ^ static_cast<std::uint32_t>(j) * 19349663u ^
                      static_cast<std::uint32_t>(octave) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xffffu) / 65535.0 - 0.5;
}

double smoothNoise(double x, double y, int octave) {
    const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    const double fx = x - i, fy = y - j;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = latticeValue(i, j, octave), b = latticeValue(i + 1, j, octave);
    const double c = latticeValue(i, j + 1, octave), d = latticeValue(i + 1, j + 1, octave);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Metres above the datum at (x, y) of the site.
double siteGroundAt(double x, double y) {
    const double valley = 0.06 * std::fabs(y - 225.0 - 40.0 * std::sin(x / 120.0));
    const double ridges = 9.0 * std::sin(x / 70.0) * std::sin(y / 55.0);
    double rough = 0.0, scale = 1.0 / 60.0, amplitude = 16.0;
    for (int octave = 0; octave < 4; ++octave) {
        rough += amplitude * smoothNoise(x * scale, y * scale, octave);
        scale *= 2.1;
        amplitude *= 0.55;
    }
    return 300.0 + 0.02 * x + valley * valley * 0.15 + ridges + rough;
}

const std::string& contourSitePath() {
    static const std::string path = [] {
        const std::string p = benchFilePath("contour-site.xyz");
        std::FILE* f = std::fopen(p.c_str(), "wb");
        for (int r = 0, id = 1; r < kSiteRows && f; ++r)
            for (int c = 0; c < kSiteColumns; ++c, ++id) {
                const double x = c * kSiteSpacing, y = r * kSiteSpacing;
                std::fprintf(f, "%d;%.3f;%.3f;%.3f\n", id, kEast + x, kNorth + y, siteGroundAt(x, y));
            }
        if (f) std::fclose(f);
        return p;
    }();
    return path;
}

// The site corner in the document's coordinates (the import may shift the
// survey near the origin): the lowest corner of the imported points (the
// origin and zero-level markers aside).
Point2D contourSiteCorner() {
    constexpr std::uint32_t kMarkers = ItemFlag::OriginPoint | 0x200000u;
    Point2D lo{1e101, 1e101};
    const auto& points = currentDocument->points;
    for (int i = 0; i < points.count; ++i)
        if (const PointItem* p = points.storage.elementAt(i);
            p && p->header.state > 0 && (p->props.flags & kMarkers) == 0) {
            lo.x = std::min(lo.x, p->position.x);
            lo.y = std::min(lo.y, p->position.y);
        }
    return lo;
}

// Four plateaus of 30 m x 24 m at the ground level of their middles, each
// inserted as an operation of its own.
constexpr Point2D kPlateauCorners[] = {{120, 90}, {400, 300}, {230, 330}, {470, 80}};
void insertContourSitePlateaus(Point2D corner) {
    for (const Point2D& at : kPlateauCorners) {
        newOperationSerial();
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        initPlateauRecord(&p);
        const double level = siteGroundAt(at.x + 15.0, at.y + 12.0);
        const Point2D offsets[5] = {{0, 0}, {30, 0}, {30, 24}, {0, 24}, {0, 0}};
        for (int i = 0; i < 5; ++i)
            setPlateauNode(&p, Point3D{corner.x + at.x + offsets[i].x, corner.y + at.y + offsets[i].y, level},
                           i);
        p.level = level;
        insertItem(&p.header);
        freePlateauRecord(&p);
        runSteps();
    }
}

// A survey point new since the last build, as an operation of its own.
void insertSurveyPoint(Point2D corner, Point2D at) {
    newOperationSerial();
    PointItem p;
    p.header.kind = Kind::Point;
    p.header.state = 1;
    p.props.layerId = kSurveyPointLayer;
    p.props.flags = kNewSurveyPointFlag;
    p.position = Point3D{corner.x + at.x, corner.y + at.y, siteGroundAt(at.x, at.y) + 0.3};
    insertItem(&p.header);
    runSteps();
}

// The survey opened with its plateaus, at the site's contour interval; null
// (the benchmark told so) when it was not opened.
OpenDocument* openContourSite(benchmark::State& state, Point2D& corner) {
    desktop::HWND window = CreateDocumentWindow();
    OpenDocument* doc = documentOfWindow(window);
    if (!doc || importAndRefit(contourSitePath().c_str(), kFileTypePoints) < kSiteColumns * kSiteRows) {
        state.SkipWithError("the survey was not opened");
        return nullptr;
    }
    runSteps();
    currentDocument->settings.contourStep = kSiteContourStep;
    corner = contourSiteCorner();
    timedCommand(kBuildSurfaceItem);
    insertContourSitePlateaus(corner);
    insertSurveyPoint(corner, {301.5, 207.5});
    return doc;
}

int liveContours() {
    int live = 0;
    const auto& table = currentDocument->contours;
    for (int i = 0; i < table.count; ++i)
        if (const ContourLine* c = table.storage.elementAt(i)) live += c->header.state > 0 ? 1 : 0;
    return live;
}

// Closes the document; the live contour records it held.
int closeContourSite(OpenDocument* doc) {
    const int live = liveContours();
    closeDocument(doc);
    return live;
}

// Every iteration opens the site and closes it again untimed and runs
// `measure(corner)` in between, which gives the milliseconds it measured.
// Returns their mean (0 without a run); `contours` takes the live contour
// records the last run left.
template <class Measure>
double meanOverContourSites(benchmark::State& state, int& contours, Measure measure) {
    double ms = 0.0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Point2D corner;
        OpenDocument* doc = openContourSite(state, corner);
        if (!doc) break;
        state.ResumeTiming();
        ms += measure(corner);
        state.PauseTiming();
        ++runs;
        contours = closeContourSite(doc);
        state.ResumeTiming();
    }
    return runs > 0 ? ms / runs : 0.0;
}

void BM_BuildSurfaceContourSite(benchmark::State& state) {
    startFrame();
    int contours = 0;
    state.counters["build_ms"] = meanOverContourSites(state, contours,
                                                      [](Point2D) { return timedCommand(kBuildSurfaceItem); });
    state.counters["contours"] = contours;
}
BENCHMARK(BM_BuildSurfaceContourSite)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void selectContoursAndLabels() {
    DocumentRecord& doc = *currentDocument;
    for (int i = 0; i < doc.contours.count; ++i) selectItem(Kind::ContourLine, i);
    for (int i = 0; i < doc.texts.count; ++i)
        if (const DBText* t = doc.texts.storage.elementAt(i); t && t->header.ownerKind == Kind::ContourLine)
            selectItem(Kind::Text, i);
}

// A click of the tool at the world point, as the main loop hands it on.
void clickAt(Point2D p) {
    const desktop::Point d = worldToDevice(p.x, p.y);
    trackCursor(d.x, d.y, kRouteMove);
    trackCursor(d.x, d.y, kRoutePoint);
}

void BM_DragCopyContourSite(benchmark::State& state) {
    startFrame();
    int selected = 0, contours = 0;
    const double copyMs = meanOverContourSites(state, contours, [&state, &selected](Point2D corner) {
        state.PauseTiming();
        timedCommand(kBuildSurfaceItem);
        // The window around the first plateau, and every contour with its
        // labels.
        const Point2D from{corner.x + 60.0, corner.y + 40.0};
        toggleSelectionInRect(from.x, from.y, from.x + 100.0, from.y + 80.0);
        selectContoursAndLabels();
        selected = listSelectedItems(nullptr, 0);
        // The selection tool is current, as after a window selection.
        ToolInputState* tool = currentToolInputState();
        tool->currentTool = kSelectionToolCode;
        tool->step = kToolNotStarted;
        tool->idle = 1;
        DispatchMenuCommand(kEditMenu, kEditDragCopyItem);
        runSteps();
        clickAt({from.x + 60.0, from.y + 50.0});
        runSteps();
        state.ResumeTiming();
        const double start = processMs();
        clickAt({from.x + 310.0, from.y + 50.0});
        runSteps();
        return processMs() - start;
    });
    state.counters["copy_ms"] = copyMs;
    state.counters["selected"] = selected;
    state.counters["contours"] = contours;
}
BENCHMARK(BM_DragCopyContourSite)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// File > Save As, DXF 2D, of the built survey: every iteration saves the
// same document again; "first_ms" is the processor time of the first export of
// the document (and of the process), "repeat_ms" the mean of the others;
// "first_faults" and "repeat_faults" their page faults.
void BM_DxfPlanExport(benchmark::State& state) {
    survey();
    startFrame();
    OpenDocument* doc = openSurvey();
    if (!doc) {
        state.SkipWithError("the survey was not opened");
        return;
    }
    DispatchMenuCommand(kEditMenu, kBuildSurfaceItem);
    runSteps();
    FilePath target;
    target.set(benchFilePath("survey-plan.dxf"), kPathWhole);
    double firstMs = -1.0, repeatMs = 0.0, firstFaults = 0.0, repeatFaults = 0.0;
    int repeats = 0;
    long bytes = 0;
    for (auto _ : state) {
        const double start = processMs(), faults = minorFaults();
        const bool written = ExportDispatcher(target, kFileTypeDxfPlan, false);
        runSteps();
        const double ms = processMs() - start, faulted = minorFaults() - faults;
        if (firstMs < 0.0) {
            firstMs = ms;
            firstFaults = faulted;
        } else {
            repeatMs += ms;
            repeatFaults += faulted;
            ++repeats;
        }
        if (!written) {
            state.SkipWithError("the drawing was not written");
            break;
        }
    }
    bytes = benchFileSize(target.compose(kPathWhole));
    std::remove(target.compose(kPathWhole).c_str());
    closeDocument(doc);
    state.counters["first_ms"] = firstMs;
    state.counters["repeat_ms"] = repeats > 0 ? repeatMs / repeats : 0.0;
    state.counters["first_faults"] = firstFaults;
    state.counters["repeat_faults"] = repeats > 0 ? repeatFaults / repeats : 0.0;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DxfPlanExport)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same points gridded by GDAL's linear interpolation (its triangulation
// of the points) at the grid the build made, then contoured at the same
// interval into a memory layer.
void BM_GdalGridContours(benchmark::State& state) {
    const Survey& s = survey();
    const int nx = builtGrid.columns > 0 ? builtGrid.columns : 150;
    const int ny = builtGrid.rows > 0 ? builtGrid.rows : 113;
    const double interval = builtGrid.interval > 0.0 ? builtGrid.interval : 1.0;
    GDALAllRegister();
    GDALGridLinearOptions linear{};
    linear.nSizeOfStructure = sizeof(linear);
    linear.dfRadius = -1.0;
    linear.dfNoDataValue = 0.0;
    char** options = nullptr;
    options = CSLSetNameValue(options, "LEVEL_INTERVAL", std::to_string(interval).c_str());
    options = CSLSetNameValue(options, "ELEV_FIELD", "0");
    std::vector<double> heights(static_cast<std::size_t>(nx) * ny);
    const double xMax = *std::max_element(s.x.begin(), s.x.end()),
                 xMin = *std::min_element(s.x.begin(), s.x.end());
    const double yMax = *std::max_element(s.y.begin(), s.y.end()),
                 yMin = *std::min_element(s.y.begin(), s.y.end());
    GIntBig lines = 0;
    for (auto _ : state) {
        if (GDALGridCreate(GGA_Linear, &linear, kPoints, s.x.data(), s.y.data(), s.z.data(), xMin, xMax, yMin,
                           yMax, nx, ny, GDT_Float64, heights.data(), nullptr, nullptr) != CE_None) {
            state.SkipWithError("grid not made");
            break;
        }
        GDALDatasetH raster = GDALCreate(GDALGetDriverByName("MEM"), "", nx, ny, 1, GDT_Float64, nullptr);
        GDALRasterBandH band = GDALGetRasterBand(raster, 1);
        if (GDALRasterIO(band, GF_Write, 0, 0, nx, ny, heights.data(), nx, ny, GDT_Float64, 0, 0) != CE_None) {
            state.SkipWithError("raster not written");
            GDALClose(raster);
            break;
        }
        lines = gdalContourLineCount(band, options);
        GDALClose(raster);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["grid"] = nx * ny;
    CSLDestroy(options);
}
BENCHMARK(BM_GdalGridContours)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
