/*
 * Decides whether drawing items touch an axis-aligned rectangle given by the corners (x1, y1) and
 * (x2, y2). itemInRect picks the test from the record's kind; outlines and lines reduce to
 * segmentInRect, circles and arcs to circleItemInRect, and cubic curves to short chords sampled by
 * curveSectionInRect. The curve and contour tests keep the last measured box in file-level
 * variables between calls, so a caller may ask for reuse only while the item is unchanged.
 * pointInRect accepts the corners in either order, but the quick rejections compare x1 and y1 as
 * lower bounds, so callers should pass x1 <= x2 and y1 <= y2.
 */
#include "database/rect_tests.h"

#include <algorithm>
#include <cmath>

#include "records/contour_line.h"
#include "records/feature_records.h"
#include "database/text_records.h"
#include "geometry/kernel/construction.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/item_extents.h"
#include "platform/log_stream.h"
#include "platform/memory.h"
#include "platform/periodic.h"
#include "database/text_item.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"
#include "database/layers.h"

namespace {

constexpr double DegreesToRadians = 0.017453292519944444;

// Shortest distance from (px, py) to the segment A-B.
double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay;
    double len2 = dx * dx + dy * dy;
    // A segment of zero length has no direction; t stays 0 and the result is the distance to A.
    double t = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    // Clamping keeps the nearest point on the segment. For A (0, 0), B (10, 0) and the point (13,
    // 4), t is 1.3 and becomes 1, so the distance is measured from B and is 5.
    t = std::clamp(t, 0.0, 1.0);
    double qx = ax + t * dx - px, qy = ay + t * dy - py;
    return std::sqrt(qx * qx + qy * qy);
}

// Intersections of the circle with the unbounded line through A-B: 0, 1 or 2.
int lineCircleIntersections(double ax, double ay, double bx, double by, double cx, double cy, double r,
                            double out[2][2]) {
    double dx = bx - ax, dy = by - ay;
    double a = dx * dx + dy * dy;
    // Coinciding points define no line, and a is the divisor further down.
    if (a <= 0.0) return 0;
    double fx = ax - cx, fy = ay - cy;
    double b = 2.0 * (fx * dx + fy * dy);
    double c = fx * fx + fy * fy - r * r;
    // Solves a*t*t + b*t + c = 0 for the position t along A-B. With radius 5 about the origin and
    // the line from (0, 3) to (1, 3), a is 1, b is 0, c is -16 and disc is 64, which gives t = -4
    // and 4 and the points (-4, 3) and (4, 3).
    double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return 0;
    double s = std::sqrt(disc);
    double t0 = (-b - s) / (2.0 * a), t1 = (-b + s) / (2.0 * a);
    out[0][0] = ax + t0 * dx;
    out[0][1] = ay + t0 * dy;
    // A tangent line fills only out[0], so callers must read no more points than the returned
    // count.
    if (s == 0.0) return 1;
    out[1][0] = ax + t1 * dx;
    out[1][1] = ay + t1 * dy;
    return 2;
}

// Number of whole elements of T a list can supply: the stored count, capped by
// what its Handle really holds.
template <typename T>
int usableCount(Handle h, std::int32_t count) {
    if (!h || count <= 0) return 0;
    // The division drops an incomplete element at the end: 80 bytes hold three elements of 24
    // bytes, so a stored count of 10 is cut to 3.
    std::int64_t available = getHandleSize(h) / static_cast<std::int64_t>(sizeof(T));
    return static_cast<int>(std::min<std::int64_t>(count, available));
}

// True when the box lies wholly beside, above or below the rectangle.
bool boxOutside(const Point3D& lo, const Point3D& hi, double x1, double y1, double x2, double y2) {
    // The comparisons are strict, so a box that merely touches the rectangle is not outside and
    // goes on to the exact test.
    return hi.x < x1 || lo.x > x2 || hi.y < y1 || lo.y > y2;
}

// Angle of (dx, dy) in degrees; 0 when both differences are within 1e-8.
double angleDegrees(double dx, double dy) {
    // The result otherwise runs from -180 to 180, so callers that need an increasing range must
    // wrap it themselves.
    if (std::fabs(dx) <= 1e-8 && std::fabs(dy) <= 1e-8) return 0.0;
    return std::atan2(dy, dx) / (M_PI / 2.0) * 90.0;
}

