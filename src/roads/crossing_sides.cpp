/*
 * Two jobs share one search for meeting points along a lane piece. initFromSegment uses it to
 * place the lane ends and cut points of a side whose lane passes through, and walkRightFromSide
 * alternates it with turnAt until no meeting point lies ahead. clampCutToLaneEnd and classifyPoint
 * read the points of the side, so these must be filled first. Throughout, a Reversed side has the
 * crossing at its segment's end, so a walk entering there runs forward along the segment. The
 * lanes and meeting points are passed in and only read.
 */
#include "roads/crossing_sides.h"

#include <algorithm>
#include <cmath>

#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/point_transforms.h"
#include "geometry/polyline_chains.h"
#include "platform/units_angle.h"
#include "roads/lane_queries.h"
#include "roads/turn_elements.h"

namespace {

constexpr std::int32_t kPieceStep = 5;

// Numbers other than 1 and 2 fall back to the centre line.
const CurveSegment& pieceOf(const DBLaneSegment& segment, std::int32_t number) {
    if (number == 1) return segment.leftSide;
    if (number == 2) return segment.rightSide;
    return segment.centreLine;
}

double angleAbout(const Point3D& centre, double x, double y) {
    return normalizeAngleRad(safeAtan2(y - centre.y, x - centre.x));
}

// The positive sweep from angle `from` to angle `to` in the given sense; a
// full turn when they coincide.
double sweepBetween(double from, double to, bool ccw) {
    // One added turn is enough because the callers pass normalized angles. Counter-clockwise from
    // 6.0 to 0.5 gives -5.5, and with a full turn about 0.783.
    double sweep = ccw ? to - from : from - to;
    if (sweep < -kTolerance) sweep += kTwoPi;
    // A closed circle has its start and end at the same angle; without this line its sweep would
    // be nothing instead of the whole circle.
    if (std::fabs(sweep) < kTolerance) sweep = kTwoPi;
    return sweep;
}

// The point of the piece nearest to p, with its height; false when p does
// not project onto the piece.
bool nearestOnPiece(const CurveSegment& piece, const Point2D& p, Point3D& out) {
    // The clamp holds a point beyond an end to that end: a parameter of 1.2 becomes 1.0.
    return pointAt(piece, std::clamp(parameterOf(piece, p), 0.0, 1.0), out);
}

// The direction of travel along the centre piece at the point.
Point2D travelDirection(const DBLaneSegment& segment, const Point2D& at, bool forward) {
    const CurveSegment& c = segment.centreLine;
    // On an arc the direction is the radius vector turned a quarter counter-clockwise: about
    // centre (0,0) the point (5,0) gives (0,5). The result is not scaled to length 1.
    Point2D d = segment.segmentKind == LaneSegmentShape::Straight
                    ? Point2D{c.end.x - c.start.x, c.end.y - c.start.y}
                    : Point2D{-(at.y - c.centre.y), at.x - c.centre.x};
    if (!forward) d = Point2D{-d.x, -d.y};
    return d;
}

// The side the walk leaves by on segment `segmentId` when it moves on
// forward or backward: the first side of the segment, or for a lane passing
// through the crossing the next one when the first faces the other way.
std::int32_t exitSide(const CrossingSideList& sides, std::int32_t segmentId, bool forward) {
    // The count is held within the list's limit, and a list without storage counts as empty.
    const std::int32_t n = sides.hasStorage() ? std::clamp(sides._count, 0, sides._limit) : 0;
    std::int32_t i = 0;
    while (i < n && sides.elementAt(i)->segmentId != segmentId) ++i;
    if (i == n) return -1;
    const CrossingSide& first = *sides.elementAt(i);
    const bool towardsEnd = (first.flags & CrossingSideFlag::Reversed) != 0;
    // A lane passing through has a side at either end. A walk running forward came in by the
    // Reversed side, so when the first match is that one, the search goes on to the other. For a
    // lane that ends at the crossing the single side is right in either direction.
    if (!(first.flags & CrossingSideFlag::PassThrough) || towardsEnd != forward) return i;
    for (++i; i < n; ++i)
        if (sides.elementAt(i)->segmentId == segmentId) return i;
    return -1;
}

// One turn at the meeting point: the segment and piece chosen and the new
// direction of travel.  False when turnRight finds no way.
bool turnAt(const EdgeList& meetingPoints, const ElementList& lanes, DBLaneSegment& current, const Point2D& at,
            bool& forward) {
    LaneSegmentList segments;
    CurveSegmentList pieces(kPieceStep, kPieceStep);
    if (collectSegmentsAtPoint(meetingPoints, lanes, at.x, at.y, segments, &pieces) < 1) return false;
    // turnRight takes the direction back along the arriving piece: its
    // element leaves the node that way.
    const Point2D travel = travelDirection(current, at, forward);
    std::int32_t index = -1;
    bool atStart = false;
    if (!turnRight(segments, pieces, current.header.itemId, -travel.x, -travel.y, at.x, at.y, index, atStart))
        return false;
    const DBLaneSegment* chosen = segments.elementAt(index);
    if (!chosen) return false;
    // Copied, because the segment list ends with this function while the walk goes on with the
    // segment.
    current = *chosen;
    // Leaving from a segment's start means travelling forward along it, leaving from its end means
    // backward.
    forward = atStart;
    return true;
}

}  // namespace

