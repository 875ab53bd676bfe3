// The construction of a crossing from the meeting points of its lanes: the
// sides, their order round the crossing, their points, the crossing points
// of the edges that face each other across a corner, and the cuts of the
// lane edges at those points.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "geometry/kernel/point_transforms.h"
#include "platform/log_stream.h"
#include "platform/units_angle.h"
#include "roads/crossing_lists.h"
#include "roads/crossing_records.h"
#include "roads/crossing_sides.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"
#include "roads/polyline_crossings.h"

namespace {

using namespace CrossingSideFlag;

constexpr std::int32_t kListStep = 5;

// Stores a step's result code unless an earlier step already failed; true
// for code 0.
bool finishStep(std::int32_t code) {
    // The first failure wins. When checkSidePoints stores 10 or 13, the code 1 that
    // collateSidePoints then passes on does not replace it.
    if (roadErrorCode == 0) roadErrorCode = code;
    return code == 0;
}

bool isPassThrough(const CrossingSide& s) { return (s.flags & PassThrough) != 0; }
// For a side that ends at the crossing, a set bit means that the segment meets it with its end, a
// clear bit with its start.
bool isReversed(const CrossingSide& s) { return (s.flags & Reversed) != 0; }

bool excludedLane(const std::int32_t* excluded, std::int32_t count, std::int32_t laneId) {
    // A null list excludes nothing.
    return excluded && std::find(excluded, excluded + count, laneId) != excluded + count;
}

// Numbers 1 and 2 are the left and right edges; 0, like any other value, gives the centre line.
const CurveSegment& pieceOf(const DBLaneSegment& segment, std::int32_t number) {
    if (number == 1) return segment.leftSide;
    if (number == 2) return segment.rightSide;
    return segment.centreLine;
}

CurveSegment& pieceOf(DBLaneSegment& segment, std::int32_t number) {
    if (number == 1) return segment.leftSide;
    if (number == 2) return segment.rightSide;
    return segment.centreLine;
}

// The lane record of the list with that id and its segment (null when
// missing), for the steps that change segments in place.
DBLane* laneIn(ElementList& lanes, std::int32_t laneId) {
    for (int i = 0; i < lanes.count(); ++i) {
        ItemHeader* held = lanes.at(i)->held();
        // The kind is tested before the cast, because the list can hold items that are not lanes.
        if (held && held->kind == Kind::Lane && held->itemId == laneId) return reinterpret_cast<DBLane*>(held);
    }
    return nullptr;
}

DBLaneSegment* segmentIn(DBLane* lane, std::int32_t segmentId) {
    // A null lane gives a null segment, so the result of laneIn can be passed in directly.
    const std::int32_t index = lane ? lane->findSegment(segmentId) : -1;
    return index < 0 ? nullptr : lane->segments.elementAt(index);
}

bool samePoint(double ax, double ay, double bx, double by) {
    return std::fabs(ax - bx) < kTolerance && std::fabs(ay - by) < kTolerance;
}

// Bit 1 of an end's flags tells that the point lies on that piece itself rather than on its
// extension.
bool onBothPieces(const NetEdge& e) { return (e.sideA.flags & 1) && (e.sideB.flags & 1); }

std::int32_t pieceNumber(const NetEdgeSide& s) { return (s.flags & kNetEdgePieceMask) >> kNetEdgePieceShift; }

bool endNames(const NetEdgeSide& end, const CrossingSide& side, std::int32_t piece) {
    // In a meeting point's end, index holds the lane id and id the segment id; the piece number is
    // packed into the flags.
    return end.index == side.laneId && end.id == side.segmentId && pieceNumber(end) == piece;
}

// True when the record joins piece p of side a with piece q of side b, in
// either order.
bool joins(const NetEdge& e, const CrossingSide& a, std::int32_t p, const CrossingSide& b, std::int32_t q) {
    return (endNames(e.sideA, a, p) && endNames(e.sideB, b, q)) ||
           (endNames(e.sideA, b, q) && endNames(e.sideB, a, p));
}

// The side of a segment as a meeting point's end names it.
CrossingSide newSide(const NetEdgeSide& end, std::int32_t flags) {
    CrossingSide s;
    s.laneId = end.index;
    s.segmentId = end.id;
    s.flags = flags;
    return s;
}

}  // namespace

// ------------------------------------------------------------------ sides

