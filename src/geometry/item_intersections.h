#pragma once
// Intersections of two picked item pieces (the hits of the nearest-point
// search): a line hit counts as its infinite line, a circle or arc hit as its
// full circle. Snapping offers the crossing nearest to the cursor.

#include "geometry/item_snap_points.h"
#include "platform/value_records.h"

// Number of intersection points written (0, 1 or 2); two lines write point 1
// only; a pair with another kind gives 0.
int intersectItemPair(const ItemHit& first, const ItemHit& second, Point2D& p1, Point2D& p2);
// Distance from the reference point to the nearest intersection, which
// replaces it; 1e8 and no change when the pieces do not meet.
double nearestIntersectionOfItems(ItemHit first, ItemHit second, Point2D& reference);
