// Placeholders for dimension services of the editing subsystem that the item
// extents call before that subsystem provides them.
#pragma once

#include "geometry/records.h"

struct DimensionRecord;

// The two ends of a dimension's dimension line (for kind 16 the two outer
// arrow points).  Returns 0 when nothing was computed, 1 when both ends were
// written, 2 when they were written and the arrows lie outside.
// Placeholder: returns 0 and writes nothing.
int dimensionLineEnds(const DimensionRecord* dimension, Point3D& end1, Point3D& end2);

// The arc of an angular or radial dimension (kind 16): centre, radius and
// start and end angle in degrees.  False when the dimension has no arc.
// Placeholder: returns false and writes nothing.
bool dimensionArc(const DimensionRecord* dimension, Point3D& centre, double& radius, double& startDeg,
                  double& endDeg);

// Recomputes a dimension after its definition points changed.
// Placeholder: does nothing.
void updateDimension(DimensionRecord* dimension);

// Redraws every item on the layer.
// Placeholder: does nothing.
void redrawItemsOnLayer(int layerId);

// Placeholder for updateElevationDimensions: every dimension with the
// sub-kind bit 0x800000 takes its value from the terrain again.  Does
// nothing.
void updateElevationDimensions();

struct ItemHeader;
// Placeholder for isDimensionOwnerSelected: whether the item that an
// attached dimension measures is selected.  Returns false (no owner found).
bool isDimensionOwnerSelected(const ItemHeader* dimension);
