#pragma once
// Placeholders for terrain services that the feature refresh, the stray-point
// clean-up and the elevation shift call before the terrain subsystem builds
// them.  Each does nothing and gives the neutral result stated with it.

// Recomputes the document's elevation range from terrain and features.
// Placeholder: leaves the range as it is.
void recomputeElevationRange();

// Marks the earth balance invalid.  Placeholder: does nothing.
void invalidateEarthBalance();

// Adds dz to the elevations of the 3D site model.  Placeholder: does nothing.
void shiftModelElevation(double dz);