// True when p lies inside or on the convex quadrilateral q[0..3] (in
// perimeter order, either sense).
bool pointInQuad(Point2D p, const Point2D q[4]) {
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        const Point2D& a = q[i];
        const Point2D& b = q[(i + 1) % 4];
        // The sign tells on which side of edge a-b the point lies. A point inside a convex shape
        // is on the same side of all four edges, whichever way round the corners run.
        double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // Within 1e-12 of zero the point counts as on the edge's line and votes for neither side,
        // which is what lets border points pass.
        if (cross > 1e-12)
            ++positive;
        else if (cross < -1e-12)
            ++negative;
    }
    return positive == 0 || negative == 0;
}

// Box kept by curveItemInRect for the item it measured last.
struct KeptBox {
    // Compared by address only. A changed item at the same address still matches, so the caller
    // must then ask for a new measurement; null matches no item.
    const void* item = nullptr;
    Point3D lo{}, hi{};
};
// Curves and contour lines have separate boxes, so testing one sort does not displace the box kept
// for the other.
KeptBox keptCurveBox;
KeptBox keptContourBox;

// A contour piece as a cubic curve node.
CurveNode contourNode(const ContourPiece& p) {
    CurveNode n;
    // The tests work in plan, so z is set to 0 throughout.
    n.start = {p.start.x, p.start.y, 0.0};
    n.startTangent = {p.startTangent.x, p.startTangent.y, 0.0};
    n.end = {p.end.x, p.end.y, 0.0};
    n.endTangent = {p.endTangent.x, p.endTangent.y, 0.0};
    return n;
}

// Break vertex j of a piece, or null past what the piece holds.
const ContourVertex* contourVertex(const ContourPiece& p, int j) {
    return j < p.vertexCount ? p.vertices.elementAt(j) : nullptr;
}

// The cap by the array's limit keeps loops within its allocated elements when the stored count is
// larger.
int contourVertexCount(const ContourPiece& p) { return std::min<int>(p.vertexCount, p.vertices._limit); }

}  // namespace

// The minimum and maximum make the corner order irrelevant here, and RectTolerance widens the
// rectangle on every side, so points on the border or just beyond it count as inside.
bool pointInRect(double x, double y, double x1, double y1, double x2, double y2) {
    return x >= std::min(x1, x2) - RectTolerance && x <= std::max(x1, x2) + RectTolerance &&
           y >= std::min(y1, y2) - RectTolerance && y <= std::max(y1, y2) + RectTolerance;
}

bool pointInRect(Point2D p, double x1, double y1, double x2, double y2) {
    return pointInRect(p.x, p.y, x1, y1, x2, y2);
}

bool pointItemInRect(const PointItem& item, double x1, double y1, double x2, double y2) {
    return pointInRect(item.position.x, item.position.y, x1, y1, x2, y2);
}

// Points exactly on the rim count as inside.
bool pointInCircle(double x, double y, double cx, double cy, double radius) {
    return std::hypot(x - cx, y - cy) <= radius;
}

// Goes from cheap to costly: an end point inside settles it, then both ends beyond the same side
// rule it out, and only then are the edges intersected.
bool segmentInRect(Point3D a, Point3D b, double x1, double y1, double x2, double y2) {
    if (pointInRect(a.x, a.y, x1, y1, x2, y2) || pointInRect(b.x, b.y, x1, y1, x2, y2)) return true;
    // This rejects only segments with both ends past one common side. One from (-5, 5) to (15, 5)
    // against the rectangle 0,0 to 10,10 passes on, because its ends lie beyond different sides.
    if ((a.x < x1 && b.x < x1) || (a.x > x2 && b.x > x2) || (a.y < y1 && b.y < y1) || (a.y > y2 && b.y > y2))
        return false;
    // With both ends outside, a segment can reach the interior only by cutting an edge, so testing
    // the four edges is enough.
    const Point2D edges[4][2] = {{{x1, y1}, {x2, y1}},   // bottom
                                 {{x1, y1}, {x1, y2}},   // left
                                 {{x1, y2}, {x2, y2}},   // top
                                 {{x2, y1}, {x2, y2}}};  // right
    for (const auto& e : edges) {
        Point3D hit;
        // Every result other than kSegmentsApart counts as contact; the computed point itself is
        // not used.
        if (segmentIntersection(a, b, e[0], e[1], hit) != kSegmentsApart) return true;
    }
    return false;
}

