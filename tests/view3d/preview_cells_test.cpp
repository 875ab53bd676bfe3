// The cells of the rotation preview: grid lines cut at the site boundary, the
// boundary's edges, walls and posts, the grazing configurations and the
// quartering of complicated cells.
#include "view3d/preview_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "database/site_queries.h"
#include "terrain/preview_site.h"
#include "segment_recorder.h"
#include "view3d/horizon.h"

namespace {

// A square boundary (2.5, 2.5)-(7.5, 7.5) counter-clockwise over a 10 m site
// with a grid of 11 x 11 nodes (one metre cells) at height 0; segment 0 runs
// east along y = 2.5, 1 north, 2 west, 3 south along x = 2.5.
const std::vector<Point2D> kSquare = {{2.5, 2.5}, {7.5, 2.5}, {7.5, 7.5}, {2.5, 7.5}};

double flat(double, double) { return 0.0; }

class PreviewCellsTest : public PreviewSiteTest {
protected:
    void SetUp() override {
        PreviewSiteTest::SetUp();
        // A view in which a point's height lifts it on the screen: the walls'
        // feet at the lowest elevation lie 10 pixels a metre below the tops.
        const double m[3][3] = {{1, 0, 0}, {0, 1, 1}, {0, 0, 1}};
        setView(m, 10.0, 300, 300);
        // Horizons far below the window: everything drawn first shows.
        createHorizons(400);
        std::fill(previewHorizon.upperHorizon.begin(), previewHorizon.upperHorizon.end(), 100000);
        std::fill(previewHorizon.lowerHorizon.begin(), previewHorizon.lowerHorizon.end(), 100000);
    }
    void TearDown() override {
        releaseHorizons();
        PreviewSiteTest::TearDown();
    }

    // The site with the square boundary, its segments' stored angles given;
    // the facing flags follow from them (azimuth 0).
    void squareSite(const std::vector<double>& angles, double minElevation = -2.0) {
        installSite(kSquare, angles, 10.0, 11, flat, minElevation, 5.0);
        updateBoundaryEdgeViewFlags();
    }

    // Draws cell (i, j) with the lower-left corner nearest the viewer.
    void drawCell(int i, int j, double tolerance = 0.05) {
        const Point3D polyline[3] = {{double(i), double(j + 1), 0},
                                     {double(i + 1), double(j + 1), 0},
                                     {double(i + 1), double(j), 0}};
        GridCell cell;
        gridCellInit(cell);
        drawFeatureInMeshView(i, j, polyline, cell, Point3D{double(i), double(j), 0}, tolerance);
        gridCellRelease(cell);
    }

    static desktop::Point at(double x, double y, double z = 0.0) { return projectToDevice(Point3D{x, y, z}); }

