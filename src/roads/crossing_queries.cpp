// The crossing as the snapping, picking and height tools see it: its side
// lines, its corner chains and the closed outline they make.
#include <algorithm>
#include <cmath>

#include "records/vertex_lists.h"
#include "geometry/curve_segments.h"
#include "geometry/kernel/geometry_utilities.h"
#include "roads/crossing_records.h"
#include "roads/crossing_sides.h"

namespace {

// Chord length of the arcs when the outline becomes a polygon.
constexpr double kOutlineSampling = 0.02;

// The side line of a side: a straight curve from its edge-1 to its edge-2
// cut point.
CurveSegment sideLine(const CrossingSide& side) {
    // Cut point 0 takes no part in the line. The outline, the picking and the height tools all
    // build their side lines here, so they agree on where a side runs.
    CurveSegment line;
    line.kind = kSegmentLine;
    line.start = side.cutPoints[1];
    line.end = side.cutPoints[2];
    return line;
}

// Keeps the best of a minimum search: a candidate replaces the best one
// only when it is closer by more than the tolerance.
struct Nearest {
    // The huge start value doubles as the sign that nothing was found, which finish tests for.
    double distance = kHugeValue;
    Point2D point;

    bool offer(double d, const Point2D& p) {
        // On a tie the earlier candidate stays: with a best of 5, a distance of 5 - 1e-9 is
        // refused. Written with the negation so that a NaN distance is refused too. A search that
        // found nothing and returns the huge value is refused in the same way.
        if (!(distance - kTolerance > d)) return false;
        distance = d;
        point = p;
        return true;
    }
    // The answer: the point moves only when something was found.
    double finish(Point2D& query) const {
        if (distance < kHugeValue) query = point;
        return distance;
    }
};

}  // namespace

// Turns an end of a side into a walking direction for stepSide. Piece 1 of a side that is not
// reversed leads forward and piece 2 back; on a reversed side the two change places. The outputs
// are not touched when false is returned.
bool DBCrossing::neighbourSide(std::int32_t side, std::int32_t piece, std::int32_t& neighbour,
                               std::int32_t& facingPiece, bool& direct) const {
    const std::int32_t n = listCount(segmentList);
    if (side < 0 || side >= n || (piece != 1 && piece != 2)) return false;
    const bool reversed = segmentList.elementAt(side)->flags & CrossingSideFlag::Reversed;
    return stepSide(side, (!reversed && piece == 1) || (reversed && piece == 2), neighbour, facingPiece,
                    direct);
}

bool DBCrossing::stepSide(std::int32_t side, bool forward, std::int32_t& neighbour, std::int32_t& facingPiece,
                          bool& direct) const {
    const std::int32_t n = listCount(segmentList);
    if (side < 0 || side >= n) return false;
    // n is added before the remainder is taken so that the index cannot go negative: back from
    // side 0 of 4 is (0 + 4 - 1) % 4 = 3. A crossing with one side is its own neighbour.
    neighbour = forward ? (side + 1) % n : (side + n - 1) % n;
    const std::int32_t other = segmentList.elementAt(neighbour)->flags;
    const bool otherReversed = other & CrossingSideFlag::Reversed;
    if (forward) {
        // The piece met on arrival is the one that leads back. Walking forward onto an unreversed
        // side gives piece 2, and neighbourSide with that piece steps backward to where the walk
        // came from.
        facingPiece = otherReversed ? 1 : 2;
        direct = other & CrossingSideFlag::DirectCorner;
    } else {
        facingPiece = otherReversed ? 2 : 1;
        // The mark for a corner is kept on the later of its two sides in turning order. Going
        // forward it is read from the neighbour, going back from the side itself, so both
        // directions read the same bit for the same corner.
        direct = segmentList.elementAt(side)->flags & CrossingSideFlag::DirectCorner;
    }
    return true;
}

