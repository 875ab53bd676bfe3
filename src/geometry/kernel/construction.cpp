/*
 * Solves plane constructions on lines, circles, arcs and curve nodes: intersections, projections,
 * nearest points, and circles, arcs or lines fitted to points. Items are first turned into
 * equation coefficients, which go to the 2x2 solver or to the line-conic solver, and the latter
 * reduces its case to quadraticRoots. Nothing is kept between calls: results leave through
 * reference or pointer arguments, and the intersection routines return how many points they found.
 * The distance routines use their point argument both ways, so a caller that still needs the
 * original point must copy it first.
 */
#include "geometry/kernel/construction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "records/item_records.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/nearest_points.h"

namespace {

double planeDistance(double ax, double ay, double bx, double by) {
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// The meeting points of the line through from and to with a circle whose
// centre lies at distance from the line, its foot on the line given: half
// the chord either side of the foot.  Measured along the line this stays
// exact on steep lines, where solving the circle's equation for x and
// taking y from the line divides by the line's small x extent.  The points
// come in the order the equation's roots have: the larger x first, on a
// line without x extent the larger y first.
int chordAboutFoot(Point2D from, Point2D to, Point2D foot, double distance, double radius, Point2D& p1,
                   Point2D& p2) {
    // Negated so that a NaN distance or radius counts as a miss as well.
    if (!(distance <= radius)) return 0;
    const double length = planeDistance(from.x, from.y, to.x, to.y);
    double ux = (to.x - from.x) / length, uy = (to.y - from.y) / length;
    const bool upright = std::fabs(to.x - from.x) < 0.00001;
    // Turns the unit direction towards larger x, or larger y on an upright line, so the order of
    // the results doesn't depend on which way the line was drawn.
    if (upright ? uy < 0.0 : ux < 0.0) {
        ux = -ux;
        uy = -uy;
    }
    // The factored form of radius² - distance² loses less precision when the line nearly touches
    // the circle and the two squares are almost equal.
    const double half = std::sqrt((radius - distance) * (radius + distance));
    p1 = Point2D{foot.x + half * ux, foot.y + half * uy};
    // Here p2 stays unwritten, so callers must go by the returned count.
    if (half == 0.0) return 1;
    p2 = Point2D{foot.x - half * ux, foot.y - half * uy};
    return 2;
}

}  // namespace

// Gives a x + b y + c = 0 with (a, b) of length 1, so that putting a point into the left side
// yields its signed distance from the line. The line from (0, 5) to (10, 5) first gives 0, 10, -50
// and after scaling 0, 1, -5, that is y = 5.
void lineEquation(const LineItem& line, double& a, double& b, double& c) {
    const double x1 = line.start.x, y1 = line.start.y;
    const double x2 = line.end.x, y2 = line.end.y;
    a = y1 - y2;
    b = x2 - x1;
    if (a == 0.0 && b == 0.0) {
        // A line without length: the horizontal line through its point.
        a = 0.0;
        b = 1.0;
        c = -y1;
        return;
    }
    c = x1 * y2 - x2 * y1;
    const double length = std::sqrt(a * a + b * b);
    a /= length;
    b /= length;
    c /= length;
}

// Coefficients of x² + y² + d x + e y + f = 0, the expanded form of the circle. The factors of x²
// and y² are 1, which is what callers pass to solveLineConic as p and r.
void circleEquation(const CircleItem& circle, double& d, double& e, double& f) {
    d = -2.0 * circle.centre.x;
    e = -2.0 * circle.centre.y;
    f = circle.centre.x * circle.centre.x + circle.centre.y * circle.centre.y - circle.radius * circle.radius;
}

// Cramer's rule for a1 x + b1 y + c1 = 0 and a2 x + b2 y + c2 = 0; the constants stand on the left
// side, so callers must pass them with that sign. On 0, x and y stay unwritten.
int solveLinear2x2(double a1, double b1, double c1, double a2, double b2, double c2, double& x, double& y) {
    const double g = a1 * b2 - b1 * a2;
    // For two lines from lineEquation the determinant is the sine of the angle between them, so
    // this rejects nearly parallel lines whatever their length. Other callers pass unscaled
    // coefficients, where the size of the input counts too. NaN is also rejected.
    if (!(std::fabs(g) >= kDeterminantLimit)) return 0;
    x = (b1 * c2 - b2 * c1) / g;
    y = (a2 * c1 - a1 * c2) / g;
    return 1;
}

// Treats both items as unbounded lines: the meeting point may lie beyond the drawn ends. Parallel
// lines return 0 and leave out as it was.
int intersectLines(const LineItem& first, const LineItem& second, Point2D& out) {
    double a1, b1, c1, a2, b2, c2;
    lineEquation(first, a1, b1, c1);
    lineEquation(second, a2, b2, c2);
    double x, y;
    if (!solveLinear2x2(a1, b1, c1, a2, b2, c2, x, y)) return 0;
    out = Point2D{x, y};
    return 1;
}

// Solves a x + b = 0. When both coefficients are 0 every x fits, and 0 is reported as the one
// root.
int linearRoot(double a, double b, double& x) {
    if (a != 0.0) {
        x = -b / a;
        return 1;
    }
    if (b != 0.0) return 0;
    x = 0.0;
    return 1;
}

// Solves a x² + b x + c = 0 and returns the number of roots written. For 1, -3, 2 the discriminant
// is 1, giving x1 = 2 and x2 = 1; with a negative a the smaller root comes first.
int quadraticRoots(double a, double b, double c, double& x1, double& x2) {
    if (a == 0.0) return linearRoot(b, c, x1);
    if (c == 0.0) {
        x1 = 0.0;
        x2 = -b / a;
        return 2;
    }
    const double d = b * b - 4.0 * a * c;
    // A discriminant within kTolerance of 0, even a slightly negative one, counts as a touch and
    // gives one root. Rounding would otherwise turn a tangent into a miss or into two nearly equal
    // points.
    if (std::fabs(d) > kTolerance) {
        if (d < 0.0) return 0;
        const double root = std::sqrt(d);
        x1 = (root - b) / (2.0 * a);
        x2 = -(b + root) / (2.0 * a);
        return 2;
    }
    x1 = -b / (2.0 * a);
    return 1;
}

// Meets the line a x + b y + c = 0 with the conic p x² + q x y + r y² + s x + t y + u = 0. One
// coordinate is eliminated through the line, and the quadratic left over supplies the other. Point
// 2 is written only when the result is 2.
int solveLineConic(double a, double b, double c, double p, double q, double r, double s, double t, double u,
                   double& x1, double& y1, double& x2, double& y2) {
    const bool useA = std::fabs(a) >= 0.00001;
    const bool useB = std::fabs(b) >= 0.00001;
    double r1 = 0.0, r2 = 0.0;
    int n = 0;
    if (useA && useB) {
        // Substitutes y = -(c + a x) / b and multiplies through by b², so the quadratic in x
        // itself contains no division.
        n = quadraticRoots(b * b * p + a * (a * r - b * q), b * (b * s - a * t) + (2.0 * a * r - b * q) * c,
                           c * (r * c - b * t) + b * b * u, r1, r2);
        if (n >= 1) {
            x1 = r1;
            y1 = -(c + a * r1) / b;
        }
        if (n == 2) {
            x2 = r2;
            y2 = -(c + a * r2) / b;
        }
        return n;
    }
    // With b close to 0 the line is upright: x is fixed, and dividing by b must be avoided, so the
    // quadratic is solved for y.
    if (useA) {
        const double x = -c / a;
        n = quadraticRoots(r, t + q * x, u + x * (s + x * p), r1, r2);
        if (n >= 1) {
            x1 = x;
            y1 = r1;
        }
        if (n == 2) {
            x2 = x;
            y2 = r2;
        }
        return n;
    }
    // The level case, solved for x. For y = 3 (0, 1, -3) and the circle x² + y² - 25 = 0 the
    // quadratic is x² - 16 = 0, giving (4, 3) and (-4, 3).
    if (useB) {
        const double y = -c / b;
        n = quadraticRoots(p, s + q * y, u + y * (t + y * r), r1, r2);
        if (n >= 1) {
            x1 = r1;
            y1 = y;
        }
        if (n == 2) {
            x2 = r2;
            y2 = y;
        }
        return n;
    }
    return 0;
}

// Works on the unbounded line, so hits may lie outside the drawn segment. The centre is projected
// onto the line first, and its distance decides between touch, chord and miss.
int intersectLineCircle(const LineItem& line, const CircleItem& circle, Point2D& p1, Point2D& p2) {
    Point2D foot{circle.centre.x, circle.centre.y};
    const double distance = projectPointOnLine(foot, toPoint2D(line.start), toPoint2D(line.end));
    // Must come before the chord: a line missing the circle by no more than the tolerance still
    // gives its foot as the touching point.
    if (std::fabs(distance - circle.radius) <= kTolerance) {
        p1 = foot;
        return 1;
    }
    const Point2D from = toPoint2D(line.start), to = toPoint2D(line.end);
    // chordAboutFoot divides by the line's length, so a line without length goes on to the
    // equations below, where lineEquation makes it horizontal.
    if (from.x != to.x || from.y != to.y)
        return chordAboutFoot(from, to, foot, distance, circle.radius, p1, p2);
    double a, b, c, d, e, f;
    lineEquation(line, a, b, c);
    circleEquation(circle, d, e, f);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const int n = solveLineConic(a, b, c, 1.0, 0.0, 1.0, d, e, f, x1, y1, x2, y2);
    if (n >= 1) p1 = Point2D{x1, y1};
    if (n == 2) p2 = Point2D{x2, y2};
    return n;
}

int intersectCircles(const CircleItem* first, const CircleItem* second, Point2D* p1, Point2D* p2) {
    if (!first || !second || !p1 || !p2 || first == second) return 0;
    const double dx = second->centre.x - first->centre.x;
    const double dy = second->centre.y - first->centre.y;
    // Circles with a common centre have no line joining the centres to work along; coinciding
    // circles therefore also return 0.
    if (std::fabs(dx) <= kTolerance && std::fabs(dy) <= kTolerance) return 0;
    if (first->radius <= kTolerance || second->radius <= kTolerance) return 0;
    const double d = std::sqrt(dx * dx + dy * dy);
    const CircleItem* big = first->radius >= second->radius ? first : second;
    const CircleItem* small = big == first ? second : first;
    const double r1 = big->radius;
    const double r2 = small->radius;
    // The sum of the radii is contact from outside, the difference contact from inside. Measuring
    // from the larger circle's centre towards the smaller one serves both: with radii 5 and 2,
    // centres 7 or 3 apart put the touch 5 from the larger centre.
    if (std::fabs(d - (r1 + r2)) <= kTolerance || std::fabs(d - (r1 - r2)) <= kTolerance) {
        const double ux = (small->centre.x - big->centre.x) / d;
        const double uy = (small->centre.y - big->centre.y) / d;
        const Point2D touch{big->centre.x + r1 * ux, big->centre.y + r1 * uy};
        *p1 = touch;
        *p2 = touch;
        return 1;
    }
    double d1, e1, f1, d2, e2, f2;
    circleEquation(*first, d1, e1, f1);
    circleEquation(*second, d2, e2, f2);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Subtracting the two circle equations cancels x² and y² and leaves the line through the
    // common points, which is then met with the second circle. Circles apart or one inside the
    // other give a negative discriminant and so 0.
    const int n = solveLineConic(d1 - d2, e1 - e2, f1 - f2, 1.0, 0.0, 1.0, d2, e2, f2, x1, y1, x2, y2);
    if (n >= 1) *p1 = Point2D{x1, y1};
    if (n == 2) *p2 = Point2D{x2, y2};
    return n;
}

// Replaces the point by its foot on the unbounded line through p1 and p2 and returns how far it
// moved. For (3, 4) and the line from (0, 0) to (10, 0) the point becomes (3, 0) and the result is
// 4. When p1 and p2 coincide the foot is p1.
double projectPointOnLine(Point2D& point, const Point2D& p1, const Point2D& p2) {
    const Point2D given = point;
    Point2D foot = p1;
    if (p1.x != p2.x || p1.y != p2.y) {
        const double length = planeDistance(p1.x, p1.y, p2.x, p2.y);
        const double ux = (p2.x - p1.x) / length;
        const double uy = (p2.y - p1.y) / length;
        const double s = (given.x - p1.x) * ux + (given.y - p1.y) * uy;
        foot = Point2D{p1.x + ux * s, p1.y + uy * s};
    }
    point = foot;
    return planeDistance(given.x, given.y, foot.x, foot.y);
}

// Turns the point into the vector from its foot on the line to itself, so on return it is an
// offset and no longer a position. The result is the vector's length.
double perpendicularVector(Point2D& point, const LineItem& line) {
    Point2D foot = point;
    projectPointOnLine(foot, toPoint2D(line.start), toPoint2D(line.end));
    point = Point2D{point.x - foot.x, point.y - foot.y};
    return std::sqrt(point.x * point.x + point.y * point.y);
}

double distanceToCentre(const Point2D& point, const CircleItem& circle) {
    return planeDistance(point.x, point.y, circle.centre.x, circle.centre.y);
}

// Measures to the segment between the ends, unlike projectPointOnLine, which takes the line as
// unbounded.
double distanceToLineItem(Point2D& point, const LineItem& line) {
    return nearestPointOnSegment(line.start.x, line.start.y, line.end.x, line.end.y, point);
}

double distanceToCircleItem(Point2D& point, const CircleItem& circle) {
    return nearestPointOnCircle(circle.centre.x, circle.centre.y, circle.radius, point);
}

double distanceToArcItem(Point2D& point, const CircleItem& arc) {
    // A full circle is handled before the angles are read, so they play no part for that kind.
    if (arc.header.kind == Kind::Circle) return distanceToCircleItem(point, arc);
    // Degrees to radians through pi/2 and 1/90, as the item code has always done.
    const double factor = kHalfPi * 0.011111111111111112;
    return nearestPointOnArc(arc.centre.x, arc.centre.y, arc.radius, arc.startAngle * factor,
                             arc.endAngle * factor, point);
}

double distanceToCurveNode(Point2D& point, const CurveNode& node) {
    return distanceToCurveNodeAt(point, node, nullptr);
}

// Approximates the curve by 20 chords between parameters 0 and 1 and keeps the nearest point
// found. That point lies on a chord, so it can be slightly off the curve. The start point is the
// first candidate, with parameter 0, and on a tie the earlier one stays. The parameter pointer may
// be null.
double distanceToCurveNodeAt(Point2D& point, const CurveNode& node, double* parameter) {
    const Point2D given = point;
    Point2D best{node.start.x, node.start.y};
    double bestDistance = planeDistance(given.x, given.y, best.x, best.y);
    double bestT = 0.0;
    Point2D previous = best;
    for (int i = 1; i <= 20; ++i) {
        const double t = 0.05 * i;
        const Point2D current = node.pointAt(t);
        Point2D candidate = given;
        const double d = nearestPointOnSegment(previous.x, previous.y, current.x, current.y, candidate);
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
            const double dx = current.x - previous.x;
            const double dy = current.y - previous.y;
            const double nx = candidate.x - previous.x;
            const double ny = candidate.y - previous.y;
            // The fraction along the chord is taken on the axis with the larger extent, which
            // keeps the divisor away from 0.
            double f = 0.0;
            // A chord without length leaves the fraction at 0.
            if (std::fabs(dy) >= std::fabs(dx)) {
                if (dy != 0.0) f = ny / dy;
            } else {
                f = nx / dx;
            }
            // Interpolates within the chord just tested: a hit at 0.4 of the chord ending at 0.35
            // gives 0.30 + 0.02 = 0.32.
            bestT = t - 0.05 + 0.05 * f;
        }
        previous = current;
    }
    point = best;
    if (parameter) *parameter = bestT;
    return bestDistance;
}