// Tests the drawn outline, not the disc: a rectangle lying wholly inside a circle is no hit unless
// centreCounts is set and the centre falls in it.
bool circleItemInRect(const CircleItem& item, double x1, double y1, double x2, double y2, bool centreCounts) {
    const double cx = item.centre.x, cy = item.centre.y, r = item.radius;
    // Uses the box of the full circle for arcs too, so for them it is only a coarse first
    // rejection.
    if (cx + r < x1 || cx - r > x2 || cy + r < y1 || cy - r > y2) return false;
    if (centreCounts && pointInRect(cx, cy, x1, y1, x2, y2)) return true;

    // Every kind other than Arc is treated as a full circle, so a caller that builds a temporary
    // arc must set its kind.
    if (item.header.kind != Kind::Arc) {
        // An extreme point inside the rectangle also catches a small circle that lies wholly
        // within it and cuts no edge.
        const double extremes[4][2] = {{cx + r, cy}, {cx - r, cy}, {cx, cy + r}, {cx, cy - r}};
        for (const auto& p : extremes)
            if (pointInRect(p[0], p[1], x1, y1, x2, y2)) return true;
        const double corners[4][2] = {{x1, y1}, {x2, y2}, {x1, y2}, {x2, y1}};
        int inside = 0;
        for (const auto& c : corners)
            if (pointInCircle(c[0], c[1], cx, cy, r)) ++inside;
        // With some corners inside and some outside, the outline must pass between them. For
        // radius 5 about the origin and the rectangle 3,3 to 10,10, only the corner (3, 3), at
        // distance 4.24, is inside, so this is a hit.
        if (inside >= 1 && inside <= 3) return true;
        if (inside == 4) return false;  // the rectangle lies wholly inside the circle
        // No corner inside: the circle still crosses the rectangle when an
        // edge comes within the radius of the centre (a circle that cuts
        // through one side without reaching a corner or an extreme point).
        const double edges[4][4] = {{x1, y1, x1, y2}, {x2, y1, x2, y2}, {x1, y1, x2, y1}, {x1, y2, x2, y2}};
        for (const auto& e : edges)
            if (distanceToSegment(cx, cy, e[0], e[1], e[2], e[3]) <= r) return true;
        return false;
    }

    const double a0 = item.startAngle * DegreesToRadians, a1 = item.endAngle * DegreesToRadians;
    // Testing the two ends first catches an arc that lies wholly within the rectangle and
    // therefore crosses none of its edges.
    if (pointInRect(cx + r * std::cos(a0), cy + r * std::sin(a0), x1, y1, x2, y2) ||
        pointInRect(cx + r * std::cos(a1), cy + r * std::sin(a1), x1, y1, x2, y2))
        return true;
    // The order matters: the first two edges are vertical and the last two horizontal, and the
    // range check below selects the coordinate by index.
    const double edges[4][4] = {{x1, y1, x1, y2}, {x2, y1, x2, y2}, {x1, y1, x2, y1}, {x1, y2, x2, y2}};
    for (int i = 0; i < 4; ++i) {
        const auto& e = edges[i];
        double pts[2][2];
        int n = lineCircleIntersections(e[0], e[1], e[2], e[3], cx, cy, r, pts);
        for (int k = 0; k < n; ++k) {
            double px = pts[k][0], py = pts[k][1];
            // The intersections belong to the unbounded line, so each must still be checked
            // against the extent of the edge. Only the coordinate that varies along the edge needs
            // checking.
            bool within = i < 2 ? (py >= y1 && py <= y2) : (px >= x1 && px <= x2);
            if (!within) continue;
            // On the arc when its distance to the arc (which respects the
            // angular range, also for angles far from 0 to 360) is below 1e-8.
            Point2D onArc{px, py};
            if (distanceToArcItem(onArc, item) < 1e-8) return true;
        }
    }
    return false;
}

bool polylineInRect(const VertexListItem& item, double x1, double y1, double x2, double y2) {
    // One vertex makes no segment, so such a polyline is never hit.
    if (!item.vertices || item.vertexCount < 2) return false;
    std::int64_t available = getHandleSize(item.vertices) / static_cast<std::int64_t>(sizeof(Point3D));
    int n = static_cast<int>(std::min<std::int64_t>(item.vertexCount, available));
    const Point3D* v = handleData<Point3D>(item.vertices);
    // Only consecutive vertices are joined; nothing is tested from the last back to the first, and
    // a rectangle enclosed by the polyline without touching it is no hit.
    for (int i = 1; i < n; ++i)
        if (segmentInRect(v[i - 1], v[i], x1, y1, x2, y2)) return true;
    return false;
}

