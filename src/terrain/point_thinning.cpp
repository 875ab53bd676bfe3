#include "terrain/point_thinning.h"

#include <algorithm>
#include <cmath>

#include "database/document_record.h"
#include "records/feature_records.h"
#include "platform/log_stream.h"
#include "terrain/tin_record.h"

namespace {

constexpr int kBlocksPerSide = 3;
constexpr int kBlockCount = kBlocksPerSide * kBlocksPerSide;
constexpr double kThird = 0.3333333333333333;
constexpr double kCellWidening = 1e-8;
constexpr double kSpacingFactor = 0.66;
// Most cells along a side of a block's grid: a dense point list over a
// wide site gets cells wider than the spacing, which is still exact.
constexpr double kMaxCellsPerSide = 1024.0;

// The spacing of the last thinning run.
double lastSpacing = 0.0;
// The points the last surface build's thinning was given and dropped.
int lastOffered = 0;
int lastDropped = 0;
// A point is dropped only where the surface of the points kept passes
// within this share of the contour interval of its height: far below what
// a contour line shows, so the contours of the thinned points stay where
// those of every point would be.
constexpr double kHeightToleranceShare = 0.002;
// The sampling grid of the surface build under way, for its point
// interpreter.
ThinningGrid buildGrid;
bool buildGridArmed = false;

// The thinning area: the extent widened by one grid cell on every side.
struct ThinningArea {
    double x0 = 0.0;
    double y0 = 0.0;
    double w3 = 0.0;
    double h3 = 0.0;
};

ThinningArea areaOf(const ThinningGrid& g) {
    const double dx = (g.xmax - g.xmin) / (g.nx - 1) + kCellWidening;
    const double dy = (g.ymax - g.ymin) / (g.ny - 1) + kCellWidening;
    const double w = (g.xmax - g.xmin) + 2.0 * dx;
    const double h = (g.ymax - g.ymin) + 2.0 * dy;
    return {g.xmin - dx, g.ymin - dy, w * kThird, h * kThird};
}

// The first block, rows 0 to 2 and within a row columns 0 to 2, whose range
// holds the point (both ends included); -1 for none.
int blockOf(const ThinningArea& a, const Point3D& p) {
    for (int r = 0; r < kBlocksPerSide; ++r) {
        if (!(p.y >= a.y0 + r * a.h3 && p.y <= a.y0 + (r + 1) * a.h3)) continue;
        for (int c = 0; c < kBlocksPerSide; ++c)
            if (p.x >= a.x0 + c * a.w3 && p.x <= a.x0 + (c + 1) * a.w3) return kBlocksPerSide * r + c;
    }
    return -1;
}

// The points kept in one block, indexed by a grid of square cells at least
// as wide as the spacing: a point within the spacing of p lies in p's cell
// or one of its eight neighbours, so only those are compared.  Each cell
// heads a chain of the points kept in it.
class Block {
public:
    Block(double x0, double y0, double width, double height, double spacing)
        : x0_(x0), y0_(y0), spacing_(spacing) {
        cell_ = std::max(spacing, std::max(width, height) / kMaxCellsPerSide);
        if (!(cell_ > 0.0) || !std::isfinite(cell_)) cell_ = 1.0;
        columns_ = cellsAlong(width);
        rows_ = cellsAlong(height);
        squareLow_ = spacing * spacing * (1.0 - 1e-9);
        squareHigh_ = spacing * spacing * (1.0 + 1e-9);
    }

    bool farFrom(const Point3D& p) const {
        if (!(spacing_ > 0.0) || head_.empty()) return true;
        const int cx = cellIndex(p.x - x0_, columns_), cy = cellIndex(p.y - y0_, rows_);
        // The point's own cell first: a near point is most often there.
        if (nearIn(cx, cy, p)) return false;
        for (int i = std::max(cx - 1, 0); i <= std::min(cx + 1, columns_ - 1); ++i)
            for (int j = std::max(cy - 1, 0); j <= std::min(cy + 1, rows_ - 1); ++j)
                if ((i != cx || j != cy) && nearIn(i, j, p)) return false;
        return true;
    }

    void keep(const Point3D& p) {
        if (head_.empty()) head_.assign(static_cast<std::size_t>(columns_) * rows_, -1);
        int& first = head_[static_cast<std::size_t>(cellIndex(p.x - x0_, columns_)) * rows_ +
                           cellIndex(p.y - y0_, rows_)];
        next_.push_back(first);
        first = static_cast<int>(kept_.size());
        kept_.push_back(p);
    }

