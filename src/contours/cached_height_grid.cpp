/*
 * Puts a store of heights and site classes in front of another height source and fills it one node
 * at a time as nodes are asked for. A source is attached first; without one, the queries answer
 * zero or false. Free-point heights, extents and the boundary pass straight through, uncached.
 * Water levels reported during a search pile up in a separate list, which mergeLevels can reduce
 * to distinct values using the heap sort below.
 */
#include "contours/cached_height_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

CachedHeightGrid::CachedHeightGrid(GridHeightSource* source) {
    levels_.reserve(512);
    attach(source);
}

bool CachedHeightGrid::attach(GridHeightSource* source) {
    source_ = nullptr;
    columns_ = rows_ = 0;
    heights_.clear();
    classes_.clear();
    if (source == nullptr) return false;
    std::int32_t nx = 0, ny = 0;
    source->gridSize(nx, ny);
    // The product is taken in 64 bits: a grid of 100000 by 100000 nodes has 10^10, which would
    // overflow 32 bits before the limit is tested.
    const std::int64_t nodes = static_cast<std::int64_t>(nx) * ny;
    if (nx <= 0 || ny <= 0 || nodes > kMaxNodes) return false;
    source_ = source;
    columns_ = nx;
    rows_ = ny;
    heights_.assign(static_cast<std::size_t>(nodes), kUnknownHeight);
    classes_.assign(static_cast<std::size_t>(nodes), kUnknownClass);
    return true;
}

void CachedHeightGrid::gridSize(std::int32_t& nx, std::int32_t& ny) {
    nx = columns_;
    ny = rows_;
}

bool CachedHeightGrid::extents(Point3D& low, Point3D& high) {
    return source_ != nullptr && source_->extents(low, high);
}

double CachedHeightGrid::gridHeight(std::int32_t i, std::int32_t j) {
    if (source_ == nullptr) return 0.0;
    double& h = heights_[index(i, j)];
    if (h >= kUnknownHeight) h = source_->gridHeight(i, j);
    return h;
}

double CachedHeightGrid::heightAt(double x, double y) {
    return source_ == nullptr ? 0.0 : source_->heightAt(x, y);
}

std::int32_t CachedHeightGrid::inRange(std::int32_t i, std::int32_t j) {
    if (source_ == nullptr) return 0;
    std::uint8_t& c = classes_[index(i, j)];
    // The unknown mark 255 has its top bit set, while stored answers are 0 or 1, so this one bit
    // tells whether the source must still be asked.
    if ((c & 0x80) != 0) c = source_->inRange(i, j) != 0 ? 1 : 0;
    return c;
}

bool CachedHeightGrid::boundaryPolygon(PointBuffer& list) {
    return source_ != nullptr && source_->boundaryPolygon(list);
}

bool CachedHeightGrid::collectLevel(const Point3D& point) {
    if (levels_.size() >= kMaxLevels) return false;
    // The list doubles as it fills (from 512 up to the limit): growing by a
    // fixed step would copy it over and over on large grids.
    if (levels_.size() == levels_.capacity())
        levels_.reserve(std::min(kMaxLevels, std::max<std::size_t>(512, 2 * levels_.size())));
    levels_.push_back(point.z);
    return true;
}

bool CachedHeightGrid::mergeLevels(const std::vector<double>& levels, std::vector<double>& out,
                                   double tolerance) {
    // Working on a copy leaves the input unsorted and lets the caller pass the same vector as
    // input and output.
    std::vector<double> v = levels;
    out.clear();
    sortDescending(v, 0, v.size());
    const std::size_t n = v.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i + 1;
        while (j < n && std::fabs(v[j] - v[i]) < tolerance) ++j;
        // With levels 10, 9.6, 9.3, 8.9 and tolerance 0.5, the run from 10 ends at 9.6, which is
        // kept; 9.3 is skipped as too near 9.6, and 8.9 starts the next cluster.
        const double kept = v[j - 1];
        out.push_back(kept);
        while (j < n && std::fabs(v[j] - kept) < tolerance) ++j;
        i = j;
    }
    return true;
}

namespace {

// Sifts values[from + root] down a min-heap of `count` elements starting at
// `from`, so that the smallest value sits at the root.
void siftDown(std::vector<double>& values, std::size_t from, std::size_t root, std::size_t count) {
    for (;;) {
        std::size_t child = 2 * root + 1;
        if (child >= count) return;
        if (child + 1 < count && values[from + child + 1] < values[from + child]) ++child;
        if (!(values[from + child] < values[from + root])) return;
        std::swap(values[from + root], values[from + child]);
        root = child;
    }
}

}  // namespace

void sortDescending(std::vector<double>& values, std::size_t from, std::size_t to) {
    // The order is tested before subtracting because the indices are unsigned.
    if (to <= from || to - from < 2) return;
    const std::size_t count = to - from;
    for (std::size_t r = count / 2; r-- > 0;) siftDown(values, from, r, count);
    // Move the smallest remaining value to the end of the unsorted part.
    for (std::size_t end = count - 1; end > 0; --end) {
        std::swap(values[from], values[from + end]);
        siftDown(values, from, 0, end);
    }
}
