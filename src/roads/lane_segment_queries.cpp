// Queries on lane segments: where points lie relative to the strip a segment
// covers, distances and nearest points over its pieces (the sides measured
// by their visible parts between link points), the link-point check, the
// crossings of two segments' pieces, and the look-up of segments in a list
// of lanes.
#include <algorithm>
#include <cmath>

#include "contours/curve_sample_list.h"
#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/kernel/nearest_points.h"
#include "platform/units_angle.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"

namespace {

// Each point gets one of these classes, stored in its flags. classifyPointInSegment tests them as
// bits with literal values (4 | 8 for the outline, 1 for inside), so a changed value here must be
// changed there too.
constexpr std::int32_t kClassNone = 0;
constexpr std::int32_t kClassInside = 1;
constexpr std::int32_t kClassOutside = 2;
constexpr std::int32_t kClassCorner = 4;
constexpr std::int32_t kClassEdge = 8;
constexpr double kFullTurn = 6.28318530718;

// Each axis is compared on its own and z is left out, so points at different heights count as the
// same.
bool samePlanPoint(double x, double y, const Point3D& p) {
    return std::fabs(x - p.x) < kTolerance && std::fabs(y - p.y) < kTolerance;
}

// Overwrites the flags instead of adding to them, so a point never carries two classes. A number
// of -1 means that no particular corner or edge is named.
void mark(ClassifiedPoint& p, std::int32_t cls, std::int32_t number) {
    p.flags = cls;
    p.outlineIndex = number;
}

// A straight segment's outline: left start, centre start, right start,
// right end, centre end, left end.
void classifyOnStraight(const DBLaneSegment& s, ClassifiedPoint& p) {
    // The first point is repeated as the seventh so that edge j can run from ring[j] to ring[j +
    // 1] without wrapping. Edges 2 and 5 are then the right and left sides, 0 and 1 the halves of
    // the start cap, 3 and 4 those of the end cap.
    const Point3D ring[7] = {s.leftSide.start, s.centreLine.start, s.rightSide.start, s.rightSide.end,
                             s.centreLine.end, s.leftSide.end,     s.leftSide.start};
    const Point2D q{p.x, p.y};
    for (int j = 0; j < 6; ++j) {
        // The centre line's ends are ring points as well, so a point there is classed as corner 1
        // or 4 although it lies in the middle of a cap.
        if (samePlanPoint(p.x, p.y, ring[j])) return mark(p, kClassCorner, j);
        if (pointInsideSegment(q, ring[j], ring[j + 1])) return mark(p, kClassEdge, j);
    }
    // Reached only when no corner or edge matched. A boundary answer from the ray test therefore
    // has no edge number to give and is marked -1.
    switch (rayTestOpenRing(q, ring, 6)) {
    case PointLocation::kInside:
        return mark(p, kClassInside, -1);
    case PointLocation::kOnBoundary:
        return mark(p, kClassEdge, -1);
    default:
        return mark(p, kClassOutside, -1);
    }
}

// The arc's angles are kept in degrees, while the kernel call takes radians. It also moves the
// point it is given, so a copy goes in and q stays as it was.
bool onArcPiece(const CurveSegment& arc, const Point2D& q) {
    Point2D n = q;
    return nearestPointOnArc(arc.centre.x, arc.centre.y, arc.radius, arc.startAngle * kDegToRad,
                             arc.endAngle * kDegToRad, n) < kTolerance;
}

// The point where the circle of radius d about c meets the cap line a-b,
// when it lies on both.
bool circleMeetsCap(const Point3D& c, double d, const Point3D& a, const Point3D& b, Point2D& out) {
    // The circle is a closed curve whose start and end are the same point, at angle 0. Crossings
    // are also reported on the extended cap line, so a hit counts only when both contacts carry
    // the on-segment flag; the first such hit is taken.
    SegmentCrossing x;
    x.first.kind = kSegmentCircle;
    x.first.centre = c;
    x.first.radius = d;
    x.first.start = {c.x + d, c.y, 0.0};
    x.first.end = x.first.start;
    x.second.kind = kSegmentLine;
    x.second.start = a;
    x.second.end = b;
    const int n = intersectItems(x);
    for (int i = 0; i < n; ++i) {
        const CrossingPoint& p = x.points[i];
        if ((p.first.flags & kContactOnSegment) && (p.second.flags & kContactOnSegment)) {
            out = p.point;
            return true;
        }
    }
    return false;
}

// Inside the ring sector between the two caps at the point's distance from
// the bend centre; the caps of the half the point lies in are used.
bool insideBend(const DBLaneSegment& s, const Point2D& q) {
    // The caps need not be radial, because joining segments moves the side ends but not the centre
    // line. The angular limits are therefore worked out afresh at the point's own distance d, not
    // read from the centre arc.
    const CurveSegment& c = s.centreLine;
    const double d = std::hypot(q.x - c.centre.x, q.y - c.centre.y);
    const double R = c.radius;
    const CurveSegment* edge = nullptr;
    // With radii of 10 (left), 12 (centre) and 14 (right), a point at distance 11 or 12 uses the
    // left halves of the caps and one at 13 the right halves. At 9, 10, 14 or 15 no half applies
    // and the point is not inside.
    if (d - kTolerance > s.leftSide.radius && (std::fabs(d - R) < kTolerance || d < R - kTolerance))
        edge = &s.leftSide;
    else if (R < d - kTolerance && d < s.rightSide.radius - kTolerance)
        edge = &s.rightSide;
    if (!edge) return false;
    Point2D from;
    Point2D to;
    // Each half cap runs from the side's end to the centre line's end. If the circle misses either
    // half there is no sweep to test, and the point counts as not inside.
    if (!circleMeetsCap(c.centre, d, edge->start, c.start, from) ||
        !circleMeetsCap(c.centre, d, edge->end, c.end, to))
        return false;
    double a1 = safeAtan2(from.y - c.centre.y, from.x - c.centre.x);
    double a2 = safeAtan2(to.y - c.centre.y, to.x - c.centre.x);
    // Both caps met at the same place means a closed ring. Without the full turn the sweep would
    // have no length and nearly every point of the ring would come out as outside.
    if (std::fabs(from.x - to.x) < kTolerance && std::fabs(from.y - to.y) < kTolerance) {
        a2 = a1 + kFullTurn;
    } else if (a2 < a1) {
        // The sweep must run upwards from start to end. A start at 3.0 and an end at 1.0 radians
        // become 3.0 to about 7.28, which passes through the zero direction.
        a2 += kFullTurn;
    }
    // The point already lies on the circle of radius d, so its distance to the arc is about zero
    // exactly when its angle falls within the sweep.
    Point2D n = q;
    return nearestPointOnArc(c.centre.x, c.centre.y, d, a1, a2, n) < kTolerance;
}

// Corners go first, since a corner also lies on a cap and a side. The edge numbers differ from
// those of a straight: 0 is the start cap, 1 the right side, 2 the end cap and 3 the left side.
void classifyOnBend(const DBLaneSegment& s, ClassifiedPoint& p) {
    const Point2D q{p.x, p.y};
    const Point3D corners[4] = {s.leftSide.start, s.rightSide.start, s.leftSide.end, s.rightSide.end};
    for (int j = 0; j < 4; ++j)
        if (samePlanPoint(p.x, p.y, corners[j])) return mark(p, kClassCorner, j);
    const CurveSegment& c = s.centreLine;
    // Each cap is tested as two pieces that meet at the centre line's end, because the two halves
    // need not lie on one line.
    if (pointOnSegment(q, s.leftSide.start, c.start) || pointOnSegment(q, s.rightSide.start, c.start))
        return mark(p, kClassEdge, 0);
    if (onArcPiece(s.rightSide, q)) return mark(p, kClassEdge, 1);
    if (pointOnSegment(q, s.rightSide.end, c.end) || pointOnSegment(q, s.leftSide.end, c.end))
        return mark(p, kClassEdge, 2);
    if (onArcPiece(s.leftSide, q)) return mark(p, kClassEdge, 3);
    mark(p, insideBend(s, q) ? kClassInside : kClassOutside, -1);
}

// The visible parts of a side as a sample list over a copy of its links,
// ready for the run measures; false when the runs cannot be formed.
struct SideRuns {
    // The order of the members matters: list is built over links, and ready is the result of
    // normalising list. The copy keeps that work away from the segment's own links, which the
    // measuring methods may not change.
    LaneSegLinkList links;
    CurveSampleList list;
    bool ready;
    SideRuns(const CurveSegment& side, const LaneSegLinkList& source, const CurveSegment& centre)
        : links(source), list(side, links, &centre), ready(list.normalize()) {}
};

// The stored count is held between 0 and the limit, and a list without storage counts as empty, so
// loops and tests never go beyond the allotted elements.
std::int32_t linkCount(const LaneSegLinkList& links) {
    return links.hasStorage() ? std::clamp(links._count, 0, links._limit) : 0;
}

// The measure of a side: for a side with link points its visible parts
// (falling back on the whole side when they cannot be formed), else the
// whole side.  The point is moved to the measured point; 1e101 when none.
template <class Whole, class Runs>
double measureSide(const CurveSegment& side, const LaneSegLinkList& links, const CurveSegment& centre,
                   Point2D& point, Whole whole, Runs runs) {
    // The runs work on a copy of the point. If they fail after moving it, the whole side is still
    // measured from the caller's original point.
    if (linkCount(links) > 0) {
        SideRuns parts(side, links, centre);
        Point2D q = point;
        double d = kHugeValue;
        if (parts.ready && runs(parts.list, q, d)) {
            point = q;
            return d;
        }
    }
    return whole(side, point);
}

// The best measure of the three pieces (centre whole, sides by measureSide),
// each taken from the caller's point; a later piece replaces the best only
// when nearer by more than 1e-8.  The point moves to the best measure's
// point and `piece` tells which it was.
template <class Whole, class Runs>
double bestOfPieces(const DBLaneSegment& s, Point2D& point, int& piece, Whole whole, Runs runs) {
    // The positions 0 centre, 1 left and 2 right are the piece numbers that pieceOf uses. The
    // centre line has no link list, so it is measured whole.
    const CurveSegment* pieces[3] = {&s.centreLine, &s.leftSide, &s.rightSide};
    const LaneSegLinkList* links[3] = {nullptr, &s.leftLinks, &s.rightLinks};
    double best = kHugeValue;
    Point2D bestPoint = point;
    for (int i = 0; i < 3; ++i) {
        Point2D q = point;
        // These wrappers add the piece number to the callbacks, which lets nearestPoint keep a
        // separate hit record for each piece.
        auto wholePiece = [&](const CurveSegment& c, Point2D& p) { return whole(i, c, p); };
        auto runParts = [&](const CurveSampleList& l, Point2D& p, double& d) { return runs(i, l, p, d); };
        const double d = links[i] ? measureSide(*pieces[i], *links[i], s.centreLine, q, wholePiece, runParts)
                                  : wholePiece(*pieces[i], q);
        // Equal distances keep the earlier piece: 5, 5 and 7 give the centre line. A piece that
        // measures kHugeValue cannot win, so when none can be measured both `piece` and the point
        // keep the caller's values.
        if (best - kTolerance > d) {
            best = d;
            bestPoint = q;
            piece = i;
        }
    }
    if (best < kHugeValue) point = bestPoint;
    return best;
}

// Unlike SideRuns, this works on the segment's own links. The cap points go in after validate()
// and before normalize(), so that normalising sees them too; its answer is the result.
bool checkSide(const CurveSegment& side, LaneSegLinkList& links, const CurveSegment& centre,
               std::uint32_t flags) {
    CurveSampleList list(side, links, &centre);
    list.validate();
    if (flags & LaneSegmentFlag::CapAtStart) list.insertAt({side.start.x, side.start.y}, true, 8);
    if (flags & LaneSegmentFlag::CapAtEnd) list.insertAt({side.end.x, side.end.y}, false, 8);
    return list.normalize();
}

// Any number other than 1 or 2 gives the centre line.
const CurveSegment& pieceOf(const DBLaneSegment& s, std::int32_t piece) {
    return piece == 1 ? s.leftSide : piece == 2 ? s.rightSide : s.centreLine;
}

// The lane with that id held in the list: its position, -1 when none.
std::int32_t laneIndexIn(const ElementList& lanes, std::int32_t laneId) {
    // The kind is tested along with the id, and callers rely on that test when they cast the held
    // header to a lane.
    for (int i = 0; i < lanes.count(); ++i) {
        const ElementRef* e = lanes.at(i);
        if (!e || e->isEmpty()) continue;
        const ItemHeader* held = e->held();
        if (held && held->kind == Kind::Lane && held->itemId == laneId) return i;
    }
    return -1;
}

}  // namespace

