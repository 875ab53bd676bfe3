#include "io/pending_template.h"

// Placeholder: the raster template stays where it is.
void shiftRasterTemplate(double, double) {}
