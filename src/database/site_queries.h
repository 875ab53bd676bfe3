// Kind-dispatched queries over the site-feature tables of the current
// document: elevations, nodes, boxes, road end edges, view-facing edge flags,
// crossings of a segment with feature outlines, nodes inside a polygon, and
// the processed flags with which each 3D view keeps its cell index current.
//
// Kind codes: 3 and 30 the boundary table, 8 the plateau outline group
// (house plots and plateaus for the processed flags), 22 roads, 23 paths,
// 24 block models, 25 plateaus, 26 house plots.  A table index N below 0
// gives the neutral result.
#pragma once

#include <cstdint>
#include <vector>

#include "records/feature_records.h"
#include "terrain/grid_cells.h"

// Code of a crossing of a road's or path's end edge (node entries carry
// kNodeSide).
constexpr std::int16_t EndEdgeCrossingCode = -4;

double featureElevationAt(int K, int N, double x, double y);
double featureElevationAtKey(int K, std::int32_t key, double x, double y);
int featureNodeCount(int K, int N);
void featureNodeAt(Point3D& out, int K, int N, int j);
// Box of the feature's nodes (3 and 30: the stored extent of record N);
// false when N is outside the table.
bool featureExtent(int K, int N, Point2D& outMin, Point2D& outMax);
// Outline index (modulo nodeCount - 1) of node A (whichNode non-zero) or B
// of the end edge of end 1 (end non-zero) or end 2; -1 when that end has no
// link or K is not 22 or 23.
int roadEndEdgeNode(int K, int N, int end, int whichNode);
bool acceptBothFlags(std::int32_t a, std::int32_t b);
bool hasLiveFeatureOfKind(int K);
// Stored edge angle j of road, path or block model N turned into the 3D view.
double featureEdgeAngle(int K, int N, int j);
// A stored edge direction angle (degrees) turned into the 3D view: angle +
// azimuth - 9, brought into 1e-8 .. 360.00000001.
double viewTurnedAngle(double storedAngle);
// 1 when an outline edge with the stored direction angle faces the viewer of
// the 3D views: angle + azimuth - 9, reduced once into 0 .. 360, lies strictly
// between 0 and 180 degrees (1e-8).
std::uint8_t viewFacingFlag(double storedAngle);

void updateRoadEdgeViewFlags();
void updatePathEdgeViewFlags();
void updateBlockModelEdgeViewFlags();
void updateBoundaryEdgeViewFlags();

// A caller's answer to which roads and paths (kind 22 or 23, table index) a
// query over all of them need look at: one that cannot reach the segment
// or polygon asked about gives no entries, so the query passes over it.
// Without a test every live road and path is looked at.
struct FeatureReach {
    bool (*mayReach)(const void* context, int kind, int index) = nullptr;
    const void* context = nullptr;
    bool operator()(int kind, int index) const { return !mayReach || mayReach(context, kind, index); }
};

// Crossings of the segment P1-P2 with feature outlines, collected (the
// functions below hand the same entries to the cells, as crossings: the
// entries of cellA carry side code codeA, those of the neighbour cellB, when
// given, codeB).  `one` is a
// table index, -1 for all live features (those that `reach` allows).
// `endEdgeCrossings` counts the crossings of a single road's or path's end
// edges.
std::vector<CellEntry> collectRoadCrossings(const Point3D& p1, const Point3D& p2, int codeA, int one,
                                            int& endEdgeCrossings, FeatureReach reach = {});
std::vector<CellEntry> collectPathCrossings(const Point3D& p1, const Point3D& p2, int codeA, int one,
                                            int& endEdgeCrossings, FeatureReach reach = {});
std::vector<CellEntry> collectBoundaryCrossings(const Point3D& p1, const Point3D& p2, int codeA, int region);
std::vector<CellEntry> collectBlockModelCrossings(const Point3D& p1, const Point3D& p2, int codeA, int one);
std::vector<CellEntry> collectBlockModelPartCrossings(const Point3D& p1, const Point3D& p2, int codeA, int one);

int intersectSegmentWithRoads(const Point3D& p1, const Point3D& p2, GridCell* cellA, GridCell* cellB, int codeA,
                              int codeB, int road, FeatureReach reach = {});
int intersectSegmentWithPaths(const Point3D& p1, const Point3D& p2, GridCell* cellA, GridCell* cellB, int codeA,
                              int codeB, int path, FeatureReach reach = {});
void intersectSegmentWithBoundary(const Point3D& p1, const Point3D& p2, GridCell* cellA, GridCell* cellB,
                                  int codeA, int codeB, int region);
void intersectSegmentWithBlockModels(const Point3D& p1, const Point3D& p2, GridCell* cellA, GridCell* cellB,
                                     int codeA, int codeB, int model);
void intersectSegmentWithBlockModelParts(const Point3D& p1, const Point3D& p2, GridCell* cellA, GridCell* cellB,
                                         int codeA, int codeB, int model);

// Node entries of feature N of kind K (3/30, 22, 23, 24) inside or on the
// polygon (a closed Point3D list in a Handle).
std::vector<CellEntry> collectFeatureNodesInPolygon(int K, int N, Handle polygon, int polygonCount, bool useId);
void addFeatureNodesInPolygonToCells(int K, int N, GridCell* cell, Handle polygon, int polygonCount,
                                     bool useId);
// The nodes of every live road and path (those that `reach` allows).
void addRoadAndPathNodesInPolygonToCells(GridCell* cell, Handle polygon, int polygonCount,
                                         FeatureReach reach = {});

// Processed flags of consumer slot S (0 to 2).
void markFeaturesProcessed(int K, int S);
void clearFeatureProcessedFlags(int K, int S);
int countPendingFeatures(int K, int S);
int removeDeletedFeaturesFromCells(int K, int S);
int countDeletedProcessedFeatures(int K, int S);
int countProcessedFeatures(int K, int S);
void emitFeaturesToCells(int K, int S, void* cellArgument, double from, double step, int& counter);
void emitFeatureOutlinesToCells(int K, int S, void* cellArgument, double from, double step, int& counter);
