#pragma once
// Copy and clear of the curve pieces that lane segments are made of.

#include "geometry/records.h"

// CurveSegment::assign: copies every field of the source piece.
void assign(CurveSegment& destination, const CurveSegment& source);

// CurveSegment::clear: zeroes the piece's kind, its three points, radius and
// angles (the road code's tag stays).
void clear(CurveSegment& segment);
