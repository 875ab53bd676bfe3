/*
 * Applies a shift, a mirror or a rotation to items built of several parts. Shifts work directly on
 * the stored points and move stored bounds along, while mirrors and rotations are packed into one
 * PlaneTransform, so that dimensions, contours and crossings need a single routine for both.
 * Dimensions are dispatched by the sub-kind bits in their flags, and contours are copied out,
 * transformed as a temporary line, polyline or spline and converted back. Lanes hand the work to
 * their segments. Derived data such as text corners, arc angles and bounds is brought up to date
 * after the points it depends on.
 */
#include "geometry/composite_transforms.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "records/vertex_lists.h"
#include "database/dimension_records.h"
#include "geometry/curve_segments.h"
#include "geometry/dimension_helpers.h"
#include "geometry/item_transforms.h"
#include "geometry/kernel/point_transforms.h"
#include "database/text_item.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"
#include "geometry/contour_conversion.h"

namespace {

// Covers bits 16 to 21 and bit 23. Bit 22 is left out, so it has no influence on which routine a
// dimension gets.
constexpr std::uint32_t kDimensionSubKinds = 0xBF0000;
constexpr std::uint32_t kArcDimension = 0x200000;
constexpr std::uint32_t kSpotDimension = 0x800000;
constexpr std::uint32_t kUpdatedDimension = 0x100000;
constexpr std::uint32_t kContourSubKind = 0x20000;
constexpr double kReadingDirection = 45.0;

// Views a memory block as an array of T and limits the stored count to what the block can hold: a
// count of 10 in a block with room for 4 records gives 4. A null handle or a count of zero or less
// gives a null pointer and usable = 0, so callers can loop without further checks.
template <class T>
T* recordsOf(Handle h, std::int32_t count, std::int32_t& usable) {
    usable = h ? std::clamp(count, 0, getHandleSize(h) / static_cast<int>(sizeof(T))) : 0;
    return usable > 0 ? handleData<T>(h) : nullptr;
}

void move(Point3D& p, double dx, double dy) { p.x += dx, p.y += dy; }
void move(Point2D& p, double dx, double dy) { p.x += dx, p.y += dy; }

void movePoints(Handle h, std::int32_t count, double dx, double dy) {
    std::int32_t n = 0;
    Point3D* p = recordsOf<Point3D>(h, count, n);
    for (int i = 0; p && i < n; ++i) move(p[i], dx, dy);
}

void moveFaces(Handle faces, std::int32_t count, double dx, double dy) {
    std::int32_t n = 0;
    SlopeFace* f = recordsOf<SlopeFace>(faces, count, n);
    for (int i = 0; f && i < n; ++i) translateSlopeFace(&f[i], dx, dy, 0.0);
}

// Two levels of blocks: each entry has its own point block and count, and both levels are limited
// to their block size by recordsOf.
void movePointLists(const PointListList& lists, double dx, double dy) {
    std::int32_t n = 0;
    const PointListEntry* e = recordsOf<PointListEntry>(lists.entries, lists.count, n);
    for (int i = 0; e && i < n; ++i) movePoints(e[i].points, e[i].count, dx, dy);
}

// The transform of a point in the plane, with the matching box and curve
// segment transforms.
struct PlaneTransform {
    // Changes x and y and leaves z as it was.
    std::function<void(Point3D&)> point;
    std::function<void(DBox&)> box;
    std::function<void(CurveSegment&)> segment;
    // Transforms a whole item by its header; the contour code needs it for splines, whose nodes
    // hold tangents as well as points.
    std::function<void(ItemHeader*)> item;
    // Set when the transform reverses the sense of rotation, so that an arc has to exchange its
    // start and end.
    bool mirror = false;
};

// The callables keep a reference to the axis but a copy of the normal, so the result must not be
// used after the axis line is gone.
PlaneTransform mirrorTransform(const LineItem& axis, const Point2D& normal) {
    PlaneTransform t;
    t.mirror = true;
    t.point = [&axis, normal](Point3D& p) {
        Point2D q{p.x, p.y};
        mirrorPointXY(q, axis, normal);
        p.x = q.x, p.y = q.y;
    };
    t.box = [&axis, normal](DBox& b) { b.mirror(axis, normal); };
    t.segment = [&axis, normal](CurveSegment& s) { mirror(s, axis, normal); };
    t.item = [&axis, normal](ItemHeader* h) { mirrorItem(h, axis, normal); };
    return t;
}

// Pivot and angle are captured by value, so this transform does not depend on the lifetime of its
// arguments. The angle is in radians.
PlaneTransform rotationTransform(const Point2D& pivot, double radians) {
    PlaneTransform t;
    t.point = [pivot, radians](Point3D& p) { rotatePointXY(p.x, p.y, pivot.x, pivot.y, radians); };
    t.box = [pivot, radians](DBox& b) { b.rotate(pivot, radians); };
    t.segment = [pivot, radians](CurveSegment& s) { rotate(s, pivot, radians); };
    t.item = [pivot, radians](ItemHeader* h) { rotateItem(h, pivot, radians); };
    return t;
}

// The text box transformed, laid out again and turned to read upright.
void transformDimensionText(DimensionRecord& d, const PlaneTransform& t) {
    t.box(d.text.box);
    d.text.layout(false);
    d.text.box.normBox(kReadingDirection);
}

// Linear, angular and radial dimensions: the text keeps its anchor at the
// transformed anchor point, with the alignment it had.
void transformAnchoredDimension(DimensionRecord& d, const PlaneTransform& t) {
    int code = 0;
    Point3D anchor{};
    // The anchor is derived from the text box, so it has to be read before the box is transformed
    // and laid out again below.
    dimensionTextAnchor(d, code, anchor);
    for (Point3D* p : dimensionPoints(d)) t.point(*p);
    t.point(anchor);
    transformDimensionText(d, t);
    // The box position x, y refers to the current alignment. The box is therefore switched to the
    // anchor's code before the anchor is written into it, validated there, and then switched back,
    // which expresses the same place in the alignment it had before.
    const int saved = d.text.box.alignment;
    d.text.box.setAlignment(code);
    d.text.box.x = anchor.x;
    d.text.box.y = anchor.y;
    d.text.box.valid = 0;
    d.text.box.validate();
    d.text.box.setAlignment(saved);
    // The text keeps its new place: the update lays it out at its centre.
    if ((d.props.flags & kDimensionSubKinds) == kUpdatedDimension) {
        const DBox& box = d.text.box;
        // The average of the four corners is the centre of the box even when the text is turned.
        const double cx = (box.corner[0].x + box.corner[1].x + box.corner[2].x + box.corner[3].x) / 4;
        const double cy = (box.corner[0].y + box.corner[1].y + box.corner[2].y + box.corner[3].y) / 4;
        updateDimension(&d, true, cx, cy, false);
    }
}

Point3D pointAtAngle(const Point3D& centre, double radius, double radians) {
    return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians), 0.0};
}

