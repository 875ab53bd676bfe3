// Lanes turned into road and path strips and end plateaus: the pieces of a
// segment, their centre lines, outlines and corners, which lanes are
// converted, and the cleaning of end-plateau outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "element_set_fixture.h"
#include "roads/lane_fixtures.h"

#include "database/item_defaults.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "geometry/element_list.h"
#include "roads/lane_conversion.h"
#include "roads/lane_records.h"

namespace {

// Copies the first n vertices out of the handle. Nothing here checks the handle's size, so n has
// to be the count stored in the same record, as nodeCount goes with nodes and centreCount with
// centreLine.
std::vector<Point3D> points(Handle h, int n) {
    const Point3D* p = handleData<Point3D>(h);
    return std::vector<Point3D>(p, p + n);
}

// The cast trusts the caller to pass the list that holds roads, since the kind in the header is
// not checked. The same goes for pathIn and plateauIn.
const RoadItem& roadIn(const ElementList& list, int i) {
    return *reinterpret_cast<const RoadItem*>(list.at(i)->held());
}
const PathItem& pathIn(const ElementList& list, int i) {
    return *reinterpret_cast<const PathItem*>(list.at(i)->held());
}
const PlateauItem& plateauIn(const ElementList& list, int i) {
    return *reinterpret_cast<const PlateauItem*>(list.at(i)->held());
}

void expectPoint(const Point3D& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
}

// Each test starts with three empty result lists, passed to the conversion in the order roads,
// paths, end plateaus. A segment's piece lands in the list of its kind, so the counts tell what it
// became. The second number lets a list grow; the test of a full list uses 0 there.
class LaneConversionTest : public LaneCutTest {
protected:
    ElementList roads{5, 5}, paths{5, 5}, ends{5, 5};
};

// Success does not mean that something was made: a lane with nothing to convert returns true and
// leaves all three lists empty. With no segments there is also no kind to look up, so neither the
// document nor a list can hold a current strip.
TEST_F(LaneConversionTest, ALaneWithoutSegmentsGivesNothingAndHasNoCurrentObject) {
    DBLane lane;
    lane.header.itemId = 4;
    EXPECT_TRUE(convertLane2Road_Path(lane, roads, paths, ends, 0));
    EXPECT_EQ(roads.count() + paths.count() + ends.count(), 0);
    EXPECT_FALSE(lane.hasCurrentRoadObject(0));
    EXPECT_FALSE(lane.listHasCurrentRoadObject(roads, 0));
}

// The segment is 4 wide, so the outline lies 2 to each side of the centre line, and each corner
// takes the height of its own end: 1 at the start, 3 at the far end.
TEST_F(LaneConversionTest, AStraightSegmentGivesOneRoadFromStartToEnd) {
    DBLaneSegment s = straight(7, {0, 0, 1}, {10, 0, 3}, 4.0);
    s.slantUp = 30;
    s.slantDown = 40;
    const DBLane lane = laneOf(5, {s});
    ASSERT_TRUE(convertLane2Road_Path(lane, roads, paths, ends, 0));
    ASSERT_EQ(roads.count(), 1);
    EXPECT_EQ(paths.count() + ends.count(), 0);
    const RoadItem& r = roadIn(roads, 0);
    EXPECT_EQ(r.reservedWord1, 5) << "lane id";
    EXPECT_EQ(r.reservedWord2, 7) << "segment id";
    EXPECT_GT(r.header.itemId, 0);
    // The new road belongs to no slot of the document's table yet, unlike the records that are
    // appended to a list together with their slot number.
    EXPECT_EQ(roads.at(0)->index(), -1);
    ASSERT_EQ(r.centreCount, 2);
    const auto centre = points(r.centreLine, 2);
    expectPoint(centre[0], 0, 0, 1);
    expectPoint(centre[1], 10, 0, 3);
    // Left of the direction of travel first: (0, 2), then (0, -2), along
    // to the end and back.
    ASSERT_EQ(r.nodeCount, 5);
    const auto outline = points(r.nodes, 5);
    expectPoint(outline[0], 0, 2, 1);
    expectPoint(outline[1], 0, -2, 1);
    expectPoint(outline[2], 10, -2, 3);
    expectPoint(outline[3], 10, 2, 3);
    expectPoint(outline[4], 0, 2, 1);
    // End 1 is the pair of corners at the start and end 2 the pair at the far end. With n = 2
    // centre vertices these are nodes 0 and 1, then n and n + 1, which is 2 and 3.
    EXPECT_EQ((std::vector<int>{r.end1NodeA, r.end1NodeB, r.end2NodeA, r.end2NodeB}),
              (std::vector<int>{0, 1, 2, 3}));
    // Angles take 8 bytes and flags 1 byte for each node, the closing node included, so both
    // handles must be sized from nodeCount and not from the four edges.
    EXPECT_EQ(getHandleSize(r.edgeAngles), 5 * 8);
    EXPECT_EQ(getHandleSize(r.edgeFlags), 5);
    EXPECT_NEAR(r.width, 4.0, 1e-12);
    // The segment's side slopes on every outline edge.
    ASSERT_EQ(r.facesPerSide, 4);
    // Side 0 carries slantDown and side 1 slantUp. Only the sizes are compared, so the sign that
    // the slope angles come back with is left open.
    double side0 = 0, side1 = 0;
    getRoadSlopeAngles(&r, side0, side1);
    EXPECT_NEAR(std::fabs(side0), 40, 1e-9);
    EXPECT_NEAR(std::fabs(side1), 30, 1e-9);
}

// The number of vertices on the arc is left to buildArc, so the test reads n from the road and
// derives every expected index and height from it.
TEST_F(LaneConversionTest, AnArcOfNVerticesGivesA2nPlus1Outline) {
    DBLaneSegment s;
    s.header.itemId = 3;
    ASSERT_TRUE(s.buildArc({0, 0, 0}, 20, 0, 90, 4, 2, 6, true));
    s.props.flags |= LaneSegmentFlag::Road;
    ASSERT_TRUE(convertLane2Road_Path(laneOf(9, {s}), roads, paths, ends, 0));
    ASSERT_EQ(roads.count(), 1);
    const RoadItem& r = roadIn(roads, 0);
    const int n = r.centreCount;
    ASSERT_GE(n, 3);
    ASSERT_EQ(r.nodeCount, 2 * n + 1);
    EXPECT_EQ((std::vector<int>{r.end1NodeA, r.end1NodeB, r.end2NodeA, r.end2NodeB}),
              (std::vector<int>{0, 1, n, n + 1}));
    const auto centre = points(r.centreLine, n);
    const auto outline = points(r.nodes, 2 * n + 1);
    expectPoint(centre.front(), 20, 0, 2);
    expectPoint(centre.back(), 0, 20, 6);
    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(std::hypot(centre[k].x, centre[k].y), 20, 1e-9);
        // The height depends on the vertex number alone: with n = 5 the centre line would climb
        // from 2 to 6 as 2, 3, 4, 5, 6.
        EXPECT_NEAR(centre[k].z, 2 + 4.0 * k / (n - 1), 1e-9) << "heights rise vertex by vertex";
        // Edge 1 (left, inside the counter-clockwise arc) runs back from
        // n + 1, edge 2 (right, outside) forward from 1; both at the
        // centre vertex's height and straight across from it.
        const Point3D& e1 = outline[k == 0 ? 0 : 2 * n - k];
        // With n = 5 the nodes run from 0 to 10. Centre vertex 1 then has its left point at node 9
        // and its right point at node 2, and the last centre vertex has nodes 6 and 5. The radii
        // follow from half the width: 20 - 2 = 18 and 20 + 2 = 22.
        const Point3D& e2 = outline[1 + k];
        EXPECT_NEAR(std::hypot(e1.x, e1.y), 18, 1e-9);
        EXPECT_NEAR(std::hypot(e2.x, e2.y), 22, 1e-9);
        EXPECT_NEAR(e1.z, centre[k].z, 1e-12);
        EXPECT_NEAR(e2.z, centre[k].z, 1e-12);
        EXPECT_NEAR(std::atan2(e1.y, e1.x), std::atan2(centre[k].y, centre[k].x), 1e-9);
    }
    // The loop reads node 0 for the first left point, so the closing node 2n is covered only here.
    // It must repeat node 0 in height too.
    expectPoint(outline[2 * n], outline[0].x, outline[0].y, outline[0].z);
}

