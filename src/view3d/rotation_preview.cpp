#include "view3d/rotation_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "database/document_record.h"
#include "database/site_boundary.h"
#include "database/site_queries.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"
#include "plateaus/plateau_table.h"
#include "platform/memory.h"
#include "terrain/grid_cells.h"
#include "view3d/horizon.h"
#include "view3d/preview_cells.h"
#include "view3d/scene_features.h"
#include "view3d/terrain_cell_pass.h"

namespace {

// Work state of the running preview besides the horizons.
struct PreviewWork {
    GridCell previewCell;
    double previewTolerance = 0.0;
};
PreviewWork previewWork;

// Depths closer than this count as equal.
constexpr double kDepthTolerance = 1e-8;

// The site corners of a preview, counter-clockwise from the lower left, in
// the order of NearCorner.
struct SiteCorners {
    Point3D c[4];
};

std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The corner chosen by the tie rules for four values that order the corners
// (the larger, the nearer), or by the largest value. `same` says when two
// values count as equal.
template <class T, class Same>
NearCorner nearestOf(const T v[4], Same same) {
    if (same(v[1], v[0]) && v[2] < v[0]) return NearCorner::LowerRight;
    if (same(v[2], v[1]) && v[3] < v[1]) return NearCorner::UpperRight;
    if (same(v[3], v[2])) return NearCorner::UpperLeft;
    if (same(v[0], v[3])) return NearCorner::LowerLeft;
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (v[k] > v[best]) best = k;
    return static_cast<NearCorner>(best);
}

void markFacingOutline(LevelPolyline& outline) {
    for (std::int32_t k = 0; k < outline.edgeCount; ++k) {
        double angle = 0.0;
        if (outline.getEdgePair(k, angle)) outline.setEdgeFlag(k, viewFacingFlag(angle));
    }
}

// The facing flags of every outline the preview's walls and the shaded view
// read, refreshed for the view's azimuth.
void refreshFacingFlags() {
    updateBoundaryEdgeViewFlags();
    updateBlockModelEdgeViewFlags();
    markFacingPlateauEdges();
    updateRoadEdgeViewFlags();
    updatePathEdgeViewFlags();
}

// The horizons under the front of the site: the two edges of the site extent
// that meet at the near corner. False when the front starts right of the
// window, so that nothing of the site can show.
bool initHorizonsAlongFront(const SiteCorners& corners, NearCorner near, const desktop::Rect& client) {
    const int n = static_cast<int>(near);
    const Point3D path[3] = {corners.c[(n + 3) % 4], corners.c[n], corners.c[(n + 1) % 4]};
    const desktop::Point first = projectToDevice(path[0]);
    PreviewHorizon& h = previewHorizon;
    if (first.x >= h.columnCount) return false;
    if (first.x < 0) {
        h.nextColumn = 0;
    } else {
        const auto x = static_cast<std::size_t>(first.x);
        h.upperHorizon[x] = h.lowerHorizon[x] = saturate(std::int64_t{first.y} + 10);
        h.nextColumn = first.x + 1;
    }
    initHorizonAlongEdge(path[0], path[1], client);
    initHorizonAlongEdge(path[1], path[2], client);
    return true;
}

// The cells of the walk, nearest diagonal first: each diagonal starts at a
// cell that is advanced (first along one side of the grid, then along the
// next) before the diagonal runs away from the near corner.
template <class Visit>
void forEachPreviewCell(NearCorner corner, int nx, int ny, Visit visit) {
    switch (corner) {
    case NearCorner::LowerLeft:
        for (int si = 0, sj = -1; si < nx - 2;) {
            if (sj < ny - 2)
                ++sj;
            else
                ++si;
            for (int k = 0; si + k < nx - 1 && sj - k >= 0; ++k) visit(si + k, sj - k);
        }
        break;
    case NearCorner::LowerRight:
        for (int si = nx - 1, sj = 0; sj < ny - 2;) {
            if (si >= 1)
                --si;
            else
                ++sj;
            for (int k = 0; sj + k < ny - 1 && si + k < nx - 1; ++k) visit(si + k, sj + k);
        }
        break;
    case NearCorner::UpperRight:
        for (int si = nx - 2, sj = ny - 1; si >= 1;) {
            if (sj >= 1)
                --sj;
            else
                --si;
            for (int k = 0; si - k >= 0 && sj + k < ny - 1; ++k) visit(si - k, sj + k);
        }
        break;
    case NearCorner::UpperLeft:
        for (int si = -1, sj = ny - 2; sj >= 1;) {
            if (si < nx - 2)
                ++si;
            else
                --sj;
            for (int k = 0; si - k >= 0 && sj - k >= 0; ++k) visit(si - k, sj - k);
        }
        break;
    }
}

}  // namespace

double viewDepthOf(double x, double y, double z, double x0, double y0) {
    if (!currentDocument) return 0.0;
    const double* m = currentDocument->viewMatrix[2];
    return m[0] * (x - x0) + m[1] * (y - y0) + m[2] * z;
}

NearCorner chooseNearCorner(double xmin, double ymin, double z, double xmax, double ymax) {
    const Point3D c[4] = {{xmin, ymin, z}, {xmax, ymin, z}, {xmax, ymax, z}, {xmin, ymax, z}};
    double d[4];
    for (int k = 0; k < 4; ++k) d[k] = viewDepthOf(c[k].x, c[k].y, c[k].z, xmin, ymin);
    const bool level = std::all_of(d + 1, d + 4,
                                   [&](double v) { return std::fabs(v - d[0]) <= kDepthTolerance; });
    if (!level) return nearestOf(d, [](double a, double b) { return std::fabs(a - b) <= kDepthTolerance; });
    // Looking straight down every corner has the same depth: the corner
    // lowest on the screen is the nearest.
    int y[4];
    for (int k = 0; k < 4; ++k) y[k] = projectToDevice(c[k]).y;
    return nearestOf(y, [](int a, int b) { return a == b; });
}

