// Crossings of curve segments with each other and with polylines, and the
// filters that turn crossing records into plain points.
#include "roads/polyline_crossings.h"

#include <algorithm>
#include <cmath>

#include "geometry/segment_pair_intersection.h"
#include "platform/units_angle.h"

namespace {

// Each constant is passed as both the capacity and the step of a list; the second one also sizes
// the point list in firstPolylineHitAhead.
constexpr std::int32_t kTwoCurveCapacity = 3;
constexpr std::int32_t kPolylineCapacity = 5;

// The test is made per axis, not by distance: points 0.9e-8 apart in both x and y match although
// they lie about 1.27e-8 apart. A NaN coordinate matches nothing.
bool samePoint(double ax, double ay, double bx, double by) {
    return std::fabs(ax - bx) < kTolerance && std::fabs(ay - by) < kTolerance;
}

// Index and id are not set here; polylineHits fills them in for side B and replaces the kind
// there.
NetEdgeSide sideOf(const SegmentContact& c) {
    NetEdgeSide s;
    s.kind = c.kind;
    s.flags = c.flags;
    s.footX = c.nearest.x;
    s.footY = c.nearest.y;
    s.distance = c.distance;
    return s;
}

// Side A is taken from the first curve of the crossing and side B from the second, so the filters
// below rely on callers putting the polyline edge in second place.
NetEdge edgeOf(const CrossingPoint& p) {
    NetEdge e;
    e.x = p.point.x;
    e.y = p.point.y;
    e.sideA = sideOf(p.first);
    e.sideB = sideOf(p.second);
    return e;
}

bool onCurve(const NetEdgeSide& s) { return (s.flags & NetEdgeSideFlag::OnCurve) != 0; }

// The crossings of the curve with the polyline under the two vertex rules,
// appended to the reset list; with `carrier` the curve's side need not lie
// on the curve.
bool polylineHits(const CurveSegment& curve, const Point3D* points, std::int32_t n, EdgeList& list,
                  bool carrier) {
    // The reset comes before the check of the points, so a call refused for its polyline does not
    // leave an earlier call's hits in the list.
    if (!list.reset(kPolylineCapacity, kPolylineCapacity)) return false;
    if (!points || n < 2) return false;
    // The closing vertex is shared with the first edge only when the
    // polyline is closed.
    const bool closed = samePoint(points[0].x, points[0].y, points[n - 1].x, points[n - 1].y);
    // Vertex j + 1 ends edge j and starts edge j + 1, so a curve through it can be reported twice.
    // When edge 0 has recorded a hit at its end, edge 1 drops the one at its start and the vertex
    // keeps index 0. If edge 0 did not record it, edge 1 still can.
    bool previousEndTaken = false;
    bool firstStartTaken = false;
    for (std::int32_t j = 0; j + 1 < n; ++j) {
        SegmentCrossing c;
        c.first = curve;
        c.second = edgeLine(points[j], points[j + 1]);
        const int k = intersectItems(c);
        bool endTaken = false;
        for (int i = 0; i < k; ++i) {
            NetEdge e = edgeOf(c.points[i]);
            if (!onCurve(e.sideB) || (!carrier && !onCurve(e.sideA))) continue;
            if ((e.sideB.flags & NetEdgeSideFlag::AtStart) && previousEndTaken) continue;
            // In a closed square of 5 points, edge 3 ends at point 4, which equals point 0; a hit
            // there is dropped if edge 0 already recorded it at its start.
            if (closed && j == n - 2 && (e.sideB.flags & NetEdgeSideFlag::AtEnd) && firstStartTaken) continue;
            // The edge's identity must be written before the append. The id -1 is what
            // firstPolylineHitAhead later collects by, and the index is the edge number it
            // returns.
            e.sideB.index = j;
            e.sideB.id = -1;
            e.sideB.kind = kPolylineEdgeKind;
            // A record that the list refuses must not mark its vertex as taken, or the
            // neighbouring edge would drop the vertex too.
            if (!list.append(e)) continue;
            if (e.sideB.flags & NetEdgeSideFlag::AtEnd) endTaken = true;
            if (j == 0 && (e.sideB.flags & NetEdgeSideFlag::AtStart)) firstStartTaken = true;
        }
        // This is handed over only after all hits of edge j are handled, so that a hit at the
        // edge's end cannot suppress another at its own start.
        previousEndTaken = endTaken;
    }
    return list._count > 0;
}

// The side of the record that matches (id, mask), or null.
const NetEdgeSide* matchingSide(const NetEdge& e, std::int32_t id, std::int32_t mask) {
    // All bits of the mask must be set, and a mask of 0 accepts any flags. When both sides match,
    // side A is returned.
    auto matches = [&](const NetEdgeSide& s) { return s.id == id && (s.flags & mask) == mask; };
    if (matches(e.sideA)) return &e.sideA;
    if (matches(e.sideB)) return &e.sideB;
    return nullptr;
}

// The on-curve filter bits: both sides on their curves, neither, or (both
// bits or none) any record.
bool passesOnCurveFilter(const NetEdge& e, std::int32_t filter) {
    const bool both = (filter & EdgeList::kOnBoth) != 0;
    const bool neither = (filter & EdgeList::kOnNeither) != 0;
    if (both && !neither) return onCurve(e.sideA) && onCurve(e.sideB);
    if (neither && !both) return !onCurve(e.sideA) && !onCurve(e.sideB);
    return true;
}

// Appends the record's point unless it is at (x, y) under bit 4 or the list
// holds it already.
void appendPoint(const NetEdge& e, double x, double y, std::int32_t filter, PointDistList& points) {
    if ((filter & EdgeList::kNotAtPoint) && samePoint(e.x, e.y, x, y)) return;
    // The measure functions set the sample's t later; here only the position matters.
    const CurveSample p(e.x, e.y, 0.0, 0, 0);
    if (points.find(p) >= 0) return;
    points.append(p);
}

std::int32_t pointCount(const PointDistList& points) {
    return points.hasStorage() ? std::clamp(points._count, 0, points._limit) : 0;
}

std::int32_t collectMatching(const EdgeList& list, std::int32_t id, std::int32_t mask, double x, double y,
                             std::int32_t filter, PointDistList& points) {
    // -1 means a list without storage, as opposed to 0 for no points.
    if (!list.hasStorage()) return -1;
    const std::int32_t n = std::clamp(list._count, 0, list._limit);
    for (std::int32_t i = 0; i < n; ++i) {
        const NetEdge& e = *list.elementAt(i);
        const NetEdgeSide* side = matchingSide(e, id, mask);
        if (!side || !passesOnCurveFilter(e, filter)) continue;
        // Only one side is named by the id here, so either bit asks the same thing: that this side
        // lies on its curve.
        if ((filter & (EdgeList::kFirstOnCurve | EdgeList::kSecondOnCurve)) && !onCurve(*side)) continue;
        appendPoint(e, x, y, filter, points);
    }
    // The point list is not reset here, so the result also counts points it held before the call.
    return pointCount(points);
}

}  // namespace

