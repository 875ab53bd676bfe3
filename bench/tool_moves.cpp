// Mouse moves of the drawing tools in their rubber-band steps, on documents
// of 10,000 and 100,000 items: each move goes the whole way the main loop
// sends it, through cursor tracking (device to world, grid and snap search,
// cursor shape), the input router (constraints, read-out), the dispatcher
// (pre-check, tool) and the tool's XOR feedback in a 1280 x 960 plan window.
//
// The documents hold lines, circles and arcs, polylines, 3D points, texts,
// user contours and plateaus, at the same density (one item per 100 square
// metres) on a site that grows with the item count, with a surface built
// from the 3D points and contours. The view shows the middle of the site at
// two pixels to the metre, whatever its size, so a move meets the same
// drawing around the cursor in both documents: the time of a move at 100,000
// items against 10,000 shows what a move costs for the items it never
// comes near.
//
// BM_ToolMove/<tool>/<items>: the tool is brought into its rubber-band step
// (kRubberBandEntries), then the cursor runs a path of kMovesPerRun moves;
// the counter "per_move" is the time of one move (seconds). To add a tool,
// add its entry and its two rows.
//
// The transform tools (905 move, 901 rotate, 903 mirror) work on 1,000
// selected lines around the middle of the view
// (selectAroundMiddle); their entry starts the tool and gives it the points
// before the one that follows the cursor.
//
// The plateau slants tool (8124) is measured while it edits the edges of
// one selected plateau, its settings dialog answered by keys; a move there
// shows the plateau's outline again.
//
// BM_DragCommit/<points>: the last click of a move of that many selected 3D
// points of a survey (sub-kind 0x10000) on a document of their own, whose
// changed-point list already holds as many entries of other points: the
// points are written back under one operation, and the version before the
// move of each goes into the changed-point list (a transform set holds at
// most 9,999 items, so 10,000 selected points move 9,999). The counter
// "per_point" is the time per moved point.
//
// BM_ToolClick/300/<items>: one click of the text tool in the middle of the
// view, the whole way: the search of the texts under the point, the text
// entry dialog shown, a text typed into it by keys and OK, the new text laid
// out and inserted. BM_ToolClick/907/<items> and /908/<items>: one Alt-click
// (Ctrl+Alt-click) of the fresh line tool, which the pre-check turns into
// the settings tool, on the middle of a line near the middle of the view, a
// different line each time: the pick, the
// line's settings made the defaults (907), or the defaults given to the line
// as one operation with the selection changed to it (908). The counter
// "per_click" is the time of one click.
//
// BM_SelectionRefresh/<items>: after a click of the selection tool on a line
// of the drawing, what every selection change costs the controls: the
// property bar's refresh (the common layer, style and colour of the
// selection) and the tool-options menu entry (updateToolOptionItems).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <random>
#include <vector>

#include "database/block_model_records.h"
#include "database/blocks.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/item_index.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/operation_serials.h"
#include "database/plateau_records.h"
#include "database/selection.h"
#include "database/tile_index.h"
#include "records/vertex_lists.h"
#include "geometry/segment_pair_intersection.h"
#include "bench_site_items.h"
#include "headless_window.h"
#include "io/raster_template.h"
#include "planview/view_bitmaps.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"
#include "terrain/build_progress.h"
#include "terrain/surface_build.h"
#include "tools/curve_input.h"
#include "tools/input_routing.h"
#include "tools/paste_drag_tool.h"
#include "tools/tool_input.h"
#include "app/tool_palette.h"
#include "desktop/input.h"
#include "platform/program_resources.h"
#include "ui/tool_options.h"
#include "ui/property_bar.h"

using namespace desktop;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;
// Pixels to the metre of the plan view.
constexpr double kZoom = 2.0;
// Items per square metre of the site: 10,000 items on a square of 1 km.
constexpr double kItemsPerSquareMetre = 0.01;
constexpr int kMovesPerRun = 256;
constexpr int kSelectionTool = 900;
constexpr int kLineTool = 90;
// The text of the text entry dialog, and the plateau dialog's "Change
// slope..." button.
constexpr int kTextEntryField = 103;
constexpr int kChangeSlopeButton = 119;
// Selection category of the block models.
constexpr int kBlockModelCategory = 13;

