#include "contours/basin_finder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/radix_sort.h"
#include "platform/spare_arrays.h"
#include "platform/value_buckets.h"

std::int32_t BasinFinder::run(GridHeightSource& source) {
    reported_ = 0;
    basins_.clear();
    links_.assign(1, BasinLink{});
    if (!source.extents(low_, high_)) return -1;
    source.gridSize(nx_, ny_);
    if (nx_ < 2 || ny_ < 2 || static_cast<std::int64_t>(nx_) * ny_ > kMaxNodes) return -1;
    dx_ = (high_.x - low_.x) / (nx_ - 1);
    dy_ = (high_.y - low_.y) / (ny_ - 1);
    int d = 0;
    for (std::int64_t dj = -1; dj <= 1; ++dj)
        for (std::int64_t di = -1; di <= 1; ++di)
            if (di != 0 || dj != 0) offsets_[d++] = dj * nx_ + di;

    borrowArray(heights_);
    borrowArray(labels_);
    borrowArray(shapes_);
    borrowArray(order_);
    std::int32_t result = -1;
    if (readNodes(source)) {
        sortNodes();
        flood(source);
        result = reported_;
    }
    returnArray(order_);
    returnArray(shapes_);
    returnArray(labels_);
    returnArray(heights_);
    return result;
}

bool BasinFinder::readNodes(GridHeightSource& source) {
    const std::size_t count = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_);
    heights_.reserve(count);
    labels_.reserve(count);
    zLow_ = std::numeric_limits<double>::infinity();
    zHigh_ = -zLow_;
    for (std::int32_t j = 0; j < ny_; ++j)
        for (std::int32_t i = 0; i < nx_; ++i)
            if (source.inRange(i, j) != 0) {
                const double z = source.gridHeight(i, j);
                if (!std::isfinite(z)) return false;
                heights_.push_back(z);
                labels_.push_back(0);
                zLow_ = std::min(zLow_, z);
                zHigh_ = std::max(zHigh_, z);
            } else {
                heights_.push_back(0.0);
                labels_.push_back(kOutside);
            }
    return true;
}

std::uint32_t BasinFinder::neighbourBits(double h, double z, int d) {
    const bool lower = h < z - kFlatTolerance;
    const bool flat = !lower && std::fabs(h - z) < kFlatTolerance;
    return std::uint32_t{lower} << (kLowerShift + d) | std::uint32_t{flat} << (kFlatShift + d);
}

std::uint32_t BasinFinder::nodeShape(std::int32_t i, std::int32_t j) const {
    const double z = heights_[index(i, j)];
    std::uint32_t shape = 0;
    int d = 0;
    for (std::int32_t dj = -1; dj <= 1; ++dj)
        for (std::int32_t di = -1; di <= 1; ++di) {
            if (di == 0 && dj == 0) continue;
            const std::int32_t ni = i + di, nj = j + dj;
            if (ni < 0 || nj < 0 || ni >= nx_ || nj >= ny_ || labels_[index(ni, nj)] == kOutside)
                shape |= kTouchesOutside;
            else
                shape |= neighbourBits(heights_[index(ni, nj)], z, d);
            ++d;
        }
    return shape;
}

std::uint32_t BasinFinder::innerNodeShape(std::size_t at) const {
    // All 8 neighbours lie on the grid.
    const double z = heights_[at];
    std::uint32_t shape = 0;
    for (int d = 0; d < 8; ++d) {
        const auto n = static_cast<std::size_t>(static_cast<std::int64_t>(at) + offsets_[d]);
        shape |= labels_[n] == kOutside ? kTouchesOutside : neighbourBits(heights_[n], z, d);
    }
    return shape;
}

