#include "terrain/boundary_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/document_record.h"
#include "database/feature_heights.h"
#include "records/handle_arrays.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "database/site_queries.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/polygon_graph.h"
#include "plateaus/plateau_table.h"
#include "terrain/region_grids.h"
#include "terrain/terrain_elevation.h"
#include "terrain/site_model.h"

namespace {

constexpr int kBoundaryKind = 3;
constexpr int kPlateauGroupKind = 8;
constexpr int kPolygonPoints = 5;
// Crossings of the boundary grid name the boundary table's first record.
constexpr int kFirstBoundaryRecord = 0;
// Crossings and nodes of the earth-balance cell name no record (item 0).
constexpr int kNoRecord = -1;

// A height grid of nx x ny nodes with a border of one node on every side,
// stored column by column, spread over a rectangle.
struct HeightGrid {
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    Handle heights = nullptr;
    double xmin = 0.0;
    double ymin = 0.0;
    double dx = 0.0;
    double dy = 0.0;

    bool hasCells() const { return nx >= 2 && ny >= 2; }
    bool hasHeights() const {
        const std::int64_t values = static_cast<std::int64_t>(nx + 2) * (ny + 2);
        return heights && values * static_cast<std::int64_t>(sizeof(double)) <= getHandleSize(heights);
    }
    double heightAt(int i, int j) const {
        return handleData<double>(heights)[static_cast<std::int64_t>(i + 1) * (ny + 2) + (j + 1)];
    }
    // The four corners of cell (i, j) in polygon order, z 0.
    void cellCorners(int i, int j, Point3D corners[4]) const {
        const double x0 = xmin + i * dx;
        const double y0 = ymin + j * dy;
        corners[0] = {x0, y0, 0.0};
        corners[1] = {x0, y0 + dy, 0.0};
        corners[2] = {x0 + dx, y0 + dy, 0.0};
        corners[3] = {x0 + dx, y0, 0.0};
    }
};

HeightGrid gridOver(Handle heights, std::int32_t nx, std::int32_t ny, double xmin, double ymin, double xmax,
                    double ymax) {
    HeightGrid g;
    g.nx = nx;
    g.ny = ny;
    g.heights = heights;
    g.xmin = xmin;
    g.ymin = ymin;
    if (g.hasCells()) {
        g.dx = (xmax - xmin) / (nx - 1);
        g.dy = (ymax - ymin) / (ny - 1);
    }
    return g;
}

// The boundary's second grid over the site extent; false without a site
// boundary.
bool secondGrid(HeightGrid& out) {
    double xmin, ymin, xmax, ymax;
    if (!siteExtent(xmin, ymin, xmax, ymax)) return false;
    std::int32_t nx = 0, ny = 0;
    Handle h = boundaryDerivedOutlineB(nx, ny);
    out = gridOver(h, nx, ny, xmin, ymin, xmax, ymax);
    return true;
}

// The boundary's height grid over the extent that siteExtentWithWindow gives.
bool heightGrid(HeightGrid& out) {
    double xmin, ymin, xmax, ymax, lowest, highest, window[4];
    if (!siteExtentWithWindow(xmin, ymin, xmax, ymax, lowest, highest, window)) return false;
    std::int32_t nx = 0, ny = 0;
    Handle h = boundaryDerivedOutlineA(nx, ny);
    out = gridOver(h, nx, ny, xmin, ymin, xmax, ymax);
    return true;
}

// A closed five-point cell polygon in a Handle, as the point-in-polygon and
// feature-node queries take it.
class CellPolygon {
public:
    static constexpr std::int32_t kBytes = kPolygonPoints * static_cast<std::int32_t>(sizeof(Point3D));
    CellPolygon() : points_(newHandle(kBytes)), owned_(true) {}
    // On a Handle the caller keeps; a null one makes the polygon its own.
    explicit CellPolygon(Handle borrowed)
        : points_(borrowed ? borrowed : newHandle(kBytes)), owned_(borrowed == nullptr) {}
    ~CellPolygon() {
        if (owned_) disposeHandle(points_);
    }
    CellPolygon(const CellPolygon&) = delete;
    CellPolygon& operator=(const CellPolygon&) = delete;