// Measures to points, not to lines: the three lane ends and three cut points of each side and the
// key points of the chains. A point lying on the middle of a long side can therefore still be far
// away by this measure. hitTest measures to the lines and curves.
double DBCrossing::distanceTo(Point2D& point) const {
    Nearest best;
    const std::int32_t nSides = listCount(segmentList);
    for (std::int32_t i = 0; i < nSides; ++i) {
        const CrossingSide& s = *segmentList.elementAt(i);
        for (const Point3D* group : {s.laneEnds, s.cutPoints})
            for (int k = 0; k < 3; ++k) {
                const Point2D p{group[k].x, group[k].y};
                best.offer(std::hypot(p.x - point.x, p.y - point.y), p);
            }
    }
    const std::int32_t nChains = listCount(corners);
    for (std::int32_t i = 0; i < nChains; ++i) {
        // Each chain gets a fresh copy, because the call may move the point it is given and later
        // chains must be measured from the caller's point.
        Point2D p = point;
        const double d = corners.elementAt(i)->chain.nearestKeyPoint(p);
        best.offer(d, p);
    }
    return best.finish(point);
}

double DBCrossing::nearestPoint(Point2D& point, ItemHit& hit, int mode) const {
    Nearest best;
    // Starts as the caller's hit, so that hit, like the point, comes back unchanged when nothing
    // is found.
    ItemHit bestHit = hit;
    // The sides are straight, so they are tried only when the mode asks for lines or, as 0, sets
    // no limit. The chains are tried in each mode, since they get the mode themselves.
    if (mode == 0 || mode == kSegmentLine) {
        const std::int32_t nSides = listCount(segmentList);
        for (std::int32_t i = 0; i < nSides; ++i) {
            Point2D p = point;
            ItemHit h;
            const double d = toItemDistance(sideLine(*segmentList.elementAt(i)), p, h, mode);
            if (best.offer(d, p)) bestHit = h;
        }
    }
    const std::int32_t nChains = listCount(corners);
    for (std::int32_t i = 0; i < nChains; ++i) {
        Point2D p = point;
        ItemHit h;
        const double d = corners.elementAt(i)->chain.nearestHit(p, h, mode);
        if (best.offer(d, p)) bestHit = h;
    }
    hit = bestHit;
    return best.finish(point);
}

double DBCrossing::hitTest(Point2D& point) const {
    Nearest best;
    const std::int32_t nSides = listCount(segmentList);
    for (std::int32_t i = 0; i < nSides; ++i) {
        double x = point.x, y = point.y;
        const double d = ::distanceTo(sideLine(*segmentList.elementAt(i)), x, y);
        best.offer(d, Point2D{x, y});
    }
    std::int32_t chain = -1, curve = -1;
    Point2D p = point;
    const double d = nearestCornerCurve(p, chain, curve);
    // Without corner curves d is still the huge start value, which offer refuses, so the best side
    // line stands.
    best.offer(d, p);
    return best.finish(point);
}

// Compares all three cut points of each side, including point 0, which is not an end of the side
// line. Both indexes stay -1 when there are no sides.
double DBCrossing::nearestCutPoint(Point2D& point, std::int32_t& sideIndex, std::int32_t& pointIndex) const {
    Nearest best;
    sideIndex = -1;
    pointIndex = -1;
    const std::int32_t nSides = listCount(segmentList);
    for (std::int32_t i = 0; i < nSides; ++i)
        for (int k = 0; k < 3; ++k) {
            const Point3D& c = segmentList.elementAt(i)->cutPoints[k];
            if (best.offer(std::hypot(c.x - point.x, c.y - point.y), Point2D{c.x, c.y})) {
                sideIndex = i;
                pointIndex = k;
            }
        }
    return best.finish(point);
}

double DBCrossing::nearestCornerVertex(Point2D& point, std::int32_t& chainIndex, std::int32_t& curveIndex,
                                       std::int32_t& secondCurveIndex) const {
    Nearest best;
    chainIndex = curveIndex = secondCurveIndex = -1;
    const std::int32_t nChains = listCount(corners);
    for (std::int32_t i = 0; i < nChains; ++i) {
        Point2D p = point;
        int curve = -1, second = -1;
        const double d = corners.elementAt(i)->chain.nearestKeyPointIndex(p, curve, second);
        // The three indexes change together and only for an accepted chain, so they always
        // describe the same corner.
        if (best.offer(d, p)) {
            chainIndex = i;
            curveIndex = curve;
            secondCurveIndex = second;
        }
    }
    return best.finish(point);
}

