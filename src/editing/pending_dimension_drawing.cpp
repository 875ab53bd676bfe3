#include "editing/pending_dimension_drawing.h"

// Placeholder: nothing is drawn.
void drawDimension(const DimensionRecord*, int) {}