bool DBTextInBox(const DBText& text, double x1, double y1, double x2, double y2) {
    // Validation works on this local box, leaving the text's own box as it is; a text whose stored
    // box is not valid is therefore validated again on each call.
    DBox box = text.box;
    if (!box.valid && !box.validate()) {
        traceMessage("DBTextInBox: invalid DBText textbox");
        return false;
    }
    const Point2D* c = box.corner;
    // The upright box around the possibly rotated corners serves only to reject distant texts
    // quickly.
    double lx = c[0].x, hx = c[0].x, ly = c[0].y, hy = c[0].y;
    for (int i = 1; i < 4; ++i) {
        lx = std::min(lx, c[i].x);
        hx = std::max(hx, c[i].x);
        ly = std::min(ly, c[i].y);
        hy = std::max(hy, c[i].y);
    }
    if (x1 > hx || lx > x2 || y1 > hy || ly > y2) return false;
    for (int i = 0; i < 4; ++i)
        if (pointInRect(c[i], x1, y1, x2, y2)) return true;
    // Perimeter order of the corners: c0, c1, c3, c2.
    const Point2D quad[4] = {c[0], c[1], c[3], c[2]};
    // Covers a rectangle that lies wholly inside the text box, where no text corner is in the
    // rectangle and no edges cross.
    const Point2D rectCorners[4] = {{x1, y1}, {x2, y2}, {x1, y2}, {x2, y1}};
    for (const auto& rc : rectCorners)
        if (pointInQuad(rc, quad)) return true;
    // Covers boxes that cross without either holding a corner of the other, such as a text
    // spanning 0 to 100 by 4 to 6 and a rectangle spanning 40 to 60 by 0 to 10.
    for (int i = 0; i < 4; ++i) {
        Point3D a{quad[i].x, quad[i].y, 0.0}, b{quad[(i + 1) % 4].x, quad[(i + 1) % 4].y, 0.0};
        if (segmentInRect(a, b, x1, y1, x2, y2)) return true;
    }
    return false;
}

bool arcPolylineInRect(const VertexListItem& item, double x1, double y1, double x2, double y2) {
    int n = usableCount<ArcVertex>(item.vertices, item.vertexCount);
    if (n < 2) return false;
    const ArcVertex* v = handleData<ArcVertex>(item.vertices);
    for (int i = 1; i < n; ++i) {
        // The radius, centre and turn of a vertex describe the piece that arrives at it from the
        // previous one, so those of vertex 0 are never read.
        const ArcVertex& prev = v[i - 1];
        const ArcVertex& cur = v[i];
        // A radius of 0 or less marks a straight piece.
        if (cur.radius <= 0.0) {
            if (segmentInRect(prev.point, cur.point, x1, y1, x2, y2)) return true;
            continue;
        }
        double aCur = angleDegrees(cur.point.x - cur.centre.x, cur.point.y - cur.centre.y);
        double aPrev = angleDegrees(prev.point.x - cur.centre.x, prev.point.y - cur.centre.y);
        // The sign of turn decides which vertex gives the start angle, because the arc handed on
        // runs from start to end with increasing angle.
        double start = cur.turn >= 0.0 ? aCur : aPrev;
        double end = cur.turn >= 0.0 ? aPrev : aCur;
        // Brings the end into the full turn that begins at the start. A start of 170 and an end of
        // -170 become 170 to 190, an arc of 20 degrees.
        if (end < start || end > start + 360.0) wrapIntoPeriod(end, start, 360.0);
        CircleItem arc;
        arc.header.kind = Kind::Arc;
        arc.centre = cur.centre;
        arc.radius = cur.radius;
        arc.startAngle = start;
        arc.endAngle = end;
        // The arc's centre counts as a hit here, even when the arc itself stays clear of the
        // rectangle.
        if (circleItemInRect(arc, x1, y1, x2, y2, true)) return true;
    }
    return false;
}

