#include "geometry/kernel/twice_crossing_union.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/segment_crossing.h"

namespace {

std::atomic<bool> shortcutAllowed{true};

// Parts of the rings closer than this to each other are refused: far beyond
// every nearness test of the graph (a tolerance, four for its margins), so
// that where the shortcut goes on, the graph's answers are plain geometry.
constexpr double kMargin = 64 * kTolerance;
// Within this bound the rounding of the tests stays far below the margin.
constexpr double kMaxCoordinate = 1e6;
// Rings of more chains go to the graph: jagged or wavy rings, which seldom
// cross just twice, are refused after a short stretch.
constexpr int32_t kMaxChains = 32;
// Box tests of the sweep before it gives up: a clean case takes a few
// hundred, growing with the log of the points (about 300 for two rings of
// 100 points, 800 for two of 100,000); rings that run close beside each
// other for long stretches take thousands, and go to the graph after a
// bounded loss.
int32_t visitBudget(int32_t points) {
    int32_t bits = 0;
    while (bits < 31 && (int64_t{1} << bits) < points) ++bits;
    return 256 + 48 * bits;
}

// Segments first .. last of a ring, along which x runs one way (or stays
// the same throughout) and y runs one way or stays: the box of any stretch
// of it is the box of the stretch's end points. Its points are first ..
// last + 1.
struct Chain {
    int32_t first, last;
};

struct Ring {
    const Point3D* p = nullptr;
    int32_t n = 0;
    Chain chains[kMaxChains];
    int32_t chainCount = 0;
    // Point i for i in 0 .. n (point n is point 0).
    const Point3D& point(int32_t i) const { return p[i < n ? i : i - n]; }
};

int signOf(double v) { return (v > 0.0) - (v < 0.0); }

// Cuts the ring into chains; false where a segment is no longer than the
// margin along either axis (or not a number), where there would be too many
// chains, or where a coordinate lies past the bound.
bool formChains(Ring& r) {
    const Point3D* p = r.p;
    const int32_t n = r.n;
    int sx = 2, sy = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Point3D& a = p[i];
        const Point3D& b = p[i + 1 < n ? i + 1 : 0];
        const double dx = b.x - a.x, dy = b.y - a.y;
        if (!(std::max(std::fabs(dx), std::fabs(dy)) > kMargin)) return false;
        const int tx = signOf(dx), ty = signOf(dy);
        if (tx == sx && (ty == 0 || sy == 0 || ty == sy)) {
            if (sy == 0) sy = ty;
            continue;
        }
        if (i > 0) r.chains[r.chainCount - 1].last = i - 1;
        if (r.chainCount == kMaxChains) return false;
        r.chains[r.chainCount++] = Chain{i, i};
        sx = tx;
        sy = ty;
    }
    r.chains[r.chainCount - 1].last = n - 1;
    for (int32_t c = 0; c < r.chainCount; ++c) {
        for (const Point3D* q : {&r.point(r.chains[c].first), &r.point(r.chains[c].last + 1)})
            if (!(std::fabs(q->x) <= kMaxCoordinate && std::fabs(q->y) <= kMaxCoordinate)) return false;
    }
    return true;
}

// Signed distance of p from the line through a and b (of length len),
// positive on its left.
double side(const Point3D& a, const Point3D& b, double len, const Point3D& p) {
    return ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
}

