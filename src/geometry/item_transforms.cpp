/*
 * Mirrors, rotates and shifts drawing records in place according to their kind. A mirror or
 * rotation is packed into one PlaneMap and sent through transformRecord, which maps the record's
 * points and then restores what the mapping disturbs: arc angles, tangents, node and face order,
 * hatch lines. Shifts run separately through translateAnyItem, because adding an offset leaves
 * angles, tangents and order as they were. A block walks its member lists and sends the members
 * back through the same switch. Kinds that have their own mirror, rotation or shift are handed on
 * by transformComposite and translateComposite.
 */
#include "geometry/item_transforms.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "database/blocks.h"
#include "database/document_record.h"
#include "records/feature_records.h"
#include "records/vertex_lists.h"
#include "geometry/composite_transforms.h"
#include "geometry/kernel/construction.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/hatch_geometry.h"
#include "geometry/kernel/point_transforms.h"
#include "platform/log_stream.h"
#include "database/text_item.h"
#include "platform/units_angle.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One transform of the plane: the mirror about an axis or a rotation about a
// pivot.  Text boxes need their own mirror and rotate.
struct PlaneMap {
    // Changes x and y in place. The call operators below pass nothing else, so the z of a Point3D
    // survives the map.
    std::function<void(double&, double&)> point;
    // Chooses which fields count: axis and normal for a mirror, pivot and radians for a rotation.
    bool mirror = false;
    // Borrowed from the caller and null for a rotation, so test mirror before dereferencing it.
    const LineItem* axis = nullptr;
    Point2D normal{};
    Point2D pivot{};
    double radians = 0.0;
    void operator()(Point3D& p) const { point(p.x, p.y); }
    void operator()(Point2D& p) const { point(p.x, p.y); }
    void box(DBox& b) const {
        if (mirror)
            b.mirror(*axis, normal);
        else
            b.rotate(pivot, radians);
    }
};

// The map keeps both a pointer and a reference to axis, while normal is copied. It must therefore
// not outlive the axis line; the callers below use it within a single expression.
PlaneMap mirrorMap(const LineItem& axis, const Point2D& normal) {
    PlaneMap m;
    m.mirror = true;
    m.axis = &axis;
    m.normal = normal;
    m.point = [&axis, normal](double& x, double& y) {
        Point2D p{x, y};
        mirrorPointXY(p, axis, normal);
        x = p.x;
        y = p.y;
    };
    return m;
}

// Leaves mirror false and axis null, which is how box, transformArc and transformComposite
// recognise a rotation.
PlaneMap rotationMap(const Point2D& pivot, double radians) {
    PlaneMap m;
    m.pivot = pivot;
    m.radians = radians;
    m.point = [pivot, radians](double& x, double& y) { rotatePointXY(x, y, pivot.x, pivot.y, radians); };
    return m;
}

// Direction from c to p in degrees. Dividing by an eighth of a turn and multiplying by 45 converts
// the radians: a point straight above c gives (pi/2) / (pi/4) * 45 = 90.
double degreesOf(const Point3D& p, const Point3D& c) {
    return safeAtan2(p.y - c.y, p.x - c.x) / (kPi / 4.0) * 45.0;
}

// Turns the two angles into end points, maps those with the centre, and reads the angles back, so
// one routine serves mirror and rotation. The radius stays, as both maps keep lengths. Example: an
// arc from 0 to 90 degrees about the origin, mirrored in the y axis, has its ends at 180 and 90;
// after the swap it runs from 90 to 180.
void transformArc(CircleItem& arc, const PlaneMap& m) {
    // Arc records hold degrees, while cos and sin need radians.
    const double k = (kPi / 2.0) / 90.0;
    Point3D s{arc.centre.x + arc.radius * std::cos(arc.startAngle * k),
              arc.centre.y + arc.radius * std::sin(arc.startAngle * k), 0.0};
    Point3D e{arc.centre.x + arc.radius * std::cos(arc.endAngle * k),
              arc.centre.y + arc.radius * std::sin(arc.endAngle * k), 0.0};
    m(arc.centre);
    m(s);
    m(e);
    if (m.mirror) std::swap(s, e);  // the arc keeps running counterclockwise
    arc.startAngle = degreesOf(s, arc.centre);
    arc.endAngle = degreesOf(e, arc.centre);
    // Keeps the end angle from falling below the start when the arc crosses the direction where
    // the arctangent jumps. An arc from 80 to 100 rotated by 90 degrees reads back as 170 and
    // -170, and the end becomes 190.
    if (arc.endAngle < arc.startAngle) arc.endAngle += 360.0;
}

