// Building a lane segment from its centre line (straight, bend or arc), the
// restoring of trimmed side ends, and the road and path settings a segment
// carries and hands on.
#include <cmath>

#include "database/document_record.h"
#include "records/feature_records.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "geometry/curve_segments.h"
#include "geometry/kernel/geometry_utilities.h"
#include "platform/units_angle.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"

namespace {

// Cosine of roughly 1.15 degrees. buildBend compares it with the cosine between tangent and chord,
// and a larger value means the curve is too flat to be worth an arc.
constexpr double kStraightCosine = 0.9998;
// Half of pi, in radians, unlike the stored arc angles, which are in degrees.
constexpr double kQuarterTurn = 1.570796326795;
constexpr std::uint32_t kDirectionBits = LaneSegmentFlag::Forward | LaneSegmentFlag::Backward;
constexpr std::uint32_t kRoadOrPath = LaneSegmentFlag::Road | LaneSegmentFlag::Path;
constexpr std::int32_t kRoadKind = 22;
constexpr std::int32_t kPathKind = 23;

bool finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Compares each axis on its own and ignores z, so two points that differ only in height count as
// the same and cannot span a straight segment.
bool samePlanPoint(const Point3D& a, const Point3D& b) {
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
}

// The width a build uses: the argument unless it is (nearly) 0, then the
// segment's own.  0 (refused) for an argument that is not finite and when the
// result is not a positive finite width.
double resolvedWidth(const DBLaneSegment& segment, double width) {
    // Tested first because a NaN would fail the comparison below and silently fall back to the
    // segment's own width.
    if (!std::isfinite(width)) return 0.0;
    const double w = std::fabs(width) >= kTolerance ? width : segment.width();
    // A negative argument is not replaced by the segment's own width: -3 passes the line above and
    // is refused here.
    if (!std::isfinite(w) || std::fabs(w) < kTolerance || w < 0.0) return 0.0;
    return w;
}

// (x, y) divided by its length; the zero vector for a length not above 1e-8.
Point2D unitOf(double x, double y) {
    const double len = std::hypot(x, y);
    // Written as a negated comparison so that a NaN length also ends in the zero vector.
    if (!(len > kTolerance)) return {0.0, 0.0};
    return {x / len, y / len};
}

// Clears both direction bits before setting one, so a segment never carries Forward and Backward
// together after a build.
void setDirection(DBLaneSegment& s, bool forward) {
    s.props.flags &= ~kDirectionBits;
    s.props.flags |= forward ? LaneSegmentFlag::Forward : LaneSegmentFlag::Backward;
}

void setHalfWidths(DBLaneSegment& s, double halfWidth) {
    for (double& h : s.halfWidths) h = halfWidth;
}

void setLine(CurveSegment& piece, double x1, double y1, double z1, double x2, double y2, double z2) {
    piece.kind = kSegmentLine;
    piece.start = {x1, y1, z1};
    piece.end = {x2, y2, z2};
}

// Start and end angle (degrees) of the arc about c through a and b, the end
// never below the start.
void arcAngles(const Point3D& c, const Point3D& a, const Point3D& b, double& start, double& end) {
    start = safeAtan2(a.y - c.y, a.x - c.x) * kRadToDeg;
    end = safeAtan2(b.y - c.y, b.x - c.x) * kRadToDeg;
    // Both angles come from atan2 and lie within one turn, so a single added turn is enough: 170
    // and -170 become 170 and 190, a sweep of 20 degrees across the cut.
    if (end < start) end += 360.0;
}

// The side pieces of an arc segment about the centre piece's centre.
void setArcSides(DBLaneSegment& s, double halfWidth) {
    const CurveSegment& c = s.centreLine;
    const bool circle = c.kind == kSegmentCircle;
    setArc(s.leftSide, c.centre, c.radius - halfWidth, c.startAngle, c.endAngle, circle, c.start.z, c.end.z);
    setArc(s.rightSide, c.centre, c.radius + halfWidth, c.startAngle, c.endAngle, circle, c.start.z, c.end.z);
}

// A side re-derived from its centre and end points after one end was put
// back: an arc between them, or a full circle when they meet.
void rederiveArcSide(CurveSegment& side) {
    if (!samePlanPoint(side.start, side.end)) {
        side.kind = kSegmentArc;
        arcAngles(side.centre, side.start, side.end, side.startAngle, side.endAngle);
    } else {
        side.kind = kSegmentCircle;
        // Zero for both angles is the same form setArc gives a full circle.
        side.startAngle = 0.0;
        side.endAngle = 0.0;
    }
}

}  // namespace

