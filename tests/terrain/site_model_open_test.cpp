/*
 * Takes the site model from open to close and checks what an open leaves behind: room for records,
 * face slots, row lists and the tolerance, with and without a site in the document. The
 * calculations for tolerance, progress and edge estimate are called directly with plain numbers,
 * while the fixture tests run open3DModel and close3DModel themselves. Record storage outlives a
 * closed model, so the limits a test reads depend on whether releaseModelRecords ran since the
 * last close.
 */
#include "terrain/site_model_open.h"

#include "desktop/message_box.h"
#include "preview_site.h"

namespace {

class SiteModelOpenTest : public PreviewSiteTest {
protected:
    void TearDown() override {
        // Some tests end with the model open and others have already closed it, so this close has
        // to work in both states. It comes before the base fixture's own teardown.
        close3DModel();
        PreviewSiteTest::TearDown();
    }

    // The count is of grid nodes along a side, not cells: 11 nodes over 10 m make ten rows of
    // cells.
    void installSquareSite(double size, int nodes) {
        installSite(
            {{0, 0}, {size, 0}, {size, size}, {0, size}}, {}, size, nodes, [](double, double) { return 1.0; },
            0.0, 1.0);
    }

    // The reference points into the table's storage, so fetch it after the site is installed and
    // do not hold it while boundaries are added.
    BoundaryItem& boundary() { return handleData<BoundaryItem>(doc_->boundaries.storage)[doc_->boundaryIndex]; }
};

}  // namespace

