// The plateau table built from small sets of plateaus and house plots: the
// pieces, union rings, ring edge sources, links, parents and the accessors.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plateau_fixture.h"
#include "platform/log_stream.h"

namespace {

// Builds the plateau table from a few hand-placed squares and checks it through its accessors. A
// test adds items to the fixture's document, calls rebuildPlateauTable and then reads records by
// index; later changes to the items need another rebuild before they are read. The helpers flatten
// ring edges and links into plain rows that can be compared with expected values. The last test
// exercises LevelPolyline alone, without a table.
struct EdgeSource {
    int piece, point;
    double angle;
};

// Reads one row per ring edge. An edge without a stored source or angle fails the expectation but
// still adds a row, so row e stays edge e.
std::vector<EdgeSource> edgeSources(const LevelPolyline& ring) {
    std::vector<EdgeSource> out;
    for (int e = 0; e < ring.edgeCount; ++e) {
        EdgeSource s{};
        EXPECT_TRUE(ring.getEdgeLinks(s.piece, s.point, e));
        EXPECT_TRUE(ring.getEdgePair(e, s.angle));
        out.push_back(s);
    }
    return out;
}

struct Link {
    int a, k, b, m;
    double angle;
};

std::vector<Link> links(int record) {
    std::vector<Link> out;
    for (int j = 0; j < plateauLinkCount(record); ++j) {
        PlateauLink l;
        Point3D p1, p2;
        double upper = 0;
        EXPECT_TRUE(getPlateauLinkSegment(record, j, l, p1, p2, upper));
        out.push_back({l.a, l.k, l.b, l.m, l.angle});
    }
    return out;
}

void expectLinks(int record, const std::vector<Link>& expected) {
    const std::vector<Link> got = links(record);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].a, expected[i].a) << i;
        EXPECT_EQ(got[i].k, expected[i].k) << i;
        EXPECT_EQ(got[i].b, expected[i].b) << i;
        EXPECT_EQ(got[i].m, expected[i].m) << i;
        EXPECT_NEAR(got[i].angle, expected[i].angle, 1e-9) << i;
    }
}

}  // namespace

// A count of -1 means that no table exists, while 0 means one was built and came out empty.
// Releasing the table leaves the document's change flag at 1; invalidating it brings the flag to
// 0.
TEST_F(PlateauTableTest, NotBuiltUntilRebuiltAndEmptyWithoutFeatures) {
    EXPECT_EQ(plateauRecordCount(), -1);
    rebuildPlateauTable();
    EXPECT_EQ(plateauRecordCount(), 0);
    EXPECT_EQ(countPlateauRecords(-1, -1), 0);
    releasePlateauTable();
    EXPECT_EQ(plateauRecordCount(), -1);
    EXPECT_EQ(doc_->featuresChanged, 1);
    invalidatePlateauTable();
    EXPECT_EQ(doc_->featuresChanged, 0);
}

TEST_F(PlateauTableTest, TwoSquaresSharingAnEdgeFormOneRecordWithLinksFromBothSides) {
    addPlateau(rect(0, 0, 1, 1), 5);
    addPlateau(rect(1, 0, 2, 1), 5);
    rebuildPlateauTable();
    ASSERT_EQ(plateauRecordCount(), 1);
    EXPECT_EQ(plateauOutlineCount(0), 2);
    EXPECT_EQ(plateauSectionCount(0), 0);
    const LevelPolyline r0 = ring(0, 0);
    EXPECT_EQ(openPoints(r0), (std::vector<Point2D>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}));
    EXPECT_EQ(r0.kind, kLevelPolylineNoKind);
    const std::vector<EdgeSource> sources = edgeSources(r0);
    // Each row names the piece and the edge of that piece which a ring edge comes from, then an
    // angle. The angle points into the piece, counter-clockwise from the x axis: the bottom edges
    // give 90, the right edge 180, the top edges 270 and the left edge 0.
    const EdgeSource expected[6] = {{0, 0, 90}, {1, 0, 90}, {1, 1, 180}, {1, 2, 270}, {0, 2, 270}, {0, 3, 0}};
    ASSERT_EQ(sources.size(), 6u);
    for (int e = 0; e < 6; ++e) {
        EXPECT_EQ(sources[e].piece, expected[e].piece) << e;
        EXPECT_EQ(sources[e].point, expected[e].point) << e;
        EXPECT_NEAR(sources[e].angle, expected[e].angle, 1e-9) << e;
    }
    // The shared side x = 1 is edge 1 of piece 0 and edge 3 of piece 1. At equal levels it is
    // listed from both sides, with opposite angles: 180 into the left square and 0 into the right
    // one.
    expectLinks(0, {{0, 1, 1, 3, 180}, {1, 3, 0, 1, 0}});
    int32_t parent = 7, outline = 7;
    // A record with no enclosing piece returns false, and both outputs are overwritten with -1
    // rather than left at 7.
    EXPECT_FALSE(getPlateauRecordItem(0, parent, outline));
    EXPECT_EQ(parent, -1);
    EXPECT_EQ(outline, -1);
}

