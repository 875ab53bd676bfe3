// The snap search: pulls the plan view's cursor point onto a nearby point of
// the drawing.
//
// The search has two phases.  The first looks for a characteristic point (an
// end point, vertex, midpoint, centre, corner, ...) strictly within the pick
// tolerance of the cursor; the nearest one wins, and of equally near ones the
// first met in the table order.  Only when there is none does the second look
// for the nearest point on an item within the tolerance, and meanwhile for an
// intersection of two such items near the cursor.
//
// The tolerance is the program-wide pick tolerance in pixels (pickTolerance),
// converted to world units at every call, so it follows the zoom.  Only items
// that touch the cursor's tile of the tile index take part, which keeps a
// search over a large drawing fast enough for every mouse move.
#pragma once

#include "records/item_records.h"
#include "database/tile_index.h"
#include "platform/value_records.h"

// What the snap search found; the values are the codes the cursor tracking
// chooses the cursor shape by.
enum class SnapResult : int {
    Nothing = 0,              // the point is unchanged
    CharacteristicPoint = 1,  // the point moved onto the nearest characteristic point
    PointOnItem = 2,          // the point moved onto the nearest point of the nearest item
    Intersection = 3,         // the point moved onto the crossing of two items
};

// Snaps the point (world units) of the current document, which it only reads.
// The reference point of the document's tool input state always takes part;
// section drawings are left out while the scan-label tool family is current.
SnapResult snapToPoint(Point2D& point);

// The pick tolerance in world units at the current zoom, as the snap search
// uses it: a distance counts only when strictly below it.
double snapTolerance();