// Walks the curve from tStart to tEnd in chords and tests each one. The step should divide 1
// evenly, as 0.05 and 0.1 do, because the walk ends once t reaches 1.0001.
bool curveSectionInRect(const CurveNode& node, double x1, double y1, double x2, double y2, double step,
                        double tStart, double tEnd) {
    // Written as a negation so that a step that is not a number is refused along with zero and
    // negative ones, which would never finish.
    if (!(step > 0.0)) return false;
    Point3D lo, hi;
    // The box is that of the whole node even when only a section is tested, so it can reject but
    // never confirm.
    curveNodeHullBox(node, lo, hi);
    if (boxOutside(lo, hi, x1, y1, x2, y2)) return false;
    Point2D prev = node.pointAt(tStart);
    // The first sample after tStart is the next multiple of step, so sections share the same
    // sample grid. With tStart 0.25, tEnd 0.47 and step 0.1 the samples are 0.3, 0.4 and 0.47.
    double t = (std::floor(tStart / step) + 1.0) * step;
    if (t >= 1.0001) return false;
    // The margin above 1 absorbs rounding from the repeated additions; a t slightly past tEnd is
    // cut back to it in the loop.
    while (t < 1.0001) {
        if (t > tEnd) t = tEnd;
        Point2D p = node.pointAt(t);
        if (segmentInRect({prev.x, prev.y, 0.0}, {p.x, p.y, 0.0}, x1, y1, x2, y2)) return true;
        // The exact comparison is sound because an overshooting t has just been set to tEnd
        // itself.
        if (t == tEnd) break;
        prev = p;
        t += step;
    }
    return false;
}

bool curveItemInRect(const VertexListItem& item, double x1, double y1, double x2, double y2, bool reuseBox) {
    // The kept box is only trusted for the item it was measured for.
    if (!reuseBox || keptCurveBox.item != &item) {
        keptCurveBox.item = &item;
        GetItemBox(&item.header, keptCurveBox.lo, keptCurveBox.hi);
    }
    // The test for an empty box comes first because such a box has no extent to compare.
    if (isEmptyBox(keptCurveBox.lo, keptCurveBox.hi) ||
        boxOutside(keptCurveBox.lo, keptCurveBox.hi, x1, y1, x2, y2))
        return false;
    int n = usableCount<CurveNode>(item.vertices, item.vertexCount);
    const CurveNode* nodes = n > 0 ? handleData<CurveNode>(item.vertices) : nullptr;
    // Step 0.05 gives twenty chords for each node.
    for (int i = 0; i < n; ++i)
        if (curveSectionInRect(nodes[i], x1, y1, x2, y2, 0.05, 0.0, 1.0)) return true;
    // When its handles are shown, a curve can also be hit by them. They lie a third of the tangent
    // from each end, the inner control points of the same cubic in Bezier form.
    if (item.props.flags & ItemFlag::ShowHandles) {
        for (int i = 0; i < n; ++i) {
            const CurveNode& c = nodes[i];
            if (pointInRect(c.start.x + c.startTangent.x / 3.0, c.start.y + c.startTangent.y / 3.0, x1, y1, x2,
                            y2) ||
                pointInRect(c.end.x - c.endTangent.x / 3.0, c.end.y - c.endTangent.y / 3.0, x1, y1, x2, y2))
                return true;
        }
    }
    return false;
}

bool hatchInRect(const HatchItem& item, double x1, double y1, double x2, double y2) {
    int n = usableCount<Point3D>(item.outline, item.outlineCount);
    const Point3D* outline = n > 0 ? handleData<Point3D>(item.outline) : nullptr;
    for (int i = 1; i < n; ++i)
        if (segmentInRect(outline[i - 1], outline[i], x1, y1, x2, y2)) return true;
    if (item.fillMode == 0) {
        int m = usableCount<Point3D>(item.hatchLines, item.hatchPointCount);
        const Point3D* h = m > 0 ? handleData<Point3D>(item.hatchLines) : nullptr;
        // Hatch points come in pairs, one pair for each line; an unpaired last point is ignored,
        // so five points give two lines.
        for (int i = 0; i + 1 < m; i += 2)
            if (segmentInRect(h[i], h[i + 1], x1, y1, x2, y2)) return true;
        return false;
    }
    // For the other fill modes the area itself counts. Since no outline segment touched the
    // rectangle, a closed outline holds either all of it or none, and one corner can answer for
    // the whole.
    return n >= 3 && pointInPolygonXY(x1, y1, item.outline, n) > 0;
}

// Stricter than hatchInRect: an outline vertex must lie in the rectangle, and an edge merely
// passing through does not count.
bool hatchPointsInRect(const HatchItem& item, double x1, double y1, double x2, double y2) {
    int n = usableCount<Point3D>(item.outline, item.outlineCount);
    const Point3D* outline = n > 0 ? handleData<Point3D>(item.outline) : nullptr;
    for (int i = 0; i < n; ++i)
        if (pointInRect(outline[i].x, outline[i].y, x1, y1, x2, y2)) return true;
    return false;
}