    const std::vector<Point3D>& kept() const { return kept_; }

private:
    // Whether a point kept in cell (i, j) lies within the spacing of p.  The
    // squared distance settles all but a hair's breadth around the spacing,
    // where the exact test decides.
    bool nearIn(int i, int j, const Point3D& p) const {
        for (int k = head_[static_cast<std::size_t>(i) * rows_ + j]; k >= 0;
             k = next_[static_cast<std::size_t>(k)]) {
            const Point3D& q = kept_[static_cast<std::size_t>(k)];
            const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            if (d2 > squareHigh_) continue;
            if (d2 < squareLow_ || pointsWithinSpacing(q, p, spacing_)) return true;
        }
        return false;
    }

    int cellsAlong(double length) const {
        const double n = std::ceil(length / cell_) + 1.0;
        return static_cast<int>(std::clamp(n, 1.0, kMaxCellsPerSide + 2.0));
    }
    int cellIndex(double offset, int count) const {
        const double c = std::floor(offset / cell_);
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(count - 1)));
    }

    double x0_, y0_, spacing_, cell_ = 1.0;
    double squareLow_ = 0.0, squareHigh_ = 0.0;
    int columns_ = 1, rows_ = 1;
    std::vector<int> head_;  // first kept point of each cell, -1 for none
    std::vector<int> next_;  // the next kept point of the same cell
    std::vector<Point3D> kept_;
};

}  // namespace

double thinningSpacingFor(const ThinningGrid& g) {
    if (g.nx < 2 || g.ny < 2) return 0.0;
    const double dx = (g.xmax - g.xmin) / (g.nx - 1) + kCellWidening;
    const double side = ((g.xmax - g.xmin) + 2.0 * dx) / g.nx;
    return kSpacingFactor * std::sqrt(2.0 * side * side);
}

bool pointsWithinSpacing(const Point3D& a, const Point3D& b, double spacing) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) < spacing;
}

namespace {

// The spacing rule alone; the points it drops go to droppedOut when given.
int thinBySpacing(std::vector<Point3D>& points, const ThinningGrid& grid, double& spacing,
                  std::vector<Point3D>* droppedOut) {
    const int count = static_cast<int>(points.size());
    if (count <= kThinningThreshold) return count;
    if (grid.nx < 2 || grid.ny < 2) {
        globalLogStream()
            .putString("sortPointsIntoBlocks: sampling grid of ")
            .putLong(grid.nx)
            .putString(" x ")
            .putLong(grid.ny)
            .putString(" nodes, points not thinned\n");
        return count;
    }
    spacing = thinningSpacingFor(grid);
    const ThinningArea area = areaOf(grid);
    std::vector<Block> blocks;
    for (int b = 0; b < kBlockCount; ++b)
        blocks.emplace_back(area.x0 + (b % kBlocksPerSide) * area.w3, area.y0 + (b / kBlocksPerSide) * area.h3,
                            area.w3, area.h3, spacing);
    std::vector<Point3D> dropped;
    for (const Point3D& p : points) {
        const int b = blockOf(area, p);
        if (b >= 0 && blocks[static_cast<std::size_t>(b)].farFrom(p))
            blocks[static_cast<std::size_t>(b)].keep(p);
        else if (droppedOut)
            dropped.push_back(p);
    }
    points.clear();
    for (const Block& b : blocks) points.insert(points.end(), b.kept().begin(), b.kept().end());
    if (droppedOut) droppedOut->swap(dropped);
    return static_cast<int>(points.size());
}

}  // namespace

int thinPointList(std::vector<Point3D>& points, const ThinningGrid& grid, double& spacing) {
    return thinBySpacing(points, grid, spacing, nullptr);
}

