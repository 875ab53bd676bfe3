/*
 * Turns a changed location, a ring of points, a segment or a moved point into a plan shape that
 * can be tested, sampled and drawn. Each shape is filled by its init, and the other methods only
 * read what init stored, so init has to come first. Containment ignores z throughout. Samples,
 * whether a single anchor or a whole outline, reach the caller's list through appendOne, and the
 * helpers that add several put the list's count back when one of them fails. Outlines are held or
 * built as curve segments, so circles, polygon edges and bands share one sampling path.
 */
#include "terrain/surface_elements.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <vector>

#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "geometry/curve_segment_drawing.h"
#include "geometry/curve_segments.h"
#include "geometry/kernel/geometry_utilities.h"
#include "platform/units_angle.h"

namespace {

constexpr double kEps = kTolerance;
constexpr double kRadiansToDegrees = 57.29577951307855;
constexpr double kQuarterTurn = 1.570796326795;
constexpr double kFullTurn = 2.0 * std::numbers::pi;
// The parameter step of drawn curves.
constexpr double kDrawStep = 0.05;
const Point3D kUp{0.0, 0.0, 1.0};

// Heights play no part: a point 50 above p at the same x and y is at distance 0.
double planDistance(double x, double y, const Point3D& p) { return std::hypot(x - p.x, y - p.y); }

// The angle brought into [0, 2 pi): a value within 1e-8 of 2 pi counts as 0.
double normalisedAngle(double a) {
    while (a < -kEps) a += kFullTurn;
    while (a >= kFullTurn - kEps) a -= kFullTurn;
    return a;
}

// One sample appended; 1, or -1 when the list cannot take it.
int appendOne(SampleVertexList& list, const Point3D& position, const Point3D& vector, int32_t flags) {
    // A list without storage gets it on the first append, so a caller may pass one that was never
    // sized.
    if (!list.hasStorage() && !list.setSize(5, 5)) return -1;
    SampleVertex v;
    v.position = position;
    v.vector = vector;
    v.flags = flags;
    return list.append(v) ? 1 : -1;
}

void drawPointItem(const Point3D& at, const PropertyBlock& props, int mode) {
    PointItem item;
    item.header.kind = Kind::Point;
    initItemFromDefaults(Kind::Point, &item.header, false);
    // The caller's properties go in after the defaults, so they have the last word.
    item.props = props;
    item.position = at;
    redrawItem(&item.header, mode, kDrawStep);
}

// A box of zero size, since the anchor is a single point.
void pointBox(const Point3D& p, double& minX, double& minY, double& maxX, double& maxY) {
    minX = maxX = p.x;
    minY = maxY = p.y;
}

// The plan box of the points within the radius of p.
void radiusBox(const Point3D& p, double radius, double& minX, double& minY, double& maxX, double& maxY) {
    minX = p.x - radius;
    minY = p.y - radius;
    maxX = p.x + radius;
    maxY = p.y + radius;
}

CurveSegment lineSegment(const Point3D& from, const Point3D& to) {
    CurveSegment s;
    s.kind = kSegmentLine;
    s.start = from;
    s.end = to;
    return s;
}

Point3D offsetBy(const Point3D& p, double dx, double dy) { return Point3D{p.x + dx, p.y + dy, p.z}; }

}  // namespace

// ---- shared helpers -----------------------------------------------------------------------------

void makeArcSegment(CurveSegment& segment, const Point3D& centre, double radius, const Point3D& start,
                    const Point3D& end) {
    segment.centre = centre;
    segment.start = start;
    segment.end = end;
    segment.radius = radius;
    // Equal ends say nothing about how far round the curve goes, so they are taken as a full turn
    // and not as an arc of no length. The radius is stored as given and not compared with the
    // distance of the ends from the centre.
    if (std::fabs(start.x - end.x) >= kEps || std::fabs(start.y - end.y) >= kEps) {
        segment.kind = kSegmentArc;
        segment.startAngle = safeAtan2(start.y - centre.y, start.x - centre.x) * kRadiansToDegrees;
        segment.endAngle = safeAtan2(end.y - centre.y, end.x - centre.x) * kRadiansToDegrees;
        // The sweep runs counter-clockwise, so the end angle may not lie below the start. From
        // straight above the centre (90) to straight right of it (0) the end becomes 360, a sweep
        // of 270 degrees.
        if (segment.endAngle < segment.startAngle) segment.endAngle += 360.0;
    } else {
        segment.kind = kSegmentCircle;
        segment.startAngle = segment.endAngle = 0.0;
    }
}

