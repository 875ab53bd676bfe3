// The changed stretches between an edited contour and its unedited copy, and
// the surface elements they become.
#include <gtest/gtest.h>

#include <vector>

#include "records/contour_line.h"
#include "roads/chain_runs.h"
#include "straight_contour.h"
#include "terrain/contour_band.h"
#include "terrain/feature_geometry_set.h"

namespace {

// Five nodes make four pieces; the node indices and the end value 4 expected below depend on this.
const std::vector<Point2D> kLine = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};

// Only node 2 moves, from (20, 0) to (20, 5), so the stretch is bounded by its unmoved neighbours,
// nodes 1 and 3, in both contours.
TEST(ContourChanges, AMovedMiddleVertexIsOneStretch) {
    StraightContour unedited(kLine, 10.0);
    StraightContour edited({{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 0}}, 10.0);
    DDynArray<ContourChange> changes;
    ASSERT_TRUE(findContourChanges(unedited.line, edited.line, changes));
    // Asserted, not just expected, because elementAt(0) below needs an entry.
    ASSERT_EQ(changes._count, 1);
    const ContourChange& c = *changes.elementAt(0);
    EXPECT_EQ(c.kind, ContourChangeKind::BetweenSharedNodes);
    EXPECT_EQ(c.firstUnedited, 1);
    EXPECT_EQ(c.firstEdited, 1);
    EXPECT_EQ(c.endUnedited, 3);
    EXPECT_EQ(c.endEdited, 3);

    // The set is given the two contours rather than the list above, and the single stretch must
    // become a single element.
    FeatureGeometrySet set;
    set.addContourChanges(unedited.line, edited.line, 4.0, 0.5);
    EXPECT_EQ(set.elementCount(), 1);
}

TEST(ContourChanges, UnchangedContoursListNothing) {
    // Two separate objects with equal nodes and level: the comparison has to go by content, not
    // identity.
    StraightContour unedited(kLine, 10.0);
    StraightContour same(kLine, 10.0);
    DDynArray<ContourChange> changes;
    EXPECT_FALSE(findContourChanges(unedited.line, same.line, changes));
    EXPECT_EQ(changes._count, 0);
    FeatureGeometrySet set;
    set.addContourChanges(unedited.line, same.line, 4.0, 0.5);
    EXPECT_EQ(set.elementCount(), 0);
}

TEST(ContourChanges, AnotherLevelOrClosednessChangesTheWholeContour) {
    StraightContour unedited(kLine, 10.0);
    // Every node matches in x and y, so the level alone must trigger the change.
    StraightContour higher(kLine, 10.5);
    // Repeats its first node at the end, and shares its first two nodes with kLine, yet no shared
    // stretch may be kept.
    StraightContour closed({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 10.0);
    for (const ContourLine* other : {&higher.line, &closed.line}) {
        DDynArray<ContourChange> changes;
        ASSERT_TRUE(findContourChanges(unedited.line, *other, changes));
        ASSERT_EQ(changes._count, 1);
        EXPECT_EQ(changes.elementAt(0)->kind, ContourChangeKind::WholeContours);
        EXPECT_EQ(changes.elementAt(0)->endUnedited, 4);
        // The edited end follows the other contour's own piece count, so the two ends may differ.
        EXPECT_EQ(changes.elementAt(0)->endEdited, other->pieceCount);
    }
}

}  // namespace