bool DBCrossing::addCenterPoint(const NetEdge& point) {
    if (!centerPoints.hasStorage() && !centerPoints.reset(kListStep, kListStep)) return false;
    if (!segmentList.hasStorage()) {
        if (!segmentList.setSize(2, kListStep)) return false;
        // The count is zeroed so that the two reserved places do not read as sides.
        segmentList._count = 0;
    }
    if (!centerPoints.append(point)) return false;
    for (const NetEdgeSide* end : {&point.sideA, &point.sideB}) {
        // Neither end bit set means that the point lies along the segment. Flags 0x1 therefore
        // give two pass-through sides, one per direction, while 0x3 gives one plain side and 0x5
        // one reversed side.
        const bool inside = (end->flags & 0x6) == 0;
        const std::int32_t atEndFlag = (end->flags & 0x4) ? Reversed : 0;
        std::int32_t found = -1;
        for (std::int32_t i = 0; i < listCount(segmentList) && found < 0; ++i) {
            const CrossingSide& s = *segmentList.elementAt(i);
            // The flags are left out of the comparison, so either half of a pass-through pair
            // counts as found. A repeated inside point, or a segment already ending here, then
            // adds no side.
            if (s.laneId == end->index && s.segmentId == end->id) found = i;
        }
        // A side that does not fit is left out; the point is in.
        if (found < 0) {
            if (inside) {
                segmentList.append(newSide(*end, PassThrough));
                segmentList.append(newSide(*end, PassThrough | Reversed));
            } else {
                segmentList.append(newSide(*end, atEndFlag));
            }
        } else if (isPassThrough(*segmentList.elementAt(found)) && !inside) {
            // The segment now ends at the crossing: its two pass-through
            // sides become one.
            for (std::int32_t i = listCount(segmentList) - 1; i >= 0; --i) {
                // Going from the last index down, a removal cannot disturb the indexes still to be
                // visited.
                const CrossingSide& s = *segmentList.elementAt(i);
                if (s.laneId == end->index && s.segmentId == end->id) removeSideAt(segmentList, i);
            }
            segmentList.append(newSide(*end, atEndFlag));
        }
    }
    return true;
}

// Orders the sides by stepping from side 0 to its right-hand neighbour until side 0 comes up
// again. Each side is stored when it is reached, so side 0 ends up last: steps 0, 2, 1, 0 give the
// order 2, 1, 0. The walk needs centerPoints filled, and a lone side fails with 17 because it has
// no neighbour other than itself.
bool DBCrossing::sortSides(const ElementList& lanes) {
    roadErrorCode = 0;
    const std::int32_t n = listCount(segmentList);
    if (n == 0) return finishStep(4);
    if (listCount(centerPoints) == 0) return finishStep(5);
    CrossingSideList ordered;
    if (!ordered.setSize(segmentList._limit, segmentList.delta())) return finishStep(15);
    ordered.setDelta(segmentList.delta());
    // Side 0 is not marked at the start, since coming back to it is how the walk finishes.
    std::vector<bool> reached(static_cast<std::size_t>(n), false);
    std::int32_t current = 0;
    std::int32_t count = 0;
    std::int32_t code = 0;
    while (code == 0) {
        bool fewTurns = false;
        const std::int32_t next = walkRightFromSide(segmentList, current, centerPoints, lanes, fewTurns);
        if (next < 0 || next >= n || next == current) {
            code = 17;
        } else if (count >= n) {
            code = 18;
        } else if (reached[static_cast<std::size_t>(next)]) {
            // Meeting a side other than 0 a second time means that the walk circles without
            // passing the start and would never end.
            code = 16;
        } else {
            reached[static_cast<std::size_t>(next)] = true;
            CrossingSide side = *segmentList.elementAt(next);
            // The corner flag belongs to the side just reached and describes the step that led to
            // it; clearing it otherwise removes what an earlier sort left.
            side.flags = fewTurns ? side.flags | DirectCorner : side.flags & ~DirectCorner;
            if (!ordered.append(side)) code = 15;
            ++count;
            if (next == 0) {
                // Back at the start too soon: with four sides, the steps 0, 1, 0 reach just two of
                // them, so the sides do not form one ring.
                if (count < n) code = 19;
                break;
            }
            current = next;
        }
    }
    // The list is replaced only after a complete round, so a failed sort leaves the sides in their
    // old order with their old flags.
    if (code == 0) segmentList.assign(ordered);
    return finishStep(code);
}

