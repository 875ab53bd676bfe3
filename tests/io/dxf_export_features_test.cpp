// The site features of the plan export as ezdxf reads them: plateau
// outlines and contour lines as 3D polylines at their level, roads and
// houses in plan, contours split where they are not drawn.
#include <gtest/gtest.h>

#include "database/block_model_records.h"
#include "records/contour_line.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "io/cad_colours.h"
#include "io/dxf_export_fixture.h"
#include "plateaus/plateau_table.h"
#include "database/operation_serials.h"
#include "database/record_access.h"
#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "roads/crossing_records.h"
#include "roads/element_sets.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"
#include "roads/lane_fixtures.h"

namespace io_test {
namespace {

class DxfFeatureExportTest : public DxfExportTest {
protected:
    // A contour piece from a to b (tangents ta, tb) with break vertices at
    // the parameters, each drawn from the one before when its flag says so.
    static void piece(ContourPiece& p, Point2D a, Point2D b, Point2D ta, Point2D tb,
                      const std::vector<double>& t, const std::vector<bool>& drawn) {
        resetContourPiece(&p);
        p.start = a, p.end = b, p.startTangent = ta, p.endTangent = tb;
        for (std::size_t k = 0; k < t.size(); ++k) {
            ContourVertex v;
            v.t = t[k];
            v.flags = drawn[k] ? ContourVertexFlag::AllSet : 0;
            EXPECT_TRUE(insertContourPieceVertex(&p, v, static_cast<int>(k)));
        }
    }
    static void addContour(bool smooth, double level, ContourPiece& p) {
        ContourLine c;
        initContourLine(&c);
        c.props = props(4);
        setContourSmoothFlag(&c, smooth);
        setContourLevel(&c, level);
        EXPECT_TRUE(setContourPiece(&c, 0, p));
        freeContourPieceVertices(&p);
        contourBoundingBox(&c);
        EXPECT_GE(insertItem(&c.header), 0);
        freeContourLine(&c);
    }
};

TEST_F(DxfFeatureExportTest, ContoursPlateausRoadsAndHouses) {
    PlateauItem plateau;
    plateau.header.kind = Kind::Plateau;
    initPlateauRecord(&plateau);
    const Point3D corners[5] = {{30, 0, 7}, {40, 0, 7}, {40, 10, 7}, {30, 10, 7}, {30, 0, 7}};
    for (int i = 0; i < 5; ++i) setPlateauNode(&plateau, corners[i], i);
    plateau.level = 7.5;
    plateau.props = props(2);
    insertOwned(plateau.header);

    BlockModelItem house;
    house.header.kind = Kind::BlockModel;
    initBlockModelRecord(&house);
    const Point3D walls[5] = {{50, 0, 3}, {58, 0, 3}, {58, 6, 3}, {50, 6, 3}, {50, 0, 3}};
    for (int i = 0; i < 5; ++i) setBlockModelNode(&house, walls[i], i);
    setBlockModelPart(&house, BlockModelLine{{50, 3, 9}, {58, 3, 9}}, 0);
    house.props = props(2);
    house.props2 = props(6);
    insertOwned(house.header);

    // The contours last: a change of the site features retires contours.
    // A straight contour drawn on both intervals: one LINE each, at its level.
    ContourPiece straight;
    piece(straight, {0, 0}, {10, 0}, {}, {}, {0, 0.5, 1}, {false, true, true});
    addContour(false, 12, straight);
    // A smooth one with its middle interval not drawn: two 3D polylines.
    ContourPiece smooth;
    piece(smooth, {0, 10}, {10, 10}, {10, 5}, {10, -5}, {0, 0.25, 0.5, 1}, {false, true, false, true});
    addContour(true, 14, smooth);

    ASSERT_EQ(currentDocument->contours.count, 2);
    const std::string file = exportPlan("features.dxf");
    const std::vector<std::string> f = readDrawingFacts({file})[file];
    EXPECT_EQ(linesWith(f, "audit"), std::vector<std::string>{"audit errors 0"});
    const std::string layer = exportedLayerName(kGeneralLayer);

    EXPECT_EQ(blockLines(f, "CONTOUR_0"),
              (std::vector<std::string>{"LINE c=0 lt=BYBLOCK ly=" + layer + " 0 0 12 5 0 12",
                                        "LINE c=0 lt=BYBLOCK ly=" + layer + " 5 0 12 10 0 12"}));
    const std::vector<std::string> runs = blockLines(f, "CONTOUR_1");
    ASSERT_EQ(runs.size(), 2u) << allLines(f);
    EXPECT_NE(runs[0].find(" flags 136 elev 14 n 4 : 0 10 14 f32 ; "), std::string::npos) << runs[0];
    EXPECT_NE(runs[1].find(" flags 136 elev 14 n 6 : "), std::string::npos) << runs[1];
    EXPECT_EQ(runs[1].find(" f0"), std::string::npos) << runs[1];

    // The plateau's outline at its level, a 3D polyline in model space.
    ASSERT_GT(plateauRecordCount(), 0);
    const std::vector<std::string> outlines = linesWith(f, "model POLYLINE");
    ASSERT_EQ(outlines.size(), 1u) << allLines(f);
    EXPECT_NE(outlines[0].find(" flags 136 elev 7.5 n "), std::string::npos) << outlines[0];
    EXPECT_NE(outlines[0].find("30 0 7.5 f32"), std::string::npos) << outlines[0];

    // The house: its outline in plan and its part, in a block of its roof's
    // properties.
    const std::vector<std::string> h = blockLines(f, "HOUSE_0");
    ASSERT_EQ(h.size(), 2u) << allLines(f);
    EXPECT_NE(h[0].find(" flags 128 elev 0 n 5 : 50 0 0 f0 ; 58 0 0 f0"), std::string::npos) << h[0];
    EXPECT_EQ(h[1],
              "LINE c=" + std::to_string(penToCadColor(2)) + " lt=BYBLOCK ly=" + layer + " 50 3 9 58 3 9");
    EXPECT_EQ(linesWith(f, "model INSERT c=" + std::to_string(penToCadColor(6))).size(), 1u);
}

TEST_F(DxfFeatureExportTest, RoadsAreTwoDimensionalPolylines) {
    RoadItem road;
    road.header.kind = Kind::Road;
    initRoadRecord(&road);
    const Point3D nodes[5] = {{0, 0, 2}, {20, 0, 2}, {20, 4, 3}, {0, 4, 3}, {0, 0, 2}};
    setHandleSize(road.nodes, 5 * sizeof(Point3D));
    setHandleSize(road.edgeAngles, 5 * sizeof(double));
    setHandleSize(road.edgeFlags, 5);
    road.nodeCount = 5;
    for (int i = 0; i < 5; ++i) handleData<Point3D>(road.nodes)[i] = nodes[i];
    road.props = props(3);
    insertOwned(road.header);
    const std::string file = exportPlan("road.dxf");
    const std::vector<std::string> f = readDrawingFacts({file})[file];
    EXPECT_EQ(linesWith(f, "audit"), std::vector<std::string>{"audit errors 0"});
    const std::vector<std::string> polylines = linesWith(f, "model POLYLINE");
    ASSERT_EQ(polylines.size(), 1u) << allLines(f);
    EXPECT_NE(polylines[0].find(
                  " flags 128 elev 0 n 5 : 0 0 0 f0 ; 20 0 0 f0 ; 20 4 0 f0 ; 0 4 0 f0 ; 0 0 0 f0"),
              std::string::npos)
        << polylines[0];
}

// A lane is a block of the lines and arcs of its segments' outlines, with
// the properties of its first segment.
TEST_F(DxfFeatureExportTest, LanesAreBlocksOfTheirOutlines) {
    DBLane lane = laneOf(0, {straight(1, {0, 0, 0}, {20, 0, 0}, 4.0)});
    lane.header.kind = Kind::Lane;
    lane.segments.elementAt(0)->props.colour = 6;
    lane.segments.elementAt(0)->props.layerId = kGeneralLayer;
    ASSERT_GE(insertItem(&lane.header), 0);
    const std::string file = exportPlan("lane.dxf");
    const std::vector<std::string> f = readDrawingFacts({file})[file];
    EXPECT_EQ(linesWith(f, "audit"), std::vector<std::string>{"audit errors 0"});
    const std::vector<std::string> members = blockLines(f, "LANE_0");
    ASSERT_GE(members.size(), 3u) << allLines(f);
    int sides = 0;
    for (const std::string& m : members) {
        EXPECT_EQ(m.rfind("LINE ", 0), 0u) << m;
        double x0, y0, z0, x1, y1, z1;
        ASSERT_EQ(std::sscanf(m.c_str() + m.rfind(" ly="), " ly=%*s %lf %lf %lf %lf %lf %lf", &x0, &y0, &z0,
                              &x1, &y1, &z1),
                  6)
            << m;
        sides += std::fabs(std::fabs(y0) - 2.0) < 1e-9 && y0 == y1 && std::fabs(x1 - x0) > 19.9;
    }
    EXPECT_EQ(sides, 2) << allLines(members);
    EXPECT_EQ(linesWith(f, "model INSERT c=" + std::to_string(penToCadColor(6))).size(), 1u) << allLines(f);
}

// A crossing is a block of the lines and arcs of its outline, its sides and
// corners in turn.
TEST_F(DxfFeatureExportTest, CrossingsAreBlocksOfTheirOutlines) {
    for (const DBLaneSegment& s :
         {straight(1, {-40, 0, 0}, {40, 0, 0}), straight(21, {0, -40, 0}, {0, 40, 0})}) {
        DBLane lane;
        ASSERT_TRUE(makeTemporaryLane(lane) && lane.segments.reset(5, 5) && lane.appendSegment(s));
        ASSERT_TRUE(lane.calcBounds());
        newOperationSerial();
        ASSERT_GE(insertItemChecked(&lane.header, -1), 0);
    }
    ASSERT_EQ(currentDocument->crossings.count, 1);
    const DBCrossing& crossing = *keyedTableRecord<DBCrossing>(currentDocument->crossings, 0);
    CurveSegmentList outline;
    ASSERT_GT(crossing.buildOutline(outline), 0);
    int lines = 0, arcs = 0;
    for (int i = 0; i < outline.count(); ++i) (outline.at(i)->kind == kSegmentLine ? lines : arcs) += 1;

    const std::string file = exportPlan("crossing.dxf");
    const std::vector<std::string> f = readDrawingFacts({file})[file];
    EXPECT_EQ(linesWith(f, "audit"), std::vector<std::string>{"audit errors 0"});
    // The blocks are numbered in the order written: the lanes' first.
    const std::vector<std::string> blocks = linesWith(f, "block CROSSING_");
    ASSERT_EQ(blocks.size(), 1u) << allLines(f);
    const std::string name = blocks[0].substr(6, blocks[0].find(' ', 6) - 6);
    const std::vector<std::string> members = blockLines(f, name);
    EXPECT_EQ(linesWith(members, "LINE ").size(), static_cast<std::size_t>(lines)) << allLines(members);
    EXPECT_EQ(linesWith(members, "ARC ").size(), static_cast<std::size_t>(arcs)) << allLines(members);
    EXPECT_EQ(members.size(), static_cast<std::size_t>(lines + arcs)) << allLines(members);
    // Each line is one of the outline's, in the outline's order.
    int piece = 0;
    for (const std::string& m : linesWith(members, "LINE ")) {
        while (piece < outline.count() && outline.at(piece)->kind != kSegmentLine) ++piece;
        ASSERT_LT(piece, outline.count());
        const CurveSegment& c = *outline.at(piece++);
        double x0, y0, z0, x1, y1, z1;
        ASSERT_EQ(std::sscanf(m.c_str() + m.rfind(" ly="), " ly=%*s %lf %lf %lf %lf %lf %lf", &x0, &y0, &z0,
                              &x1, &y1, &z1),
                  6)
            << m;
        EXPECT_NEAR(x0, c.start.x, 1e-9) << m;
        EXPECT_NEAR(y0, c.start.y, 1e-9) << m;
        EXPECT_NEAR(x1, c.end.x, 1e-9) << m;
        EXPECT_NEAR(y1, c.end.y, 1e-9) << m;
    }
}

}  // namespace
}  // namespace io_test
