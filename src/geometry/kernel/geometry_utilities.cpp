/*
 * Answers plane questions about points, segments, directions and closed polygons, comparing
 * coordinates within a small tolerance. The segment intersections share one path: reject segments
 * without length, sort out parallel cases, let lineCrossing find where the unbounded lines meet,
 * then keep that point only if it lies within the bounded parts. The polygon test adds up one step
 * per edge, taken from the region codes of the edge's two ends. Polygons held in a Handle are
 * closed, so the last point repeats the first, and the Handle's capacity is checked before points
 * are read. Nothing is kept between calls.
 */
#include "geometry/kernel/geometry_utilities.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "records/item_records.h"

namespace {

constexpr double kEps = kTolerance;

// Arc tangent that gives 0 for a vector within the tolerance of zero.
double safeAngleRad(double dy, double dx) {
    if (std::fabs(dy) <= kEps && std::fabs(dx) <= kEps) return 0.0;
    return std::atan2(dy, dx);
}

// The bounds may come in either order, so the direction of a segment does not matter. Both are
// widened by the tolerance, which lets a rounded end point still count as within.
bool within(double v, double a, double b) {
    const double lo = a < b ? a : b;
    const double hi = a < b ? b : a;
    return lo - kEps < v && v < hi + kEps;
}

bool withinRanges(double x, double y, double ax, double ay, double bx, double by) {
    return within(x, ax, bx) && within(y, ay, by);
}

bool coincide2(double ax, double ay, double bx, double by) {
    return std::fabs(ax - bx) < kEps && std::fabs(ay - by) < kEps;
}

// Number of Point3D a Handle can hold.
int handlePointCapacity(Handle h) {
    if (!h || !h->data) return 0;
    // The division rounds down, so a trailing part of a point is not counted.
    return getHandleSize(h) / static_cast<int>(sizeof(Point3D));
}

// The collinear procedure of segmentIntersection. mode 0: general sloped
// segments (coincidence in x and y, side tests on x); 1: vertical (u = y);
// 2: horizontal (u = x).
int collinearMeeting(const Point3D& a, const Point3D& b, const Point2D& c, const Point2D& d, int mode,
                     Point3D& out) {
    auto u = [mode](double x, double y) { return mode == 1 ? y : x; };
    auto co = [&](double px, double py, double qx, double qy) {
        // On a sloped line both coordinates must agree. For the vertical and horizontal modes the
        // caller has already matched the other axis, so comparing u is enough.
        if (mode == 0) return coincide2(px, py, qx, qy);
        return std::fabs(u(px, py) - u(qx, qy)) < kEps;
    };
    // Both points strictly on the same side of s.
    auto sameSide = [&](double p, double q, double s) {
        return (p < s - kEps && q < s - kEps) || (p > s + kEps && q > s + kEps);
    };
    const double ua = u(a.x, a.y), ub = u(b.x, b.y), uc = u(c.x, c.y), ud = u(d.x, d.y);
    if (co(c.x, c.y, a.x, a.y)) {
        out = a;
        // The free ends decide: on the same side of the shared point the segments overlap,
        // otherwise they only touch. With A, B, C at u = 0, 10, 10, the match is C with B; D at 4
        // lies on A's side and gives 4, D at 15 gives 5.
        return sameSide(ud, ub, ua) ? 4 : 5;
    }
    if (co(c.x, c.y, b.x, b.y)) {
        out = b;
        return sameSide(ud, ua, ub) ? 4 : 5;
    }
    if (co(d.x, d.y, b.x, b.y)) {
        out = b;
        return sameSide(uc, ua, ub) ? 4 : 5;
    }
    if (co(d.x, d.y, a.x, a.y)) {
        out = a;
        return sameSide(uc, ub, ua) ? 4 : 5;
    }
    auto strictlyIn = [](double v, double p, double q) {
        const double lo = p < q ? p : q;
        const double hi = p < q ? q : p;
        return v > lo + kEps && v < hi - kEps;
    };
    auto inside = [&](const Point2D& p) {
        if (mode == 0) return strictlyIn(p.x, a.x, b.x) && strictlyIn(p.y, a.y, b.y);
        return strictlyIn(u(p.x, p.y), ua, ub);
    };
    return (inside(c) || inside(d)) ? 6 : 0;
}

// The line cases shared by the segment intersections: the crossing of the
// lines through A-B and C-D with z interpolated on A-B. Returns 0 when a
// crossing point was computed, 1 for two vertical lines, 2 for two
// horizontal lines, 3 for parallel sloped lines.
int lineCrossing(const Point3D& a, const Point3D& b, const Point2D& c, const Point2D& d, Point3D& p) {
    const bool cdVertical = std::fabs(d.x - c.x) < kEps;
    const bool abVertical = std::fabs(b.x - a.x) < kEps;
    if (cdVertical && abVertical) return 1;
    if (std::fabs(d.y - c.y) < kEps && std::fabs(b.y - a.y) < kEps) return 2;
    // A-B cannot be vertical here, so dividing by its x extent is sound. For A (0,0,0), B
    // (10,0,10) and C-D on x = 5, the result is (5,0) with z = 10 - 10 * 5 / 10 = 5.
    if (cdVertical) {
        p.x = c.x;
        p.y = a.y + (b.y - a.y) * (c.x - a.x) / (b.x - a.x);
        p.z = b.z - (b.z - a.z) * (b.x - c.x) / (b.x - a.x);
        return 0;
    }
    const double m2 = (d.y - c.y) / (d.x - c.x);
    if (abVertical) {
        p.x = a.x;
        p.y = c.y + (a.x - c.x) * m2;
        // A-B has no x extent here, so z is interpolated over y instead.
        p.z = b.z - (b.z - a.z) * (b.y - p.y) / (b.y - a.y);
        return 0;
    }
    const double m1 = (b.y - a.y) / (b.x - a.x);
    if (std::fabs(m2 - m1) < kEps) return 3;
    // Setting c.y + m2 * (x - c.x) equal to a.y + m1 * (x - a.x) and solving for x gives this
    // quotient. The parallel test above keeps the divisor away from zero.
    p.x = (m2 * c.x - m1 * a.x - c.y + a.y) / (m2 - m1);
    p.y = c.y + (p.x - c.x) / (d.x - c.x) * (d.y - c.y);
    p.z = b.z - (b.z - a.z) * (b.x - p.x) / (b.x - a.x);
    return 0;
}

bool degenerate(double ax, double ay, double bx, double by) {
    return std::fabs(bx - ax) < kEps && std::fabs(by - ay) < kEps;
}

}  // namespace