CurveSegment edgeLine(const Point3D& a, const Point3D& b) {
    CurveSegment s;
    s.kind = kSegmentLine;
    s.start = a;
    s.end = b;
    return s;
}

// The spare word is not part of the key: points that differ only in it count as equal.
bool ElementTraits<ClassifiedPoint>::sameKey(const ClassifiedPoint& a, const ClassifiedPoint& b) {
    return samePoint(a.x, a.y, b.x, b.y) && a.ownerId == b.ownerId && a.secondWord == b.secondWord &&
           a.flags == b.flags && a.outlineIndex == b.outlineIndex;
}

NetEdge crossingRecordOf(const CrossingPoint& point) { return edgeOf(point); }

std::int32_t intersectCurvesInto(const CurveSegment& a, const CurveSegment& b, EdgeList& list) {
    if (!list.reset(kTwoCurveCapacity, kTwoCurveCapacity)) return 0;
    SegmentCrossing c;
    c.first = a;
    c.second = b;
    const int k = intersectItems(c);
    for (int i = 0; i < k; ++i) {
        const NetEdge e = edgeOf(c.points[i]);
        // A crossing of the carriers alone is dropped: lines (0,0)-(1,0) and (2,-1)-(2,1) meet at
        // (2,0), beyond the end of the first.
        if (onCurve(e.sideA) && onCurve(e.sideB)) list.append(e);
    }
    return list._count;
}

bool curvePolylineHits(const CurveSegment& curve, const Point3D* points, std::int32_t n, EdgeList& list) {
    return polylineHits(curve, points, n, list, false);
}

bool carrierPolylineHits(const CurveSegment& curve, const Point3D* points, std::int32_t n, EdgeList& list) {
    return polylineHits(curve, points, n, list, true);
}

// It needs no list and stops at the first hit. Which side the curve continues on is not examined,
// so a mere touch away from the curve's ends also counts.
bool curveCrossesPolyline(const CurveSegment& curve, const Point3D* points, std::int32_t n) {
    if (!points || n < 2) return false;
    constexpr std::int32_t kAtEnds = NetEdgeSideFlag::AtStart | NetEdgeSideFlag::AtEnd;
    for (std::int32_t j = 0; j + 1 < n; ++j) {
        SegmentCrossing c;
        c.first = curve;
        c.second = edgeLine(points[j], points[j + 1]);
        const int k = intersectItems(c);
        for (int i = 0; i < k; ++i) {
            const NetEdge e = edgeOf(c.points[i]);
            // A crossing at an edge's end point is counted on the next edge.
            if (onCurve(e.sideA) && !(e.sideA.flags & kAtEnds) && onCurve(e.sideB) &&
                !(e.sideB.flags & NetEdgeSideFlag::AtEnd))
                return true;
        }
    }
    return false;
}

