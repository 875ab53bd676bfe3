// Curve helpers shared by the curve tools, grip editing, the chain-to-curve
// conversion and the road builder: circles and arcs cut into polyline points
// within chord tolerances, circles, arcs and polylines made into splines, and
// a spline node split at a parameter.
//
// Polylines are vertex lists of kind 9 (Point3D), splines of kind 11 or 27
// (CurveNode, one cubic Hermite piece per node). Circle and arc records hold
// their angles in degrees. Every helper checks its input and refuses (false,
// the output left unchanged or empty) a radius that is not a positive finite
// number, non-finite coordinates or angles, and a list that would not fit a
// vertex list.
#pragma once

#include <cstdint>

#include "records/item_records.h"
#include "platform/value_records.h"

// The most Point3D vertices one vertex list can hold.
inline constexpr std::int64_t kMaxPolylineVertices = INT32_MAX / static_cast<std::int64_t>(sizeof(Point3D));

// The chord tolerances of arcToPolyline: a value below 1e-8 takes the
// default, others are held within the bounds.
inline constexpr double kDefaultRelativeChordTolerance = 0.04;  // chord height / radius
inline constexpr double kMinRelativeChordTolerance = 0.005;
inline constexpr double kMaxRelativeChordTolerance = 0.5;
inline constexpr double kDefaultAbsoluteChordTolerance = 0.25;  // chord height in metres
inline constexpr double kMinAbsoluteChordTolerance = 0.1;
inline constexpr double kMaxAbsoluteChordTolerance = 1.0;

// The number of segments into which a sweep (radians, up to 2 pi) of a
// circle of the radius is cut: the larger of the counts the absolute and the
// relative chord height allow. 0 when the radius or sweep is not a positive
// finite number, or when the count would not fit a vertex list.
std::int64_t arcSegmentCount(double radius, double sweep, double relativeTolerance, double absoluteTolerance);

// Writes the polyline's vertex list afresh with the points of a circle (kind
// 4: from angle 0 all round) or arc (kind 5: from its start to its end angle,
// equal angles making a full circle from the start angle), n + 1 vertices at
// equal angle steps with the centre's z. False for other kinds and refused
// input.
bool arcToPolyline(VertexListItem& polyline, const CircleItem& arc, double relativeTolerance,
                   double absoluteTolerance);

// Appends to the polyline the points of the arc about the centre from the
// start to the end angle (radians; a full circle from the start angle when
// they agree within 1e-8), cut with the tolerances, the heights of the n
// points running linearly from startHeight to endHeight. False, nothing
// appended, when the arc is refused or the list would grow beyond a vertex
// list.
bool appendChainSegment(VertexListItem& chain, const Point2D& centre, double radius, double startAngle,
                        double endAngle, double startHeight, double endHeight, double relativeTolerance,
                        double absoluteTolerance = 0.0);

// The spline's node list becomes the circle in 16 nodes of pi/8 each, from
// angle 0, with the given z (tangents not computed). False for refused input.
bool circleToSpline(VertexListItem& spline, const Point2D& centre, double radius, double z);

// As circleToSpline, with an extra node break at each arc angle (radians,
// [0, 2 pi)) that falls strictly inside a step. startIndex and endIndex are
// the nodes that start at the start and at the end angle.
bool arcNodesOnCircle(VertexListItem& spline, const Point2D& centre, double radius, double z, double startAngle,
                      double endAngle, int& startIndex, int& endIndex);

// The spline's node list becomes the circle (kind 4) or arc (kind 5; equal
// angles make a full circle) with tangents. False for other kinds and refused
// input.
bool arcToSpline(VertexListItem& spline, const CircleItem& arc);

// The spline's node list becomes one node per segment of the polyline (kind
// 9), tangents computed. False for fewer than two vertices.
bool polylineToSpline(VertexListItem& spline, const VertexListItem& polyline);

// The part of the node from parameter 0 to t as a node of its own. False,
// out unchanged, unless t lies strictly inside (0, 1) (1e-8).
bool dinamicSegmentHead(double t, const CurveNode& node, CurveNode& out);

// The node split at t into the part before (head) and after (tail), each a
// node over its own parameter range. False, nothing written, unless t lies
// strictly inside (0, 1).
bool splitDinamicSegment(double t, const CurveNode& node, CurveNode& head, CurveNode& tail);
