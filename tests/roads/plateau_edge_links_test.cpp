// The links along the shared edges of plateaus, road and path strips.

#include <gtest/gtest.h>

#include <vector>

#include "database/item_records.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "roads/plateau_edge_links.h"

namespace {

struct PlateauFixture {
    PlateauItem p;
    PlateauFixture(const std::vector<Point2D>& pts, int id) {
        p.header.kind = Kind::Plateau;
        p.header.itemId = id;
        initPlateauRecord(&p);
        for (size_t i = 0; i <= pts.size(); ++i)
            setPlateauNode(&p, {pts[i % pts.size()].x, pts[i % pts.size()].y, 0}, static_cast<int>(i));
        // A fourth word that linking must keep.
        for (size_t i = 0; i < pts.size(); ++i) {
            EdgeLink l;
            l.spare = 77;
            setPlateauEdgeLink(&p, l, static_cast<int>(i));
        }
    }
    ~PlateauFixture() { freePlateauRecord(&p); }
    EdgeLink link(int i) const {
        EdgeLink l;
        getPlateauEdgeLink(&p, l, i);
        return l;
    }
};

std::vector<Point2D> rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

void expectLink(const EdgeLink& l, int kind, int id) {
    EXPECT_EQ(l.kind, kind);
    EXPECT_EQ(l.itemId, id);
    EXPECT_EQ(l.word, 0);
    EXPECT_EQ(l.spare, 77);
}

}  // namespace

TEST(PlateauEdgeLinks, ARoadEndAbuttingACrossingPlateauLinksBothWays) {
    PlateauFixture crossing(rect(0, 0, 4, 4), 9);
    RoadItem road;
    road.header.kind = Kind::Road;
    road.header.itemId = 3;
    initRoadRecord(&road);
    // A strip running east from the plateau's right edge: its start edge is
    // nodes 3 -> 0, the plateau's edge 1 the other way round.
    const Point3D nodes[5] = {{4, 0, 0}, {20, 0, 0}, {20, 4, 0}, {4, 4, 0}, {4, 0, 0}};
    setHandleSize(road.nodes, 5 * 24);
    for (int i = 0; i < 5; ++i) handleData<Point3D>(road.nodes)[i] = nodes[i];
    road.nodeCount = 5;
    road.end1NodeA = 3;
    road.end1NodeB = 0;
    road.end2NodeA = 1;
    road.end2NodeB = 2;
    linkRoadObjects({&road}, {}, {&crossing.p});
    expectLink(crossing.link(1), Kind::Road, 3);
    EXPECT_EQ(road.endLink1.kind, Kind::Plateau);
    EXPECT_EQ(road.endLink1.itemId, 9);
    EXPECT_EQ(road.endLink2.kind, 0);
    EXPECT_EQ(crossing.link(0).kind, 0);
    freeRoadRecord(&road);
}

TEST(PlateauEdgeLinks, PlateauPairsLinkOnEdgesLyingOnEachOther) {
    struct Case {
        std::vector<Point2D> b;
        bool linked;
    };
    const Case cases[] = {
        {rect(4, 0, 8, 4), true},   // a shared edge
        {rect(4, 1, 8, 3), true},   // b's edge inside a longer edge of a
        {rect(4, 4, 8, 8), false},  // one common point only
        {rect(5, 0, 8, 4), false},  // apart
    };
    for (const Case& c : cases) {
        PlateauFixture a(rect(0, 0, 4, 4), 1), b(c.b, 2);
        linkPlateauPair(a.p, b.p);
        EXPECT_EQ(a.link(1).kind != 0, c.linked);
        EXPECT_EQ(b.link(3).kind != 0, c.linked);
        if (c.linked) {
            expectLink(a.link(1), Kind::Plateau, 2);
            expectLink(b.link(3), Kind::Plateau, 1);
        }
        for (int i : {0, 2, 3}) EXPECT_EQ(a.link(i).kind, 0) << i;
    }
}

TEST(PlateauEdgeLinks, OutlinesOfFewerThanFourPointsAreNeverLinked) {
    PlateauFixture a(rect(0, 0, 4, 4), 1);
    PlateauItem thin;
    thin.header.kind = Kind::Plateau;
    thin.header.itemId = 2;
    initPlateauRecord(&thin);
    setPlateauNode(&thin, {4, 0, 0}, 0);
    setPlateauNode(&thin, {4, 4, 0}, 1);
    setPlateauNode(&thin, {4, 0, 0}, 2);
    linkPlateauPair(a.p, thin);
    EXPECT_EQ(a.link(1).kind, 0);
    const Point3D line[2] = {{4, -10, 0}, {4, 10, 0}};
    EXPECT_FALSE(linkPolylineToPlateau(line, 2, Kind::Path, 5, thin));
    EXPECT_FALSE(linkPolylineToPlateau(line, 1, Kind::Path, 5, a.p));
    EXPECT_FALSE(linkPolylineToPlateau(nullptr, 2, Kind::Path, 5, a.p));
    EXPECT_EQ(a.link(1).kind, 0);
    EXPECT_TRUE(linkPolylineToPlateau(line, 2, Kind::Path, 5, a.p));
    expectLink(a.link(1), Kind::Path, 5);
    EXPECT_EQ(a.link(0).kind, 0);
    freePlateauRecord(&thin);
}

TEST(PlateauEdgeLinks, CopiesGoOnlyToEdgesWithTheSameEndPoints) {
    PlateauFixture a(rect(0, 0, 4, 4), 1), piece({{4, 0}, {4, 4}, {2, 2}}, 2), apart(rect(10, 10, 12, 12), 3);
    EdgeLink l;
    l.kind = Kind::Road;
    l.itemId = 8;
    setPlateauEdgeLink(&a.p, l, 1);
    EXPECT_FALSE(copyPlateauEdgeLinks(a.p, apart.p));
    EXPECT_EQ(apart.link(0).kind, 0);
    EXPECT_TRUE(copyPlateauEdgeLinks(a.p, piece.p));
    EXPECT_EQ(piece.link(0).kind, Kind::Road);
    EXPECT_EQ(piece.link(0).itemId, 8);
    EXPECT_EQ(piece.link(1).kind, 0);
}