// False means only that the segment is neither a straight nor a bend. A list without storage is no
// failure: there is nothing to classify.
bool DBLaneSegment::classifyPoints(ClassifiedPointList& points, bool skipOwn) const {
    if (segmentKind != LaneSegmentShape::Straight && segmentKind != LaneSegmentShape::Bend) return false;
    if (!points.hasStorage()) return true;
    const std::int32_t n = std::clamp(points._count, 0, points._limit);
    for (std::int32_t i = 0; i < n; ++i) {
        ClassifiedPoint& p = *points.elementAt(i);
        // The mark is reset before the skip, so a point owned by this segment reads as
        // unclassified instead of keeping the result of an earlier call.
        mark(p, kClassNone, -1);
        if (skipOwn && p.ownerId == header.itemId) continue;
        if (segmentKind == LaneSegmentShape::Straight)
            classifyOnStraight(*this, p);
        else
            classifyOnBend(*this, p);
    }
    return true;
}

// collectCrossings moves the point but gives no distance, so the starting place is saved and the
// distance is taken from there.
double DBLaneSegment::distanceTo(Point2D& point) const {
    int piece = 0;
    auto whole = [](int, const CurveSegment& c, Point2D& q) { return nearestKeyPoint(c, q, nullptr); };
    auto runs = [](int, const CurveSampleList& list, Point2D& q, double& d) {
        const Point2D from = q;
        std::int32_t extra = 0;
        if (!list.collectCrossings(q, extra)) return false;
        d = std::hypot(q.x - from.x, q.y - from.y);
        return true;
    };
    return bestOfPieces(*this, point, piece, whole, runs);
}

