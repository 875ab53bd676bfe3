/*
 * Lays a square grid of cells over the site and records in each cell which contour pieces run
 * through it and between which heights the surface lies there. The grid is set up first, then the
 * pieces are registered, and then the cells no piece entered get their bracket by flooding; each
 * step reads what the one before left in the ContourRun. The pieces of a cell form a list linked
 * by index through one shared entry array, so the array may grow without breaking the links.
 * contourEntryState searches that list.
 */
#include "contours/contour_cell_grid.h"

#include <algorithm>
#include <cmath>

#include "contours/contour_math.h"
#include "database/document_record.h"
#include "database/site_boundary.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "terrain/region_grids.h"

namespace {

constexpr double kRootSlack = 1e-8;
constexpr double kLevelWidening = 5e-8;
constexpr double kSmallestExtent = 1e-8;
constexpr std::int64_t kFirstPieceStamp = -1972;

// Rounding can put a crossing at a piece's very end slightly outside 0 to 1, such as -5e-9; the
// slack keeps it from being lost.
bool rootInPiece(double t) { return t >= -kRootSlack && t <= 1.0 + kRootSlack; }

// The real roots of a t^3 + b t^2 + c t + d = 0 that lie on the piece.
int pieceRoots(double a, double b, double c, double d, double roots[3]) {
    double r[3] = {0, 0, 0};
    const int n = contour_math::cubicRoots(a, b, c, d, r[0], r[1], r[2]);
    int kept = 0;
    for (int k = 0; k < n; ++k)
        if (rootInPiece(r[k])) roots[kept++] = r[k];
    return kept;
}

// The grid index of a grid coordinate; negative coordinates give negative
// indices, so that points left of or below the grid stay outside it.
int gridIndex(double u) {
    // Converting a double too large for an int is undefined, so far-off values are cut to a
    // billion either way. The test is written so that a NaN fails it too and comes out negative,
    // outside the grid.
    if (!(u > -1e9 && u < 1e9)) return u > 0 ? 1000000000 : -1000000000;
    return static_cast<int>(std::floor(u));
}

void enterPiece(ContourRun& run, int column, int row, std::int64_t stamp, int level, int line, int piece,
                double z) {
    ContourGridCell* cell = run.cellAt(column, row);
    // A piece may reach a cell through several grid lines but is entered once. Comparing with the
    // last stamp is enough because each piece is registered completely before the next one starts.
    if (!cell || cell->stamp == stamp) return;
    cell->stamp = stamp;
    // The bounds are set slightly beyond the level, so that z itself lies strictly between them.
    // Once a piece at height 10 has set low to 9.99999995, another at 10 leaves it alone.
    if (z < cell->low) cell->low = z - kLevelWidening;
    if (z > cell->high) cell->high = z + kLevelWidening;
    CellContourEntry e;
    e.level = level;
    e.line = line;
    e.piece = piece;
    e.z = z;
    e.next = cell->contourHead;
    run.contourEntries.push_back(e);
    // New entries go to the front, so a cell's list runs from the latest piece back to the first.
    cell->contourHead = static_cast<int>(run.contourEntries.size()) - 1;
    ++cell->contourCount;
}

// The box of the piece: its end points and the turning points of x and y.
void pieceBox(const CubicXY& c, double box[4]) {
    box[0] = std::min(c.x(0.0), c.x(1.0));
    box[2] = std::max(c.x(0.0), c.x(1.0));
    box[1] = std::min(c.y(0.0), c.y(1.0));
    box[3] = std::max(c.y(0.0), c.y(1.0));
    double r[3];
    // The turning points are the roots of the derivative 3a t^2 + 2b t + c, handed to the cubic
    // solver with a zero leading term. The end points alone would miss a piece that bulges beyond
    // both of them.
    const int nx = pieceRoots(0.0, 3.0 * c.ax, 2.0 * c.bx, c.cx, r);
    for (int k = 0; k < nx; ++k) {
        box[0] = std::min(box[0], c.x(r[k]));
        box[2] = std::max(box[2], c.x(r[k]));
    }
    const int ny = pieceRoots(0.0, 3.0 * c.ay, 2.0 * c.by, c.cy, r);
    for (int k = 0; k < ny; ++k) {
        box[1] = std::min(box[1], c.y(r[k]));
        box[3] = std::max(box[3], c.y(r[k]));
    }
}

void registerPiece(ContourRun& run, int level, int line, int pieceIndex, const ContourPiece& piece,
                   std::int64_t stamp, double z) {
    // The work record is used without a null test, so pieceBase and pieceWork must already be
    // sized for the whole table.
    PieceWork& w = *run.work(level, line, pieceIndex);
    w.candidateHead = -1;
    const CubicXY c(piece);
    double box[4];
    pieceBox(c, box);
    // A box wholly left of the grid gives col0 = 0 and a negative col1: the column loop does not
    // run, and crossings found by the row loop are dropped for their negative column.
    w.col0 = std::max(gridIndex((box[0] - run.xmin) / run.dx), 0);
    w.col1 = std::min(gridIndex((box[2] - run.xmin) / run.dx), run.N - 1);
    w.row0 = std::max(gridIndex((box[1] - run.ymin) / run.dy), 0);
    w.row1 = std::min(gridIndex((box[3] - run.ymin) / run.dy), run.N - 1);
    double r[3];
    // Where the piece crosses a vertical grid line it enters the cells on
    // both sides of it, and likewise for horizontal lines.
    for (int i = w.col0 + 1; i <= w.col1 + 1; ++i) {
        const double x = run.xmin + i * run.dx;
        const int n = pieceRoots(c.ax, c.bx, c.cx, c.dx - x, r);
        for (int k = 0; k < n; ++k) {
            const int row = gridIndex((c.y(r[k]) - run.ymin) / run.dy);
            if (row < 0 || row >= run.N) continue;
            enterPiece(run, i - 1, row, stamp, level, line, pieceIndex, z);
            if (i < run.N) enterPiece(run, i, row, stamp, level, line, pieceIndex, z);
        }
    }
    for (int j = w.row0 + 1; j <= w.row1 + 1; ++j) {
        const double y = run.ymin + j * run.dy;
        const int n = pieceRoots(c.ay, c.by, c.cy, c.dy - y, r);
        for (int k = 0; k < n; ++k) {
            const int column = gridIndex((c.x(r[k]) - run.xmin) / run.dx);
            if (column < 0 || column >= run.N) continue;
            enterPiece(run, column, j - 1, stamp, level, line, pieceIndex, z);
            if (j < run.N) enterPiece(run, column, j, stamp, level, line, pieceIndex, z);
        }
    }
    // A piece that stays within one cell crosses no grid line, so the loops above do not find it.
    // If they did enter it, the stamp prevents a second entry.
    if (w.col0 == w.col1 && w.row0 == w.row1)
        enterPiece(run, w.col0, w.row0, stamp, level, line, pieceIndex, z);
}

// Gives the bracket to the empty cell and every unvisited empty cell
// connected to it.
void floodEmptyCells(ContourRun& run, int column, int row, double low, double high) {
    // An explicit stack is used because a region can span the whole grid, which would make
    // recursion very deep.
    std::vector<std::pair<int, int>> stack{{column, row}};
    run.cellAt(column, row)->flooded = 1;
    while (!stack.empty()) {
        const auto [c, r] = stack.back();
        stack.pop_back();
        ContourGridCell* cell = run.cellAt(c, r);
        cell->low = low;
        cell->high = high;
        // Diagonal neighbours are left out, so the flood cannot slip between two contour cells
        // that touch at a corner.
        const int neighbours[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
        for (const auto& n : neighbours) {
            ContourGridCell* next = run.cellAt(n[0], n[1]);
            if (!next || next->flooded || next->contourCount > 0) continue;
            // The mark is set when a cell is pushed, not when it is popped, so no cell gets onto
            // the stack twice.
            next->flooded = 1;
            stack.push_back({n[0], n[1]});
        }
    }
}

}  // namespace

// Turns the piece's end points and end tangents into the coefficients of a t^3 + b t^2 + c t + d
// for each axis (the cubic Hermite form). At t = 0 it gives start and at t = 1 it gives end. For x
// running from 0 to 10 with both tangents 10, ax and bx vanish and x = 10 t remains.
CubicXY::CubicXY(const ContourPiece& p)
    : ax(2.0 * p.start.x - 2.0 * p.end.x + p.startTangent.x + p.endTangent.x),
      bx(3.0 * (p.end.x - p.start.x) - 2.0 * p.startTangent.x - p.endTangent.x),
      cx(p.startTangent.x),
      dx(p.start.x),
      ay(2.0 * p.start.y - 2.0 * p.end.y + p.startTangent.y + p.endTangent.y),
      by(3.0 * (p.end.y - p.start.y) - 2.0 * p.startTangent.y - p.endTangent.y),
      cy(p.startTangent.y),
      dy(p.start.y) {}

bool ContourRun::intervalUsable() const { return std::isfinite(interval) && interval > 0.0; }

// Both indices are written even when the answer is false, and may then lie outside the grid.
bool ContourRun::cellOf(double x, double y, int& column, int& row) const {
    column = gridIndex((x - xmin) / dx);
    row = gridIndex((y - ymin) / dy);
    return column >= 0 && column < N && row >= 0 && row < N;
}

ContourGridCell* ContourRun::cellAt(int column, int row) {
    if (column < 0 || column >= N || row < 0 || row >= N || cells.empty()) return nullptr;
    return &cells[static_cast<size_t>(row) * N + column];
}

const ContourGridCell* ContourRun::cellAt(int column, int row) const {
    return const_cast<ContourRun*>(this)->cellAt(column, row);
}

// pieceBase holds the position of each line's first piece in the flat pieceWork array. If the
// first two lines have 3 and 5 pieces, the second starts at 3 and its piece 2 is at 5. The piece
// number has to stay below its own line's count, as a larger one would land on the next line's
// records.
PieceWork* ContourRun::work(int level, int line, int piece) {
    if (level < 0 || level >= static_cast<int>(pieceBase.size())) return nullptr;
    const auto& lines = pieceBase[level];
    if (line < 0 || line >= static_cast<int>(lines.size())) return nullptr;
    const int index = lines[line] + piece;
    return index >= 0 && index < static_cast<int>(pieceWork.size()) ? &pieceWork[index] : nullptr;
}

const ContourPiece* ContourRun::tablePiece(int level, int line, int piece) const {
    const ContourLevel* l = table ? table->level(level) : nullptr;
    const ContourLine* c = l ? l->line(line) : nullptr;
    return c && piece >= 0 && piece < c->pieceCount ? c->pieces.elementAt(piece) : nullptr;
}

double ContourRun::levelZ(int level) const {
    const ContourLevel* l = table ? table->level(level) : nullptr;
    return l ? l->z : 0.0;
}

// Adds n to the progress and tells whether to go on. The answer is false when checkCancel returns
// 0 and the current document allows cancelling; without a current document the work continues. The
// step count may pass the total, but the reported value is capped.
bool ContourRun::advance(int n) {
    step += n;
    if (checkCancel(total, std::min(step, total)) != 0) return true;
    return !(currentDocument && currentDocument->contourCancelAllowed);
}

int clampContourGridSize(int n) { return std::clamp(n, kContourGridMin, kContourGridMax); }

bool setupContourGrid(ContourRun& run, int n, double x0, double y0, double x1, double y1) {
    const double w = x1 - x0, h = y1 - y0;
    // Refusing tiny, negative and non-finite extents before anything is stored leaves the run
    // unchanged on failure and keeps dx and dy above zero for the divisions by them.
    if (!std::isfinite(w) || !std::isfinite(h) || w < kSmallestExtent || h < kSmallestExtent) return false;
    run.N = clampContourGridSize(n);
    run.xmin = x0;
    run.ymin = y0;
    run.xmax = x1;
    run.ymax = y1;
    run.dx = w / run.N;
    run.dy = h / run.N;
    run.cells.assign(static_cast<size_t>(run.N) * run.N, ContourGridCell{});
    for (int row = 0; row < run.N; ++row)
        for (int column = 0; column < run.N; ++column) {
            ContourGridCell& c = *run.cellAt(column, row);
            c.x0 = x0 + column * run.dx;
            c.y0 = y0 + row * run.dy;
            c.x1 = c.x0 + run.dx;
            c.y1 = c.y0 + run.dy;
        }
    const size_t perCell = static_cast<size_t>(run.N) * run.N;
    run.contourEntries.clear();
    run.contourEntries.reserve(perCell);
    run.faceEntries.clear();
    run.faceEntries.reserve(perCell);
    run.candidates.clear();
    run.spans.clear();
    run.spans.reserve(16384);
    return true;
}

bool contourGrid(ContourRun& run, int n) {
    double x0, y0, z0, x1, y1, z1;
    if (!siteExtentCorners(x0, y0, z0, x1, y1, z1)) return false;
    return setupContourGrid(run, n, x0, y0, x1, y1);
}

void registerContourPieces(ContourRun& run, const ContourSet& table) {
    // The run keeps a pointer to the table, not a copy, so the table must outlive its use through
    // the run.
    run.table = &table;
    run.pieceBase.assign(std::max(table.levelCount, 0), {});
    int total = 0;
    for (int i = 0; i < table.levelCount; ++i) {
        const ContourLevel* level = table.level(i);
        const int lines = level ? level->getLineCount() : 0;
        for (int j = 0; j < lines; ++j) {
            run.pieceBase[i].push_back(total);
            total += std::max(level->line(j)->pieceCount, 0);
        }
    }
    run.pieceWork.assign(total, PieceWork{});
    // Stamps count down by one per piece, missing pieces included, so no two pieces share one.
    // They restart at the same number on every call, so registering again needs freshly set up
    // cells.
    std::int64_t stamp = kFirstPieceStamp;
    for (int i = 0; i < table.levelCount; ++i) {
        const ContourLevel* level = table.level(i);
        const int lines = level ? level->getLineCount() : 0;
        for (int j = 0; j < lines; ++j) {
            const ContourLine* line = level->line(j);
            for (int k = 0; k < line->pieceCount; ++k) {
                const ContourPiece* piece = line->pieces.elementAt(k);
                if (piece) registerPiece(run, i, j, k, *piece, stamp, level->z);
                --stamp;
            }
        }
    }
}

void fillEmptyCells(ContourRun& run) {
    const double I = run.interval;
    for (int row = 0; row < run.N; ++row)
        for (int column = 0; column < run.N; ++column) {
            ContourGridCell& cell = *run.cellAt(column, row);
            if (cell.contourCount == 0 && !cell.flooded && run.intervalUsable()) {
                // One height is enough for a whole connected region, because no contour piece was
                // registered in it and it therefore lies between two neighbouring levels.
                const double h = heightInSurfaceRegion((cell.x0 + cell.x1) / 2.0, (cell.y0 + cell.y1) / 2.0,
                                                       kSiteRegion);
                const double b = h / I;
                // The bracket is the middle third of the interval around h. With an interval of 3
                // and h = 10.5, b is 3.5 and the bracket runs from 9 + 1 = 10 to 12 - 1 = 11.
                floodEmptyCells(run, column, row, I * std::floor(b) + I / 3.0, I * std::ceil(b) - I / 3.0);
            }
            // The copies can be taken in the same pass: a region is flooded from its first cell in
            // scan order, so no later flood changes a cell already copied.
            cell.lowCopy = cell.low;
            cell.highCopy = cell.high;
        }
}

// Walks the cell's list for the given piece. A piece has at most one entry per cell, so the first
// match decides; Absent means the piece was never entered there.
EntryState contourEntryState(const ContourRun& run, const ContourGridCell& cell, int level, int line,
                             int piece) {
    for (int e = cell.contourHead; e >= 0; e = run.contourEntries[e].next) {
        const CellContourEntry& entry = run.contourEntries[e];
        if (entry.level == level && entry.line == line && entry.piece == piece)
            return entry.hidden ? EntryState::Hidden : EntryState::Visible;
    }
    return EntryState::Absent;
}