// A path names its lane in word1 and its segment in word2, where a road uses reservedWord1 and
// reservedWord2. Its corners are numbered in the same order as a road's.
TEST_F(LaneConversionTest, APathOutlineLiesAtZeroAndItsCentreLineKeepsItsHeights) {
    const DBLane lane = laneOf(6, {straight(2, {0, 0, 0}, {8, 0, 0}, 2.0, LaneSegmentFlag::Path)});
    ASSERT_TRUE(convertLane2Road_Path(lane, roads, paths, ends, 0));
    ASSERT_EQ(paths.count(), 1);
    EXPECT_EQ(roads.count(), 0);
    const PathItem& p = pathIn(paths, 0);
    EXPECT_EQ(p.word1, 6);
    EXPECT_EQ(p.word2, 2);
    ASSERT_EQ(p.nodeCount, 5);
    for (const Point3D& q : points(p.nodes, 5)) EXPECT_EQ(q.z, 0.0);
    ASSERT_EQ(p.centreCount, 2);
    EXPECT_EQ((std::vector<int>{p.end1NodeA, p.end1NodeB, p.end2NodeA, p.end2NodeB}),
              (std::vector<int>{0, 1, 2, 3}));
}

// A segment with neither the Road nor the Path flag is passed over without making the call fail,
// and the segment after it still converts under its own id.
TEST_F(LaneConversionTest, ASegmentOfNeitherKindGivesNothingButTheOthersConvert) {
    DBLaneSegment none = straight(1, {0, 0, 0}, {5, 0, 0});
    none.props.flags &= ~LaneSegmentFlag::Road;
    ASSERT_TRUE(
        convertLane2Road_Path(laneOf(2, {none, straight(2, {5, 0, 0}, {9, 0, 0})}), roads, paths, ends, 0));
    ASSERT_EQ(roads.count(), 1);
    EXPECT_EQ(roadIn(roads, 0).reservedWord2, 2);
}

