#pragma once
// Exact plan predicates of the terrain network. Each first evaluates the
// determinant in doubles with a static error bound and, only when the sign is
// not certain, again in exact expansion arithmetic, so the answer is the sign
// of the exact determinant of the given doubles.

#include "geometry/records.h"

enum class Orientation { Clockwise = -1, Collinear = 0, CounterClockwise = 1 };

// Sign of (b - a) x (c - a): CounterClockwise when a, b, c turn left.
Orientation orient2d(double ax, double ay, double bx, double by, double cx, double cy);

// Sign of the in-circle determinant of a, b, c, d: positive when d lies inside
// the circle through the counterclockwise triangle a, b, c; 0 when the four
// points are cocircular.
int inCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                 double dy);

// Whether d lies inside the circle of the counterclockwise triangle a, b, c,
// with four cocircular points settled by a symbolic perturbation: of the four
// points, the one greatest in (x, y) order counts as lying outside the circle
// of the other three. The result never ties, so the Delaunay triangulation it
// defines is unique whatever the insertion order.
bool inCirclePerturbed(const Point2D& a, const Point2D& b, const Point2D& c, const Point2D& d);
