// The 3D views against plain peers on the same input: a 1000 x 1000 node
// terrain grid (1,996,002 triangles) seen at tilt 30 and azimuth 20 in a
// 1920 x 1080 image.
//
// - BM_SurfaceRaster: the grid's triangles through projectToPixel (each
//   shared point once) and the surface rasteriser into one band of the whole
//   image; BM_ZBufferPeer: a plain single-threaded z-buffer written here, on
//   the same triangles, projection and light.
// - BM_Render3D: render3d of that grid with a site boundary, a plateau and a
//   road into the document's three images, no sink; BM_OsmesaPeer: the same
//   triangles through OSMesa's software OpenGL on one thread (built only
//   where OSMesa is installed).
// - BM_RotationPreview: the wire-frame preview of a 317 x 317 node grid
//   (about 10^5 cells) into the view's metafile; BM_PlainSegments: the same
//   cell sides drawn without the floating horizons.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "grid_site.h"
#include "headless_window.h"
#include "planview/drawing_primitives.h"
#include "planview/view_bitmaps.h"
#include "database/view_mapping.h"
#include "support/plane_sink.h"
#include "terrain/boundary_grid.h"
#include "view3d/fragment_buffer.h"
#include "view3d/horizon.h"
#include "view3d/render_state.h"
#include "view3d/rotation_preview.h"
#include "view3d/scene_features.h"
#include "view3d/shaded_renderer.h"
#include "view3d/view_buffers.h"
#include "database/view_projection.h"

#ifdef LUMBRIX_BENCH_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

namespace {

constexpr int kImageWidth = 1920;
constexpr int kImageHeight = 1080;
constexpr double kSiteSize = 1000.0;
constexpr double kTilt = 30.0;
constexpr double kAzimuth = 20.0;
constexpr int kModelColour = 190;

// The site boundary runs round the whole grid.
std::vector<Point3D> siteRing() {
    return {{0, 0, 0}, {kSiteSize, 0, 0}, {kSiteSize, kSiteSize, 0}, {0, kSiteSize, 0}, {0, 0, 0}};
}
const std::vector<double> kSiteEdgeAngles = {270, 0, 90, 180};

double terrainHeight(double x, double y) {
    return 40.0 + 15.0 * std::sin(x / 37.0) * std::cos(y / 53.0) + 6.0 * std::sin((x + 2.0 * y) / 91.0);
}

// An n x n node grid over the site: heights with a border of one value on
// every side (point (c, r) at (c + 1) (n + 2) + r + 1), as the site
// boundary keeps it.
std::vector<double> framedHeights(int n) {
    std::vector<double> h(static_cast<std::size_t>(n + 2) * (n + 2));
    const double step = kSiteSize / (n - 1);
    for (int c = -1; c <= n; ++c)
        for (int r = -1; r <= n; ++r)
            h[static_cast<std::size_t>(c + 1) * (n + 2) + (r + 1)] = terrainHeight(c * step, r * step);
    return h;
}

// The view of every benchmark: the matrix, and the mapping of the view plane
// onto the image that fits the site's box into it.
struct View {
    double m[3][3];
    double originX = 0.0, originY = 0.0, scale = 1.0;
    double nearW = 0.0, farW = 0.0;  // w = -(row 3 . p) of the box's nearest and farthest corners