// Each piece writes its own hit record and only the winner's is handed out. With no winner `piece`
// stays -1 and the caller's hit is left alone.
double DBLaneSegment::nearestPoint(Point2D& point, ItemHit& hit, int mode) const {
    ItemHit hits[3];
    int piece = -1;
    auto whole = [&](int i, const CurveSegment& c, Point2D& q) { return toItemDistance(c, q, hits[i], mode); };
    auto runs = [&](int i, const CurveSampleList& list, Point2D& q, double& d) {
        return list.collectIntersections(q, d, hits[i], mode);
    };
    const double best = bestOfPieces(*this, point, piece, whole, runs);
    if (piece >= 0) hit = hits[piece];
    return best;
}

// The leading :: is needed, because inside this class the plain name would find the member
// distanceTo instead of the free function.
double DBLaneSegment::hitDistance(Point2D& point) const {
    int piece = 0;
    auto whole = [](int, const CurveSegment& c, Point2D& q) { return ::distanceTo(c, q.x, q.y); };
    auto runs = [](int, const CurveSampleList& list, Point2D& q, double& d) {
        ItemHit hit;
        return list.locatePoint(q, d, hit);
    };
    return bestOfPieces(*this, point, piece, whole, runs);
}

// A side without links passes. A failure on the left ends the check before the right side's links
// are touched.
bool DBLaneSegment::checkSplitPoints() {
    if (linkCount(leftLinks) > 0 && !checkSide(leftSide, leftLinks, centreLine, props.flags)) return false;
    if (linkCount(rightLinks) > 0) return checkSide(rightSide, rightLinks, centreLine, props.flags);
    return true;
}

