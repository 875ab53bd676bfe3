#pragma once
// Side-slope faces of plateaus (kind 25) and roads (kind 22). Every outline
// edge carries, on each side, an inclined plane through the edge: side 0
// falls away from it (fill), side 1 rises from it (cut). A face is the part
// of its plane that lies between the side lines it shares with the faces of
// the neighbouring edges, that is not taken by the face of a distant edge
// reaching the same ground earlier, inside the working box (the world
// window) and not beyond the extreme level of the side (below everything on
// the site for side 0, above it for side 1). The faces go back into the
// record, and the outline where each side reaches its extreme level becomes
// the record's foot outline of that side.

#include <vector>

#include "platform/value_records.h"
#include "plateaus/roof_containers.h"

struct ItemHeader;
struct PlateauItem;
struct RoadItem;

// Builds both sides of a plateau (kind 25) or a road (kind 22) and stores
// faces and foot outlines in the record. False, with the record unchanged,
// when the site has no boundary, a node lies outside the world window, an
// edge is degenerate or an angle is not a finite slope of the side's sign
// below 90 degrees; false, with both sides emptied (faces and foot
// outlines), when a side cannot be built.
bool buildFeatureSlopeFaces(ItemHeader* feature, int kind);
bool buildPlateauSlopeFaces(PlateauItem* plateau);
bool buildRoadSlopeFaces(RoadItem* road);

// The plane of the face whose base runs from s to e at the signed angle in
// degrees: it rises to the left of s->e for a positive angle and falls for
// a negative one. False for a base shorter than 1e-8 in plan.
bool slopeFacePlane(const Point3D& s, const Point3D& e, double angleDeg, RoofPlane& out);

// True when the two directions in degrees lie at most 90 degrees apart.
bool anglesWithin90(double alpha, double beta);

// The working box of one build: the world window and the level range.
struct SlopeWorkingBox {
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
    double zmin = 0.0, zmax = 0.0;
};

// One face of a side under construction: its plane and its open ring in
// plan, counterclockwise, starting with the base edge (start, then end).
struct SlopeFaceRegion {
    RoofPlane plane;
    double angle = 0.0;
    std::vector<Point3D> ring;
};

// The faces of one side of the closed outline `nodes` (last node = first)
// with the signed angles, one per edge, cut at level h inside the box.
// False when a side line cannot be built.
bool buildSideFaces(const std::vector<Point3D>& nodes, const std::vector<double>& angles, int side,
                    const SlopeWorkingBox& box, double h, std::vector<SlopeFaceRegion>& faces);