    View() {
        composeViewMatrix(5, 0.0, kTilt, kAzimuth, m);
        double left = 1e101, right = -1e101, top = -1e101, bottom = 1e101;
        nearW = 1e101;
        farW = -1e101;
        for (double x : {0.0, kSiteSize})
            for (double y : {0.0, kSiteSize})
                for (double z : {0.0, 80.0}) {
                    const double u = m[0][0] * x + m[0][1] * y + m[0][2] * z;
                    const double v = m[1][0] * x + m[1][1] * y + m[1][2] * z;
                    const double w = -(m[2][0] * x + m[2][1] * y + m[2][2] * z);
                    left = std::min(left, u);
                    right = std::max(right, u);
                    top = std::max(top, v);
                    bottom = std::min(bottom, v);
                    nearW = std::min(nearW, w);
                    farW = std::max(farW, w);
                }
        scale = std::min((kImageWidth - 20) / (right - left), (kImageHeight - 20) / (top - bottom));
        originX = left - 10.0 / scale;
        originY = top + 10.0 / scale;
    }
};

const View& benchView() {
    static const View view;
    return view;
}

// A light factor per grid point, from the point's normal and a light above
// the site's middle: what the terrain pass computes before it rasterises.
std::vector<double> gridLight(int n, const std::vector<double>& heights) {
    std::vector<double> light(static_cast<std::size_t>(n) * n);
    const double step = kSiteSize / (n - 1);
    auto h = [&](int c, int r) { return heights[static_cast<std::size_t>(c + 1) * (n + 2) + (r + 1)]; };
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const double nx = (h(c - 1, r) - h(c + 1, r)) / (2 * step),
                         ny = (h(c, r - 1) - h(c, r + 1)) / (2 * step);
            const double length = std::sqrt(nx * nx + ny * ny + 1.0);
            light[static_cast<std::size_t>(c) + static_cast<std::size_t>(n) * r] =
                (0.4 * nx + 0.3 * ny + 0.866) / length;
        }
    return light;
}

// The grid of the raster benchmarks, made once.
struct RasterGrid {
    int n;
    std::vector<double> heights;
    std::vector<double> light;
    std::uint8_t ramp[kShadeRampBytes];

    explicit RasterGrid(int nodes) : n(nodes), heights(framedHeights(nodes)), light(gridLight(nodes, heights)) {
        buildShadeRamp(kModelColour, ramp);
    }
    Point3D point(int c, int r) const {
        const double step = kSiteSize / (n - 1);
        return {c * step, r * step, heights[static_cast<std::size_t>(c + 1) * (n + 2) + (r + 1)]};
    }
    double lightAt(int c, int r) const {
        return light[static_cast<std::size_t>(c) + static_cast<std::size_t>(n) * r];
    }
};

const RasterGrid& rasterGrid(int n) {
    static RasterGrid grid(n);
    return grid;
}

// Calls triangle(a, b, c) with the grid indexes of the two triangles of
// every cell, split as the terrain pass splits them.
template <typename TriangleFn>
void forEachGridTriangle(int n, TriangleFn&& triangle) {
    for (int r = 1; r < n; ++r)
        for (int c = 1; c < n; ++c) {
            const int here = c + n * r, left = here - 1, below = here - n, diagonal = below - 1;
            triangle(here, left, diagonal);
            triangle(here, diagonal, below);
        }
}

// One headless desktop for every benchmark here, large enough for the render
// window; the windows share one class.
desktop::HWND benchWindow(int width, int height) {
    static const bool started = [] {
        desktop::startDesktop(desktop::BackendKind::headless, {kImageWidth + 18, kImageHeight + 18});
        desktop::WNDCLASS wc;
        wc.lpfnWndProc = benchWindowProc;
        wc.lpszClassName = "View3DPeersBench";
        desktop::RegisterClass(&wc);
        return true;
    }();
    benchmark::DoNotOptimize(started);
    return desktop::CreateWindow("View3DPeersBench", "", desktop::WS_POPUP | desktop::WS_VISIBLE, 0, 0, width,
                                 height, nullptr, nullptr, nullptr, nullptr);
}

// Appends a copy of the record to a document table (its buffers move in).
template <class T>
void appendRecord(RecordTable& table, const T& record) {
    if (!table.storage) table.storage = newHandle(0);
    setHandleSize(table.storage, static_cast<std::int32_t>((table.count + 1) * sizeof(T)));
    handleData<T>(table.storage)[table.count] = record;
    ++table.count;
}

// ---------------------------------------------------------------------------
// The surface rasteriser and the plain z-buffer

