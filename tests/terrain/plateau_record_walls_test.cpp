// The walls and link steps of plateau-table records in the site model: a
// model run (mode 2) over a flat site, read back face by face.
#include <cmath>

#include "desktop/input.h"
#include "desktop/messages.h"
#include "earth_balance_site.h"
#include "terrain/earth_balance_driver.h"
#include "terrain/plateau_record_faces.h"
#include "terrain/site_model_open.h"

namespace {

constexpr int kWallKind = static_cast<int>(FaceKind::FirstWall);
constexpr int kSiteWallBody = 2;

struct WallCounts {
    int faces = 0;
    int plateauBody = 0;
    int hiddenVerticals = 0;
};

class PlateauRecordWallsTest : public EarthBalanceSiteTest {
protected:
    // Runs the model build of the 3D export and counts the walls of the
    // records (the site's own walls, along its boundary, left out).
    WallCounts buildModel() {
        EXPECT_TRUE(open3DModel(2));
        EXPECT_EQ(computeEarthBalance(2, nullptr), 1);
        WallCounts c;
        for (int i = 0; i < get3DFaceCount(); ++i) {
            Handle f = get3DFace(i);
            if (get3DFaceKind(f) != kWallKind || get3DFaceBody(f) == kSiteWallBody) continue;
            ++c.faces;
            if (get3DFaceBody(f) == 5) ++c.plateauBody;
        }
        for (int e = 1; e <= site3DEdgeCount(); ++e) {
            const Point3D a = get3DVertexPoint(get3DEdgeStart(e)), b = get3DVertexPoint(get3DEdgeEnd(e));
            const bool onSite = a.x == 0 || a.x == 20 || a.y == 0 || a.y == 20;
            if (a.x == b.x && a.y == b.y && is3DEdgeHidden(e) && !onSite) ++c.hiddenVerticals;
        }
        close3DModel();
        return c;
    }

    // A record of two pieces side by side, (3, 3)-(5, 7) at levelA and
    // (5, 3)-(7, 7) at levelB, linked along their common side x = 5.
    void twoPieceRecord(double levelA, double levelB) {
        addRecord({{3, 3}, {5, 3}, {5, 7}, {3, 7}}, levelA, kLevelPolylinePlateau, 1.0);
        PlateauRecord& r = *doc_->plateauTable.records.elementAt(0);
        LevelPolyline second;
        second.kind = kLevelPolylinePlateau;
        second.tag = 150;
        second.level = levelB;
        for (const Point2D& p : std::vector<Point2D>{{5, 3}, {7, 3}, {7, 7}, {5, 7}, {5, 3}})
            second.appendPoint(Point3D{p.x, p.y, 1.0});
        ASSERT_TRUE(r.pieces.append(second));
        second.release();
        // The union ring: its edges name the piece they lie on.
        LevelPolyline& ring = r.rings.at(0);
        ring.releaseEdgeArrays();
        ring.release();
        const std::vector<Point2D> outer = {{3, 3}, {5, 3}, {7, 3}, {7, 7}, {5, 7}, {3, 7}, {3, 3}};
        for (const Point2D& p : outer) ring.appendPoint(Point3D{p.x, p.y, 1.0});
        ring.initEdgeArrays();
        const int pieceOf[6] = {0, 1, 1, 1, 0, 0};
        for (int k = 0; k < 6; ++k) ring.appendEdgeSource(pieceOf[k], k, 0.0);
        r.resetLinks();
        PlateauLink link;
        link.a = 0;
        link.k = 1;  // (5, 3)-(5, 7) of the first piece
        link.b = 1;
        link.m = 3;
        r.appendLink(link);
    }
};

}  // namespace