// Views a handle's memory as an array of T; a zero handle gives null, which callers must test
// before indexing. The type is not checked, so T has to match what the handle stores.
template <class T>
T* elements(Handle h) {
    return h ? handleData<T>(h) : nullptr;
}

void transformVertexList(VertexListItem& v, const PlaneMap& m) {
    // The stored count is capped by the number of elements that fit in the handle, whose size
    // depends on the kind. A missing handle gives 0, and the loops below then do nothing.
    const int n = v.vertices
                      ? std::min<int>(v.vertexCount, getHandleSize(v.vertices) /
                                                         static_cast<int>(vertexElementSize(v.header.kind)))
                      : 0;
    switch (v.header.kind) {
    case Kind::Polyline:
        for (int i = 0; i < n; ++i) m(elements<Point3D>(v.vertices)[i]);
        break;
    case Kind::ArcPolyline: {
        ArcVertex* a = elements<ArcVertex>(v.vertices);
        // The first vertex has no predecessor to be fitted to, so its direction point is mapped
        // along with its position.
        if (n > 0) {
            m(a[0].point);
            m(a[0].directionPoint);
        }
        // Must run in ascending order: fitArcVertex takes the previous vertex, which has to be in
        // its new place already. Later vertices have just their point mapped here; the fit follows
        // from that.
        for (int i = 1; i < n; ++i) {
            m(a[i].point);
            fitArcVertex(a[i - 1], a[i]);
        }
        break;
    }
    case Kind::Spline:
    case Kind::Freehand: {
        CurveNode* c = elements<CurveNode>(v.vertices);
        for (int i = 0; i < n; ++i) {
            // Tangents are offsets from the node's ends, not positions. Their tips are formed
            // before the ends move, mapped as points, and turned back into offsets afterwards, so
            // the displacement caused by the pivot or axis cancels out. Example: start (1,0) with
            // tangent (1,0), rotated 90 degrees about the origin, gives start (0,1), tip (0,2) and
            // tangent (0,1).
            Point3D st{c[i].start.x + c[i].startTangent.x, c[i].start.y + c[i].startTangent.y, 0.0};
            Point3D et{c[i].end.x + c[i].endTangent.x, c[i].end.y + c[i].endTangent.y, 0.0};
            m(c[i].start);
            m(c[i].end);
            m(st);
            m(et);
            c[i].startTangent.x = st.x - c[i].start.x;
            c[i].startTangent.y = st.y - c[i].start.y;
            c[i].endTangent.x = et.x - c[i].end.x;
            c[i].endTangent.y = et.y - c[i].end.y;
        }
        break;
    }
    default:
        break;
    }
}

// Reverses the first n elements; a zero handle is ignored. The caller vouches that n elements are
// stored.
template <class T>
void reverse(Handle h, int n) {
    if (T* p = elements<T>(h)) std::reverse(p, p + n);
}

// Makes element c the first and moves those before it to the end, keeping the cyclic order. The
// test of n also protects the remainder from a division by zero.
template <class T>
void rotateLeft(Handle h, int n, int c) {
    if (T* p = elements<T>(h); p && n > 0) std::rotate(p, p + (c % n), p + n);
}

// The closed outline (last node repeats the first) restarted at node c.
void restartOutline(Point3D* p, int n, int c) {
    // Node n - 1 is the same place as node 0, so for either index the outline already starts where
    // it should.
    if (!p || n < 2 || c <= 0 || c >= n - 1) return;
    // Rotates just the n - 1 distinct nodes and then writes the closing copy anew; rotating all n
    // would leave the duplicate in the middle. With A B C D A and c = 2 the result is C D A B C.
    std::rotate(p, p + c, p + n - 1);
    p[n - 1] = p[0];
}

// Maps the nodes, and after a mirror reverses them, because a mirror flips the running direction
// of an outline. Node i then sits at nodeCount - 1 - i, which callers holding node indices must
// follow.
template <class Feature>
void transformOutline(Feature& f, const PlaneMap& m) {
    Point3D* p = elements<Point3D>(f.nodes);
    for (int i = 0; p && i < f.nodeCount; ++i) m(p[i]);
    if (m.mirror) reverse<Point3D>(f.nodes, f.nodeCount);
}

