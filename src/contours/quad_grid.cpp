// The quadtree tracer's setup, the walk over the top cells with the edges
// that neighbours share, and progress.
#include "contours/quad_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Initial limits and segment sizes of the work arrays.
constexpr std::int32_t kCrossingsInitial = 500, kCrossingsSegment = 1024;
constexpr std::int32_t kScratchInitial = 100, kScratchSegment = 128;
constexpr std::int32_t kStoredInitial = 2000, kStoredSegment = 2048;
constexpr std::int32_t kSegmentsInitial = 2000, kSegmentsSegment = 2048;
constexpr std::int32_t kChainsInitial = 100, kChainsSegment = 128;
constexpr std::int32_t kChainNodesInitial = 1024, kChainNodesSegment = 1024;
constexpr std::int32_t kCellsSegment = 512;

// Cell keys hold a column and a row in 16 bits each, offset by 32768.
constexpr std::int32_t kMaxCellsPerSide = 32767;

constexpr double kOnLevel = 1e-7;    // a height this close to a level (of the interval) ...
constexpr double kLevelLift = 5e-7;  // ... is raised by this much (of the interval)

// Whether the fraction of q lies at least margin inside (0, 1), with room
// to spare for q's rounding, where q stands for a quotient taken as a
// product with a reciprocal: the true quotient's floor is then q's floor,
// stored in whole, and its fraction lies inside the same bounds.  False
// (decide by the division) near an integer, for a huge q or a NaN.
//
// From 2^52 on every double is an integer, with no fraction inside, and
// whole is left unset.  Below, q's floor is its truncation (exact through a
// 64-bit integer) less one where that lies above q: the very floor, down to
// the sign of a zero, which only a q of -0 would show, and -0 has no
// fraction inside either.  This is shorter than the general floor, which
// without a rounding instruction in the baseline target is a longer inline
// sequence.
bool fractionInside(double q, double margin, double& whole) {
    const double size = std::fabs(q);
    if (!(size < 0x1p52)) return false;
    const double truncated = static_cast<double>(static_cast<std::int64_t>(q));
    whole = truncated > q ? truncated - 1.0 : truncated;
    const double f = q - whole;
    const double slack = size * 0x1p-48 + 0x1p-60;
    return f >= margin + slack && f <= 1.0 - margin - slack;
}

bool finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

std::int32_t QuadGrid::traceCapacity = QuadGrid::kMaxTraceCrossings;

QuadGrid::QuadGrid() {
    crossings_.setCap(traceCapacity);
    segments_.setCap(traceCapacity);
}

std::int32_t QuadGrid::depthForNodes(std::int32_t nx, std::int32_t ny) {
    const std::int32_t m = std::max({nx, ny, 1});
    const double k = std::trunc(std::log2(32.0 / m));
    const std::int32_t depth = static_cast<std::int32_t>(std::trunc(0.75 * k)) + 6;
    return std::max(depth, 2);
}

double QuadGrid::shiftOffLevel(double h, double first, double interval) {
    const double q = (h - first) / interval;
    const double f = q - std::floor(q);
    if (f < kOnLevel || 1.0 - f < kOnLevel) return h + kLevelLift * interval;
    return h;
}

std::int32_t QuadGrid::nearestLevel(double hN) const {
    return static_cast<std::int32_t>(std::floor((hN + intervalN_ / 2.0 - firstN_) / intervalN_));
}

bool QuadGrid::traceContours(ContourTraceClient& client) {
    client_ = &client;
    phase_ = -1;
    client.beginTrace();
    ranOutOfRoom_ = false;
    walkedShare_ = 0.0;
    const bool done = buildGrid(client) && resolveAllCells();
    // A full array refuses the append that would pass its cap.
    ranOutOfRoom_ = !done && (crossings_.count() >= crossings_.cap() || segments_.count() >= segments_.cap());
    finish();
    // Every begun trace is ended once, whatever its outcome.
    client.endTrace();
    client_ = nullptr;
    return done;
}

void QuadGrid::finish() {
    crossings_.release();
    known_.release();
    knownStarts_ = std::vector<std::int32_t>();
    onLevel_.release();
    scratch_.release();
    stored_[0].release();
    stored_[1].release();
    segments_.release();
    chains_.release();
    cells_.release();
    rightEdgeFree_ = std::vector<std::uint8_t>();
    chainOrder_ = std::vector<std::int32_t>();
    chainSegments_ = std::vector<std::int32_t>();
    curveNodes_ = std::vector<CurveNode>();
    endsCached_ = false;
    endsLinked_ = false;
    chainNodes_.release();
    for (int k = 0; k < 2; ++k) {
        nodeHeights_[k] = std::vector<double>();
        nodeBands_[k] = std::vector<double>();
    }
}