// Walks the curve from u0 in chords and tests each against the segment from a to b. At most three
// hits are stored, in the order of the walk, which is all that out can hold.
int intersectSegmentCurveNode(const Point2D& a, const Point2D& b, const CurveNode& node, double step, double u0,
                              double u1, Point2D out[3]) {
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(u0) || !std::isfinite(u1)) return 0;
    // Never more than a million samples, whatever step the caller passes.
    if (step < 1e-6) step = 1e-6;
    // Starts at the first multiple of step beyond u0, so that inner samples fall on the same grid
    // whatever the start: step 0.1 and u0 0.25 give 0.3.
    double u = step * (std::trunc(u0 / step) + 1.0);
    if (u >= 1.0001) return 0;
    Point2D previous = node.pointAt(u0);
    int hits = 0;
    while (true) {
        bool last = false;
        // A sample at or past u1 is pulled back to u1 and becomes the last one, so no chord
        // reaches beyond the requested range.
        if (u >= u1) {
            u = u1;
            last = true;
        }
        const Point2D current = node.pointAt(u);
        Point3D hit;
        const int code = segmentIntersection(Point3D{previous.x, previous.y, 0.0},
                                             Point3D{current.x, current.y, 0.0}, a, b, hit);
        if (code >= 1 && code <= 5) {
            out[hits++] = Point2D{hit.x, hit.y};
            if (hits == 3) break;
        }
        previous = current;
        if (last) break;
        u += step;
        if (u >= 1.0001) break;
    }
    return hits;
}