void BasinFinder::sortNodes() {
    // The nodes go into buckets of equal height spans, a few nodes to a
    // bucket, and then each bucket is put in order on its own.  A bucket
    // holds a span of heights, so all of it lies below the next bucket.
    // The buckets are filled in two steps, first into some thousand groups
    // of neighbouring buckets, then each group, which fits in the cache,
    // into its buckets: writes into a million places at once would each
    // miss the cache.
    constexpr std::size_t kNodesPerBucket = 8;
    constexpr std::size_t kMaxGroups = 1024;
    const std::size_t count = labels_.size();
    const ValueBuckets bucket(zLow_, zHigh_, count / kNodesPerBucket);
    int groupShift = 0;
    while (((bucket.count() - 1) >> groupShift) >= kMaxGroups) ++groupShift;
    const std::size_t groups = ((bucket.count() - 1) >> groupShift) + 1;

    // Shapes, and the nodes of each group.
    ScratchArray<std::uint32_t> groupEnds(groups, 0u);
    shapes_.reserve(count);
    std::size_t inside = 0;
    for (std::int32_t j = 0; j < ny_; ++j)
        for (std::int32_t i = 0; i < nx_; ++i) {
            const std::size_t at = index(i, j);
            if (labels_[at] == kOutside) {
                shapes_.push_back(0);
                continue;
            }
            const bool inner = i > 0 && j > 0 && i < nx_ - 1 && j < ny_ - 1;
            shapes_.push_back(inner ? innerNodeShape(at) : nodeShape(i, j));
            ++groupEnds.v[bucket.of(heights_[at]) >> groupShift];
            ++inside;
        }
    std::exclusive_scan(groupEnds.v.begin(), groupEnds.v.end(), groupEnds.v.begin(), 0u);
    ScratchArray<Entry> grouped;
    grouped.v.resize(inside);
    for (std::size_t at = 0; at < count; ++at) {
        if (labels_[at] == kOutside) continue;
        const double z = heights_[at];
        grouped.v[groupEnds.v[bucket.of(z) >> groupShift]++] =
            Entry(orderedBits(z), static_cast<std::uint32_t>(at), shapes_[at]);
    }

    // Each group into its buckets, each bucket in order.  Entries come in
    // scan order, and nodes of equal height stay so.
    order_.resize(inside);
    ScratchArray<std::uint32_t> bucketEnds;
    std::size_t groupStart = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t groupEnd = groupEnds.v[g];
        const std::size_t firstBucket = g << groupShift;
        bucketEnds.v.assign(std::size_t{1} << groupShift, 0u);
        for (std::size_t k = groupStart; k < groupEnd; ++k)
            ++bucketEnds.v[bucket.of(fromOrderedBits(grouped.v[k].bits)) - firstBucket];
        std::exclusive_scan(bucketEnds.v.begin(), bucketEnds.v.end(), bucketEnds.v.begin(), 0u);
        for (std::uint32_t& e : bucketEnds.v) e += static_cast<std::uint32_t>(groupStart);
        for (std::size_t k = groupStart; k < groupEnd; ++k) {
            const Entry& e = grouped.v[k];
            order_[bucketEnds.v[bucket.of(fromOrderedBits(e.bits)) - firstBucket]++] = e;
        }
        std::size_t first = groupStart;
        for (const std::uint32_t last : bucketEnds.v) {
            sortBucket(first, last);
            first = last;
        }
        groupStart = groupEnd;
    }
}

void BasinFinder::sortBucket(std::size_t first, std::size_t last) {
    auto before = [](const Entry& a, const Entry& b) {
        return a.bits < b.bits || (a.bits == b.bits && a.at < b.at);
    };
    if (last - first > 24) {
        std::sort(order_.begin() + static_cast<std::ptrdiff_t>(first),
                  order_.begin() + static_cast<std::ptrdiff_t>(last), before);
        return;
    }
    for (std::size_t k = first + 1; k < last; ++k) {
        const Entry e = order_[k];
        std::size_t hole = k;
        for (; hole > first && before(e, order_[hole - 1]); --hole) order_[hole] = order_[hole - 1];
        order_[hole] = e;
    }
}

void BasinFinder::flood(GridHeightSource& source) {
    // The nodes come in height order, scattered over the grid: the labels
    // around a node a few steps ahead are fetched while this one is done.
    constexpr std::size_t kAhead = 24;
    const std::size_t rowCells = static_cast<std::size_t>(nx_);
    const std::size_t cellCount = labels_.size();
    for (std::size_t p = 0; p < order_.size(); ++p) {
        if (p + kAhead < order_.size()) {
            // The node's line and the lines above and below it, which hold
            // its neighbours but where the node lies at a line's end.
            const std::size_t at = order_[p + kAhead].at;
            for (const std::size_t row : {at, at - rowCells, at + rowCells})
                if (row < cellCount) __builtin_prefetch(&labels_[row]);
        }
        processNode(source, order_[p]);
    }
}

std::int32_t BasinFinder::findBasin(std::int32_t id) {
    std::int32_t root = id;
    while (links_[static_cast<std::size_t>(root)].parent != root)
        root = links_[static_cast<std::size_t>(root)].parent;
    while (links_[static_cast<std::size_t>(id)].parent != root) {
        const std::int32_t next = links_[static_cast<std::size_t>(id)].parent;
        links_[static_cast<std::size_t>(id)].parent = root;
        id = next;
    }
    return root;
}

