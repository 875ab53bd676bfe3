#include "roads/pending_construct.h"

// Placeholder: no characteristic point until the crossing record exists.
double crossingDistanceTo(const ItemHeader*, Point2D&) { return kHugeValue; }

// Placeholder: no piece until the crossing record exists.
double crossingNearestPoint(const ItemHeader*, Point2D&, ItemHit&, int) { return kHugeValue; }
