#include "terrain/earth_balance_driver.h"

#include <array>
#include <map>
#include <cmath>
#include <string>

#include "desktop/input.h"
#include "desktop/messages.h"
#include "earth_balance_site.h"
#include "terrain/cell_closing.h"
#include "terrain/cell_fragments.h"
#include "terrain/cell_volume.h"
#include "terrain/outline_walls.h"
#include "terrain/plateau_record_faces.h"
#include "terrain/site_model_open.h"

namespace {

class EarthBalanceDriverTest : public EarthBalanceSiteTest {
protected:
    double volume() {
        double v = -1.0;
        EXPECT_EQ(computeEarthBalance(1, &v), 1);
        EXPECT_FALSE(site3DModelOpen());
        return v;
    }
    void flatSquare(double size, int n, double z) {
        installSite(square(0, 0, size), 0, 0, size, size, n, n, [z](double, double) { return z; });
    }
    // A ten-sided boundary over bumpy ground in cells of 1 x 1, with a
    // slanted pad, a pad on grid lines, a house plot nested on a pad, a road
    // across the slanted pad and one on its own.
    void padsAndRoads();
};

double bumpy(double x, double y) { return 3.0 + std::sin(x * 0.3) + 0.5 * std::cos(y * 0.2) + 0.01 * x * y; }

// A ten-sided star round (15, 15), its points 14.5 and 13 from the centre.
std::vector<Point2D> tenSidedRing() {
    std::vector<Point2D> ring;
    for (int k = 0; k < 10; ++k) {
        const double a = 0.6283185307179586 * k + 0.2, r = k % 2 ? 13.0 : 14.5;
        ring.push_back({15.0 + r * std::cos(a), 15.0 + r * std::sin(a)});
    }
    return ring;
}

void EarthBalanceDriverTest::padsAndRoads() {
    installSite(tenSidedRing(), 0, 0, 30, 30, 31, 31, bumpy);
    addRecord({{6.5, 7}, {21, 8.2}, {18, 19.5}, {12, 14}, {7.3, 22}}, 6.0, kLevelPolylinePlateau, 6.0);
    addRecord(square(19, 19, 6), 4.0, kLevelPolylinePlateau, 4.0);
    const int pad = addRecord(square(3.5, 9.5, 5.2), 5.0, kLevelPolylinePlateau, 5.0);
    addRecord(square(4.6, 10.6, 2.1), 5.5, kLevelPolylineHousePlot, 5.0, pad, 0);
    addRoad({{3, 12.3}, {27, 12.3}, {27, 15.7}, {3, 15.7}}, 5.0, 1);
    addRoad({{22.4, 3.2}, {25.7, 3.2}, {25.7, 17.1}, {22.4, 17.1}}, 4.0, 1);
}

}  // namespace

TEST_F(EarthBalanceDriverTest, FlatLShapedSiteIsAreaTimesHeight) {
    // 100 x 60 less a 40 x 30 corner: 4,800 square metres at 5 m. The grid
    // does not line up with the boundary's inner corner at (60, 30).
    const std::vector<Point2D> l = {{0, 0}, {100, 0}, {100, 30}, {60, 30}, {60, 60}, {0, 60}};
    for (int nx : {11, 8}) {
        installSite(l, 0, 0, 100, 60, nx, 7, [](double, double) { return 5.0; });
        EXPECT_NEAR(volume(), 24000.0, 1e-9) << nx;
    }
}

TEST_F(EarthBalanceDriverTest, ClockwiseBoundaryGivesTheSameVolume) {
    const std::vector<Point2D> l = {{0, 60}, {60, 60}, {60, 30}, {100, 30}, {100, 0}, {0, 0}};
    installSite(l, 0, 0, 100, 60, 8, 5, [](double, double) { return 5.0; });
    EXPECT_NEAR(volume(), 24000.0, 1e-9);
}

TEST_F(EarthBalanceDriverTest, RaisingTheTerrainByOneMetreAddsTheBoundaryArea) {
    const std::vector<Point2D> ring = {{0.5, 0.5}, {10, 0}, {9.5, 9.7}, {3, 10}, {0, 6}};
    installSite(ring, 0, 0, 10, 10, 7, 7, bumpy);
    const double low = volume();
    installSite(ring, 0, 0, 10, 10, 7, 7, [](double x, double y) { return bumpy(x, y) + 1.0; });
    const double area = 0.5 * std::fabs((0.5 * 0 - 10 * 0.5) + (10 * 9.7 - 9.5 * 0) + (9.5 * 10 - 3 * 9.7) +
                                        (3 * 6 - 0 * 10) + (0 * 0.5 - 0.5 * 6));
    EXPECT_NEAR(volume() - low, area, 1e-6);
}

