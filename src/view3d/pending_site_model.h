#pragma once
// Placeholders for the 3D site model services that the surface build calls
// before the 3D subsystem provides them. Each does nothing and gives the
// neutral result stated with it.

#include <cstdint>

struct BoundaryItem;

// Builds the site model over the terrain grid and writes the net cut-and-fill
// volume in cubic metres. Placeholder: writes nothing and returns 0.
int computeEarthBalance(int mode, double* volume);

// Regroups the 3D points into blocks when there are more than 1000.
// Placeholder: does nothing.
void sortPointsIntoBlocks(const BoundaryItem* boundary);

// Enters a feature's outline into the cells of the site model's feature
// index, advancing the progress indicator between the two values.
// Placeholder: there is no feature index yet; does nothing.
void addFeatureToCells(int kind, std::int32_t idOrIndex, void* cellArgument, double progressFrom,
                       double progressTo);
