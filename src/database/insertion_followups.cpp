/*
 * Derives what a freshly stored outline feature needs from its nodes. One shared template fills
 * the edge angles of paths, block models, house plots and boundaries through each kind's own
 * setter. For block models the ground level feeds the base level, and afterBlockModelInsert runs
 * base, edge angles and roof in that order, so the roof builder finds the first two already set.
 */
#include "database/insertion_followups.h"

#include <algorithm>
#include <cmath>

#include "database/block_model_records.h"
#include "database/document_record.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "platform/alerts.h"
#include "plateaus/roof_build.h"
#include "plateaus/outline_level.h"
#include "terrain/terrain_elevation.h"

namespace {

constexpr int kFlatRoofMessage = 8049;

// Every stored edge angle is the edge's left normal, as the readers (facing
// tests, wall and view flags) take it.
template <class T, class Setter>
void recomputeEdgeDirections(T* record, Setter set) {
    if (!record) return;
    const Point3D* nodes = handleData<Point3D>(record->nodes);
    // The handle's real size caps the loop as well as nodeCount, so a count larger than the buffer
    // cannot cause a read past its end. Four nodes give angles 0 to 2.
    const int room = record->nodes ? getHandleSize(record->nodes) / static_cast<int>(sizeof(Point3D)) : 0;
    for (int i = 1; nodes && i < record->nodeCount && i < room; ++i)
        set(record, edgeNormalAngleDeg(nodes[i - 1].x, nodes[i - 1].y, nodes[i].x, nodes[i].y), i - 1);
}

// Ground level under one outline node.
double groundLevelAt(const Point3D& node, const DocumentRecord* doc) {
    if (!pointInsideBoundary(node.x, node.y)) return doc ? doc->minElevation : 0.0;
    Point3D p = node;
    if (outlineLevelAtPoint(p, 0) > 0) return p.z;
    // The surface query starts from the original node again, whatever the outline query wrote into
    // p.
    p = node;
    surfaceElevationAt(p, 1, 0, nullptr);
    return p.z;
}

}  // namespace

void recomputePathEdgeAngles(PathItem* path) { recomputeEdgeDirections(path, setPathEdgeAngle); }
void recomputeBlockModelEdgeAngles(BlockModelItem* model) {
    recomputeEdgeDirections(model, setBlockModelEdgeAngle);
}
void recomputeHousePlotEdgeAngles(HousePlotItem* plot) { recomputeEdgeDirections(plot, setHousePlotEdgeAngle); }
void recomputeBoundaryEdgeAngles(BoundaryItem* boundary) {
    recomputeEdgeDirections(boundary, setBoundaryEdgeAngle);
}

double blockModelGroundLevel(const BlockModelItem* model) {
    if (!model || model->nodeCount < 2) return 0.0;
    const DocumentRecord* doc = currentDocument;
    double level = 0.0;
    for (int i = 0; i < model->nodeCount - 1; ++i) {
        Point3D node;
        getBlockModelNode(model, node, i);
        const double here = groundLevelAt(node, doc);
        // The first node seeds the maximum instead of 0, so ground below zero survives: levels -5
        // and -3 give -3.
        level = i == 0 ? here : std::max(level, here);
    }
    return level;
}

void updateBlockModelBase(BlockModelItem* model) {
    if (!model) return;
    model->elevation = blockModelGroundLevel(model) + model->wallHeight;
    setBlockModelSlopeAngle(model, model->pitchAngle);
}

void afterBlockModelInsert(BlockModelItem* model) {
    if (!model) return;
    updateBlockModelBase(model);
    recomputeBlockModelEdgeAngles(model);
    if (model->roofType == FlatRoofType) return;
    if (!buildBlockModelRoof(model)) {
        model->roofType = FlatRoofType;
        alertQuestion(2, kFlatRoofMessage);
    }
}