TEST_F(EarthBalanceDriverTest, OneCellOfTwoByTwoNodes) {
    installSite(square(0, 0, 10), 0, 0, 10, 10, 2, 2, [](double x, double) { return x < 5 ? 1.0 : 3.0; });
    EXPECT_NEAR(volume(), 200.0, 1e-9);
}

TEST_F(EarthBalanceDriverTest, RecordInsideOneCellAndAcrossCellsAddsTheSame) {
    // Flat terrain at 1 over 20 x 20 (cells of 10 x 10); a 4 x 4 record at
    // level 3: the terrain under it goes, level x area comes, wherever it
    // stands (a plateau's outline carries its level, a house plot's the
    // ground's: the terrain piece takes the ground's height either way).
    flatSquare(20, 3, 1.0);
    for (int kind : {kLevelPolylinePlateau, kLevelPolylineHousePlot}) {
        const double z = kind == kLevelPolylinePlateau ? 3.0 : 1.0;
        for (double x0 : {3.0, 8.0}) {
            for (double y0 : {3.0, 8.0}) {
                doc_->plateauTable.freeAll();
                addRecord(square(x0, y0, 4), 3.0, kind, z);
                EXPECT_NEAR(volume(), 400.0 + 32.0, 1e-9) << kind << " at " << x0 << ", " << y0;
                EXPECT_NEAR(plateauRecordVolume(), 48.0, 1e-9);
            }
        }
    }
}

TEST_F(EarthBalanceDriverTest, RaisingARecordAddsTheRiseTimesItsArea) {
    installSite(square(0, 0, 30), 0, 0, 30, 30, 7, 7, bumpy);
    const std::vector<Point2D> outline = {{6.5, 7}, {21, 8.2}, {18, 19.5}, {12, 14}, {7.3, 22}};
    addRecord(outline, 6.0, kLevelPolylinePlateau, 6.0);
    const double low = volume();
    doc_->plateauTable.freeAll();
    addRecord(outline, 8.5, kLevelPolylinePlateau, 8.5);
    const double area = 0.5 * std::fabs((6.5 * 8.2 - 21 * 7) + (21 * 19.5 - 18 * 8.2) + (18 * 14 - 12 * 19.5) +
                                        (12 * 22 - 7.3 * 14) + (7.3 * 7 - 6.5 * 22));
    EXPECT_NEAR(volume() - low, 2.5 * area, 1e-6);
}

TEST_F(EarthBalanceDriverTest, PlateauRecordAddsLevelTimesArea) {
    flatSquare(30, 4, 0.0);
    addRecord(square(7, 7, 10), 1.0, kLevelPolylinePlateau, 0.0);
    volume();
    EXPECT_NEAR(plateauRecordVolume(), 100.0, 1e-9);
}

TEST_F(EarthBalanceDriverTest, NestedHousePlotIsAHoleOfItsPlateausTop) {
    flatSquare(30, 4, 0.0);
    const int outer = addRecord(square(5, 5, 20), 2.0, kLevelPolylinePlateau, 0.0);
    addRecord(square(10, 10, 4), 5.0, kLevelPolylineHousePlot, 2.0, outer, 0);
    volume();
    EXPECT_NEAR(plateauRecordVolume(), 2.0 * (400.0 - 16.0) + 5.0 * 16.0, 1e-9);
}

TEST_F(EarthBalanceDriverTest, RecordOutsideTheSiteAddsNothing) {
    installSite(square(0, 0, 10), 0, 0, 10, 10, 3, 3, [](double, double) { return 1.0; });
    addRecord(square(13, 13, 4), 3.0, kLevelPolylineHousePlot, 1.0);
    EXPECT_NEAR(volume(), 100.0, 1e-9);
    EXPECT_EQ(plateauRecordVolume(), 0.0);
}

TEST_F(EarthBalanceDriverTest, NoGridGivesZeroAndLeavesTheVolume) {
    double v = 7.0;
    EXPECT_EQ(computeEarthBalance(1, &v), 0);
    EXPECT_EQ(v, 7.0);
    EXPECT_FALSE(site3DModelOpen());
}

