/*
 * Builds a lane segment by segment: judges whether the next point can be used, trims or extends
 * the sides of neighbouring segments until they meet, tests for overlaps and hands the finished
 * lane to the database. The lane in progress, the last point and tangent and the bend radius are
 * kept in a state that belongs to the current document. The point checks and finishLane read that
 * state, while the joining and overlap tests work on the segments passed to them. Joining must
 * come before the new segment is appended, since it looks for the lane's last segment.
 */
#include "roads/lane_tool.h"

#include <algorithm>
#include <cmath>

#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/operation_serials.h"
#include "geometry/kernel/construction.h"
#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/nearest_points.h"
#include "geometry/segment_pair_intersection.h"
#include "platform/alerts.h"
#include "platform/log_stream.h"
#include "roads/element_sets.h"
#include "roads/lane_queries.h"
#include "roads/polyline_crossings.h"
#include "terrain/terrain_elevation.h"

namespace {

// Comparisons with NaN are false, so a bad coordinate would slip through the tolerance tests as
// merely "not the same point". The entry points therefore refuse such input before any geometry is
// done.
bool finitePoint(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool finiteCurve(const CurveSegment& c) {
    return finitePoint(c.start) && finitePoint(c.end) && finitePoint(c.centre) && std::isfinite(c.radius) &&
           std::isfinite(c.startAngle) && std::isfinite(c.endAngle);
}

bool finiteSegment(const DBLaneSegment& s) {
    for (double h : s.halfWidths)
        if (!std::isfinite(h)) return false;
    return finiteCurve(s.centreLine) && finiteCurve(s.leftSide) && finiteCurve(s.rightSide);
}

// An empty lane passes, so the first segment of a lane is not held back.
bool finiteLane(const DBLane& lane) {
    for (std::int32_t i = 0; i < lane.segments.usedCount(); ++i)
        if (!finiteSegment(*lane.segments.elementAt(i))) return false;
    return true;
}

// Only the plan position counts: ends that meet at different heights still form a joint.
bool samePlan(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

// The unit vector, or 0 for a vector shorter than 1e-8.
Point2D unitOrZero(double x, double y) {
    const double n = std::hypot(x, y);
    // Written as a negated >= so that a NaN length also gives the zero vector. Dot products with
    // that vector are 0, which callers read as neither along nor against a direction.
    if (!(n >= kTolerance)) return {0.0, 0.0};
    return {x / n, y / n};
}

double dot(const Point2D& a, const Point2D& b) { return a.x * b.x + a.y * b.y; }

// 0 is left and 1 is right, the same numbering as in farA and farB of a joint.
CurveSegment& side(DBLaneSegment& s, int i) { return i == 0 ? s.leftSide : s.rightSide; }
const CurveSegment& side(const DBLaneSegment& s, int i) { return i == 0 ? s.leftSide : s.rightSide; }

// Whether a meeting point on neither side line leaves the two extended
// sides clear of the other segment: the extensions must not cross the other
// segment's far cap nor the other side line.
bool extensionClear(const CurveSegment& lastSide, const CurveSegment& nextSide, const LaneJoint& joint,
                    const Point3D& meeting) {
    // The near ends are those at the joint. A segment that runs into the joint has its end there,
    // one that runs away from it has its start there.
    const Point3D& lastNear = joint.forwardA ? lastSide.end : lastSide.start;
    const Point3D& nextNear = joint.forwardB ? nextSide.start : nextSide.end;
    CurveSegment lastExt;
    CurveSegment nextExt;
    // An extension that cannot be built counts as not clear, so its crossing is dropped.
    if (!makeCurveSegment(lastExt, lastNear, meeting, lastSide, joint.forwardA)) return false;
    if (!makeCurveSegment(nextExt, meeting, nextNear, nextSide, joint.forwardB)) return false;
    const CurveSegment lastCap = edgeLine(joint.farA[0], joint.farA[1]);
    const CurveSegment nextCap = edgeLine(joint.farB[0], joint.farB[1]);
    return countCurveCrossings(lastExt, nextCap) == 0 && countCurveCrossings(nextExt, lastCap) == 0 &&
           countCurveCrossings(lastExt, nextSide) == 0 && countCurveCrossings(nextExt, lastSide) == 0;
}

bool onCurve(const SegmentContact& c) { return (c.flags & kContactOnSegment) != 0; }

// Joins one pair of side lines; nothing when no crossing of their carriers
// stands.
void joinSidePair(DBLaneSegment& last, DBLaneSegment& next, const LaneJoint& joint, int lastIndex,
                  int nextIndex) {
    // These refer to the segments' own sides. They are overwritten only at the very end, once both
    // new curves exist, so a failure on the way leaves both sides unchanged.
    CurveSegment& lastSide = side(last, lastIndex);
    CurveSegment& nextSide = side(next, nextIndex);
    SegmentCrossing crossing;
    crossing.first = lastSide;
    crossing.second = nextSide;
    // intersectItems works on the carriers, so a crossing may lie beyond either side. The cap of 2
    // matches the arrays below.
    const int count = std::min(intersectItems(crossing), 2);
    bool stands[2] = {false, false};
    Point3D points[2];
    for (int k = 0; k < count; ++k) {
        const CrossingPoint& c = crossing.points[k];
        points[k] = {c.point.x, c.point.y, joint.common.z};
        const int on = (onCurve(c.first) ? 1 : 0) + (onCurve(c.second) ? 1 : 0);
        // One contact on its side is enough: that side is cut back while the other is cut or
        // extended to the same point. With neither on its side both would have to grow, which
        // needs the clearance test.
        stands[k] = on > 0 || extensionClear(lastSide, nextSide, joint, points[k]);
    }
    int chosen = -1;
    // Arcs can give two usable crossings, and the one nearer to the joint is taken: distances of 3
    // and 8.5 choose the first. A tie within the tolerance also goes to the first.
    if (stands[0] && stands[1]) {
        const double d0 = std::hypot(points[0].x - joint.common.x, points[0].y - joint.common.y);
        const double d1 = std::hypot(points[1].x - joint.common.x, points[1].y - joint.common.y);
        chosen = d0 <= d1 + kTolerance ? 0 : 1;
    } else if (stands[0]) {
        chosen = 0;
    } else if (stands[1]) {
        chosen = 1;
    }
    if (chosen < 0) return;
    const Point3D meeting = points[chosen];
    // Each side is rebuilt from its far end, which stays fixed, to the meeting point. The old side
    // is passed along as the model for the new curve.
    CurveSegment newLast;
    CurveSegment newNext;
    if (!makeCurveSegment(newLast, joint.farA[lastIndex], meeting, lastSide, joint.forwardA)) return;
    if (!makeCurveSegment(newNext, meeting, joint.farB[nextIndex], nextSide, joint.forwardB)) return;
    // The tags are carried over by hand, because the assignments below replace the whole curve.
    newLast.tag = lastSide.tag;
    newNext.tag = nextSide.tag;
    lastSide = newLast;
    nextSide = newNext;
}

// The last segment of a lane (null for an empty lane).
const DBLaneSegment* lastSegmentOf(const DBLane& lane) {
    const std::int32_t n = lane.segments.usedCount();
    return n > 0 ? lane.segments.elementAt(n - 1) : nullptr;
}

// Step 3 of the admission: two straights; the new side lines must meet the
// last ones between the last segment's start and the new point.
bool straightAfterStraightAdmissible(const DBLaneSegment& last, const Point3D& from, double x, double y,
                                     double h, const Point2D& n, const Point2D& p) {
    // The probe is the strip the click would create, with half width h on either side. It serves
    // only this test and is never stored.
    DBLaneSegment probe;
    if (!probe.buildStraight(from, {x, y, from.z}, 2.0 * h, true)) return false;
    for (int i = 0; i < 2; ++i) {
        const CurveSegment& a = side(probe, i);
        const CurveSegment& b = side(last, i);
        Point2D meet;
        if (!lineIntersection({a.start.x, a.start.y}, {a.end.x, a.end.y}, {b.start.x, b.start.y},
                              {b.end.x, b.end.y}, meet))
            return false;
        // A meeting point past the new side's end gives a unit vector along n. With n = (1, 0) and
        // a side ending at x = 10, a meeting at x = 12 gives a dot product of 1 and is refused,
        // while one at x = 4 gives -1 and passes.
        const Point2D beyond = unitOrZero(meet.x - a.end.x, meet.y - a.end.y);
        if (std::fabs(dot(beyond, n) - 1.0) < kTolerance) return false;
        // The same test at the other end: a vector against the last tangent means that the meeting
        // point lies before the last side's start, so trimming would use up the whole side.
        const Point2D behind = unitOrZero(meet.x - b.start.x, meet.y - b.start.y);
        if (std::fabs(dot(behind, p) + 1.0) < kTolerance) return false;
    }
    return true;
}

// Step 4: a bend after anything; the end cross-line of the new bend must
// stay out of the last segment.
bool bendAdmissible(const DBLaneSegment& last, double x, double y, double h, double g, const Point2D& n,
                    const Point2D& p) {
    // r is the direction in which the bend arrives, the start tangent p mirrored about the chord
    // n. With p = (1, 0) and a chord at 45 degrees, g is about 0.707 and r becomes (0, 1), a
    // quarter turn.
    const Point2D r{2.0 * g * n.x - p.x, 2.0 * g * n.y - p.y};
    const Point3D click{x, y, 0.0};
    // A click on either end of the last centre line is accepted without the cross-line test.
    if (samePlan(click, last.centreLine.start) || samePlan(click, last.centreLine.end)) return true;
    // The ends of the new bend's closing cross-line, h to the left and h to the right of the
    // arrival direction.
    const Point3D s1{x - h * r.y, y + h * r.x, 0.0};
    const Point3D s2{x + h * r.y, y - h * r.x, 0.0};
    if (classifyPointInSegment(s1.x, s1.y, last) == StripPosition::Inside ||
        classifyPointInSegment(s2.x, s2.y, last) == StripPosition::Inside)
        return false;
    const CurveSegment across = edgeLine(s1, s2);
    // Both ends may lie outside while the line runs right through the last strip, which shows as a
    // crossing of both sides. Crossing just one side is allowed.
    return !(countCurveCrossings(across, last.leftSide) > 0 && countCurveCrossings(across, last.rightSide) > 0);
}

// Step 5: a straight after a bend, turning by 90 degrees or more; the new
// strip must not reach past the bend's inner side.
bool straightAfterBendAdmissible(const DBLaneSegment& last, const Point3D& from, double x, double y, double h,
                                 const Point2D& p) {
    // Which side is the inner one depends on the way the bend turns, so the smaller radius is
    // taken.
    double ri = last.leftSide.radius;
    if (last.rightSide.radius < ri - kTolerance) ri = last.rightSide.radius;
    const Point2D c{last.centreLine.centre.x, last.centreLine.centre.y};
    // The projection moves foot from the bend centre onto the new centre line, and d is used as
    // the distance between them.
    Point2D foot = c;
    const double d = projectPointOnLine(foot, {from.x, from.y}, {x, y});
    const Point2D fc{foot.x - c.x, foot.y - c.y};
    // Matters only when the new line passes level with or behind the bend centre, seen along the
    // last tangent. There the strip reaches d + h from the centre: with an inner radius of 10 and
    // h = 2, d = 7 passes and d = 9 is refused.
    return !(dot(fc, p) <= kTolerance && ri + kTolerance < d + h);
}

// Messages for a lane that was not stored.
constexpr int kLaneNothingLeft = 8156;
constexpr int kLaneRefused = 8157;

// What became of the lane after its insertion: stored (whole or in pieces),
// cut away entirely, or refused.
enum class LaneOutcome { Stored, NothingLeft, Refused };

// Insertion may add pieces to the list, so all lane records are looked at. One with a positive
// state and a valid index is enough to count the lane as stored.
LaneOutcome laneOutcome(const ElementList& list) {
    bool piecesLeft = false;
    for (int i = 0; i < list.count(); ++i) {
        const ElementRef* e = list.at(i);
        const ItemHeader* h = e->held();
        if (!h || h->kind != Kind::Lane) continue;
        if (h->state > 0 && e->index() >= 0) return LaneOutcome::Stored;
        piecesLeft = piecesLeft || h->state > 0;
    }
    // A single entry means the lane was not cut up, so it was refused. Several entries with no
    // lane of positive state mean that cutting left nothing.
    return piecesLeft || list.count() == 1 ? LaneOutcome::Refused : LaneOutcome::NothingLeft;
}

// A lane that was not stored is never dropped without a word.
void reportRefusedLane(const ElementList& list) {
    switch (laneOutcome(list)) {
    case LaneOutcome::Stored:
        return;
    case LaneOutcome::NothingLeft:
        alertFormatted(2, kLaneNothingLeft, 0);
        return;
    case LaneOutcome::Refused:
        alertFormatted(2, kLaneRefused, 0);
        return;
    }
}

}  // namespace

LaneToolState& laneToolState() {
    // The state follows the current document, so unfinished work in one does not show up in
    // another. Without a document, one shared fallback is used, and its contents are not carried
    // over to a document opened later.
    if (currentDocument) return currentDocument->toolWork.get<LaneToolState>();
    static LaneToolState detached;
    return detached;
}

// Returns true when the segment cannot be stored as a lane, which includes bad numbers and a
// failed set-up. The lane is a trial one: it is only offered to canInsertElement, never inserted.
bool buildLaneFromSegments(const DBLaneSegment& segment) {
    if (!finiteSegment(segment)) return true;
    DBLane lane;
    if (!makeTemporaryLane(lane)) return true;
    if (!lane.appendSegment(segment)) return true;
    lane.calcBounds();
    return !canInsertElement(&lane.header);
}

// Bad numbers count as a crossing, but without the beep. The segment's bounds are renewed first
// because segmentsIntersect compares the boxes before anything else, and old bounds could hide an
// overlap.
bool laneCrossesItems(DBLaneSegment& segment, const DBLane& lane) {
    if (!finiteSegment(segment)) return true;
    segment.calcBounds();
    for (std::int32_t i = 0; i < lane.segments.usedCount(); ++i) {
        if (segmentsIntersect(segment, *lane.segments.elementAt(i))) {
            beepTimes(2);
            return true;
        }
    }
    return false;
}

bool findJointEnds(const DBLaneSegment& a, const DBLaneSegment& b, LaneJoint& joint) {
    const CurveSegment& ca = a.centreLine;
    const CurveSegment& cb = b.centreLine;
    // Which ends meet: a's end (true) or start, b's start (true) or end.
    bool aEnd = false;
    bool bStart = false;
    // The pairs are tried in a fixed order, with a's end on b's start first. Two segments that
    // share both ends are thus joined where the first runs into the second. If no pair matches,
    // the joint is left unfilled.
    if (samePlan(ca.end, cb.start)) {
        aEnd = true;
        bStart = true;
    } else if (samePlan(ca.start, cb.start)) {
        bStart = true;
    } else if (samePlan(ca.end, cb.end)) {
        aEnd = true;
    } else if (!samePlan(ca.start, cb.end)) {
        return false;
    }
    joint.common = aEnd ? ca.end : ca.start;
    // The far ends are the side ends away from the joint, index 0 left and 1 right. joinSidePair
    // rebuilds the sides from them.
    joint.farA[0] = aEnd ? a.leftSide.start : a.leftSide.end;
    joint.farA[1] = aEnd ? a.rightSide.start : a.rightSide.end;
    joint.farB[0] = bStart ? b.leftSide.end : b.leftSide.start;
    joint.farB[1] = bStart ? b.rightSide.end : b.rightSide.start;
    joint.forwardA = aEnd;
    joint.forwardB = bStart;
    return true;
}

bool joinSegmentSides(DBLaneSegment& last, DBLaneSegment& next) {
    if (!finiteSegment(last) || !finiteSegment(next)) return false;
    LaneJoint joint;
    if (!findJointEnds(last, next, joint)) return false;
    // Sides are paired by their position along the path through the joint. A segment drawn against
    // that path has left and right exchanged: when both segments end at the joint, the left side
    // of one meets the right side of the other.
    const int lastFirst = joint.forwardA ? 0 : 1;
    const int nextFirst = joint.forwardB ? 0 : 1;
    joinSidePair(last, next, joint, lastFirst, nextFirst);
    joinSidePair(last, next, joint, 1 - lastFirst, 1 - nextFirst);
    // True says that a joint was found, not that both pairs of sides could be joined.
    return true;
}

// Changes the lane's last segment in place as well as the new one. It must run before the new
// segment is appended, or the last element would be that segment itself.
void checkLastLaneSegment(DBLaneSegment& segment, DBLane& lane) {
    const std::int32_t n = lane.segments.usedCount();
    if (n == 0) return;
    joinSegmentSides(*lane.segments.elementAt(n - 1), segment);
}

bool nextPointAdmissible(const DBLane& lane, const DBLaneSegment& segment, double x, double y) {
    const LaneToolState& tool = laneToolState();
    if (!std::isfinite(x) || !std::isfinite(y) || !finitePoint(tool.lastPoint) ||
        !std::isfinite(tool.lastTangent.x) || !std::isfinite(tool.lastTangent.y) || !finiteSegment(segment) ||
        !finiteLane(lane))
        return false;
    const Point3D& from = tool.lastPoint;
    const Point2D n = unitOrZero(x - from.x, y - from.y);
    const Point2D p = unitOrZero(tool.lastTangent.x, tool.lastTangent.y);
    // g is the cosine of the turn: 1 straight on, 0 a right angle, -1 straight back.
    const double g = dot(n, p);
    // The mean of the four half widths stands for the strip's half width in all the tests below.
    const double h =
        (segment.halfWidths[0] + segment.halfWidths[1] + segment.halfWidths[2] + segment.halfWidths[3]) / 4.0;
    const bool newBend = segment.segmentKind == LaneSegmentShape::Bend;
    // No arc can leave along the tangent and reach a point directly behind it. This comes before
    // the look at the last segment because it holds for a lane's first bend too.
    if (std::fabs(g + 1.0) < kTolerance && newBend) return false;
    const DBLaneSegment* last = lastSegmentOf(lane);
    // Nothing to test: there is no earlier segment, the lane goes straight on, or the click
    // repeats the last point. Leaving here also keeps parallel side lines of a straight
    // continuation away from the intersection in the next step.
    if (!last || std::fabs(g - 1.0) < kTolerance || samePlan({x, y, 0.0}, from)) return true;
    const bool newStraight = segment.segmentKind == LaneSegmentShape::Straight;
    if (last->segmentKind == LaneSegmentShape::Straight && newStraight)
        return straightAfterStraightAdmissible(*last, from, x, y, h, n, p);
    if (newBend) return bendAdmissible(*last, x, y, h, g, n, p);
    if (last->segmentKind == LaneSegmentShape::Bend && newStraight && g <= kTolerance)
        return straightAfterBendAdmissible(*last, from, x, y, h, p);
    return true;
}

// True means the point was far enough from (x, y) and is unchanged. False covers both a moved
// point and unusable input, where the point also stays as it was. With a radius of 20 about (0,
// 0), a point at (12, 0) moves to (20, 0).
bool keepOutsideBendRadius(double x, double y, Point3D& point) {
    const double radius = laneToolState().bendRadius;
    if (!std::isfinite(x) || !std::isfinite(y) || !finitePoint(point) || !std::isfinite(radius)) return false;
    if (std::hypot(point.x - x, point.y - y) >= radius - kTolerance) return true;
    Point2D onCircle{point.x, point.y};
    nearestPointOnCircle(x, y, radius, onCircle);
    if (!std::isfinite(onCircle.x) || !std::isfinite(onCircle.y)) return false;
    Point3D moved{onCircle.x, onCircle.y, point.z};
    // Called after the move, so that the height is looked up at the new plan position. The
    // caller's point is replaced only after that.
    surfaceElevationAt(moved, 1, 0, nullptr);
    point = moved;
    return false;
}

// Works on the lane in the tool state itself, so the ids given here stay with it.
void finishLane() {
    DBLane& lane = laneToolState().lane;
    const std::int32_t n = lane.segments.usedCount();
    if (n == 0) {
        traceMessage("LANE: EMPTY SEGMENTLIST!!");
        return;
    }
    lane.calcBounds();
    newOperationSerial();
    // laneOutcome recognises lanes by this kind, so it has to be set before the record goes into
    // the list.
    lane.header.kind = Kind::Lane;
    assignItemId(&lane.header);
    for (std::int32_t i = 0; i < n; ++i) assignItemId(&lane.segments.elementAt(i)->header);
    // The insertion may cut the lane into pieces (at the site boundary, at
    // a feature): the list grows to hold them.
    ElementList list(1, 5);
    if (!list.appendRecord(&lane.header, -1)) return;
    // The outcome is read back from the list, so the report can come only after the insertion has
    // updated it.
    insertElements(list);
    reportRefusedLane(list);
}
