#include "tools/pending_records.h"

// Placeholder: the point keeps its z.
void surfaceElevationAt(Point3D&, int, int, Point3D*) {}
