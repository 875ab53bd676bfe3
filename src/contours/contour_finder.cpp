#include "contours/contour_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "contours/contour_drivers.h"
#include "contours/contour_finder_context.h"
#include "contours/grid_ponds.h"
#include "contours/quad_grid.h"
#include "database/document_record.h"
#include "database/point_contour_ops.h"
#include "database/site_boundary.h"
#include "database/view_mapping.h"
#include "platform/alerts.h"
#include "platform/fresh_pages.h"
#include "platform/log_stream.h"
#include "database/engine_services.h"

namespace {

constexpr double kLevelLift = 0.00001;  // traced level above the contour elevation
constexpr double kLastLevelSlack = 1e-7;
constexpr double kSaddleCurvature = 0.0001;
constexpr double kSaddleClearance = 0.1;
constexpr std::int32_t kPointStep = 500;
constexpr std::int32_t kPolylineStep = 100;
constexpr int kQuestionThreshold = 200;
constexpr double kMaxLevels = 1000000.0;
constexpr int kIntervalRefused = 8061;
constexpr int kManyContoursQuestion = 8026;
constexpr int kFindingContoursText = 6011;
constexpr int kAdaptiveMethod = 2;
constexpr int kTraceTooLargeText = 8190;
constexpr int kButtonsOk = 2;

// Side codes of a cell: the edge through which a trace enters or leaves.
enum class Side { None = 0, HighX = 1, HighY = 2, LowX = 3, LowY = 4 };

struct TracePoint {
    double x = 0.0, y = 0.0;  // fractional grid indexes
    std::int64_t edge = -1;   // the grid edge the point lies on
    bool onNode = false;      // exactly on a node, so it may equal points of other edges
};

bool samePoint(const TracePoint& p, const TracePoint& q) { return p.x == q.x && p.y == q.y; }

// A growable buffer of the document held in a Handle.  Its recorded size
// grows by steps: a value at an index past the size grows it to index + step
// values, and a buffer that would pass the Handle's limit refuses the value.
// The block behind it grows by doubling, so that a long run does not move
// the buffer once per step; finish() gives the Handle the size the steps
// reached.
template <class T>
class StepBuffer {
public:
    StepBuffer(Handle& h, std::int32_t step) : h_(h), step_(step), size_(getHandleSize(h)) {}
    ~StepBuffer() { finish(); }
    StepBuffer(const StepBuffer&) = delete;
    StepBuffer& operator=(const StepBuffer&) = delete;

    // Room for about this many values is made at once when the buffer
    // first grows.
    void reserve(std::int64_t count) { room_ = std::min(kLimit, std::max<std::int64_t>(0, count) * kBytes); }

    bool put(std::int32_t index, T value) {
        const std::int64_t need = (static_cast<std::int64_t>(index) + 1) * kBytes;
        if (need > size_) {
            const std::int64_t grown = (static_cast<std::int64_t>(index) + step_) * kBytes;
            if (grown > kLimit) return false;
            size_ = grown;
            // A new block is zero from the start; a held one is zeroed
            // where it grows.
            const std::int64_t room = std::max(size_, room_);
            if (!h_) {
                h_ = newHandle(static_cast<std::int32_t>(room));
                // The room made is mostly written: its pages are mapped at
                // once rather than a fault at a time.
                if (room > size_) prepareForWriting(h_->data, static_cast<std::size_t>(room));
            } else if (size_ > getHandleSize(h_)) {
                const std::int64_t doubled = std::min(kLimit, 2 * static_cast<std::int64_t>(getHandleSize(h_)));
                setHandleSize(h_, static_cast<std::int32_t>(std::max(room, doubled)));
            }
        }
        handleData<T>(h_)[index] = value;
        return true;
    }
    void finish() {
        if (h_ && getHandleSize(h_) > size_) setHandleSize(h_, static_cast<std::int32_t>(size_));
    }

private:
    static constexpr std::int64_t kBytes = static_cast<std::int64_t>(sizeof(T));
    static constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    Handle& h_;
    const std::int32_t step_;
    std::int64_t size_;      // the size the steps reached, in bytes
    std::int64_t room_ = 0;  // bytes to make room for at once
};

// Finds where a height falls among the traced levels.
class LevelFinder {
public:
    explicit LevelFinder(const std::vector<double>& levels);
    int firstNotBelow(double z) const;

private:
    const std::vector<double>& levels_;
    double perLevel_ = 0.0;  // levels per unit of height
    bool even_ = false;      // strictly ascending with a finite spacing
};

// Traces the level lines of one grid into the finder buffers.
class GridTracer {
public:
    GridTracer(const ContourGrid& g, ContourFinderBuffers& out, const LevelPointSource& levelPoints)
        : g_(g),
          n1_(g.n1),
          n2_(g.n2),
          dx_((g.xMax - g.xMin) / (g.n1 - 1)),
          dy_((g.yMax - g.yMin) / (g.n2 - 1)),
          out_(out),
          points_(out.points, kPointStep),
          levels_(out.levels, kPolylineStep),
          ends_(out.ends, kPolylineStep),
          levelPoints_(levelPoints),
          visited_((2 * static_cast<std::size_t>(g.n1) * g.n2 + 63) / 64, 0),
          maxSteps_(2 * static_cast<std::int64_t>(g.n1) * g.n2 + 4) {
        trace_.reserve(200);
    }