// Shared by the site features. Nodes are joined in order without a closing segment, and the
// enclosed area does not count, so a rectangle inside a large feature is no hit.
bool outlineInRect(Handle nodes, std::int32_t nodeCount, double x1, double y1, double x2, double y2) {
    int n = usableCount<Point3D>(nodes, nodeCount);
    const Point3D* v = n > 0 ? handleData<Point3D>(nodes) : nullptr;
    for (int i = 1; i < n; ++i)
        if (segmentInRect(v[i - 1], v[i], x1, y1, x2, y2)) return true;
    return false;
}

// Only the node outline is tested; the centre line and side lists play no part.
bool roadInRect(const RoadItem& item, double x1, double y1, double x2, double y2) {
    return outlineInRect(item.nodes, item.nodeCount, x1, y1, x2, y2);
}

bool pathInRect(const PathItem& item, double x1, double y1, double x2, double y2) {
    return outlineInRect(item.nodes, item.nodeCount, x1, y1, x2, y2);
}

bool plateauInRect(const PlateauItem& item, double x1, double y1, double x2, double y2) {
    return outlineInRect(item.nodes, item.nodeCount, x1, y1, x2, y2);
}

bool housePlotInRect(const HousePlotItem& item, double x1, double y1, double x2, double y2) {
    return outlineInRect(item.nodes, item.nodeCount, x1, y1, x2, y2);
}

bool boundaryInRect(const BoundaryItem& item, double x1, double y1, double x2, double y2) {
    return outlineInRect(item.nodes, item.nodeCount, x1, y1, x2, y2);
}

bool blockModelInRect(const BlockModelItem& item, double x1, double y1, double x2, double y2) {
    // The outline is tried first; the model's own lines are examined only when it misses.
    if (outlineInRect(item.nodes, item.nodeCount, x1, y1, x2, y2)) return true;
    int n = usableCount<BlockModelLine>(item.lines, item.lineCount);
    const BlockModelLine* lines = n > 0 ? handleData<BlockModelLine>(item.lines) : nullptr;
    for (int i = 0; i < n; ++i)
        if (segmentInRect(lines[i].start, lines[i].end, x1, y1, x2, y2)) return true;
    return false;
}

// With honourMarks, only sections flagged at their end vertex count; without it, whole pieces do.
// reuseBox skips measuring when this same line was the last one measured.
bool contourInRect(const ContourLine& line, double x1, double y1, double x2, double y2, bool honourMarks,
                   bool reuseBox) {
    if (!reuseBox || keptContourBox.item != &line) {
        keptContourBox.item = &line;
        GetItemBox(&line.header, keptContourBox.lo, keptContourBox.hi);
    }
    if (isEmptyBox(keptContourBox.lo, keptContourBox.hi) ||
        boxOutside(keptContourBox.lo, keptContourBox.hi, x1, y1, x2, y2))
        return false;
    const int pieces = std::min<int>(line.pieceCount, line.pieces._limit);
    // On a smooth line, selection overrides the marks and the whole curve counts. The straight
    // branch below does not consult it.
    const bool selected = line.header.state == 2;
    for (int i = 0; i < pieces; ++i) {
        const ContourPiece* piece = line.pieces.elementAt(i);
        if (!piece) break;
        const int nv = contourVertexCount(*piece);
        if (line.smooth) {
            const CurveNode node = contourNode(*piece);
            if (honourMarks && !selected) {
                for (int j = 1; j < nv; ++j) {
                    const ContourVertex* a = contourVertex(*piece, j - 1);
                    const ContourVertex* b = contourVertex(*piece, j);
                    // The flags of a vertex describe the section that ends at it, and one bit of
                    // AllSet is enough to make that section count.
                    if (!a || !b || !(b->flags & ContourVertexFlag::AllSet)) continue;
                    // Two vertices at practically the same t enclose no section.
                    if (std::fabs(b->t - a->t) < 1e-8) continue;
                    if (curveSectionInRect(node, x1, y1, x2, y2, 0.1, a->t, b->t)) return true;
                }
                continue;
            }
            if (curveSectionInRect(node, x1, y1, x2, y2, 0.1, 0.0, 1.0)) return true;
            // The handle points count once a vertex after the first carries Bit16. They belong to
            // the piece, not to the vertex, so the first such vertex settles it and the loop ends.
            for (int j = 1; j < nv; ++j) {
                const ContourVertex* v = contourVertex(*piece, j);
                if (!v || !(v->flags & ContourVertexFlag::Bit16)) continue;
                if (pointInRect(node.start.x + node.startTangent.x / 3.0,
                                node.start.y + node.startTangent.y / 3.0, x1, y1, x2, y2) ||
                    pointInRect(node.end.x - node.endTangent.x / 3.0, node.end.y - node.endTangent.y / 3.0, x1,
                                y1, x2, y2))
                    return true;
                break;
            }
            continue;
        }
        const Point3D p0{piece->start.x, piece->start.y, 0.0};
        const Point3D p1{piece->end.x, piece->end.y, 0.0};
        if (!honourMarks) {
            if (segmentInRect(p0, p1, x1, y1, x2, y2)) return true;
            continue;
        }
        // The t of each vertex is its fraction along the straight piece. From (0, 0) to (10, 0)
        // with t values 0, 0.3 and 1, a flag on the second vertex makes only the stretch from x =
        // 0 to 3 count.
        if (nv > 2) {
            const ContourVertex* first = contourVertex(*piece, 0);
            Point3D prev{p0.x + (p1.x - p0.x) * (first ? first->t : 0.0),
                         p0.y + (p1.y - p0.y) * (first ? first->t : 0.0), 0.0};
            for (int j = 1; j < nv; ++j) {
                const ContourVertex* v = contourVertex(*piece, j);
                if (!v) break;
                Point3D cur{p0.x + (p1.x - p0.x) * v->t, p0.y + (p1.y - p0.y) * v->t, 0.0};
                if ((v->flags & ContourVertexFlag::AllSet) &&
                    (std::fabs(cur.x - prev.x) >= 1e-8 || std::fabs(cur.y - prev.y) >= 1e-8) &&
                    segmentInRect(prev, cur, x1, y1, x2, y2))
                    return true;
                // Moves on for unmarked sections too, otherwise the next marked section would
                // start too early and cover the gap.
                prev = cur;
            }
        } else {
            // With two vertices the flags of the second stand for the whole piece; with fewer
            // there is no such vertex and the piece is not hit.
            const ContourVertex* v = contourVertex(*piece, 1);
            if (v && (v->flags & ContourVertexFlag::AllSet) && segmentInRect(p0, p1, x1, y1, x2, y2))
                return true;
        }
    }
    return false;
}