PlaneSink planeSink;

// The renderer's view and one band over the whole image, with a 32-bit
// image as the shaded target.
void setUpWholeImageBand(DibBitmap& image) {
    const View& view = benchView();
    RenderState& s = renderState;
    s.sink = &planeSink;
    planeSink.originX = view.originX;
    planeSink.originY = view.originY;
    planeSink.scaleX = planeSink.scaleY = view.scale;
    ViewTransforms& v = s.view;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) v.viewMatrix[r * 3 + c] = view.m[r][c];
    v.originX = v.originY = 0.0;
    v.depthOffset = view.nearW - 1.2 * (view.farW - view.nearW);
    v.depthScale = kSceneDepthRange / (view.farW - v.depthOffset);
    s.viewWidth = kImageWidth;
    s.viewHeight = kImageHeight;
    s.bandTop = s.rasterTop = 0;
    s.bandBottom = s.rasterEnd = kImageHeight;
    image.create(kImageWidth, kImageHeight, 32);
    s.shadedTarget = &image;
    s.shadedMask = nullptr;
    allocBandBuffers(kImageWidth, kImageHeight);
    // The records are cleared once here, so that their pages are mapped
    // before the timing starts, as the peer's buffers are.
    benchmark::DoNotOptimize(renderState.band.pixels());
}

void tearDownWholeImageBand(DibBitmap& image) {
    freeBandBuffers();
    renderState.shadedTarget = nullptr;
    renderState.sink = nullptr;
    image.destroy();
}

void BM_SurfaceRaster(benchmark::State& state) {
    static desktop::HWND window = benchWindow(640, 480);
    benchmark::DoNotOptimize(window);
    const int n = static_cast<int>(state.range(0));
    const RasterGrid& grid = rasterGrid(n);
    DibBitmap image;
    setUpWholeImageBand(image);
    const int feature = addSceneFeature(kSceneTerrainKind, 0, kModelColour, 0);
    std::vector<SurfaceVertex> corners(static_cast<std::size_t>(n) * n);
    for (auto _ : state) {
        // A fresh band, as the renderer starts one.
        renderState.band.markAllUncleared();
        // Every shared point is projected once.
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                const Point3D p = grid.point(c, r);
                corners[static_cast<std::size_t>(c + n * r)] = {projectToPixel(p), grid.lightAt(c, r), p.z};
            }
        forEachGridTriangle(n, [&](int a, int b, int c) {
            rasterizeSurfaceTriangle(corners[static_cast<std::size_t>(a)], corners[static_cast<std::size_t>(b)],
                                     corners[static_cast<std::size_t>(c)], feature, 1, SurfaceMode::PlainZ);
        });
        benchmark::DoNotOptimize(image.bits);
    }
    state.SetItemsProcessed(state.iterations() * 2 * (n - 1) * (n - 1));
    tearDownWholeImageBand(image);
}
BENCHMARK(BM_SurfaceRaster)->Arg(1000)->Unit(benchmark::kMillisecond);

// A plain z-buffer: points projected by the view matrix, each triangle
// scanned over its bounding box with edge functions, depth and light
// interpolated from the plane equations, the colour taken from the ramp.
class PlainZBuffer {
public:
    PlainZBuffer() : depth_(kImageWidth * kImageHeight), colour_(kImageWidth * kImageHeight) {}

    struct Vertex {
        float x, y, depth, light;
    };

    void clear() { std::fill(depth_.begin(), depth_.end(), 1e30f); }