    // Indexes the interior start cells of every level and makes room for
    // the points the lines can have.
    void indexInteriorStarts(const std::vector<double>& levels);
    void traceLevel(int levelIndex, double level, double elevation);

private:
    double z(int a, int b) const { return g_.heights[gridNodeIndex(a, b, n2_)]; }
    void columnLevelIndexes(const LevelFinder& finder, int a, std::int32_t* out) const;
    bool above(int a, int b) const { return z(a, b) > level_; }
    // Every crossing of a level lies on one grid edge and belongs to exactly
    // one line: a crossing that a line passed is never a start again.  A
    // saddle cell crossed by one line thus keeps its other two crossings for
    // the line of its other branch.
    std::int64_t yEdge(int i, int j) const { return static_cast<std::int64_t>(i) * n2_ + j; }
    static std::uint64_t edgeBit(std::int64_t edge) { return std::uint64_t{1} << (edge & 63); }
    bool visited(std::int64_t edge) const {
        return edge >= 0 && (visited_[static_cast<std::size_t>(edge >> 6)] & edgeBit(edge)) != 0;
    }
    void markVisited(std::int64_t edge) {
        if (edge < 0 || visited(edge)) return;
        visited_[static_cast<std::size_t>(edge >> 6)] |= edgeBit(edge);
        touched_.push_back(static_cast<std::size_t>(edge >> 6));
    }
    void clearVisited() {
        for (std::size_t i : touched_) visited_[i] = 0;
        touched_.clear();
    }

    // The crossing of the level on the edge along y at x index i between
    // y indexes j - 1 and j, and on the edge along x at y index j between x
    // indexes i - 1 and i.  Every point on one edge is computed the same way,
    // so a line that comes back to an edge meets its earlier point exactly.
    TracePoint crossingOnYEdge(int i, int j) const {
        const double z0 = z(i, j - 1), z1 = z(i, j);
        const double f = (level_ - z0) / (z1 - z0);
        return TracePoint{static_cast<double>(i), (j - 1) + f, static_cast<std::int64_t>(i) * n2_ + j,
                          f == 0.0 || f == 1.0};
    }
    TracePoint crossingOnXEdge(int i, int j) const {
        const double z0 = z(i - 1, j), z1 = z(i, j);
        const double f = (level_ - z0) / (z1 - z0);
        return TracePoint{(i - 1) + f, static_cast<double>(j),
                          static_cast<std::int64_t>(n1_) * n2_ + static_cast<std::int64_t>(j) * n1_ + i,
                          f == 0.0 || f == 1.0};
    }

    void startBorderLines();
    void startInteriorLines(int levelIndex);
    void traceFrom(const TracePoint& start, Side side, int a, int b, int sign);
    bool traceLevelLine(Side side, int a, int b);
    Side resolveSaddleExit(Side entry, int a, int b) const;
    Side plainExit(Side entry, int a, int b) const;
    bool crosses(Side edge, int a, int b) const;
    enum class StepEnd { Inside, Border };
    StepEnd exitStep(Side exit, int& a, int& b, Side& entry);
    enum class Closure { Open, Closed, Revisit };
    Closure checkClosure(const TracePoint& p) const;