// Block models and plateaus restart at their lowest node; the faces follow.
template <class Feature>
int restartAtLowest(Feature& f, const PlaneMap& m) {
    // Expects transformOutline to have run, so the nodes are already reversed after a mirror and
    // the faces catch up here. With 5 nodes and 4 faces, the edge between nodes 0 and 1 becomes
    // edge 3, just where reversing puts face 0.
    if (m.mirror) {
        reverse<SlopeFace>(f.faces0, f.facesPerSide);
        reverse<SlopeFace>(f.faces1, f.facesPerSide);
    }
    Point3D* p = elements<Point3D>(f.nodes);
    if (!p || f.nodeCount < 2) return 0;
    // The closing node is left out of the search, so c is an index among the distinct nodes.
    const int c = lowestPointIndex(p, f.nodeCount - 1);
    restartOutline(p, f.nodeCount, c);
    if (f.facesPerSide > 0) {
        rotateLeft<SlopeFace>(f.faces0, f.facesPerSide, c % f.facesPerSide);
        rotateLeft<SlopeFace>(f.faces1, f.facesPerSide, c % f.facesPerSide);
    }
    // The number of places the start moved forward, for callers that must correct a stored node
    // index; 0 when there was nothing to restart.
    return c;
}

// A point marked by the terrain code (sub-kind 0x10000 or 0x20000) becomes
// a plain 3D point in the document's point colour once it is moved off its
// place.
void transformPoint(PointItem& pt, const PlaneMap& m) {
    constexpr std::uint32_t kMarkedSubKinds = 0x10000 | 0x20000;
    if (pt.props.flags & kMarkedSubKinds) {
        // Keeps the low 16 bits, clears all higher ones and sets the new sub-kind: 0x10003 becomes
        // 0x40003.
        pt.props.flags = (pt.props.flags & 0xffffu) | 0x40000;
        // Without a current document the point keeps its old colour, though its sub-kind has
        // changed.
        if (currentDocument) pt.props.colour = currentDocument->defaultPoint.props.colour;
    }
    m(pt.position);
}

// Block lists hold only the kinds that belong in them; a stray kind is
// reported and left alone.
bool expectedBlockMember(int list, ItemKind kind, bool mirror) {
    // List 3 holds circles and arcs, list 4 the four vertex-list kinds. Other lists are not
    // checked, and their members go on to the switch by kind.
    if (list == 3 && kind != Kind::Circle && kind != Kind::Arc) {
        traceMessage(mirror ? "mirrorBlock: unknown arc code" : "rotateBlock: unknown arc code", kind);
        return false;
    }
    if (list == 4 && kind != Kind::Polyline && kind != Kind::ArcPolyline && kind != Kind::Spline &&
        kind != Kind::Freehand) {
        traceMessage(mirror ? "mirrorBlock: unknown dinamic code" : "rotateBlock: unknown dinamic code", kind);
        return false;
    }
    return true;
}

// Dimensions, contour lines and the road network go through their own
// mirror and rotation.
void transformComposite(ItemHeader* h, const PlaneMap& m) {
    // These routines take the raw axis or pivot instead of the point function, so the choice
    // between mirror and rotation is made here for each kind.
    switch (h->kind) {
    case Kind::Dimension:
    case Kind::DimensionVariant: {
        auto& d = *reinterpret_cast<DimensionRecord*>(h);
        m.mirror ? mirrorDimension(d, *m.axis, m.normal) : rotateDimension(d, m.pivot, m.radians);
        break;
    }
    case Kind::ContourLine: {
        auto& c = *reinterpret_cast<ContourLine*>(h);
        m.mirror ? mirrorContourLine(c, *m.axis, m.normal) : rotateContourLine(c, m.pivot, m.radians);
        break;
    }
    case Kind::LaneSegment: {
        auto& s = *reinterpret_cast<DBLaneSegment*>(h);
        m.mirror ? s.mirror(*m.axis, m.normal) : s.rotate(m.pivot, m.radians);
        break;
    }
    case Kind::Lane: {
        auto& l = *reinterpret_cast<DBLane*>(h);
        m.mirror ? mirrorLane(l, *m.axis, m.normal) : rotateLane(l, m.pivot, m.radians);
        break;
    }
    case Kind::Crossing: {
        auto& c = *reinterpret_cast<DBCrossing*>(h);
        m.mirror ? mirrorCrossing(c, *m.axis, m.normal) : rotateCrossing(c, m.pivot, m.radians);
        break;
    }
    // Block references, section drawings, roads and paths end up here and are left unchanged by a
    // mirror or rotation, although translateAnyItem does move them.
    default:
        break;
    }
}

