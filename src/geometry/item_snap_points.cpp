/*
 * Measures a point against one item in two ways: to its characteristic points, such as ends,
 * midpoints and centres, and to its nearest place on any piece, with a description of that piece.
 * Both functions switch on the item's kind, reinterpret the header as the matching record and
 * usually feed candidates to a running search, SnapSearch for points and PieceSearch for pieces.
 * The point argument is input and output: the searches measure from a copy and finish moves it
 * only when a candidate won. A very large distance means that nothing was found, so callers have
 * to look at the result before using the point. Contours have functions of their own, because
 * their stretches can be hidden one by one.
 */
#include "geometry/item_snap_points.h"

#include <cmath>

#include "records/contour_line.h"
#include "records/feature_records.h"
#include "database/item_defaults.h"
#include "records/item_records.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "database/dimension_records.h"
#include "geometry/kernel/construction.h"
#include "geometry/item_extents.h"
#include "geometry/kernel/nearest_points.h"
#include "platform/memory.h"
#include "platform/periodic.h"
#include "database/text_item.h"
#include "platform/units_angle.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

// Distance in plan; heights are ignored throughout these searches.
double planeDistance(const Point2D& a, double x, double y) {
    return std::sqrt((a.x - x) * (a.x - x) + (a.y - y) * (a.y - y));
}

// The running search over candidate points: strictly nearer replaces.
struct SnapSearch {
    // Kept apart from best, so every candidate is measured from the original point and not from
    // the previous winner.
    Point2D given;
    Point2D best;
    // A caller may lower this before the first offer to set a reach: only candidates strictly
    // nearer than it are then taken.
    double bestDistance = kHugeValue;
    // Needed beside the distance, because a lowered limit would otherwise look like a found
    // candidate.
    bool found = false;

    explicit SnapSearch(const Point2D& p) : given(p), best(p) {}

    void offer(double x, double y) {
        const double d = planeDistance(given, x, y);
        // On a tie the candidate offered first stays, so the order of the offers matters.
        if (d < bestDistance) {
            bestDistance = d;
            best = Point2D{x, y};
            found = true;
        }
    }
    // Writes the answer; `empty` is returned when nothing was offered.
    double finish(Point2D& point, double empty) const {
        // The caller's point is left alone here, and the distance returned is the one the caller
        // chose for an empty result.
        if (!found) return empty;
        point = best;
        return bestDistance;
    }
};

// The running search over pieces: each piece is searched from the given
// point, the first strictly nearest wins and sets the hit.
struct PieceSearch {
    Point2D given;
    Point2D best;
    double bestDistance = kHugeValue;
    bool found = false;

    explicit PieceSearch(const Point2D& p) : given(p), best(p) {}

    bool segment(double x1, double y1, double x2, double y2, ItemHit& hit) {
        // The kernel functions overwrite their point with the nearest one, so each piece starts
        // from a fresh copy.
        Point2D q = given;
        const double d = nearestPointOnSegment(x1, y1, x2, y2, q);
        // A losing piece leaves the hit untouched, so after the loop over an item it still
        // describes the winner.
        if (!(d < bestDistance)) return false;
        take(q, d);
        hit.kind = kSegmentLine;
        // Only the fields of a line are set. Centre, radius and angles may still hold an earlier
        // piece, so readers must go by the kind.
        hit.start = Point3D{x1, y1, 0.0};
        hit.end = Point3D{x2, y2, 0.0};
        return true;
    }
    // Angles are in radians here and in the hit, while arc records hold degrees; callers convert
    // before the call.
    bool arc(double cx, double cy, double r, double a0, double a1, ItemHit& hit) {
        Point2D q = given;
        const double d = nearestPointOnArc(cx, cy, r, a0, a1, q);
        if (!(d < bestDistance)) return false;
        take(q, d);
        hit.kind = kSegmentArc;
        hit.centre = Point3D{cx, cy, 0.0};
        hit.radius = r;
        hit.startAngle = a0;
        hit.endAngle = a1;
        return true;
    }
    // Stores without comparing. The caller has either tested the distance already or has just one
    // piece to offer.
    void take(const Point2D& q, double d) {
        best = q;
        bestDistance = d;
        found = true;
    }
    double finish(Point2D& point) const {
        if (!found) return kHugeValue;
        point = best;
        return bestDistance;
    }
};

bool inConstruction(const PropertyBlock& props) { return (props.flags & kInConstructionFlag) != 0; }

// Counted vertices: all, less the last while the item is under construction.
int countedOf(int count, const PropertyBlock& props) {
    // Five vertices under construction count as 4, one as 0; the result is not negative.
    if (count < 0) count = 0;
    if (inConstruction(props) && count > 0) --count;
    return count;
}

