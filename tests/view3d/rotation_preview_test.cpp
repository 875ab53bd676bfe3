// The rotation preview: when it draws, where its lines land on the window,
// which corner it starts from and how the horizons start under the site's
// front.
#include "view3d/rotation_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/gdi_metafile.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "planview/view_bitmaps.h"
#include "platform/program_resources.h"
#include "terrain/preview_site.h"
#include "view3d/horizon.h"
#include "database/view_projection.h"
#include "zbuffer_oracle.h"

namespace {

using namespace desktop;

const std::vector<Point2D> kSquare = {{2.5, 2.5}, {7.5, 2.5}, {7.5, 7.5}, {2.5, 7.5}};
const std::vector<double> kSquareAngles = {270, 0, 90, 180};

double flat(double, double) { return 0.0; }

// The preview drawn the way the view redraw draws it: into the view's
// metafile, then played on the window.
class PreviewWindowTest : public PreviewSiteTest {
protected:
    static constexpr int kWindowSize = 300;

    void SetUp() override {
        PreviewSiteTest::SetUp();
        ensureProgramResources();
        ASSERT_TRUE(loadPaletteTable());
        ASSERT_TRUE(startDesktop(BackendKind::headless, {800, 600}));
        WNDCLASS wc;
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            return DefWindowProc(hwnd, message, wParam, lParam);
        };
        wc.lpszClassName = "PreviewView";
        RegisterClass(&wc);
        window_ = CreateWindow("PreviewView", "", WS_POPUP | WS_VISIBLE, 0, 0, kWindowSize, kWindowSize,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window_);
        setTopDownView(10.0, 250, 250);
        doc_->siteModelMode = 1;  // black lines
    }

    void TearDown() override {
        selectDrawTarget(nullptr, -1);
        if (window_) DestroyWindow(window_);
        stopDesktop();
        releaseDocumentViewBitmaps(doc_);
        releaseDocumentPaper(doc_);
        PreviewSiteTest::TearDown();
    }

    // Draws the preview into the view's metafile and plays it on the window.
    int drawPreview() {
        selectDrawTarget(window_, 1);
        const int result = draw3DMeshView();
        finishMeshViewMetafile();
        return result;
    }

    std::size_t recordedDrawings() {
        DocumentViewBitmaps* b = documentViewBitmaps(doc_);
        return b && b->meshMetafile ? MetaFileRecordCount(b->meshMetafile) : 0;
    }

    bool inked(int x, int y) const {
        return GetPixel(currentDrawingDC, x, y) != GetPixel(currentDrawingDC, kWindowSize - 25, 5);
    }

    HWND window_ = nullptr;
};

TEST_F(PreviewWindowTest, NothingToDrawWithoutSiteBoundaryOrGrid) {
    EXPECT_EQ(drawPreview(), 0);
    EXPECT_EQ(recordedDrawings(), 0u);
    installSite(kSquare, kSquareAngles, 10.0, 11, flat, -2.0, 5.0);
    documentBoundary()->gridBColumns = 0;
    EXPECT_EQ(drawPreview(), 0);
    EXPECT_EQ(recordedDrawings(), 0u);
}