// Fills every geometric field of an arc piece, with angles in degrees. The end points are computed
// from the angles: radius 10 about the origin from 0 to 90 starts at (10, 0) and ends at (0, 10).
// A full circle ignores the given angles and starts and ends at angle 0.
void setArc(CurveSegment& piece, const Point3D& centre, double radius, double startAngle, double endAngle,
            bool fullCircle, double zStart, double zEnd) {
    piece.kind = fullCircle ? kSegmentCircle : kSegmentArc;
    piece.centre = centre;
    piece.radius = radius;
    if (fullCircle) {
        piece.startAngle = 0.0;
        piece.endAngle = 0.0;
        piece.start = {centre.x + radius, centre.y, 0.0};
        piece.end = piece.start;
    } else {
        piece.startAngle = startAngle;
        piece.endAngle = endAngle;
        const double a1 = startAngle * kDegToRad;
        const double a2 = endAngle * kDegToRad;
        piece.start = {centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1), 0.0};
        piece.end = {centre.x + radius * std::cos(a2), centre.y + radius * std::sin(a2), 0.0};
    }
    // Heights come from the arguments and not from centre.z. They are set after both branches
    // because a circle copies its start to its end, and the two heights may still differ.
    piece.start.z = zStart;
    piece.end.z = zEnd;
}

// ------------------------------------------------------------------ builders

bool DBLaneSegment::buildStraight(const Point3D& p1, const Point3D& p2, double width, bool forward) {
    const double w = resolvedWidth(*this, width);
    // All refusals come before the first assignment, so a false return leaves the segment as it
    // was.
    if (w == 0.0 || !finite(p1) || !finite(p2) || samePlanPoint(p1, p2)) return false;
    const double h = w * 0.5;
    const Point2D u = unitOf(p2.x - p1.x, p2.y - p1.y);
    const double c = std::cos(kQuarterTurn);
    const double s = std::sin(kQuarterTurn);
    // The unit direction turned a quarter turn to the left and scaled to the half width. From (0,
    // 0) to (10, 0) with width 4 the offset is (0, 2), so the left side runs at y = 2 and the
    // right side at y = -2.
    const double ox = (u.x * c - u.y * s) * h;
    const double oy = (u.x * s + u.y * c) * h;
    segmentKind = LaneSegmentShape::Straight;
    setLine(centreLine, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z);
    setLine(leftSide, p1.x + ox, p1.y + oy, p1.z, p2.x + ox, p2.y + oy, p2.z);
    setLine(rightSide, p1.x - ox, p1.y - oy, p1.z, p2.x - ox, p2.y - oy, p2.z);
    setHalfWidths(*this, h);
    setDirection(*this, forward);
    return true;
}

// Finds the arc that leaves p1 along the tangent (dx, dy) and passes through p2. Its centre lies
// on the normal to the tangent at p1 and on the perpendicular bisector of the chord. With p1 (0,
// 0), tangent (1, 0) and p2 (10, 10) the centre is (0, 10) and the radius 10.
bool DBLaneSegment::buildBend(const Point3D& p1, const Point3D& p2, double dx, double dy, double width,
                              bool forward) {
    const double w = resolvedWidth(*this, width);
    if (w == 0.0 || !finite(p1) || !finite(p2) || !std::isfinite(dx) || !std::isfinite(dy)) return false;
    if ((std::fabs(dx) < kTolerance && std::fabs(dy) < kTolerance) || samePlanPoint(p1, p2)) return false;
    const Point2D t = unitOf(dx, dy);
    const Point2D c = unitOf(p2.x - p1.x, p2.y - p1.y);
    // A tangent almost along the chord would give a huge radius, so a straight segment is built
    // instead. The cosine is signed, so a tangent pointing away from p2 does not take this way.
    if (t.x * c.x + t.y * c.y > kStraightCosine) return buildStraight(p1, p2, width, forward);
    const Point2D m{(p1.x + p2.x) * 0.5, (p1.y + p2.y) * 0.5};
    Point2D centre;
    if (!lineIntersection({p1.x, p1.y}, {p1.x - t.y, p1.y + t.x}, m, {m.x - c.y, m.y + c.x}, centre))
        return false;
    const double h = w * 0.5;
    const double radius = std::hypot(centre.x - p1.x, centre.y - p1.y);
    // A radius not above the half width would give the left side no radius.
    if (!std::isfinite(radius) || !(radius - h > kTolerance)) return false;
    // The centre right of the tangent is a clockwise turn: stored reversed.
    const bool clockwise = (centre.x - p1.x) * dy - (centre.y - p1.y) * dx > 0.0;
    segmentKind = LaneSegmentShape::Bend;
    CurveSegment& a = centreLine;
    a.kind = kSegmentArc;
    a.centre = {centre.x, centre.y, 0.0};
    a.radius = radius;
    // Stored arcs always run counter-clockwise. For p2 (10, -10) with tangent (1, 0) the centre is
    // (0, -10), and the arc is kept from p2 at 0 degrees to p1 at 90. The whole points are
    // swapped, so each height stays with its own end.
    a.start = clockwise ? p2 : p1;
    a.end = clockwise ? p1 : p2;
    arcAngles(a.centre, a.start, a.end, a.startAngle, a.endAngle);
    setArcSides(*this, h);
    setHalfWidths(*this, h);
    // Swapping the ends of a clockwise bend reverses its stored course, so the direction is
    // flipped to keep the travel the caller asked for.
    setDirection(*this, clockwise ? !forward : forward);
    return true;
}