namespace {

// The linear surface of the kept points (their Delaunay triangles), which
// tells how far a dropped point lies from the surface without it.
class KeptSurface {
public:
    bool build(const std::vector<Point3D>& kept) {
        if (!tin_.setUp()) return false;
        return add(kept);
    }
    bool add(const std::vector<Point3D>& points) {
        std::vector<TinVertex> vertices(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            vertices[i].x = points[i].x;
            vertices[i].y = points[i].y;
            vertices[i].z = points[i].z;
        }
        std::vector<std::int32_t> indices(points.size(), -1);
        return tin_.insertSites(vertices.data(), static_cast<std::int32_t>(vertices.size()), indices.data()) ==
               BulkInsertResult::Complete;
    }
    // The height of the triangle over (x, y); false outside the kept
    // points' hull (a frame corner) or where no triangle is found.
    bool heightAt(double x, double y, double& z) {
        if (lastEdge_ != kNoEdge) tin_.startEdge = lastEdge_;
        const DirectedEdge e = tin_.locate(Point2D{x, y});
        if (e == kNoEdge) return false;
        lastEdge_ = e;
        const std::int32_t corners[3] = {tin_.origin(e), tin_.dest(e), tin_.dest(tin_.lnext(e))};
        for (std::int32_t c : corners)
            if (c < 0 || c >= tin_.vertexCount() || flagBit4Set(tin_.vertex(c))) return false;
        const TinVertex &a = tin_.vertex(corners[0]), &b = tin_.vertex(corners[1]),
                        &c = tin_.vertex(corners[2]);
        const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (!(std::fabs(det) > 0.0)) return false;
        const double u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
        const double v = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
        z = a.z + u * (b.z - a.z) + v * (c.z - a.z);
        return std::isfinite(z);
    }

private:
    TinRecord tin_;
    DirectedEdge lastEdge_ = kNoEdge;
};

// Rows of cells the spacing wide, each row walked the other way from the
// one before: consecutive points lie close, so each walk through the
// triangles is short.
void sortAlongRows(std::vector<Point3D>& points, double cell) {
    if (!(cell > 0.0) || !std::isfinite(cell)) return;
    auto key = [cell](const Point3D& p) {
        const double row = std::floor(p.y / cell);
        const bool odd = static_cast<long long>(row) % 2 != 0;
        return std::pair<double, double>{row, odd ? -p.x : p.x};
    };
    std::sort(points.begin(), points.end(),
              [&key](const Point3D& a, const Point3D& b) { return key(a) < key(b); });
}

// How often the surface is rebuilt with the points found off it before the
// remaining ones are kept as well.
constexpr int kMostSurfacePasses = 64;

// Keeps after all every dropped point that lies farther than the tolerance
// in height from the surface of the kept points.  Each point kept reshapes
// the surface around it, so the dropped points are checked again until
// none lies off it.  The points still dropped are left in `dropped`.
void keepPointsOffSurface(std::vector<Point3D>& kept, std::vector<Point3D>& dropped, double tolerance,
                          double cell) {
    if (dropped.empty()) return;
    KeptSurface surface;
    if (!(tolerance >= 0.0) || !surface.build(kept)) {
        kept.insert(kept.end(), dropped.begin(), dropped.end());
        dropped.clear();
        return;
    }
    sortAlongRows(dropped, cell);
    for (int pass = 0; pass < kMostSurfacePasses && !dropped.empty(); ++pass) {
        std::vector<Point3D> off, within;
        for (const Point3D& p : dropped) {
            double z = 0.0;
            (surface.heightAt(p.x, p.y, z) && std::fabs(z - p.z) <= tolerance ? within : off).push_back(p);
        }
        dropped.swap(within);
        if (off.empty()) return;
        kept.insert(kept.end(), off.begin(), off.end());
        if (!surface.add(off)) break;
    }
    // The passes ran out: nothing more is dropped.
    kept.insert(kept.end(), dropped.begin(), dropped.end());
    dropped.clear();
}

}  // namespace

int thinPointListWithin(std::vector<Point3D>& points, const ThinningGrid& grid, double heightTolerance,
                        double& spacing, int& dropped) {
    const int count = static_cast<int>(points.size());
    dropped = 0;
    std::vector<Point3D> left;
    thinBySpacing(points, grid, spacing, &left);
    keepPointsOffSurface(points, left, heightTolerance, spacing);
    dropped = static_cast<int>(left.size());
    return count - dropped;
}

double thinningSpacing() { return lastSpacing; }

int sortPointsIntoBlocks(const BoundaryItem* boundary) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    std::vector<Point3D>& points = doc->documentPointList;
    if (!boundary) return static_cast<int>(points.size());
    ThinningGrid grid;
    grid.xmin = boundary->extentMin.x;
    grid.ymin = boundary->extentMin.y;
    grid.xmax = boundary->extentMax.x;
    grid.ymax = boundary->extentMax.y;
    grid.nx = boundary->gridAColumns;
    grid.ny = boundary->gridARows;
    buildGrid = grid;
    buildGridArmed = true;
    lastDropped = 0;
    lastOffered = 0;
    if (static_cast<int>(points.size()) <= kThinningThreshold) return static_cast<int>(points.size());
    int dropped = 0;
    return thinPointListWithin(points, grid, thinningHeightTolerance(), lastSpacing, dropped);
}

int thinBuildPoints(std::vector<Point3D>& points) {
    const bool armed = buildGridArmed;
    buildGridArmed = false;
    lastOffered = lastDropped = 0;
    if (!armed) return static_cast<int>(points.size());
    lastOffered = static_cast<int>(points.size());
    return thinPointListWithin(points, buildGrid, thinningHeightTolerance(), lastSpacing, lastDropped);
}

double thinningHeightTolerance() {
    const DocumentRecord* doc = currentDocument;
    const double step = doc ? doc->settings.contourStep : 0.0;
    return step > 0.0 && std::isfinite(step) ? kHeightToleranceShare * step : 0.0;
}

int thinningDroppedCount() { return lastDropped; }
int thinningOfferedCount() { return lastOffered; }
