#pragma once
// Sloped roofs of block models (kind 24). Every outline edge carries a plane
// through the edge at eaves height that rises toward the inside at the
// edge's slope angle; each plane owns a region in plan that starts as a
// wedge over its edge and is cut down to the footprint, then by dominance
// (where two planes overlap, the lower one wins), then by assembly. The
// regions left are the roof faces; the lines where faces of different planes
// meet are the ridges, hips, valleys and, for gable roofs, the rakes of the
// vertical gable walls.

#include <vector>

#include "plateaus/roof_containers.h"

struct BlockModelItem;

// The surface that a SideRing builds: its footprint, its sides, which plane
// wins a shared region and how the final sides become output.
class SlopeSurfaceBuilder {
public:
    virtual ~SlopeSurfaceBuilder() = default;
    virtual bool footprint(PointArraySet& out) = 0;
    virtual void createSides(SideRing& ring) = 0;
    // 0: the lower plane wins a region that two sides share; 1: the higher.
    virtual int dominanceMode() const = 0;
    virtual bool assemble(SideRing& ring) = 0;
};

class BlockRoofBuilder : public SlopeSurfaceBuilder {
public:
    // Takes the record's outline: nodes closer than 1e-8 merge, a clockwise
    // outline is turned counterclockwise. False when fewer than three nodes
    // remain or the eaves height or an angle is no usable number.
    bool setRecord(BlockModelItem* record);

    bool footprint(PointArraySet& out) override;
    void createSides(SideRing& ring) override;
    int dominanceMode() const override { return 0; }
    bool assemble(SideRing& ring) override;
    // Turns every hip end into a vertical gable wall (gable roofs).
    void convertHipEnds(SideRing& ring, SharedEdgeList& edges);

private:
    BlockModelItem* record_ = nullptr;
    std::vector<Point3D> nodes_;  // open, counterclockwise, at eaves height
    std::vector<double> angles_;  // per edge, degrees
    double eaves_ = 0.0;
};

// Computes the roof of a gable (1) or hip (2) block model into the record:
// roof lines as its parts, every roof face as a side-1 slope face (side-0
// faces default). False, with the record's roof left as it was, when the
// roof cannot be built; the caller then stores the model with a flat roof.
bool buildBlockModelRoof(BlockModelItem* model);

// The plane through p0->p1 that rises at the angle to the left of it.
bool edgePlane(const Point3D& p0, const Point3D& p1, double angleDeg, RoofPlane& out);
// Plan diagonal of the bounding box of the record's outline nodes.
double footprintDiagonal(const BlockModelItem* record);
// 0 parallel planes, 1 coincident, 2 a plan line nx x + ny y + d = 0 (all 0
// for a vertical line).
int planeIntersectionLine(const SlopeSide& a, const SlopeSide& b, double line[3]);
// 2 when side a loses the piece, 1 when side b loses it, 0 undecided.
int compareSideHeights(const SlopeSurfaceBuilder& builder, const PointArrayList& piece, const SlopeSide& a,
                       const SlopeSide& b);
bool segmentsCollinear(const Point3D& p0, const Point3D& p1, const Point3D& q0, const Point3D& q1);
bool collinearOverlap(const Point3D& p0, const Point3D& p1, const Point3D& q0, const Point3D& q1, Point3D& r0,
                      Point3D& r1);
