/*
 * Turns circles, arcs and polylines into vertex lists, and cuts single Hermite nodes at a
 * parameter. For polylines, arcSweep gives the angles, arcSegmentCount the number of steps,
 * arcPoints the coordinates, and storePoints writes them into the list. For splines, a list of
 * break angles round the whole circle becomes nodes through writeCircleNodes, and an arc is then
 * copied out of that circle. Tangents are a separate step: nodes from writeCircleNodes need
 * updateSplineTangents before they describe a curve. Temporary vertex lists follow the order init,
 * fill, read, free on the paths that return early as well.
 */
#include "geometry/curve_helpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "records/vertex_lists.h"
#include "geometry/spline_items.h"

namespace {

// The circle in sixteen equal steps, as the spline helpers cut it.
constexpr int kCircleNodes = 16;
// Sixteen of these rounded steps miss 2 pi by a tiny amount, which is why writeCircleNodes closes
// the circle by copying its first point.
constexpr double kCircleStep = 0.39269908169875;  // pi / 8

bool isFinite(const Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool validRadius(double radius) { return std::isfinite(radius) && radius > 0.0; }

bool holdsNodes(const VertexListItem& list) {
    return list.header.kind == Kind::Spline || list.header.kind == Kind::Freehand;
}

// A value below 1e-8 takes the default; one beyond a bound by more than 1e-8
// is brought to it.
double heldTolerance(double value, double fallback, double lowest, double highest) {
    // The default is tested first, so zero and negative values take it too. With the relative
    // bounds, 0 gives 0.04, 0.001 gives 0.005 and 0.9 gives 0.5.
    if (!std::isfinite(value) || value < kTolerance) return fallback;
    if (value < lowest - kTolerance) return lowest;
    if (value > highest + kTolerance) return highest;
    return value;
}

// Segments of a sweep for one chord height relative to the radius. The
// cosine is held within [-1, 1]: a chord height above the diameter (a radius
// under half the absolute tolerance) allows a half turn per segment.
double segmentsForChord(double sweep, double relativeHeight) {
    const double cosine = std::clamp(1.0 - relativeHeight, -1.0, 1.0);
    // A chord of height h spans the angle 2 acos(1 - h / r). For a relative height of 0.04 that is
    // about 0.568 radians, so a full circle needs about 11.07 segments. A height too small to move
    // the cosine off 1 divides by zero; the infinite result is refused in arcSegmentCount.
    return sweep / (2.0 * std::acos(cosine));
}

// The points of the arc (angles in radians, sweep > 0) in n segments with z.
std::vector<Point3D> arcPoints(const Point2D& centre, double radius, double startAngle, double sweep,
                               std::int64_t n, double z) {
    std::vector<Point3D> points(static_cast<std::size_t>(n + 1));
    const double step = sweep / static_cast<double>(n);
    for (std::int64_t i = 0; i <= n; ++i) {
        // The angle is computed from the index rather than summed up, so rounding errors do not
        // build up along the arc.
        const double angle = startAngle + step * static_cast<double>(i);
        points[static_cast<std::size_t>(i)] = Point3D{centre.x + radius * std::cos(angle),
                                                      centre.y + radius * std::sin(angle), z};
    }
    return points;
}

// Start angle and sweep (radians) of a circle or arc record; false for other
// kinds and angles that are not finite.
bool arcSweep(const CircleItem& arc, double& startAngle, double& sweep) {
    if (arc.header.kind == Kind::Circle) {
        startAngle = 0.0;
        sweep = 2.0 * kPi;
        return true;
    }
    if (arc.header.kind != Kind::Arc || !std::isfinite(arc.startAngle) || !std::isfinite(arc.endAngle))
        return false;
    const double start = angleDifferenceDeg(arc.startAngle, 0.0);
    double end = angleDifferenceDeg(arc.endAngle, 0.0);
    startAngle = start * kDegToRad;
    // Equal angles mean a full turn and must be caught before the wrap below, which would leave
    // them with no sweep.
    if (std::fabs(end - start) < kTolerance) {
        sweep = 2.0 * kPi;
        return true;
    }
    // An arc that passes the zero direction has its end moved one turn on: start 350 and end 10
    // become 350 and 370, a sweep of 20 degrees.
    if (start > end + kTolerance) end += 360.0;
    sweep = (end - start) * kDegToRad;
    return true;
}

// Writes the points from vertex `first` on; false when they would not fit.
bool storePoints(VertexListItem& polyline, const std::vector<Point3D>& points, int first) {
    // The sum is formed in 64 bits, so a large first index cannot overflow before it is compared
    // with the limit.
    if (first < 0 ||
        static_cast<std::int64_t>(first) + static_cast<std::int64_t>(points.size()) > kMaxPolylineVertices)
        return false;
    // Returning here keeps points.back() below from being called on an empty vector.
    if (points.empty()) return true;
    // The last vertex first, so that the list grows once.
    const int last = first + static_cast<int>(points.size()) - 1;
    setCurveVertex(&polyline, &points.back(), last);
    // The list has to end exactly at the last vertex written; if it does not, the remaining points
    // are not stored.
    if (polyline.vertexCount != last + 1) return false;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        setCurveVertex(&polyline, &points[i], first + static_cast<int>(i));
    return true;
}

Point3D onCircle(const Point2D& centre, double radius, double angle, double z) {
    return Point3D{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), z};
}

// The spline's nodes become the pieces between consecutive breaks (radians)
// of the whole circle; the last piece ends exactly where the first starts.
void writeCircleNodes(VertexListItem& spline, const Point2D& centre, double radius, double z,
                      const std::vector<double>& angles) {
    // The old nodes go first, so a list that held more nodes than the new circle keeps none of
    // them.
    clearVertexList(&spline);
    std::vector<Point3D> points;
    for (double angle : angles) points.push_back(onCircle(centre, radius, angle, z));
    // Copying the point makes the closing exact, where the cosine and sine of the last angle would
    // differ in the final digits. The callers pass at least the 17 breaks of circleBreaks, so the
    // vector is not empty.
    points.back() = points.front();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        CurveNode node;
        node.start = points[i];
        node.end = points[i + 1];
        // With n breaks there are n - 1 nodes, and neighbours share the same stored point. The
        // tangents are left for the caller to compute.
        setCurveVertex(&spline, &node, static_cast<int>(i));
    }
}

