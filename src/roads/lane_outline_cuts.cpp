/*
 * Works out which stretches of a lane's centre line stay clear of a closed outline, and where the
 * side lines meet that outline. The segment test expresses everything as parameters on the centre
 * line, 0 at its start and 1 at its end, so crossings of the centre and of the sides compare on
 * one scale. List q bounds the free stretches of the centre line itself, list r the places where
 * the strip's full width can change. The lane test runs this segment by segment until one fails,
 * then adds the segment index and side points to each record.
 */
#include "roads/lane_outline_cuts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "contours/contour_math.h"
#include "records/item_records.h"
#include "geometry/curve_segments.h"
#include "geometry/kernel/geometry_utilities.h"
#include "roads/crossing_records.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"
#include "roads/polyline_crossings.h"

namespace {

Point2D plan(const Point3D& p) { return {p.x, p.y}; }

Point2D curvePoint(const CurveSegment& c, double t) {
    Point3D p{};
    pointAt(c, t, p);
    return {p.x, p.y};
}

// The nearest point of the side to p (for a straight side the foot on its
// carrier line).
Point2D footOn(const CurveSegment& side, const Point2D& p) {
    Point2D q = p;
    double d = 0.0;
    nearestPoint(side, p, q, d, side.isLine());
    return q;
}

// Clamped to the capacity, so that a loop over the hits stays inside the list's storage.
std::int32_t hitCount(const EdgeList& hits) {
    return hits.hasStorage() ? (hits._count < hits._limit ? hits._count : hits._limit) : 0;
}

// Appends the centre-line parameters of every crossing of the curve with
// the outline.
std::int32_t addCrossingParams(const CurveSegment& curve, const CurveSegment& centre, const Point3D* points,
                               std::int32_t n, DDynArray<double>& params) {
    EdgeList hits;
    if (!curvePolylineHits(curve, points, n, hits)) return 0;
    const std::int32_t m = hitCount(hits);
    for (std::int32_t i = 0; i < m; ++i) {
        const NetEdge* e = hits.elementAt(i);
        params.append(parameterOf(centre, footOn(centre, {e->x, e->y})));
    }
    // This is the number of hits before equal parameters are merged; the balance check in
    // segmentAgainstOutline counts with it.
    return m;
}

}  // namespace