    SegmentRecorder recorder_;
};

TEST_F(PreviewCellsTest, CellOutsideDrawsNothingCellInsideDrawsBothGridLines) {
    squareSite({270, 0, 90, 180});
    drawCell(0, 0);
    EXPECT_TRUE(recorder_.segments.empty());
    drawCell(4, 4);
    EXPECT_EQ(recorder_.segments.size(), 2u);
    EXPECT_TRUE(recorder_.drew(at(4, 5), at(5, 5)));
    EXPECT_TRUE(recorder_.drew(at(5, 5), at(5, 4)));
}

TEST_F(PreviewCellsTest, BoundaryThroughACellTrimsTheGridLines) {
    // Segment 3 (x = 2.5) does not face the viewer: only its top edge.
    squareSite({270, 0, 90, 270});
    drawCell(2, 4);
    // The boundary's top edge from the bottom crossing to the top crossing.
    EXPECT_TRUE(recorder_.drew(at(2.5, 4), at(2.5, 5)));
    // The top grid line starts outside: drawn from the crossing on; the
    // right one lies inside: whole.
    EXPECT_TRUE(recorder_.drew(at(2.5, 5), at(3, 5)));
    EXPECT_TRUE(recorder_.drew(at(3, 5), at(3, 4)));
    EXPECT_EQ(recorder_.segments.size(), 3u) << ::testing::PrintToString(recorder_.segments);
}

TEST_F(PreviewCellsTest, FacingBoundaryDrawsItsWallFoot) {
    struct Case {
        double storedAngle;  // of segment 3; view angle = stored - 9
        int wallPieces;
    } cases[] = {{90, 2}, {15, 1}};
    for (const Case& c : cases) {
        recorder_.segments.clear();
        TearDown();
        SetUp();
        squareSite({270, 0, 90, c.storedAngle});
        drawCell(2, 4);
        // The foot at the lowest elevation, 2 m down.
        if (c.wallPieces == 2) {
            EXPECT_TRUE(recorder_.drew(at(2.5, 4, -2), at(2.5, 4.5, -2)));
            EXPECT_TRUE(recorder_.drew(at(2.5, 4.5, -2), at(2.5, 5, -2)));
        } else {
            EXPECT_TRUE(recorder_.drew(at(2.5, 4, -2), at(2.5, 5, -2)));
        }
        EXPECT_TRUE(recorder_.drew(at(2.5, 4), at(2.5, 5)));
        EXPECT_EQ(recorder_.segments.size(), static_cast<size_t>(c.wallPieces + 3))
            << c.storedAngle << ": " << ::testing::PrintToString(recorder_.segments);
    }
}

TEST_F(PreviewCellsTest, NodeBetweenTwoFacingSegmentsGetsAPost) {
    // Node 1 at (7.5, 2.5) lies in cell (7, 2); segments 0 and 1 face.
    squareSite({90, 90, 270, 270});
    drawCell(7, 2);
    ASSERT_FALSE(recorder_.segments.empty());
    // The post comes first, from the node's top down to the lowest elevation.
    EXPECT_EQ(recorder_.segments.front(), (RecordedSegment{at(7.5, 2.5), at(7.5, 2.5, -2)}));
    // Both edges meet at the node.
    EXPECT_TRUE(recorder_.drew(at(7, 2.5), at(7.5, 2.5)));
    EXPECT_TRUE(recorder_.drew(at(7.5, 2.5), at(7.5, 3)));
}

TEST_F(PreviewCellsTest, NodeBetweenTwoAwayFacingSegmentsHasNoPost) {
    squareSite({270, 270, 90, 90});
    drawCell(7, 2);
    EXPECT_FALSE(recorder_.drew(at(7.5, 2.5), at(7.5, 2.5, -2)));
    EXPECT_TRUE(recorder_.drew(at(7, 2.5), at(7.5, 2.5)));
    EXPECT_TRUE(recorder_.drew(at(7.5, 2.5), at(7.5, 3)));
}

// A narrow notch cut into the square from the top: its two sides run through
// the cells above y = 4.5 close together.
std::vector<Point2D> notched(double left, double right) {
    return {{2.5, 2.5},   {7.5, 2.5},  {7.5, 7.5},  {right, 7.5},
            {right, 4.5}, {left, 4.5}, {left, 7.5}, {2.5, 7.5}};
}

TEST_F(PreviewCellsTest, CellCrossedByTwoStretchesIsQuartered) {
    installSite(notched(5.4, 5.6), {270, 0, 90, 0, 270, 180, 270, 270}, 10.0, 11, flat, -2.0, 5.0);
    updateBoundaryEdgeViewFlags();
    drawCell(5, 6);
    // Each side of the notch is drawn in the two quarters it passes.
    for (double x : {5.4, 5.6}) {
        EXPECT_TRUE(recorder_.drew(at(x, 6), at(x, 6.5))) << x;
        EXPECT_TRUE(recorder_.drew(at(x, 6.5), at(x, 7))) << x;
    }
}

TEST_F(PreviewCellsTest, QuartersNarrowerThanTwoPixelsAreNotDrawn) {
    // Both sides of the notch lie in the left half of cell (5, 6).
    installSite(notched(5.1, 5.2), {270, 0, 90, 0, 270, 180, 270, 270}, 10.0, 11, flat, -2.0, 5.0);
    updateBoundaryEdgeViewFlags();
    auto drewAtColumnOf = [&](double x) {
        const int column = at(x, 6).x;
        return std::any_of(recorder_.segments.begin(), recorder_.segments.end(),
                           [&](const RecordedSegment& s) { return s.from.x == column && s.to.x == column; });
    };
    // At 10 pixels a metre the quarters are split until the sides separate.
    drawCell(5, 6);
    EXPECT_TRUE(drewAtColumnOf(5.1));
    EXPECT_TRUE(drewAtColumnOf(5.2));
    // At 4 pixels a metre a quarter is 2 pixels wide: left undrawn.
    recorder_.segments.clear();
    const double m[3][3] = {{1, 0, 0}, {0, 1, 1}, {0, 0, 1}};
    setView(m, 4.0, 300, 300);
    drawCell(5, 6);
    EXPECT_FALSE(drewAtColumnOf(5.1));
    EXPECT_FALSE(drewAtColumnOf(5.2));
    // The cell's grid lines are drawn all the same: the right one whole, the
    // top one up to the first crossing on it.
    EXPECT_TRUE(recorder_.drew(at(6, 7), at(6, 6)));
    EXPECT_TRUE(recorder_.drew(at(5, 7), at(5.2, 7)));
}

// ------------------------------------------------------------------ grazing configurations

CellEntry crossing(double x, double y, int segment, std::int32_t item = 7) {
    CellEntry e;
    e.point = {x, y, 0};
    e.item = item;
    e.segment = static_cast<std::int16_t>(segment);
    e.side = kSideTop;
    return e;
}

CellEntry node(double x, double y, int index) {
    CellEntry e;
    e.point = {x, y, 0};
    e.item = 0;
    e.segment = static_cast<std::int16_t>(index);
    e.side = kNodeSide;
    e.neighbour = kNodeNeighbour;
    return e;
}

struct CellEntries {
    std::vector<CellEntry> crossings, nodes;
};

CellEntries entriesOf(const GridCell& cell) {
    CellEntries out;
    for (int k = 0; k < gridCellCrossingCount(3, cell); ++k) {
        CellEntry e;
        gridCellGetEntry(3, CellPart::Crossing, k, cell, e);
        out.crossings.push_back(e);
    }
    for (int k = 0; k < gridCellNodeCount(3, cell); ++k) {
        CellEntry e;
        gridCellGetEntry(3, CellPart::Node, k, cell, e);
        out.nodes.push_back(e);
    }
    return out;
}

class GrazingCellTest : public PreviewSiteTest {
protected:
    void SetUp() override {
        PreviewSiteTest::SetUp();
        gridCellInit(cell_);
    }
    void TearDown() override {
        gridCellRelease(cell_);
        PreviewSiteTest::TearDown();
    }
    void add(const CellEntry& e) {
        gridCellAddEntry(3, e.side == kNodeSide ? CellPart::Node : CellPart::Crossing, cell_, e);
    }
    void add(std::initializer_list<CellEntry> entries) {
        for (const CellEntry& e : entries) add(e);
    }
    // The square site, whose boundary nodes the merge looks up.
    void squareSite() { installSite(kSquare, {270, 0, 90, 180}, 10.0, 11, flat, -2.0, 5.0); }
    // Segments 0 and 1 each cross the corner region at node 1 (7.5, 2.5)
    // twice, the nearer crossings 0.01 from the node.
    void addCrossingsNearNode1() {
        add({crossing(7.51, 2.5, 0), crossing(7.5, 2.51, 1), crossing(7.0, 2.5, 0), crossing(7.5, 3.0, 1)});
    }
    GridCell cell_;
};

TEST_F(GrazingCellTest, CrossingOnTheNodeIsDropped) {
    // The boundary touches the cell side at node 1: segments 0 and 1 both
    // cross there, and segment 0 also enters through another side.
    struct Case {
        std::vector<CellEntry> crossings;
        double keptX;  // the crossing kept with the one of segment 1
    } cases[] = {
        {{crossing(4, 3.1, 0), crossing(5, 3.5, 0), crossing(5, 3.5, 1)}, 4},
        {{crossing(5, 3.5, 0), crossing(4, 3.1, 0), crossing(5, 3.5, 1)}, 4},
        {{crossing(5, 3.5, 1), crossing(4, 3.1, 0), crossing(5, 3.5, 0)}, 4},
    };
    for (const Case& c : cases) {
        gridCellClearLists(cell_, true);
        for (const CellEntry& e : c.crossings) add(e);
        add(node(5, 3.5, 1));
        ASSERT_TRUE(dropCrossingAtNode(cell_));
        const CellEntries e = entriesOf(cell_);
        ASSERT_EQ(e.crossings.size(), 2u);
        ASSERT_EQ(e.nodes.size(), 1u);
        EXPECT_EQ(e.nodes[0].segment, 1);
        EXPECT_EQ(e.crossings[0].point.x, c.keptX);
        EXPECT_EQ(e.crossings[0].segment, 0);
        EXPECT_EQ(e.crossings[1].segment, 1);
    }
}

TEST_F(GrazingCellTest, CrossingsAwayFromTheNodeStay) {
    add({crossing(4, 3.1, 0), crossing(4.6, 3.5, 0), crossing(5, 3.7, 1)});
    add(node(5, 3.5, 1));
    EXPECT_FALSE(dropCrossingAtNode(cell_));
    EXPECT_EQ(entriesOf(cell_).crossings.size(), 3u);
    // Three crossings on three segments: no pair to keep.
    gridCellClearLists(cell_, true);
    add({crossing(5, 3.5, 0), crossing(4, 3.1, 2), crossing(5, 3.5, 1)});
    add(node(5, 3.5, 1));
    EXPECT_FALSE(dropCrossingAtNode(cell_));
}

TEST_F(GrazingCellTest, NearNodeJustOutsideReplacesTheCrossingsNextToIt) {
    // Node 1 of the square at (7.5, 2.5) lies just outside the cell
    // (7.51 .. 8.51, 2.51 .. 3.51): segment 0 and segment 1 each cross the
    // cell's corner region twice.
    squareSite();
    addCrossingsNearNode1();
    ASSERT_TRUE(mergeNearNode(cell_, 0.05));
    const CellEntries e = entriesOf(cell_);
    ASSERT_EQ(e.crossings.size(), 2u);
    ASSERT_EQ(e.nodes.size(), 1u);
    EXPECT_EQ(e.crossings[0].point.x, 7.0);
    EXPECT_EQ(e.crossings[1].point.y, 3.0);
    EXPECT_EQ(e.nodes[0].segment, 1);
    EXPECT_EQ(e.nodes[0].point.x, 7.5);
    EXPECT_EQ(e.nodes[0].point.y, 2.5);
    EXPECT_EQ(e.nodes[0].item, 7);
}

TEST_F(GrazingCellTest, FarNodeOrSeparateSegmentsLeaveTheCell) {
    squareSite();
    // The nearer crossings are 0.01 from the node: too far for 0.005.
    addCrossingsNearNode1();
    EXPECT_FALSE(mergeNearNode(cell_, 0.005));
    EXPECT_EQ(entriesOf(cell_).crossings.size(), 4u);
    // Segments 0 and 2 do not meet.
    gridCellClearLists(cell_, true);
    add({crossing(3, 2.5, 0), crossing(4, 2.5, 0), crossing(3, 7.5, 2), crossing(4, 7.5, 2)});
    EXPECT_FALSE(mergeNearNode(cell_, 10.0));
}

TEST_F(GrazingCellTest, NodeOfTheFirstAndLastSegmentIsNodeZero) {
    squareSite();
    add({crossing(2.49, 2.5, 0), crossing(2.5, 2.49, 3), crossing(3.0, 2.5, 0), crossing(2.5, 3.0, 3)});
    ASSERT_TRUE(mergeNearNode(cell_, 0.05));
    const CellEntries e = entriesOf(cell_);
    ASSERT_EQ(e.nodes.size(), 1u);
    EXPECT_EQ(e.nodes[0].segment, 0);
    EXPECT_EQ(e.nodes[0].point.x, 2.5);
}

TEST(BoundaryViewAngleTest, TurnedByTheAzimuthIntoOneTurn) {
    DocumentRecord doc;
    currentDocument = &doc;
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    initBoundaryRecord(&b);
    for (int i = 0; i < 4; ++i) setBoundaryNode(&b, Point3D{double(i), 0, 0}, i);
    doc.boundaries.storage = newHandle(static_cast<std::int32_t>(sizeof(BoundaryItem)));
    handleData<BoundaryItem>(doc.boundaries.storage)[0] = b;
    doc.boundaries.count = 1;
    doc.boundaryIndex = 0;
    doc.boundaryEdgeAngles = newHandle(3 * static_cast<std::int32_t>(sizeof(double)));
    const double stored[3] = {100, 5, 350};
    std::copy(stored, stored + 3, handleData<double>(doc.boundaryEdgeAngles));
    struct Case {
        double azimuth;
        int segment;
        double expected;
    } cases[] = {{0, 0, 91}, {0, 1, 356}, {30, 2, 11}, {-360, 0, 91}, {0, 7, 351}};
    for (const Case& c : cases) {
        doc.azimuth = c.azimuth;
        EXPECT_NEAR(boundaryViewAngle(c.segment), c.expected, 1e-9) << c.azimuth << " " << c.segment;
    }
    disposeHandle(doc.boundaryEdgeAngles);
    freeBoundaryRecord(tableRecord<BoundaryItem>(doc.boundaries, 0));
    disposeHandle(doc.boundaries.storage);
    currentDocument = nullptr;
}

}  // namespace
