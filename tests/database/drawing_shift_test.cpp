// Shifting the whole drawing: a tiny offset changes nothing, the reference
// point and every item's box move by the offset, and blocks stay.
#include <gtest/gtest.h>

#include <vector>

#include "database/document_tables.h"
#include "database/drawing_shift.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "document_fixture.h"
#include "geometry/item_extents.h"
#include "item_builders.h"
#include "database/view_mapping.h"

namespace {

// Fills the document with one line, arc, polyline, plateau, road and dimension, so a shift has to
// handle each of these record types. The tests compare item boxes and the centroid before and
// after the shift.
class DrawingShiftTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {100, 200, 3};
        l.end = {140, 260, 4};
        append(doc_->lines, l);
        append(doc_->circles, circleOf(Kind::Arc, -50, 20, 5, 10, 80));
        VertexListItem v;
        v.header.kind = Kind::Polyline;
        initVertexList(&v);
        Point3D pts[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
        for (int i = 0; i < 3; ++i) setCurveVertex(&v, &pts[i], i);
        // The list is not freed here. The table's record takes over its vertex buffer, and
        // TearDown frees it from there.
        append(doc_->vertexLists, v);
        plateau_ = append(doc_->plateaus, squarePlateau(500, 500, 20, 7, 1));
        road_ = append(doc_->roads, squareRoad(-300, 40, 15, 2));
        DimensionRecord d;
        d.header.kind = Kind::Dimension;
        d.p1 = {10, 10, 0};
        d.p2 = {30, 10, 0};
        d.p3 = {10, 14, 0};
        d.p4 = {30, 14, 0};
        d.text.box.setReference(20, 14, 4, 2, 513);
        d.text.box.validate();
        dimension_ = append(doc_->dimensions, d);
    }
    // The order matters: buffers owned by records are released while the tables can still be read,
    // then the table storage is disposed of, and the base fixture comes last because the document
    // is needed until then.
    void TearDown() override {
        for (int i = 0; i < doc_->vertexLists.count; ++i)
            freeVertexList(tableRecord<VertexListItem>(doc_->vertexLists, i));
        releaseItemBuffers(&tableRecord<DimensionRecord>(doc_->dimensions, dimension_)->header);
        for (RecordTable* t : {&doc_->circles, &doc_->vertexLists, &doc_->dimensions})
            disposeHandle(t->storage);
        releaseDocumentViews(doc_);
        DocumentTest::TearDown();
    }
    // The pointers lead into the table storage and are looked up anew on each call, so a box
    // measured after a shift comes from the current records.
    std::vector<ItemHeader*> items() {
        return {&tableRecord<LineItem>(doc_->lines, 0)->header,
                &tableRecord<CircleItem>(doc_->circles, 0)->header,
                &tableRecord<VertexListItem>(doc_->vertexLists, 0)->header,
                &tableRecord<PlateauItem>(doc_->plateaus, plateau_)->header,
                &tableRecord<RoadItem>(doc_->roads, road_)->header,
                &tableRecord<DimensionRecord>(doc_->dimensions, dimension_)->header};
    }
    // Gives two corners per item in the order of items(), low then high. Entry 5 is therefore the
    // high corner of item 2, the polyline.
    std::vector<Point3D> boxes() {
        std::vector<Point3D> out;
        for (ItemHeader* h : items()) {
            Point3D lo, hi;
            GetItemBox(h, lo, hi);
            out.push_back(lo);
            out.push_back(hi);
        }
        return out;
    }
    int plateau_ = 0;
    int road_ = 0;
    int dimension_ = 0;
};

}  // namespace

TEST_F(DrawingShiftTest, TinyShiftChangesNothing) {
    const auto before = boxes();
    // A shift too small to apply still answers true. The boxes are then compared exactly, since
    // even a movement of 1e-9 would count as a change.
    EXPECT_TRUE(shiftDrawing(1e-9, -1e-9));
    const auto after = boxes();
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x);
        EXPECT_EQ(after[i].y, before[i].y);
    }
}

TEST_F(DrawingShiftTest, CentroidAndEveryBoxMoveByTheOffset) {
    Point2D c0;
    // The plateau spans x from 500 to 520, and its start is counted again as the closing node, so
    // the mean is 2540 / 5 = 508 and not the middle, 510.
    computeDrawingCentroid(c0);
    // The plateau's five nodes (closing node included) come before drafting items.
    EXPECT_NEAR(c0.x, (500 + 520 + 520 + 500 + 500) / 5.0, 1e-9);
    const auto before = boxes();
    // Both offsets are exact in binary, so the tolerance below covers just the rounding in the
    // shifted coordinates.
    const double dx = 1234.5, dy = -987.25;
    shiftDrawing(dx, dy);
    Point2D c1;
    computeDrawingCentroid(c1);
    EXPECT_NEAR(c1.x - c0.x, dx, 1e-9);
    EXPECT_NEAR(c1.y - c0.y, dy, 1e-9);
    const auto after = boxes();
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(after[i].x - before[i].x, dx, 1e-9);
        EXPECT_NEAR(after[i].y - before[i].y, dy, 1e-9);
        // The shift is horizontal, so heights must stay exactly equal.
        EXPECT_EQ(after[i].z, before[i].z);
    }
}

TEST_F(DrawingShiftTest, TheWorldWindowAndThePlanViewMoveWithTheDrawing) {
    doc_->worldWindow[0] = 1, doc_->worldWindow[1] = 2, doc_->worldWindow[2] = 3, doc_->worldWindow[3] = 4;
    // The reference leads into the document's own view, so the values checked below are those the
    // shift wrote.
    ViewWindow& plan = documentViews(doc_)->forMode(2);
    plan.shiftX = 100;
    plan.shiftY = 200;
    shiftDrawing(10, -20);
    // The window's x takes the first offset, 1 + 10 = 11, and its y the second, 4 - 20 = -16. The
    // plan view's shift moves the same way, from (100, 200) to (110, 180).
    EXPECT_DOUBLE_EQ(doc_->worldWindow[0], 11);
    EXPECT_DOUBLE_EQ(doc_->worldWindow[3], -16);
    EXPECT_DOUBLE_EQ(plan.shiftX, 110);
    EXPECT_DOUBLE_EQ(plan.shiftY, 180);
}

TEST_F(DrawingShiftTest, DraftingItemsGiveTheCentroidWithoutFeatures) {
    // With its only plateau deleted, the centroid falls back to the drafting items. The road and
    // the dimension are still live but add no samples.
    tableRecord<PlateauItem>(doc_->plateaus, plateau_)->header.state = StateDeleted;
    Point2D c;
    computeDrawingCentroid(c);
    // Line ends, arc centre, polyline vertices: 6 samples.
    EXPECT_NEAR(c.x, (100 + 140 - 50 + 0 + 10 + 10) / 6.0, 1e-9);
    // The sums are 210 for x and 490 for y, so the centroid lies at 35 and about 81.67.
    EXPECT_NEAR(c.y, (200 + 260 + 20 + 0 + 0 + 10) / 6.0, 1e-9);
}