// The node breaks of the sixteen steps from 0 to 2 pi (both included).
std::vector<double> circleBreaks() {
    std::vector<double> angles;
    for (int i = 0; i <= kCircleNodes; ++i) angles.push_back(i * kCircleStep);
    return angles;
}

// Adds a break at the angle when it falls strictly inside a step; the index
// of the break at the angle.
int insertBreak(std::vector<double>& angles, double angle) {
    for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
        // An angle within 1e-8 of a break reuses that break, which avoids a node of almost no
        // length.
        if (std::fabs(angles[i] - angle) < kTolerance) return static_cast<int>(i);
        // An angle just below the next break is left for the next pass, where the test above
        // matches it. The angle 0.5 lies between breaks 1 (0.3927) and 2 (0.7854), so it is
        // inserted as break 2 and the later ones move up by one.
        if (angle > angles[i] && angle < angles[i + 1] - kTolerance) {
            angles.insert(angles.begin() + static_cast<std::ptrdiff_t>(i) + 1, angle);
            return static_cast<int>(i) + 1;
        }
    }
    return 0;  // at 2 pi: the same point as angle 0
}

// The Hermite coefficients a (t^3) and b (t^2) of the node, in 3D.
void hermiteCoefficients(const CurveNode& n, Point3D& a, Point3D& b) {
    // With these, the point at t is a t^3 + b t^2 + startTangent t + start. At t = 1 the tangent
    // terms cancel and the sum is the node's end.
    a = Point3D{2.0 * (n.start.x - n.end.x) + n.startTangent.x + n.endTangent.x,
                2.0 * (n.start.y - n.end.y) + n.startTangent.y + n.endTangent.y,
                2.0 * (n.start.z - n.end.z) + n.startTangent.z + n.endTangent.z};
    b = Point3D{3.0 * (n.end.x - n.start.x) - 2.0 * n.startTangent.x - n.endTangent.x,
                3.0 * (n.end.y - n.start.y) - 2.0 * n.startTangent.y - n.endTangent.y,
                3.0 * (n.end.z - n.start.z) - 2.0 * n.startTangent.z - n.endTangent.z};
}