double length(const Point3D& a, const Point3D& b) {
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

double distanceToSegment(const Point3D& p, const Point3D& a, const Point3D& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

enum class Meeting { kApart, kCrossing, kNear };

// How segments a0-a1 and b0-b1 meet: apart by more than the margin, crossing
// with every end farther than the margin from the other segment's line, or
// anything else. For a crossing, bLeft and aLeft tell whether b0 lies left
// of a0-a1 and a0 left of b0-b1.
Meeting meeting(const Point3D& a0, const Point3D& a1, const Point3D& b0, const Point3D& b1, bool& bLeft,
                bool& aLeft) {
    // Lengths by a plain root: the coordinates are bounded, so nothing
    // overflows, and the tests below have the margin to spare.
    const double la = length(a0, a1), lb = length(b0, b1);
    const double sb0 = side(a0, a1, la, b0), sb1 = side(a0, a1, la, b1);
    const double sa0 = side(b0, b1, lb, a0), sa1 = side(b0, b1, lb, a1);
    auto oneSide = [](double s, double t) {
        return (s > kMargin && t > kMargin) || (s < -kMargin && t < -kMargin);
    };
    if (oneSide(sb0, sb1) || oneSide(sa0, sa1)) return Meeting::kApart;
    auto across = [](double s, double t) {
        return (s > kMargin && t < -kMargin) || (s < -kMargin && t > kMargin);
    };
    if (across(sb0, sb1) && across(sa0, sa1)) {
        bLeft = sb0 > 0.0;
        aLeft = sa0 > 0.0;
        return Meeting::kCrossing;
    }
    // Each reaches the other's line: they meet, or come close.
    if (!(sb0 * sb1 > 0.0) && !(sa0 * sa1 > 0.0)) return Meeting::kNear;
    // Segments that do not meet are nearest at an end of one of them.
    const bool far = distanceToSegment(a0, b0, b1) > kMargin && distanceToSegment(a1, b0, b1) > kMargin &&
                     distanceToSegment(b0, a0, a1) > kMargin && distanceToSegment(b1, a0, a1) > kMargin;
    return far ? Meeting::kApart : Meeting::kNear;
}

struct Crossing {
    int32_t a, b;  // the segments of ring A and ring B
    Point3D at;
    bool bStartLeft;  // the start of B's segment lies left of A's segment
    bool aStartLeft;  // the start of A's segment lies left of B's segment
};

// The sweep over pairs of chains: stretches whose boxes, widened by the
// margin, overlap are halved until single segments meet.
class Sweep {
public:
    Sweep(const Ring& a, const Ring& b) : a_(a), b_(b), budget_(visitBudget(a.n + b.n)) {}

    // False where anything is not clean or there are more than two
    // crossings.
    bool run() {
        for (int32_t i = 0; i < a_.chainCount && clean_; ++i)
            for (int32_t j = 0; j < b_.chainCount && clean_; ++j)
                visit(a_, a_.chains[i].first, a_.chains[i].last, b_, b_.chains[j].first, b_.chains[j].last,
                      [&](int32_t s, int32_t t) { crossingPair(s, t); });
        for (const Ring* r : {&a_, &b_})
            for (int32_t i = 0; i < r->chainCount && clean_; ++i)
                for (int32_t j = i + 1; j < r->chainCount && clean_; ++j)
                    visit(*r, r->chains[i].first, r->chains[i].last, *r, r->chains[j].first, r->chains[j].last,
                          [&](int32_t s, int32_t t) { ownPair(*r, s, t); });
        return clean_;
    }

    int32_t crossingCount() const { return count_; }
    const Crossing& crossing(int32_t k) const { return crossings_[k]; }

private:
    bool boxesNear(const Ring& r, int32_t s, int32_t t, const Ring& q, int32_t u, int32_t v) const {
        const Point3D& p0 = r.point(s);
        const Point3D& p1 = r.point(t + 1);
        const Point3D& q0 = q.point(u);
        const Point3D& q1 = q.point(v + 1);
        return std::max(p0.x, p1.x) + kMargin >= std::min(q0.x, q1.x) &&
               std::min(p0.x, p1.x) - kMargin <= std::max(q0.x, q1.x) &&
               std::max(p0.y, p1.y) + kMargin >= std::min(q0.y, q1.y) &&
               std::min(p0.y, p1.y) - kMargin <= std::max(q0.y, q1.y);
    }

    template <typename Leaf>
    void visit(const Ring& r, int32_t s, int32_t t, const Ring& q, int32_t u, int32_t v, const Leaf& leaf) {
        if (!clean_) return;
        if (++visits_ > budget_) {
            clean_ = false;
            return;
        }
        if (!boxesNear(r, s, t, q, u, v)) return;
        if (s == t && u == v) {
            leaf(s, u);
            return;
        }
        if (t - s >= v - u) {
            const int32_t m = s + (t - s) / 2;
            visit(r, s, m, q, u, v, leaf);
            visit(r, m + 1, t, q, u, v, leaf);
        } else {
            const int32_t m = u + (v - u) / 2;
            visit(r, s, t, q, u, m, leaf);
            visit(r, s, t, q, m + 1, v, leaf);
        }
    }

    // Segment s of A and t of B: apart, or a clean crossing, placed as the
    // graph places it (B's segment first, as it is entered into A's edges).
    void crossingPair(int32_t s, int32_t t) {
        const Point3D& a0 = a_.point(s);
        const Point3D& a1 = a_.point(s + 1);
        const Point3D& b0 = b_.point(t);
        const Point3D& b1 = b_.point(t + 1);
        Crossing c{s, t, Point3D{}, false, false};
        const Meeting m = meeting(a0, a1, b0, b1, c.bStartLeft, c.aStartLeft);
        if (m == Meeting::kApart) return;
        if (m == Meeting::kNear || count_ == 2 ||
            !polygon_graph_detail::segmentCrossing(b0, b1, a0, a1, c.at)) {
            clean_ = false;
            return;
        }
        crossings_[count_++] = c;
    }

    // Segments s and t of one ring, of different chains: neighbours that
    // fold back on each other, or others that come near, are refused.
    void ownPair(const Ring& r, int32_t s, int32_t t) {
        const int32_t n = r.n;
        if ((s + 1) % n == t || (t + 1) % n == s) {
            const int32_t first = (s + 1) % n == t ? s : t;
            const Point3D& u = r.point(first);
            const Point3D& w = r.point(first + 1);
            const Point3D& v = r.point((first + 1) % n + 1);
            if (!(distanceToSegment(u, w, v) > kMargin && distanceToSegment(v, u, w) > kMargin)) clean_ = false;
            return;
        }
        bool unusedB = false, unusedA = false;
        if (meeting(r.point(s), r.point(s + 1), r.point(t), r.point(t + 1), unusedB, unusedA) !=
            Meeting::kApart)
            clean_ = false;
    }

    const Ring& a_;
    const Ring& b_;
    Crossing crossings_[2];
    int32_t count_ = 0;
    int32_t visits_ = 0;
    const int32_t budget_;
    bool clean_ = true;
};

bool before(const Point3D& p, const Point3D& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); }

// The point lowest by x, then y, among points from, from + 1, ... (count of
// them, on round the ring): along a chain the lowest point of a stretch is
// one of its ends.
int32_t lowestInRun(const Ring& r, int32_t from, int32_t count) {
    int32_t best = -1;
    auto range = [&](int32_t lo, int32_t hi) {
        for (int32_t c = 0; c < r.chainCount; ++c) {
            const int32_t l = std::max(lo, r.chains[c].first);
            const int32_t h = std::min({hi, r.chains[c].last + 1, r.n - 1});
            if (l > h) continue;
            for (int32_t k : {l, h})
                if (best < 0 || before(r.p[k], r.p[best])) best = k;
        }
    };
    if (from + count <= r.n) {
        range(from, from + count - 1);
    } else {
        range(from, r.n - 1);
        range(0, from + count - 1 - r.n);
    }
    return best;
}

// The ring's turn from the turn at its lowest point: 1 counterclockwise,
// -1 clockwise, 0 where that turn is flat.
int turnOf(const Ring& r) {
    const int32_t m = lowestInRun(r, 0, r.n);
    const Point3D& u = r.point(m == 0 ? r.n - 1 : m - 1);
    const Point3D& w = r.p[m];
    const Point3D& v = r.point(m + 1);
    return signOf((w.x - u.x) * (v.y - w.y) - (w.y - u.y) * (v.x - w.x));
}

// A stretch of the union's boundary: `count` points of a ring from index
// `from` on, by `step` (1 or -1) round the ring; or one crossing.
struct Part {
    const Ring* ring;
    int32_t from, count, step;
    const Point3D* single;
    // The ring index of the part's k-th point.
    int32_t index(int32_t k) const {
        const int32_t i = from + step * k;
        return i < 0 ? i + ring->n : i >= ring->n ? i - ring->n : i;
    }
};

// Writes the points k0 .. k1 of the part, ascending or (backward) descending.
Point3D* writePart(const Part& part, int32_t k0, int32_t k1, bool backward, Point3D* out) {
    if (part.single) {
        *out++ = *part.single;
        return out;
    }
    const int32_t n = part.ring->n;
    const Point3D* p = part.ring->p;
    int32_t i = part.index(backward ? k1 : k0);
    const int32_t step = backward ? -part.step : part.step;
    for (int32_t k = k0; k <= k1; ++k) {
        *out++ = p[i];
        i += step;
        if (i == n) i = 0;
        if (i < 0) i = n - 1;
    }
    return out;
}

}  // namespace

