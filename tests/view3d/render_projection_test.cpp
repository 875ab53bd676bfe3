/*
 * Checks the mapping between world points and picture pixels with depth, along with the scene box,
 * light position, matrix inversion and face lighting that go with it. The fixture installs a small
 * site as the current document and sets the view; the tests then prepare the shared
 * renderState.view and compare it with values worked out on their own. Since that state depends on
 * the document's rotation and on the sink, the transforms are prepared again after either changes.
 * The matrix and geometry tests at the end need no document.
 */
#include "view3d/render_projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/block_model_records.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "records/vertex_lists.h"
#include "database/view_mapping.h"
#include "support/site_grid.h"
#include "support/plane_sink.h"
#include "view3d/render_state.h"

namespace {

// The rotation that turns by the azimuth about z, then the tilt about x.
void setRotation(DocumentRecord& doc, double tiltDegrees, double azimuthDegrees) {
    // The document keeps the angles as well as the matrix, so both are written here and stay in
    // step.
    const double t = tiltDegrees * kPi / 180.0, a = azimuthDegrees * kPi / 180.0;
    const double rz[3][3] = {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
    const double rx[3][3] = {{1, 0, 0}, {0, std::cos(t), -std::sin(t)}, {0, std::sin(t), std::cos(t)}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double s = 0.0;
            // The product is rx times rz, so the azimuth acts on a point first. With both angles
            // zero the result is the identity.
            for (int k = 0; k < 3; ++k) s += rx[r][k] * rz[k][c];
            doc.viewMatrix[r][c] = s;
        }
    doc.tilt = tiltDegrees;
    doc.azimuth = azimuthDegrees;
}

class RenderProjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The document becomes current before the database is set up, and teardown clears it only
        // after the release.
        currentDocument = &doc_;
        initDocumentDatabase();
        // The 2 x 2 grid carries a margin of one node on each side, hence 4 x 4 = 16 heights. They
        // all lie between the site's bottom 5 and top 25, so the box comes from the boundary.
        installSiteBoundary(&doc_, 2, 2, 1000.0, 2000.0, 1100.0, 2060.0, 5.0, 25.0,
                            std::vector<double>(16, 10.0));
        setRotation(doc_, 35.0, 20.0);
        // A 3D shading view scaled, zoomed and scrolled.
        doc_.viewKind = 6;
        ViewWindow& w = doc_.views.forMode(6);
        // Scroll, shift and world offset are all nonzero, so a term left out of the mapping
        // without a sink would move the pixel.
        w.clientRect[2] = 800;
        w.clientRect[3] = 600;
        w.scaleX = 3.5;
        w.scaleY = 3.5;
        w.zoomX = 1.25;
        w.scrollX = -14;
        w.scrollY = 9;
        w.shiftX = -40.0;
        w.shiftY = -30.0;
        w.worldOffset = {2.5, -1.5};
        sink_.originX = -50.0;
        sink_.originY = 80.0;
        // The two scales differ, so swapping the axes would show in the results.
        sink_.scaleX = 4.0;
        sink_.scaleY = 4.5;
    }
    void TearDown() override {
        // The sink is a member of the fixture and dies with it, so the global pointer must not
        // outlive the test.
        renderState.sink = nullptr;
        renderState.view = ViewTransforms{};
        releaseDocumentDatabase();
        currentDocument = nullptr;
    }
    std::vector<Point3D> boxCorners() const {
        const double* b = renderState.view.sceneBox;
        std::vector<Point3D> out;
        // Bits 0, 1 and 2 of k choose the upper x, y and z; k = 5 gives (b[3], b[1], b[5]).
        for (int k = 0; k < 8; ++k) out.push_back({b[(k & 1) ? 3 : 0], b[(k & 2) ? 4 : 1], b[(k & 4) ? 5 : 2]});
        return out;
    }

    DocumentRecord doc_;
    PlaneSink sink_;
};

TEST_F(RenderProjectionTest, ViewerLooksAlongTheTiltAndAzimuth) {
    setRotation(doc_, 0.0, 0.0);
    prepareViewTransforms();
    const Point3D& d = renderState.view.viewerDirection;
    // Even with both angles zero the direction is 9 degrees up and 9 degrees aside: x = cos 9 *
    // sin 9 = 0.15451, y = -cos 9 * cos 9 = -0.97553, z = sin 9 = 0.15643.
    EXPECT_NEAR(d.x, 0.15451, 1e-5);
    EXPECT_NEAR(d.y, -0.97553, 1e-5);
    EXPECT_NEAR(d.z, 0.15643, 1e-5);
}

