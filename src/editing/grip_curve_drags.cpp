/*
 * Runs the interactive grip drag of circles, arcs, arc polylines, splines and dimensions. A drag
 * begins by preparing the shared GripDragState; each cursor position then goes through a track
 * function, which edits copy A, the rubber lines or the outline polyline and returns flags for the
 * parts that changed, and the feedback function draws those parts. Copy B holds the item as stored
 * and is only read here, so results computed from it do not pile up from one cursor position to
 * the next. A begin has to succeed before tracking, because the tracking reads the vertex index,
 * corner flag, owner arc and outline set there. Settling turns the edited copy into a consistent
 * record or refuses it.
 */
#include "editing/grip_curve_drags.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/item_defaults.h"
#include "database/table_walk.h"
#include "records/vertex_lists.h"
#include "database/dimension_records.h"
#include "geometry/kernel/construction.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/item_snap_points.h"
#include "geometry/kernel/nearest_points.h"
#include "geometry/spline_items.h"
#include "platform/units_angle.h"
#include "geometry/curve_helpers.h"
#include "tools/input_wcontrol.h"
#include "plateaus/outline_tests.h"
#include "tools/tool_input.h"

namespace {

// ------------------------------------------------------------------ small geometry

Point2D minus(Point2D a, Point2D b) { return {a.x - b.x, a.y - b.y}; }
Point2D plus(Point2D a, Point2D b) { return {a.x + b.x, a.y + b.y}; }
Point2D scaled(Point2D a, double f) { return {a.x * f, a.y * f}; }
double length(Point2D v) { return std::hypot(v.x, v.y); }
double dot(Point2D a, Point2D b) { return a.x * b.x + a.y * b.y; }
bool coincide(Point2D a, Point2D b) { return length(minus(a, b)) <= kTolerance; }
// Projections and intersections can yield infinities or NaN for degenerate input, so the track
// functions test their results with this before anything is written to copy A.
bool finite(Point2D p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The direction of v in radians brought into [0, 2 pi): negative values get
// 2 pi added until they are at least -1e-8, and a value within 1e-8 of 2 pi
// or above it loses 2 pi.
double normalisedTurn(double radians) {
    // A value that is not finite would make the loops below useless or endless, so it counts as
    // direction 0.
    if (!std::isfinite(radians)) return 0.0;
    // fmod keeps the sign, so -90 degrees stays -90 here and the first loop makes it 270. A value
    // between -1e-8 and 0 is left slightly negative.
    double a = std::fmod(radians, kTwoPi);
    while (a < -kTolerance) a += kTwoPi;
    while (a >= kTwoPi - kTolerance) a -= kTwoPi;
    return a;
}
double directionOf(Point2D v) { return normalisedTurn(safeAtan2(v.y, v.x)); }

// Turns p (x and y; z kept) about the centre by the angle whose cosine and
// sine are given.
void turnAbout(Point3D& p, Point2D centre, double c, double s) {
    // Both offsets are taken before p is written; the y line would otherwise use an x that has
    // already been turned.
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    p.x = centre.x + dx * c - dy * s;
    p.y = centre.y + dx * s + dy * c;
}
void shiftBy(Point3D& p, Point2D d) {
    p.x += d.x;
    p.y += d.y;
}
void setXY(Point3D& p, Point2D q) {
    p.x = q.x;
    p.y = q.y;
}

// ------------------------------------------------------------------ vertex lists

template <class V>
std::vector<V> readVertices(const VertexListItem& item) {
    // A negative count is taken as an empty list; cast directly to size_t it would ask for a huge
    // vector.
    std::vector<V> v(static_cast<std::size_t>(std::max(0, item.vertexCount)));
    for (std::size_t i = 0; i < v.size(); ++i) getCurveVertex(&item, &v[i], static_cast<int>(i));
    return v;
}

// V has to be the vertex type that the list's kind stores: ArcVertex for arc polylines, CurveNode
// for splines. With an unchanged count the vertices are overwritten in place; otherwise the list
// is emptied and filled again.
template <class V>
void writeVertices(VertexListItem& item, const std::vector<V>& v) {
    const int n = static_cast<int>(v.size());
    if (n != item.vertexCount) {
        clearVertexList(&item);
        // The last vertex goes in first, at its final index, and the loop below then fills the
        // list from 0 and writes it once more. The test on n protects back(), which is undefined
        // on an empty vector; an empty v just leaves the list cleared.
        if (n > 0) setCurveVertex(&item, &v.back(), n - 1);
    }
    for (int i = 0; i < n; ++i) setCurveVertex(&item, &v[static_cast<std::size_t>(i)], i);
}

// The result is null when the element does not hold such a record, which is why the begin and
// track functions test it before use.
VertexListItem* vertexList(const ElementRef& e) { return GripDragState::as<VertexListItem>(e); }
CircleItem* circle(const ElementRef& e) { return GripDragState::as<CircleItem>(e); }

// ------------------------------------------------------------------ shared set-up

// The edit look on copy A; the item's own flags word is kept in the drag
// state.
void applyEditLook(GripDragState& drag) {
    ItemHeader* a = drag.copyA.held();
    const PropertyBlock* p = getItemPropPtr(a);
    if (!p) return;
    // Taken before the edit look is put on, so the value is the item's own. beginSplineDrag later
    // tests ShowHandles in it, so this has to run before that test.
    drag.savedFlags = p->flags;
    GripDragState::applyEditLook(a);
}

// A rubber line: a line record from the document's defaults.
LineItem newRubberLine() {
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.header.kind = Kind::Line;
    return line;
}

void setRubberLine(LineItem& line, Point2D from, Point2D to) {
    setXY(line.start, from);
    setXY(line.end, to);
}

}  // namespace

// ======================================================================
// Circles and arcs

CurveBeginResult beginCircleDrag(GripDragState& drag) {
    // For a full circle the grip code doubles as the number of the quadrant, so code 2 sets both
    // angles to 180 degrees. The kind stays Circle during the drag; settleArcSweep decides at the
    // end whether an arc has come of it.
    CircleItem* c = circle(drag.copyA);
    if (!c) return {};
    if (c->header.kind == Kind::Circle) {
        // The quadrant grabbed becomes both ends of the opened arc, the
        // cursor moving its start.
        c->startAngle = c->endAngle = drag.gripCode * 90.0;
        // Done after the angles are computed, since it overwrites the quadrant number they come
        // from. Every code but Radius becomes First, which makes trackCircleDrag move the start
        // angle.
        if (drag.gripCode != GripCode::Radius) drag.gripCode = GripCode::First;
    }
    applyEditLook(drag);
    return {true, true, true};
}

// Works on copy A alone: the radius or the moved angle is set afresh from the cursor, while the
// other angle is carried over from the previous call. On return the end angle is not below the
// start angle.
CurveFeedback trackCircleDrag(GripDragState& drag, const CurveTrackInput& in) {
    CircleItem* c = circle(drag.copyA);
    if (!c) return {};
    const Point2D centre = toPoint2D(c->centre);
    // A cursor on the centre gives neither a direction nor a usable radius. Copy A keeps its last
    // shape, and the empty result draws nothing.
    if (coincide(in.cursor, centre)) return {};
    if (drag.gripCode == GripCode::Radius) {
        c->radius = length(minus(in.cursor, centre));
        return {CurveFeedbackPart::CopyA};
    }
    if (drag.gripCode != GripCode::First && drag.gripCode != GripCode::Second) return {};
    const double cursorDeg = directionOf(minus(in.cursor, centre)) * kRadToDeg;
    double& moved = drag.gripCode == GripCode::First ? c->startAngle : c->endAngle;
    double& other = drag.gripCode == GripCode::First ? c->endAngle : c->startAngle;
    moved = cursorDeg;
    // An earlier call may have raised the end angle by 360, so it is brought back into one turn
    // first. With the start dragged to 180 and the end at 90, the end becomes 450; on the next
    // call it returns to 90 before the two are compared again.
    other = normalisedTurn(other * kDegToRad) * kRadToDeg;
    if (c->startAngle > c->endAngle) c->endAngle += 360.0;
    return {CurveFeedbackPart::CopyA | CurveFeedbackPart::CopyAAsArc};
}

// Decides whether the dragged ends still leave an arc or have met and make a full circle. A sweep
// of nothing and a sweep of a whole turn both count as met, so 90 to 90 and 90 to 450 both give
// Circle.
ItemKind settleArcSweep(CircleItem& arc) {
    // For 350 to 10 this gives 340 rather than the true 20. That does no harm here, because only
    // closeness to zero or to a whole turn is tested, and it is the same for either figure.
    double sweep = std::fabs(arc.endAngle - arc.startAngle);
    if (std::isfinite(sweep) && sweep >= 359.99999999) sweep = std::fmod(sweep, 360.0);
    // Catches sweeps just short of a turn, which fmod leaves alone: 359.999999995 becomes about
    // -0.000000005, is below the tolerance and gives a circle.
    if (sweep >= 359.99999999) sweep -= 360.0;
    arc.header.kind = sweep >= kTolerance ? Kind::Arc : Kind::Circle;
    if (arc.startAngle > arc.endAngle) arc.endAngle += 360.0;
    return arc.header.kind;
}

// ======================================================================
// Arc polylines

bool arcSpanMidpoint(const ArcVertex& previous, const ArcVertex& here, Point2D& centre, Point2D& second) {
    // The two points returned span the line on which the centre of the arc can move, the
    // perpendicular bisector of its chord. Normally they are the centre and the middle of the
    // chord.
    const Point2D c = toPoint2D(here.centre);
    Point2D m = scaled(plus(toPoint2D(previous.point), toPoint2D(here.point)), 0.5);
    // On a half circle the middle of the chord is the centre, so a second point is needed. The
    // tangent at the end vertex runs at right angles to the diameter and serves instead: for ends
    // (-1,0) and (1,0) with direction point (1,1), the second point is (0,1).
    if (coincide(m, c)) m = plus(c, minus(toPoint2D(here.directionPoint), toPoint2D(here.point)));
    if (coincide(m, c) || !finite(m)) return false;
    centre = c;
    second = m;
    return true;
}

namespace {

// A line every centre of a span's arc lies on: the bisector of its chord
// (through the old centre for an arc). False for a chord of no length.
bool spanBisector(const ArcVertex& previous, const ArcVertex& here, Point2D& a, Point2D& b) {
    // The radius tells arcs from straight spans: above zero the span is an arc and already has a
    // centre to go through.
    if (here.radius > 0.0) return arcSpanMidpoint(previous, here, a, b);
    const Point2D p = toPoint2D(previous.point), q = toPoint2D(here.point);
    const Point2D chord = minus(q, p);
    if (length(chord) <= kTolerance) return false;
    // A straight span is given a bisector too, as it may have to become an arc when a neighbour's
    // centre moves. The chord (0,0) to (4,0) gives the points (2,0) and (2,4).
    a = scaled(plus(p, q), 0.5);
    b = plus(a, Point2D{-chord.y, chord.x});
    return true;
}

// Which vertex's span guides a vertex drag, which run of vertices moves with
// the grabbed one, and the fixed end of the guide span.
struct VertexGuide {
    // Span j runs from vertex j - 1 to vertex j, so -1 means no guide. The default run, with last
    // below first, is empty.
    int span = -1;
    int first = 0;
    int last = -1;
    int fixedEnd = -1;
};

// Picks the one span that changes length while the rest of the run moves rigidly. With 5 vertices
// and vertex 2 grabbed, vertices 2 to 4 move along span 2 and vertex 1 stays; with Ctrl, vertices
// 0 to 2 move along span 3 and vertex 3 stays. An end vertex moves alone, with or without Ctrl.
VertexGuide guideFor(int vertex, int count, bool ctrl) {
    if (count < 2 || vertex < 0 || vertex >= count) return {};
    if (vertex == 0) return {1, 0, 0, 1};
    if (vertex == count - 1) return {vertex, vertex, vertex, vertex - 1};
    if (!ctrl) return {vertex, vertex, count - 1, vertex - 1};
    return {vertex + 1, 0, vertex, vertex + 1};
}

// Turns the run about the guide arc's centre so that the grabbed vertex goes
// to the point of the arc's circle nearest the cursor.
void turnRunOnArc(std::vector<ArcVertex>& v, const VertexGuide& g, int vertex, Point2D cursor) {
    const ArcVertex& guide = v[static_cast<std::size_t>(g.span)];
    // Copied out of the guide, because the guide vertex can itself be part of the run that the
    // loop rewrites.
    const Point2D centre = toPoint2D(guide.centre);
    Point2D target = cursor;
    nearestPointOnCircle(centre.x, centre.y, guide.radius, target);
    const double from = directionOf(minus(toPoint2D(v[static_cast<std::size_t>(vertex)].point), centre));
    // Both directions lie within one turn, so a negative difference needs just one turn added:
    // from 350 to 10 degrees gives -340, then 20.
    double turn = directionOf(minus(target, centre)) - from;
    if (turn < 0.0) turn += kTwoPi;
    const double c = std::cos(turn), s = std::sin(turn);
    for (int k = g.first; k <= g.last; ++k) {
        ArcVertex& a = v[static_cast<std::size_t>(k)];
        // The span's centre, its end point and its direction point turn together, so each moved
        // arc keeps its radius and the joints inside the run keep their tangents.
        turnAbout(a.centre, centre, c, s);
        turnAbout(a.point, centre, c, s);
        turnAbout(a.directionPoint, centre, c, s);
    }
}

// Shifts the run along the straight guide span to the cursor's foot on it,
// unless the span would turn over through zero length.
void shiftRunAlongSpan(std::vector<ArcVertex>& v, const VertexGuide& g, int vertex, Point2D cursor) {
    const Point2D fixed = toPoint2D(v[static_cast<std::size_t>(g.fixedEnd)].point);
    const Point2D grabbed = toPoint2D(v[static_cast<std::size_t>(vertex)].point);
    // Two vertices in the same place give no line to slide along, so the run stays as it is.
    if (coincide(fixed, grabbed)) return;
    Point2D foot = cursor;
    projectPointOnLine(foot, fixed, grabbed);
    // The dot product tells on which side of the fixed end the foot lies. With the fixed end at
    // (0,0) and the grabbed vertex at (10,0), a cursor at (4,3) has its foot at (4,0) and the run
    // shifts by -6; a cursor at (-2,3) gives -20 and the run does not move.
    if (!finite(foot) || coincide(foot, fixed) || dot(minus(foot, fixed), minus(grabbed, fixed)) <= 0.0) return;
    const Point2D d = minus(foot, grabbed);
    for (int k = g.first; k <= g.last; ++k) {
        ArcVertex& a = v[static_cast<std::size_t>(k)];
        shiftBy(a.centre, d);
        shiftBy(a.point, d);
        shiftBy(a.directionPoint, d);
    }
}

CurveFeedback trackArcPolylineVertex(GripDragState& drag, const CurveTrackInput& in) {
    // Starts from the stored vertices each time, so the movement is measured from the original
    // shape and Ctrl can be pressed or released in mid-drag without leaving a trace.
    std::vector<ArcVertex> v = readVertices<ArcVertex>(*vertexList(drag.copyB));
    const int n = static_cast<int>(v.size());
    const VertexGuide g = guideFor(drag.vertexIndex, n, in.ctrl);
    if (g.span >= 0) {
        if (v[static_cast<std::size_t>(g.span)].radius >= kTolerance)
            turnRunOnArc(v, g, drag.vertexIndex, in.cursor);
        else
            shiftRunAlongSpan(v, g, drag.vertexIndex, in.cursor);
    }
    // Written even when the run did not move, so that copy A goes back to the stored shape instead
    // of keeping the previous position.
    writeVertices(*vertexList(drag.copyA), v);
    return {CurveFeedbackPart::CopyA};
}

// The new centre of every span up to the grabbed one k, going back from k:
// each earlier span's centre lies on its own bisector and on the line through
// the following span's new centre and the vertex the two share.
bool centresBackFrom(const std::vector<ArcVertex>& v, int k, Point2D newCentre, std::vector<Point2D>& centres) {
    // Two arcs that meet smoothly have their centres in line with the shared vertex, which is what
    // fixes each earlier centre in turn. Entries 0 and those after k stay at the origin and mean
    // nothing; for k = 1 the loop does not run and centres[1] is the new centre itself.
    centres.assign(v.size(), Point2D{});
    centres[static_cast<std::size_t>(k)] = newCentre;
    for (int j = k - 1; j >= 1; --j) {
        Point2D a, b;
        if (!spanBisector(v[static_cast<std::size_t>(j - 1)], v[static_cast<std::size_t>(j)], a, b))
            return false;
        const Point2D shared = toPoint2D(v[static_cast<std::size_t>(j)].point);
        const Point2D next = centres[static_cast<std::size_t>(j + 1)];
        // A centre on the shared vertex leaves no line to intersect with the bisector.
        if (coincide(shared, next)) return false;
        Point2D at;
        // For a span from (0,0) to (4,0) the bisector is x = 2. With the next centre at (6,2), the
        // line through it and the shared vertex (4,0) meets the bisector at (2,-2), which is
        // equally far from both ends of the span.
        if (!lineIntersection(a, b, next, shared, at) || !finite(at)) return false;
        centres[static_cast<std::size_t>(j)] = at;
    }
    return true;
}

// The first vertex's new leaving direction: at right angles to the way to
// the first span's new centre, turned with it from its old direction.
bool turnFirstDirection(std::vector<ArcVertex>& v, Point2D firstCentre) {
    ArcVertex& v0 = v[0];
    const Point2D p0 = toPoint2D(v0.point);
    const Point2D oldDirection = minus(toPoint2D(v0.directionPoint), p0);
    // Without a radius or an old direction there is nothing to turn, so the whole centre drag is
    // given up for this cursor position.
    if (coincide(firstCentre, p0) || length(oldDirection) <= kTolerance) return false;
    const ArcVertex& span = v[1];
    if (span.radius > 0.0 && !coincide(toPoint2D(span.centre), p0)) {
        // The tangent is at right angles to the radius, so both turn by the same amount. If the
        // centre moves from (2,2) to (2,-2) as seen from the vertex, the radius goes from 45 to
        // 315 degrees, and a direction at 315 turns by 270 to 225.
        double change = directionOf(minus(firstCentre, p0)) - directionOf(minus(toPoint2D(span.centre), p0));
        if (change < 0.0) change += kTwoPi;
        turnAbout(v0.directionPoint, p0, std::cos(change), std::sin(change));
        return true;
    }
    // A straight first span has no old centre: the new direction is the
    // normal of the radius on the side of the old direction.
    const Point2D r = minus(firstCentre, p0);
    Point2D normal{-r.y, r.x};
    if (dot(normal, oldDirection) < 0.0) normal = scaled(normal, -1.0);
    // The normal has the length of the new radius and is scaled to that of the old direction. With
    // the centre at (2,-2) and an old direction (1,0), the normal (2,2) is already on the right
    // side and becomes about (0.71,0.71).
    setXY(v0.directionPoint, plus(p0, scaled(normal, length(oldDirection) / length(normal))));
    return true;
}

// Moves the centre of one arc span and keeps the chain smooth. The new centre is carried back span
// by span to the first vertex, which gives a new starting direction; then each span is fitted
// forwards from its predecessor. Spans after the grabbed one therefore change shape as well. Every
// failure returns before copy A is written, so the last good shape stays.
CurveFeedback trackArcPolylineCentre(GripDragState& drag, const CurveTrackInput& in) {
    const std::vector<ArcVertex> stored = readVertices<ArcVertex>(*vertexList(drag.copyB));
    const int n = static_cast<int>(stored.size());
    const int k = drag.vertexIndex;
    // Span k needs a vertex before it and has to be an arc, since a straight span has no centre to
    // drag. Writing the radius test as a negation also turns away NaN.
    if (k < 1 || k >= n || !(stored[static_cast<std::size_t>(k)].radius > 0.0)) return {};
    Point2D oldCentre, second;
    if (!arcSpanMidpoint(stored[static_cast<std::size_t>(k - 1)], stored[static_cast<std::size_t>(k)],
                         oldCentre, second))
        return {};
    // The cursor is brought onto the bisector of the chord; at any other place the centre would
    // not be equally far from both ends of the span.
    Point2D newCentre = in.cursor;
    projectPointOnLine(newCentre, oldCentre, second);
    std::vector<Point2D> centres;
    if (!finite(newCentre) || !centresBackFrom(stored, k, newCentre, centres)) return {};
    std::vector<ArcVertex> v = stored;
    if (!turnFirstDirection(v, centres[1])) return {};
    // The order matters: each span is fitted to the vertex before it, which the previous round has
    // just brought up to date.
    for (int j = 1; j < n; ++j) {
        ArcVertex& here = v[static_cast<std::size_t>(j)];
        if (!fitArcVertex(v[static_cast<std::size_t>(j - 1)], here)) return {};
        if (!finite(toPoint2D(here.centre)) || !finite(toPoint2D(here.directionPoint))) return {};
    }
    writeVertices(*vertexList(drag.copyA), v);
    // The two rubber lines show the radii from the new centre to the ends of the dragged span.
    setRubberLine(drag.rubber[0], newCentre, toPoint2D(v[static_cast<std::size_t>(k)].point));
    setRubberLine(drag.rubber[1], newCentre, toPoint2D(v[static_cast<std::size_t>(k - 1)].point));
    return {CurveFeedbackPart::CopyA | CurveFeedbackPart::Rubber1 | CurveFeedbackPart::Rubber2};
}

}  // namespace

CurveBeginResult beginArcPolylineDrag(GripDragState& drag) {
    if (!vertexList(drag.copyA) || !vertexList(drag.copyB)) return {};
    applyEditLook(drag);
    drag.rubber[0] = newRubberLine();
    drag.rubber[0].props.flags |= ItemFlag::BlockMemberNoPick;
    drag.rubber[0].props.colour = 2;
    // Copied once the flags and colour are set, so both rubber lines look alike.
    drag.rubber[1] = drag.rubber[0];
    return {true, true, true};
}

CurveFeedback trackArcPolylineDrag(GripDragState& drag, const CurveTrackInput& in) {
    if (!vertexList(drag.copyA) || !vertexList(drag.copyB)) return {};
    if (drag.gripCode == GripCode::First) return trackArcPolylineVertex(drag, in);
    if (drag.gripCode == GripCode::SpanCentre) return trackArcPolylineCentre(drag, in);
    return {};
}

// ======================================================================
// Splines

bool insertNode(VertexListItem& spline, Point2D point, int node) {
    // Works on a local copy of the nodes, so a bad index or a failed split leaves the spline
    // untouched.
    std::vector<CurveNode> nodes = readVertices<CurveNode>(spline);
    if (node < 0 || node >= static_cast<int>(nodes.size())) return false;
    double t = 0.0;
    // Yields in t where on the node the point lies; the distance itself is not needed.
    distanceToCurveNodeAt(point, nodes[static_cast<std::size_t>(node)], &t);
    CurveNode head, tail;
    if (!splitDinamicSegment(t, nodes[static_cast<std::size_t>(node)], head, tail)) return false;
    nodes[static_cast<std::size_t>(node)] = head;
    // The first half takes the old place and the second half follows it, so the new curve point is
    // the end of the node with the old index. That is why beginSplineDrag goes on with the grip
    // code Second and an unchanged vertex index.
    nodes.insert(nodes.begin() + node + 1, tail);
    writeVertices(spline, nodes);
    return true;
}

namespace {

// A node is a piece of curve between two points, so an open spline of 2 nodes has 3 points. The
// smallest spline that may lose a point has 4 nodes when closed and 2 when open.
bool splineNodeDeletable(const VertexListItem& spline, bool closed) {
    return spline.vertexCount >= (closed ? 4 : 2);
}

// True when the two tangent directions differ by at least 1e-8 radians.
bool tangentsBend(Point3D a, Point3D b) {
    // remainder brings the difference into -pi to pi. Directions of 179 and -179 degrees differ by
    // 358 on paper, which becomes -2 and then 2.
    const double d = std::fabs(std::remainder(safeAtan2(a.y, a.x) - safeAtan2(b.y, b.x), kTwoPi));
    return d >= kTolerance;
}

// The highlighted node range and the rubber lines' start for the grip.
void setupSplineGrip(GripDragState& drag, const std::vector<CurveNode>& nodes) {
    // previousVertex and nextVertex have to be set before the call. A negative value means that
    // there is no neighbour on that side, and the range then stops at the node itself: for node 3
    // with neighbour 2, the First grip gives 2 to 4, without a neighbour 3 to 4.
    const int v = drag.vertexIndex;
    const CurveNode& node = nodes[static_cast<std::size_t>(v)];
    const int prev = drag.previousVertex, next = drag.nextVertex;
    const int rangeBefore = prev >= 0 ? prev : v;
    const int rangeAfter = next >= 0 ? next + 1 : v + 1;
    switch (drag.gripCode) {
    case GripCode::First:
        setXY(drag.rubber[0].start, toPoint2D(node.start));
        drag.firstHighlightedNode = rangeBefore;
        drag.lastHighlightedNode = v + 1;
        break;
    case GripCode::Second:
        setXY(drag.rubber[0].start, toPoint2D(node.end));
        drag.firstHighlightedNode = v;
        drag.lastHighlightedNode = rangeAfter;
        break;
    case GripCode::StartHandle:
        setXY(drag.rubber[0].start, toPoint2D(node.start));
        setXY(drag.rubber[1].start, toPoint2D(node.start));
        drag.firstHighlightedNode = rangeBefore;
        drag.lastHighlightedNode = v + 1;
        // Settled once, from the tangents as the drag begins. At a corner trackSplineHandle moves
        // the one handle alone; at a smooth joint it turns the neighbour's handle along with it.
        drag.corner = prev >= 0 &&
                      tangentsBend(node.startTangent, nodes[static_cast<std::size_t>(prev)].endTangent);
        break;
    case GripCode::EndHandle:
        setXY(drag.rubber[0].start, toPoint2D(node.end));
        setXY(drag.rubber[1].start, toPoint2D(node.end));
        drag.firstHighlightedNode = v;
        drag.lastHighlightedNode = rangeAfter;
        drag.corner = next >= 0 &&
                      tangentsBend(node.endTangent, nodes[static_cast<std::size_t>(next)].startTangent);
        break;
    default:
        break;
    }
}

// A neighbour's tangent takes the new direction and keeps its old length; a
// new tangent of no length leaves it as it was.
Point3D turnedTangent(Point3D old, Point3D direction) {
    const double d = std::hypot(direction.x, direction.y);
    if (d <= kTolerance) return old;
    // An old tangent (3,4) has length 5; for the new direction (0,10) the factor is 0.5 and the
    // result is (0,5). The z value of the old tangent is kept.
    const double f = std::hypot(old.x, old.y) / d;
    old.x = direction.x * f;
    old.y = direction.y * f;
    return old;
}

// With Ctrl the handle keeps its direction: the cursor goes to its foot on
// the line along the old tangent.
Point2D handlePoint(Point2D cursor, bool ctrl, Point2D base, Point3D oldTangent) {
    const Point2D t = toPoint2D(oldTangent);
    // An old tangent of no length gives no line to hold to, so the handle then follows the cursor
    // freely even with Ctrl.
    if (!ctrl || length(t) <= kTolerance) return cursor;
    Point2D foot = cursor;
    projectPointOnLine(foot, base, plus(base, t));
    return finite(foot) ? foot : cursor;
}

// Moves a curve point. The nodes do not share points, so a joint is stored twice, as the end of
// one node and the start of the next.
unsigned trackSplinePoint(GripDragState& drag, std::vector<CurveNode>& nodes, Point2D cursor) {
    const int n = static_cast<int>(nodes.size());
    const int v = drag.vertexIndex;
    const bool closingPoint = drag.closed && ((drag.gripCode == GripCode::First && v == 0) ||
                                              (drag.gripCode == GripCode::Second && v == n - 1));
    // The closing point of a closed spline is the start of the first node and the end of the last.
    // Both have to go to the cursor, or the curve would come apart there.
    if (closingPoint) {
        setXY(nodes[0].start, cursor);
        setXY(nodes[static_cast<std::size_t>(n - 1)].end, cursor);
    } else if (drag.gripCode == GripCode::First) {
        setXY(nodes[static_cast<std::size_t>(v)].start, cursor);
    } else {
        setXY(nodes[static_cast<std::size_t>(v)].end, cursor);
        // Keeps the joint with the following node together; the last node of an open spline has
        // none.
        if (v + 1 < n) setXY(nodes[static_cast<std::size_t>(v + 1)].start, cursor);
    }
    return CurveFeedbackPart::CopyA | CurveFeedbackPart::Rubber1;
}

// Moves a tangent handle and, at a smooth joint, turns the neighbour's handle with it. The cursor
// is changed in place when Ctrl holds the direction, so that the caller's rubber line ends on the
// handle and not at the mouse.
unsigned trackSplineHandle(GripDragState& drag, std::vector<CurveNode>& nodes, Point2D& cursor, bool ctrl) {
    const std::vector<CurveNode> stored = readVertices<CurveNode>(*vertexList(drag.copyB));
    const int v = drag.vertexIndex;
    if (v >= static_cast<int>(stored.size())) return 0;
    CurveNode& node = nodes[static_cast<std::size_t>(v)];
    const CurveNode& old = stored[static_cast<std::size_t>(v)];
    unsigned parts = CurveFeedbackPart::CopyA | CurveFeedbackPart::Rubber1;
    if (drag.gripCode == GripCode::StartHandle) {
        // The held direction comes from copy B, since the tangent in copy A has already been
        // changed by earlier cursor positions.
        cursor = handlePoint(cursor, ctrl, toPoint2D(node.start), old.startTangent);
        // A handle stands a third of the tangent away from its point. With the start at (0,0) and
        // the handle at (2,1), the tangent is (6,3).
        node.startTangent.x = 3.0 * (cursor.x - node.start.x);
        node.startTangent.y = 3.0 * (cursor.y - node.start.y);
        const int prev = drag.previousVertex;
        if (!drag.corner && prev >= 0 && prev < static_cast<int>(stored.size())) {
            CurveNode& p = nodes[static_cast<std::size_t>(prev)];
            // The length is taken from the stored neighbour, so it stays the same however often
            // the handle moves.
            p.endTangent = turnedTangent(stored[static_cast<std::size_t>(prev)].endTangent, node.startTangent);
            setXY(drag.rubber[1].end, minus(toPoint2D(p.end), scaled(toPoint2D(p.endTangent), 1.0 / 3.0)));
            parts |= CurveFeedbackPart::Rubber2;
        }
    } else {
        cursor = handlePoint(cursor, ctrl, toPoint2D(node.end), old.endTangent);
        // At the end of a node the tangent runs from the handle to the point, so the difference is
        // the other way round: end (10,0) and handle (8,1) give (6,-3).
        node.endTangent.x = 3.0 * (node.end.x - cursor.x);
        node.endTangent.y = 3.0 * (node.end.y - cursor.y);
        const int next = drag.nextVertex;
        if (!drag.corner && next >= 0 && next < static_cast<int>(stored.size())) {
            CurveNode& q = nodes[static_cast<std::size_t>(next)];
            q.startTangent = turnedTangent(stored[static_cast<std::size_t>(next)].startTangent,
                                           node.endTangent);
            setXY(drag.rubber[1].end, plus(toPoint2D(q.start), scaled(toPoint2D(q.startTangent), 1.0 / 3.0)));
            parts |= CurveFeedbackPart::Rubber2;
        }
    }
    return parts;
}

}  // namespace

// The order of the steps counts: the edit look saves the flags tested further down, and an insert
// changes the node list before it is read and its grip code before the tests on it.
CurveBeginResult beginSplineDrag(GripDragState& drag) {
    VertexListItem* a = vertexList(drag.copyA);
    if (!a || !vertexList(drag.copyB)) return {};
    applyEditLook(drag);
    drag.rubber[0] = newRubberLine();
    drag.rubber[0].props.flags |= ItemFlag::BlockMemberNoPick | ItemFlag::FeedbackDashed;
    drag.rubber[0].props.colour = 0;
    drag.rubber[0].props.penWidth = 2.0;
    drag.rubber[1] = drag.rubber[0];
    if (drag.gripCode == GripCode::Insert) {
        drag.automaticTangents = false;
        // The node is inserted in copy A only, so copy B has one node fewer for the rest of such a
        // drag.
        if (!insertNode(*a, drag.gripPoint, drag.vertexIndex)) return {};
        drag.gripCode = GripCode::Second;
    }
    // Automatic tangents belong to point grips of a plain spline that is not drawn from a contour
    // line and does not show its handles. The saved flags are tested rather than the current ones,
    // which the edit look may have changed.
    if (drag.gripCode == GripCode::First || drag.gripCode == GripCode::Second)
        drag.automaticTangents = drag.itemKind == Kind::Spline && drag.sourceKind != Kind::ContourLine &&
                                 !(drag.savedFlags & ItemFlag::ShowHandles);
    else
        drag.automaticTangents = false;
    const std::vector<CurveNode> nodes = readVertices<CurveNode>(*a);
    const int last = static_cast<int>(nodes.size()) - 1;
    // A delete grip names a curve point, which runs one past the last node.
    const int lastGrip = drag.gripCode == GripCode::Delete ? last + 1 : last;
    // An empty list gives last = -1, so grips other than delete are refused there.
    if (drag.vertexIndex < 0 || drag.vertexIndex > lastGrip) return {};
    drag.closed = isItemClosed(a);
    drag.previousVertex = drag.previousVertexIndex(drag.vertexIndex);
    drag.nextVertex = drag.nextVertexIndex(drag.vertexIndex);
    const bool edited = drag.gripCode == GripCode::Delete ? splineNodeDeletable(*a, drag.closed)
                                                          : drag.automaticTangents;
    // The range 0 to -1 stands for no highlight. It remains for a delete grip, whose code
    // setupSplineGrip does not handle.
    drag.firstHighlightedNode = 0;
    drag.lastHighlightedNode = -1;
    if (drag.vertexIndex <= last) setupSplineGrip(drag, nodes);
    return {true, false, edited};
}

// Continues from the nodes of copy A, which may hold an inserted node that copy B lacks. This does
// not drift, since the dragged values are set from the cursor and not added to.
CurveFeedback trackSplineDrag(GripDragState& drag, const CurveTrackInput& in) {
    VertexListItem* a = vertexList(drag.copyA);
    if (!a || !vertexList(drag.copyB)) return {};
    std::vector<CurveNode> nodes = readVertices<CurveNode>(*a);
    const int v = drag.vertexIndex;
    if (v < 0 || v >= static_cast<int>(nodes.size())) return {};
    Point2D cursor = in.cursor;
    unsigned parts = 0;
    if (drag.gripCode == GripCode::First || drag.gripCode == GripCode::Second)
        parts = trackSplinePoint(drag, nodes, cursor);
    else if (drag.gripCode == GripCode::StartHandle || drag.gripCode == GripCode::EndHandle)
        parts = trackSplineHandle(drag, nodes, cursor, in.ctrl);
    // Grip codes that are not tracked, such as delete, leave parts at 0 and copy A unwritten.
    if (!parts) return {};
    writeVertices(*a, nodes);
    // Comes after the write, because the tangents are worked out on the list itself from the new
    // point positions.
    if ((drag.gripCode == GripCode::First || drag.gripCode == GripCode::Second) && drag.automaticTangents)
        updateSplineTangents(*a, true);
    // Uses the local cursor, which trackSplineHandle may have moved onto the held direction.
    setXY(drag.rubber[0].end, cursor);
    return {parts};
}

// ======================================================================
// Dimensions

namespace {

bool isTextBoxSubKind(std::uint32_t sub) {
    using namespace DimensionSubKind;
    return sub == Diameter || sub == Radius || sub == PointToPoint || sub == ItemLength || sub == Bearing ||
           sub == Angular;
}
bool isMovedLineSubKind(std::uint32_t sub) {
    return sub == DimensionSubKind::ItemLength || sub == DimensionSubKind::Bearing;
}
// Sub-kind 0 counts as well: such a dimension has to find its arc when the drag begins, though
// trackDimensionLine then leaves its line alone.
bool measuresArc(std::uint32_t sub) {
    return sub == DimensionSubKind::Diameter || sub == DimensionSubKind::Radius || sub == 0;
}

DimensionRecord* dimension(const ElementRef& e) { return GripDragState::as<DimensionRecord>(e); }

// The ring of the box: its four corners in outline order and the first
// again, z 0. False for a box that cannot be laid out.
bool boxRing(DBox box, Point2D ring[5]) {
    // The box is passed by value, so validating it here does not alter the caller's record.
    if (!box.validate()) return false;
    // The corners are numbered row by row, so 3 has to come before 2; in plain order the outline
    // would cross itself. Ring points 0 and 2 are therefore opposite corners, and their midpoint
    // is the centre of the box.
    const int order[5] = {0, 1, 3, 2, 0};
    for (int i = 0; i < 5; ++i) ring[i] = box.corner[order[i]];
    return true;
}

Point2D midpoint(Point2D a, Point2D b) { return scaled(plus(a, b), 0.5); }

// The outline copy becomes a new polyline from the document's defaults
// holding the points (z 0).
void setOutline(GripDragState& drag, const Point2D* points, int count) {
    // A list left from an earlier drag is freed first. The defaults may come without a list, so
    // one is created if needed, and whichever is there is emptied before the points go in.
    freeVertexList(&drag.outline);
    initItemFromDefaults(Kind::Polyline, &drag.outline.header, false);
    drag.outline.header.kind = Kind::Polyline;
    if (!drag.outline.vertices) initVertexList(&drag.outline);
    clearVertexList(&drag.outline);
    for (int i = 0; i < count; ++i) {
        const Point3D p = toPoint3D(points[i]);
        setCurveVertex(&drag.outline, &p, i);
    }
}

void setOutlinePoints(GripDragState& drag, const Point2D* points, int count) {
    // Overwrites points that exist and adds none, so setOutline has to run first. Reading each
    // point before changing it keeps its z; points beyond count stay where they are.
    for (int i = 0; i < count && i < drag.outline.vertexCount; ++i) {
        Point3D p;
        getCurveVertex(&drag.outline, &p, i);
        setXY(p, points[i]);
        setCurveVertex(&drag.outline, &p, i);
    }
}

Point2D outlinePoint(const GripDragState& drag, int i) {
    Point3D p;
    getCurveVertex(&drag.outline, &p, i);
    return toPoint2D(p);
}

// The box is dragged as a closed outline, not as a record. Here savedFlags holds the outline mode
// for the edge move instead of the flags of an item, since applyEditLook is not called for
// dimensions.
CurveBeginResult beginTextBoxDrag(GripDragState& drag, const DimensionRecord& d) {
    Point2D ring[5];
    if (!isTextBoxSubKind(dimensionSubKind(d.props.flags)) || !boxRing(d.text.box, ring)) return {};
    setOutline(drag, ring, 5);
    drag.savedFlags = kOrthogonalOutline;
    drag.outline.props.flags = (drag.outline.props.flags & ~ItemFlag::FeedbackBold) | 0x10005u;
    drag.vertexIndex = 1;
    drag.setupEdgeMove(drag.outline);
    CurveBeginResult r{true, false, false};
    r.moveToolReference = true;
    r.toolReference = r.readout = midpoint(ring[0], ring[2]);
    return r;
}

CurveBeginResult beginLinearLineDrag(GripDragState& drag, const DimensionRecord& d) {
    // The chain runs from one measured point along the dimension line to the other. Edge 1, from
    // chain point 1 to 2, is the line p1 to p2, hence vertexIndex 1 below; trackMovedLine reads
    // the same two points back.
    const Point2D chain[4] = {toPoint2D(d.p3), toPoint2D(d.p1), toPoint2D(d.p2), toPoint2D(d.p4)};
    setOutline(drag, chain, 4);
    drag.savedFlags = kOrthogonalOutline;
    drag.vertexIndex = 1;
    drag.setupEdgeMove(drag.outline);
    CurveBeginResult r{true, false, false};
    r.moveToolReference = true;
    r.toolReference = midpoint(chain[0], chain[3]);
    r.readout = midpoint(chain[1], chain[2]);
    return r;
}

CurveBeginResult beginArcLineDrag(GripDragState& drag, const DimensionRecord& d) {
    CircleItem arc;
    // Without the measured arc the diameter and radius tracking would have nothing to snap to, so
    // the drag does not start. The arc is kept in the state and need not be searched for at each
    // cursor position.
    if (!findMeasuredArc(d, arc)) return {};
    drag.ownerArc = arc;
    drag.rubber[0] = newRubberLine();
    drag.rubber[0].props.flags |= ItemFlag::BlockMemberNoPick;
    setRubberLine(drag.rubber[0], toPoint2D(d.p1), toPoint2D(d.p2));
    return {true, false, false};
}

// The ring of the stored box slides along the dimension line by the way the
// cursor's foot on the line has gone from the box centre's foot.
unsigned slideTextBox(GripDragState& drag, Point2D cursor) {
    const DimensionRecord* stored = dimension(drag.copyB);
    Point2D ring[5];
    // Taken from copy B, so the shift is always measured from the stored box.
    if (!stored || !boxRing(stored->text.box, ring)) return 0;
    const Point2D p1 = toPoint2D(stored->p1), p2 = toPoint2D(stored->p2);
    if (coincide(p1, p2)) return 0;
    Point2D to = cursor, from = midpoint(ring[0], ring[2]);
    projectPointOnLine(to, p1, p2);
    projectPointOnLine(from, p1, p2);
    // With the line from (0,0) to (10,0), the box centre at (5,1) and the cursor at (8,4), the
    // feet are (8,0) and (5,0) and the box shifts by (3,0). Its distance from the line stays the
    // same.
    const Point2D shift = minus(to, from);
    if (!finite(shift)) return 0;
    for (Point2D& p : ring) p = plus(p, shift);
    setOutlinePoints(drag, ring, 5);
    return CurveFeedbackPart::Outline;
}

// An angular text box turns to stand across the way from the cursor to the
// centre, its reference point on the cursor.
unsigned turnTextBox(GripDragState& drag, Point2D cursor) {
    DimensionRecord* d = dimension(drag.copyA);
    DBox& box = d->text.box;
    box.setAngleDegrees(vectorAngleDeg(toPoint3D(cursor), d->p3) + 90.0);
    // Unlike slideTextBox this changes the box in copy A itself, and the outline is then laid out
    // from it. Width and height are passed back unchanged, so only place and angle alter.
    box.setReference(cursor.x, cursor.y, box.width, box.height, kKeepAlignment);
    box.validate();
    Point2D ring[5];
    if (!boxRing(box, ring)) return 0;
    setOutlinePoints(drag, ring, 5);
    return CurveFeedbackPart::Outline;
}

unsigned trackTextBox(GripDragState& drag, Point2D cursor) {
    const std::uint32_t sub = dimensionSubKind(dimension(drag.copyA)->props.flags);
    if (sub == DimensionSubKind::Angular) return turnTextBox(drag, cursor);
    // The box of a diameter dimension gives no feedback: its outline stays in place during the
    // drag.
    if (sub == DimensionSubKind::Diameter || !isTextBoxSubKind(sub)) return 0;
    return slideTextBox(drag, cursor);
}

// The diameter's ends: the cursor snapped onto the measured arc and the
// point opposite through the centre.
unsigned trackDiameterLine(GripDragState& drag, Point2D cursor) {
    DimensionRecord* d = dimension(drag.copyA);
    const Point2D centre = toPoint2D(drag.ownerArc.centre);
    if (coincide(cursor, centre)) return 0;
    Point2D snapped = cursor, onArc = cursor;
    if (length(minus(cursor, centre)) < 0.001) return 0;  // too near the centre to snap
    snapToArcItem(snapped, drag.ownerArc, onArc);
    if (!finite(onArc)) return 0;
    // Mirrors the point through the centre: centre (5,5) and point (8,9) give (2,1). The result
    // lies on the full circle even where the arc itself does not reach.
    const Point2D opposite = minus(scaled(centre, 2.0), onArc);
    d->p1 = toPoint3D(onArc);
    d->p3 = toPoint3D(centre);
    // p2 and p4 are the same point in a diameter and in a radius, so they have to be set together.
    d->p2 = d->p4 = toPoint3D(opposite);
    setRubberLine(drag.rubber[0], onArc, opposite);
    return CurveFeedbackPart::Rubber1;
}

// The radius leader: from the cursor to the arrow tip on the measured arc;
// the centre stays in p3.
unsigned trackRadiusLine(GripDragState& drag, Point2D cursor) {
    DimensionRecord* d = dimension(drag.copyA);
    const Point2D centre = toPoint2D(drag.ownerArc.centre);
    // The tip starts as the stored p2 and keeps that value when the cursor is on the centre, where
    // no direction exists to snap along.
    Point2D leaderEnd = cursor, tip = toPoint2D(dimension(drag.copyB)->p2);
    if (coincide(cursor, centre)) {
        leaderEnd = centre;
    } else {
        if (length(minus(cursor, centre)) < 0.001) return 0;  // too near the centre to snap
        Point2D snapped = cursor;
        snapToArcItem(snapped, drag.ownerArc, tip);
        if (!finite(tip)) return 0;
    }
    d->p1 = toPoint3D(leaderEnd);
    d->p3 = toPoint3D(centre);
    d->p2 = d->p4 = toPoint3D(tip);
    setRubberLine(drag.rubber[0], leaderEnd, tip);
    return CurveFeedbackPart::Rubber1;
}

// An item length or bearing line: between the lines through the measured
// points in the locked direction, or moved parallel as an edge.
unsigned trackMovedLine(GripDragState& drag, const CurveTrackInput& in) {
    DimensionRecord* d = dimension(drag.copyA);
    Point2D ends[2];
    if (in.angleLocked) {
        if (!projectOntoAngledLines(ends[0], ends[1], in.cursor, toPoint2D(d->p3), toPoint2D(d->p4),
                                    in.lockedAngle) ||
            !finite(ends[0]) || !finite(ends[1]))
            return 0;
        // Gives three points on purpose: the fourth outline point is p4, which does not move.
        // Unless both ends were found, neither the outline nor the record is touched.
        const Point2D chain[3] = {toPoint2D(d->p3), ends[0], ends[1]};
        setOutlinePoints(drag, chain, 3);
    } else {
        // The edge move works on the outline, so the new ends have to be read back from it before
        // they go into the record.
        drag.trackEdgeMove(drag.outline, in.cursor);
        ends[0] = outlinePoint(drag, 1);
        ends[1] = outlinePoint(drag, 2);
    }
    // Changes x and y alone, so p1 and p2 keep their z.
    setXY(d->p1, ends[0]);
    setXY(d->p2, ends[1]);
    return CurveFeedbackPart::Outline;
}

unsigned trackDimensionLine(GripDragState& drag, const CurveTrackInput& in) {
    const std::uint32_t sub = dimensionSubKind(dimension(drag.copyA)->props.flags);
    if (sub == DimensionSubKind::Diameter) return trackDiameterLine(drag, in.cursor);
    if (sub == DimensionSubKind::Radius) return trackRadiusLine(drag, in.cursor);
    if (isMovedLineSubKind(sub)) return trackMovedLine(drag, in);
    return 0;
}

// The arc of the arc-polyline span that the dimension measures.
bool arcOfMeasuredSpan(const VertexListItem& list, const DimensionRecord& d, CircleItem& arc) {
    const std::vector<ArcVertex> v = readVertices<ArcVertex>(list);
    // The search gives -1 for no match. Index 0 could not be used either, as a span needs the
    // vertex before it.
    const int j = measuredArcSpan(v, d);
    if (j < 1) return false;
    arcItemFromArcVertex(v[static_cast<std::size_t>(j - 1)], v[static_cast<std::size_t>(j)], arc);
    arc.header.kind = Kind::Arc;
    // Keeps the end angle at or above the start angle, as the circle drag does: 300 to 60 becomes
    // 300 to 420.
    if (arc.endAngle < arc.startAngle) arc.endAngle += 360.0;
    return true;
}

// An arc piece of a lane or crossing of the dimension's radius through p4.
template <class Road>
bool arcOfRoadPiece(const Road& road, const DimensionRecord& d, CircleItem& arc) {
    Point2D at = toPoint2D(d.p4);
    ItemHit hit;
    const double dist = road.nearestPoint(at, hit, kSegmentArc);
    // Accepts the piece only if p4 lies on it and its radius agrees with the dimension. The
    // negated comparison also turns away a distance that is NaN.
    if (!(dist < kTolerance) || hit.kind != kSegmentArc || std::fabs(hit.radius - d.radius) > kTolerance)
        return false;
    arc.header.kind = Kind::Arc;
    arc.centre = hit.centre;
    arc.radius = hit.radius;
    // The hit gives its angles in radians, while a circle item keeps degrees.
    arc.startAngle = hit.startAngle * kRadToDeg;
    arc.endAngle = hit.endAngle * kRadToDeg;
    if (arc.endAngle < arc.startAngle) arc.endAngle += 360.0;
    return true;
}

// The table returned is meaningful only when known comes back true; for other kinds it is just a
// filler.
ItemTable tableOfOwner(ItemKind kind, bool& known) {
    known = true;
    switch (kind) {
    case Kind::Circle:
    case Kind::Arc:
        return ItemTable::Circles;
    case Kind::ArcPolyline:
        return ItemTable::VertexLists;
    case Kind::Lane:
        return ItemTable::Lanes;
    case Kind::Crossing:
        return ItemTable::Crossings;
    default:
        known = false;
        return ItemTable::Circles;
    }
}

}  // namespace

// Finds the arc span whose centre lies one radius from p4 on the line through p3 and p4. Returns
// the index of its end vertex, the first match winning, or -1.
int measuredArcSpan(const std::vector<ArcVertex>& v, const DimensionRecord& d) {
    const Point3D p3 = d.p3, p4 = d.p4;
    const double dx = p3.x - p4.x, dy = p3.y - p4.y, dz = p3.z - p4.z;
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    const Point2D u = len < kTolerance ? Point2D{} : Point2D{dx / len, dy / len};
    // Both sides of p4 are tried, since p3 may lie towards the centre or away from it. With p4
    // (5,0), p3 (0,0) and radius 5 the candidates are (0,0) and (10,0). If p3 and p4 coincide,
    // both fall on p4.
    const Point2D a = plus(toPoint2D(p4), scaled(u, d.radius)), b = minus(toPoint2D(p4), scaled(u, d.radius));
    for (std::size_t j = 1; j < v.size(); ++j) {
        if (!v[j].isArc()) continue;
        const Point2D c = toPoint2D(v[j].centre);
        if (coincide(c, a) || coincide(c, b)) return static_cast<int>(j);
    }
    return -1;
}

// Looks through the table of the owner's kind for a live record with the dimension's link id and
// derives the arc from it. The result is written only when a match is found, so on false the
// caller's arc is unchanged.
bool findMeasuredArc(const DimensionRecord& d, CircleItem& arc) {
    const ItemKind owner = d.header.ownerKind;
    bool known = false;
    const ItemTable table = tableOfOwner(owner, known);
    if (!known) return false;
    bool found = false;
    forEachRecord(table, [&](ItemHeader& h, int) {
        // The walk is not broken off, so once an arc is found the remaining records are passed
        // over and the first match stands.
        if (found || h.state <= 0 || h.linkId != d.header.linkId) return;
        switch (owner) {
        case Kind::Circle:
        case Kind::Arc:
            arc = reinterpret_cast<const CircleItem&>(h);
            found = true;
            break;
        case Kind::ArcPolyline:
            // Several records may share the link id. One that does not hold the measured arc
            // leaves found false, and the search goes on.
            found = h.kind == Kind::ArcPolyline &&
                    arcOfMeasuredSpan(reinterpret_cast<const VertexListItem&>(h), d, arc);
            break;
        case Kind::Lane:
            found = arcOfRoadPiece(reinterpret_cast<const DBLane&>(h), d, arc);
            break;
        // Only Crossing gets here, as tableOfOwner has already turned away the unknown kinds.
        default:
            found = arcOfRoadPiece(reinterpret_cast<const DBCrossing&>(h), d, arc);
            break;
        }
    });
    return found;
}

// Sorts by grip first and by sub-kind second. Text boxes and linear lines drag an outline,
// diameters and radii a rubber line; the remaining combinations do not start, save for the angular
// line.
CurveBeginResult beginDimensionDrag(GripDragState& drag) {
    const DimensionRecord* d = dimension(drag.copyA);
    if (!d || !dimension(drag.copyB)) return {};
    const std::uint32_t sub = dimensionSubKind(d->props.flags);
    if (drag.gripCode == GripCode::TextBox) return beginTextBoxDrag(drag, *d);
    if (drag.gripCode != GripCode::MoveVertex) return {};
    if (isLinearSubKind(sub)) return beginLinearLineDrag(drag, *d);
    if (measuresArc(sub)) return beginArcLineDrag(drag, *d);
    // An angular dimension's line does not follow the cursor; the commit
    // refuses it.
    if (sub == DimensionSubKind::Angular) return {true, false, false};
    return {};
}

CurveFeedback trackDimensionDrag(GripDragState& drag, const CurveTrackInput& in) {
    if (!dimension(drag.copyA) || !dimension(drag.copyB)) return {};
    if (drag.gripCode == GripCode::TextBox) return {trackTextBox(drag, in.cursor)};
    if (drag.gripCode == GripCode::MoveVertex) return {trackDimensionLine(drag, in)};
    return {};
}

namespace {

// A diameter or radius line shorter than its markers and text is lengthened
// away from p2.
void lengthenArcLine(DimensionRecord& d) {
    const double shortest = dimensionArrowFactor(d.markerKind, d.markerSize) + 0.6 * d.text.box.height +
                            d.text.box.width;
    const double dx = d.p1.x - d.p2.x, dy = d.p1.y - d.p2.y, dz = d.p1.z - d.p2.z;
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(len < shortest)) return;
    // A line of no length has no direction to grow in. Factor 0 puts p1 exactly on p2, which
    // settleDimensionDrag then refuses.
    const double f = len <= kTolerance ? 0.0 : shortest / len;
    d.p1 = {d.p2.x + dx * f, d.p2.y + dy * f, d.p2.z + dz * f};
}

}  // namespace

