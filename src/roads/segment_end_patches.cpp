// Which site feature each end of a lane segment runs into, and the patch of
// road surface the road builder lays between that feature's outline and a
// cross-section a little way inside the segment.

#include <algorithm>
#include <cmath>

#include "records/feature_records.h"
#include "database/table_walk.h"
#include "geometry/curve_segments.h"
#include "roads/lane_outline_cuts.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"
#include "roads/polyline_crossings.h"

namespace {

// The features with an outline come first; lanes and crossings close the
// running order.
constexpr ItemKind kFeatureOrder[] = {Kind::SiteBoundary, Kind::BlockModel, Kind::HousePlot,
                                      Kind::Plateau,      Kind::Lane,       Kind::Crossing};

Point2D plan(const Point3D& p) { return {p.x, p.y}; }
Point3D lifted(const Point2D& p, double z) { return {p.x, p.y, z}; }

Point2D nearestOn(const CurveSegment& c, const Point2D& p) {
    Point2D q = p;
    double d = 0.0;
    nearestPoint(c, p, q, d, false);
    return q;
}

bool samePlan(const Point2D& a, const Point2D& b) {
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance;
}

// The record of a segment lying wholly inside the feature: both ends cut
// and both cut points at the segment's start.
bool wholeSegmentCovered(const LaneCut& cut, const DBLaneSegment& segment) {
    return cut.startCut && cut.endCut && samePlan(cut.cutPoints[0], plan(segment.centreLine.start)) &&
           samePlan(cut.cutPoints[1], plan(segment.centreLine.start));
}

// The outline edge nearest to p and its foot on that edge.
std::int32_t nearestEdge(const Point3D* outline, std::int32_t n, const Point2D& p, Point2D& foot) {
    std::int32_t best = -1;
    double bestDistance = 0.0;
    for (std::int32_t j = 0; j + 1 < n; ++j) {
        Point2D q = p;
        double d = 0.0;
        if (!nearestPoint(edgeLine(outline[j], outline[j + 1]), p, q, d, false)) continue;
        if (best < 0 || d < bestDistance) {
            best = j;
            bestDistance = d;
            foot = q;
        }
    }
    return best;
}

// Where side line k of the patch meets the outline.  Normally the first
// crossing of the side's carrier with the outline from its point next to
// the middle of the segment, towards the end of the patch; when the side
// never meets the outline, the corner is the side's own end and the patch
// detours to where the line from there to the centre line's end crosses the
// outline (or, when it does not, to the nearest outline edge).
struct PatchCorner {
    Point3D point{};
    std::int32_t edge = -1;
    bool detoured = false;
    Point3D detour{};
};

PatchCorner sideCorner(const CurveSegment& side, const CurveSegment& centre, bool atEnd, const Point2D& middle,
                       const Point3D* outline, std::int32_t n, double z) {
    PatchCorner corner;
    const Point2D from = nearestOn(side, middle);
    Point2D hit{};
    if (firstPolylineHitAhead(side, outline, n, from.x, from.y, atEnd, hit, corner.edge)) {
        corner.point = lifted(hit, z);
        return corner;
    }
    corner.detoured = true;
    corner.point = atEnd ? side.end : side.start;
    const Point3D& centreEnd = atEnd ? centre.end : centre.start;
    EdgeList hits;
    double best = -1.0;
    if (curvePolylineHits(edgeLine(corner.point, centreEnd), outline, n, hits)) {
        for (std::int32_t i = 0; i < std::min(hits._count, hits._limit); ++i) {
            const NetEdge* e = hits.elementAt(i);
            const double d = std::hypot(e->x - corner.point.x, e->y - corner.point.y);
            if (best >= 0.0 && d >= best) continue;
            best = d;
            corner.detour = {e->x, e->y, 0.0};
            corner.edge = e->sideB.index;
        }
    }
    if (best < 0.0) {
        Point2D foot{};
        corner.edge = nearestEdge(outline, n, plan(corner.point), foot);
        corner.detour = lifted(foot, 0.0);
    }
    return corner;
}

// The cross-section a twentieth of the four half-widths inside the cut
// point, or half way to the middle when that lies nearer.
EndSection crossSection(const DBLaneSegment& segment, bool atEnd, const Point2D& cut, const Point2D& middle,
                        double z) {
    const CurveSegment& centre = segment.centreLine;
    double halfWidths = 0.0;
    for (const double w : segment.halfWidths) halfWidths += w;
    const double distance = 0.05 * halfWidths * (atEnd ? -1.0 : 1.0);
    Point2D q = cut;
    advancePoint(centre, cut, q, distance);
    const double pq = parameterOf(centre, q);
    const double pm = parameterOf(centre, middle);
    const double pc = parameterOf(centre, cut);
    if ((pm - pq) * (atEnd ? -0.5 : 0.5) < 0) {
        Point3D halfway{};
        if (pointAt(centre, pc + (pm - pc) * 0.5, halfway)) q = plan(halfway);
    }
    return {lifted(q, z), lifted(nearestOn(segment.leftSide, q), z),
            lifted(nearestOn(segment.rightSide, q), z)};
}

// The patch's pieces: side 1 from its corner to the cross-section (so that
// it keeps the side's centre and radius), round the outline from edge e1 to
// edge e2 in the walking sense, side 2 from its corner to the cross-section,
// and the cross-section itself.
void fillPatch(CurveSegmentList& pieces, const DBLaneSegment& segment, bool atEnd, const PatchCorner& c1,
               const PatchCorner& c2, const EndSection& section, const Point3D* outline, std::int32_t n,
               int sense) {
    pieces = CurveSegmentList(5, 5);
    CurveSegment piece;
    if (makeCurveSegment(piece, c1.point, section.side1, segment.leftSide, !atEnd)) pieces.append(piece);
    Point3D current = c1.point;
    auto lineTo = [&](const Point3D& p) {
        pieces.append(edgeLine(current, p));
        current = p;
    };
    if (c1.detoured) lineTo(c1.detour);
    // The outline's vertices without its closing point.
    const std::int32_t m = n - 1;
    const bool edgesKnown = c1.edge >= 0 && c1.edge < m && c2.edge >= 0 && c2.edge < m;
    if (edgesKnown && c1.edge != c2.edge) {
        std::int32_t v = sense > 0 ? (c1.edge + 1) % m : c1.edge;
        const std::int32_t last = sense > 0 ? c2.edge : (c2.edge + 1) % m;
        for (std::int32_t steps = 0; steps < m; ++steps) {
            lineTo(outline[v]);
            if (v == last) break;
            v = (v + sense + m) % m;
        }
    }
    if (c2.detoured) lineTo(c2.detour);
    lineTo(c2.point);
    if (makeCurveSegment(piece, c2.point, section.side2, segment.rightSide, !atEnd)) pieces.append(piece);
    pieces.append(edgeLine(section.side2, section.side1));
}

}  // namespace

