#pragma once
// Smooth curve items: splines (kind 11) and freehand lines (kind 27) hold a
// vertex list of CurveNode records, one cubic Hermite piece per node, the end
// of a node being the start of the next. These routines derive the tangents
// from the points (open or closed chains), scale them to the local piece
// lengths, drop pieces of zero length, simplify a chain within a tolerance,
// fit a freehand stroke, and help the spline and arc tools snap.
//
// Tangents are written into x and y only; points and z are left alone.

#include "records/item_records.h"
#include "platform/value_records.h"

// Removes, in place and in order, every node whose start and end agree within
// 1e-8 in x and y; the count becomes the number kept.
void removeZeroLengthNodes(VertexListItem& spline);

// Recomputes every tangent (closed or open chain, then scaled), repairing the
// joins with `smooth`. Returns 0.
int updateSplineTangents(VertexListItem& spline, bool smooth);

// Periodic spline tangents of a closed chain (at least 3 nodes), scaled when
// `scale` is set.
void closedSplineTangents(VertexListItem& spline, bool scale);
// Natural spline tangents of an open chain (at least 1 node), scaled when
// `scale` is set.
void openSplineTangents(VertexListItem& spline, bool scale);
// Scales each node's tangents to its chord against its neighbours' chords
// (at least 2 nodes).
void scaleSplineTangents(VertexListItem& spline, bool closed);
// Repairs joins between pieces whose lengths differ by more than a factor of
// four (at least 3 nodes).
void smoothSplineJoins(VertexListItem& spline);

// Writes into `destination` a simplified chain of `source`: runs of nodes are
// replaced by single nodes that stay within `tolerance`. `keep` holds one
// byte per source node (non-zero: the node is not merged into its
// predecessor's run and ends a run) or is null.
void buildSplineItem(const VertexListItem& source, VertexListItem& destination, double tolerance,
                     const unsigned char* keep);

// The node's point at t.
void pointOnCurveNode(const CurveNode& node, double t, double& x, double& y);

// Fits one node from the start of node r to the end of node b of `source`
// through the chords held in `samples` (a list of Point3D, chord ends). False
// when b <= r, b is not below the node count, or the fit fails.
bool fitNodeToChords(const VertexListItem& source, const VertexListItem& samples, int r, int b, CurveNode& out);
// True when every chord end lies within the tolerance of the fitted node.
bool checkNodeFit(const VertexListItem& samples, const CurveNode& node, double tolerance);

// Gauss-Jordan elimination with full pivoting of the n x n system (matrix
// row by row). False when n is outside 1 to 10 or the matrix is singular.
// The matrix and the right-hand side are used as work space.
bool solveLinearSystem(int n, double* matrix, double* rhs, double* solution);

// Fits a freehand stroke (Point3D, z the step from the previous point) into
// nodes appended to `destination`; the tolerance is 200 device units.
void fitFreehandNodes(const VertexListItem& stroke, VertexListItem& destination);
// The same with the tolerance given in world units.
void fitFreehandNodesWithin(const VertexListItem& stroke, VertexListItem& destination, double tolerance);
// Least-squares node through points i0 to i1 of `points`; returns the largest
// deviation of the inner points from it.
double fitNodeToPoints(const Point3D* points, int i0, int i1, CurveNode& out);

// Sampling step for a spline lying on the terrain: finer where the terrain
// is steep (from the normals at five places along the chain), between 0.05
// and 2.5 % of the site extent's width plus height (5.0 without a site).
double terrainSplineStep(const VertexListItem& spline);

// Replaces (x, y) by the unit direction among `count` (dx, dy pairs) most
// parallel to it; the first wins a tie.
void nearestDirection(double& x, double& y, int count, const double* directions);

// Constrains a point to a circle or arc item; see snapToArcItem in the
// source for the rules. The output is untouched when the point lies at the
// centre.
void snapToArcItem(Point2D& point, const CircleItem& item, Point2D& out);