TEST_F(EarthBalanceDriverTest, HeightsThatAreNotNumbersGiveZeroWithAMessage) {
    installSite(square(0, 0, 10), 0, 0, 10, 10, 3, 3,
                [](double x, double) { return x > 6 ? std::nan("") : 1.0; });
    double v = 7.0;
    EXPECT_EQ(computeEarthBalance(1, &v), 0);
    EXPECT_EQ(v, 7.0);
    EXPECT_FALSE(site3DModelOpen());
    ASSERT_EQ(desktop::messageBoxLog().size(), 1u);
    // A second run after the heights are mended opens the model again.
    installSite(square(0, 0, 10), 0, 0, 10, 10, 3, 3, [](double, double) { return 1.0; });
    EXPECT_NEAR(volume(), 100.0, 1e-9);
}

TEST_F(EarthBalanceDriverTest, NeighbouringCellsShareTheVerticesOfTheirSide) {
    // Two cells side by side wholly inside the site: six corner vertices.
    installSite(square(-1, -1, 30), 0, 0, 20, 10, 3, 2, [](double, double) { return 1.0; });
    ASSERT_TRUE(open3DModel(1));
    std::vector<Site3DHandle> left, right;
    for (int i = 0; i < 2; ++i) {
        resetCellLists();
        collectCellEntries(cellEntries(), i, 0, cellCorners());
        buildCellFaces(0, 1);
        std::vector<Site3DHandle>& mine = i == 0 ? left : right;
        for (int k = 1; k <= intListCount(cellEdgeList()); ++k) {
            mine.push_back(get3DEdgeStart(intListItem(cellEdgeList(), k)));
            mine.push_back(get3DEdgeEnd(intListItem(cellEdgeList(), k)));
        }
        intersectCellPieces();
        closeCellPieces(0);
        double v = 0.0;
        cellVolumeOrFaces(1, v, i);
        EXPECT_NEAR(v, 100.0, 1e-9);
    }
    EXPECT_EQ(site3DVertexCount(), 6);
    // The vertex at (10, 0) is one handle in both cells.
    Site3DHandle shared = 0;
    for (Site3DHandle v : left)
        if (get3DVertexPoint(v).x == 10.0 && get3DVertexPoint(v).y == 0.0) shared = v;
    ASSERT_NE(shared, 0);
    EXPECT_NE(std::find(right.begin(), right.end(), shared), right.end());
    releaseCellVertices();
    close3DModel();
}

TEST_F(EarthBalanceDriverTest, PiecesSharingAnEdgeAreBothCovered) {
    flatSquare(10, 2, 0.0);
    ASSERT_TRUE(open3DModel(1));
    const Site3DHandle a = add3DVertex(0, 0, 0), b = add3DVertex(5, 0, 0);
    const Site3DHandle a2 = add3DVertex(0, 0, 0), b2 = add3DVertex(5, 0, 0);
    const Site3DHandle e = add3DEdge(a, b), f = add3DEdge(b2, a2);
    set3DEdgeBuilderFlags(e, kEdgeAlongOutline);
    set3DEdgeBuilderFlags(f, kEdgeAlongOutline);
    IntList la = newIntList(), lb = newIntList();
    intListAppend(la, e);
    intListAppend(lb, f);
    splitPiecesAtFeature(la, 22, 0, lb);
    EXPECT_TRUE(get3DEdgeBuilderFlags(e) & kEdgeCovered);
    EXPECT_TRUE(get3DEdgeBuilderFlags(f) & kEdgeCovered);
    // An edge crossed in its middle by the other's end is split in two.
    const Site3DHandle c = add3DVertex(2, 0, 0), d = add3DVertex(2, 3, 0);
    const Site3DHandle g = add3DEdge(c, d);
    set3DEdgeBuilderFlags(g, kEdgeAlongOutline);
    intListClear(la);
    intListAppend(la, add3DEdge(add3DVertex(0, 0, 0), add3DVertex(5, 0, 0)));
    set3DEdgeBuilderFlags(intListItem(la, 1), kEdgeAlongOutline);
    intListClear(lb);
    intListAppend(lb, g);
    splitPiecesAtFeature(la, 22, 0, lb);
    ASSERT_EQ(intListCount(la), 2);
    EXPECT_EQ(get3DEdgeEnd(intListItem(la, 1)), c);
    EXPECT_EQ(get3DEdgeStart(intListItem(la, 2)), c);
    disposeIntList(la);
    disposeIntList(lb);
    close3DModel();
}