// The interval must give a finite, countable number of levels over the
// site's height range: an interval of 0, a NaN or a range of billions of
// levels would make every level walk run away.
bool QuadGrid::levelsUsable() {
    if (!(interval_ > 0.0) || !std::isfinite(interval_) || !std::isfinite(first_)) return false;
    if (!std::isfinite(u_) || !(u_ > 0.0)) return false;
    Point3D low, high;
    if (!client_->extents(low, high) || !finite(low) || !finite(high)) return false;
    if (std::fabs(high.z - low.z) / interval_ > kMaxLevels) return false;
    return client_->countLevels(low.z, high.z) <= kMaxLevels;
}

bool QuadGrid::buildGrid(ContourTraceClient& client) {
    client_ = &client;
    appendFailed_ = false;
    nodesFinal_ = nodeCapture_;
    if (!crossings_.reset(kCrossingsInitial, kCrossingsSegment) ||
        !segments_.reset(kSegmentsInitial, kSegmentsSegment) ||
        !chains_.reset(kChainsInitial, kChainsSegment) || !scratch_.reset(kScratchInitial, kScratchSegment) ||
        !stored_[0].reset(kStoredInitial, kStoredSegment) ||
        !stored_[1].reset(kStoredInitial, kStoredSegment) ||
        !chainNodes_.reset(kChainNodesInitial, kChainNodesSegment))
        return false;

    std::int32_t nx = 0, ny = 0;
    client.gridSize(nx, ny);
    maxDepth_ = depthForNodes(nx, ny);
    if (nx <= 1 || ny <= 1 || nx - 1 > kMaxCellsPerSide || ny - 1 > kMaxCellsPerSide) return false;
    columns_ = nx - 1;
    rows_ = ny - 1;

    Point3D low, high;
    if (!client.extents(low, high) || !finite(low) || !finite(high)) return false;
    dx_ = (high.x - low.x) / columns_;
    dy_ = (high.y - low.y) / rows_;
    if (!(dx_ > 0.0) || !(dy_ > 0.0)) return false;
    x0_ = low.x;
    y0_ = low.y;
    u_ = std::sqrt(dx_ * dx_ + dy_ * dy_) / std::sqrt(2.0);
    dxN_ = dx_ / u_;
    dyN_ = dy_ / u_;

    interval_ = client.interval();
    first_ = client.firstLevel();
    if (!levelsUsable()) return false;
    intervalN_ = interval_ / u_;
    firstN_ = first_ / u_;
    perInterval_ = 1.0 / interval_;
    perIntervalN_ = 1.0 / intervalN_;
    // Scales far from 1 could make h / u_ or the reciprocals underflow or
    // overflow, which the bound in normaliseNode does not allow for.
    const bool scalesModerate = interval_ >= 0x1p-900 && interval_ <= 0x1p900 && intervalN_ >= 0x1p-900 &&
                                intervalN_ <= 0x1p900;
    bandFromShiftLimit_ = scalesModerate ? 0x1p24 * interval_ - std::fabs(first_) : -1.0;

    // Two columns of top cells are alive at a time: the one being processed
    // and its left neighbour, whose right edges it inherits.
    if (!cells_.reset(2 * rows_, kCellsSegment)) return false;
    for (std::int32_t k = 0; k < 2 * rows_; ++k)
        if (cells_.append(TopCell{}) < 0) return false;

    // A node height that is not finite fails the trace when the walk reads
    // its column (loadNodeColumn), before any level is handed over: the
    // grid's nodes are read once, by the walk.
    if (!startProgress(0, columns_ + 3) || !reportStep(0) || !reportStep(1)) return false;
    loadKnownPoints();
    return true;
}

bool QuadGrid::startProgress(std::int32_t phase, std::int32_t units) {
    phase_ = phase;
    phaseUnits_ = std::max(units, 1);
    return true;
}

double QuadGrid::sampleHeight(double x, double y, bool& ok) {
    const double h = client_->heightAt(x, y);
    if (!std::isfinite(h)) {
        ok = false;
        return 0.0;
    }
    return shiftOffLevel(h, first_, interval_) / u_;
}

