#pragma once
// Circles of a given radius touching two items, fillets between two lines,
// and circles touching three lines. The clicks on the items choose among the
// geometric solutions; results go into circle or arc items prepared by the
// caller (radius set beforehand where it is given).

#include <cstddef>
#include <cstdint>

#include "platform/value_records.h"
#include "platform/memory.h"

struct LineItem;
struct CircleItem;

// A tangent-circle candidate: the fields of a curve segment up to its end
// angle; start and end are the touching points on the first and second item,
// the angles those of the touching points about the centre in degrees, in
// (-180, 180]. The first word is free for a valid flag while filtering.
struct TangentCandidate {
    int32_t valid = 1;
    int32_t padding = 0;
    Point3D centre;
    Point3D start;
    Point3D end;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
};
static_assert(sizeof(TangentCandidate) == 104);

// Room for this many candidates in a candidate Handle.
inline constexpr int kMaxTangentCandidates = 8;

// Fillet of radius arc.radius between two lines: both lines trimmed or
// extended to their touching points, the arc set through the corner's
// direction. 1 done, 0 for parallel lines or a line that lies wholly on the
// corner's side of its touching point (line 1 may then already be changed).
int filletLines(const Point2D& click1, LineItem& line1, const Point2D& click2, LineItem& line2,
                CircleItem& arc);
// Centre of the circle of radius circle.radius touching both lines in the
// sector of the clicks; the clicks become the touching points. 0 for
// parallel lines.
int circleTangentToLines(Point2D& click1, const LineItem& line1, Point2D& click2, const LineItem& line2,
                         CircleItem& circle);
// Circles of the radius touching both circles, into the Handle (grown to 8
// candidates); the count is also written out.
int tangentCirclesOfCircles(const CircleItem& circle1, const CircleItem& circle2, double radius, int& count,
                            Handle candidates);
// Circles of the radius touching the line and the circle.
int tangentCirclesOfLineCircle(const LineItem& line, const CircleItem& circle, double radius, int& count,
                               Handle candidates);
// The circle touching three lines nearest the clicks: 1, or 0 without a
// candidate.
int circleTangentToThreeLines(const Point2D& click1, const LineItem& line1, const Point2D& click2,
                              const LineItem& line2, const Point2D& click3, const LineItem& line3,
                              CircleItem& circle);
// Circles touching a line and two circles, two lines and a circle, and three
// circles: the candidate whose touching points lie nearest the clicks is
// written (centre and radius). 1, or 0 without a candidate.
int circleTangentToLineCircles(const Point2D& click1, const LineItem& line, const Point2D& click2,
                               const CircleItem& circle1, const Point2D& click3, const CircleItem& circle2,
                               CircleItem& circle);
int circleTangentToLinesCircle(const Point2D& click1, const LineItem& line1, const Point2D& click2,
                               const LineItem& line2, const Point2D& click3, const CircleItem& circle1,
                               CircleItem& circle);
int circleTangentToThreeCircles(const Point2D& click1, const CircleItem& circle1, const Point2D& click2,
                                const CircleItem& circle2, const Point2D& click3, const CircleItem& circle3,
                                CircleItem& circle);

// Fillet arc of the radius between two circle or arc items, chosen by the
// clicks K1 on item 1 and K2 on item 2: 0 none, 1 the arc touches both
// items, 2 it touches only their full circles. On success the arc item gets
// centre, radius and angles and the clicks become the touching points.
int filletCircles(const CircleItem& circle1, const CircleItem& circle2, double radius, Point2D& click1,
                  Point2D& click2, CircleItem& arc);
// The same between a line (click K1) and a circle or arc item (click K2).
int filletLineCircle(const LineItem& line, const CircleItem& circle, double radius, Point2D& clickOnLine,
                     Point2D& clickOnCircle, CircleItem& arc);
// The fillet tools: the clicks are exchanged when click 1 does not lie on
// item 1 (or, for two circles, click 2 not on item 2); the radius comes from
// the arc item. True for the results 1 and 2.
bool pickFilletCircles(Point2D click1, const CircleItem& circle1, Point2D click2, const CircleItem& circle2,
                       CircleItem& arc);
bool pickFilletLineCircle(Point2D click1, const LineItem& line, Point2D click2, const CircleItem& circle,
                          CircleItem& arc);