void allowTwiceCrossingUnion(bool allowed) { shortcutAllowed.store(allowed, std::memory_order_relaxed); }

bool twiceCrossingUnionAllowed() { return shortcutAllowed.load(std::memory_order_relaxed); }

bool unionOfTwiceCrossingRings(const PointBuffer& aIn, const PointBuffer& bIn, PointBuffer& out) {
    if (aIn.count < 3 || bIn.count < 3 || !aIn.points() || !bIn.points()) return false;
    Ring A, B;
    A.p = aIn.points();
    A.n = aIn.count;
    B.p = bIn.points();
    B.n = bIn.count;
    if (!formChains(A) || !formChains(B)) return false;
    Sweep sweep(A, B);
    if (!sweep.run() || sweep.crossingCount() != 2) return false;
    Crossing c[2] = {sweep.crossing(0), sweep.crossing(1)};
    if (c[0].a == c[1].a || c[0].b == c[1].b) return false;
    if (polygon_graph_detail::coincide(c[0].at, c[1].at) ||
        std::max(std::fabs(c[0].at.x - c[1].at.x), std::fabs(c[0].at.y - c[1].at.y)) <= kMargin)
        return false;
    const int turnA = turnOf(A), turnB = turnOf(B);
    if (turnA == 0 || turnB == 0) return false;
    // After a crossing a ring runs outside the other where its segment came
    // from the other's inside (the left of a counterclockwise ring).
    auto aLeaves = [&](const Crossing& x) { return x.aStartLeft == (turnB > 0); };
    auto bLeaves = [&](const Crossing& x) { return x.bStartLeft == (turnA > 0); };
    if (aLeaves(c[0]) == aLeaves(c[1]) || bLeaves(c[0]) == bLeaves(c[1])) return false;
    // A's outer arc runs from crossing s to crossing e; B's outer arc joins
    // e back to s, along B (from e) or against it (it leaves from s).
    const int32_t s = aLeaves(c[0]) ? 0 : 1, e = 1 - s;
    const bool bForward = bLeaves(c[e]);
    const int32_t countA = (c[e].a - c[s].a + A.n) % A.n;
    const int32_t countB = bForward ? (c[s].b - c[e].b + B.n) % B.n : (c[e].b - c[s].b + B.n) % B.n;
    const Part parts[4] = {
        Part{nullptr, 0, 1, 1, &c[s].at},
        Part{&A, (c[s].a + 1) % A.n, countA, 1, nullptr},
        Part{nullptr, 0, 1, 1, &c[e].at},
        bForward ? Part{&B, (c[e].b + 1) % B.n, countB, 1, nullptr} : Part{&B, c[e].b, countB, -1, nullptr},
    };
    const int32_t total = 2 + countA + countB;
    const int32_t startOf[4] = {0, 1, 1 + countA, 2 + countA};

    // The graph starts the ring at the edge with the lowest lower end, the
    // earlier edge on ties: both edges at the lowest point have it as their
    // lower end. Its edges are A's in order (a crossed one keeps its first
    // piece, its second piece comes after A's last edge), then B's pieces in
    // B's order. The walk starts at that edge's start, along its ring.
    const int32_t lowA = countA > 0 ? lowestInRun(A, parts[1].from, countA) : -1;
    const int32_t lowB = countB > 0 ? lowestInRun(B, bForward ? parts[3].from : (c[s].b + 1) % B.n, countB)
                                    : -1;
    int which = 0;  // 0: crossing s, 1: a point of A, 2: crossing e, 3: a point of B
    const Point3D* low = &c[s].at;
    auto consider = [&](int k, const Point3D* p) {
        if (before(*p, *low)) {
            low = p;
            which = k;
        }
    };
    if (lowA >= 0) consider(1, &A.p[lowA]);
    consider(2, &c[e].at);
    if (lowB >= 0) consider(3, &B.p[lowB]);
    // Where x is zero, the order by the bits of x could set -0 apart from +0.
    if (low->x == 0.0) return false;
    int32_t position = 0;
    bool backward = false;
    switch (which) {
    case 0:
        position = 0;
        break;
    case 2:
        // A's piece that ends at the crossing starts at A's last point.
        position = startOf[2] - 1;
        break;
    case 1: {
        const int32_t k = (lowA - parts[1].from + A.n) % A.n;
        const bool afterCrossing = (lowA - 1 + A.n) % A.n == c[s].a;
        position = startOf[1] + k - (afterCrossing || lowA == 0 ? 0 : 1);
        break;
    }
    case 3: {
        const int32_t k = bForward ? (lowB - parts[3].from + B.n) % B.n : (parts[3].from - lowB + B.n) % B.n;
        const int32_t at = startOf[3] + k;
        // Along B the edge that ends at the point comes first, but for B's
        // first point; it starts one place back along B.
        backward = !bForward;
        const int32_t back = lowB == 0 ? 0 : 1;
        position = bForward ? at - back : (at + back) % total;
        break;
    }
    default:
        break;
    }

    // The points from `position` on, round the boundary forward or backward.
    out.clear();
    out.reserve(std::max(total, PointBuffer::kStep));
    Point3D* w = out.points();
    auto partOf = [&](int32_t pos) {
        int32_t k = 3;
        while (startOf[k] > pos) --k;
        return k;
    };
    const int32_t first = partOf(position);
    const int32_t offset = position - startOf[first];
    auto partEnd = [&](int32_t k) { return parts[k].count - 1; };
    if (!backward) {
        w = writePart(parts[first], offset, partEnd(first), false, w);
        for (int32_t k = (first + 1) % 4; k != first; k = (k + 1) % 4)
            if (parts[k].count > 0) w = writePart(parts[k], 0, partEnd(k), false, w);
        if (offset > 0) w = writePart(parts[first], 0, offset - 1, false, w);
    } else {
        w = writePart(parts[first], 0, offset, true, w);
        for (int32_t k = (first + 3) % 4; k != first; k = (k + 3) % 4)
            if (parts[k].count > 0) w = writePart(parts[k], 0, partEnd(k), true, w);
        if (offset < partEnd(first)) w = writePart(parts[first], offset + 1, partEnd(first), true, w);
    }
    out.count = total;
    return true;
}
