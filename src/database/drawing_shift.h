// The reference point of the drawing (a mean of characteristic positions)
// and the shift that moves every drafting item and site feature of the
// current document by one offset in plan.
#pragma once

#include "platform/value_records.h"

// The mean x, y of the drawing's characteristic positions: site boundary
// vertices and marked points first; else feature outlines; else every
// drafting item's points.  (0, 0) when the document has none.
void computeDrawingCentroid(Point2D& out);

// Moves the current document's items by (dx, dy); nothing when both are
// below 1e-8.  Blocks are not moved (references place them); elevations stay.
// Nothing is redrawn.  Returns true.
bool shiftDrawing(double dx, double dy);
