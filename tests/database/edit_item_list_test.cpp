// Dimensions attached to outline edges following the grip edits of the
// outline, and their write-back.
#include <gtest/gtest.h>

#include <cmath>

#include "edit_fixture.h"

#include "geometry/edit_item_list.h"

namespace {

// The tests share one cycle: insert dimensions, collect those of one feature into a list, bind
// them to the outline's vertices, edit the list, and write it back to the table.
class EditItemListTest : public EditDocumentTest {
protected:
    // A dimension of the feature (owner kind 9, link 3) measuring a to b,
    // its dimension line offset by (0, 2).
    int insertDimension(Point3D a, Point3D b, std::int32_t link = 3) {
        // p3 and p4 are the measured points, which binding compares with the outline. p1 and p2
        // are the ends of the dimension line.
        DimensionRecord d;
        d.header.kind = Kind::Dimension;
        d.header.ownerKind = Kind::Polyline;
        d.header.linkId = link;
        d.p3 = a;
        d.p4 = b;
        d.p1 = {a.x, a.y + 2, 0};
        d.p2 = {b.x, b.y + 2, 0};
        return insertItem(Kind::Dimension, &d.header);
    }
    DimensionRecord& dimensionAt(int i) { return *tableRecord<DimensionRecord>(doc_.dimensions, i); }

    // The open outline (0,0), (10,0), (20,0), (30,0), (40,0), (50,0).
    Point3D outline_[6] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}, {50, 0, 0}};
};

TEST_F(EditItemListTest, CollectsTheFeaturesDimensionsAndBindsThem) {
    insertDimension(outline_[2], outline_[3]);
    insertDimension(outline_[3], outline_[4]);
    insertDimension(outline_[0], outline_[1], 4);  // another feature
    EditItemList list;
    // Both the owner kind and the link must match, so the dimension with link 4 stays out.
    ASSERT_TRUE(list.collectDimensions(Kind::Polyline, 3));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0)->index, 0);
    // Collecting does not bind: the vertex number is -1 until an outline has been given, and a
    // null outline is refused.
    EXPECT_EQ(list.at(0)->firstVertex, -1);
    EXPECT_FALSE(list.bindToVertices(nullptr, 6));
    ASSERT_TRUE(list.bindToVertices(outline_, 6));
    EXPECT_EQ(list.at(0)->firstVertex, 2);
    EXPECT_EQ(list.at(0)->secondVertex, 3);
    EXPECT_EQ(list.at(1)->firstVertex, 3);
    EXPECT_EQ(list.at(1)->secondVertex, 4);
}

TEST_F(EditItemListTest, ClosingEdgeBindsToTheRepeatedLastVertex) {
    const Point3D closed[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    insertDimension(closed[0], closed[3]);
    EditItemList list;
    list.collectDimensions(Kind::Polyline, 3);
    list.bindToVertices(closed, 5);
    // The point (0, 0) is both vertex 0 and vertex 4. The last one is chosen because 4 and 3 are
    // neighbours along the outline, while 0 and 3 are not.
    EXPECT_EQ(list.at(0)->firstVertex, 4);
    EXPECT_EQ(list.at(0)->secondVertex, 3);
}

TEST_F(EditItemListTest, InsertingAVertexSplitsTheDimensionOverThatEdge) {
    insertDimension(outline_[2], outline_[3]);
    insertDimension(outline_[3], outline_[4]);
    EditItemList list;
    list.collectDimensions(Kind::Polyline, 3);
    list.bindToVertices(outline_, 6);
    // The vertices are given in falling order here, so the call is refused and the bindings stay
    // as they were.
    EXPECT_FALSE(list.insertVertices(3, 2, 1));
    ASSERT_TRUE(list.insertVertices(2, 3, 1));
    ASSERT_EQ(list.count(), 3);
    struct Expect {
        int first, second, index;
        bool changed;
    };
    // One vertex goes in between 2 and 3 and becomes number 3, so old 3 and 4 become 4 and 5. The
    // split dimension keeps 2-3, and its other half, 3-4, is a new entry with index -1. The second
    // dimension is merely renumbered to 4-5 and so is not marked as changed.
    const Expect expected[3] = {{2, 3, 0, true}, {4, 5, 1, false}, {3, 4, -1, true}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.at(i)->firstVertex, expected[i].first) << i;
        EXPECT_EQ(list.at(i)->secondVertex, expected[i].second) << i;
        EXPECT_EQ(list.at(i)->index, expected[i].index) << i;
        EXPECT_EQ((list.at(i)->flags & EditItemFlag::Changed) != 0, expected[i].changed) << i;
    }
}

