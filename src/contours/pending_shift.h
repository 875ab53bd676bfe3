#pragma once
// Placeholder for the contour-set shift that moving the whole drawing calls
// before the contour subsystem provides it.  It does nothing; the contour
// subsystem replaces it.

// Moves the document's contour set by (dx, dy) in plan.
// Placeholder: does nothing.
void shiftContourSet(double dx, double dy);
