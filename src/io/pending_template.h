#pragma once
// Placeholders for the raster template's services that moving the whole
// drawing and File > Open Template call before the import code provides the
// raster template.  Each does nothing and gives the neutral result; the
// import code replaces them.

// Moves the two corner points of the document's raster template, when it
// has one, by (dx, dy).  Placeholder: does nothing.
void shiftRasterTemplate(double dx, double dy);

// Status of a template load: 1 (or 4 and above) loaded, 0 an unknown TIFF
// format, 2 nothing loaded and nothing to tell, 3 out of memory.
constexpr int kTemplateNothingLoaded = 2;

// Placeholder for openTemplate: loads the TIFF image at path as the current
// document's raster template.  Loads nothing and returns 2.
int openTemplate(const char* path);