double angleAbout(const Point3D& p, const Point3D& c) {
    return normalizeAngleRad(std::atan2(p.y - c.y, p.x - c.x));
}

// An arc dimension: centre at the third point, radius and angles in the
// values.  Afterwards the first point lies at the start angle and the second
// at the end angle.
void transformArcDimension(DimensionRecord& d, const PlaneTransform& t) {
    // This is a reference and not a copy: both end points must be computed from it before the loop
    // below transforms the dimension's points.
    const Point3D& centre = d.p3;
    const double r = d.radius;
    const double a0 = normalizeAngleRad(d.startAngle * kDegToRad);
    const double a1 = normalizeAngleRad(d.endAngle * kDegToRad);
    (t.mirror ? d.p2 : d.p1) = pointAtAngle(centre, r, a0);
    (t.mirror ? d.p1 : d.p2) = pointAtAngle(centre, r, a1);
    // For a mirror, p1 was placed at the old end angle and p2 at the old start angle, because
    // mirroring reverses the direction of the arc. Example: an arc from 0 to 90 degrees mirrored
    // in a vertical axis has p1 going from 90 to 90 and p2 from 0 to 180, giving 90 to 180.
    // Without the exchange it would read 180 to 450, the other three quarters of the circle. The
    // radius needs no update, as mirrors and rotations keep lengths.
    for (Point3D* p : dimensionPoints(d)) t.point(*p);
    double start = angleAbout(d.p1, d.p3) * kRadToDeg;
    double end = angleAbout(d.p2, d.p3) * kRadToDeg;
    // The end angle is kept at or above the start, so an arc from 350 to 10 degrees is stored as
    // 350 to 370. Equal angles stay equal.
    if (end < start) end += 360.0;
    d.startAngle = start;
    d.endAngle = end;
    transformDimensionText(d, t);
}