// The node run backwards: ends swapped, tangents negated.
CurveNode reversed(const CurveNode& n) {
    CurveNode r;
    r.start = n.end;
    r.end = n.start;
    // Both the order and the sign change, because the curve is now left where it used to arrive.
    // Reversing twice gives the original node back.
    r.startTangent = Point3D{-n.endTangent.x, -n.endTangent.y, -n.endTangent.z};
    r.endTangent = Point3D{-n.startTangent.x, -n.startTangent.y, -n.startTangent.z};
    return r;
}

bool strictlyInsideUnit(double t) {
    // Parameters within 1e-8 of either end are refused, since one part of the split would have
    // practically no length. A NaN fails the comparisons and is refused as well.
    return std::fabs(t) >= kTolerance && t >= 0.0 && std::fabs(t - 1.0) >= kTolerance && t <= 1.0;
}

}  // namespace

std::int64_t arcSegmentCount(double radius, double sweep, double relativeTolerance, double absoluteTolerance) {
    if (!validRadius(radius) || !std::isfinite(sweep) || sweep <= 0.0) return 0;
    const double relative = heldTolerance(relativeTolerance, kDefaultRelativeChordTolerance,
                                          kMinRelativeChordTolerance, kMaxRelativeChordTolerance);
    const double absolute = heldTolerance(absoluteTolerance, kDefaultAbsoluteChordTolerance,
                                          kMinAbsoluteChordTolerance, kMaxAbsoluteChordTolerance);
    // The absolute count is rounded to the nearest integer, the relative one goes to the next
    // integer up. A full circle of radius 10 with the default tolerances gives 14.02, so 14, and
    // 11.07, so 12; the larger count, 14, is used.
    const double byAbsolute = std::trunc(segmentsForChord(sweep, absolute / radius) + 0.5);
    const double byRelative = std::trunc(segmentsForChord(sweep, relative) + 1.0);
    const double n = std::max(byAbsolute, byRelative);
    // The count is checked as a double before it becomes an integer: a huge
    // radius asks for more vertices than a list can hold.
    if (!std::isfinite(n) || n < 1.0 || n + 1.0 > static_cast<double>(kMaxPolylineVertices)) return 0;
    return static_cast<std::int64_t>(n);
}

bool arcToPolyline(VertexListItem& polyline, const CircleItem& arc, double relativeTolerance,
                   double absoluteTolerance) {
    const Point2D centre{arc.centre.x, arc.centre.y};
    if (polyline.header.kind != Kind::Polyline || !isFinite(centre) || !std::isfinite(arc.centre.z))
        return false;
    double startAngle = 0.0;
    double sweep = 0.0;
    if (!arcSweep(arc, startAngle, sweep)) return false;
    // The count also checks the radius. It is taken before the list is cleared, so a refused arc
    // leaves the polyline as it was.
    const std::int64_t n = arcSegmentCount(arc.radius, sweep, relativeTolerance, absoluteTolerance);
    if (n == 0) return false;
    clearVertexList(&polyline);
    return storePoints(polyline, arcPoints(centre, arc.radius, startAngle, sweep, n, arc.centre.z), 0);
}