TEST_F(EarthBalanceDriverTest, DeletedRoadAddsNothingAndALiveOneItsPrism) {
    flatSquare(30, 4, 0.0);
    addRoad({{12, 3}, {18, 3}, {18, 27}, {12, 27}}, 2.0, -1);
    EXPECT_NEAR(volume(), 0.0, 1e-9);
    // Across the cells the road's piece leaves the terrain and its prism
    // comes in: 6 x 24 m at 2 m.
    freeRoadRecord(tableRecord<RoadItem>(doc_->roads, 0));
    doc_->roads.count = 0;
    addRoad({{12, 3}, {18, 3}, {18, 27}, {12, 27}}, 2.0, 1);
    EXPECT_NEAR(volume(), 288.0, 1e-9);
}

TEST_F(EarthBalanceDriverTest, VolumeRunIsNotCancelledButAModelRunIs) {
    // Enough cells for the export's progress to poll within the walk.
    flatSquare(10, 60, 1.0);
    desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    EXPECT_NEAR(volume(), 100.0, 1e-9);
    // The 3D export's run stops at its next progress step and leaves the
    // model open for the caller.
    ASSERT_TRUE(open3DModel(2));
    desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    EXPECT_EQ(computeEarthBalance(2, nullptr), 2);
    EXPECT_TRUE(site3DModelOpen());
    close3DModel();
    // The model opens again.
    EXPECT_NEAR(volume(), 100.0, 1e-9);
}

TEST_F(EarthBalanceDriverTest, RoadAcrossCellsAddsItsRiseTimesItsAreaWhereverItLies) {
    // Flat ground at 20 in cells of 10 x 10; each road at 25 adds 5 x its
    // area: the ground around it keeps the ground's height where the road
    // crosses a cell side and at a cell corner on its outline.
    struct Case {
        std::vector<Point2D> outline;
        double area;
    };
    const Case cases[] = {
        {{{32, 32}, {48, 32}, {48, 38}, {32, 38}}, 96.0},                 // across one side
        {{{20.5, 41}, {78, 41}, {78, 52}, {20.5, 52}}, 632.5},            // through whole cells
        {{{30, 60}, {70, 60}, {70, 64.5}, {30, 64}}, 170.0},              // corners on the nodes
        {{{35, 35}, {35, 66}, {44, 66}, {44, 35}}, 279.0},                // clockwise
        {{{20.3, 40.2}, {78.1, 44.7}, {76.4, 52.3}, {21.6, 48.9}}, 0.0},  // slanting sides
    };
    installSite(square(0, 0, 100), 0, 0, 100, 100, 11, 11, [](double, double) { return 20.0; });
    const double flat = volume();
    for (const Case& c : cases) {
        double area = 0.0;
        for (std::size_t k = 0; k < c.outline.size(); ++k) {
            const Point2D& p = c.outline[k];
            const Point2D& q = c.outline[(k + 1) % c.outline.size()];
            area += (p.x * q.y - q.x * p.y) / 2.0;
        }
        if (c.area > 0.0) {
            EXPECT_NEAR(std::fabs(area), c.area, 1e-9);
        }
        addRoad(c.outline, 25.0, 1);
        EXPECT_NEAR(volume() - flat, 5.0 * std::fabs(area), 1e-9) << c.outline[0].x << ", " << c.outline[0].y;
        freeRoadRecord(tableRecord<RoadItem>(doc_->roads, 0));
        doc_->roads.count = 0;
    }
}