// A spot-elevation dimension: the text moves with the first point and keeps
// its angle.
void transformSpotDimension(DimensionRecord& d, const PlaneTransform& t) {
    // Copied because the loop overwrites p1. The difference is the shift for the text: if a
    // quarter turn about the origin takes p1 from (10, 0) to (0, 10), the text moves by (-10, 10)
    // without being turned.
    const Point3D before = d.p1;
    for (Point3D* p : dimensionPoints(d)) t.point(*p);
    Point3D shift{};
    subtractPoint3D(shift, d.p1, before);
    translateTextBox(d.text.box, shift.x, shift.y);
}

// The masked flags must equal exactly one of the listed values. With no sub-kind bit set, or with
// several, the dimension is left unchanged.
void transformDimension(DimensionRecord& d, const PlaneTransform& t) {
    switch (d.props.flags & kDimensionSubKinds) {
    case 0x10000:
    case 0x20000:
    case 0x40000:
    case 0x80000:
    case 0x100000:
        transformAnchoredDimension(d, t);
        break;
    case kArcDimension:
        transformArcDimension(d, t);
        break;
    case kSpotDimension:
        transformSpotDimension(d, t);
        break;
    default:
        break;
    }
}

// The contour rebuilt from its pieces as a line, polyline or spline.
void transformContour(ContourLine& line, const PlaneTransform& t) {
    // Keeps the low 16 flag bits and replaces everything above them: 0x00451234 becomes
    // 0x00021234. This and the pen width are applied even when the contour turns out to have no
    // pieces.
    line.props.flags = (line.props.flags & 0xffffu) | kContourSubKind;
    line.props.penWidth = 2.0;
    const int n = std::min(line.pieceCount, line.pieces._limit);
    if (n <= 0) return;
    // The pieces are copied out first because the converters at the end clear the contour's own
    // pieces before storing the new ones.
    std::vector<ContourPiece> pieces(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) getContourPiece(&line, i, pieces[i]);
    auto at = [](const Point2D& p) { return Point3D{p.x, p.y, 0.0}; };
    // A single straight piece needs just two points, so it goes through a line item and returns
    // before a vertex list is set up.
    if (!line.smooth && n == 1) {
        LineItem temp;
        temp.header.kind = Kind::Line;
        temp.start = at(pieces[0].start);
        temp.end = at(pieces[0].end);
        t.point(temp.start);
        t.point(temp.end);
        convertSegmentToDinamic(&temp, &line);
        return;
    }
    VertexListItem temp;
    temp.header.kind = line.smooth ? Kind::Spline : Kind::Polyline;
    initVertexList(&temp);
    if (line.smooth) {
        for (int i = 0; i < n; ++i) {
            const ContourPiece& p = pieces[i];
            // One node describes one whole piece with both ends and both tangents, so n pieces
            // give n nodes.
            CurveNode node{at(p.start), at(p.startTangent), at(p.end), at(p.endTangent)};
            setCurveVertex(&temp, &node, i);
        }
        // The list is transformed as an item and not point by point: t.point would treat a tangent
        // as a position and add the pivot's offset to a direction.
        t.item(&temp.header);
        convertCurveToDinamic(&temp, &line);
    } else {
        // Straight pieces are taken to join end to start: the first start and then each end are
        // read, so 3 pieces give vertices 0 to 3, from which the converter makes 3 pieces again.
        Point3D first = at(pieces[0].start);
        setCurveVertex(&temp, &first, 0);
        for (int i = 0; i < n; ++i) {
            Point3D p = at(pieces[i].end);
            setCurveVertex(&temp, &p, i + 1);
        }
        t.item(&temp.header);
        convertPointsToDinamic(&temp, &line);
    }
    // Both the smooth and the straight branch arrive here, so the temporary list is released in
    // either case.
    freeVertexList(&temp);
}

void transformLane(DBLane& lane, const std::function<void(DBLaneSegment&)>& each) {
    const std::int32_t n = lane.segments.usedCount();
    for (std::int32_t i = 0; i < n; ++i)
        if (DBLaneSegment* s = lane.segments.elementAt(i)) each(*s);
    // The bounds are computed afresh from the changed segments, since turning an axis-parallel box
    // does not in general give the box of the turned content.
    lane.calcBounds();
}