int neverCancel(int, int) { return 1; }

// ---- the documents ----------------------------------------------------------------

double siteSide(int items) { return std::sqrt(items / kItemsPerSquareMetre); }

void insertContour(const Point2D& a, const Point2D& b, double level) {
    ContourLine contour;
    initContourLine(&contour);
    ContourPiece piece;
    piece.start = a;
    piece.end = b;
    for (int i = 0; i < 2; ++i) {
        ContourVertex v;
        v.t = i;
        v.flags = 0x1f;
        setContourPieceVertex(&piece, i, v);
    }
    setContourPiece(&contour, 0, piece);
    freeContourPieceVertices(&piece);
    setContourBox(&contour, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    contour.level = level;
    contour.props.flags |= 0x20000;  // a user contour
    insertItem(Kind::ContourLine, &contour.header);
    freeContourLine(&contour);
}

// The items of a document of `items` items over a square site of the side:
// half lines, 15 % circles and arcs, 10 % polylines of five vertices, 15 %
// 3D points, 5 % texts, 5 % user contours, and a plateau per 1000 items.
void fillDocument(int items, double side, std::mt19937& rng) {
    std::uniform_real_distribution<double> coord(0.0, side);
    std::uniform_real_distribution<double> step(-5.0, 5.0);
    auto at = [&] { return Point2D{coord(rng), coord(rng)}; };
    for (int i = 0; i < items / 2; ++i) {
        LineItem l;
        l.header.kind = Kind::Line;
        const Point2D a = at();
        l.start = {a.x, a.y, 0};
        l.end = {a.x + step(rng), a.y + step(rng), 0};
        insertItem(&l.header);
    }
    for (int i = 0; i < items * 15 / 100; ++i) {
        CircleItem c;
        c.header.kind = i % 2 ? Kind::Arc : Kind::Circle;
        const Point2D a = at();
        c.centre = {a.x, a.y, 0};
        c.radius = 1.0 + (i % 4);
        c.startAngle = 30;
        c.endAngle = 200;
        insertItem(&c.header);
    }
    for (int i = 0; i < items / 10; ++i) {
        VertexListItem v;
        v.header.kind = Kind::Polyline;
        initVertexList(&v);
        const Point2D a = at();
        Point3D p{a.x, a.y, 0};
        for (int k = 0; k < 5; ++k) {
            setCurveVertex(&v, &p, k);
            p.x += step(rng);
            p.y += step(rng);
        }
        insertItem(&v.header);
        freeVertexList(&v);
    }
    for (int i = 0; i < items * 15 / 100; ++i) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.props.layerId = 113;
        // Appended without the search for a point at the same place, new
        // since the last build.
        p.props.flags = 0x80000;
        const Point2D a = at();
        p.position = {a.x, a.y, benchTerrainAt(a.x, a.y)};
        insertItem(&p.header);
    }
    for (int i = 0; i < items / 20; ++i) {
        DBText text;
        text.header.kind = Kind::Text;
        const Point2D a = at();
        text.box.setReference(a.x, a.y, 6, 2, 0);
        text.box.validate();
        insertItem(&text.header);
    }
    for (int i = 0; i < items / 20; ++i) {
        const Point2D a = at();
        insertContour(a, {a.x + step(rng), a.y + step(rng)}, std::round(benchTerrainAt(a.x, a.y)));
    }
    for (int i = 0; i < items / 1000; ++i) {
        const Point2D a = at();
        insertBenchPlateau(a, 20.0, benchTerrainAt(a.x, a.y));
    }
}

// The view shows the middle of the site at kZoom pixels to the metre.
void showSiteMiddle(DocumentRecord& doc, double side) {
    doc.viewKind = 2;
    ViewWindow& v = documentViews(&doc)->forMode(2);
    v.clientRect[2] = kWidth - 18;
    v.clientRect[3] = kHeight - 18;
    v.scaleX = v.scaleY = 1.0;
    v.zoomX = v.zoomY = kZoom;
    v.shiftX = side / 2 - v.clientRect[2] / (2 * kZoom);
    v.shiftY = side / 2 - v.clientRect[3] / (2 * kZoom);
}