int appendSegmentSamples(const CurveSegment& segment, double step, bool withStart, bool withEnd,
                         const Point3D& vector, int32_t flags, SampleVertexList& list) {
    BoundedDynList<Point3D> points;
    points.setSize(5, 5);
    // The positions are collected in a list of their own first, so a segment that cannot be
    // sampled leaves the caller's list without new entries.
    const int n = appendSamples(segment, step, withStart, withEnd, points);
    if (n < 0) return -1;
    if (!list.hasStorage() && !list.setSize(5, 5)) return -1;
    const int32_t before = list._count;
    for (int i = 0; i < n; ++i) {
        if (appendOne(list, *points.elementAt(i), vector, flags) < 0) {
            // Setting the count back drops the samples of this segment that were already appended.
            list._count = before;
            return -1;
        }
    }
    return n;
}

namespace {
// The pieces of an outline in order, each sampled without its start and
// with its end, so that a point two pieces share is delivered once; no
// vector, no flags. The number of samples, or -1 with the list as it was.
int appendOutlineSamples(const CurveSegment* pieces, size_t n, double step, SampleVertexList& list) {
    // appendSegmentSamples only takes back its own piece. This count, read before the first piece,
    // also lets the pieces that succeeded be dropped when a later one fails.
    const int32_t before = list._count;
    int total = 0;
    for (size_t i = 0; i < n; ++i) {
        const int k = appendSegmentSamples(pieces[i], step, false, true, Point3D{}, 0, list);
        if (k < 0) {
            list._count = before;
            return -1;
        }
        total += k;
    }
    return total;
}
}  // namespace

// ---- circle -------------------------------------------------------------------------------------

void CircleElement::init(const Point3D& centre, double radius) {
    circle.kind = kSegmentCircle;
    circle.centre = centre;
    // The rim point gets z 0 whatever the height of the centre; the centre keeps its z, which
    // emitPrimary delivers.
    circle.start = circle.end = Point3D{centre.x + radius, centre.y, 0.0};
    circle.radius = radius;
    circle.startAngle = circle.endAngle = 0.0;
}

void CircleElement::reset() { clear(circle); }

bool CircleElement::contains(double x, double y, double) const {
    // With a radius of 0 nothing is inside, not even the centre, because 0 < 0 fails.
    return planDistance(x, y, circle.centre) < circle.radius;
}

int CircleElement::emitPrimary(double, SampleVertexList& list) {
    return appendOne(list, circle.centre, kUp, SampleBit::FixedNormal | SampleBit::Anchor);
}

int CircleElement::emitOutline(double step, SampleVertexList& list) {
    return appendOutlineSamples(&circle, 1, step, list);
}

void CircleElement::drawMarker(PropertyBlock props, int mode) { drawPointItem(circle.centre, props, mode); }

void CircleElement::drawOutline(PropertyBlock props, int mode) { draw(circle, props, mode); }

void CircleElement::getBox(double& minX, double& minY, double& maxX, double& maxY) const {
    pointBox(circle.centre, minX, minY, maxX, maxY);
}

// Unlike getBox, this covers the whole area in which contains can say yes.
bool CircleElement::reachBox(double& minX, double& minY, double& maxX, double& maxY) const {
    radiusBox(circle.centre, circle.radius, minX, minY, maxX, maxY);
    return true;
}

// ---- polygon ------------------------------------------------------------------------------------

void PolygonElement::init(const Point3D& referencePoint, Handle ring, int32_t ringCount) {
    reference = referencePoint;
    // The old points go first, so each early return below leaves an empty polygon that still has
    // its new reference. The ring passed in must therefore not be this element's own Handle.
    release();
    if (!ring || ringCount <= 0) return;
    // The product is formed in 64 bits so that the limits below see its true value: 100,000,000
    // points of 24 bytes are 2,400,000,000 bytes, more than an int32_t holds.
    const int64_t bytes = static_cast<int64_t>(ringCount) * static_cast<int64_t>(sizeof(Point3D));
    // A ring longer than its Handle is not read past the Handle's end.
    if (bytes > getHandleSize(ring) || bytes > INT32_MAX) return;
    points = newHandle(static_cast<int32_t>(bytes));
    if (!points) return;
    std::memcpy(points->data, ring->data, static_cast<std::size_t>(bytes));
    // The count is set only once the copy is complete, so a count above 0 means that points holds
    // that many entries.
    count = ringCount;
}

void PolygonElement::reset() {
    release();
    reference = Point3D{};
}

// The reference stays as it is; reset clears that as well.
void PolygonElement::release() {
    disposeHandle(points);
    count = 0;
}

