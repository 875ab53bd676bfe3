#include "contours/pending_shift.h"

// Placeholder: the contour set stays where it is.
void shiftContourSet(double, double) {}