    void triangle(const Vertex& a, const Vertex& b, const Vertex& c, const std::uint8_t* ramp) {
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (area == 0.0f) return;
        const int x0 = std::max(0, static_cast<int>(std::ceil(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(kImageWidth - 1, static_cast<int>(std::floor(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::ceil(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(kImageHeight - 1, static_cast<int>(std::floor(std::max({a.y, b.y, c.y}))));
        if (x0 > x1 || y0 > y1) return;
        const float inv = 1.0f / area;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float w0 = ((c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x)) * inv;
                const float w1 = ((a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x)) * inv;
                const float w2 = 1.0f - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const float z = w0 * a.depth + w1 * b.depth + w2 * c.depth;
                float& stored = depth_[static_cast<std::size_t>(x + y * kImageWidth)];
                if (z >= stored) continue;
                stored = z;
                const float d = w0 * a.light + w1 * b.light + w2 * c.light;
                const int entry = d < 0 ? 0 : std::min(static_cast<int>(300 * d), 299);
                const std::uint8_t* rgb = ramp + 3 * entry;
                colour_[static_cast<std::size_t>(x + y * kImageWidth)] =
                    static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
            }
        }
    }

    const std::uint32_t* colours() const { return colour_.data(); }

private:
    std::vector<float> depth_;
    std::vector<std::uint32_t> colour_;
};

void BM_ZBufferPeer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const RasterGrid& grid = rasterGrid(n);
    const View& view = benchView();
    PlainZBuffer z;
    std::vector<PlainZBuffer::Vertex> corners(static_cast<std::size_t>(n) * n);
    const auto& m = view.m;
    for (auto _ : state) {
        z.clear();
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                const Point3D p = grid.point(c, r);
                const double u = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z;
                const double v = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z;
                const double w = -(m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z);
                corners[static_cast<std::size_t>(c + n * r)] = {
                    static_cast<float>((u - view.originX) * view.scale),
                    static_cast<float>((view.originY - v) * view.scale), static_cast<float>(w),
                    static_cast<float>(grid.lightAt(c, r))};
            }
        forEachGridTriangle(n, [&](int a, int b, int c) {
            z.triangle(corners[static_cast<std::size_t>(a)], corners[static_cast<std::size_t>(b)],
                       corners[static_cast<std::size_t>(c)], grid.ramp);
        });
        benchmark::DoNotOptimize(z.colours());
    }
    state.SetItemsProcessed(state.iterations() * 2 * (n - 1) * (n - 1));
}
BENCHMARK(BM_ZBufferPeer)->Arg(1000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The whole renderer

// A document with the grid under a site boundary at the grid's edge, a
// plateau and a road, seen at tilt 30 and azimuth 20 in a 1920 x 1080 view.
DocumentRecord* renderDocument(int n) {
    static DocumentRecord* doc = [n] {
        auto* d = new DocumentRecord;
        currentDocument = d;
        initDocumentDatabase();
        installGridSite(d, siteRing(), kSiteEdgeAngles, kSiteSize, n, framedHeights(n), 80.0);

        PlateauItem plateau;
        plateau.header.kind = Kind::Plateau;
        plateau.header.state = 1;
        plateau.header.itemId = 2;
        initPlateauRecord(&plateau);
        const Point3D corners[5] = {
            {400, 400, 70}, {560, 400, 70}, {560, 520, 70}, {400, 520, 70}, {400, 400, 70}};
        for (int i = 0; i < 5; ++i) setPlateauNode(&plateau, corners[i], i);
        plateau.level = 70.0;
        plateau.props.colour = 228;
        appendRecord(d->plateaus, plateau);

        RoadItem road;
        road.header.kind = Kind::Road;
        road.header.state = 1;
        road.header.itemId = 3;
        initRoadRecord(&road);
        const Point3D outline[5] = {{100, 700, 0}, {900, 700, 0}, {900, 712, 0}, {100, 712, 0}, {100, 700, 0}};
        setHandleSize(road.nodes, 5 * static_cast<std::int32_t>(sizeof(Point3D)));
        setHandleSize(road.edgeAngles, 5 * static_cast<std::int32_t>(sizeof(double)));
        setHandleSize(road.edgeFlags, 5);
        road.nodeCount = 5;
        std::copy(outline, outline + 5, handleData<Point3D>(road.nodes));
        appendRecord(d->roads, road);

        d->roadsIn3DModel = 1;
        d->plateausIn3DModel = 1;
        d->siteModelMode = kModelColour;
        d->settings.contourStep = 5.0;
        d->viewKind = kShadingView;
        d->projectionCode = 5;
        d->tilt = kTilt;
        d->azimuth = kAzimuth;
        composeViewMatrix(5, 0.0, kTilt, kAzimuth, d->viewMatrix);
        create3DViewBuffers(d);
        // The view's mapping of the view plane (device x = scale (u +
        // offset x) + 10, device y = height + 10 - scale (v + offset y)):
        // the site's box fills the image.
        const View& view = benchView();
        ViewWindow& v = documentViews(d)->forMode(kShadingView);
        v = ViewWindow{};
        v.scaleX = v.scaleY = view.scale;
        v.clientRect[2] = kImageWidth;
        v.clientRect[3] = kImageHeight;
        v.worldOffset = Point2D{-view.originX - 10.0 / view.scale,
                                (kImageHeight + 10.0) / view.scale - view.originY};
        return d;
    }();
    currentDocument = doc;
    return doc;
}

void BM_Render3D(benchmark::State& state) {
    // The view window's client area less its scroll bars is the image.
    static desktop::HWND window = benchWindow(kImageWidth + 18, kImageHeight + 18);
    DocumentRecord* doc = renderDocument(static_cast<int>(state.range(0)));
    selectDrawTarget(window, 0);
    for (auto _ : state) {
        set3DViewValid(kView3DInvalid);
        if (render3d(nullptr) != kRenderComplete) state.SkipWithError("the render did not complete");
    }
    benchmark::DoNotOptimize(doc->view3D.shaded.bits);
    state.SetItemsProcessed(state.iterations() * 2 * (state.range(0) - 1) * (state.range(0) - 1));
}
BENCHMARK(BM_Render3D)->Arg(1000)->Unit(benchmark::kMillisecond);

#ifdef LUMBRIX_BENCH_OSMESA
// The same triangles through OSMesa (llvmpipe on one thread): world points
// with per-vertex colours from the ramp, the view as one affine matrix onto
// the image, depth-tested, timed to glFinish.
void BM_OsmesaPeer(benchmark::State& state) {
    setenv("LP_NUM_THREADS", "1", 1);
    const int n = static_cast<int>(state.range(0));
    const RasterGrid& grid = rasterGrid(n);
    const View& view = benchView();
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kImageWidth) * kImageHeight * 4);
    if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, kImageWidth, kImageHeight)) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    std::vector<float> points(static_cast<std::size_t>(n) * n * 3);
    std::vector<std::uint8_t> colours(static_cast<std::size_t>(n) * n * 4);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const std::size_t k = static_cast<std::size_t>(c + n * r);
            const Point3D p = grid.point(c, r);
            points[3 * k] = static_cast<float>(p.x);
            points[3 * k + 1] = static_cast<float>(p.y);
            points[3 * k + 2] = static_cast<float>(p.z);
            const double d = grid.lightAt(c, r);
            const int entry = d < 0 ? 0 : std::min(static_cast<int>(300 * d), 299);
            for (int j = 0; j < 3; ++j) colours[4 * k + j] = grid.ramp[3 * entry + j];
            colours[4 * k + 3] = 255;
        }
    std::vector<std::uint32_t> indexes;
    indexes.reserve(static_cast<std::size_t>(6) * (n - 1) * (n - 1));
    forEachGridTriangle(n, [&](int a, int b, int c) {
        indexes.push_back(static_cast<std::uint32_t>(a));
        indexes.push_back(static_cast<std::uint32_t>(b));
        indexes.push_back(static_cast<std::uint32_t>(c));
    });
    // World to normalised device coordinates: x = 2 px / W - 1, y = 1 - 2 py
    // / H, z from the nearest (-1) to the farthest (1) corner of the box.
    const auto& m = view.m;
    const double sx = 2.0 * view.scale / kImageWidth, sy = 2.0 * view.scale / kImageHeight;
    const double sz = 2.0 / (view.farW - view.nearW);
    double ndc[16] = {};  // column-major
    for (int j = 0; j < 3; ++j) {
        ndc[4 * j + 0] = sx * m[0][j];
        ndc[4 * j + 1] = sy * m[1][j];
        ndc[4 * j + 2] = -sz * m[2][j];
    }
    ndc[12] = -sx * view.originX - 1.0;
    ndc[13] = -sy * view.originY + 1.0;
    ndc[14] = -sz * view.nearW - 1.0;
    ndc[15] = 1.0;
    glViewport(0, 0, kImageWidth, kImageHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(ndc);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_SMOOTH);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, points.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
    auto draw = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexes.size()), GL_UNSIGNED_INT, indexes.data());
        glFinish();
    };
    draw();  // warm-up: shaders compiled, buffers touched
    for (auto _ : state) draw();
    benchmark::DoNotOptimize(buffer.data());
    state.SetItemsProcessed(state.iterations() * 2 * (n - 1) * (n - 1));
    OSMesaDestroyContext(context);
}
BENCHMARK(BM_OsmesaPeer)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