bool dimensionInRect(const DimensionRecord& item, double x1, double y1, double x2, double y2,
                     bool extensionsIgnored) {
    if (item.header.kind == Kind::DimensionVariant) {
        // Arc dimension: the arc about the third point with the dimension's
        // radius and its start and end angle (degrees), or its text.
        CircleItem arc;
        arc.header.kind = Kind::Arc;
        arc.centre = item.p3;
        arc.radius = item.radius;
        arc.startAngle = item.startAngle;
        arc.endAngle = item.endAngle;
        return circleItemInRect(arc, x1, y1, x2, y2, true) || DBTextInBox(item.text, x1, y1, x2, y2);
    }
    // A record of another kind is refused, since its fields would not have this layout.
    if (item.header.kind != Kind::Dimension) return false;
    if (segmentInRect(item.p1, item.p2, x1, y1, x2, y2) || DBTextInBox(item.text, x1, y1, x2, y2)) return true;
    // The segments p1-p3 and p2-p4 count only when the caller has not excluded them.
    if (extensionsIgnored) return false;
    return segmentInRect(item.p1, item.p3, x1, y1, x2, y2) || segmentInRect(item.p2, item.p4, x1, y1, x2, y2);
}

bool sectionDrawingInRect(const SectionDrawingItem& item, double x1, double y1, double x2, double y2,
                          bool skipHiddenLines) {
    int nt = usableCount<DBText>(item.texts, item.textCount);
    const DBText* texts = nt > 0 ? handleData<DBText>(item.texts) : nullptr;
    for (int i = 0; i < nt; ++i)
        if (DBTextInBox(texts[i], x1, y1, x2, y2)) return true;
    int nl = usableCount<LineItem>(item.lines, item.lineCount);
    const LineItem* lines = nl > 0 ? handleData<LineItem>(item.lines) : nullptr;
    for (int i = 0; i < nl; ++i) {
        // The option filters lines only; texts and curves are tested regardless of it.
        if (skipHiddenLines && !isItemPickableByOption(&lines[i].header)) continue;
        if (segmentInRect(lines[i].start, lines[i].end, x1, y1, x2, y2)) return true;
    }
    int nc = usableCount<VertexListItem>(item.curves, item.curveCount);
    const VertexListItem* curves = nc > 0 ? handleData<VertexListItem>(item.curves) : nullptr;
    // Each curve is measured anew, which replaces the kept curve box; a later reuse request for
    // another item then measures again.
    for (int i = 0; i < nc; ++i)
        if (curveItemInRect(curves[i], x1, y1, x2, y2, false)) return true;
    return false;
}

