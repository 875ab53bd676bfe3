#pragma once
// The cells of the rotation preview, cut at the site boundary.
//
// The preview (rotation_preview.h) hands every cell of its height grid, front
// to back, to drawFeatureInMeshView. A cell draws the piece of the site
// boundary that runs through it, as a top edge on the terrain and, where the
// boundary faces the viewer, as a wall down to the lowest elevation; then its
// two grid lines, trimmed where the boundary crosses them, or none when the
// cell lies outside the boundary. A cell through which the boundary runs in a
// complicated way is quartered, recursively, until each quarter holds a
// simple piece of boundary or is narrower than two pixels.
//
// Everything is drawn through drawHiddenLine3D (horizon.h): the pieces take
// part in the hidden-line removal in the order in which they are drawn.
//
// The cell polygon is five points: the three polyline points P0, P1, P2 of
// the cell, its near corner Q and P0 again, clockwise seen from above. P1 is
// the corner across from Q; the polyline covers the two cell sides away from
// Q.
#include <optional>

#include "platform/value_records.h"
#include "terrain/grid_cells.h"

// Draws cell (i, j) of the preview grid: `polyline` its three polyline
// points, `cell` the work cell the boundary grid's entries are copied into,
// `nearCorner` the corner Q nearest the viewer, `tolerance` the distance
// within which a boundary node counts as lying on a cell side. Nothing
// without a site boundary or without its height grid.
void drawFeatureInMeshView(int i, int j, const Point3D polyline[3], GridCell& cell, const Point3D& nearCorner,
                           double tolerance);

// The boundary piece of a simple cell: its two crossings and, with nodeCount
// 1, the node of the cell's site-boundary list.
void drawBoundaryInCell(const GridCell& cell, int nodeCount);

// One crossing of a boundary piece with what the drawing needs of its
// boundary segment.
struct BoundaryPieceEnd {
    Point3D point;
    bool facing = false;  // the segment faces the viewer
    double angle = 0.0;   // boundaryViewAngle of the segment
    int segment = 0;
};
// Draws the top edges, walls and posts of the piece from `from` through the
// node (when there is one) to `to`.
void drawBoundaryPieces(const BoundaryPieceEnd& from, const BoundaryPieceEnd& to,
                        const std::optional<Point3D>& node);
// The edge and wall of the stretch P-Q of boundary segment s that ends at a
// boundary node, and of a stretch without a node.
void drawBoundaryPieceToNode(const Point3D& P, const Point3D& Q, bool facing, double angle, int segment);
void drawBoundaryPieceStraight(const Point3D& P, const Point3D& Q, bool facing, double angle, int segment);

// The stored direction angle of boundary segment s turned into the view:
// angle + azimuth - 9, brought into 1e-8 .. 360.00000001.
double boundaryViewAngle(int segment);

// A cell with three crossings and one node where the boundary touches a cell
// side exactly at the node: the crossing on the node is dropped. True when
// the cell was rewritten (two crossings and the node).
bool dropCrossingAtNode(GridCell& cell);
// A cell with four crossings of two adjacent boundary segments whose common
// node lies just outside it, within the tolerance of the crossings: the two
// crossings next to the node are replaced by the node. True when the cell was
// rewritten (two crossings and the node).
bool mergeNearNode(GridCell& cell, double tolerance);

// Quarters the cell polygon (five points) with the cell's entries and draws
// the boundary piece of each quarter, recursively while a quarter is still
// complicated and at least two pixels wide.
void drawCellQuarters(const GridCell& cell, const Point3D polygon[5]);

// The cell's two grid lines, polyline segment k from point k to k + 1: none
// outside the boundary, whole inside it, and in a crossed cell the part on the
// inside of the boundary crossing on that side.
void drawCellMeshLines(const GridCell& cell, const Point3D polyline[3], const Point3D& nearCorner);
