// The site features the ends of a lane segment run into, and the patch of
// road surface between such a feature's outline and a cross-section inside
// the segment.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "element_set_fixture.h"

#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "geometry/curve_segments.h"
#include "roads/lane_outline_cuts.h"

namespace {

class SegmentEndTest : public ElementSetTest {
protected:
    // Stores the plateau as it is, without resolving it against the others;
    // its index.
    int storePlateau(PlateauItem p) {
        const int index = insertItem(Kind::Plateau, &p.header);
        freePlateauRecord(&p);
        return index;
    }
    int storeBoundary(BoundaryItem b) {
        const int index = insertItem(Kind::SiteBoundary, &b.header);
        freeBoundaryRecord(&b);
        return index;
    }
};

void expectNear(const Point2D& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}
void expectNear(const Point3D& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
}

TEST_F(SegmentEndTest, TheRunningNumberWalksTheFeatureTablesInOrder) {
    newOperationSerial();
    const int first = storePlateau(rectPlateau(0, 0, 10, 10));
    const int second = storePlateau(rectPlateau(20, 0, 30, 10));
    const int boundary = storeBoundary(squareBoundary(100));
    deleteItem(Kind::Plateau, first, true);
    // The boundary first, then the plateaus (the deleted one gives no
    // record but keeps its number), then nothing.
    struct Case {
        std::int32_t n;
        bool record;
        bool more;
        std::int32_t kind;
        std::int32_t index;
    };
    const Case cases[] = {{0, true, true, Kind::SiteBoundary, boundary},
                          {1, false, true, Kind::Plateau, first},
                          {2, true, true, Kind::Plateau, second},
                          {3, false, false, 0, -1},
                          {-1, false, false, 0, -1}};
    for (const Case& c : cases) {
        std::int32_t kind = 0;
        std::int32_t index = -1;
        bool more = !c.more;
        const ItemHeader* h = siteFeatureByOrdinal(c.n, kind, index, more);
        EXPECT_EQ(h != nullptr, c.record) << c.n;
        EXPECT_EQ(more, c.more) << c.n;
        if (!c.more) continue;
        EXPECT_EQ(kind, c.kind) << c.n;
        EXPECT_EQ(index, c.index) << c.n;
    }
}

TEST_F(SegmentEndTest, EachEndNamesTheFeatureItRunsIntoAndTheLaterFeatureWins) {
    newOperationSerial();
    const int boundary = storeBoundary(squareBoundary(100));
    const int plateau = storePlateau(rectPlateau(0, 30, 20, 70));
    // Width 2, from inside the plateau out of the boundary.
    const DBLaneSegment leaving = straight(1, {10, 50, 0}, {120, 50, 0}, 2.0);
    SegmentEndFeature ends[2];
    findEndFeatures(leaving, ends);
    ASSERT_TRUE(ends[0].found);
    EXPECT_EQ(ends[0].kind, Kind::Plateau);
    EXPECT_EQ(ends[0].index, plateau);
    EXPECT_EQ(ends[0].itemId, plateauAt(plateau).header.itemId);
    EXPECT_EQ(ends[0].count, 5);
    expectNear(ends[0].cut, 20, 50);
    ASSERT_TRUE(ends[1].found);
    EXPECT_EQ(ends[1].kind, Kind::SiteBoundary);
    EXPECT_EQ(ends[1].index, boundary);
    expectNear(ends[1].cut, 100, 50);

    // A segment wholly inside the plateau: both ends, its own ends as cut
    // points.
    findEndFeatures(straight(2, {5, 50, 0}, {15, 50, 0}, 2.0), ends);
    ASSERT_TRUE(ends[0].found && ends[1].found);
    EXPECT_EQ(ends[1].kind, Kind::Plateau);
    expectNear(ends[0].cut, 5, 50);
    expectNear(ends[1].cut, 15, 50);

    // Inside the boundary and clear of the plateau: no end runs into
    // anything.
    findEndFeatures(straight(3, {40, 50, 0}, {60, 50, 0}, 2.0), ends);
    EXPECT_FALSE(ends[0].found || ends[1].found);

    // Of two features under one end the later in the tables wins.
    const int later = storePlateau(rectPlateau(0, 40, 15, 60));
    findEndFeatures(leaving, ends);
    ASSERT_TRUE(ends[0].found);
    EXPECT_EQ(ends[0].index, later);
    expectNear(ends[0].cut, 15, 50);
}

// Every piece end meets exactly one other piece end: the pieces close.
bool piecesClose(const CurveSegmentList& pieces) {
    std::vector<Point3D> ends;
    for (int i = 0; i < pieces.count(); ++i) {
        ends.push_back(pieces.at(i)->start);
        ends.push_back(pieces.at(i)->end);
    }
    for (std::size_t i = 0; i < ends.size(); ++i) {
        int same = 0;
        for (std::size_t j = 0; j < ends.size(); ++j)
            if (i != j && std::hypot(ends[i].x - ends[j].x, ends[i].y - ends[j].y) < 1e-9) ++same;
        if (same != 1) return false;
    }
    return !ends.empty();
}

bool hasPieceEnd(const CurveSegmentList& pieces, double x, double y) {
    for (int i = 0; i < pieces.count(); ++i)
        for (const Point3D& p : {pieces.at(i)->start, pieces.at(i)->end})
            if (std::hypot(p.x - x, p.y - y) < 1e-9) return true;
    return false;
}

TEST_F(SegmentEndTest, TheCrossSectionLiesATwentiethOfTheHalfWidthsInsideTheCutUnlessPastTheMiddle) {
    newOperationSerial();
    storePlateau(rectPlateau(0, 30, 20, 70));
    // Width 10: four half widths of 5, the cross-section 0.05 x 20 = 1
    // inside the cut point at x 20, or half way to the middle M between the
    // cut point and the segment's end when M lies nearer.
    struct Case {
        double endX;
        double sectionX;
    };
    for (const Case c : {Case{60, 21}, Case{21, 20.25}}) {
        const DBLaneSegment s = straight(1, {10, 50, 3}, {c.endX, 50, 5}, 10.0);
        SegmentEndPatch start;
        SegmentEndPatch end;
        end.kind = 99;
        ASSERT_TRUE(segmentEndPatches(s, start, end));
        EXPECT_EQ(start.kind, Kind::Plateau);
        expectNear(start.section.centre, c.sectionX, 50, 3);
        expectNear(start.section.side1, c.sectionX, 55, 3);
        expectNear(start.section.side2, c.sectionX, 45, 3);
        // The end runs into nothing: untouched.
        EXPECT_EQ(end.kind, 99);
        EXPECT_EQ(end.pieces.count(), 0);
        // Side 1 to the section, along the outline, side 2 to the section,
        // the section: a closed rectangle at the outline x 20.
        ASSERT_EQ(start.pieces.count(), 4) << c.endX;
        EXPECT_TRUE(piecesClose(start.pieces));
        for (const auto& [x, y] : {std::pair{20.0, 55.0}, {20.0, 45.0}, {c.sectionX, 55.0}, {c.sectionX, 45.0}})
            EXPECT_TRUE(hasPieceEnd(start.pieces, x, y)) << x << " " << y;
    }
}

TEST_F(SegmentEndTest, APatchFollowsTheOutlineRoundACornerAndTheBoundaryTheOtherWay) {
    newOperationSerial();
    storeBoundary(squareBoundary(-50, -50, 150));
    storePlateau(rectPlateau(0, 30, 20, 70));
    // Out of the plateau at 45 degrees near its corner (20, 70): side 1
    // (left) leaves through the top edge, side 2 through the right edge;
    // another segment leaves the boundary beside its corner (100, 100), side
    // 1 through the top edge, side 2 through the right edge.
    const DBLaneSegment s = straight(1, {8, 60, 0}, {46, 98, 0}, 4.0);
    const DBLaneSegment far = straight(2, {84, 90, 0}, {114, 110, 0}, 4.0);
    SegmentEndPatch start;
    SegmentEndPatch end;
    ASSERT_TRUE(segmentEndPatches(s, start, end));
    EXPECT_EQ(start.kind, Kind::Plateau);
    EXPECT_TRUE(piecesClose(start.pieces));
    EXPECT_TRUE(hasPieceEnd(start.pieces, 20, 70));
    EXPECT_EQ(start.pieces.count(), 5);
    EXPECT_EQ(end.pieces.count(), 0);

    SegmentEndPatch farStart;
    SegmentEndPatch farEnd;
    ASSERT_TRUE(segmentEndPatches(far, farStart, farEnd));
    EXPECT_EQ(farStart.pieces.count(), 0);
    EXPECT_EQ(farEnd.kind, Kind::SiteBoundary);
    EXPECT_TRUE(piecesClose(farEnd.pieces));
    EXPECT_TRUE(hasPieceEnd(farEnd.pieces, 100, 100));
}

TEST_F(SegmentEndTest, ABendKeepsItsSidesCentreAndRadiusInThePatch) {
    newOperationSerial();
    storePlateau(rectPlateau(-20, -20, 20, 20));
    // A bend about (0, -30) of radius 30 from angle 90 (the origin, inside
    // the plateau) to 150, leaving through the edge x -20; its left side
    // has radius 28, its right side 32.
    DBLaneSegment bend;
    ASSERT_TRUE(bend.buildArc({0, -30, 0}, 30, 90, 150, 4.0, 0, 0, true));
    SegmentEndPatch start;
    SegmentEndPatch end;
    ASSERT_TRUE(segmentEndPatches(bend, start, end));
    ASSERT_EQ(start.kind, Kind::Plateau);
    EXPECT_TRUE(piecesClose(start.pieces));
    int arcs = 0;
    for (int i = 0; i < start.pieces.count(); ++i) {
        const CurveSegment& p = *start.pieces.at(i);
        if (!p.isArc()) continue;
        ++arcs;
        EXPECT_NEAR(p.centre.x, 0, 1e-9);
        EXPECT_NEAR(p.centre.y, -30, 1e-9);
        EXPECT_TRUE(std::fabs(p.radius - 28) < 1e-9 || std::fabs(p.radius - 32) < 1e-9) << p.radius;
        // A short stretch of the side, not the rest of the circle.
        EXPECT_GT(p.startAngle, 90 - 1e-9);
        EXPECT_LT(p.endAngle, 150);
    }
    EXPECT_EQ(arcs, 2);
}

TEST_F(SegmentEndTest, ASegmentThatRunsIntoNothingFillsNothing) {
    newOperationSerial();
    storePlateau(rectPlateau(0, 0, 10, 10));
    SegmentEndPatch start;
    SegmentEndPatch end;
    start.kind = end.kind = 7;
    EXPECT_FALSE(segmentEndPatches(straight(1, {20, 20, 0}, {40, 20, 0}, 2.0), start, end));
    EXPECT_EQ(start.kind, 7);
    EXPECT_EQ(end.kind, 7);
    EXPECT_EQ(start.pieces.count() + end.pieces.count(), 0);
}

}  // namespace
