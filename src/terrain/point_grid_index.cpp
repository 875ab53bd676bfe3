/*
 * Finds and stores points by hashing their plan position to a bucket and walking that bucket's
 * chain of indices into one shared point store. Setting up the geometry comes first, because the
 * bucket count and every lookup derive from it; until then lookups, insertions and scans do
 * nothing. Each bucket holds a pointer to the store it walks, so whatever replaces the bucket
 * vector must point the buckets at their own store again. Toggling, committing and the moves all
 * run on the one scan position kept in the index, so calling them ends a scan already under way.
 */
#include "terrain/point_grid_index.h"

#include <cmath>
#include <utility>

namespace {
constexpr int32_t kPointGeometry = 512;  // initial limit, growth step and segment size
constexpr double kExactTolerance = 1e-8;

bool sameGridPoint(const GridPoint& g, const Point3D& p) {
    return std::fabs(g.x - p.x) < kExactTolerance && std::fabs(g.y - p.y) < kExactTolerance &&
           std::fabs(g.z - p.z) < kExactTolerance;
}
}  // namespace

PointGridIndex::~PointGridIndex() {
    points.clearStore();
    buckets.clear();
}

void PointGridIndex::clear() {
    points.clearStore();
    buckets.clear();
    x0 = y0 = -1e101;
    x1 = y1 = 1e101;
    columns = rows = 0;
    cellWidth = cellHeight = 0.0;
    scanBucket = -1;
}

bool PointGridIndex::setUp(int32_t c, int32_t r, const Point2D& low, const Point2D& high) {
    // The product is taken in 64 bits so large counts cannot overflow, and the 1 is the overflow
    // bucket: 1000 x 1000 cells need 1,000,001 buckets and are refused.
    if (c < 1 || r < 1 || static_cast<int64_t>(c) * r + 1 > kMaxBuckets) return false;
    if (!std::isfinite(low.x) || !std::isfinite(low.y) || !std::isfinite(high.x) || !std::isfinite(high.y))
        return false;
    const double w = (high.x - low.x) / c;
    const double h = (high.y - low.y) / r;
    // Finite corners can still differ by more than a double holds, so the cell sizes are checked
    // as well.
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0.0) || !(h > 0.0)) return false;
    x0 = low.x;
    y0 = low.y;
    x1 = high.x;
    y1 = high.y;
    columns = c;
    rows = r;
    cellWidth = w;
    cellHeight = h;
    return reset();
}

bool PointGridIndex::reset() {
    const int64_t count = static_cast<int64_t>(columns) * rows + 1;
    const bool ok = columns >= 1 && rows >= 1 && count <= kMaxBuckets &&
                    points.setUpPinned(kPointGeometry, kPointGeometry, kPointGeometry);
    points.freeHead = -1;
    if (!ok) {
        points.clearStore();
        buckets.clear();
        return false;
    }
    buckets.assign(static_cast<size_t>(count), GridBucket{});
    for (GridBucket& b : buckets) b.store = &points;
    scanBucket = -1;
    return true;
}

bool PointGridIndex::usable() const {
    return points.isValid() && !buckets.empty() && columns >= 1 && rows >= 1;
}

namespace {
// Applies f to each pair of the indexes' fields other than the point store:
// the geometry, the scan state and the buckets.
template <class Other, class F>
void forEachPlainField(PointGridIndex& a, Other& b, F f) {
    f(a.x0, b.x0);
    f(a.y0, b.y0);
    f(a.x1, b.x1);
    f(a.y1, b.y1);
    f(a.columns, b.columns);
    f(a.rows, b.rows);
    f(a.cellWidth, b.cellWidth);
    f(a.cellHeight, b.cellHeight);
    f(a.scanBucket, b.scanBucket);
    f(a.buckets, b.buckets);
    f(a.points.freeHead, b.points.freeHead);
}
}  // namespace

bool PointGridIndex::copyFrom(const PointGridIndex& other) {
    forEachPlainField(*this, other, [](auto& to, const auto& from) { to = from; });
    if (points.copyPinned(other.points)) {
        // The buckets were copied with pointers to the other index's store.
        for (GridBucket& b : buckets) b.store = &points;
        return true;
    }
    points.freeHead = -1;
    // Without buckets the index is not usable, although the geometry has already been copied.
    buckets.clear();
    return false;
}

