// Vertical walls along the outline of a site feature, between the outline as
// it lies on the terrain and a second elevation of the feature: for the site
// boundary (kind 3) the model's base, 1 m below the document's lowest
// elevation, so that the terrain becomes a closed solid; for a path (kind 23)
// the path's own level; for a road (kind 22) the road's height on its
// outline, straight between its outline nodes.  The walls' top edges, on which the floor and the
// path's faces are built, replace the outline in the caller's list.
#pragma once

#include <vector>

#include "platform/value_records.h"
#include "terrain/site_model.h"

// The feature's second elevation at the point: its elevation there, less
// 1 m for the site boundary (whose elevation is the document's lowest); a
// road's on its outline runs straight between the outline's nodes.
double wallElevation(int kind, int index, const Point3D& p);

// Walls of the feature's outline edges in `chain` (any order, one or more
// closed rings): a quadrilateral (a triangle where the terrain meets the top
// at one end) per edge, or two triangles meeting where the terrain passes
// through the top; none where the terrain lies at the top at both ends.
// Walls get body 2 for the site boundary and 1 for a path or road, face kind 6,
// group 0, and are oriented by their neighbours.  Vertical edges between
// walls of a straight run are hidden.  On return `chain` holds the top
// edges in walk order.  A ring that does not close is counted
// (noteUnclosedLoop); the edges left then get no walls.
// Result: 1 done, 2 when the user cancelled at a progress step.
int buildOutlineWalls(int kind, int index, IntList chain);

// Before the walls of the paths and roads of a model run: finds the lines
// where two of the given (live) roads' or paths' outlines run along each
// other from node to node, and forgets the wall feet of an earlier run.  On
// such a line no wall stands and the two tops share their edges and
// vertical edges.  It also notes the outline edges of the plateau table's
// records (of no item, with one outline): where a road ends on such a side
// at the record's level, no wall stands there either, and the road's top
// edge is the record's (roadTopOnRecordSide).
void startBandWalls(const std::vector<int>& roads, const std::vector<int>& paths);

// After the roads' walls: at a ground vertex at an end of a record's outline
// edge that a road joins at the record's level, the road's wall foot there
// (its top vertex, and the vertical edge from the ground to it, 0 where the
// ground lies at the top).  False where there is none.  The record's walls
// take it, so that they and the road's walls share their corner.
bool roadFootOnRecordSide(Site3DHandle ground, Site3DHandle& top, Site3DHandle& vertical);

// The road's top edge over such a record outline edge when it joins a and b;
// else 0.  The record's top takes it instead of a wall.
Site3DHandle roadTopOnRecordSide(Site3DHandle edge, Site3DHandle a, Site3DHandle b);

// The site's wall under features in cut.  Before a model run's cells:
// forgets the edges noted in the last run.
void forgetBoundaryTops();

// A site-boundary edge under a feature the site cuts, whose top lies at the
// given heights over its start and end: where the ground lies above that top
// along the edge, the site's wall under it rises only to the top, and the
// feature takes that wall's top edge instead of a wall of its own.
void noteBoundaryUnderFeature(Site3DHandle edge, double topAtStart, double topAtEnd);

// After the site's walls: at a ground vertex at the end of such an edge, the
// vertex at the feature's top and the edge from the ground down to it (0
// where no site wall face needs one).  False where there is no such vertex.
bool boundaryTopAt(Site3DHandle ground, Site3DHandle& top, Site3DHandle& vertical);

// The site wall's top edge over such an edge when it joins a and b; else 0.
Site3DHandle boundaryTopEdge(Site3DHandle edge, Site3DHandle a, Site3DHandle b);