// Nodes (or vertices) the record really holds: never more than its storage.
template <typename T>
int storedCount(Handle h, int count) {
    // T must be the element type really stored, since the room is worked out from its size. A
    // count of 5 with room for 3 gives 3, and a null handle gives 0.
    if (!h || count <= 0) return 0;
    const int room = getHandleSize(h) / static_cast<int>(sizeof(T));
    return count < room ? count : room;
}

// Outline nodes of a site feature (22 to 26, 30).
bool featureOutline(const ItemHeader* item, int& count, const Point3D*& nodes, const PropertyBlock*& props) {
    // When the item has no such outline, the outputs are not written, so callers start them at 0
    // and null.
    FeatureOutlineRef ref;
    if (!featureOutlineOf(item, ref)) return false;
    count = storedCount<Point3D>(ref.nodes, ref.count);
    nodes = handleData<Point3D>(ref.nodes);
    props = ref.props;
    return true;
}

// Vertex 0, then each further vertex and the midpoint before it.
void offerOutline(SnapSearch& s, const Point3D* v, int n) {
    // Three vertices give five candidates: three corners and two midpoints. No midpoint is made
    // between the last and the first vertex; a closed outline gets that one by repeating its first
    // node.
    if (n < 1) return;
    s.offer(v[0].x, v[0].y);
    for (int i = 1; i < n; ++i) {
        s.offer(v[i].x, v[i].y);
        s.offer((v[i - 1].x + v[i].x) / 2.0, (v[i - 1].y + v[i].y) / 2.0);
    }
}

// The tangents are taken over unscaled; the control points lie a third of a tangent from each end.
CurveNode nodeOfPiece(const ContourPiece& piece) {
    CurveNode node;
    node.start = toPoint3D(piece.start);
    node.startTangent = toPoint3D(piece.startTangent);
    node.end = toPoint3D(piece.end);
    node.endTangent = toPoint3D(piece.endTangent);
    return node;
}

const ContourPiece* contourPiece(const ContourLine* c, int i) {
    // A contour without pieces asks for piece -1 as its last and gets null, like any other index
    // out of range.
    if (i < 0 || i >= c->pieceCount) return nullptr;
    return c->pieces.elementAt(i);
}

bool vertexOf(const ContourPiece* piece, int j, ContourVertex& out) {
    // A null piece is accepted and counts as having no vertices, so the result of nextPiece can be
    // passed on unchecked.
    return piece && getContourPieceVertex(piece, j, out);
}

bool vertexHasFlag(const ContourPiece* piece, int j, uint8_t bit) {
    ContourVertex v;
    // True when at least one bit of the mask is set. A missing piece or vertex counts as not set.
    return vertexOf(piece, j, v) && (v.flags & bit) != 0;
}

bool contourClosed(const ContourLine* c) {
    const ContourPiece* first = contourPiece(c, 0);
    const ContourPiece* last = contourPiece(c, c->pieceCount - 1);
    // Covers the contour without pieces, which is not closed. A single piece can be closed when it
    // returns to its own start.
    if (!first || !last) return false;
    return std::fabs(first->start.x - last->end.x) <= kTolerance &&
           std::fabs(first->start.y - last->end.y) <= kTolerance;
}

// The piece after piece i: the first after the last only on a closed contour.
const ContourPiece* nextPiece(const ContourLine* c, int i, bool closed) {
    if (i + 1 < c->pieceCount) return contourPiece(c, i + 1);
    return closed ? contourPiece(c, 0) : nullptr;
}