// The segments arrive as copies, so out may be the same object as one of the caller's arguments.
// It is left untouched when the code is 0 or 6.
int segmentIntersection(Point3D a, Point3D b, Point2D c, Point2D d, Point3D& out) {
    if (degenerate(c.x, c.y, d.x, d.y) || degenerate(a.x, a.y, b.x, b.y)) return 0;
    const bool cdVertical = std::fabs(d.x - c.x) < kEps;
    const bool abVertical = std::fabs(b.x - a.x) < kEps;
    if (cdVertical && abVertical) {
        // Two vertical segments can meet only if they share the same x; after that the problem is
        // one-dimensional in y.
        if (std::fabs(a.x - c.x) >= kEps) return 0;
        return collinearMeeting(a, b, c, d, 1, out);
    }
    if (std::fabs(d.y - c.y) < kEps && std::fabs(b.y - a.y) < kEps) {
        if (std::fabs(a.y - c.y) >= kEps) return 0;
        return collinearMeeting(a, b, c, d, 2, out);
    }
    Point3D p;
    if (!cdVertical && !abVertical) {
        const double m2 = (d.y - c.y) / (d.x - c.x);
        const double m1 = (b.y - a.y) / (b.x - a.x);
        if (std::fabs(m2 - m1) < kEps) {
            // For parallel slopes, A is checked against the line through C-D at A's own x. A gap
            // of a tolerance or more means separate lines.
            if (std::fabs(a.y - (c.y + (a.x - c.x) * m2)) >= kEps) return 0;
            return collinearMeeting(a, b, c, d, 0, out);
        }
    }
    if (lineCrossing(a, b, c, d, p) != 0) return 0;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
    // The point already lies on both lines, so testing it against each segment's bounding box is
    // enough to tell whether it lies on the segments.
    const bool inBoth = withinRanges(p.x, p.y, a.x, a.y, b.x, b.y) &&
                        withinRanges(p.x, p.y, c.x, c.y, d.x, d.y);
    int code = 0;
    // End points are tested before the plain crossing, since they also satisfy inBoth. With A
    // (0,0), B (10,0), C (10,-5), D (10,5) the point is B but neither C nor D, giving 3; moving
    // C-D to x = 5 gives 1.
    if (coincide2(p.x, p.y, a.x, a.y) || coincide2(p.x, p.y, b.x, b.y)) {
        if (coincide2(p.x, p.y, c.x, c.y) || coincide2(p.x, p.y, d.x, d.y))
            code = 2;
        else if (inBoth)
            code = 3;
    } else if ((coincide2(p.x, p.y, c.x, c.y) || coincide2(p.x, p.y, d.x, d.y)) && inBoth) {
        code = 3;
    } else if (inBoth) {
        code = 1;
    }
    if (code != 0) out = p;
    return code;
}

