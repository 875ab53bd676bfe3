#include "editing/pending_tables.h"

// Placeholder until the dimension geometry exists: nothing computed.
int dimensionLineEnds(const DimensionRecord*, Point3D&, Point3D&) { return 0; }

// Placeholder until the dimension geometry exists: no arc.
bool dimensionArc(const DimensionRecord*, Point3D&, double&, double&, double&) { return false; }

// Placeholder until the dimension geometry exists: nothing recomputed.
void updateDimension(DimensionRecord*) {}

// Placeholder until item drawing exists: nothing redrawn.
void redrawItemsOnLayer(int) {}

// Placeholder: elevation dimensions keep their values.
void updateElevationDimensions() {}

// Placeholder: the owner of a dimension is not looked up yet.
bool isDimensionOwnerSelected(const ItemHeader*) { return false; }