double contourSnap(const ContourLine* c, Point2D& point) {
    if (c->pieceCount < 1) return kHugeValue;
    SnapSearch s(point);
    const bool closed = contourClosed(c);
    // Selection changes what counts below: hidden stretches of straight contours become available,
    // and smooth contours go by a different flag bit.
    const bool selected = c->header.state == StateSelected;
    if (!c->smooth) {
        for (int i = 0; i < c->pieceCount; ++i) {
            const ContourPiece* p = contourPiece(c, i);
            if (!p) continue;
            const int n = p->vertexCount;
            // Vertex j stands for the stretch from j - 1 to j, so the loop starts at 1. The start
            // of the piece enters through the first stretch.
            for (int j = 1; j < n; ++j) {
                ContourVertex vj, vprev;
                if (!vertexOf(p, j, vj) || !vertexOf(p, j - 1, vprev)) continue;
                // The last vertex takes the stored end, which avoids rounding in the
                // interpolation. Inner vertices are placed by their fraction t, so t = 0.25 on a
                // piece from x = 0 to 8 gives x = 2.
                Point2D cand = (j == n - 1) ? p->end
                                            : Point2D{p->start.x + (p->end.x - p->start.x) * vj.t,
                                                      p->start.y + (p->end.y - p->start.y) * vj.t};
                // The first stretch offers just one of its two ends, the nearer. With the point at
                // (1, 0) on a piece from (0, 0) to (10, 0) with two vertices, the start is 1 away
                // and the end 9, so the start is taken.
                if (j == 1 &&
                    planeDistance(point, p->start.x, p->start.y) < planeDistance(point, cand.x, cand.y))
                    cand = p->start;
                // A stretch between two equal parameters has no length and offers nothing.
                if (std::fabs(vj.t - vprev.t) < kTolerance) continue;
                bool counts = (vj.flags & ContourVertexFlag::AllSet) || selected;
                // The joint at the end of a piece is also the beginning of the next one, so it
                // counts when the first stretch over there is shown although this one is hidden.
                // On a closed contour the last piece looks at the first.
                if (!counts && j == n - 1)
                    counts = vertexHasFlag(nextPiece(c, i, closed), 1, ContourVertexFlag::AllSet);
                if (counts) s.offer(cand.x, cand.y);
            }
        }
        return s.finish(point, kHugeValue);
    }
    // Smooth contours offer the ends of pieces, not the vertices that divide a piece into
    // stretches.
    const ContourPiece* first = contourPiece(c, 0);
    if (selected) {
        // An open contour needs its start offered separately; on a closed one it coincides with
        // the end of the last piece.
        if (!closed && vertexHasFlag(first, 0, ContourVertexFlag::Bit16))
            s.offer(first->start.x, first->start.y);
        for (int i = 0; i < c->pieceCount; ++i) {
            const ContourPiece* p = contourPiece(c, i);
            if (p && vertexHasFlag(p, p->vertexCount - 1, ContourVertexFlag::Bit16))
                s.offer(p->end.x, p->end.y);
        }
        if (c->props.flags & kHandlesFlag) {
            // The control point search gets its own copy and the best distance so far as its
            // limit, so it replaces an end only when it is strictly nearer.
            Point2D q = point;
            const double d = nearestContourControlPoint(c, q, s.bestDistance);
            if (d < s.bestDistance) {
                s.bestDistance = d;
                s.best = q;
                s.found = true;
            }
        }
    } else {
        // Vertex 1 carries the flags of the first stretch, which is what decides whether the start
        // is shown.
        if (!closed && vertexHasFlag(first, 1, ContourVertexFlag::AllSet))
            s.offer(first->start.x, first->start.y);
        for (int i = 0; i < c->pieceCount; ++i) {
            const ContourPiece* p = contourPiece(c, i);
            if (!p) continue;
            // A joint is offered when the stretch before it or the one after it is shown. At the
            // end of an open contour there is no next piece, and the second test fails.
            if (vertexHasFlag(p, p->vertexCount - 1, ContourVertexFlag::AllSet) ||
                vertexHasFlag(nextPiece(c, i, closed), 1, ContourVertexFlag::AllSet))
                s.offer(p->end.x, p->end.y);
        }
    }
    return s.finish(point, kHugeValue);
}

bool boxContains(double minX, double minY, double maxX, double maxY, double margin, const Point2D& p) {
    return p.x >= minX - margin && p.x <= maxX + margin && p.y >= minY - margin && p.y <= maxY + margin;
}