// The header's kind alone decides which record type the memory is cast to, so it must match the
// real record, and the header must lie at the record's start.
void transformRecord(ItemHeader* h, const PlaneMap& m) {
    switch (h->kind) {
    case Kind::Point:
        transformPoint(*reinterpret_cast<PointItem*>(h), m);
        break;
    case Kind::Line: {
        auto* l = reinterpret_cast<LineItem*>(h);
        m(l->start);
        m(l->end);
        break;
    }
    case Kind::Circle:
        // The centre is enough, since neither map changes the radius.
        m(reinterpret_cast<CircleItem*>(h)->centre);
        break;
    case Kind::Arc:
        transformArc(*reinterpret_cast<CircleItem*>(h), m);
        break;
    case Kind::Text:
    case Kind::TextVariant:
        // The box has its own mirror and rotation, so the point function is not used for texts.
        m.box(reinterpret_cast<DBText*>(h)->box);
        break;
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        transformVertexList(*reinterpret_cast<VertexListItem*>(h), m);
        break;
    case Kind::Hatch: {
        auto* f = reinterpret_cast<HatchItem*>(h);
        Point3D* o = elements<Point3D>(f->outline);
        for (int i = 0; o && i < f->outlineCount; ++i) m(o[i]);
        // The hatch lines are generated again from the outline, so this has to follow the mapping
        // of the outline points.
        buildHatchLines(*f, false);
        break;
    }
    case Kind::BlockModel: {
        auto* b = reinterpret_cast<BlockModelItem*>(h);
        const int n = b->nodeCount;
        transformOutline(*b, m);
        // Follows the reference node through both reorderings. A mirror sends index i to n - 1 -
        // i, and the restart subtracts its shift. With n = 5, node 3 is mirrored to 1; a restart
        // at 2 gives -1, which wraps to 3.
        int ref = m.mirror ? n - 1 - b->referenceNode : b->referenceNode;
        ref -= restartAtLowest(*b, m);
        // Wraps by n - 1, the number of distinct nodes, because the closing node is a repeat.
        if (ref < 0) ref += n - 1;
        // The closing node stands for node 0: with n = 5, mirroring node 0 without a later shift
        // gives 4, stored as 0.
        if (ref == n - 1) ref = 0;
        b->referenceNode = ref;
        break;
    }
    case Kind::Plateau: {
        auto* p = reinterpret_cast<PlateauItem*>(h);
        transformOutline(*p, m);
        restartAtLowest(*p, m);
        break;
    }
    case Kind::HousePlot: {
        auto* p = reinterpret_cast<HousePlotItem*>(h);
        transformOutline(*p, m);
        // Runs on the mapped and, after a mirror, reversed nodes. House plots and site boundaries
        // use this in place of the restart at the lowest node.
        normalizePointPolygon(p->nodes, p->nodeCount);
        break;
    }
    case Kind::SiteBoundary: {
        auto* p = reinterpret_cast<BoundaryItem*>(h);
        transformOutline(*p, m);
        normalizePointPolygon(p->nodes, p->nodeCount);
        break;
    }
    case Kind::Block: {
        auto* b = reinterpret_cast<BlockItem*>(h);
        // Points, lines, arcs and circles, vertex lists, hatches,
        // dimensions, plateaus, house plots, block models, contour lines,
        // texts; references, roads and paths are not visited, and the base
        // point stays.
        for (int k : {0, 1, 3, 4, 5, 6, 11, 12, 10, 13, 2}) {
            BlockMemberList& l = b->lists[k];
            // Members lie one after another, spaced by a size that depends on the list, so they
            // are reached by byte offset and not by indexing a typed array.
            const int size = blockMemberMemorySize(k);
            if (!l.members || size <= 0) continue;
            // The smaller of count and capacity keeps the loop inside the list's memory.
            const int n = std::min(l.count, blockListCapacity(b, k));
            auto* base = handleData<unsigned char>(l.members);
            for (int i = 0; i < n; ++i) {
                auto* member = reinterpret_cast<ItemHeader*>(base + static_cast<std::size_t>(i) * size);
                // Members go through the same switch as free-standing items, with the same map.
                if (expectedBlockMember(k, member->kind, m.mirror)) transformRecord(member, m);
            }
        }
        break;
    }
    default:
        transformComposite(h, m);
        break;
    }
}

void moveBox(DBox& b, double dx, double dy) { translateTextBox(b, dx, dy); }

