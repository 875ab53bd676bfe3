#include "contours/grid_pond_fill.h"

#include <algorithm>
#include <cmath>

#include "platform/spare_arrays.h"

namespace {

// A min-heap with four children per node: half the levels of a binary
// heap, and the children of a node side by side in memory, which is what
// counts once the heap outgrows the caches.  Pops come in the same order as
// from any other heap, since no two candidates are equal.
template <typename T>
class QuaternaryMinHeap {
public:
    bool empty() const { return items_.empty(); }
    const T& top() const { return items_.front(); }
    std::vector<T>& storage() { return items_; }
    void push(const T& item) {
        std::size_t hole = items_.size();
        items_.push_back(item);
        while (hole > 0) {
            const std::size_t parent = (hole - 1) / 4;
            if (!(items_[parent] > item)) break;
            items_[hole] = items_[parent];
            hole = parent;
        }
        items_[hole] = item;
    }
    void pop() {
        const T last = items_.back();
        items_.pop_back();
        const std::size_t n = items_.size();
        if (n == 0) return;
        std::size_t hole = 0;
        for (;;) {
            const std::size_t first = 4 * hole + 1;
            if (first >= n) break;
            std::size_t best = first;
            const std::size_t end = std::min(first + 4, n);
            for (std::size_t c = first + 1; c < end; ++c)
                if (items_[best] > items_[c]) best = c;
            if (!(last > items_[best])) break;
            items_[hole] = items_[best];
            hole = best;
        }
        items_[hole] = last;
    }

private:
    std::vector<T> items_;
};

class PondFiller {
public:
    PondFiller(const std::vector<double>& heights, std::vector<double>& levels, std::int32_t a, std::int32_t b,
               double zmin)
        : h_(heights), w_(levels), a_(a), b_(b), dry_(zmin + kPondDryOffset) {
        const std::size_t count = static_cast<std::size_t>(a) * static_cast<std::size_t>(b);
        w_.assign(count, dry_);
        borrowArray(work_);
        borrowArray(queue_);
        borrowArray(pond_);
        borrowArray(spills_.storage());
        work_.assign(count, kDry);
    }
    ~PondFiller() {
        returnArray(work_);
        returnArray(queue_);
        returnArray(pond_);
        returnArray(spills_.storage());
    }
    PondFiller(const PondFiller&) = delete;
    PondFiller& operator=(const PondFiller&) = delete;

    void run(const GridOutsideTest& outside) {
        for (std::int32_t l = 0; l < a_; ++l)
            for (std::int32_t m = 0; m < b_; ++m)
                if (l < 2 || l >= a_ - 2 || m < 2 || m >= b_ - 2) drain(at(l, m));
        if (outside) {
            for (std::int32_t l = 1; l <= a_ - 2; ++l)
                for (std::int32_t m = 1; m <= b_ - 2; ++m) {
                    if (!outside(l, m)) continue;
                    const std::size_t c = at(l, m);
                    const std::size_t around[5] = {c, c - 1, c + 1, c - static_cast<std::size_t>(b_),
                                                   c + static_cast<std::size_t>(b_)};
                    for (std::size_t n : around)
                        if (undecided(n)) drain(n);
                }
        }
        std::size_t start = 0;
        double level = 0.0;
        while (lowestSpill(start, level)) fill(start, level);
    }

private:
    // Spill candidates ordered as the row scan meets them: lowest height,
    // then m, then l.
    struct Candidate {
        double z;
        std::int32_t m, l;
        bool operator>(const Candidate& o) const {
            if (z != o.z) return z > o.z;
            if (m != o.m) return m > o.m;
            return l > o.l;
        }
    };

    std::size_t at(std::int32_t l, std::int32_t m) const {
        return static_cast<std::size_t>(l) * static_cast<std::size_t>(b_) + static_cast<std::size_t>(m);
    }
    // A node's state while the fill runs.  A node under water is dry here
    // again once its pond is done (its level tells it apart).
    enum : std::uint8_t { kDry = 0, kFilling = 1, kDraining = 2 };

    bool undecided(std::size_t n) const { return work_[n] == kDry && w_[n] == dry_; }

    // The existing neighbours of node n in the order m - 1, m + 1, l - 1,
    // l + 1 (reversed: m + 1, m - 1, l + 1, l - 1); answers their count.
    int neighbours(std::size_t n, std::size_t out[4], bool reversed = false) const {
        const auto l = static_cast<std::int32_t>(n / static_cast<std::size_t>(b_));
        const auto m = static_cast<std::int32_t>(n % static_cast<std::size_t>(b_));
        const auto step = static_cast<std::size_t>(b_);
        int k = 0;
        if (!reversed) {
            if (m > 0) out[k++] = n - 1;
            if (m < b_ - 1) out[k++] = n + 1;
            if (l > 0) out[k++] = n - step;
            if (l < a_ - 1) out[k++] = n + step;
        } else {
            if (m < b_ - 1) out[k++] = n + 1;
            if (m > 0) out[k++] = n - 1;
            if (l < a_ - 1) out[k++] = n + step;
            if (l > 0) out[k++] = n - step;
        }
        return k;
    }

    void markDraining(std::size_t n) {
        work_[n] = kDraining;
        queue_.push_back(n);
        const auto l = static_cast<std::int32_t>(n / static_cast<std::size_t>(b_));
        const auto m = static_cast<std::int32_t>(n % static_cast<std::size_t>(b_));
        if (l < 1 || l > a_ - 2 || m < 1 || m > b_ - 2) return;
        // Only a node next to an undecided one can ever become a spill.
        std::size_t near[4];
        const int k = neighbours(n, near);
        for (int t = 0; t < k; ++t)
            if (undecided(near[t])) {
                spills_.push({h_[n], m, l});
                return;
            }
    }