void contourNearest(const ContourLine* c, PieceSearch& s, ItemHit& hit, double margin, double step) {
    // The margin has two uses: it widens the box of each piece, and it ends the search early. With
    // margin 0, a piece is measured only when its own box holds the point.
    for (int i = 0; i < c->pieceCount; ++i) {
        const ContourPiece* p = contourPiece(c, i);
        if (!p) continue;
        if (c->smooth) {
            const CurveNode node = nodeOfPiece(*p);
            Point3D lo, hi;
            curveNodeHullBox(node, lo, hi);
            if (boxContains(lo.x, lo.y, hi.x, hi.y, margin, s.given)) {
                for (int j = 1; j < p->vertexCount; ++j) {
                    ContourVertex vj, vprev;
                    if (!vertexOf(p, j, vj) || !vertexOf(p, j - 1, vprev)) continue;
                    if (!(vj.flags & ContourVertexFlag::AllSet)) continue;
                    // Equal parameters describe an empty stretch, which has no chord to report.
                    if (!(std::fabs(vj.t - vprev.t) > kTolerance)) continue;
                    Point2D q = s.given;
                    const Point2D from = node.pointAt(vprev.t);
                    // The chord starts as the single point at the beginning of the stretch, so it
                    // is defined even if the call below does not set it.
                    NearestChord chord{from, from};
                    const double d = nearestPointOnCurveNode(node, q, step, vprev.t, vj.t, chord);
                    if (d < s.bestDistance) {
                        s.take(q, d);
                        // A curve is reported as the short chord beside the nearest point, so
                        // whoever uses the hit can treat it as a straight line there.
                        hit.kind = kSegmentLine;
                        hit.start = toPoint3D(chord.from);
                        hit.end = toPoint3D(chord.to);
                    }
                }
            }
        } else {
            const double minX = std::fmin(p->start.x, p->end.x);
            const double maxX = std::fmax(p->start.x, p->end.x);
            const double minY = std::fmin(p->start.y, p->end.y);
            const double maxY = std::fmax(p->start.y, p->end.y);
            if (boxContains(minX, minY, maxX, maxY, margin, s.given)) {
                // More than two vertices mean that the piece is divided, and each stretch is
                // tested separately.
                if (p->vertexCount > 2) {
                    Point2D previous = p->start;
                    for (int j = 1; j < p->vertexCount; ++j) {
                        ContourVertex vj;
                        if (!vertexOf(p, j, vj)) continue;
                        const Point2D q{p->start.x + (p->end.x - p->start.x) * vj.t,
                                        p->start.y + (p->end.y - p->start.y) * vj.t};
                        // Hidden stretches are skipped, and so are those whose ends coincide in
                        // both x and y, which have no direction as a line.
                        if ((vj.flags & ContourVertexFlag::AllSet) &&
                            (std::fabs(q.x - previous.x) >= kTolerance ||
                             std::fabs(q.y - previous.y) >= kTolerance))
                            s.segment(previous.x, previous.y, q.x, q.y, hit);
                        // Hidden stretches move this on as well, so the next shown one begins at
                        // its own first vertex.
                        previous = q;
                    }
                } else if (vertexHasFlag(p, 1, ContourVertexFlag::AllSet) &&
                           (p->start.x != p->end.x || p->start.y != p->end.y)) {
                    // With two vertices the piece is a single stretch, so its stored ends are used
                    // and t is not read.
                    s.segment(p->start.x, p->start.y, p->end.x, p->end.y, hit);
                }
            }
        }
        // A hit closer than the margin ends the search, even if a later piece would be nearer.
        // With margin 0.2 and pieces at 0.15 and 0.05, the first is returned. With margin 0 this
        // does not trigger, since no distance is below 0.
        if (s.found && s.bestDistance < margin) return;
    }
}

}  // namespace

double nearestSplineControlPoint(const ItemHeader* item, Point2D& point, double maxDistance) {
    if (!item || (item->kind != Kind::Spline && item->kind != Kind::Freehand)) return kHugeValue;
    auto* rec = reinterpret_cast<const VertexListItem*>(item);
    const CurveNode* nodes = handleData<CurveNode>(rec->vertices);
    // The count is first capped by the storage and then reduced by one while the item is under
    // construction.
    const int n = countedOf(storedCount<CurveNode>(rec->vertices, rec->vertexCount), rec->props);
    SnapSearch s(point);
    // Control points at this distance or beyond are not reported; the result is then kHugeValue
    // and the point stays where it was.
    s.bestDistance = maxDistance;
    for (int i = 0; i < n; ++i) {
        const CurveNode& c = nodes[i];
        // The inner control points lie a third of the tangent from each end, forwards from the
        // start and backwards from the end. Ends at x = 0 and 12 with tangents of 9 along x give
        // control points at x = 3 and 9.
        s.offer(c.start.x + c.startTangent.x * (1.0 / 3.0), c.start.y + c.startTangent.y * (1.0 / 3.0));
        s.offer(c.end.x + c.endTangent.x * (-1.0 / 3.0), c.end.y + c.endTangent.y * (-1.0 / 3.0));
    }
    return s.finish(point, kHugeValue);
}

double nearestContourControlPoint(const ContourLine* contour, Point2D& point, double maxDistance) {
    if (!contour || !contour->smooth) return kHugeValue;
    SnapSearch s(point);
    s.bestDistance = maxDistance;
    for (int i = 0; i < contour->pieceCount; ++i) {
        const ContourPiece* p = contourPiece(contour, i);
        if (!p) continue;
        // One marked stretch is enough to bring in both control points of its piece. Vertex 0 is
        // left out of the test because it closes no stretch.
        bool marked = false;
        for (int j = 1; j < p->vertexCount && !marked; ++j)
            marked = vertexHasFlag(p, j, ContourVertexFlag::Bit16);
        if (!marked) continue;
        s.offer(p->start.x + p->startTangent.x * (1.0 / 3.0), p->start.y + p->startTangent.y * (1.0 / 3.0));
        s.offer(p->end.x + p->endTangent.x * (-1.0 / 3.0), p->end.y + p->endTangent.y * (-1.0 / 3.0));
    }
    return s.finish(point, kHugeValue);
}

