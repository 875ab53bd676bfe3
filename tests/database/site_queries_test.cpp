/*
 * Checks the queries that address site features by a kind number and a table index: elevations,
 * nodes, extents, edge angles and view flags, segment crossings, nodes inside a polygon, and the
 * per-slot processed flags. Each test fills the document's tables with small squares whose results
 * can be worked out by hand, then calls the free functions, which read those tables through the
 * current document. Index -1 means an invalid record for the simple queries but all records for
 * the crossing searches. Whether a result names a record by table index or by item id also depends
 * on the function and the way it is called.
 */
#include <gtest/gtest.h>

#include "database/site_queries.h"
#include "records/vertex_lists.h"
#include "document_fixture.h"

namespace {

class SiteQueryTest : public DocumentTest {
protected:
    // A road square (0,0)-(10,10) whose first end edge is edge 1 (nodes 1, 2).
    int addRoad(bool endLink, std::int32_t id = 5, int state = StateNormal) {
        RoadItem r = squareRoad(0, 0, 10, id);
        r.header.state = state;
        if (endLink) {
            // Both link words are non-zero, which is what makes end 1 count as linked. End 2 is
            // left without a link.
            r.endLink1 = EdgeLink{25, 3, 0, 0};
            r.end1NodeA = 1;
            r.end1NodeB = 2;
        }
        return append(doc_->roads, r);
    }
};

TEST_F(SiteQueryTest, NegativeIndexGivesZeroForEveryKind) {
    // The road makes sure that kind 22 has a filled table, so its zeros come from the index and
    // not from an empty table.
    addRoad(false);
    for (int K : {3, 8, 22, 23, 24, 25, 26, 30, 99}) {
        EXPECT_EQ(featureElevationAt(K, -1, 5, 5), 0.0) << K;
        EXPECT_EQ(featureNodeCount(K, -1), 0) << K;
    }
}

TEST_F(SiteQueryTest, ElevationsByKind) {
    BlockModelItem m;
    m.header.kind = Kind::BlockModel;
    initBlockModelRecord(&m);
    m.elevation = 6.5;
    append(doc_->blockModels, m);
    append(doc_->plateaus, squarePlateau(0, 0, 10, 4.0, 1));
    EXPECT_EQ(featureElevationAt(24, 0, 1, 1), 6.5);
    EXPECT_EQ(featureElevationAt(25, 0, 1, 1), 4.0);
    EXPECT_EQ(featureElevationAt(3, 0, 1, 1), 0.0);  // no boundary
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    initBoundaryRecord(&b);
    doc_->boundaryIndex = append(doc_->boundaries, b);
    doc_->minElevation = -2.0;
    doc_->modelMinElevation = -3.0;
    // Kinds 3 and 30 both need the document boundary but read different fields: 3 gives
    // minElevation, 30 gives modelMinElevation.
    EXPECT_EQ(featureElevationAt(3, 0, 1, 1), -2.0);
    EXPECT_EQ(featureElevationAt(30, 0, 1, 1), -3.0);
    // The key is the item id, not the index: id 1 finds the plateau at index 0, and an unknown id
    // gives 0.
    EXPECT_EQ(featureElevationAtKey(25, 1, 0, 0), 4.0);
    EXPECT_EQ(featureElevationAtKey(25, 99, 0, 0), 0.0);
}

TEST_F(SiteQueryTest, NodesAndBoxes) {
    addRoad(false);
    EXPECT_EQ(featureNodeCount(22, 0), 5);
    Point3D p;
    // The square has 5 stored nodes, the last repeating the first, so the index wraps modulo 4: 6
    // becomes 2, the corner (10, 10). Modulo 5 would give node 1 at (10, 0).
    featureNodeAt(p, 22, 0, 6);  // wraps
    EXPECT_EQ(p.x, 10.0);
    EXPECT_EQ(p.y, 10.0);
    featureNodeAt(p, 26, 0, 0);
    EXPECT_EQ(p.x, 0.0);
    Point2D lo, hi;
    ASSERT_TRUE(featureExtent(22, 0, lo, hi));
    EXPECT_EQ(lo.x, 0.0);
    EXPECT_EQ(hi.y, 10.0);
    EXPECT_FALSE(featureExtent(22, 1, lo, hi));
    // A failed query still overwrites the box, here with a huge start value for the minimum, so
    // the corners are usable only after a true result.
    EXPECT_EQ(lo.x, 1e101);
    EXPECT_TRUE(hasLiveFeatureOfKind(22));
    // Kind 3 counts as live even though this test adds no boundary.
    EXPECT_TRUE(hasLiveFeatureOfKind(3));
    EXPECT_FALSE(hasLiveFeatureOfKind(23));
    EXPECT_FALSE(hasLiveFeatureOfKind(8));
}

TEST_F(SiteQueryTest, EndEdgeNodesNeedBothLinkWords) {
    addRoad(true);
    // The third argument picks the end (1 for end 1, 0 for end 2) and the fourth picks node A (1)
    // or node B (0). The answer -1 means no such end edge.
    EXPECT_EQ(roadEndEdgeNode(22, 0, 1, 1), 1);
    EXPECT_EQ(roadEndEdgeNode(22, 0, 1, 0), 2);
    EXPECT_EQ(roadEndEdgeNode(22, 0, 0, 1), -1);  // end 2 has no link
    RoadItem* r = roadRecordAt(0);
    r->endLink1.itemId = 0;
    EXPECT_EQ(roadEndEdgeNode(22, 0, 1, 1), -1);
    r->endLink1.itemId = 3;
    // The closing node is not counted, so 9 modulo 4 gives node 1.
    r->end1NodeA = 9;  // taken modulo nodeCount - 1
    EXPECT_EQ(roadEndEdgeNode(22, 0, 1, 1), 1);
    EXPECT_EQ(roadEndEdgeNode(24, 0, 1, 1), -1);
    // Any non-zero value counts as set, negative ones included.
    EXPECT_TRUE(acceptBothFlags(1, -1));
    EXPECT_FALSE(acceptBothFlags(0, 1));
}

TEST_F(SiteQueryTest, EdgeAnglesTurnedIntoTheView) {
    addRoad(false);
    RoadItem* r = roadRecordAt(0);
    setRoadEdgeAngle(r, 100.0, 0);
    setRoadEdgeAngle(r, 5.0, 1);
    doc_->azimuth = 300.0;
    // The view angle is the stored angle plus the azimuth minus 9, brought into the range above 0
    // up to 360: 100 + 300 - 9 = 391, less 360, is 31. The next edge gives 5 + 300 - 9 = 296 and
    // needs no turn.
    EXPECT_DOUBLE_EQ(featureEdgeAngle(22, 0, 0), 31.0);  // 391 - 360
    EXPECT_DOUBLE_EQ(featureEdgeAngle(22, 0, 1), 296.0);
    doc_->azimuth = 0.0;
    setRoadEdgeAngle(r, 9.0, 2);
    EXPECT_DOUBLE_EQ(featureEdgeAngle(22, 0, 2), 360.0);  // 0 is raised to 360
}

TEST_F(SiteQueryTest, ViewFlagsAtTheLimits) {
    addRoad(false);
    RoadItem* r = roadRecordAt(0);
    doc_->azimuth = 0.0;
    setRoadEdgeAngle(r, 189.0, 0);  // view angle exactly 180
    setRoadEdgeAngle(r, 9.0, 1);    // view angle exactly 0
    setRoadEdgeAngle(r, 100.0, 2);  // 91
    setRoadEdgeAngle(r, 300.0, 3);  // 291
    setRoadEdgeFlag(r, 7, 4);       // the closing entry is not touched
    updateRoadEdgeViewFlags();
    // An edge gets flag 1 when its view angle is above 0 and at most 180. That makes 180 and 91
    // set, 0 and 291 clear, and the last entry keeps its 7 because only the four real edges are
    // visited.
    const std::uint8_t expected[5] = {1, 0, 1, 0, 7};
    for (int i = 0; i < 5; ++i) {
        std::uint8_t f = 9;
        getRoadEdgeFlag(r, f, i);
        EXPECT_EQ(f, expected[i]) << i;
    }
}

TEST_F(SiteQueryTest, BoundaryViewFlagsAreCopiedToTheDocument) {
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    initBoundaryRecord(&b);
    const Point3D nodes[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) setBoundaryNode(&b, nodes[i], i);
    // The stored angles are 90, 180, 270 and 360. The flags use them less 9, but the angles copied
    // to the document stay as stored, which is why the last one reads 360 and not 351.
    for (int i = 0; i < 4; ++i) setBoundaryEdgeAngle(&b, 90.0 * (i + 1), i);
    doc_->boundaryIndex = append(doc_->boundaries, b);
    updateBoundaryEdgeViewFlags();
    EXPECT_EQ(getHandleSize(doc_->boundaryEdgeFlags), 4);
    EXPECT_EQ(getHandleSize(doc_->boundaryEdgeAngles), 32);
    EXPECT_EQ(handleData<std::uint8_t>(doc_->boundaryEdgeFlags)[0], 1);  // 81
    EXPECT_EQ(handleData<std::uint8_t>(doc_->boundaryEdgeFlags)[1], 1);  // 171
    EXPECT_EQ(handleData<std::uint8_t>(doc_->boundaryEdgeFlags)[2], 0);  // 261
    EXPECT_EQ(handleData<double>(doc_->boundaryEdgeAngles)[3], 360.0);
    disposeHandle(doc_->boundaryEdgeFlags);
    disposeHandle(doc_->boundaryEdgeAngles);
}

TEST_F(SiteQueryTest, SegmentCrossingsOfRoadOutlines) {
    addRoad(true, 5);
    addRoad(false, 6, StateDeleted);
    int ends = -1;
    // The segment from (-5, 5) to (15, 5) crosses edge 1 (x = 10) and edge 3 (x = 0).
    std::vector<CellEntry> all = collectRoadCrossings({-5, 5, 0}, {15, 5, 0}, 7, -1, ends);
    ASSERT_EQ(all.size(), 2u);  // the deleted road is skipped
    EXPECT_EQ(ends, 0);         // no end-edge code when all roads are scanned
    EXPECT_EQ(all[0].item, 0);
    EXPECT_EQ(all[0].segment, 1);
    EXPECT_EQ(all[0].side, 7);
    EXPECT_DOUBLE_EQ(all[0].point.x, 10.0);
    // Entries follow the edge order of the outline, not the direction of the segment: coming from
    // x = -5 the segment meets edge 3 at x = 0 first, yet edge 1 is listed first. A caller that
    // needs them along the segment has to sort.
    EXPECT_EQ(all[1].segment, 3);
    std::vector<CellEntry> one = collectRoadCrossings({-5, 5, 0}, {15, 5, 0}, 7, 0, ends);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(one[0].item, 5);  // the item id for a single road
    // For a single road, the crossing on its linked end edge gets this code in place of the
    // caller's side value 7, and the other crossing keeps 7.
    EXPECT_EQ(one[0].side, EndEdgeCrossingCode);
    EXPECT_EQ(one[1].side, 7);
    // The return value is the number of end-edge crossings, 1, not the 2 crossings found. Null is
    // accepted for both pointer arguments here.
    EXPECT_EQ(intersectSegmentWithRoads({-5, 5, 0}, {15, 5, 0}, nullptr, nullptr, 7, 8, 0), 1);
}

// A query over all roads passes over those the caller's reach test rejects
// and finds the others' entries as without a test; a query for one road
// looks at it whatever the test says.
TEST_F(SiteQueryTest, AReachTestPassesOverTheRoadsItRejects) {
    addRoad(false, 5);
    append(doc_->roads, squareRoad(20, 0, 10, 6));
    const auto notRejected = [](const void* context, int kind, int index) {
        return !(kind == Kind::Road && index == *static_cast<const int*>(context));
    };
    const int rejected = 0;
    // The reach holds a pointer to rejected, not its value, so that variable must outlive every
    // query that uses the reach.
    const FeatureReach reach{notRejected, &rejected};
    int ends = -1;
    // The segment from (-5, 5) to (35, 5) crosses both squares' sides x = 0, 10, 20, 30.
    const std::vector<CellEntry> all = collectRoadCrossings({-5, 5, 0}, {35, 5, 0}, 7, -1, ends);
    ASSERT_EQ(all.size(), 4u);
    const std::vector<CellEntry> kept = collectRoadCrossings({-5, 5, 0}, {35, 5, 0}, 7, -1, ends, reach);
    ASSERT_EQ(kept.size(), 2u);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        EXPECT_EQ(kept[k].item, 1);
        // Roads are scanned in table order, so the first two entries of the full list belong to
        // road 0, and road 1's entries start at offset 2.
        EXPECT_EQ(kept[k].segment, all[k + 2].segment);
        EXPECT_EQ(kept[k].point.x, all[k + 2].point.x);
    }
    EXPECT_EQ(collectRoadCrossings({-5, 5, 0}, {35, 5, 0}, 7, 0, ends, reach).size(), 2u);

