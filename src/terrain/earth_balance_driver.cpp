#include "terrain/earth_balance_driver.h"

#include <cmath>
#include <vector>

#include "database/road_records.h"
#include "database/site_boundary.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "plateaus/level_polyline.h"
#include "plateaus/plateau_table.h"
#include "terrain/boundary_grid.h"
#include "terrain/cell_closing.h"
#include "terrain/cell_fragments.h"
#include "terrain/cell_volume.h"
#include "terrain/outline_faces.h"
#include "terrain/outline_walls.h"
#include "terrain/plateau_record_faces.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kVolumeMode = 1;
constexpr int kDone = 1;
constexpr int kCancelled = 2;
constexpr int kNothing = 0;
constexpr int kHeightsNotNumbers = 8145;
constexpr int kFeatureLevelsNotNumbers = 8153;
constexpr int kBoundaryKind = 3;
constexpr int kRoadKind = 22;
constexpr int kPathKind = 23;

// The cells of the grid, column by column; their volumes summed in mode 1.
int walkCells(int mode, std::int32_t nx, std::int32_t ny, double& sum) {
    sum = 0.0;
    for (int i = 0; i + 1 < nx; ++i) {
        // A mode-1 run shows its progress but is not cancelled.
        if (mode == kVolumeMode) checkCancel(nx - 2, i);
        // A run of clear cells up the column lies on one side of the site
        // boundary (none of it crosses their sides): the first one asks.
        int clearRunEnd = -2;
        bool clearInSite = false;
        for (int j = 0; j + 1 < ny; ++j) {
            // A clear cell of the volume run is the whole cell or nothing:
            // its prism comes straight from its corners.
            Point3D corners[4];
            if (mode == kVolumeMode && clearCellCorners(i, j, corners)) {
                if (clearRunEnd != j - 1) clearInSite = clearCellInSite(corners);
                clearRunEnd = j;
                if (clearInSite) sum += wholeCellVolume(corners);
                skipClearCell(j);
                continue;
            }
            resetCellLists();
            // A cell wholly inside one pad or road gives the terrain nothing.
            if (mode == kVolumeMode && skipCellInsideFeature(i, j)) continue;
            collectCellEntries(cellEntries(), i, j, cellCorners());
            buildCellFaces(j, mode);
            intersectCellPieces();
            closeCellPieces(j, mode != kVolumeMode);
            double v = 0.0;
            cellVolumeOrFaces(mode, v, j + i * (ny - 1));
            sum += v;
            if (mode != kVolumeMode && !modelProgressStep()) return kCancelled;
        }
    }
    return kDone;
}

bool liveRoad(int i) {
    const RoadItem* road = roadRecordAt(i);
    return road && road->header.state > 0;
}
bool livePath(int i) {
    const PathItem* path = pathRecordAt(i);
    return path && path->header.state > 0;
}

// Modes 0 and 2, after the cells: the walls of the site boundary and of the
// paths, the floor, and the faces of the roads and the paths.  A builder's
// result other than done ends the run with it; so does a cancel at a
// progress step.
int featureFaces(int mode) {
    if (const int r = buildOutlineWalls(kBoundaryKind, 0, boundaryOutlineEdges()); r != kDone) return r;
    if (!modelProgressStep()) return kCancelled;
    std::vector<int> roads, paths;
    for (int i = 0; i < roadCount(); ++i)
        if (liveRoad(i)) roads.push_back(i);
    for (int i = 0; i < pathCount(); ++i)
        if (livePath(i)) paths.push_back(i);
    startBandWalls(roads, paths);
    for (int i = 0; i < pathCount(); ++i) {
        if (!modelProgressStep()) return kCancelled;
        if (livePath(i))
            if (const int r = buildOutlineWalls(kPathKind, i, pathOutlineEdges(i)); r != kDone) return r;
    }
    // A road stands on the terrain around it: where that is not the road's
    // own height (a road without side slopes above or below the ground) a
    // wall rises from the terrain to the road, and the road's faces lie on
    // the walls' tops.
    for (int i : roads) {
        if (!modelProgressStep()) return kCancelled;
        if (const int r = buildOutlineWalls(kRoadKind, i, roadOutlineEdges(i)); r != kDone) return r;
    }
    if (const int r = buildOutlineFaces(kBoundaryKind, 0, boundaryOutlineEdges(), 0, mode); r != kDone)
        return r;
    if (!modelProgressStep()) return kCancelled;
    for (int i = 0; i < roadCount(); ++i) {
        if (!modelProgressStep()) return kCancelled;
        if (liveRoad(i))
            if (const int r = buildOutlineFaces(kRoadKind, i, roadOutlineEdges(i), i, mode); r != kDone)
                return r;
    }
    for (int i = 0; i < pathCount(); ++i) {
        if (!modelProgressStep()) return kCancelled;
        if (livePath(i))
            if (const int r = buildOutlineFaces(kPathKind, i, pathOutlineEdges(i), i, mode); r != kDone)
                return r;
    }
    return kDone;
}

