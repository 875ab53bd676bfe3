// The shape of a crossing once its sides are ordered: each side cut back to
// where its corners begin, the outline chain of every corner, the split
// points of the lane edges and the crossing's height.
#include <algorithm>
#include <cmath>
#include <vector>

#include "contours/curve_sample_list.h"
#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "geometry/kernel/point_transforms.h"
#include "platform/log_stream.h"
#include "platform/units_angle.h"
#include "roads/crossing_records.h"
#include "roads/crossing_sides.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"
#include "terrain/terrain_elevation.h"

namespace {

using namespace CrossingSideFlag;

// Passed as both the starting size and the step of the small lists and chains built here. The
// corners list takes only its step from it, since its size is the number of sides.
constexpr std::int32_t kListStep = 5;
// The spare-word mark of a corner closed by a straight line where the walk
// along the edges found no way.
constexpr std::int32_t kStraightCloser = 0x4;

bool isReversed(const CrossingSide& s) { return (s.flags & Reversed) != 0; }

// Numbers 1 and 2 select the edges and every other number falls through to the centre line, so a
// wrong number is not reported. The result refers into the segment passed in, so it changes or
// dies with that segment.
const CurveSegment& pieceOf(const DBLaneSegment& segment, std::int32_t number) {
    if (number == 1) return segment.leftSide;
    if (number == 2) return segment.rightSide;
    return segment.centreLine;
}

// Compares each axis on its own and leaves out the height, so two points one above the other count
// as the same.
bool samePoint(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

double meanHalfWidth(const DBLaneSegment& s) {
    return (s.halfWidths[0] + s.halfWidths[1] + s.halfWidths[2] + s.halfWidths[3]) / 4.0;
}

// Moves a piece number to its place in the flags word of a NetEdgeSide; pieceNumber below takes it
// out again.
std::int32_t pieceMask(std::int32_t piece) { return piece << kNetEdgePieceShift; }

std::int32_t pieceNumber(const NetEdgeSide& s) { return (s.flags & kNetEdgePieceMask) >> kNetEdgePieceShift; }

// In a NetEdgeSide the lane id is held in index and the segment id in id. All three values must
// match, because the same segment can meet others on both of its edges.
bool endNames(const NetEdgeSide& end, const CrossingSide& side, std::int32_t piece) {
    return end.index == side.laneId && end.id == side.segmentId && pieceNumber(end) == piece;
}

// Passes on the two kinds of negative result from pickAlongCentre: -2 when the candidates could
// not be measured along the segment, and any other negative value when none was picked.
std::int32_t deepestCandidate(PointDistList& candidates, const DBLaneSegment& segment, bool startSide) {
    return pickAlongCentre(candidates, segment, startSide ? 1 : 0, true);
}

// The point moved along the centre piece by `distance` (negative: towards
// its start); false for an arc without radius.
bool moveAlongCentre(const DBLaneSegment& segment, Point2D& p, double distance) {
    const CurveSegment& c = segment.centreLine;
    if (segment.segmentKind == LaneSegmentShape::Straight) {
        const double dx = c.end.x - c.start.x, dy = c.end.y - c.start.y;
        const double len = std::hypot(dx, dy);
        // A segment of no length has no direction, so the point stays where it is and the move
        // still counts as done.
        if (len <= kTolerance) return true;
        p.x += distance * dx / len;
        p.y += distance * dy / len;
        return true;
    }
    if (c.radius <= kTolerance) return false;
    // The distance becomes an angle by division by the radius: 4 along a radius of 20 turns the
    // point by 0.2 rad. The point is then set anew on the circle, so any offset from the centre
    // line is lost here, whereas the straight case keeps it.
    const double a = safeAtan2(p.y - c.centre.y, p.x - c.centre.x) + distance / c.radius;
    p.x = c.centre.x + c.radius * std::cos(a);
    p.y = c.centre.y + c.radius * std::sin(a);
    return true;
}

// One curve of a corner chain along `piece` between two of its points, in
// the piece's own direction.
bool appendAlong(NumberedChain& chain, const CurveSegment& piece, const Point3D& from, const Point3D& to) {
    // The chain keeps the order from, to as given, and the flag only records whether that order
    // follows rising parameters of the piece. Equal parameters count as forward.
    const bool forward = parameterOf(piece, Point2D{from.x, from.y}) <= parameterOf(piece, Point2D{to.x, to.y});
    return chain.create(from, to, piece, forward, false);
}

}  // namespace

// Measures the candidates along the centre line, then lets pick choose by mode. The result is an
// index into candidates, or negative when there is nothing to choose.
std::int32_t pickAlongCentre(PointDistList& candidates, const DBLaneSegment& segment, int mode,
                             bool allowZero) {
    const CurveSegment& c = segment.centreLine;
    const std::int32_t n = listCount(candidates);
    std::int32_t measured = 0;
    if (segment.segmentKind == LaneSegmentShape::Straight)
        measured = PointDistList::fillAlongLine(c.start.x, c.start.y, c.end.x - c.start.x, c.end.y - c.start.y,
                                                candidates);
    else if (segment.segmentKind == LaneSegmentShape::Bend)
        measured = PointDistList::fillAlongArc(c.centre.x, c.centre.y, c.startAngle * kDegToRad,
                                               (c.endAngle - c.startAngle) * kDegToRad, true, candidates);
    // Every candidate must have been measured before the pick, or distances would be compared with
    // unset ones. A segment that is neither straight nor a bend measures nothing, so it gives -2
    // as soon as the list holds a point.
    if (measured != n) return -2;
    return PointDistList::pick(mode, allowZero, candidates);
}

// Adds to points without emptying it first, so the returned count includes what the caller had
// already collected. A result of -1 can follow after the first corner has already added its
// points.
std::int32_t DBCrossing::queryCornerPoints(std::int32_t side, const Point2D& point, bool directOnly,
                                           std::int32_t filter, PointDistList& points) const {
    if (!sidePoints.hasStorage()) return -1;
    const CrossingSide* own = segmentList.elementAt(side);
    if (!own || side >= listCount(segmentList)) return -1;
    // Edge p of this side faces edge q of the neighbour, and the corner points wanted are those
    // that join exactly these two edges. Both edges are asked, since a side has a corner on either
    // hand.
    for (std::int32_t p = 1; p <= 2; ++p) {
        std::int32_t neighbour = -1, q = 0;
        bool direct = false;
        if (!neighbourSide(side, p, neighbour, q, direct)) return -1;
        const CrossingSide& other = *segmentList.elementAt(neighbour);
        // A side whose neighbour is the same segment has no corner point with another segment
        // there, so that edge is passed over without an error.
        if ((directOnly && !direct) || (other.laneId == own->laneId && other.segmentId == own->segmentId))
            continue;
        EdgeList::collectBetween(sidePoints, own->segmentId, pieceMask(p), other.segmentId, pieceMask(q),
                                 point.x, point.y, filter | EdgeList::kNotAtPoint, points);
    }
    return listCount(points);
}

// Finds where the corners reach along the centre line, goes half a lane width further from the
// crossing, and projects that point onto all three pieces to get the new lane ends.
bool DBCrossing::cutSideAtCorner(std::int32_t index, const ElementList& lanes) {
    if (index < 0 || index >= listCount(segmentList)) return false;
    CrossingSide& side = *segmentList.elementAt(index);
    // The mark is dropped before anything can fail, so a side whose cut goes wrong stays unsettled
    // and buildCornerChain leaves its corners empty. A blocked side also stays unsettled, but
    // counts as success.
    side.flags &= ~Settled;
    if (side.flags & Blocked) return true;
    DBLaneSegment segment;
    if (!fetchLaneSegment(segment, lanes, side.laneId, side.segmentId)) return false;
    const bool startSide = !isReversed(side);
    // Copied before the work starts, because laneEnds is overwritten further down while the
    // searches need the old end.
    const Point2D from{side.laneEnds[0].x, side.laneEnds[0].y};

    PointDistList candidates;
    if (!candidates.setSize(kListStep, kListStep)) return false;
    // First the corner points on this segment's pieces and across its
    // direct corners, then those across every corner.
    EdgeList::collectAtSegment(sidePoints, side.segmentId, from.x, from.y, EdgeList::kOnBoth, candidates);
    queryCornerPoints(index, from, true, EdgeList::kFirstOnCurve, candidates);
    std::int32_t pick = deepestCandidate(candidates, segment, startSide);
    if (pick == -2) return false;
    if (pick < 0) {
        // Only the count is reset: the storage is used again, and the points of the narrower
        // search do not mix with those of the wider one.
        candidates._count = 0;
        if (queryCornerPoints(index, from, false, EdgeList::kOnBoth | EdgeList::kOnNeither, candidates) < 0)
            return false;
        pick = deepestCandidate(candidates, segment, startSide);
        if (pick == -2) return false;
    }
    Point2D chosen;
    if (pick >= 0) {
        chosen = Point2D{candidates.elementAt(pick)->x, candidates.elementAt(pick)->y};
    } else {
        // No corner point: a lane passing through cannot end here; a lane
        // that ends here ends at its own end.
        if (side.flags & PassThrough) return false;
        const Point3D& end = startSide ? segment.centreLine.start : segment.centreLine.end;
        chosen = Point2D{end.x, end.y};
    }
    const double half = meanHalfWidth(segment);
    // Away from the crossing means along the centre line for a side at the segment's start and
    // against it for one at its end. Half widths of 3.5, 3.5, 4 and 4 average 3.75, so the shift
    // is +3.75 or -3.75.
    if (!moveAlongCentre(segment, chosen, startSide ? half : -half)) return false;
    // laneEnds uses the same numbers as pieceOf: 0 for the centre line, 1 for the left and 2 for
    // the right edge. A failure here or in the clamp leaves some ends already changed, but the
    // side unsettled.
    for (std::int32_t piece = 0; piece <= 2; ++piece)
        if (!nearestPoint3D(pieceOf(segment, piece), chosen, side.laneEnds[piece])) return false;
    if (!clampCutToLaneEnd(side, lanes)) return false;
    side.flags |= Settled;
    return true;
}

// Run this before buildCornerChains, which gives an empty chain for every corner that touches an
// unsettled side. A crossing without sides counts as failed.
bool DBCrossing::cutAllSides(const ElementList& lanes) {
    bool ok = listCount(segmentList) > 0;
    // The call stands to the left of the && so that the remaining sides are still cut after one
    // has failed.
    for (std::int32_t i = 0; i < listCount(segmentList); ++i) ok = cutSideAtCorner(i, lanes) && ok;
    if (ok)
        props.flags &= ~CrossingFlag::SideCutFailed;
    else
        props.flags |= CrossingFlag::SideCutFailed;
    return ok;
}

namespace {

// The walk round a corner along the edge pieces, from S on one side's edge
// to T on the neighbour's facing edge: at each corner point it takes the
// piece that turns right.  It visits at most as many corner points as the
// crossing holds, so that it ends.
class CornerWalk {
public:
    CornerWalk(const DBCrossing& crossing, const ElementList& lanes, NumberedChain& chain)
        : crossing_(crossing), lanes_(lanes), chain_(chain) {}