    // Nodes: a polygon round both squares holds the four nodes of each.
    Handle polygon = newHandle(5 * 24);
    const Point3D square[5] = {{-1, -1, 0}, {40, -1, 0}, {40, 20, 0}, {-1, 20, 0}, {-1, -1, 0}};
    for (int i = 0; i < 5; ++i) handleData<Point3D>(polygon)[i] = square[i];
    // A default FeatureReach rejects nothing, which gives 2 * 4 = 8 nodes. With road 0 rejected, 4
    // remain. The closing nodes are not counted.
    for (const auto& [test, nodes] : {std::pair{FeatureReach{}, 8}, std::pair{reach, 4}}) {
        GridCell cell;
        gridCellInit(cell);
        addRoadAndPathNodesInPolygonToCells(&cell, polygon, 5, test);
        EXPECT_EQ(gridCellNodeCount(Kind::Road, cell), nodes);
        gridCellRelease(cell);
    }
    disposeHandle(polygon);
}

TEST_F(SiteQueryTest, BlockModelAndPartCrossings) {
    BlockModelItem m;
    m.header.kind = Kind::BlockModel;
    m.header.itemId = 12;
    initBlockModelRecord(&m);
    const Point3D nodes[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i) setBlockModelNode(&m, nodes[i], i);
    setBlockModelPart(&m, BlockModelLine{{5, 0, 3}, {5, 10, 3}}, 0);
    append(doc_->blockModels, m);
    std::vector<CellEntry> edges = collectBlockModelCrossings({-1, 5, 0}, {11, 5, 0}, 2, -1);
    ASSERT_EQ(edges.size(), 2u);
    // Unlike the road search, a search over all block models reports the item id 12 and not the
    // table index 0.
    EXPECT_EQ(edges[0].item, 12);
    std::vector<CellEntry> parts = collectBlockModelPartCrossings({-1, 5, 0}, {11, 5, 0}, 2, -1);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].segment, 0);
    // The height comes from the part, which lies at z = 3, and not from the query segment at z =
    // 0.
    EXPECT_DOUBLE_EQ(parts[0].point.z, 3.0);
}