// Builds from a centre and angles in degrees, with the end not below the start. Nothing is changed
// when an argument is refused.
bool DBLaneSegment::buildArc(const Point3D& centre, double radius, double startAngle, double endAngle,
                             double width, double zStart, double zEnd, bool forward) {
    const double w = resolvedWidth(*this, width);
    if (w == 0.0 || !finite(centre) || !std::isfinite(radius) || !std::isfinite(startAngle) ||
        !std::isfinite(endAngle) || !std::isfinite(zStart) || !std::isfinite(zEnd))
        return false;
    const double h = w * 0.5;
    if (std::fabs(radius) < kTolerance || radius < 0.0 || startAngle - kTolerance > endAngle) return false;
    // The left side's radius is the radius less the half width and must stay above the tolerance:
    // radius 3 with width 6 is refused.
    if (!(radius - h > kTolerance)) return false;
    // Equal angles mean a full circle, not an empty arc. Stored circles have 0 for both angles, so
    // their own values lead back here when restoreEdgeEnds rebuilds them.
    const bool circle = std::fabs(startAngle - endAngle) < kTolerance;
    segmentKind = circle ? LaneSegmentShape::Circle : LaneSegmentShape::Bend;
    setArc(centreLine, centre, radius, startAngle, endAngle, circle, zStart, zEnd);
    setArcSides(*this, h);
    setHalfWidths(*this, h);
    setDirection(*this, forward);
    return true;
}

// Bit 1 of ends restores the start of both sides, bit 2 their end, and 3 does both. The untrimmed
// sides are rebuilt from the centre line in a scratch segment, and only the chosen end points are
// copied back, so a trimmed end that was not asked for stays trimmed.
bool DBLaneSegment::restoreEdgeEnds(int ends) {
    const bool forward = (props.flags & LaneSegmentFlag::Forward) != 0;
    // The builders take a full width and halve it again, so a half width of 2 is passed as 4.
    const double width = 2.0 * halfWidths[0];
    DBLaneSegment scratch;
    const CurveSegment& c = centreLine;
    bool built = false;
    switch (segmentKind) {
    case LaneSegmentShape::Straight:
        built = scratch.buildStraight(c.start, c.end, width, forward);
        break;
    case LaneSegmentShape::Circle:
    case LaneSegmentShape::Bend:
        built = scratch.buildArc(c.centre, c.radius, c.startAngle, c.endAngle, width, c.start.z, c.end.z,
                                 forward);
        break;
    default:
        // Other shapes have no side ends to rebuild, which counts as success.
        return true;
    }
    if (!built) return false;
    if (ends & 1) {
        leftSide.start = scratch.leftSide.start;
        rightSide.start = scratch.rightSide.start;
    }
    if (ends & 2) {
        leftSide.end = scratch.leftSide.end;
        rightSide.end = scratch.rightSide.end;
    }
    // After an end point has moved, the old angles of an arc side no longer fit it. Straight sides
    // are described by their end points alone.
    if (segmentKind != LaneSegmentShape::Straight && (ends & 3)) {
        rederiveArcSide(leftSide);
        rederiveArcSide(rightSide);
    }
    return true;
}

// ------------------------------------------------------------------ road and path settings

bool DBLaneSegment::setRoadOrPath(std::int32_t kind) {
    if (kind != kRoadKind && kind != kPathKind) return false;
    // Both bits are cleared first, so the segment is a road or a path but not both. An unknown
    // kind returns before this and changes nothing.
    props.flags &= ~kRoadOrPath;
    props.flags |= kind == kRoadKind ? LaneSegmentFlag::Road : LaneSegmentFlag::Path;
    return true;
}

