// Thinning of dense imported point lists before a surface build: points
// closer than a spacing to a point kept earlier in the same block of a 3 x 3
// division of the site may be dropped, and the kept points are regrouped
// block by block.  The surface build drops such a point only where the
// surface of the points kept stays within a height tolerance of it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/value_records.h"

struct BoundaryItem;

// Lists of this many points or fewer are left alone.
inline constexpr int kThinningThreshold = 1000;

// The site extent and the node counts of the boundary's sampling grid.
struct ThinningGrid {
    double xmin = 0.0;
    double ymin = 0.0;
    double xmax = 0.0;
    double ymax = 0.0;
    std::int32_t nx = 0;
    std::int32_t ny = 0;
};

// 0.66 times the diagonal of a square of side W / nx, W the extent's width
// widened by one grid cell on either side; 0 for a grid of fewer than two
// nodes along x or y.
double thinningSpacingFor(const ThinningGrid& grid);

// Whether the 3D distance of the points is strictly below the spacing.
bool pointsWithinSpacing(const Point3D& a, const Point3D& b, double spacing);

// Thins and regroups the points; returns their new count and writes the
// spacing used.  1000 points or fewer, or a grid of fewer than two nodes
// along x or y, leave the list unchanged (the latter is logged).
int thinPointList(std::vector<Point3D>& points, const ThinningGrid& grid, double& spacing);

// thinPointList, but a point that the spacing drops is kept after all
// unless the linear surface of the points kept (their Delaunay triangles)
// passes within heightTolerance of its height, and inside their hull; the
// points kept are checked again until every point dropped lies that close.
// The points kept by that check follow the others.  Returns the new count
// and writes the spacing and how many points were dropped.
int thinPointListWithin(std::vector<Point3D>& points, const ThinningGrid& grid, double heightTolerance,
                        double& spacing, int& dropped);

// The height tolerance of the current document's thinning: a small share of
// its contour interval (0, nothing dropped but exact repeats, without one).
double thinningHeightTolerance();

// The surface build's call: thins the current document's imported point
// list over the boundary's extent and first sampling grid, keeps the
// spacing (thinningSpacing) and returns the list's new count.  The grid is
// also kept for the build's point interpreter (thinBuildPoints).
int sortPointsIntoBlocks(const BoundaryItem* boundary);
// The spacing of the last thinning run of sortPointsIntoBlocks.
double thinningSpacing();

// The surface build's points: the imported points the build takes, once
// sortPointsIntoBlocks has given it the boundary's sampling grid, are
// thinned and regrouped like the document's list (over 1000 of them; the
// spacing is kept).  The grid serves one call; without one, nothing changes.
// Returns the new count.
int thinBuildPoints(std::vector<Point3D>& points);
// How many points the last thinBuildPoints was given and how many it
// dropped (0 and 0 after a surface build that thinned nothing).
int thinningOfferedCount();
int thinningDroppedCount();