TEST_F(EarthBalanceDriverTest, AWalkOverTheCellsCollectsWhatEachCellCollectsAlone) {
    // A ten-sided boundary over bumpy ground with records and roads: every
    // cell's entries and corners are the same whether the walk's index is
    // there or not.
    installSite(tenSidedRing(), 0, 0, 30, 30, 13, 11, bumpy);
    addRecord({{6.5, 7}, {21, 8.2}, {18, 19.5}, {12, 14}, {7.3, 22}}, 6.0, kLevelPolylinePlateau, 6.0);
    addRecord(square(20, 20, 2.5), 4.0, kLevelPolylineHousePlot, 3.0);
    addRoad({{3, 12.5}, {27, 12.5}, {27, 15}, {3, 15}}, 5.0, 1);
    addRoad({{10, 2}, {12.5, 2}, {12.5, 28}, {10, 28}}, 4.0, 1);
    auto collect = [](int i, int j, GridCell& cell, Point3D corners[4]) {
        gridCellInit(cell);
        collectCellEntries(cell, i, j, corners);
    };
    auto same = [](const GridCell& x, const GridCell& y, const std::string& where) {
        int compared = 0;
        for (int kind : kGridCellKinds)
            for (CellPart part : {CellPart::Crossing, CellPart::Node}) {
                const bool crossing = part == CellPart::Crossing;
                const int n = crossing ? gridCellCrossingCount(kind, x) : gridCellNodeCount(kind, x);
                const int m = crossing ? gridCellCrossingCount(kind, y) : gridCellNodeCount(kind, y);
                EXPECT_EQ(n, m) << where << " kind " << kind;
                for (int e = 0; e < std::min(n, m); ++e) {
                    CellEntry a, b;
                    gridCellGetEntry(kind, part, e, x, a);
                    gridCellGetEntry(kind, part, e, y, b);
                    EXPECT_TRUE(a.point.x == b.point.x && a.point.y == b.point.y && a.point.z == b.point.z &&
                                a.segment == b.segment && a.item == b.item && a.section == b.section)
                        << where << " kind " << kind << " entry " << e;
                    ++compared;
                }
            }
        return compared;
    };
    int entries = 0, clearCells = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int cells = (nx_ - 1) * (ny_ - 1);
        std::vector<GridCell> alone(static_cast<std::size_t>(cells));
        std::vector<std::array<Point3D, 4>> corners(alone.size());
        for (int i = 0; i + 1 < nx_; ++i)
            for (int j = 0; j + 1 < ny_; ++j) {
                const std::size_t k = static_cast<std::size_t>(i * (ny_ - 1) + j);
                collect(i, j, alone[k], corners[k].data());
            }
        // One walk over every cell, column by column, as the earth balance
        // goes.
        beginCellWalk();
        for (int i = 0; i + 1 < nx_; ++i)
            for (int j = 0; j + 1 < ny_; ++j) {
                const std::size_t k = static_cast<std::size_t>(i * (ny_ - 1) + j);
                GridCell walked;
                Point3D c[4];
                collect(i, j, walked, c);
                const std::string where = "cell " + std::to_string(i) + ", " + std::to_string(j);
                for (int q = 0; q < 4; ++q)
                    EXPECT_EQ(c[q].z, corners[k][static_cast<std::size_t>(q)].z) << where;
                entries += same(alone[k], walked, where);
                // A cell the walk finds clear of every feature's box holds
                // no feature entries in the full scan either.
                if (!anyFeatureMayMeetCell(c)) {
                    ++clearCells;
                    for (int kind : {8, 22, 23})
                        EXPECT_EQ(gridCellCrossingCount(kind, alone[k]) + gridCellNodeCount(kind, alone[k]), 0)
                            << where;
                }
                gridCellRelease(walked);
                gridCellRelease(alone[k]);
            }
        endCellWalk();
        // The second pass with the roads deleted.
        for (int r = 0; r < doc_->roads.count; ++r) tableRecord<RoadItem>(doc_->roads, r)->header.state = -1;
    }
    EXPECT_GT(entries, 100);
    EXPECT_GT(clearCells, 10);
}

TEST_F(EarthBalanceDriverTest, ARecordWhoseOutlineRunsOnGridLinesAddsItsVolume) {
    // Flat ground at 1 over 30 x 30 in cells of 10 x 10.  The cell inside
    // the record takes the outline's edges on its sides, the cell across
    // keeps its terrain: the record's top counts once, level x area, the
    // ground under it gone.
    flatSquare(30, 4, 1.0);
    struct Case {
        std::vector<Point2D> outline;
        double area;
    };
    const Case cases[] = {
        {square(10, 10, 10), 100.0},                                            // one whole cell
        {square(0, 10, 20), 400.0},                                             // two cells, on the site's side
        {{{10, 10}, {30, 10}, {30, 30}, {20, 30}, {20, 20}, {10, 20}}, 300.0},  // an L of three
    };
    for (const Case& c : cases) {
        doc_->plateauTable.freeAll();
        addRecord(c.outline, 3.0, kLevelPolylinePlateau, 3.0);
        EXPECT_NEAR(volume(), 900.0 + 2.0 * c.area, 1e-9) << c.area;
        EXPECT_NEAR(plateauRecordVolume(), 3.0 * c.area, 1e-9) << c.area;
    }
}

