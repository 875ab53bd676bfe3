#pragma once
// Plane constructions of the drafting tools: line and circle equations and
// their intersections, roots of linear and quadratic equations, projections
// and distances from a point to line, circle and arc items and to cubic
// pieces, the circle through three points, arc data of arc-polyline vertices
// and the extension of a construction line across a rectangle.
//
// Only x and y take part; z is neither read nor written unless said. Results
// are counts or flags, and outputs are written only on success.

#include "platform/value_records.h"

struct ItemHeader;
struct LineItem;
struct CircleItem;

// Limit under which a 2x2 determinant counts as zero (absolute).
inline constexpr double kDeterminantLimit = 0.0001;

// a x + b y + c = 0 of the line item, normalised so that a^2 + b^2 = 1 (the
// normal (a, b) points to the left of start->end). A line whose two points
// are equal gives the horizontal line through its point: a = 0, b = 1,
// c = -y.
void lineEquation(const LineItem& line, double& a, double& b, double& c);
// x^2 + y^2 + D x + E y + F = 0 of a circle or arc item.
void circleEquation(const CircleItem& circle, double& d, double& e, double& f);

// Cramer's rule on a1 x + b1 y + c1 = 0, a2 x + b2 y + c2 = 0: 1 solved, 0
// when |a1 b2 - b1 a2| < 0.0001 (outputs untouched).
int solveLinear2x2(double a1, double b1, double c1, double a2, double b2, double c2, double& x, double& y);
// Crossing of the two infinite lines of the items; 1 or 0 as solveLinear2x2.
int intersectLines(const LineItem& first, const LineItem& second, Point2D& out);
// a x + b = 0: 1 with x = -b/a; 0 for a = 0, b != 0; 1 with x = 0 when both are 0.
int linearRoot(double a, double b, double& x);
// a x^2 + b x + c = 0: the number of roots 0, 1 or 2.
int quadraticRoots(double a, double b, double c, double& x1, double& x2);
// Line a x + b y + c = 0 against the conic p x^2 + q x y + r y^2 + s x + t y + u = 0.
int solveLineConic(double a, double b, double c, double p, double q, double r, double s, double t, double u,
                   double& x1, double& y1, double& x2, double& y2);
// Infinite line of the item against the full circle of the circle or arc item.
int intersectLineCircle(const LineItem& line, const CircleItem& circle, Point2D& p1, Point2D& p2);
// Full circles of two circle or arc items; refused (0) for a missing item or
// output, the same item twice, coincident centres or a radius <= 1e-8.
int intersectCircles(const CircleItem* first, const CircleItem* second, Point2D* p1, Point2D* p2);

// Distance from the point to the infinite line P1-P2; the point becomes the foot.
double projectPointOnLine(Point2D& point, const Point2D& p1, const Point2D& p2);
// The point becomes its offset vector from the item's infinite line; returns its length.
double perpendicularVector(Point2D& point, const LineItem& line);
// Stretches the line over the rectangle of the two corners: its end points
// go to the smallest and the largest projection of the corners onto the
// line's direction (the start keeps its place on the line). A line without
// a direction stays as it is.
void fitLineToPoints(Point2D cornerA, Point2D cornerB, LineItem& line);

// Plane distance from the point to the centre.
double distanceToCentre(const Point2D& point, const CircleItem& circle);
// Distance to the bounded segment; the point moves to the nearest point.
double distanceToLineItem(Point2D& point, const LineItem& line);
// Distance to the full circle; the point moves.
double distanceToCircleItem(Point2D& point, const CircleItem& circle);
// Distance to the circle (kind 4) or the arc (kind 5); the point moves.
double distanceToArcItem(Point2D& point, const CircleItem& arc);
// Distance to the cubic piece walked as 20 chords; the point moves.
double distanceToCurveNode(Point2D& point, const CurveNode& node);
// The same, with the parameter of the nearest point (parameter may be null).
double distanceToCurveNodeAt(Point2D& point, const CurveNode& node, double* parameter);
// Crossings of the bounded segment A-B with the node's cubic sampled from u0
// to u1 by the step; at most 3 points are written.
int intersectSegmentCurveNode(const Point2D& a, const Point2D& b, const CurveNode& node, double step, double u0,
                              double u1, Point2D out[3]);

// Centre (x, y) and radius of the circle through three points into the
// item; 0 (item untouched) for collinear or coincident points.
int circleThroughThreePoints(const Point2D& p1, const Point2D& p2, const Point2D& p3, CircleItem& circle);
// Start and end angle (degrees) of the arc between a1 and a2 that runs
// counterclockwise through a3 when a3 lies strictly between them.
void setArcAnglesThrough(double a1, double a2, double a3, CircleItem& arc);
// The arc item of the arc-polyline piece ending at `current`; always true
// (the caller checks that the piece is an arc).
bool arcFromArcVertices(const ArcVertex& previous, const ArcVertex& current, CircleItem& arc);
// Fits the piece from previous.point to current.point tangent to the incoming
// direction: 1 with current's radius, centre, direction point and turn set
// (radius -1 for a straight piece); 0 (current unchanged) when the point lies
// back along the incoming direction or no arc can be solved.
int fitArcVertex(ArcVertex previous, ArcVertex& current);
// Extends the item's line across the rectangle of the two corners.
void extendLineToRect(double x1, double y1, double x2, double y2, LineItem& line);
