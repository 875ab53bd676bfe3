#include "contours/basin_finder.h"

#include <algorithm>
#include <cmath>

#include "platform/radix_sort.h"
#include "platform/spare_arrays.h"

std::int32_t BasinFinder::run(GridHeightSource& source) {
    reported_ = 0;
    basins_.clear();
    parent_.assign(1, 0);
    if (!source.extents(low_, high_)) return -1;
    source.gridSize(nx_, ny_);
    if (nx_ < 2 || ny_ < 2 || static_cast<std::int64_t>(nx_) * ny_ > kMaxNodes) return -1;
    dx_ = (high_.x - low_.x) / (nx_ - 1);
    dy_ = (high_.y - low_.y) / (ny_ - 1);

    const std::size_t count = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
    // Each node's class and height are read once, into the cells.
    borrowArray(cells_);
    cells_.reserve(count);
    borrowArray(order_);
    order_.reserve(count);
    for (std::int32_t j = 0; j < ny_; ++j)
        for (std::int32_t i = 0; i < nx_; ++i)
            if (source.inRange(i, j) != 0) {
                const double z = source.gridHeight(i, j);
                if (!std::isfinite(z)) {
                    returnArray(order_);
                    returnArray(cells_);
                    return -1;
                }
                order_.push_back(static_cast<std::uint32_t>(cells_.size()));
                cells_.push_back({z, 0});
            } else {
                cells_.push_back({0.0, kOutside});
            }
    sortNodes();

    // The nodes come in height order, scattered over the grid: the cells
    // around a node a few steps ahead are fetched while this one is done.
    constexpr std::size_t kAhead = 24;
    const std::size_t rowCells = static_cast<std::size_t>(nx_);
    const std::size_t cellCount = cells_.size();
    for (std::size_t p = 0; p < order_.size(); ++p) {
        if (p + kAhead < order_.size()) {
            // The node's row and the rows above and below, from the cell
            // before it to the cell after it: at most two lines a row.
            const std::size_t at = order_[p + kAhead];
            for (const std::size_t row : {at, at - rowCells, at + rowCells}) {
                if (row >= cellCount) continue;
                __builtin_prefetch(&cells_[row > 0 ? row - 1 : row]);
                __builtin_prefetch(&cells_[row + 1 < cellCount ? row + 1 : row]);
            }
        }
        processNode(source, order_[p]);
    }

    returnArray(cells_);
    returnArray(order_);
    return reported_;
}

void BasinFinder::sortNodes() {
    struct Key {
        std::uint64_t bits;  // of the node's height
        std::uint32_t at;
    };
    ScratchArray<Key> keys, spare;
    ScratchArray<std::uint32_t> counts;
    keys.v.reserve(order_.size());
    for (const std::uint32_t at : order_) keys.v.push_back({orderedBits(cells_[at].z), at});
    // Stable: nodes of equal height stay in scan order.
    stableRadixSort<11>(keys.v, spare.v, counts.v, [](const Key& k) { return k.bits; });
    for (std::size_t k = 0; k < keys.v.size(); ++k) order_[k] = keys.v[k].at;
}

std::int32_t BasinFinder::findBasin(std::int32_t id) {
    std::int32_t root = id;
    while (parent_[static_cast<std::size_t>(root)] != root) root = parent_[static_cast<std::size_t>(root)];
    while (parent_[static_cast<std::size_t>(id)] != root) {
        const std::int32_t next = parent_[static_cast<std::size_t>(id)];
        parent_[static_cast<std::size_t>(id)] = root;
        id = next;
    }
    return root;
}

std::int32_t BasinFinder::newBasin(bool closed, const Node& bottom) {
    const auto id = static_cast<std::int32_t>(basins_.size() + 1);
    basins_.push_back({id, closed, bottom, Node{}});
    parent_.push_back(id);
    return id;
}

void BasinFinder::processNode(GridHeightSource& source, std::uint32_t at) {
    if (cells_[at].label != 0) return;
    const auto i = static_cast<std::int32_t>(at % static_cast<std::uint32_t>(nx_));
    const auto j = static_cast<std::int32_t>(at / static_cast<std::uint32_t>(nx_));
    growRegion({cells_[at].z, i, j});

    if (lower_.empty()) {
        // A minimum: a new basin, closed while it does not touch the outside.
        labelRegion(newBasin(regionInside_, region_.front()));
    } else if (lower_.size() == 1) {
        const Basin& b = basins_[static_cast<std::size_t>(lower_.front() - 1)];
        if (regionInside_ || !b.closed) {
            labelRegion(b.id);
        } else {
            mergeRegion(source, true);
        }
    } else {
        mergeRegion(source, !regionInside_);
    }
}

void BasinFinder::labelRegion(std::int32_t id) {
    for (const Node& n : region_) cells_[index(n.i, n.j)].label = id;
}

void BasinFinder::growRegion(const Node& start) {
    region_.clear();
    lower_.clear();
    regionInside_ = true;
    cells_[index(start.i, start.j)].label = kInRegion;
    region_.push_back(start);
    // The region list is its own work list: every appended node is visited
    // once, so flat areas of any size need no call nesting.
    for (std::size_t k = 0; k < region_.size(); ++k) {
        const Node n = region_[k];
        for (std::int32_t dj = -1; dj <= 1; ++dj)
            for (std::int32_t di = -1; di <= 1; ++di) {
                if (di == 0 && dj == 0) continue;
                const std::int32_t i = n.i + di, j = n.j + dj;
                if (i < 0 || j < 0 || i >= nx_ || j >= ny_) {
                    regionInside_ = false;
                    continue;
                }
                Cell& cell = cells_[index(i, j)];
                if (cell.label == kOutside) {
                    regionInside_ = false;
                    continue;
                }
                const double h = cell.z;
                if (h < n.z - kFlatTolerance) {
                    // A node of the region itself can lie that far below
                    // another one along a gently sloping flat.
                    if (cell.label <= 0) continue;
                    const std::int32_t id = findBasin(cell.label);
                    if (std::find(lower_.begin(), lower_.end(), id) == lower_.end()) lower_.push_back(id);
                } else if (std::fabs(h - n.z) < kFlatTolerance) {
                    if (cell.label != 0) continue;
                    cell.label = kInRegion;
                    region_.push_back({h, i, j});
                }
            }
    }
}

void BasinFinder::mergeRegion(GridHeightSource& source, bool outside) {
    bool spills = outside;
    bool anyClosed = false;
    const Basin* lowest = nullptr;
    for (std::int32_t id : lower_) {
        const Basin& b = basins_[static_cast<std::size_t>(id - 1)];
        if (b.closed)
            anyClosed = true;
        else
            spills = true;
        if (lowest == nullptr || b.bottom.z < lowest->bottom.z) lowest = &b;
    }
    const Node first = region_.front();
    const Node bottom = lowest->bottom;  // the table grows below
    const std::int32_t merged = newBasin(!spills, bottom);
    for (std::int32_t id : lower_) {
        basins_[static_cast<std::size_t>(id - 1)].mergeNode = first;
        parent_[static_cast<std::size_t>(id)] = merged;
    }
    labelRegion(merged);
    if (spills && anyClosed) {
        source.collectLevel({low_.x + first.i * dx_, low_.y + first.j * dy_, first.z});
        ++reported_;
    }
}
