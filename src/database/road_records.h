// Road (kind 22) and path (kind 23) records: creation, emptying and release of
// their buffers, node, edge-angle and edge-flag access, road slope faces and
// the steps that follow the insertion of a road.
//
// Functions taking a record work on that record; functions taking a table
// index N work on record N of the current document's road or path table and
// give the neutral result (0, zeros, output untouched) outside the table.
#pragma once

#include <cstdint>

#include "database/document_record.h"
#include "records/feature_records.h"

// ------------------------------------------------------------------ records

// Counts 0; new empty Handles for nodes, centre line, edge angles, edge flags
// and both face arrays; both side lists capacity 5, count 0.
void initRoadRecord(RoadItem* road);
// Frees every face's points, empties the face arrays, node, centre-line,
// angle and flag buffers and the side lists; counts 0.
void clearRoadRecord(RoadItem* road);
// Empties the point list of every face of one side.
void clearRoadSlopePoints(RoadItem* road, int side);
// Releases everything the record owns; counts 0.
void freeRoadRecord(RoadItem* road);
void releaseRoadBuffers(RoadItem* road);

// Counts 0; new empty Handles for nodes, centre line, values, edge angles and
// edge flags.
void initPathRecord(PathItem* path);
void clearPathRecord(PathItem* path);
void freePathRecord(PathItem* path);

// ------------------------------------------------------------------ nodes

// Node i of the closed outline taken modulo nodeCount - 1 (indices wrap
// without visiting the closing node twice); zeros for a negative i or an
// empty outline.  An outline of a single node gives that node for every i.
void getRoadNode(const RoadItem* road, Point3D& out, int i);
void getPathNode(const PathItem* path, Point3D& out, int i);
// Node j of table record N; zeros when j is outside 0 to nodeCount - 1.
void getRoadNodeAt(int N, Point3D& out, int j);
void getPathNodeAt(int N, Point3D& out, int j);
// Table sizes (deleted records included) and node counts (0 outside).
int roadCount();
int pathCount();
int roadNodeCount(int N);
int pathNodeCount(int N);
// Table record N, or null.
RoadItem* roadRecordAt(int N);
PathItem* pathRecordAt(int N);

// ------------------------------------------------------------------ edge angles and flags

void setRoadEdgeAngle(RoadItem* road, double angle, int i);
void getRoadEdgeAngle(const RoadItem* road, double& out, int i);
double roadEdgeAngleAt(int N, int j);
void setRoadEdgeFlag(RoadItem* road, std::uint8_t flag, int i);
void getRoadEdgeFlag(const RoadItem* road, std::uint8_t& out, int i);
void roadEdgeFlagAt(int N, std::uint8_t& out, int j);
void setPathEdgeAngle(PathItem* path, double angle, int i);
void getPathEdgeAngle(const PathItem* path, double& out, int i);
double pathEdgeAngleAt(int N, int j);
void setPathEdgeFlag(PathItem* path, std::uint8_t flag, int i);
void getPathEdgeFlag(const PathItem* path, std::uint8_t& out, int i);
void pathEdgeFlagAt(int N, std::uint8_t& out, int j);

// Height of road N at (x, y) along its centre line; 0 outside the table.
double roadElevationAt(double x, double y, int N);
// Designed-surface height under path N at (x, y); 0 outside the table.
double pathElevationAt(double x, double y, int N);

// ------------------------------------------------------------------ slope faces

// Writes `face` (active byte, pointCount, angle, plane and a copy of its
// points) over face i of the side, growing both sides to i + 1 initialised
// faces when needed.  The given face stays the caller's.
void setRoadSlopeFace(RoadItem* road, const SlopeFace& face, int i, int side);
// Copies face i of the side into a caller-initialised face; false when i is
// outside 0 to facesPerSide - 1.
bool getRoadSlopeFace(const RoadItem* road, SlopeFace& out, int i, int side);
bool roadSlopeFaceAt(int N, SlopeFace& out, int i, int side);
int roadSlopeFaceCount(int N);
// Signed angles of face k of each side, k = end1NodeB mod nodeCount; outputs
// untouched when the road has no such face.
void getRoadSlopeAngles(const RoadItem* road, double& out0, double& out1);
// True when the road asks for side slopes and they were built: some face of
// either side has points. A road whose slopes could not be built stands in
// the model as a road without slopes.
bool roadHasBuiltSlopes(const RoadItem* road);

// ------------------------------------------------------------------ after insertion

// recomputeRoadEdgeAngles, then the slope faces when the document has a site
// boundary.
void afterRoadInsert(RoadItem* road);
// Edge angle i - 1 := edge-normal angle of node i - 1 to node i, for i from 1
// to nodeCount - 1; the last entry is left as it was.
void recomputeRoadEdgeAngles(RoadItem* road);
// The world window becomes the site extent shrunk by its half margin; false,
// and the window left as it was, without a boundary.  The window is not
// saved with the document: opening one sets it again from its boundary.
bool setDrawingWindowFromBoundary();
// setDrawingWindowFromBoundary, then the slope faces of every live road and
// plateau are rebuilt in their records (a document being opened; an edit
// keeps the old records for Undo instead).  Nothing without a boundary.
void updateDrawingWindowFromBoundary();
// Appends the side skirts of the side's faces (closed quadrilaterals from the
// world border down or up to a level beyond the elevation range) to outLists;
// false without a site boundary.
bool collectRoadSideSlopePoints(const RoadItem* road, int side, PointListList& outLists);
// The same walk over any face array (used by roads and plateaus).
bool collectSideSkirts(Handle faces, int facesPerSide, int side, PointListList& outLists);
