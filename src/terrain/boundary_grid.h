// The boundary grid index of a document and the collection of one cell of
// the earth balance.
//
// The document's GridIndex (`boundaryCells`) keeps one GridCell per cell of
// the site boundary's second grid (the 3D-view grid) over the site extent:
// where the site boundary crosses the cell's sides, which boundary nodes lie
// inside it, and whether the cell lies outside the boundary.  The rotation
// preview draws the terrain cell by cell from it.  collectCellEntries fills
// one cell of the boundary's height grid with the crossings and nodes of the
// site boundary, the plateau records, the roads and the paths, without
// keeping a grid.
//
// Grid geometry: nx x ny nodes over xmin..xmax, ymin..ymax make
// (nx - 1) x (ny - 1) cells; cell (column i, row j) is element
// i + j * (nx - 1), its lower-left corner at (xmin + i dx, ymin + j dy).  The
// cell polygon is the closed ring (x0, y0), (x0, y0 + dy), (x0 + dx, y0 + dy),
// (x0 + dx, y0), (x0, y0); its sides are the side codes 0 left, 1 top,
// 2 right, 3 bottom (grid_cells.h).
//
// Every operation works on the current document and returns at once,
// changing nothing, when it has no site boundary or no grid.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/value_records.h"
#include "platform/memory.h"
#include "terrain/grid_cells.h"

struct FeatureHeightBoxes;

// The boundary grid of a document: count cells in a Handle of GridCell.
struct GridIndex {
    std::int32_t count = 0;
    Handle cells = nullptr;
};

// boundaryCells empty, count 0 (a new document).
void createGridIndex();
// Releases every cell and frees the Handle (the document closes).
void releaseGridIndex();
// Rebuilds boundaryCells from the current site boundary (the 3D views'
// redraw calls it when the site boundary changed); the value is 0.
void rebuildGridIndex(int value);
// The rebuild: every cell released and initialised again, then, when the
// second grid has heights, each cell's boundary crossings, state and
// boundary nodes entered.
void rebuildBoundaryGrid();

// Copies the state, the kind-3 list with its entries and the counts of the
// other lists of cell (column, row) of boundaryCells into out, which must
// have been initialised with gridCellInit (its kind-3 Handle is resized to the
// copied entries).  Nothing outside the grid.
void gridIndexCopyBoundaryCell(GridCell& out, int column, int row);

// Fills out with the entries of cell (column, row) of the site boundary's
// height grid and writes the cell's four corners, in polygon order, with
// their designed heights into corners.  The cell's state is left as it was.
void collectCellEntries(GridCell& out, int column, int row, Point3D corners[4]);

// The grid's own heights at the four corners (polygon order) of the cell
// collectCellEntries filled last: the terrain, where the corners carry the
// designed heights of the features they stand in.
const double* collectedCornerTerrain();
// The heights of those corners as corners of the terrain piece: the
// designed height; on a feature's outline the height of the terrain around
// the feature there (terrainAroundFeaturesAt), inside a road the grid's (the
// road adds its own prism).
const double* collectedCornerGround();

// The terrain around the features at (x, y) over the ground height `ground`:
// the ground raised or lowered by the side slopes that reach the point.  On
// a feature's outline this is the height at which the terrain meets the
// feature: its own height where it makes side slopes (they start at its
// outline), the ground where it makes none.  Inside a feature the slopes of
// others may reach it; its own volume the feature adds itself.
double terrainAroundFeaturesAt(double x, double y, double ground);
// The plan boxes of the features that the walk's height queries pass over
// (none outside a walk).
const FeatureHeightBoxes* walkHeightBoxes();

// A walk over every cell of that grid: between the two calls
// collectCellEntries finds the same entries, in the same order, from the
// site boundary's segments and nodes of the cell's column and skips the
// features whose plan box does not reach the cell.  The features and the
// grid must not change in between.
void beginCellWalk();
void endCellWalk();
// A number of the walk under way, new for every walk; 0 outside one.
int cellWalkSerial();
// Whether feature `index` of the kind (8 plateau record, 22 road, 23 path)
// may reach the closed cell of the corners: false only while a walk is
// under way and the feature's plan box lies clear of the cell.
bool featureMayMeetCell(int kind, int index, const Point3D corners[4]);
// Whether (x, y) lies in the site boundary, as pointInsideBoundary answers:
// while a walk is under way through a table of the boundary's segments by
// height band, which the walk builds once instead of testing every segment
// at each point.
bool pointInsideSite(double x, double y);
// Whether any of those features may meet that cell: false only while a
// walk is under way, for the cell collectCellEntries filled last, when no
// feature's plan box reaches it.
bool anyFeatureMayMeetCell(const Point3D corners[4]);

// During a walk: the plateau records whose plan box reaches grid column
// `column`, ascending; null outside a walk (every record may reach it).
const std::vector<int>* plateauRecordsOfColumn(int column);

// Whether the plan box of a plateau record, road or path may reach cell
// (column, row): false only during a walk, for a cell no such box reaches.
bool featureBoxNearCell(int column, int row);

// During a walk: whether no segment or node of the site boundary meets the
// box of cell (column, row).  Its corners, in polygon order, are set either
// way the walk's grid has the cell (their heights are the grid's own).
// False outside a walk.
bool boundaryClearOfCell(int column, int row, Point3D corners[4]);

// During a walk: whether cell (column, row) lies clear of everything that
// cuts cells, so that it is the whole cell or nothing of the site: no
// plateau record, road or path may reach it, no height feature may reach
// its nodes, and no segment or node of the site boundary meets its box.
// Then its corners, in polygon order, carry the grid's heights (their
// designed heights there) and its probe tells whether it lies in the site.
// False outside a walk.
bool clearCellCorners(int column, int row, Point3D corners[4]);

// Node counts of the grid collectCellEntries walks; false (both 0) without
// a site boundary or without its heights.
bool cellGridNodes(std::int32_t& nx, std::int32_t& ny);
// Whether every height of that grid is a finite number (true without one).
bool cellGridHeightsFinite();

// Kind-8 crossings of the cell side a-b (z interpolated along the side) with
// the base outline and every section of every plateau record.
void gridCellAddPlateauCrossings(const Point3D& a, const Point3D& b, GridCell& cell, std::int16_t side);

// pointInSiteFeature passed through, for the preview drawing.
bool pointInFeature(const Point3D& point, int kind, int index);

// The boundary grid holds the site boundary only and is rebuilt whole from
// it (rebuildGridIndex), so removing a single feature changes nothing in it:
// this does nothing. The feature queries' re-emitting (site_queries.h) calls it.
void gridIndexRemoveItem(int kind, std::int32_t id);

// Entering one feature's outline into the cells, with the progress running
// between the two values: the grid holds the site boundary only and is
// rebuilt whole from it, so this does nothing, as gridIndexRemoveItem.
void addFeatureToCells(int kind, std::int32_t idOrIndex, void* cellArgument, double progressFrom,
                       double progressTo);
