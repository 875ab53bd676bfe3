#include "io/pending_template.h"

// Placeholder: the raster template stays where it is.
void shiftRasterTemplate(double, double) {}

// Placeholder: there is no TIFF reader yet; nothing is loaded.
int openTemplate(const char*) { return kTemplateNothingLoaded; }