    void storeContourPolyline(int sign);
    void appendTracedPoint(Point2D p);
    Point2D world(const TracePoint& p) const { return Point2D{g_.xMin + p.x * dx_, g_.yMin + p.y * dy_}; }
    void insertLevelPoints(std::vector<Point2D>& line) const;

    const ContourGrid& g_;
    const int n1_, n2_;
    const double dx_, dy_;
    ContourFinderBuffers& out_;
    StepBuffer<Point2D> points_;
    StepBuffer<double> levels_;
    StepBuffer<std::int32_t> ends_;
    const LevelPointSource& levelPoints_;
    double level_ = 0.0;      // the traced level, just above the contour
    double elevation_ = 0.0;  // the contour's own elevation, stored with its lines

    std::vector<std::uint64_t> visited_;  // a bit per grid edge: y edges, then x edges
    // The words of visited_ that hold a set bit.
    std::vector<std::size_t> touched_;
    // No line passes more edges than the grid has.
    const std::int64_t maxSteps_;
    std::vector<TracePoint> trace_;
    std::vector<Point2D> line_;  // the traced line in world units, as stored

    // Interior start edges per level: the low-x edges of all cells (a, b),
    // 1 <= a <= N1 - 1, 1 <= b <= N2 - 1, that the level crosses upward, in
    // scan order.
    bool indexed_ = false;
    std::vector<std::int64_t> startOffsets_;
    LargeArray<std::int32_t> startCells_;