namespace {

// The faces of one model run (mode 0 as the terrain-model writer opens it,
// mode 2 as the 3D export does): the result and the count of faces per
// kind.  The model is closed afterwards.
struct ModelRun {
    int result = -1;
    bool leftOpen = false;
    std::map<int, int> kinds;
    int faces = 0;
};

ModelRun modelRun(int mode, bool escape = false) {
    ModelRun run;
    modelProgress() = ModelProgress{};
    EXPECT_TRUE(open3DModel(mode == 2 ? 2 : 1));
    if (mode == 0) setupModelProgress(0, true);
    if (escape) desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, desktop::VK_ESCAPE, 0);
    run.result = computeEarthBalance(mode, nullptr);
    run.leftOpen = site3DModelOpen();
    run.faces = get3DFaceCount();
    for (int i = 0; i < run.faces; ++i) ++run.kinds[get3DFaceKind(get3DFace(i))];
    close3DModel();
    return run;
}

}  // namespace

TEST_F(EarthBalanceDriverTest, DeletedRoadsAndPathsMakeNoFaces) {
    // Ground at 5, paths at the designed surface (0): a live path would get
    // walls down to its level.
    for (int mode : {0, 2}) {
        flatSquare(40, 5, 5.0);
        ModelRun bare = modelRun(mode);
        ASSERT_EQ(bare.result, 1);
        addRoad({{5.5, 5.5}, {34.5, 5.5}, {34.5, 9.5}, {5.5, 9.5}}, 5.0, -1);
        addPath({{5.5, 20.5}, {34.5, 20.5}, {34.5, 23.5}, {5.5, 23.5}}, 5.0, -1);
        const ModelRun deleted = modelRun(mode);
        EXPECT_EQ(deleted.result, 1);
        EXPECT_EQ(deleted.kinds, bare.kinds) << mode;
        // The same path alive: walls of its own (body 1, kind 6).
        tableRecord<PathItem>(doc_->paths, 0)->header.state = 1;
        ModelRun live = modelRun(mode);
        EXPECT_EQ(live.result, 1);
        EXPECT_GT(live.kinds[6], bare.kinds[6]) << mode;
        for (int i = 0; i < doc_->paths.count; ++i) freePathRecord(tableRecord<PathItem>(doc_->paths, i));
        doc_->paths.count = 0;
        for (int i = 0; i < doc_->roads.count; ++i) freeRoadRecord(tableRecord<RoadItem>(doc_->roads, i));
        doc_->roads.count = 0;
    }
}

TEST_F(EarthBalanceDriverTest, EscDuringTheFeaturePassesReturnsTwoAndLeavesTheModelOpen) {
    // One cell and thirty (deleted) paths: the steps of the paths poll
    // before the record's walls are made.  Esc ends the run at the next step
    // that polls; the faces made so far stay for the caller, who closes the
    // model.
    flatSquare(40, 2, 5.0);
    for (int k = 0; k < 30; ++k)
        addPath({{5.5, 5.5 + k}, {34.5, 5.5 + k}, {34.5, 6.0 + k}, {5.5, 6.0 + k}}, 5.0, -1);
    addRecord(square(12.5, 12.5, 10), 7.0, kLevelPolylinePlateau, 5.0);
    for (int mode : {0, 2}) {
        const ModelRun whole = modelRun(mode);
        ASSERT_EQ(whole.result, 1);
        const ModelRun cancelled = modelRun(mode, true);
        EXPECT_EQ(cancelled.result, 2) << mode;
        EXPECT_TRUE(cancelled.leftOpen);
        EXPECT_LT(cancelled.faces, whole.faces) << mode;
    }
}