// Corners that a neighbour already read (the left one's right corners, the
// lower one's top corners) are taken from it; the others come from the grid.
bool QuadGrid::readCorners(std::int32_t column, std::int32_t row, double* corners) {
    bool known[4] = {false, false, false, false};
    if (column > 0) {
        const TopCell& left = cells_[cellSlot(column - 1, row)];
        corners[0] = left.corners[2];
        corners[1] = left.corners[3];
        known[0] = known[1] = true;
    }
    if (row > 0) {
        const TopCell& below = cells_[cellSlot(column, row - 1)];
        corners[0] = below.corners[1];
        corners[2] = below.corners[3];
        known[0] = known[2] = true;
    }
    for (int di = 0; di < 2; ++di)
        for (int dj = 0; dj < 2; ++dj) {
            if (known[2 * di + dj]) continue;
            const double h = client_->gridHeight(column + di, row + dj);
            if (!std::isfinite(h)) return false;
            corners[2 * di + dj] = shiftOffLevel(h, first_, interval_) / u_;
        }
    return true;
}

void QuadGrid::assignPointRanges(TopCell& cell) {
    auto before = [&cell](const ContourCrossing& c) {
        return c.column < cell.column || (c.column == cell.column && c.row < cell.row);
    };
    auto same = [&cell](const ContourCrossing& c) { return c.column == cell.column && c.row == cell.row; };
    auto scan = [&](WorkArray<KnownPoint>& points, std::int32_t& cursor, IndexRange& range) {
        while (cursor < points.count() && before(points[cursor].crossing)) ++cursor;
        range.first = cursor;
        while (cursor < points.count() && same(points[cursor].crossing)) ++cursor;
        range.end = cursor;
    };
    scan(known_, knownCursor_, cell.knownPoints);
    scan(onLevel_, onLevelCursor_, cell.onLevelPoints);
}

bool QuadGrid::prepareTopCell(std::int32_t column, std::int32_t row) {
    // The corners are read first, so that a height that is not a number
    // leaves the slot as it was.
    double corners[4];
    if (!readCorners(column, row, corners)) return false;
    setUpTopCell(column, row, corners);
    return true;
}

void QuadGrid::setUpTopCell(std::int32_t column, std::int32_t row, const double* corners) {
    TopCell& cell = cells_[cellSlot(column, row)];
    resetTopCell(cell, column, row, corners);
    assignPointRanges(cell);
}

// The neighbour's right (or top) edge becomes this cell's left (or bottom)
// edge: its crossings are copied as twins seen from this side, with the
// signs and normals reversed, and its stored vertices are copied onto the
// shared line.
bool QuadGrid::inheritEdge(std::int32_t column, std::int32_t row, CellEdge edge) {
    const bool left = edge == LeftEdge;
    const std::int32_t from = left ? cellSlot(column - 1, row) : cellSlot(column, row - 1);
    const CellEdge shared = left ? RightEdge : TopEdge;
    TopCell& cell = cells_[cellSlot(column, row)];
    const IndexRange source = cells_[from].crossings[shared];

    IndexRange copies{crossings_.count(), crossings_.count()};
    for (std::int32_t k = source.first; k < source.end; ++k) {
        ContourCrossing c = crossings_[k];
        if (left) {
            c.column += 1;
            c.x = 1.0 - c.x;
        } else {
            c.row += 1;
            c.y = 1.0 - c.y;
        }
        if (!appendTwin(k, c)) {
            cell.status = CellStatus::AppendFailed;
            return false;
        }
    }
    copies.end = crossings_.count();
    cell.crossings[edge] = copies;

    // Vertices of the left neighbour live in the other column's store.
    WorkArray<EdgeVertex>& target = stored_[column & 1];
    const WorkArray<EdgeVertex>& origin = stored_[(left ? column - 1 : column) & 1];
    const IndexRange vs = cells_[from].vertices[shared];
    IndexRange range{target.count(), target.count()};
    for (std::int32_t k = vs.first; k < vs.end; ++k) {
        EdgeVertex v = origin[k];
        (left ? v.x : v.y) = 0.0;
        target.append(v);  // a vertex that cannot be stored is left out
    }
    range.end = target.count();
    cell.vertices[edge] = range;
    return true;
}

void QuadGrid::inheritEmptyEdge(std::int32_t column, std::int32_t row, CellEdge edge) {
    TopCell& cell = cells_[cellSlot(column, row)];
    cell.crossings[edge] = IndexRange{crossings_.count(), crossings_.count()};
    const std::int32_t vertices = stored_[column & 1].count();
    cell.vertices[edge] = IndexRange{vertices, vertices};
}

void QuadGrid::markFailed() { appendFailed_ = true; }