std::int32_t EdgeList::collectPoints(const EdgeList& list, std::int32_t id, double x, double y,
                                     std::int32_t filter, PointDistList& points) {
    return collectMatching(list, id, 0, x, y, filter, points);
}

std::int32_t EdgeList::collectPointsMasked(const EdgeList& list, std::int32_t id, std::int32_t mask, double x,
                                           double y, std::int32_t filter, PointDistList& points) {
    return collectMatching(list, id, mask, x, y, filter, points);
}

std::int32_t EdgeList::collectPairPoints(const EdgeList& list, std::int32_t id1, std::int32_t mask1,
                                         std::int32_t id2, std::int32_t mask2, double x, double y,
                                         std::int32_t filter, PointDistList& points) {
    if (!list.hasStorage()) return -1;
    auto matches = [](const NetEdgeSide& s, std::int32_t id, std::int32_t mask) {
        return s.id == id && (s.flags & mask) == mask;
    };
    const std::int32_t n = std::clamp(list._count, 0, list._limit);
    for (std::int32_t i = 0; i < n; ++i) {
        const NetEdge& e = *list.elementAt(i);
        const bool a1 = matches(e.sideA, id1, mask1), a2 = matches(e.sideA, id2, mask2);
        const bool b1 = matches(e.sideB, id1, mask1), b2 = matches(e.sideB, id2, mask2);
        // A side that fits both selectors cannot tell first from second, so the record is skipped.
        // With id 7 given twice and both masks 0 nothing is collected; with masks AtStart and
        // AtEnd, sides flagged 3 and 5 still form a pair.
        if ((a1 && a2) || (b1 && b2)) continue;
        const NetEdgeSide* first = nullptr;
        const NetEdgeSide* second = nullptr;
        // First and second follow the order of the ids asked for, not sides A and B, so the two
        // on-curve bits below keep their meaning whichever way round the record was stored.
        if (a1 && b2) {
            first = &e.sideA;
            second = &e.sideB;
        } else if (b1 && a2) {
            first = &e.sideB;
            second = &e.sideA;
        } else {
            continue;
        }
        if (!passesOnCurveFilter(e, filter)) continue;
        if ((filter & kFirstOnCurve) && !onCurve(*first)) continue;
        if ((filter & kSecondOnCurve) && !onCurve(*second)) continue;
        appendPoint(e, x, y, filter, points);
    }
    return pointCount(points);
}

// The hits of the carrier become plain points, are measured from (x, y) in the walking direction,
// and the nearest is looked up again among the hits for its edge. The outputs are written only on
// success.
bool firstPolylineHitAhead(const CurveSegment& curve, const Point3D* points, std::int32_t n, double x, double y,
                           bool forward, Point2D& point, std::int32_t& edge) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (!curve.isLine() && !curve.isArc()) return false;
    EdgeList hits;
    if (!carrierPolylineHits(curve, points, n, hits)) return false;
    PointDistList found;
    if (!found.setSize(kPolylineCapacity, kPolylineCapacity)) return false;
    // Both on-curve bits together switch that filter off, which is needed because carrier hits may
    // lie beyond the curve's ends. Without the not-at-point bit a hit at (x, y) stays in.
    EdgeList::collectPoints(hits, -1, x, y, EdgeList::kOnBoth | EdgeList::kOnNeither, found);
    if (curve.isLine()) {
        double dx = curve.end.x - curve.start.x, dy = curve.end.y - curve.start.y;
        if (!forward) {
            dx = -dx;
            dy = -dy;
        }
        // Points behind get a negative t, which pick passes over. On a line from (0,0) to (10,0),
        // seen from x = 4, hits at x = 1 and 9 measure -3 and 5 forward, so 9 is picked; backward
        // they measure 3 and -5, so 1 is picked.
        PointDistList::measureAlong(x, y, dx, dy, found);
    } else {
        // Angles count from the reference point over a full turn, so a hit just behind comes last
        // instead of being lost: from 90 degrees, a hit at 80 lies 350 degrees ahead
        // counter-clockwise but 10 clockwise.
        const double start = safeAtan2(y - curve.centre.y, x - curve.centre.x);
        if (PointDistList::measureAround(curve.centre.x, curve.centre.y, start, kTwoPi, forward, found) < 0)
            return false;
    }
    // Mode 0 takes the smallest t, and allowing zero keeps a hit at the reference point.
    const std::int32_t picked = PointDistList::pick(0, true, found);
    if (picked < 0) return false;
    const CurveSample& p = *found.elementAt(picked);
    const std::int32_t count = std::clamp(hits._count, 0, hits._limit);
    // The point list holds no edge numbers and merges equal points, so the edge is found by
    // position. Where several edges pass through the point, the first record, with the lowest edge
    // number, wins.
    for (std::int32_t i = 0; i < count; ++i) {
        const NetEdge& e = *hits.elementAt(i);
        if (!samePoint(e.x, e.y, p.x, p.y)) continue;
        point = Point2D{p.x, p.y};
        edge = e.sideB.index;
        return true;
    }
    return false;
}
