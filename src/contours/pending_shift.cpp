#include "contours/pending_shift.h"

// Placeholders: nothing is moved.
void shiftContourSet(double, double) {}
void shiftRasterTemplate(double, double) {}