double previewToleranceOf(double xmin, double xmax, int nx) {
    const Point2D a = deviceToWorld(10, 10);
    const Point2D b = deviceToWorld(11, 11);
    const double pixelDiagonals = std::fabs(2.0 * std::hypot(b.x - a.x, b.y - a.y));
    return std::min(pixelDiagonals, 0.5 * (xmax - xmin) / nx);
}

void walkPreviewCells(NearCorner corner, int nx, int ny, const std::function<void(int i, int j)>& visit) {
    forEachPreviewCell(corner, nx, ny, visit);
}

void drawPreviewCell(int i, int j, NearCorner direction, double dx, double dy, double xmin, double ymin,
                     const double* heights, int ny) {
    // Offsets from (i, j) of the near corner and then of the three polyline
    // points, clockwise seen from above, per direction code.
    static constexpr int kCorners[4][4][2] = {
        {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
        {{1, 0}, {0, 0}, {0, 1}, {1, 1}},
        {{1, 1}, {1, 0}, {0, 0}, {0, 1}},
        {{0, 1}, {1, 1}, {1, 0}, {0, 0}},
    };
    const auto& corners = kCorners[static_cast<int>(direction)];
    auto node = [&](const int offset[2]) {
        const int a = i + offset[0], b = j + offset[1];
        const std::int64_t index = (std::int64_t{a} + 1) * (std::int64_t{ny} + 2) + b + 1;
        return Point3D{xmin + a * dx, ymin + b * dy, heights[index]};
    };
    const Point3D nearCorner = node(corners[0]);
    const Point3D polyline[3] = {node(corners[1]), node(corners[2]), node(corners[3])};
    drawFeatureInMeshView(i, j, polyline, previewWork.previewCell, nearCorner, previewWork.previewTolerance);
}

void initHorizonAlongEdge(const Point3D& p, const Point3D& q, const desktop::Rect& client) {
    PreviewHorizon& h = previewHorizon;
    const std::int64_t W = h.columnCount;
    const std::int64_t Xp = projectToDevice(p).x;
    const std::int64_t Xq = projectToDevice(q).x;
    if (Xq < Xp || h.nextColumn < 0 || h.nextColumn >= W || (Xp < 0 && Xq < 0) || (Xp >= W && Xq >= W)) return;
    std::int64_t times;
    if (Xp < 0)
        times = std::min(Xq + 1, W);
    else if (Xq >= W)
        times = W - Xp - 1;
    else
        times = Xq - Xp;
    // Far below the window: whatever is drawn in these columns first shows.
    const std::int32_t below = saturate(static_cast<std::int64_t>(client.height() * deviceScale * 2.0));
    for (; times > 0 && h.nextColumn < W; --times, ++h.nextColumn) {
        const auto x = static_cast<std::size_t>(h.nextColumn);
        h.upperHorizon[x] = h.lowerHorizon[x] = below;
    }
}

void markFacingPlateauEdges() {
    const int records = plateauRecordCount();
    for (int i = 0; i < records; ++i) {
        LevelPolyline outline;
        if (getPlateauBaseOutline(i, outline)) markFacingOutline(outline);
        const int sections = plateauSectionCount(i);
        for (int j = 0; j < sections; ++j)
            if (getPlateauSection(i, j, outline)) markFacingOutline(outline);
        const int links = plateauLinkCount(i);
        for (int j = 0; j < links; ++j) {
            PlateauLink link;
            Point3D p1, p2;
            double upperLevel = 0.0;
            if (!getPlateauLinkSegment(i, j, link, p1, p2, upperLevel)) continue;
            link.flag = viewFacingFlag(link.angle);
            setPlateauLinkEntry(i, j, link);
        }
    }
}

int draw3DMeshView() {
    double xmin, ymin, xmax, ymax, minElevation, maxElevation;
    if (!siteExtentWithElevations(xmin, ymin, xmax, ymax, minElevation, maxElevation)) return 0;
    std::int32_t nx = 0, ny = 0;
    // The boundary's second grid, the grid of the boundary cells.
    const Handle grid = terrainHeightGrid(nx, ny);
    // Heights that are no numbers have no place on the screen.
    if (!grid || !terrainHeightsFinite()) return 0;
    const double* heights = handleData<double>(grid);

    refreshFacingFlags();
    const SiteCorners corners{{{xmin, ymin, minElevation},
                               {xmax, ymin, minElevation},
                               {xmax, ymax, minElevation},
                               {xmin, ymax, minElevation}}};
    const NearCorner near = chooseNearCorner(xmin, ymin, minElevation, xmax, ymax);
    previewWork.previewTolerance = previewToleranceOf(xmin, xmax, nx);

    desktop::Rect client;
    if (desktop::HWND window = currentDrawWindow()) desktop::GetClientRect(window, &client);
    createHorizons(saturate(static_cast<std::int64_t>(client.width() * deviceScale) + 1));
    gridCellInit(previewWork.previewCell);

    if (initHorizonsAlongFront(corners, near, client)) {
        selectPen(getModelColour(), 0, 0.0);
        const double dx = (xmax - xmin) / (nx - 1);
        const double dy = (ymax - ymin) / (ny - 1);
        forEachPreviewCell(near, nx, ny,
                           [&](int i, int j) { drawPreviewCell(i, j, near, dx, dy, xmin, ymin, heights, ny); });
        flushDeviceSegments();
        restorePen();
    }
    gridCellRelease(previewWork.previewCell);
    releaseHorizons();
    return 1;
}