bool DBCrossing::initSidePoints(const ElementList& lanes) {
    if (!segmentList.hasStorage() || !centerPoints.hasStorage()) return false;
    // Both kinds are cleared first and gathered again from the sides, so a kind that no side has
    // any more disappears. A failure part way leaves the flags of the sides handled so far.
    props.flags &= ~(CrossingFlag::Roads | CrossingFlag::Paths);
    for (std::int32_t i = 0; i < listCount(segmentList); ++i) {
        CrossingSide& side = *segmentList.elementAt(i);
        if (!initFromSegment(side, centerPoints, lanes)) return false;
        if (side.flags & RoadLane) props.flags |= CrossingFlag::Roads;
        if (side.flags & PathLane) props.flags |= CrossingFlag::Paths;
    }
    return true;
}

// Undoes the edge cuts of trimSegmentEdges on the sides that end at this crossing. It changes the
// segments in the given lane list directly, and a failure part way leaves the earlier sides
// restored.
bool DBCrossing::restoreSegmentEnds(ElementList& lanes, const std::int32_t* excluded,
                                    std::int32_t excludedCount) {
    roadErrorCode = 0;
    if (excluded && excludedCount < 1) return finishStep(1);
    for (std::int32_t i = 0; i < listCount(segmentList); ++i) {
        const CrossingSide& side = *segmentList.elementAt(i);
        // trimSegmentEdges does not cut pass-through sides, so there is nothing to put back on
        // them.
        if (isPassThrough(side) || excludedLane(excluded, excludedCount, side.laneId)) continue;
        DBLane* lane = laneIn(lanes, side.laneId);
        if (!lane) {
            traceMessage("DBCrossing::restoreSegmentEnds: no lane", side.laneId);
            return finishStep(1);
        }
        DBLaneSegment* segment = segmentIn(lane, side.segmentId);
        if (!segment) {
            traceMessage("DBCrossing::restoreSegmentEnds: no segment", side.segmentId);
            return finishStep(1);
        }
        if (segment->segmentKind != LaneSegmentShape::Straight &&
            segment->segmentKind != LaneSegmentShape::Bend) {
            traceMessage("DBCrossing::restoreSegmentEnds: unsupported segment code: ", segment->segmentKind);
            return finishStep(1);
        }
        const std::uint32_t mark = isReversed(side) ? LaneSegmentFlag::CrossingCutEnd
                                                    : LaneSegmentFlag::CrossingCutStart;
        // An end without the mark has no cut to undo; skipping it makes a second call harmless.
        if (!(segment->props.flags & mark)) continue;
        if (!segment->restoreEdgeEnds(isReversed(side) ? 2 : 1)) {
            traceMessage("DBCrossing::restoreSegmentEnds: restore error");
            return finishStep(1);
        }
        // Cleared only after the restore succeeded, so an end that could not be restored keeps its
        // mark.
        segment->props.flags &= ~mark;
    }
    return finishStep(0);
}

// ------------------------------------------------------------------ facing edges

bool DBCrossing::collateSidePoints(const ElementList& lanes) {
    roadErrorCode = 0;
    if (listCount(segmentList) == 0) {
        traceMessage("DBCrossing::collateSidePoints: invalid sidePoints");
        return finishStep(4);
    }
    if (listCount(centerPoints) == 0) {
        traceMessage("DBCrossing::collateSidePoints: invalid centerPoints");
        return finishStep(5);
    }
    // The list is rebuilt from nothing, so records found before the edges were moved do not
    // survive.
    if (!sidePoints.reset(kListStep, kListStep) || !sidePoints.hasStorage()) {
        traceMessage("DBCrossing::collateSidePoints: invalid segmentList");
        return finishStep(6);
    }
    sidePoints.setDelta(kListStep);
    const std::int32_t n = listCount(segmentList);
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = i + 1; j < n; ++j) {
            const CrossingSide& a = *segmentList.elementAt(i);
            const CrossingSide& b = *segmentList.elementAt(j);
            // The two directions of one pass-through segment are the same geometry and have no
            // corner between them.
            if (a.laneId == b.laneId && a.segmentId == b.segmentId) continue;
            // Four sides of different segments give six pairs. The first failing pair ends the
            // work, and the records of the pairs before it stay in sidePoints.
            if (!checkSidePoints(i, j, lanes)) return finishStep(1);
        }
    return finishStep(0);
}

namespace {

// The work of checkSidePoints on one pair of sides.
class SidePair {
public:
    // Keeps references to the two sides and to the result list, so segmentList must not change
    // while the object lives. The segments are separate members that stay unset until fetch
    // succeeds, and the geometric tests depend on them.
    SidePair(const DBCrossing& crossing, EdgeList& found, std::int32_t i, std::int32_t j)
        : crossing_(crossing),
          found_(found),
          i_(i),
          j_(j),
          a_(*crossing.segmentList.elementAt(i)),
          b_(*crossing.segmentList.elementAt(j)) {}

