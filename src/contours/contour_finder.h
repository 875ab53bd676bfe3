// The contour finder: marching squares over the site boundary's height grid
// with saddle resolution.  For every contour level it traces the level lines
// through the grid cells, with the higher ground on their left, and stores
// them in the document's finder buffers; the smoothing then turns them into
// the document's contour set.
//
// The grid holds N1 x N2 nodes (N1 along x) inside a one-node frame: node
// (a, b) is element (N2 + 2) * (a + 1) + b + 1.  Cell (a, b), 1 <= a <= N1-1
// and 1 <= b <= N2-1, spans nodes a-1..a and b-1..b.  A node counts as above
// a level when its height is greater, else below; every level is traced
// 0.00001 above the contour elevation so that a node exactly on a contour
// counts as below it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "contours/contour_set.h"
#include "platform/value_records.h"

// Status of a finder run.
namespace FinderStatus {
constexpr int NotRun = 0;
constexpr int Done = 1;
constexpr int Cancelled = 2;
}  // namespace FinderStatus

// Element index of node (a, b) of a framed grid with n2 nodes along y.
inline std::int64_t gridNodeIndex(int a, int b, int n2) {
    return static_cast<std::int64_t>(n2 + 2) * (a + 1) + b + 1;
}

// A framed height grid over a plane box.
struct ContourGrid {
    int n1 = 0;
    int n2 = 0;
    const double* heights = nullptr;  // (n1 + 2) x (n2 + 2), framed
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0;
};

// Gives the (x, y) of the marked 3D points at an elevation.
using LevelPointSource = std::function<void(double level, std::vector<Point2D>& out)>;
// Asked once per level with the level index and the count; false stops the
// run (cancel).
using LevelProgress = std::function<bool(int index, int count)>;

// Traces every level first, first + interval, ... (count levels) over the
// grid into the buffers (emptied first).  False when cancelled; the buffers
// then hold what was stored so far.  The grid must have at least 2 nodes
// along each side and finite heights.
bool traceGridContours(const ContourGrid& grid, double first, double interval, int count,
                       ContourFinderBuffers& out, const LevelPointSource& levelPoints = {},
                       const LevelProgress& progress = {});

// True when the grid has at least two nodes along each side, its heights
// fill the Handle's bytes and are all finite.
bool contourGridUsable(int n1, int n2, Handle heights);

// The modes of the finder.
namespace FinderMode {
constexpr int Ponds = 0;
constexpr int Contours = 1;
}  // namespace FinderMode

// The finder on the current document.  Mode 1 finds the contours and, unless
// cancelled, smooths them into the contour set.  Mode 0 finds the ponds by
// filling the surface grid's depressions, while the document's ponds are
// shown (else it does nothing), and installs them as the current pond result.
// Returns 1 when it ran, 0 when not; status: FinderStatus.  A trace that
// runs out of room is no cancel: it returns 0 after alertTraceTooLarge, and
// the surface stays without contours.
int findContoursOrPonds(int& status, int mode);

// Tells the user that the contours at the interval were not drawn because
// their trace needs more crossings than one trace holds, and names an
// interval that fits (from the share of the grid walked before the trace
// stopped).
void alertTraceTooLarge(double interval, double walkedShare);
// Runs findContoursOrPonds and gives back whether it ran.
int runContourOrPondFinder(int mode);

// Adds dz to every level of the finder's polyline buffers.
void shiftContourFinderLevels(double dz);
