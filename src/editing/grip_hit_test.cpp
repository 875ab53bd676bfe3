/*
 * Finds the grip nearest to a point among the selected, visible items, and steps vertex indices
 * for grip editing. One GripSearch goes through the item tables in turn, so the best distance
 * carries over and a grip tested by distance must be strictly nearer than those before it. For
 * each record, item() sets the identity that take() copies into the hit, and the shape test for
 * its kind follows. Shapes with point grips try them before their edges or curves.
 * gripTargetUnchanged later compares the copied identity with the table again.
 */
#include "editing/grip_hit_test.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "records/contour_line.h"
#include "records/feature_records.h"
#include "database/item_index.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "database/layers.h"
#include "database/table_walk.h"
#include "geometry/kernel/nearest_points.h"
#include "platform/memory.h"
#include "geometry/item_picking.h"
#include "tools/item_picking.h"
#include "plateaus/outline_tests.h"

namespace {

// Degrees to radians as the stored angles of circles and arcs are read.
constexpr double kQuarterTurn = 1.570796326795;
double toRadians(double degrees) { return degrees * kQuarterTurn / 90.0; }

// The number of elements of T a Handle really holds, at most `count`.
template <class T>
int heldCount(Handle h, int count) {
    // The count is not relied on alone: a handle with room for 5 elements and a count of 7 gives
    // 5, so loops over the data stay inside the block. A null handle gives 0.
    if (!h || count <= 0) return 0;
    return static_cast<int>(
        std::min<std::int64_t>(count, getHandleSize(h) / static_cast<std::int64_t>(sizeof(T))));
}

double distance(Point2D a, double x, double y) { return std::hypot(a.x - x, a.y - y); }

// The search: the best distance so far and what it found.
class GripSearch {
public:
    GripSearch(Point2D point, double tolerance, bool ctrl) : p_(point), best_(tolerance), ctrl_(ctrl) {}

    // True when d beats the best distance; it then becomes the best.
    bool closer(double d) {
        // The comparison is strict and written negated: an equal distance keeps the earlier find,
        // and a NaN is refused too. With a tolerance of 5, a distance of 5 fails, 3 is accepted
        // and a later 3 fails.
        if (!(d < best_)) return false;
        best_ = d;
        return true;
    }
    // Records a grip of the item being tested.
    void take(int grip, int vertex) {
        // Needs item() to have run, since record_ is dereferenced here. itemKind is kind_, which
        // contour() replaces by the kind edited as, while storedKind comes from the record itself.
        hit_.found = true;
        hit_.itemKind = kind_;
        hit_.itemIndex = index_;
        hit_.vertexIndex = vertex;
        hit_.gripCode = grip;
        hit_.sourceKind = source_;
        hit_.table = table_;
        hit_.storedKind = record_->kind;
        hit_.itemId = record_->itemId;
    }
    void takeOnEdge(int grip, int vertex, Point2D at) {
        take(grip, vertex);
        hit_.gripPoint = at;
    }
    // A hit on the item's body that names no grip: nothing farther counts.
    void takeNothing() { hit_ = GripHit{}; }

    // The record tested next, its table and index, and 28 for a contour line
    // edited as a line, polyline or spline (else -1).
    void item(ItemTable table, const ItemHeader& h, int index, int source = -1) {
        table_ = table;
        record_ = &h;
        kind_ = h.kind;
        index_ = index;
        source_ = source;
    }
    Point2D point() const { return p_; }
    bool ctrl() const { return ctrl_; }
    const GripHit& result() const { return hit_; }

    // A point grip: true when it became the best.
    bool pointGrip(double x, double y, int grip, int vertex) {
        if (!closer(distance(p_, x, y))) return false;
        take(grip, vertex);
        return true;
    }

