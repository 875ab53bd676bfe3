#pragma once
// The three height grids of the site boundary, sampled from the terrain
// model over the boundary's rectangle: the surface grid (contours, sections,
// earth balance), the 3D-view grid and a coarse third grid. A grid of R x C
// nodes holds (R + 2) x (C + 2) doubles with a border of one node; node
// (i, j), i from -1 to R along x and j from -1 to C along y, sits at index
// (i + 1) x (C + 2) + (j + 1). In the boundary record R is the grid's
// "columns" word and C its "rows" word (gridAColumns x gridARows for the
// surface grid, gridB for the 3D-view grid, gridC for the third grid).
// Only inner nodes count for the boundary's height range zmin..zmax.

#include <cstdint>

#include "records/feature_records.h"

// Fill methods of gridFillRegion.
namespace GridFill {
constexpr int CopyOtherGrids = 3;  // the 3D-view and third grids are copied from the table record
constexpr int FillOtherGrids = 6;  // they are sampled again
}  // namespace GridFill

// Region argument of heightInSurfaceRegion that means the site boundary.
constexpr int kSiteRegion = -111;

// Resizes a grid to (R + 2) x (C + 2) doubles, R and C first raised to 2;
// false (the grid untouched) when that many doubles exceed what a block can
// hold or memory is lacking.
bool resizeRegionGrid(Handle& grid, std::int32_t& nodesAlongX, std::int32_t& nodesAlongY);

// Fills B's surface grid (B normally a copy) by method 3 or 6; index is the
// table position of the record whose data serve as source (-1 for none). A
// source whose height range is flat (or none) refills every grid with that
// height without sampling. Sets result to 1, or 2 when the fill was
// cancelled or could not be stored; returns 1.
int gridFillRegion(int& result, BoundaryItem* B, int index, int method);
// Fills B's 3D-view grid under progress text 6002; 2 when cancelled (or not
// stored), else 1.
int gridPhase2(BoundaryItem* B);
// Samples the surface into B's surface grid (progress from..to of the bar,
// cancel honoured while the document allows it), then fills the 3D-view
// grid and the third grid; 1 done, 2 cancelled or not stored.
int recomputeSurfaceGrid(BoundaryItem* B, double from, double to);
// Fills B's third grid, without progress and cancel; zmin and zmax stay.
void fillThirdGrid(BoundaryItem* B);

// The terrain height at (x, y) when the region (kSiteRegion: the site
// boundary) is a record of the boundary table, else 0.
double heightInSurfaceRegion(double x, double y, int region);
// Table index of the site boundary, -1 when the document has none.
int getBoundaryItemIndex();
// Stores the current counts of 3D points and contour lines held by the
// surface in the site boundary's record.
void updateBoundaryStamps();

// The "No. of mesh lines" of the surface settings and the 3D view settings:
// the longer side of the boundary gets that many lines. 2 when cancelled or
// not stored, else 1.
int applySurfaceSettings(int meshLines);
int apply3DViewSettings(int meshLines);

// A settings block applied to the selected records of the boundary table:
// each field counts (and is taken) where its apply byte is 1.
struct RegionSettings {
    std::uint8_t apply[5] = {0, 0, 0, 0, 0};  // pen width, layer, pen, line style, flags
    double penWidth = 0.0;
    std::int32_t layerId = 0;
    std::int32_t pen = 0;
    std::int32_t lineStyle = 0;
    std::uint32_t flags = 0;
};
// Replaces every selected record of the boundary table on an unlocked layer
// that differs from the settings in an applied field by a copy that takes
// the applied pen width, layer, pen and line style.
void updateSelectedRegions(const RegionSettings& settings);
