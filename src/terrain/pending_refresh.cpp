#include "terrain/pending_refresh.h"

// Placeholder: the range is not recomputed.
void recomputeElevationRange() {}

// Placeholder: there is no earth balance yet.
void invalidateEarthBalance() {}

// Placeholder: no 3D site model yet.
void shiftModelElevation(double) {}