    void line(const LineItem& l);
    void circle(const CircleItem& c);
    void polyline(const Point3D* v, int n);
    void arcPolyline(const ArcVertex* v, int n);
    void spline(const CurveNode* nodes, int n, bool handles);
    void outline(const Point3D* v, int n);
    void dimension(const DimensionRecord& d);
    void textBox(const DBText& t);
    void contour(const ContourLine& c);

private:
    Point2D p_;
    double best_;
    bool ctrl_;
    ItemTable table_ = ItemTable::Lines;
    const ItemHeader* record_ = nullptr;
    ItemKind kind_ = -1;
    int index_ = -1;
    int source_ = -1;
    GripHit hit_;
};

void GripSearch::line(const LineItem& l) {
    // An end that is hit returns at once. The segment is never farther from the point than its
    // ends are, so testing it afterwards could replace the end grip with an insertion.
    if (pointGrip(l.start.x, l.start.y, 0, -1)) return;
    if (pointGrip(l.end.x, l.end.y, 1, -1)) return;
    if (!ctrl_ || (l.props.flags & ItemFlag::PointSubKind1) != 0) return;  // section lines take no vertex
    // q goes in as the tested point and comes back as the nearest point on the shape, so each of
    // these calls needs a fresh copy of p_.
    Point2D q = p_;
    if (closer(nearestPointOnSegment(l.start.x, l.start.y, l.end.x, l.end.y, q))) takeOnEdge(7, -1, q);
}

void GripSearch::circle(const CircleItem& c) {
    const double r = c.radius;
    if (c.header.kind == Kind::Circle) {
        // The row order gives the grip codes. For radius 10 around (0, 0), code 0 is at (10, 0), 1
        // at (0, 10), 2 at (-10, 0) and 3 at (0, -10).
        const double quadrants[4][2] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
        bool hit = false;
        for (int i = 0; i < 4; ++i)
            hit |= pointGrip(c.centre.x + quadrants[i][0], c.centre.y + quadrants[i][1], i, -1);
        if (hit) return;
        Point2D q = p_;
        if (closer(nearestPointOnCircle(c.centre.x, c.centre.y, r, q))) takeOnEdge(4, -1, q);
        return;
    }
    const double a0 = toRadians(c.startAngle);
    // An arc from 270 to 90 degrees has its end angle raised to 450 below, so that it runs forward
    // through 0. The end point is computed before that, as a full turn does not move it.
    double a1 = toRadians(c.endAngle);
    const double ds = distance(p_, c.centre.x + r * std::cos(a0), c.centre.y + r * std::sin(a0));
    const double de = distance(p_, c.centre.x + r * std::cos(a1), c.centre.y + r * std::sin(a1));
    if (closer(std::min(ds, de))) {
        take(ds < de ? 0 : 1, -1);
        return;
    }
    while (a1 < a0) a1 += 2.0 * M_PI;
    Point2D q = p_;
    if (closer(nearestPointOnArc(c.centre.x, c.centre.y, r, a0, a1, q))) takeOnEdge(4, -1, q);
}

void GripSearch::polyline(const Point3D* v, int n) {
    bool hit = false;
    // Ctrl offers deletion only from three vertices up; with two, removing one would leave a
    // single point, so the grip stays -1. The |= keeps the loop going, so a nearer vertex further
    // on can still take over.
    for (int i = 0; i < n; ++i) hit |= pointGrip(v[i].x, v[i].y, ctrl_ && n > 2 ? 8 : -1, i);
    if (hit) return;
    for (int i = 0; i + 1 < n; ++i) {
        Point2D q = p_;
        if (!closer(nearestPointOnSegment(v[i].x, v[i].y, v[i + 1].x, v[i + 1].y, q))) continue;
        if (ctrl_)
            takeOnEdge(7, i, q);
        else if (n > 2)
            takeOnEdge(5, i, q);
        else
            takeNothing();
    }
}

void GripSearch::arcPolyline(const ArcVertex* v, int n) {
    bool hit = false;
    for (int i = 0; i < n; ++i) hit |= pointGrip(v[i].point.x, v[i].point.y, 0, i);
    if (hit) return;
    // Spans are counted by their end vertex: n vertices have spans 1 to n - 1, and a radius above
    // zero marks a span as an arc.
    for (int i = 1; i < n; ++i)
        if (v[i].radius > 0.0) pointGrip(v[i].centre.x, v[i].centre.y, 6, i);
}

void GripSearch::spline(const CurveNode* nodes, int n, bool handles) {
    // A third of a tangent leads to the Bezier control point of a cubic: start (0, 0) with tangent
    // (30, 0) puts grip 9 at (10, 0), and grip 10 lies back from the end point in the same way. A
    // handle that is hit ends the test, so it wins over a node point at the same place.
    if (!ctrl_ && handles) {
        bool hit = false;
        for (int i = 0; i < n; ++i) {
            const CurveNode& c = nodes[i];
            if (pointGrip(c.start.x + c.startTangent.x / 3.0, c.start.y + c.startTangent.y / 3.0, 9, i)) {
                hit = true;
                continue;
            }
            hit |= pointGrip(c.end.x - c.endTangent.x / 3.0, c.end.y - c.endTangent.y / 3.0, 10, i);
        }
        if (hit) return;
    }
    if (n <= 0) return;
    // Deletion numbers the points, not the nodes, and n nodes have n + 1 points. In a spline of 3
    // nodes the last point is grip 1 of node 2 without Ctrl, but grip 8 on point 3 with it.
    const bool remove = ctrl_ && n > 1;
    bool hit = pointGrip(nodes[0].start.x, nodes[0].start.y, remove ? 8 : 0, 0);
    for (int i = 0; i < n; ++i)
        hit |= pointGrip(nodes[i].end.x, nodes[i].end.y, remove ? 8 : 1, remove ? i + 1 : i);
    if (hit) return;
    for (int i = 0; i < n; ++i) {
        Point2D q = p_;
        NearestChord chord{};
        if (!closer(nearestPointOnCurveNode(nodes[i], q, 0.1, 0.0, 1.0, chord))) continue;
        if (ctrl_)
            takeOnEdge(7, i, q);
        else
            takeNothing();
    }
}

void GripSearch::outline(const Point3D* v, int n) {
    bool hit = false;
    // An outline repeats its first vertex at the end, so a triangle has 4 entries and deletion
    // starts at 5, a quadrilateral. The closing entry is as far away as entry 0 and cannot beat
    // it, so the shared corner is reported as 0.
    for (int i = 0; i < n; ++i) hit |= pointGrip(v[i].x, v[i].y, ctrl_ && n > 4 ? 8 : -1, i);
    if (hit || n <= 3) return;
    for (int i = 0; i + 1 < n; ++i) {
        Point2D q = p_;
        if (closer(nearestPointOnSegment(v[i].x, v[i].y, v[i + 1].x, v[i + 1].y, q)))
            takeOnEdge(ctrl_ ? 7 : 5, i, q);
    }
}

// A text box inside or on its outline is grip 11 without a distance, so any
// later grip replaces it; a dimension that belongs to an item also offers its
// dimension line.
void GripSearch::dimension(const DimensionRecord& d) {
    if (d.text.box.containsPoint(p_.x, p_.y)) take(11, -1);
    if (d.header.ownerKind == 0) return;
    Point2D q = p_;
    double dist = 0.0;
    if (d.header.kind == Kind::Dimension) {
        dist = nearestPointOnSegment(d.p1.x, d.p1.y, d.p2.x, d.p2.y, q);
    } else {
        const double a0 = toRadians(d.startAngle);
        double a1 = toRadians(d.endAngle);
        while (a1 < a0) a1 += 2.0 * M_PI;
        dist = nearestPointOnArc(d.p3.x, d.p3.y, d.radius, a0, a1, q);
    }
    if (closer(dist)) takeOnEdge(-1, -1, q);
}

// The box ring runs first, second, fourth, third corner: its sides 1 and 3
// are the ones that widen the box.
void GripSearch::textBox(const DBText& t) {
    // The box becomes a temporary vertex list, which has to be freed at the end whatever was hit.
    VertexListItem ring;
    ring.header.kind = Kind::Polyline;
    initVertexList(&ring);
    t.box.toPolyline(ring);
    const Point3D* v = handleData<Point3D>(ring.vertices);
    if (heldCount<Point3D>(ring.vertices, ring.vertexCount) >= 4) {
        Point2D q = p_;
        if (closer(nearestPointOnSegment(v[1].x, v[1].y, v[2].x, v[2].y, q))) {
            takeOnEdge(5, 1, q);
        } else {
            q = p_;
            if (closer(nearestPointOnSegment(v[3].x, v[3].y, v[0].x, v[0].y, q))) takeOnEdge(5, 3, q);
        }
    }
    freeVertexList(&ring);
}

// Traced contours (sub-kinds 0x10000, 0x40000) are edited once smoothed, an
// edited contour (0x20000) always: a smooth one as a spline; one straight
// piece as a line, reported as a polyline; several pieces as a polyline.
void GripSearch::contour(const ContourLine& c) {
    // The three bits are compared as one value, not singly: 0x30000 matches none of the cases and
    // offers no grips.
    const std::uint32_t sub = c.props.flags & 0x70000u;
    if (!(sub == 0x20000u || ((sub == 0x10000u || sub == 0x40000u) && c.smooth))) return;
    std::vector<const ContourPiece*> pieces;
    for (int i = 0; i < c.pieceCount; ++i)
        if (const ContourPiece* piece = c.pieces.elementAt(i)) pieces.push_back(piece);
    if (pieces.empty()) return;
    auto at = [](Point2D p) { return Point3D{p.x, p.y, 0.0}; };
    if (c.smooth) {
        std::vector<CurveNode> nodes;
        for (const ContourPiece* piece : pieces)
            nodes.push_back({at(piece->start), at(piece->startTangent), at(piece->end), at(piece->endTangent)});
        // Replaces the kind set by item() before the shape test records it; the source kind and
        // the record remain those of the contour.
        kind_ = Kind::Spline;
        spline(nodes.data(), static_cast<int>(nodes.size()), (c.props.flags & ItemFlag::ShowHandles) != 0);
        return;
    }
    kind_ = Kind::Polyline;
    const ContourPiece& first = *pieces.front();
    const bool straight = first.startTangent.x == 0.0 && first.startTangent.y == 0.0 &&
                          first.endTangent.x == 0.0 && first.endTangent.y == 0.0;
    if (pieces.size() == 1 && straight) {
        LineItem l;
        l.start = at(first.start);
        l.end = at(first.end);
        line(l);
        return;
    }
    // Only the first start point and the end points are used, each piece being taken to start
    // where the one before it ended: 3 pieces give 4 points.
    std::vector<Point3D> points{at(first.start)};
    for (const ContourPiece* piece : pieces) points.push_back(at(piece->end));
    polyline(points.data(), static_cast<int>(points.size()));
}

// Selected items on visible layers only.
bool offersGrips(const ItemHeader& h) { return h.state == StateSelected && isItemVisible(getItemPropPtr(&h)); }

void searchFeatures(GripSearch& s, ItemTable table, ItemKind kind) {
    forEachRecord(table, [&](ItemHeader& h, int index) {
        if (h.kind != kind || !offersGrips(h)) return;
        FeatureOutlineRef ref;
        if (!featureOutlineOf(&h, ref)) return;
        // Plateaus of both sub-kinds 0x20000 and 0x40000 are not edited by grips.
        if (kind == Kind::Plateau && (ref.props->flags & 0x60000u) == 0x60000u) return;
        s.item(table, h, index);
        s.outline(handleData<Point3D>(ref.nodes), heldCount<Point3D>(ref.nodes, ref.count));
    });
}

}  // namespace