bool QuadGrid::appendTwin(std::int32_t original, ContourCrossing copy) {
    copy.twin = original;
    copy.segment = -1;  // the copy is free for the segments of its own side
    copy.used = 0;
    copy.sign = -copy.sign;
    copy.direction = Point2D{-copy.direction.x, -copy.direction.y};
    const std::int32_t index = crossings_.append(copy);
    if (index < 0) {
        markFailed();
        return false;
    }
    crossings_[original].twin = index;
    // The segment already using the original now has the copy across it.
    const std::int32_t user = crossings_[original].segment;
    if (user >= 0) setEndAt(user, original, SegmentEnd{index, -1});
    return true;
}

bool QuadGrid::processTopCell(std::int32_t column, std::int32_t row) {
    const std::int32_t slot = cellSlot(column, row);
    TopCell& cell = cells_[slot];
    cell.segments = IndexRange{segments_.count(), segments_.count()};
    scratch_.truncate(0);

    SubCell& sub = topSub_;
    sub.cell = slot;
    WorkArray<EdgeVertex>& stored = stored_[column & 1];
    for (int e = LeftEdge; e <= TopEdge; ++e) {
        const bool computed = e == RightEdge || e == TopEdge || (e == LeftEdge && column == 0) ||
                              (e == BottomEdge && row == 0);
        if (computed) {
            const bool vertical = e == LeftEdge || e == RightEdge;
            const int side = e == LeftEdge || e == BottomEdge ? 0 : 1;
            // End heights in corner order 2 * di + dj.
            static constexpr int kFrom[4] = {0, 2, 0, 1};
            static constexpr int kTo[4] = {1, 3, 2, 3};
            const EdgePiece piece{slot, vertical ? 0 : 1,       static_cast<double>(side), side, 0.0,
                                  1.0,  cell.corners[kFrom[e]], cell.corners[kTo[e]],      0};
            EdgeResult r;
            if (!refineEdge(piece, r)) {
                cell.status = CellStatus::AppendFailed;
                return false;
            }
            cell.crossings[e] = r.crossings;
            IndexRange kept{stored.count(), stored.count()};
            for (std::int32_t k = r.vertices.first; k < r.vertices.end; ++k) stored.append(scratch_[k]);
            kept.end = stored.count();
            cell.vertices[e] = kept;
            sub.vertices[e] = r.vertices;
        } else {
            IndexRange r{scratch_.count(), scratch_.count()};
            for (std::int32_t k = cell.vertices[e].first; k < cell.vertices[e].end; ++k)
                scratch_.append(stored[k]);
            r.end = scratch_.count();
            sub.vertices[e] = r;
        }
        sub.crossings[e] = cell.crossings[e];
    }
    cell.status = CellStatus::Clear;
    sub.knownPoints = cell.knownPoints;
    sub.onLevelPoints = cell.onLevelPoints;
    // Element by element: a copy call here compiles to a memmove call.
    for (int k = 0; k < 4; ++k) sub.corners[k] = cell.corners[k];
    const bool done = subdivideCell(sub) && !appendFailed_;
    // Whatever stopped the cell (a record that could not be stored, a
    // terrain height that is not a number) fails the trace.
    if (!done) cell.status = CellStatus::AppendFailed;
    return done;
}

// Flattened, so that the normalisation of one node overlaps the next's.
[[gnu::flatten]] bool QuadGrid::loadNodeColumn(std::int32_t i) {
    std::vector<double>& heights = nodeHeights_[i & 1];
    std::vector<double>& bands = nodeBands_[i & 1];
    heights.resize(static_cast<std::size_t>(rows_) + 1);
    bands.resize(static_cast<std::size_t>(rows_) + 1);
    // The client is asked for the whole column first; the arithmetic on the
    // heights then runs in a loop of its own, where the divisions of one
    // node overlap those of the next instead of waiting behind each call.
    // The count and the buffer are held here: the client's call could, as
    // far as the compiler knows, change the grid's own fields.
    const std::int32_t rows = rows_;
    double* column = heights.data();
    for (std::int32_t j = 0; j <= rows; ++j) {
        const double h = client_->gridHeight(i, j);
        if (!std::isfinite(h)) return false;
        column[j] = h;
    }
    for (std::size_t j = 0; j <= static_cast<std::size_t>(rows_); ++j) {
        double n = 0.0, band = 0.0;
        normaliseNode(heights[j], n, band);
        heights[j] = n;
        bands[j] = band;
    }
    return true;
}