// The records of the plateau table that belong to no item.  A volume run
// cannot be cancelled; in modes 0 and 2 a cancel inside a record's walls
// ends the run as one at the progress step after it does.
int plateauRecordTops(int mode) {
    findSharedRecordSides(mode);
    for (int r = 0; r < plateauRecordCount(); ++r) {
        std::int32_t parent = -1, outline = -1;
        if (!getPlateauRecordItem(r, parent, outline))
            if (buildPlateauRecordFaces(r, plateauOutlineEdges(r), mode) == kCancelled && mode != kVolumeMode)
                return kCancelled;
        if (mode != kVolumeMode && !modelProgressStep()) return kCancelled;
    }
    return kDone;
}

bool finitePoint(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Whether the levels and points of the plateau-table records and the nodes
// of the live roads and paths are numbers: a feature that is not would give
// the model faces at no place and the volume no value.
bool featureHeightsFinite() {
    for (int r = 0; r < plateauRecordCount(); ++r)
        for (int u = 0; u < plateauOutlineCount(r); ++u) {
            LevelPolyline outline;
            if (!getPlateauOutline(r, u, outline)) continue;
            if (!std::isfinite(outline.level)) return false;
            for (int k = 0; k < outline.count; ++k)
                if (!finitePoint(outline.pointData()[k])) return false;
        }
    auto nodesFinite = [](int n, auto nodeAt) {
        for (int k = 0; k < n; ++k) {
            Point3D p;
            nodeAt(p, k);
            if (!finitePoint(p)) return false;
        }
        return true;
    };
    for (int i = 0; i < roadCount(); ++i)
        if (liveRoad(i) &&
            !nodesFinite(roadRecordAt(i)->nodeCount, [i](Point3D& p, int k) { getRoadNodeAt(i, p, k); }))
            return false;
    for (int i = 0; i < pathCount(); ++i)
        if (livePath(i) &&
            !nodesFinite(pathRecordAt(i)->nodeCount, [i](Point3D& p, int k) { getPathNodeAt(i, p, k); }))
            return false;
    return true;
}

int endVolumeRun(int result) {
    releaseCellVertices();
    close3DModel();
    inputBarEndProgress();
    return result;
}

}  // namespace

int computeEarthBalance(int mode, double* volume) {
    std::int32_t columns = 0, rows = 0;
    if (!terrainHeightGrid(columns, rows)) return kNothing;
    std::int32_t nx = 0, ny = 0;
    cellGridNodes(nx, ny);
    if (!cellGridHeightsFinite()) {
        alertById(kHeightsNotNumbers);
        return kNothing;
    }
    if (!featureHeightsFinite()) {
        alertById(kFeatureLevelsNotNumbers);
        return kNothing;
    }
    if (mode == kVolumeMode) {
        if (!open3DModel(kVolumeMode)) return kNothing;
        inputBarBeginProgress();
    }
    resetPlateauRecordVolume();
    forgetBoundaryTops();
    double cells = 0.0;
    beginCellWalk();
    int result = walkCells(mode, nx, ny, cells);
    endCellWalk();
    releaseCellVertices();
    if (result == kDone && mode != kVolumeMode) result = featureFaces(mode);
    if (result == kDone) result = plateauRecordTops(mode);
    if (mode != kVolumeMode) {
        if (result == kDone) takeModelSnapshot();
        return result;
    }
    // A model that could not hold the site gives no figure (the store said so).
    if (site3DModelFull()) return endVolumeRun(kNothing);
    const double total = roadVolume() + cells + plateauRecordVolume();
    if (volume) *volume = total;
    takeModelSnapshot();
    return endVolumeRun(kDone);
}