    // Each round adds one stretch of the chain, from the present point to T or to the next corner
    // point, and then changes to another piece. On failure the stretches added so far stay in the
    // chain; buildCornerChain throws them away.
    bool run(const CrossingSide& side, std::int32_t piece, const Point3D& s, const CrossingSide& target,
             std::int32_t targetPiece, const Point3D& t) {
        // The goal segment is only fetched to make sure that it exists before the first curve is
        // added; the comparison with the target below uses ids.
        DBLaneSegment current, goal;
        if (!fetchLaneSegment(current, lanes_, side.laneId, side.segmentId) ||
            !fetchLaneSegment(goal, lanes_, target.laneId, target.segmentId))
            return false;
        std::int32_t laneId = side.laneId;
        // Into the crossing: towards the piece's start for a side that starts
        // at the crossing.
        bool forward = isReversed(side);
        Point3D at = s;
        const std::int32_t limit = listCount(crossing_.sidePoints);
        // One stretch more than there are corner points: with 4 points, at most 5 rounds, the last
        // one running from the fourth point to T. Without the limit, edges that form a closed ring
        // without T would be walked for ever.
        for (std::int32_t visited = 0; visited <= limit; ++visited) {
            const CurveSegment& along = pieceOf(current, piece);
            const bool onGoal = laneId == target.laneId && current.header.itemId == target.segmentId &&
                                piece == targetPiece;
            Point2D next;
            const bool more = findMeetingPointAlongPiece(crossing_.sidePoints, current, piece << 8,
                                                         Point2D{at.x, at.y}, kMeetingPointsAhead, forward, 0,
                                                         next);
            // T is tested before the dead end below, so a goal piece with no further corner point
            // still ends properly. Since next is only set when more is true, the order of the two
            // conditions matters.
            if (onGoal && (!more || aheadOf(along, at, t, next, forward)))
                return appendAlong(chain_, along, at, t);
            if (!more) {
                // No way on along the edges: the corner is closed straight.
                CurveSegment closer;
                closer.kind = kSegmentLine;
                if (!chain_.create(at, t, closer, true, false)) return false;
                // The mark goes on the curve just added, which is the last in the chain.
                chain_.chain.at(chain_.chain.count() - 1)->tag |= kStraightCloser;
                return true;
            }
            // Corner points have no height of their own here, so the height of S is carried along
            // the walk and only the last curve ends at T's height.
            Point3D stop{next.x, next.y, at.z};
            if (!appendAlong(chain_, along, at, stop)) return false;
            // This must follow appendAlong: it overwrites current, and along refers into it.
            if (!turnRightAt(stop, current, laneId, piece, forward)) return false;
            at = stop;
        }
        return false;
    }

private:
    // True when T comes before the next corner point along the piece.
    static bool aheadOf(const CurveSegment& piece, const Point3D& at, const Point3D& t, const Point2D& next,
                        bool forward) {
        // Both distances are taken from the present point in the travel direction. Going forward
        // from 2 with T at 5 and the corner at 8 compares 3 with 6; going backward from 8 with T
        // at 5 and the corner at 2 gives the same. The tolerance lets a T lying on the corner
        // point count as reached.
        const double t0 = parameterOf(piece, Point2D{at.x, at.y});
        const double tt = parameterOf(piece, Point2D{t.x, t.y});
        const double tn = parameterOf(piece, next);
        return forward ? (tt - t0) <= (tn - t0) + kTolerance : (t0 - tt) <= (t0 - tn) + kTolerance;
    }

