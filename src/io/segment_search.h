#pragma once
// Picks the one edge of a vertex list under a click: the outline tools use it
// to find the edge whose settings the user wants to edit.

#include "records/item_records.h"
#include "platform/value_records.h"

// Index of the vertex-list segment (from vertex i to vertex i + 1) that lies
// within the pick tolerance (pickTolerance pixels at the current view scale)
// of the point; that segment is copied to out as a line item made from the
// document's line defaults. -1 when no segment is that near, or when a second
// one is (the click is ambiguous), and for a missing item or a list kind
// without vertex points. out may be null.
int findSegmentNearPoint(LineItem* out, const VertexListItem* item, const Point2D& point);
