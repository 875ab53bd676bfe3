#pragma once
// Stand-ins for operations of the tools subsystem (node splitting and arc
// sampling) that the hatch, spline and chain
// code call but that the tools code does not provide yet. Each one is
// a placeholder that does nothing (or answers the neutral result) until the
// tools code implements it.

#include "geometry/records.h"

// Placeholder for splitDinamicSegment: would split the node at t (strictly
// between 0 and 1) into the pieces before and after t. Writes nothing and
// returns false.
bool splitDinamicSegment(double t, const CurveNode& node, CurveNode& first, CurveNode& second);

struct VertexListItem;

// Placeholder for appendChainSegment: would sample the arc (kind 5, or a full
// circle when the angles agree) into the polyline's points with elevations
// running from startZ to endZ. Appends nothing and returns false (sampling
// failed).
bool appendChainSegment(VertexListItem& polyline, const Point2D& centre, double radius, double startAngle,
                        double endAngle, double startZ, double endZ, double sampling);
