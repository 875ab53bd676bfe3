#pragma once
// Placeholder for the raster-template shift that moving the whole drawing
// calls before the import code provides the raster template.  It does
// nothing; the import code replaces it.

// Moves the two corner points of the document's raster template, when it
// has one, by (dx, dy).  Placeholder: does nothing.
void shiftRasterTemplate(double dx, double dy);
