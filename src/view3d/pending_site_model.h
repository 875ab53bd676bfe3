#pragma once
// Placeholders for the 3D site model services that the surface build calls
// before the 3D subsystem provides them. Each does nothing and gives the
// neutral result stated with it.

struct BoundaryItem;

// Builds the site model over the terrain grid and writes the net cut-and-fill
// volume in cubic metres. Placeholder: writes nothing and returns 0.
int computeEarthBalance(int mode, double* volume);

// Regroups the 3D points into blocks when there are more than 1000.
// Placeholder: does nothing.
void sortPointsIntoBlocks(const BoundaryItem* boundary);