bool appendChainSegment(VertexListItem& chain, const Point2D& centre, double radius, double startAngle,
                        double endAngle, double startHeight, double endHeight, double relativeTolerance,
                        double absoluteTolerance) {
    if (!std::isfinite(startAngle) || !std::isfinite(endAngle) || !std::isfinite(startHeight) ||
        !std::isfinite(endHeight))
        return false;
    CircleItem piece;
    // The kind serves here as a mark for equal angles. A real circle record would start at angle
    // 0, so the mark is turned back into an arc further down.
    piece.header.kind = std::fabs(endAngle - startAngle) < kTolerance ? Kind::Circle : Kind::Arc;
    piece.centre = Point3D{centre.x, centre.y, 0.0};
    piece.radius = radius;
    piece.startAngle = startAngle * kRadToDeg;
    piece.endAngle = endAngle * kRadToDeg;
    if (piece.header.kind == Kind::Circle) {
        // A full turn from the start angle.
        piece.header.kind = Kind::Arc;
        // Setting the end to exactly the start makes arcSweep see a full turn, which then begins
        // at the requested start angle.
        piece.endAngle = piece.startAngle;
    }
    // The arc is cut into a list of its own because arcToPolyline clears its target, and that
    // would erase the chain built so far.
    VertexListItem local;
    local.header.kind = Kind::Polyline;
    initVertexList(&local);
    const bool made = arcToPolyline(local, piece, relativeTolerance, absoluteTolerance);
    std::vector<Point3D> points(static_cast<std::size_t>(made ? local.vertexCount : 0));
    for (std::size_t i = 0; i < points.size(); ++i) getCurveVertex(&local, &points[i], static_cast<int>(i));
    // The points have been copied out by now, so the temporary list can be freed ahead of the
    // return for a refused arc.
    freeVertexList(&local);
    if (points.size() < 2) return false;
    // Heights are spread over the gaps between points: 5 points from 10 to 14 have 4 gaps and rise
    // by 1 per point. At least two points are needed, or this would divide by zero.
    const double step = (endHeight - startHeight) / static_cast<double>(points.size() - 1);
    for (std::size_t i = 0; i < points.size(); ++i) points[i].z = startHeight + static_cast<double>(i) * step;
    // Writing begins at the current vertex count, so existing vertices stay. The arc's start point
    // is appended too, even where the chain already ends there.
    return storePoints(chain, points, chain.vertexCount);
}

bool circleToSpline(VertexListItem& spline, const Point2D& centre, double radius, double z) {
    if (!holdsNodes(spline) || !isFinite(centre) || !validRadius(radius) || !std::isfinite(z)) return false;
    writeCircleNodes(spline, centre, radius, z, circleBreaks());
    return true;
}

