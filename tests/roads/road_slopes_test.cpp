// The side slopes that plateaus made from crossings and roads take from the
// roads along their outlines.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "database/document_fixture.h"
#include "records/item_records.h"
#include "roads/road_slopes.h"

namespace {

// A road of the document's table: its id, whether it makes slopes, and the
// magnitudes of its side-0 and side-1 slope angles.
struct RoadSpec {
    int id;
    bool makeSlopes;
    double side0, side1;
    bool live = true;
};

// What lies beyond one plateau edge.
struct Neighbour {
    int kind = 0;
    int id = 0;
};

constexpr Neighbour kNone{};
Neighbour road(int id) { return {Kind::Road, id}; }
Neighbour path(int id) { return {Kind::Path, id}; }
Neighbour plateau(int id) { return {Kind::Plateau, id}; }
Neighbour housePlot(int id) { return {Kind::HousePlot, id}; }

constexpr double kWall = 89.9;

class PlateauSlopesTest : public DocumentTest {
public:
    void addRoad(const RoadSpec& road) {
        RoadItem r = squareRoad(100.0 * road.id, 0.0, 10.0, road.id);
        r.header.state = road.live ? 1 : -1;
        r.makeSlopes = road.makeSlopes ? 1 : 0;
        // The angles are read from the faces of the start edge's second node;
        // the stored side-0 angle is negative.
        r.end1NodeA = 3;
        r.end1NodeB = 2;
        for (int side = 0; side < 2; ++side) {
            SlopeFace f;
            initSlopeFace(&f);
            f.angle = side == 0 ? -road.side0 : road.side1;
            setRoadSlopeFace(&r, f, 2, side);
            freeSlopeFace(&f);
        }
        append(doc_->roads, r);
    }
};

// A plateau whose outline is a regular polygon of one edge per neighbour,
// edge i having neighbours[i] beyond it.
struct PlateauOutline {
    PlateauItem p;
    explicit PlateauOutline(const std::vector<Neighbour>& neighbours) {
        p.header.kind = Kind::Plateau;
        p.header.itemId = 500;
        initPlateauRecord(&p);
        const int edges = static_cast<int>(neighbours.size());
        for (int i = 0; i <= edges; ++i) {
            const double a = 2.0 * kPi * (i % edges) / edges;
            setPlateauNode(&p, {10.0 * std::cos(a), 10.0 * std::sin(a), 5.0}, i);
        }
        for (int i = 0; i < edges; ++i) {
            EdgeLink link;
            link.kind = neighbours[static_cast<size_t>(i)].kind;
            link.itemId = neighbours[static_cast<size_t>(i)].id;
            setPlateauEdgeLink(&p, link, i);
        }
    }
    ~PlateauOutline() { freePlateauRecord(&p); }