// Most heights lie well between two levels: a product with the reciprocal
// of the interval then settles both the shift off a level and the band as
// the divisions would, and the divisions are kept for heights near a level.
//
// A height at least kOnLevel inside a band with |h| + |first_| at most 2^24
// intervals takes that band at once.  The true (h - first_) / interval_ then
// lies at least kOnLevel (about 2^-23.2) inside (whole, whole + 1).  The
// band's quotient (n - firstN_) / intervalN_, by product or by division,
// carries the roundings of h / u_ and first_ / u_, at most
// 2^-53 (|h| + |first_|) / interval_ <= 2^-29, plus four relative roundings
// of a quotient of at most 2^24, about 2^-27: under 2^-26 in all, so its
// floor is whole as well.
// Further out those two roundings can outweigh the margin (first_ = -1e12,
// h a fraction 1e-4 into a band: the division lands in the next band up),
// so there the band's own quotient decides.
void QuadGrid::normaliseNode(double h, double& n, double& band) const {
    double whole = 0.0;
    if (fractionInside((h - first_) * perInterval_, kOnLevel, whole)) {
        n = h / u_;
        if (std::fabs(h) <= bandFromShiftLimit_) {
            band = whole;
            return;
        }
    } else {
        n = shiftOffLevel(h, first_, interval_) / u_;
    }
    band = fractionInside((n - firstN_) * perIntervalN_, 0.0, whole) ? whole
                                                                     : std::floor((n - firstN_) / intervalN_);
}

bool QuadGrid::walkCells() {
    if (!reportStep(2)) return false;
    endsLinked_ = linkedEnds_;
    knownCursor_ = 0;
    onLevelCursor_ = 0;
    // A known point anywhere could make an edge split: cells are settled
    // from their corners only when there is none in the whole trace.
    const bool settleClear = clearCellShortcut_ && known_.count() == 0 && onLevel_.count() == 0;
    // The cells of column 0 have no left neighbour.
    rightEdgeFree_.assign(static_cast<std::size_t>(rows_), 1);
    if (!loadNodeColumn(0)) return false;
    for (std::int32_t i = 0; i < columns_; ++i) {
        walkedShare_ = static_cast<double>(i) / columns_;
        if (!reportStep(i + 3)) return false;
        // The store of column i - 2 is no longer shared by anyone.
        if (!stored_[i & 1].reset(kStoredInitial, kStoredSegment)) return false;
        // Each node is asked once: the right nodes of this column of cells
        // are the left nodes of the next.
        if (!loadNodeColumn(i + 1)) return false;
        const double* left = nodeHeights_[i & 1].data();
        const double* right = nodeHeights_[(i + 1) & 1].data();
        // Whether the top edge of the cell below is empty: the cells of row
        // 0 have no lower neighbour.
        bool lowerTopFree = true;
        for (std::int32_t j = 0; j < rows_; ++j) {
            // A run of cells that need no edge is settled at once; cell j
            // is then the first that needs the full resolution.
            if (settleClear && lowerTopFree) {
                j = settleClearCells(i, j);
                if (j == rows_) break;
            }
            const double corners[4] = {left[j], left[j + 1], right[j], right[j + 1]};
            setUpTopCell(i, j, corners);
            // What the flags say is empty is handed on without a look at the
            // neighbour.
            auto inherit = [&](CellEdge edge, bool empty) {
                if (!empty) return inheritEdge(i, j, edge);
                inheritEmptyEdge(i, j, edge);
                return true;
            };
            if ((i > 0 && !inherit(LeftEdge, rightEdgeFree_[static_cast<std::size_t>(j)] != 0)) ||
                (j > 0 && !inherit(BottomEdge, lowerTopFree)) || !processTopCell(i, j))
                return false;
            const TopCell& cell = cells_[cellSlot(i, j)];
            lowerTopFree = cell.edgeEmpty(TopEdge);
            rightEdgeFree_[static_cast<std::size_t>(j)] = cell.edgeEmpty(RightEdge) ? 1 : 0;
        }
    }
    return true;
}

bool QuadGrid::resolveAllCells() {
    if (!walkCells()) return false;
    walkedShare_ = 1.0;
    if (!joinChains()) return false;
    if (nodesFinal_) {
        // Every chain's nodes are captured: the records they came from are
        // let go before the lines are made.
        crossings_.release();
        segments_.release();
        endsCached_ = false;
        chainOrder_ = std::vector<std::int32_t>();
        chainSegments_ = std::vector<std::int32_t>();
    }
    emitLevels();
    return true;
}
