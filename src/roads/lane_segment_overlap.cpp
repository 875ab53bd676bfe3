// Whether the strips of two lane segments overlap.  Two strips may cross
// cleanly, each running through the other from side to side (that is how
// crossings come about); a strip whose two ends lie in or on the other, or
// that runs along it, overlaps it.
#include <cmath>

#include "geometry/curve_segments.h"
#include "roads/lane_queries.h"

namespace {

// The strip's four bounding lines of one segment: the sides and the caps
// (from the left side's end point to the right side's).
struct StripLines {
    const CurveSegment& left;
    const CurveSegment& right;
    CurveSegment startCap;
    CurveSegment endCap;

    explicit StripLines(const DBLaneSegment& s) : left(s.leftSide), right(s.rightSide) {
        startCap.kind = kSegmentLine;
        startCap.start = s.leftSide.start;
        startCap.end = s.rightSide.start;
        endCap.kind = kSegmentLine;
        endCap.start = s.leftSide.end;
        endCap.end = s.rightSide.end;
    }

    bool crossedBy(const CurveSegment& line) const {
        return countCurveCrossings(line, left) > 0 || countCurveCrossings(line, right) > 0 ||
               countCurveCrossings(line, startCap) > 0 || countCurveCrossings(line, endCap) > 0;
    }
};

// A cap of one segment touches the other strip: it starts inside it or
// crosses one of its lines.
bool capTouches(const CurveSegment& cap, const DBLaneSegment& other, const StripLines& lines) {
    return classifyPointInSegment(cap.start.x, cap.start.y, other) == StripPosition::Inside ||
           lines.crossedBy(cap);
}

// The straight line across segment a at M: from the point of `side` nearest
// to M to the point of `otherSide` nearest to M.
CurveSegment crossLine(const CurveSegment& side, const CurveSegment& otherSide, const Point2D& m) {
    CurveSegment line;
    line.kind = kSegmentLine;
    Point2D p;
    Point2D q;
    double d = 0.0;
    nearestPoint(side, m, p, d, false);
    nearestPoint(otherSide, m, q, d, false);
    line.start = {p.x, p.y, 0.0};
    line.end = {q.x, q.y, 0.0};
    return line;
}

// Where the two crossings of a list lie, as plan points.
void crossingPoints(const EdgeList& list, Point2D& p, Point2D& q) {
    p = {list.elementAt(0)->x, list.elementAt(0)->y};
    q = {list.elementAt(1)->x, list.elementAt(1)->y};
}

// Both caps of one segment touch the other (in either direction).
bool capsInside(const DBLaneSegment& a, const DBLaneSegment& b, const StripLines& la, const StripLines& lb) {
    bool result = false;
    if (capTouches(la.startCap, b, lb) && capTouches(la.endCap, b, lb)) result = true;
    if (capTouches(lb.startCap, a, la) && capTouches(lb.endCap, a, la)) result = true;
    return result;
}

// Sides that cross twice decide by the cross line half way between the two
// crossings: the last such pair of sides gives the answer.
bool sidesDecide(const DBLaneSegment& a, const DBLaneSegment& b, const StripLines& lb, bool result) {
    const CurveSegment* aSides[2] = {&a.leftSide, &a.rightSide};
    const CurveSegment* bSides[2] = {&b.leftSide, &b.rightSide};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            EdgeList hits;
            if (intersectCurvesInto(*aSides[i], *bSides[j], hits) != 2) continue;
            Point2D p;
            Point2D q;
            crossingPoints(hits, p, q);
            const CurveSegment line = crossLine(*aSides[i], *aSides[1 - i], midPointBetween(*aSides[i], p, q));
            result = classifyPointInSegment(line.start.x, line.start.y, b) == StripPosition::Inside ||
                     lb.crossedBy(line);
        }
    }
    return result;
}

}  // namespace

StripPosition classifyPointInSegment(double x, double y, const DBLaneSegment& segment) {
    ClassifiedPointList list;
    if (!list.setSize(1, 1)) return StripPosition::Outside;
    ClassifiedPoint p;
    p.x = x;
    p.y = y;
    list.append(p);
    segment.classifyPoints(list, false);
    const std::int32_t flags = list.elementAt(0)->flags;
    if (flags & (4 | 8)) return StripPosition::OnOutline;
    if (!(flags & 1)) return StripPosition::Outside;
    return StripPosition::Inside;
}

int countCurveCrossings(const CurveSegment& a, const CurveSegment& b) {
    SegmentCrossing x;
    x.first = a;
    x.second = b;
    const int n = intersectItems(x);
    int count = 0;
    for (int i = 0; i < n && i < 2; ++i)
        if ((x.points[i].first.flags & kContactOnSegment) && (x.points[i].second.flags & kContactOnSegment))
            ++count;
    return count;
}


Point2D midPointBetween(const CurveSegment& curve, const Point2D& p, const Point2D& q) {
    const double t1 = parameterOf(curve, p);
    const double t2 = parameterOf(curve, q);
    Point3D m{};
    if (!pointAt(curve, t2 + (t1 - t2) * 0.5, m)) return {(p.x + q.x) * 0.5, (p.y + q.y) * 0.5};
    return {m.x, m.y};
}

bool segmentsIntersect(const DBLaneSegment& a, const DBLaneSegment& b) {
    const StripLines la(a);
    const StripLines lb(b);
    if (segmentBoxesOverlap(a.bounds, b.bounds) == BoxContact::Apart) return false;
    EdgeList centres;
    const std::int32_t c = intersectCurvesInto(a.centreLine, b.centreLine, centres);
    if (c == 0 || c == 1) {
        const bool result = capsInside(a, b, la, lb);
        return result ? sidesDecide(a, b, lb, result) : false;
    }
    if (c == 2) {
        Point2D p;
        Point2D q;
        crossingPoints(centres, p, q);
        const CurveSegment line = crossLine(a.leftSide, a.rightSide, midPointBetween(a.centreLine, p, q));
        const bool outside = classifyPointInSegment(line.start.x, line.start.y, b) == StripPosition::Outside;
        return !(outside && !lb.crossedBy(line));
    }
    return true;
}
