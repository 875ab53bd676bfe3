#pragma once
// Nearest points of the plane primitives: circle, segment, arc and one cubic
// piece of a spline. Each routine writes the nearest point into the in/out
// point and returns the plane distance from the point passed in.

#include "platform/value_records.h"

double nearestPointOnCircle(double cx, double cy, double radius, Point2D& point);
double nearestPointOnSegment(double x1, double y1, double x2, double y2, Point2D& point);
// Angles in radians, endAngle not below startAngle.
double nearestPointOnArc(double cx, double cy, double radius, double startAngle, double endAngle,
                         Point2D& point);

// The chord of the sampled piece on which the nearest point was found.
struct NearestChord {
    Point2D from;
    Point2D to;
};

// Distance to the nearest point of the node between the parameters t0 and
// t1, sampled into chords with the given step; the nearest point is written
// back. The chord holding it is written only when a chord is nearer than the
// node's start point (otherwise the chord is left as it was). A step that is
// not positive samples the piece as one chord.
double nearestPointOnCurveNode(const CurveNode& node, Point2D& point, double step, double t0, double t1,
                               NearestChord& chord);

// Derivative vector of the node at t: (3 A3 t + 2 A2) t + T0.
Point2D curveNodeDerivative(const CurveNode& node, double t);