TEST_F(EditItemListTest, RemovedVertexDetachesAndWriteBackDeletes) {
    const int d0 = insertDimension(outline_[2], outline_[3]);
    const int d1 = insertDimension(outline_[4], outline_[5]);
    // A new operation keeps the write-back apart from the insertions above.
    newOperationSerial();
    EditItemList list;
    list.collectDimensions(Kind::Polyline, 3);
    list.bindToVertices(outline_, 6);
    // Vertex 3 ended the first dimension, which loses its hold. The second moves down from 4-5 to
    // 3-4 but measures the same points, so its record is left alone by the write-back.
    ASSERT_TRUE(list.removeVertices(3, 1));
    EXPECT_NE(list.at(0)->flags & EditItemFlag::Detached, 0u);
    EXPECT_EQ(list.at(1)->firstVertex, 3);
    EXPECT_EQ(list.at(1)->secondVertex, 4);
    list.writeBack();
    EXPECT_LT(dimensionAt(d0).header.state, 0);
    EXPECT_EQ(dimensionAt(d1).header.state, StateNormal);
    EXPECT_EQ(doc_.dimensions.count, 2);  // nothing was inserted
}

TEST_F(EditItemListTest, FollowingMovedVerticesKeepsTheDimensionLinesSide) {
    const int d0 = insertDimension(outline_[2], outline_[3]);
    newOperationSerial();
    EditItemList list;
    list.collectDimensions(Kind::Polyline, 3);
    list.bindToVertices(outline_, 6);
    // Vertex 3 moves up: the edge from (20,0) to (30,10).
    outline_[3] = {30, 10, 1};
    ASSERT_TRUE(list.followVertices(outline_, 6));
    const DimensionRecord& d = list.at(0)->dimension;
    // The measured point takes the vertex's height as well as its position.
    EXPECT_EQ(d.p4.z, 1);
    // The line stays 2 away on the same (left) side of the edge.
    const double s = 2 / std::sqrt(2.0);
    // The edge now runs along (1, 1), so its left normal is (-1, 1) / sqrt(2). Two units along it
    // is about (-1.414, 1.414), which puts the line's ends near (18.586, 1.414) and (28.586,
    // 11.414).
    EXPECT_NEAR(d.p1.x, 20 - s, 1e-12);
    EXPECT_NEAR(d.p1.y, s, 1e-12);
    EXPECT_NEAR(d.p2.x, 30 - s, 1e-12);
    EXPECT_NEAR(d.p2.y, 10 + s, 1e-12);
    EXPECT_NE(list.at(0)->flags & EditItemFlag::Changed, 0u);

    // A changed dimension is replaced, not overwritten: the old record is marked deleted, and a
    // new one with its own item id goes into slot 1.
    list.writeBack();
    EXPECT_LT(dimensionAt(d0).header.state, 0);
    ASSERT_EQ(doc_.dimensions.count, 2);
    EXPECT_EQ(dimensionAt(1).p4.y, 10);
    EXPECT_NE(dimensionAt(1).header.itemId, dimensionAt(d0).header.itemId);
}

TEST_F(EditItemListTest, CollapsedDimensionIsDetached) {
    const int d0 = insertDimension(outline_[2], outline_[3]);
    newOperationSerial();
    EditItemList list;
    list.collectDimensions(Kind::Polyline, 3);
    list.bindToVertices(outline_, 6);
    // Both measured points now coincide, leaving no length to dimension. The write-back deletes
    // the record and inserts none, so the count stays 1.
    outline_[3] = outline_[2];
    list.followVertices(outline_, 6);
    EXPECT_NE(list.at(0)->flags & EditItemFlag::Detached, 0u);
    list.writeBack();
    EXPECT_LT(dimensionAt(d0).header.state, 0);
    EXPECT_EQ(doc_.dimensions.count, 1);
}

TEST_F(EditItemListTest, RedrawActions) {
    insertDimension(outline_[2], outline_[3]);
    EditItemList list;
    list.collectDimensions(Kind::Polyline, 3);
    // Drawing with 0 as the second argument answers false, while erasing accepts it. Action 3 is
    // refused as soon as an item passes the filter.
    EXPECT_FALSE(list.redraw(EditItemRedraw::Draw, 0));
    EXPECT_TRUE(list.redraw(EditItemRedraw::Draw, 1));
    EXPECT_TRUE(list.redraw(EditItemRedraw::Erase, 0));
    EXPECT_FALSE(list.redraw(3, 1));
    // An action nobody passes the filter for is never looked at.
    EXPECT_TRUE(list.redraw(3 | EditItemRedraw::SkipStored | EditItemRedraw::SkipNew, 1));
}

}  // namespace