TEST_F(LaneConversionTest, AFullResultListMakesTheConversionFail) {
    // A list that holds one object and cannot grow refuses the second.
    ElementList full(1, 0);
    // Two road segments need two places. The first road stays in the list when the second is
    // refused, so after a failure the caller holds a partial result.
    const DBLane lane = laneOf(5, {straight(1, {0, 0, 0}, {5, 0, 0}), straight(2, {5, 0, 0}, {9, 0, 0})});
    EXPECT_FALSE(convertLane2Road_Path(lane, full, paths, ends, 0));
    EXPECT_EQ(full.count(), 1);
    ElementList fullAgain(1, 0);
    // The failure of a single lane is handed on by convertAllLanes as well, so its result has to
    // be checked too.
    EXPECT_FALSE(convertAllLanes(&lane, 1, fullAgain, paths, ends, true, true, 0));
}

// The lane runs from x = 0 to x = 30 and the plateau covers x = 20 to 40. Both ends are flagged
// for a cap, yet only the far end lies inside the plateau, so one end plateau is expected and the
// start stays plain.
TEST_F(LaneConversionTest, ALaneEndInsideAPlateauGivesAnEndPlateauLinkedToIt) {
    ASSERT_GE(insertPlateau(rectPlateau(20, -10, 40, 10)), 0);
    const std::int32_t plateauId = plateauAt(0).header.itemId;
    DBLane lane = laneFrom({straight(1, {0, 0, 2}, {30, 0, 2})});
    lane.segments.elementAt(0)->props.flags |= LaneSegmentFlag::CapAtStart | LaneSegmentFlag::CapAtEnd;
    lane.header.itemId = 8;
    ASSERT_TRUE(convertLane2Road_Path(lane, roads, paths, ends, 0));
    ASSERT_EQ(ends.count(), 1);
    const PlateauItem& end = plateauIn(ends, 0);
    // Of the three masked bits, 0x1000000 and 0x40000 must be set and 0x2000000 clear.
    EXPECT_EQ(end.props.flags & 0x3040000u, 0x1040000u);
    ASSERT_GE(end.nodeCount, 5);
    const auto outline = points(end.nodes, end.nodeCount);
    EXPECT_NEAR(end.level, outline[0].z, 1e-12);
    // The edge along the plateau's side x = 20 names the plateau.
    int linked = 0;
    // Edge i runs from vertex i to vertex i + 1, so the closing vertex starts no edge and the loop
    // stops one short of the count.
    for (int i = 0; i + 1 < end.nodeCount; ++i) {
        EdgeLink l;
        getPlateauEdgeLink(&end, l, i);
        if (l.kind != Kind::Plateau) continue;
        ++linked;
        EXPECT_EQ(l.itemId, plateauId);
        EXPECT_NEAR(outline[i].x, 20, 1e-9);
        EXPECT_NEAR(outline[i + 1].x, 20, 1e-9);
    }
    EXPECT_EQ(linked, 1);
    // The road stops where the end plateau begins.
    ASSERT_EQ(roads.count(), 1);
    // The end plateau starts a little before the plateau's side, so the road must end below x =
    // 20, exactly at the smallest x of the end plateau's outline. A gap or an overlap between the
    // two would show in the last comparison.
    const RoadItem& r = roadIn(roads, 0);
    const auto centre = points(r.centreLine, r.centreCount);
    EXPECT_NEAR(centre[0].x, 0, 1e-9);
    EXPECT_LT(centre[1].x, 20);
    double minX = 1e101;
    for (const Point3D& p : outline) minX = std::min(minX, p.x);
    EXPECT_NEAR(centre[1].x, minX, 1e-9);
}

