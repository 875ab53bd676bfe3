#include "contours/basin_finder.h"

#include <algorithm>
#include <cmath>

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
    nodes_.clear();
    nodes_.reserve(count);
    // Each node's class and height are read once; the flat-region growth
    // reads them again from these copies.
    heights_.assign(count, 0.0);
    inside_.assign(count, 0);
    for (std::int32_t j = 0; j < ny_; ++j)
        for (std::int32_t i = 0; i < nx_; ++i)
            if (source.inRange(i, j) != 0) {
                const double z = source.gridHeight(i, j);
                if (!std::isfinite(z)) {
                    nodes_.clear();
                    return -1;
                }
                heights_[index(i, j)] = z;
                inside_[index(i, j)] = 1;
                nodes_.push_back({z, i, j});
            }
    // Lowest first; nodes of equal height keep their scan order.
    std::sort(nodes_.begin(), nodes_.end(), [](const Node& a, const Node& b) {
        if (a.z != b.z) return a.z < b.z;
        return a.j != b.j ? a.j < b.j : a.i < b.i;
    });

    labels_.assign(count, 0);
    regionMark_.assign(count, 0);
    stamp_ = 0;
    for (std::size_t p = 0; p < nodes_.size(); ++p) processNode(source, p);

    labels_.clear();
    labels_.shrink_to_fit();
    regionMark_.clear();
    regionMark_.shrink_to_fit();
    nodes_.clear();
    nodes_.shrink_to_fit();
    heights_.clear();
    heights_.shrink_to_fit();
    inside_.clear();
    inside_.shrink_to_fit();
    return reported_;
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

void BasinFinder::processNode(GridHeightSource& source, std::size_t p) {
    const Node& node = nodes_[p];
    if (labels_[index(node.i, node.j)] != 0) return;
    growRegion(node);
    if (region_.empty()) return;

    if (lower_.empty()) {
        // A minimum: a new basin, closed while it does not touch the outside.
        const std::int32_t id = newBasin(regionInside_, region_.front());
        for (const Node& n : region_) labels_[index(n.i, n.j)] = id;
    } else if (lower_.size() == 1) {
        const Basin& b = basins_[static_cast<std::size_t>(lower_.front() - 1)];
        if (regionInside_ || !b.closed) {
            for (const Node& n : region_) labels_[index(n.i, n.j)] = b.id;
        } else {
            mergeRegion(source, true);
        }
    } else {
        mergeRegion(source, !regionInside_);
    }
}

void BasinFinder::growRegion(const Node& start) {
    region_.clear();
    lower_.clear();
    regionInside_ = true;
    ++stamp_;
    regionMark_[index(start.i, start.j)] = stamp_;
    region_.push_back(start);
    // The region list is its own work list: every appended node is visited
    // once, so flat areas of any size need no call nesting.
    for (std::size_t k = 0; k < region_.size(); ++k) {
        const Node n = region_[k];
        for (std::int32_t dj = -1; dj <= 1; ++dj)
            for (std::int32_t di = -1; di <= 1; ++di) {
                if (di == 0 && dj == 0) continue;
                const std::int32_t i = n.i + di, j = n.j + dj;
                const std::size_t at = index(i, j);
                if (i < 0 || j < 0 || i >= nx_ || j >= ny_ || inside_[at] == 0) {
                    regionInside_ = false;
                    continue;
                }
                const double h = heights_[at];
                if (h < n.z - kFlatTolerance) {
                    const std::int32_t label = labels_[at];
                    if (label == 0) continue;
                    const std::int32_t id = findBasin(label);
                    if (std::find(lower_.begin(), lower_.end(), id) == lower_.end()) lower_.push_back(id);
                } else if (std::fabs(h - n.z) < kFlatTolerance) {
                    if (labels_[at] != 0 || regionMark_[at] == stamp_) continue;
                    regionMark_[at] = stamp_;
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
    for (const Node& n : region_) labels_[index(n.i, n.j)] = merged;
    if (spills && anyClosed) {
        source.collectLevel({low_.x + first.i * dx_, low_.y + first.j * dy_, first.z});
        ++reported_;
    }
}