// Equal distance from p1 and p2, and from p1 and p3, gives two linear equations for the centre.
// Points in one line or coinciding points have no solution: the result is 0 and the circle is
// untouched. On success just the centre's x and y and the radius change.
int circleThroughThreePoints(const Point2D& p1, const Point2D& p2, const Point2D& p3, CircleItem& circle) {
    const double s1 = p1.x * p1.x + p1.y * p1.y;
    double x, y;
    if (!solveLinear2x2(2.0 * (p1.x - p2.x), 2.0 * (p1.y - p2.y), p2.x * p2.x + p2.y * p2.y - s1,
                        2.0 * (p1.x - p3.x), 2.0 * (p1.y - p3.y), p3.x * p3.x + p3.y * p3.y - s1, x, y))
        return 0;
    circle.centre.x = x;
    circle.centre.y = y;
    // The mean of the three distances spreads the rounding error over the points instead of
    // favouring one.
    circle.radius = (planeDistance(x, y, p1.x, p1.y) + planeDistance(x, y, p2.x, p2.y) +
                     planeDistance(x, y, p3.x, p3.y)) *
                    0.3333333333333333;
    return 1;
}

// Picks, of the two arcs between a1 and a2, the one containing a3. Angles are in degrees and
// compared as plain numbers, so all three must come from the same turn. For 300, 40 and 10 the
// value 10 is not between 40 and 300, so the arc runs from 300 to 400; the end may thus exceed
// 360.
void setArcAnglesThrough(double a1, double a2, double a3, CircleItem& arc) {
    const double lo = a1 < a2 ? a1 : a2;
    const double hi = a1 < a2 ? a2 : a1;
    if (lo < a3 && a3 < hi) {
        arc.startAngle = lo;
        arc.endAngle = hi;
    } else {
        arc.startAngle = hi;
        arc.endAngle = lo + 360.0;
    }
}

