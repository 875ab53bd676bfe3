// Item picking: the counting pick, the cyclic pick and the selection toggle,
// the locked-item test and the hidden-item option.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "database/plateau_records.h"
#include "database/text_records.h"
#include "database/table_walk.h"
#include "geometry/item_picking.h"
#include "tools/item_picking.h"
#include "tools_fixture.h"

namespace {

using Selection = std::set<std::pair<int, int>>;  // (kind, index) of the selected items

// Fixture that reads the selection back from the document's tables, so a test compares the whole
// set and an item selected by mistake shows up as an extra pair.
class ItemPickingTest : public ToolsDocumentTest {
protected:
    // Builds the set afresh on each call by walking four tables. Plateaus and dimensions are not
    // among them, so a test on those has to look at the record's own state.
    Selection selection() {
        Selection s;
        forEachRecord({ItemTable::Points, ItemTable::Lines, ItemTable::Circles, ItemTable::Texts},
                      [&](ItemHeader& h, int i) {
                          if (h.state == StateSelected) s.insert({h.kind, i});
                      });
        return s;
    }
};

TEST_F(ItemPickingTest, LineAndCircleUnderOnePointCountTwoAndReportTheCircle) {
    insertLine(0, 10, 40, 10);
    const int circle = insertCircle(20, 15, 5);  // its lowest point is (20, 10)
    ItemReference found;
    // The point is 0.5 above the line and 4.5 from the circle's centre, thus 0.5 inside its radius
    // of 5. Both are equally near, so distance does not explain why the circle is the one
    // reported.
    EXPECT_EQ(pickItemsAtPoint({20, 10.5}, found, PickFilter::NormalOrSelected), 2);
    EXPECT_EQ(found.kind, Kind::Circle);
    EXPECT_EQ(found.index, circle);
    // Only the line is under (5, 10); the filters see states.
    EXPECT_EQ(pickItemsAtPoint({5, 10}, found, PickFilter::Normal), 1);
    EXPECT_EQ(found.kind, Kind::Line);
    EXPECT_EQ(selectedItemAtPoint({5, 10}, found), 0);
    EXPECT_EQ(found.kind, Kind::Line) << "no hit leaves the reference alone";
    EXPECT_EQ(pickItemsAtPoint({60, 50}, found, PickFilter::NormalOrSelected), 0);
}

TEST_F(ItemPickingTest, RepeatedTogglesVisitTheItemsUnderThePointInTurn) {
    const int line = insertLine(0, 10, 40, 10);
    const int circle = insertCircle(20, 15, 5);
    const Point2D click{20, 10.5};
    // Each toggle leaves its item in singleSelectionKind and singleSelectionIndex, and the next
    // click at the same point goes on behind it. The three clicks below therefore depend on their
    // order: line on, circle on, line off.
    toggleItemAtPoint(click);
    EXPECT_EQ(selection(), (Selection{{Kind::Line, line}}));
    EXPECT_EQ(doc_.singleSelectionKind, Kind::Line);
    toggleItemAtPoint(click);
    EXPECT_EQ(selection(), (Selection{{Kind::Line, line}, {Kind::Circle, circle}}));
    // The remembered kind is not the record's own: the selection set above holds Kind::Circle for
    // the same item.
    EXPECT_EQ(doc_.singleSelectionKind, Kind::Arc) << "the circle table's code";
    EXPECT_EQ(doc_.singleSelectionIndex, circle);
    toggleItemAtPoint(click);
    // Behind the circle nothing else lies under the point, so the search wraps round to the line,
    // finds it selected and deselects it. The circle keeps its state.
    EXPECT_EQ(selection(), (Selection{{Kind::Circle, circle}}));
    EXPECT_EQ(isSelectedItemAtPoint(click), 1);
    ItemReference found;
    EXPECT_EQ(unselectedItemAtPoint(click, found), 1);
    EXPECT_EQ(found.kind, Kind::Line);
}

TEST_F(ItemPickingTest, ASingleItemIsSelectedAndDeselectedInTurn) {
    const int line = insertLine(0, 10, 40, 10);
    for (int round = 0; round < 2; ++round) {
        toggleItemAtPoint({30, 11});
        EXPECT_EQ(lineAt(line).header.state, StateSelected);
        // Starting one past the remembered index leaves the line as the last candidate, reached by
        // wrapping round. The query changes nothing, or the toggle after it would not find the
        // line still selected.
        EXPECT_EQ(pickNextItemState({30, 11}, doc_.singleSelectionKind, doc_.singleSelectionIndex + 1),
                  PickedState::Selected);
        toggleItemAtPoint({30, 11});
        EXPECT_EQ(lineAt(line).header.state, StateNormal);
    }
    EXPECT_EQ(pickNextItemState({30, 11}, Kind::Line, line + 1), PickedState::Normal);
    // At y = 14 the point is 4 away from the line, out of reach even after a full round.
    EXPECT_EQ(pickNextItemState({30, 14}, Kind::Line, 0), PickedState::Nothing);
}

TEST_F(ItemPickingTest, ItemsOnALockedLayerAreCountedButNeverToggled) {
    ASSERT_TRUE(setLayerLocked(true, 120));
    const int line = insertLine(0, 10, 40, 10, 120);
    ItemReference found;
    // The counting pick takes no notice of the lock, while the cyclic pick below passes the same
    // line over and so gives the toggle nothing to change.
    EXPECT_EQ(pickItemsAtPoint({20, 10}, found, PickFilter::NormalOrSelected), 1);
    EXPECT_EQ(found.index, line);
    EXPECT_TRUE(lockedItemAtPoint({20, 10}));
    EXPECT_EQ(pickNextItemState({20, 10}, 0, 0), PickedState::Nothing);
    toggleItemAtPoint({20, 10});
    EXPECT_EQ(lineAt(line).header.state, StateNormal);
    // An unlocked item is no locked item.
    insertLine(0, 20, 40, 20);
    EXPECT_FALSE(lockedItemAtPoint({20, 20}));
    toggleItemAtPoint({20, 20});
    // A size of one shows that the unlocked line was selected and the locked one stayed out.
    EXPECT_EQ(selection().size(), 1u);
}

TEST_F(ItemPickingTest, ADistanceOfExactlyTheToleranceIsNoHit) {
    insertLine(0, 10, 40, 10);
    ItemReference found;
    // The comparison is strict: at y = 12 the distance equals the tolerance of 2 and misses, at
    // 11.999 it hits.
    EXPECT_EQ(pickItemsAtPoint({20, 12}, found, PickFilter::NormalOrSelected), 0);
    EXPECT_EQ(pickItemsAtPoint({20, 11.999}, found, PickFilter::NormalOrSelected), 1);
    // The tolerance shrinks in world units as the zoom grows: at zoom 2 a distance of 1.5 misses
    // and 0.9 hits, though both would hit before.
    setZoom(2);
    EXPECT_EQ(pickItemsAtPoint({20, 11.5}, found, PickFilter::NormalOrSelected), 0);
    EXPECT_EQ(pickItemsAtPoint({20, 10.9}, found, PickFilter::NormalOrSelected), 1);
}

TEST_F(ItemPickingTest, AGravityRangeOfZeroStillPicksUnderTheCursorsPixel) {
    insertLine(0, 10, 40, 10);
    pickTolerance = 0;
    // A tolerance of zero is raised to one world unit here. Without that floor the strict
    // comparison would reject even a point lying exactly on the line.
    EXPECT_DOUBLE_EQ(pickToleranceWorld(), 1.0);
    ItemReference found;
    EXPECT_EQ(pickItemsAtPoint({20, 10.5}, found, PickFilter::NormalOrSelected), 1);
    EXPECT_EQ(pickItemsAtPoint({20, 11}, found, PickFilter::NormalOrSelected), 0);
}

TEST_F(ItemPickingTest, MarkerPointsAreFoundButNeverSelectedByClick) {
    // The flag in the last argument sets this point apart: the counting pick reports it from 0.5
    // away, but the cyclic pick skips it, so a click leaves it normal.
    const int zero = insertPoint(10, 10, 5, 0x200000);
    ItemReference found;
    EXPECT_EQ(pickItemsAtPoint({10.5, 10}, found, PickFilter::NormalOrSelected), 1);
    EXPECT_EQ(found.kind, Kind::Point);
    EXPECT_EQ(found.index, zero);
    EXPECT_EQ(pickNextItemState({10.5, 10}, 0, 0), PickedState::Nothing);
    toggleItemAtPoint({10.5, 10});
    EXPECT_EQ(pointAt(zero).header.state, StateNormal);
}

TEST_F(ItemPickingTest, AfterACircleCodeTheCyclicPickStartsAtTheFirstTable) {
    const int line = insertLine(0, 10, 40, 10);
    const int circle = insertCircle(20, 15, 5);
    // Code 4 names no table: the whole order is scanned from the points on,
    // so the line comes first whatever the index.
    toggleItemAtPointFrom({20, 10.5}, Kind::Circle, circle + 1);
    EXPECT_EQ(selection(), (Selection{{Kind::Line, line}}));
    // Code 5 names the circle table: the forward pass starts there and meets
    // the circle before the wrap-around pass could reach the line.
    toggleItemAtPointFrom({20, 10.5}, Kind::Arc, circle);
    // A scan from the first table would have met the line, by now selected, and deselected it,
    // leaving the set empty. Both items being selected proves where the scan began.
    EXPECT_EQ(selection(), (Selection{{Kind::Line, line}, {Kind::Circle, circle}}));
}

TEST_F(ItemPickingTest, TextsArePickedInsideTheirBoxOnly) {
    DBText text;
    text.header.kind = Kind::Text;
    text.box.setReference(20, 20, 10, 4, 0);
    text.box.validate();
    insertRecord(text);
    ASSERT_EQ(doc_.texts.count, 1);
    const DBox& box = doc_.texts.storage.elementAt(0)->box;
    // The extremes start far outside the drawing so that the first corner replaces them. The box
    // is measured from its stored corners, which spares the test from assuming how the reference
    // point places it.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const Point2D& c : box.corner) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    ASSERT_GT(maxX - minX, 9.0);
    ItemReference found;
    EXPECT_EQ(pickItemsAtPoint({(minX + maxX) / 2, (minY + maxY) / 2}, found, PickFilter::NormalOrSelected), 1);
    EXPECT_EQ(found.kind, Kind::Text);
    // Half a unit beyond the right edge misses, although a line is hit from that distance: the
    // tolerance does not widen a text's box.
    EXPECT_EQ(pickItemsAtPoint({maxX + 0.5, (minY + maxY) / 2}, found, PickFilter::NormalOrSelected), 0);
}

TEST_F(ItemPickingTest, ADimensionIsPickedAtItsTextBoxExceptForTheLockTest) {
    ASSERT_TRUE(setLayerLocked(true, 120));
    DimensionRecord dim;
    dim.header.kind = Kind::Dimension;
    dim.p1 = {10, 10, 0};
    dim.p2 = {40, 10, 0};
    dim.text.header.kind = Kind::Text;
    dim.text.box.setReference(20, 30, 10, 4, 0);
    dim.text.box.validate();
    insertRecord(dim, 120);
    // The box is read from the stored record, since that is the one the picks examine.
    const DBox& box = tableRecord<DimensionRecord>(doc_.dimensions, 0)->text.box;
    const Point2D inside{(box.corner[0].x + box.corner[3].x) / 2, (box.corner[0].y + box.corner[3].y) / 2};
    ItemReference found;
    EXPECT_EQ(pickItemsAtPoint({25, 10.5}, found, PickFilter::NormalOrSelected), 1);
    EXPECT_EQ(pickItemsAtPoint(inside, found, PickFilter::NormalOrSelected), 1);
    EXPECT_EQ(found.kind, Kind::Dimension);
    EXPECT_TRUE(lockedItemAtPoint({25, 10.5}));
    // The dimension is on the locked layer at both points, yet the lock test answers for its
    // measured line and not for its text box. A caller cannot rely on it wherever the counting
    // pick finds a dimension.
    EXPECT_FALSE(lockedItemAtPoint(inside));
}

TEST_F(ItemPickingTest, ARoadPlateauIsReportedButNeverToggled) {
    PlateauItem p;
    p.header.kind = Kind::Plateau;
    initPlateauRecord(&p);
    // The fifth node repeats the first to close the outline; the point picked below lies 0.5
    // inside its bottom edge.
    const Point3D nodes[5] = {{10, 10, 0}, {30, 10, 0}, {30, 30, 0}, {10, 30, 0}, {10, 10, 0}};
    for (int i = 0; i < 5; ++i) setPlateauNode(&p, nodes[i], i);
    p.props.flags |= ItemFlag::PointSubKind3;
    const int index = insertRecord(p);
    freePlateauRecord(&p);
    PlateauItem& stored = *tableRecord<PlateauItem>(doc_.plateaus, index);
    // The reverse of an item on a locked layer: here the cyclic pick reports the plateau as normal
    // while the counting pick finds none. A result of Normal is thus no promise that a toggle will
    // change the item.
    EXPECT_EQ(pickNextItemState({20, 10.5}, 0, 0), PickedState::Normal);
    ItemReference found;
    EXPECT_EQ(pickItemsAtPoint({20, 10.5}, found, PickFilter::NormalOrSelected), 0);
    toggleItemAtPoint({20, 10.5});
    EXPECT_EQ(stored.header.state, StateNormal);
    // Without the flag the plateau is toggled like any outline.
    stored.props.flags &= ~ItemFlag::PointSubKind3;
    toggleItemAtPoint({20, 10.5});
    EXPECT_EQ(stored.header.state, StateSelected);
    EXPECT_EQ(doc_.singleSelectionKind, Kind::Plateau);
}

// The record is not inserted anywhere; the answer comes from its own flags and the document's
// option. The flags lie outside the header, so the pointer passed must belong to a complete item
// record.
TEST_F(ItemPickingTest, TheHiddenItemOptionDecidesOverFlaggedRecords) {
    LineItem line;
    line.header.kind = Kind::Line;
    EXPECT_TRUE(isItemPickableByOption(&line.header));
    line.props.flags = ItemFlag::HiddenItem;
    EXPECT_FALSE(isItemPickableByOption(&line.header));
    doc_.showHiddenItems = 1;
    EXPECT_TRUE(isItemPickableByOption(&line.header));
}

}  // namespace
