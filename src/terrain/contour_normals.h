#pragma once
// The normals of contour vertices. A contour line says that the ground is
// level along it and falls away on one side all along it. Its vertices enter
// the network knowing only their contour direction (normal mode 2); after the
// estimation two passes finish them: interpolateContourRuns gives the
// vertices whose estimate failed (a flat neighbourhood) or that were deferred
// a normal tilted by an angle interpolated along the contour, and
// alignContourNormalSides makes every normal of a contour lean at least 2
// degrees to the side most of them favour, then fixes the normals in the
// chain records (mode 3).
//
// The tilt of a unit normal N at a vertex with direction D = (dx, dy) is
// asin(dy N.x - dx N.y): positive when N leans to the right of D.

#include <cstdint>

#include "platform/value_records.h"

class TinRecord;
class ConstraintSet;
struct ConstraintLink;

// A chain of contour material: kind 28, or kind 37 with subkind 28.
bool isContourChain(const ConstraintLink& link);

// The normal tilted by the angle at a vertex of the direction.
Point3D normalWithTilt(double dx, double dy, double tilt);
// The tilt of the normal at a vertex of the direction (its sine clamped to
// -1..1).
double tiltOf(double dx, double dy, const Point3D& normal);

// +1 when the positive count clearly wins (the other is 0 or below two
// thirds of it), -1 when the negative count clearly wins (both counts 0
// included), 0 when neither does: 4 against 2 wins, 3 against 2 does not.
int majoritySide(int32_t nPos, int32_t nNeg);

// 1 when done, 0 when the user cancelled (nothing is then applied).
int32_t interpolateContourRuns(TinRecord& network, ConstraintSet& constraints, double from, double to);
// The same with the number of records in all chains known (the bar advances
// in twentieths of it).
int32_t interpolateContourRuns(TinRecord& network, ConstraintSet& constraints, double from, double to,
                               int32_t records);
void alignContourNormalSides(TinRecord& network, ConstraintSet& constraints);