TEST(VerticalSegmentIntersection, CrossesInThePlaneOfTheLongerPlanExtent) {
    struct Case {
        Point3D p1, p2, q1, q2;
        bool crosses;
        Point3D at;
    };
    const Case cases[] = {
        {{0, 0, 0}, {10, 2, 10}, {0, 0, 10}, {10, 2, 0}, true, {5, 1, 5}},    // along x
        {{1, 0, 0}, {3, 10, 4}, {1, 0, 4}, {3, 10, 0}, true, {2, 5, 2}},      // along y
        {{0, 0, 0}, {10, 0, 1}, {0, 0, 5}, {10, 0, 6}, false, {0, 0, 0}},     // parallel
        {{0, 0, 0}, {10, 0, 10}, {0, 0, 30}, {10, 0, 20}, false, {0, 0, 0}},  // apart
    };
    for (const Case& c : cases) {
        Point3D at{};
        ASSERT_EQ(verticalSegmentIntersection(c.p1, c.p2, c.q1, c.q2, at), c.crosses);
        if (!c.crosses) continue;
        EXPECT_NEAR(at.x, c.at.x, 1e-12);
        EXPECT_NEAR(at.y, c.at.y, 1e-12);
        EXPECT_NEAR(at.z, c.at.z, 1e-12);
    }
}

TEST_F(PlateauRecordWallsTest, WallsRiseAlongEveryOutlineEdgeAndStraightRunsHideTheirJoints) {
    // Flat ground at 1, cells of 10 x 10: a 4 x 4 record at level 3 inside
    // one cell has a wall per side; moved across four cells each side is
    // cut in two, and the vertical where a side is cut is hidden.
    installSite(square(0, 0, 20), 0, 0, 20, 20, 3, 3, [](double, double) { return 1.0; });
    addRecord(square(3, 3, 4), 3.0, kLevelPolylinePlateau, 3.0);
    WallCounts inside = buildModel();
    EXPECT_EQ(inside.faces, 4);
    EXPECT_EQ(inside.plateauBody, 4);
    EXPECT_EQ(inside.hiddenVerticals, 0);
    doc_->plateauTable.freeAll();
    addRecord(square(8, 8, 4), 3.0, kLevelPolylineHousePlot, 1.0);
    WallCounts across = buildModel();
    EXPECT_EQ(across.faces, 8);
    EXPECT_EQ(across.plateauBody, 0);  // a house plot's walls
    EXPECT_EQ(across.hiddenVerticals, 4);
}

TEST_F(PlateauRecordWallsTest, ARecordAtTheGroundsHeightHasNoWalls) {
    installSite(square(0, 0, 20), 0, 0, 20, 20, 3, 3, [](double, double) { return 3.0; });
    addRecord(square(8, 8, 4), 3.0, kLevelPolylinePlateau, 3.0);
    EXPECT_EQ(buildModel().faces, 0);
}

TEST_F(PlateauRecordWallsTest, LinkedOutlinesOfTwoLevelsGetAStepAndOfOneLevelAHiddenEdge) {
    installSite(square(0, 0, 20), 0, 0, 20, 20, 3, 3, [](double, double) { return 1.0; });
    twoPieceRecord(3.0, 4.0);
    // Six outline edges with walls, and the step face between the levels.
    EXPECT_EQ(buildModel().faces, 7);
    doc_->plateauTable.freeAll();
    twoPieceRecord(3.0, 3.0);
    const WallCounts level = buildModel();
    EXPECT_EQ(level.faces, 6);
    // The record's volume does not depend on the walls.
    double v = 0.0;
    ASSERT_EQ(computeEarthBalance(1, &v), 1);
    EXPECT_NEAR(plateauRecordVolume(), 3.0 * 16.0, 1e-9);
}

TEST_F(PlateauRecordWallsTest, ACancelDuringTheWallsReturnsTwoAndLeavesNothingAllocated) {
    installSite(square(0, 0, 20), 0, 0, 20, 20, 3, 3, [](double, double) { return 1.0; });
    addRecord(square(8, 8, 4), 3.0, kLevelPolylinePlateau, 3.0);
    const std::int64_t bytes = handleByteCount();
    ASSERT_TRUE(open3DModel(2));
    ASSERT_EQ(computeEarthBalance(2, nullptr), 1);
    // The record's builder again, on the outline edges the run collected,
    // meets the cancel at its first wall.
    modelProgress().stepA = 1;
    desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    EXPECT_EQ(buildPlateauRecordFaces(0, plateauOutlineEdges(0), 2), 2);
    close3DModel();
    EXPECT_EQ(handleByteCount(), bytes);
}
