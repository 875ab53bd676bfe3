/*
 * Checks how road, path, plateau, house plot and block model records are read, written, grown and
 * cleared, and how items get their link ids. Two families of functions appear: those given a
 * record work on it directly, while those given a table index must also answer for indices outside
 * the table, mostly with a zero, a count of 0 or a sentinel. Out arguments are often loaded with
 * another value first, to tell a written result from an untouched one. Records that stay local are
 * freed by the test, whereas those passed to append are not.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "records/vertex_lists.h"
#include "document_fixture.h"

namespace {

using RoadRecordTest = DocumentTest;
using PlateauRecordTest = DocumentTest;
using BlockModelRecordTest = DocumentTest;
using LinkIdTest = DocumentTest;

// ------------------------------------------------------------------ roads and paths

TEST_F(RoadRecordTest, NodeIndicesWrapAboutTheClosedOutline) {
    RoadItem r = squareRoad(0, 0, 10, 1);
    struct Case {
        int i;
        double x, y;
    };
    // A closed square has five nodes with the last equal to the first, so indices wrap by
    // nodeCount - 1 = 4: 6 gives node 2 at (10, 10) and 9 gives node 1 at (10, 0). A wrap by 5
    // would give nodes 1 and 4 instead. Negative indices do not wrap; they yield the zero point.
    const Case cases[] = {{0, 0, 0}, {3, 0, 10}, {4, 0, 0}, {6, 10, 10}, {9, 10, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        Point3D p{5, 5, 5};
        getRoadNode(&r, p, c.i);
        EXPECT_EQ(p.x, c.x) << "i = " << c.i;
        EXPECT_EQ(p.y, c.y) << "i = " << c.i;
    }
    Point3D p{5, 5, 5};
    getRoadNode(&r, p, -1);
    EXPECT_EQ(p.z, 0.0);
    freeRoadRecord(&r);
}

// The wrap divides by nodeCount - 1, which is 0 for a single node. One node must answer for any
// larger index, and an empty outline gives the zero point.
TEST_F(RoadRecordTest, OutlinesOfOneOrNoNodeDoNotDivideByZero) {
    RoadItem r;
    r.header.kind = Kind::Road;
    initRoadRecord(&r);
    Point3D p{5, 5, 5};
    getRoadNode(&r, p, 3);  // no nodes
    EXPECT_EQ(p.x, 0.0);
    sizeNodes(r, 1);
    handleData<Point3D>(r.nodes)[0] = Point3D{7, 8, 9};
    getRoadNode(&r, p, 3);
    EXPECT_EQ(p.x, 7.0);
    freeRoadRecord(&r);

    PathItem path;
    path.header.kind = Kind::Path;
    initPathRecord(&path);
    // 24 bytes hold one Point3D of three doubles. The handle has to be sized before the node is
    // written through handleData.
    setHandleSize(path.nodes, 24);
    path.nodeCount = 1;
    handleData<Point3D>(path.nodes)[0] = Point3D{1, 2, 3};
    getPathNode(&path, p, 12);
    EXPECT_EQ(p.y, 2.0);
    freePathRecord(&path);
}

TEST_F(RoadRecordTest, SlopeFaceWritePastTheEndInitialisesBothSides) {
    RoadItem r = squareRoad(0, 0, 10, 1);
    SlopeFace f = flatFace(0, 0, 5, 3.0, true);
    setSlopeFaceAngle(&f, 25.0, 1);
    setRoadSlopeFace(&r, f, 3, 1);
    freeSlopeFace(&f);
    // Writing face 3 of side 1 gives both sides four faces, so eight exist and seven of them hold
    // defaults. The loop below skips the written one and checks the others for angle 45, inactive
    // and without points.
    EXPECT_EQ(r.facesPerSide, 4);
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 4; ++k) {
            if (side == 1 && k == 3) continue;
            SlopeFace out;
            initSlopeFace(&out);
            ASSERT_TRUE(getRoadSlopeFace(&r, out, k, side));
            EXPECT_EQ(out.angle, 45.0);
            EXPECT_EQ(out.active, 0);
            EXPECT_EQ(out.pointCount, 0);
            freeSlopeFace(&out);
        }
    SlopeFace out;
    initSlopeFace(&out);
    ASSERT_TRUE(getRoadSlopeFace(&r, out, 3, 1));
    EXPECT_EQ(out.angle, 25.0);
    EXPECT_EQ(out.active, 1);
    EXPECT_EQ(out.pointCount, 5);
    EXPECT_EQ(out.d, -3.0);
    // Index 4 equals facesPerSide, so it is the first one out of range. Reading reports failure,
    // whereas writing there would have grown the arrays.
    EXPECT_FALSE(getRoadSlopeFace(&r, out, 4, 1));
    freeSlopeFace(&out);

    // The node number is reduced by the full node count 5 here, unlike the outline wrap by 4. So 7
    // picks face 2 with the default 45, and 8 picks face 3, whose side 1 angle is 25.
    r.end1NodeB = 7;  // 7 mod 5 = 2
    double a0 = 1, a1 = 1;
    getRoadSlopeAngles(&r, a0, a1);
    EXPECT_EQ(a0, 45.0);
    EXPECT_EQ(a1, 45.0);
    r.end1NodeB = 8;  // face 3
    getRoadSlopeAngles(&r, a0, a1);
    EXPECT_EQ(a1, 25.0);
    // Clearing resets the counts to 0, and the record is still passed to freeRoadRecord
    // afterwards.
    clearRoadRecord(&r);
    EXPECT_EQ(r.facesPerSide, 0);
    EXPECT_EQ(r.nodeCount, 0);
    freeRoadRecord(&r);
}

TEST_F(RoadRecordTest, TableFormsGiveNeutralResultsOutsideTheTable) {
    RoadItem r = squareRoad(0, 0, 10, 1);
    setRoadEdgeFlag(&r, 1, 2);
    setRoadEdgeAngle(&r, 123.0, 1);
    append(doc_->roads, r);
    EXPECT_EQ(roadCount(), 1);
    EXPECT_EQ(roadNodeCount(0), 5);
    EXPECT_EQ(roadNodeCount(1), 0);
    EXPECT_EQ(roadEdgeAngleAt(0, 1), 123.0);
    EXPECT_EQ(roadEdgeAngleAt(-1, 1), 0.0);
    // The two kinds of bad index differ: a road outside the table leaves the argument at 77, while
    // an edge beyond the outline of a valid road writes 0.
    std::uint8_t flag = 77;
    roadEdgeFlagAt(-1, flag, 2);
    EXPECT_EQ(flag, 77);
    roadEdgeFlagAt(0, flag, 2);
    EXPECT_EQ(flag, 1);
    roadEdgeFlagAt(0, flag, 9);
    EXPECT_EQ(flag, 0);
    Point3D p{1, 1, 1};
    getRoadNodeAt(0, p, 5);  // beyond the count, no wrapping here
    EXPECT_EQ(p.x, 0.0);
    getRoadNodeAt(0, p, 2);
    EXPECT_EQ(p.x, 10.0);
    EXPECT_EQ(roadSlopeFaceCount(3), 0);
    // The square covers (1, 1), but road index 5 does not exist, so the elevation is 0. Callers
    // cannot tell this from a real height of 0.
    EXPECT_EQ(roadElevationAt(1, 1, 5), 0.0);
    EXPECT_EQ(pathCount(), 0);
    EXPECT_EQ(pathElevationAt(1, 1, 0), 0.0);
}

TEST_F(RoadRecordTest, EdgeAnglesAfterInsertion) {
    RoadItem r = squareRoad(0, 0, 10, 1);
    setRoadEdgeAngle(&r, 999.0, 4);
    afterRoadInsert(&r);
    // Each value is the edge's direction plus 90 degrees: edge 0 runs along +x and gets 90. Edge 3
    // points down at 270 and gets 360, not 0.
    const double expected[4] = {90, 180, 270, 360};  // counter-clockwise square
    for (int i = 0; i < 4; ++i) {
        double a;
        getRoadEdgeAngle(&r, a, i);
        EXPECT_NEAR(a, expected[i], 1e-9) << i;
    }
    double last;
    getRoadEdgeAngle(&r, last, 4);
    // Node 4 closes the outline and starts no edge, so the 999 stored there survives the insertion
    // step.
    EXPECT_EQ(last, 999.0);
    freeRoadRecord(&r);
}

TEST_F(RoadRecordTest, SideSkirtsAlongTheWorldBorder) {
    RoadItem r = squareRoad(0, 0, 10, 1);
    PointListList lists;
    initPointListList(lists);
    EXPECT_FALSE(collectRoadSideSlopePoints(&r, 1, lists));  // no boundary

    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    initBoundaryRecord(&b);
    setSiteExtentXY(&b, 0, 0, 100, 100);
    // boundaryIndex has to point at the appended record. Until then the collection returned false
    // above, because the document had no boundary.
    doc_->boundaryIndex = append(doc_->boundaries, b);
    doc_->modelMinElevation = 0.0;
    doc_->modelMaxElevation = 10.0;
    doc_->worldWindow[0] = 0.0;
    doc_->worldWindow[1] = 0.0;
    doc_->worldWindow[2] = 100.0;
    doc_->worldWindow[3] = 100.0;

    // A face of four points is too short to test any point.
    SlopeFace small = flatFace(20, 20, 5, 1.0, true);
    setSlopeFacePoint(&small, Point3D{}, 3);
    // With four points the tested range k = 2 to pointCount - 3 = 1 is empty, so the call succeeds
    // and adds nothing.
    small.pointCount = 4;
    setRoadSlopeFace(&r, small, 0, 1);
    freeSlopeFace(&small);
    EXPECT_TRUE(collectRoadSideSlopePoints(&r, 1, lists));
    EXPECT_EQ(lists.count, 0);

    // Points 1, 2 and 3 on the border x = 100: the pairs (1, 2) and (2, 3)?
    // Only k = 2 .. pointCount - 3 is tested, so with seven points the pairs
    // (1,2), (2,3) and (3,4) are looked at.
    SlopeFace edge;
    initSlopeFace(&edge);
    // Points 1, 2 and 3 lie on x = 100, the right edge of the world window. Pairs (1, 2) and (2,
    // 3) are on the border with both ends; pair (3, 4) is not, since point 4 has x = 90. That
    // leaves two skirts.
    const Point3D pts[7] = {{90, 10, 5}, {100, 10, 4}, {100, 20, 3}, {100, 30, 2},
                            {90, 40, 1}, {80, 30, 0},  {90, 10, 5}};
    for (int i = 0; i < 7; ++i) setSlopeFacePoint(&edge, pts[i], i);
    // This overwrites the short face stored in the same place, so the lists collected next come
    // from the seven points alone.
    setRoadSlopeFace(&r, edge, 0, 1);
    freeSlopeFace(&edge);
    EXPECT_TRUE(collectRoadSideSlopePoints(&r, 1, lists));
    ASSERT_EQ(lists.count, 2);
    const PointListEntry* e = pointListEntry(lists, 0);
    // A skirt is a closed quadrilateral: two points beyond the height limit, the two border points
    // in reverse order, then the first again. For pair (1, 2) the heights run 10.05, 10.05, 3, 4,
    // 10.05.
    ASSERT_EQ(e->count, 5);
    const Point3D* q = handleData<Point3D>(e->points);
    EXPECT_EQ(q[0].y, 10.0);
    EXPECT_DOUBLE_EQ(q[0].z, 10.05);  // maximum elevation + elevation step
    EXPECT_EQ(q[1].y, 20.0);
    EXPECT_EQ(q[2].z, 3.0);
    EXPECT_EQ(q[3].z, 4.0);
    EXPECT_DOUBLE_EQ(q[4].z, 10.05);
    // Side 0 goes below the minimum elevation.
    PointListList low;
    initPointListList(low);
    SlopeFace edge0;
    initSlopeFace(&edge0);
    for (int i = 0; i < 7; ++i) setSlopeFacePoint(&edge0, pts[i], i);
    setRoadSlopeFace(&r, edge0, 0, 0);
    freeSlopeFace(&edge0);
    EXPECT_TRUE(collectRoadSideSlopePoints(&r, 0, low));
    ASSERT_EQ(low.count, 2);
    // The step of 0.05 is now taken off the minimum: 0 - 0.05 = -0.05. Side 1 added the same step
    // to the maximum.
    EXPECT_DOUBLE_EQ(handleData<Point3D>(pointListEntry(low, 0)->points)[0].z, -0.05);
    freePointListList(low);
    freePointListList(lists);
    freeRoadRecord(&r);
}

TEST_F(RoadRecordTest, DrawingWindowIsTheExtentShrunkByItsHalfMargin) {
    doc_->worldWindow[0] = 7.0;
    updateDrawingWindowFromBoundary();  // no boundary: nothing changes
    EXPECT_EQ(doc_->worldWindow[0], 7.0);
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    initBoundaryRecord(&b);
    b.gridAColumns = b.gridARows = b.gridBColumns = b.gridBRows = b.gridCColumns = b.gridCRows = 50;
    const Point3D nodes[5] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) setBoundaryNode(&b, nodes[i], i);
    // The extent is computed from the nodes before the record goes into the table, because the
    // window is derived from the extent and not from the nodes. Its margin is 0.1, and half of
    // that is taken back: -0.1 + 0.05 = -0.05 and 100.1 - 0.05 = 100.05.
    recomputeBoundaryExtent(&b);  // extent -0.1 .. 100.1
    doc_->boundaryIndex = append(doc_->boundaries, b);
    updateDrawingWindowFromBoundary();
    EXPECT_DOUBLE_EQ(doc_->worldWindow[0], -0.05);
    EXPECT_DOUBLE_EQ(doc_->worldWindow[1], -0.05);
    EXPECT_DOUBLE_EQ(doc_->worldWindow[2], 100.05);
    EXPECT_DOUBLE_EQ(doc_->worldWindow[3], 100.05);
}

// ------------------------------------------------------------------ plateaus and house plots

TEST_F(PlateauRecordTest, LevelsOutsideTheTablesAreMinusHuge) {
    // The value -1e101 stands for "no such record". A 0 would not do, since 0 is a valid level.
    // Index 0 in an empty table counts as outside too.
    EXPECT_EQ(plateauLevel(-1), -1e101);
    EXPECT_EQ(plateauLevel(0), -1e101);
    EXPECT_EQ(housePlotLevel(3), -1e101);
    append(doc_->plateaus, squarePlateau(0, 0, 10, 4.5, 1));
    EXPECT_EQ(plateauLevel(0), 4.5);
    EXPECT_EQ(plateauNodeCount(0), 5);
    EXPECT_EQ(plateauSlopeFaceCount(0), 0);
}

PlateauItem plateauWithSideAngles(std::initializer_list<double> angles, int side) {
    PlateauItem p = DocumentTest::squarePlateau(0, 0, 10, 0, 1);
    int k = 0;
    for (double a : angles) {
        SlopeFace f;
        // Each face carries an angle and no points. Its position in the list is its face index,
        // and the angle is stored with the sign given.
        initSlopeFace(&f);
        f.angle = a;
        setPlateauSlopeFace(&p, f, k++, side);
        freeSlopeFace(&f);
    }
    return p;
}

// There are three outcomes: equal angles return true and give the signed angle, differing ones
// return false and give 0, and a side without faces returns true but leaves the argument alone. A
// caller must therefore set out before the call.
TEST_F(PlateauRecordTest, UniformSlopes) {
    PlateauItem same = plateauWithSideAngles({-30, -30, -30}, 0);
    double out = 5.0;
    EXPECT_TRUE(plateauSlopesUniform(&same, out, 0));
    EXPECT_EQ(out, -30.0);
    PlateauItem differ = plateauWithSideAngles({-30, -31}, 0);
    out = 5.0;
    EXPECT_FALSE(plateauSlopesUniform(&differ, out, 0));
    EXPECT_EQ(out, 0.0);
    PlateauItem none = squarePlateau(0, 0, 1, 0, 2);
    out = 5.0;
    EXPECT_TRUE(plateauSlopesUniform(&none, out, 1));
    EXPECT_EQ(out, 5.0);
    freePlateauRecord(&same);
    freePlateauRecord(&differ);
    freePlateauRecord(&none);
}

TEST_F(PlateauRecordTest, FacePointsTakeTheHeightOfThePlane) {
    PlateauItem p = squarePlateau(0, 0, 10, 0, 1);
    SlopeFace f = flatFace(0, 0, 5, 5.0, true);
    // The point starts at 77, far off the plane at 5. Storing the face in the plateau replaces the
    // height, so what is read back differs from what was passed in.
    setSlopeFacePoint(&f, Point3D{1, 1, 77}, 1);
    setPlateauSlopeFace(&p, f, 0, 0);
    freeSlopeFace(&f);
    SlopeFace out;
    initSlopeFace(&out);
    ASSERT_TRUE(getPlateauSlopeFace(&p, out, 0, 0));
    for (int k = 0; k < out.pointCount; ++k) {
        Point3D q;
        getSlopeFacePoint(&out, q, k);
        EXPECT_EQ(q.z, 5.0) << k;
    }
    // A vertical plane (c = 0) keeps the points' own heights: no inf or NaN.
    SlopeFace vertical = flatFace(0, 0, 5, 2.0, true);
    vertical.a = 1.0;
    // With c = 0 the height -d/c cannot be computed, so the stored points must keep their 2.0.
    vertical.c = 0.0;
    setPlateauSlopeFace(&p, vertical, 1, 0);
    freeSlopeFace(&vertical);
    ASSERT_TRUE(getPlateauSlopeFace(&p, out, 1, 0));
    for (int k = 0; k < out.pointCount; ++k) {
        Point3D q;
        getSlopeFacePoint(&out, q, k);
        EXPECT_TRUE(std::isfinite(q.z));
        EXPECT_EQ(q.z, 2.0);
    }
    freeSlopeFace(&out);
    freePlateauRecord(&p);
}

TEST_F(PlateauRecordTest, SavedSlopesAreComparedAndRestored) {
    PlateauItem p = plateauWithSideAngles({-30, -40}, 0);
    SlopeFace f;
    initSlopeFace(&f);
    f.angle = 20.0;
    setPlateauSlopeFace(&p, f, 0, 1);
    freeSlopeFace(&f);
    // The state is set before the append because saving looks for selected plateaus in the table.
    // The local p is not used after that; the test goes on with stored.
    p.header.state = StateSelected;
    append(doc_->plateaus, p);
    PlateauItem* stored = plateauRecordAt(0);
    saveSelectedPlateauSlopes();
    int n = 0;
    const double* saved = savedPlateauSlopeAngles(0, n);
    ASSERT_EQ(n, 2);
    // Angles are saved as magnitudes, so -30 becomes 30. Comparing and restoring have to allow for
    // the sign, which is negative on side 0 here.
    EXPECT_EQ(saved[0], 30.0);
    EXPECT_EQ(saved[1], 40.0);
    EXPECT_TRUE(plateauSlopesMatchSaved(stored, 0));
    setPlateauSlopeAngles(stored, 50.0, 0);
    double out = 0;
    EXPECT_TRUE(plateauSlopesUniform(stored, out, 0));
    // The 50 passed in is stored as -50 on side 0. Side 1 was not touched, so it still matches its
    // saved 20.
    EXPECT_EQ(out, -50.0);
    EXPECT_FALSE(plateauSlopesMatchSaved(stored, 0));
    EXPECT_TRUE(plateauSlopesMatchSaved(stored, 1));
    restorePlateauSlopeAngles(stored, 0);
    EXPECT_TRUE(plateauSlopesMatchSaved(stored, 0));
    SlopeFace back;
    initSlopeFace(&back);
    getPlateauSlopeFace(stored, back, 1, 0);
    // Restoring works face by face: face 1 gets back its own 40, with the minus sign put on again.
    // It does not make the face active.
    EXPECT_EQ(back.angle, -40.0);
    EXPECT_EQ(back.active, 0);
    freeSlopeFace(&back);

    VertexListItem outline;
    outline.header.kind = Kind::Polyline;
    initVertexList(&outline);
    selectedPlateauOutline(&outline);
    EXPECT_EQ(outline.vertexCount, 5);
    // Vertex 2 is the corner (10, 10), so the outline comes from the selected plateau's nodes in
    // their order, the closing node included.
    Point3D q;
    getCurveVertex(&outline, &q, 2);
    EXPECT_EQ(q.x, 10.0);
    freeVertexList(&outline);
}

TEST_F(PlateauRecordTest, HousePlotNodesGrowWithZeroedLinks) {
    HousePlotItem h;
    h.header.kind = Kind::HousePlot;
    initHousePlotRecord(&h);
    // Writing node 4 into an empty record grows it to five nodes. The links grow with the nodes
    // and must read as zero, or an edge would seem linked to an item that was never set.
    setHousePlotNode(&h, Point3D{1, 2, 3}, 4);
    EXPECT_EQ(h.nodeCount, 5);
    for (int i = 0; i < 5; ++i) {
        EdgeLink l;
        l.kind = 9;
        getHousePlotEdgeLink(&h, l, i);
        EXPECT_EQ(l.kind, 0);
        EXPECT_EQ(l.itemId, 0);
    }
    EdgeLink outside;
    outside.itemId = 4;
    // Index 5 is past the end, and the preloaded 4 is overwritten with 0, so stale data does not
    // pass for a link.
    getHousePlotEdgeLink(&h, outside, 5);
    EXPECT_EQ(outside.itemId, 0);
    h.baseLevel = 2.5;
    append(doc_->housePlots, h);
    // The level comes from baseLevel, 2.5, and not from the height 3.0 of the one node that was
    // set.
    EXPECT_EQ(housePlotLevel(0), 2.5);
    EXPECT_EQ(housePlotNodeCount(0), 5);
    Point3D p;
    getHousePlotNodeAt(0, p, 4);
    EXPECT_EQ(p.z, 3.0);
}

TEST_F(PlateauRecordTest, EdgeLinksAndAnglesIgnoreIndicesOutsideTheOutline) {
    PlateauItem p = squarePlateau(0, 0, 10, 0, 1);
    EdgeLink link{25, 7, 0, 0};
    setPlateauEdgeLink(&p, link, 2);
    // Index 5 equals the node count. Setting a link there or at -1 is ignored, unlike setting a
    // node, which makes the record grow.
    setPlateauEdgeLink(&p, link, 5);
    setPlateauEdgeLink(&p, link, -1);
    EdgeLink out;
    getPlateauEdgeLink(&p, out, 2);
    EXPECT_EQ(out.itemId, 7);
    getPlateauEdgeLink(&p, out, 5);
    EXPECT_EQ(out.kind, 0);
    afterPlateauInsert(&p);
    double a;
    getPlateauEdgeAngle(&p, a, 0);
    EXPECT_NEAR(a, 90.0, 1e-9);
    getPlateauEdgeAngle(&p, a, 3);
    // The angles follow the rule for roads: direction plus 90, so the downward edge 3 gives 270 +
    // 90 = 360.
    EXPECT_NEAR(a, 360.0, 1e-9);
    freePlateauRecord(&p);
}

// ------------------------------------------------------------------ block models

BlockModelItem squareModel(std::int32_t id, int referenceNode) {
    BlockModelItem m;
    m.header.kind = Kind::BlockModel;
    m.header.itemId = id;
    initBlockModelRecord(&m);
    // Four nodes without a closing one, unlike the plateau and road outlines. The heights 1 to 4
    // differ, so a node can be recognised after a turn.
    const Point3D nodes[4] = {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}};
    for (int i = 0; i < 4; ++i) setBlockModelNode(&m, nodes[i], i);
    m.referenceNode = referenceNode;
    setBlockModelPart(&m, BlockModelLine{{0, 0, 5}, {10, 0, 5}}, 0);
    return m;
}

TEST_F(BlockModelRecordTest, NoSelectedModelLeavesTheWorkRecord) {
    append(doc_->blockModels, squareModel(1, 0));
    BlockModelItem work;
    work.roofType = 42;
    // Without a selected model the result is 0 and the work record is not written, which the roof
    // type 42 shows.
    EXPECT_EQ(editSelectedBlockModel(&work, 90.0, 2), 0);
    EXPECT_EQ(work.roofType, 42);
}

TEST_F(BlockModelRecordTest, CopyAndTurnToAnEdgeDirection) {
    BlockModelItem m = squareModel(1, 0);
    m.header.state = StateSelected;
    append(doc_->blockModels, m);
    BlockModelItem work;
    initBlockModelRecord(&work);
    // The reference edge runs from node 0 to node 1 along +x, so pointing it at 90 means a quarter
    // turn about node 0. Then (10, 0) goes to (0, 10) and (10, 10) to (-10, 10), while heights
    // stay as they were.
    ASSERT_EQ(editSelectedBlockModel(&work, 90.0, 2), 1);
    Point3D p;
    getBlockModelNode(&work, p, 1);
    EXPECT_NEAR(p.x, 0.0, 1e-9);
    EXPECT_NEAR(p.y, 10.0, 1e-9);
    EXPECT_EQ(p.z, 2.0);
    getBlockModelNode(&work, p, 2);
    EXPECT_NEAR(p.x, -10.0, 1e-9);
    EXPECT_NEAR(p.y, 10.0, 1e-9);
    BlockModelLine l;
    getBlockModelPart(&work, l, 0);
    EXPECT_EQ(l.start.x, 0.0);  // at the pivot: unchanged
    EXPECT_NEAR(l.end.y, 10.0, 1e-9);
    // The table record is untouched and shares no buffer with the copy.
    Point3D original;
    getBlockModelNodeAt(0, original, 1);
    EXPECT_EQ(original.x, 10.0);
    // Freeing the work record below must not release the table's nodes, so the copy needs a buffer
    // of its own.
    EXPECT_NE(work.nodes, blockModelRecordAt(0)->nodes);
    freeBlockModelRecord(&work);

    // The current direction leaves every node in place.
    BlockModelItem same;
    initBlockModelRecord(&same);
    // The angle is an absolute direction and not an amount to turn by: the edge already points at
    // 0, so nothing moves.
    ASSERT_EQ(editSelectedBlockModel(&same, 0.0, 2), 1);
    getBlockModelNode(&same, p, 2);
    EXPECT_NEAR(p.x, 10.0, 1e-9);
    EXPECT_NEAR(p.y, 10.0, 1e-9);
    freeBlockModelRecord(&same);
}

TEST_F(BlockModelRecordTest, LastNodeAsReferenceUsesNodeZero) {
    BlockModelItem m = squareModel(1, 3);  // edge (0,10) -> (0,0) points at 270
    m.header.state = StateSelected;
    append(doc_->blockModels, m);
    BlockModelItem work;
    initBlockModelRecord(&work);
    // Going from 270 to 0 is a quarter turn about node 3 at (0, 10). Node 0 lies 10 below that
    // pivot and ends up 10 to its right, at (10, 10).
    ASSERT_EQ(editSelectedBlockModel(&work, 0.0, 2), 1);  // turn it to point along +x
    Point3D p;
    getBlockModelNode(&work, p, 0);
    EXPECT_NEAR(p.x, 10.0, 1e-9);
    EXPECT_NEAR(p.y, 10.0, 1e-9);
    freeBlockModelRecord(&work);
}

TEST_F(BlockModelRecordTest, PitchAngleResetsTheRisingFaces) {
    BlockModelItem m = squareModel(1, 0);
    SlopeFace f = flatFace(0, 0, 5, 1.0, true);
    // Storing face 1 makes face 0 of the same side exist as well, so the loop below can read both.
    setBlockModelSlopeFace(&m, f, 1, 1);
    setBlockModelSlopeFace(&m, f, 0, 0);
    freeSlopeFace(&f);
    setBlockModelSlopeAngle(&m, 95.0);
    // The record keeps the 95 as given, while the faces of side 1 are limited to 89.9. The faces
    // also lose their points, plane and active flag, so they have to be built again before use.
    EXPECT_EQ(m.pitchAngle, 95.0);
    for (int k = 0; k < 2; ++k) {
        SlopeFace out;
        initSlopeFace(&out);
        getBlockModelSlopeFace(&m, out, k, 1);
        EXPECT_EQ(out.angle, 89.9);
        EXPECT_EQ(out.active, 0);
        EXPECT_EQ(out.pointCount, 0);
        EXPECT_EQ(out.c, 0.0);
        getBlockModelSlopeFace(&m, out, 0, 0);
        EXPECT_EQ(out.active, 1);  // side 0 untouched
        freeSlopeFace(&out);
    }
    freeBlockModelRecord(&m);
}

TEST_F(BlockModelRecordTest, PartsByKeySkipDeletedModels) {
    BlockModelItem live = squareModel(7, 0);
    BlockModelItem deleted = squareModel(8, 0);
    // The deleted model keeps its id and its part in the table. The state alone must keep it out
    // of the count and out of the search by id.
    deleted.header.state = StateDeleted;
    append(doc_->blockModels, live);
    append(doc_->blockModels, deleted);
    EXPECT_EQ(liveBlockModelCount(), 1);
    BlockModelLine l;
    blockModelPartByKey(7, 0, l);
    EXPECT_EQ(l.end.x, 10.0);
    // The line still holds the part found just before, with end x = 10. Reading 0 afterwards shows
    // that a failed search clears it instead of leaving old data. A part index past the end
    // behaves the same way.
    blockModelPartByKey(8, 0, l);
    EXPECT_EQ(l.end.x, 0.0);
    blockModelPartByKey(7, 1, l);
    EXPECT_EQ(l.end.x, 0.0);
    blockModelPartByKey(7, -1, l);
    EXPECT_EQ(l.start.z, 0.0);
}

// ------------------------------------------------------------------ link ids

TEST_F(LinkIdTest, AssignedOnceAndNeutralOutsideTheTable) {
    doc_->nextLinkId = 40;
    append(doc_->plateaus, squarePlateau(0, 0, 1, 0, 1));
    PlateauItem linked = squarePlateau(0, 0, 1, 0, 2);
    linked.header.linkId = 7;
    append(doc_->plateaus, linked);
    // Asking for the id is what assigns it: the plateau had none, so it takes 40 and the counter
    // moves to 41. The second call returns the stored id and leaves the counter alone.
    EXPECT_EQ(getItemLinkId(Kind::Plateau, 0), 40);
    EXPECT_EQ(getItemLinkId(Kind::Plateau, 0), 40);
    EXPECT_EQ(doc_->nextLinkId, 41);
    // An id that is already present is returned as it is and uses up no number.
    EXPECT_EQ(getItemLinkId(Kind::Plateau, 1), 7);
    EXPECT_EQ(getItemLinkId(Kind::Plateau, 2), -1);
    EXPECT_EQ(getItemLinkId(Kind::Plateau, -1), -1);
    EXPECT_EQ(getItemLinkId(Kind::Line, 0), -1);  // empty table
    for (ItemKind k : {3, 7, 18, 19, 20, 29, 31, 34}) EXPECT_EQ(getItemLinkId(k, 0), -1) << k;
    // The failed lookups above have taken no id either.
    EXPECT_EQ(doc_->nextLinkId, 41);
    // A field of 0 counts as unassigned and gets the next id, 41. The second call sees a value
    // there and keeps it.
    std::int32_t field = 0;
    assignLinkId(field);
    EXPECT_EQ(field, 41);
    assignLinkId(field);
    EXPECT_EQ(field, 41);
}

TEST_F(LinkIdTest, GrowableTablesAreReadUnderTheirLock) {
    doc_->points.storage.setLimit(4);
    doc_->points.count = 2;
    EXPECT_EQ(getItemLinkId(Kind::Point, 1), 1);
    // Index 2 fits the storage, which has room for four, but lies past the count of 2. The count
    // decides and not the allocated size.
    EXPECT_EQ(getItemLinkId(Kind::Point, 2), -1);
    // The lookups lock the storage while they read. The count must be back at 0 after the hit and
    // the miss alike.
    EXPECT_EQ(doc_->points.storage._data.lockCount, 0);
    doc_->texts.storage.setLimit(1);
    doc_->texts.count = 1;
    // Both kinds read the same texts table, so the second call finds the id 2 that the first one
    // assigned.
    EXPECT_EQ(getItemLinkId(Kind::TextVariant, 0), 2);
    EXPECT_EQ(getItemLinkId(Kind::Text, 0), 2);
}

}  // namespace
