#pragma once
// Placeholders for terrain services that the feature refresh, the stray-point
// clean-up and the elevation shift call before the terrain subsystem builds
// them.  Each does nothing and gives the neutral result stated with it.

class TerrainModel;

// Recomputes the document's elevation range from terrain and features.
// Placeholder: leaves the range as it is.
void recomputeElevationRange();

// Marks the earth balance invalid.  Placeholder: does nothing.
void invalidateEarthBalance();

// Placeholder for TerrainModel::shiftHeights: adds dz to every height of
// the model.  Does nothing.
void terrainShiftHeights(TerrainModel* model, double dz);

// Adds dz to the elevations of the 3D site model.  Placeholder: does nothing.
void shiftModelElevation(double dz);