// ---- which lanes are converted

class LaneSelectionTest : public LaneConversionTest {
protected:
    // A live lane of the kind with serial 5 and its strip in the document,
    // made in operation `stripSerial`.
    void storeStrip(std::int32_t laneId, std::int32_t stripSerial, ItemKind kind) {
        while (doc_.currentSerial < stripSerial) newOperationSerial();
        // The strip gets the serial current at insertion, which the loop above can only raise.
        // Calls within one test must therefore not ask for falling serials: asking for 4 after 5
        // would store the strip under 5.
        if (kind == Kind::Road) {
            RoadItem r;
            initItemFromDefaults(Kind::Road, &r.header, true);
            r.reservedWord1 = laneId;
            insertItem(&r.header);
            freeRoadRecord(&r);
        } else {
            PathItem p;
            initItemFromDefaults(Kind::Path, &p.header, true);
            p.word1 = laneId;
            insertItem(&p.header);
            freePathRecord(&p);
        }
    }
    // The lane is a local value and is not put in the document; only its id, serial and kind are
    // matched against the stored strips. A kind of 0 gives a segment with neither flag.
    static DBLane lane(std::int32_t id, std::uint32_t kind, std::int32_t serial = 5) {
        DBLane l = laneOf(id, {straight(1, {0, 0, 0}, {5, 0, 0}, 2.0, kind)});
        l.header.state = StateNormal;
        l.header.serial = serial;
        return l;
    }
};

// The lane has serial 5. A strip of serial 4 is too old and one of serial 5 already counts, so the
// limit is inclusive, and the older strip left in the table does not hide the newer one. An
// argument of 0 takes the kind from the lane itself.
TEST_F(LaneSelectionTest, AStripIsCurrentFromTheLanesOperationOn) {
    storeStrip(1, 4, Kind::Road);
    EXPECT_FALSE(lane(1, LaneSegmentFlag::Road).hasCurrentRoadObject(0)) << "older than the lane";
    storeStrip(1, 5, Kind::Road);
    const DBLane road = lane(1, LaneSegmentFlag::Road);
    EXPECT_TRUE(road.hasCurrentRoadObject(0));
    EXPECT_TRUE(road.hasCurrentRoadObject(Kind::Road));
    EXPECT_FALSE(road.hasCurrentRoadObject(Kind::Path));
    EXPECT_FALSE(lane(2, LaneSegmentFlag::Road).hasCurrentRoadObject(0)) << "another lane's strip";
    EXPECT_FALSE(lane(1, LaneSegmentFlag::Path).hasCurrentRoadObject(0)) << "a path lane reads the paths";
    EXPECT_FALSE(lane(1, 0).hasCurrentRoadObject(0)) << "a lane of no kind";
}