// The pointer must lead to the complete record of its kind, not to a copied header, because each
// case reads the fields behind the header.
bool itemInRect(const ItemHeader* item, double x1, double y1, double x2, double y2, int tileIndex) {
    if (!item) return false;
    switch (item->kind) {
    case Kind::Point:
        return pointItemInRect(*reinterpret_cast<const PointItem*>(item), x1, y1, x2, y2);
    case Kind::Line: {
        const auto* line = reinterpret_cast<const LineItem*>(item);
        return segmentInRect(line->start, line->end, x1, y1, x2, y2);
    }
    case Kind::Circle:
    case Kind::Arc:
        return circleItemInRect(*reinterpret_cast<const CircleItem*>(item), x1, y1, x2, y2, true);
    case Kind::Polyline:
        return polylineInRect(*reinterpret_cast<const VertexListItem*>(item), x1, y1, x2, y2);
    case Kind::BlockReference:
        // Reported as touching without examining the reference, so a caller that needs an exact
        // answer must test it separately.
        return true;
    case Kind::Text:
    case Kind::TextVariant:
        return DBTextInBox(*reinterpret_cast<const DBText*>(item), x1, y1, x2, y2);
    case Kind::ArcPolyline:
        return arcPolylineInRect(*reinterpret_cast<const VertexListItem*>(item), x1, y1, x2, y2);
    case Kind::Spline:
    case Kind::Freehand:
        // A nonzero tileIndex allows the kept box to be reused, so an item tested tile by tile is
        // measured at index 0 and not again while it stays the last curve measured.
        return curveItemInRect(*reinterpret_cast<const VertexListItem*>(item), x1, y1, x2, y2, tileIndex != 0);
    case Kind::Hatch:
        return hatchInRect(*reinterpret_cast<const HatchItem*>(item), x1, y1, x2, y2);
    case Kind::BlockModel:
        return blockModelInRect(*reinterpret_cast<const BlockModelItem*>(item), x1, y1, x2, y2);
    case Kind::Road:
        return roadInRect(*reinterpret_cast<const RoadItem*>(item), x1, y1, x2, y2);
    case Kind::Path:
        return pathInRect(*reinterpret_cast<const PathItem*>(item), x1, y1, x2, y2);
    case Kind::Plateau:
        return plateauInRect(*reinterpret_cast<const PlateauItem*>(item), x1, y1, x2, y2);
    case Kind::HousePlot:
        return housePlotInRect(*reinterpret_cast<const HousePlotItem*>(item), x1, y1, x2, y2);
    case Kind::SiteBoundary:
        return boundaryInRect(*reinterpret_cast<const BoundaryItem*>(item), x1, y1, x2, y2);
    case Kind::ContourLine:
        // Marks are ignored and the box is measured on every call, whatever the tile index.
        return contourInRect(*reinterpret_cast<const ContourLine*>(item), x1, y1, x2, y2, false, false);
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return dimensionInRect(*reinterpret_cast<const DimensionRecord*>(item), x1, y1, x2, y2, false);
    case Kind::SectionDrawing:
        return sectionDrawingInRect(*reinterpret_cast<const SectionDrawingItem*>(item), x1, y1, x2, y2, false);
    case Kind::LaneSegment:
        return reinterpret_cast<const DBLaneSegment*>(item)->touchesRect(x1, y1, x2, y2);
    case Kind::Lane: {
        // Any segment in use touches; a lane without segments never does.
        const SegmentList& segments = reinterpret_cast<const DBLane*>(item)->segments;
        // Only segments in use are visited, not the whole capacity of the list.
        const int n = segments.usedCount();
        for (int i = 0; i < n; ++i) {
            const DBLaneSegment* segment = segments.elementAt(i);
            if (segment && segment->touchesRect(x1, y1, x2, y2)) return true;
        }
        return false;
    }
    case Kind::Crossing:
        return crossingInRect(*reinterpret_cast<const DBCrossing*>(item), x1, y1, x2, y2);
    default:
        // Kinds without a case, such as Block and VertexListPlain, are never hit.
        return false;
    }
}

bool lineInRect(const LineItem& line, double x1, double y1, double x2, double y2) {
    return segmentInRect(line.start, line.end, x1, y1, x2, y2);
}

// A nonzero flag lets the centre count as a hit.
bool arcInRect(const CircleItem& arc, double x1, double y1, double x2, double y2, int flag) {
    return circleItemInRect(arc, x1, y1, x2, y2, flag != 0);
}