    bool fetch(const ElementList& lanes) {
        return fetchLaneSegment(segA_, lanes, a_.laneId, a_.segmentId) &&
               fetchLaneSegment(segB_, lanes, b_.laneId, b_.segmentId);
    }
    bool bothStraight() const {
        return segA_.segmentKind == LaneSegmentShape::Straight &&
               segB_.segmentKind == LaneSegmentShape::Straight;
    }
    bool bothPassThrough() const { return isPassThrough(a_) && isPassThrough(b_); }

    int intersect(std::int32_t p, std::int32_t q, NetEdge (&hits)[2]) const {
        return intersectLaneSegmentPieces(a_.laneId, segA_, p, b_.laneId, segB_, q, hits[0], hits[1]);
    }

    bool isCentrePoint(const NetEdge& e) const {
        // Position alone decides; the lanes and pieces named by the two records are not compared.
        for (std::int32_t k = 0; k < listCount(crossing_.centerPoints); ++k) {
            const NetEdge& c = *crossing_.centerPoints.elementAt(k);
            if (samePoint(c.x, c.y, e.x, e.y)) return true;
        }
        return false;
    }

    // True when piece p of side i faces piece q of side j across a corner.
    bool facing(std::int32_t p, std::int32_t q) const {
        std::int32_t neighbour = -1, facingPiece = 0;
        bool direct = false;
        // A failed neighbour lookup counts as not facing.
        return crossing_.neighbourSide(i_, p, neighbour, facingPiece, direct) && neighbour == j_ &&
               facingPiece == q;
    }

    // Adds a record unless sidePoints holds it already (either orientation).
    void add(const NetEdge& e) {
        if (found_.find(e) < 0) found_.append(e);
    }

    // SingleOnBoth takes the hit of an edge pair that meets exactly once, on both pieces; Single
    // also accepts that hit on an extension; All takes each hit, including both of a pair that
    // meets twice.
    enum class Take { SingleOnBoth, Single, All };
    // Adds the hits of the edge pairs (all four or the facing ones) by the
    // rule; the number added.
    int addEdgeHits(bool facingOnly, Take take) {
        int added = 0;
        for (std::int32_t p = 1; p <= 2; ++p)
            for (std::int32_t q = 1; q <= 2; ++q) {
                if (facingOnly && !facing(p, q)) continue;
                NetEdge hits[2];
                const int k = intersect(p, q, hits);
                for (int h = 0; h < k; ++h) {
                    if (take != Take::All && k != 1) continue;
                    if (take == Take::SingleOnBoth && !onBothPieces(hits[h])) continue;
                    add(hits[h]);
                    // Counts what the rule accepted, even if add found the record already present.
                    // checkSidePoints relies on this: zero means that no edges met, not that
                    // nothing new was stored.
                    ++added;
                }
            }
        return added;
    }

    // Whether an end of a segment that ends at the crossing lies inside,
    // at a corner or on the boundary of the other segment.
    bool endsInsideOther() const {
        ClassifiedPointList points;
        if (!points.setSize(6, kListStep)) return false;
        const std::pair<const CrossingSide*, const DBLaneSegment*> own[2] = {{&a_, &segA_}, {&b_, &segB_}};
        for (int k = 0; k < 2; ++k) {
            const CrossingSide& side = *own[k].first;
            if (isPassThrough(side)) continue;
            // The list serves both segments in turn, so the points of the first must go before
            // those of the second are added.
            points._count = 0;
            // Tests the centre, left and right ends at the crossing, since a corner of the lane
            // can reach into the other one while its centre stays outside.
            for (std::int32_t piece = 0; piece <= 2; ++piece) {
                const CurveSegment& c = pieceOf(*own[k].second, piece);
                const Point3D& p = isReversed(side) ? c.end : c.start;
                ClassifiedPoint cp;
                cp.x = p.x;
                cp.y = p.y;
                points.append(cp);
            }
            const DBLaneSegment& other = *own[1 - k].second;
            // If the points cannot be classified, this segment simply counts as not reaching into
            // the other.
            if (!other.classifyPoints(points, false)) continue;
            for (std::int32_t n = 0; n < points._count; ++n)
                if (points.elementAt(n)->flags & (1 | 4 | 8)) return true;
        }
        return false;
    }