TEST_F(SiteQueryTest, RoadNodesInsideAPolygonCarryTheirEndEdges) {
    addRoad(true, 5);
    Handle polygon = newHandle(5 * 24);
    const Point3D square[5] = {{-1, -1, 0}, {20, -1, 0}, {20, 20, 0}, {-1, 20, 0}, {-1, -1, 0}};
    for (int i = 0; i < 5; ++i) handleData<Point3D>(polygon)[i] = square[i];
    std::vector<CellEntry> e = collectFeatureNodesInPolygon(22, 0, polygon, 5, true);
    ASSERT_EQ(e.size(), 4u);  // the closing node is left out
    EXPECT_EQ(e[0].neighbour, -5);
    // Both nodes of the end edge name the same edge. Node 1 is node A, so its own index is the
    // edge; node 2 is node B, so the edge is 2 - 1 = 1. The value -5 marks nodes on no end edge.
    EXPECT_EQ(e[1].neighbour, 1);  // node A of end 1
    EXPECT_EQ(e[2].neighbour, 1);  // node B only: the previous edge
    EXPECT_EQ(e[3].neighbour, -5);
    for (const CellEntry& x : e) {
        EXPECT_EQ(x.side, kNodeSide);
        EXPECT_EQ(x.item, 5);
    }
    std::vector<CellEntry> noId = collectFeatureNodesInPolygon(22, 0, polygon, 5, false);
    ASSERT_EQ(noId.size(), 4u);
    EXPECT_EQ(noId[1].item, 0);  // the table index
    // Without ids the end edges are not reported either, so even node A gets -5.
    EXPECT_EQ(noId[1].neighbour, -5);
    disposeHandle(polygon);
}