// A grid height that is no number draws no preview at all.
TEST_F(PreviewWindowTest, AHeightThatIsNoNumberDrawsNothing) {
    for (double bad : {static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
        SCOPED_TRACE(bad);
        installSite(
            kSquare, kSquareAngles, 10.0, 11,
            [&](double x, double y) { return x == 5.0 && y == 5.0 ? bad : 0.0; }, -2.0, 5.0);
        EXPECT_EQ(drawPreview(), 0);
        EXPECT_EQ(recordedDrawings(), 0u);
    }
}

TEST_F(PreviewWindowTest, DrawsTheSiteIntoTheViewMetafile) {
    installSite(kSquare, kSquareAngles, 10.0, 11, flat, -2.0, 5.0);
    EXPECT_EQ(drawPreview(), 1);
    EXPECT_GT(recordedDrawings(), 20u);
}

TEST_F(PreviewWindowTest, SiteRightOfTheWindowDrawsNothing) {
    installSite(kSquare, kSquareAngles, 10.0, 11, flat, -2.0, 5.0);
    documentViews(doc_)->forMode(4).worldOffset.x = 1000.0;
    EXPECT_EQ(drawPreview(), 1);
    EXPECT_EQ(recordedDrawings(), 0u);
}

// The lines land where the view matrix puts them: grid lines inside the
// boundary and the boundary itself are inked, grid lines outside it and the
// inside of the cells are not. The pixels are computed here from the matrix
// and the view mapping (10 pixels a metre, a 250 pixel high view, a margin of
// 10 pixels).
TEST_F(PreviewWindowTest, LinesLandWhereTheViewMatrixPutsThem) {
    struct WorldPoint {
        double x, y;
        bool inked;
    };
    const WorldPoint points[] = {
        {5.0, 4.3, true},   // grid line x = 5 inside the boundary
        {4.3, 5.0, true},   // grid line y = 5
        {2.5, 4.3, true},   // the boundary's left side
        {4.3, 7.5, true},   // its top
        {5.0, 1.5, false},  // grid line x = 5 outside the boundary
        {1.5, 5.0, false},  // grid line y = 5 outside
        {4.3, 4.6, false},  // inside a cell
        {8.0, 8.5, false},  // outside
    };
    struct Matrix {
        double m[3][3];
    };
    const Matrix matrices[] = {
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{{1, 0.5, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    installSite(kSquare, kSquareAngles, 10.0, 11, flat, -2.0, 5.0);
    for (const Matrix& matrix : matrices) {
        setView(matrix.m, 10.0, 250, 250);
        ASSERT_EQ(drawPreview(), 1);
        for (const WorldPoint& p : points) {
            const double px = matrix.m[0][0] * p.x + matrix.m[0][1] * p.y;
            const double py = matrix.m[1][0] * p.x + matrix.m[1][1] * p.y;
            const int column = static_cast<int>(10.0 * px + 10.5);
            const int row = static_cast<int>(250.0 - 10.0 * py + 10.5);
            EXPECT_EQ(inked(column, row), p.inked)
                << "world (" << p.x << ", " << p.y << ") at pixel " << column << "," << row << " matrix row 1 "
                << matrix.m[0][0] << " " << matrix.m[0][1];
        }
    }
}

// A ridge across the site seen from the front, low over the terrain: the
// grid lines behind the ridge are hidden, those in front of it show.
TEST_F(PreviewWindowTest, LinesBehindARidgeAreHidden) {
    const std::vector<Point2D> wide = {{0.5, 0.5}, {9.5, 0.5}, {9.5, 9.5}, {0.5, 9.5}};
    // A ridge of 6 m along y = 5.
    installSite(
        wide, kSquareAngles, 10.0, 11, [](double, double y) { return y == 5.0 ? 6.0 : 0.0; }, 0.0, 6.0);
    // Projected x = x, projected y = 0.3 y + z: the site seen from the
    // front (small y nearest), the ridge rising 60 pixels.
    const double m[3][3] = {{1, 0, 0}, {0, 0.3, 1}, {0, -1, 0}};
    setView(m, 10.0, 250, 250);
    ASSERT_EQ(drawPreview(), 1);
    auto pixelOf = [](double x, double y, double z) {
        return Point{static_cast<int>(10.0 * x + 10.5), static_cast<int>(250.0 - 10.0 * (0.3 * y + z) + 10.5)};
    };
    // The grid line y = 2 in front of the ridge shows.
    const Point front = pixelOf(4.5, 2.0, 0.0);
    EXPECT_TRUE(inked(front.x, front.y));
    // The line y = 8 behind it lies lower on the screen than the ridge's
    // top and is hidden by it.
    const Point back = pixelOf(4.5, 8.0, 0.0);
    EXPECT_FALSE(inked(back.x, back.y));
    // The ridge's crest shows.
    const Point crest = pixelOf(4.5, 5.0, 6.0);
    EXPECT_TRUE(inked(crest.x, crest.y));
}

// A bumpy 100 x 100 grid seen at tilt 30 and azimuth 20: the preview's
// lines are those the test's own z-buffer of the terrain and its walls shows.
// The z-buffer keeps per pixel the nearest cell or wall; a sample of a cell
// side (or of a wall's edge) is visible where a pixel next to it shows one of
// the faces along that side, and nearly every inked pixel must lie within a
// pixel of a visible sample.
TEST_F(PreviewWindowTest, LinesAreThoseAZBufferOfTheTerrainShows) {
    constexpr int n = 100;
    constexpr double size = 25.0, zMin = 0.0;
    auto height = [](double x, double y) {
        return 4.0 + 1.5 * std::sin(x / 2.1) * std::cos(y / 1.7) + y / 12.0;
    };
    const std::vector<Point2D> ring = {{0, 0}, {size, 0}, {size, size}, {0, size}};
    installSite(ring, kSquareAngles, size, n, height, zMin, 9.0);
    double m[3][3];
    ASSERT_TRUE(composeViewMatrix(5, 0.0, 30.0, 20.0, m));
    // The view mapping that puts the site's projected box into the window:
    // device x = scale (u + offset x) + 10, device y = 260 - scale (v +
    // offset y).
    double lowU = 1e101, highU = -1e101, lowV = 1e101, highV = -1e101;
    for (double x : {0.0, size})
        for (double y : {0.0, size})
            for (double z : {zMin, 9.0}) {
                lowU = std::min(lowU, m[0][0] * x + m[0][1] * y + m[0][2] * z);
                highU = std::max(highU, m[0][0] * x + m[0][1] * y + m[0][2] * z);
                lowV = std::min(lowV, m[1][0] * x + m[1][1] * y + m[1][2] * z);
                highV = std::max(highV, m[1][0] * x + m[1][1] * y + m[1][2] * z);
            }
    const double scale = 240.0 / std::max(highU - lowU, highV - lowV);
    setView(m, scale, 250, 250);
    documentViews(doc_)->forMode(4).worldOffset = Point2D{-lowU, -lowV};
    ASSERT_EQ(drawPreview(), 1);

    auto toDevice = [&](const Point3D& p) {
        const double u = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z;
        const double v = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z;
        return OraclePoint{scale * (u - lowU) + 10.0, 260.0 - scale * (v - lowV),
                           m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
    };
    const double step = size / (n - 1);
    auto node = [&](int i, int j) { return Point3D{i * step, j * step, height(i * step, j * step)}; };
    auto foot = [&](int i, int j) { return Point3D{i * step, j * step, zMin}; };

    // The z-buffer: per pixel the nearest face; cells are c + n r, the walls
    // along y = 0, x = size, y = size and x = 0 are kWall + 0 .. 3.
    constexpr int kWall = 1000000, kNone = -1;
    ZBuffer z(kWindowSize, kWindowSize);
    auto fill = [&](const Point3D a, const Point3D b, const Point3D c, int face) {
        const OraclePoint p[3] = {toDevice(a), toDevice(b), toDevice(c)};
        const double unlit[3] = {0, 0, 0};
        z.draw(p, unlit, face);
    };
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            fill(node(i, j), node(i + 1, j), node(i + 1, j + 1), i + n * j);
            fill(node(i, j), node(i + 1, j + 1), node(i, j + 1), i + n * j);
        }
    // A wall along the border from node a to node b.
    auto wall = [&](int ai, int aj, int bi, int bj, int face) {
        fill(node(ai, aj), node(bi, bj), foot(bi, bj), face);
        fill(node(ai, aj), foot(bi, bj), foot(ai, aj), face);
    };
    for (int k = 0; k + 1 < n; ++k) {
        wall(k, 0, k + 1, 0, kWall);
        wall(n - 1, k, n - 1, k + 1, kWall + 1);
        wall(k, n - 1, k + 1, n - 1, kWall + 2);
        wall(0, k, 0, k + 1, kWall + 3);
    }

    // Samples of every side and wall edge the preview may draw, each with the
    // faces it runs along; the pixels within one pixel of a visible sample.
    std::vector<char> visibleLine(kWindowSize * kWindowSize, 0);
    auto sampleEdge = [&](const Point3D& a, const Point3D& b, std::vector<int> faces) {
        const OraclePoint p = toDevice(a), q = toDevice(b);
        const int steps = 1 + static_cast<int>(4.0 * std::hypot(q.x - p.x, q.y - p.y));
        for (int s = 0; s <= steps; ++s) {
            const double x = p.x + (q.x - p.x) * s / steps, y = p.y + (q.y - p.y) * s / steps;
            const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
            bool seen = false;
            for (int dy = -1; dy <= 1 && !seen; ++dy)
                for (int dx = -1; dx <= 1 && !seen; ++dx) {
                    const int px = cx + dx, py = cy + dy;
                    if (px < 0 || py < 0 || px >= kWindowSize || py >= kWindowSize) continue;
                    const int o = z.at(px, py).owner;
                    seen = std::find(faces.begin(), faces.end(), o) != faces.end();
                }
            if (!seen) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int px = cx + dx, py = cy + dy;
                    if (px >= 0 && py >= 0 && px < kWindowSize && py < kWindowSize)
                        visibleLine[static_cast<std::size_t>(px + py * kWindowSize)] = 1;
                }
        }
    };
    auto cell = [&](int i, int j) { return i >= 0 && j >= 0 && i + 1 < n && j + 1 < n ? i + n * j : kNone; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (i + 1 < n) {
                std::vector<int> faces = {cell(i, j - 1), cell(i, j)};
                if (j == 0) faces.push_back(kWall);
                if (j == n - 1) faces.push_back(kWall + 2);
                sampleEdge(node(i, j), node(i + 1, j), faces);
            }
            if (j + 1 < n) {
                std::vector<int> faces = {cell(i - 1, j), cell(i, j)};
                if (i == 0) faces.push_back(kWall + 3);
                if (i == n - 1) faces.push_back(kWall + 1);
                sampleEdge(node(i, j), node(i, j + 1), faces);
            }
        }
    // The walls: their feet, and an upright edge under every border node.
    for (int k = 0; k + 1 < n; ++k) {
        sampleEdge(foot(k, 0), foot(k + 1, 0), {kWall});
        sampleEdge(foot(n - 1, k), foot(n - 1, k + 1), {kWall + 1});
        sampleEdge(foot(k, n - 1), foot(k + 1, n - 1), {kWall + 2});
        sampleEdge(foot(0, k), foot(0, k + 1), {kWall + 3});
    }
    for (int k = 0; k < n; ++k) {
        sampleEdge(foot(k, 0), node(k, 0), {kWall, kWall + 1, kWall + 3});
        sampleEdge(foot(n - 1, k), node(n - 1, k), {kWall, kWall + 1, kWall + 2});
        sampleEdge(foot(k, n - 1), node(k, n - 1), {kWall + 1, kWall + 2, kWall + 3});
        sampleEdge(foot(0, k), node(0, k), {kWall, kWall + 2, kWall + 3});
    }

    // The line pixels: those inked where the site can show, within the
    // device box of its projected extent (the window beyond the view's own
    // area keeps another colour).
    const int right = static_cast<int>(scale * (highU - lowU) + 12.0);
    const int bottom = static_cast<int>(262.0);
    int inkedPixels = 0, visible = 0;
    for (int y = 0; y <= bottom; ++y)
        for (int x = 0; x <= right; ++x) {
            if (!inked(x, y)) continue;
            ++inkedPixels;
            if (visibleLine[static_cast<std::size_t>(x + y * kWindowSize)]) ++visible;
        }
    EXPECT_GT(inkedPixels, 5000);
    EXPECT_GE(visible, 0.95 * inkedPixels) << visible << " of " << inkedPixels << " line pixels are visible";
}

// ------------------------------------------------------------------ near corner

TEST_F(PreviewSiteTest, NearCornerIsTheDeepestOrTheLowestOnScreen) {
    installSite(kSquare, kSquareAngles, 10.0, 11, flat, 0.0, 5.0);
    struct Case {
        double depth[3];
        NearCorner expected;
    } cases[] = {
        {{0, -1, 0}, NearCorner::LowerRight},    // c0 and c1 in front, equal
        {{-1, 0, 0}, NearCorner::LowerLeft},     // c0 and c3 in front, equal
        {{1, 1, 0}, NearCorner::UpperRight},     // the deepest
        {{0, 1, 0}, NearCorner::UpperLeft},      // c2 and c3 in front, equal
        {{-1, -1, 0}, NearCorner::LowerLeft},    // the deepest
        {{0.2, -1, 0}, NearCorner::LowerRight},  // the deepest
    };
    for (const Case& c : cases) {
        const double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {c.depth[0], c.depth[1], c.depth[2]}};
        setView(m, 10.0, 250, 250);
        EXPECT_EQ(chooseNearCorner(0, 0, 0, 10, 10), c.expected) << c.depth[0] << " " << c.depth[1];
    }
}

TEST_F(PreviewSiteTest, ViewStraightDownChoosesTheCornerLowestOnScreen) {
    installSite(kSquare, kSquareAngles, 10.0, 11, flat, 0.0, 5.0);
    // The default orientation tilted to 81 degrees looks straight down: every
    // corner has the same depth, and (xmax, ymin) lies lowest on the screen.
    double m[3][3];
    composeViewMatrix(5, 0.0, 81.0, 0.0, m);
    setView(m, 10.0, 250, 250);
    EXPECT_EQ(chooseNearCorner(0, 0, 0, 10, 10), NearCorner::LowerRight);
    // The plan turned half round: the upper corners lie lowest, level; the
    // rule takes (xmin, ymax).
    const double turned[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    setView(turned, 10.0, 250, 250);
    EXPECT_EQ(chooseNearCorner(0, 0, 0, 10, 10), NearCorner::UpperLeft);
    // The default orientation untilted is not level: the deepest corner.
    composeViewMatrix(5, 0.0, 0.0, 0.0, m);
    setView(m, 10.0, 250, 250);
    EXPECT_EQ(chooseNearCorner(0, 0, 0, 10, 10), NearCorner::LowerRight);
}

// ------------------------------------------------------------------ horizon start-up

TEST_F(PreviewSiteTest, HorizonsStartFarBelowTheWindowUnderTheFrontEdge) {
    installSite(kSquare, kSquareAngles, 10.0, 11, flat, 0.0, 5.0);
    const Rect client{0, 0, 300, 300};  // fill value 600
    struct Case {
        int columns, nextColumn;
        double px, qx;  // the edge along y = 0; device x = 10 x + 10
        int firstFilled, lastFilled;
    } cases[] = {
        {100, 21, 1.0, 5.0, 21, 60},   // both ends inside: one column per pixel of the edge
        {100, 0, -2.0, 5.0, 0, 60},    // from left of the window
        {40, 21, 1.0, 5.0, 21, 39},    // past the last column
        {100, 21, 5.0, 1.0, -1, -1},   // drawn right to left: nothing
        {100, 100, 1.0, 5.0, -1, -1},  // the running column past the window
    };
    for (const Case& c : cases) {
        createHorizons(c.columns);
        previewHorizon.nextColumn = c.nextColumn;
        initHorizonAlongEdge(Point3D{c.px, 0, 0}, Point3D{c.qx, 0, 0}, client);
        for (int x = 0; x < c.columns; ++x) {
            const int expected = x >= c.firstFilled && x <= c.lastFilled ? 600 : 0;
            EXPECT_EQ(previewHorizon.upperHorizon[static_cast<size_t>(x)], expected) << "column " << x;
            EXPECT_EQ(previewHorizon.lowerHorizon[static_cast<size_t>(x)], expected) << "column " << x;
        }
        EXPECT_EQ(previewHorizon.upperHorizon[static_cast<size_t>(c.columns)], 0);
    }
    releaseHorizons();
}

TEST_F(PreviewSiteTest, ToleranceIsTwoPixelDiagonalsAtMostHalfACell) {
    installSite(kSquare, kSquareAngles, 10.0, 11, flat, 0.0, 5.0);
    // 10 pixels a metre: two pixel diagonals are 0.283 m, half a cell 0.455.
    EXPECT_NEAR(previewToleranceOf(0, 10, 11), 0.2 * std::sqrt(2.0), 1e-9);
    // 1 pixel a metre: half a cell.
    setTopDownView(1.0, 250, 250);
    EXPECT_NEAR(previewToleranceOf(0, 10, 11), 0.5 * 10.0 / 11.0, 1e-9);
}

}  // namespace
