// The outline lookup behind the elevation read-out: among nested plateaus the
// innermost outline holding the point wins.
#include <gtest/gtest.h>

#include "plateaus/plateau_fixture.h"
#include "plateaus/outline_level.h"
#include "tools/input_routing.h"

namespace {

using InnermostOutlineTest = PlateauTableTest;

TEST_F(InnermostOutlineTest, TheInnermostHoldingOutlineWins) {
    addPlateau(rect(0, 0, 10, 10), 5);
    addPlateau(rect(4, 4, 6, 6), 8);
    rebuildPlateauTable();
    ASSERT_EQ(plateauRecordCount(), 2);
    struct Case {
        const char* name;
        Point2D point;
        int result;  // the polygon test of the first (outermost) hit
        int record;
        int outline;
    };
    const Case cases[] = {
        {"inside the inner plateau", {5, 5}, 2, 1, 0},
        {"on the inner plateau's edge", {4, 5}, 2, 1, 0},
        {"inside the outer plateau only", {2, 2}, 2, 0, 0},
        {"on the outer plateau's edge", {0, 5}, 1, 0, 0},
        {"outside both", {20, 20}, 0, -1, -1},
    };
    for (const Case& c : cases) {
        int record = -1;
        int outline = -1;
        EXPECT_EQ(findInnermostOutline(0, record, outline, c.point), c.result) << c.name;
        EXPECT_EQ(record, c.record) << c.name;
        EXPECT_EQ(outline, c.outline) << c.name;
    }
    releasePlateauTable();
}

}  // namespace
