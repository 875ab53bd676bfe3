#include "view3d/terrain_cell_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "database/site_boundary.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "view3d/render_state.h"

int terrainSkirtFeature = -1;

namespace {

constexpr double kEps = 1e-8;

Point3D cross(const Point3D& a, const Point3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const Point3D& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
Point3D scaled(const Point3D& a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// What the grid's projected points and light factors depend on: the view
// transforms, the light and the sink's mapping, compared byte for byte.
struct ProjectionInputs {
    double view[9 + 12];
    double sink[4];

    ProjectionInputs() {
        const ViewTransforms& v = renderState.view;
        std::copy(v.viewMatrix, v.viewMatrix + 9, view);
        const double more[12] = {v.originX,    v.originY,         v.deviceX0,        v.deviceXU,
                                 v.deviceY0,   v.deviceYV,        v.outputFactor,    v.depthOffset,
                                 v.depthScale, v.lightPosition.x, v.lightPosition.y, v.lightPosition.z};
        std::copy(more, more + 12, view + 9);
        const RenderSink* k = renderState.sink;
        const double mapping[4] = {k ? k->originX : 0.0, k ? k->originY : 0.0, k ? k->scaleX : 0.0,
                                   k ? k->scaleY : 0.0};
        std::copy(mapping, mapping + 4, sink);
    }
    bool operator==(const ProjectionInputs& o) const {
        return std::memcmp(view, o.view, sizeof view) == 0 && std::memcmp(sink, o.sink, sizeof sink) == 0;
    }
};

}  // namespace

// The grid of the pass: heights with their border, node counts, origin and
// cell sizes, and per grid point what the cells share: the projected point
// and the light factor (from the point's normal, computed when a cell first
// needs it); the image rows that runs of cells reach, to skip cells outside a
// band. Made by the first band of a render and kept for
// the others.
class TerrainGridCache {
public:
    TerrainGridCache(const double* heights, int nx, int ny, const double box[6])
        : h_(heights),
          nx_(nx),
          ny_(ny),
          x0_(box[0]),
          y0_(box[1]),
          base_(box[2]),
          dx_((box[3] - box[0]) / (nx - 1)),
          dy_((box[4] - box[1]) / (ny - 1)) {
        std::copy(box, box + 6, box_);
        prepare();
    }
    TerrainGridCache(const TerrainGridCache&) = delete;
    TerrainGridCache& operator=(const TerrainGridCache&) = delete;

    // Whether the cache was made from this grid, box and view.
    bool serves(const double* heights, int nx, int ny, const double box[6]) const {
        return heights == h_ && nx == nx_ && ny == ny_ && std::equal(box, box + 6, box_) &&
               inputs_ == ProjectionInputs();
    }

    int nx() const { return nx_; }
    int ny() const { return ny_; }
    double base() const { return base_; }

    // Grid point (c, r) with its height.
    Point3D point(int c, int r) const {
        return {x0_ + c * dx_, y0_ + r * dy_, h_[(c + 1) * (ny_ + 2) + (r + 1)]};
    }

    // Grid point (c, r) as the surface rasteriser takes it: projected, lit
    // and with its height.
    SurfaceVertex corner(int c, int r) {
        return {projected_[index(c, r)], lightFactor(c, r), h_[(c + 1) * (ny_ + 2) + (r + 1)]};
    }

    // Calls visit(c, r) for every cell (corners (c - 1, r - 1) to (c, r))
    // that may cover a pixel of the rows [top, end) and columns [0, width):
    // its corners' projected box, widened by a pixel, must reach them. The
    // cells of a grid row go in runs whose projected rows are known, so a
    // band looks only at the runs that reach it.
    template <typename VisitFn>
    void forEachCellNearRows(int top, int end, int width, VisitFn&& visit) {
        if (runs_.empty()) measureRuns();
        const float low = top - 1.0f, high = end + 1.0f, left = -1.0f, right = width + 1.0f;
        size_t run = 0;
        for (int r = 1; r < ny_; ++r)
            for (int first = 1; first < nx_; first += kCellsPerRun, ++run) {
                const RunBox& box = runs_[run];
                if (!(box.bottom >= low && box.top <= high)) continue;
                const int last = std::min(first + kCellsPerRun, nx_);
                // A run whose every cell has a box, all of them inside the
                // rows and columns, is visited whole: each cell would pass.
                if (box.everyCellBoxed && box.top >= low && box.bottom <= high && box.left >= left &&
                    box.right <= right) {
                    for (int c = first; c < last; ++c) visit(c, r);
                    continue;
                }
                for (int c = first; c < last; ++c) {
                    const CellBox b = cellBox(c, r);
                    if (b.bottom >= low && b.top <= high && b.right >= left && b.left <= right) visit(c, r);
                }
            }
    }

    // At least as many cells as forEachCellNearRows visits for the rows:
    // those of the runs that reach them.
    int cellsNearRowsBound(int top, int end) {
        if (runs_.empty()) measureRuns();
        const float low = top - 1.0f, high = end + 1.0f;
        std::int64_t cells = 0;
        size_t run = 0;
        for (int r = 1; r < ny_; ++r)
            for (int first = 1; first < nx_; first += kCellsPerRun, ++run)
                if (runs_[run].bottom >= low && runs_[run].top <= high)
                    cells += std::min(first + kCellsPerRun, nx_) - first;
        return static_cast<int>(std::min<std::int64_t>(cells, INT32_MAX));
    }

private:
    struct CellBox {
        float left, top, right, bottom;
    };
    // The box of a run of cells: the union of its cells' boxes, and whether
    // every cell has one.
    struct RunBox {
        float left, top, right, bottom;
        bool everyCellBoxed;
    };
    static constexpr int kCellsPerRun = 32;

    size_t index(int c, int r) const { return static_cast<size_t>(c) + static_cast<size_t>(nx_) * r; }

    // Projected points and unknown light factors.
    void prepare() {
        const size_t n = static_cast<size_t>(nx_) * static_cast<size_t>(ny_);
        projected_.resize(n);
        light_.assign(n, NAN);
        for (int r = 0; r < ny_; ++r)
            for (int c = 0; c < nx_; ++c) projected_[index(c, r)] = projectToPixel(point(c, r));
    }

    // A pixel coordinate as a float, kept within the float range (a NaN
    // stays one and fails every comparison).
    static float narrowed(double v) { return static_cast<float>(std::clamp(v, -1e30, 1e30)); }

    // The projected box of the cell with corners (c - 1, r - 1) to (c, r).
    CellBox cellBox(int c, int r) const {
        const size_t k[4] = {index(c - 1, r - 1), index(c, r - 1), index(c - 1, r), index(c, r)};
        double minY = projected_[k[0]].y, maxY = minY, minX = projected_[k[0]].x, maxX = minX;
        for (size_t i : k) {
            minY = std::min(minY, projected_[i].y);
            maxY = std::max(maxY, projected_[i].y);
            minX = std::min(minX, projected_[i].x);
            maxX = std::max(maxX, projected_[i].x);
        }
        return {narrowed(minX), narrowed(minY), narrowed(maxX), narrowed(maxY)};
    }

    // The light factor of grid point (c, r): its normal against the
    // direction to the light.
    double lightFactor(int c, int r) {
        double& f = light_[index(c, r)];
        if (std::isnan(f)) {
            const Point3D n = gridNormalAt(h_, ny_, dx_, dy_, c, r);
            f = ::lightFactor(n, directionToLight(point(c, r)));
            if (!std::isfinite(f)) f = 0.0;
        }
        return f;
    }

    // The box of each run of cells: the union of its cells' boxes (a cell
    // without a box, a point that could not be projected, adds nothing to
    // the rows it reaches).
    void measureRuns() {
        for (int r = 1; r < ny_; ++r)
            for (int first = 1; first < nx_; first += kCellsPerRun) {
                RunBox run{1e30f, 1e30f, -1e30f, -1e30f, true};
                for (int c = first; c < std::min(first + kCellsPerRun, nx_); ++c) {
                    const CellBox b = cellBox(c, r);
                    if (!(b.left <= b.right)) run.everyCellBoxed = false;
                    if (!(b.top <= b.bottom)) {
                        run.everyCellBoxed = false;
                        continue;
                    }
                    run.top = std::min(run.top, b.top);
                    run.bottom = std::max(run.bottom, b.bottom);
                    run.left = std::min(run.left, b.left);
                    run.right = std::max(run.right, b.right);
                }
                runs_.push_back(run);
            }
    }

    const double* h_;
    int nx_, ny_;
    double x0_, y0_, base_, dx_, dy_;
    double box_[6];
    ProjectionInputs inputs_;
    std::vector<PixelPoint> projected_;
    std::vector<double> light_;
    std::vector<RunBox> runs_;  // per grid row, per run of kCellsPerRun cells
};

namespace {

using TerrainGrid = TerrainGridCache;

// The skirt wall under the border edge from grid point a to grid point b:
// two triangles down to the base, each skipped where its vertical side has
// no height.
void drawSkirt(const Point3D& a, const Point3D& b, double base) {
    static const double unlit[3] = {0.0, 0.0, 0.0};
    const int group = renderState.band.surfaceGroup;
    if (std::fabs(b.z - base) >= kEps) {
        const Point3D tri[3] = {a, b, {b.x, b.y, base}};
        rasterizeSurfaceTriangle(tri, unlit, terrainSkirtFeature, group, SurfaceMode::OutsideVolumes);
    }
    if (std::fabs(a.z - base) >= kEps) {
        const Point3D tri[3] = {a, {b.x, b.y, base}, {a.x, a.y, base}};
        rasterizeSurfaceTriangle(tri, unlit, terrainSkirtFeature, group, SurfaceMode::OutsideVolumes);
    }
}

// The skirt walls of a cell on the border of the grid.
void drawCellSkirts(const TerrainGrid& g, int c, int r) {
    const int nx = g.nx();
    const int ny = g.ny();
    if (c == 1) drawSkirt(g.point(0, r - 1), g.point(0, r), g.base());
    if (c == nx - 1) drawSkirt(g.point(nx - 1, r - 1), g.point(nx - 1, r), g.base());
    if (r == 1) drawSkirt(g.point(c - 1, 0), g.point(c, 0), g.base());
    if (r == ny - 1) drawSkirt(g.point(c - 1, ny - 1), g.point(c, ny - 1), g.base());
}

// The cell between columns c - 1, c and rows r - 1, r as two smoothly lit
// triangles of its own feature.
void drawCell(TerrainGrid& g, int c, int r, int colour) {
    const int feature = addSceneFeature(kSceneTerrainKind, (c - 1) + g.nx() * (r - 1), colour, 0);
    const int group = renderState.band.surfaceGroup;
    const SurfaceVertex here = g.corner(c, r), diagonal = g.corner(c - 1, r - 1);
    rasterizeSurfaceTriangle(here, g.corner(c - 1, r), diagonal, feature, group, SurfaceMode::OutsideVolumes);
    rasterizeSurfaceTriangle(here, diagonal, g.corner(c, r - 1), feature, group, SurfaceMode::OutsideVolumes);
}

}  // namespace

Point3D gridNormalAt(const double* heights, int ny, double dx, double dy, int c, int r) {
    auto h = [&](int i, int j) { return heights[(i + 1) * (ny + 2) + (j + 1)]; };
    // The two diagonals and the two axes through the point.
    const Point3D d1{2 * dx, -2 * dy, h(c + 1, r - 1) - h(c - 1, r + 1)};
    const Point3D d2{2 * dx, 2 * dy, h(c + 1, r + 1) - h(c - 1, r - 1)};
    const Point3D a1{0, 2 * dy, h(c, r + 1) - h(c, r - 1)};
    const Point3D a2{-2 * dx, 0, h(c - 1, r) - h(c + 1, r)};
    const Point3D nd = cross(d1, d2);
    const Point3D na = cross(a1, a2);
    const double ld = length(nd);
    const double la = length(na);
    if (ld < kEps) {
        // Only on cells of about 1e-4 or less; the axis product is
        // normalised like every other normal, so that the light factors stay
        // dot products of unit vectors.
        return la > 0.0 ? scaled(na, 1.0 / la) : na;
    }
    if (la < kEps) return scaled(nd, 1.0 / ld);
    const Point3D sum = scaled(Point3D{nd.x / ld + na.x / la, nd.y / ld + na.y / la, nd.z / ld + na.z / la},
                               0.5);
    const double ls = length(sum);
    return ls > 0.0 ? scaled(sum, 1.0 / ls) : sum;
}

void computeGridNormals(Handle& normals, const double* heights, int nx, int ny, double dx, double dy) {
    const std::int64_t bytes = static_cast<std::int64_t>(nx) * ny * 3 *
                               static_cast<std::int64_t>(sizeof(double));
    if (!normals)
        normals = newHandle(static_cast<std::int32_t>(bytes));
    else
        setHandleSize(normals, static_cast<std::int32_t>(bytes));
    double* out = handleData<double>(normals);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            const Point3D n = gridNormalAt(heights, ny, dx, dy, c, r);
            double* o = out + 3 * (static_cast<std::int64_t>(c) + static_cast<std::int64_t>(nx) * r);
            o[0] = n.x;
            o[1] = n.y;
            o[2] = n.z;
        }
}

bool terrainHeightsFinite() {
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    const Handle grid = terrainHeightGrid(nx, ny);
    if (!grid) return true;
    const double* h = handleData<double>(grid);
    const std::int64_t values = (static_cast<std::int64_t>(nx) + 2) * (static_cast<std::int64_t>(ny) + 2);
    return std::all_of(h, h + values, [](double z) { return std::isfinite(z); });
}

int renderTerrainCells() {
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    const Handle grid = terrainHeightGrid(nx, ny);
    double box[6];
    if (!grid || !sceneExtent(box)) return 0;

    renderState.band.surfaceGroup = 1;
    const int colour = getModelColour();
    terrainSkirtFeature = addSceneFeature(kSceneTerrainKind, -1, colour, 0);
    std::shared_ptr<TerrainGridCache>& cached = renderState.terrainGrid;
    const double* heights = handleData<double>(grid);
    if (!cached || !cached->serves(heights, nx, ny, box))
        cached = std::make_shared<TerrainGridCache>(heights, nx, ny, box);
    TerrainGrid& g = *cached;

    const int top = renderState.rasterTop;
    const int end = renderState.rasterEnd;
    const int width = renderState.viewWidth;
    for (int c = 1; c < nx; ++c) {
        drawCellSkirts(g, c, 1);
        if (ny > 2) drawCellSkirts(g, c, ny - 1);
    }
    for (int r = 2; r < ny - 1; ++r) {
        drawCellSkirts(g, 1, r);
        if (nx > 2) drawCellSkirts(g, nx - 1, r);
    }
    // Cells outside the band are left out before anything is made for them:
    // the rasteriser would draw nothing of them.
    reserveSceneFeatures(g.cellsNearRowsBound(top, end));
    g.forEachCellNearRows(top, end, width, [&](int c, int r) { drawCell(g, c, r, colour); });

    ++renderState.band.surfaceGroup;
    renderState.progressStep += 4;
    return checkCancel(renderState.progressTotal, renderState.progressBase + renderState.progressStep);
}