int segmentAgainstOutline(const DBLaneSegment& segment, const Point3D* points, std::int32_t count,
                          std::int32_t kind, DMemBlock& cuts) {
    // The last point repeats the first, so even a triangle needs four points.
    if (!points || count < 4) return 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return 2;
    const bool boundary = kind == Kind::SiteBoundary;
    // 0 free, else covered (1 on the outline, 2 inside the feature).
    auto cover = [&](const Point2D& p) {
        // The ring test takes the outline without its repeated last point. For a site boundary the
        // code is mirrored: outside turns from 0 into 2, inside from 2 into 0, and on the outline
        // stays 1, which is covered either way.
        const int code = 1 + static_cast<int>(rayTestOpenRing(p, points, count - 1));
        return boundary ? 2 - code : code;
    };
    const CurveSegment& centre = segment.centreLine;
    const bool startCovered = cover(plan(centre.start)) != 0;
    const bool endCovered = cover(plan(centre.end)) != 0;
    const int l = (startCovered ? 1 : 0) + (endCovered ? 1 : 0);
    const CurveSegment startCap = straightPiece(segment.leftSide.start, segment.rightSide.start);
    const CurveSegment endCap = straightPiece(segment.leftSide.end, segment.rightSide.end);
    // When neither the sides nor the caps cross the outline, the outline lies wholly inside the
    // strip or wholly outside it, so testing its first point decides for all of them.
    if (l == 0 && !curveCrossesPolyline(segment.leftSide, points, count) &&
        !curveCrossesPolyline(segment.rightSide, points, count) &&
        !curveCrossesPolyline(startCap, points, count) && !curveCrossesPolyline(endCap, points, count) &&
        classifyPointInSegment(points[0].x, points[0].y, segment) != StripPosition::Inside)
        return 0;

    DDynArray<double> q;
    q.setDelta(5);
    // A free end counts as a bound just like a crossing, so each free stretch lies between two
    // neighbours in q.
    if (!startCovered) q.append(0.0);
    if (!endCovered) q.append(1.0);
    const std::int32_t m = addCrossingParams(centre, centre, points, count, q);
    // Both ends are covered and nothing crosses between them, so no stretch is free. One record of
    // zero length, cut at both ends, reports this.
    if (m == 0 && l == 2) {
        LaneCut cut;
        cut.startCut = cut.endCut = 1;
        cut.cutPoints[0] = cut.cutPoints[1] = plan(centre.start);
        return appendLaneCut(cuts, cut) ? 1 : 2;
    }
    sortUniqueParams(q);

    DDynArray<double> r;
    r.setDelta(5);
    r.append(0.0);
    r.append(1.0);
    addCrossingParams(segment.leftSide, centre, points, count, r);
    addCrossingParams(segment.rightSide, centre, points, count, r);
    // A corner of the outline within the strip can change the free width between two side
    // crossings, so it splits the interval as well.
    for (std::int32_t i = 0; i + 1 < count; ++i)
        if (classifyPointInSegment(points[i].x, points[i].y, segment) != StripPosition::Outside)
            r.append(parameterOf(centre, footOn(centre, plan(points[i]))));
    sortUniqueParams(r);

    const std::int32_t nr = r.count();
    const double* rv = r.elementAt(0);
    std::vector<std::int32_t> free;
    for (std::int32_t k = 0; k + 1 < nr; ++k) {
        // No side crossing or corner lies within an interval, so the cross-section at its middle
        // stands for all of it.
        const Point2D mid = curvePoint(centre, (rv[k] + rv[k + 1]) / 2);
        const Point2D p1 = footOn(segment.leftSide, mid);
        const Point2D p2 = footOn(segment.rightSide, mid);
        EdgeList hits;
        const bool crossed = curvePolylineHits(straightPiece({p1.x, p1.y, 0}, {p2.x, p2.y, 0}), points, count,
                                               hits);
        // A section the outline does not cross lies on one side of it, so testing its left point
        // is enough.
        if (!crossed && cover(p1) == 0) free.push_back(k);
    }
    const int e = static_cast<int>(free.size());
    // Each free stretch has two bounds, and these are the m centre crossings and the 2 - l free
    // ends. A strip crossed right through has l = 0, m = 2, e = 2, and 4 = 4. A corner that
    // reaches in from one side without touching the centre line gives e = 2 but m = 0, so 4
    // against 2 is refused.
    if (l + 2 * e != m + 2) return 2;
    // An end with a free centre point but an outline across its cap is only partly free, which a
    // record cannot express.
    if (!startCovered && curveCrossesPolyline(startCap, points, count)) return 2;
    if (!endCovered && curveCrossesPolyline(endCap, points, count)) return 2;

    const std::int32_t nq = q.count();
    const double* qv = q.elementAt(0);
    for (const std::int32_t k : free) {
        // Looks for the neighbours in q that enclose the interval. Say the end is covered, the
        // left side is crossed at 0.3, the centre at 0.35 and the right side at 0.4: the free
        // interval 0 to 0.3 then lies in the stretch 0 to 0.35.
        std::int32_t i = 0;
        while (i + 1 < nq && !(qv[i] - kTolerance <= rv[k] && rv[k + 1] - kTolerance <= qv[i + 1])) ++i;
        if (i + 1 >= nq) return 2;
        LaneCut cut;
        // Stays 0 only where the stretch begins at the segment's own free start; the last
        // interval, nr - 2, decides likewise for the end.
        cut.startCut = (startCovered || k > 0) ? 1 : 0;
        cut.endCut = (endCovered || k != nr - 2) ? 1 : 0;
        cut.cutPoints[0] = curvePoint(centre, qv[i]);
        cut.cutPoints[1] = curvePoint(centre, qv[i + 1]);
        // The cut points tell where the centre line is free, these where the full width is: 0.35
        // and 0.3 in the example above.
        cut.intervalEnds[0] = curvePoint(centre, rv[k]);
        cut.intervalEnds[1] = curvePoint(centre, rv[k + 1]);
        if (!appendLaneCut(cuts, cut)) return 2;
    }
    return 1;
}