TEST_F(SiteQueryTest, ProcessedFlagsProtocol) {
    addRoad(false, 1);
    addRoad(false, 2);
    EXPECT_EQ(countPendingFeatures(22, 1), 2);
    // Each slot has flags of its own, so marking slot 1 leaves both roads pending in slot 0.
    markFeaturesProcessed(22, 1);
    EXPECT_EQ(countPendingFeatures(22, 1), 0);
    EXPECT_EQ(countPendingFeatures(22, 0), 2);  // another slot
    EXPECT_EQ(countProcessedFeatures(22, 1), 2);
    roadRecordAt(1)->header.state = StateDeleted;
    // Deleting a record does not clear its processed flag, and that is how a later pass finds the
    // deleted roads that still have to be taken out of the cells.
    EXPECT_EQ(countDeletedProcessedFeatures(22, 1), 1);
    EXPECT_EQ(removeDeletedFeaturesFromCells(22, 1), 1);
    // The first removal cleared the flag, so a repeated call finds nothing and the road is not
    // removed twice.
    EXPECT_EQ(removeDeletedFeaturesFromCells(22, 1), 0);
    addRoad(false, 3);
    EXPECT_EQ(countPendingFeatures(22, 1), 1);
    int counter = 0;
    emitFeatureOutlinesToCells(22, 1, nullptr, 0.0, 1.0, counter);
    // The outline version handles only pending records and marks them: road 3 alone, since road 1
    // is already processed and road 2 is deleted.
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(countPendingFeatures(22, 1), 0);
    counter = 0;
    emitFeaturesToCells(22, 1, nullptr, 0.0, 1.0, counter);
    EXPECT_EQ(counter, 3);  // every record of the table, live or not
    clearFeatureProcessedFlags(22, 1);
    EXPECT_EQ(countProcessedFeatures(22, 1), 0);
    EXPECT_EQ(roadRecordAt(0)->ext.processed[1], 0);
    markFeaturesProcessed(22, 3);  // no such slot
    EXPECT_EQ(countProcessedFeatures(22, 1), 0);
}

