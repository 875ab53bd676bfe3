#include "geometry/kernel/polygon_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/segment_crossing.h"
#include "platform/log_stream.h"
#include "platform/prefetch.h"
#include "platform/radix_sort.h"
#include "platform/spare_arrays.h"

namespace {

constexpr double kEps = kTolerance;
using polygon_graph_detail::coincide;
using polygon_graph_detail::inWidened;
using polygon_graph_detail::segmentCrossing;
// Pieces an insertion may process before the graph gives up. Sound input
// never comes near it; it only stops a runaway on pathological coordinates.
constexpr int64_t kWorkLimit = 200'000'000;

// V lies within the ranges of P-Q widened by eps (strict) and its distance
// from the line, along y for flat segments and along x for steep ones, is
// below eps.
bool pointOnEdge(const Point3D& v, const Point3D& p, const Point3D& q) {
    const double loX = std::min(p.x, q.x) - kEps, hiX = std::max(p.x, q.x) + kEps;
    const double loY = std::min(p.y, q.y) - kEps, hiY = std::max(p.y, q.y) + kEps;
    if (!(v.x > loX && v.x < hiX && v.y > loY && v.y < hiY)) return false;
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    if (std::fabs(dx) > std::fabs(dy)) return std::fabs(v.y - (p.y + dy / dx * (v.x - p.x))) < kEps;
    if (dy == 0.0) return coincide(v, p);
    return std::fabs(v.x - (p.x + dx / dy * (v.y - p.y))) < kEps;
}

// Crossing of segments P1-P2 and Q1-Q2 (see the graph's rules): false for
// two vertical, two horizontal or parallel segments; the crossing takes all
// three coordinates of an end point it coincides with (the last match of
// P1, P2, Q1, Q2 wins).
bool edgeCrossing(const Point3D& p1, const Point3D& p2, const Point3D& q1, const Point3D& q2, Point3D& x) {
    const double pdx = p2.x - p1.x, pdy = p2.y - p1.y;
    const double qdx = q2.x - q1.x, qdy = q2.y - q1.y;
    const bool pv = std::fabs(pdx) < kEps, qv = std::fabs(qdx) < kEps;
    if (pv && qv) return false;
    if (std::fabs(pdy) < kEps && std::fabs(qdy) < kEps) return false;
    double ix, iy;
    if (pv) {
        ix = p1.x;
        iy = q1.y + (ix - q1.x) * qdy / qdx;
    } else if (qv) {
        ix = q1.x;
        iy = p1.y + (ix - p1.x) * pdy / pdx;
    } else {
        const double m1 = pdy / pdx;
        const double m2 = qdy / qdx;
        if (std::fabs(m1 - m2) < kEps) return false;
        ix = (m1 * p1.x - m2 * q1.x - p1.y + q1.y) / (m1 - m2);
        iy = p1.y + (ix - p1.x) * m1;
    }
    if (!(inWidened(ix, p1.x, p2.x) && inWidened(iy, p1.y, p2.y) && inWidened(ix, q1.x, q2.x) &&
          inWidened(iy, q1.y, q2.y)))
        return false;
    // Elevation of a crossing inside both: interpolated along P1-P2.
    const double len = std::sqrt(pdx * pdx + pdy * pdy);
    double t = len > 0.0 ? std::sqrt((ix - p1.x) * (ix - p1.x) + (iy - p1.y) * (iy - p1.y)) / len : 0.0;
    if (!(t >= 0.0)) t = 0.0;
    if (t > 1.0) t = 1.0;
    x = Point3D{ix, iy, p1.z + (p2.z - p1.z) * t};
    const Point3D* ends[4] = {&p1, &p2, &q1, &q2};
    for (const Point3D* e : ends)
        if (coincide(x, *e)) x = *e;
    return true;
}

// Bands for n edges over a height span whose heights add up to `heights`:
// about four edges per band, but bands no lower than the mean edge height
// divided by `split`, so that an edge lies in at most about split + 1 bands
// (a jagged ring of steep edges would otherwise enter every edge in
// hundreds of bands).
int32_t bandCount(double n, double span, double heights, double split) {
    const double byHeight = heights > 0.0 ? split * n * span / heights : n;
    return static_cast<int32_t>(std::clamp(std::min(n / 4.0, byHeight), 1.0, 65536.0));
}

// Parity of a ray towards +x against a set of graph edges, by height band:
// the answer for a point that lies on none of the edges, with no tolerance,
// so that it agrees with the graph's own faces. The statuses spread along
// chains and across crossings, so most graphs ask only a few times: the
// first few answers come from a plain pass over the edges, and the edges
// are selected and put in bands only for a graph that keeps asking.
class EdgeParity {
public:
    // The edges of the first polygon, or of the second (those that run
    // along the first's count as either).
    EdgeParity(const std::vector<Point3D>& points, const std::vector<GraphEdge>& edges, bool ofFirst)
        : points_(points), edges_(edges), ofFirst_(ofFirst) {}
    ~EdgeParity() { returnArray(selected_); }
    EdgeParity(const EdgeParity&) = delete;
    EdgeParity& operator=(const EdgeParity&) = delete;
    bool inside(const Point2D& m) {
        bool odd = false;
        if (plainAnswers_ < kPlainAnswers) {
            ++plainAnswers_;
            // The set's test reads the edge alone and drops half the edges
            // before their ends are read; most of the rest lie wholly above
            // or below the ray.
            for (int32_t e = 0; e < static_cast<int32_t>(edges_.size()); ++e)
                if (ofSet(edges_[e]) && straddles(e, m) && selectable(e)) odd ^= crosses(e, m);
            return odd;
        }
        if (!selectedBuilt_) {
            selectedBuilt_ = true;
            borrowArray(selected_);
            for (int32_t e = 0; e < static_cast<int32_t>(edges_.size()); ++e)
                if (selectable(e)) selected_.push_back(e);
            if (!selected_.empty()) buildBands();
        }
        if (selected_.empty()) return false;
        const int32_t k = band(m.y);
        for (int32_t i = start_[k]; i < start_[k + 1]; ++i) odd ^= crosses(items_[i], m);
        return odd;
    }

private:
    static constexpr int32_t kPlainAnswers = 4;