double nearestItemSnapPoint(const ItemHeader* item, Point2D& point, bool vertexOnly) {
    if (!item) return kHugeValue;
    // The search keeps its own copy of the point, so the cases below may read the original until
    // finish writes the answer.
    SnapSearch s(point);
    switch (item->kind) {
    case Kind::Point: {
        auto* r = reinterpret_cast<const PointItem*>(item);
        s.offer(r->position.x, r->position.y);
        return s.finish(point, kHugeValue);
    }
    case Kind::Line: {
        auto* r = reinterpret_cast<const LineItem*>(item);
        s.offer(r->start.x, r->start.y);
        s.offer(r->end.x, r->end.y);
        // The flag is used for lines alone; the outlines further down offer their midpoints in
        // either case.
        if (!vertexOnly) s.offer((r->start.x + r->end.x) / 2.0, (r->start.y + r->end.y) / 2.0);
        return s.finish(point, kHugeValue);
    }
    case Kind::Circle: {
        auto* r = reinterpret_cast<const CircleItem*>(item);
        const double cx = r->centre.x, cy = r->centre.y, rad = r->radius;
        // The centre and the four points at the ends of the horizontal and vertical diameters.
        s.offer(cx, cy);
        s.offer(cx + rad, cy);
        s.offer(cx - rad, cy);
        s.offer(cx, cy + rad);
        s.offer(cx, cy - rad);
        return s.finish(point, kHugeValue);
    }
    case Kind::Arc: {
        auto* r = reinterpret_cast<const CircleItem*>(item);
        const double cx = r->centre.x, cy = r->centre.y, rad = r->radius;
        s.offer(cx, cy);
        // Arc records hold degrees. With centre (0, 0), radius 2 and a start angle of 90, this
        // offers (0, 2).
        s.offer(cx + rad * std::cos(r->startAngle * kDegToRad), cy + rad * std::sin(r->startAngle * kDegToRad));
        s.offer(cx + rad * std::cos(r->endAngle * kDegToRad), cy + rad * std::sin(r->endAngle * kDegToRad));
        return s.finish(point, kHugeValue);
    }
    case Kind::Text: {
        auto* r = reinterpret_cast<const DBText*>(item);
        // The box receives the caller's point itself, so the running search has no part in this
        // answer.
        return r->box.distanceTo(point);
    }
    case Kind::Polyline: {
        auto* r = reinterpret_cast<const VertexListItem*>(item);
        const int n = countedOf(storedCount<Point3D>(r->vertices, r->vertexCount), r->props);
        offerOutline(s, handleData<Point3D>(r->vertices), n);
        return s.finish(point, kHugeValue);
    }
    case Kind::ArcPolyline: {
        auto* r = reinterpret_cast<const VertexListItem*>(item);
        const int n = countedOf(storedCount<ArcVertex>(r->vertices, r->vertexCount), r->props);
        const ArcVertex* v = handleData<ArcVertex>(r->vertices);
        // Vertices only; the arcs between them offer neither midpoints nor centres.
        for (int i = 0; i < n; ++i) s.offer(v[i].point.x, v[i].point.y);
        return s.finish(point, kHugeValue);
    }
    case Kind::Spline:
    case Kind::Freehand: {
        auto* r = reinterpret_cast<const VertexListItem*>(item);
        const int n = countedOf(storedCount<CurveNode>(r->vertices, r->vertexCount), r->props);
        // The first node is read directly below, so an empty list has to leave here.
        if (n < 1) return kHugeValue;
        const CurveNode* v = handleData<CurveNode>(r->vertices);
        // The start of the first node plus the end of each node covers all joints without offering
        // them twice.
        s.offer(v[0].start.x, v[0].start.y);
        for (int i = 0; i < n; ++i) s.offer(v[i].end.x, v[i].end.y);
        if (r->props.flags & kHandlesFlag) {
            Point2D q = point;
            // The ends found so far set the limit, so a control point wins only when it is
            // strictly nearer. The found mark needs no change, as the ends have already been
            // offered.
            const double d = nearestSplineControlPoint(item, q, s.bestDistance);
            if (d < s.bestDistance) {
                s.bestDistance = d;
                s.best = q;
            }
        }
        return s.finish(point, kHugeValue);
    }
    case Kind::Hatch: {
        auto* r = reinterpret_cast<const HatchItem*>(item);
        const int n = countedOf(storedCount<Point3D>(r->outline, r->outlineCount), r->outlineProps);
        // Fills answer with this number where most kinds use kHugeValue, so a caller has to treat
        // both as no result.
        if (n < 2) return 1000000.0;
        const Point3D* v = handleData<Point3D>(r->outline);
        // The last counted node is left out, since a closed outline repeats its first node there:
        // four nodes of a triangle give three offers.
        for (int i = 0; i <= n - 2; ++i) s.offer(v[i].x, v[i].y);
        return s.finish(point, 1000000.0);
    }
    case Kind::Dimension:
    case Kind::DimensionVariant: {
        auto* r = reinterpret_cast<const DimensionRecord*>(item);
        s.offer(r->p1.x, r->p1.y);
        s.offer(r->p2.x, r->p2.y);
        return s.finish(point, kHugeValue);
    }
    case Kind::SectionDrawing: {
        auto* r = reinterpret_cast<const SectionDrawingItem*>(item);
        const int n = storedCount<LineItem>(r->lines, r->lineCount);
        const LineItem* lines = handleData<LineItem>(r->lines);
        const LineItem* left = nullptr;
        const LineItem* right = nullptr;
        for (int i = 0; i < n; ++i) {
            // Only lines with exactly equal x at both ends, the vertical ones, are considered.
            // Among them the leftmost and the rightmost are kept, the earlier one on a tie.
            if (lines[i].start.x != lines[i].end.x) continue;
            if (!left || lines[i].start.x < left->start.x) left = &lines[i];
            if (!right || lines[i].start.x > right->start.x) right = &lines[i];
        }
        // Both pointers are set by the first vertical line, so testing one of them is enough. With
        // a single vertical line both name the same one.
        if (!left) return kHugeValue;
        s.offer(left->start.x, left->start.y);
        s.offer(left->end.x, left->end.y);
        s.offer(right->start.x, right->start.y);
        s.offer(right->end.x, right->end.y);
        // Halfway between the two lines, at the height of the left one's start: lines at x = 0 and
        // 8 with that start at y = 5 give (4, 5).
        s.offer((left->start.x + right->start.x) / 2.0, left->start.y);
        return s.finish(point, kHugeValue);
    }
    case Kind::Road:
    case Kind::Path:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary: {
        int count = 0;
        const Point3D* nodes = nullptr;
        const PropertyBlock* props = nullptr;
        // The result needs no test: on failure nodes stays null, the count becomes 0, and props is
        // not dereferenced.
        featureOutline(item, count, nodes, props);
        const int n = nodes ? countedOf(count, *props) : 0;
        // The site boundary reports an empty result with a different number than the other
        // outlines.
        const double empty = item->kind == Kind::SiteBoundary ? kHugeValue : 1000000.0;
        if (n < 1) return empty;
        offerOutline(s, nodes, n);
        return s.finish(point, empty);
    }
    case Kind::ContourLine:
        return contourSnap(reinterpret_cast<const ContourLine*>(item), point);
    case Kind::LaneSegment:
        return reinterpret_cast<const DBLaneSegment*>(item)->distanceTo(point);
    case Kind::Lane:
        return reinterpret_cast<const DBLane*>(item)->distanceTo(point);
    case Kind::Crossing:
        return reinterpret_cast<const DBCrossing*>(item)->distanceTo(point);
    // A kind not listed gives distance 0 and leaves the point unchanged.
    default:
        return 0.0;
    }
}

