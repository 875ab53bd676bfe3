// The two constructions of a bend that leaves a centre line's last node S
// tangent to its direction D, driven by the cursor point P: a bend through P
// (free radius) or of a given radius towards P, and a bend that ends at a
// given angle. The road and path centre-line tool uses them for its rubber
// band and the input constraints for the cursor point (centerline_tool.h).
//
// Points are world points, angles radians; two points are equal within
// 1e-8. Modes: 2 the radius is free, 3 the radius (and for bendToAngle the
// centre) is given. A construction that fails, and any other mode, returns
// false and leaves P, the centre and the radius as they were.
#pragma once

#include "platform/value_records.h"

// Mode 2: the bend through P; fails for P on the tangent line through S.
// The centre and the radius are written, P stays. Mode 3: the bend of the
// given radius turning towards P's side of D; P moves to where the bend
// ends (the touching point of P's tangent to the circle, P itself when it
// lies on the circle, the nearest point of the circle when it lies inside);
// the centre is written. Fails for P on S and for a radius that is not
// finite or not above 1e-8.
bool bendThroughPoint(int mode, Point2D start, Point2D direction, Point2D& point, Point2D& centre,
                      double& radius);

// Mode 3 (centre and radius given): P moves to the end of the bend at the
// angle: of the two points where the line through the centre along the
// angle meets the circle, the one nearer to P. Mode 2: the bend tangent to
// D at S and to the line through P along the end direction (the angle plus
// a quarter turn); a half circle on S P when that direction is parallel to
// D. The centre and the radius are written, P stays; fails for P on S.
bool bendToAngle(int mode, Point2D start, Point2D direction, double angle, Point2D& point, Point2D& centre,
                 double& radius);