// ---------------------------------------------------------------------------
// The rotation preview

constexpr int kPreviewWidth = 1280;
constexpr int kPreviewHeight = 960;

// A document whose site boundary runs round an n x n node grid over the
// whole site, seen at tilt 30 and azimuth 20 as the preview draws it.
DocumentRecord* previewDocument(int n) {
    static DocumentRecord* doc = [n] {
        auto* d = new DocumentRecord;
        currentDocument = d;
        createGridIndex();
        installGridSite(d, siteRing(), kSiteEdgeAngles, kSiteSize, n, framedHeights(n), 80.0);
        composeViewMatrix(5, 0.0, kTilt, kAzimuth, d->viewMatrix);
        setPreviewView(d, kPreviewWidth - 40, kPreviewHeight - 40, 0.8, Point2D{800.0, 600.0});
        return d;
    }();
    currentDocument = doc;
    return doc;
}

desktop::HWND previewWindow() {
    static desktop::HWND w = benchWindow(kPreviewWidth, kPreviewHeight);
    return w;
}

void BM_RotationPreview(benchmark::State& state) {
    desktop::HWND window = previewWindow();
    previewDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        selectDrawTarget(window, 1);
        benchmark::DoNotOptimize(draw3DMeshView());
        closeViewMetafile();
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) - 1) * (state.range(0) - 1));
}
BENCHMARK(BM_RotationPreview)->Arg(317)->Unit(benchmark::kMillisecond);

// The two far sides of every cell, as the preview's cell polyline runs
// through them, projected and drawn straight into the metafile.
void BM_PlainSegments(benchmark::State& state) {
    desktop::HWND window = previewWindow();
    const int n = static_cast<int>(state.range(0));
    previewDocument(n);
    const std::vector<double> heights = framedHeights(n);
    const double step = kSiteSize / (n - 1);
    auto node = [&](int c, int r) {
        return Point3D{c * step, r * step, heights[static_cast<std::size_t>(c + 1) * (n + 2) + (r + 1)]};
    };
    for (auto _ : state) {
        selectDrawTarget(window, 1);
        selectPen(kModelColour, 0, 0.0);
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j) {
                const desktop::Point a = projectToDevice(node(i, j + 1)),
                                     b = projectToDevice(node(i + 1, j + 1)),
                                     c = projectToDevice(node(i + 1, j));
                drawDeviceSegment(a, b);
                drawDeviceSegment(b, c);
            }
        flushDeviceSegments();
        restorePen();
        closeViewMetafile();
    }
    state.SetItemsProcessed(state.iterations() * (n - 1) * (n - 1));
}
BENCHMARK(BM_PlainSegments)->Arg(317)->Unit(benchmark::kMillisecond);

}  // namespace
