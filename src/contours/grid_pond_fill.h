// Depression filling on the node grid of the site's surface grid.  Every node
// ends either dry or under water at the level where its depression spills:
// over the lowest point of its rim that leads, without climbing, to the
// border of the grid or to the outside of the site.  After the wet areas'
// outlines are traced, their points are moved onto the water-level crossings
// of the grid edges.
//
// The grid has a x b nodes, a along x and b along y; node (l, m) is stored at
// index l * b + m.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/value_records.h"

// The level of a dry node, relative to the site's lowest height.
constexpr double kPondDryOffset = -100.0;
// A pond's level lies this far below the height of its spill node.
constexpr double kPondSpillDrop = 1e-8;

// Whether node (l, m) of the surface grid lies outside the site boundary.
using GridOutsideTest = std::function<bool(std::int32_t l, std::int32_t m)>;

// Fills `levels` (a x b) with each node's water level, or zmin - 100 where
// the node is dry.  False (and every node dry) when the grid is empty, the
// heights do not hold a x b values, or a height is not finite.
bool fillGridPonds(const std::vector<double>& heights, std::vector<double>& levels, std::int32_t a,
                   std::int32_t b, double zmin, const GridOutsideTest& outside = {});

// Moves traced outline points onto the water-level crossings of the grid
// edges they lie on; low and high are the site extent's corners and low.z is
// zmin.  False (points unchanged) when the grid has fewer than 2 nodes along
// an axis or the grids do not hold a x b values.
bool snapPondPoints(std::int32_t a, std::int32_t b, const std::vector<double>& heights,
                    const std::vector<double>& levels, const Point3D& low, const Point3D& high,
                    std::vector<Point3D>& points);
