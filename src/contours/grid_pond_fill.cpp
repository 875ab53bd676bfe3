#include "contours/grid_pond_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/spare_arrays.h"
#include "platform/value_buckets.h"

namespace {

// A min-heap with four children per node: half the levels of a binary
// heap, and the children of a node side by side in memory.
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

// Spill candidates ordered as the row scan meets them: lowest height, then
// m, then l.
struct Candidate {
    double z;
    std::int32_t m, l;
    bool operator>(const Candidate& o) const {
        if (z != o.z) return z > o.z;
        if (m != o.m) return m > o.m;
        return l > o.l;
    }
};

// The spill candidates, lowest first, in buckets of equal height spans.
// Only the candidates up to the current bucket are kept in a heap; the
// higher ones wait in their bucket's chunks until the heap runs empty.  The
// heap stays small and in the cache, where one heap of all candidates
// would take a cache miss on most of its levels for every push and pop.
// Candidates come out exactly as from one heap: a bucket holds a span of
// heights, so everything in the heap lies below every waiting candidate.
class SpillQueue {
public:
    SpillQueue() {
        borrowArray(heap_.storage());
        borrowArray(chunks_);
        borrowArray(heads_);
    }
    ~SpillQueue() {
        returnArray(heads_);
        returnArray(chunks_);
        returnArray(heap_.storage());
    }
    SpillQueue(const SpillQueue&) = delete;
    SpillQueue& operator=(const SpillQueue&) = delete;

    // Empties the queue for candidates between zLow and zHigh, about
    // `expected` of them.
    void reset(double zLow, double zHigh, std::size_t expected) {
        constexpr std::size_t kPerBucket = 64;
        bucket_ = ValueBuckets(zLow, zHigh, expected / kPerBucket);
        heads_.assign(bucket_.count(), Head{kNone, 0});
        chunks_.clear();
        heap_.storage().clear();
        current_ = 0;
        waiting_ = 0;
        free_ = kNone;
    }
    // taken(candidate) sees each candidate that moves into the heap.
    template <typename Taken>
    bool empty(Taken&& taken) {
        return !fillHeap(taken);
    }
    // The lowest candidate; the queue must not be empty.
    const Candidate& top() const { return heap_.top(); }
    void pop() { heap_.pop(); }
    void push(const Candidate& c) {
        const std::size_t b = bucket_.of(c.z);
        if (b <= current_) {
            heap_.push(c);
            return;
        }
        Head& head = heads_[b];
        if (head.chunk == kNone || head.size == kChunkItems) {
            head.chunk = newChunk(head.chunk);
            head.size = 0;
        }
        chunks_[head.chunk].items[head.size++] = c;
        ++waiting_;
    }

private:
    static constexpr std::uint32_t kNone = 0xffffffffu;
    static constexpr std::uint32_t kChunkItems = 7;
    // Waiting candidates of a bucket, a few side by side in two cache
    // lines, so that taking a bucket reads whole lines rather than follow
    // one link per candidate.  Every chunk of a bucket but its last is full.
    struct alignas(64) Chunk {
        Candidate items[kChunkItems];
        std::uint32_t next;  // the bucket's chunk filled before this one
    };
    // A bucket's last chunk and how many candidates it holds: what a push
    // reads, apart from the chunks.
    struct Head {
        std::uint32_t chunk;
        std::uint32_t size;
    };

    // A chunk ahead of `next`, taken from the chunks given back first: they
    // are likely still in the cache.
    std::uint32_t newChunk(std::uint32_t next) {
        std::uint32_t k = free_;
        if (k != kNone) {
            free_ = chunks_[k].next;
        } else {
            k = static_cast<std::uint32_t>(chunks_.size());
            chunks_.emplace_back();
        }
        chunks_[k].next = next;
        return k;
    }
    // Moves the next waiting bucket into the heap while the heap is empty;
    // false when nothing is left.
    template <typename Taken>
    bool fillHeap(Taken& taken) {
        while (heap_.empty()) {
            if (waiting_ == 0) return false;
            do ++current_;
            while (heads_[current_].chunk == kNone);
            std::uint32_t size = heads_[current_].size;
            for (std::uint32_t k = heads_[current_].chunk; k != kNone;) {
                Chunk& chunk = chunks_[k];
                for (std::uint32_t t = 0; t < size; ++t) {
                    heap_.push(chunk.items[t]);
                    taken(chunk.items[t]);
                }
                waiting_ -= size;
                size = kChunkItems;
                const std::uint32_t next = chunk.next;
                chunk.next = free_;
                free_ = k;
                k = next;
            }
            heads_[current_] = Head{kNone, 0};
        }
        return true;
    }

    QuaternaryMinHeap<Candidate> heap_;
    std::vector<Chunk> chunks_;
    std::vector<Head> heads_;
    std::uint32_t free_ = kNone;  // chunks given back, linked by next
    std::size_t current_ = 0;     // the highest bucket in the heap
    std::size_t waiting_ = 0;
    ValueBuckets bucket_;
};

// Index is the type of a node's index, 32 bits where the grid allows.
template <typename Index>
class PondFiller {
public:
    PondFiller(const std::vector<double>& heights, std::vector<double>& levels, std::int32_t a, std::int32_t b,
               double zmin, double zLow, double zHigh)
        : h_(heights), w_(levels), a_(a), b_(b), dry_(zmin + kPondDryOffset) {
        const std::size_t count = static_cast<std::size_t>(a) * static_cast<std::size_t>(b);
        w_.assign(count, dry_);
        borrowArray(work_);
        borrowArray(queue_);
        borrowArray(pond_);
        work_.assign(count, kDry);
        spills_.reset(zLow, zHigh, count);
    }
    ~PondFiller() {
        returnArray(work_);
        returnArray(queue_);
        returnArray(pond_);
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
                    const Index c = at(l, m);
                    const Index around[5] = {c, c - 1, c + 1, c - static_cast<Index>(b_),
                                             c + static_cast<Index>(b_)};
                    for (Index n : around)
                        if (undecided(n)) drain(n);
                }
        }
        Index start = 0;
        double level = 0.0;
        while (lowestSpill(start, level)) fill(start, level);
    }

