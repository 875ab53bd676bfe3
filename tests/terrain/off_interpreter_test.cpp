// The interpreter of opened older documents: the stored grid nodes (and no
// node, and no read past the block, for a grid a file left short), the held
// points and curved contour lines it takes, and that it hides every earlier
// constraint.
#include <vector>

#include <gtest/gtest.h>

#include "database/site_boundary.h"
#include "surface_fixture.h"
#include "terrain/off_interpreter.h"

namespace {

// A boundary over (10, 20)-(30, 50) with an nx x ny surface grid whose block
// holds `values` doubles; node (i, j) stores 100 i + j.
BoundaryItem gridBoundary(int nx, int ny, std::int64_t values) {
    BoundaryItem b;
    b.header.kind = Kind::SiteBoundary;
    initBoundaryRecord(&b);
    b.extentMin = Point3D{10.0, 20.0, 0.0};
    b.extentMax = Point3D{30.0, 50.0, 0.0};
    b.gridAColumns = nx;
    b.gridARows = ny;
    setHandleSize(b.gridAData, static_cast<std::int32_t>(values * 8));
    double* v = handleData<double>(b.gridAData);
    for (std::int64_t k = 0; k < values; ++k) v[k] = -1.0;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const std::int64_t at = static_cast<std::int64_t>(i + 1) * (ny + 2) + (j + 1);
            if (at < values) v[at] = 100.0 * i + j;
        }
    return b;
}

std::vector<ConstraintVertex> chainOf(ConstraintSet& set, int kind) {
    std::vector<ConstraintVertex> out;
    for (std::int32_t j = 0; j < set.links._count; ++j) {
        if (set.linkAt(j).kind != kind) continue;
        for (std::int32_t i = set.linkAt(j).chain.head; i >= 0; i = set.chains.at(i).next)
            out.push_back(set.chains.at(i));
    }
    return out;
}

TEST(BoundaryGridNodesTest, EveryInnerNodeAtItsPlaceWithItsStoredHeight) {
    BoundaryItem b = gridBoundary(3, 4, 5 * 6);
    ConstraintSet set;
    ASSERT_TRUE(set.setUp());
    std::vector<Point3D> data;
    Point3D low{1e101, 1e101, 1e101}, high{-1e101, -1e101, -1e101};
    ASSERT_TRUE(addBoundaryGridNodes(b, set, data, low, high));
    const std::vector<ConstraintVertex> nodes = chainOf(set, ChainKind::GridNodes);
    ASSERT_EQ(nodes.size(), 12u);
    ASSERT_EQ(data.size(), 12u);
    for (const Point3D& p : data) {
        // x steps by 10 over the 3 columns, y by 10 over the 4 rows.
        const int i = static_cast<int>((p.x - 10.0) / 10.0 + 0.5),
                  j = static_cast<int>((p.y - 20.0) / 10.0 + 0.5);
        EXPECT_DOUBLE_EQ(p.x, 10.0 + 10.0 * i);
        EXPECT_DOUBLE_EQ(p.y, 20.0 + 10.0 * j);
        EXPECT_EQ(p.z, 100.0 * i + j);
    }
    EXPECT_EQ(low.x, 10.0);
    EXPECT_EQ(high.y, 50.0);
    EXPECT_EQ(high.z, 203.0);
    freeBoundaryRecord(&b);
}

TEST(BoundaryGridNodesTest, AGridAFileLeftShortGivesNoNode) {
    const struct {
        const char* what;
        int nx, ny;
        std::int64_t values;
    } cases[] = {
        {"one column", 1, 75, 3 * 77},
        {"one row", 75, 1, 77 * 3},
        {"no nodes", 0, 0, 4},
        {"one double short", 75, 75, 77 * 77 - 1},
        {"a block for a smaller grid", 75, 75, 10 * 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BoundaryItem b = gridBoundary(c.nx, c.ny, c.values);
        ConstraintSet set;
        ASSERT_TRUE(set.setUp());
        std::vector<Point3D> data;
        Point3D low{1e101, 1e101, 1e101}, high{-1e101, -1e101, -1e101};
        EXPECT_TRUE(addBoundaryGridNodes(b, set, data, low, high));
        EXPECT_TRUE(chainOf(set, ChainKind::GridNodes).empty());
        EXPECT_TRUE(data.empty());
        EXPECT_EQ(low.x, 1e101);
        freeBoundaryRecord(&b);
    }
}

class OffInterpreterTest : public SurfaceDocumentTest {};

TEST_F(OffInterpreterTest, TakesHeldPointsAndCurvedHeldContoursOnly) {
    addPoint(1, 1, 5.0, 0x10000);
    addPoint(9, 9, 6.0, SurfaceBits::PointNew);  // new since the last build: not used
    const int curved = addContour({{0, 5}, {10, 5}}, 5.0, 0x10000);
    addContour({{0, 7}, {10, 7}}, 7.0, 0x10000);                  // not curved: nothing
    addContour({{0, 8}, {10, 8}}, 8.0, SurfaceBits::ContourNew);  // new: nothing
    doc_.contours.storage.elementAt(curved)->smooth = 1;
    OFF_Interpreter off;
    off.setMode(55000);
    ConstraintSet set;
    ASSERT_TRUE(set.setUp());
    ASSERT_EQ(off.interpret(off.tolerance(), set, 0.0, 0.0), 1);
    const std::vector<ConstraintVertex> points = chainOf(set, ChainKind::Points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].point.z, 5.0);
    int contourLinks = 0;
    for (std::int32_t j = 0; j < set.links._count; ++j)
        if (set.linkAt(j).kind == ChainKind::Contour) {
            ++contourLinks;
            EXPECT_EQ(set.linkAt(j).subkind, doc_.contours.storage.elementAt(curved)->header.itemId);
        }
    EXPECT_EQ(contourLinks, 1);
    EXPECT_FALSE(chainOf(set, ChainKind::Contour).empty());
    // The tolerance follows the curved held line only: 0.005 x its length.
    EXPECT_DOUBLE_EQ(off.tolerance(), 0.05);
    // Two frames around the data.
    EXPECT_FALSE(chainOf(set, ChainKind::FirstFrame).empty());
    EXPECT_FALSE(chainOf(set, ChainKind::SecondFrame).empty());

    ConstraintVertex old;
    EXPECT_TRUE(off.supersedes(old));
    EXPECT_TRUE(old.flags & ChainFlag::Hidden);
}

TEST_F(OffInterpreterTest, WithoutBoundaryOrMaterialNothingIsEmitted) {
    OFF_Interpreter off;
    ConstraintSet set;
    ASSERT_TRUE(set.setUp());
    ASSERT_EQ(off.interpret(off.tolerance(), set, 0.0, 0.0), 1);
    EXPECT_TRUE(chainOf(set, ChainKind::GridNodes).empty());
    EXPECT_TRUE(chainOf(set, ChainKind::FirstFrame).empty());
}

}  // namespace
