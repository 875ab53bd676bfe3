// Mouse moves of the road centre-line tool while a bend is entered, on a
// document of 100,000 items (lines, 3D points and 1,000 plateaus) with a
// built surface: each move goes the whole way the main loop sends it,
// through cursor tracking (device to world, snap search), the input router,
// the dispatcher and the tool, which builds the bend to the cursor, joins it
// to the last segment and shows it in XOR over the lane drawn so far, in a
// 1280 x 960 plan window.
//
// BM_ToolMove/<tool>/<items>: the road is started with two straight nodes
// (tool 810), then the tool switches to 811 (the bend through the cursor) or
// 812 (the bend at the current radius), the palette's road family showing
// that mode so that the input constraints continue the bend from the last
// node, and the cursor runs a loop of
// kMovesPerRun moves ahead of the last node; the counter "per_move" is the
// time of one move (seconds), "segments" the lane's segments when the moves
// start (1: the straight was taken).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench_documents.h"
#include "bench_site_items.h"
#include "database/document_tables.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/plateau_records.h"
#include "database/tile_index.h"
#include "app/frame.h"
#include "app/tool_palette.h"
#include "desktop/input.h"
#include "platform/program_resources.h"
#include "headless_window.h"
#include "database/view_mapping.h"
#include "roads/lane_tool.h"
#include "terrain/build_progress.h"
#include "terrain/surface_build.h"
#include "tools/centerline_tool.h"
#include "tools/input_routing.h"
#include "tools/tool_input.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;
// Pixels to the metre of the plan view.
constexpr double kZoom = 2.0;
// Items per square metre: 100,000 items on a square of 3.2 km.
constexpr double kItemsPerSquareMetre = 0.01;
constexpr int kPlateaus = 1000;
constexpr int kRoadFamily = 10;
constexpr int kMovesPerRun = 256;

int neverCancel(int, int) { return 1; }

// Lines and surveyed 3D points in equal numbers, and the plateaus, spread
// over the site at random.
void fillDocument(int items, double side) {
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> coord(0.0, side);
    std::uniform_real_distribution<double> step(-5.0, 5.0);
    const int rest = items - kPlateaus;
    for (int i = 0; i < rest / 2; ++i) {
        LineItem l;
        l.header.kind = Kind::Line;
        const double x = coord(rng), y = coord(rng);
        l.start = {x, y, 0};
        l.end = {x + step(rng), y + step(rng), 0};
        insertItem(&l.header);
    }
    for (int i = 0; i < rest - rest / 2; ++i) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.props.layerId = 113;
        p.props.flags = 0x80000;  // new since the last build
        const double x = coord(rng), y = coord(rng);
        p.position = {x, y, benchTerrainAt(x, y)};
        insertItem(&p.header);
    }
    for (int i = 0; i < kPlateaus; ++i) {
        const double x = coord(rng), y = coord(rng);
        insertBenchPlateau({x, y}, 20.0, benchTerrainAt(x, y));
    }
}

// The document, built once, with its surface; the view shows the middle of
// the site, tiled as the running program tiles it.
desktop::HWND planWindow() {
    static const desktop::HWND window = headlessPlanTarget("CenterlineMoveBench", kWidth, kHeight);
    return window;
}

// The palette's road family with the tool's button mode, so that the input
// constraints continue the bend as they do in the program. False when the
// palette could not be made.
bool selectRoadFamily(int mode) {
    static const bool made = [] {
        mdiClientWindow = planWindow();
        ensureProgramResources();
        return createToolPalettes();
    }();
    return made && toolPalette->selectChild(kRoadFamily, mode, false);
}

DocumentRecord* roadDocument(int items) {
    static DocumentRecord* doc = nullptr;
    planWindow();
    if (doc) {
        currentDocument = doc;
        return doc;
    }
    drawOnInsert = false;
    autoRefreshFeatures = false;
    doc = newBenchDocument();
    const double side = std::sqrt(items / kItemsPerSquareMetre);
    buildTileGrid(0, 0, side, side, documentTiles());
    newOperationSerial();
    fillDocument(items, side);
    const ProgressPoll before = setProgressPoll(neverCancel);
    int result = 0;
    buildSurfaceFromFeatures(result);
    setProgressPoll(before);
    doc->viewKind = 2;
    ViewWindow& v = documentViews(doc)->forMode(2);
    v.clientRect[2] = kWidth - 18;
    v.clientRect[3] = kHeight - 18;
    v.scaleX = v.scaleY = 1.0;
    v.zoomX = v.zoomY = kZoom;
    v.shiftX = side / 2 - v.clientRect[2] / (2 * kZoom);
    v.shiftY = side / 2 - v.clientRect[3] / (2 * kZoom);
    const Point2D lowerLeft = deviceToWorld(0, kHeight - 18);
    const Point2D upperRight = deviceToWorld(kWidth - 18, 0);
    rebuildTiles(lowerLeft.x, lowerLeft.y, upperRight.x, upperRight.y);
    resetToolInput();
    return doc;
}

void click(desktop::Point d) {
    trackCursor(d.x, d.y, kRouteMove);
    trackCursor(d.x, d.y, kRoutePoint);
}

// The road's first straight runs from left of the middle to the middle;
// the cursor then circles ahead of it.
void startRoad(int tool) {
    routeEvent(kRouteCancel, getCursorPoint());
    ToolInputState* s = currentToolInputState();
    selectRoadFamily(1);
    s->currentTool = 810;
    s->step = kToolNotStarted;
    s->idle = 1;
    click({kWidth / 2 - 160, kHeight / 2});
    click({kWidth / 2, kHeight / 2});
    s->currentTool = tool;
    selectRoadFamily(tool - 809);
}

const std::vector<desktop::Point>& movePath() {
    static const std::vector<desktop::Point> path = [] {
        std::vector<desktop::Point> p;
        for (int i = 0; i < kMovesPerRun; ++i) {
            const double a = 6.283185307179586 * i / kMovesPerRun;
            p.push_back({static_cast<int>(kWidth / 2 + 220 + 120 * std::cos(a)),
                         static_cast<int>(kHeight / 2 + 150 * std::sin(a))});
        }
        return p;
    }();
    return path;
}

void BM_ToolMove(benchmark::State& state) {
    const int tool = static_cast<int>(state.range(0));
    const int items = static_cast<int>(state.range(1));
    const DocumentRecord* doc = roadDocument(items);
    int segments = 0;
    for (auto _ : state) {
        state.PauseTiming();
        startRoad(tool);
        segments = laneToolState().lane.segments.usedCount();
        state.ResumeTiming();
        for (const desktop::Point& p : movePath()) trackCursor(p.x, p.y, kRouteMove);
    }
    routeEvent(kRouteCancel, getCursorPoint());
    state.counters["surface"] = doc->boundaryIndex >= 0 ? 1 : 0;
    state.counters["segments"] = segments;
    // 1 when the palette's road family was in the tool's mode.
    state.counters["palette"] = centerlineButtonMode() == tool - 809 ? 1 : 0;
    state.counters["per_move"] = benchmark::Counter(static_cast<double>(state.iterations()) * kMovesPerRun,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ToolMove)->Args({811, 100000})->Args({812, 100000})->Unit(benchmark::kMillisecond);

}  // namespace
