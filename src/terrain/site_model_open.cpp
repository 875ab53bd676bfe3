/*
 * Holds the one set of working lists and the one progress record that the code building or writing
 * the 3D model shares. open3DModel closes what is open, checks the grid size, sets the tolerance,
 * sizes the store from an edge estimate and then makes lists to match the document's feature
 * counts; close3DModel takes it all down. The list accessors at the end hand out handles still
 * owned here, so one fetched before a close must not be used after it. Closing does not itself
 * reset the progress record.
 */
#include "terrain/site_model_open.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "plateaus/plateau_table.h"
#include "terrain/cell_volume.h"

namespace {

constexpr int kModelTooLarge = 8118;
constexpr int kExportMode = 2;
constexpr int kProgressStepsPerRun = 140;
constexpr std::int32_t kModelFixedSteps = 1069;
constexpr std::int32_t kExportFixedSteps = 6002;
constexpr std::int32_t kMinEdgeEstimate = 100;

// The builders' working lists, made by open3DModel.
struct BuilderLists {
    bool open = false;
    // Counts as they were when the lists were made; loops over the lists go by these, since the
    // document's own counts may have changed since.
    ModelFeatureLists counts;
    IntList boundaryOutline = nullptr;
    std::vector<IntList> pathOutline, roadOutline, plateauOutline;
    std::vector<IntList> pathCell, roadCell, plateauCell;
    std::vector<IntList> sideEdges;
    std::vector<HandleList> sideVertices;
    IntList cellEdges = nullptr;
    IntList front = nullptr;
    IntList walk = nullptr;
    IntList faceLoop = nullptr;
    GridCell entries;
    Point3D corners[4] = {};
};
BuilderLists lists;
ModelProgress progress;

int nonNegative(int n) { return n < 0 ? 0 : n; }

// The assign overwrites old handles without disposing of them, so the vector must have been
// released first; open3DModel ensures that by closing before it opens.
void makeLists(std::vector<IntList>& out, int n) {
    out.assign(static_cast<std::size_t>(n), nullptr);
    for (IntList& l : out) l = newIntList();
}
void makeHandleLists(std::vector<HandleList>& out, int n) {
    out.assign(static_cast<std::size_t>(n), nullptr);
    for (HandleList& l : out) l = newHandleList();
}
void releaseLists(std::vector<IntList>& v) {
    for (IntList& l : v) disposeIntList(l);
    v.clear();
}

// Gives null for an index outside the vector, and so for every index once the lists are released.
IntList listAt(const std::vector<IntList>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : nullptr;
}

// Node counts of the site's height grid; false without one.
bool heightGridNodes(std::int32_t& nx, std::int32_t& ny) {
    nx = ny = 0;
    return terrainHeightGrid(nx, ny) != nullptr && nx > 0 && ny > 0;
}

// Negative counts become zero, so that none can lower a progress total.
ModelProgressCounts documentCounts() {
    ModelProgressCounts c;
    heightGridNodes(c.nx, c.ny);
    c.paths = nonNegative(pathCount());
    c.roads = nonNegative(roadCount());
    c.plateauRecords = nonNegative(plateauRecordCount());
    if (const DocumentRecord* doc = currentDocument) {
        c.contourLines = nonNegative(doc->contours.count);
        c.points = nonNegative(doc->points.count);
    }
    return c;
}

void openBuilderLists(int rows) {
    ModelFeatureLists& n = lists.counts;
    n.paths = nonNegative(pathCount());
    n.roads = nonNegative(roadCount());
    n.plateauRecords = nonNegative(plateauRecordCount());
    n.rows = rows;
    lists.boundaryOutline = newIntList();
    makeLists(lists.pathOutline, n.paths);
    makeLists(lists.roadOutline, n.roads);
    makeLists(lists.plateauOutline, n.plateauRecords);
    makeLists(lists.plateauCell, n.plateauRecords);
    makeLists(lists.pathCell, n.paths);
    makeLists(lists.roadCell, n.roads);
    makeLists(lists.sideEdges, rows);
    makeHandleLists(lists.sideVertices, rows);
    lists.cellEdges = newIntList();
    lists.front = newIntList();
    lists.walk = newIntList();
    lists.faceLoop = newIntList();
    gridCellInit(lists.entries);
    lists.entries.keepsRoom = true;
    lists.open = true;
}

void closeBuilderLists() {
    // Makes a repeated close, or one before the first open, do nothing.
    if (!lists.open) return;
    disposeIntList(lists.boundaryOutline);
    // The braces deduce a single pointer type, so sideVertices can stand here only while
    // HandleList and IntList are the same type.
    for (auto* v : {&lists.pathOutline, &lists.roadOutline, &lists.plateauOutline, &lists.pathCell,
                    &lists.roadCell, &lists.plateauCell, &lists.sideEdges, &lists.sideVertices})
        releaseLists(*v);
    disposeIntList(lists.cellEdges);
    disposeIntList(lists.front);
    disposeIntList(lists.walk);
    disposeIntList(lists.faceLoop);
    gridCellRelease(lists.entries);
    lists.counts = ModelFeatureLists{};
    lists.open = false;
}

// The cancel poll with the progress; false on cancel.
bool pollProgress() { return checkCancel(progress.total, progress.done) != kPollCancel; }

}  // namespace