    // Marks every node from which water running downhill reaches s.
    void drain(std::size_t s, bool reversed = false) {
        if (work_[s] == kDraining) return;
        queue_.clear();
        markDraining(s);
        std::size_t near[4];
        for (std::size_t q = 0; q < queue_.size(); ++q) {
            const std::size_t e = queue_[q];
            const int k = neighbours(e, near, reversed);
            for (int t = 0; t < k; ++t) {
                const std::size_t n = near[t];
                if (h_[n] >= h_[e] && work_[n] != kDraining) markDraining(n);
            }
        }
    }

    // The lowest draining inner node next to an undecided one.  A node once
    // draining stays so and a decided node never becomes undecided again,
    // so a candidate without undecided neighbours is dropped for good.
    bool lowestSpill(std::size_t& start, double& level) {
        std::size_t near[4];
        while (!spills_.empty()) {
            const Candidate c = spills_.top();
            const std::size_t n = at(c.l, c.m);
            const int k = neighbours(n, near);
            for (int t = 0; t < k; ++t)
                if (undecided(near[t])) {
                    start = near[t];
                    level = h_[n] - kPondSpillDrop;
                    return true;
                }
            spills_.pop();
        }
        return false;
    }

    void fill(std::size_t s, double v) {
        std::vector<std::size_t>& pond = pond_;
        pond.clear();
        work_[s] = kFilling;
        pond.push_back(s);
        std::size_t near[4];
        for (std::size_t q = 0; q < pond.size(); ++q) {
            const int k = neighbours(pond[q], near);
            for (int t = 0; t < k; ++t) {
                const std::size_t n = near[t];
                if (h_[n] <= v && work_[n] == kDry) {
                    work_[n] = kFilling;
                    pond.push_back(n);
                }
            }
        }
        for (std::size_t e : pond) {
            const int k = neighbours(e, near, true);
            for (int t = 0; t < k; ++t)
                if (work_[near[t]] == kDry) drain(near[t], true);
        }
        for (std::size_t e : pond) {
            work_[e] = kDry;
            w_[e] = v;
        }
    }

    const std::vector<double>& h_;
    std::vector<double>& w_;
    std::int32_t a_, b_;
    double dry_;
    std::vector<std::uint8_t> work_;
    std::vector<std::size_t> queue_;
    std::vector<std::size_t> pond_;
    QuaternaryMinHeap<Candidate> spills_;
};

}  // namespace

bool fillGridPonds(const std::vector<double>& heights, std::vector<double>& levels, std::int32_t a,
                   std::int32_t b, double zmin, const GridOutsideTest& outside) {
    const double dry = zmin + kPondDryOffset;
    const bool sized = a > 0 && b > 0 &&
                       heights.size() == static_cast<std::size_t>(a) * static_cast<std::size_t>(b);
    if (!sized || !std::isfinite(zmin) ||
        !std::all_of(heights.begin(), heights.end(), [](double h) { return std::isfinite(h); })) {
        levels.assign(sized ? heights.size() : 0, dry);
        return false;
    }
    PondFiller(heights, levels, a, b, zmin).run(outside);
    return true;
}

namespace {

// The crossing of level w along one grid edge from node value h0 at offset
// k * d to h1 at (k + 1) * d; `current` is the point's offset from the grid
// origin, kept on a flat edge.
double edgeCrossing(std::int32_t k, double d, double w, double h0, double h1, double current) {
    double t = current;
    if (std::fabs(h1 - h0) > 1e-8) t = k * d + (w - h0) * d / (h1 - h0);
    return std::clamp(t, k * d, (k + 1) * d);
}

}  // namespace

bool snapPondPoints(std::int32_t a, std::int32_t b, const std::vector<double>& heights,
                    const std::vector<double>& levels, const Point3D& low, const Point3D& high,
                    std::vector<Point3D>& points) {
    const std::size_t count = static_cast<std::size_t>(std::max(a, 0)) *
                              static_cast<std::size_t>(std::max(b, 0));
    if (a < 2 || b < 2 || heights.size() != count || levels.size() != count) return false;
    const double dx = (high.x - low.x) / (a - 1), dy = (high.y - low.y) / (b - 1);
    const double ox = low.x - 0.1 * dx, oy = low.y - 0.1 * dy;
    const double zmin = low.z;
    auto node = [b](std::int32_t l, std::int32_t m) {
        return static_cast<std::size_t>(l) * static_cast<std::size_t>(b) + static_cast<std::size_t>(m);
    };
    for (Point3D& p : points) {
        const double rx = p.x - ox, ry = p.y - oy;
        // The edge runs to the next node, so the last node along an axis
        // starts no edge.
        const auto l = static_cast<std::int32_t>(std::clamp(std::trunc(rx / dx), 0.0, double(a - 1)));
        const auto m = static_cast<std::int32_t>(std::clamp(std::trunc(ry / dy), 0.0, double(b - 1)));
        if (std::fabs(rx - l * dx) >= std::fabs(ry - m * dy)) {
            const std::int32_t e = std::min(l, a - 2);
            const std::size_t n0 = node(e, m), n1 = node(e + 1, m);
            const double w = levels[n0] >= zmin ? levels[n0] : levels[n1];
            p.x = low.x + edgeCrossing(e, dx, w, heights[n0], heights[n1], p.x - low.x);
        } else {
            const std::int32_t e = std::min(m, b - 2);
            const std::size_t n0 = node(l, e), n1 = node(l, e + 1);
            const double w = levels[n0] >= zmin ? levels[n0] : levels[n1];
            p.y = low.y + edgeCrossing(e, dy, w, heights[n0], heights[n1], p.y - low.y);
        }
    }
    return true;
}