bool PolygonElement::contains(double x, double y, double) const {
    // The closing point is stored, so a triangle has 4 points and anything with 3 or fewer
    // encloses no area.
    return count > 3 && pointInPolygon(Point2D{x, y}, points, count) == 2;
}

int PolygonElement::emitPrimary(double, SampleVertexList& list) {
    if (count <= 3) return -1;
    return appendOne(list, reference, kUp, SampleBit::FixedNormal | SampleBit::Anchor);
}

int PolygonElement::emitOutline(double step, SampleVertexList& list) {
    if (!points || count < 2) return 0;
    const auto* p = handleData<Point3D>(points);
    std::vector<CurveSegment> edges;
    edges.reserve(static_cast<size_t>(count) - 1);
    // A ring of n points gives n - 1 edges, the closing one included because the last point
    // repeats the first: a square is 5 points and 4 edges. The ends are copied into the segments,
    // so sampling no longer depends on the Handle's data.
    for (int32_t i = 0; i + 1 < count; ++i) edges.push_back(lineSegment(p[i], p[i + 1]));
    return appendOutlineSamples(edges.data(), edges.size(), step, list);
}

void PolygonElement::drawMarker(PropertyBlock props, int mode) { drawPointItem(reference, props, mode); }

void PolygonElement::drawOutline(PropertyBlock props, int mode) {
    if (!points) return;
    for (int32_t i = 1; i < count; ++i) {
        // The data pointer is fetched anew for each edge, so none is held across the call to
        // redrawItem.
        const auto* p = handleData<Point3D>(points);
        LineItem item;
        item.header.kind = Kind::Line;
        initItemFromDefaults(Kind::Line, &item.header, false);
        item.props = props;
        item.start = p[i - 1];
        item.end = p[i];
        redrawItem(&item.header, mode, kDrawStep);
    }
}

void PolygonElement::getBox(double& minX, double& minY, double& maxX, double& maxY) const {
    pointBox(reference, minX, minY, maxX, maxY);
}

bool PolygonElement::reachBox(double& minX, double& minY, double& maxX, double& maxY) const {
    // The same limit as in contains: a polygon that can contain nothing has no reach, and the box
    // arguments stay untouched.
    if (count <= 3 || !points) return false;
    const Point3D* p = handleData<Point3D>(points);
    minX = maxX = p[0].x;
    minY = maxY = p[0].y;
    for (int32_t i = 1; i < count; ++i) {
        minX = std::fmin(minX, p[i].x);
        maxX = std::fmax(maxX, p[i].x);
        minY = std::fmin(minY, p[i].y);
        maxY = std::fmax(maxY, p[i].y);
    }
    return true;
}

// ---- band ---------------------------------------------------------------------------------------

void BandElement::init(const Point3D& p1, const Point3D& p2, double bandWidth) {
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double length = std::hypot(dx, dy);
    // Ends closer together than the tolerance give no usable direction. The unit vector is then 0
    // instead of a division by almost nothing, the offsets vanish, and makeArcSegment turns both
    // end pieces into full circles of the band's width.
    const double ux = length > kEps ? dx / length : 0.0;
    const double uy = length > kEps ? dy / length : 0.0;
    // The offset to the left of the direction of travel.
    const double c = std::cos(kQuarterTurn), s = std::sin(kQuarterTurn);
    // The unit direction turned by a quarter and scaled to the width. For (0,0) to (10,0) and
    // width 2 the offset is (0,2), give or take rounding.
    const double nx = bandWidth * ux * c - bandWidth * uy * s;
    const double ny = bandWidth * ux * s + bandWidth * uy * c;

    centre = lineSegment(p1, p2);
    width = bandWidth;
    // Each piece starts where the one before ends, and the last returns to the start of the first;
    // emitOutline leaves out every start and relies on this. In the example: (0,-2) to (10,-2),
    // round p2 to (10,2), back to (0,2), round p1 to (0,-2). Offsets keep the z of their own end,
    // so the sides follow the slope of the centre line.
    outline[0] = lineSegment(offsetBy(p1, -nx, -ny), offsetBy(p2, -nx, -ny));
    makeArcSegment(outline[1], p2, bandWidth, offsetBy(p2, -nx, -ny), offsetBy(p2, nx, ny));
    outline[2] = lineSegment(offsetBy(p2, nx, ny), offsetBy(p1, nx, ny));
    makeArcSegment(outline[3], p1, bandWidth, offsetBy(p1, nx, ny), offsetBy(p1, -nx, -ny));
}