bool arcFromArcVertices(const ArcVertex& previous, const ArcVertex& current, CircleItem& arc) {
    arcItemFromArcVertex(previous, current, arc);
    return true;
}

// Continues an arc polyline smoothly: finds the arc that leaves the previous vertex along its
// direction and ends at the current point. From (0, 0) with direction (0, 1) to (2, 0) the centre
// is (1, 0), the radius 1 and the leaving direction (0, -1). A result of 0 leaves current
// unchanged.
int fitArcVertex(ArcVertex previous, ArcVertex& current) {
    const Point3D a = previous.point;
    const Point3D b = current.point;
    const double dx = previous.directionPoint.x - a.x;
    const double dy = previous.directionPoint.y - a.y;
    const double cx = b.x - a.x;
    const double cy = b.y - a.y;
    const double chordLength = std::sqrt(cx * cx + cy * cy);
    const double directionLength = std::sqrt(dx * dx + dy * dy);
    if (!(chordLength > 0.0) || !(directionLength > 0.0)) return 0;
    const double k = (cx * dx + cy * dy) / (chordLength * directionLength);
    // k is the cosine between direction and chord. Close to -1 the arc would have to turn back
    // almost a full circle, so it is refused.
    if (!(k >= -0.997)) return 0;
    // Within about 4.4 degrees of the chord the piece is made straight: radius -1 marks it, the
    // direction carries on unchanged, and centre and turn keep their old values.
    if (k > 0.997) {
        current.radius = -1.0;
        current.directionPoint.x = b.x + dx;
        current.directionPoint.y = b.y + dy;
        return 1;
    }
    // Both systems are solved before anything is written: a chord or a
    // direction too short for them leaves the vertex as it was.
    double mx, my;
    // The centre is where the chord's perpendicular bisector meets the line through a at right
    // angles to the incoming direction.
    if (!solveLinear2x2(2.0 * cx, 2.0 * cy, -((b.x * b.x + b.y * b.y) - (a.x * a.x + a.y * a.y)), dx, dy,
                        -(dx * a.x + dy * a.y), mx, my))
        return 0;
    // Leaving direction: the incoming direction reflected across the chord.
    const double px = cy, py = -cx;
    double vx, vy;
    // The component along the chord is kept and the one across it changes sign, as the tangents at
    // both ends of an arc require.
    if (!solveLinear2x2(cx, cy, -(cx * dx + cy * dy), px, py, px * dx + py * dy, vx, vy)) return 0;
    current.radius = (planeDistance(a.x, a.y, mx, my) + planeDistance(b.x, b.y, mx, my)) / 2.0;
    current.centre = Point3D{mx, my, 0.0};
    current.directionPoint.x = b.x + vx;
    current.directionPoint.y = b.y + vy;
    // The cross product of chord and direction: its sign tells the side the arc bends to, positive
    // for clockwise with y pointing up.
    current.turn = cx * dy - dx * cy;
    return 1;
}

