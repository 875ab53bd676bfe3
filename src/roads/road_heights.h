// The height of a road or path strip at a plan point.  A road takes its
// height from its own centre line, interpolated across the strip; a path
// lies on the designed surface under its centre line.
//
// A strip of n centre nodes has a closed outline of 2n + 1 points: point 0
// is the side-B point of node 0, points 1 .. n the side-A points of nodes
// 0 .. n-1, points n+1 .. 2n the side-B points of nodes n-1 .. 0 (point 2n
// repeats point 0).  Quad i (0 <= i <= n-2) is the part between nodes i and
// i + 1: outline points 2n-i, i+1, i+2, 2n-i-1.
#pragma once

#include <cstdint>

#include "platform/value_records.h"

struct ItemHeader;
struct RoadItem;
struct PathItem;

// True when the plan point lies in the strip and a quad of it whose cross
// edges are apart: i the quad, t in [0, 1] the position across it, and the
// point moved onto the centre line there (plan coordinates; z untouched).
// False, everything untouched, for fewer than 2 nodes or an outline of
// fewer than 2n + 1 points.
bool roadInterpolatedPointAt(std::int32_t& i, double& t, Point3D& point, std::int32_t n, const Point3D* centre,
                             const Point3D* outline, std::int32_t outlineCount);

// Index of the nearest centre node (the first on ties); -1 without nodes.
std::int32_t nearestCentreVertex(const Point3D& point, std::int32_t n, const Point3D* centre);

// The road's height at the plan point: interpolated between the centre
// nodes of the quad holding it, else the height of the nearest centre node;
// 0 for a road without nodes.
double roadHeightAt(const RoadItem& road, const Point3D& point);

// roadHeightAt for a road record (kind 22) or a path record (kind 23) read
// the same way; 0 for any other record.
double roadHeightAtXY(const ItemHeader* record, double x, double y);

// The designed-surface height under the path (or road) record at (x, y):
// taken at the centre-line point of the cross-section through (x, y), or at
// the nearest centre node outside the strip, with the surface normal there
// ((0, 0, 1) when the surface gives none).  0 for a record without nodes or
// of another kind.
double roadSurfacePointAt(const ItemHeader* record, double x, double y, Point3D& normal);