GripHit findGripAt(Point2D point, double tolerance, bool ctrl) {
    GripSearch s(point, tolerance, ctrl);
    forEachRecord(ItemTable::Lines, [&](ItemHeader& h, int index) {
        // The kind is checked before recordAs, because the record may be read as a LineItem only
        // if it is one.
        if (h.kind != Kind::Line || !offersGrips(h)) return;
        s.item(ItemTable::Lines, h, index);
        s.line(recordAs<LineItem>(h));
    });
    forEachRecord(ItemTable::Circles, [&](ItemHeader& h, int index) {
        if ((h.kind != Kind::Circle && h.kind != Kind::Arc) || !offersGrips(h)) return;
        s.item(ItemTable::Circles, h, index);
        s.circle(recordAs<CircleItem>(h));
    });
    forEachRecord(ItemTable::VertexLists, [&](ItemHeader& h, int index) {
        if (!offersGrips(h)) return;
        // One record type serves these kinds, and the kind decides whether the vertices handle
        // holds Point3D, ArcVertex or CurveNode elements. heldCount must be given the same type as
        // handleData, or the bound it works out would not fit the data.
        const VertexListItem& v = recordAs<VertexListItem>(h);
        s.item(ItemTable::VertexLists, h, index);
        switch (h.kind) {
        case Kind::Polyline:
            s.polyline(handleData<Point3D>(v.vertices), heldCount<Point3D>(v.vertices, v.vertexCount));
            break;
        case Kind::ArcPolyline:
            s.arcPolyline(handleData<ArcVertex>(v.vertices), heldCount<ArcVertex>(v.vertices, v.vertexCount));
            break;
        case Kind::Spline:
        case Kind::Freehand:
            s.spline(handleData<CurveNode>(v.vertices), heldCount<CurveNode>(v.vertices, v.vertexCount),
                     (v.props.flags & ItemFlag::ShowHandles) != 0);
            break;
        default:
            break;
        }
    });
    forEachRecord(ItemTable::Dimensions, [&](ItemHeader& h, int index) {
        if ((h.kind != Kind::Dimension && h.kind != Kind::DimensionVariant) || !offersGrips(h)) return;
        s.item(ItemTable::Dimensions, h, index);
        s.dimension(recordAs<DimensionRecord>(h));
    });
    forEachRecord(ItemTable::Hatches, [&](ItemHeader& h, int index) {
        if (h.kind != Kind::Hatch || !offersGrips(h) || h.ownerKind == Kind::SectionDrawing) return;
        const HatchItem& f = recordAs<HatchItem>(h);
        s.item(ItemTable::Hatches, h, index);
        s.outline(handleData<Point3D>(f.outline), heldCount<Point3D>(f.outline, f.outlineCount));
    });
    searchFeatures(s, ItemTable::Plateaus, Kind::Plateau);
    searchFeatures(s, ItemTable::HousePlots, Kind::HousePlot);
    searchFeatures(s, ItemTable::BlockModels, Kind::BlockModel);
    forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int index) {
        if (h.kind != Kind::ContourLine || !offersGrips(h)) return;
        s.item(ItemTable::Contours, h, index, Kind::ContourLine);
        s.contour(recordAs<ContourLine>(h));
    });
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int index) {
        if (h.kind != Kind::Text || !offersGrips(h) || h.ownerKind == Kind::ContourLine) return;
        s.item(ItemTable::Texts, h, index);
        s.textBox(recordAs<DBText>(h));
    });
    searchFeatures(s, ItemTable::Boundaries, Kind::SiteBoundary);
    return s.result();
}

