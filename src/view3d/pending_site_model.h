#pragma once
// Placeholder for the earth balance driver that the surface build calls
// before the 3D subsystem provides it.

// Builds the site model over the terrain grid and writes the net cut-and-fill
// volume in cubic metres. Placeholder: writes nothing and returns 0.
int computeEarthBalance(int mode, double* volume);