TEST_F(RenderProjectionTest, SceneBoxSpansTheDepthRange) {
    for (double tilt : {-9.0, 20.0, 81.0}) {
        for (double azimuth : {0.0, 135.0, -250.0}) {
            setRotation(doc_, tilt, azimuth);
            prepareViewTransforms();
            double nearest = 1e300, farthest = -1e300;
            for (const Point3D& c : boxCorners()) {
                double depth = projectToPixel(c).depth;
                nearest = std::min(nearest, depth);
                farthest = std::max(farthest, depth);
            }
            // The box takes up 1 / 2.2 of the depth range, from about 1.145e9 to 2.1e9. The upper
            // end stays below the 32-bit limit of 2147483647, so a depth can be held as an int32.
            EXPECT_NEAR(nearest, 2.1e9 * 1.2 / 2.2, 1e-3) << tilt << " " << azimuth;
            EXPECT_NEAR(farthest, 2.1e9, 1e-3) << tilt << " " << azimuth;
            EXPECT_DOUBLE_EQ(renderState.view.depthTolerance, 2.0 / renderState.view.depthScale);
        }
    }
}

TEST_F(RenderProjectionTest, LightStandsAboveTheSiteTurnedFromTheViewer) {
    setRotation(doc_, 10.0, 30.0);
    prepareViewTransforms();
    const ViewTransforms& v = renderState.view;
    const double* b = v.sceneBox;
    const Point3D centre{(b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2};
    const double diagonal = std::sqrt((b[3] - b[0]) * (b[3] - b[0]) + (b[4] - b[1]) * (b[4] - b[1]) +
                                      (b[5] - b[2]) * (b[5] - b[2]));
    const double dx = v.lightPosition.x - centre.x, dy = v.lightPosition.y - centre.y,
                 dz = v.lightPosition.z - centre.z;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(r, 2.5 * diagonal, 1e-9);
    EXPECT_NEAR(std::asin(dz / r) * 180.0 / kPi, 45.0, 1e-9);
    // Seen from above, the light stands 75 degrees from the viewer's side.
    const double turn = std::atan2(dx * v.viewerDirection.y - dy * v.viewerDirection.x,
                                   dx * v.viewerDirection.x + dy * v.viewerDirection.y);
    EXPECT_NEAR(std::fabs(turn) * 180.0 / kPi, 75.0, 1e-6);
}

TEST_F(RenderProjectionTest, UnprojectingAProjectedPointGivesItBack) {
    const Point3D points[] = {{1000.0, 2000.0, 5.0}, {1063.25, 2011.5, 17.75}, {1100.0, 2060.0, 25.0}};
    for (RenderSink* sink : {static_cast<RenderSink*>(&sink_), static_cast<RenderSink*>(nullptr)}) {
        renderState.sink = sink;
        prepareViewTransforms();
        for (const Point3D& p : points) {
            PixelPoint q = projectToPixel(p);
            // Adding 0.5 rounds the positive depth to the nearest step. The box's diagonal is
            // about 118 units over some 9.5e8 steps, so half a step is below 1e-7 units and well
            // within the tolerance.
            Point3D back = unprojectPixel(q.x, q.y, static_cast<std::int32_t>(q.depth + 0.5));
            EXPECT_NEAR(back.x, p.x, 1e-6) << (sink != nullptr);
            EXPECT_NEAR(back.y, p.y, 1e-6);
            EXPECT_NEAR(back.z, p.z, 1e-6);
            Point2D plan = unprojectPixelXY(q.x, q.y, static_cast<std::int32_t>(q.depth + 0.5));
            EXPECT_NEAR(plan.x, p.x, 1e-6);
            EXPECT_NEAR(plan.y, p.y, 1e-6);
        }
    }
}

TEST_F(RenderProjectionTest, PixelsFollowTheSinkOrTheViewMapping) {
    const Point3D p{1042.0, 2033.0, 12.0};
    const Point2D plane = projectView3D(p.x, p.y, p.z);

    renderState.sink = &sink_;
    prepareViewTransforms();
    PixelPoint q = projectToPixel(p);
    EXPECT_NEAR(q.x, (plane.x - sink_.originX) * sink_.scaleX, 1e-9);
    // Picture rows grow downwards while the plane's y grows upwards, hence the reversed
    // difference.
    EXPECT_NEAR(q.y, (sink_.originY - plane.y) * sink_.scaleY, 1e-9);

    // Without a sink: the plan view's own mapping of the projected point,
    // before it is truncated.
    renderState.sink = nullptr;
    prepareViewTransforms();
    q = projectToPixel(p);
    desktop::Point device = worldToDeviceTrunc(plane.x, plane.y);
    // The casts below cut towards zero, so -0.4 and 0.4 would both become 0; positive pixels keep
    // the comparison meaningful.
    ASSERT_GT(q.x, 0.0);
    ASSERT_GT(q.y, 0.0);
    EXPECT_EQ(static_cast<int>(q.x), device.x);
    EXPECT_EQ(static_cast<int>(q.y), device.y);
}

TEST_F(RenderProjectionTest, BlockModelRoofsRaiseTheSceneBox) {
    BlockModelItem model;
    model.header.kind = 24;
    model.header.state = 1;
    initBlockModelRecord(&model);
    // The fourth node repeats the first and closes the triangle.
    const Point3D nodes[] = {{1010, 2010, 10}, {1020, 2010, 10}, {1020, 2020, 10}, {1010, 2010, 10}};
    for (int i = 0; i < 4; ++i) setBlockModelNode(&model, nodes[i], i);
    SlopeFace roof;
    initSlopeFace(&roof);
    const Point3D ridge[] = {{1010, 2010, 30}, {1015, 2015, 41.5}, {1020, 2010, 30}};
    for (int i = 0; i < 3; ++i) setSlopeFacePoint(&roof, ridge[i], i);
    setBlockModelSlopeFace(&model, roof, 1, 1);
    freeSlopeFace(&roof);
    RecordTable& t = doc_.blockModels;
    if (!t.storage) t.storage = newHandle(0);
    // Room is made for one more record before the data pointer is fetched, because resizing may
    // move the storage. The record then goes in at the old count.
    setHandleSize(t.storage, static_cast<std::int32_t>((t.count + 1) * sizeof(BlockModelItem)));
    handleData<BlockModelItem>(t.storage)[t.count++] = model;

    doc_.show3DBlockModels = 0;
    computeDepthRange();
    // With block models off, the top is the site's 25 plus 0.0001. With them on, the ridge at 41.5
    // is taken as it is.
    EXPECT_DOUBLE_EQ(renderState.view.sceneBox[5], 25.0001);
    doc_.show3DBlockModels = 1;
    computeDepthRange();
    EXPECT_DOUBLE_EQ(renderState.view.sceneBox[5], 41.5);
}

TEST(RenderMatrixTest, InversionSolvesTheSystem) {
    // The leading zero would stop an elimination that never swaps rows, yet the determinant is 9.
    const double m[9] = {0.0, 2.0, 1.0, 3.0, -1.0, 4.0, 1.0, 1.0, 0.5};
    double inverse[9];
    ASSERT_TRUE(invertMatrix3(m, inverse));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += m[r * 3 + k] * inverse[k * 3 + c];
            EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-12) << r << c;
        }
    // The second row is twice the first, so no inverse exists and the call must report failure.
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    EXPECT_FALSE(invertMatrix3(singular, inverse));
}

