// The terrain cell pass of the shaded 3D renderer: every cell of the
// document's terrain height grid becomes two smoothly lit triangles, and the
// border of the grid gets vertical skirt walls down to the base of the scene,
// so that the site looks like a block cut out of the ground. The triangles go
// through the surface rasteriser in the mode that hides terrain inside the
// cut and slope volumes of the feature passes.
//
// Grid layout (terrainHeightGrid): nx columns (along x) and ny rows (along
// y) of grid points, heights stored column by column with a border of one
// value on every side: point (c, r) is element (c + 1) x (ny + 2) + (r + 1).
// Point (c, r) lies at (minX + c dx, minY + r dy) of the scene extent, with
// dx = (maxX - minX) / (nx - 1) and dy = (maxY - minY) / (ny - 1).
#pragma once

#include <cstdint>

#include "platform/value_records.h"
#include "platform/memory.h"

// The feature of the terrain skirt in the current band (kind 30, item index
// -1, the 3D model colour); its ramp also colours the slope faces in the
// pixel resolve. -1 before the terrain pass of the band has run.
extern int terrainSkirtFeature;

// Draws the terrain of the current band. 0 when the document has no height
// grid or no scene extent; otherwise the value of the closing cancel poll.
// The surface group is 1 while the cells are drawn and advanced by one at
// the end.
int renderTerrainCells();

// Whether every grid point of the document's terrain height grid (layout
// above, border values included) has a finite height; true without a grid.
// A grid with a height that is no number is drawn neither as a rendering
// nor as a preview.
bool terrainHeightsFinite();

// The unit normal of the grid at point (c, r) (layout above, border values
// included) with the cell sizes dx and dy: the mean of the normals of the
// planes through its two diagonals and through its two axes.
Point3D gridNormalAt(const double* heights, int ny, double dx, double dy, int c, int r);

// Resizes `normals` to nx x ny unit vectors (three doubles each; point
// (c, r) at index c + nx x r) and fills them from the heights of the grid
// (layout above, border values included) with the cell sizes dx and dy.
void computeGridNormals(Handle& normals, const double* heights, int nx, int ny, double dx, double dy);