// Takes the document's default settings for the segment's own kind. With neither or both of the
// Road and Path bits set, no branch matches and the result is false with nothing changed.
bool DBLaneSegment::applyDefaults() {
    if (!currentDocument) return false;
    const std::uint32_t kind = props.flags & kRoadOrPath;
    if (kind == LaneSegmentFlag::Road) {
        const RoadItem& d = currentDocument->defaultRoad;
        maxSlope = d.slopeLimit1;
        minSlope = d.slopeLimit2;
        makeSlopes = d.makeSlopes;
        // The two slant angles live in the document settings, not in the default road;
        // storeAsDefaults writes them back to the same place.
        slantUp = currentDocument->settings.roadSlantUp;
        slantDown = currentDocument->settings.roadSlantDown;
        props.penWidth = d.props.penWidth;
        props.colour = d.props.colour;
        // Only the half widths change, a default width of 6 giving 3. The side lines keep their
        // positions until a builder runs.
        setHalfWidths(*this, d.width * 0.5);
        return true;
    }
    if (kind == LaneSegmentFlag::Path) {
        // Paths have no slope faces here, so makeSlopes and the slants keep their values.
        const PathItem& d = currentDocument->defaultPath;
        maxSlope = d.slopeLimit1;
        minSlope = d.slopeLimit2;
        props.penWidth = d.props.penWidth;
        props.colour = d.props.colour;
        setHalfWidths(*this, d.width * 0.5);
        return true;
    }
    return false;
}

// The reverse of applyDefaults, field for field. It is const for the segment but changes the
// current document, so later calls of applyDefaults see the new values.
bool DBLaneSegment::storeAsDefaults() const {
    if (!currentDocument) return false;
    const std::uint32_t kind = props.flags & kRoadOrPath;
    if (kind == LaneSegmentFlag::Road) {
        RoadItem& d = currentDocument->defaultRoad;
        d.slopeLimit1 = maxSlope;
        d.slopeLimit2 = minSlope;
        d.makeSlopes = makeSlopes;
        currentDocument->settings.roadSlantUp = slantUp;
        currentDocument->settings.roadSlantDown = slantDown;
        d.props.penWidth = props.penWidth;
        d.props.colour = props.colour;
        d.width = width();
        return true;
    }
    if (kind == LaneSegmentFlag::Path) {
        PathItem& d = currentDocument->defaultPath;
        d.slopeLimit1 = maxSlope;
        d.slopeLimit2 = minSlope;
        d.props.penWidth = props.penWidth;
        d.props.colour = props.colour;
        d.width = width();
        return true;
    }
    return false;
}

// Hands the settings to a road item, including the line style, which the defaults do not cover.
// The slants are not copied here; setRoadSlopeFaces applies them. A segment without the Road bit
// leaves the item untouched.
bool DBLaneSegment::copyToRoad(RoadItem& road) const {
    if (!(props.flags & LaneSegmentFlag::Road)) return false;
    // The item keeps the id of the segment its settings came from.
    road.reservedWord2 = header.itemId;
    road.props.penWidth = props.penWidth;
    road.props.colour = props.colour;
    road.props.lineStyle = props.lineStyle;
    road.makeSlopes = makeSlopes;
    road.slopeLimit1 = maxSlope;
    road.slopeLimit2 = minSlope;
    road.width = width();
    return true;
}

bool DBLaneSegment::copyToPath(PathItem& path) const {
    if (!(props.flags & LaneSegmentFlag::Path)) return false;
    path.word2 = header.itemId;
    path.props.penWidth = props.penWidth;
    path.props.colour = props.colour;
    path.props.lineStyle = props.lineStyle;
    path.slopeLimit1 = maxSlope;
    path.slopeLimit2 = minSlope;
    path.width = width();
    return true;
}

// Gives each stretch between neighbouring nodes a rising face from slantUp and a falling one from
// slantDown. The road's nodes must be in place beforehand, as their count sets the number of
// stretches.
bool DBLaneSegment::setRoadSlopeFaces(RoadItem& road) const {
    if (!(props.flags & LaneSegmentFlag::Road)) return false;
    SlopeFace rising;
    SlopeFace falling;
    initSlopeFace(&rising);
    initSlopeFace(&falling);
    setSlopeFaceAngle(&rising, slantUp, 1);
    setSlopeFaceAngle(&falling, slantDown, 0);
    // A road of n nodes has n - 1 stretches: 4 nodes give the indices 2, 1 and 0, and fewer than 2
    // nodes give none.
    for (int i = road.nodeCount - 2; i >= 0; --i) {
        setRoadSlopeFace(&road, rising, i, 1);
        setRoadSlopeFace(&road, falling, i, 0);
    }
    // The same two faces serve all stretches, so they are freed only after the loop.
    freeSlopeFace(&rising);
    freeSlopeFace(&falling);
    return true;
}
