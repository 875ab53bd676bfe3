// The two steps that bring traced contours to the plan view: the smoothing
// of the finder's raw polylines into the document's contour set, and the
// drawing driver that replaces the generated contour items by new ones built
// from that set.
#pragma once

#include <cstdint>

#include "contours/contour_set.h"
#include "platform/memory.h"

// Clears the document's contour set and fills it level by level with the
// smoothed lines of the polylines: `points` (Point2D, pointCount of them),
// `levels` (double, one per polyline, ascending) and `ends` (int32, one per
// polyline: +-(index of its last point), see ContourFinderBuffers).  A
// polyline whose end index lies outside the points, or before its start, is
// dropped.  Without a site boundary, its 3D extent or its height grid the
// set stays empty.
void calculateContours(Handle points, std::int32_t pointCount, std::int32_t polylineCount, Handle levels,
                       Handle ends);

// Fills the level with the smoothed lines of every polyline at z (within
// 1e-8).  Lines whose extent is below 1 % of `siteDiagonal` are dropped.
void traceContoursAtLevel(ContourLevel& level, double z, double siteDiagonal, Handle points,
                          std::int32_t pointCount, std::int32_t polylineCount, Handle levels, Handle ends);

// Result of drawContours.
namespace DrawContoursResult {
constexpr int Done = 1;
constexpr int Failed = 2;  // the contour items could not be built, or cancel
}  // namespace DrawContoursResult

// Deletes the generated contour items (flag 0x20000 clear) with their labels
// and builds the visible contour items from the contour set.
int drawContours();
