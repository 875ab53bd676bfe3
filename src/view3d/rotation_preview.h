#pragma once
// The rotation preview: while the user turns a 3D view with the arrow keys,
// the view is drawn as a wire-frame of the site boundary's height grid, cut at
// the site boundary and closed by the boundary's walls down to the lowest
// elevation, with hidden lines removed by a floating horizon (horizon.h).
//
// draw3DMeshView sets up the horizons, finds the site corner nearest the
// viewer and walks the grid cells from that corner to the back, diagonal by
// diagonal, handing each cell to the cell drawing (preview_cells.h). The
// preview polls for no cancel and shows no progress: it is redrawn on every
// key press. One preview runs at a time; its work state lives for one call.
#include <cstdint>
#include <functional>

#include "desktop/types.h"
#include "platform/value_records.h"

// The corner of the site extent nearest the viewer, which is also the
// direction code of the cell walk and of the cells' polylines.
enum class NearCorner : int {
    LowerLeft = 0,   // (xmin, ymin)
    LowerRight = 1,  // (xmax, ymin)
    UpperRight = 2,  // (xmax, ymax)
    UpperLeft = 3,   // (xmin, ymax)
};

// Draws the preview into the current drawing target (the view's metafile)
// with the document's 3D model colour. Returns 1 when drawn (also when the
// site starts right of the window and nothing is drawn), 0 when the document
// has no site boundary or no preview grid.
int draw3DMeshView();

// Which corner of the site extent (at elevation z) is nearest the viewer:
// the one deepest in the view, or, in a view straight down, the lowest on the
// screen.
NearCorner chooseNearCorner(double xmin, double ymin, double z, double xmax, double ymax);
// The depth of a point in the view: row 3 of the view matrix applied to
// (x - x0, y - y0, z).
double viewDepthOf(double x, double y, double z, double x0, double y0);
// The distance within which a boundary node counts as lying on a cell side:
// the smaller of two pixel diagonals and half a grid cell.
double previewToleranceOf(double xmin, double xmax, int nx);

// Visits the cells of a grid of nx x ny nodes from the near corner to the
// back, diagonal by diagonal. A grid with fewer than three nodes across the
// walk's first direction visits no cell.
void walkPreviewCells(NearCorner corner, int nx, int ny, const std::function<void(int i, int j)>& visit);

// Draws cell (i, j) of the preview grid: its near corner for the walk's
// direction and the polyline through its other three corners, clockwise from
// the corner after the near one. heights holds the grid's nodes column by
// column, ny + 2 values a column, with a border of one node.
void drawPreviewCell(int i, int j, NearCorner direction, double dx, double dy, double xmin, double ymin,
                     const double* heights, int ny);

// Starts the horizons under one front edge P-Q of the site far below the
// window, from the running column on.
void initHorizonAlongEdge(const Point3D& p, const Point3D& q, const desktop::Rect& client);

// Sets the facing flags of the plateau outline table: the base outline and
// every section of each record, and each link segment.
void markFacingPlateauEdges();
