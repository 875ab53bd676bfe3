#include "contours/pending_section_ponds.h"

// Placeholder: there are no pond results yet.
bool documentPondWaterLevelAt(Point3D&) { return false; }