    // Changes to the edge piece that turns right at the corner point: of
    // the pieces that the corner point's records join to the current one,
    // the direction whose clockwise turn from the travel direction is the
    // smallest.
    bool turnRightAt(const Point3D& at, DBLaneSegment& current, std::int32_t& laneId, std::int32_t& piece,
                     bool& forward) {
        const CurveSegment& along = pieceOf(current, piece);
        const double heading = directionAt(along, Point2D{at.x, at.y}, forward);
        double bestTurn = kHugeValue;
        bool found = false;
        DBLaneSegment chosen;
        std::int32_t chosenLane = 0, chosenPiece = 0;
        bool chosenForward = true;
        // All records at this place are looked at, not just the first, because more than two edges
        // can meet in one point.
        for (std::int32_t k = 0; k < listCount(crossing_.sidePoints); ++k) {
            const NetEdge& e = *crossing_.sidePoints.elementAt(k);
            if (std::fabs(e.x - at.x) >= kTolerance || std::fabs(e.y - at.y) >= kTolerance) continue;
            for (const NetEdgeSide* end : {&e.sideA, &e.sideB}) {
                const std::int32_t endPiece = pieceNumber(*end);
                // The piece being walked is left out, otherwise turning back along it would be a
                // possible way on.
                if (end->id == current.header.itemId && end->index == laneId && endPiece == piece) continue;
                DBLaneSegment other;
                if (endPiece < 1 || !fetchLaneSegment(other, lanes_, end->index, end->id)) continue;
                // A piece may run on through the corner point, so it can be left in either
                // direction and both are measured.
                for (bool dir : {true, false}) {
                    const double leaving = directionAt(pieceOf(other, endPiece), Point2D{at.x, at.y}, dir);
                    // Angles grow anticlockwise, so heading minus leaving is the clockwise turn.
                    // Heading 90 degrees and leaving at 0 gives 90, a right turn; leaving at 180
                    // gives 270, a left turn, and loses. Turns next to 0 or to a full circle go
                    // straight on and are skipped below.
                    const double turn = normalizeAngleRad(heading - leaving);
                    if (turn < kTolerance || turn > kTwoPi - kTolerance) continue;
                    // A turn must be smaller by more than the tolerance to win, so of two equal
                    // ones the first found is kept.
                    if (turn < bestTurn - kTolerance) {
                        bestTurn = turn;
                        chosen = other;
                        chosenLane = end->index;
                        chosenPiece = endPiece;
                        chosenForward = dir;
                        found = true;
                    }
                }
            }
        }
        // The caller's lane, piece and direction are only changed after this test, so a failed
        // search leaves them as they were.
        if (!found) return false;
        current = chosen;
        laneId = chosenLane;
        piece = chosenPiece;
        forward = chosenForward;
        return true;
    }

