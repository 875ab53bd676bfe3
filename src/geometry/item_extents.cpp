/*
 * Finds the plan box of an item by switching on its kind and reading the record as the struct for
 * that kind. Points go through a BoxBuilder that writes straight into the caller's corners. Items
 * made of other items call GetItemBox again for each member and merge the results, with the empty
 * box as the neutral value. Lists held in handles are read only when the handle is large enough
 * for the stated count; otherwise they add no members. Curves are sampled, while arcs use their
 * ends and quadrant points.
 */
#include "geometry/item_extents.h"

#include <cmath>

#include "records/contour_line.h"
#include "records/feature_records.h"
#include "records/item_records.h"
#include "database/text_records.h"
#include "database/dimension_records.h"
#include "platform/log_stream.h"
#include "platform/periodic.h"
#include "database/text_item.h"

namespace {

// Accumulates a box: the first point sets both corners, later ones widen.
struct BoxBuilder {
    // References to the caller's corners: until the first add they keep whatever they held, so a
    // caller that may add nothing has to set the empty box first.
    Point3D& lo;
    Point3D& hi;
    bool started = false;

    void add(double x, double y) {
        if (!started) {
            lo.x = hi.x = x;
            lo.y = hi.y = y;
            started = true;
            return;
        }
        if (x < lo.x) lo.x = x;
        if (y < lo.y) lo.y = y;
        if (x > hi.x) hi.x = x;
        if (y > hi.y) hi.y = y;
    }
    // Widens by another box; an empty box adds nothing.
    void addBox(const Point3D& bMin, const Point3D& bMax) {
        // Without this test the huge corner values of an empty box would be taken as real points
        // and blow up the result.
        if (isEmptyBox(bMin, bMax)) return;
        add(bMin.x, bMin.y);
        add(bMax.x, bMax.y);
    }
};

template <class T>
const T* recordsOf(Handle h, int count) {
    if (!h || count <= 0) return nullptr;
    // Multiplied in 64 bits, so a damaged count cannot overflow into a size that seems to fit.
    if (static_cast<long long>(count) * static_cast<long long>(sizeof(T)) > getHandleSize(h)) return nullptr;
    return handleData<T>(h);
}

// The nodes 0 to count - 2 of a closed outline; node 0 alone for fewer than
// three nodes.
void outlineBox(Handle nodes, int count, BoxBuilder& box) {
    const Point3D* p = recordsOf<Point3D>(nodes, count);
    if (!p) return;
    const int n = count < 3 ? 1 : count - 1;
    for (int i = 0; i < n; ++i) box.add(p[i].x, p[i].y);
}

void textBox(const DBText* text, BoxBuilder& box) {
    // The box is kept in the text itself and validated on demand, so asking for it can change a
    // record passed as const.
    auto* t = const_cast<DBText*>(text);
    if (!t->box.valid) t->box.validate();
    if (!t->box.valid) {
        traceMessage("GetItemBox: invalid DBText textbox");
        return;
    }
    const bool paper = (t->font.style & kFontPaperSize) != 0;
    if (paper) {
        // The corners must be read between these two calls, and the calls must stay paired, so no
        // return may be placed between them.
        t->beginPrintScaling();
        for (const Point2D& c : t->box.corner) box.add(c.x, c.y);
        t->endPrintScaling();
    } else {
        for (const Point2D& c : t->box.corner) box.add(c.x, c.y);
    }
}

void curveNodes(const VertexListItem* v, BoxBuilder& box) {
    const CurveNode* nodes = recordsOf<CurveNode>(v->vertices, v->vertexCount);
    if (!nodes) return;
    const bool handles = (v->props.flags & kHandlesFlag) != 0;
    for (int i = 0; i < v->vertexCount; ++i) {
        Point3D lo{}, hi{};
        // A step of 0.05 gives the start point and 20 samples. The corners are written afresh for
        // each node and then merged, which keeps nodes independent of each other.
        extendBoxByCurveNode(nodes[i], lo, hi, 0.05);
        box.addBox(lo, hi);
        if (handles) {
            const CurveNode& n = nodes[i];
            // The handles sit a third of the tangent away from the ends, forwards at the start and
            // backwards at the end: a start at x = 0 with a tangent of 3 has its handle at x = 1.
            // They can lie outside the curve, so they widen the box only while shown.
            box.add(n.start.x + n.startTangent.x * (1.0 / 3.0), n.start.y + n.startTangent.y * (1.0 / 3.0));
            box.add(n.end.x + n.endTangent.x * (-1.0 / 3.0), n.end.y + n.endTangent.y * (-1.0 / 3.0));
        }
    }
}

// Each vertex describes the piece that arrives at it from the vertex before, so the loop starts at
// 1 and a single vertex gives no box.
void arcPolyline(const VertexListItem* v, BoxBuilder& box) {
    if (v->vertexCount < 2) return;
    const ArcVertex* a = recordsOf<ArcVertex>(v->vertices, v->vertexCount);
    if (!a) return;
    for (int i = 1; i < v->vertexCount; ++i) {
        const ArcVertex& vi = a[i];
        // A radius of practically zero marks a straight piece, for which the two end points are
        // enough.
        if (vi.radius <= 1e-8) {
            box.add(a[i - 1].point.x, a[i - 1].point.y);
            box.add(vi.point.x, vi.point.y);
            continue;
        }
        double s = 0.0, e = 0.0;
        // A piece whose angles cannot be found is left out entirely, including its end points.
        if (!arcVertexPieceAngles(a[i - 1].point, vi, s, e)) continue;
        Point3D lo{}, hi{};
        arcBox(vi.centre, vi.radius, s, e, lo, hi);
        box.addBox(lo, hi);
    }
}

void sectionDrawing(const SectionDrawingItem* s, BoxBuilder& box) {
    Point3D lo{}, hi{};
    if (const VertexListItem* v = recordsOf<VertexListItem>(s->curves, s->curveCount)) {
        for (int i = 0; i < s->curveCount; ++i) {
            // GetItemBox resets both corners at its start, so lo and hi carry nothing over from
            // one member to the next.
            GetItemBox(&v[i].header, lo, hi);
            box.addBox(lo, hi);
        }
    }
    if (const LineItem* l = recordsOf<LineItem>(s->lines, s->lineCount)) {
        for (int i = 0; i < s->lineCount; ++i) {
            GetItemBox(&l[i].header, lo, hi);
            box.addBox(lo, hi);
        }
    }
    if (const DBText* t = recordsOf<DBText>(s->texts, s->textCount)) {
        for (int i = 0; i < s->textCount; ++i) {
            GetItemBox(&t[i].header, lo, hi);
            box.addBox(lo, hi);
        }
    }
}

// Record size of member list k (0-based) as kept in memory.
template <class T>
void memberBoxes(const BlockMemberList& list, BoxBuilder& box) {
    const T* m = recordsOf<T>(list.members, list.count);
    if (!m) return;
    Point3D lo{}, hi{};
    for (int i = 0; i < list.count; ++i) {
        // The cast relies on every member struct beginning with its ItemHeader. T only sets the
        // distance between members; which fields are read depends on the kind stored in each one.
        GetItemBox(reinterpret_cast<const ItemHeader*>(&m[i]), lo, hi);
        box.addBox(lo, hi);
    }
}

// The type given for each list must match the records stored there, or the step between members
// would be wrong. Indexes start at 0, so the skipped list 8 of the note below is lists[7].
void blockBox(const BlockItem* b, BoxBuilder& box) {
    memberBoxes<PointItem>(b->lists[0], box);
    memberBoxes<LineItem>(b->lists[1], box);
    memberBoxes<DBText>(b->lists[2], box);
    memberBoxes<CircleItem>(b->lists[3], box);
    memberBoxes<VertexListItem>(b->lists[4], box);
    memberBoxes<HatchItem>(b->lists[5], box);
    memberBoxes<DimensionRecord>(b->lists[6], box);
    // List 8 holds block references, which add nothing.
    memberBoxes<RoadItem>(b->lists[8], box);
    memberBoxes<PathItem>(b->lists[9], box);
    memberBoxes<BlockModelItem>(b->lists[10], box);
    memberBoxes<PlateauItem>(b->lists[11], box);
    memberBoxes<HousePlotItem>(b->lists[12], box);
    memberBoxes<ContourLine>(b->lists[13], box);
}

void contourBox(const ContourLine* c, BoxBuilder& box) {
    // Uses the extents stored in the contour instead of going through its points, so the result is
    // as current as those four values.
    box.add(c->box[0], c->box[1]);
    box.add(c->box[2], c->box[3]);
    if (!c->smooth || (c->props.flags & kHandlesFlag) == 0) return;
    // The smaller of the two counts, so that no element beyond the container's limit is asked for.
    const int n = c->pieceCount < c->pieces._limit ? c->pieceCount : c->pieces._limit;
    for (int i = 0; i < n; ++i) {
        const ContourPiece* p = c->pieces.elementAt(i);
        if (!p) break;
        box.add(p->start.x + p->startTangent.x * (1.0 / 3.0), p->start.y + p->startTangent.y * (1.0 / 3.0));
        box.add(p->end.x + p->endTangent.x * (-1.0 / 3.0), p->end.y + p->endTangent.y * (-1.0 / 3.0));
    }
}

}  // namespace