// Five lanes with ids 1 to 5 stand at indexes 0 to 4, each but the second having one reason to be
// left out. Lane 1 is current because its strip has serial 6, not below the lane's 5.
TEST_F(LaneSelectionTest, OnlyLanesWithoutCurrentStripsOfEnabledKindsAreConverted) {
    storeStrip(1, 6, Kind::Road);
    std::vector<DBLane> lanes;
    lanes.push_back(lane(1, LaneSegmentFlag::Road));  // current: skipped
    lanes.push_back(lane(2, LaneSegmentFlag::Road));
    lanes.push_back(lane(3, LaneSegmentFlag::Path));
    lanes.push_back(lane(4, LaneSegmentFlag::Road));
    lanes.back().props.flags |= 0x100;  // never converted
    lanes.push_back(lane(5, LaneSegmentFlag::Road));
    lanes.back().header.state = -StateNormal;  // deleted
    ASSERT_TRUE(convertAllLanes(lanes.data(), 5, roads, paths, ends, true, false, 0));
    ASSERT_EQ(roads.count(), 1);
    EXPECT_EQ(roadIn(roads, 0).reservedWord1, 2);
    EXPECT_EQ(paths.count(), 0) << "paths not enabled";

    // The answer is an index, not an id: 1 stands for lane 2. The roads list holds just the strip
    // made for lane 2, so lane 1's stored strip still counts and asking about lane 1 alone gives
    // -1.
    EXPECT_EQ(findFirstLaneToConvert(lanes.data(), 5, true, true, roads), 1);
    EXPECT_EQ(findFirstLaneToConvert(lanes.data(), 1, true, true, roads), -1);
    EXPECT_EQ(findFirstLaneToConvert(lanes.data(), 4, false, false, roads), -1);
    // The 0x100 mark does not hide a lane from the question.
    EXPECT_EQ(findFirstLaneToConvert(lanes.data() + 3, 1, true, true, roads), 0);
    // A lane whose current strip is among the listed ones (about to be
    // deleted) is one to convert.
    ElementList listed(5, 5);
    // The roads converted above are only in the result list, so the search of the document's table
    // by serial 6 finds the strip stored at the start. It is appended with its slot number.
    for (int i = 0; i < doc_.roads.count; ++i) {
        const RoadItem* r = tableRecord<RoadItem>(doc_.roads, i);
        if (r->header.serial == 6) {
            ASSERT_TRUE(listed.appendRecord(&r->header, i));
        }
    }
    ASSERT_EQ(listed.count(), 1);
    EXPECT_TRUE(lanes[0].listHasCurrentRoadObject(listed, 0));
    EXPECT_FALSE(lanes[1].listHasCurrentRoadObject(listed, 0));
    // The same question gave -1 with the roads list. Listing the strip makes it count as gone, so
    // lane 1 at index 0 now needs converting.
    EXPECT_EQ(findFirstLaneToConvert(lanes.data(), 1, true, true, listed), 0);
}

// ---- outline cleaning

TEST(CompactOutlineVertices, RepeatsAndCollinearRunsGo) {
    struct Case {
        const char* name;
        std::vector<Point3D> in;
        std::vector<Point3D> out;
    };
    // Outlines are closed, so a square has five vertices. Of a repeated vertex one copy stays even
    // when the heights differ, vertices inside a straight run go, and a clockwise outline comes
    // back counter-clockwise from (0, 0) although it was given from (4, 4).
    const Case cases[] = {
        {"square",
         {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}, {0, 0, 1}},
         {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}, {0, 0, 1}}},
        {"repeated vertex (z not compared)",
         {{0, 0, 1}, {4, 0, 1}, {4, 0, 7}, {4, 4, 1}, {0, 4, 1}, {0, 0, 1}},
         {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}, {0, 0, 1}}},
        {"collinear run",
         {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}, {0, 0, 1}},
         {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}, {0, 0, 1}}},
        {"clockwise, starting elsewhere",
         {{4, 4, 1}, {4, 0, 1}, {0, 0, 1}, {0, 4, 1}, {4, 4, 1}},
         {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}, {0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VertexListItem source{}, target{};
        source.header.kind = target.header.kind = Kind::Polyline;
        initVertexList(&source);
        initVertexList(&target);
        for (std::size_t i = 0; i < c.in.size(); ++i) setCurveVertex(&source, &c.in[i], static_cast<int>(i));
        ASSERT_TRUE(compactOutlineVertices(source, target));
        // The count has to match before the loop below, which indexes the result by the expected
        // size.
        ASSERT_EQ(target.vertexCount, static_cast<int>(c.out.size()));
        const auto got = points(target.vertices, target.vertexCount);
        for (std::size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.out[i].x, 1e-12);
            EXPECT_NEAR(got[i].y, c.out[i].y, 1e-12);
        }
        freeVertexList(&source);
        freeVertexList(&target);
    }
    // An outline without vertices is refused with false. Both lists still have to be freed
    // afterwards.
    VertexListItem empty{}, target{};
    empty.header.kind = target.header.kind = Kind::Polyline;
    initVertexList(&empty);
    initVertexList(&target);
    EXPECT_FALSE(compactOutlineVertices(empty, target));
    freeVertexList(&empty);
    freeVertexList(&target);
}

}  // namespace
