// Item drawing speed: 100,000 mixed items (points, lines, circles, arcs and
// polylines of a 2 km site) redrawn through the item drawer into a
// 1920 x 1080 plan window; and Undo of one drawn line on documents of 10,000
// and 100,000 lines, its erase and the redraw of its box included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include <map>

#include "bench_documents.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "drafting_items.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/operation_serials.h"
#include "database/tile_index.h"
#include "records/vertex_lists.h"
#include "geometry/segment_pair_intersection.h"
#include "headless_window.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"

using namespace desktop;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kItems = 100000;

struct MixedItems {
    std::vector<PointItem> points;
    std::vector<LineItem> lines;
    std::vector<CircleItem> circles;
    std::vector<VertexListItem> polylines;
    std::vector<const ItemHeader*> all;
};

const MixedItems& items() {
    static MixedItems m = [] {
        MixedItems s;
        std::mt19937 rng(4711);
        std::uniform_real_distribution<double> x(0, 2000), y(0, 1100), d(-20, 20), r(1, 15), a(0, 360);
        const int each = kItems / 5;
        s.points.resize(each);
        s.lines.resize(each);
        s.circles.resize(2 * each);
        s.polylines.resize(each);
        for (int i = 0; i < each; ++i) {
            s.points[i].header.kind = Kind::Point;
            s.points[i].position = {x(rng), y(rng), 0};
            s.lines[i].header.kind = Kind::Line;
            s.lines[i].start = {x(rng), y(rng), 0};
            s.lines[i].end = {s.lines[i].start.x + d(rng), s.lines[i].start.y + d(rng), 0};
            for (int k = 0; k < 2; ++k) {
                CircleItem& c = s.circles[2 * i + k];
                c.header.kind = k == 0 ? Kind::Circle : Kind::Arc;
                c.centre = {x(rng), y(rng), 0};
                c.radius = r(rng);
                c.startAngle = a(rng);
                c.endAngle = c.startAngle + 90;
            }
            VertexListItem& v = s.polylines[i];
            v.header.kind = Kind::Polyline;
            initVertexList(&v);
            Point3D p{x(rng), y(rng), 0};
            for (int k = 0; k < 4; ++k) {
                setCurveVertex(&v, &p, k);
                p.x += d(rng);
                p.y += d(rng);
            }
        }
        for (const auto& p : s.points) s.all.push_back(&p.header);
        for (const auto& l : s.lines) s.all.push_back(&l.header);
        for (const auto& c : s.circles) s.all.push_back(&c.header);
        for (const auto& v : s.polylines) s.all.push_back(&v.header);
        return s;
    }();
    return m;
}

void planWindow() {
    static HWND w = [] {
        HWND window = headlessBenchWindow("ItemDrawBench", kWidth, kHeight);
        static DocumentRecord doc;
        doc.viewKind = 2;
        currentDocument = &doc;
        createDefaultLineStyles();
        ViewWindow& v = documentViews(&doc)->forMode(2);
        v.clientRect[2] = kWidth - 39;
        v.clientRect[3] = kHeight - 39;
        v.scaleX = v.scaleY = 0.9;
        selectDrawTarget(window, 0);
        setOutputTarget(1);
        return window;
    }();
    (void)w;
}

void BM_ItemDrawing_Redraw100kMixed(benchmark::State& state) {
    planWindow();
    const auto& m = items();
    for (auto _ : state) {
        for (const ItemHeader* h : m.all) redrawItem(h, kDrawNormal, 0.05);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(m.all.size()));
}

// ---- Undo of one drawn line ----------------------------------------------------------

// Short lines spread over a square site whose side grows with their count
// (one line per 100 square metres at every size).
double siteSide(int lines) { return std::sqrt(static_cast<double>(lines)) * 10.0; }

// The side of the site shown by the view: the whole site, or the site of
// 10,000 lines, which the view shows at the same scale in every document, so
// that the undone line's box meets about as many lines at every size.
enum class Shown { WholeSite, SameScale };

double shownSide(int lines, Shown shown) {
    return shown == Shown::WholeSite ? siteSide(lines) : siteSide(10000);
}

// The document of the lines, its view showing the shown side from the
// site's corner and the tiles laid over what it shows.
DocumentRecord* lineDocument(int lines, Shown shown) {
    static std::map<std::pair<int, Shown>, DocumentRecord*> documents;
    DocumentRecord*& doc = documents[{lines, shown}];
    if (doc) {
        currentDocument = doc;
        return doc;
    }
    doc = newBenchDocument();
    drawOnInsert = false;
    autoRefreshFeatures = false;
    const double side = siteSide(lines);
    newOperationSerial();
    insertRandomShortLines(lines, side, 1214);
    doc->viewKind = 2;
    ViewWindow& v = documentViews(doc)->forMode(2);
    v.clientRect[2] = kWidth - 18;
    v.clientRect[3] = kHeight - 18;
    v.scaleX = v.scaleY = 1.0;
    const double shownSize = shownSide(lines, shown);
    v.zoomX = v.zoomY = (kHeight - 18) / shownSize;
    v.shiftX = v.shiftY = 0.0;
    rebuildTiles(0, 0, shownSize, shownSize);
    drawOnInsert = true;
    return doc;
}

void undoErase(benchmark::State& state, Shown shown) {
    planWindow();
    const int lines = static_cast<int>(state.range(0));
    DocumentRecord* doc = lineDocument(lines, shown);
    const double side = shownSide(lines, shown);
    for (auto _ : state) {
        // The line the user draws: its own operation, drawn on insertion.
        state.PauseTiming();
        newOperationSerial();
        LineItem l;
        l.header.kind = Kind::Line;
        l.props.penWidth = 1;
        l.start = {side * 0.4, side * 0.4, 0};
        l.end = {side * 0.45, side * 0.43, 0};
        insertItem(&l.header);
        state.ResumeTiming();
        undoRedoLastOperation();
    }
    state.counters["items"] = static_cast<double>(doc->lines.count);
}

// The view at one scale at both sizes: the undone line, its box and the
// lines under it are alike, only the document grows.
void BM_UndoErase(benchmark::State& state) { undoErase(state, Shown::SameScale); }

// The view showing the whole site: the undone line and its box grow with the
// site, and so does the count of lines drawn again in the box (ten times as
// many at 100,000 lines).
void BM_UndoEraseWholeSite(benchmark::State& state) { undoErase(state, Shown::WholeSite); }

}  // namespace

BENCHMARK(BM_ItemDrawing_Redraw100kMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoErase)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoEraseWholeSite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