    bool levelPointsTaken_ = false;
    std::vector<Point2D> levelPointsCache_;
};

// ------------------------------------------------------------------ start scans

// The first of the ascending levels that is not below z, as
// std::lower_bound finds it.  On evenly spaced levels the spacing points at
// it directly and a step or two settles it.
int LevelFinder::firstNotBelow(double z) const {
    const int count = static_cast<int>(levels_.size());
    if (!even_) return static_cast<int>(std::lower_bound(levels_.begin(), levels_.end(), z) - levels_.begin());
    const double guess = (z - levels_[0]) * perLevel_;
    int k = !(guess > 0.0) ? 0 : guess >= count ? count : static_cast<int>(guess);
    while (k > 0 && !(levels_[k - 1] < z)) --k;
    while (k < count && levels_[k] < z) ++k;
    return k;
}

LevelFinder::LevelFinder(const std::vector<double>& levels) : levels_(levels) {
    const std::size_t n = levels.size();
    if (n < 2) return;
    const double spacing = (levels[n - 1] - levels[0]) / static_cast<double>(n - 1);
    even_ = spacing > 0.0 && std::isfinite(spacing);
    perLevel_ = 1.0 / spacing;
    for (std::size_t i = 1; even_ && i < n; ++i) even_ = levels[i - 1] < levels[i];
}

// Per node of a column: the first level not below the node's height.  A
// level crosses the edge between two nodes exactly when it lies between
// their heights, so the edge is crossed by the levels between the two nodes'
// indexes.
void GridTracer::columnLevelIndexes(const LevelFinder& finder, int a, std::int32_t* out) const {
    for (int b = 0; b < n2_; ++b) out[b] = finder.firstNotBelow(z(a, b));
}

void GridTracer::indexInteriorStarts(const std::vector<double>& levels) {
    // Each low-x edge is crossed upward by the levels in [z(a-1,b-1), z(a-1,b)):
    // the edges along y of columns 0 .. N1 - 2.
    const int count = static_cast<int>(levels.size());
    const LevelFinder finder(levels);
    // The level indexes of every node, column by column, read again when
    // the index is filled.
    LargeArray<std::int32_t> nodeLevels(static_cast<std::size_t>(n1_) * static_cast<std::size_t>(n2_));
    // Counted as differences first: a run of levels adds one at its first
    // level and takes one away past its last.  Every crossing of every
    // level is counted too: it bounds the points of the lines.
    std::vector<std::int64_t> runs(static_cast<std::size_t>(count) + 1, 0);
    std::int64_t total = 0, crossings = 0;
    for (int a = 0; a < n1_; ++a) {
        std::int32_t* column = nodeLevels.data() + static_cast<std::size_t>(a) * static_cast<std::size_t>(n2_);
        const std::int32_t* previous = column - (a > 0 ? n2_ : 0);
        columnLevelIndexes(finder, a, column);
        for (int b = 0; b < n2_; ++b) {
            const int k = column[b];
            if (a > 0) crossings += std::abs(k - previous[b]);
            if (b == 0) continue;
            const int below = column[b - 1];
            crossings += std::abs(k - below);
            if (a == n1_ - 1 || !(z(a, b - 1) < z(a, b))) continue;
            total += k - below;
            if (below >= k) continue;  // no level, or levels out of order
            ++runs[static_cast<std::size_t>(below)];
            --runs[static_cast<std::size_t>(k)];
        }
    }
    // A closed line passes at least four crossings and stores its first
    // point twice.
    points_.reserve(crossings + crossings / 4 + 2);
    // A grid whose edges span very many levels each is scanned cell by cell
    // instead: the index would be larger than the grid many times over.
    if (total < 0 || total > 8 * static_cast<std::int64_t>(n1_) * n2_ + 1024) return;
    startOffsets_.assign(static_cast<std::size_t>(count) + 1, 0);
    std::int64_t open = 0;
    for (int i = 0; i < count; ++i) {
        open += runs[static_cast<std::size_t>(i)];
        startOffsets_[static_cast<std::size_t>(i) + 1] = startOffsets_[static_cast<std::size_t>(i)] + open;
    }
    std::vector<std::int64_t> fill(startOffsets_.begin(), startOffsets_.end() - 1);
    startCells_.resize(static_cast<std::size_t>(total));
    for (int a = 0; a < n1_ - 1; ++a) {
        const std::int32_t* column = nodeLevels.data() +
                                     static_cast<std::size_t>(a) * static_cast<std::size_t>(n2_);
        for (int b = 1; b < n2_; ++b) {
            if (!(z(a, b - 1) < z(a, b))) continue;
            const int to = column[b];
            for (int i = column[b - 1]; i < to; ++i)
                startCells_[fill[static_cast<std::size_t>(i)]++] = a * n2_ + (b - 1);
        }
    }
    indexed_ = true;
}

void GridTracer::traceLevel(int levelIndex, double level, double elevation) {
    level_ = level;
    elevation_ = elevation;
    levelPointsTaken_ = false;
    startBorderLines();
    startInteriorLines(levelIndex);
    clearVisited();
}

// Open lines start on the border where the higher ground lies on their
// left; a start whose crossing an earlier line passed is skipped.
void GridTracer::startBorderLines() {
    const int a1 = n1_ - 1, b1 = n2_ - 1;
    auto start = [&](const TracePoint& p, Side side, int a, int b) {
        if (!visited(p.edge)) traceFrom(p, side, a, b, 1);
    };
    for (int b = 1; b <= b1; ++b)
        if (!above(a1, b) && above(a1, b - 1)) start(crossingOnYEdge(a1, b), Side::HighX, a1, b);
    for (int a = 1; a <= a1; ++a)
        if (!above(a - 1, b1) && above(a, b1)) start(crossingOnXEdge(a, b1), Side::HighY, a, b1);
    for (int b = 1; b <= b1; ++b)
        if (!above(0, b - 1) && above(0, b)) start(crossingOnYEdge(0, b), Side::LowX, 1, b);
    for (int a = 1; a <= a1; ++a)
        if (!above(a, 0) && above(a - 1, 0)) start(crossingOnXEdge(a, 0), Side::LowY, a, 1);
}

// Once the open lines are traced, every crossing left belongs to a closed
// line.  Each closed line crosses some edge along y upward (entering a cell
// through its low-x edge, the higher ground on its left), in any cell of the
// grid, next to the border too.
void GridTracer::startInteriorLines(int levelIndex) {
    auto tryCell = [&](int a, int b) {
        if (visited(yEdge(a - 1, b))) return;
        if (!above(a - 1, b - 1) && above(a - 1, b)) traceFrom(crossingOnYEdge(a - 1, b), Side::LowX, a, b, -1);
    };
    if (indexed_) {
        for (std::int64_t k = startOffsets_[levelIndex]; k < startOffsets_[levelIndex + 1]; ++k) {
            const std::int32_t cell = startCells_[k];
            tryCell(cell / n2_ + 1, cell % n2_ + 1);
        }
        return;
    }
    for (int a = 1; a <= n1_ - 1; ++a)
        for (int b = 1; b <= n2_ - 1; ++b) tryCell(a, b);
}

void GridTracer::traceFrom(const TracePoint& start, Side side, int a, int b, int sign) {
    trace_.clear();
    trace_.push_back(start);
    markVisited(start.edge);
    if (traceLevelLine(side, a, b)) storeContourPolyline(sign);
}

// ------------------------------------------------------------------ one line

// Every point on one edge is computed alike and every cell joins its edges
// the same way each time, so a line can only come back to an edge it passed
// by closing on its start: the start edge is the one to watch.  A point on a
// node may equal points of other edges and is compared with every earlier
// point.
GridTracer::Closure GridTracer::checkClosure(const TracePoint& p) const {
    const std::size_t last = trace_.size() - 1;
    if (p.onNode || trace_[0].onNode) {
        if (samePoint(p, trace_[0])) return Closure::Closed;
        for (std::size_t j = 1; j < last; ++j)
            if (samePoint(p, trace_[j])) return Closure::Revisit;
        return Closure::Open;
    }
    return p.edge == trace_[0].edge && samePoint(p, trace_[0]) ? Closure::Closed : Closure::Open;
}

bool GridTracer::crosses(Side edge, int a, int b) const {
    switch (edge) {
    case Side::HighX:
        return above(a, b - 1) != above(a, b);
    case Side::HighY:
        return above(a - 1, b) != above(a, b);
    case Side::LowX:
        return above(a - 1, b - 1) != above(a - 1, b);
    case Side::LowY:
        return above(a - 1, b - 1) != above(a, b - 1);
    case Side::None:
        break;
    }
    return false;
}

Side GridTracer::plainExit(Side entry, int a, int b) const {
    // Left of the direction of travel, straight on, right.
    static const Side order[5][3] = {{Side::None, Side::None, Side::None},
                                     {Side::LowY, Side::LowX, Side::HighY},
                                     {Side::HighX, Side::LowY, Side::LowX},
                                     {Side::HighY, Side::HighX, Side::LowY},
                                     {Side::LowX, Side::HighY, Side::HighX}};
    for (Side s : order[static_cast<int>(entry)])
        if (s != Side::None && crosses(s, a, b)) return s;
    return Side::None;
}

// In a cell whose bilinear surface has a saddle inside it, far enough from
// the level, the two branches are kept apart by the side of the saddle point
// on which the line enters.
Side GridTracer::resolveSaddleExit(Side entry, int a, int b) const {
    const double z00 = z(a - 1, b - 1), z10 = z(a, b - 1), z01 = z(a - 1, b), z11 = z(a, b);
    const double p = z00 + z11 - z01 - z10;
    if (std::fabs(p) < kSaddleCurvature) return Side::None;
    const double sx = -(z01 - z00) / p;
    const double sy = -(z10 - z00) / p;
    if (!(sx >= 0.0 && sx <= 1.0 && sy >= 0.0 && sy <= 1.0)) return Side::None;
    const double saddleHeight = z00 - (z10 - z00) * (z01 - z00) / p;
    if (std::sqrt(std::fabs(2.0 * (saddleHeight - level_) / p)) < kSaddleClearance) return Side::None;

    const TracePoint& at = trace_.back();
    const double fx = at.x - (a - 1), fy = at.y - (b - 1);
    switch (entry) {
    case Side::HighX:
        return fy <= sy ? Side::LowY : Side::HighY;
    case Side::HighY:
        return fx <= sx ? Side::LowX : Side::HighX;
    case Side::LowX:
        return fy > sy ? Side::HighY : Side::LowY;
    case Side::LowY:
        return fx > sx ? Side::HighX : Side::LowX;
    case Side::None:
        break;
    }
    return Side::None;
}

GridTracer::StepEnd GridTracer::exitStep(Side exit, int& a, int& b, Side& entry) {
    TracePoint p;
    int na = a, nb = b;
    switch (exit) {
    case Side::LowX:
        p = crossingOnYEdge(a - 1, b);
        na = a - 1;
        entry = Side::HighX;
        break;
    case Side::HighX:
        p = crossingOnYEdge(a, b);
        na = a + 1;
        entry = Side::LowX;
        break;
    case Side::HighY:
        p = crossingOnXEdge(a, b);
        nb = b + 1;
        entry = Side::LowY;
        break;
    case Side::LowY:
        p = crossingOnXEdge(a, b - 1);
        nb = b - 1;
        entry = Side::HighY;
        break;
    case Side::None:
        break;
    }
    trace_.push_back(p);
    markVisited(p.edge);
    a = na;
    b = nb;
    return (a < 1 || a > n1_ - 1 || b < 1 || b > n2_ - 1) ? StepEnd::Border : StepEnd::Inside;
}

// Walks cell by cell from the start point (point 0) until the line closes,
// meets itself or leaves the grid.  True when the line is usable.  A line
// cannot pass more edges than the grid has, which bounds the walk.
bool GridTracer::traceLevelLine(Side side, int a, int b) {
    for (std::int64_t step = 0; step < maxSteps_; ++step) {
        Side exit = resolveSaddleExit(side, a, b);
        if (exit == Side::None) exit = plainExit(side, a, b);
        if (exit == Side::None) return false;
        const StepEnd end = exitStep(exit, a, b, side);
        const TracePoint& p = trace_.back();
        // A second point equal to the start (both on one node) is written
        // again by the next step instead of being kept.
        if (trace_.size() == 2 && samePoint(p, trace_[0])) {
            trace_.pop_back();
            if (end == StepEnd::Border) return false;
            continue;
        }
        switch (checkClosure(p)) {
        case Closure::Closed:
            return true;
        case Closure::Revisit:
            trace_.pop_back();
            return false;
        case Closure::Open:
            break;
        }
        if (end == StepEnd::Border) return true;
    }
    return false;
}

// ------------------------------------------------------------------ storing

void GridTracer::appendTracedPoint(Point2D p) {
    if (points_.put(out_.pointCount, p)) ++out_.pointCount;
}

// Pulls the line through marked 3D points at its level: where exactly one
// such point lies in the cell between two consecutive line points, it is
// inserted (or takes the place of a line point close to it).
void GridTracer::insertLevelPoints(std::vector<Point2D>& line) const {
    const std::vector<Point2D>& marks = levelPointsCache_;
    const double d = 0.1 * (g_.xMax - g_.xMin) / n1_;
    std::vector<Point2D> result;
    result.reserve(line.size() + 4);
    std::vector<char> replacing;
    replacing.reserve(line.size() + 4);
    bool deferred = false;
    Point2D deferredPoint{};
    auto cellOf = [&](Point2D p, int& i, int& j) {
        i = std::clamp(static_cast<int>((p.x - g_.xMin) / dx_), 0, n1_ - 2);
        j = std::clamp(static_cast<int>((p.y - g_.yMin) / dy_), 0, n2_ - 2);
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (deferred) {
            result.push_back(deferredPoint);
            replacing.push_back(1);
            deferred = false;
        } else {
            result.push_back(line[i]);
            replacing.push_back(0);
        }
        if (i + 1 == line.size()) break;
        const Point2D A = result.back(), B = line[i + 1];
        int ci, cj;
        cellOf(Point2D{(A.x + B.x) / 2.0, (A.y + B.y) / 2.0}, ci, cj);
        const Point2D* m = nullptr;
        int inCell = 0;
        for (const Point2D& q : marks) {
            int qi, qj;
            cellOf(q, qi, qj);
            if (qi == ci && qj == cj) {
                m = &q;
                ++inCell;
            }
        }
        if (inCell != 1) continue;
        const Point2D M = *m;
        const double ab = std::hypot(B.x - A.x, B.y - A.y);
        const double am = std::hypot(M.x - A.x, M.y - A.y);
        const double bm = std::hypot(M.x - B.x, M.y - B.y);
        if (!((ab >= am && ab >= bm) || am < d || bm < d)) continue;
        if (am < bm) {
            if (!replacing.back() && i > 0 && am < d) {
                result.pop_back();
                replacing.pop_back();
            }
            result.push_back(M);
            replacing.push_back(0);
        } else if (i + 2 == line.size() || bm >= d) {
            result.push_back(M);
            replacing.push_back(0);
        } else {
            deferred = true;
            deferredPoint = M;
        }
    }
    line.swap(result);
}

void GridTracer::storeContourPolyline(int sign) {
    std::vector<Point2D>& line = line_;
    line.clear();
    for (const TracePoint& p : trace_) line.push_back(world(p));
    const double elevation = elevation_;
    if (levelPoints_) {
        if (!levelPointsTaken_) {
            levelPointsCache_.clear();
            levelPoints_(elevation, levelPointsCache_);
            levelPointsTaken_ = true;
        }
        if (!levelPointsCache_.empty()) insertLevelPoints(line);
    }
    const std::int32_t before = out_.pointCount;
    for (const Point2D& p : line) appendTracedPoint(p);
    if (out_.pointCount - before != static_cast<std::int32_t>(line.size()) || out_.pointCount < 2) {
        // Out of room: the partial line is taken back.
        out_.pointCount = before;
        return;
    }
    if (!levels_.put(out_.polylineCount, elevation)) return;
    if (!ends_.put(out_.polylineCount, sign * (out_.pointCount - 1))) return;
    ++out_.polylineCount;
}

// The level values as the finder walks them: from first + 0.00001 by
// repeated addition of the interval until the last level is reached.
std::vector<double> tracedLevels(double first, double interval, int count) {
    std::vector<double> levels;
    if (count < 1) return levels;
    const double last = (count - 1) * interval + first;
    double level = first + kLevelLift;
    for (;;) {
        levels.push_back(level);
        if (std::fabs(level - last) < kLastLevelSlack || level > last ||
            static_cast<int>(levels.size()) > count)
            break;
        level += interval;
    }
    return levels;
}

}  // namespace

