// The site boundary record (kind 30): its helpers, the site-extent queries
// that every 3D computation starts from, the grid sizes of its three derived
// grids and the default boundary made when the user has drawn none.
#pragma once

#include <cstdint>

#include "database/document_record.h"
#include "records/feature_records.h"

// ------------------------------------------------------------------ record helpers

// nodeCount 0, new empty Handles for the nodes, edge angles, edge flags and
// the three grid buffers, and the empty extent (min +1e101, max -1e101).
void initBoundaryRecord(BoundaryItem* b);
// Disposes the six Handles.
void freeBoundaryRecord(BoundaryItem* b);
// Stores node i, growing nodes, edge angles and edge flags together to i + 1
// zero-filled entries when i is at or beyond nodeCount.  Negative i: nothing.
void setBoundaryNode(BoundaryItem* b, const Point3D& node, int i);
// Node i, zeros outside 0 to nodeCount - 1.
void getBoundaryNode(const BoundaryItem* b, Point3D& out, int i);
// Node j of boundary-table record N, zeros outside.
void getBoundaryNodeAt(int N, Point3D& out, int j);
// Edge angle and flag i; setters ignore i outside 0 to nodeCount - 1, the
// getter gives 0 there.
void setBoundaryEdgeAngle(BoundaryItem* b, double angle, int i);
void getBoundaryEdgeAngle(const BoundaryItem* b, double& out, int i);
void setBoundaryEdgeFlag(BoundaryItem* b, std::uint8_t flag, int i);
// regionTag of boundary-table record N; 0 outside the table.
std::int32_t regionRecordTag(int N);
// Stores x and y of both extent corners.
void setSiteExtentXY(BoundaryItem* b, double minX, double minY, double maxX, double maxY);
// Both extent corners of boundary-table record N; false outside the table.
bool siteExtentCornersOf(int N, Point3D& outMin, Point3D& outMax);

// ------------------------------------------------------------------ queries on the document's boundary
// All give false (outputs untouched), 0 or null when the current document has
// no site boundary.

// The document's site-boundary record, or null.
BoundaryItem* documentBoundary();
bool siteExtent(double& minX, double& minY, double& maxX, double& maxY);
bool siteExtentCorners(double& minX, double& minY, double& minZ, double& maxX, double& maxY, double& maxZ);
// The extent and the document's elevation range.
bool siteExtentWithElevations(double& minX, double& minY, double& maxX, double& maxY, double& minElevation,
                              double& maxElevation);
// The extent and the document's copy of the elevation range used by the 3D model.
bool siteExtentWithElevationRange(double& minX, double& minY, double& maxX, double& maxY, double& minElevation,
                                  double& maxElevation);
// siteExtentWithElevationRange plus the document's world window.
bool siteExtentWithWindow(double& minX, double& minY, double& maxX, double& maxY, double& minElevation,
                          double& maxElevation, double window[4]);
// The extent and the document's elevation range of the site features
// (house plots left out): the range that slope faces must pass.
bool siteExtentWithGrid(double& minX, double& minY, double& lowest, double& maxX, double& maxY,
                        double& highest);
// The step that slope faces are carried beyond the site's levels: 0.001
// times the site width, at least 0.05 (0.05 without a site boundary).
double defaultGridStep();
// Half the margin between the node box and the extent.
bool siteExtentHalfMargin(double& out);
// 0.001 times the 3D model's elevation range, at least 0.05.
bool elevationStep(double& out);
// nodeCount and the node Handle of the boundary (0 and null without one).
Handle boundaryNodes(std::int32_t& outCount);
// True when (x, y) lies inside or on the boundary outline.
bool pointInsideBoundary(double x, double y);
// The same test for node (i, j) of the first derived grid over the extent;
// false when that grid has fewer than two nodes along a side.
bool pointInsideBoundaryGrid(int i, int j);
// Node counts and the height buffer of the first, second and third grid.
Handle boundaryDerivedOutlineA(std::int32_t& outColumns, std::int32_t& outRows);
Handle boundaryDerivedOutlineB(std::int32_t& outColumns, std::int32_t& outRows);
Handle boundaryDerivedOutlineC(std::int32_t& outColumns, std::int32_t& outRows);
// The terrain height grid of the 3D views and the 3D site model (the
// boundary's second grid): columns along x, rows along y, (columns + 2) x
// (rows + 2) heights stored column by column with a border of one value on
// every side. Null with both counts 0 without a boundary, with fewer than
// two nodes along a side, or when the Handle is too small for the counts.
Handle terrainHeightGrid(std::int32_t& outColumns, std::int32_t& outRows);

// ------------------------------------------------------------------ creation

// Node counts of a grid over a box: the longer side keeps n nodes, the shorter
// gets (short / (long / n)) + 0.5 truncated, at least 2.  A square box (or a
// box without size) gets n on both sides.
void gridDimsForBox(int n, double minX, double minY, double maxX, double maxY, std::int32_t& columns,
                    std::int32_t& rows);
void setGridDimsA(BoundaryItem* b, int n, double minX, double minY, double maxX, double maxY);
void setGridDimsB(BoundaryItem* b, int n, double minX, double minY, double maxX, double maxY);
void setGridDimsC(BoundaryItem* b, int n, double minX, double minY, double maxX, double maxY);
// Recomputes the grid sizes from the node box (nodes 0 to nodeCount - 2) and
// the extent's x and y: the node box widened by 0.05 times the grid-B cell
// size along the longer side.
void recomputeBoundaryExtent(BoundaryItem* b);
// Fills b (a kind-30 record initialised from the defaults) as the default
// boundary around the drawing's items and, when given, the item `extra`.
void createDefaultBoundary(BoundaryItem* b, const ItemHeader* extra);
// The steps of createDefaultBoundary after the box is known: `hasBox` false
// means no item was found.  The box is made at least a tenth as wide as tall
// (and the other way), grown by the smaller of 5 % of its width and height,
// and becomes the five-node outline; a box of one point grows by half the
// default boundary's extent; without a box the default boundary's extent is
// used.
void defaultBoundaryFromBox(BoundaryItem* b, bool hasBox, double minX, double minY, double maxX, double maxY);

// The document-wide site-model setting.
std::int32_t getSiteModelMode();
void setSiteModelMode(std::int32_t v);