TEST_F(SiteQueryTest, ProcessedFlagsOfThePlateauGroupAndTheBoundary) {
    append(doc_->plateaus, squarePlateau(0, 0, 1, 0, 1));
    HousePlotItem h;
    h.header.kind = Kind::HousePlot;
    initHousePlotRecord(&h);
    append(doc_->housePlots, h);
    // Kind 8 stands for a group, here one plateau and one house plot, and the counts add up over
    // both tables.
    EXPECT_EQ(countPendingFeatures(8, 0), 2);
    int counter = 0;
    emitFeaturesToCells(8, 0, nullptr, 0.0, 1.0, counter);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(countPendingFeatures(8, 0), 0);

    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    initBoundaryRecord(&b);
    EXPECT_EQ(countPendingFeatures(30, 0), 0);  // no document boundary yet
    doc_->boundaryIndex = append(doc_->boundaries, b);
    EXPECT_EQ(countPendingFeatures(3, 0), 1);
    counter = 5;
    emitFeaturesToCells(30, 0, nullptr, 0.0, 1.0, counter);
    EXPECT_EQ(counter, 5);  // the boundary does not move the counter
    // Kinds 3 and 30 share the boundary's flags, so emitting it as 30 leaves nothing pending for
    // 3.
    EXPECT_EQ(countPendingFeatures(3, 0), 0);
}

}  // namespace