void PointGridIndex::swapContents(PointGridIndex& other) {
    forEachPlainField(*this, other, [](auto& a, auto& b) { std::swap(a, b); });
    points.swapStorage(other.points);
    for (GridBucket& b : buckets) b.store = &points;
    for (GridBucket& b : other.buckets) b.store = &other.points;
}

// With x0 = y0 = 0, cells 10 wide and high and 4 columns, (25, 10) gives column 2, row 1 and
// bucket 2 + 1 * 4 = 6. A point at x = 40 gives column 4 and goes to the overflow bucket, so the
// high edges lie outside the grid.
int32_t PointGridIndex::bucketOf(double x, double y) const {
    const double fi = std::floor((x - x0) / cellWidth);
    const double fj = std::floor((y - y0) / cellHeight);
    // NaN fails both comparisons and lands in the overflow bucket too.
    if (fi >= 0.0 && fi < columns && fj >= 0.0 && fj < rows)
        return static_cast<int32_t>(fi) + static_cast<int32_t>(fj) * columns;
    return overflowBucket();
}

GridPoint* PointGridIndex::find(const Point3D& p) {
    if (!usable()) return nullptr;
    GridBucket& b = buckets[bucketOf(p.x, p.y)];
    for (int32_t i = b.head; i >= 0; i = points.at(i).next) {
        GridPoint& g = points.at(i);
        // Hidden points are passed over, so an equal point can be inserted while its hidden twin
        // stays in the chain.
        if (!(g.flags & GridPointFlag::Hidden) && sameGridPoint(g, p)) return &g;
    }
    return nullptr;
}

bool PointGridIndex::insert(const GridPoint& p) {
    if (!usable() || find(Point3D{p.x, p.y, p.z})) return false;
    GridBucket& b = buckets[bucketOf(p.x, p.y)];
    const int32_t i = points.newRecord(p, b.head);
    if (i < 0) return false;
    // The head moves only after the store has supplied a record, so a failed insertion leaves the
    // chain intact.
    b.head = i;
    return true;
}

void PointGridIndex::beginScan() {
    if (!usable()) return;
    scanBucket = 0;
    buckets[0].beginWalk();
}

GridPoint* PointGridIndex::nextPoint() {
    if (!usable() || scanBucket < 0) return nullptr;
    while (scanBucket < static_cast<int32_t>(buckets.size())) {
        if (GridPoint* g = buckets[scanBucket].next()) return g;
        // Each bucket's walk must be started before its first step; after the last bucket the
        // position stays at the bucket count, and further calls return null.
        if (++scanBucket < static_cast<int32_t>(buckets.size())) buckets[scanBucket].beginWalk();
    }
    return nullptr;
}

bool PointGridIndex::removeCurrent() {
    if (!usable() || scanBucket < 0 || scanBucket >= static_cast<int32_t>(buckets.size())) return false;
    GridBucket& b = buckets[scanBucket];
    if (b.current < 0 || b.previous < -2) return false;
    b.unlinkCurrent();
    return true;
}

void PointGridIndex::toggleOperation(int32_t serial, bool rollback) {
    beginScan();
    while (GridPoint* g = nextPoint()) {
        if (g->serial != serial) continue;
        // Flipping the flag lets the same call undo and redo an operation. With rollback, a point
        // that reappears gets serial 0 and so leaves the operation, while one that becomes hidden
        // keeps its serial.
        g->flags ^= GridPointFlag::Hidden;
        if (!(g->flags & GridPointFlag::Hidden) && rollback) g->serial = 0;
    }
}

// Removes for good the hidden points of earlier operations: commit(8) drops a hidden point of
// serial 7, commit(7) keeps it.
void PointGridIndex::commit(int32_t serial) {
    beginScan();
    while (GridPoint* g = nextPoint())
        if ((g->flags & GridPointFlag::Hidden) && g->serial < serial) removeCurrent();
}

void PointGridIndex::translate(double dx, double dy) {
    if (!usable()) return;
    // The origin moves with the points, so their offsets from it stay and the chains need no
    // rebuilding.
    x0 += dx;
    x1 += dx;
    y0 += dy;
    y1 += dy;
    beginScan();
    while (GridPoint* g = nextPoint()) {
        g->x += dx;
        g->y += dy;
    }
}

// Buckets depend on x and y only, so changing heights moves no point to another chain.
void PointGridIndex::shiftHeights(double dz) {
    beginScan();
    while (GridPoint* g = nextPoint()) g->z += dz;
}