    // The centre-piece end at the crossing of a side that is not passing
    // through.
    Point2D crossingEnd(const CrossingSide& side, const DBLaneSegment& segment) const {
        const Point3D& p = isReversed(side) ? segment.centreLine.end : segment.centreLine.start;
        return Point2D{p.x, p.y};
    }

    // Two centre crossings with at least one bend: every edge crossing goes
    // to the nearer centre crossing (both on a tie); a pair crossing twice
    // gives its hit nearer to the first centre crossing to it, the other to
    // the second.
    void addAroundTwoCentres(const NetEdge (&centres)[2]) {
        // Two parallel lists per centre crossing: facingHit[c][h] tells whether near[c][h] came
        // from facing edges, which matters only in the fallback further down.
        std::vector<NetEdge> near[2];
        std::vector<bool> facingHit[2];
        for (std::int32_t p = 1; p <= 2; ++p)
            for (std::int32_t q = 1; q <= 2; ++q) {
                NetEdge hits[2];
                const int k = intersect(p, q, hits);
                const bool isFacing = facing(p, q);
                auto give = [&](int centre, const NetEdge& e) {
                    near[centre].push_back(e);
                    facingHit[centre].push_back(isFacing);
                };
                auto dist = [&](const NetEdge& e, int c) {
                    return std::hypot(e.x - centres[c].x, e.y - centres[c].y);
                };
                if (k == 2) {
                    // With distances 3 and 8 to the first centre, hit 0 goes to it and hit 1 to
                    // the second. On a tie the test is false and the order is swapped; either way
                    // each centre gets one hit.
                    const bool firstNearer = dist(hits[0], 0) < dist(hits[1], 0) - kTolerance;
                    give(0, hits[firstNearer ? 0 : 1]);
                    give(1, hits[firstNearer ? 1 : 0]);
                    continue;
                }
                for (int h = 0; h < k; ++h) {
                    const double d0 = dist(hits[h], 0), d1 = dist(hits[h], 1);
                    // A single hit with d0 = d1 = 4 is given to both centres; add drops the second
                    // copy if both are used.
                    if (d0 <= d1 + kTolerance) give(0, hits[h]);
                    if (d1 <= d0 + kTolerance) give(1, hits[h]);
                }
            }
        bool any = false;
        for (int c = 0; c < 2; ++c) {
            // A centre crossing brings in its hits only if it lies on both centre pieces and is a
            // recorded point of this crossing. Where the lanes also meet elsewhere, that other
            // meeting contributes nothing.
            if (!onBothPieces(centres[c]) || !isCentrePoint(centres[c])) continue;
            for (const NetEdge& e : near[c]) add(e);
            any = true;
        }
        // The fallback needs a lane end at the crossing to measure from, which two pass-through
        // sides do not have. With at least one ending side, refs below cannot be zero.
        if (any || bothPassThrough()) return;
        // The centre crossings off a piece: the facing hits of the one, or
        // of those nearest to the lane ends at the crossing.
        int outside[2] = {-1, -1};
        int nOutside = 0;
        // A centre crossing that lies on both pieces but is not one of this crossing's points is
        // left out here too; if both are like that, nothing is added.
        for (int c = 0; c < 2; ++c)
            if (!onBothPieces(centres[c])) outside[nOutside++] = c;
        auto addFacing = [&](int c) {
            for (std::size_t h = 0; h < near[c].size(); ++h)
                if (facingHit[c][h]) add(near[c][h]);
        };
        if (nOutside == 1) {
            addFacing(outside[0]);
        } else if (nOutside == 2) {
            Point2D ref{0, 0};
            int refs = 0;
            for (const auto& [side, segment] : {std::pair{&a_, &segA_}, std::pair{&b_, &segB_}}) {
                if (isPassThrough(*side)) continue;
                const Point2D e = crossingEnd(*side, *segment);
                ref.x += e.x;
                ref.y += e.y;
                ++refs;
            }
            // With one ending side the reference is its centre end, with two the midpoint between
            // both ends.
            ref.x /= refs;
            ref.y /= refs;
            const double d[2] = {std::hypot(centres[0].x - ref.x, centres[0].y - ref.y),
                                 std::hypot(centres[1].x - ref.x, centres[1].y - ref.y)};
            const double least = std::min(d[0], d[1]);
            // With distances 2 and 9 only the first centre's facing hits are added; equal
            // distances bring in both.
            for (int c = 0; c < 2; ++c)
                if (d[c] <= least + kTolerance) addFacing(c);
        }
    }

private:
    const DBCrossing& crossing_;
    EdgeList& found_;
    std::int32_t i_, j_;
    const CrossingSide& a_;
    const CrossingSide& b_;
    DBLaneSegment segA_, segB_;
};

}  // namespace

