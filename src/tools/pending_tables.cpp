#include "tools/pending_tables.h"

// Placeholder until the terrain input exists: no elevation.
bool getElevationAt(double, double, double&) { return false; }

// Placeholder until the tool input exists: nothing to reset.
void resetToolInput() {}
