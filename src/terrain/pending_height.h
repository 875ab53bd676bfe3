#pragma once
// Placeholder for the height query of the terrain surface, which the
// clean-up of stray generated points calls before the terrain subsystem
// builds it.  The terrain subsystem replaces it.

// Height of the terrain surface at (x, y); false when the surface has none
// there.  Placeholder: false (no surface), height untouched.
bool terrainHeightAt(double x, double y, double& height);