TEST_F(EarthBalanceDriverTest, FeatureLevelsThatAreNotNumbersBuildNothingAndGiveZeroWithAMessage) {
    const double nan = std::nan("");
    for (int feature = 0; feature < 3; ++feature) {
        flatSquare(30, 4, 1.0);
        doc_->plateauTable.freeAll();
        if (feature == 0) addRecord(square(7, 7, 10), nan, kLevelPolylinePlateau, 1.0);
        if (feature == 1) addRoad({{5.5, 5.5}, {24.5, 5.5}, {24.5, 9.5}, {5.5, 9.5}}, nan, 1);
        if (feature == 2) addPath({{5.5, 5.5}, {24.5, 5.5}, {24.5, 9.5}, {5.5, 9.5}}, nan, 1);
        desktop::clearMessageBoxLog();
        double v = 7.0;
        EXPECT_EQ(computeEarthBalance(1, &v), 0) << feature;
        EXPECT_EQ(v, 7.0);
        EXPECT_FALSE(site3DModelOpen());
        const ModelRun run = modelRun(2);
        EXPECT_EQ(run.result, 0) << feature;
        EXPECT_EQ(run.faces, 0);
        EXPECT_EQ(desktop::messageBoxLog().size(), 2u) << feature;
        // The same feature deleted (a road or path) or at a level builds.
        if (feature == 0) {
            doc_->plateauTable.freeAll();
            addRecord(square(7, 7, 10), 3.0, kLevelPolylinePlateau, 1.0);
        }
        if (feature == 1) tableRecord<RoadItem>(doc_->roads, 0)->header.state = -1;
        if (feature == 2) tableRecord<PathItem>(doc_->paths, 0)->header.state = -1;
        EXPECT_EQ(modelRun(2).result, 1) << feature;
        for (int i = 0; i < doc_->paths.count; ++i) freePathRecord(tableRecord<PathItem>(doc_->paths, i));
        doc_->paths.count = 0;
        for (int i = 0; i < doc_->roads.count; ++i) freeRoadRecord(tableRecord<RoadItem>(doc_->roads, i));
        doc_->roads.count = 0;
    }
}

TEST_F(EarthBalanceDriverTest, EscDuringTheSitesWallsEndsTheRunWithTheWallsResult) {
    // A ring of 80 nodes over one cell: the walls' own progress polls (at
    // every 43rd step of a 3D export's small total) before the driver's
    // next step; the walls stop there and their 2 ends the run.
    std::vector<Point2D> ring;
    for (int k = 0; k < 80; ++k) {
        const double a = 6.283185307179586 * k / 80;
        ring.push_back({20.0 + 15.0 * std::cos(a), 20.0 + 15.0 * std::sin(a)});
    }
    installSite(ring, 0, 0, 40, 40, 2, 2, [](double, double) { return 5.0; });
    const ModelRun whole = modelRun(2);
    ASSERT_EQ(whole.result, 1);
    EXPECT_EQ(whole.kinds.at(6), 80);
    ModelRun cancelled = modelRun(2, true);
    EXPECT_EQ(cancelled.result, 2);
    EXPECT_TRUE(cancelled.leftOpen);
    // The walls up to the poll, and nothing after them.
    EXPECT_GT(cancelled.kinds[6], 0);
    EXPECT_LT(cancelled.kinds[6], 80);
    EXPECT_EQ(cancelled.kinds.count(7), 0u);
}

TEST_F(EarthBalanceDriverTest, EscDuringARecordsWallsEndsTheRun) {
    // One cell, a square site (a four-edge floor) and a record of 48
    // edges: the first poll of the run comes inside the record's walls,
    // whose cancel ends the run instead of being passed over.
    flatSquare(40, 2, 5.0);
    std::vector<Point2D> outline;
    for (int k = 0; k < 48; ++k) {
        const double a = 6.283185307179586 * k / 48;
        outline.push_back({20.0 + 8.0 * std::cos(a), 20.0 + 8.0 * std::sin(a)});
    }
    addRecord(outline, 7.0, kLevelPolylinePlateau, 5.0);
    ASSERT_EQ(modelRun(2).result, 1);
    const ModelRun cancelled = modelRun(2, true);
    EXPECT_EQ(cancelled.result, 2);
    EXPECT_TRUE(cancelled.leftOpen);
}

TEST_F(EarthBalanceDriverTest, WholeCellsInAndOutOfACShapedSiteAddTheirCornerPrisms) {
    // A C on the grid lines, open to the right, inside a larger grid: the
    // columns through the opening pass from the site out into the opening
    // and back, and most cells lie clear of the boundary.  Every cell is
    // whole: the volume is the sum of area x mean corner height over the
    // cells inside.
    const std::vector<Point2D> c = {{10, 10}, {110, 10}, {110, 40},  {50, 40},
                                    {50, 80}, {110, 80}, {110, 110}, {10, 110}};
    constexpr int n = 25;
    installSite(c, 0, 0, 120, 120, n, n, bumpy);
    double expected = 0.0;
    int inside = 0;
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            const double cx = 5.0 * i + 2.5, cy = 5.0 * j + 2.5;
            if (cx < 10 || cx > 110 || cy < 10 || cy > 110 || (cx > 50 && cy > 40 && cy < 80)) continue;
            ++inside;
            expected += 25.0 *
                        (nodeHeight(i, j) + nodeHeight(i, j + 1) + nodeHeight(i + 1, j + 1) +
                         nodeHeight(i + 1, j)) /
                        4.0;
        }
    ASSERT_EQ(inside, 20 * 20 - 12 * 8);
    EXPECT_NEAR(volume(), expected, 1e-12 * expected);
}