template <class T>
std::int32_t usedCount(const BoundedList<T>& list) {
    return list._handle ? std::clamp(list._count, 0, list._limit) : 0;
}

// Every point, curve and link point of a crossing, then its bounds.
void transformCrossing(DBCrossing& c, const std::function<void(Point3D&)>& point,
                       const std::function<void(CurveSegment&)>& segment) {
    // The stored bounds are not touched in this routine. Callers deal with them afterwards:
    // translateCrossing shifts them, mirrorCrossing and rotateCrossing recompute them.
    for (std::int32_t i = 0, n = usedCount(c.segmentList); i < n; ++i) {
        CrossingSide* side = c.segmentList.elementAt(i);
        for (int k = 0; side && k < 3; ++k) {
            point(side->laneEnds[k]);
            point(side->cutPoints[k]);
        }
    }
    for (std::int32_t i = 0, n = usedCount(c.corners); i < n; ++i) {
        NumberedChain* corner = c.corners.elementAt(i);
        for (int k = 0; corner && k < corner->chain.count(); ++k)
            if (CurveSegment* piece = corner->chain.at(k)) segment(*piece);
    }
    for (EdgeList* list : {&c.centerPoints, &c.sidePoints}) {
        for (std::int32_t i = 0, n = usedCount(*list); i < n; ++i) {
            NetEdge* e = list->elementAt(i);
            if (!e) continue;
            // The edge keeps its position and its two foot points as plain x, y pairs, so they are
            // lifted into temporary points for the callback and written back.
            Point3D a{e->x, e->y, 0.0}, b{e->sideA.footX, e->sideA.footY, 0.0},
                d{e->sideB.footX, e->sideB.footY, 0.0};
            point(a), point(b), point(d);
            e->x = a.x, e->y = a.y;
            e->sideA.footX = b.x, e->sideA.footY = b.y;
            e->sideB.footX = d.x, e->sideB.footY = d.y;
        }
    }
}

}  // namespace

void translate(CurveSegment& s, double dx, double dy, double dz) {
    auto shift = [&](Point3D& p) { p.x += dx, p.y += dy, p.z += dz; };
    switch (s.kind) {
    case kSegmentLine:
        shift(s.start), shift(s.end);
        break;
    case kSegmentCircle:
        shift(s.centre);
        break;
    case kSegmentArc:
        // All three points shift together; moving just the ends would take them off the circle
        // around the centre.
        shift(s.start), shift(s.end), shift(s.centre);
        break;
    default:
        break;
    }
}

void translateTextBox(DBox& box, double dx, double dy) {
    box.x += dx;
    box.y += dy;
    // Clearing the mark makes validate work out the corners again from the new reference point.
    box.valid = 0;
    box.validate();
}

void translateDimension(DimensionRecord& d, double dx, double dy) {
    // One routine serves all sub-kinds here, because a shift changes neither the text angle nor
    // the stored start and end angles of an arc.
    for (Point3D* p : dimensionPoints(d)) move(*p, dx, dy);
    translateTextBox(d.text.box, dx, dy);
}

void translateSectionDrawing(SectionDrawingItem& s, double dx, double dy) {
    s.anchorPoint.x += dx;
    s.anchorPoint.y += dy;
    // Reused for the three arrays: recordsOf sets it in each condition before the loop reads it.
    std::int32_t n = 0;
    if (VertexListItem* v = recordsOf<VertexListItem>(s.curves, s.curveCount, n))
        for (int i = 0; i < n; ++i) translateItem(v[i], dx, dy);
    if (LineItem* l = recordsOf<LineItem>(s.lines, s.lineCount, n))
        for (int i = 0; i < n; ++i) move(l[i].start, dx, dy), move(l[i].end, dx, dy);
    if (DBText* t = recordsOf<DBText>(s.texts, s.textCount, n))
        for (int i = 0; i < n; ++i) translateTextBox(t[i].box, dx, dy);
}

void translateFeature22(RoadItem& r, double dx, double dy) {
    movePoints(r.nodes, r.nodeCount, dx, dy);
    movePoints(r.centreLine, r.centreCount, dx, dy);
    // Both sides share one face count, and each block is still checked against its own size.
    moveFaces(r.faces0, r.facesPerSide, dx, dy);
    moveFaces(r.faces1, r.facesPerSide, dx, dy);
    movePointLists(r.sideLists1, dx, dy);
    movePointLists(r.sideLists2, dx, dy);
}

