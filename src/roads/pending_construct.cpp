#include "roads/pending_construct.h"

// Placeholder: no characteristic point until the lane record exists.
double laneDistanceTo(const ItemHeader*, Point2D&) { return kHugeValue; }
// Placeholder: no characteristic point until the crossing record exists.
double crossingDistanceTo(const ItemHeader*, Point2D&) { return kHugeValue; }

// Placeholder: no piece until the lane record exists.
double laneNearestPoint(const ItemHeader*, Point2D&, ItemHit&, int) { return kHugeValue; }
// Placeholder: no piece until the crossing record exists.
double crossingNearestPoint(const ItemHeader*, Point2D&, ItemHit&, int) { return kHugeValue; }