// ------------------------------------------------------------------ tolerance

double toleranceForExtent(bool haveExtent, double xmin, double ymin, double xmax, double ymax) {
    if (!haveExtent) return 1e-8;
    // The distance from the origin decides, not the size of the site: doubles lie further apart at
    // large coordinates. A site 50 wide at x = 250000 gets 1e-6, and a largest value of exactly
    // 1000 gets 1e-7.
    const double largest = std::max({std::fabs(xmin), std::fabs(ymin), std::fabs(xmax), std::fabs(ymax)});
    if (largest >= 100000.0) return 1e-6;
    if (largest < 1000.0) return 1e-8;
    return 1e-7;
}

void setModelTolerance() {
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
    const bool have = currentDocument && siteExtent(xmin, ymin, xmax, ymax);
    setModelToleranceValue(toleranceForExtent(have, xmin, ymin, xmax, ymax));
}

// ------------------------------------------------------------------ progress

ModelProgress& modelProgress() { return progress; }

ModelProgress modelProgressFor(int mode, bool countFeatures, const ModelProgressCounts& c,
                               const ModelProgress& previous) {
    // Starting from the previous state carries the step counter over into the new run, and in
    // modes other than 0 and 2 also done and the total.
    ModelProgress p = previous;
    const std::int64_t cells = std::int64_t{std::max(c.nx - 1, 0)} * std::max(c.ny - 1, 0);
    std::int64_t total = previous.total;
    if (mode == 0) {
        total = 1;
        if (countFeatures)
            total = cells + 2 * (std::int64_t{c.paths} + c.roads + c.contourLines) + c.points +
                    c.plateauRecords + kModelFixedSteps;
        p.done = 0;
    } else if (mode == kExportMode) {
        // Roads weigh double here, as paths do. With 11 x 11 nodes, 3 paths, 2 roads and 4 plateau
        // records the total is 100 + 10 + 4 + 6002 = 6116, which gives stepA 43 and stepB 10.
        total = cells + 2 * (std::int64_t{c.paths} + c.roads) + c.plateauRecords + kExportFixedSteps;
        p.done = 0;
    }
    // The sums above are 64-bit, so a huge document is capped here instead of overflowing.
    p.total = static_cast<std::int32_t>(std::min<std::int64_t>(total, 0x7fffffff));
    if (p.total > kProgressStepsPerRun) {
        p.stepA = p.total / kProgressStepsPerRun;
        // The quarter truncates to 0 when stepA is below 4; at least 1 keeps the stepB polls
        // going.
        p.stepB = std::max(1, static_cast<std::int32_t>(p.stepA * 0.25));
    } else {
        p.stepA = p.stepB = 1;
    }
    return p;
}

void setupModelProgress(int mode, bool countFeatures) {
    const ModelProgressCounts c = documentCounts();
    if (c.nx == 0 || c.ny == 0) return;
    progress = modelProgressFor(mode, countFeatures, c, progress);
}

bool modelProgressTick() {
    ++progress.counter;
    // done stays as it was, so this poll looks for a cancel without moving the progress on.
    if (progress.stepA > 0 && progress.counter % progress.stepA == 0) return pollProgress();
    return true;
}