// Called at the end of the drag to bring copy A into its final form and say whether it may be
// kept. The text box is placed from the click by updateDimension, because sliding it has so far
// moved only the outline.
DimensionSettle settleDimensionDrag(GripDragState& drag, Point2D click) {
    DimensionRecord* d = dimension(drag.copyA);
    if (!d) return DimensionSettle::Refused;
    if (drag.gripCode == GripCode::TextBox) {
        updateDimension(d, true, click.x, click.y, false);
        return DimensionSettle::Accepted;
    }
    const std::uint32_t sub = dimensionSubKind(d->props.flags);
    const Point2D p1 = toPoint2D(d->p1), p2 = toPoint2D(d->p2), p3 = toPoint2D(d->p3), p4 = toPoint2D(d->p4);
    if (isLinearSubKind(sub)) {
        // Any two neighbouring points of the closed chain p3, p1, p2, p4 falling together would
        // leave an extension line, the dimension line or the measured distance without length.
        const bool collapsed = coincide(p3, p1) || coincide(p4, p2) || coincide(p1, p2) || coincide(p3, p4);
        return collapsed ? DimensionSettle::Refused : DimensionSettle::Accepted;
    }
    if (sub == DimensionSubKind::Diameter || sub == DimensionSubKind::Radius) {
        lengthenArcLine(*d);
        // A radius keeps the centre of its arc, whatever it held before.
        if (sub == DimensionSubKind::Radius && drag.ownerArc.radius > 0.0) d->p3 = drag.ownerArc.centre;
        // After the lengthening the ends can only coincide if the line had no length to begin with
        // or needs none.
        return coincide(toPoint2D(d->p1), toPoint2D(d->p2)) ? DimensionSettle::Refused
                                                            : DimensionSettle::Accepted;
    }
    // A dimension without sub-kind has nothing to check (its line does not
    // move); the line of an angular or elevation dimension cannot be dragged.
    return sub == 0 ? DimensionSettle::Accepted : DimensionSettle::Refused;
}

