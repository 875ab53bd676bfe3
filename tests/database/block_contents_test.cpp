// The member lists of a block as one body: snap points, nearest points and
// intersections among the members, the tile masks, and their release.
#include <gtest/gtest.h>

#include <cmath>

#include "insertion_fixture.h"
#include "item_builders.h"

#include "database/blocks.h"
#include "database/tile_index.h"
#include "geometry/block_contents.h"

namespace {

class BlockContentsTest : public InsertionDocumentTest {
protected:
    BlockContentsTest() : InsertionDocumentTest(false) {}
    void SetUp() override {
        InsertionDocumentTest::SetUp();
        initBlockRecord(&block_);
    }
    void TearDown() override {
        releaseBlockMembers(&block_);
        InsertionDocumentTest::TearDown();
    }

    static LineItem lineFrom(double x1, double y1, double x2, double y2, std::uint32_t flags = 0) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {x1, y1, 0};
        l.end = {x2, y2, 0};
        l.props.flags = flags;
        return l;
    }
    template <class T>
    void add(const T& record) {
        addItemToBlock(&block_, &record.header);
    }
    LineItem& memberLine(int i) { return handleData<LineItem>(block_.lists[1].members)[i]; }

    BlockItem block_;
};

TEST_F(BlockContentsTest, SnapPointOfTextsOnlyIsNone) {
    DBText text;
    text.header.kind = Kind::Text;
    text.box.x = 3;
    text.box.y = 3;
    add(text);
    Point2D p{3, 3};
    EXPECT_EQ(nearestBlockSnapPoint(&block_, p, false, 0, 0), kHugeValue);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 3);
}

TEST_F(BlockContentsTest, SnapPointIsTheNearestMembersAndSkipsNoPickMembers) {
    add(lineFrom(0, 0, 10, 0, ItemFlag::BlockMemberNoPick));
    add(lineFrom(0, 5, 10, 5));
    Point2D p{0.5, 0.2};
    // The end point (0, 0) of the first line is nearer, but it carries the no-pick bit.
    const double d = nearestBlockSnapPoint(&block_, p, false, 0, 0);
    EXPECT_NEAR(d, std::hypot(0.5, 4.8), 1e-12);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 5);
}

TEST_F(BlockContentsTest, BlockReferenceMemberSnapsAtDistanceZero) {
    add(lineFrom(0, 0, 10, 0));
    BlockReferenceItem ref;
    ref.header.kind = Kind::BlockReference;
    ref.insertion = {50, 50, 0};
    add(ref);
    Point2D p{1, 1};
    EXPECT_EQ(nearestBlockSnapPoint(&block_, p, false, 0, 0), 0.0);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 1);
}

TEST_F(BlockContentsTest, NearestMemberAndIntersectionWithTheReferenceHit) {
    add(lineFrom(0, 0, 10, 10));
    add(lineFrom(0, 10, 10, 0));
    add(lineFrom(0, 4, 10, 4, ItemFlag::BlockMemberNoPick));
    ItemHit reference;  // empty: the first member in reach becomes the nearest
    BlockSnapResult r;
    r.bestDistance = 0.0;  // ignored while no reference hit is present
    snapInsideBlock(&block_, {5.5, 5}, 2.0, reference, r, false, 0, 0);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(reference.kind, 2);
    // The second line passes as near as the first (0.354): it does not
    // replace it, but its crossing with the first is found.
    EXPECT_NEAR(r.bestDistance, std::sqrt(0.125), 1e-12);
    EXPECT_NEAR(r.nearest.x, 5.25, 1e-12);
    ASSERT_TRUE(r.intersectionFound);
    EXPECT_NEAR(r.intersection.x, 5, 1e-12);
    EXPECT_NEAR(r.intersection.y, 5, 1e-12);
    EXPECT_NEAR(r.bestIntersectionDistance, 0.5, 1e-12);
}

TEST_F(BlockContentsTest, TileFilterSkipsMembersOffTheCursorTile) {
    add(lineFrom(1, 1, 5, 1));
    computeBlockTileMask(&block_, documentTiles());
    const TileBit cursor = tileBitOfPoint(2, 1.5);
    ASSERT_NE(cursor.bit, 0u);
    ItemHit reference;
    BlockSnapResult on;
    snapInsideBlock(&block_, {2, 1.5}, 2.0, reference, on, true, cursor.word, cursor.bit);
    EXPECT_TRUE(on.found);
    // A mask that no member shares finds nothing.
    const TileBit far = tileBitOfPoint(75, 55);
    ASSERT_NE(far.bit, 0u);
    ItemHit none;
    BlockSnapResult off;
    snapInsideBlock(&block_, {2, 1.5}, 2.0, none, off, true, far.word, far.bit);
    EXPECT_FALSE(off.found);
    Point2D p{2, 1.5};
    EXPECT_EQ(nearestBlockSnapPoint(&block_, p, true, far.word, far.bit), kHugeValue);
}

TEST_F(BlockContentsTest, TileMaskIsTheUnionOfTheMembersMasks) {
    computeBlockTileMask(&block_, documentTiles());
    EXPECT_EQ(block_.header.tileMaskLow, 0u);
    EXPECT_EQ(block_.header.tileMaskHigh, 0u);

    add(lineFrom(1, 1, 2, 1));      // bottom left corner
    add(lineFrom(78, 58, 79, 59));  // top right corner
    computeBlockTileMask(&block_, documentTiles());
    const ItemHeader& a = memberLine(0).header;
    const ItemHeader& b = memberLine(1).header;
    EXPECT_NE(a.tileMaskLow, 0u);
    EXPECT_EQ(a.tileMaskHigh, 0u);
    EXPECT_NE(b.tileMaskHigh, 0u);
    EXPECT_EQ(block_.header.tileMaskLow, a.tileMaskLow | b.tileMaskLow);
    EXPECT_EQ(block_.header.tileMaskHigh, a.tileMaskHigh | b.tileMaskHigh);
}

TEST_F(BlockContentsTest, ReleaseEmptiesEveryListAndMayRunTwice) {
    add(lineFrom(0, 0, 1, 1));
    DBText text;
    text.header.kind = Kind::Text;
    add(text);
    releaseBlockMembers(&block_);
    for (const BlockMemberList& list : block_.lists) {
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.members, nullptr);
    }
    releaseBlockMembers(&block_);
    // Cleared lists own nothing and release nothing.
    initBlockRecord(&block_);
    BlockItem copy = block_;
    clearBlockMemberLists(&copy);
    for (const BlockMemberList& list : copy.lists) EXPECT_EQ(list.members, nullptr);
}

}  // namespace
