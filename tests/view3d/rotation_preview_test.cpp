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
#include "preview_site.h"
#include "view3d/horizon.h"
#include "view3d/view_projection.h"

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
