// The cell grid of one contour computation: N x N cells over the site extent
// that list the contour pieces and the slope-face pieces touching them, so
// that every geometric test of the run is made only between things that
// share a cell.  Also the working records of the run (face slots and pieces,
// span and candidate lists) and the power form of a contour piece.
//
// All lists of a run are index-linked chains kept in growing vectors: an
// index stays valid while a list grows, and -1 means "none".  Nothing of a
// run outlives it.
#pragma once

#include <cstdint>
#include <vector>

#include "contours/contour_set.h"
#include "platform/value_records.h"

// Bounds of the number of cells per side, and what the run asks for.
constexpr int kContourGridMin = 16;
constexpr int kContourGridMax = 128;
constexpr int kContourGridRun = 64;

// A level range that no contour has touched yet.
constexpr double kEmptyLow = 1e101;
constexpr double kEmptyHigh = -1e101;

struct ContourGridCell {
    double low = kEmptyLow;      // levels of the contours crossing the cell, widened by 5e-8,
    double high = kEmptyHigh;    // or for an empty cell a bracket between two levels
    double lowCopy = kEmptyLow;  // the range as it stood after the empty cells were filled
    double highCopy = kEmptyHigh;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    int flooded = 0;
    std::int64_t stamp = -1;         // last contour or face piece entered
    std::int64_t segmentStamp = -1;  // last face contour whose walk visited the cell
    int contourCount = 0;
    int contourHead = -1;  // CellContourEntry
    int faceCount = 0;
    int faceHead = -1;  // CellFaceEntry
};

struct CellContourEntry {
    int level = 0, line = 0, piece = 0;
    double z = 0.0;
    int hidden = 0;
    int next = -1;
};

// A straight contour across a face piece: A where the outline passes from
// above z to below it, B where it passes from below to above.
struct FaceLevelSegment {
    int spanHead = -1;       // crossings, then visible spans
    int candidateHead = -1;  // FaceCandidate
    double z = 0.0;
    Point2D a, b;
};

// A convex piece of a slope face.
struct FacePiece {
    double low = kEmptyLow;  // face heights at the outline points
    double high = kEmptyHigh;
    std::vector<Point3D> outline;  // closed
    std::vector<FaceLevelSegment> segments;
};

// Which side of a feature a face lies on.
namespace FaceSide {
constexpr int SlantDown = 0;  // the slope falls from the feature's edge (fill)
constexpr int SlantUp = 1;    // the slope rises from it (cut)
}  // namespace FaceSide

struct FaceSlot {
    int valid = 0;
    int kind = 0;  // Kind::Plateau or Kind::Road
    int item = 0;
    int face = 0;
    int side = FaceSide::SlantDown;
    double A = 0.0, B = 0.0, D = 0.0;  // height -(A x + B y + D)
    std::vector<FacePiece> pieces;
    double heightAt(double x, double y) const { return -(A * x + B * y + D); }
};

struct CellFaceEntry {
    int slot = 0, piece = 0;
    int interior = 0;
    int hidden = 0;
    double corner[4] = {0, 0, 0, 0};  // (x0,y0), (x1,y0), (x0,y1), (x1,y1)
    double low = 0.0, high = 0.0;
    int next = -1;
};

// A face piece to test a contour against; (-1, -1) asks for the test against
// the terrain and sorts first.
struct FaceCandidate {
    int slot = 0, piece = 0;
    int flag = 0;
    int next = -1;
};

// A visible span [start, end], or a crossing (start = s, end = direction).
struct ParamSpan {
    double start = 0.0;
    double end = 1.0;
    int next = -1;
};

// The run's work fields of one contour piece of the level table.
struct PieceWork {
    int col0 = 0, col1 = -1, row0 = 0, row1 = -1;
    int spanHead = -1;
    int candidateHead = -1;
};

// x(t) = ((a t + b) t + c) t + d for each coordinate of a Hermite piece.
struct CubicXY {
    double ax, bx, cx, dx;
    double ay, by, cy, dy;
    explicit CubicXY(const ContourPiece& p);
    double x(double t) const { return ((ax * t + bx) * t + cx) * t + dx; }
    double y(double t) const { return ((ay * t + by) * t + cy) * t + dy; }
    double dxdt(double t) const { return (3.0 * ax * t + 2.0 * bx) * t + cx; }
    double dydt(double t) const { return (3.0 * ay * t + 2.0 * by) * t + cy; }
};

// What a cell lists of one contour piece.
enum class EntryState { Absent, Hidden, Visible };

class ContourRun {
public:
    int N = kContourGridRun;
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
    double dx = 1.0, dy = 1.0;
    double interval = 0.0;  // the contour interval; not usable unless finite and > 0

    std::vector<ContourGridCell> cells;
    std::vector<CellContourEntry> contourEntries;
    std::vector<FaceSlot> slots;
    std::vector<CellFaceEntry> faceEntries;
    std::vector<FaceCandidate> candidates;
    std::vector<ParamSpan> spans;

    // The level table read by the run, and the work fields of its pieces
    // (pieceBase[level][line] is the index of the line's first piece).
    const ContourSet* table = nullptr;
    std::vector<std::vector<int>> pieceBase;
    std::vector<PieceWork> pieceWork;

    // Progress and cancel.
    int step = 0;
    int total = 1;

    bool intervalUsable() const;
    // The cell (column, row) of a point, false when it lies outside the grid.
    bool cellOf(double x, double y, int& column, int& row) const;
    // Cell (column, row), or null outside the grid.
    ContourGridCell* cellAt(int column, int row);
    const ContourGridCell* cellAt(int column, int row) const;
    PieceWork* work(int level, int line, int piece);
    const ContourPiece* tablePiece(int level, int line, int piece) const;
    double levelZ(int level) const;

    // Advances the step counter by n and polls for Esc: false when the
    // user cancelled and the document lets contour computations stop.
    bool advance(int n);
};

// N from a request (clamped to 16 .. 128).
int clampContourGridSize(int n);

// Sets up the grid of n cells per side (clamped) over the extent and empties
// every list.  False when the extent is under 1e-8 wide or deep, or not
// finite.
bool setupContourGrid(ContourRun& run, int n, double x0, double y0, double x1, double y1);
// The same over the site extent; false also without a site boundary.
bool contourGrid(ContourRun& run, int n);

// Enters every piece of the level table into the cells it crosses.
void registerContourPieces(ContourRun& run, const ContourSet& table);
// Gives the empty cells a level bracket from the terrain at their centres,
// flooded over connected empty cells, and copies every cell's range.
void fillEmptyCells(ContourRun& run);
// What the cell lists of the piece (the first matching entry from the head).
EntryState contourEntryState(const ContourRun& run, const ContourGridCell& cell, int level, int line,
                             int piece);