void translateFeature23(PathItem& p, double dx, double dy) {
    movePoints(p.nodes, p.nodeCount, dx, dy);
    movePoints(p.centreLine, p.centreCount, dx, dy);
}

void translateContourPiece(ContourPiece& piece, double dx, double dy) {
    // The tangents stay as they are, since a direction is not affected by a shift.
    move(piece.start, dx, dy);
    move(piece.end, dx, dy);
}

void translateContourLine(ContourLine& line, double dx, double dy) {
    line.box[0] += dx, line.box[1] += dy, line.box[2] += dx, line.box[3] += dy;
    // The box has already moved at this point. A list without capacity, or with a negative lock
    // count, is not locked and its pieces are not visited.
    if (line.pieces._limit <= 0 || line.pieces._data.lockCount < 0) return;
    const int n = std::min(line.pieceCount, line.pieces._limit);
    ContourPiece* pieces = line.pieces.lock();
    for (int i = 0; pieces && i < n; ++i) translateContourPiece(pieces[i], dx, dy);
    line.pieces.unlock();
}

void translateLane(DBLane& lane, double dx, double dy) {
    const std::int32_t n = lane.segments.usedCount();
    for (std::int32_t i = 0; i < n; ++i)
        if (DBLaneSegment* s = lane.segments.elementAt(i)) s->translate(dx, dy, 0.0);
    // A shifted box still fits exactly, so the bounds can be moved along without a new pass over
    // the segments.
    lane.bounds[0] += dx, lane.bounds[1] += dy, lane.bounds[2] += dx, lane.bounds[3] += dy;
}

void translateCrossing(DBCrossing& c, double dx, double dy) {
    transformCrossing(
        c, [&](Point3D& p) { move(p, dx, dy); }, [&](CurveSegment& s) { translate(s, dx, dy, 0.0); });
    c.bounds[0] += dx, c.bounds[1] += dy, c.bounds[2] += dx, c.bounds[3] += dy;
}

void dimensionTextAnchor(const DimensionRecord& d, int& alignment, Point3D& anchor) {
    static constexpr int codes[] = {513, 257, 1};
    const int mode = getDimensionMode(&d);
    // Modes outside 1 to 3 are pulled to the nearest one: mode 0 gives 513 and mode 5 gives 1.
    alignment = codes[std::clamp(mode, 1, 3) - 1];
    // Aligning a copy yields the reference point for that code while the dimension's own box keeps
    // its alignment.
    DBox copy = d.text.box;
    copy.setAlignment(alignment);
    anchor = {copy.x, copy.y, 0.0};
}

void mirrorDimension(DimensionRecord& d, const LineItem& axis, const Point2D& normal) {
    transformDimension(d, mirrorTransform(axis, normal));
}
void rotateDimension(DimensionRecord& d, const Point2D& pivot, double radians) {
    transformDimension(d, rotationTransform(pivot, radians));
}
void mirrorContourLine(ContourLine& line, const LineItem& axis, const Point2D& normal) {
    transformContour(line, mirrorTransform(axis, normal));
}
void rotateContourLine(ContourLine& line, const Point2D& pivot, double radians) {
    transformContour(line, rotationTransform(pivot, radians));
}
void mirrorLane(DBLane& lane, const LineItem& axis, const Point2D& normal) {
    // Each segment mirrors itself, so no PlaneTransform is built for lanes.
    transformLane(lane, [&](DBLaneSegment& s) { s.mirror(axis, normal); });
}
void rotateLane(DBLane& lane, const Point2D& pivot, double radians) {
    transformLane(lane, [&](DBLaneSegment& s) { s.rotate(pivot, radians); });
}
void mirrorCrossing(DBCrossing& c, const LineItem& axis, const Point2D& normal) {
    const PlaneTransform t = mirrorTransform(axis, normal);
    transformCrossing(c, t.point, t.segment);
    // Must follow the transform, as the bounds are derived from the points just changed.
    c.calcBounds();
}
void rotateCrossing(DBCrossing& c, const Point2D& pivot, double radians) {
    const PlaneTransform t = rotationTransform(pivot, radians);
    transformCrossing(c, t.point, t.segment);
    c.calcBounds();
}