// Stretches or cuts the line to the rectangle with opposite corners (x1, y1) and (x2, y2), keeping
// its sense of direction. Elevations are not touched.
void extendLineToRect(double x1, double y1, double x2, double y2, LineItem& line) {
    const double lx1 = line.start.x, ly1 = line.start.y;
    const double lx2 = line.end.x, ly2 = line.end.y;
    const double dy = ly2 - ly1;
    const double dx = lx2 - lx1;
    Point2D first, second;
    // Nearly level or upright lines are handled apart because the general case divides by the
    // slope; they come out exactly level or upright through the old start.
    if (std::fabs(dy) < 0.01) {
        first = Point2D{x1, ly1};
        second = Point2D{x2, ly1};
    } else if (std::fabs(dx) < 0.01) {
        first = Point2D{lx1, y1};
        second = Point2D{lx1, y2};
    } else {
        const double slope = dy / dx;
        Point2D p[4] = {
            Point2D{x1, ly1 + slope * (x1 - lx1)},
            Point2D{lx1 + (y1 - ly1) / slope, y1},
            Point2D{x2, ly1 + slope * (x2 - lx1)},
            Point2D{lx1 + (y2 - ly1) / slope, y2},
        };
        // Sorts the crossings with the four side lines by x; the middle two are on the rectangle
        // if the line passes through it. For sides 0 and 10 and y = 2 + x / 2 the x values are -4,
        // 0, 10, 16, leaving (0, 2) and (10, 7).
        for (int i = 0; i < 4; ++i) {
            for (int j = i + 1; j < 4; ++j) {
                if (p[j].x < p[i].x) {
                    const Point2D t = p[i];
                    p[i] = p[j];
                    p[j] = t;
                }
            }
        }
        first = p[1];
        second = p[2];
    }
    const double toOld2 = (first.x - lx2) * (first.x - lx2) + (first.y - ly2) * (first.y - ly2);
    const double toOld1 = (first.x - lx1) * (first.x - lx1) + (first.y - ly1) * (first.y - ly1);
    // The crossing nearer the old start becomes the new start, so the line isn't reversed by the
    // sorting.
    if (toOld2 > toOld1) {
        line.start.x = first.x;
        line.start.y = first.y;
        line.end.x = second.x;
        line.end.y = second.y;
    } else {
        line.start.x = second.x;
        line.start.y = second.y;
        line.end.x = first.x;
        line.end.y = first.y;
    }
}

// Moves the ends along the line's own direction to the projections of the two corners, whichever
// order they come in. The line from (0, 0) to (1, 0) with corners (8, 3) and (-2, 5) becomes (-2,
// 0) to (8, 0). A line too short to have a direction stays as it is.
void fitLineToPoints(Point2D cornerA, Point2D cornerB, LineItem& line) {
    const double dx = line.end.x - line.start.x;
    const double dy = line.end.y - line.start.y;
    const double length = std::hypot(dx, dy);
    constexpr double kNoDirection = 1e-8;
    if (length < kNoDirection) return;
    const Point2D d{dx / length, dy / length};
    const double ta = (cornerA.x - line.start.x) * d.x + (cornerA.y - line.start.y) * d.y;
    const double tb = (cornerB.x - line.start.x) * d.x + (cornerB.y - line.start.y) * d.y;
    const double low = std::min(ta, tb);
    const double high = std::max(ta, tb);
    // Copied because line.start is overwritten before the new end is worked out from it; both ends
    // take its elevation.
    const Point3D start = line.start;
    line.start = {start.x + low * d.x, start.y + low * d.y, start.z};
    line.end = {start.x + high * d.x, start.y + high * d.y, start.z};
}
