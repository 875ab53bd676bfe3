#include "terrain/pending_refresh.h"

// Placeholder: no 3D site model yet.
void shiftModelElevation(double) {}