namespace {

bool samePlan(const Point2D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) <= 1e-8 && std::fabs(a.y - b.y) <= 1e-8;
}

// The points on the left and the right side that match cut point j: the
// side ends when the cut point lies outside the outline (at a segment end),
// else where the side line's carrier meets the outline, searched from the
// middle of the free stretch back (first cut point) or on (second).
void completeSidePoints(const DBLaneSegment& s, LaneCut& cut, const Point3D* outline, std::int32_t count) {
    for (int j = 0; j < 2; ++j) {
        const Point2D cp = cut.cutPoints[j];
        if (rayTestOpenRing(cp, outline, count - 1) == PointLocation::kOutside) {
            const bool atStart = samePlan(cp, s.centreLine.start);
            cut.sidePoints[j][0] = plan(atStart ? s.leftSide.start : s.leftSide.end);
            cut.sidePoints[j][1] = plan(atStart ? s.rightSide.start : s.rightSide.end);
            continue;
        }
        // The search starts on free ground, so the first hit in either direction is the edge that
        // bounds this stretch.
        const Point2D m = midPointBetween(s.centreLine, cut.intervalEnds[0], cut.intervalEnds[1]);
        const CurveSegment* sides[2] = {&s.leftSide, &s.rightSide};
        for (int k = 0; k < 2; ++k) {
            Point2D from = m;
            Point2D onSide = cp;
            double d = 0.0;
            nearestPoint(*sides[k], m, from, d, false);
            nearestPoint(*sides[k], cp, onSide, d, false);
            Point2D hit{};
            std::int32_t edge = -1;
            // If the side meets no edge in that direction, the point of the side nearest to the
            // cut point stands in.
            cut.sidePoints[j][k] = firstPolylineHitAhead(*sides[k], outline, count, from.x, from.y, j == 1, hit,
                                                         edge)
                                       ? hit
                                       : onSide;
        }
    }
}

}  // namespace

int laneAgainstOutline(const DBLane& lane, const Point3D* outline, std::int32_t count, std::int32_t partnerKind,
                       DMemBlock& cutBuffer) {
    // Emptied before any return, so a result of 0 never leaves the cuts of an earlier call behind.
    cutBuffer.free();
    if (!outline || count < 1) return 0;
    double box[4];
    outlineBox(outline, count, box);
    // Outside a site boundary everything is covered, so a lane far from it must still be tested.
    if (partnerKind != Kind::SiteBoundary && segmentBoxesOverlap(box, lane.bounds) == BoxContact::Apart)
        return 0;
    int result = 0;
    for (std::int32_t s = 0; s < lane.segments.usedCount() && result != 2; ++s) {
        const DBLaneSegment& segment = *lane.segments.elementAt(s);
        DMemBlock found;
        const int r = segmentAgainstOutline(segment, outline, count, partnerKind, found);
        // This segment's records are dropped and the loop ends, but those of earlier segments stay
        // in the buffer, so the caller must look at the result first.
        if (r == 2) result = 2;
        if (r == 1) {
            result = 1;
            for (std::int32_t c = 0; c < laneCutCount(found); ++c) {
                LaneCut cut = *laneCutAt(found, c);
                cut.segment = s;
                completeSidePoints(segment, cut, outline, count);
                appendLaneCut(cutBuffer, cut);
            }
        }
        found.free();
    }
    return result;
}
