// The facing flags that the rotation preview sets on the plateau outline
// table: every ring edge and every link faces the viewer or not by its
// stored direction turned by the view's azimuth.
#include <gtest/gtest.h>

#include <vector>

#include "plateaus/plateau_fixture.h"
#include "view3d/rotation_preview.h"

namespace {

std::vector<int> ringFlags(int record) {
    LevelPolyline ring;
    EXPECT_TRUE(getPlateauBaseOutline(record, ring));
    std::vector<int> flags;
    for (int e = 0; e < ring.edgeCount; ++e) {
        std::uint8_t f = 9;
        EXPECT_TRUE(ring.getEdgeFlag(e, f)) << e;
        flags.push_back(f);
    }
    return flags;
}

std::vector<int> linkFlags(int record) {
    std::vector<int> flags;
    for (int j = 0; j < plateauLinkCount(record); ++j) {
        PlateauLink link;
        Point3D p1, p2;
        double upper = 0.0;
        EXPECT_TRUE(getPlateauLinkSegment(record, j, link, p1, p2, upper));
        flags.push_back(link.flag);
    }
    return flags;
}

// Two squares side by side: the ring's edges point 90, 90, 180, 270, 270 and
// 0 degrees, the two links 180 and 0.
TEST_F(PlateauTableTest, PreviewMarksTheRingEdgesAndLinksFacingTheViewer) {
    addPlateau(rect(0, 0, 1, 1), 5);
    addPlateau(rect(1, 0, 2, 1), 5);
    rebuildPlateauTable();
    ASSERT_EQ(plateauRecordCount(), 1);
    struct Case {
        double azimuth;
        std::vector<int> ring, links;
    } cases[] = {
        {0.0, {1, 1, 1, 0, 0, 0}, {1, 0}},
        {180.0, {0, 0, 0, 1, 1, 1}, {0, 1}},
        {-90.0, {0, 0, 1, 1, 1, 0}, {1, 0}},
    };
    for (const Case& c : cases) {
        doc_->azimuth = c.azimuth;
        markFacingPlateauEdges();
        EXPECT_EQ(ringFlags(0), c.ring) << c.azimuth;
        EXPECT_EQ(linkFlags(0), c.links) << c.azimuth;
    }
}

}  // namespace
