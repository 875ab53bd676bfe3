/*
 * Queries the height that plateaus and roads give at a point, and checks both the returned height
 * and the optional out arguments. A test adds records to the tables of doc_, asks a query about a
 * point whose place relative to the square outlines is known, and compares the answer with the
 * running height passed in. The document is shared state within a test, so one that needs a second
 * setting calls TearDown and then SetUp before adding new records. The last test runs the same
 * queries with and without precomputed boxes and expects identical results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "database/feature_heights.h"
#include "records/vertex_lists.h"
#include "document_fixture.h"

namespace {

class FeatureHeightTest : public DocumentTest {
protected:
    // A live plateau; with faces, a side face covering the square beside it.
    int addPlateau(double x0, double size, double level, std::int32_t id) {
        PlateauItem p = squarePlateau(x0, 0, size, level, id);
        return append(doc_->plateaus, p);
    }

    // A plateau with makeSlopes whose single face of `side` lies over
    // (20, 0)-(30, 10) at height h.
    int addSlopedPlateau(int side, double h, bool active = true, double c = 1.0) {
        // The level of 100 lies far from the face heights the tests use, and the outline ends at x
        // = 10. An answer of 100 at (25, 5) would therefore show that the outline was taken
        // instead of the face.
        PlateauItem p = squarePlateau(0, 0, 10, 100.0, 50);
        p.makeSlopes = 1;
        SlopeFace f = flatFace(20, 0, 10, h, active);
        // The face points take the plane height when stored; set the plane.
        f.c = c;
        // For a level plane c*z + d = 0 the height is -d/c, so h = 3 and c = 1 give d = -3. With c
        // = 0 the plane has no height at all, and d is set to 0.
        f.d = c == 0.0 ? 0.0 : -h * c;
        setPlateauSlopeFace(&p, f, 0, side);
        // The plateau keeps its own face data after this, so the local face is freed once it has
        // been stored, not before.
        freeSlopeFace(&f);
        return append(doc_->plateaus, p);
    }
};

// Both plateaus contain (5, 5). The first appended answers with 5.0 although the second is higher
// and larger, so table order decides and not the level.
TEST_F(FeatureHeightTest, FirstPlateauInTableOrderWins) {
    addPlateau(0, 10, 5.0, 11);
    addPlateau(0, 20, 9.0, 12);
    int where = 0, kind = 0, side = -1;
    std::int32_t id = 0;
    // Starting from (1, 1, 1) makes the checks below show that the normal was really written: an
    // outline reports (0, 0, 1). In the same way side starts at -1 and comes back as 0.
    Point3D normal{1, 1, 1};
    const double z = heightFromFeaturesAt(5, 5, 0.0, &where, &kind, &id, nullptr, &side, false, false, &normal);
    EXPECT_EQ(z, 5.0);
    EXPECT_EQ(where, 2);
    EXPECT_EQ(kind, Kind::Plateau);
    EXPECT_EQ(id, 11);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(normal.x, 0.0);
    EXPECT_EQ(normal.z, 1.0);
    // Only the second contains (15, 15).
    EXPECT_EQ(heightFromFeaturesAt(15, 15, 0.0, nullptr, nullptr, nullptr, nullptr, nullptr, false, false,
                                   nullptr),
              9.0);
}

// The point (5, 5) lies in the plateau and in road 3 alike, and the plateau answers. Road 4 covers
// ground that the plateau does not reach, so there the search goes on to the roads.
TEST_F(FeatureHeightTest, APointInsideAPlateauNeverSeesTheRoads) {
    addPlateau(0, 10, 5.0, 11);
    append(doc_->roads, squareRoad(0, 0, 10, 3));
    int kind = 0;
    EXPECT_EQ(heightFromFeaturesAt(5, 5, 1.0, nullptr, &kind, nullptr, nullptr, nullptr, false, false, nullptr),
              5.0);
    EXPECT_EQ(kind, Kind::Plateau);
    // Outside the plateau the road outline is found (its height comes from
    // the road subsystem).
    append(doc_->roads, squareRoad(50, 50, 10, 4));
    int where = 0;
    // The returned height is ignored here. kind still holds Plateau from the first query, so
    // reading Road afterwards proves that this call wrote it.
    heightFromFeaturesAt(55, 55, 1.0, &where, &kind, nullptr, nullptr, nullptr, false, false, nullptr);
    EXPECT_EQ(where, 2);
    EXPECT_EQ(kind, Kind::Road);
}

// With the last flag set, the inner point (5, 5) keeps the running height 1.0, while (10, 5),
// which lies on the edge x = 10, takes the level 5.0.
TEST_F(FeatureHeightTest, OutlineOnlyTakesPointsOnTheOutline) {
    addPlateau(0, 10, 5.0, 11);
    EXPECT_EQ(heightFromFeaturesAt(5, 5, 1.0, nullptr, nullptr, nullptr, nullptr, nullptr, false, true,
                                   nullptr),
              1.0);
    EXPECT_EQ(heightFromFeaturesAt(10, 5, 1.0, nullptr, nullptr, nullptr, nullptr, nullptr, false, true,
                                   nullptr),
              5.0);
}

TEST_F(FeatureHeightTest, SideZeroFacesRaiseAndSideOneFacesLower) {
    struct Case {
        int side;
        double face, running, expected;
        int where;
    };
    const Case cases[] = {
        {0, 3.0, 2.0, 3.0, 1},  // side 0 one unit above raises
        {0, 1.0, 2.0, 2.0, 0},  // one unit below: no change
        {1, 1.0, 2.0, 1.0, 1},  // side 1 one unit below lowers
        {1, 3.0, 2.0, 2.0, 0},  // one unit above: no change
        {1, 2.0, 2.0, 2.0, 1},  // exactly at the running height: taken
        {0, 2.0, 2.0, 2.0, 0},  // side 0 needs the running height below
    };
    for (const Case& c : cases) {
        // Every case needs an empty document. Without this the side 0 face at 3.0 from the first
        // case would still be there in the second and raise its 2.0 to 3.0.
        TearDown();
        SetUp();
        addSlopedPlateau(c.side, c.face);
        int where = 0, face = -1, side = -1;
        Point3D normal;
        const double z = heightFromFeaturesAt(25, 5, c.running, &where, nullptr, nullptr, &face, &side, false,
                                              false, &normal);
        EXPECT_EQ(z, c.expected) << "side " << c.side << " face " << c.face;
        EXPECT_EQ(where, c.where) << "side " << c.side << " face " << c.face;
        // where stays 0 when no face is taken, so the face details are compared just for the cases
        // that hit. A face reports a normal with z = -1 on both sides, the opposite sign to a
        // plateau outline.
        if (c.where == 1) {
            EXPECT_EQ(face, 0);
            EXPECT_EQ(side, c.side);
            EXPECT_EQ(normal.z, -1.0);
        }
    }
}

TEST_F(FeatureHeightTest, InactiveFacesVerticalPlanesAndUnslopedPlateausGiveNothing) {
    // An active side 0 face at 3.0 would raise the running height 2.0, as the case table above
    // shows. The inactive flag alone makes the difference here.
    addSlopedPlateau(0, 3.0, false);
    EXPECT_EQ(heightFromFeaturesAt(25, 5, 2.0, nullptr, nullptr, nullptr, nullptr, nullptr, false, false,
                                   nullptr),
              2.0);
    TearDown();
    SetUp();
    addSlopedPlateau(0, 3.0, true, 0.0);  // c = 0
    const double z = heightFromFeaturesAt(25, 5, 2.0, nullptr, nullptr, nullptr, nullptr, nullptr, false, false,
                                          nullptr);
    // Dividing by c = 0 would give an infinity or NaN. The finite check states that rule apart
    // from the expected height.
    EXPECT_TRUE(std::isfinite(z));
    EXPECT_EQ(z, 2.0);
    TearDown();
    SetUp();
    addPlateau(0, 10, 5.0, 1);  // makeSlopes 0
    // The first of the two flags is true here and leaves the outline out: with it false, this same
    // plateau answers 5.0 at (5, 5) in the first test.
    EXPECT_EQ(heightFromFeaturesAt(5, 5, 2.0, nullptr, nullptr, nullptr, nullptr, nullptr, true, false,
                                   nullptr),
              2.0);
}

TEST_F(FeatureHeightTest, PlateausOutsideThePlanViewNeedTheirOption) {
    addPlateau(0, 10, 5.0, 11);
    doc_->viewKind = 6;
    // The point is inside the outline, yet with viewKind 6 the height stays 1.0 until
    // plateausIn3DModel is set.
    EXPECT_EQ(heightFromFeaturesAt(5, 5, 1.0, nullptr, nullptr, nullptr, nullptr, nullptr, false, false,
                                   nullptr),
              1.0);
    doc_->plateausIn3DModel = 1;
    EXPECT_EQ(heightFromFeaturesAt(5, 5, 1.0, nullptr, nullptr, nullptr, nullptr, nullptr, false, false,
                                   nullptr),
              5.0);
    // Plateaus flagged with bit 8 are left out.
    plateauRecordAt(0)->props.flags = 0x100;
    EXPECT_EQ(heightFromFeaturesAt(5, 5, 1.0, nullptr, nullptr, nullptr, nullptr, nullptr, false, false,
                                   nullptr),
              1.0);
}

TEST_F(FeatureHeightTest, NothingAroundKeepsTheHeight) {
    addPlateau(0, 10, 5.0, 11);
    // A miss writes nothing to the out arguments, so where keeps its 9. Callers must set a start
    // value themselves if they want to recognise a miss.
    int where = 9;
    EXPECT_EQ(heightFromFeaturesAt(50, 50, 1.5, &where, nullptr, nullptr, nullptr, nullptr, false, false,
                                   nullptr),
              1.5);
    EXPECT_EQ(where, 9);
    Point3D p{50, 50, 1.5};
    // With the three sources switched on, it is the distance from the plateau and not a disabled
    // option that leaves the height alone.
    doc_->roadsIn3DModel = doc_->settings.view3DPaths = doc_->plateausIn3DModel = 1;
    designedHeightAt(p);
    EXPECT_EQ(p.z, 1.5);
}

TEST_F(FeatureHeightTest, DesignedHeightFollowsTheSourceOptions) {
    addPlateau(0, 10, 5.0, 11);
    addPlateau(0, 20, 9.0, 12);
    Point3D p{5, 5, 1.0};
    doc_->roadsIn3DModel = doc_->settings.view3DPaths = doc_->plateausIn3DModel = 0;
    designedHeightAt(p);  // no source enabled
    EXPECT_EQ(p.z, 1.0);
    doc_->plateausIn3DModel = 1;  // plateau class 1
    designedHeightAt(p);
    // Both plateaus contain the point. The answer is the 5.0 of the first in the table, the same
    // rule as for heightFromFeaturesAt.
    EXPECT_EQ(p.z, 5.0);
    // Class 2 takes only crossing or road-linked plateaus: none here.
    Point3D q{5, 5, 1.0};
    doc_->plateausIn3DModel = 0;
    doc_->roadsIn3DModel = 1;
    designedHeightAt(q);
    EXPECT_EQ(q.z, 1.0);
}

// A side 0 face lifts z to its plane and a side 1 face brings it down: 2 becomes 3, 4 stays 4, and
// on side 1 the 4 becomes 3. The function returns false even when it has changed z, so the result
// must not be read as "height changed".
TEST_F(FeatureHeightTest, ClassHeightFacesMoveZTowardsThePlane) {
    addSlopedPlateau(0, 3.0);
    Point3D p{25, 5, 2.0};
    EXPECT_FALSE(plateauClassHeightAt(p, 1, 0));
    EXPECT_EQ(p.z, 3.0);
    Point3D q{25, 5, 4.0};
    EXPECT_FALSE(plateauClassHeightAt(q, 1, 0));
    EXPECT_EQ(q.z, 4.0);
    TearDown();
    SetUp();
    addSlopedPlateau(1, 3.0);
    Point3D r{25, 5, 4.0};
    EXPECT_FALSE(plateauClassHeightAt(r, 1, 1));
    EXPECT_EQ(r.z, 3.0);
}

TEST_F(FeatureHeightTest, RoadLinkKindNeedsTheLinkFlag) {
    PlateauItem p = squarePlateau(0, 0, 10, 0, 1);
    EdgeLink toPath{Kind::Path, 4, 0, 0};
    setPlateauEdgeLink(&p, toPath, 2);
    // The link to a path is already stored on edge 2, but without the 0x40000 flag it is not
    // reported.
    EXPECT_EQ(plateauRoadLinkKind(&p), 0);
    p.props.flags = 0x40000;
    EXPECT_EQ(plateauRoadLinkKind(&p), Kind::Path);
    EdgeLink toRoad{Kind::Road, 5, 0, 0};
    setPlateauEdgeLink(&p, toRoad, 1);
    // Edge 2 still links to the path while edge 1 now links to a road, and the road is the answer.
    // This does not tell whether the lower edge or the kind decides.
    EXPECT_EQ(plateauRoadLinkKind(&p), Kind::Road);
    // The closing edge (nodeCount - 1) is not looked at.
    PlateauItem q = squarePlateau(0, 0, 10, 0, 2);
    q.props.flags = 0x40000;
    setPlateauEdgeLink(&q, toRoad, 4);
    EXPECT_EQ(plateauRoadLinkKind(&q), 0);
    append(doc_->plateaus, p);
    append(doc_->plateaus, q);
}

// Two sloped plateaus whose faces overlap beside them, and a road: over a
// grid of points through the outlines, the faces and the gaps between them,
// a query given the features' boxes answers exactly as one without them.
TEST_F(FeatureHeightTest, FeatureBoxesSkipOnlyFeaturesThatCannotReachThePoint) {
    const auto sloped = [&](double x0, double level, std::int32_t id, double faceX0, double h, int side) {
        PlateauItem p = squarePlateau(x0, 0, 10, level, id);
        p.makeSlopes = 1;
        SlopeFace f = flatFace(faceX0, 0, 10, h, true);
        f.c = 1.0;
        f.d = -h;
        setPlateauSlopeFace(&p, f, 0, side);
        freeSlopeFace(&f);
        append(doc_->plateaus, p);
    };
    // The outlines span x 0 to 10 and 40 to 50, the faces 20 to 30 and 25 to 35. Between 25 and 30
    // a raising face at 3.0 and a lowering face at 1.0 overlap around the running height 2.0.
    sloped(0, 100.0, 50, 20, 3.0, 0);
    sloped(40, 7.0, 51, 25, 1.0, 1);
    append(doc_->roads, squareRoad(60, 0, 10, 3));
    // The boxes are taken after the last append, because they hold one entry for each record in
    // the tables at that time.
    const FeatureHeightBoxes boxes = featureHeightBoxes();
    ASSERT_EQ(boxes.plateaus.size(), 2u);
    ASSERT_EQ(boxes.roads.size(), 1u);
    // A plateau's box reaches over its faces.
    EXPECT_EQ(boxes.plateaus[0].x0, 0.0);
    EXPECT_EQ(boxes.plateaus[0].x1, 30.0);
    // The face starts at 25, well before the outline at 40, so the box has to grow to the left as
    // well as to the right.
    EXPECT_EQ(boxes.plateaus[1].x0, 25.0);
    EXPECT_FALSE(boxes.plateaus[1].mayHold(24.0, 5.0));
    // A NaN coordinate is not ruled out by the box, so the full test still decides about it and
    // the answer is the same with or without boxes.
    EXPECT_TRUE(boxes.plateaus[1].mayHold(std::nan(""), 5.0));
    int hits = 0;
    for (double x = -5.0; x <= 75.0; x += 0.5)
        for (double y = -5.0; y <= 15.0; y += 0.5)
            for (bool outlineOnly : {false, true}) {
                // Both runs start from the same values. On a miss the untouched out arguments then
                // compare equal instead of failing the test.
                int where[2] = {0, 0}, kind[2] = {0, 0}, face[2] = {-1, -1}, side[2] = {-1, -1};
                std::int32_t id[2] = {0, 0};
                Point3D normal[2] = {{9, 9, 9}, {9, 9, 9}};
                double z[2];
                for (int k = 0; k < 2; ++k)
                    z[k] = heightFromFeaturesAt(x, y, 2.0, &where[k], &kind[k], &id[k], &face[k], &side[k],
                                                false, outlineOnly, &normal[k], k == 0 ? nullptr : &boxes);
                const std::string at = std::to_string(x) + "," + std::to_string(y);
                // The comparison is exact and not within a tolerance, since the boxes may skip
                // work but must not alter a result.
                EXPECT_EQ(z[0], z[1]) << at;
                EXPECT_EQ(where[0], where[1]) << at;
                EXPECT_EQ(kind[0], kind[1]) << at;
                EXPECT_EQ(id[0], id[1]) << at;
                EXPECT_EQ(face[0], face[1]) << at;
                EXPECT_EQ(side[0], side[1]) << at;
                EXPECT_EQ(normal[0].z, normal[1].z) << at;
                EXPECT_EQ(sideSlopeHeightAt(x, y, 2.0), sideSlopeHeightAt(x, y, 2.0, &boxes)) << at;
                hits += where[0] != 0;
            }
    // Guards against a grid that meets nothing, where equal misses would pass. Each plateau
    // outline has 19 by 19 = 361 grid points strictly inside, so the two together already exceed
    // 500.
    EXPECT_GT(hits, 500) << "the grid meets the outlines and the faces";
}

}  // namespace
