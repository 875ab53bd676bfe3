#include "view3d/point_thinning.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "database/document_record.h"
#include "database/feature_records.h"
#include "platform/log_stream.h"

namespace {

constexpr int kBlocksPerSide = 3;
constexpr int kBlockCount = kBlocksPerSide * kBlocksPerSide;
constexpr double kThird = 0.3333333333333333;
constexpr double kCellWidening = 1e-8;
constexpr double kSpacingFactor = 0.66;
// Hash cells further than this from a block's corner share the last index:
// a coarser hash is still exact, only slower.
constexpr double kMaxHashIndex = 1 << 20;

// The spacing of the last thinning run.
double lastSpacing = 0.0;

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

// The points kept in one block with a hash of square cells of the spacing's
// side: a point within the spacing of p lies in p's cell or one of its eight
// neighbours, so only those are compared.
class Block {
public:
    Block(double x0, double y0, double spacing) : x0_(x0), y0_(y0), spacing_(spacing) {}

    bool farFrom(const Point3D& p) const {
        if (!(spacing_ > 0.0)) return true;
        const std::int64_t cx = cellIndex(p.x - x0_), cy = cellIndex(p.y - y0_);
        for (std::int64_t i = cx - 1; i <= cx + 1; ++i)
            for (std::int64_t j = cy - 1; j <= cy + 1; ++j) {
                const auto it = cells_.find(key(i, j));
                if (it == cells_.end()) continue;
                for (int k : it->second)
                    if (pointsWithinSpacing(kept_[static_cast<std::size_t>(k)], p, spacing_)) return false;
            }
        return true;
    }

    void keep(const Point3D& p) {
        if (spacing_ > 0.0)
            cells_[key(cellIndex(p.x - x0_), cellIndex(p.y - y0_))].push_back(static_cast<int>(kept_.size()));
        kept_.push_back(p);
    }

    const std::vector<Point3D>& kept() const { return kept_; }

private:
    std::int64_t cellIndex(double offset) const {
        const double c = std::floor(offset / spacing_);
        return static_cast<std::int64_t>(std::clamp(c, -kMaxHashIndex, kMaxHashIndex));
    }
    static std::uint64_t key(std::int64_t i, std::int64_t j) {
        return (static_cast<std::uint64_t>(i) << 32) ^ static_cast<std::uint64_t>(j & 0xffffffff);
    }

    double x0_, y0_, spacing_;
    std::vector<Point3D> kept_;
    std::unordered_map<std::uint64_t, std::vector<int>> cells_;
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

int thinPointList(std::vector<Point3D>& points, const ThinningGrid& grid, double& spacing) {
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
                            spacing);
    for (const Point3D& p : points) {
        const int b = blockOf(area, p);
        if (b >= 0 && blocks[static_cast<std::size_t>(b)].farFrom(p))
            blocks[static_cast<std::size_t>(b)].keep(p);
    }
    points.clear();
    for (const Block& b : blocks) points.insert(points.end(), b.kept().begin(), b.kept().end());
    return static_cast<int>(points.size());
}

double thinningSpacing() { return lastSpacing; }

int sortPointsIntoBlocks(const BoundaryItem* boundary) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    std::vector<Point3D>& points = doc->documentPointList;
    if (!boundary || static_cast<int>(points.size()) <= kThinningThreshold)
        return static_cast<int>(points.size());
    ThinningGrid grid;
    grid.xmin = boundary->extentMin.x;
    grid.ymin = boundary->extentMin.y;
    grid.xmax = boundary->extentMax.x;
    grid.ymax = boundary->extentMax.y;
    grid.nx = boundary->gridAColumns;
    grid.ny = boundary->gridARows;
    return thinPointList(points, grid, lastSpacing);
}