// Shifts x and y of n points and leaves z. A zero handle is skipped, but n is taken on trust from
// the caller.
void movePoints(Handle h, int n, double dx, double dy) {
    Point3D* p = elements<Point3D>(h);
    for (int i = 0; p && i < n; ++i) p[i].x += dx, p[i].y += dy;
}

void moveFaces(Handle faces, int count, double dx, double dy) {
    SlopeFace* f = elements<SlopeFace>(faces);
    for (int i = 0; f && i < count; ++i) translateSlopeFace(&f[i], dx, dy, 0.0);
}

// Covers section drawings, roads and paths as well, which transformComposite leaves alone. Kinds
// without a case stay where they are.
void translateComposite(ItemHeader* h, double dx, double dy) {
    switch (h->kind) {
    case Kind::Dimension:
    case Kind::DimensionVariant:
        translateDimension(*reinterpret_cast<DimensionRecord*>(h), dx, dy);
        break;
    case Kind::SectionDrawing:
        translateSectionDrawing(*reinterpret_cast<SectionDrawingItem*>(h), dx, dy);
        break;
    case Kind::Road:
        translateFeature22(*reinterpret_cast<RoadItem*>(h), dx, dy);
        break;
    case Kind::Path:
        translateFeature23(*reinterpret_cast<PathItem*>(h), dx, dy);
        break;
    case Kind::ContourLine:
        translateContourLine(*reinterpret_cast<ContourLine*>(h), dx, dy);
        break;
    case Kind::LaneSegment:
        reinterpret_cast<DBLaneSegment*>(h)->translate(dx, dy, 0.0);
        break;
    case Kind::Lane:
        translateLane(*reinterpret_cast<DBLane*>(h), dx, dy);
        break;
    case Kind::Crossing:
        translateCrossing(*reinterpret_cast<DBCrossing*>(h), dx, dy);
        break;
    default:
        break;
    }
}

}  // namespace

// The temporary map lives until the call returns, so its reference to axis stays valid throughout.
void mirrorArc(CircleItem& arc, const LineItem& axis, const Point2D& normal) {
    transformArc(arc, mirrorMap(axis, normal));
}
void rotateArc(CircleItem& arc, const Point2D& pivot, double radians) {
    transformArc(arc, rotationMap(pivot, radians));
}
// Passes the block as its header, which transformRecord casts back by kind; the header must
// therefore say Kind::Block for the members to be visited.
void mirrorBlock(BlockItem& block, const LineItem& axis, const Point2D& normal) {
    transformRecord(&block.header, mirrorMap(axis, normal));
}
void rotateBlock(BlockItem& block, const Point2D& pivot, double radians) {
    transformRecord(&block.header, rotationMap(pivot, radians));
}
// A null record is ignored, and so is one of a kind without a case in the switches.
void mirrorItem(ItemHeader* record, const LineItem& axis, const Point2D& normal) {
    if (record) transformRecord(record, mirrorMap(axis, normal));
}
void rotateItem(ItemHeader* record, const Point2D& pivot, double radians) {
    if (record) transformRecord(record, rotationMap(pivot, radians));
}

void translateItem(VertexListItem& v, double dx, double dy) {
    const int n = v.vertexCount;
    switch (v.header.kind) {
    case Kind::Polyline:
        movePoints(v.vertices, n, dx, dy);
        break;
    case Kind::ArcPolyline:
        for (int i = 0; v.vertices && i < n; ++i) {
            ArcVertex& a = elements<ArcVertex>(v.vertices)[i];
            // All three points of the vertex shift together, so the arc keeps its shape and needs
            // no new fit, unlike under a mirror or rotation.
            for (Point3D* p : {&a.centre, &a.point, &a.directionPoint}) p->x += dx, p->y += dy;
        }
        break;
    case Kind::Spline:
    case Kind::Freehand:
        for (int i = 0; v.vertices && i < n; ++i) {
            CurveNode& c = elements<CurveNode>(v.vertices)[i];
            // The tangents are offsets from these ends and must not be shifted.
            c.start.x += dx, c.start.y += dy;
            c.end.x += dx, c.end.y += dy;
        }
        break;
    default:
        break;
    }
}

// The finished hatch lines shift along with the outline, which avoids generating them again.
void translateHatch(HatchItem& f, double dx, double dy) {
    movePoints(f.outline, f.outlineCount, dx, dy);
    movePoints(f.hatchLines, f.hatchPointCount, dx, dy);
}