// Like nearestCornerVertex, but measured to the curves themselves instead of their key points.
// curveIndex counts within the chain named by chainIndex.
double DBCrossing::nearestCornerCurve(Point2D& point, std::int32_t& chainIndex,
                                      std::int32_t& curveIndex) const {
    Nearest best;
    chainIndex = curveIndex = -1;
    const std::int32_t nChains = listCount(corners);
    for (std::int32_t i = 0; i < nChains; ++i) {
        Point2D p = point;
        int curve = -1;
        const double d = corners.elementAt(i)->chain.distanceWithIndex(p, curve);
        if (best.offer(d, p)) {
            chainIndex = i;
            curveIndex = curve;
        }
    }
    return best.finish(point);
}

std::int32_t DBCrossing::buildOutline(CurveSegmentList& outline) const {
    outline = CurveSegmentList(5, 5);
    const std::int32_t n = listCount(segmentList);
    const std::int32_t nChains = listCount(corners);
    // Each side at most once, in turning order from side 0; a full list
    // drops the rest.
    std::int32_t side = 0;
    for (std::int32_t visited = 0; visited < n; ++visited) {
        outline.append(sideLine(*segmentList.elementAt(side)));
        // Corner i belongs behind side i and leads to the next side, so the curves come out as
        // side 0, corner 0, side 1, corner 1 and so on. Four sides with one curve per corner give
        // 8 curves. A side without a corner entry is followed directly by the next side.
        if (side < nChains) {
            const CurveSegmentList& chain = corners.elementAt(side)->chain;
            for (int k = 0; k < chain.count(); ++k) outline.append(*chain.at(k));
        }
        std::int32_t next = 0, facing = 0;
        bool direct = false;
        // Coming back to side 0 means the ring is closed; going on would add its first side again.
        if (!stepSide(side, true, next, facing, direct) || next == 0) break;
        side = next;
    }
    return outline.count();
}

// Works on a polygon made anew for each call, so arcs are followed by chords and a point very near
// an arc may fall on the other side of it. classifyPoint therefore tests the sides and curves
// exactly before it asks here.
bool DBCrossing::containsPoint(double x, double y) const {
    CurveSegmentList outline;
    if (buildOutline(outline) == 0) return false;
    // Set up after the empty-outline return, so that exit has nothing to free. From here on there
    // is one way out, past freeVertexList.
    VertexListItem polygon{};
    polygon.header.kind = Kind::Polyline;
    initVertexList(&polygon);
    const int n = convertChain2Dinamic(outline, polygon, kOutlineSampling);
    const bool inside = n >= 3 && pointInPolygon(Point2D{x, y}, polygon.vertices, polygon.vertexCount) == 2;
    freeVertexList(&polygon);
    return inside;
}

bool DBCrossing::setElevation(double z) {
    // All four lists must have storage, although only the sides and corners are written. Checked
    // before level is set, so a refusal changes nothing.
    if (!listsHaveStorage()) return false;
    level = z;
    const std::int32_t nSides = listCount(segmentList);
    for (std::int32_t i = 0; i < nSides; ++i) {
        CrossingSide& s = *segmentList.elementAt(i);
        for (int k = 0; k < 3; ++k) s.laneEnds[k].z = s.cutPoints[k].z = z;
    }
    const std::int32_t nChains = listCount(corners);
    for (std::int32_t i = 0; i < nChains; ++i) {
        CurveSegmentList& chain = corners.elementAt(i)->chain;
        for (int k = 0; k < chain.count(); ++k) {
            CurveSegment& c = *chain.at(k);
            // Only z changes, so the crossing's x and y bounds stay valid and need no new
            // calcBounds.
            c.centre.z = c.start.z = c.end.z = z;
        }
    }
    return true;
}