// The tiles lie over the part of the site the view shows, as the running
// program lays them after every view change.
void tileTheView() {
    const Point2D lowerLeft = deviceToWorld(0, kHeight - 18);
    const Point2D upperRight = deviceToWorld(kWidth - 18, 0);
    rebuildTiles(lowerLeft.x, lowerLeft.y, upperRight.x, upperRight.y);
}

// A new current document with the default layers and line styles, tiled
// over the square site of the side, with its first operation open.
DocumentRecord* openSiteDocument(double side) {
    auto* doc = new DocumentRecord;
    currentDocument = doc;
    drawOnInsert = false;
    autoRefreshFeatures = false;
    initDocumentDatabase();
    createDefaultLayers();
    createDefaultLineStyles();
    buildTileGrid(0, 0, side, side, documentTiles());
    newOperationSerial();
    return doc;
}

DocumentRecord* buildDocument(int items) {
    const double side = siteSide(items);
    DocumentRecord* doc = openSiteDocument(side);
    std::mt19937 rng(20261214);
    fillDocument(items, side, rng);
    const ProgressPoll before = setProgressPoll(neverCancel);
    int result = 0;
    buildSurfaceFromFeatures(result);
    setProgressPoll(before);
    showSiteMiddle(*doc, side);
    tileTheView();
    resetToolInput();
    return doc;
}

// The plan window the feedback is drawn into, made once.
HWND planWindow() {
    static HWND w = headlessPlanTarget("ToolMoveBench", kWidth, kHeight);
    return w;
}

// The document of the size, built once and kept; it becomes the current one.
DocumentRecord* moveDocument(int items) {
    static std::map<int, DocumentRecord*> documents;
    planWindow();
    DocumentRecord*& doc = documents[items];
    if (!doc) doc = buildDocument(items);
    currentDocument = doc;
    return doc;
}

// ---- the input, as the main loop hands it on ----------------------------------------

// The pixel of a world point in the plan view.
desktop::Point pixelOf(Point2D p) { return worldToDevice(p.x, p.y); }

void click(Point2D p) {
    const desktop::Point d = pixelOf(p);
    trackCursor(d.x, d.y, kRouteMove);
    trackCursor(d.x, d.y, kRoutePoint);
}

// The pixel path of a run: a loop around the middle of the view.
const std::vector<desktop::Point>& movePath() {
    static const std::vector<desktop::Point> path = [] {
        std::vector<desktop::Point> p;
        for (int i = 0; i < kMovesPerRun; ++i) {
            const double a = 6.283185307179586 * i / kMovesPerRun;
            p.push_back({static_cast<int>(kWidth / 2 + 200 * std::cos(a)),
                         static_cast<int>(kHeight / 2 + 150 * std::sin(a))});
        }
        return p;
    }();
    return path;
}

// ---- dialogs answered by keys -----------------------------------------------------

// The keys a user gives a dialog, one step a timer tick of the dialog's loop
// (the headless clock jumps over the waits), the steps taken in turn over
// and over while a dialog with the control stands.
class DialogAnswer {
public:
    DialogAnswer(int control, std::vector<void (*)()> steps) {
        control_ = control;
        steps_ = std::move(steps);
        next_ = 0;
        timer_ = SetTimer(nullptr, 0, 1, tick);
    }
    ~DialogAnswer() { KillTimer(nullptr, timer_); }
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;

private:
    static void tick(HWND, UINT, WPARAM, std::uint32_t) {
        // Outside the dialog the keys would go to the view: the steps wait.
        if (steps_.empty() || GetActiveWindow() == nullptr ||
            GetDlgItem(GetActiveWindow(), control_) == nullptr)
            return;
        steps_[next_++ % steps_.size()]();
    }
    static inline int control_ = 0;
    static inline std::vector<void (*)()> steps_;
    static inline std::size_t next_ = 0;
    UINT timer_ = 0;
};