// ------------------------------------------------------------------ two segments

int intersectLaneSegmentPieces(std::int32_t laneId1, const DBLaneSegment& a, std::int32_t piece1,
                               std::int32_t laneId2, const DBLaneSegment& b, std::int32_t piece2,
                               NetEdge& first, NetEdge& second) {
    // Returns the count from intersectItems and fills one record per crossing, two at most.
    // Records without a crossing keep what the caller had in them.
    SegmentCrossing x;
    x.first = pieceOf(a, piece1);
    x.second = pieceOf(b, piece2);
    const int n = intersectItems(x);
    NetEdge* out[2] = {&first, &second};
    for (int i = 0; i < n && i < 2; ++i) {
        NetEdge& e = *out[i];
        // The conversion replaces the whole record, so lane, segment and piece can be entered only
        // after it. The old piece bits are cleared first, as OR alone would mix two piece numbers.
        e = crossingRecordOf(x.points[i]);
        e.sideA.index = laneId1;
        e.sideA.id = a.header.itemId;
        e.sideA.flags = (e.sideA.flags & ~kNetEdgePieceMask) | (piece1 << kNetEdgePieceShift);
        e.sideB.index = laneId2;
        e.sideB.id = b.header.itemId;
        e.sideB.flags = (e.sideB.flags & ~kNetEdgePieceMask) | (piece2 << kNetEdgePieceShift);
    }
    return n;
}