bool findMeetingPointAlongPiece(const EdgeList& meetingPoints, const DBLaneSegment& segment,
                                std::int32_t selector, const Point2D& point, std::int32_t filter, bool forward,
                                int pickMode, Point2D& found, std::int32_t* extra) {
    PointDistList points;
    if (!points.setSize(kPieceStep, kPieceStep)) return false;
    const std::int32_t n = EdgeList::collectOnPiece(meetingPoints, segment.header.itemId, selector, point.x,
                                                    point.y, filter, points);
    if (n <= 0) return false;
    // The piece number sits in the second byte of the selector, so 0x0100 picks the left side and
    // 0 the centre line.
    const CurveSegment& piece = pieceOf(segment, (selector >> 8) & 0xff);
    std::int32_t measured = 0;
    if (piece.kind == kSegmentLine) {
        // Backward travel turns the direction vector round, so that distances ahead come out
        // positive either way.
        const double sign = forward ? 1.0 : -1.0;
        measured = PointDistList::fillAlongLine(point.x, point.y, sign * (piece.end.x - piece.start.x),
                                                sign * (piece.end.y - piece.start.y), points);
    } else if (piece.kind == kSegmentArc) {
        // The arc is measured from the point to the end travelled towards, counter-clockwise when
        // forward.
        const double from = angleAbout(piece.centre, point.x, point.y);
        const Point3D& limit = forward ? piece.end : piece.start;
        const double to = angleAbout(piece.centre, limit.x, limit.y);
        measured = PointDistList::fillAlongArc(piece.centre.x, piece.centre.y, from,
                                               sweepBetween(from, to, forward), forward, points);
    }
    // Every collected point must have been measured before one is picked by distance. A piece that
    // is neither line nor arc leaves measured at 0 and is refused here, since n is at least 1.
    if (measured != n) return false;
    const std::int32_t pick = PointDistList::pick(pickMode, (filter & EdgeList::kNotAtPoint) == 0, points);
    if (pick < 0) return false;
    const CurveSample& p = *points.elementAt(pick);
    found = Point2D{p.x, p.y};
    // The caller's array needs room for two words.
    if (extra) {
        extra[0] = p.flags;
        extra[1] = p.extra;
    }
    return true;
}

// A segment with both bits counts as a road; one with neither leaves the side without a kind.
void setKindFlags(CrossingSide& side, const DBLaneSegment& segment) {
    side.flags &= ~(CrossingSideFlag::RoadLane | CrossingSideFlag::PathLane);
    if (segment.props.flags & LaneSegmentFlag::Road)
        side.flags |= CrossingSideFlag::RoadLane;
    else if (segment.props.flags & LaneSegmentFlag::Path)
        side.flags |= CrossingSideFlag::PathLane;
}

bool initFromSegment(CrossingSide& side, const EdgeList& meetingPoints, const ElementList& lanes) {
    if (!lanes.hasStorage()) return false;
    DBLaneSegment segment;
    if (!fetchLaneSegment(segment, lanes, side.laneId, side.segmentId)) return false;
    setKindFlags(side, segment);
    const bool atEnd = (side.flags & CrossingSideFlag::Reversed) != 0;
    // This order, centre, left, right, becomes the order of laneEnds and cutPoints.
    // clampCutToLaneEnd relies on index 0 being the centre, and classifyPoint reports the index.
    const CurveSegment* pieces[3] = {&segment.centreLine, &segment.leftSide, &segment.rightSide};
    Point3D points[3];
    if (!(side.flags & CrossingSideFlag::PassThrough)) {
        for (int k = 0; k < 3; ++k) points[k] = atEnd ? pieces[k]->end : pieces[k]->start;
    } else {
        // The lane does not end at the crossing, so the search starts at the segment's far end and
        // runs towards the crossing; the nearest point found is the first one reached on the way
        // in.
        const Point3D& from = atEnd ? segment.centreLine.start : segment.centreLine.end;
        Point2D meeting;
        if (!findMeetingPointAlongPiece(meetingPoints, segment, 0, Point2D{from.x, from.y}, kMeetingPointsAhead,
                                        atEnd, 0, meeting))
            return false;
        for (int k = 0; k < 3; ++k)
            if (!nearestOnPiece(*pieces[k], meeting, points[k])) return false;
    }
    // Written only once all three points are known, so a failure leaves the old points in place,
    // although the kind bits are already set. The cut points start out on the lane ends.
    for (int k = 0; k < 3; ++k) {
        side.laneEnds[k] = points[k];
        side.cutPoints[k] = points[k];
    }
    return true;
}