// ---- the tools in their rubber-band steps -----------------------------------------

// Brings the current tool into the step whose moves are measured; the view's
// middle is the world point `middle`.
using RubberBandEntry = void (*)(Point2D middle);

void nodesPlaced(Point2D m) {
    click({m.x - 120, m.y - 40});
    click({m.x - 60, m.y + 30});
}
void strokeStarted(Point2D m) { click({m.x - 120, m.y}); }
// The scan label follows the cursor with its read-out from its first move on.
void scanStarted(Point2D m) {
    const desktop::Point d = pixelOf(m);
    trackCursor(d.x, d.y, kRouteMove);
}

// The selection rectangle opens at a press on empty paper: the press goes
// to the first spot on the way from the middle where nothing lies.
void selectionRectangleOpened(Point2D m) {
    for (int k = 0; k < 64; ++k) {
        click({m.x - 120 + 0.37 * k, m.y - 40 + 0.53 * k});
        if (currentToolInputState()->step == 1) return;
        routeEvent(kRouteCancel, getCursorPoint());
    }
}
// The zoom rectangle after its first corner.
void zoomCornerPlaced(Point2D m) { click({m.x - 120, m.y - 40}); }
// The zoom-and-pan target after the source and the target's first corner.
void panTargetStarted(Point2D m) {
    click({m.x - 120, m.y - 40});
    click({m.x - 60, m.y + 30});
    click({m.x + 10, m.y - 20});
}

// The arc touching two lines after its two picks: two lines of its own
// near the middle, inserted once into each document, picked away from their
// corner.
void touchingArcPicked(Point2D m) {
    static const DocumentRecord* linesIn = nullptr;
    if (linesIn != currentDocument) {
        linesIn = currentDocument;
        const Point2D ends[2][2] = {{{m.x - 150, m.y - 60}, {m.x + 150, m.y - 60}},
                                    {{m.x + 100, m.y - 200}, {m.x + 100, m.y + 100}}};
        for (const auto& e : ends) {
            LineItem line;
            line.header.kind = Kind::Line;
            line.header.state = StateNormal;
            line.start = {e[0].x, e[0].y, 0.0};
            line.end = {e[1].x, e[1].y, 0.0};
            insertItem(&line.header);
        }
    }
    click({m.x - 100, m.y - 60});
    click({m.x + 100, m.y + 50});
}

// The lines nearest the middle (at most `count`) become the selection,
// every other item loses its selection.
void selectAroundMiddle(Point2D m, int count) {
    DocumentRecord& doc = *currentDocument;
    std::vector<std::pair<double, int>> byDistance;
    for (int i = 0; i < doc.lines.count; ++i) {
        LineItem* l = tableRecord<LineItem>(doc.lines, i);
        if (l->header.state <= 0) continue;
        if (l->header.state == StateSelected) l->header.state = StateNormal;
        byDistance.push_back({std::hypot(l->start.x - m.x, l->start.y - m.y), i});
    }
    const std::size_t n = std::min<std::size_t>(count, byDistance.size());
    std::partial_sort(byDistance.begin(), byDistance.begin() + n, byDistance.end());
    for (std::size_t k = 0; k < n; ++k)
        tableRecord<LineItem>(doc.lines, byDistance[k].second)->header.state = StateSelected;
    noteItemStatesChanged();
}

// The transform tools after their set is built and their first point given:
// the selection follows the cursor from the reference point (905).
constexpr int kSelectedForTransforms = 1000;
void selectionDragStarted(Point2D m) {
    selectAroundMiddle(m, kSelectedForTransforms);
    const desktop::Point d = pixelOf(m);
    trackCursor(d.x, d.y, kRouteMove);
    click({m.x - 120, m.y - 40});
}