double nearestPointOnItem(const ItemHeader* item, Point2D& point, ItemHit& hit, double margin, double step) {
    if (!item) return kHugeValue;
    // The cases below record a piece in the hit only when it wins. The margin matters for contours
    // and the step for splines and contours; the parts of a section drawing get fixed values
    // instead.
    PieceSearch s(point);
    switch (item->kind) {
    case Kind::Point: {
        auto* r = reinterpret_cast<const PointItem*>(item);
        Point2D q = point;
        // A circle of radius 0 is the point itself, so the circle routine gives both the distance
        // and the new position.
        const double d = nearestPointOnCircle(r->position.x, r->position.y, 0.0, q);
        s.take(q, d);
        // Kind 0 tells the caller that there is no line or circle to work with.
        hit.kind = 0;
        break;
    }
    case Kind::Line: {
        auto* r = reinterpret_cast<const LineItem*>(item);
        s.segment(r->start.x, r->start.y, r->end.x, r->end.y, hit);
        break;
    }
    case Kind::Circle: {
        auto* r = reinterpret_cast<const CircleItem*>(item);
        Point2D q = point;
        const double d = nearestPointOnCircle(r->centre.x, r->centre.y, r->radius, q);
        s.take(q, d);
        // A full circle has no sweep, so the angles of the hit are not written.
        hit.kind = kSegmentCircle;
        hit.centre = Point3D{r->centre.x, r->centre.y, 0.0};
        hit.radius = r->radius;
        break;
    }
    case Kind::Arc: {
        auto* r = reinterpret_cast<const CircleItem*>(item);
        // The record's degrees are converted here, and the hit keeps radians.
        s.arc(r->centre.x, r->centre.y, r->radius, r->startAngle * kDegToRad, r->endAngle * kDegToRad, hit);
        break;
    }
    case Kind::Text: {
        auto* r = reinterpret_cast<const DBText*>(item);
        // The text box is turned into a temporary polyline, so its edges can be searched like any
        // other segments.
        VertexListItem outline;
        initItemFromDefaults(Kind::Polyline, &outline.header, false);
        outline.vertexCount = 0;
        r->box.toPolyline(outline);
        const int n = storedCount<Point3D>(outline.vertices, outline.vertexCount);
        const Point3D* v = handleData<Point3D>(outline.vertices);
        // Without an edge no segment call can set the kind, so it is cleared here.
        if (n < 2) hit.kind = 0;
        for (int i = 1; i < n; ++i) s.segment(v[i - 1].x, v[i - 1].y, v[i].x, v[i].y, hit);
        // The temporary vertices belong to this case and are released after the loop; the search
        // has copied the coordinates it needs.
        disposeHandle(outline.vertices);
        break;
    }
    case Kind::Polyline: {
        auto* r = reinterpret_cast<const VertexListItem*>(item);
        const int n = countedOf(storedCount<Point3D>(r->vertices, r->vertexCount), r->props);
        const Point3D* v = handleData<Point3D>(r->vertices);
        for (int i = 1; i < n; ++i) s.segment(v[i - 1].x, v[i - 1].y, v[i].x, v[i].y, hit);
        break;
    }
    case Kind::ArcPolyline: {
        auto* r = reinterpret_cast<const VertexListItem*>(item);
        const int n = countedOf(storedCount<ArcVertex>(r->vertices, r->vertexCount), r->props);
        const ArcVertex* v = handleData<ArcVertex>(r->vertices);
        // Centre, radius and turn at vertex i describe the piece that arrives from vertex i - 1.
        for (int i = 1; i < n; ++i) {
            const Point3D& a = v[i - 1].point;
            const Point3D& b = v[i].point;
            // A radius up to 1e-8 (the straight pieces carry -1) is a straight piece.
            if (v[i].radius <= kTolerance) {
                s.segment(a.x, a.y, b.x, b.y, hit);
                continue;
            }
            const double cx = v[i].centre.x, cy = v[i].centre.y;
            const double angleA = safeAtan2(a.y - cy, a.x - cx);
            const double angleB = safeAtan2(b.y - cy, b.x - cx);
            // The arc routine is given a sweep that runs upwards from start to end, so the sign of
            // the turn decides which vertex comes first.
            double start = v[i].turn >= 0.0 ? angleB : angleA;
            double end = v[i].turn >= 0.0 ? angleA : angleB;
            // With centre (0, 0), a at (1, 0) and b at (0, 1), a negative turn gives 0 to pi/2 and
            // needs no change. A turn of 0 or more gives pi/2 to 0; the end is wrapped to 2 pi,
            // and the arc covers the other three quarters.
            if (end < start || end > start + 2.0 * M_PI) wrapIntoPeriod(end, start, 2.0 * M_PI);
            s.arc(cx, cy, v[i].radius, start, end, hit);
        }
        break;
    }
    case Kind::Spline:
    case Kind::Freehand: {
        auto* r = reinterpret_cast<const VertexListItem*>(item);
        const int n = countedOf(storedCount<CurveNode>(r->vertices, r->vertexCount), r->props);
        const CurveNode* v = handleData<CurveNode>(r->vertices);
        // Set once for all nodes, because every winner is a chord; an item without nodes leaves
        // the kind as it was.
        if (n >= 1) hit.kind = kSegmentLine;
        for (int i = 0; i < n; ++i) {
            Point2D q = point;
            // Both ends of the chord start at the beginning of the node, so they are defined
            // before the search.
            const Point2D from = v[i].pointAt(0.0);
            NearestChord chord{from, from};
            // Each node is searched over its full parameter range, as splines have no hidden
            // stretches.
            const double d = nearestPointOnCurveNode(v[i], q, step, 0.0, 1.0, chord);
            if (d < s.bestDistance) {
                s.take(q, d);
                hit.start.x = chord.from.x;
                hit.start.y = chord.from.y;
                hit.end.x = chord.to.x;
                hit.end.y = chord.to.y;
            }
        }
        break;
    }
    case Kind::Hatch: {
        auto* r = reinterpret_cast<const HatchItem*>(item);
        const int n = countedOf(storedCount<Point3D>(r->outline, r->outlineCount), r->outlineProps);
        const Point3D* v = handleData<Point3D>(r->outline);
        for (int i = 1; i < n; ++i) s.segment(v[i - 1].x, v[i - 1].y, v[i].x, v[i].y, hit);
        break;
    }
    case Kind::Dimension: {
        auto* r = reinterpret_cast<const DimensionRecord*>(item);
        s.segment(r->p1.x, r->p1.y, r->p2.x, r->p2.y, hit);
        break;
    }
    case Kind::DimensionVariant: {
        auto* r = reinterpret_cast<const DimensionRecord*>(item);
        Point3D centre{};
        double radius = 0.0, startDeg = 0.0, endDeg = 0.0;
        // Without an arc nothing is taken, so the function ends with kHugeValue and an unmoved
        // point.
        if (!dimensionArc(r, centre, radius, startDeg, endDeg)) break;
        Point2D q = point;
        const double d = nearestPointOnArc(centre.x, centre.y, radius, startDeg * kDegToRad, endDeg * kDegToRad,
                                           q);
        s.take(q, d);
        // The hit names the whole circle of the dimension's arc.
        hit.kind = kSegmentCircle;
        hit.centre = Point3D{centre.x, centre.y, 0.0};
        hit.radius = radius;
        break;
    }
    case Kind::SectionDrawing: {
        auto* r = reinterpret_cast<const SectionDrawingItem*>(item);
        const int lines = storedCount<LineItem>(r->lines, r->lineCount);
        const LineItem* l = handleData<LineItem>(r->lines);
        for (int i = 0; i < lines; ++i) {
            Point2D q = point;
            // The part is searched with copies of the point and the hit, because a nested call can
            // write both even when this part is not the nearest.
            ItemHit h = hit;
            const double d = nearestPointOnItemDefault(&l[i].header, q, h);
            if (d < s.bestDistance) {
                s.take(q, d);
                hit = h;
            }
        }
        const int lists = storedCount<VertexListItem>(r->curves, r->curveCount);
        const VertexListItem* vl = handleData<VertexListItem>(r->curves);
        for (int i = 0; i < lists; ++i) {
            Point2D q = point;
            ItemHit h = hit;
            // The curves of the drawing are searched with their own margin and step, whatever the
            // caller passed for the drawing.
            const double d = nearestPointOnItem(&vl[i].header, q, h, 0.2, 0.05);
            if (d < s.bestDistance) {
                s.take(q, d);
                hit = h;
            }
        }
        break;
    }
    case Kind::Road:
    case Kind::Path:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary: {
        int count = 0;
        const Point3D* v = nullptr;
        const PropertyBlock* props = nullptr;
        featureOutline(item, count, v, props);
        // The full stored count is used, so the last edge is searched even while the item is under
        // construction; the snap points leave its node out.
        const int n = v ? count : 0;
        for (int i = 1; i < n; ++i) s.segment(v[i - 1].x, v[i - 1].y, v[i].x, v[i].y, hit);
        break;
    }
    case Kind::ContourLine:
        contourNearest(reinterpret_cast<const ContourLine*>(item), s, hit, margin, step);
        break;
    case Kind::LaneSegment:
        // This and the two cases below pass on the caller's point and hit and return directly, so
        // finish is not involved.
        return reinterpret_cast<const DBLaneSegment*>(item)->nearestPoint(point, hit, 0);
    case Kind::Lane:
        return reinterpret_cast<const DBLane*>(item)->nearestPoint(point, hit, 0);
    case Kind::Crossing:
        return reinterpret_cast<const DBCrossing*>(item)->nearestPoint(point, hit, 0);
    default:
        break;
    }
    return s.finish(point);
}

double nearestPointOnItemDefault(const ItemHeader* item, Point2D& point, ItemHit& hit) {
    // Margin 0 keeps contours from stopping at the first near piece, but restricts them to pieces
    // whose box holds the point.
    return nearestPointOnItem(item, point, hit, 0.0, 0.05);
}

Point2D curveNodeTangentAtPoint(const CurveNode& node, const Point2D& point) {
    // The parameter of the nearest place is found with a copy, so the caller's point does not
    // move; the derivative is then taken at that parameter. It starts at 0, the beginning of the
    // node.
    Point2D q = point;
    double t = 0.0;
    distanceToCurveNodeAt(q, node, &t);
    return curveNodeDerivative(node, t);
}

double distanceToCurveItem(Point2D& point, const ItemHeader* item) {
    // The hit is needed for the call and then dropped. The caller's point is moved to the nearest
    // place when one is found.
    ItemHit hit;
    return nearestPointOnItem(item, point, hit, 0.0, 0.05);
}