std::int32_t collectSegmentsAtPoint(const EdgeList& edges, const ElementList& lanes, double x, double y,
                                    LaneSegmentList& segments, CurveSegmentList* pieces) {
    // -1 reports lists that cannot be used, whereas 0 means that no segment was found at the
    // point.
    if (!edges.hasStorage() || !segments.reset(5, 5)) return -1;
    if (pieces) {
        *pieces = CurveSegmentList(5, 5);
        if (!pieces->hasStorage()) return -1;
    }
    const std::int32_t n = std::clamp(edges._count, 0, edges._limit);
    for (std::int32_t i = 0; i < n; ++i) {
        const NetEdge& e = *edges.elementAt(i);
        if (std::fabs(e.x - x) >= kTolerance || std::fabs(e.y - y) >= kTolerance) continue;
        // Both contacts must lie on their curves; a crossing that exists only on an extension
        // names no segment here.
        if (!(e.sideA.flags & NetEdgeSideFlag::OnCurve) || !(e.sideB.flags & NetEdgeSideFlag::OnCurve))
            continue;
        for (const NetEdgeSide* side : {&e.sideA, &e.sideB}) {
            DBLaneSegment s;
            // A segment named by several edges is taken once, with the piece of its first mention.
            // The index of an edge side is read as a lane id, as intersectLaneSegmentPieces stores
            // it.
            if (!fetchLaneSegment(s, lanes, side->index, side->id) || segments.find(s) >= 0) continue;
            if (!segments.append(s)) continue;  // a full list skips it
            // The piece follows only after its segment has gone in, so a skipped segment leaves no
            // stray piece behind.
            if (pieces) pieces->append(pieceOf(s, (side->flags & kNetEdgePieceMask) >> kNetEdgePieceShift));
        }
    }
    return segments.usedCount();
}

bool locateLaneSegment(const ElementList& lanes, std::int32_t laneId, std::int32_t segmentId,
                       std::int32_t& position, std::int32_t& index) {
    position = laneIndexIn(lanes, laneId);
    index = -1;
    if (position < 0) return false;
    const ElementRef* e = lanes.at(position);
    // The cast holds because laneIndexIn accepts only records of kind Lane, and it needs the
    // header to be at the start of DBLane.
    index = reinterpret_cast<const DBLane*>(e->held())->findSegment(segmentId);
    if (index < 0) {
        // Both results go back to -1 together, so a caller never sees a lane position without a
        // segment index.
        position = -1;
        return false;
    }
    return true;
}

// `out` is assigned only when both lane and segment are found; on failure it keeps its earlier
// contents.
bool fetchLaneSegment(DBLaneSegment& out, const ElementList& lanes, std::int32_t laneId,
                      std::int32_t segmentId) {
    std::int32_t position = -1;
    std::int32_t index = -1;
    if (!locateLaneSegment(lanes, laneId, segmentId, position, index)) return false;
    const auto* lane = reinterpret_cast<const DBLane*>(lanes.at(position)->held());
    out = *lane->segments.elementAt(index);
    return true;
}