TEST(SiteModelTolerance, FollowsTheSizeOfTheCoordinates) {
    struct Case {
        bool have;
        double xmin, ymin, xmax, ymax;
        double tolerance;
    };
    // The largest coordinate by magnitude decides, and each threshold belongs to the coarser step:
    // 999.9 gives 1e-8, 1000 gives 1e-7 and -100000 gives 1e-6. Without an extent the numbers are
    // ignored and 1e-8 holds.
    const Case cases[] = {
        {true, -500, -500, 999.9, 200, 1e-8}, {true, -500, -500, 1000, 200, 1e-7},
        {true, -100000, 0, 10, 10, 1e-6},     {true, 0, 0, 99999.9, 10, 1e-7},
        {false, -1e6, -1e6, 1e6, 1e6, 1e-8},  {true, 0, 0, 0, 100000, 1e-6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toleranceForExtent(c.have, c.xmin, c.ymin, c.xmax, c.ymax), c.tolerance)
            << c.xmin << " " << c.xmax;
}

TEST(SiteModelProgress, TotalsAndSteps) {
    ModelProgressCounts c;
    c.nx = c.ny = 11;
    c.paths = 2;
    c.plateauRecords = 3;
    c.roads = 1;
    c.contourLines = 7;
    c.points = 5;
    // The odd values 99 and 12 show whether a mode computes fresh progress or passes the previous
    // one through: mode 2 sets done back to 0, mode 1 keeps both.
    ModelProgress previous;
    previous.total = 99;
    previous.done = 12;
    const ModelProgress p2 = modelProgressFor(2, false, c, previous);
    EXPECT_EQ(p2.total, 6111);
    EXPECT_EQ(p2.done, 0);
    EXPECT_EQ(p2.stepA, 43);
    EXPECT_EQ(p2.stepB, 10);
    const ModelProgress p0 = modelProgressFor(0, false, c, previous);
    EXPECT_EQ(p0.total, 1);
    EXPECT_EQ(p0.stepA, 1);
    EXPECT_EQ(p0.stepB, 1);
    // The 100 is the 10 x 10 cells between 11 x 11 nodes; paths, roads and contour lines count
    // twice, points and plateau records once, for 1197 in all.
    EXPECT_EQ(modelProgressFor(0, true, c, previous).total, 100 + 2 * (2 + 1 + 7) + 5 + 3 + 1069);
    const ModelProgress kept = modelProgressFor(1, false, c, previous);
    EXPECT_EQ(kept.total, 99);
    EXPECT_EQ(kept.done, 12);
}

TEST(SiteModelEdgeEstimate, HalfTheContourNodesInHundreds) {
    EXPECT_EQ(edgeEstimateForNodes(0), 100);
    EXPECT_EQ(edgeEstimateForNodes(199), 100);
    EXPECT_EQ(edgeEstimateForNodes(25000), 12500);
    // Half of 25199 is 12599, cut down to the full hundred 12500. In the same way 199 would give
    // 0, so the floor of 100 takes over.
    EXPECT_EQ(edgeEstimateForNodes(25199), 12500);
    EXPECT_EQ(edgeEstimateForNodes(100000000), kMaxModelRecords);
}

TEST_F(SiteModelOpenTest, WithoutContoursTheArraysStartAtOneAndTwoHundred) {
    ASSERT_TRUE(open3DModel(1));
    EXPECT_TRUE(site3DModelOpen());
    EXPECT_EQ(modelEdgeLimit(), 100);
    EXPECT_EQ(modelVertexLimit(), 200);
    EXPECT_EQ(get3DFaceSlotCount(), 50);
    EXPECT_EQ(modelTolerance(), 1e-8);  // no site boundary
    EXPECT_EQ(modelFeatureLists().rows, 0);
    EXPECT_EQ(sideEdgeList(0), nullptr);
    EXPECT_NE(boundaryOutlineEdges(), nullptr);
    EXPECT_EQ(close3DModel(), 0);
    EXPECT_FALSE(site3DModelOpen());
    EXPECT_EQ(get3DFaceSlotCount(), 0);
}

// A closed model keeps its vertex and edge records for the next run of the
// document: the next open reuses them without growing, and a record made
// then reads as new, not as the one the last run left in its place.
TEST_F(SiteModelOpenTest, TheNextRunReusesTheRecordsAsNewOnesUntilTheDocumentCloses) {
    constexpr int kRecords = 70000;  // past the first segment of records
    ASSERT_TRUE(open3DModel(1));
    for (int i = 1; i <= kRecords; ++i) ASSERT_EQ(add3DVertex(i, -i, 0.5 * i), i);
    for (int i = 1; i < kRecords; ++i) ASSERT_EQ(add3DEdge(i, i + 1), i);
    // Edge 1 lies in the first segment and edge 69999 in a later one, so stale fields would show
    // in either kind of storage.
    for (int e : {1, kRecords - 1}) {
        set3DEdgeLinkA(e, 7);
        set3DEdgeLinkB(e, 8);
        set3DEdgeTag(e, 9);
        set3DEdgeSign(e, -1);
        set3DEdgeUseCount(e, 2);
        setEdgeBuilderWord(e, 11);
        hide3DEdge(e);
    }
    set3DVertexTag(1, 5);
    const std::int32_t vertexLimit = modelVertexLimit(), edgeLimit = modelEdgeLimit();
    ASSERT_GE(vertexLimit, kRecords);
    ASSERT_GE(edgeLimit, kRecords - 1);
    close3DModel();
    EXPECT_EQ(site3DVertexCount(), 0);
    EXPECT_EQ(site3DEdgeCount(), 0);
    EXPECT_EQ(get3DVertexPoint(1).x, 0.0);  // no record is reachable while closed

    ASSERT_TRUE(open3DModel(1));
    EXPECT_EQ(modelVertexLimit(), vertexLimit);
    EXPECT_EQ(modelEdgeLimit(), edgeLimit);
    EXPECT_EQ(site3DVertexCount(), 0);
    EXPECT_EQ(site3DEdgeCount(), 0);
    // The second run uses other coordinates and turns the edges round, so a value left from the
    // first run cannot pass for a new one.
    for (int i = 1; i <= kRecords; ++i) ASSERT_EQ(add3DVertex(2.0 * i, 1.0, 3.0), i);
    for (int i = 1; i < kRecords; ++i) ASSERT_EQ(add3DEdge(i + 1, i), i);
    EXPECT_EQ(modelVertexLimit(), vertexLimit);
    EXPECT_EQ(modelEdgeLimit(), edgeLimit);
    EXPECT_EQ(get3DVertexTag(1), 0);
    EXPECT_EQ(get3DVertexPoint(kRecords).x, 2.0 * kRecords);
    for (int e : {1, kRecords - 1}) {
        EXPECT_EQ(get3DEdgeStart(e), e + 1);
        EXPECT_EQ(get3DEdgeEnd(e), e);
        // A link holds a face number, so its unset value is -1, while the other edge fields start
        // at 0.
        EXPECT_EQ(get3DEdgeLinkA(e), -1);
        EXPECT_EQ(get3DEdgeLinkB(e), -1);
        EXPECT_EQ(get3DEdgeTag(e), 0);
        EXPECT_EQ(get3DEdgeSign(e), 0);
        EXPECT_EQ(get3DEdgeUseCount(e), 0);
        EXPECT_EQ(edgeBuilderWord(e), 0);
        EXPECT_EQ(is3DEdgeHidden(e), 0);
    }
    close3DModel();

    // Closing the document frees them: the next run starts small again.
    releaseModelRecords();
    EXPECT_EQ(modelVertexLimit(), 0);
    EXPECT_EQ(modelEdgeLimit(), 0);
    ASSERT_TRUE(open3DModel(1));
    EXPECT_EQ(modelEdgeLimit(), 100);
    EXPECT_EQ(modelVertexLimit(), 200);
    // Nothing is freed under an open model.
    releaseModelRecords();
    EXPECT_EQ(modelEdgeLimit(), 100);
}

TEST_F(SiteModelOpenTest, RowListsFollowTheHeightGrid) {
    installSquareSite(10.0, 11);
    ASSERT_TRUE(open3DModel(1));
    EXPECT_EQ(modelFeatureLists().rows, 10);
    // Rows count from 0, so 9 is the last of ten and 10 already gives no list.
    EXPECT_NE(sideEdgeList(9), nullptr);
    EXPECT_NE(sideVertexList(9), nullptr);
    EXPECT_EQ(sideEdgeList(10), nullptr);
    close3DModel();

    // A single line of nodes bounds no row of cells, so the lists disappear although the columns
    // are unchanged.
    boundary().gridBRows = 1;
    ASSERT_TRUE(open3DModel(1));
    EXPECT_EQ(modelFeatureLists().rows, 0);
    EXPECT_EQ(sideEdgeList(0), nullptr);
}

TEST_F(SiteModelOpenTest, ToleranceComesFromTheSiteExtent) {
    installSquareSite(10.0, 5);
    // A value the calculation would not give here, so the 1e-8 below must come from
    // setModelTolerance.
    setModelToleranceValue(1e-3);
    setModelTolerance();
    EXPECT_EQ(modelTolerance(), 1e-8);
    boundary().extentMax.x = 1000.0;
    setModelTolerance();
    EXPECT_EQ(modelTolerance(), 1e-7);
}

TEST_F(SiteModelOpenTest, GridOverThreeMillionCellsIsRefusedBeforeAnythingIsMade) {
    installSquareSite(10.0, 5);
    // 1733 x 1733 is 3,003,289 cells, just over the limit; 1732 x 1732 would be 2,999,824 and
    // still under it.
    const int n = 1734;  // 1733 x 1733 cells
    BoundaryItem& b = boundary();
    b.gridBColumns = b.gridBRows = n;
    // The data grows along with the counts, to 1736 x 1736 doubles, so the record does not claim
    // more nodes than its storage holds.
    setHandleSize(b.gridBData, (n + 2) * (n + 2) * static_cast<int>(sizeof(double)));
    desktop::clearMessageBoxLog();
    EXPECT_FALSE(open3DModel(1));
    EXPECT_FALSE(site3DModelOpen());
    EXPECT_EQ(get3DFaceSlotCount(), 0);
    ASSERT_EQ(desktop::messageBoxLog().size(), 1u);
    EXPECT_NE(desktop::messageBoxLog().back().text.find("3000000"), std::string::npos);
}

TEST_F(SiteModelOpenTest, ThousandOpenCloseCyclesHoldNoMemory) {
    installSquareSite(10.0, 11);
    // One cycle runs before the measurement because the records stay allocated after a close;
    // without it they would count as a leak.
    ASSERT_TRUE(open3DModel(1));
    close3DModel();
    const std::int64_t before = handleByteCount();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(open3DModel(i % 2 ? 1 : 2));
        const Site3DHandle a = add3DVertex(0, 0, 0), b = add3DVertex(1, 0, 0), c = add3DVertex(0, 1, 0);
        IntList l = newIntList();
        for (Site3DHandle e : {add3DEdge(a, b), add3DEdge(b, c), add3DEdge(c, a)}) intListAppend(l, e);
        add3DFace(l, 1, kOrientUp, 1, 0);
        intListAppend(sideEdgeList(3), 1);
        disposeIntList(l);
        // Cycles whose number divides by 3 stay open, so the next open has to release their lists
        // and face itself.
        if (i % 3) close3DModel();  // a second open closes what is still open
    }
    // The last cycle is number 999, which divides by 3, so its model is still open here.
    close3DModel();
    EXPECT_EQ(handleByteCount(), before);
}
