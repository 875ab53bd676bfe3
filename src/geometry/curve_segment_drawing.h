// Drawing a curve segment (line, full circle or arc) through a temporary
// drawing item in one of the item drawing modes (0 erase, 1 draw, 2 XOR).
#pragma once

#include "records/item_records.h"
#include "platform/value_records.h"

// The segment as a temporary line or arc item made from the document's
// defaults with the given property block, drawn with the parameter step
// 0.05.  A line whose ends coincide within 1e-8 and an arc whose sweep is at
// most 1e-8 draw nothing; a full circle draws as an arc of no sweep, which
// the arc primitive shows whole.
void draw(const CurveSegment& segment, const PropertyBlock& props, int mode);
