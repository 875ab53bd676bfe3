#pragma once
// Placeholder for the 3D views' spatial index service that the elevation
// shift calls before the 3D subsystem builds the index. It does nothing.

// Adds dz to the heights held by the spatial index of the 3D views.
// Placeholder: does nothing (there is no index yet).
void shiftModelElevation(double dz);