// ======================================================================
// By item kind

bool isCurveDragKind(ItemKind kind) {
    // Has to list the same kinds as the switches in beginCurveDrag and trackCurveDrag; a kind
    // added to one of them needs adding to the others.
    switch (kind) {
    case Kind::Circle:
    case Kind::Arc:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return true;
    default:
        return false;
    }
}

// Sends the drag to the code for its kind by the itemKind in the state and not by the kind in copy
// A. The default result counts as not started.
CurveBeginResult beginCurveDrag(GripDragState& drag) {
    switch (drag.itemKind) {
    case Kind::Circle:
    case Kind::Arc:
        return beginCircleDrag(drag);
    case Kind::ArcPolyline:
        return beginArcPolylineDrag(drag);
    case Kind::Spline:
    case Kind::Freehand:
        return beginSplineDrag(drag);
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return beginDimensionDrag(drag);
    default:
        return {};
    }
}

CurveFeedback trackCurveDrag(GripDragState& drag, const CurveTrackInput& in) {
    switch (drag.itemKind) {
    case Kind::Circle:
    case Kind::Arc:
        return trackCircleDrag(drag, in);
    case Kind::ArcPolyline:
        return trackArcPolylineDrag(drag, in);
    case Kind::Spline:
    case Kind::Freehand:
        return trackSplineDrag(drag, in);
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return trackDimensionDrag(drag, in);
    default:
        return {};
    }
}