bool segmentIntersectionZ(Point3D a, Point3D b, Point2D c, Point2D d, Point3D& out) {
    if (degenerate(c.x, c.y, d.x, d.y) || degenerate(a.x, a.y, b.x, b.y)) return false;
    Point3D p;
    // Parallel segments give false here even when they lie on one line and overlap;
    // segmentIntersection is the routine that tells those cases apart.
    if (lineCrossing(a, b, c, d, p) != 0) return false;
    if (!withinRanges(p.x, p.y, a.x, a.y, b.x, b.y) || !withinRanges(p.x, p.y, c.x, c.y, d.x, d.y))
        return false;
    out = p;
    return true;
}

bool segmentLineIntersectionZ(Point3D a, Point3D b, Point2D c, Point2D d, Point3D& out) {
    if (degenerate(c.x, c.y, d.x, d.y) || degenerate(a.x, a.y, b.x, b.y)) return false;
    Point3D p;
    if (lineCrossing(a, b, c, d, p) != 0) return false;
    // Only A-B limits the point. With A (0,0), B (10,0), C (5,5), D (5,8) the crossing (5,0) is
    // accepted here, while segmentIntersectionZ rejects it as lying beyond C-D.
    if (!withinRanges(p.x, p.y, a.x, a.y, b.x, b.y)) return false;
    out = p;
    return true;
}

// Vertical lines are handled apart because they have no finite slope. When the result is false,
// out keeps its former value.
bool lineIntersection(Point2D a1, Point2D a2, Point2D b1, Point2D b2, Point2D& out) {
    const bool v1 = std::fabs(a2.x - a1.x) < kEps;
    const bool v2 = std::fabs(b2.x - b1.x) < kEps;
    if (v1 && v2) return false;
    if (std::fabs(a2.y - a1.y) < kEps && std::fabs(b2.y - b1.y) < kEps) return false;
    if (v2) {
        out.x = b1.x;
        out.y = a1.y + (out.x - a1.x) * (a2.y - a1.y) / (a2.x - a1.x);
        return true;
    }
    const double m2 = (b2.y - b1.y) / (b2.x - b1.x);
    if (v1) {
        out.x = a1.x;
        out.y = b1.y + (out.x - b1.x) * m2;
        return true;
    }
    const double m1 = (a2.y - a1.y) / (a2.x - a1.x);
    if (std::fabs(m2 - m1) < kEps) return false;
    out.x = (b1.x * m2 - a1.x * m1 - b1.y + a1.y) / (m2 - m1);
    out.y = b1.y + (out.x - b1.x) * m2;
    return true;
}

double vectorAngleDeg(Point3D from, Point3D to) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    // Directions along an axis are answered directly, so they come out as exact multiples of 90
    // and not as rounded arc cosines.
    if (std::fabs(dy) < kEps) return dx < -1e-8 ? 180.0 : 0.0;
    if (std::fabs(dx) < kEps) return dy < -1e-8 ? 270.0 : 90.0;
    double c = dx / std::sqrt(dx * dx + dy * dy);
    // Rounding can push the quotient just past 1, where acos would return NaN.
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    const double a = std::acos(c) * 57.29577951307855;
    // The arc cosine covers only 0 to 180, so directions below the x axis are mirrored. For
    // (-1,-1) it gives 135, which becomes 225.
    return dy > kEps ? a : 360.0 - a;
}

