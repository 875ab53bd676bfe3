#pragma once
// Placeholders for the pond and contour services that the feature
// refresh and the elevation shift call before the contour subsystem builds
// them.  Each does nothing and gives the neutral result stated with it; the
// contour subsystem replaces them.

// Sets the pond object's interactive byte (progress shown and Esc honoured
// while ponds are computed).  Placeholder: does nothing.
void setPondsInteractive(bool interactive);

// The pond object's ponds-shown byte.  Placeholder: false (no ponds).
bool pondsShown();

// Clears the pond results and computes them again (no progress).
// Placeholder: does nothing.
void resetAndUpdatePonds();

// Computes the ponds again; false when it failed or was cancelled.
// Placeholder: true (nothing to compute).
bool recomputePonds();

// Adds dz to the elevations of the current pond result when it is complete.
// Placeholder: does nothing.
void shiftPondElevations(double dz);