void BandElement::reset() {
    clear(centre);
    for (CurveSegment& s : outline) clear(s);
    width = 0.0;
}

bool BandElement::contains(double x, double y, double) const {
    double fx = x, fy = y;
    // Only the centre segment and the width count here, not the outline pieces, so a change of
    // either has to go through init to keep the test and the drawn rim in agreement.
    return distanceTo(centre, fx, fy) < width;
}

Point3D BandElement::slopeNormal(const Point3D& p1, const Point3D& p2) {
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double a = normalisedAngle(safeAtan2(dy, dx));
    // The slope angle is taken against the plan length. A rise of 3 over 4 along +x has sine 0.6
    // and cosine 0.8, giving (-0.6, 0, 0.8); a fall of 3 gives (0.6, 0, 0.8). The z part does not
    // turn negative, as the slope stays within a quarter turn of level.
    const double s = normalisedAngle(safeAtan2(p2.z - p1.z, std::hypot(dx, dy)));
    // The normal leans against the rise: a plane climbing towards p2 has
    // its normal pointing back towards p1.
    return Point3D{-std::sin(s) * std::cos(a), -std::sin(s) * std::sin(a), std::cos(s)};
}

int BandElement::emitPrimary(double step, SampleVertexList& list) {
    // The segment is straight, so one normal serves all its samples. They are fixed but carry no
    // anchor flag, unlike the primary samples of the other shapes.
    return appendSegmentSamples(centre, step, true, true, slopeNormal(centre.start, centre.end),
                                SampleBit::FixedNormal, list);
}

int BandElement::emitOutline(double step, SampleVertexList& list) {
    return appendOutlineSamples(outline, std::size(outline), step, list);
}

void BandElement::drawMarker(PropertyBlock props, int mode) { draw(centre, props, mode); }

void BandElement::drawOutline(PropertyBlock props, int mode) {
    for (const CurveSegment& piece : outline) draw(piece, props, mode);
}

void BandElement::getBox(double& minX, double& minY, double& maxX, double& maxY) const {
    minX = std::fmin(centre.start.x, centre.end.x);
    maxX = std::fmax(centre.start.x, centre.end.x);
    minY = std::fmin(centre.start.y, centre.end.y);
    maxY = std::fmax(centre.start.y, centre.end.y);
}

bool BandElement::reachBox(double& minX, double& minY, double& maxX, double& maxY) const {
    getBox(minX, minY, maxX, maxY);
    // Widening by the width on every side also takes in the round ends: (0,0) to (10,0) with width
    // 2 reaches from (-2,-2) to (12,2).
    minX -= width;
    minY -= width;
    maxX += width;
    maxY += width;
    return true;
}

// ---- point pair ---------------------------------------------------------------------------------

void PointPairElement::init(const PointItem& uneditedPoint, const PointItem& movedPoint, double pairRadius) {
    // Only the positions are taken over, so later changes to the two items do not reach this
    // element.
    unedited = uneditedPoint.position;
    moved = movedPoint.position;
    radius = pairRadius;
}

void PointPairElement::reset() {
    unedited = moved = Point3D{};
    radius = 0.0;
}

bool PointPairElement::contains(double x, double y, double) const {
    // Two separate discs, not the strip between them: after a move from (0,0) to (10,0) with
    // radius 3, the point (5,0) is outside.
    return planDistance(x, y, moved) < radius || planDistance(x, y, unedited) < radius;
}

int PointPairElement::emitPrimary(double, SampleVertexList& list) {
    // The vector is zero and FixedNormal is not set, so this sample gives a position without
    // prescribing a slope.
    return appendOne(list, moved, Point3D{}, SampleBit::SinglePoint | SampleBit::Anchor);
}

void PointPairElement::drawMarker(PropertyBlock props, int mode) { drawPointItem(moved, props, mode); }

void PointPairElement::getBox(double& minX, double& minY, double& maxX, double& maxY) const {
    pointBox(moved, minX, minY, maxX, maxY);
}

bool PointPairElement::reachBox(double& minX, double& minY, double& maxX, double& maxY) const {
    double x0, y0, x1, y1;
    radiusBox(moved, radius, minX, minY, maxX, maxY);
    radiusBox(unedited, radius, x0, y0, x1, y1);
    // The box spans both discs and the gap between them, in that example x from -3 to 13, so a
    // position inside the box still needs contains to decide.
    minX = std::fmin(minX, x0);
    minY = std::fmin(minY, y0);
    maxX = std::fmax(maxX, x1);
    maxY = std::fmax(maxY, y1);
    return true;
}