double sweepAngleDeg(Point3D p, Point3D v, Point3D q) {
    double s = vectorAngleDeg(v, q) + (360.0 - vectorAngleDeg(v, p));
    // With P at 30 and Q at 120 the sum is 120 + 330 = 450, reduced to 90. The slack above 360
    // keeps nearly equal directions at a full turn, not close to 0.
    if (s > 360.00000001) s -= 360.0;
    return s;
}

double pointAngleDeg(const Point2D& point, const Point2D& centre) {
    double a = safeAngleRad(point.y - centre.y, point.x - centre.x) * 180.0 * 0.3183098861837697;
    // The arc tangent runs from -180 to 180 after conversion, so a point straight below the centre
    // changes from -90 to 270.
    if (a < 0.0) a += 360.0;
    if (a > 360.0) a -= 360.0;
    return a;
}

double leftNormalAngleDeg(Point2D from, Point2D to) {
    double a = vectorAngleDeg(toPoint3D(from), toPoint3D(to)) + 90.0;
    // The early limit brings a direction a hair short of 270 down beside 0, where it sorts
    // together with exact 270. The result can therefore be very slightly negative, which
    // leftNormalAngle360 avoids.
    if (a >= 359.99999999) a -= 360.0;
    return a;
}

double leftNormalAngle360(Point2D from, Point2D to) {
    double a = vectorAngleDeg(toPoint3D(from), toPoint3D(to)) + 90.0;
    if (a >= 360.0) a -= 360.0;
    return a;
}

// The y test comes first, and a vertex that coincides with p falls through to west. Callers that
// need to know about coincidence must test for it beforehand, as rayCrossingStep does for v.
int pointRegionCode(const Point3D& v, const Point2D& p) {
    if (std::fabs(v.y - p.y) < kEps) return v.x > p.x + kEps ? kRegionEast : kRegionWest;
    if (std::fabs(v.x - p.x) < kEps) return v.y > p.y + kEps ? kRegionNorth : kRegionSouth;
    if (v.y > p.y + kEps) return v.x > p.x + kEps ? kRegionNorthEast : kRegionNorthWest;
    return v.x > p.x + kEps ? kRegionSouthEast : kRegionSouthWest;
}

RayStep rayCrossingStep(const Point3D& prev, const Point3D& v, const Point2D& p) {
    if (coincide2(v.x, v.y, p.x, p.y)) return RayStep::kOnBoundary;
    // Joining the two bits with OR drops the direction of the edge, so each case covers both ways
    // of running through it.
    switch (pointRegionCode(prev, p) | pointRegionCode(v, p)) {
    // The edge runs through p along a line of it.
    case kRegionEast | kRegionWest:
    case kRegionNorth | kRegionSouth:
        return RayStep::kOnBoundary;
    // From the south-west to the north-east or from the north-west to
    // the south-east: the side of p decides.
    case kRegionSouthWest | kRegionNorthEast:
    case kRegionNorthWest | kRegionSouthEast: {
        // d is how far p lies to the right of the edge at p's height; a positive value means the
        // ray towards -x meets the edge. The ends lie on opposite sides of p.y, so the divisor is
        // not zero.
        const double d = p.x - (v.x + (p.y - v.y) * (prev.x - v.x) / (prev.y - v.y));
        if (std::fabs(d) < kEps) return RayStep::kOnBoundary;
        return d > 0.0 ? RayStep::kCrossing : RayStep::kNone;
    }
    // Across the ray towards -x.
    case kRegionSouthWest | kRegionNorth:
    case kRegionNorthWest | kRegionSouthWest:
    case kRegionNorthWest | kRegionSouth:
        return RayStep::kCrossing;
    // Ending on the ray.
    case kRegionWest | kRegionSouthWest:
    case kRegionWest | kRegionSouth:
    case kRegionWest | kRegionSouthEast:
        return RayStep::kHalfCrossing;
    default:
        return RayStep::kNone;
    }
}

PointLocation rayTestOpenRing(Point2D p, const Point3D* points, int n) {
    if (!points || n <= 0) return PointLocation::kOutside;
    RayTally tally;
    for (int i = 0; i < n; ++i) {
        // Stopping early is sound because a boundary hit overrides the counts in the result.
        if (!tally.add(rayCrossingStep(points[i == 0 ? n - 1 : i - 1], points[i], p))) break;
    }
    return tally.result();
}