BasinFinder::Node BasinFinder::node(std::uint32_t at) const {
    const auto columns = static_cast<std::uint32_t>(nx_);
    return {heights_[at], static_cast<std::int32_t>(at % columns), static_cast<std::int32_t>(at / columns)};
}

std::int32_t BasinFinder::newBasin(bool closed, const Node& bottom) {
    const auto id = static_cast<std::int32_t>(basins_.size() + 1);
    basins_.push_back({id, bottom, Node{}});
    links_.push_back({id, closed});
    return id;
}

void BasinFinder::processNode(GridHeightSource& source, const Entry& entry) {
    if (labels_[entry.at] != 0) return;
    if (((entry.shape >> kFlatShift) & 0xffu) == 0) {
        // Without a neighbour of its height the node is a region of its own.
        region_.clear();
        region_.push_back(entry.at);
        lower_.clear();
        regionInside_ = (entry.shape & kTouchesOutside) == 0;
        addLowerBasins(entry.at, entry.shape);
    } else {
        growRegion(entry);
    }

    if (lower_.empty()) {
        // A minimum: a new basin, closed while it does not touch the outside.
        labelRegion(newBasin(regionInside_, node(region_.front())));
    } else if (lower_.size() == 1) {
        const std::int32_t id = lower_.front();
        if (regionInside_ || !links_[static_cast<std::size_t>(id)].closed) {
            labelRegion(id);
        } else {
            mergeRegion(source, true);
        }
    } else {
        mergeRegion(source, !regionInside_);
    }
}

void BasinFinder::labelRegion(std::int32_t id) {
    for (const std::uint32_t at : region_) labels_[at] = id;
}

void BasinFinder::addLowerBasins(std::uint32_t at, std::uint32_t shape) {
    std::int32_t previous = 0;
    for (std::uint32_t lower = (shape >> kLowerShift) & 0xffu; lower != 0; lower &= lower - 1) {
        const std::int64_t n = static_cast<std::int64_t>(at) + offsets_[std::countr_zero(lower)];
        const std::int32_t label = labels_[static_cast<std::size_t>(n)];
        // A node of the region itself can lie that far below another one
        // along a gently sloping flat.  Neighbours mostly share a label.
        if (label <= 0 || label == previous) continue;
        previous = label;
        const std::int32_t id = findBasin(label);
        if (std::find(lower_.begin(), lower_.end(), id) == lower_.end()) lower_.push_back(id);
    }
}

void BasinFinder::growRegion(const Entry& start) {
    region_.clear();
    lower_.clear();
    regionInside_ = true;
    labels_[start.at] = kInRegion;
    region_.push_back(start.at);
    // The region list is its own work list: every appended node is visited
    // once, so flat areas of any size need no call nesting.
    for (std::size_t k = 0; k < region_.size(); ++k) {
        const std::uint32_t at = region_[k];
        const std::uint32_t shape = k == 0 ? start.shape : shapes_[at];
        if ((shape & kTouchesOutside) != 0) regionInside_ = false;
        addLowerBasins(at, shape);
        for (std::uint32_t flat = (shape >> kFlatShift) & 0xffu; flat != 0; flat &= flat - 1) {
            const std::int64_t n = static_cast<std::int64_t>(at) + offsets_[std::countr_zero(flat)];
            std::int32_t& label = labels_[static_cast<std::size_t>(n)];
            if (label != 0) continue;
            label = kInRegion;
            region_.push_back(static_cast<std::uint32_t>(n));
        }
    }
}

void BasinFinder::mergeRegion(GridHeightSource& source, bool outside) {
    bool spills = outside;
    bool anyClosed = false;
    const Basin* lowest = nullptr;
    for (std::int32_t id : lower_) {
        const Basin& b = basins_[static_cast<std::size_t>(id - 1)];
        if (links_[static_cast<std::size_t>(id)].closed)
            anyClosed = true;
        else
            spills = true;
        if (lowest == nullptr || b.bottom.z < lowest->bottom.z) lowest = &b;
    }
    const Node first = node(region_.front());
    const Node bottom = lowest->bottom;  // the table grows below
    const std::int32_t merged = newBasin(!spills, bottom);
    for (std::int32_t id : lower_) {
        basins_[static_cast<std::size_t>(id - 1)].mergeNode = first;
        links_[static_cast<std::size_t>(id)].parent = merged;
    }
    labelRegion(merged);
    if (spills && anyClosed) {
        source.collectLevel({low_.x + first.i * dx_, low_.y + first.j * dy_, first.z});
        ++reported_;
    }
}