const ItemHeader* siteFeatureByOrdinal(std::int32_t n, std::int32_t& kind, std::int32_t& index, bool& more) {
    more = false;
    if (n < 0) return nullptr;
    std::int32_t first = 0;
    for (const ItemKind k : kFeatureOrder) {
        int count = 0;
        kindRecordHeader(k, 0, count);
        if (n < first + count) {
            more = true;
            kind = k;
            index = n - first;
            const ItemHeader* h = kindRecordHeader(k, index, count);
            return h && h->state > 0 ? h : nullptr;
        }
        first += count;
    }
    return nullptr;
}

void findEndFeatures(const DBLaneSegment& segment, SegmentEndFeature ends[2]) {
    ends[0] = ends[1] = SegmentEndFeature{};
    bool more = true;
    for (std::int32_t n = 0; more; ++n) {
        std::int32_t kind = 0;
        std::int32_t index = -1;
        const ItemHeader* h = siteFeatureByOrdinal(n, kind, index, more);
        const Point3D* outline = nullptr;
        std::int32_t count = 0;
        if (!h || !featureOutline(h, outline, count)) continue;
        DMemBlock cuts;
        segmentAgainstOutline(segment, outline, count, kind, cuts);
        if (laneCutCount(cuts) > 0) {
            const LaneCut& first = *laneCutAt(cuts, 0);
            // A segment wholly inside has no free interval: its own ends
            // stand for the cut points.
            const bool whole = wholeSegmentCovered(first, segment);
            for (int e = 0; e < 2; ++e) {
                if (!(e == 0 ? first.startCut : first.endCut)) continue;
                const Point3D& own = e == 0 ? segment.centreLine.start : segment.centreLine.end;
                ends[e] = {true, outline, count,    whole ? plan(own) : first.intervalEnds[e],
                           kind, index,   h->itemId};
            }
        }
        cuts.free();
    }
}

bool segmentEndPatches(const DBLaneSegment& segment, SegmentEndPatch& start, SegmentEndPatch& end) {
    SegmentEndFeature ends[2];
    findEndFeatures(segment, ends);
    const CurveSegment& centre = segment.centreLine;
    const Point2D startCut = ends[0].found ? ends[0].cut : plan(centre.start);
    const Point2D endCut = ends[1].found ? ends[1].cut : plan(centre.end);
    const Point2D middle = midPointBetween(centre, startCut, endCut);
    SegmentEndPatch* patches[2] = {&start, &end};
    for (int e = 0; e < 2; ++e) {
        const SegmentEndFeature& f = ends[e];
        if (!f.found || f.count < 2) continue;
        const bool atEnd = e == 1;
        const double z = atEnd ? centre.end.z : centre.start.z;
        int sense = atEnd ? 1 : -1;
        if (f.kind == Kind::SiteBoundary) sense = -sense;
        const PatchCorner c1 = sideCorner(segment.leftSide, centre, atEnd, middle, f.outline, f.count, z);
        const PatchCorner c2 = sideCorner(segment.rightSide, centre, atEnd, middle, f.outline, f.count, z);
        SegmentEndPatch& patch = *patches[e];
        patch.section = crossSection(segment, atEnd, f.cut, middle, z);
        fillPatch(patch.pieces, segment, atEnd, c1, c2, patch.section, f.outline, f.count, sense);
        patch.kind = f.kind;
        patch.index = f.index;
        patch.id = f.itemId;
    }
    return ends[0].found || ends[1].found;
}
