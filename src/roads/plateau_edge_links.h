#pragma once
// The links along shared edges between plateaus made from roads and
// crossings, the road and path strips that abut them, and neighbouring
// plateaus: every plateau outline edge names the feature that continues
// beyond it, and every strip end names the plateau it abuts.
//
// A link written here is {kind, item id, 0}; the fourth word of the record
// is left as it was. Points are equal within 1e-8; a point lies on an edge
// when its plan distance to the segment is below 1e-8.

#include <vector>

#include "records/feature_records.h"

// Links every road, then every path, to each plateau; then every pair of
// plateaus to each other.  The links are those of linkRoadEndToPlateau for
// every strip and plateau and linkPlateauPair for every pair (i < j) in that
// order, found through look-ups by the outline points instead of trying
// every pair.
void linkRoadObjects(const std::vector<RoadItem*>& roads, const std::vector<PathItem*>& paths,
                     const std::vector<PlateauItem*>& plateaus);

// For the strip's start end, then its end end: the plateau edge with the
// same two points as the end edge (in either order) names the strip, and the
// strip's link of that end names the plateau.
void linkRoadEndToPlateau(RoadItem& strip, PlateauItem& plateau);
void linkRoadEndToPlateau(PathItem& strip, PlateauItem& plateau);

// Where both end points of an edge of b lie on an edge of a, each names the
// other on that edge. Plateaus of fewer than 4 outline points are not linked.
void linkPlateauPair(PlateauItem& a, PlateauItem& b);

// Every plateau edge whose two end points lie on one edge of the polyline
// names (kind, id). False (nothing linked) without points, with fewer than 2
// points or a plateau of fewer than 4 outline points.
bool linkPolylineToPlateau(const Point3D* points, int n, int kind, int id, PlateauItem& plateau);

// Copies a's edge links to every edge of b with the same two end points
// (either order); true when any was copied.
bool copyPlateauEdgeLinks(const PlateauItem& a, PlateauItem& b);