    bool ofSet(const GraphEdge& E) const { return (ofFirst_ ? E.firstOutline : E.secondOutline) >= 0; }
    // Edge e is of the set, with finite ends at different heights.
    bool selectable(int32_t e) const {
        if (!ofSet(edges_[e])) return false;
        const double y0 = points_[edges_[e].start].y, y1 = points_[edges_[e].end].y;
        return std::isfinite(y0) && std::isfinite(y1) && y0 != y1;
    }
    // Edge e has an end on each side of the ray's height.
    bool straddles(int32_t e, const Point2D& m) const {
        const GraphEdge& E = edges_[e];
        return (points_[E.start].y > m.y) != (points_[E.end].y > m.y);
    }
    // Edge e crosses the ray from m.
    bool crosses(int32_t e, const Point2D& m) const {
        const GraphEdge& E = edges_[e];
        const Point3D& p = points_[E.start];
        const Point3D& q = points_[E.end];
        if ((p.y > m.y) == (q.y > m.y)) return false;
        const double x = p.x + (m.y - p.y) * (q.x - p.x) / (q.y - p.y);
        return x > m.x;
    }
    void buildBands() {
        double lo = kHugeValue, hi = -kHugeValue, heights = 0.0;
        for (int32_t e : selected_) {
            const double y0 = points_[edges_[e].start].y, y1 = points_[edges_[e].end].y;
            lo = std::min({lo, y0, y1});
            hi = std::max({hi, y0, y1});
            heights += std::fabs(y1 - y0);
        }
        bands_ = bandCount(static_cast<double>(selected_.size()), hi - lo, heights, 2.0);
        minY_ = lo;
        height_ = hi > lo ? (hi - lo) / bands_ : 1.0;
        std::vector<int32_t> counts(bands_ + 1, 0);
        auto forBands = [&](int32_t e, auto&& fn) {
            const double y0 = points_[edges_[e].start].y, y1 = points_[edges_[e].end].y;
            for (int32_t k = band(std::min(y0, y1)); k <= band(std::max(y0, y1)); ++k) fn(k);
        };
        for (int32_t e : selected_) forBands(e, [&](int32_t k) { ++counts[k + 1]; });
        for (int32_t k = 0; k < bands_; ++k) counts[k + 1] += counts[k];
        start_ = counts;
        items_.resize(counts[bands_]);
        for (int32_t e : selected_) forBands(e, [&](int32_t k) { items_[counts[k]++] = e; });
    }
    int32_t band(double y) const {
        const double f = std::floor((y - minY_) / height_);
        if (!(f >= 0.0)) return 0;
        if (f >= bands_) return bands_ - 1;
        return static_cast<int32_t>(f);
    }
    const std::vector<Point3D>& points_;
    const std::vector<GraphEdge>& edges_;
    bool ofFirst_;
    bool selectedBuilt_ = false;
    std::vector<int32_t> selected_;
    int32_t plainAnswers_ = 0;
    int32_t bands_ = 1;
    double minY_ = 0.0, height_ = 1.0;
    std::vector<int32_t> start_;
    std::vector<int32_t> items_;
};

Point2D midpoint(const Point3D& a, const Point3D& b) { return Point2D{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }

// Counterclockwise angle from direction V->P to direction V->Q, in (0, 2 pi]
// (equal directions give 2 pi), as sweepAngleDeg measures it but without
// its allowance for nearly equal directions: a ring walk chooses between
// edges that leave a vertex a hair apart (outlines that run along each
// other), and taking one of them for a full turn sends the walk across
// the other.
double sweep(const Point3D& p, const Point3D& v, const Point3D& q) {
    double s = std::atan2(q.y - v.y, q.x - v.x) - std::atan2(p.y - v.y, p.x - v.x);
    if (s <= 0.0) s += 2.0 * M_PI;
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Locators.

namespace {

// The box of the ring's points; an empty box (max below min) for no points.
void ringBox(const Point3D* points, int32_t n, double& minX, double& maxX, double& minY, double& maxY) {
    minX = minY = 0.0;
    maxX = maxY = -1.0;
    if (!points || n <= 0) return;
    minX = maxX = points[0].x;
    minY = maxY = points[0].y;
    for (int32_t i = 1; i < n; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
}

}  // namespace

RingLocator::RingLocator(const PointBuffer& ring, double split) {
    points_ = ring.points();
    n_ = points_ ? ring.count : 0;
    if (n_ <= 0) return;
    ringBox(points_, n_, minX_, maxX_, minY_, maxY_);
    const double span = maxY_ - minY_;
    if (!std::isfinite(span)) {
        bands_ = 0;  // classify falls back to the plain walk
        return;
    }
    double heights = 0.0;
    for (int32_t i = 0; i < n_; ++i) heights += std::fabs(points_[i].y - points_[i == 0 ? n_ - 1 : i - 1].y);
    // A locator for many points (split 16): bands down to a sixteenth of
    // the mean edge height keep the band lists near the ray's real crossings.
    bands_ = bandCount(static_cast<double>(n_), span, heights, split);
    bandHeight_ = span > 0.0 ? span / bands_ : 1.0;
    auto bandOf = [&](double y) {
        const double f = std::floor((y - minY_) / bandHeight_);
        if (!(f >= 0.0)) return 0;
        if (f >= bands_) return bands_ - 1;
        return static_cast<int32_t>(f);
    };
    borrowArrays(bandStart_, bandEdges_);
    std::vector<int32_t>& counts = bandStart_;
    counts.assign(bands_ + 1, 0);
    auto forEachBand = [&](int32_t i, auto&& fn) {
        const Point3D& a = points_[i == 0 ? n_ - 1 : i - 1];
        const Point3D& b = points_[i];
        const int32_t lo = bandOf(std::min(a.y, b.y) - 2 * kEps);
        const int32_t hi = bandOf(std::max(a.y, b.y) + 2 * kEps);
        for (int32_t k = lo; k <= hi; ++k) fn(k);
    };
    for (int32_t i = 0; i < n_; ++i) forEachBand(i, [&](int32_t k) { ++counts[k + 1]; });
    for (int32_t k = 0; k < bands_; ++k) counts[k + 1] += counts[k];
    bandEdges_.resize(counts[bands_]);
    ScratchArray<int32_t> fillArray;
    std::vector<int32_t>& fill = fillArray.v;
    fill.assign(counts.begin(), counts.end() - 1);
    for (int32_t i = 0; i < n_; ++i) forEachBand(i, [&](int32_t k) { bandEdges_[fill[k]++] = i; });
}

RingLocator::~RingLocator() { returnArrays(bandStart_, bandEdges_); }

PointLocation RingLocator::classify(const Point2D& p) const {
    if (n_ < 2) return PointLocation::kOutside;
    if (bands_ == 0) return rayTestOpenRing(p, points_, n_);
    if (!(p.y >= minY_ - 2 * kEps && p.y <= maxY_ + 2 * kEps)) return PointLocation::kOutside;
    const double f = std::floor((p.y - minY_) / bandHeight_);
    const int32_t band = f < 0.0 ? 0 : (f >= bands_ ? bands_ - 1 : static_cast<int32_t>(f));
    RayTally tally;
    for (int32_t k = bandStart_[band]; k < bandStart_[band + 1]; ++k) {
        const int32_t i = bandEdges_[k];
        if (!tally.add(rayCrossingStep(points_[i == 0 ? n_ - 1 : i - 1], points_[i], p))) break;
    }
    return tally.result();
}

PolygonLocator::PolygonLocator(const PointArrayList& polygon) {
    rings_.reserve(polygon.size());
    for (int32_t i = 0; i < polygon.size(); ++i) rings_.emplace_back(polygon.ring(i));
}

namespace {

// A polygon with holes from the answers of its rings: ring 0's answer
// unless inside; then a hole that holds the point makes it outside, a hole
// boundary on the boundary.
template <typename RingAnswer>
PointLocation polygonLocation(int32_t rings, RingAnswer&& ring) {
    if (rings < 1) return PointLocation::kOutside;
    const PointLocation r = ring(0);
    if (r != PointLocation::kInside) return r;
    for (int32_t i = 1; i < rings; ++i) {
        switch (ring(i)) {
        case PointLocation::kInside:
            return PointLocation::kOutside;
        case PointLocation::kOnBoundary:
            return PointLocation::kOnBoundary;
        case PointLocation::kOutside:
            break;
        }
    }
    return PointLocation::kInside;
}

}  // namespace

PointLocation PolygonLocator::classify(const Point2D& p) const {
    return polygonLocation(static_cast<int32_t>(rings_.size()),
                           [&](int32_t i) { return rings_[i].classify(p); });
}

PointLocation pointInGraphOutline(const Point2D& p, const PointBuffer& ring) {
    if (ring.count < 2 || !ring.points()) return PointLocation::kOutside;
    return rayTestOpenRing(p, ring.points(), ring.count);
}

PointLocation pointInGraphPolygon(const Point2D& p, const PointArrayList& polygon) {
    return polygonLocation(polygon.size(), [&](int32_t i) { return pointInGraphOutline(p, polygon.ring(i)); });
}

// ---------------------------------------------------------------------------
// Grids. Both kinds of grid lay square cells over an area; points outside it
// fall into the border cells. Cells are flat arrays: the graph's own grid
// keeps linked lists through index arrays (it grows while edges are split),
// the grid of one ring insertion is built once in compressed rows.

namespace {

// Margin around segments in the grids: the widest tolerance any test uses,
// plus room for rounding in the cell arithmetic.
double gridMargin(double cell) { return 4 * kEps + cell * 1e-9; }

struct CellLayout {
    double minX = 0.0, minY = 0.0, cell = 1.0;
    double perCell = 1.0;  // 1 / cell: a product finds the cell faster than a quotient
    int32_t nx = 1, ny = 1;
    int32_t blocksX = 1, blocksY = 1;  // blocks of 4 x 4 cells

    // Square cells over the area, about `items` of them (at least as large
    // as minCell), at most 2^20 along an axis.
    bool lay(double x0, double y0, double x1, double y1, double items, double minCell) {
        if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return false;
        if (x1 < x0 || y1 < y0) return false;
        const double w = x1 - x0, h = y1 - y0;
        if (!std::isfinite(w) || !std::isfinite(h)) return false;
        const double n = std::clamp(items, 1.0, 4.0e6);
        double c = std::sqrt(w * h / n);
        if (std::isfinite(minCell) && minCell > c) c = minCell;
        if (!(c > 0.0)) c = std::max(w, h) / n;
        if (!(c > 0.0)) c = 1.0;
        constexpr double kMaxCells = 1 << 20;
        minX = x0;
        minY = y0;
        // A long thin area gets a row of cells about as many as the items:
        // square cells of the ideal size would lay millions of empty ones.
        const double longSide = std::max(w, h) / (4.0 * n + 16.0);
        cell = std::max({c, w / kMaxCells, h / kMaxCells, longSide});
        nx = static_cast<int32_t>(std::clamp(std::ceil(w / cell), 1.0, kMaxCells));
        ny = static_cast<int32_t>(std::clamp(std::ceil(h / cell), 1.0, kMaxCells));
        // Keep the total within reach of a flat array.
        while (static_cast<double>(nx) * ny > 16.0e6) {
            cell *= 2.0;
            nx = std::max(1, (nx + 1) / 2);
            ny = std::max(1, (ny + 1) / 2);
        }
        perCell = 1.0 / cell;
        blocksX = (nx + 3) / 4;
        blocksY = (ny + 3) / 4;
        return true;
    }
    // The cells are stored by blocks of 4 x 4, each block 16 entries in a
    // row, so that the cells around a place (and the next cells along a
    // ring) mostly share a cache line.
    int64_t cells() const { return static_cast<int64_t>(blocksX) * blocksY * 16; }
    int64_t key(int32_t cx, int32_t cy) const {
        const int64_t block = static_cast<int64_t>(cy >> 2) * blocksX + (cx >> 2);
        return (block << 4) | ((cy & 3) << 2) | (cx & 3);
    }
    // The margins of the grids' users cover the rounding of the product.
    int32_t cellX(double x) const { return clampCell((x - minX) * perCell, nx); }
    int32_t cellY(double y) const { return clampCell((y - minY) * perCell, ny); }
    static int32_t clampCell(double f, int32_t n) {
        if (!(f >= 0.0)) return 0;  // also NaN
        if (f >= n) return n - 1;
        return static_cast<int32_t>(f);
    }
    // Calls fn(cellIndex) for every cell the segment a-b widened by margin
    // touches, column by column.
    template <typename Fn>
    void forCells(const Point3D& a, const Point3D& b, double margin, Fn&& fn) const {
        const double x0 = std::min(a.x, b.x) - margin, x1 = std::max(a.x, b.x) + margin;
        const int32_t c0 = cellX(x0), c1 = cellX(x1);
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const bool steep = !(std::fabs(dx) > 0.0) || !std::isfinite(dy / dx);
        for (int32_t cx = c0; cx <= c1; ++cx) {
            double y0, y1;
            if (steep || c0 == c1) {
                y0 = std::min(a.y, b.y);
                y1 = std::max(a.y, b.y);
            } else {
                // The part of the segment over this column.
                double xa = cx == c0 ? x0 : minX + cx * cell;
                double xb = cx == c1 ? x1 : minX + (cx + 1) * cell;
                xa = std::clamp(xa, std::min(a.x, b.x), std::max(a.x, b.x));
                xb = std::clamp(xb, std::min(a.x, b.x), std::max(a.x, b.x));
                const double ya = a.y + (xa - a.x) * dy / dx;
                const double yb = a.y + (xb - a.x) * dy / dx;
                y0 = std::min(ya, yb);
                y1 = std::max(ya, yb);
            }
            const int32_t r0 = cellY(y0 - margin), r1 = cellY(y1 + margin);
            for (int32_t cy = r0; cy <= r1; ++cy) fn(key(cx, cy));
        }
    }
    template <typename Fn>
    void forCellsAround(const Point3D& p, double margin, Fn&& fn) const {
        forCellsOfBox(p.x, p.y, p.x, p.y, margin, fn);
    }
    // Calls fn(cellIndex) for every cell of the box widened by margin.
    template <typename Fn>
    void forCellsOfBox(double x0, double y0, double x1, double y1, double margin, Fn&& fn) const {
        const int32_t c0 = cellX(x0 - margin), c1 = cellX(x1 + margin);
        const int32_t r0 = cellY(y0 - margin), r1 = cellY(y1 + margin);
        for (int32_t cy = r0; cy <= r1; ++cy)
            for (int32_t cx = c0; cx <= c1; ++cx) fn(key(cx, cy));
    }
};

// The box and the summed extent of a grid's finite segments (or chains),
// from which its cells are laid: about two per segment, no smaller than half
// a segment's mean extent, so that a segment touches few cells.
struct SegmentSpread {
    double x0 = kHugeValue, y0 = kHugeValue, x1 = -kHugeValue, y1 = -kHugeValue, extent = 0.0;
    int32_t finite = 0;

    void add(double sx0, double sy0, double sx1, double sy1) {
        if (!(std::isfinite(sx0) && std::isfinite(sx1) && std::isfinite(sy0) && std::isfinite(sy1))) return;
        x0 = std::min(x0, sx0);
        y0 = std::min(y0, sy0);
        x1 = std::max(x1, sx1);
        y1 = std::max(y1, sy1);
        extent += std::max(sx1 - sx0, sy1 - sy0);
        ++finite;
    }
    void add(const Point3D& a, const Point3D& b) {
        add(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }
    void layOut(CellLayout& layout) const {
        const double mean = finite > 0 ? extent / finite : 0.0;
        if (finite == 0 || !layout.lay(x0, y0, x1, y1, 2.0 * finite, 0.5 * mean)) layout.lay(0, 0, 0, 0, 1, 1);
    }
};

}  // namespace

namespace polygon_graph_detail {

// Segments by cell, built once: the segments of one cell are
// items[start[c] .. start[c + 1]).
class SegmentGrid {
public:
    SegmentGrid() { borrowArrays(start_, items_, seen_); }
    ~SegmentGrid() { returnArrays(start_, items_, seen_); }
    SegmentGrid(const SegmentGrid&) = delete;
    SegmentGrid& operator=(const SegmentGrid&) = delete;

    // Builds the grid over segments 0 .. count - 1, whose ends ends(i, a, b)
    // gives.
    template <typename Ends>
    void build(int32_t count, Ends&& ends) {
        SegmentSpread spread;
        Point3D a, b;
        for (int32_t i = 0; i < count; ++i) {
            ends(i, a, b);
            spread.add(a, b);
        }
        spread.layOut(layout_);
        margin_ = gridMargin(layout_.cell);
        // One pass over the segments notes their cells (in segment order)
        // and counts them; the notes are then spread into the rows.
        struct Entry {
            int32_t cell, item;
        };
        ScratchArray<Entry> entryArray;
        std::vector<Entry>& entries = entryArray.v;
        entries.reserve(static_cast<size_t>(count) * 2);
        start_.assign(static_cast<size_t>(layout_.cells()) + 1, 0);
        for (int32_t i = 0; i < count; ++i) {
            ends(i, a, b);
            layout_.forCells(a, b, margin_, [&](int64_t c) {
                entries.push_back(Entry{static_cast<int32_t>(c), i});
                ++start_[c + 1];
            });
        }
        for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        items_.resize(entries.size());
        // start_[c] runs on through row c as it fills, and ends at the
        // start of row c + 1; shifting by one puts every row back.
        for (const Entry& en : entries) items_[start_[en.cell]++] = en.item;
        std::copy_backward(start_.begin(), start_.end() - 2, start_.end() - 1);
        start_[0] = 0;
        seen_.assign(count, -1);
    }
    // Calls fn(segment) once for every segment below `limit` sharing a cell
    // with a-b. A cell lists its segments in ascending order, so the scan
    // of a cell stops at the first one past the limit.
    template <typename Fn>
    void forSegmentsNear(const Point3D& a, const Point3D& b, int32_t limit, Fn&& fn) {
        ++query_;
        layout_.forCells(a, b, margin_, [&](int64_t c) { visit(c, limit, fn); });
    }
    template <typename Fn>
    void forSegmentsAround(const Point3D& p, Fn&& fn) {
        ++query_;
        layout_.forCellsAround(p, margin_,
                               [&](int64_t c) { visit(c, std::numeric_limits<int32_t>::max(), fn); });
    }

private:
    template <typename Fn>
    void visit(int64_t c, int32_t limit, Fn& fn) {
        for (int32_t k = start_[c]; k < start_[c + 1]; ++k) {
            const int32_t i = items_[k];
            if (i >= limit) break;
            if (seen_[i] == query_) continue;
            seen_[i] = query_;
            fn(i);
        }
    }
    CellLayout layout_;
    double margin_ = 0.0;
    std::vector<int32_t> start_;
    std::vector<int32_t> items_;
    std::vector<int32_t> seen_;
    int32_t query_ = 0;
};

// The box of a chain, or of a query.
struct ChainBox {
    double x0, y0, x1, y1;
};

// Consecutive segments in chains: each segment joined to the one before and
// heading the same way in x and in y as the chain so far (a segment flat in
// one of them goes with either way), no longer than kLongestChain. They are
// formed one segment at a time, so that the chains of the first polygon's
// rings can be formed while the rings are entered and taken over by the
// ring insertion that follows, rather than read back from the graph.
class ChainRuns {
public:
    // Long enough that a chain stands for many segments, short enough that
    // its box keeps close to them (a query that meets the box walks its
    // segments).
    static constexpr int32_t kLongestChain = 32;
    ChainRuns() { borrowArrays(first, box); }
    ~ChainRuns() { returnArrays(first, box); }
    ChainRuns(const ChainRuns&) = delete;
    ChainRuns& operator=(const ChainRuns&) = delete;

    void clear() {
        first.clear();
        box.clear();
        finite.clear();
        rising.clear();
        last_ = Last{};
    }
    // Takes the chains of o, which is left empty.
    void takeFrom(ChainRuns& o) {
        first.swap(o.first);
        box.swap(o.box);
        finite.swap(o.finite);
        rising.swap(o.rising);
        last_ = o.last_;
        o.clear();
    }
    int32_t segments() const { return last_.segments; }
    int32_t chains() const { return static_cast<int32_t>(box.size()); }
    // Adds the next count segments, whose ends ends(k, a, b) gives for k
    // from 0; joined(k) says that segment k starts where the one before it
    // ended (asked only where it decides). False as soon as a chain would
    // start beyond maxChains.
    template <typename Ends, typename Joined>
    bool add(int32_t count, Ends&& ends, Joined&& joined, int32_t maxChains) {
        // The last chain's state in a local; a chain heads one way in x and
        // in y, so its box is that of its first and last points, written
        // when it ends.
        Last c = last_;
        int32_t room = c.open ? first.back() + kLongestChain - c.segments : 0;  // segments it may still take
        for (int32_t k = 0; k < count; ++k, ++c.segments) {
            Point3D a, b;
            ends(k, a, b);
            const int dx = (b.x > a.x) - (b.x < a.x), dy = (b.y > a.y) - (b.y < a.y);
            const bool fin = std::isfinite(a.x) & std::isfinite(a.y) & std::isfinite(b.x) & std::isfinite(b.y);
            const bool turns = (dx * c.sx < 0) | (dy * c.sy < 0);
            if (!c.open | !fin | (room <= 0) | turns || !joined(k)) {
                if (c.open) closeBox(c);
                if (chains() >= maxChains) return false;
                first.push_back(c.segments);
                // A segment with a coordinate that is not a number stays a
                // chain of its own, whose box takes every cell.
                box.push_back(ChainBox{-kHugeValue, -kHugeValue, kHugeValue, kHugeValue});
                finite.push_back(fin);
                rising.push_back(true);
                room = kLongestChain;
                c.sx = c.sy = 0;
                c.open = fin;
                c.startX = a.x;
                c.startY = a.y;
            }
            --room;
            c.endX = b.x;
            c.endY = b.y;
            c.sx = dx != 0 ? dx : c.sx;
            c.sy = dy != 0 ? dy : c.sy;
        }
        if (c.open) closeBox(c);
        last_ = c;
        return true;
    }
    // Ends the chains: `first` gets the count of segments behind them.
    void close() { first.push_back(last_.segments); }

    std::vector<int32_t> first;  // per chain its first segment
    std::vector<ChainBox> box;
    std::vector<char> finite;  // per chain: all its coordinates finite
    std::vector<char> rising;  // per chain of several finite segments: its last x not below its first

private:
    struct Last {
        int32_t segments = 0;  // in all chains
        int sx = 0, sy = 0;    // the last chain's way in x and y so far, 0 for none yet
        bool open = false;     // the last chain may take further segments
        double startX = 0.0, startY = 0.0, endX = 0.0, endY = 0.0;  // its first and last points
    };
    // The box of the last chain from its first and last points, within
    // the huge value (as a box grown point by point from the empty one).
    void closeBox(const Last& c) {
        rising.back() = c.endX >= c.startX;
        box.back() = ChainBox{std::min({kHugeValue, c.startX, c.endX}),
                              std::min({kHugeValue, c.startY, c.endY}),
                              std::max({-kHugeValue, c.startX, c.endX}),
                              std::max({-kHugeValue, c.startY, c.endY})};
    }
    Last last_;
};

// Segments by cell as SegmentGrid, but entered by runs: consecutive
// segments that join end to start and head one way in x and in y form a
// chain with one box, and a cell lists chains rather than segments. A query
// passes over a chain whose box lies apart from its own, and in a chain
// that it meets finds the segments over its x range by a binary search
// along the run (the run's x are in order). Smooth outlines have long runs
// between their turns, so the grid holds a small part of the segments and a
// query looks at few of them.
class ChainGrid {
public:
    ChainGrid() { borrowArrays(start_, items_, seen_); }
    ~ChainGrid() { returnArrays(start_, items_, seen_); }
    ChainGrid(const ChainGrid&) = delete;
    ChainGrid& operator=(const ChainGrid&) = delete;

    // Builds the grid over segments 0 .. count - 1, whose ends ends(i, a, b)
    // gives; joined(i) says that segment i starts where segment i - 1 ends.
    // The chains of the first segments may come formed already (they are
    // taken over, and `formed` is left empty). False, with no grid built,
    // when the runs are too short to pay for themselves (jagged outlines): a
    // SegmentGrid serves those better.
    template <typename Ends, typename Joined>
    bool build(int32_t count, Ends&& ends, Joined&& joined, ChainRuns* formed = nullptr) {
        constexpr int32_t kShortestMeanRun = 8;
        if (!formChains(count, count / kShortestMeanRun + 1, ends, joined, formed)) return false;
        const int32_t chains = static_cast<int32_t>(chains_.first.size()) - 1;
        SegmentSpread spread;
        for (const Box& b : chains_.box) spread.add(b.x0, b.y0, b.x1, b.y1);
        spread.layOut(layout_);
        margin_ = gridMargin(layout_.cell);
        start_.assign(static_cast<size_t>(layout_.cells()) + 1, 0);
        for (int32_t k = 0; k < chains; ++k) forChainCells(k, ends, [&](int64_t c) { ++start_[c + 1]; });
        for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        items_.resize(static_cast<size_t>(start_.back()));
        // As in SegmentGrid: each row fills from its start, then the starts
        // shift back by one row.
        for (int32_t k = 0; k < chains; ++k)
            forChainCells(k, ends, [&](int64_t c) { items_[start_[c]++] = k; });
        std::copy_backward(start_.begin(), start_.end() - 2, start_.end() - 1);
        start_[0] = 0;
        seen_.assign(chains, -1);
        return true;
    }
    // Calls fn(segment) for the segments whose x range meets that of the
    // margin around p, in chains whose box meets it; every segment that
    // comes within the margin of p is among them.
    template <typename Ends, typename Fn>
    void forSegmentsAround(const Point3D& p, Ends&& ends, Fn&& fn) {
        ++query_;
        const Box q{p.x - margin_, p.y - margin_, p.x + margin_, p.y + margin_};
        layout_.forCellsAround(p, margin_,
                               [&](int64_t c) { visit(c, q, std::numeric_limits<int32_t>::max(), ends, fn); });
    }

    // For every chain of segments from `from` on, in order: calls
    // fn(segment, other) for the segments `other` below `from` whose x and
    // y ranges meet those of `segment` widened by the margin, in chains
    // whose box meets its box widened so (every segment that comes within
    // the margin of `segment` is among them), grouped by segment in
    // ascending order. One cell walk serves a whole chain.
    template <typename Ends, typename Fn>
    void forPairsNear(int32_t from, Ends&& ends, Fn&& fn) {
        const int32_t chains = static_cast<int32_t>(chains_.first.size()) - 1;
        int32_t first = static_cast<int32_t>(
            std::lower_bound(chains_.first.begin(), chains_.first.end() - 1, from) - chains_.first.begin());
        Point3D a, b;
        for (int32_t chain = first; chain < chains; ++chain) {
            ++query_;
            others_.clear();
            const Box& box = chains_.box[chain];
            const Box wide{box.x0 - margin_, box.y0 - margin_, box.x1 + margin_, box.y1 + margin_};
            forChainCells(chain, ends, [&](int64_t c) {
                for (int32_t k = start_[c]; k < start_[c + 1]; ++k) {
                    const int32_t other = items_[k];
                    if (chains_.first[other] >= from) break;
                    if (seen_[other] == query_) continue;
                    seen_[other] = query_;
                    if (apart(chains_.box[other], wide)) continue;
                    others_.push_back(other);
                }
            });
            if (others_.empty()) continue;
            // The segments along the chain query ranges that move on little
            // by little: each other chain keeps where the last one began.
            hints_.assign(others_.size(), -1);
            for (int32_t i = chains_.first[chain]; i < chains_.first[chain + 1]; ++i) {
                ends(i, a, b);
                if (!chains_.finite[chain]) {
                    // A segment with a coordinate that is not finite: every
                    // segment that a grid of single segments would give.
                    for (const int32_t other : others_)
                        for (int32_t e = chains_.first[other]; e < chains_.first[other + 1]; ++e)
                            if (shareCell(i, e, ends)) fn(i, e);
                    continue;
                }
                const Box q{std::min(a.x, b.x) - margin_, std::min(a.y, b.y) - margin_,
                            std::max(a.x, b.x) + margin_, std::max(a.y, b.y) + margin_};
                for (size_t o = 0; o < others_.size(); ++o) {
                    const int32_t other = others_[o];
                    if (!chains_.finite[other]) {
                        if (shareCell(i, chains_.first[other], ends)) fn(i, chains_.first[other]);
                        continue;
                    }
                    if (apart(chains_.box[other], q)) continue;
                    auto pair = [&](int32_t e) { fn(i, e); };
                    forChainSegments(other, q, ends, pair, &hints_[o], true);
                }
            }
        }
    }

    // Puts segments that a query of a-b gave in the order in which a grid
    // of single segments would have given them: by the first cell along
    // a-b that they share, then by index. Where a segment meets several,
    // its crossings are then numbered, and its points assigned, as by that
    // grid, whatever the chains.
    template <typename Ends>
    void visitOrder(const Point3D& a, const Point3D& b, Ends&& ends, std::vector<int32_t>& found) {
        if (found.size() < 2) return;
        laySegmentCells(ends);
        // The cells along a-b with their places, by cell.
        placed_.clear();
        segmentLayout_.forCells(a, b, segmentMargin_,
                                [&](int64_t c) { placed_.emplace_back(c, placed_.size()); });
        std::sort(placed_.begin(), placed_.end());
        ranked_.clear();
        Point3D p, q;
        for (int32_t i : found) {
            ends(i, p, q);
            size_t first = placed_.size();
            segmentLayout_.forCells(p, q, segmentMargin_, [&](int64_t c) {
                const auto at = std::lower_bound(placed_.begin(), placed_.end(), std::make_pair(c, size_t{0}));
                if (at != placed_.end() && at->first == c) first = std::min(first, at->second);
            });
            ranked_.emplace_back(first, i);
        }
        std::sort(ranked_.begin(), ranked_.end());
        for (size_t k = 0; k < found.size(); ++k) found[k] = ranked_[k].second;
    }

private:
    using Box = ChainBox;

    // Calls fn(cell) for the cells of chain k: those its segment passes
    // (widened by the margin) for a chain of one finite segment, whose box
    // may hold far more cells than it passes; else every cell of its box.
    template <typename Ends, typename Fn>
    void forChainCells(int32_t k, Ends& ends, Fn&& fn) {
        if (chains_.finite[k] && chains_.first[k + 1] - chains_.first[k] == 1) {
            Point3D a, b;
            ends(chains_.first[k], a, b);
            layout_.forCells(a, b, margin_, fn);
            return;
        }
        const Box& b = chains_.box[k];
        layout_.forCellsOfBox(b.x0, b.y0, b.x1, b.y1, margin_, fn);
    }
    static bool apart(const Box& b, const Box& q) {
        return b.x1 < q.x0 || b.x0 > q.x1 || b.y1 < q.y0 || b.y0 > q.y1;
    }
    // Segments i and j share a cell of a grid of single segments.
    template <typename Ends>
    bool shareCell(int32_t i, int32_t j, Ends& ends) {
        laySegmentCells(ends);
        Point3D a, b;
        ends(i, a, b);
        cellsAlong_.clear();
        segmentLayout_.forCells(a, b, segmentMargin_, [&](int64_t c) { cellsAlong_.push_back(c); });
        ends(j, a, b);
        bool shared = false;
        segmentLayout_.forCells(a, b, segmentMargin_, [&](int64_t c) {
            shared = shared || std::find(cellsAlong_.begin(), cellsAlong_.end(), c) != cellsAlong_.end();
        });
        return shared;
    }

    // The chains of segments 0 .. count - 1 (see ChainRuns), taking over
    // those of `formed` (of the first segments) when given. False as soon as
    // there are more than maxChains.
    template <typename Ends, typename Joined>
    bool formChains(int32_t count, int32_t maxChains, Ends& ends, Joined& joined, ChainRuns* formed) {
        count_ = count;
        segmentLaid_ = false;
        int32_t from = 0;
        if (formed && formed->segments() <= count) {
            chains_.takeFrom(*formed);
            from = chains_.segments();
            if (chains_.chains() > maxChains) return false;
        } else {
            chains_.clear();
        }
        auto rest = [&](int32_t k, Point3D& a, Point3D& b) { ends(from + k, a, b); };
        if (!chains_.add(
                count - from, rest, [&](int32_t k) { return joined(from + k); }, maxChains))
            return false;
        chains_.close();
        return true;
    }
    // The cells of a grid of single segments (SegmentGrid's), by which
    // visitOrder ranks meetings, laid when first asked for.
    template <typename Ends>
    void laySegmentCells(Ends& ends) {
        if (segmentLaid_) return;
        segmentLaid_ = true;
        SegmentSpread spread;
        Point3D a, b;
        for (int32_t i = 0; i < count_; ++i) {
            ends(i, a, b);
            spread.add(a, b);
        }
        spread.layOut(segmentLayout_);
        segmentMargin_ = gridMargin(segmentLayout_.cell);
    }
    template <typename Ends, typename Fn>
    void visit(int64_t c, const Box& q, int32_t limit, Ends& ends, Fn& fn) {
        for (int32_t k = start_[c]; k < start_[c + 1]; ++k) {
            const int32_t chain = items_[k];
            if (chains_.first[chain] >= limit) break;
            if (seen_[chain] == query_) continue;
            seen_[chain] = query_;
            if (apart(chains_.box[chain], q)) continue;
            forChainSegments(chain, q, ends, fn);
        }
    }
    // The segments of chain k whose x range meets the query's. A chain of
    // one segment, or one with a coordinate that is not a number, gives all
    // (but for byY below). With a hint (the place the last query of a
    // nearby range found, or -1), the first segment is found by steps from
    // there. With byY, only the segments whose y range meets the query's too.
    template <typename Ends, typename Fn>
    void forChainSegments(int32_t k, const Box& q, Ends& ends, Fn& fn, int32_t* hint = nullptr,
                          bool byY = false) {
        const int32_t first = chains_.first[k], last = chains_.first[k + 1];
        const bool rising = chains_.rising[k];
        Point3D a, b;
        // The segments' x ranges run in order along the chain: the first
        // segment that reaches the query's range on its near side, then on
        // while they have not passed its far side.
        auto reaches = [&](int32_t i) {
            ends(i, a, b);
            return rising ? std::max(a.x, b.x) >= q.x0 : std::min(a.x, b.x) <= q.x1;
        };
        int32_t lo = first, hi = last;
        if (last - first > 1 && hint && *hint >= first && *hint <= last) {
            // The segments that reach the range follow those that do not:
            // down while the one before reaches it, up while this one does not.
            lo = *hint;
            while (lo > first && reaches(lo - 1)) --lo;
            while (lo < last && !reaches(lo)) ++lo;
        } else if (last - first > 1) {
            while (lo < hi) {
                const int32_t mid = lo + (hi - lo) / 2;
                if (reaches(mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
        }
        if (hint) *hint = lo;
        for (int32_t i = last - first > 1 ? lo : first; i < last; ++i) {
            ends(i, a, b);
            if (last - first > 1 && (rising ? std::min(a.x, b.x) > q.x1 : std::max(a.x, b.x) < q.x0)) break;
            if (byY && (std::max(a.y, b.y) < q.y0 || std::min(a.y, b.y) > q.y1)) continue;
            fn(i);
        }
    }
    ChainRuns chains_;             // closed: chains_.first ends with the count of segments
    std::vector<int32_t> others_;  // the chains near one chain
    std::vector<int32_t> hints_;   // per chain of others_: where its last query began
    CellLayout layout_;
    double margin_ = 0.0;
    std::vector<int32_t> start_;
    std::vector<int32_t> items_;  // chains by cell
    std::vector<int32_t> seen_;   // per chain: the last query that visited it
    int32_t query_ = 0;
    int32_t count_ = 0;         // segments
    bool segmentLaid_ = false;  // segmentLayout_ is laid
    CellLayout segmentLayout_;  // the cells of a grid of single segments
    double segmentMargin_ = 0.0;
    std::vector<int64_t> cellsAlong_;
    std::vector<std::pair<size_t, int32_t>> ranked_;
    std::vector<std::pair<int64_t, size_t>> placed_;
};

// Vertices by small square cells, for matching the points of a whole ring
// against the graph's vertices: the cells are no smaller than the
// tolerance, so two points that coincide lie in the same cell or in
// neighbouring ones, and a ring's points lie a few to a cell. The cells are
// hashed into a table of chains through the vertices (the table holds at
// most half as many vertices as it has slots), so that a point finds the
// vertices of its cell without a search, and a new vertex is entered at
// once; each vertex keeps its cell beside its link, and only vertices of
// the same cell are compared.
class VertexCells {
public:
    // Cells per axis: a cell and the side bits fit in 32 bits.
    static constexpr int32_t kCellBits = 14;
    struct Entry {
        // The cell (column << kCellBits | row) << 4, with the neighbouring
        // cells a coinciding point may lie in as bits 1, 2 (column - 1,
        // + 1), 4, 8 (row - 1, + 1).
        uint32_t key;
        uint32_t cell() const { return key >> 4; }
    };

    VertexCells() { borrowArrays(head_, nodes_); }
    ~VertexCells() { returnArrays(head_, nodes_); }
    VertexCells(const VertexCells&) = delete;
    VertexCells& operator=(const VertexCells&) = delete;

    // Cells over the area for about `points` points, no larger than a
    // quarter of the mean edge length (points along outlines that cover
    // little of the area then still lie a few to a cell), no smaller than
    // four times the tolerance. False when the area is not finite.
    bool lay(double x0, double y0, double x1, double y1, double points, double meanEdge) {
        if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return false;
        const double w = x1 - x0, h = y1 - y0;
        if (!(std::isfinite(w) && std::isfinite(h)) || w < 0.0 || h < 0.0) return false;
        constexpr double kCells = (1 << kCellBits) - 2;
        double q = std::sqrt(w * h / std::max(points, 1.0));
        if (meanEdge > 0.0 && std::isfinite(meanEdge)) q = std::min(q, 0.25 * meanEdge);
        if (!(q >= 4.0 * kEps)) q = 4.0 * kEps;
        q = std::max({q, w / kCells, h / kCells});
        minX_ = x0;
        minY_ = y0;
        perCell_ = 1.0 / q;
        // Two coinciding points lie less than eps / q apart in cell units;
        // twice that leaves room for the rounding.
        near_ = 2.0 * kEps * perCell_;
        // Room for the expected vertices and their crossings.
        slotLog_ = 4;
        while (slotLog_ < 26 && static_cast<double>(size_t{1} << slotLog_) < 2.5 * points) ++slotLog_;
        return true;
    }

    // The entry of a point; false when a coordinate is not finite (such a
    // point coincides with nothing).
    bool entryOf(const Point3D& p, Entry& out) const {
        if (!(std::isfinite(p.x) && std::isfinite(p.y))) return false;
        uint32_t sides = 0;
        const uint32_t cx = cellOf((p.x - minX_) * perCell_, sides, 1);
        const uint32_t cy = cellOf((p.y - minY_) * perCell_, sides, 4);
        out = Entry{((cx << kCellBits | cy) << 4) | sides};
        return true;
    }

    // Enters the vertices of the points that are not in the cells yet.
    void cover(const std::vector<Point3D>& points) {
        Entry en;
        for (int32_t v = static_cast<int32_t>(nodes_.size()); v < static_cast<int32_t>(points.size()); ++v)
            enter(v, entryOf(points[v], en) ? en.cell() : kNoCell);
    }
    // Enters vertex v, the next one, in the cell (kNoCell for none).
    [[gnu::always_inline]] void enter(int32_t v, uint32_t cell) {
        if (2 * (nodes_.size() + 1) > head_.size()) grow();
        if (cell == kNoCell) {
            nodes_.push_back(Node{-1, cell});
            return;
        }
        int32_t& h = head_[slot(cell)];
        nodes_.push_back(Node{h, cell});
        h = v;
    }
    // Calls fn(vertex) for the vertices in the entry's cell and in the
    // neighbouring cells its side bits name.
    template <typename Fn>
    void forVerticesNear(const Entry& e, Fn&& fn) const {
        if (head_.empty()) return;
        forVerticesInCell(e.cell(), fn);
        const uint32_t sides = e.key & 15u;
        if (sides == 0) return;
        const int32_t cx = static_cast<int32_t>(e.cell() >> kCellBits);
        const int32_t cy = static_cast<int32_t>(e.cell() & ((1u << kCellBits) - 1));
        for (int dx = -1; dx <= 1; ++dx) {
            if ((dx < 0 && !(sides & 1)) || (dx > 0 && !(sides & 2))) continue;
            for (int dy = -1; dy <= 1; ++dy) {
                if ((dx == 0 && dy == 0) || (dy < 0 && !(sides & 4)) || (dy > 0 && !(sides & 8))) continue;
                forVerticesInCell(static_cast<uint32_t>((cx + dx) << kCellBits | (cy + dy)), fn);
            }
        }
    }
    void reset() {
        head_.clear();
        nodes_.clear();
    }
    // Asks for the slot of the entry's cell ahead of its lookup: a ring's
    // points hash to slots all over the table, and a lookup that waits for
    // its slot holds up the rest of the pass.
    void prefetch(const Entry& en) const {
        if (!head_.empty()) prefetchLine(&head_[slot(en.cell())]);
    }

    // The cell of a vertex whose point is not finite: it is in none.
    static constexpr uint32_t kNoCell = ~0u;

private:
    template <typename Fn>
    void forVerticesInCell(uint32_t cell, Fn& fn) const {
        for (int32_t v = head_[slot(cell)]; v >= 0; v = nodes_[v].next)
            if (nodes_[v].cell == cell) fn(v);
    }
    uint32_t slot(uint32_t cell) const { return (cell * 0x9E3779B1u) >> (32 - slotLog_); }
    // Twice the slots (the first table at the size laid), the vertices
    // entered again.
    // Kept out of line: it runs once or twice per graph, and enter, which
    // runs per vertex, stays small where it is used.
    [[gnu::noinline]] void grow() {
        if (!head_.empty()) ++slotLog_;
        head_.assign(size_t{1} << slotLog_, -1);
        for (int32_t v = 0; v < static_cast<int32_t>(nodes_.size()); ++v) {
            Node& node = nodes_[v];
            node.next = -1;
            if (node.cell == kNoCell) continue;
            int32_t& h = head_[slot(node.cell)];
            node.next = h;
            h = v;
        }
    }
    // The cell along one axis from the place in cell units, clamped, with
    // the side bits (lowBit for the lower neighbour, twice it for the upper)
    // where the place lies near the cell's border. The cells run from 1, so
    // that a neighbour is never below 0.
    uint32_t cellOf(double f, uint32_t& sides, uint32_t lowBit) const {
        constexpr double kLast = (1 << kCellBits) - 2;
        f += 1.0;
        if (!(f >= 1.0)) return 1;
        if (f >= kLast) return static_cast<uint32_t>(kLast);
        // f is at least 1 here: truncation is the floor.
        const uint32_t cell = static_cast<uint32_t>(f);
        const double c = static_cast<double>(cell);
        if (f - c < near_) sides |= lowBit;
        if (c + 1.0 - f < near_) sides |= 2 * lowBit;
        return cell;
    }
    double minX_ = 0.0, minY_ = 0.0, perCell_ = 1.0, near_ = 0.5;
    int slotLog_ = 4;
    // Per vertex, side by side (a step along a chain reads both): the
    // vertex entered before it in its slot (-1 for none) and its cell
    // (kNoCell for a point not finite).
    struct Node {
        int32_t next;
        uint32_t cell;
    };
    std::vector<int32_t> head_;  // per slot: the last vertex entered there, -1 for none
    std::vector<Node> nodes_;
};

}  // namespace polygon_graph_detail

using polygon_graph_detail::ChainGrid;
using polygon_graph_detail::ChainRuns;
using polygon_graph_detail::SegmentGrid;
using polygon_graph_detail::VertexCells;

// The graph's grid: vertices by the cell of their point, edges in every cell
// their (slightly widened) segment passes, each cell a linked list through
// flat index arrays. Vertices and edges are entered only when a lookup of a
// single point or edge first asks for them (ring insertions match their
// points through the vertex cells and build their own grid of edges).
// Split edges keep their old cells, which only adds candidates that the
// exact tests then reject.
struct PolygonGraph::Grid {
    CellLayout layout;
    // Per cell: the last vertex entered, -1 for none (empty until used); the
    // vertices of a cell are linked through vertexNext.
    std::vector<int32_t> vertexHead;
    std::vector<int32_t> vertexNext;  // per vertex: the previous vertex of its cell, -1 for none
    int32_t verticesEntered = 0;      // vertices 0 .. verticesEntered - 1 are in the cells
    std::vector<int32_t> edgeHead;    // per cell: last entry, -1 for none (empty until used)
    std::vector<int32_t> entryEdge;   // per entry: its edge
    std::vector<int32_t> entryNext;   // per entry: the previous entry of its cell
    int32_t edgesEntered = 0;         // edges 0 .. edgesEntered - 1 are in the cells

    Grid() { borrowArrays(vertexHead, vertexNext, edgeHead, entryEdge, entryNext); }
    ~Grid() { returnArrays(vertexHead, vertexNext, edgeHead, entryEdge, entryNext); }
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    void reset() {
        vertexHead.clear();
        vertexNext.clear();
        verticesEntered = 0;
        edgeHead.clear();
        entryEdge.clear();
        entryNext.clear();
        edgesEntered = 0;
    }
    // Enters the vertices added since the last call.
    void enterVertices(const std::vector<Point3D>& points) {
        if (vertexHead.empty()) vertexHead.assign(static_cast<size_t>(layout.cells()), -1);
        for (; verticesEntered < static_cast<int32_t>(points.size()); ++verticesEntered) {
            const Point3D& p = points[verticesEntered];
            const int64_t c = layout.key(layout.cellX(p.x), layout.cellY(p.y));
            vertexNext.push_back(vertexHead[c]);
            vertexHead[c] = verticesEntered;
        }
    }
    // Enters the edges added since the last call.
    void enterEdges(const std::vector<Point3D>& points, const std::vector<GraphEdge>& edges) {
        if (edgeHead.empty()) edgeHead.assign(static_cast<size_t>(layout.cells()), -1);
        for (; edgesEntered < static_cast<int32_t>(edges.size()); ++edgesEntered) {
            const GraphEdge& E = edges[edgesEntered];
            layout.forCells(points[E.start], points[E.end], gridMargin(layout.cell), [&](int64_t c) {
                entryEdge.push_back(edgesEntered);
                entryNext.push_back(edgeHead[c]);
                edgeHead[c] = static_cast<int32_t>(entryEdge.size()) - 1;
            });
        }
    }
};

// ---------------------------------------------------------------------------
// Construction and bookkeeping.

PolygonGraph::PolygonGraph() {
    borrowArrays(points_, links_, edges_, order_, orderX_, walk_, walkStamp_, groupStamp_);
    points_.reserve(20);
    links_.reserve(20);
    edges_.reserve(20);
    counters_.reserve(10);
    counters_.push_back(0);
}

PolygonGraph::~PolygonGraph() {
    returnArrays(points_, links_, edges_, order_, orderX_, walk_, walkStamp_, groupStamp_);
}

void PolygonGraph::useSpatialIndex(double minX, double minY, double maxX, double maxY, int32_t expectedEdges,
                                   double meanEdgeLength) {
    grid_.reset();
    vertexCells_.reset();
    auto g = std::make_unique<Grid>();
    // About four cells per expected edge (the outlines cover a small part
    // of the area, and a vertex lookup walks the vertices of its cell), but
    // cells not much smaller than an edge.
    const double minCell = meanEdgeLength > 0.0 && std::isfinite(meanEdgeLength) ? 0.25 * meanEdgeLength : 0.0;
    if (!g->layout.lay(minX, minY, maxX, maxY, 4.0 * std::max(expectedEdges, 1), minCell)) return;
    g->reset();
    auto cells = std::make_unique<VertexCells>();
    if (!cells->lay(minX, minY, maxX, maxY, std::max(expectedEdges, 1), meanEdgeLength)) return;
    // Room for the crossings too.
    const size_t room = static_cast<size_t>(std::min(expectedEdges, 1 << 22));
    points_.reserve(room + room / 4 + 16);
    links_.reserve(room + room / 4 + 16);
    edges_.reserve(room + room / 2 + 16);
    grid_ = std::move(g);
    vertexCells_ = std::move(cells);
}

void PolygonGraph::clear() {
    points_.clear();
    links_.clear();
    edges_.clear();
    counters_.assign(1, 0);
    statusesChanged();
    cursors_.clear();
    abort_ = false;
    firstRingsSnapped_ = false;
    firstRings_ = 0;
    junctions_.clear();
    if (grid_) grid_->reset();
    if (vertexCells_) vertexCells_->reset();
    if (firstChains_) firstChains_->clear();
}

void PolygonGraph::clearOutlineCounters() { std::fill(counters_.begin(), counters_.end(), 0); }

int32_t PolygonGraph::contactCount() const {
    int32_t sum = 0;
    for (int32_t c : counters_) sum += c;
    return sum / 2;
}

const std::vector<int32_t>& PolygonGraph::sortedJunctions() {
    std::sort(junctions_.begin(), junctions_.end());
    return junctions_;
}

int32_t PolygonGraph::findCoincidentVertex(const Point3D& p) const {
    if (!grid_) {
        for (int32_t v = 0; v < vertexCount(); ++v)
            if (coincide(points_[v], p)) return v;
        return -1;
    }
    int32_t best = -1;
    grid_->enterVertices(points_);
    grid_->layout.forCellsAround(p, gridMargin(grid_->layout.cell), [&](int64_t c) {
        for (int32_t v = grid_->vertexHead[c]; v >= 0; v = grid_->vertexNext[v])
            if ((best < 0 || v < best) && coincide(points_[v], p)) best = v;
    });
    return best;
}

void PolygonGraph::vertexCandidates(const Point3D& a, const Point3D& b, std::vector<int32_t>& out) const {
    out.clear();
    if (!grid_) {
        out.resize(points_.size());
        for (int32_t v = 0; v < vertexCount(); ++v) out[v] = v;
        return;
    }
    grid_->enterVertices(points_);
    grid_->layout.forCells(a, b, gridMargin(grid_->layout.cell), [&](int64_t c) {
        for (int32_t v = grid_->vertexHead[c]; v >= 0; v = grid_->vertexNext[v]) out.push_back(v);
    });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void PolygonGraph::edgeCandidates(const Point3D& a, const Point3D& b, std::vector<int32_t>& out) const {
    out.clear();
    if (!grid_) {
        out.resize(edges_.size());
        for (int32_t e = 0; e < edgeCount(); ++e) out[e] = e;
        return;
    }
    grid_->enterEdges(points_, edges_);
    grid_->layout.forCells(a, b, gridMargin(grid_->layout.cell), [&](int64_t c) {
        for (int32_t k = grid_->edgeHead[c]; k >= 0; k = grid_->entryNext[k])
            out.push_back(grid_->entryEdge[k]);
    });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

template <typename Point, typename OutlineOf>
void PolygonGraph::findOrAddVertices(int32_t count, Point&& point, OutlineOf&& outlineOf,
                                     std::vector<int32_t>& node) {
    if (!vertexCells_) {
        node.resize(static_cast<size_t>(std::max(count, 0)));
        for (int32_t i = 0; i < count; ++i) {
            const Point3D& p = point(i);
            const int32_t found = findCoincidentVertex(p);
            node[i] = found >= 0 ? found : addVertex(p, outlineOf(i));
        }
        return;
    }
    // In turn, as single lookups would go: the smallest vertex the point
    // coincides with, among those of the graph and those the earlier points
    // added, else a new vertex, entered in the cells at once.
    VertexCells& cells = *vertexCells_;
    cells.cover(points_);
    node.resize(static_cast<size_t>(std::max(count, 0)));
    // The entry of the point this far ahead is found in advance, and its
    // slot asked for; the entries wait in a ring of kAhead.
    constexpr int32_t kAhead = 8;
    struct Ahead {
        VertexCells::Entry en;
        bool finite;
    };
    Ahead ahead[kAhead];
    auto lookAhead = [&](int32_t i) {
        Ahead& a = ahead[i % kAhead];
        a.finite = cells.entryOf(point(i), a.en);
        if (a.finite) cells.prefetch(a.en);
    };
    for (int32_t i = 0; i < std::min(count, kAhead); ++i) lookAhead(i);
    for (int32_t i = 0; i < count; ++i) {
        const Point3D& p = point(i);
        const Ahead at = ahead[i % kAhead];
        if (i + kAhead < count) lookAhead(i + kAhead);
        const VertexCells::Entry en = at.en;
        if (!at.finite) {
            node[i] = addVertex(p, outlineOf(i));
            cells.enter(node[i], VertexCells::kNoCell);
            continue;
        }
        int32_t found = -1;
        cells.forVerticesNear(en, [&](int32_t v) {
            if ((found < 0 || v < found) && coincide(points_[v], p)) found = v;
        });
        if (found < 0) {
            found = addVertex(p, outlineOf(i));
            cells.enter(found, en.cell());
        }
        node[i] = found;
    }
}

// ---------------------------------------------------------------------------
// Entering rings.

void PolygonGraph::addFirstOutline(const PointBuffer& ring, bool append) {
    const int32_t n = ring.count;
    if (n < 2 || !ring.points()) return;
    if (append) counters_.push_back(0);
    ++firstRings_;
    const int32_t k = static_cast<int32_t>(counters_.size()) - 1;
    ScratchArray<int32_t> vertexOf;
    std::vector<int32_t>& v = vertexOf.v;
    const Point3D* points = ring.points();
    const int32_t oldVertices = vertexCount();
    findOrAddVertices(
        n, [points](int32_t i) -> const Point3D& { return points[i]; }, [k](int32_t) { return k; }, v);
    const int32_t c = edgeCount();
    if (c == 0) {
        if (!firstChains_) firstChains_ = std::make_unique<ChainRuns>();
        firstChains_->clear();
    }
    ChainRuns* chains = firstChains_ && firstChains_->segments() == c ? firstChains_.get() : nullptr;
    // Where every point gave a vertex of its own, the vertices' points are
    // the ring's.
    const bool ownVertices = vertexCount() - oldVertices == n;
    auto pointOf = [&](int32_t i) -> const Point3D& { return ownVertices ? points[i] : points_[v[i]]; };
    // The ring's edges in one go: edge c + i runs from point i to the next.
    edges_.resize(edges_.size() + static_cast<size_t>(n));
    GraphEdge* const added = edges_.data() + c;
    for (int32_t i = 0; i < n; ++i) {
        attach(v[i], c + i);
        attach(v[i], i == 0 ? c + n - 1 : c + i - 1);
        added[i] = GraphEdge{v[i], v[i + 1 < n ? i + 1 : 0], k, -1, 0};
    }
    statusesChanged();
    if (!chains) return;
    auto ends = [&](int32_t i, Point3D& a, Point3D& b) {
        a = pointOf(i);
        b = pointOf(i + 1 < n ? i + 1 : 0);
    };
    // Edge c + i starts where the edge before it ends: within the ring
    // always, at its first edge where the rings share a vertex.
    auto joined = [&](int32_t i) { return i > 0 || edges_[c - 1].end == v[0]; };
    chains->add(n, ends, joined, std::numeric_limits<int32_t>::max());
}

void PolygonGraph::addSecondOutline(const PointBuffer& ring, bool append) {
    const int32_t n = ring.count;
    if (n < 2 || !ring.points()) return;
    if (append) counters_.push_back(0);
    const int32_t l = static_cast<int32_t>(counters_.size()) - 1;
    insertRing(ring, l);
}

// Enters a whole ring at once. Every meeting of a ring edge with the graph
// is found in one pass over a grid of the graph's edges; every edge, old or
// new, then collects the vertices that lie on it and is split once, at all
// of them in their order along it. The vertices on an edge are the ends of
// other edges within the tolerance of it, the ring's points within the
// tolerance of it and the crossings; a crossing or a new point that comes
// within the tolerance of a further edge splits that edge too, so that
// afterwards edges meet only at vertices even where boundaries run closer
// together than the tolerance.
void PolygonGraph::insertRing(const PointBuffer& ring, int32_t l) {
    const int32_t n = ring.count;
    const int32_t oldVertices = vertexCount();
    const int32_t oldEdges = edgeCount();
    ScratchArray<int32_t> nodeArray;
    std::vector<int32_t>& node = nodeArray.v;
    const Point3D* ringPoints = ring.points();
    findOrAddVertices(
        n, [ringPoints](int32_t i) -> const Point3D& { return ringPoints[i]; }, [l](int32_t) { return l; },
        node);
    ScratchArray<RingSegment> segmentArray;
    std::vector<RingSegment>& segments = segmentArray.v;
    segments.reserve(n);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t next = node[i + 1 < n ? i + 1 : 0];
        if (node[i] != next) segments.push_back(RingSegment{node[i], next});
    }
    // Items of the grid: the graph's edges, then the ring's segments.
    const int32_t items = oldEdges + static_cast<int32_t>(segments.size());
    auto ends = [&](int32_t item) { return itemEnds(item, segments, oldEdges); };
    auto points = [&](int32_t i, Point3D& a, Point3D& b) {
        const RingSegment s = ends(i);
        a = points_[s.from];
        b = points_[s.to];
    };
    // Smooth outlines go into the grid by runs, jagged ones segment by
    // segment.
    ChainGrid runs;
    std::optional<SegmentGrid> single;
    ChainRuns* formed = firstChains_ && firstChains_->segments() == oldEdges ? firstChains_.get() : nullptr;
    if (formed && vertexCount() - oldVertices == n) {
        // Every point gave a vertex of its own: the segments run between the
        // ring's points, from which their chains are formed.
        auto ringEnds = [&](int32_t k, Point3D& a, Point3D& b) {
            a = ringPoints[k];
            b = ringPoints[k + 1 < n ? k + 1 : 0];
        };
        formed->add(
            n, ringEnds, [](int32_t k) { return k > 0; }, std::numeric_limits<int32_t>::max());
    }
    if (!runs.build(
            items, points, [&](int32_t i) { return i != oldEdges && ends(i).from == ends(i - 1).to; },
            formed)) {
        single.emplace();
        single->build(items, points);
    }
    ScratchArray<Split> splitArray;
    std::vector<Split>& splits = splitArray.v;
    findRingMeetings(segments, oldVertices, oldEdges, l, single ? nullptr : &runs, single ? &*single : nullptr,
                     splits);
    // At the first ring of the second polygon, the vertices of a first
    // polygon of several rings that come within the tolerance of a further
    // edge split it there (a hole that touches its outline at a point); the
    // ring's own points were tested against the edges above. Crossings are
    // not moved onto further edges: where two edges of one outline run
    // closer together than the tolerance (a needle), a crossing of one
    // would cut the other into a spike and the needle's tip would be lost;
    // a crossing of the other edge that lies nearby gets its own vertex.
    const int32_t snapTo = firstRingsSnapped_ || firstRings_ < 2 ? 0 : oldVertices;
    firstRingsSnapped_ = true;
    for (int32_t w = 0; w < snapTo; ++w) {
        const Point3D& pw = points_[w];
        auto around = [&](auto&& fn) {
            if (single)
                single->forSegmentsAround(pw, fn);
            else
                runs.forSegmentsAround(pw, points, fn);
        };
        around([&](int32_t item) {
            const RingSegment s = ends(item);
            if (s.from == w || s.to == w) return;
            const Point3D& p = points_[s.from];
            const Point3D& q = points_[s.to];
            if (coincide(pw, p) || coincide(pw, q) || !pointOnEdge(pw, p, q)) return;
            splits.push_back(Split{item, w});
        });
    }
    applySplits(splits, segments, oldEdges, l);
}

// Splits every item at its vertices in their order along it: the graph's
// edges first, so that the ring's pieces find the pieces they run along,
// then the ring's segments, piece by piece.
void PolygonGraph::applySplits(const std::vector<Split>& splits, const std::vector<RingSegment>& segments,
                               int32_t oldEdges, int32_t l) {
    auto along = [&](const Split& s) {
        const RingSegment e = itemEnds(s.item, segments, oldEdges);
        const Point3D& p = points_[e.from];
        const Point3D& q = points_[e.to];
        const Point3D& v = points_[s.vertex];
        return (v.x - p.x) * (q.x - p.x) + (v.y - p.y) * (q.y - p.y);
    };
    // By item, then along the item, then by vertex. Many splits go by item
    // in a counting sort over the item numbers first, so that only each
    // item's few splits are compared.
    auto byPlace = [](const auto& x, const auto& y) {
        if (x.first != y.first) return x.first < y.first;
        return x.second.vertex < y.second.vertex;
    };
    ScratchArray<std::pair<double, Split>> orderArray;
    std::vector<std::pair<double, Split>>& order = orderArray.v;
    const int32_t items = oldEdges + static_cast<int32_t>(segments.size());
    if (splits.size() * 8 < static_cast<size_t>(items)) {
        order.reserve(splits.size());
        for (const Split& s : splits) order.emplace_back(along(s), s);
        std::sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
            if (x.second.item != y.second.item) return x.second.item < y.second.item;
            return byPlace(x, y);
        });
    } else {
        ScratchArray<int32_t> firstArray(static_cast<size_t>(items) + 1, 0);
        std::vector<int32_t>& first = firstArray.v;
        for (const Split& s : splits) ++first[s.item + 1];
        for (int32_t i = 0; i < items; ++i) first[i + 1] += first[i];
        order.resize(splits.size());
        for (const Split& s : splits) order[first[s.item]++] = {along(s), s};
        for (size_t i = 0; i < order.size();) {
            size_t j = i + 1;
            while (j < order.size() && order[j].second.item == order[i].second.item) ++j;
            if (j - i > 1) std::sort(order.begin() + i, order.begin() + j, byPlace);
            i = j;
        }
    }
    edges_.reserve(edges_.size() + order.size() + segments.size());
    size_t k = 0;
    while (k < order.size() && order[k].second.item < oldEdges) {
        const int32_t e = order[k].second.item;
        const int32_t last = edges_[e].end;
        int32_t piece = e;
        for (; k < order.size() && order[k].second.item == e; ++k) {
            const int32_t v = order[k].second.vertex;
            if (v == edges_[piece].start || v == last) continue;
            splitEdgeAt(piece, v);
            piece = edgeCount() - 1;
        }
    }
    for (size_t j = 0; j < k; ++j) cancelSpikesAt(order[j].second.vertex);
    std::vector<int32_t> chain;
    for (int32_t i = 0; i < static_cast<int32_t>(segments.size()); ++i) {
        if (k == order.size() || order[k].second.item != oldEdges + i) {
            // Most segments meet nothing on their way: one piece.
            enterPiece(segments[i].from, segments[i].to, l);
            continue;
        }
        chain.assign(1, segments[i].from);
        for (; k < order.size() && order[k].second.item == oldEdges + i; ++k) {
            const int32_t v = order[k].second.vertex;
            if (v != chain.back() && v != segments[i].to) chain.push_back(v);
        }
        chain.push_back(segments[i].to);
        for (size_t j = 0; j + 1 < chain.size(); ++j) enterPiece(chain[j], chain[j + 1], l);
    }
}

// The meetings of the ring's segments with the graph's edges as splits of
// either; crossings get a vertex of their own (or the vertex they coincide
// with).
void PolygonGraph::findRingMeetings(const std::vector<RingSegment>& segments, int32_t oldVertices,
                                    int32_t oldEdges, int32_t l, ChainGrid* runs, SegmentGrid* single,
                                    std::vector<Split>& splits) {
    struct Crossing {
        int32_t segment, edge;
        Point3D at;
    };
    ScratchArray<Crossing> crossingArray;
    std::vector<Crossing>& crossings = crossingArray.v;
    auto itemPoints = [&](int32_t item, Point3D& p, Point3D& q) {
        const RingSegment s = itemEnds(item, segments, oldEdges);
        p = points_[s.from];
        q = points_[s.to];
    };
    // The edges near every segment, by segment. Every meeting below needs
    // the two boxes within twice the tolerance of each other: edges whose
    // boxes lie farther apart are passed over at once, with the grid's
    // margin for room against rounding. The ring's own segments meet only
    // at their ends: only the graph's edges are asked.
    ScratchArray<Split> pairArray;
    std::vector<Split>& pairs = pairArray.v;
    int32_t lengthOf = -1;  // the segment whose length is at hand
    double length = 0.0;
    auto consider = [&](int32_t item, int32_t e) {
        const RingSegment s = segments[item - oldEdges];
        const int32_t vs = edges_[e].start, ve = edges_[e].end;
        if ((vs == s.from && ve == s.to) || (vs == s.to && ve == s.from)) return;
        const Point3D& a = points_[s.from];
        const Point3D& b = points_[s.to];
        const Point3D& p = points_[vs];
        const Point3D& q = points_[ve];
        const double margin = 4 * kEps;
        const double loX = std::min(a.x, b.x) - margin, hiX = std::max(a.x, b.x) + margin;
        const double loY = std::min(a.y, b.y) - margin, hiY = std::max(a.y, b.y) + margin;
        if ((p.x < loX && q.x < loX) || (p.x > hiX && q.x > hiX) || (p.y < loY && q.y < loY) ||
            (p.y > hiY && q.y > hiY))
            return;
        // Nor can they meet when the edge lies wholly on one side of the
        // segment's line, farther than twice the tolerance (then no point
        // of the edge comes near that line, nor the segment's ends near the
        // edge).
        if (item != lengthOf) {
            lengthOf = item;
            length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        }
        const double sp = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
        const double sq = ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x)) / length;
        if ((sp > margin && sq > margin) || (sp < -margin && sq < -margin)) return;
        pairs.push_back(Split{item, e});
    };
    if (runs) {
        runs->forPairsNear(oldEdges, itemPoints, consider);
    } else {
        // The grid of single segments gives a segment's edges in the order
        // the meetings keep.
        Point3D a, b;
        for (int32_t item = oldEdges; item < oldEdges + static_cast<int32_t>(segments.size()); ++item) {
            itemPoints(item, a, b);
            single->forSegmentsNear(a, b, oldEdges, [&](int32_t e) { consider(item, e); });
        }
    }
    // What a segment's meetings do beyond splitting: crossings get their
    // vertices, and a ring point takes the outline of the first edge it lies
    // on, both in the order of the edges along the segment, which is found
    // only where a segment has such meetings with several edges.
    struct Event {
        int32_t edge;
        int32_t point;  // the ring point that takes the edge's outline, -1 for a crossing
        Point3D at;     // the crossing
    };
    std::vector<Event> events;
    std::vector<int32_t> eventEdges;
    // Whether a ring point lies on an edge is decided once for both segments
    // that meet there: it does where it lies within the tolerance of the
    // edge, or where either segment's crossing with the edge coincides with
    // it (and it lies along the edge between its ends). Decided for each
    // segment by itself, one segment's crossing could put the point on the
    // edge while the other met the edge at a crossing of its own beside it,
    // and the outlines would cross there twice.
    const int32_t segmentCount = static_cast<int32_t>(segments.size());
    auto endOnEdge = [&](const std::vector<RingSegment>& segs, int32_t startsAt, int32_t endsAt,
                         const Point3D& p, const Point3D& q) {
        // The segments that start and end at the point: the given one and its neighbour.
        if (startsAt < 0) startsAt = endsAt + 1 < segmentCount ? endsAt + 1 : 0;
        if (endsAt < 0) endsAt = startsAt > 0 ? startsAt - 1 : segmentCount - 1;
        const int32_t w = segs[startsAt].from;
        const Point3D& pw = points_[w];
        if (pointOnEdge(pw, p, q)) return true;
        const double t = (pw.x - p.x) * (q.x - p.x) + (pw.y - p.y) * (q.y - p.y);
        const double len2 = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        if (!(t > 0.0 && t < len2)) return false;
        for (const RingSegment& s : {segs[startsAt], segs[endsAt]}) {
            if (s.from != w && s.to != w) continue;  // not joined there (a ring of two points)
            Point3D x;
            if (segmentCrossing(points_[s.from], points_[s.to], p, q, x) && coincide(x, pw)) return true;
        }
        return false;
    };
    for (size_t k = 0; k < pairs.size();) {
        const int32_t item = pairs[k].item;
        const int32_t i = item - oldEdges;
        const int32_t from = segments[i].from, to = segments[i].to;
        const Point3D a = points_[from], b = points_[to];
        events.clear();
        for (; k < pairs.size() && pairs[k].item == item; ++k) {
            const int32_t e = pairs[k].vertex;
            const int32_t vs = edges_[e].start, ve = edges_[e].end;
            const Point3D& p = points_[vs];
            const Point3D& q = points_[ve];
            // Ends of the edge on the segment.
            bool touching = false;
            for (int32_t w : {vs, ve}) {
                const Point3D& pw = points_[w];
                if (w != from && w != to && !coincide(pw, a) && !coincide(pw, b) && pointOnEdge(pw, a, b)) {
                    splits.push_back(Split{item, w});
                    touching = true;
                }
            }
            // Ends of the segment on the edge: a new point there takes the
            // outline of the edge it lies on.
            for (int32_t w : {from, to}) {
                const Point3D& pw = points_[w];
                if (w == vs || w == ve || coincide(pw, p) || coincide(pw, q) ||
                    !endOnEdge(segments, w == from ? i : -1, w == to ? i : -1, p, q))
                    continue;
                splits.push_back(Split{e, w});
                touching = true;
                if (w >= oldVertices) events.push_back(Event{e, w, Point3D{}});
            }
            // Two straight pieces meet once: where an end of one lies on the
            // other they meet there. A crossing of their lines found beside
            // it comes from an angle too flat to place it (the end lies
            // within the tolerance of the other line, the lines meet a
            // little way on), and a vertex there would cut one outline into
            // a spike that runs there and back.
            if (touching || vs == from || vs == to || ve == from || ve == to) continue;
            Point3D x;
            if (!segmentCrossing(a, b, p, q, x)) continue;
            if (coincide(x, p) || coincide(x, q)) {
                const int32_t w = coincide(x, p) ? vs : ve;
                if (!coincide(points_[w], a) && !coincide(points_[w], b)) splits.push_back(Split{item, w});
            } else if (coincide(x, a) || coincide(x, b)) {
                // The segment ends at the crossing: the edge passes through
                // that end, where the end lies along the edge between its
                // ends. An end a hair beyond the edge's end would cut the
                // edge into a piece there and a piece back.
                const int32_t w = coincide(x, a) ? from : to;
                const Point3D& pw = points_[w];
                const double t = (pw.x - p.x) * (q.x - p.x) + (pw.y - p.y) * (q.y - p.y);
                const double len2 = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
                if (t > 0.0 && t < len2) splits.push_back(Split{e, w});
            } else {
                events.push_back(Event{e, -1, x});
            }
        }
        if (events.empty()) continue;
        if (runs && std::any_of(events.begin(), events.end(),
                                [&](const Event& ev) { return ev.edge != events[0].edge; })) {
            eventEdges.clear();
            for (const Event& ev : events)
                if (std::find(eventEdges.begin(), eventEdges.end(), ev.edge) == eventEdges.end())
                    eventEdges.push_back(ev.edge);
            runs->visitOrder(a, b, itemPoints, eventEdges);
            auto rank = [&](int32_t e) {
                return std::find(eventEdges.begin(), eventEdges.end(), e) - eventEdges.begin();
            };
            std::stable_sort(events.begin(), events.end(),
                             [&](const Event& x, const Event& y) { return rank(x.edge) < rank(y.edge); });
        }
        for (const Event& ev : events) {
            if (ev.point < 0) {
                crossings.push_back(Crossing{item, ev.edge, ev.at});
            } else if (links_[ev.point].outline == l) {
                links_[ev.point].outline = links_[edges_[ev.edge].start].outline;
            }
        }
    }
    points_.reserve(points_.size() + crossings.size());
    links_.reserve(links_.size() + crossings.size());
    ScratchArray<int32_t> atArray;
    std::vector<int32_t>& at = atArray.v;
    findOrAddVertices(
        static_cast<int32_t>(crossings.size()), [&](int32_t i) -> const Point3D& { return crossings[i].at; },
        [&](int32_t i) { return links_[edges_[crossings[i].edge].start].outline; }, at);
    for (size_t i = 0; i < crossings.size(); ++i) {
        splits.push_back(Split{crossings[i].segment, at[i]});
        splits.push_back(Split{crossings[i].edge, at[i]});
    }
}

// A ring of the first polygon split at a point that lies within the
// tolerance of both its edges at one of its vertices runs out to that vertex
// and straight back: the two pieces there and back cancel (as a second
// ring's do in enterPiece), and the ring passes the point instead.
void PolygonGraph::cancelSpikesAt(int32_t v) {
    const IncidentEdges& inc = links_[v].incident;
    for (size_t i = 0; i < inc.size(); ++i) {
        GraphEdge& E = edges_[inc[i]];
        if (E.firstOutline < 0 || E.secondOutline >= 0 || E.start == E.end) continue;
        for (size_t j = i + 1; j < inc.size(); ++j) {
            GraphEdge& F = edges_[inc[j]];
            if (F.firstOutline != E.firstOutline || F.secondOutline >= 0 || F.start != E.end ||
                F.end != E.start)
                continue;
            E.firstOutline = F.firstOutline = -1;
            E.status = F.status = kEdgeUnset;
            statusesChanged();
            break;
        }
    }
}

// A piece of a ring of outline l ends at vertex v: a contact with every
// earlier outline whose edges meet there (a hole that touches its outline
// at the vertex counts for both), or else with the outline of the vertex.
inline void PolygonGraph::countContact(int32_t v, int32_t l) {
    int32_t seen[8];
    int32_t nSeen = 0;
    for (int32_t e : links_[v].incident) {
        const int32_t o = edges_[e].firstOutline;
        if (o < 0 || o >= l || std::find(seen, seen + nSeen, o) != seen + nSeen) continue;
        counters_[o] += 1;
        if (nSeen < 8) seen[nSeen++] = o;
    }
    if (nSeen == 0 && links_[v].outline < l && links_[v].outline >= 0) counters_[links_[v].outline] += 1;
}

// One piece of a ring edge between two vertices: an edge of its own, or the
// mark on the edge it runs along.
inline void PolygonGraph::enterPiece(int32_t u, int32_t w, int32_t l) {
    if (u == w) return;
    for (int32_t e : links_[u].incident) {
        if (otherEnd(e, u) != w || isDead(e)) continue;
        if (edges_[e].secondOutline == l) {
            // The ring comes back along a piece it has already run along
            // (a spike that snapping flattened onto one line): the two runs
            // cancel, and the piece is no part of the ring.
            edges_[e].secondOutline = -1;
            edges_[e].status = 0;
            statusesChanged();
            return;
        }
        markShared(e, u, l);
        return;
    }
    countContact(u, l);
    countContact(w, l);
    const int32_t e = addEdge(u, w, -1, l, 0);
    attach(u, e);
    attach(w, e);
}

void PolygonGraph::addSecondOutlineForClassification(const PointBuffer& ring, bool append) {
    abort_ = false;
    const int32_t n = ring.count;
    if (n < 2 || !ring.points()) return;
    if (append) counters_.push_back(0);
    const int32_t l = static_cast<int32_t>(counters_.size()) - 1;
    for (int32_t i = 0; i < n && !abort_ && !failed_; ++i)
        insertEdgeForClassification(ring[i], ring[(i + 1) % n], l);
}

void PolygonGraph::insertEdge(Point3D p1, Point3D p2, int32_t outline) {
    insertEdgeImpl(p1, p2, outline, false);
}

void PolygonGraph::insertEdgeForClassification(Point3D p1, Point3D p2, int32_t outline) {
    insertEdgeImpl(p1, p2, outline, true);
}

void PolygonGraph::insertEdgeImpl(Point3D p1, Point3D p2, int32_t outline, bool classify) {
    // Pieces still to enter, as pairs of points; the last pair is entered
    // next, so a split enters its first half before its second as a
    // recursive insertion would.
    std::vector<Point3D> pending{p2, p1};
    // One edge splits at most once at every vertex and edge of the graph;
    // more pieces than that can only come from a split that makes no
    // progress, and the graph gives up rather than loop.
    const int64_t limit = 4 * (static_cast<int64_t>(edgeCount()) + vertexCount()) + 64;
    int64_t pieces = 0;
    while (pending.size() >= 2 && !failed_) {
        if (classify && abort_) return;
        const Point3D a = pending.back();
        pending.pop_back();
        const Point3D b = pending.back();
        pending.pop_back();
        if (++pieces > limit || ++work_ > kWorkLimit) {
            failed_ = true;
            return;
        }
        insertPiece(a, b, outline, classify, pending);
    }
}

void PolygonGraph::markShared(int32_t e, int32_t va, int32_t outline) {
    GraphEdge& E = edges_[e];
    if (E.firstOutline >= 0 && E.firstOutline < static_cast<int32_t>(counters_.size()))
        counters_[E.firstOutline] += 2;
    E.secondOutline = outline;
    E.status = E.start == va ? kEdgeSharedSame : kEdgeSharedOpposite;
    statusesChanged();
}

int32_t PolygonGraph::splitEdge(int32_t e, const Point3D& p) {
    const int32_t v = addVertex(p, links_[edges_[e].start].outline);
    splitEdgeAt(e, v);
    return v;
}

void PolygonGraph::splitEdgeAt(int32_t e, int32_t v) {
    const GraphEdge old = edges_[e];
    edges_[e].end = v;
    const int32_t copy = addEdge(v, old.end, old.firstOutline, old.secondOutline, old.status);
    for (int32_t& inc : links_[old.end].incident) {
        if (inc == e) {
            inc = copy;
            break;
        }
    }
    attach(v, e);
    attach(v, copy);
    // The shortened edge keeps its cells; they cover it.
}

void PolygonGraph::insertPiece(const Point3D& a, const Point3D& b, int32_t l, bool classify,
                               std::vector<Point3D>& pending) {
    if (coincide(a, b)) return;
    auto splitNewEdgeAt = [&](const Point3D& at) {
        pending.push_back(b);
        pending.push_back(at);
        pending.push_back(at);
        pending.push_back(a);
    };

    // Vertices: the ones at the two ends, and the first one strictly on the
    // new edge, which splits it.
    int32_t va = -1, vb = -1;
    std::vector<int32_t> cand;
    vertexCandidates(a, b, cand);
    for (int32_t v : cand) {
        const Point3D& p = points_[v];
        if (coincide(p, a)) {
            if (va < 0) va = v;
            continue;
        }
        if (coincide(p, b)) {
            if (vb < 0) vb = v;
            continue;
        }
        if (pointOnEdge(p, a, b)) {
            splitNewEdgeAt(p);
            return;
        }
    }

    // Edges: shared runs, ends of the new edge on existing edges, crossings.
    edgeCandidates(a, b, cand);
    const int32_t before = edgeCount();
    size_t next = 0;
    int32_t appended = before;
    auto sharedWith = [&](int32_t e) {
        const GraphEdge& E = edges_[e];
        return va >= 0 && vb >= 0 && ((E.start == va && E.end == vb) || (E.start == vb && E.end == va));
    };
    for (;;) {
        int32_t e;
        if (next < cand.size()) {
            e = cand[next++];
        } else if (appended < edgeCount()) {
            e = appended++;  // edges appended by splits during this scan
        } else {
            break;
        }
        if (sharedWith(e)) {
            markShared(e, va, l);
            return;
        }
        bool split = false;
        {
            const Point3D ps = points_[edges_[e].start];
            const Point3D pe = points_[edges_[e].end];
            if (va < 0 && pointOnEdge(a, ps, pe)) {
                va = splitEdge(e, a);
                split = true;
                if (sharedWith(e)) {
                    markShared(e, va, l);
                    return;
                }
            }
        }
        {
            const Point3D ps = points_[edges_[e].start];
            const Point3D pe = points_[edges_[e].end];
            if (vb < 0 && pointOnEdge(b, ps, pe)) {
                vb = splitEdge(e, b);
                split = true;
                if (sharedWith(e)) {
                    markShared(e, va, l);
                    return;
                }
            }
        }
        if (split) continue;
        const GraphEdge E = edges_[e];
        if (E.start == va || E.start == vb || E.end == va || E.end == vb) continue;
        Point3D x;
        if (!edgeCrossing(a, b, points_[E.start], points_[E.end], x)) continue;
        // A meeting at an end of the existing edge: the new edge passes
        // through that vertex.
        if (coincide(x, points_[E.start]) || coincide(x, points_[E.end])) {
            const int32_t w = coincide(x, points_[E.start]) ? E.start : E.end;
            if (coincide(points_[w], a) || coincide(points_[w], b)) continue;
            splitNewEdgeAt(points_[w]);
            return;
        }
        // A meeting at an end of the new edge: that end lies on the existing
        // edge, which is split there (at the end's vertex when it has one).
        if (coincide(x, a) || coincide(x, b)) {
            const bool atA = coincide(x, a);
            int32_t& vEnd = atA ? va : vb;
            if (vEnd < 0)
                vEnd = splitEdge(e, atA ? a : b);
            else
                splitEdgeAt(e, vEnd);
            if (sharedWith(e)) {
                markShared(e, va, l);
                return;
            }
            continue;
        }
        if (classify) {
            abort_ = true;
            return;
        }
        // A proper crossing: both edges are split there.
        const int32_t w = findCoincidentVertex(x);
        if (w >= 0) {
            splitEdgeAt(e, w);
            splitNewEdgeAt(points_[w]);
        } else {
            const int32_t v = splitEdge(e, x);
            splitNewEdgeAt(points_[v]);
        }
        return;
    }

    if (classify) {
        const bool knownA = va >= 0 && links_[va].outline != l;
        const bool knownB = vb >= 0 && links_[vb].outline != l;
        if (!knownA && !knownB) return;
    }
    if (va < 0) {
        va = addVertex(a, l);
    } else if (links_[va].outline < l && links_[va].outline >= 0) {
        counters_[links_[va].outline] += 1;
    }
    if (vb < 0) {
        vb = addVertex(b, l);
    } else if (links_[vb].outline < l && links_[vb].outline >= 0) {
        counters_[links_[vb].outline] += 1;
    }
    if (va == vb) return;  // both ends on one vertex: nothing to enter
    const int32_t e = addEdge(va, vb, -1, l, 0);
    attach(va, e);
    attach(vb, e);
}

// ---------------------------------------------------------------------------
// Statuses.

template <typename Test>
int32_t PolygonGraph::midpointStatus(int32_t e, const Test& againstFirst, const Test& againstSecond) const {
    const GraphEdge& E = edges_[e];
    const Point2D m = midpoint(points_[E.start], points_[E.end]);
    PointLocation r;
    int32_t inside, outside;
    if (E.firstOutline >= 0) {
        r = againstSecond(m);
        inside = kEdgeFirstInside;
        outside = kEdgeFirstOutside;
    } else {
        r = againstFirst(m);
        inside = kEdgeSecondInside;
        outside = kEdgeSecondOutside;
    }
    switch (r) {
    case PointLocation::kOutside:
        return outside;
    case PointLocation::kInside:
        return inside;
    case PointLocation::kOnBoundary:
        break;
    }
    return kEdgeOnBoundary;
}

namespace {

// The status on the other side of the other polygon's boundary; 0 for a
// status without one.
int32_t oppositeStatus(int32_t status) {
    switch (status) {
    case kEdgeFirstInside:
        return kEdgeFirstOutside;
    case kEdgeFirstOutside:
        return kEdgeFirstInside;
    case kEdgeSecondInside:
        return kEdgeSecondOutside;
    case kEdgeSecondOutside:
        return kEdgeSecondInside;
    default:
        return 0;
    }
}

}  // namespace

// Copies e's status along its chain of degree-2 vertices away from
// fromVertex; where a chain ends at a proper crossing, the partner edge there
// takes the opposite status, which spreads in turn. The partner at
// fromVertex is given its status too.
void PolygonGraph::spreadStatus(int32_t fromVertex, int32_t e) {
    std::vector<std::pair<int32_t, int32_t>> work{{fromVertex, e}};
    auto flipAt = [&](int32_t w, int32_t cur) {
        const int32_t p = crossingPartner(w, cur);
        if (p < 0 || edges_[p].status != 0) return;
        const int32_t st = oppositeStatus(edges_[cur].status);
        if (st == 0) return;
        edges_[p].status = st;
        work.emplace_back(w, p);
    };
    // One step along the chain, where the next edge is the one after cur
    // (or before it) by index, as along a ring entered in one piece: the
    // edge to set then follows from cur without waiting for the loads of
    // the step before, and runs of such steps go at the pace of a plain
    // loop. A step that is not of that form is left to the general walk.
    auto runStep = [&](auto way, int32_t& from, int32_t& cur, int32_t status) {
        constexpr bool forward = decltype(way)::value;
        const GraphEdge& C = edges_[cur];
        if ((C.start == from) != forward) return false;
        const int32_t nxt = forward ? cur + 1 : cur - 1;
        if (nxt < 0 || nxt >= edgeCount()) return false;
        const int32_t to = forward ? C.end : C.start;
        GraphEdge& N = edges_[nxt];
        if ((forward ? N.start : N.end) != to) return false;
        const IncidentEdges& inc = links_[to].incident;
        if (inc.size() != 2 || (inc[0] == cur ? inc[1] : inc[0]) != nxt) return false;
        if (N.status != 0 || isDead(nxt)) return false;
        N.status = status;
        from = to;
        cur = nxt;
        return true;
    };
    while (!work.empty()) {
        auto [from, cur] = work.back();
        work.pop_back();
        const int32_t status = edges_[cur].status;
        flipAt(from, cur);
        for (;;) {
            while (runStep(std::true_type{}, from, cur, status)) {
            }
            while (runStep(std::false_type{}, from, cur, status)) {
            }
            const int32_t to = otherEnd(cur, from);
            const auto& inc = links_[to].incident;
            if (inc.size() != 2) {
                flipAt(to, cur);
                break;
            }
            const int32_t nxt = inc[0] == cur ? inc[1] : inc[0];
            if (edges_[nxt].status != 0 || isDead(nxt)) break;
            edges_[nxt].status = status;
            from = to;
            cur = nxt;
        }
    }
}

void PolygonGraph::setStatusesByChains() {
    // Every edge that is not shared is judged by a ray against the other
    // polygon's edges in the graph, without tolerance: the graph's edges
    // meet only at vertices, so the answer agrees with its faces (also
    // where the boundaries run closer together than the tolerance) and the
    // ring walks close.
    std::unique_ptr<EdgeParity> firstEdges, secondEdges;
    auto status = [&](int32_t e) -> int32_t {
        const GraphEdge& E = edges_[e];
        const Point2D m = midpoint(points_[E.start], points_[E.end]);
        if (E.firstOutline >= 0) {
            if (!secondEdges) secondEdges = std::make_unique<EdgeParity>(points_, edges_, false);
            return secondEdges->inside(m) ? kEdgeFirstInside : kEdgeFirstOutside;
        }
        if (!firstEdges) firstEdges = std::make_unique<EdgeParity>(points_, edges_, true);
        return firstEdges->inside(m) ? kEdgeSecondInside : kEdgeSecondOutside;
    };
    // The junctions first; then every vertex, for chains without a junction
    // (a pass that the common case, every edge set, skips).
    auto unset = [](const GraphEdge& E) {
        return E.status < 1 && (E.firstOutline >= 0 || E.secondOutline >= 0);
    };
    auto judgeAt = [&](int32_t v) {
        for (size_t k = 0; k < links_[v].incident.size(); ++k) {
            const int32_t e = links_[v].incident[k];
            if (edges_[e].status >= 1 || isDead(e)) continue;
            edges_[e].status = status(e);
            spreadStatus(v, e);
        }
    };
    for (int32_t v : sortedJunctions()) judgeAt(v);
    if (std::any_of(edges_.begin(), edges_.end(), unset))
        for (int32_t v = 0; v < vertexCount(); ++v) judgeAt(v);
    statusesChanged();
}

// Where the two boundaries cross properly at v (four edges, two of each
// polygon, none shared, alternating around v), the two edges of one polygon
// lie on opposite sides of the other boundary: the other edge of e's
// polygon there, or -1.
int32_t PolygonGraph::crossingPartner(int32_t v, int32_t e) const {
    const auto& inc = links_[v].incident;
    if (inc.size() != 4) return -1;
    const bool first = edges_[e].firstOutline >= 0;
    struct Spoke {
        double angle;
        bool first;
    };
    Spoke spokes[4];
    int32_t partner = -1, firstCount = 0;
    const Point3D& pv = points_[v];
    for (int k = 0; k < 4; ++k) {
        const GraphEdge& E = edges_[inc[k]];
        if ((E.firstOutline >= 0) == (E.secondOutline >= 0)) return -1;  // shared or dead
        const Point3D& pw = points_[otherEnd(inc[k], v)];
        spokes[k] = Spoke{std::atan2(pw.y - pv.y, pw.x - pv.x), E.firstOutline >= 0};
        firstCount += spokes[k].first;
        if (inc[k] != e && spokes[k].first == first) partner = inc[k];
    }
    if (firstCount != 2 || partner < 0) return -1;
    std::sort(spokes, spokes + 4, [](const Spoke& a, const Spoke& b) { return a.angle < b.angle; });
    if (spokes[0].first == spokes[1].first || spokes[1].first == spokes[2].first) return -1;
    return partner;
}

namespace {

// The midpoint test against a ring.
struct LocatorTest {
    const RingLocator* ring = nullptr;
    PointLocation operator()(const Point2D& p) const { return ring->classify(p); }
};

}  // namespace

// The statuses follow from the graph itself; the rings are those it was
// built from.
void PolygonGraph::setEdgeStatus(const PointBuffer&, const PointBuffer&) { setStatusesByChains(); }

void PolygonGraph::setEdgeStatusWithHoles(const PointArrayList&, const PointArrayList&) {
    setStatusesByChains();
}

void PolygonGraph::setEdgeStatusForClassification(const PointBuffer& first, const PointBuffer& second) {
    firstInsideCount = firstOutsideCount = secondInsideCount = secondOutsideCount = 0;
    const RingLocator f(first), s(second);
    const LocatorTest tf{&f}, ts{&s};
    statusesChanged();
    for (int32_t v : sortedJunctions()) {
        for (size_t k = 0; k < links_[v].incident.size(); ++k) {
            const int32_t e = links_[v].incident[k];
            if (edges_[e].status >= 1) continue;
            const int32_t st = midpointStatus(e, tf, ts);
            if (st == kEdgeOnBoundary) traceMessage("Unhandled status setting ");
            edges_[e].status = st;
            switch (st) {
            case kEdgeFirstInside:
                ++firstInsideCount;
                if (firstOutsideCount != 0 || secondInsideCount != 0) abort_ = true;
                break;
            case kEdgeFirstOutside:
                ++firstOutsideCount;
                if (firstInsideCount != 0) abort_ = true;
                break;
            case kEdgeSecondInside:
                ++secondInsideCount;
                if (secondOutsideCount != 0 || firstInsideCount != 0) abort_ = true;
                break;
            case kEdgeSecondOutside:
                ++secondOutsideCount;
                if (secondInsideCount != 0) abort_ = true;
                break;
            default:
                break;
            }
            if (abort_) return;
        }
    }
}

// ---------------------------------------------------------------------------
// Start edges and ring walks.

namespace {

// Edges that no search can pick (a coordinate beyond the huge value or not a
// number) stay out of the order.
bool orderable(const Point3D& low) {
    return low.x < kHugeValue && low.y < kHugeValue && low.x > -kHugeValue && low.y > -kHugeValue;
}

}  // namespace

void PolygonGraph::buildOrder() {
    if (orderValid_) return;
    const int32_t n = edgeCount();
    struct Key {
        uint64_t bits;  // of the lower end's x
        int32_t e;
    };
    ScratchArray<Key> keyArray, spareArray;
    std::vector<Key>& keys = keyArray.v;
    std::vector<Key>& spare = spareArray.v;
    keys.reserve(n);
    for (int32_t e = 0; e < n; ++e) {
        const Point3D& low = lowEnd(e);
        if (orderable(low)) keys.push_back(Key{orderedBits(low.x), e});
    }
    // By x (a stable radix sort over the bits, sixteen at a time, that skips
    // the digits all keys share), so that equal x keep the edges' order;
    // then runs of equal x by y, stably.
    ScratchArray<uint32_t> countArray;
    stableRadixSort<16>(keys, spare, countArray.v, [](const Key& k) { return k.bits; });
    for (size_t i = 0; i < keys.size();) {
        size_t j = i + 1;
        while (j < keys.size() && keys[j].bits == keys[i].bits) ++j;
        // Runs are mostly short (the edges that share a lower end): a
        // stable insertion sort by y for those, a stable sort for long ones.
        auto byY = [&](const Key& a, const Key& b) { return lowEnd(a.e).y < lowEnd(b.e).y; };
        if (j - i > 32) std::stable_sort(keys.begin() + i, keys.begin() + j, byY);
        for (size_t k = i + 1; j - i <= 32 && k < j; ++k) {
            const Key key = keys[k];
            size_t m = k;
            for (; m > i && byY(key, keys[m - 1]); --m) keys[m] = keys[m - 1];
            keys[m] = key;
        }
        i = j;
    }
    order_.resize(keys.size());
    orderX_.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        order_[i] = keys[i].e;
        orderX_[i] = fromOrderedBits(keys[i].bits);
    }
    cursors_.clear();
    orderValid_ = true;
}

int64_t PolygonGraph::selectableCount(int32_t mask) {
    if (!statusCountsValid_) {
        std::fill(std::begin(statusCounts_), std::end(statusCounts_), 0);
        for (const GraphEdge& E : edges_)
            if (E.status > 0 && E.status < 128) ++statusCounts_[E.status];
        statusCountsValid_ = true;
    }
    int64_t n = 0;
    for (int32_t v = 1; v < 128; ++v)
        if ((v & mask) != 0) n += statusCounts_[v];
    return n;
}

int32_t PolygonGraph::scanForStartEdge(int32_t mask) {
    // The order's rule: x by its ordered bits, then y, then the edge index.
    int32_t best = -1;
    uint64_t bestX = 0;
    double bestY = 0.0;
    double bestPlainX = kHugeValue;  // bestX as a number, once there is a best
    // The counts by status, where they are to be redone, in the same pass.
    // Neighbouring edges mostly share a status: they are counted by runs,
    // so that the count of one status is not written edge after edge.
    const bool count = !statusCountsValid_;
    if (count) std::fill(std::begin(statusCounts_), std::end(statusCounts_), 0);
    int32_t runStatus = 0;
    int64_t run = 0;
    auto endRun = [&] {
        if (runStatus > 0 && runStatus < 128) statusCounts_[runStatus] += run;
    };
    for (int32_t e = 0; e < edgeCount(); ++e) {
        const int32_t st = edges_[e].status;
        if (count) {
            if (st == runStatus) {
                ++run;
            } else {
                endRun();
                runStatus = st;
                run = 1;
            }
        }
        if (!(st > 0 && (st & mask) != 0)) continue;
        // Both ends right of the best: the lower end is too (an end that
        // is not a number gives false here and goes to the full test).
        if (best >= 0 && points_[edges_[e].start].x > bestPlainX && points_[edges_[e].end].x > bestPlainX)
            continue;
        const Point3D& low = lowEnd(e);
        if (!orderable(low)) continue;
        const uint64_t x = orderedBits(low.x);
        if (best < 0 || x < bestX || (x == bestX && low.y < bestY)) {
            best = e;
            bestX = x;
            bestY = low.y;
            bestPlainX = low.x;
        }
    }
    if (count) endRun();
    statusCountsValid_ = true;
    return best;
}

bool PolygonGraph::findStartEdge(int32_t mask, int32_t& startVertex, int32_t& edge, int32_t& status) {
    constexpr int32_t kOrderlessSearches = 4;
    const bool orderless = !orderValid_ && orderlessSearches_ < kOrderlessSearches;
    // A plain pass counts the statuses as it goes.
    if ((statusCountsValid_ || !orderless) && selectableCount(mask) == 0) return false;
    if (orderless) {
        ++orderlessSearches_;
        const int32_t e = scanForStartEdge(mask);
        if (e < 0) return false;
        startVertex = edges_[e].start;
        edge = e;
        status = edges_[e].status;
        return true;
    }
    buildOrder();
    // The statuses only ever fall (walked edges), so an edge passed over for
    // a mask stays passed over: each mask keeps its own position.
    size_t* cursor = nullptr;
    for (auto& c : cursors_)
        if (c.first == mask) cursor = &c.second;
    if (!cursor) {
        cursors_.emplace_back(mask, 0);
        cursor = &cursors_.back().second;
    }
    while (*cursor < order_.size()) {
        const int32_t e = order_[*cursor];
        if (selectedBy(e, mask)) {
            startVertex = edges_[e].start;
            edge = e;
            status = edges_[e].status;
            return true;
        }
        ++*cursor;
    }
    return false;
}

bool PolygonGraph::findStartEdgeInside(int32_t mask, const PointBuffer& ring, int32_t& startVertex,
                                       int32_t& edge, int32_t& status) {
    InsideSearch search(*this, mask, ring);
    return search.next(startVertex, edge, status);
}

PolygonGraph::InsideSearch::InsideSearch(PolygonGraph& graph, int32_t mask, const PointBuffer& ring)
    : graph_(graph), mask_(mask), ring_(ring) {}

PolygonGraph::InsideSearch::~InsideSearch() = default;

bool PolygonGraph::InsideSearch::onRing(const Point2D& m) {
    const Point3D* pts = ring_.points();
    const int32_t n = pts ? ring_.count : 0;
    if (n < 2) return false;
    if (!ringEdges_) {
        ringEdges_ = std::make_unique<SegmentGrid>();
        ringEdges_->build(n, [&](int32_t i, Point3D& a, Point3D& b) {
            a = pts[i == 0 ? n - 1 : i - 1];
            b = pts[i];
        });
    }
    bool on = false;
    ringEdges_->forSegmentsAround(Point3D{m.x, m.y, 0.0}, [&](int32_t i) {
        if (!on && rayCrossingStep(pts[i == 0 ? n - 1 : i - 1], pts[i], m) == RayStep::kOnBoundary) on = true;
    });
    return on;
}

bool PolygonGraph::InsideSearch::next(int32_t& startVertex, int32_t& edge, int32_t& status) {
    if (graph_.selectableCount(mask_) == 0) return false;
    graph_.buildOrder();
    if (!started_) {
        ringBox(ring_.points(), ring_.points() ? ring_.count : 0, minX_, maxX_, minY_, maxY_);
        // An edge whose midpoint lies inside the ring lies inside it or on
        // it from end to end (edges meet only at vertices), so its lower end
        // is not left of the ring: the scan starts there rather than at the
        // first edge of the whole graph.
        const auto& xs = graph_.orderX_;
        cursor_ = static_cast<size_t>(std::lower_bound(xs.begin(), xs.end(), minX_ - 4 * kEps) - xs.begin());
        started_ = true;
    }
    const auto& order = graph_.order_;
    while (cursor_ < order.size()) {
        // Lower ends are sorted by x: past the ring's right side no midpoint
        // can lie inside it.
        if (graph_.orderX_[cursor_] > maxX_ + kEps) {
            cursor_ = order.size();
            break;
        }
        const int32_t e = order[cursor_];
        const GraphEdge& E = graph_.edges_[e];
        if (graph_.selectedBy(e, mask_)) {
            const Point2D m = midpoint(graph_.points_[E.start], graph_.points_[E.end]);
            const bool inBox = m.x >= minX_ - kEps && m.x <= maxX_ + kEps && m.y >= minY_ - kEps &&
                               m.y <= maxY_ + kEps;
            if (inBox && !locator_) locator_.emplace(ring_);
            if (inBox && !onRing(m) && locator_->classify(m) == PointLocation::kInside) {
                startVertex = E.start;
                edge = e;
                status = E.status;
                return true;
            }
        }
        ++cursor_;
    }
    return false;
}

bool PolygonGraph::chooseNextEdge(int32_t v, int32_t u, int32_t mask, int32_t direction,
                                  int32_t& chosen) const {
    auto selected = [&](int32_t e) { return selectedBy(e, mask); };
    // Most vertices of a walk offer one way on: no angle to compare.
    int32_t only = -1, ways = 0;
    for (int32_t e : links_[v].incident) {
        if (!selected(e)) continue;
        only = e;
        if (++ways > 1) break;
    }
    if (ways <= 1) {
        if (ways == 1) chosen = only;
        return ways == 1;
    }
    double best = 0.0;
    bool found = false;
    const Point3D& pv = points_[v];
    const Point3D& pu = points_[u];
    for (int32_t e : links_[v].incident) {
        if (!selected(e)) continue;
        const Point3D& pw = points_[otherEnd(e, v)];
        const double a = direction <= 0 ? sweep(pw, pv, pu) : sweep(pu, pv, pw);
        if (!found || a < best) {
            best = a;
            chosen = e;
            found = true;
        }
    }
    return found;
}

template <typename Position>
void PolygonGraph::noteRepeats(const Position* walk, size_t n) {
    if (walkStamp_.size() < points_.size()) walkStamp_.resize(points_.size(), 0);
    if (++walks_ == std::numeric_limits<int32_t>::max()) {
        std::fill(walkStamp_.begin(), walkStamp_.end(), 0);
        walks_ = 1;
    }
    lastRingRepeats_ = false;
    for (size_t i = 0; i < n; ++i) {
        int32_t& stamp = walkStamp_[walk[i].vertex];
        lastRingRepeats_ = lastRingRepeats_ || stamp == walks_;
        stamp = walks_;
    }
    lastRingMeetsGroup_ = false;
    if (groups_ == 0) return;
    if (groupStamp_.size() < points_.size()) groupStamp_.resize(points_.size(), 0);
    for (size_t i = 0; i < n; ++i)
        lastRingMeetsGroup_ = lastRingMeetsGroup_ || groupStamp_[walk[i].vertex] == groups_;
    for (size_t i = 0; i < n; ++i) groupStamp_[walk[i].vertex] = groups_;
}

void PolygonGraph::restoreWalkedEdges() {
    for (GraphEdge& e : edges_)
        if (e.status < 0 && e.status + kEdgeUsedOffset > 0) e.status += kEdgeUsedOffset;
    statusCountsValid_ = false;
    // The start-edge searches keep their positions on the assumption that
    // statuses only fall.
    cursors_.clear();
}

bool PolygonGraph::traceRing(int32_t startVertex, int32_t startEdge, int32_t mask, int32_t direction,
                             PointBuffer& result) {
    if (startVertex < 0 || startVertex >= vertexCount() || startEdge < 0 || startEdge >= edgeCount())
        return false;
    using Position = WalkStep;
    // The walk never holds an edge twice: room for every edge, filled up
    // to `depth`, costs no growth on the way.
    if (walk_.size() < static_cast<size_t>(edgeCount())) walk_.resize(static_cast<size_t>(edgeCount()));
    Position* const walk = walk_.data();
    size_t depth = 0;
    // The ring's points are those of the walk's positions; they are written
    // to the result once the ring closes, into storage of the final size.
    // A walked edge's status falls below zero; the counts follow.
    // The counts are taken down by runs of one status (neighbouring edges
    // mostly share it), so that one count is not written edge after edge.
    int32_t runStatus = 0, run = 0;
    auto endRun = [&] {
        if (statusCountsValid_ && runStatus > 0 && runStatus < 128) statusCounts_[runStatus] -= run;
        run = 0;
    };
    auto markWalked = [&](int32_t e) {
        int32_t& st = edges_[e].status;
        if (st != runStatus) {
            endRun();
            runStatus = st;
        }
        ++run;
        st -= kEdgeUsedOffset;
    };
    walk[depth++] = Position(startVertex, startEdge, edges_[startEdge].end);
    markWalked(startEdge);
    // Steps at two-edge vertices where the way on is the edge after the
    // last one by index (or before it), as along a ring entered in one
    // piece: the next step's edge then follows from the index rather than
    // from the loads of this step, and runs of them go at the pace of a
    // plain loop. They take the way the general step below would take;
    // any other step is left to it.
    auto runOn = [&](auto way) {
        constexpr bool forward = decltype(way)::value;
        Position top = walk[depth - 1];
        for (;;) {
            if (top.to == startVertex) return;
            const GraphEdge& C = edges_[top.edge];
            if (forward ? (C.start != top.vertex || C.end != top.to)
                        : (C.end != top.vertex || C.start != top.to))
                return;
            const int32_t next = forward ? top.edge + 1 : top.edge - 1;
            if (next < 0 || next >= edgeCount()) return;
            const IncidentEdges& inc = links_[top.to].incident;
            if (inc.size() != 2) return;
            const bool pick0 = selectedBy(inc[0], mask), pick1 = selectedBy(inc[1], mask);
            if (pick0 == pick1 || (pick0 ? inc[0] : inc[1]) != next) return;
            top = Position(top.to, next, otherEnd(next, top.to));
            walk[depth++] = top;
            markWalked(next);
        }
    };
    while (depth > 0) {
        runOn(std::true_type{});
        runOn(std::false_type{});
        const Position top = walk[depth - 1];
        if (top.to == startVertex) {
            endRun();
            const int32_t base = result.count;
            const int32_t need = base + static_cast<int32_t>(depth);
            if (need > result.capacity) {
                // A fresh block comes zeroed from the system; growing the
                // held one would zero-fill the tail only to overwrite it.
                if (base == 0) result.release();
                result.reserve(std::max(need, PointBuffer::kStep));
            }
            Point3D* out = result.points() + base;
            for (size_t i = 0; i < depth; ++i) out[i] = points_[walk[i].vertex];
            result.count = need;
            noteRepeats(walk, depth);
            return true;
        }
        // Most vertices have two edges, and the walk came in by one of them:
        // the way on is the other one when the mask selects it (as the
        // choice would find); the choice by angle only where both are.
        int32_t e = -1;
        bool onward;
        const IncidentEdges& inc = links_[top.to].incident;
        const bool two = inc.size() == 2;
        const bool pick0 = two && selectedBy(inc[0], mask), pick1 = two && selectedBy(inc[1], mask);
        if (two && !(pick0 && pick1)) {
            onward = pick0 || pick1;
            e = pick0 ? inc[0] : inc[1];
        } else {
            onward = chooseNextEdge(top.to, top.vertex, mask, direction, e);
        }
        if (onward) {
            walk[depth++] = Position(top.to, e, otherEnd(e, top.to));
            markWalked(e);
            continue;
        }
        // Dead end: back up one position and choose again there.
        --depth;
    }
    endRun();
    return false;
}