TEST_F(EarthBalanceDriverTest, ACellTheVolumeRunSkipsInsideAFeatureWouldHaveGivenNothing) {
    // Every cell of padsAndRoads that the volume run skips, built in full
    // as before, gives the terrain no loop, no volume and no outline or
    // boundary edge.
    padsAndRoads();
    ASSERT_TRUE(open3DModel(1));
    beginCellWalk();
    auto outlineEdges = [] {
        int n = intListCount(boundaryOutlineEdges());
        for (int r = 0; r < plateauRecordCount(); ++r) n += intListCount(plateauOutlineEdges(r));
        for (int r = 0; r < roadCount(); ++r) n += intListCount(roadOutlineEdges(r));
        return n;
    };
    int skipped = 0, featureCells = 0;
    for (int i = 0; i + 1 < nx_; ++i)
        for (int j = 0; j + 1 < ny_; ++j) {
            resetCellLists();
            const bool skip = skipCellInsideFeature(i, j);
            const int before = outlineEdges();
            collectCellEntries(cellEntries(), i, j, cellCorners());
            featureCells += anyFeatureMayMeetCell(cellCorners());
            buildCellFaces(j, 1);
            intersectCellPieces();
            closeCellPieces(j);
            double v = 0.0;
            cellVolumeOrFaces(1, v, i * (ny_ - 1) + j);
            if (!skip) continue;
            ++skipped;
            const std::string where = "cell " + std::to_string(i) + ", " + std::to_string(j);
            EXPECT_EQ(cellLoopCount(), 0) << where;
            EXPECT_EQ(v, 0.0) << where;
            EXPECT_EQ(outlineEdges(), before) << where;
        }
    endCellWalk();
    releaseCellVertices();
    close3DModel();
    // Some 60 cells lie wholly inside one pad or road, clear of every other
    // feature's box; the cells along the outlines, those where the road's
    // box reaches the slanted pad's and those of the house plot's pad are
    // built.
    EXPECT_GT(skipped, 40);
    EXPECT_LT(skipped, featureCells / 2);
}

TEST_F(EarthBalanceDriverTest, SkippingTheCellsInsideFeaturesKeepsTheVolumeOfTheFullWalk) {
    // The same site walked by hand without the skip, cell by cell as the
    // volume run goes, against the run: the same sum to the last bit.
    padsAndRoads();
    const double run = volume();
    ASSERT_TRUE(open3DModel(1));
    resetPlateauRecordVolume();
    forgetBoundaryTops();
    beginCellWalk();
    double cells = 0.0;
    for (int i = 0; i + 1 < nx_; ++i) {
        int clearRunEnd = -2;
        bool clearInSite = false;
        for (int j = 0; j + 1 < ny_; ++j) {
            Point3D corners[4];
            if (clearCellCorners(i, j, corners)) {
                if (clearRunEnd != j - 1) clearInSite = clearCellInSite(corners);
                clearRunEnd = j;
                if (clearInSite) cells += wholeCellVolume(corners);
                skipClearCell(j);
                continue;
            }
            resetCellLists();
            collectCellEntries(cellEntries(), i, j, cellCorners());
            buildCellFaces(j, 1);
            intersectCellPieces();
            closeCellPieces(j);
            double v = 0.0;
            cellVolumeOrFaces(1, v, i * (ny_ - 1) + j);
            cells += v;
        }
    }
    endCellWalk();
    releaseCellVertices();
    findSharedRecordSides(1);
    for (int r = 0; r < plateauRecordCount(); ++r) {
        std::int32_t parent = -1, outline = -1;
        if (!getPlateauRecordItem(r, parent, outline)) buildPlateauRecordFaces(r, plateauOutlineEdges(r), 1);
    }
    const double full = roadVolume() + cells + plateauRecordVolume();
    close3DModel();
    EXPECT_EQ(run, full);
}