int classifyPointInPolygon(Point2D p, Handle polygon, int count) {
    if (count < 3 || handlePointCapacity(polygon) < count) return -1;
    // The closing point is left out, because rayTestOpenRing joins the last point to the first
    // itself.
    return static_cast<int>(rayTestOpenRing(p, handleData<Point3D>(polygon), count - 1));
}

int pointInPolygon(Point2D p, Handle polygon, int count) {
    // An unusable polygon gives -1 above and so reads as 0, the same as a point outside.
    return classifyPointInPolygon(p, polygon, count) + 1;
}

int pointInPolygonXY(double x, double y, Handle polygon, int count) {
    return pointInPolygon(Point2D{x, y}, polygon, count);
}

bool pointOnSegment(Point2D p, Point3D s, Point3D e) {
    if (!withinRanges(p.x, p.y, s.x, s.y, e.x, e.y)) return false;
    // The line is evaluated along its longer axis, so the divisor is the larger extent. For S
    // (0,0), E (10,5) and p.x = 4 the expected y is 2. The tolerance applies along the other axis,
    // not at right angles to the segment.
    if (std::fabs(s.x - e.x) > std::fabs(s.y - e.y))
        return std::fabs(p.y - (s.y + (e.y - s.y) / (e.x - s.x) * (p.x - s.x))) < kEps;
    // The x extent is no larger than the y extent here, so a zero y extent means both are zero.
    if (std::fabs(s.y - e.y) == 0.0) {
        // Both differences zero: a point segment.
        return coincide2(p.x, p.y, s.x, s.y);
    }
    return std::fabs(p.x - (s.x + (e.x - s.x) / (e.y - s.y) * (p.y - s.y))) < kEps;
}

bool pointInsideSegment(Point2D p, Point3D s, Point3D e) {
    if (coincide2(p.x, p.y, s.x, s.y) || coincide2(p.x, p.y, e.x, e.y)) return false;
    return pointOnSegment(p, s, e);
}

int findEdgeThroughPoints(const Point2D& a, const Point2D& b, Handle polygon, int count) {
    if (count < 2 || handlePointCapacity(polygon) < count) return -1;
    const Point3D* pts = handleData<Point3D>(polygon);
    for (int j = 0; j + 1 < count; ++j) {
        // The first match wins: if both points sit on vertex 1, edge 0 is returned, not edge 1.
        if (pointOnSegment(a, pts[j], pts[j + 1]) && pointOnSegment(b, pts[j], pts[j + 1])) return j;
    }
    return -1;
}

bool pointsCoincide(Point3D a, Point3D b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    // This is a round tolerance, stricter than coincide2 on the diagonal: offsets of 0.8e-8 in
    // both x and y give about 1.13e-8 and fail here. Elevation is ignored.
    return std::sqrt(dx * dx + dy * dy) < 1e-8;
}

Point3D& planeNormal(Point3D& out, Point3D p1, Point3D p2, Point3D p3) {
    const double ux = p3.x - p2.x, uy = p3.y - p2.y, uz = p3.z - p2.z;
    const double vx = p1.x - p2.x, vy = p1.y - p2.y, vz = p1.z - p2.z;
    const double nx = uy * vz - uz * vy;
    const double ny = uz * vx - ux * vz;
    const double nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0.0 && std::isfinite(len)) {
        // Points running counterclockwise seen from above give a normal towards +z. The points are
        // copies, so out may be one of them.
        out = Point3D{nx / len, ny / len, nz / len};
    } else {
        out = Point3D{0.0, 0.0, 0.0};
    }
    return out;
}

int lowestPointIndex(const Point3D* points, int count) {
    if (!points || count <= 0) return 0;
    int best = 0;
    for (int i = 1; i < count; ++i) {
        const Point3D& p = points[i];
        const Point3D& b = points[best];
        // A later point must be smaller by more than the tolerance to win, so the earliest of
        // equal points is kept.
        if (p.x + kEps < b.x || (std::fabs(b.x - p.x) < kEps && p.y + kEps < b.y)) best = i;
    }
    return best;
}

