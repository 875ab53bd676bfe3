#include "contours/pending_pond_drawing.h"

// Placeholder: pond results have nothing to show yet.
void drawPondResults(const PondResults*, int) {}
