// A cache in front of a grid height source.  Pond tracing asks for the height
// and the class of the same nodes many times and each answer is expensive to
// compute from the terrain, so every node is computed once, on first use.
// The cache is itself a GridHeightSource, so the tracing code takes either.
// It also collects the candidate water levels reported during a search and
// merges them into a sorted list of distinct levels.
#pragma once

#include <cstdint>
#include <vector>

#include "contours/quad_grid.h"

class CachedHeightGrid : public GridHeightSource {
public:
    // The most nodes the caches hold, and the most levels collected.
    static constexpr std::int64_t kMaxNodes = 1000000;
    static constexpr std::size_t kMaxLevels = 1000000;
    // Height mark of a node not yet known (and the source's invalid node).
    static constexpr double kUnknownHeight = 1e101;

    explicit CachedHeightGrid(GridHeightSource* source = nullptr);

    // Stores the source and marks every node unknown.  False when the source
    // is null or its grid is empty or larger than the caches can hold (then
    // no source is kept).
    bool attach(GridHeightSource* source);
    bool hasSource() const { return source_ != nullptr; }

    void gridSize(std::int32_t& nx, std::int32_t& ny) override;
    bool extents(Point3D& low, Point3D& high) override;
    // The caller passes a valid node.  A height the source reports as
    // invalid (1e101 or more) is asked again on every request.
    double gridHeight(std::int32_t i, std::int32_t j) override;
    double heightAt(double x, double y) override;
    std::int32_t inRange(std::int32_t i, std::int32_t j) override;
    // Appends the point's z to the level list.
    bool collectLevel(const Point3D& point) override;
    bool boundaryPolygon(PointBuffer& list) override;

    const std::vector<double>& levels() const { return levels_; }

    // One level per cluster of the given levels: sorted decreasing, each
    // cluster is the run of values within the tolerance of its largest
    // value; its smallest value is kept, and the values within the tolerance
    // below that kept value are skipped.
    static bool mergeLevels(const std::vector<double>& levels, std::vector<double>& out, double tolerance);

private:
    static constexpr std::uint8_t kUnknownClass = 255;

    std::size_t index(std::int32_t i, std::int32_t j) const {
        return static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(columns_);
    }

    GridHeightSource* source_ = nullptr;
    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    std::vector<double> heights_;
    std::vector<double> levels_;
    std::vector<std::uint8_t> classes_;
};

// Heap sort of values[from .. to - 1] into decreasing order.
void sortDescending(std::vector<double>& values, std::size_t from, std::size_t to);