// Finds the edge crossings between two sides and appends them to sidePoints. Where and how often
// the centre pieces meet decides which edge pairs are tried and which hits count. Finding nothing
// is still a success.
bool DBCrossing::checkSidePoints(std::int32_t i, std::int32_t j, const ElementList& lanes) {
    roadErrorCode = 0;
    const std::int32_t n = listCount(segmentList);
    if (i < 0 || j < 0 || i >= n || j >= n) return finishStep(1);
    SidePair pair(*this, sidePoints, i, j);
    if (!pair.fetch(lanes)) return finishStep(10);
    NetEdge centres[2];
    const int hits = pair.intersect(0, 0, centres);
    using Take = SidePair::Take;
    // Two straight segments can meet once at most, so a count other than 0 or 1 is an error here,
    // while two hits are normal as soon as a bend is involved.
    if (pair.bothStraight()) {
        if (hits == 1 && onBothPieces(centres[0])) {
            // The lanes really cross, so all four edge pairs are tried. If they do so away from
            // this crossing's centre points, the pair adds nothing.
            if (pair.isCentrePoint(centres[0])) pair.addEdgeHits(false, Take::SingleOnBoth);
        } else if (hits == 1) {
            // The centre lines meet only on an extension, so first just the edges facing each
            // other across a corner are tried, extensions included. If those give nothing and a
            // lane end reaches into the other lane, all four pairs are tried, but only for hits on
            // the edges themselves.
            if (pair.addEdgeHits(true, Take::Single) == 0 && !pair.bothPassThrough() && pair.endsInsideOther())
                pair.addEdgeHits(false, Take::SingleOnBoth);
        } else if (hits != 0) {
            traceMessage("DBCrossing::checkSidePoints: intersection error", hits);
            return finishStep(13);
        }
        return finishStep(0);
    }
    // Bends may have facing edges that meet although their centre pieces do not, so having no
    // centre hit is no reason to stop, unlike with two straight segments.
    if (hits == 0 || (hits == 1 && !onBothPieces(centres[0]))) {
        pair.addEdgeHits(true, Take::All);
    } else if (hits == 1) {
        if (pair.isCentrePoint(centres[0])) pair.addEdgeHits(false, Take::All);
    } else if (hits == 2) {
        pair.addAroundTwoCentres(centres);
    } else {
        traceMessage("DBCrossing::checkSidePoints: intersection error", hits);
        return finishStep(13);
    }
    return finishStep(0);
}

// ------------------------------------------------------------------ cutting the lane edges

namespace {

// Moves one end of an edge piece to the point: a line keeps its kind; an
// arc gets its angles anew and becomes a full circle when its ends meet.
void cutPieceEnd(CurveSegment& piece, const Point2D& at, bool start) {
    // Only the end point moves; an arc keeps its centre and radius, so the point has to lie on the
    // arc's circle for the piece to stay consistent.
    Point3D& end = start ? piece.start : piece.end;
    end.x = at.x;
    end.y = at.y;
    if (!piece.isArc()) return;
    auto angle = [&](const Point3D& p) {
        return normalizeAngleRad(safeAtan2(p.y - piece.centre.y, p.x - piece.centre.x)) * kRadToDeg;
    };
    piece.startAngle = angle(piece.start);
    piece.endAngle = angle(piece.end);
    // Keeps the end angle from falling below the start: a start of 350 and an end of 20 become 350
    // and 380, a sweep of 30 degrees.
    if (piece.endAngle < piece.startAngle) piece.endAngle += 360.0;
    // Tested after the move, because equal ends would otherwise leave an arc without any sweep.
    if (samePoint(piece.start.x, piece.start.y, piece.end.x, piece.end.y)) {
        piece.kind = kSegmentCircle;
        piece.startAngle = piece.endAngle = 0.0;
    }
}

// The distance along the piece from `from` to `to`, measured towards the
// crossing (towards the piece's start for a side that starts there).
double distanceTowardsCrossing(const CurveSegment& piece, const Point3D& from, const NetEdge& to,
                               bool startSide) {
    // For a side that starts at the crossing, on a piece of length 40, going from parameter 0.5 to
    // 0.25 gives 10. A negative result means that the target lies behind, away from the crossing.
    const double t0 = parameterOf(piece, Point2D{from.x, from.y});
    const double t1 = parameterOf(piece, Point2D{to.x, to.y});
    return (startSide ? t0 - t1 : t1 - t0) * length(piece);
}

}  // namespace