bool traceGridContours(const ContourGrid& grid, double first, double interval, int count,
                       ContourFinderBuffers& out, const LevelPointSource& levelPoints,
                       const LevelProgress& progress) {
    out.pointCount = 0;
    out.polylineCount = 0;
    if (grid.n1 < 2 || grid.n2 < 2 || !grid.heights || count < 1) return true;
    const std::vector<double> levels = tracedLevels(first, interval, count);
    GridTracer tracer(grid, out, levelPoints);
    tracer.indexInteriorStarts(levels);
    for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
        if (progress && !progress(i, count)) return false;
        tracer.traceLevel(i, levels[i], i * interval + first);
    }
    return true;
}

bool contourGridUsable(int n1, int n2, Handle heights) {
    if (n1 < 2 || n2 < 2 || !heights) return false;
    const std::int64_t cells = static_cast<std::int64_t>(n1 + 2) * (n2 + 2);
    if (cells * static_cast<std::int64_t>(sizeof(double)) > getHandleSize(heights)) return false;
    const double* z = handleData<double>(heights);
    for (int a = 0; a < n1; ++a)
        for (int b = 0; b < n2; ++b)
            if (!std::isfinite(z[gridNodeIndex(a, b, n2)])) return false;
    return true;
}

// ------------------------------------------------------------------ on the document