// Rotate after the centre and the start direction (901): the rectangle of
// the set turns with the cursor; mirror after the first axis point (903):
// it is reflected about the axis to the cursor.
void transformPointsGiven(Point2D m, std::initializer_list<Point2D> points) {
    selectAroundMiddle(m, kSelectedForTransforms);
    const desktop::Point d = pixelOf(m);
    trackCursor(d.x, d.y, kRouteMove);
    for (const Point2D& p : points) click(p);
}
void rotationSweeping(Point2D m) { transformPointsGiven(m, {m, {m.x + 100, m.y}}); }
void mirrorAxisStarted(Point2D m) { transformPointsGiven(m, {{m.x, m.y - 100}}); }

// A paste of 1,000 lines around the middle, made afresh for every run (the
// cancel before a run throws the paste away), placed over the selection
// tool and dragged from a press inside its frame (1140).
constexpr int kPastedLines = 1000;
void pasteDragged(Point2D m) {
    currentToolInputState()->currentTool = kSelectionTool;
    std::mt19937 rng(1140);
    std::uniform_real_distribution<double> offset(-50.0, 50.0);
    for (int i = 0; i < kPastedLines; ++i) {
        LineItem line;
        line.header.kind = Kind::Line;
        line.header.state = StateNormal;
        const Point2D a{m.x + offset(rng), m.y + offset(rng)};
        line.start = {a.x, a.y, 0.0};
        line.end = {a.x + 3.0, a.y + 2.0, 0.0};
        addItemToBlock(&currentDocument->pasteBlock, &line.header);
    }
    startPasteDrag();
    click(m);
}

// The section line after its start point (801).
void sectionStarted(Point2D m) { click({m.x - 120, m.y - 40}); }

// The block-placing copy following the cursor (8038): a block model of its
// own near the middle, inserted once into each document and selected afresh
// for every run (the cancel before a run deselects the block models).
void blockCopyFollowing(Point2D m) {
    static const DocumentRecord* modelIn = nullptr;
    if (modelIn != currentDocument) {
        modelIn = currentDocument;
        BlockModelItem model;
        initItemFromDefaults(Kind::BlockModel, &model.header, true);
        const Point2D corners[] = {{0, 0}, {12, 0}, {12, 8}, {0, 8}, {0, 0}};
        for (int i = 0; i < 5; ++i)
            setBlockModelNode(&model, Point3D{m.x - 150 + corners[i].x, m.y + 80 + corners[i].y, 0.0}, i);
        model.header.state = StateNormal;
        insertItem(&model.header);
        freeBlockModelRecord(&model);
    }
    selectByCategory(kBlockModelCategory, false);
    const desktop::Point d = pixelOf(m);
    trackCursor(d.x, d.y, kRouteMove);
}

// The template turning with the cursor (950) after its centre and the point
// that turns: the frame of a 1024 x 768 template shown over the middle of
// the view, given once to each document, follows the cursor.
void templateTurning(Point2D m) {
    static const DocumentRecord* templateIn = nullptr;
    if (templateIn != currentDocument) {
        templateIn = currentDocument;
        RasterTemplate& t = documentTemplate(currentDocument);
        t.sourceWidth = 1024;
        t.sourceHeight = 768;
        t.angle = 0.0;
        t.sourceBits.assign(1024 * 768 / 8, 0xF0);
        TemplateBitmap& shown = currentDocument->viewBitmaps.raster;
        shown.width = 1024;
        shown.height = 768;
        const double corners[4] = {m.x - 256, m.y - 192, m.x + 256, m.y + 192};
        std::copy(corners, corners + 4, shown.worldCorners);
        currentDocument->rasterTemplate.shown = 1;
        currentDocument->rasterTemplate.loadCount = 1;
        rotateTemplate(kRotateRebuild);
    }
    nodesPlaced(m);
}

