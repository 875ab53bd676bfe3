/*
 * Answers every request for scaled extents with failure.
 */
#include "ui/pending_scaled_extents.h"

// Callers must test the result before using either point.
bool getScaledExtents(double, Point3D&, Point3D&, bool) { return false; }