    void set(const Point3D corners[4]) {
        Point3D* p = handleData<Point3D>(points_);
        std::copy(corners, corners + 4, p);
        p[4] = corners[0];
    }
    const Point3D& point(int k) const { return handleData<Point3D>(points_)[k]; }
    Handle handle() const { return points_; }
    bool contains(const Point3D& p) const { return pointInPolygonXY(p.x, p.y, points_, kPolygonPoints) > 0; }

private:
    Handle points_;
    bool owned_;
};

GridCell* boundaryCell(DocumentRecord& doc, int index) {
    return storedRecordAt<GridCell>(doc.boundaryCells.cells, doc.boundaryCells.count, index);
}

void releaseCells(GridIndex& index) {
    for (int i = 0; i < index.count; ++i)
        if (GridCell* c = storedRecordAt<GridCell>(index.cells, index.count, i)) gridCellRelease(*c);
    index.count = 0;
}

// ------------------------------------------------------------------ boundary grid

// One cell of the boundary grid: its sides crossed with the site boundary
// (a side shared with a later cell is crossed once and entered into both),
// its state, and the boundary nodes inside it.
void boundaryGridInsertCell(DocumentRecord& doc, const HeightGrid& g, int i, int j, CellPolygon& polygon) {
    const int columns = g.nx - 1;
    GridCell& cell = *boundaryCell(doc, i + j * columns);
    GridCell* right = i < g.nx - 2 ? boundaryCell(doc, i + 1 + j * columns) : nullptr;
    GridCell* upper = j < g.ny - 2 ? boundaryCell(doc, i + (j + 1) * columns) : nullptr;

    Point3D c[4];
    g.cellCorners(i, j, c);
    c[0].z = g.heightAt(i, j);
    c[1].z = g.heightAt(i, j + 1);
    c[2].z = g.heightAt(i + 1, j + 1);
    c[3].z = g.heightAt(i + 1, j);
    polygon.set(c);

    if (i == 0)
        intersectSegmentWithBoundary(c[0], c[1], &cell, nullptr, kSideLeft, kSideLeft, kFirstBoundaryRecord);
    intersectSegmentWithBoundary(c[1], c[2], &cell, upper, kSideTop, kSideBottom, kFirstBoundaryRecord);
    intersectSegmentWithBoundary(c[2], c[3], &cell, right, kSideRight, kSideLeft, kFirstBoundaryRecord);
    if (j == 0)
        intersectSegmentWithBoundary(c[3], polygon.point(4), &cell, nullptr, kSideBottom, kSideBottom,
                                     kFirstBoundaryRecord);

    if (gridCellCrossingCount(kBoundaryKind, cell) > 0)
        gridCellSetState(cell, GridCellState::Crossed);
    else if (!pointInsideBoundary(c[0].x, c[0].y))
        gridCellSetState(cell, GridCellState::OutsideBoundary);

    std::int32_t count = 0;
    Handle nodes = boundaryNodes(count);
    for (int k = 0; k < count - 1; ++k) {
        const Point3D* p = handleElement<Point3D>(nodes, k, count);
        if (!p || !polygon.contains(*p)) continue;
        CellEntry e;
        e.point = {p->x, p->y, heightInSurfaceRegion(p->x, p->y, kSiteRegion)};
        e.item = 0;
        e.segment = static_cast<std::int16_t>(k);
        e.side = kNodeSide;
        e.extra = -1;
        e.neighbour = kNodeNeighbour;
        gridCellAddEntry(kBoundaryKind, CellPart::Node, cell, e);
    }
}

// ------------------------------------------------------------------ walk index

// A plan box with a margin far wider than the intersection and
// point-in-polygon tolerances: what lies outside it cannot meet the box.
constexpr double kBoxMargin = 1e-6;

struct PlanBox {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void add(double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool meets(const PlanBox& o) const {
        return x0 - kBoxMargin <= o.x1 && o.x0 - kBoxMargin <= x1 && y0 - kBoxMargin <= o.y1 &&
               o.y0 - kBoxMargin <= y1;
    }
};

PlanBox boxOf(const Point3D& a, const Point3D& b) {
    PlanBox box;
    box.add(a.x, a.y);
    box.add(b.x, b.y);
    return box;
}

// For a walk over every cell of the grid (the earth balance): the site
// boundary's segments and nodes by grid column, and the plan box of every
// plateau record, road and path, so that a cell looks only at what can
// reach it.  The entries found are those of the full scans, in their order.
// The designed height of a grid node and its height as a corner of the
// terrain piece, once asked.
struct NodeHeights {
    double designed = 0.0;
    double ground = 0.0;
    bool known = false;
};

struct WalkIndex {
    bool active = false;
    int nodeRows = 0;
    // Only a node that a height feature may reach keeps its heights: any
    // other one stands on the ground, which the grid gives at once.  Per
    // grid node, column by column, its slot in nodes3D; -1 for none.
    std::vector<NodeHeights> nodes3D;
    std::vector<std::int32_t> nodeSlots;
    NodeHeights* node(int i, int j) {
        const std::size_t at = static_cast<std::size_t>(i) * nodeRows + j;
        if (at >= nodeSlots.size() || nodeSlots[at] < 0) return nullptr;
        return &nodes3D[static_cast<std::size_t>(nodeSlots[at])];
    }
    Handle nodes = nullptr;
    int count = 0;
    double xmin = 0.0;
    double dx = 0.0;
    int columns = 0;
    double ymin = 0.0;
    double dy = 0.0;
    int rows = 0;
    // Per cell, column by column: whether the plan box of a plateau record,
    // road or path may reach it.  A cell without the mark meets none of
    // them, so its collection and its pieces skip every feature.
    std::vector<std::uint8_t> featureCells;
    bool cellNearFeature(int i, int j) const {
        const std::size_t at = static_cast<std::size_t>(i) * rows + j;
        return at >= featureCells.size() || featureCells[at] != 0;
    }
    // Per grid node, as nodes3D: whether the box of a height feature may
    // reach it.
    std::vector<std::uint8_t> heightNodes;
    bool nodeNearHeightFeature(int i, int j) const {
        const std::size_t at = static_cast<std::size_t>(i) * nodeRows + j;
        return at >= heightNodes.size() || heightNodes[at] != 0;
    }
    // Per cell, as featureCells: whether the box of a segment or node of the
    // site boundary may reach it.  A cell without the mark meets none of
    // them; one with it is asked segment by segment.
    std::vector<std::uint8_t> boundaryCells;
    std::vector<std::vector<int>> segments;  // per column: i of segment (i - 1, i), ascending
    std::vector<PlanBox> segmentBoxes;       // the plan box of segment (i - 1, i) at i
    // The site boundary's ring for the walk's inside tests; `inSite` is
    // false when the boundary is too short or its handle too small for its
    // count (every point then lies outside, as pointInsideBoundary says).
    RingLocator site;
    bool inSite = false;
    // The height grid of the walk, which does not change during it.
    HeightGrid grid;
    std::vector<std::vector<int>> points;  // per column: node i, ascending
    std::vector<PlanBox> records, roads, paths;
    // Per column: the plateau records whose box meets it, ascending; and
    // the column of the cell being collected, -1 outside collectCellEntries.
    std::vector<std::vector<int>> recordColumns;
    int column = -1;
    // Plan boxes of the plateaus and roads with their slope faces: the
    // features that give the designed height at a point (the height queries
    // take them as they are, the node marks as plan boxes).
    FeatureHeightBoxes heightBoxes;
    std::vector<PlanBox> heightFeatures;
    const FeatureHeightBoxes* heightQueryBoxes() const { return active ? &heightBoxes : nullptr; }
    bool underHeightFeature(const Point3D& p) const {
        const PlanBox at = boxOf(p, p);
        for (const PlanBox& b : heightFeatures)
            if (b.meets(at)) return true;
        return false;
    }
};
WalkIndex walkIndex;
// Counts the walks begun; the serial of the walk under way, 0 for none.
int walkCount = 0;
int walkSerial = 0;

Point3D boundaryNode(int i) {
    const Point3D* p = handleElement<Point3D>(walkIndex.nodes, i, walkIndex.count);
    return p ? *p : Point3D{};
}

// Steps k0..k1 of `count` steps of `step` from `origin` (clamped, one wider
// on each side) that the range lo..hi meets: the cells along one axis, or
// the nodes.
void stepsOf(double lo, double hi, double origin, double step, int count, int& k0, int& k1) {
    // Clamped as doubles first: a far range stays within int.
    const auto at = [&](double v, int widen) {
        const double k = std::clamp(std::floor(v / step) + widen, -1.0, static_cast<double>(count));
        return std::clamp(static_cast<int>(k), 0, count - 1);
    };
    k0 = at(lo - kBoxMargin - origin, -1);
    k1 = at(hi + kBoxMargin - origin, 1);
}

// Columns c0..c1 (clamped, one wider on each side) that the x range meets.
void columnsOf(double lo, double hi, int& c0, int& c1) {
    stepsOf(lo, hi, walkIndex.xmin, walkIndex.dx, walkIndex.columns, c0, c1);
}

// Marks, in a column-by-column array of `rows` per column, every cell (or
// node) that a box of the list may reach.
void markBoxes(const std::vector<PlanBox>& boxes, int columns, int rows, std::vector<std::uint8_t>& marks) {
    const WalkIndex& w = walkIndex;
    for (const PlanBox& b : boxes) {
        if (!(b.x0 <= b.x1 && b.y0 <= b.y1)) continue;  // no points: meets nothing
        int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
        stepsOf(b.x0, b.x1, w.xmin, w.dx, columns, c0, c1);
        stepsOf(b.y0, b.y1, w.ymin, w.dy, rows, r0, r1);
        for (int c = c0; c <= c1; ++c)
            std::fill_n(marks.begin() + static_cast<std::ptrdiff_t>(c) * rows + r0, r1 - r0 + 1, 1);
    }
}

template <class R>
std::vector<PlanBox> outlineBoxes(int count, R* (*recordAt)(int)) {
    std::vector<PlanBox> boxes(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        if (const R* r = recordAt(i))
            for (int k = 0; k < r->nodeCount; ++k)
                if (const Point3D* p = handleElement<Point3D>(r->nodes, k, r->nodeCount))
                    boxes[i].add(p->x, p->y);
    return boxes;
}

// Whether feature box `index` of the list may meet the box (true without
// an index or a box).
bool mayMeet(const std::vector<PlanBox>& boxes, int index, const PlanBox& box) {
    if (!walkIndex.active || index < 0 || index >= static_cast<int>(boxes.size())) return true;
    return boxes[static_cast<std::size_t>(index)].meets(box);
}

// Whether any box of the list may meet the box (true without an index).
bool anyMayMeet(const std::vector<PlanBox>& boxes, const PlanBox& box) {
    if (!walkIndex.active) return true;
    for (const PlanBox& b : boxes)
        if (b.meets(box)) return true;
    return false;
}

// The roads and paths whose plan box may meet the box (all without a walk):
// a crossing or node of one lies in both boxes.
bool roadOrPathMayMeet(const void* box, int kind, int index) {
    return mayMeet(kind == Kind::Path ? walkIndex.paths : walkIndex.roads, index,
                   *static_cast<const PlanBox*>(box));
}
FeatureReach reachOf(const PlanBox& box) { return FeatureReach{roadOrPathMayMeet, &box}; }

// The boundary's crossings of one cell side, as intersectSegmentWithBoundary
// enters them, from the column's segments only.
void boundarySideCrossings(int column, const Point3D& a, const Point3D& b, int side, GridCell& out) {
    const PlanBox sideBox = boxOf(a, b);
    for (int i : walkIndex.segments[static_cast<std::size_t>(column)]) {
        if (!walkIndex.segmentBoxes[static_cast<std::size_t>(i)].meets(sideBox)) continue;
        const Point3D p = boundaryNode(i - 1), q = boundaryNode(i);
        Point3D hit;
        if (!segmentIntersectionZ(p, q, Point2D{a.x, a.y}, Point2D{b.x, b.y}, hit)) continue;
        CellEntry e;
        e.point = hit;
        e.item = 0;
        e.segment = static_cast<std::int16_t>(i - 1);
        e.side = static_cast<std::int16_t>(side);
        gridCellAddEntry(kBoundaryKind, CellPart::Crossing, out, e);
    }
}

// The boundary's nodes in the cell polygon, as addFeatureNodesInPolygonToCells
// enters them, from the column's nodes only.
void boundaryNodesInCell(int column, Handle polygon, const PlanBox& cellBox, GridCell& out) {
    for (int i : walkIndex.points[static_cast<std::size_t>(column)]) {
        Point3D p = boundaryNode(i);
        if (!boxOf(p, p).meets(cellBox) || pointInPolygonXY(p.x, p.y, polygon, kPolygonPoints) <= 0) continue;
        CellEntry e;
        surfaceElevationAt(p, 1, 0, nullptr);
        e.point = p;
        e.side = kNodeSide;
        e.segment = static_cast<std::int16_t>(i);
        e.neighbour = kNodeNeighbour;
        e.item = 0;
        gridCellAddEntry(kBoundaryKind, CellPart::Node, out, e);
    }
}

// ------------------------------------------------------------------ plateau records

// An outline of a plateau record: the base outline (section -1) or one of
// its sections.
struct RecordOutline {
    LevelPolyline line;
    std::int16_t section = -1;
};

// Calls f for the base outline and every section of record r.
template <class F>
void forEachRecordOutline(int r, F f) {
    RecordOutline o;
    if (getPlateauBaseOutline(r, o.line)) f(o);
    for (int s = 0; s < plateauSectionCount(r); ++s) {
        RecordOutline sec;
        sec.section = static_cast<std::int16_t>(s);
        if (getPlateauSection(r, s, sec.line)) f(sec);
    }
}

// The piece of record r that edge k of the outline lies on, with its
// level and kind; the outline's own level and no kind when it has none.
struct EdgeSource {
    std::int32_t outline = -1;
    std::int32_t point = -1;
    double level = 0.0;
    std::int32_t kind = 0;
};

EdgeSource edgeSource(int r, const LevelPolyline& line, int k) {
    EdgeSource s;
    s.level = line.level;
    if (!line.getEdgeLinks(s.outline, s.point, k)) return s;
    LevelPolyline piece;
    if (getPlateauOutline(r, s.outline, piece)) {
        s.level = piece.level;
        s.kind = piece.kind;
    }
    return s;
}

// Calls f for every plateau record that may meet the box: during a walk
// those of the column being collected whose box meets it, else all.
template <class F>
void forEachRecordNear(const PlanBox& box, F f) {
    const WalkIndex& w = walkIndex;
    if (w.active && w.column >= 0 && w.column < static_cast<int>(w.recordColumns.size())) {
        for (int r : w.recordColumns[static_cast<std::size_t>(w.column)])
            if (mayMeet(w.records, r, box)) f(r);
        return;
    }
    for (int r = 0; r < plateauRecordCount(); ++r)
        if (mayMeet(w.records, r, box)) f(r);
}

// Nodes of every plateau record's outlines inside the cell polygon.
void addPlateauNodes(GridCell& cell, const CellPolygon& polygon) {
    forEachRecordNear(boxOf(polygon.point(0), polygon.point(2)), [&](int r) {
        forEachRecordOutline(r, [&](const RecordOutline& o) {
            const int segments = o.line.count - 1;
            for (int k = 0; k < segments; ++k) {
                Point3D p;
                if (!o.line.getPoint(p, k) || !polygon.contains(p)) continue;
                const EdgeSource a = edgeSource(r, o.line, k);
                const EdgeSource b = edgeSource(r, o.line, k > 0 ? k - 1 : segments - 1);
                CellEntry e;
                e.lowerLevel = std::min(a.level, b.level);
                e.upperLevel = std::max(a.level, b.level);
                if (a.kind == kLevelPolylinePlateau)
                    p.z = a.level;
                else if (b.kind == kLevelPolylinePlateau)
                    p.z = b.level;
                else
                    surfaceElevationAt(p, 1, 0, nullptr);
                e.point = p;
                e.item = r;
                e.segment = static_cast<std::int16_t>(k);
                e.linkOutline = static_cast<std::int16_t>(a.outline);
                e.linkPoint = static_cast<std::int16_t>(a.point);
                e.side = kNodeSide;
                e.section = o.section;
                e.extra = -1;
                e.neighbour = kNodeNeighbour;
                gridCellAddEntry(kPlateauGroupKind, CellPart::Node, cell, e);
            }
        });
    });
}

// The grid heights of the corners of the cell collected last.
double collectedTerrain[4] = {0.0, 0.0, 0.0, 0.0};
// Their heights as corners of the terrain piece.
double collectedGround[4] = {0.0, 0.0, 0.0, 0.0};
constexpr int kOutlineHit = 2;

// The cell collected last: its first corner, and whether a feature's box
// may reach it.
struct CollectedCell {
    double x0 = 0.0;
    double y0 = 0.0;
    bool nearFeature = true;
};
CollectedCell collectedCell;

}  // namespace

// ------------------------------------------------------------------ index life cycle

void createGridIndex() {
    if (!currentDocument) return;
    GridIndex& index = currentDocument->boundaryCells;
    releaseGridIndex();
    index.cells = newHandle(0);
}

void releaseGridIndex() {
    if (!currentDocument) return;
    GridIndex& index = currentDocument->boundaryCells;
    releaseCells(index);
    disposeHandle(index.cells);
}

void rebuildGridIndex(int) { rebuildBoundaryGrid(); }

void rebuildBoundaryGrid() {
    DocumentRecord* doc = currentDocument;
    HeightGrid g;
    if (!doc || !secondGrid(g) || !g.hasCells()) return;
    GridIndex& index = doc->boundaryCells;
    releaseCells(index);
    const int cells = (g.nx - 1) * (g.ny - 1);
    if (!sizeHandleArray<GridCell>(index.cells, cells)) return;
    index.count = cells;
    for (int i = 0; i < cells; ++i) gridCellInit(*boundaryCell(*doc, i));
    if (!g.hasHeights()) return;
    CellPolygon polygon;
    for (int j = 0; j < g.ny - 1; ++j)
        for (int i = 0; i < g.nx - 1; ++i) boundaryGridInsertCell(*doc, g, i, j, polygon);
}

void gridIndexCopyBoundaryCell(GridCell& out, int column, int row) {
    DocumentRecord* doc = currentDocument;
    HeightGrid g;
    if (!doc || !secondGrid(g) || !g.hasCells()) return;
    if (column < 0 || column > g.nx - 2 || row < 0 || row > g.ny - 2) return;
    const GridCell* cell = boundaryCell(*doc, column + row * (g.nx - 1));
    if (!cell) return;
    out.state = cell->state;
    for (int k = 0; k < kGridCellKindCount; ++k) {
        CellEntryList& to = out.lists[k];
        const CellEntryList& from = cell->lists[k];
        if (kGridCellKinds[k] != kBoundaryKind) {
            to.crossingCount = from.crossingCount;
            to.nodeCount = from.nodeCount;
            continue;
        }
        const int n = from.crossingCount + from.nodeCount;
        to.crossingCount = 0;
        to.nodeCount = 0;
        // Most cells hold nothing: their source list is not touched at all,
        // which keeps a walk over every cell of a large grid fast.
        if (n == 0) {
            if (getHandleSize(to.entries) != 0) setHandleSize(to.entries, 0);
            continue;
        }
        if (!sizeHandleArray<CellEntry>(to.entries, n)) return;
        const int have = std::min(n, static_cast<int>(getHandleSize(from.entries) / sizeof(CellEntry)));
        if (have > 0)
            std::memcpy(handleData<CellEntry>(to.entries), handleData<CellEntry>(from.entries),
                        static_cast<std::size_t>(have) * sizeof(CellEntry));
        to.crossingCount = from.crossingCount;
        to.nodeCount = from.nodeCount;
    }
}

// ------------------------------------------------------------------ earth-balance cell

void gridCellAddPlateauCrossings(const Point3D& a, const Point3D& b, GridCell& cell, std::int16_t side) {
    forEachRecordNear(boxOf(a, b), [&](int r) {
        forEachRecordOutline(r, [&](const RecordOutline& o) {
            for (int k = 0; k + 1 < o.line.count; ++k) {
                Point3D p, q, hit;
                if (!o.line.getPoint(p, k) || !o.line.getPoint(q, k + 1)) continue;
                // The side is the 3D segment, so the crossing takes its z
                // from the side.
                if (!segmentIntersectionZ(a, b, Point2D{p.x, p.y}, Point2D{q.x, q.y}, hit)) continue;
                const EdgeSource s = edgeSource(r, o.line, k);
                CellEntry e;
                e.point = hit;
                e.lowerLevel = s.level;
                e.upperLevel = kNoUpperLevel;
                e.item = r;
                e.segment = static_cast<std::int16_t>(k);
                e.linkOutline = static_cast<std::int16_t>(s.outline);
                e.linkPoint = static_cast<std::int16_t>(s.point);
                e.section = o.section;
                e.extra = -1;
                e.side = side;
                gridCellAddEntry(kPlateauGroupKind, CellPart::Crossing, cell, e);
            }
        });
    });
}

void collectCellEntries(GridCell& out, int column, int row, Point3D corners[4]) {
    // A walk reads the grid it took at its start.
    HeightGrid g = walkIndex.grid;
    if (!currentDocument || (!walkIndex.active && !heightGrid(g)) || !g.hasCells() || !g.hasHeights()) return;
    if (column < 0 || column > g.nx - 2 || row < 0 || row > g.ny - 2) return;
    g.cellCorners(column, row, corners);
    const int di[4] = {0, 0, 1, 1};
    const int dj[4] = {0, 1, 1, 0};
    for (int k = 0; k < 4; ++k) {
        const double terrain = g.heightAt(column + di[k], row + dj[k]);
        collectedTerrain[k] = terrain;
        // A node is shared by four cells: a walk asks the features once.
        NodeHeights* known = walkIndex.active ? walkIndex.node(column + di[k], row + dj[k]) : nullptr;
        if (known && known->known) {
            corners[k].z = known->designed;
            collectedGround[k] = known->ground;
            continue;
        }
        if (walkIndex.active && (!walkIndex.nodeNearHeightFeature(column + di[k], row + dj[k]) ||
                                 !walkIndex.underHeightFeature(corners[k]))) {
            // No plateau, road or slope face reaches the node: the ground.
            corners[k].z = terrain;
            collectedGround[k] = terrain;
            if (known) *known = NodeHeights{terrain, terrain, true};
            continue;
        }
        int where = 0, kind = 0;
        const FeatureHeightBoxes* boxes = walkIndex.heightQueryBoxes();
        corners[k].z = heightFromFeaturesAt(corners[k].x, corners[k].y, terrain, &where, &kind, nullptr,
                                            nullptr, nullptr, false, false, nullptr, boxes);
        collectedGround[k] = corners[k].z;
        if (where == kOutlineHit) {
            // A corner on a feature's outline is a corner of the terrain
            // around the feature: the height the terrain meets it at.  One
            // inside a road stands on the ground (the road adds its own
            // prism).
            int on = 0;
            heightFromFeaturesAt(corners[k].x, corners[k].y, terrain, &on, nullptr, nullptr, nullptr, nullptr,
                                 false, true, nullptr, boxes);
            if (on == kOutlineHit)
                collectedGround[k] = sideSlopeHeightAt(corners[k].x, corners[k].y, terrain, boxes);
            else if (kind == Kind::Road)
                collectedGround[k] = terrain;
        }
        if (known) *known = NodeHeights{corners[k].z, collectedGround[k], true};
    }
    // One cell after another: the polygon lives in the model store.
    CellPolygon polygon(modelCellPolygonPoints(CellPolygon::kBytes));
    polygon.set(corners);
    const bool indexed = walkIndex.active && column < walkIndex.columns;
    walkIndex.column = indexed ? column : -1;
    const bool nearFeature = !indexed || walkIndex.cellNearFeature(column, row);
    collectedCell = {corners[0].x, corners[0].y, nearFeature};
    for (int k = 0; k < 4; ++k) {
        const Point3D& a = polygon.point(k);
        const Point3D& b = polygon.point(k + 1);
        const int side = k;
        if (indexed)
            boundarySideCrossings(column, a, b, side, out);
        else
            intersectSegmentWithBoundary(a, b, &out, nullptr, side, side, kNoRecord);
        if (!nearFeature) continue;
        gridCellAddPlateauCrossings(a, b, out, static_cast<std::int16_t>(side));
        const PlanBox sideBox = boxOf(a, b);
        if (anyMayMeet(walkIndex.roads, sideBox))
            intersectSegmentWithRoads(a, b, &out, nullptr, side, side, -1, reachOf(sideBox));
        if (anyMayMeet(walkIndex.paths, sideBox))
            intersectSegmentWithPaths(a, b, &out, nullptr, side, side, -1, reachOf(sideBox));
    }
    if (nearFeature) addPlateauNodes(out, polygon);
    if (indexed)
        boundaryNodesInCell(column, polygon.handle(), boxOf(corners[0], corners[2]), out);
    else
        addFeatureNodesInPolygonToCells(Kind::SiteBoundary, getBoundaryItemIndex(), &out, polygon.handle(),
                                        kPolygonPoints, false);
    const PlanBox cellBox = boxOf(corners[0], corners[2]);
    if (nearFeature && (anyMayMeet(walkIndex.roads, cellBox) || anyMayMeet(walkIndex.paths, cellBox)))
        addRoadAndPathNodesInPolygonToCells(&out, polygon.handle(), kPolygonPoints, reachOf(cellBox));
    walkIndex.column = -1;
    gridCellMarkCoincident(out);
}

void beginCellWalk() {
    walkIndex = WalkIndex{};
    collectedCell = CollectedCell{};
    walkSerial = ++walkCount;
    HeightGrid g;
    if (!currentDocument || !heightGrid(g) || !g.hasCells() || !g.hasHeights() || !(g.dx > 0.0)) return;
    const BoundaryItem* b = documentBoundary();
    const BoundaryItem* own = tableRecord<BoundaryItem>(currentDocument->boundaries, getBoundaryItemIndex());
    if (!b || !own || own->nodes != b->nodes || own->nodeCount != b->nodeCount) return;
    WalkIndex& w = walkIndex;
    w.nodes = b->nodes;
    w.count = b->nodeCount;
    w.xmin = g.xmin;
    w.dx = g.dx;
    w.columns = g.nx - 1;
    w.ymin = g.ymin;
    w.dy = g.dy;
    w.rows = g.ny - 1;
    w.nodeRows = g.ny;
    w.segments.resize(static_cast<std::size_t>(w.columns));
    w.segmentBoxes.resize(static_cast<std::size_t>(std::max(w.count, 0)));
    w.points.resize(static_cast<std::size_t>(w.columns));
    int c0 = 0, c1 = 0;
    for (int i = 1; i < w.count; ++i) {
        const Point3D p = boundaryNode(i - 1), q = boundaryNode(i);
        w.segmentBoxes[static_cast<std::size_t>(i)] = boxOf(p, q);
        columnsOf(std::min(p.x, q.x), std::max(p.x, q.x), c0, c1);
        for (int c = c0; c <= c1; ++c) w.segments[static_cast<std::size_t>(c)].push_back(i);
    }
    for (int i = 0; i < w.count - 1; ++i) {
        const Point3D p = boundaryNode(i);
        columnsOf(p.x, p.x, c0, c1);
        for (int c = c0; c <= c1; ++c) w.points[static_cast<std::size_t>(c)].push_back(i);
    }
    if (w.count >= 3 && w.nodes && w.nodes->data &&
        getHandleSize(w.nodes) / static_cast<std::int32_t>(sizeof(Point3D)) >= w.count) {
        w.site = RingLocator(PointBuffer{w.count - 1, w.count - 1, w.nodes});
        w.inSite = true;
    }
    w.records.resize(static_cast<std::size_t>(std::max(plateauRecordCount(), 0)));
    for (int r = 0; r < plateauRecordCount(); ++r)
        forEachRecordOutline(r, [&](const RecordOutline& o) {
            for (int k = 0; k < o.line.count; ++k) {
                Point3D p;
                if (o.line.getPoint(p, k)) w.records[static_cast<std::size_t>(r)].add(p.x, p.y);
            }
        });
    w.recordColumns.resize(static_cast<std::size_t>(w.columns));
    for (std::size_t r = 0; r < w.records.size(); ++r) {
        if (w.records[r].x0 > w.records[r].x1) continue;  // no points
        columnsOf(w.records[r].x0, w.records[r].x1, c0, c1);
        for (int c = c0; c <= c1; ++c)
            w.recordColumns[static_cast<std::size_t>(c)].push_back(static_cast<int>(r));
    }
    w.roads = outlineBoxes<RoadItem>(roadCount(), roadRecordAt);
    w.paths = outlineBoxes<PathItem>(pathCount(), pathRecordAt);
    w.heightBoxes = featureHeightBoxes();
    for (const std::vector<FeatureHeightBoxes::Box>* boxes : {&w.heightBoxes.plateaus, &w.heightBoxes.roads})
        for (const FeatureHeightBoxes::Box& b : *boxes)
            w.heightFeatures.push_back(PlanBox{b.x0, b.y0, b.x1, b.y1});
    w.featureCells.assign(static_cast<std::size_t>(w.columns) * w.rows, 0);
    for (const std::vector<PlanBox>* boxes : {&w.records, &w.roads, &w.paths})
        markBoxes(*boxes, w.columns, w.rows, w.featureCells);
    std::vector<PlanBox> boundaryBoxes(w.segmentBoxes.begin() + std::min(w.count, 1), w.segmentBoxes.end());
    for (int i = 0; i < w.count - 1; ++i) boundaryBoxes.push_back(boxOf(boundaryNode(i), boundaryNode(i)));
    w.boundaryCells.assign(static_cast<std::size_t>(w.columns) * w.rows, 0);
    markBoxes(boundaryBoxes, w.columns, w.rows, w.boundaryCells);
    w.heightNodes.assign(static_cast<std::size_t>(g.nx) * g.ny, 0);
    markBoxes(w.heightFeatures, g.nx, g.ny, w.heightNodes);
    w.nodeSlots.resize(w.heightNodes.size());
    std::int32_t slots = 0;
    for (std::size_t at = 0; at < w.heightNodes.size(); ++at)
        w.nodeSlots[at] = w.heightNodes[at] ? slots++ : -1;
    w.nodes3D.assign(static_cast<std::size_t>(slots), NodeHeights{});
    w.grid = g;
    w.active = true;
}

void endCellWalk() {
    walkIndex = WalkIndex{};
    collectedCell = CollectedCell{};
    walkSerial = 0;
}

int cellWalkSerial() { return walkSerial; }

const std::vector<int>* plateauRecordsOfColumn(int column) {
    const WalkIndex& w = walkIndex;
    if (!w.active || column < 0 || column >= static_cast<int>(w.recordColumns.size())) return nullptr;
    return &w.recordColumns[static_cast<std::size_t>(column)];
}

bool featureBoxNearCell(int column, int row) {
    const WalkIndex& w = walkIndex;
    if (!w.active || column < 0 || column >= w.columns || row < 0 || row >= w.rows) return true;
    return w.cellNearFeature(column, row);
}

bool boundaryClearOfCell(int column, int row, Point3D corners[4]) {
    const WalkIndex& w = walkIndex;
    if (!w.active || column < 0 || column >= w.columns || row < 0 || row >= w.rows) return false;
    w.grid.cellCorners(column, row, corners);
    if (w.boundaryCells[static_cast<std::size_t>(column) * w.rows + row] == 0) return true;
    const PlanBox cell = boxOf(corners[0], corners[2]);
    for (int i : w.segments[static_cast<std::size_t>(column)])
        if (w.segmentBoxes[static_cast<std::size_t>(i)].meets(cell)) return false;
    for (int i : w.points[static_cast<std::size_t>(column)]) {
        const Point3D p = boundaryNode(i);
        if (boxOf(p, p).meets(cell)) return false;
    }
    return true;
}

bool clearCellCorners(int column, int row, Point3D corners[4]) {
    const WalkIndex& w = walkIndex;
    if (!w.active || column < 0 || column >= w.columns || row < 0 || row >= w.rows) return false;
    if (w.cellNearFeature(column, row)) return false;
    static constexpr int di[4] = {0, 0, 1, 1};
    static constexpr int dj[4] = {0, 1, 1, 0};
    for (int k = 0; k < 4; ++k)
        if (w.nodeNearHeightFeature(column + di[k], row + dj[k])) return false;
    if (!boundaryClearOfCell(column, row, corners)) return false;
    for (int k = 0; k < 4; ++k) corners[k].z = w.grid.heightAt(column + di[k], row + dj[k]);
    return true;
}

bool pointInsideSite(double x, double y) {
    if (!walkIndex.active) return pointInsideBoundary(x, y);
    return walkIndex.inSite && walkIndex.site.classify(Point2D{x, y}) != PointLocation::kOutside;
}

bool anyFeatureMayMeetCell(const Point3D corners[4]) {
    const CollectedCell& c = collectedCell;
    return !walkIndex.active || c.nearFeature || c.x0 != corners[0].x || c.y0 != corners[0].y;
}

bool featureMayMeetCell(int kind, int index, const Point3D corners[4]) {
    const PlanBox cell = boxOf(corners[0], corners[2]);
    switch (kind) {
    case kPlateauGroupKind:
        return mayMeet(walkIndex.records, index, cell);
    case Kind::Road:
        return mayMeet(walkIndex.roads, index, cell);
    case Kind::Path:
        return mayMeet(walkIndex.paths, index, cell);
    default:
        return true;
    }
}

double terrainAroundFeaturesAt(double x, double y, double ground) {
    if (walkIndex.active && !walkIndex.underHeightFeature(Point3D{x, y, 0.0})) return ground;
    return sideSlopeHeightAt(x, y, ground, walkIndex.heightQueryBoxes());
}

const FeatureHeightBoxes* walkHeightBoxes() { return walkIndex.heightQueryBoxes(); }
const double* collectedCornerTerrain() { return collectedTerrain; }
const double* collectedCornerGround() { return collectedGround; }

bool cellGridNodes(std::int32_t& nx, std::int32_t& ny) {
    HeightGrid g;
    nx = ny = 0;
    if (!currentDocument || !heightGrid(g) || !g.hasHeights()) return false;
    nx = g.nx;
    ny = g.ny;
    return true;
}

bool cellGridHeightsFinite() {
    HeightGrid g;
    if (!currentDocument || !heightGrid(g) || !g.hasHeights()) return true;
    for (int i = 0; i < g.nx; ++i)
        for (int j = 0; j < g.ny; ++j)
            if (!std::isfinite(g.heightAt(i, j))) return false;
    return true;
}

bool pointInFeature(const Point3D& point, int kind, int index) {
    return pointInSiteFeature(point, static_cast<ItemKind>(kind), index);
}

void gridIndexRemoveItem(int, std::int32_t) {}

void addFeatureToCells(int, std::int32_t, void*, double, double) {}