// The squares share just the point (1, 1). Joining pieces into one record takes a common stretch
// of edge, even when the levels are equal.
TEST_F(PlateauTableTest, SquaresTouchingAtACornerStayApart) {
    addPlateau(rect(0, 0, 1, 1), 5);
    addPlateau(rect(1, 1, 2, 2), 5);
    rebuildPlateauTable();
    EXPECT_EQ(plateauRecordCount(), 2);
    EXPECT_EQ(plateauOutlineCount(0), 1);
    EXPECT_EQ(plateauOutlineCount(1), 1);
}

TEST_F(PlateauTableTest, TheLowerPlateauKeepsTheOverlapAndTheHigherLinksDownToIt) {
    addPlateau(rect(0, 0, 2, 2), 2);
    addPlateau(rect(1, 1, 3, 3), 4);
    rebuildPlateauTable();
    ASSERT_EQ(plateauRecordCount(), 1);
    ASSERT_EQ(plateauOutlineCount(0), 2);
    EXPECT_DOUBLE_EQ(area(piece(0, 0)), 4.0);
    EXPECT_DOUBLE_EQ(area(piece(0, 1)), 3.0);
    EXPECT_EQ(ring(0, 0).count, 9);  // eight vertices and the closing point
    // The lower square gains the nodes (2, 1) and (1, 2) where the other outline meets it, so each
    // shared stretch is a whole edge on both pieces. That makes edges 2 and 3 the ones the links
    // refer to.
    EXPECT_EQ(openPoints(piece(0, 0)), (std::vector<Point2D>{{0, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}));
    expectLinks(0, {{1, 0, 0, 3, 90}, {1, 1, 0, 2, 0}});
    PlateauLink l;
    Point3D p1, p2;
    double upper = 0;
    ASSERT_TRUE(getPlateauLinkSegment(0, 0, l, p1, p2, upper));
    EXPECT_EQ(p1.x, 1);
    EXPECT_EQ(p1.y, 2);
    EXPECT_EQ(p2.x, 2);
    EXPECT_EQ(p2.y, 2);
    // The link segment lies at the lower plateau's level, 2, and the higher level, 4, comes back
    // separately in upper.
    EXPECT_EQ(p1.z, 2);
    EXPECT_EQ(p2.z, 2);
    EXPECT_EQ(upper, 4);
}

TEST_F(PlateauTableTest, AHousePlotKeepsItsAreaAgainstALowerPlateau) {
    struct Case {
        bool firstIsHousePlot;
        double firstArea, secondArea;
    };
    // The overlap is 1 by 1, so whichever item gives way drops from 4 to 3. The house plot keeps
    // its 4 in both cases although its level, 10, is the higher one, so the kind of item counts
    // before the level.
    for (const Case c : {Case{true, 4, 3}, Case{false, 3, 4}}) {
        SCOPED_TRACE(c.firstIsHousePlot);
        releasePlateauTable();
        for (RecordTable* t : {&doc_->plateaus, &doc_->housePlots}) {
            for (int i = 0; i < t->count; ++i) {
                if (t == &doc_->plateaus)
                    freePlateauRecord(tableRecord<PlateauItem>(*t, i));
                else
                    freeHousePlotRecord(tableRecord<HousePlotItem>(*t, i));
            }
            // The lists owned by the records are freed before the count drops to 0, because
            // afterwards no loop over the table would reach them.
            t->count = 0;
        }
        const int first = c.firstIsHousePlot ? addHousePlot(rect(0, 0, 2, 2), 10)
                                             : addPlateau(rect(0, 0, 2, 2), 2);
        c.firstIsHousePlot ? addPlateau(rect(1, 1, 3, 3), 4) : addHousePlot(rect(1, 1, 3, 3), 10);
        rebuildPlateauTable();
        ASSERT_EQ(plateauRecordCount(), 1);
        ASSERT_EQ(plateauOutlineCount(0), 2);
        for (int j = 0; j < 2; ++j) {
            const LevelPolyline p = piece(0, j);
            // Pieces are matched by tag, which carries the item id, so the check does not depend
            // on their order. Ids keep counting up across the two cases.
            EXPECT_DOUBLE_EQ(area(p), p.tag == first ? c.firstArea : c.secondArea);
        }
    }
}

TEST_F(PlateauTableTest, AnEnclosedPlateauIsARecordOfItsOwnWithTheEnclosingPieceAsParent) {
    addPlateau(rect(0, 0, 10, 10), 5);
    addPlateau(rect(4, 4, 6, 6), 8);
    rebuildPlateauTable();
    ASSERT_EQ(plateauRecordCount(), 2);
    int32_t parent = -1, outline = -1;
    EXPECT_FALSE(getPlateauRecordItem(0, parent, outline));
    EXPECT_TRUE(getPlateauRecordItem(1, parent, outline));
    EXPECT_EQ(parent, 0);
    EXPECT_EQ(outline, 0);
    // The pair (0, 0) selects the records lying inside piece 0 of record 0, and (-1, -1) those
    // with no parent, so each count finds one of the two records.
    EXPECT_EQ(countPlateauRecords(0, 0), 1);
    EXPECT_EQ(findPlateauRecord(0, 0, 0), 1);
    EXPECT_EQ(countPlateauRecords(-1, -1), 1);
    // Neither piece was cut: the outer keeps its whole area.
    EXPECT_DOUBLE_EQ(area(piece(0, 0)), 100.0);
    EXPECT_DOUBLE_EQ(area(piece(1, 0)), 4.0);
}

// The third square overlaps each of the first two by 1, and those two share the side x = 2. It
// must lose both overlaps, 4 - 1 - 1 = 2, even though its neighbours already belong together.
TEST_F(PlateauTableTest, ASourceSharingAnEdgeWithAnEarlierPieceOfItsGroupEndsItsRepeatPass) {
    addPlateau(rect(0, 0, 2, 2), 1);
    addPlateau(rect(2, 0, 4, 2), 2);
    addPlateau(rect(1, 1, 3, 3), 3);
    rebuildPlateauTable();
    ASSERT_EQ(plateauRecordCount(), 1);
    ASSERT_EQ(plateauOutlineCount(0), 3);
    std::vector<double> areas;
    for (int j = 0; j < 3; ++j) areas.push_back(area(piece(0, j)));
    // Sorting removes any dependence on piece order. Exact comparison of the areas works because
    // every coordinate is a small whole number.
    std::sort(areas.begin(), areas.end());
    EXPECT_EQ(areas, (std::vector<double>{2, 4, 4}));
}

TEST_F(PlateauTableTest, OutlinesThatCannotBePiecesStayOutAndTheRestIsBuilt) {
    addPlateau(rect(0, 0, 1, 1), 1);
    addPlateau({{10, 10}, {14, 14}, {14, 10}, {10, 12}}, 1);  // crosses itself
    addPlateau({{20, 20}, {21, 20}, {22, 20}}, 1);            // no area
    addPlateau({{30, 30}, {31, NAN}, {31, 31}}, 1);           // not a number
    addHousePlot(rect(-100, -100, -99, -99), 1);              // far outside any world window
    rebuildPlateauTable();
    ASSERT_EQ(plateauRecordCount(), 2);
    EXPECT_EQ(doc_->plateaus.count, 4);  // the items stay
    std::vector<int> tags;
    for (int i = 0; i < 2; ++i) tags.push_back(piece(i, 0).tag);
    std::sort(tags.begin(), tags.end());
    // Tags 1 and 5 are the first square and the distant house plot: a far position is no reason to
    // leave an outline out.
    EXPECT_EQ(tags, (std::vector<int>{1, 5}));
    // The program-wide log names each outline left out.
    std::ifstream log("log.txt");
    std::stringstream text;
    text << log.rdbuf();
    for (const char* line :
         {"plateau 2 left out: a boundary that crosses or touches itself", "plateau 3 left out: no area",
          "plateau 4 left out: a point that is not a finite number"})
        EXPECT_NE(text.str().find(line), std::string::npos) << line;
}

// The table holds one record with two pieces, two links and no sections, so most of these indices
// are the first invalid ones. Getters return false, counts return 0, and the refused calls leave p
// empty.
TEST_F(PlateauTableTest, AccessorsRefuseIndicesOutsideTheTable) {
    addPlateau(rect(0, 0, 1, 1), 5);
    addPlateau(rect(1, 0, 2, 1), 5);
    rebuildPlateauTable();
    LevelPolyline p;
    int32_t a = 0, b = 0;
    EXPECT_FALSE(getPlateauOutline(1, 0, p));
    EXPECT_FALSE(getPlateauOutline(0, 2, p));
    EXPECT_FALSE(getPlateauOutline(0, -1, p));
    EXPECT_FALSE(getPlateauBaseOutline(-1, p));
    EXPECT_FALSE(getPlateauSection(0, 0, p));
    EXPECT_FALSE(getPlateauRecordItem(3, a, b));
    EXPECT_EQ(plateauOutlineCount(5), 0);
    EXPECT_EQ(plateauLinkCount(-2), 0);
    PlateauLink l;
    Point3D p1, p2;
    double upper;
    EXPECT_FALSE(getPlateauLinkSegment(0, 2, l, p1, p2, upper));
    EXPECT_FALSE(setPlateauLinkEntry(0, 2, l));
    EXPECT_EQ(p.count, 0);
}

TEST_F(PlateauTableTest, LinkEntriesAndEdgeFlagsWrittenThroughCopiesReachTheTable) {
    addPlateau(rect(0, 0, 1, 1), 5);
    addPlateau(rect(1, 0, 2, 1), 5);
    rebuildPlateauTable();
    PlateauLink l;
    Point3D p1, p2;
    double upper;
    ASSERT_TRUE(getPlateauLinkSegment(0, 1, l, p1, p2, upper));
    // The link is a copy, so its changes reach the table through setPlateauLinkEntry and are
    // confirmed by reading the entry again.
    l.flag = 3;
    l.spare = 9;
    ASSERT_TRUE(setPlateauLinkEntry(0, 1, l));
    PlateauLink again;
    ASSERT_TRUE(getPlateauLinkSegment(0, 1, again, p1, p2, upper));
    EXPECT_EQ(again.flag, 3);
    EXPECT_EQ(again.spare, 9);

    // Flags need no such write-back: setting them on one copy of the ring shows up in a copy
    // fetched later. Edge 3 exists in this ring of six edges, yet its flag cannot be read because
    // nothing was written that far.
    LevelPolyline copy = ring(0, 0);
    copy.setEdgeFlag(0, 1);
    copy.setEdgeFlag(1, 0);
    copy.setEdgeFlag(2, 1);
    const LevelPolyline table = ring(0, 0);
    uint8_t f = 9;
    EXPECT_TRUE(table.getEdgeFlag(2, f));
    EXPECT_EQ(f, 1);
    // Flags past the last one written do not exist yet.
    EXPECT_FALSE(table.getEdgeFlag(3, f));
    EXPECT_FALSE(table.getEdgeFlag(6, f));
}

TEST_F(PlateauTableTest, ARebuildReleasesThePreviousTable) {
    addPlateau(rect(0, 0, 1, 1), 5);
    rebuildPlateauTable();
    // The baseline is taken after the first build and so includes the items and one table. A
    // rebuild that kept old lists would raise the byte count.
    const int64_t once = handleByteCount();
    rebuildPlateauTable();
    rebuildPlateauTable();
    EXPECT_EQ(handleByteCount(), once);
    EXPECT_EQ(plateauRecordCount(), 1);
}

TEST(LevelPolyline, PointsGrowOnDemandAndReadsStayInRange) {
    LevelPolyline p;
    // Writing index 2 of an empty outline makes three points, with zeros in the skipped ones. A
    // negative index is ignored and leaves the count alone.
    p.setPoint({1, 2, 3}, 2);
    EXPECT_EQ(p.count, 3);
    Point3D q{9, 9, 9};
    EXPECT_TRUE(p.getPoint(q, 0));
    EXPECT_EQ(q.x, 0);
    EXPECT_FALSE(p.getPoint(q, 3));
    EXPECT_FALSE(p.getPoint(q, -1));
    p.setPoint({5, 5, 5}, -1);
    EXPECT_EQ(p.count, 3);
    p.appendPoint({1, 2, 3});
    EXPECT_EQ(p.count, 4);
    int32_t o = 7, k = 7;
    // Edge sources cannot be read until the edge arrays are set up and an entry is appended; after
    // one append, edge 0 is readable and edge 1 is not.
    EXPECT_FALSE(p.getEdgeLinks(o, k, 0));
    p.initEdgeArrays();
    p.appendEdgeSource(1, 2, 30.0);
    EXPECT_TRUE(p.getEdgeLinks(o, k, 0));
    EXPECT_EQ(o, 1);
    EXPECT_EQ(k, 2);
    EXPECT_FALSE(p.getEdgeLinks(o, k, 1));
    p.releaseEdgeArrays();
    p.release();
    EXPECT_EQ(p.count, -1);
    EXPECT_EQ(p.kind, kLevelPolylineNoKind);
}