void setEmptyBox(Point3D& outMin, Point3D& outMax) {
    outMin = Point3D{kHugeValue, kHugeValue, 0.0};
    outMax = Point3D{-kHugeValue, -kHugeValue, 0.0};
}

bool isEmptyBox(const Point3D& boxMin, const Point3D& boxMax) {
    // Strict comparisons keep a single point or an axis-parallel line, whose minimum equals its
    // maximum on some axis, from counting as empty.
    return boxMin.x > boxMax.x || boxMin.y > boxMax.y;
}

// An arc reaches its extremes at its ends or at the quadrant points it sweeps over, so these are
// all that need testing. The end has to be given above the start even across zero: for 300 to 420
// degrees the quadrant 0 is moved to 360, which is below 420 and is added. With the end written as
// 60 it would be missed.
void arcBox(const Point3D& centre, double radius, double startDeg, double endDeg, Point3D& outMin,
            Point3D& outMax) {
    setEmptyBox(outMin, outMax);
    // An arc without finite angles (a damaged record) has no points: the empty box.
    if (!std::isfinite(startDeg) || !std::isfinite(endDeg)) return;
    BoxBuilder box{outMin, outMax};
    const double s = startDeg * kHalfPi / 90.0;
    const double e = endDeg * kHalfPi / 90.0;
    box.add(centre.x + radius * std::cos(s), centre.y + radius * std::sin(s));
    box.add(centre.x + radius * std::cos(e), centre.y + radius * std::sin(e));
    for (int k = 0;; ++k) {
        const double quadrant = k * kHalfPi;
        // Runs over 0, 90, 180, 270 and 360 degrees. The margin of 0.1 lets the last one in
        // despite rounding; it repeats the first, which does not change the box.
        if (!(quadrant < kTwoPi + 0.1)) break;
        double q = quadrant;
        if (!wrapIntoPeriod(q, s, kTwoPi)) break;  // no finite start angle
        if (q < e) box.add(centre.x + radius * std::cos(q), centre.y + radius * std::sin(q));
    }
}

