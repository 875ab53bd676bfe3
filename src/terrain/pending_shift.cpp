#include "terrain/pending_shift.h"

// Placeholder: the terrain model stays where it is.
void shiftTerrainModel(double, double) {}