namespace {

void emptyFinderBuffers(ContourFinderBuffers& buffers) { buffers.release(); }

// How many intervals the elevation range spans, or -1 (after an alert) when
// the interval cannot give a sensible number of levels.
double intervalCount(double minZ, double maxZ, double interval) {
    const double n = std::fabs(maxZ - minZ) / interval;
    if (!(interval > 0.0) || !std::isfinite(interval) || !std::isfinite(n) || n > kMaxLevels) {
        alertQuestion(2, kIntervalRefused);
        return -1.0;
    }
    return std::trunc(n);
}

// 1, 2 or 5 times a power of ten, the first at or above x.
double roundStepUp(double x) {
    const double decade = std::pow(10.0, std::floor(std::log10(x)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= x * (1.0 - 1e-12)) return m * decade;
    return 10.0 * decade;
}

// The crossings of a trace grow at least as fast as its levels, so an
// interval widened by the reciprocal of the share of the grid walked before
// the trace ran out of room fits.
double intervalThatFits(double interval, double walkedShare) {
    const double share = std::clamp(walkedShare, 0.01, 1.0);
    return roundStepUp(interval / share * (share < 1.0 ? 1.0 : 2.0));
}

}  // namespace

void alertTraceTooLarge(double interval, double walkedShare) {
    char format[512];
    loadEditionString(kTraceTooLargeText, format, sizeof format);
    char text[640];
    std::snprintf(text, sizeof text, format, interval, QuadGrid::traceCapacity,
                  intervalThatFits(interval, walkedShare));
    showMessageBox(kButtonsOk, text);
}

namespace {

// The pond mode: the grid fill's ponds become the current pond result.
int findDocumentPonds(int& status, PondResults* holder) {
    if (!holder || holder->pondsShown == 0) return 0;
    PondResult found;
    switch (findGridPonds(holder->pondCancelEnabled != 0, found)) {
    case PondRunOutcome::Built:
        holder->install(found);
        status = FinderStatus::Done;
        return 1;
    case PondRunOutcome::Cancelled:
        status = FinderStatus::Cancelled;
        return 1;
    case PondRunOutcome::NoGrid:
        break;
    }
    return 0;
}

}  // namespace

int findContoursOrPonds(int& status, int mode) {
    status = FinderStatus::NotRun;
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    if (mode == FinderMode::Ponds) return findDocumentPonds(status, doc->ponds);
    if (mode != FinderMode::Contours) return 0;

    std::int32_t n1 = 0, n2 = 0;
    Handle heights = boundaryDerivedOutlineA(n1, n2);
    double xMin, yMin, xMax, yMax, minZ, maxZ;
    if (!heights || !siteExtentWithElevations(xMin, yMin, xMax, yMax, minZ, maxZ)) {
        emptyFinderBuffers(doc->contourBuffers);
        return 0;
    }
    if (doc->settings.contourQuality == kAdaptiveMethod) {
        ContourFinderContext context;
        QuadGrid grid;
        if (grid.traceContours(context)) {
            status = FinderStatus::Done;
            return 1;
        }
        if (!grid.ranOutOfRoom()) {
            status = FinderStatus::Cancelled;
            return 1;
        }
        // Too many crossings is no cancel: the surface stays, the user is
        // told why it has no contours and which interval gives them.
        alertTraceTooLarge(contourInterval(), grid.walkedShare());
        return 0;
    }
    // A grid without two nodes a side or with heights that are not numbers
    // cannot be traced: the contour set stays as it is.
    if (!contourGridUsable(n1, n2, heights)) {
        globalLogStream().putString("findContoursOrPonds: height grid refused (size or heights)\n");
        return 0;
    }

    const double interval = contourInterval();
    inputBarShowProgressText(kFindingContoursText);
    const double n = intervalCount(minZ, maxZ, interval);
    if (n < 0.0) {
        inputBarClearPrompt();
        return 0;
    }
    if (n > kQuestionThreshold && alertFormatted(1, kManyContoursQuestion, static_cast<int>(n)) == kAnswerNo) {
        inputBarClearPrompt();
        return 0;
    }

    double first = 0.0;
    const int count = minZ == maxZ ? 0 : gridStepRange(minZ, maxZ, interval, first);
    const ContourGrid grid{n1, n2, handleData<double>(heights), xMin, yMin, xMax, yMax};
    const bool cancellable = doc->contourFindCancelAllowed == 1;
    auto progress = [cancellable](int index, int total) {
        return !(checkCancel(total, index) == kPollCancel && cancellable);
    };
    auto levelPoints = [](double level, std::vector<Point2D>& out) {
        Handle list = newHandle(10 * static_cast<std::int32_t>(sizeof(Point2D)));
        int found = 0;
        collectGeneratedPointsAtLevel(level, list, found);
        const Point2D* p = handleData<Point2D>(list);
        out.assign(p, p + found);
        disposeHandle(list);
    };
    if (count > 0) inputBarBeginProgress();
    const bool finished = traceGridContours(grid, first, interval, count, doc->contourBuffers, levelPoints,
                                            progress);
    if (count > 0) inputBarEndProgress();
    inputBarClearPrompt();
    if (!finished) {
        status = FinderStatus::Cancelled;
        return 1;
    }
    const ContourFinderBuffers& b = doc->contourBuffers;
    calculateContours(b.points, b.pointCount, b.polylineCount, b.levels, b.ends);
    status = FinderStatus::Done;
    return 1;
}

int runContourOrPondFinder(int mode) {
    int status = FinderStatus::NotRun;
    return findContoursOrPonds(status, mode);
}

void shiftContourFinderLevels(double dz) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !doc->contourBuffers.levels) return;
    const int stored = getHandleSize(doc->contourBuffers.levels) / static_cast<int>(sizeof(double));
    const int n = std::min(stored, static_cast<int>(doc->contourBuffers.polylineCount));
    double* levels = handleData<double>(doc->contourBuffers.levels);
    for (int i = 0; i < n; ++i) levels[i] += dz;
}