// Shortens or extends the edges of the ending sides to the points where they meet their
// neighbours' edges at direct corners. The sides must be sorted and their cut points and
// sidePoints filled beforehand. The segments are changed in place, so a false return can leave
// some edges already cut.
bool DBCrossing::trimSegmentEdges(ElementList& lanes, const std::int32_t* excluded,
                                  std::int32_t excludedCount) {
    if (excluded && excludedCount < 1) return false;
    for (std::int32_t i = 0; i < listCount(segmentList); ++i) {
        const CrossingSide side = *segmentList.elementAt(i);
        if (isPassThrough(side) || excludedLane(excluded, excludedCount, side.laneId)) continue;
        DBLaneSegment* segment = segmentIn(laneIn(lanes, side.laneId), side.segmentId);
        if (!segment) return false;
        if (segment->segmentKind != LaneSegmentShape::Straight &&
            segment->segmentKind != LaneSegmentShape::Bend)
            return false;
        const bool startSide = !isReversed(side);
        for (std::int32_t p = 1; p <= 2; ++p) {
            std::int32_t neighbourIndex = -1, q = 0;
            bool direct = false;
            if (!neighbourSide(i, p, neighbourIndex, q, direct)) return false;
            // Without a direct corner, this edge is left as it is.
            if (!direct) continue;
            const CrossingSide& neighbour = *segmentList.elementAt(neighbourIndex);
            CurveSegment& piece = pieceOf(*segment, p);
            // The record to cut at: the only one, else the nearest ahead of
            // the cut point towards the crossing.
            std::int32_t chosen = -1;
            double best = kHugeValue;
            for (std::int32_t k = 0; k < listCount(sidePoints); ++k) {
                const NetEdge& e = *sidePoints.elementAt(k);
                if (!joins(e, side, p, neighbour, q)) continue;
                const double d = distanceTowardsCrossing(piece, side.cutPoints[p], e, startSide);
                // Records behind the cut point by more than the tolerance are passed over, even a
                // lone one. Of distances -2, 6 and 9, the record at 6 is chosen.
                if (d < -kTolerance) continue;
                // A later record must be nearer by more than the tolerance, so among equal ones
                // the first in the list stays.
                if (chosen < 0 || d < best - kTolerance) {
                    chosen = k;
                    best = d;
                }
            }
            if (chosen < 0) continue;
            NetEdge& record = *sidePoints.elementAt(chosen);
            // A record may name the two sides in either order, so the end belonging to this edge
            // is looked up before its flags are changed.
            const bool ownIsA = endNames(record.sideA, side, p);
            NetEdgeSide& own = ownIsA ? record.sideA : record.sideB;
            const NetEdgeSide& other = ownIsA ? record.sideB : record.sideA;
            // The edge of a pass-through neighbour is not cut or extended to meet this one, so a
            // point lying only on its extension would leave the two edges apart.
            if (isPassThrough(neighbour) && !(other.flags & 1)) continue;
            cutPieceEnd(piece, Point2D{record.x, record.y}, startSide);
            // The mark tells restoreSegmentEnds which end to put back. It is set once for the
            // whole end, even if just one of the two edges was cut.
            segment->props.flags |= startSide ? LaneSegmentFlag::CrossingCutStart
                                              : LaneSegmentFlag::CrossingCutEnd;
            // The piece number stays and the position bits are replaced: 1 for on the piece, with
            // 2 for its start or 4 for its end.
            own.flags = (own.flags & kNetEdgePieceMask) | (startSide ? 0x3 : 0x5);
        }
    }
    // The edges have moved, so the recorded crossings no longer fit them and are worked out again.
    return collateSidePoints(lanes);
}

// ------------------------------------------------------------------ blocked lanes