bool gripTargetUnchanged(const GripHit& hit) {
    if (!hit.found) return false;
    const ItemHeader* h = tableRecordHeader(hit.table, hit.itemIndex);
    // The comparison uses storedKind, not itemKind: a contour found as a spline is still stored as
    // a contour line.
    return h && h->state >= StateNormal && h->kind == hit.storedKind && h->itemId == hit.itemId;
}

GripHit findGripAt(Point2D point) { return findGripAt(point, pickToleranceWorld(), isCtrlDown()); }

namespace {

// The count a closed list wraps at; 0 for a list that stops at its ends.
// Splines and freehand lines do not repeat their closing node.
int wrapCount(int lastIndex, bool closed, ItemKind kind) {
    // A closed square polyline stores 5 vertices with last index 4 and wraps at 4, so one step
    // from 3 leads to 0. A closed spline with last index 4 wraps at 5, so one step from 4 leads to
    // 0.
    if (!closed || lastIndex <= 0) return 0;
    return kind == Kind::Spline || kind == Kind::Freehand ? lastIndex + 1 : lastIndex;
}

}  // namespace

int nextGripVertexIndex(int index, int step, int lastIndex, bool closed, ItemKind kind) {
    if (index < 0) return -1;
    step = std::max(step, 1);
    if (const int c = wrapCount(lastIndex, closed, kind)) return (index + step) % c;
    // In an open list with last index 4, a step of 5 from 3 stops at 4, while a step from 4 gives
    // -1.
    return index < lastIndex ? std::min(index + step, lastIndex) : -1;
}

int previousGripVertexIndex(int index, int step, int lastIndex, bool closed, ItemKind kind) {
    if (index < 0) return -1;
    step = std::max(step, 1);
    // The step is reduced first so that the sum cannot go negative before the last remainder:
    // wrapping at 4, 6 back from 1 is 4 + 1 - 2 = 3.
    if (const int c = wrapCount(lastIndex, closed, kind)) return (c + index - step % c) % c;
    return index > 0 ? std::max(index - step, 0) : -1;
}