// Entry point for shifting a record of any kind; null is ignored. Blocks come back here for their
// members through translateBlock.
void translateAnyItem(ItemHeader* h, double dx, double dy) {
    if (!h) return;
    switch (h->kind) {
    case Kind::Point: {
        auto& p = reinterpret_cast<PointItem*>(h)->position;
        p.x += dx, p.y += dy;
        break;
    }
    case Kind::Line: {
        auto* l = reinterpret_cast<LineItem*>(h);
        l->start.x += dx, l->start.y += dy, l->end.x += dx, l->end.y += dy;
        break;
    }
    case Kind::Circle:
    case Kind::Arc: {
        auto& c = reinterpret_cast<CircleItem*>(h)->centre;
        c.x += dx, c.y += dy;
        break;
    }
    case Kind::Text:
    case Kind::TextVariant:
        moveBox(reinterpret_cast<DBText*>(h)->box, dx, dy);
        break;
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        translateItem(*reinterpret_cast<VertexListItem*>(h), dx, dy);
        break;
    case Kind::BlockReference: {
        // Moving the insertion point is enough; the block it refers to is not touched.
        auto& p = reinterpret_cast<BlockReferenceItem*>(h)->insertion;
        p.x += dx, p.y += dy;
        break;
    }
    case Kind::Block:
        translateBlock(*reinterpret_cast<BlockItem*>(h), dx, dy);
        break;
    case Kind::Hatch:
        translateHatch(*reinterpret_cast<HatchItem*>(h), dx, dy);
        break;
    case Kind::BlockModel: {
        auto* b = reinterpret_cast<BlockModelItem*>(h);
        movePoints(b->nodes, b->nodeCount, dx, dy);
        auto* l = elements<BlockModelLine>(b->lines);
        for (int i = 0; l && i < b->lineCount; ++i)
            l[i].start.x += dx, l[i].start.y += dy, l[i].end.x += dx, l[i].end.y += dy;
        moveFaces(b->faces1, b->facesPerSide, dx, dy);
        break;
    }
    case Kind::Plateau: {
        auto* p = reinterpret_cast<PlateauItem*>(h);
        movePoints(p->nodes, p->nodeCount, dx, dy);
        moveFaces(p->faces0, p->facesPerSide, dx, dy);
        moveFaces(p->faces1, p->facesPerSide, dx, dy);
        // Two levels of handles: each list points to an array of entries, and each entry to its
        // own points. The entry count is limited to what the handle can hold before the entries
        // are read.
        for (const PointListList* lists : {&p->lists1, &p->lists2}) {
            const auto* e = elements<PointListEntry>(lists->entries);
            const int n = e ? std::min(lists->count,
                                       getHandleSize(lists->entries) / static_cast<int>(sizeof(PointListEntry)))
                            : 0;
            for (int i = 0; i < n; ++i) movePoints(e[i].points, e[i].count, dx, dy);
        }
        break;
    }
    case Kind::HousePlot: {
        auto* p = reinterpret_cast<HousePlotItem*>(h);
        movePoints(p->nodes, p->nodeCount, dx, dy);
        break;
    }
    case Kind::SiteBoundary: {
        auto* p = reinterpret_cast<BoundaryItem*>(h);
        movePoints(p->nodes, p->nodeCount, dx, dy);
        // The stored extents shift by the same offset as the nodes, so they need no new search
        // over the outline.
        p->extentMin.x += dx, p->extentMin.y += dy, p->extentMax.x += dx, p->extentMax.y += dy;
        break;
    }
    default:
        translateComposite(h, dx, dy);
        break;
    }
}

// Moves the base point together with the members, whereas mirrorBlock and rotateBlock leave it in
// place. The loop visits all member lists, including those the mirror and rotation pass over.
void translateBlock(BlockItem& block, double dx, double dy) {
    block.base.x += dx;
    block.base.y += dy;
    for (int k = 0; k < BlockMemberListCount; ++k) {
        BlockMemberList& l = block.lists[k];
        const int size = blockMemberMemorySize(k);
        if (!l.members || size <= 0) continue;
        const int n = std::min(l.count, blockListCapacity(&block, k));
        auto* base = handleData<unsigned char>(l.members);
        for (int i = 0; i < n; ++i) {
            auto* h = reinterpret_cast<ItemHeader*>(base + static_cast<std::size_t>(i) * size);
            // A member that is itself a block is skipped, so translateAnyItem does not re-enter
            // this function for it.
            if (h->kind != Kind::Block) translateAnyItem(h, dx, dy);
        }
    }
}
