#pragma once
// Placeholders for the crossing queries that item snapping and
// nearest-point searches ask of the road network. The crossing's point
// operations do not exist yet; each function below answers as if the record
// had no point and no piece, until the road code replaces it.

#include <cstdint>

#include "geometry/records.h"

struct ItemHeader;
struct ItemHit;

// DBCrossing::distanceTo: distance to the nearest characteristic point of
// the crossing. Placeholder: returns 1e101 and leaves the point unchanged.
double crossingDistanceTo(const ItemHeader* crossing, Point2D& point);

// DBCrossing::nearestPoint: distance to the nearest piece of the record of
// the mode (0 all, 2 straight, 5 circular), the point moved there and the
// hit set. Placeholder: returns 1e101, leaves the point and the hit
// unchanged.
double crossingNearestPoint(const ItemHeader* crossing, Point2D& point, ItemHit& hit, int mode);
