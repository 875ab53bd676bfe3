#pragma once
// Placeholder for the terrain-model shift that moving the whole drawing
// calls before the terrain subsystem provides it.  It does nothing; the
// terrain subsystem replaces it.

// Moves the document's terrain model (its points, network and grids) by
// (dx, dy) in plan.  Placeholder: does nothing.
void shiftTerrainModel(double dx, double dy);