// Reads the Ctrl key and the angle lock at the moment of the call, so both can change between two
// cursor positions. Without a tool state or a lock, angleLocked keeps its default.
CurveTrackInput curveTrackInputAt(Point2D cursor) {
    CurveTrackInput in;
    in.cursor = cursor;
    in.ctrl = isCtrlDown();
    if (const ToolInputState* s = currentToolInputState(); s && s->lockA) {
        in.angleLocked = true;
        in.lockedAngle = s->valueA * kToolDegreesToRadians;
    }
    return in;
}

// Carries out what the begin functions asked for in their result, so they need not touch the
// tool's reference point or input bar themselves. A drag that did not start changes nothing here.
void applyCurveBeginRequests(GripDragState& drag, const CurveBeginResult& begun) {
    if (!begun.started) return;
    if (begun.collectDimensions) drag.collectAttachedDimensions();
    if (begun.showStoredAsEdited) drag.showStoredAsEdited();
    if (begun.moveToolReference) {
        setReferencePoint(begun.toolReference);
        updatePolarReadout(begun.readout);
        // There may be no input bar; the reference point and readout are set regardless.
        if (inputControl) {
            inputControl->showAllFields();
            inputControl->activateField(kBarFieldA);
        }
    }
}

// ======================================================================
// Feedback

void showCurveDragFeedback(GripDragState& drag, const CurveFeedback& feedback) {
    if (!feedback.parts) return;
    ItemHeader* a = drag.copyA.held();
    // The kind is saved here and put back after drawing. A circle being opened is still of kind
    // Circle in copy A but has to be drawn as an arc; the switch must not outlast the drawing, as
    // settleArcSweep makes the real decision.
    const ItemKind kind = a ? a->kind : 0;
    if (a && (feedback.parts & CurveFeedbackPart::CopyAAsArc)) a->kind = Kind::Arc;
    const ItemHeader* shown[4] = {};
    int count = 0;
    if (feedback.parts & CurveFeedbackPart::CopyA) shown[count++] = a;
    if (feedback.parts & CurveFeedbackPart::Outline) shown[count++] = &drag.outline.header;
    if (feedback.parts & CurveFeedbackPart::Rubber1) shown[count++] = &drag.rubber[0].header;
    if (feedback.parts & CurveFeedbackPart::Rubber2) shown[count++] = &drag.rubber[1].header;
    // Three places are enough, since the fullest combination the track functions return is copy A
    // with both rubber lines. Places not filled are null.
    drag.showFeedback(shown[0], shown[1], shown[2]);
    if (a) a->kind = kind;
}