bool DBCrossing::checkSideEnds(const ElementList& lanes) {
    // Finds out for each pass-through side whether the lane beyond the crossing is closed off by
    // another segment of the crossing. Two probes at the far ends of its edges are tested against
    // the other segments, and the results are written to the sides only at the end, so a failed
    // fetch or classification changes nothing. Sides that end at the crossing keep their flags.
    const std::int32_t n = listCount(segmentList);
    // The distinct segments of the sides.
    std::vector<DBLaneSegment> segments;
    // Runs parallel to segments: ids[k] names the segment held in segments[k]. The two sides of a
    // pass-through segment share one entry.
    std::vector<std::pair<std::int32_t, std::int32_t>> ids;
    for (std::int32_t i = 0; i < n; ++i) {
        const CrossingSide& s = *segmentList.elementAt(i);
        if (std::find(ids.begin(), ids.end(), std::pair{s.laneId, s.segmentId}) != ids.end()) continue;
        segments.emplace_back();
        if (!fetchLaneSegment(segments.back(), lanes, s.laneId, s.segmentId)) return false;
        ids.emplace_back(s.laneId, s.segmentId);
    }
    // A pair of probes per pass-through side: where its edges end beyond
    // the crossing.
    struct Probe {
        std::int32_t side;
        std::size_t segment;
        Point3D points[2];
        bool inside[2] = {false, false};
    };
    std::vector<Probe> probes;
    for (std::int32_t i = 0; i < n; ++i) {
        const CrossingSide& s = *segmentList.elementAt(i);
        if (!isPassThrough(s)) continue;
        // The search cannot miss, because the loop above entered the ids of each side.
        const std::size_t k = static_cast<std::size_t>(
            std::find(ids.begin(), ids.end(), std::pair{s.laneId, s.segmentId}) - ids.begin());
        const DBLaneSegment& seg = segments[k];
        // An unreversed side runs on to the segment's end and a reversed one to its start, so the
        // two sides of one segment probe opposite ends.
        const bool farIsEnd = !isReversed(s);
        probes.push_back({i,
                          k,
                          {farIsEnd ? seg.leftSide.end : seg.leftSide.start,
                           farIsEnd ? seg.rightSide.end : seg.rightSide.start}});
    }
    // With no pass-through side nothing can be blocked, so a flag left from before is removed.
    if (probes.empty()) {
        props.flags &= ~CrossingFlag::SideBlocked;
        return true;
    }
    for (Probe& probe : probes) {
        for (std::size_t k = 0; k < segments.size(); ++k) {
            // The probes are corners of their own segment and would say nothing about being
            // blocked.
            if (k == probe.segment) continue;
            ClassifiedPointList points;
            if (!points.setSize(2, kListStep)) return false;
            for (const Point3D& p : probe.points) {
                ClassifiedPoint cp;
                cp.x = p.x;
                cp.y = p.y;
                points.append(cp);
            }
            if (!segments[k].classifyPoints(points, false)) return false;
            // Stricter than endsInsideOther: of the four low bits exactly the first must be set,
            // so a probe that also carries another of them does not count.
            for (int m = 0; m < 2; ++m)
                if ((points.elementAt(m)->flags & 0xf) == 1) probe.inside[m] = true;
        }
        // The line between the probes crossing an edge of another segment
        // closes the lane off as well.
        DBLaneSegment across;
        // A temporary straight segment of which just the centre line is filled in; that is enough,
        // because only piece 0 of it is intersected.
        across.segmentKind = LaneSegmentShape::Straight;
        across.centreLine.kind = kSegmentLine;
        across.centreLine.start = probe.points[0];
        across.centreLine.end = probe.points[1];
        for (std::size_t k = 0; k < segments.size(); ++k) {
            if (k == probe.segment) continue;
            for (std::int32_t piece = 1; piece <= 2; ++piece) {
                NetEdge hits[2];
                const int found = intersectLaneSegmentPieces(0, across, 0, 0, segments[k], piece, hits[0],
                                                             hits[1]);
                for (int h = 0; h < found; ++h)
                    if (onBothPieces(hits[h])) probe.inside[0] = probe.inside[1] = true;
            }
        }
    }
    bool anyBlocked = false;
    for (const Probe& probe : probes) {
        CrossingSide& s = *segmentList.elementAt(probe.side);
        // One probe is enough to block the side.
        if (probe.inside[0] || probe.inside[1]) {
            // Blocked and Settled exclude each other; both branches set one and clear the other,
            // so a repeated check can change the result either way.
            s.flags = (s.flags | Blocked) & ~Settled;
            const DBLaneSegment& seg = segments[probe.segment];
            for (std::int32_t piece = 0; piece <= 2; ++piece) {
                const CurveSegment& c = pieceOf(seg, piece);
                // The lane ends and cut points of a blocked side move to the far end of the
                // segment, the same end that was probed, for the centre line as well as both
                // edges.
                s.laneEnds[piece] = s.cutPoints[piece] = isReversed(s) ? c.start : c.end;
            }
            anyBlocked = true;
        } else {
            s.flags = (s.flags | Settled) & ~Blocked;
        }
    }
    if (anyBlocked)
        props.flags |= CrossingFlag::SideBlocked;
    else
        props.flags &= ~CrossingFlag::SideBlocked;
    return true;
}
