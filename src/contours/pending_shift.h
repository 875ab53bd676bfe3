#pragma once
// Placeholders for the contour-set and raster-template shifts that moving
// the whole drawing calls before their owners provide them.  Each does
// nothing; the contour subsystem replaces them.

// Moves the document's contour set by (dx, dy) in plan.
// Placeholder: does nothing.
void shiftContourSet(double dx, double dy);
// Moves the two corner points of the document's raster template, when it
// has one, by (dx, dy).  Placeholder: does nothing.
void shiftRasterTemplate(double dx, double dy);