// The plateau slants tool editing the edges of the plateau nearest the
// middle (8124): that plateau alone selected for every run, the tool's
// settings dialog answered with "Change slope..." (Tab to it, Space).
void slantsEditing(Point2D m) {
    ensureProgramResources();
    int nearest = -1;
    double best = 1e101;
    for (int i = 0; i < plateauCount(); ++i) {
        PlateauItem* p = plateauRecordAt(i);
        if (!p || p->header.state <= 0) continue;
        if (p->header.state == StateSelected) p->header.state = StateNormal;
        Point3D corner{};
        getPlateauNode(p, corner, 0);
        const double d = std::hypot(corner.x - m.x, corner.y - m.y);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    if (nearest < 0) return;
    plateauRecordAt(nearest)->header.state = StateSelected;
    noteItemStatesChanged();
    DialogAnswer answer(kChangeSlopeButton, {[] {
                            const HWND box = GetActiveWindow();
                            injectKeyPress(GetFocus() == GetDlgItem(box, kChangeSlopeButton) ? VK_SPACE
                                                                                             : VK_TAB);
                        }});
    const desktop::Point d = pixelOf(m);
    trackCursor(d.x, d.y, kRouteMove);
}

// The arcs in their sweep (200 after the centre and an end point, 202 after
// three perimeter points), the chain after its tangent (203), the arc over a
// chord (206) and the touching arc after its picks (208); the two-point
// dimension's line (1001) and the angle dimension's arc (1005).
// The fills by nodes after two nodes (600, 602), the rectangle fill after
// its first side (601).
// The grid's second axis after its origin and first axis (5001), the
// template scale's span after its first point (705) and the pan's drag
// vector after its start (805).
const std::map<int, RubberBandEntry> kRubberBandEntries = {
    {600, nodesPlaced},          {601, nodesPlaced},      {602, nodesPlaced},
    {101, nodesPlaced},          {400, strokeStarted},    {500, nodesPlaced},
    {8040, nodesPlaced},         {1301, scanStarted},     {8021, nodesPlaced},
    {8121, nodesPlaced},         {8123, nodesPlaced},     {900, selectionRectangleOpened},
    {700, zoomCornerPlaced},     {704, panTargetStarted}, {200, nodesPlaced},
    {202, panTargetStarted},     {203, nodesPlaced},      {206, nodesPlaced},
    {208, touchingArcPicked},    {1001, nodesPlaced},     {1005, panTargetStarted},
    {905, selectionDragStarted}, {901, rotationSweeping}, {903, mirrorAxisStarted},
    {1140, pasteDragged},        {801, sectionStarted},   {8038, blockCopyFollowing},
    {5001, nodesPlaced},         {705, strokeStarted},    {950, templateTurning},
    {805, strokeStarted},        {8124, slantsEditing},
};

// Chooses the tool afresh and enters its rubber-band step.
void enterRubberBand(int tool, RubberBandEntry entry, Point2D middle) {
    routeEvent(kRouteCancel, getCursorPoint());
    ToolInputState* s = currentToolInputState();
    s->currentTool = tool;
    s->step = kToolNotStarted;
    s->idle = 1;
    entry(middle);
}

void BM_ToolMove(benchmark::State& state) {
    const int tool = static_cast<int>(state.range(0));
    const int items = static_cast<int>(state.range(1));
    const auto entry = kRubberBandEntries.find(tool);
    if (entry == kRubberBandEntries.end()) {
        state.SkipWithError("no rubber-band entry for the tool");
        return;
    }
    const DocumentRecord* doc = moveDocument(items);
    const double side = siteSide(items);
    const Point2D middle{side / 2, side / 2};
    const std::vector<desktop::Point>& path = movePath();
    int step = 0;
    for (auto _ : state) {
        // Each run starts the construction afresh, so that a tool whose
        // rubber band grows with the moves (the freehand stroke) measures
        // the same stroke every run.
        state.PauseTiming();
        enterRubberBand(tool, entry->second, middle);
        step = currentToolInputState()->step;
        state.ResumeTiming();
        for (const desktop::Point& p : path) trackCursor(p.x, p.y, kRouteMove);
    }
    routeEvent(kRouteCancel, getCursorPoint());
    // 1 when the document's surface was built (it has its site boundary).
    state.counters["surface"] = doc->boundaryIndex >= 0 ? 1 : 0;
    // The step the entry brought the tool to: 0 means its clicks were refused.
    state.counters["step"] = step;
    state.counters["per_move"] = benchmark::Counter(static_cast<double>(state.iterations()) * kMovesPerRun,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ToolMove)
    ->Args({101, 10000})
    ->Args({101, 100000})
    ->Args({400, 10000})
    ->Args({400, 100000})
    ->Args({500, 10000})
    ->Args({500, 100000})
    ->Args({8040, 10000})
    ->Args({8040, 100000})
    ->Args({1301, 10000})
    ->Args({1301, 100000})
    ->Args({8021, 10000})
    ->Args({8021, 100000})
    ->Args({8121, 10000})
    ->Args({8121, 100000})
    ->Args({8123, 10000})
    ->Args({8123, 100000})
    ->Args({900, 10000})
    ->Args({900, 100000})
    ->Args({700, 10000})
    ->Args({700, 100000})
    ->Args({704, 10000})
    ->Args({704, 100000})
    ->Args({200, 100000})
    ->Args({202, 100000})
    ->Args({203, 100000})
    ->Args({206, 100000})
    ->Args({208, 100000})
    ->Args({1001, 100000})
    ->Args({1005, 100000})
    ->Args({600, 100000})
    ->Args({601, 100000})
    ->Args({602, 100000})
    ->Args({905, 10000})
    ->Args({905, 100000})
    ->Args({901, 10000})
    ->Args({901, 100000})
    ->Args({903, 10000})
    ->Args({903, 100000})
    ->Args({1140, 10000})
    ->Args({1140, 100000})
    ->Args({801, 10000})
    ->Args({801, 100000})
    ->Args({8038, 10000})
    ->Args({8038, 100000})
    ->Args({5001, 100000})
    ->Args({705, 100000})
    ->Args({950, 100000})
    ->Args({805, 100000})
    ->Args({8124, 10000})
    ->Args({8124, 100000})
    ->Unit(benchmark::kMillisecond);

// ---- the commit of a move -------------------------------------------------------

// The side of the drag commit's site (metres).
constexpr double kDragCommitSite = 1000.0;

// A document of `points` selected survey points on the site and a
// changed-point list holding as many entries of other points; the tool 905
// has its reference point and waits for the point that places the move.
DocumentRecord* dragCommitDocument(int points) {
    DocumentRecord* doc = openSiteDocument(kDragCommitSite);
    const double side = kDragCommitSite;
    std::mt19937 rng(905);
    std::uniform_real_distribution<double> coord(0.0, side);
    PointItem earlier;
    earlier.header.kind = Kind::Point;
    for (int i = 0; i < points; ++i) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.props.flags = 0x10000;
        p.position = {coord(rng), coord(rng), 10.0};
        insertItem(&p.header);
        // An entry of a point moved before, with an item id no point of
        // the drawing has.
        earlier.header.itemId = -1 - i;
        doc->changedPoints.append(earlier);
    }
    setAllSelected(true);
    showSiteMiddle(*doc, side);
    tileTheView();
    resetToolInput();
    ToolInputState* s = currentToolInputState();
    s->currentTool = 905;
    const desktop::Point d = pixelOf({side / 2, side / 2});
    trackCursor(d.x, d.y, kRouteMove);
    click({side / 2, side / 2});
    return doc;
}

void BM_DragCommit(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const double side = kDragCommitSite;
    planWindow();
    int recorded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DocumentRecord* doc = dragCommitDocument(points);
        state.ResumeTiming();
        click({side / 2 + 20.0, side / 2 + 30.0});
        state.PauseTiming();
        recorded = doc->changedPoints._count - points;
        releaseDocumentViews(doc);
        releaseDocumentDatabase();
        currentDocument = nullptr;
        delete doc;
        state.ResumeTiming();
    }
    // The entries the move added: one per moved point.
    state.counters["recorded"] = recorded;
    state.counters["per_point"] = benchmark::Counter(static_cast<double>(state.iterations()) * points,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DragCommit)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- clicks that open the text entry dialog ------------------------------------------

// The middles of the live lines within 60 m of the point, at most 256 of
// them: the places where the settings tools find one line.
std::vector<Point2D> lineMiddlesAround(const DocumentRecord& doc, Point2D middle) {
    std::vector<Point2D> out;
    for (int i = 0; i < doc.lines.count && out.size() < 256; ++i) {
        const LineItem* l = tableRecord<LineItem>(doc.lines, i);
        const Point2D m{(l->start.x + l->end.x) / 2, (l->start.y + l->end.y) / 2};
        if (l->header.state > 0 && std::hypot(m.x - middle.x, m.y - middle.y) < 60) out.push_back(m);
    }
    return out;
}

void BM_ToolClick(benchmark::State& state) {
    const int tool = static_cast<int>(state.range(0));
    const int items = static_cast<int>(state.range(1));
    ensureProgramResources();
    const DocumentRecord* doc = moveDocument(items);
    const double side = siteSide(items);
    const Point2D middle{side / 2, side / 2};
    routeEvent(kRouteCancel, getCursorPoint());
    // The settings tools are what an Alt-click (with Ctrl: a Ctrl+Alt-click)
    // of the fresh line tool turns into.
    const bool settingsTool = tool == 907 || tool == 908;
    ToolInputState* s = currentToolInputState();
    s->currentTool = settingsTool ? kLineTool : tool;
    s->step = kToolNotStarted;
    s->idle = 1;
    if (settingsTool) injectKey(VK_MENU, true);
    if (tool == 908) injectKey(VK_CONTROL, true);
    const int textsBefore = doc->texts.count;
    // A word, Tab to OK, Return.
    DialogAnswer answer(kTextEntryField, {[] { injectText("Pond"); }, [] { injectKeyPress(VK_TAB); },
                                          [] { injectKeyPress(VK_RETURN); }});
    const std::vector<Point2D> lines = lineMiddlesAround(*doc, middle);
    int k = 0;
    for (auto _ : state) {
        if (settingsTool) {
            click(lines[static_cast<std::size_t>(k++) % lines.size()]);
            continue;
        }
        // A new spot every click, on a small loop around the middle.
        const double a = 0.7 * k++;
        click({middle.x + 40 * std::cos(a), middle.y + 30 * std::sin(a)});
    }
    if (tool == 908) injectKey(VK_CONTROL, false);
    if (settingsTool) injectKey(VK_MENU, false);
    routeEvent(kRouteCancel, getCursorPoint());
    state.counters["texts_added"] = doc->texts.count - textsBefore;
    state.counters["per_click"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ToolClick)
    ->Args({300, 100000})
    ->Args({907, 100000})
    ->Args({908, 100000})
    ->Unit(benchmark::kMillisecond);

// ---- the controls after a selection change -----------------------------------------

void BM_SelectionRefresh(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    DocumentRecord* doc = moveDocument(items);
    const double side = siteSide(items);
    const Point2D middle{side / 2, side / 2};
    // A line of its own at the middle, for the clicks to land on.
    static const DocumentRecord* lineIn = nullptr;
    if (lineIn != doc) {
        lineIn = doc;
        LineItem line;
        line.header.kind = Kind::Line;
        line.header.state = StateNormal;
        line.start = {middle.x - 30, middle.y, 0.0};
        line.end = {middle.x + 30, middle.y, 0.0};
        insertItem(&line.header);
    }
    // A bar of its own on the plan window: its lists and colour button do
    // not change what the refresh reads.
    PropertyBar bar(planWindow(), {0, 0, 651, 24});
    routeEvent(kRouteCancel, getCursorPoint());
    ToolInputState* s = currentToolInputState();
    s->currentTool = 900;
    s->step = kToolNotStarted;
    s->idle = 1;
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every click toggles the line's selection: selected and not in turn.
        click({middle.x - 20 + (k++ % 2), middle.y});
        routeEvent(kRouteCancel, getCursorPoint());
        doc->propertyBar = &bar;
        state.ResumeTiming();
        bar.refresh(currentToolFamily());
        updateToolOptionItems();
        state.PauseTiming();
        doc->propertyBar = nullptr;
        state.ResumeTiming();
    }
    state.counters["per_refresh"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_SelectionRefresh)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
