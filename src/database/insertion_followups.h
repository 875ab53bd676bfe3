// The follow-up steps that insertion runs on a stored site feature: edge
// angles from the outline, and the ground level, base level and roof of a
// block model.
#pragma once

#include "records/feature_records.h"

// Edge angle i - 1 becomes the plan direction (degrees, 0 to 360) of the
// outline edge from node i - 1 to node i, for i from 1 to nodeCount - 1.
void recomputePathEdgeAngles(PathItem* path);
void recomputeBlockModelEdgeAngles(BlockModelItem* model);
void recomputeHousePlotEdgeAngles(HousePlotItem* plot);
void recomputeBoundaryEdgeAngles(BoundaryItem* boundary);

// The highest ground level under outline nodes 0 to nodeCount - 2 of the
// block model (the last node repeats the first).  A node outside the site
// boundary stands on the document's lowest elevation; a node inside it on
// the level of the innermost plateau or house-plot outline holding it, or,
// when none does, on the designed surface.  0 with fewer than two nodes.
double blockModelGroundLevel(const BlockModelItem* model);

// The model's base (eaves) level becomes its ground level plus its wall
// height; every roof-side slope face gets the model's pitch again.
void updateBlockModelBase(BlockModelItem* model);

// Base level, edge angles and, unless the roof is flat (type 3), the
// slanting roof.  When the roof cannot be built the model keeps a flat roof
// and the user is told so (message 8049).
void afterBlockModelInsert(BlockModelItem* model);

// Roof type of a block model with a flat roof.
constexpr std::int32_t FlatRoofType = 3;