void skipRepeatedPoints(Point3D* points, int count) {
    if (!points) return;
    for (int i = 1; i < count; ++i) {
        const Point3D& a = points[i - 1];
        const Point3D& b = points[i];
        if (std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps && std::fabs(a.z - b.z) < kEps) {
            // The copy makes the next point a repeat in its turn, so the repeat moves on to the
            // end. A, A, B, C becomes A, B, C, A, with point 0 filling the last place.
            points[i] = (i == count - 1) ? points[0] : points[i + 1];
        }
    }
}

void normalizePointPolygon(Handle polygon, int count) {
    if (count < 3 || handlePointCapacity(polygon) < count) return;
    // The points are reordered in place, so they must be read from a copy; otherwise early writes
    // would destroy points still needed.
    Handle copy = newHandle(count * static_cast<int>(sizeof(Point3D)));
    Point3D* src = handleData<Point3D>(copy);
    Point3D* dst = handleData<Point3D>(polygon);
    std::memcpy(src, dst, static_cast<size_t>(count) * sizeof(Point3D));
    const int ring = count - 1;  // distinct points
    int a = 0;
    for (int i = 1; i < ring; ++i) {
        if (src[i].x < src[a].x || (std::fabs(src[i].x - src[a].x) < kEps && src[i].y < src[a].y)) a = i;
    }
    // The point before vertex 0 is count - 2, as count - 1 only repeats it.
    const int prev = a == 0 ? count - 2 : a - 1;
    const double next = leftNormalAngleDeg(toPoint2D(src[a]), toPoint2D(src[a + 1]));
    const double back = leftNormalAngleDeg(toPoint2D(src[a]), toPoint2D(src[prev]));
    // From the leftmost vertex both neighbours lie to the right or straight up or down, and adding
    // 90 maps those directions onto 0 to 180 without a wrap. The smaller angle is the lower
    // neighbour, where a counterclockwise walk goes first. A square starting (0,0), (10,0)
    // compares 90 with 180 and keeps its order.
    const bool forwards = next < back;
    for (int j = 0; j < count; ++j) {
        int idx;
        if (forwards) {
            idx = (a + j) % ring;
        } else {
            // The remainder of a negative number is negative in C++, hence the second step: with a
            // = 0, j = 1 and ring = 4, -1 becomes 3. At j = ring the index is a again, which
            // closes the polygon.
            idx = ((a - j) % ring + ring) % ring;
        }
        dst[j] = src[idx];
    }
    disposeHandle(copy);
}

void arcItemFromArcVertex(ArcVertex previous, ArcVertex here, CircleItem& arc) {
    // Only the two end points change places; centre and radius still come from the vertex where
    // the piece ends.
    if (here.turn > 0.0) {
        const Point3D t = previous.point;
        previous.point = here.point;
        here.point = t;
    }
    const Point2D centre = toPoint2D(here.centre);
    arc.centre = here.centre;
    arc.radius = here.radius;
    arc.startAngle = pointAngleDeg(toPoint2D(previous.point), centre);
    arc.endAngle = pointAngleDeg(toPoint2D(here.point), centre);
    // The end angle is kept at or above the start angle, so it may exceed 360: a start of 350 and
    // an end of 10 are stored as 350 and 370.
    if (arc.endAngle < arc.startAngle) arc.endAngle += 360.0;
}

bool stringsEqualNoCase(const char* a, const char* b) {
    if (!a || !b) return a == b;
    // Equal lengths let the loop below watch for the end of a alone.
    if (std::strlen(a) != std::strlen(b)) return false;
    for (; *a; ++a, ++b) {
        // The casts matter because tolower is undefined for negative char values other than EOF.
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    return true;
}

double flatTopProfileValue(const double* profile, double x) {
    const double top = profile[3];
    const double centre = profile[4];
    const double halfWidth = profile[5];
    const double slope = profile[6];
    const double offset = profile[7];
    double d = std::fabs(x - centre);
    // A distance a rounding error above the centre value is pulled back to it, so x = -5e-9 with
    // centre 0.5 is treated like x = 0.
    if (d > centre && d - centre < 1e-8) d = centre;
    if (d <= halfWidth) return top;
    // Nothing here forces the flank to join the top. With centre 0.5, slope -2 and offset 1.2, x =
    // 0.8 gives 0.3 * -2 + 1.2 = 0.6 when the half-width is below 0.3.
    return d * slope + offset;
}