bool clampCutToLaneEnd(CrossingSide& side, const ElementList& lanes) {
    DBLaneSegment segment;
    if (!fetchLaneSegment(segment, lanes, side.laneId, side.segmentId)) return false;
    const bool atEnd = (side.flags & CrossingSideFlag::Reversed) != 0;
    const CurveSegment& c = segment.centreLine;
    const Point3D& laneEnd = side.laneEnds[0];
    CurveSample cut(side.cutPoints[0].x, side.cutPoints[0].y, 0.0);
    if (segment.segmentKind == LaneSegmentShape::Straight) {
        // From the lane end into the segment.
        const double sign = atEnd ? -1.0 : 1.0;
        measureAlongArray(laneEnd.x, laneEnd.y, sign * (c.end.x - c.start.x), sign * (c.end.y - c.start.y),
                          &cut, 1);
    } else if (segment.segmentKind == LaneSegmentShape::Bend ||
               segment.segmentKind == LaneSegmentShape::Circle) {
        // Turning from the lane end towards the segment's other end.
        const Point3D& other = atEnd ? c.start : c.end;
        const double from = angleAbout(c.centre, laneEnd.x, laneEnd.y);
        const double to = angleAbout(c.centre, other.x, other.y);
        // Segments run counter-clockwise from start to end, so the way into the segment is
        // counter-clockwise from its start and clockwise from its end.
        measureAroundArray(c.centre.x, c.centre.y, from, sweepBetween(from, to, !atEnd), !atEnd, &cut, 1);
    } else {
        return false;
    }
    // A negative t means the cut lies behind the lane end. For a Reversed side on a segment
    // (0,0)-(10,0) the lane end is (10,0) and the direction points to (0,0): a cut at (8,0) stays,
    // one at (11,0) goes back. Only the centre is tested, but all three points move together.
    if (cut.t < -kTolerance)
        for (int k = 0; k < 3; ++k) side.cutPoints[k] = side.laneEnds[k];
    return true;
}

bool classifyPoint(const CrossingSide& side, ClassifiedPoint& point) {
    // The low four bits hold an earlier result, so when several sides are tried in turn the first
    // match stands.
    if (point.flags & 0xf) return true;
    for (int k = 0; k < 3; ++k) {
        const Point3D& cut = side.cutPoints[k];
        // The cut points are tested before the side line because the two edge cuts are also its
        // ends; such a point is marked 4, not 8.
        if (std::fabs(point.x - cut.x) < kTolerance && std::fabs(point.y - cut.y) < kTolerance) {
            point.flags |= 4;
            point.outlineIndex = k;
            return true;
        }
    }
    if (pointOnSegment(Point2D{point.x, point.y}, side.cutPoints[1], side.cutPoints[2])) point.flags |= 8;
    return true;
}

std::int32_t walkRightFromSide(const CrossingSideList& sides, std::int32_t startIndex,
                               const EdgeList& meetingPoints, const ElementList& lanes, bool& fewTurns) {
    // Set ahead of the first return so that every failure reports true; only a completed walk
    // overwrites it.
    fewTurns = true;
    const CrossingSide* start = sides.hasStorage() && startIndex < sides._count ? sides.elementAt(startIndex)
                                                                                : nullptr;
    DBLaneSegment current;
    if (!start || !fetchLaneSegment(current, lanes, start->laneId, start->segmentId)) return -1;
    if (current.segmentKind != LaneSegmentShape::Straight && current.segmentKind != LaneSegmentShape::Bend)
        return -1;
    bool forward = (start->flags & CrossingSideFlag::Reversed) != 0;
    // The search starts from the end away from the crossing, so the walk meets the crossing's
    // first meeting point first.
    const Point3D& entry = forward ? current.centreLine.start : current.centreLine.end;
    Point2D at;
    if (!findMeetingPointAlongPiece(meetingPoints, current, 0, Point2D{entry.x, entry.y}, kMeetingPointsAhead,
                                    forward, 0, at))
        return -1;
    // Right turns can lead round in a ring without an exit, and this limit ends such a walk: with
    // 4 meeting points the fifth turn gives -1.
    const std::int32_t limit = std::clamp(meetingPoints._count, 0, meetingPoints._limit);
    for (std::int32_t turns = 1;; ++turns) {
        // turnAt replaces current and forward, so from here on both describe the segment just
        // turned into.
        if (!turnAt(meetingPoints, lanes, current, at, forward) || turns > limit) return -1;
        // Looked up at every turn, so a chosen segment without a side ends the walk even if more
        // meeting points follow.
        const std::int32_t side = exitSide(sides, current.header.itemId, forward);
        if (side < 0) return -1;
        Point2D next;
        // No meeting point ahead means the walk has left the crossing, by the side found for this
        // segment. A result after the first turn counts as few turns, after the second no longer.
        if (!findMeetingPointAlongPiece(meetingPoints, current, 0, at, kMeetingPointsAhead, forward, 0, next)) {
            fewTurns = turns < 2;
            return side;
        }
        at = next;
    }
}