bool modelProgressStep() {
    ++progress.done;
    ++progress.counter;
    // The two tests follow different numbers: modelProgressTick raises counter but not done, so
    // they drift apart when ticks and steps mix. The checks for a positive step avoid a division
    // by zero.
    const bool atA = progress.stepA > 0 && progress.done % progress.stepA == 0;
    const bool atB = progress.stepB > 0 && progress.counter % progress.stepB == 0;
    return atA || atB ? pollProgress() : true;
}

// ------------------------------------------------------------------ edge estimate

std::int32_t edgeEstimateForNodes(std::int64_t contourNodes) {
    // Integer half of the nodes: 1250 give 625 and then 600, while 150 give 75 and are raised to
    // the minimum of 100.
    const std::int64_t q = 10 * contourNodes / 20;
    if (q < kMinEdgeEstimate) return kMinEdgeEstimate;
    return static_cast<std::int32_t>(std::min<std::int64_t>(q / 100 * 100, kMaxModelRecords));
}

std::int32_t estimateModelEdgeCount() {
    // Contour lines without a positive state are passed over; one of 4 pieces adds 5 nodes, one
    // without pieces adds none.
    std::int64_t nodes = 0;
    if (DocumentRecord* doc = currentDocument)
        for (int i = 0; i < doc->contours.count; ++i)
            if (const ContourLine* c = doc->contours.storage.elementAt(i); c && c->header.state > 0)
                nodes += c->pieceCount > 0 ? c->pieceCount + 1 : 0;  // a node at each piece's ends
    return edgeEstimateForNodes(nodes);
}

// ------------------------------------------------------------------ open and close

bool open3DModel(int mode) {
    // Comes before the size check, so a refused open also leaves the earlier model closed.
    close3DModel();
    std::int32_t nx = 0, ny = 0;
    heightGridNodes(nx, ny);
    const std::int64_t cells = std::int64_t{std::max(nx - 1, 0)} * std::max(ny - 1, 0);
    // The limit itself is still accepted: 2001 x 1501 nodes make exactly 3,000,000 cells.
    if (cells > kMaxModelGridCells) {
        alertFormatted(2, kModelTooLarge, static_cast<int>(kMaxModelGridCells));
        return false;
    }
    setModelTolerance();
    if (mode == kExportMode) setupModelProgress(kExportMode, false);
    openModelStore(estimateModelEdgeCount(), true);
    openBuilderLists(ny > 1 ? ny - 1 : 0);
    return true;
}

namespace {
// Closing does not empty this, so a function added once is called at every later close.
std::vector<void (*)()> releasedWithModel;
}  // namespace

void releaseWithModel(void (*release)()) {
    if (release &&
        std::find(releasedWithModel.begin(), releasedWithModel.end(), release) == releasedWithModel.end())
        releasedWithModel.push_back(release);
}

int close3DModel(int) {
    // These run first, while the lists and the store still stand. open3DModel closes even when
    // nothing is open, so each function must cope with having nothing to release, and none may add
    // a new function here, as that could invalidate the loop's iterators.
    for (void (*release)() : releasedWithModel) release();
    releaseCellLoops();
    closeBuilderLists();
    closeModelStore(true);
    return 0;
}

bool site3DModelOpen() { return modelStoreOpen(); }

// ------------------------------------------------------------------ builder lists

const ModelFeatureLists& modelFeatureLists() { return lists.counts; }
IntList boundaryOutlineEdges() { return lists.boundaryOutline; }
IntList pathOutlineEdges(int i) { return listAt(lists.pathOutline, i); }
IntList roadOutlineEdges(int i) { return listAt(lists.roadOutline, i); }
IntList plateauOutlineEdges(int i) { return listAt(lists.plateauOutline, i); }
IntList pathCellEdges(int i) { return listAt(lists.pathCell, i); }
IntList roadCellEdges(int i) { return listAt(lists.roadCell, i); }
IntList plateauCellEdges(int i) { return listAt(lists.plateauCell, i); }
IntList sideEdgeList(int row) { return listAt(lists.sideEdges, row); }
HandleList sideVertexList(int row) { return listAt(lists.sideVertices, row); }
IntList cellEdgeList() { return lists.cellEdges; }
IntList frontList() { return lists.front; }
IntList walkList() { return lists.walk; }
IntList faceLoopList() { return lists.faceLoop; }
GridCell& cellEntries() { return lists.entries; }
Point3D* cellCorners() { return lists.corners; }