bool arcNodesOnCircle(VertexListItem& spline, const Point2D& centre, double radius, double z, double startAngle,
                      double endAngle, int& startIndex, int& endIndex) {
    if (!holdsNodes(spline) || !isFinite(centre) || !validRadius(radius) || !std::isfinite(z) ||
        !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return false;
    std::vector<double> angles = circleBreaks();
    const double low = std::min(startAngle, endAngle);
    const double high = std::max(startAngle, endAngle);
    // The lower angle goes in first. The higher one is then inserted behind it and leaves lowIndex
    // valid; in the opposite order highIndex could be out by one. For 0.5 and 1.0 the indices are
    // 2 and 4, and the circle has 18 nodes.
    const int lowIndex = insertBreak(angles, low);
    const int highIndex = insertBreak(angles, high);
    // The indices go back to the caller's order, so an arc that passes angle 0 has a startIndex
    // above its endIndex.
    startIndex = startAngle <= endAngle ? lowIndex : highIndex;
    endIndex = startAngle <= endAngle ? highIndex : lowIndex;
    writeCircleNodes(spline, centre, radius, z, angles);
    return true;
}

bool arcToSpline(VertexListItem& spline, const CircleItem& arc) {
    const Point2D centre{arc.centre.x, arc.centre.y};
    const bool isArc = arc.header.kind == Kind::Arc;
    if (!isArc && arc.header.kind != Kind::Circle) return false;
    if (isArc && (!std::isfinite(arc.startAngle) || !std::isfinite(arc.endAngle))) return false;
    double start = 0.0;
    double end = 0.0;
    if (isArc) {
        start = std::fmod(arc.startAngle, 360.0);
        end = std::fmod(arc.endAngle, 360.0);
        // fmod keeps the sign of its argument: -90 stays -90 and becomes 270 here, which brings
        // both angles into one turn before they are compared.
        if (start < 0.0) start += 360.0;
        if (end < 0.0) end += 360.0;
    }
    // The comparison follows the reduction to one turn, so 0 and 360 count as equal and give the
    // full circle.
    if (!isArc || std::fabs(end - start) < kTolerance) {
        if (!circleToSpline(spline, centre, arc.radius, arc.centre.z)) return false;
        updateSplineTangents(spline, false);
        return true;
    }
    // The arc is taken from a complete circle whose tangents are computed first, so its end nodes
    // carry the tangents they have within the circle. The temporary takes the kind of the target,
    // which holdsNodes then checks.
    VertexListItem circle;
    circle.header.kind = spline.header.kind;
    initVertexList(&circle);
    int first = 0;
    int last = 0;
    if (!arcNodesOnCircle(circle, centre, arc.radius, arc.centre.z, start * kDegToRad, end * kDegToRad, first,
                          last)) {
        freeVertexList(&circle);
        return false;
    }
    updateSplineTangents(circle, false);
    clearVertexList(&spline);
    const int count = circle.vertexCount;
    // The index wraps past the last node, so an arc from 90 to 0 degrees copies nodes 4 to 15,
    // twelve nodes for 270 degrees. The test on k == 0 lets the loop start even if first equals
    // last, and k < count ends it after one round.
    for (int i = first, k = 0; k < count && (k == 0 || i != last); i = (i + 1) % count, ++k) {
        CurveNode node;
        getCurveVertex(&circle, &node, i);
        setCurveVertex(&spline, &node, k);
    }
    freeVertexList(&circle);
    return true;
}

bool polylineToSpline(VertexListItem& spline, const VertexListItem& polyline) {
    if (!holdsNodes(spline) || polyline.header.kind != Kind::Polyline || polyline.vertexCount < 2) return false;
    // The kind checks above rule out that both arguments are the same list, so this cannot empty
    // the polyline before it is read.
    clearVertexList(&spline);
    Point3D previous;
    getCurveVertex(&polyline, &previous, 0);
    for (int i = 1; i < polyline.vertexCount; ++i) {
        CurveNode node;
        node.start = previous;
        getCurveVertex(&polyline, &node.end, i);
        setCurveVertex(&spline, &node, i - 1);
        // The end is carried over as the next start, so adjoining nodes meet exactly; three
        // vertices give two nodes.
        previous = node.end;
    }
    updateSplineTangents(spline, false);
    return true;
}

bool dinamicSegmentHead(double t, const CurveNode& node, CurveNode& out) {
    if (!strictlyInsideUnit(t)) return false;
    Point3D a;
    Point3D b;
    hermiteCoefficients(node, a, b);
    const auto at = [&](double p0, double t0, double ca, double cb) {
        return ((ca * t + cb) * t + t0) * t + p0;
    };
    const auto slope = [&](double t0, double ca, double cb) { return (3.0 * ca * t + 2.0 * cb) * t + t0; };
    const Point3D& p0 = node.start;
    const Point3D& t0 = node.startTangent;
    CurveNode head;
    head.start = p0;
    // The new node runs its own parameter from 0 to 1 over a range of length t, so its tangents
    // shrink by t. A straight node from 0 to 1 with unit tangents, cut at 0.25, gives an end of
    // 0.25 and tangents of 0.25.
    head.startTangent = Point3D{t * t0.x, t * t0.y, t * t0.z};
    head.end = Point3D{at(p0.x, t0.x, a.x, b.x), at(p0.y, t0.y, a.y, b.y), at(p0.z, t0.z, a.z, b.z)};
    head.endTangent = Point3D{t * slope(t0.x, a.x, b.x), t * slope(t0.y, a.y, b.y), t * slope(t0.z, a.z, b.z)};
    // The result is written last, so out may be the same object as node.
    out = head;
    return true;
}

bool splitDinamicSegment(double t, const CurveNode& node, CurveNode& head, CurveNode& tail) {
    CurveNode first;
    CurveNode backwardTail;
    // The tail is found as the head of the reversed node at 1 - t, and reversing that head
    // restores the direction. Both parts are complete before either output is written, so head or
    // tail may be the input node.
    if (!dinamicSegmentHead(t, node, first) || !dinamicSegmentHead(1.0 - t, reversed(node), backwardTail))
        return false;
    head = first;
    tail = reversed(backwardTail);
    return true;
}