private:
    Index at(std::int32_t l, std::int32_t m) const {
        return static_cast<Index>(l) * static_cast<Index>(b_) + static_cast<Index>(m);
    }
    // A node's state while the fill runs.  A node under water is open to a
    // later, higher pond's spread once its own pond is done.
    enum : std::uint8_t { kDry = 0, kFilling = 1, kDraining = 2, kFilled = 4 };

    bool undecided(Index n) const { return work_[n] == kDry; }
    // Dry, or under water in a finished pond.
    bool open(Index n) const { return work_[n] == kDry || work_[n] == kFilled; }

    // The existing neighbours of node n in the order m - 1, m + 1, l - 1,
    // l + 1 (reversed: m + 1, m - 1, l + 1, l - 1); answers their count.
    int neighbours(Index n, Index out[4], bool reversed = false) const {
        const auto l = static_cast<std::int32_t>(n / static_cast<Index>(b_));
        const auto m = static_cast<std::int32_t>(n % static_cast<Index>(b_));
        const auto step = static_cast<Index>(b_);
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

    void markDraining(Index n) {
        work_[n] = kDraining;
        queue_.push_back(n);
        const auto l = static_cast<std::int32_t>(n / static_cast<Index>(b_));
        const auto m = static_cast<std::int32_t>(n % static_cast<Index>(b_));
        if (l < 1 || l > a_ - 2 || m < 1 || m > b_ - 2) return;
        // Only a node next to an undecided one can ever become a spill.
        Index near[4];
        const int k = neighbours(n, near);
        for (int t = 0; t < k; ++t)
            if (undecided(near[t])) {
                spills_.push({h_[n], m, l});
                return;
            }
    }

    // Marks every node from which water running downhill reaches s.
    void drain(Index s, bool reversed = false) {
        if (work_[s] == kDraining) return;
        queue_.clear();
        markDraining(s);
        Index near[4];
        for (std::size_t q = 0; q < queue_.size(); ++q) {
            const Index e = queue_[q];
            const int k = neighbours(e, near, reversed);
            for (int t = 0; t < k; ++t) {
                const Index n = near[t];
                if (h_[n] >= h_[e] && work_[n] != kDraining) markDraining(n);
            }
        }
    }

    // The lowest draining inner node next to an undecided one.  A node once
    // draining stays so and a decided node never becomes undecided again,
    // so a candidate without undecided neighbours is dropped for good.
    bool lowestSpill(Index& start, double& level) {
        Index near[4];
        // A bucket's candidates come up next, each anywhere on the grid: the
        // states around them are fetched while the heap works.
        auto fetchAround = [this](const Candidate& c) {
            const Index n = at(c.l, c.m), step = static_cast<Index>(b_);
            __builtin_prefetch(&work_[n - step]);
            __builtin_prefetch(&work_[n]);
            __builtin_prefetch(&work_[n + step]);
        };
        while (!spills_.empty(fetchAround)) {
            const Candidate c = spills_.top();
            const Index n = at(c.l, c.m);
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

    void fill(Index s, double v) {
        std::vector<Index>& pond = pond_;
        pond.clear();
        work_[s] = kFilling;
        pond.push_back(s);
        Index near[4];
        for (std::size_t q = 0; q < pond.size(); ++q) {
            const int k = neighbours(pond[q], near);
            for (int t = 0; t < k; ++t) {
                const Index n = near[t];
                if (h_[n] <= v && open(n)) {
                    work_[n] = kFilling;
                    pond.push_back(n);
                }
            }
        }
        for (Index e : pond) {
            const int k = neighbours(e, near, true);
            for (int t = 0; t < k; ++t)
                if (open(near[t])) drain(near[t], true);
        }
        // A level that equals the dry value leaves its nodes undecided.
        const std::uint8_t done = v != dry_ ? kFilled : kDry;
        for (Index e : pond) {
            work_[e] = done;
            w_[e] = v;
        }
    }

    const std::vector<double>& h_;
    std::vector<double>& w_;
    std::int32_t a_, b_;
    double dry_;
    std::vector<std::uint8_t> work_;
    std::vector<Index> queue_;
    std::vector<Index> pond_;
    SpillQueue spills_;
};

}  // namespace

bool fillGridPonds(const std::vector<double>& heights, std::vector<double>& levels, std::int32_t a,
                   std::int32_t b, double zmin, const GridOutsideTest& outside) {
    const double dry = zmin + kPondDryOffset;
    const bool sized = a > 0 && b > 0 &&
                       heights.size() == static_cast<std::size_t>(a) * static_cast<std::size_t>(b);
    bool finite = sized && std::isfinite(zmin);
    double zLow = 0.0, zHigh = 0.0;
    if (finite) {
        const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
        zLow = *low;
        zHigh = *high;
        finite = std::all_of(heights.begin(), heights.end(), [](double h) { return std::isfinite(h); });
    }
    if (!finite) {
        levels.assign(sized ? heights.size() : 0, dry);
        return false;
    }
    if (heights.size() <= std::numeric_limits<std::uint32_t>::max())
        PondFiller<std::uint32_t>(heights, levels, a, b, zmin, zLow, zHigh).run(outside);
    else
        PondFiller<std::size_t>(heights, levels, a, b, zmin, zLow, zHigh).run(outside);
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
