/*
 * Checks how a site boundary record gets its outline, extent and three grids from a box or from
 * nodes, and how the document-wide queries read it. A test builds a record with newBoundary, sets
 * the nodes or lets the default-box code set them, and compares exact numbers. The queries take no
 * record: they find the boundary through doc_->boundaryIndex, so a test must append the record and
 * store the returned index before asking. A record with node lists that stays outside the document
 * is freed by its test.
 */
#include <gtest/gtest.h>

#include "database/site_boundary.h"
#include "document_fixture.h"

namespace {

using SiteBoundaryTest = DocumentTest;

// Each grid starts square, with the given number as both columns and rows, and the code under test
// may then reduce the shorter side. The caller takes over the record's lists and has to free them
// or append the record to the document.
BoundaryItem newBoundary(int gridA, int gridB, int gridC) {
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    initBoundaryRecord(&b);
    b.gridAColumns = b.gridARows = gridA;
    b.gridBColumns = b.gridBRows = gridB;
    b.gridCColumns = b.gridCRows = gridC;
    return b;
}

TEST_F(SiteBoundaryTest, DefaultBoundaryRaisesAThinBoxToATenthAndAddsTheMargin) {
    BoundaryItem b = newBoundary(75, 75, 8);
    // The box is 100 by 5. Its height is raised to 100 / 10 = 10 about the middle 2.5, giving y
    // from -2.5 to 7.5. Then 0.5 is added on every side, so y runs from -3 to 8 and x from -0.5 to
    // 100.5.
    defaultBoundaryFromBox(&b, true, 0.0, 0.0, 100.0, 5.0);
    ASSERT_EQ(b.nodeCount, 5);
    const Point3D expected[5] = {
        {-0.5, -3.0, 0}, {100.5, -3.0, 0}, {100.5, 8.0, 0}, {-0.5, 8.0, 0}, {-0.5, -3.0, 0}};
    for (int i = 0; i < 5; ++i) {
        Point3D p;
        getBoundaryNode(&b, p, i);
        EXPECT_DOUBLE_EQ(p.x, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(p.y, expected[i].y) << i;
        EXPECT_EQ(p.z, 0.0);
    }
    // The grids follow the 101 x 11 node box: the long side keeps 75 nodes.
    EXPECT_EQ(b.gridAColumns, 75);
    EXPECT_EQ(b.gridARows, 8);  // 11 / (101 / 75) + 0.5 = 8.67
    EXPECT_EQ(b.gridCColumns, 8);
    // The same rounding gives 11 / (101 / 8) + 0.5 = 1.37, cut to 1, which is raised to the
    // minimum of 2 rows.
    EXPECT_EQ(b.gridCRows, 2);
    const double m = 0.05 * (101.0 / 75.0);
    EXPECT_DOUBLE_EQ(b.extentMin.x, -0.5 - m);
    EXPECT_DOUBLE_EQ(b.extentMax.y, 8.0 + m);
    freeBoundaryRecord(&b);
}

TEST_F(SiteBoundaryTest, DefaultBoundaryOfAPointAndOfNothingUseTheDefaultRecord) {
    doc_->defaultBoundary.extentMin = Point3D{0, 0, 0};
    doc_->defaultBoundary.extentMax = Point3D{100, 60, 0};
    BoundaryItem b = newBoundary(10, 10, 10);
    // A box without size borrows the default record's size: 100 by 60 centred on (5, 5) gives x
    // from -45 to 55 and y from -25 to 35, with no margin added to the nodes. Nodes 0 and 2 are
    // opposite corners.
    defaultBoundaryFromBox(&b, true, 5.0, 5.0, 5.0, 5.0);
    Point3D p;
    getBoundaryNode(&b, p, 0);
    EXPECT_EQ(p.x, -45.0);
    EXPECT_EQ(p.y, -25.0);
    getBoundaryNode(&b, p, 2);
    EXPECT_EQ(p.x, 55.0);
    EXPECT_EQ(p.y, 35.0);
    freeBoundaryRecord(&b);

    BoundaryItem none = newBoundary(10, 10, 10);
    createDefaultBoundary(&none, nullptr);  // no items in the document
    // With nothing to enclose, the default extent is used where it lies. Node 4 repeats node 0 to
    // close the outline.
    getBoundaryNode(&none, p, 2);
    EXPECT_EQ(p.x, 100.0);
    EXPECT_EQ(p.y, 60.0);
    getBoundaryNode(&none, p, 4);
    EXPECT_EQ(p.x, 0.0);
    freeBoundaryRecord(&none);
}

TEST_F(SiteBoundaryTest, ExtentIsTheNodeBoxWidenedByAFifthOfAGridCell) {
    BoundaryItem b = newBoundary(50, 50, 50);
    const Point3D nodes[5] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) setBoundaryNode(&b, nodes[i], i);
    recomputeBoundaryExtent(&b);
    // The margin comes from grid B: 0.05 * (100 / 50) = 0.1 on each side.
    EXPECT_DOUBLE_EQ(b.extentMin.x, -0.1);
    EXPECT_DOUBLE_EQ(b.extentMin.y, -0.1);
    EXPECT_DOUBLE_EQ(b.extentMax.x, 100.1);
    EXPECT_EQ(b.gridARows, 50);
    // A grid without nodes gives no margin instead of dividing by zero.
    b.gridBColumns = b.gridBRows = 0;
    recomputeBoundaryExtent(&b);
    EXPECT_EQ(b.extentMin.x, 0.0);
    EXPECT_EQ(b.extentMax.y, 100.0);
    freeBoundaryRecord(&b);
}

// The longer side gets n nodes. The shorter side gets its length divided by longer / n, plus 0.5,
// cut to a whole number and raised to at least 2. For 200 x 50 with n = 50 that is 50 / 4 + 0.5 =
// 13; for 1000 x 1 it is 0.55, so the minimum applies. A box of size zero keeps n both ways.
TEST(GridDims, LongerSideKeepsTheNodes) {
    struct Case {
        double w, h;
        int n, columns, rows;
    };
    const Case cases[] = {
        {200, 50, 50, 50, 13}, {50, 200, 50, 13, 50}, {100, 100, 50, 50, 50},
        {1000, 1, 50, 50, 2},  {0, 0, 30, 30, 30},    {10, 3, 4, 4, 2},
    };
    for (const Case& c : cases) {
        BoundaryItem b;
        setGridDimsA(&b, c.n, 0, 0, c.w, c.h);
        EXPECT_EQ(b.gridAColumns, c.columns) << c.w << "x" << c.h;
        EXPECT_EQ(b.gridARows, c.rows) << c.w << "x" << c.h;
        setGridDimsB(&b, c.n, 0, 0, c.w, c.h);
        EXPECT_EQ(b.gridBRows, c.rows);
        setGridDimsC(&b, c.n, 0, 0, c.w, c.h);
        EXPECT_EQ(b.gridCColumns, c.columns);
    }
}

TEST_F(SiteBoundaryTest, QueriesWithoutABoundary) {
    // The preset values show what a failed query does to its outputs: boundaryNodes sets the count
    // to 0, but siteExtent and elevationStep leave the old values, so a caller must check the
    // result first.
    std::int32_t count = 7;
    EXPECT_EQ(boundaryNodes(count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(pointInsideBoundary(1, 1));
    double a = 3, b = 3, c = 3, d = 3, step = 9;
    EXPECT_FALSE(siteExtent(a, b, c, d));
    EXPECT_EQ(a, 3.0);
    EXPECT_FALSE(elevationStep(step));
    EXPECT_EQ(step, 9.0);
    EXPECT_EQ(regionRecordTag(0), 0);
    Point3D lo, hi;
    EXPECT_FALSE(siteExtentCornersOf(0, lo, hi));
}

TEST_F(SiteBoundaryTest, QueriesOnTheDocumentBoundary) {
    BoundaryItem b = newBoundary(11, 50, 8);
    const Point3D nodes[5] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) setBoundaryNode(&b, nodes[i], i);
    recomputeBoundaryExtent(&b);
    // The z extent 2 to 12 differs from the model elevations 0 to 10 set below, which shows the
    // source of each answer: siteExtentCorners reads the extent, siteExtentWithElevationRange the
    // model elevations.
    b.extentMin.z = 2.0;
    b.extentMax.z = 12.0;
    b.regionTag = 42;
    doc_->boundaryIndex = append(doc_->boundaries, b);
    doc_->modelMinElevation = 0.0;
    doc_->modelMaxElevation = 10.0;

    double minX, minY, maxX, maxY, lo, hi, step, half;
    ASSERT_TRUE(siteExtent(minX, minY, maxX, maxY));
    EXPECT_DOUBLE_EQ(minX, -0.1);
    double z0, z1;
    ASSERT_TRUE(siteExtentCorners(minX, minY, z0, maxX, maxY, z1));
    EXPECT_EQ(z0, 2.0);
    EXPECT_EQ(z1, 12.0);
    ASSERT_TRUE(siteExtentWithElevationRange(minX, minY, maxX, maxY, lo, hi));
    EXPECT_EQ(hi, 10.0);
    ASSERT_TRUE(elevationStep(step));
    EXPECT_EQ(step, 0.05);
    // Only the model elevation changes, so the step depends on the model range and not on the
    // extent's z. It is not proportional: a range 100 times larger gives a step 20 times larger.
    doc_->modelMaxElevation = 1000.0;
    ASSERT_TRUE(elevationStep(step));
    EXPECT_DOUBLE_EQ(step, 1.0);
    ASSERT_TRUE(siteExtentHalfMargin(half));
    // Half of the 0.1 margin that recomputeBoundaryExtent put round the nodes.
    EXPECT_DOUBLE_EQ(half, 0.05);
    EXPECT_EQ(regionRecordTag(0), 42);

    EXPECT_TRUE(pointInsideBoundary(50, 50));
    EXPECT_TRUE(pointInsideBoundary(100, 50));  // on the outline
    EXPECT_FALSE(pointInsideBoundary(101, 50));
    std::int32_t count = 0;
    EXPECT_NE(boundaryNodes(count), nullptr);
    EXPECT_EQ(count, 5);
    // Grid A has 11 nodes over the extent -0.1 .. 100.1: node 0 lies outside
    // the outline, node 5 in the middle.
    EXPECT_FALSE(pointInsideBoundaryGrid(0, 0));
    // Ten intervals over 100.2 give a spacing of 10.02, so node 5 lies at -0.1 + 50.1 = 50 in both
    // directions.
    EXPECT_TRUE(pointInsideBoundaryGrid(5, 5));
    Point3D p;
    getBoundaryNodeAt(0, p, 2);
    EXPECT_EQ(p.x, 100.0);
    getBoundaryNodeAt(1, p, 2);
    // Index 1 is past the table, and the point is zeroed instead of keeping the 100 from the call
    // before.
    EXPECT_EQ(p.x, 0.0);
}

TEST_F(SiteBoundaryTest, GridTestWithTooFewNodesIsFalse) {
    BoundaryItem b = newBoundary(1, 10, 10);
    const Point3D nodes[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) setBoundaryNode(&b, nodes[i], i);
    // With the extent set to the outline itself, grid node (0, 0) would lie on the outline, which
    // counts as inside. The false result below therefore comes from the single column alone.
    setSiteExtentXY(&b, 0, 0, 10, 10);
    doc_->boundaryIndex = append(doc_->boundaries, b);
    EXPECT_FALSE(pointInsideBoundaryGrid(0, 0));  // one column: no spacing
}

TEST_F(SiteBoundaryTest, NodesGrowWithTheirAnglesAndFlags) {
    BoundaryItem b = newBoundary(2, 2, 2);
    setBoundaryNode(&b, Point3D{1, 2, 3}, 3);
    // Setting node 3 in an empty record makes the count 4, and the edge lists grow along with it:
    // 8 bytes for each angle, 1 for each flag.
    EXPECT_EQ(b.nodeCount, 4);
    EXPECT_EQ(getHandleSize(b.edgeAngles), 4 * 8);
    EXPECT_EQ(getHandleSize(b.edgeFlags), 4);
    setBoundaryEdgeAngle(&b, 33.0, 3);
    setBoundaryEdgeAngle(&b, 44.0, 4);  // ignored
    double a = -1;
    getBoundaryEdgeAngle(&b, a, 3);
    EXPECT_EQ(a, 33.0);
    // Reading past the end overwrites the output with 0, whereas writing past the end changes
    // nothing and does not grow the list.
    getBoundaryEdgeAngle(&b, a, 4);
    EXPECT_EQ(a, 0.0);
    Point3D p{9, 9, 9};
    getBoundaryNode(&b, p, -1);
    EXPECT_EQ(p.x, 0.0);
    freeBoundaryRecord(&b);
}

}  // namespace
