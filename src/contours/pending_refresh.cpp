#include "contours/pending_refresh.h"

// Placeholder: there is no pond object yet.
void setPondsInteractive(bool) {}

// Placeholder: no ponds are shown.
bool pondsShown() { return false; }

// Placeholder: no ponds to compute.
void resetAndUpdatePonds() {}

// Placeholder: nothing to compute, nothing failed.
bool recomputePonds() { return true; }

// Placeholder: no pond result yet.
void shiftPondElevations(double) {}
