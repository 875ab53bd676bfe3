#pragma once
// The text exports of the terrain: grid points (one "x    y    z" line per
// grid node), numbered 3D points and the height grid that the grid import
// reads back. Each writes into the open global file every coordinate divided
// by metresPerUnit, x and y with the document's origin added (what was
// taken off a far-off drawing as it was read); values keep 15 significant
// digits.
#include <cstdint>

#include "platform/memory.h"

// A height grid of the site boundary with the box it spans: nx columns along
// x and ny rows along y, heights in metres stored with a border of one value
// on every side, column by column.
struct SiteHeightGrid {
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    Handle heights = nullptr;
    double xmin = 0.0, ymin = 0.0, zmin = 0.0;
    double xmax = 0.0, ymax = 0.0, zmax = 0.0;

    // Height of node (i, j), 0 <= i < nx, 0 <= j < ny.
    double height(std::int32_t i, std::int32_t j) const;
};

// The grid of the 3D site model (the boundary's second grid) over the site
// extent, for the grid points; false without a site boundary or a grid.
bool gridPointsSource(SiteHeightGrid& out);
// The grid of the contours (the boundary's first grid) over the site box
// with its heights, for the height grid; false without either.
bool heightGridSource(SiteHeightGrid& out);

// One "x    y    z" line per node (four blanks apart), x outer, y inner. False when a write
// falls short.
bool writeGridPoints(const SiteHeightGrid& grid);

// One "  %5d  %16.15g  %16.15g  %16.15g" line per live 3D point with a
// generated sub-kind (0x10000 or 0x20000), numbered from 1 in table order;
// other points use no number. No point writes nothing and succeeds.
bool writeNumberedPoints();
// Whether writeNumberedPoints has a point to write.
bool hasNumberedPoints();

// "SITE", the node counts, the x, y and z ranges, then one height per line,
// x outer, y inner: the layout the grid import reads.
bool writeHeightGrid(const SiteHeightGrid& grid);
