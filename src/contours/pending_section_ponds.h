#pragma once
// Placeholder for the water-level query of the document's pond results,
// which the pond water of sections asks before the pond results are built.

#include "geometry/records.h"

// Placeholder for PondResults::waterLevelAt on the document's pond holder:
// would set the point's z to the water level of the pond holding it and
// answer true.  Answers false (no pond) and leaves the point alone.
bool documentPondWaterLevelAt(Point3D& point);