    // The signed angle of edge i's face on the side; NaN without the face.
    double angle(int i, int side) const {
        SlopeFace f;
        initSlopeFace(&f);
        const double out = getPlateauSlopeFace(&p, f, i, side) ? f.angle : std::nan("");
        freeSlopeFace(&f);
        return out;
    }
};

struct SlopeCase {
    const char* name;
    std::vector<RoadSpec> roads;
    std::vector<Neighbour> neighbours;
    // Magnitudes expected on side 0 and side 1, edge by edge.
    std::vector<double> side0, side1;
};

TEST_F(PlateauSlopesTest, EdgesBlendFromRoadToRoad) {
    const SlopeCase cases[] = {
        {"no road neighbour",
         {},
         {kNone, plateau(7), kNone, housePlot(8), path(9)},
         {kWall, kWall, kWall, kWall, kWall},
         {kWall, kWall, kWall, kWall, kWall}},
        {"one road",
         {{1, true, 30, 40}},
         {kNone, kNone, road(1), kNone, kNone},
         {30, 30, kWall, 30, 30},
         {40, 40, kWall, 40, 40}},
        {"four edges between two roads",
         {{1, true, 30, 30}, {2, true, 60, 60}},
         {road(1), kNone, kNone, kNone, kNone, road(2)},
         {kWall, 30, 40, 50, 60, kWall},
         {kWall, 30, 40, 50, 60, kWall}},
        // The blend runs forward from the last road round to the first.
        {"the blend wraps round the closing point",
         {{1, true, 30, 30}, {2, true, 60, 60}},
         {kNone, kNone, road(2), kNone, kNone, road(1)},
         {30, 60, kWall, 60, 30, kWall},
         {30, 60, kWall, 60, 30, kWall}},
        {"steeper to flatter falls, each side on its own",
         {{1, true, 60, 20}, {2, true, 30, 50}},
         {road(1), kNone, kNone, kNone, kNone, road(2)},
         {kWall, 60, 50, 40, 30, kWall},
         {kWall, 20, 30, 40, 50, kWall}},
        {"one edge between takes the earlier road's slopes",
         {{1, true, 30, 35}, {2, true, 60, 65}},
         {road(1), kNone, road(2), kNone},
         {kWall, 30, kWall, 60},
         {kWall, 35, kWall, 65}},
        {"a road that makes no slopes counts as a wall",
         {{1, true, 30, 30}, {2, false, 10, 10}},
         {road(1), kNone, kNone, kNone, kNone, road(2), kNone},
         {kWall, 30, 50, 70, kWall, kWall, kWall},
         {kWall, 30, 50, 70, kWall, kWall, kWall}},
        // Plateau and house-plot edges are walls but stay in the count;
        // path edges take the blend.
        {"other neighbours between two roads",
         {{1, true, 20, 20}, {2, true, 50, 50}},
         {road(1), path(9), plateau(7), housePlot(8), kNone, road(2)},
         {kWall, 20, kWall, kWall, 50, kWall},
         {kWall, 20, kWall, kWall, 50, kWall}},
        {"angles keep to the face limits",
         {{1, true, 0, 0}},
         {road(1), kNone, kNone},
         {kWall, 0.01, 0.01},
         {kWall, 0.01, 0.01}},
    };
    for (const SlopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < doc_->roads.count; ++i) freeRoadRecord(tableRecord<RoadItem>(doc_->roads, i));
        doc_->roads.count = 0;
        for (const RoadSpec& r : c.roads) addRoad(r);
        PlateauOutline outline(c.neighbours);
        ASSERT_TRUE(MakePlateauSlopes(outline.p));
        ASSERT_EQ(outline.p.facesPerSide, static_cast<int>(c.neighbours.size()));
        for (size_t i = 0; i < c.neighbours.size(); ++i) {
            const int edge = static_cast<int>(i);
            EXPECT_NEAR(outline.angle(edge, 0), -c.side0[i], 1e-9) << "edge " << i;
            EXPECT_NEAR(outline.angle(edge, 1), c.side1[i], 1e-9) << "edge " << i;
        }
    }
}

// An edge naming a deleted road fails the call; the edges blended before it
// keep their faces and the rest stay walls.
TEST_F(PlateauSlopesTest, AnEdgeNamingADeletedRoadFails) {
    addRoad({1, true, 30, 30});
    addRoad({2, true, 30, 30, false});
    addRoad({3, true, 60, 60});
    PlateauOutline outline({kNone, road(1), road(2), kNone, road(3), kNone});
    EXPECT_FALSE(MakePlateauSlopes(outline.p));
    const double expected[] = {30, kWall, kWall, kWall, kWall, 60};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(outline.angle(i, 0), -expected[i], 1e-9) << "edge " << i;
        EXPECT_NEAR(outline.angle(i, 1), expected[i], 1e-9) << "edge " << i;
    }

    // The last road edge is looked up first: naming a missing road there
    // fails before any blend.
    PlateauOutline missing({kNone, road(1), kNone, road(42)});
    EXPECT_FALSE(MakePlateauSlopes(missing.p));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(missing.angle(i, 1), kWall, 1e-9) << "edge " << i;
}

}  // namespace
