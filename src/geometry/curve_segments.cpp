/*
 * Measures, samples, moves and compares curve segments, which are lines, full circles or arcs told
 * apart by their kind. Positions along a segment are given by a parameter from 0 at the start to 1
 * at the end; pointAt and parameterOf convert between parameter and point, and heightAt
 * interpolates z. Segments store angles in degrees, while the trigonometry and the returned
 * directions are in radians. An arc stores its end points as well as its angles, so code that
 * changes one must refresh the other, as rotate and mirror do through placeArcEnds. Boxes and
 * rectangle tests are passed on to the item functions through temporary records.
 */
#include "geometry/curve_segments.h"

#include <cmath>

#include "database/item_defaults.h"
#include "records/item_records.h"
#include "database/rect_tests.h"
#include "geometry/kernel/construction.h"
#include "geometry/item_extents.h"
#include "geometry/kernel/nearest_points.h"
#include "geometry/kernel/point_transforms.h"
#include "database/drawing_services.h"
#include "platform/units_angle.h"

namespace {

bool isSegmentKind(int32_t kind) {
    return kind == kSegmentLine || kind == kSegmentCircle || kind == kSegmentArc;
}

// The result is in radians; code that stores it in a segment multiplies by kRadToDeg.
double angleAbout(const Point3D& centre, double x, double y) { return safeAtan2(y - centre.y, x - centre.x); }

double planeDistance(double ax, double ay, double bx, double by) {
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// Start and end recomputed from centre, radius and angles (x and y only).
void placeArcEnds(CurveSegment& s) {
    s.start.x = s.centre.x + s.radius * std::cos(s.startAngle * kDegToRad);
    s.start.y = s.centre.y + s.radius * std::sin(s.startAngle * kDegToRad);
    s.end.x = s.centre.x + s.radius * std::cos(s.endAngle * kDegToRad);
    s.end.y = s.centre.y + s.radius * std::sin(s.endAngle * kDegToRad);
}

LineItem lineOf(const CurveSegment& s) {
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.header.kind = Kind::Line;
    line.start = s.start;
    line.end = s.end;
    return line;
}

CircleItem arcOf(const CurveSegment& s) {
    CircleItem arc;
    initItemFromDefaults(s.kind == kSegmentCircle ? Kind::Circle : Kind::Arc, &arc.header, false);
    // The segment's kind number is used directly as the record's kind, so the two numberings have
    // to agree for circles and arcs.
    arc.header.kind = s.kind;
    arc.centre = s.centre;
    arc.radius = s.radius;
    // A circle record gets zero angles whatever the segment happens to hold in those fields.
    arc.startAngle = s.kind == kSegmentArc ? s.startAngle : 0.0;
    arc.endAngle = s.kind == kSegmentArc ? s.endAngle : 0.0;
    return arc;
}

}  // namespace

bool makeCurveSegment(CurveSegment& out, const Point3D& first, const Point3D& second,
                      const CurveSegment& templateSegment, bool firstIsStart) {
    // A full circle is refused as a template; a circle can still result from an arc template whose
    // two points coincide.
    if (templateSegment.kind != kSegmentLine && templateSegment.kind != kSegmentArc) return false;
    out.kind = templateSegment.kind;
    out.start = firstIsStart ? first : second;
    out.end = firstIsStart ? second : first;
    // For a line the centre, radius and angles of out keep their earlier values.
    if (out.kind == kSegmentLine) return true;
    out.centre = templateSegment.centre;
    out.radius = templateSegment.radius;
    // Coinciding ends leave no sweep to measure, so the result is the whole circle. Heights are
    // not compared, so points above one another count as coinciding.
    if (std::fabs(out.start.x - out.end.x) < kTolerance && std::fabs(out.start.y - out.end.y) < kTolerance) {
        out.kind = kSegmentCircle;
        out.startAngle = 0.0;
        out.endAngle = 0.0;
        return true;
    }
    out.startAngle = angleAbout(out.centre, out.start.x, out.start.y) * kRadToDeg;
    out.endAngle = angleAbout(out.centre, out.end.x, out.end.y) * kRadToDeg;
    // The end angle is kept at or above the start so that the difference is the counterclockwise
    // sweep: start 90 and end 0 become 90 and 360, a sweep of 270 degrees.
    if (out.endAngle < out.startAngle) out.endAngle += 360.0;
    return true;
}

bool pointAt(const CurveSegment& s, double t, Point3D& out) {
    // Written so that a NaN parameter is refused too.
    if (!(t >= -kTolerance && t <= 1.00000001)) return false;
    // For an unknown kind the call succeeds without writing out, so the caller has to give out a
    // value beforehand.
    if (!isSegmentKind(s.kind)) return true;
    // Near either end the stored point is returned as it is, free of the rounding that
    // interpolation or rotation would add.
    if (std::fabs(t) < kTolerance) {
        out = s.start;
        return true;
    }
    if (std::fabs(t - 1.0) < kTolerance) {
        out = s.end;
        return true;
    }
    if (s.isLine()) {
        out = Point3D{s.start.x + t * (s.end.x - s.start.x), s.start.y + t * (s.end.y - s.start.y),
                      s.start.z + t * (s.end.z - s.start.z)};
        return true;
    }
    // The stored start point is turned about the centre by this angle. At t = 0.25 a circle turns
    // by 90 degrees; at t = 0.5 an arc from 350 to 370 turns by 10.
    const double turn = s.isCircle() ? t * kTwoPi : (s.endAngle - s.startAngle) * t * kDegToRad;
    double x = s.start.x, y = s.start.y;
    rotatePointXY(x, y, s.centre.x, s.centre.y, turn);
    out = Point3D{x, y, s.isCircle() ? s.start.z : heightAt(s, t)};
    return true;
}

double heightAt(const CurveSegment& s, double t) {
    const double zs = s.start.z;
    const double ze = s.end.z;
    if (std::fabs(zs - ze) < kTolerance || std::fabs(t) < kTolerance) return zs;
    if (std::fabs(t - 1.0) < kTolerance) return ze;
    // The parameter is not held within 0 and 1, so values beyond the ends continue the slope. From
    // 10 to 14, t = 0.25 gives 11 and t = 1.5 gives 16.
    return zs + t * (ze - zs);
}

double parameterOf(const CurveSegment& s, const Point2D& p) {
    if (s.isLine()) {
        const double dx = s.end.x - s.start.x;
        const double dy = s.end.y - s.start.y;
        const double dd = dx * dx + dy * dy;
        // A line without length has no direction to measure along.
        if (!(dd > 0.0)) return 0.0;
        // This is the projection on the line divided by its length. It is not limited: points
        // before the start give negative values, points past the end values above 1.
        return ((p.x - s.start.x) * dx + (p.y - s.start.y) * dy) / dd;
    }
    if (!s.isCircle() && !s.isArc()) return 0.0;
    const double a = angleAbout(s.centre, p.x, p.y);
    const double st = angleAbout(s.centre, s.start.x, s.start.y);
    const double b = normalizeAngleRad(a - st);
    // A full circle runs once round from its start, as pointAt does.
    if (s.isCircle()) return b / kTwoPi;
    const double w = normalizeAngleRad((s.endAngle - s.startAngle) * kDegToRad);
    // An arc without sweep has no parameter other than its start.
    if (!(w > 0.0)) return 0.0;
    // A point off the arc belongs to whichever end is nearer round the circle, and m is the middle
    // of the gap between the ends. A 90 degree arc has m at 225: a point 200 degrees from the
    // start gives 200 / 90, about 2.22, and one at 300 gives -60 / 90, about -0.67.
    const double m = normalizeAngleRad(((s.endAngle - s.startAngle) * 0.5 + 180.0) * kDegToRad);
    if (b <= m + kTolerance) return b / w;
    return -normalizeAngleRad(kTwoPi - b) / w;
}

double length(const CurveSegment& s) {
    switch (s.kind) {
    case kSegmentLine:
        // Lengths are measured in plan, so a difference in height does not add to them.
        return planeDistance(s.start.x, s.start.y, s.end.x, s.end.y);
    case kSegmentCircle:
        return s.radius * kTwoPi;
    case kSegmentArc:
        // The sweep relies on the end angle being at or above the start; radius 10 over 90 degrees
        // gives about 15.71.
        return s.radius * (s.endAngle - s.startAngle) * kDegToRad;
    default:
        return 0.0;
    }
}

double grade(const CurveSegment& s) {
    if (!s.isLine() && !s.isArc()) return 0.0;
    const double l = length(s);
    // A segment without length has no slope.
    if (!(std::fabs(l) > 0.0)) return 0.0;
    // The slope is rise over plan length: from height 10 to 12 over a length of 40 it is 0.05, and
    // negative when the segment falls towards its end.
    return (s.end.z - s.start.z) / l;
}

bool nearestPoint(const CurveSegment& s, const Point2D& p, Point2D& nearest, double& distance, bool unbounded) {
    if (!isSegmentKind(s.kind)) return false;
    // The kernel functions take the query point in q and replace it with the nearest point, so p
    // itself stays unchanged.
    Point2D q = p;
    double d;
    if (s.isLine()) {
        d = unbounded ? projectPointOnLine(q, toPoint2D(s.start), toPoint2D(s.end))
                      : nearestPointOnSegment(s.start.x, s.start.y, s.end.x, s.end.y, q);
    } else if (s.isCircle() || unbounded) {
        // Unbounded drops the end limits: an arc is treated as its whole circle, just as a line is
        // treated as infinite.
        d = nearestPointOnCircle(s.centre.x, s.centre.y, s.radius, q);
    } else {
        d = nearestPointOnArc(s.centre.x, s.centre.y, s.radius, s.startAngle * kDegToRad,
                              s.endAngle * kDegToRad, q);
    }
    nearest = q;
    distance = d;
    return true;
}

bool nearestPoint3D(const CurveSegment& s, const Point2D& p, Point3D& out) {
    Point2D q;
    double d;
    if (!nearestPoint(s, p, q, d, false)) return false;
    // The height comes from the parameter of the nearest point rather than of p, so it belongs to
    // the spot on the segment that is returned.
    out = Point3D{q.x, q.y, heightAt(s, parameterOf(s, q))};
    return true;
}

double distanceTo(const CurveSegment& s, double& x, double& y) {
    Point2D q;
    double d;
    if (!nearestPoint(s, Point2D{x, y}, q, d, false)) return kHugeValue;
    x = q.x;
    // The caller's coordinates are overwritten with the nearest point, so callers that still need
    // the original pass a copy. For an unknown kind they stay as they were.
    y = q.y;
    return d;
}

double toItemDistance(const CurveSegment& s, Point2D& p, ItemHit& hit, int kindFilter) {
    // A filter of 0 accepts the three segment kinds; a segment that is filtered out leaves both
    // hit and p untouched.
    if (!isSegmentKind(s.kind) || (kindFilter != 0 && kindFilter != s.kind)) return kHugeValue;
    // The hit is filled before the distance is known, so a filled hit does not mean a close one;
    // the caller has to judge the returned distance.
    hit.kind = s.kind;
    if (s.isLine()) {
        hit.start = s.start;
        hit.end = s.end;
    } else {
        hit.centre = s.centre;
        hit.radius = s.radius;
        hit.startAngle = s.isArc() ? s.startAngle : 0.0;
        hit.endAngle = s.isArc() ? s.endAngle : 0.0;
    }
    return distanceTo(s, p.x, p.y);
}

double directionAt(const CurveSegment& s, const Point2D& p, bool forward) {
    if (s.isLine()) {
        const double dx = forward ? s.end.x - s.start.x : s.start.x - s.end.x;
        const double dy = forward ? s.end.y - s.start.y : s.start.y - s.end.y;
        return normalizeAngleRad(safeAtan2(dy, dx));
    }
    if (!s.isCircle() && !s.isArc()) return 0.0;
    // This is the direction from p to the centre, and the tangent lies a quarter turn from it. For
    // a point due east of the centre it is 180 degrees, so forward gives 90, the counterclockwise
    // direction.
    const double a = normalizeAngleRad(safeAtan2(s.centre.y - p.y, s.centre.x - p.x));
    return normalizeAngleRad(forward ? a - kHalfPi : a + kHalfPi);
}

bool advancePoint(const CurveSegment& s, const Point2D& p, Point2D& out, double distance) {
    if (s.isLine()) {
        const double dx = s.end.x - s.start.x;
        const double dy = s.end.y - s.start.y;
        const double l = std::sqrt(dx * dx + dy * dy);
        double ux = 0.0, uy = 0.0;
        // A line shorter than 1e-8 has no usable direction; the step is then zero and out equals
        // p.
        if (l >= kTolerance) {
            ux = dx / l;
            uy = dy / l;
        }
        out = Point2D{p.x + distance * ux, p.y + distance * uy};
        return true;
    }
    if (!s.isCircle() && !s.isArc()) return false;
    const double r = planeDistance(p.x, p.y, s.centre.x, s.centre.y);
    if (r <= kTolerance) return false;
    double x = p.x, y = p.y;
    // The turn uses p's own distance from the centre, not the segment's radius, so the path
    // covered on p's circle has the requested length. A point 20 away moved by 10 turns by 0.5
    // radians.
    rotatePointXY(x, y, s.centre.x, s.centre.y, distance / r);
    out = Point2D{x, y};
    return true;
}

double signedAdvance(const CurveSegment& s, const Point2D& from, const Point2D& to, bool forward) {
    if (s.isLine()) {
        double dx = s.end.x - s.start.x;
        double dy = s.end.y - s.start.y;
        if (!forward) {
            dx = -dx;
            dy = -dy;
        }
        const double l = std::sqrt(dx * dx + dy * dy);
        if (l < kTolerance) return 0.0;
        // For a line the result is a length along the chosen direction, for an arc an angle in
        // radians. A caller that handles both has to convert.
        return ((to.x - from.x) * dx + (to.y - from.y) * dy) / l;
    }
    if (!s.isArc()) return 0.0;
    // The sweep taken here is what remains ahead of the point: up to the arc's end when going
    // forward, back to its start otherwise.
    double a0 = forward ? angleAbout(s.centre, from.x, from.y) : angleAbout(s.centre, s.start.x, s.start.y);
    double a1 = forward ? angleAbout(s.centre, s.end.x, s.end.y) : angleAbout(s.centre, from.x, from.y);
    if (a1 + kTolerance < a0) a1 += kTwoPi;
    const double sweep = a1 - a0;
    const double af = angleAbout(s.centre, from.x, from.y);
    const double at = angleAbout(s.centre, to.x, to.y);
    double result = normalizeAngleRad(forward ? at - af : af - at);
    // A turn longer than the remaining sweep is read as a move the other way. On an arc from 0 to
    // 90 degrees, going forward from 30 leaves 60: a target at 80 gives 50, while one at 10 gives
    // 340 and so -20.
    if (result > sweep + kTolerance) result -= kTwoPi;
    return result;
}

bool keyPoints(const CurveSegment& s, PointDistList& list) {
    // A list that already has room for five entries is reused; five is the largest number a kind
    // adds, namely a circle's centre and four quadrant points.
    if (!(list.hasStorage() && list._limit == 5)) {
        list.release();
        if (!list.setSize(5, 5) || !list.hasStorage()) return false;
    }
    list.setDelta(5);
    // Entries from an earlier call are dropped, so the list holds the points of this segment
    // alone.
    list._count = 0;
    auto add = [&](double x, double y, int code) {
        PointDistEntry e;
        e.x = x;
        e.y = y;
        e.t = 0.0;
        e.flags = code;
        list.append(e);
    };
    const double cx = s.centre.x, cy = s.centre.y, r = s.radius;
    switch (s.kind) {
    case kSegmentLine:
        add(s.start.x, s.start.y, 0);
        add(s.end.x, s.end.y, 1);
        add((s.start.x + s.end.x) / 2.0, (s.start.y + s.end.y) / 2.0, 2);
        break;
    case kSegmentCircle:
        // Code 6 marks the centre, which does not lie on the curve; classifyPoint relies on this
        // to tell it from the others. The remaining codes depend on the kind: 2 is a line's
        // midpoint but a circle's upper quadrant point.
        add(cx, cy, 6);
        add(cx + r, cy, 0);
        add(cx - r, cy, 1);
        add(cx, cy + r, 2);
        add(cx, cy - r, 3);
        break;
    case kSegmentArc:
        add(cx, cy, 6);
        add(s.start.x, s.start.y, 0);
        add(s.end.x, s.end.y, 1);
        break;
    default:
        break;
    }
    return true;
}

double nearestKeyPoint(const CurveSegment& s, Point2D& p, int* code) {
    PointDistList list;
    int picked = -1;
    double best = kHugeValue;
    if (keyPoints(s, list)) {
        for (int i = 0; i < list._count; ++i) {
            PointDistEntry* e = list.elementAt(i);
            e->t = planeDistance(e->x, e->y, p.x, p.y);
            // The strict comparison lets the first of equally near points win. With centre (0, 0),
            // radius 10 and p at (5, 0), the centre and the right quadrant point are both 5 away,
            // and the centre is picked because it was added first.
            if (e->t < best && (e->t > 0.0 || std::fabs(e->t) < kTolerance)) {
                best = e->t;
                picked = i;
            }
        }
    }
    if (picked < 0) {
        // Without a key point p keeps its value, and the caller sees code -1 along with the huge
        // distance.
        if (code) *code = -1;
        return kHugeValue;
    }
    const PointDistEntry* e = list.elementAt(picked);
    p = Point2D{e->x, e->y};
    if (code) *code = e->flags;
    return e->t;
}

bool classifyPoint(const CurveSegment& s, ChainPointRecord& record) {
    // A record with one of the low four flag bits set has been classified before and is left
    // alone, so the first segment that matches decides.
    if (record.flags & 0xf) return true;
    // Working on a copy keeps the record's point in place, since nearestKeyPoint moves its
    // argument to the key point it finds.
    Point2D q = record.point;
    int code = -1;
    const double d = nearestKeyPoint(s, q, &code);
    if (d <= kTolerance) {
        // A point on the centre sets neither flag nor code, so a later segment can still classify
        // the record.
        if (code != 6) {
            record.flags |= 4;
            record.code = code;
        }
        return true;
    }
    double x = record.point.x, y = record.point.y;
    // Flag 8 stands for a point on the curve away from the key points, flag 4 for one on a key
    // point. The coordinates passed are copies because distanceTo overwrites them.
    if (distanceTo(s, x, y) < kTolerance) record.flags |= 8;
    return true;
}

bool getBox(const CurveSegment& s, Point3D& lower, Point3D& upper) {
    if (s.isLine()) {
        const LineItem line = lineOf(s);
        GetItemBox(&line.header, lower, upper);
        return true;
    }
    if (s.isCircle() || s.isArc()) {
        const CircleItem arc = arcOf(s);
        GetItemBox(&arc.header, lower, upper);
        return true;
    }
    return false;
}

bool inRect(const CurveSegment& s, double left, double bottom, double right, double top) {
    if (s.isLine()) return lineInRect(lineOf(s), left, bottom, right, top);
    if (s.isCircle() || s.isArc()) return arcInRect(arcOf(s), left, bottom, right, top, 0);
    return false;
}

int appendSamples(const CurveSegment& s, double step, bool withStart, bool withEnd,
                  BoundedDynList<Point3D>& list) {
    // Written in this form, the test refuses a NaN step as well as zero and negative ones.
    if (!(step > 0.0)) return -1;
    if (!list.hasStorage()) {
        if (!list.setSize(5, 5) || !list.hasStorage()) return -1;
        list._count = 0;
        list.setDelta(5);
    }
    const int before = list._count;
    // The number of pieces is rounded to the nearest integer and the spacing adapted to it: length
    // 10 with step 3 gives 3 pieces of about 3.33.
    const double n = std::trunc(length(s) / step + 0.5);
    // More samples than a list can hold cannot be appended.
    if (!(n < kMaxListElements)) return -1;
    const int pieces = static_cast<int>(n);
    // A segment shorter than half a step has no pieces, so it adds no inner points and at most its
    // two ends.
    const double h = pieces > 0 ? 1.0 / pieces : 0.0;
    auto fail = [&]() {
        // Setting the count back drops the samples appended so far, so a failed call leaves the
        // earlier entries as the list's whole content.
        list._count = before;
        return -1;
    };
    Point3D q;
    if (withStart) {
        if (!pointAt(s, 0.0, q) || !list.append(q)) return fail();
    }
    double t = 0.0;
    // The loop covers inner points alone, two for 3 pieces. The ends depend on the flags, so a
    // caller that samples joined segments can avoid storing a shared point twice.
    for (int i = 1; i < pieces; ++i) {
        t += h;
        if (!pointAt(s, t, q) || !list.append(q)) return fail();
    }
    if (withEnd) {
        if (!pointAt(s, 1.0, q) || !list.append(q)) return fail();
    }
    return list._count - before;
}

void rotate(CurveSegment& s, const Point2D& pivot, double angle) {
    if (s.isLine()) {
        rotatePointXY(s.start.x, s.start.y, pivot.x, pivot.y, angle);
        rotatePointXY(s.end.x, s.end.y, pivot.x, pivot.y, angle);
    } else if (s.isCircle()) {
        rotatePointXY(s.centre.x, s.centre.y, pivot.x, pivot.y, angle);
    } else if (s.isArc()) {
        // The arc's end points and centre turn; the angles follow them.
        placeArcEnds(s);
        // The centre has to turn before the angles are measured, because they are taken about its
        // new position.
        rotatePointXY(s.centre.x, s.centre.y, pivot.x, pivot.y, angle);
        rotatePointXY(s.start.x, s.start.y, pivot.x, pivot.y, angle);
        rotatePointXY(s.end.x, s.end.y, pivot.x, pivot.y, angle);
        s.startAngle = angleAbout(s.centre, s.start.x, s.start.y) * kRadToDeg;
        s.endAngle = angleAbout(s.centre, s.end.x, s.end.y) * kRadToDeg;
        if (s.endAngle < s.startAngle) s.endAngle += 360.0;
        // The ends are computed once more from the new angles so that points and angles agree;
        // heights are not touched.
        placeArcEnds(s);
    }
}

void mirror(CurveSegment& s, const LineItem& axis, const Point2D& normal) {
    if (s.isLine()) {
        Point2D a = toPoint2D(s.start), b = toPoint2D(s.end);
        mirrorPointXY(a, axis, normal);
        mirrorPointXY(b, axis, normal);
        s.start.x = a.x, s.start.y = a.y;
        s.end.x = b.x, s.end.y = b.y;
    } else if (s.isCircle()) {
        Point2D c = toPoint2D(s.centre);
        mirrorPointXY(c, axis, normal);
        s.centre.x = c.x, s.centre.y = c.y;
    } else if (s.isArc()) {
        // The mirrored end becomes the new start, so the arc still runs
        // counterclockwise.
        const double z0 = s.start.z, z1 = s.end.z;
        placeArcEnds(s);
        Point2D c = toPoint2D(s.centre), a = toPoint2D(s.start), b = toPoint2D(s.end);
        mirrorPointXY(c, axis, normal);
        mirrorPointXY(a, axis, normal);
        mirrorPointXY(b, axis, normal);
        s.centre.x = c.x, s.centre.y = c.y;
        // Mirroring reverses the direction of travel, so the angles change places. An arc from 0
        // to 90 degrees mirrored in the vertical through its centre has its start at 180 and its
        // end at 90, and is stored as 90 to 180.
        s.startAngle = safeAtan2(b.y - c.y, b.x - c.x) * kRadToDeg;
        s.endAngle = safeAtan2(a.y - c.y, a.x - c.x) * kRadToDeg;
        if (s.endAngle < s.startAngle) s.endAngle += 360.0;
        placeArcEnds(s);
        s.start.z = z0;
        s.end.z = z1;
    }
}

void drawGrips(const CurveSegment& s, bool withCentre) {
    const double cx = s.centre.x, cy = s.centre.y, r = s.radius;
    switch (s.kind) {
    // The grips sit on the points that keyPoints lists, except that a line shows none at its
    // midpoint and the centre is optional.
    case kSegmentLine:
        invertGrip(s.start.x, s.start.y);
        invertGrip(s.end.x, s.end.y);
        break;
    case kSegmentCircle:
        if (withCentre) invertGrip(cx, cy);
        invertGrip(cx + r, cy);
        invertGrip(cx - r, cy);
        invertGrip(cx, cy + r);
        invertGrip(cx, cy - r);
        break;
    case kSegmentArc:
        if (withCentre) invertGrip(cx, cy);
        invertGrip(s.start.x, s.start.y);
        invertGrip(s.end.x, s.end.y);
        break;
    default:
        break;
    }
}

bool copyToItem(const CurveSegment& s, ItemHeader* item) {
    // The equal kinds are what make the casts below valid: the header must be the start of a line
    // record or of a circle or arc record. Only geometry is copied, so the item keeps its
    // properties.
    if (!item || item->kind != s.kind || !isSegmentKind(s.kind)) return false;
    if (s.isLine()) {
        auto* line = reinterpret_cast<LineItem*>(item);
        line->start = s.start;
        line->end = s.end;
        return true;
    }
    auto* arc = reinterpret_cast<CircleItem*>(item);
    arc->centre = s.centre;
    arc->radius = s.radius;
    arc->startAngle = s.startAngle;
    arc->endAngle = s.endAngle;
    return true;
}

bool containsSegment(const CurveSegment& s, const CurveSegment& other) {
    if (s.kind != other.kind || !isSegmentKind(s.kind)) return false;
    if (s.isLine()) {
        double x0 = other.start.x, y0 = other.start.y, x1 = other.end.x, y1 = other.end.y;
        // A straight segment contains another when both of its ends lie on it, so no inner point
        // has to be tested. Heights are not compared.
        return distanceTo(s, x0, y0) < kTolerance && distanceTo(s, x1, y1) < kTolerance;
    }
    const bool sameCircle = std::fabs(s.centre.x - other.centre.x) <= kTolerance &&
                            std::fabs(s.centre.y - other.centre.y) <= kTolerance &&
                            std::fabs(s.centre.z - other.centre.z) <= kTolerance && s.radius == other.radius;
    // For circles the shared centre and radius settle the answer; arcs go on to their angles.
    if (!sameCircle || s.isCircle()) return sameCircle;
    // An arc from 30 to 60 lies within one from 0 to 90, and the tolerance lets equal ends count
    // as contained.
    return other.startAngle + kTolerance >= s.startAngle && other.endAngle - kTolerance <= s.endAngle;
}

bool sameCurveSegment(const CurveSegment& a, const CurveSegment& b) {
    if (a.kind != b.kind || !isSegmentKind(a.kind)) return false;
    auto near = [](double u, double v) { return std::fabs(u - v) <= kTolerance; };
    // Ends are compared in order, so the same line drawn the other way round is a different
    // segment. Heights count for arcs alone, not for lines or circles.
    if (a.isLine())
        return near(a.start.x, b.start.x) && near(a.start.y, b.start.y) && near(a.end.x, b.end.x) &&
               near(a.end.y, b.end.y);
    const bool circle = near(a.centre.x, b.centre.x) && near(a.centre.y, b.centre.y) &&
                        near(a.radius, b.radius);
    if (a.isCircle()) return circle;
    return circle && near(a.startAngle, b.startAngle) && near(a.endAngle, b.endAngle) &&
           near(a.start.z, b.start.z) && near(a.end.z, b.end.z);
}

void assign(CurveSegment& destination, const CurveSegment& source) {
    if (&destination == &source) return;
    destination = source;
}

void clear(CurveSegment& segment) { segment = CurveSegment{}; }