void extendBoxByCurveNode(CurveNode node, Point3D& boxMin, Point3D& boxMax, double step) {
    // A new builder replaces the corners with its first point, so the values passed in are not
    // widened but overwritten. Callers that collect several curves merge the results themselves.
    BoxBuilder box{boxMin, boxMax};
    box.add(node.start.x, node.start.y);
    if (!(step > 0.0)) return;
    // The limit lies slightly above 1 because repeated adding can overshoot it; with exactly 1 as
    // the limit the end point could be lost.
    for (double t = step; t < 1.001; t += step) {
        const Point2D p = node.pointAt(t);
        box.add(p.x, p.y);
    }
}

// Uses whole tangents where the curve handles use a third. Each handle lies between an end and its
// tangent point, so the box encloses the handles as well, at the price of being larger than
// needed.
void curveNodeHullBox(CurveNode node, Point3D& outMin, Point3D& outMax) {
    setEmptyBox(outMin, outMax);
    BoxBuilder box{outMin, outMax};
    box.add(node.start.x, node.start.y);
    box.add(node.start.x + node.startTangent.x, node.start.y + node.startTangent.y);
    box.add(node.end.x, node.end.y);
    box.add(node.end.x - node.endTangent.x, node.end.y - node.endTangent.y);
}

void GetItemBox(const ItemHeader* record, Point3D& outMin, Point3D& outMax) {
    // Set before anything else, so a null record, an unlisted kind or an unreadable list leaves
    // the empty box.
    setEmptyBox(outMin, outMax);
    if (!record) return;
    BoxBuilder box{outMin, outMax};
    Point3D lo{}, hi{};
    switch (record->kind) {
    case Kind::Point: {
        const auto* p = reinterpret_cast<const PointItem*>(record);
        box.add(p->position.x, p->position.y);
        break;
    }
    case Kind::Line: {
        const auto* l = reinterpret_cast<const LineItem*>(record);
        box.add(l->start.x, l->start.y);
        box.add(l->end.x, l->end.y);
        break;
    }
    case Kind::Circle: {
        const auto* c = reinterpret_cast<const CircleItem*>(record);
        box.add(c->centre.x - c->radius, c->centre.y - c->radius);
        box.add(c->centre.x + c->radius, c->centre.y + c->radius);
        break;
    }
    case Kind::Arc: {
        const auto* c = reinterpret_cast<const CircleItem*>(record);
        // Writes the caller's corners directly and leaves box unstarted. Adding to box after this
        // call would overwrite the arc's extent with the new point.
        arcBox(c->centre, c->radius, c->startAngle, c->endAngle, outMin, outMax);
        break;
    }
    case Kind::Text:
    case Kind::TextVariant:
        textBox(reinterpret_cast<const DBText*>(record), box);
        break;
    case Kind::Polyline: {
        const auto* v = reinterpret_cast<const VertexListItem*>(record);
        const Point3D* p = recordsOf<Point3D>(v->vertices, v->vertexCount);
        if (!p) {
            // Vertex 0 of an empty list reads as zeros.
            box.add(0.0, 0.0);
            break;
        }
        for (int i = 0; i < v->vertexCount; ++i) box.add(p[i].x, p[i].y);
        break;
    }
    case Kind::ArcPolyline:
        arcPolyline(reinterpret_cast<const VertexListItem*>(record), box);
        break;
    case Kind::Spline:
    case Kind::Freehand:
        curveNodes(reinterpret_cast<const VertexListItem*>(record), box);
        break;
    case Kind::Block:
        blockBox(reinterpret_cast<const BlockItem*>(record), box);
        break;
    case Kind::Hatch: {
        const auto* h = reinterpret_cast<const HatchItem*>(record);
        // Only the outline is needed, since the hatch lines are cut off where they meet it.
        if (const Point3D* p = recordsOf<Point3D>(h->outline, h->outlineCount))
            for (int i = 0; i < h->outlineCount; ++i) box.add(p[i].x, p[i].y);
        break;
    }
    case Kind::Dimension: {
        const auto* d = reinterpret_cast<const DimensionRecord*>(record);
        // Without markers outside the ends are the two line points.
        Point2D a{}, b{};
        // The result is not tested here, so both points are added in any case, unlike in the
        // variant below.
        dimensionLineEnds(d, a, b);
        box.add(a.x, a.y);
        box.add(b.x, b.y);
        GetItemBox(&d->text.header, lo, hi);
        box.addBox(lo, hi);
        break;
    }
    case Kind::DimensionVariant: {
        const auto* d = reinterpret_cast<const DimensionRecord*>(record);
        Point3D centre{};
        double radius = 0.0, s = 0.0, e = 0.0;
        // The arc and the line ends are each added only when their function reports success; the
        // text is merged in either case.
        if (dimensionArc(d, centre, radius, s, e)) {
            arcBox(centre, radius, s, e, lo, hi);
            box.addBox(lo, hi);
        }
        Point2D a{}, b{};
        if (dimensionLineEnds(d, a, b)) {
            box.add(a.x, a.y);
            box.add(b.x, b.y);
        }
        GetItemBox(&d->text.header, lo, hi);
        box.addBox(lo, hi);
        break;
    }
    case Kind::SectionDrawing:
        sectionDrawing(reinterpret_cast<const SectionDrawingItem*>(record), box);
        break;
    case Kind::Road: {
        const auto* r = reinterpret_cast<const RoadItem*>(record);
        outlineBox(r->nodes, r->nodeCount, box);
        break;
    }
    case Kind::Path: {
        const auto* r = reinterpret_cast<const PathItem*>(record);
        outlineBox(r->nodes, r->nodeCount, box);
        break;
    }
    case Kind::BlockModel: {
        const auto* r = reinterpret_cast<const BlockModelItem*>(record);
        outlineBox(r->nodes, r->nodeCount, box);
        break;
    }
    case Kind::Plateau: {
        const auto* r = reinterpret_cast<const PlateauItem*>(record);
        outlineBox(r->nodes, r->nodeCount, box);
        break;
    }
    case Kind::HousePlot: {
        const auto* r = reinterpret_cast<const HousePlotItem*>(record);
        outlineBox(r->nodes, r->nodeCount, box);
        break;
    }
    case Kind::ContourLine:
        contourBox(reinterpret_cast<const ContourLine*>(record), box);
        break;
    case Kind::SiteBoundary: {
        const auto* b = reinterpret_cast<const BoundaryItem*>(record);
        // Takes the extents stored in the record and does not look at the boundary's points.
        box.add(b->extentMin.x, b->extentMin.y);
        box.add(b->extentMax.x, b->extentMax.y);
        break;
    }
    default:
        // Lane segments, lanes and crossings keep their bounds in records the
        // road network owns; they and every other kind add nothing here.
        break;
    }
}