TEST(RenderGeometryTest, NormalsAndWallFacing) {
    // The edges from the middle point give (3, 0, 0) x (0, 2, 0) = (0, 0, 6), scaled to unit
    // length.
    Point3D n = faceNormal({0, 2, 0}, {0, 0, 0}, {3, 0, 0});
    EXPECT_DOUBLE_EQ(n.x, 0.0);
    EXPECT_DOUBLE_EQ(n.y, 0.0);
    EXPECT_DOUBLE_EQ(n.z, 1.0);

    // No fixture resets the shared view here, so the test saves it and puts it back at the end.
    ViewTransforms saved = renderState.view;
    renderState.view.viewerDirection = {0.6, -0.8, 0.0};
    renderState.view.lightPosition = {0.0, 0.0, 10.0};
    // A wall whose edge runs along the viewing direction is not drawn.
    EXPECT_FALSE(wallFacesViewer({0, 0, 0}, {0.6, -0.8, 0}));
    // The cross product with the viewing direction is only about -8e-10 here, so near-parallel
    // walls count as edge-on too.
    EXPECT_FALSE(wallFacesViewer({0, 0, 0}, {0.6 + 1e-9, -0.8, 0}));
    // The right-hand side of this edge points along (0.6, -0.8), the viewer's direction; reversing
    // the edge turns the wall away.
    EXPECT_TRUE(wallFacesViewer({0, 0, 0}, {0.8, 0.6, 0}));
    EXPECT_FALSE(wallFacesViewer({0.8, 0.6, 0}, {0, 0, 0}));

    const Point3D face[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    double factors[3];
    // Each factor is the cosine between the normal and the direction from that vertex to the
    // light. From (10, 0, 0) this is 10 / sqrt(200), about 0.707.
    vertexLightFactors(face, {0, 0, 1}, factors);
    EXPECT_DOUBLE_EQ(factors[0], 1.0);
    EXPECT_NEAR(factors[1], 10.0 / std::sqrt(200.0), 1e-12);
    EXPECT_NEAR(factors[2], factors[1], 1e-12);
    renderState.view = saved;
}

}  // namespace
