// The designed surface: the height query with the designed flag answers the
// site features on the terrain (a pad's level inside it, its slope faces
// round it, the terrain beyond), the terrain without the flag; and the ponds
// of a pad sunk into flat ground are found.
#include <gtest/gtest.h>

#include <cmath>

#include "contour_test_support.h"

#include "contours/pond_results.h"
#include "database/item_insertion.h"
#include "database/plateau_records.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/side_slopes.h"
#include "records/vertex_lists.h"
#include "terrain/terrain_elevation.h"

namespace {

class DesignedSurfaceTest : public contour_test::FinderDocumentTest {
protected:
    // Flat ground at 0 over (0, 0)-(40, 40), one node a metre, with its
    // terrain surface; the plain plateaus shown in the 3D site model.
    void SetUp() override {
        FinderDocumentTest::SetUp();
        installSurface(contour_test::TestGrid(41, 41, [](int, int) { return 0.0; }));
        const double window[4] = {-50.0, -50.0, 100.0, 100.0};
        for (int k = 0; k < 4; ++k) doc_->worldWindow[k] = window[k];
        doc_->minElevation = -10.0;
        doc_->maxElevation = 10.0;
        doc_->plateausIn3DModel = 1;
    }

    // A pad over (15, 15)-(25, 25) at the level with 45 degree slopes on
    // both sides.
    void addPad(double level) {
        PlateauItem p;
        p.header.kind = Kind::Plateau;
        p.header.state = 1;
        initPlateauRecord(&p);
        const double corners[5][2] = {{15, 15}, {25, 15}, {25, 25}, {15, 25}, {15, 15}};
        for (int i = 0; i < 5; ++i) setPlateauNode(&p, Point3D{corners[i][0], corners[i][1], level}, i);
        p.level = level;
        p.makeSlopes = 1;
        for (int j = 0; j < 4; ++j)
            for (int side = 0; side < 2; ++side) {
                SlopeFace f;
                initSlopeFace(&f);
                f.angle = side == 0 ? -45.0 : 45.0;
                setPlateauSlopeFace(&p, f, j, side);
                freeSlopeFace(&f);
            }
        ASSERT_TRUE(buildPlateauSlopeFaces(&p));
        ASSERT_GE(insertItem(&p.header), 0);
        freePlateauRecord(&p);
        rebuildPlateauTable();
    }

    static double heightAt(double x, double y, int designed) {
        Point3D p{x, y, 99.0};
        surfaceElevationAt(p, designed, 0, nullptr);
        return p.z;
    }
};

TEST_F(DesignedSurfaceTest, APadAtFiveOnFlatGroundGivesItsLevelItsSlopeAndTheGroundBeyond) {
    addPad(5.0);
    struct Case {
        double x, y, designed;
    };
    const Case cases[] = {
        {20, 20, 5.0},  // on the pad
        {16, 24, 5.0},  // near its corner, still on it
        {27, 20, 3.0},  // 2 m out on the 45 degree fill slope
        {20, 11, 1.0},  // 4 m out on the other side
        {32, 20, 0.0},  // beyond the slope's foot
        {2, 38, 0.0},   // far away
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(heightAt(c.x, c.y, 1), c.designed, 1e-9) << c.x << ", " << c.y;
        EXPECT_NEAR(heightAt(c.x, c.y, 0), 0.0, 1e-9) << "the terrain at " << c.x << ", " << c.y;
    }
    // Plateaus left out of the 3D site model are not part of it.
    doc_->plateausIn3DModel = 0;
    EXPECT_NEAR(heightAt(20, 20, 1), 0.0, 1e-9);
}

TEST_F(DesignedSurfaceTest, APadSunkIntoTheGroundHoldsAPond) {
    addPad(-3.0);
    EXPECT_NEAR(heightAt(20, 20, 1), -3.0, 1e-9);
    EXPECT_NEAR(heightAt(27, 20, 1), -1.0, 1e-9) << "on the cut slope";
    doc_->ponds->pondsShown = 1;
    updatePonds(doc_->ponds);
    ASSERT_EQ(doc_->ponds->state(), PondSlot::kCurrent);
    Point3D inPad{20, 20, 0};
    ASSERT_TRUE(doc_->ponds->waterLevelAt(inPad));
    EXPECT_GT(inPad.z, -3.0);
    EXPECT_LE(inPad.z, 0.0);
    Point3D outside{5, 5, 0};
    EXPECT_FALSE(doc_->ponds->waterLevelAt(outside));
}

}  // namespace