    // The walk borrows all three objects, so it must not outlive them; cornerBetween uses it as a
    // temporary for a single run.
    const DBCrossing& crossing_;
    const ElementList& lanes_;
    NumberedChain& chain_;
};

// The corner chain from S on piece p of a side to T on the facing piece q
// of its neighbour (both settled, S and T apart).
bool cornerBetween(const DBCrossing& crossing, const CrossingSide& side, std::int32_t p, const Point3D& s,
                   const CrossingSide& neighbour, std::int32_t q, const Point3D& t, bool direct,
                   const ElementList& lanes, NumberedChain& chain) {
    DBLaneSegment own, other;
    if (!fetchLaneSegment(own, lanes, side.laneId, side.segmentId) ||
        !fetchLaneSegment(other, lanes, neighbour.laneId, neighbour.segmentId))
        return false;
    const CurveSegment& ownPiece = pieceOf(own, p);
    const CurveSegment& otherPiece = pieceOf(other, q);
    // Both cut points lie on one edge of one segment, so that edge itself is the whole corner.
    if (side.laneId == neighbour.laneId && side.segmentId == neighbour.segmentId && p == q)
        return appendAlong(chain, ownPiece, s, t);
    // The corner point: the record joining the two pieces; of two, the one
    // nearer to both cut points.
    std::vector<Point3D> corners;
    for (std::int32_t k = 0; k < listCount(crossing.sidePoints); ++k) {
        const NetEdge& e = *crossing.sidePoints.elementAt(k);
        // A record may name the two pieces in either order, so both are tried. The corner point
        // gets the height of S.
        if ((endNames(e.sideA, side, p) && endNames(e.sideB, neighbour, q)) ||
            (endNames(e.sideA, neighbour, q) && endNames(e.sideB, side, p)))
            corners.push_back(Point3D{e.x, e.y, s.z});
    }
    // With no joining record, or with more than two, no single corner point can be chosen, and the
    // walk has to find the way.
    const bool useWalk = corners.empty() || corners.size() > 2;
    Point3D k{};
    if (!useWalk) {
        k = corners[0];
        if (corners.size() == 2) {
            auto sum = [&](const Point3D& c) {
                return std::hypot(c.x - s.x, c.y - s.y) + std::hypot(c.x - t.x, c.y - t.y);
            };
            const double d0 = sum(corners[0]), d1 = sum(corners[1]);
            // Two corner points equally near to both cut points give no ground for a choice, so
            // the corner fails instead of taking either.
            if (std::fabs(d0 - d1) < kTolerance) return false;
            if (d1 < d0) k = corners[1];
        }
        // When the corner point coincides with a cut point, the stretch on that side has no
        // length, and the chain is the other stretch alone.
        if (samePoint(k, s)) return appendAlong(chain, otherPiece, t, k);
        if (samePoint(k, t)) return appendAlong(chain, ownPiece, s, k);
        // The angle at the corner point, anticlockwise from S to T. With S to the east and T to
        // the south it is -90, brought to 270, and a direct corner then gets its two stretches.
        // With T to the north it is 90, which goes to the walk, as does an exact 180.
        const double turn =
            normalizeAngleRad(safeAtan2(t.y - k.y, t.x - k.x) - safeAtan2(s.y - k.y, s.x - k.x)) * kRadToDeg;
        if (turn >= 179.99999999 && std::fabs(turn - 180.0) >= kTolerance && direct)
            return appendAlong(chain, ownPiece, s, k) && appendAlong(chain, otherPiece, k, t);
    }
    return CornerWalk(crossing, lanes, chain).run(side, p, s, neighbour, q, t);
}

}  // namespace

// Each side builds only the corner on one of its two edges, so going through all sides builds
// every corner from one end. An index out of range returns before value is touched.
bool DBCrossing::buildCornerChain(std::int32_t index, const ElementList& lanes, NumberedChain& chain) const {
    chain.chain = CurveSegmentList(kListStep, kListStep);
    if (index < 0 || index >= listCount(segmentList)) return false;
    const CrossingSide& side = *segmentList.elementAt(index);
    // A reversed segment runs towards the crossing, so its left and right are exchanged as seen
    // from there; piece 2 on it is the same hand as piece 1 on the others.
    const std::int32_t piece = isReversed(side) ? 2 : 1;
    std::int32_t neighbourIndex = -1, facing = 0;
    bool direct = false;
    bool ok = neighbourSide(index, piece, neighbourIndex, facing, direct);
    if (ok) {
        const CrossingSide& neighbour = *segmentList.elementAt(neighbourIndex);
        const Point3D& s = side.cutPoints[piece];
        const Point3D& t = neighbour.cutPoints[facing];
        // Both bits are masked and compared with Settled alone, so a side with both marks set is
        // refused too.
        auto settled = [](const CrossingSide& c) { return (c.flags & (Settled | Blocked)) == Settled; };
        // An unsettled or blocked side, or cut points that meet, leave the
        // chain empty.
        if (settled(side) && settled(neighbour) && !samePoint(s, t))
            ok = cornerBetween(*this, side, piece, s, neighbour, facing, t, direct, lanes, chain);
    }
    if (ok) {
        // Bit 0x1 says that the corner was worked out without error, which includes a chain left
        // empty on purpose. In the other case the chain is emptied, so half a corner is never
        // handed on.
        chain.value |= 0x1;
    } else {
        chain.value &= ~0x1;
        chain.chain = CurveSegmentList(kListStep, kListStep);
    }
    return ok;
}

bool DBCrossing::buildCornerChains(const ElementList& lanes) {
    const std::int32_t n = listCount(segmentList);
    if (n == 0) return false;
    if (corners._limit != n || !corners.hasStorage()) {
        corners.release();
        if (!corners.setSize(n, kListStep)) return false;
    }
    corners.setDelta(kListStep);
    // Chains of an earlier run are dropped here. A failed corner adds nothing, so corners then
    // holds fewer chains than there are sides and CornerFailed is set.
    corners._count = 0;
    bool ok = true;
    for (std::int32_t i = 0; i < n; ++i) {
        NumberedChain chain;
        if (buildCornerChain(i, lanes, chain))
            corners.append(chain);
        else
            ok = false;
    }
    if (ok)
        props.flags &= ~CrossingFlag::CornerFailed;
    else
        props.flags |= CrossingFlag::CornerFailed;
    return ok;
}

// ------------------------------------------------------------------ height

bool DBCrossing::computeElevation(const ElementList& lanes) {
    double roadSum = 0.0, terrainSum = 0.0;
    int roads = 0, terrains = 0;
    for (std::int32_t i = 0; i < listCount(segmentList); ++i) {
        const CrossingSide& side = *segmentList.elementAt(i);
        // Each pass-through segment counts once.
        if ((side.flags & PassThrough) && isReversed(side)) continue;
        const bool road = side.flags & RoadLane;
        // Paths are passed over once a road height has been found. Those met earlier have already
        // been summed, which does no harm because the choice at the end prefers roads.
        if (!road && (!(side.flags & PathLane) || roads > 0)) continue;
        DBLaneSegment segment;
        if (road && !fetchLaneSegment(segment, lanes, side.laneId, side.segmentId)) continue;
        for (std::int32_t k = 0; k < listCount(centerPoints); ++k) {
            const NetEdge& e = *centerPoints.elementAt(k);
            for (const NetEdgeSide* end : {&e.sideA, &e.sideB}) {
                if (end->index != side.laneId || end->id != side.segmentId) continue;
                Point3D at{e.x, e.y, 0.0};
                if (road) {
                    if (!nearestPoint3D(segment.centreLine, Point2D{e.x, e.y}, at)) continue;
                    roadSum += at.z;
                    ++roads;
                } else {
                    surfaceElevationAt(at, 0, 0, nullptr);
                    terrainSum += at.z;
                    ++terrains;
                }
            }
        }
    }
    if (roads == 0 && terrains == 0) return false;
    // Road heights of 100 and 101 give 100.5, whatever the ground sums hold. The test above makes
    // sure that the divisor is not zero.
    const double z = roads > 0 ? roadSum / roads : terrainSum / terrains;
    level = z;
    setElevation(z);
    return true;
}

// ------------------------------------------------------------------ split points

namespace {

// Inserts or removes the side's two edge cut points in its segment's
// split-point lists.
bool markSplitPoints(ElementList& lanes, const CrossingSide& side, bool insert) {
    std::int32_t position = -1, index = -1;
    if (!locateLaneSegment(lanes, side.laneId, side.segmentId, position, index)) return false;
    auto* lane = reinterpret_cast<DBLane*>(lanes.at(position)->held());
    // This refers to the segment held in the lane itself, not to a fetched copy, so the split
    // points stay in the lane.
    DBLaneSegment& segment = *lane->segments.elementAt(index);
    const bool enter = !isReversed(side);
    for (std::int32_t piece = 1; piece <= 2; ++piece) {
        LaneSegLinkList& links = piece == 1 ? segment.leftLinks : segment.rightLinks;
        // A segment that has never been split has no list storage yet, so it is set up on first
        // use.
        if (!links.hasStorage() && !links.reset(kListStep, kListStep)) return false;
        CurveSampleList samples(pieceOf(segment, piece), links, &segment.centreLine);
        const Point2D at{side.cutPoints[piece].x, side.cutPoints[piece].y};
        // Removal passes the present cut point and the same enter value as insertion, so the sides
        // should not be cut anew between adding and removing. A failure on the right edge leaves
        // the left one already changed.
        if (insert ? !samples.insertAt(at, enter, 0) : !samples.removeAt(at, enter, 0)) return false;
    }
    return true;
}

}  // namespace

// Stops at the first side that fails; the split points of the sides before it remain in their
// lanes.
bool DBCrossing::addSplitPoints(ElementList& lanes) {
    for (std::int32_t i = 0; i < listCount(segmentList); ++i)
        if (!markSplitPoints(lanes, *segmentList.elementAt(i), true)) return false;
    return true;
}

bool DBCrossing::removeSplitPoints(ElementList& lanes, const std::int32_t* excluded,
                                   std::int32_t excludedCount) {
    // A null list means that no lane is left out, while a list given with no entries is refused
    // before anything is removed.
    if (excluded && excludedCount < 1) return false;
    for (std::int32_t i = 0; i < listCount(segmentList); ++i) {
        const CrossingSide& side = *segmentList.elementAt(i);
        // Lanes are left out by lane id, so all sides of a listed lane keep their split points,
        // whichever segment they belong to.
        if (excluded && std::find(excluded, excluded + excludedCount, side.laneId) != excluded + excludedCount)
            continue;
        if (!markSplitPoints(lanes, side, false)) return false;
    }
    return true;
}
