/*
 * Checks how items enter and leave the selection, how the selection is deleted and taken back, and
 * which items and markers count in a drawing's extent. The tests store items in the document's
 * tables under an operation serial, call a selection or extent function, and read the result back
 * from the same records. The sign and value of header.state tell selected, normal and deleted
 * apart, while highlightToggles counts how often an item's highlight was switched, so an even
 * count means it is off again. The serial matters as much as the states: undo works by operation,
 * so a command that changes nothing must not leave an empty operation behind.
 */
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "item_builders.h"

#include "database/item_deletion.h"
#include "database/layers.h"
#include "database/point_contour_ops.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "records/vertex_lists.h"
#include "database/window_selection.h"

namespace {

using drawing_recorder::highlightToggles;

class SelectionTest : public EditDocumentTest {
protected:
    void SetUp() override {
        EditDocumentTest::SetUp();
        // Tests below lock and hide layer 117 by its id, so the layers have to exist before a test
        // body runs.
        createDefaultLayers();
    }
};

// These are bits for the last argument of insertPoint. Markers and placed points share the point
// table, so the flag alone sets a marker apart from a point that may be selected.
constexpr std::uint32_t OriginMarker = 0x100000;
constexpr std::uint32_t ZeroLevelMarker = 0x200000;
constexpr std::uint32_t PlacedPoint = 0x40000;

TEST_F(SelectionTest, SelectAllTakesVisibleUnlockedItemsButNeverTheMarkers) {
    newOperationSerial();
    const int origin = insertPoint(0, 0, 0, OriginMarker);
    const int zero = insertPoint(5, 5, 0, ZeroLevelMarker);
    const int placed = insertPoint(7, 7, 0, PlacedPoint);
    const int l = insertRecord(line(1));
    // The lock belongs to the layer and not to the line: the item only carries the layer's id, and
    // selectAllItems has to look the layer up. This line differs from the one before it in place
    // and layer only, yet it must stay StateNormal.
    LineItem locked = line(10);
    locked.props.layerId = 117;
    setLayerLocked(true, 117);
    const int li = insertItem(Kind::Line, &locked.header);

    selectAllItems();
    EXPECT_EQ(pointAt(origin).header.state, StateNormal);
    EXPECT_EQ(pointAt(zero).header.state, StateNormal);
    EXPECT_EQ(pointAt(placed).header.state, StateSelected);
    EXPECT_EQ(lineAt(l).header.state, StateSelected);
    EXPECT_EQ(lineAt(li).header.state, StateNormal);
    // One toggle means the highlight was drawn once. deselectAll switches it a second time, which
    // gives the 2 below, while the origin marker stays at 0 because it was never selected and so
    // must not be redrawn.
    EXPECT_EQ(highlightToggles(Kind::Line, l), 1);
    EXPECT_EQ(selectedItemCount(), 2);

    deselectAll();
    EXPECT_EQ(selectedItemCount(), 0);
    EXPECT_EQ(highlightToggles(Kind::Line, l), 2);
    EXPECT_EQ(highlightToggles(Kind::Point, origin), 0);
}

TEST_F(SelectionTest, DraggingTheSameWindowTwiceRestoresTheSelection) {
    newOperationSerial();
    const int a = insertRecord(line(1));
    const int b = insertRecord(line(20));
    // Both markers lie well inside the 4 by 3 window, so it is their flags and not their position
    // that keep them out of the selection.
    const int marker = insertPoint(2, 1.5, 0, ZeroLevelMarker);
    const int origin = insertPoint(2.5, 1.5, 0, OriginMarker);
    CircleItem c = circleOf(Kind::Circle, 3, 1.5, 0.2);
    const int ci = insertItem(Kind::Circle, &c.header);
    selectItem(Kind::Line, b);
    // The window covers the first line, the circle and the markers; b lies
    // outside it and keeps its selection.
    toggleSelectionInRect(4, 0, 0, 3);
    EXPECT_EQ(lineAt(a).header.state, StateSelected);
    EXPECT_EQ(circleAt(ci).header.state, StateSelected);
    EXPECT_EQ(pointAt(marker).header.state, StateNormal);
    EXPECT_EQ(pointAt(origin).header.state, StateNormal);
    EXPECT_EQ(lineAt(b).header.state, StateSelected);
    // The same window, given from another pair of opposite corners: the first call ran from (4, 0)
    // to (0, 3), this one runs from (0, 0) to (4, 3). The order of the corners must not matter,
    // and items the first drag selected are now switched off.
    toggleSelectionInRect(0, 0, 4, 3);
    EXPECT_EQ(lineAt(a).header.state, StateNormal);
    EXPECT_EQ(circleAt(ci).header.state, StateNormal);
    EXPECT_EQ(lineAt(b).header.state, StateSelected);
    EXPECT_EQ(highlightToggles(Kind::Line, a), 2);
    EXPECT_EQ(highlightToggles(Kind::Point, marker), 0);
}

TEST_F(SelectionTest, AWindowOnAHiddenLayerSelectsNothing) {
    newOperationSerial();
    LineItem l = line(1);
    l.props.layerId = 117;
    const int i = insertItem(Kind::Line, &l.header);
    // The line spans (1, 1) to (2, 2), which the window below would take if the layer were
    // visible. The layer is hidden after the line is stored, so visibility has to be read at the
    // time of selection.
    setLayerVisible(false, 117);
    toggleSelectionInRect(0, 0, 4, 3);
    EXPECT_EQ(lineAt(i).header.state, StateNormal);
}

TEST_F(SelectionTest, ADeselectedSplineDropsItsEditingPoints) {
    VertexListItem spline;
    spline.header.kind = Kind::Spline;
    initVertexList(&spline);
    spline.props.flags |= ItemFlag::ShowHandles;
    newOperationSerial();
    const int i = insertItem(Kind::Spline, &spline.header);
    selectItem(Kind::Spline, i);
    deselectAll();
    EXPECT_EQ(vertexListAt(i).header.state, StateNormal);
    // Only this one bit is tested: deselecting must clear it along with the selected state, or the
    // editing points would stay on a spline that is no longer selected.
    EXPECT_EQ(vertexListAt(i).props.flags & ItemFlag::ShowHandles, 0u);
    EXPECT_EQ(highlightToggles(Kind::Spline, i), 2);
    freeVertexList(&spline);
}

TEST_F(SelectionTest, SelectItemNeverRevivesAndNeverTogglesASelectedItemOff) {
    const int live = insertLineOperation(0);
    const int gone = insertLineOperation(3);
    newOperationSerial();
    deleteItem(Kind::Line, gone, true);
    // The result 1 does not mean that the item was selected: a deleted line gives 1 too, and so
    // does index 50, beyond the two lines stored. Only a negative index and the block give 0 here,
    // so callers must read the state to know what happened.
    EXPECT_EQ(selectItem(Kind::Line, gone), 1);
    EXPECT_EQ(lineAt(gone).header.state, StateDeleted);
    EXPECT_EQ(selectItem(Kind::Line, live), 1);
    EXPECT_EQ(selectItem(Kind::Line, live), 1);
    EXPECT_EQ(lineAt(live).header.state, StateSelected);
    EXPECT_EQ(highlightToggles(Kind::Line, live), 1);
    EXPECT_EQ(highlightToggles(Kind::Line, gone), 0);
    EXPECT_EQ(selectItem(Kind::Line, 50), 1);
    EXPECT_EQ(selectItem(Kind::Line, -1), 0);
    EXPECT_EQ(selectItem(Kind::Block, 0), 0);
}

TEST_F(SelectionTest, ClearWithNothingSelectedTakesTheSerialBack) {
    const int l = insertLineOperation(0);
    const std::int32_t before = doc_.currentSerial;
    // Opens an operation that will stay empty. deleteSelectedItems finds nothing to delete and
    // sets the serial back to its earlier value, otherwise the undo below would meet the empty
    // operation instead of the line's.
    newOperationSerial();
    deselectBoundary();
    EXPECT_EQ(deleteSelectedItems(0), 1);
    EXPECT_EQ(doc_.currentSerial, before);
    // The line's operation can still be undone.
    undoRedoLastOperation();
    EXPECT_EQ(lineAt(l).header.state, StateDeleted);
}

TEST_F(SelectionTest, ClearDeletesTheSelectionWithItsLabelsButNeverTheBoundary) {
    newOperationSerial();
    LineItem owner = line(0);
    owner.header.linkId = 9;
    owner.header.state = StateSelected;
    const int l = insertItem(Kind::Line, &owner.header);
    DBText label;
    label.header.ownerKind = Kind::Line;
    // The label belongs to the line because its ownerKind names the line's kind and both carry
    // link id 9. It is not selected itself, so it can only be deleted by way of its owner.
    label.header.linkId = 9;
    const int t = insertItem(Kind::Text, &label.header);
    BoundaryItem b = squareBoundary(20);
    b.header.state = StateSelected;
    const int bi = insertItem(Kind::SiteBoundary, &b.header);
    // A second serial keeps the insertions apart from the deletion, so that the undo below takes
    // back the deletion alone.
    const std::int32_t s = newOperationSerial();
    EXPECT_EQ(deleteSelectedItems(0), 1);
    EXPECT_EQ(doc_.currentSerial, s);
    // Deletion negates the state instead of overwriting it, so undo can bring the line back as
    // selected and the label as merely normal.
    EXPECT_EQ(lineAt(l).header.state, -StateSelected);
    EXPECT_EQ(textAt(t).header.state, StateDeleted);
    EXPECT_EQ(tableRecord<BoundaryItem>(doc_.boundaries, bi)->header.state, StateSelected);
    undoRedoLastOperation();
    EXPECT_EQ(lineAt(l).header.state, StateSelected);
    EXPECT_EQ(textAt(t).header.state, StateNormal);
    freeBoundaryRecord(&b);
}

TEST_F(SelectionTest, DeleteZeroLevelMarkersWithoutAMarkerKeepsTheSerial) {
    insertLineOperation(0);
    const std::int32_t before = doc_.currentSerial;
    // The result is 1 with or without a marker, so it does not tell whether anything was deleted.
    // The unchanged serial shows that no operation was used up.
    EXPECT_EQ(deleteZeroLevelMarkers(), 1);
    EXPECT_EQ(doc_.currentSerial, before);
}

TEST_F(SelectionTest, DeleteZeroLevelMarkersDeletesTheMarker) {
    newOperationSerial();
    const int m = insertPoint(3, 3, 0, ZeroLevelMarker);
    newOperationSerial();
    EXPECT_EQ(deleteZeroLevelMarkers(), 1);
    EXPECT_LT(pointAt(m).header.state, 0);
    double at[3] = {0, 0, 0};
    // The lookup must pass over deleted records: the marker is still in the point table, with a
    // negative state.
    EXPECT_FALSE(getZeroLevelMarker(at));
}

TEST_F(SelectionTest, SelectByCategoryTakesOnlyItsFamily) {
    newOperationSerial();
    const int l = insertRecord(line(0));
    LineItem section = line(3);
    // A line with this flag has the same kind as the plain line but falls outside category 15, so
    // the choice goes by flags as well as by kind.
    section.props.flags |= 0x10000;
    const int sl = insertItem(Kind::Line, &section.header);
    CircleItem c = circleOf(Kind::Circle, 5, 5, 1);
    const int ci = insertItem(Kind::Circle, &c.header);
    selectByCategory(15, false);
    EXPECT_EQ(lineAt(l).header.state, StateSelected);
    EXPECT_EQ(lineAt(sl).header.state, StateNormal);
    EXPECT_EQ(circleAt(ci).header.state, StateNormal);
    EXPECT_EQ(selectionPanelId(), 5013);
    // With true as second argument the same call takes the category out of the selection again,
    // and the panel id falls back to 0 with nothing selected.
    selectByCategory(15, true);
    EXPECT_EQ(lineAt(l).header.state, StateNormal);
    EXPECT_EQ(selectionPanelId(), 0);
}

TEST_F(SelectionTest, ASingleSelectedCircleIsRecordedAsKindFive) {
    newOperationSerial();
    insertRecord(line(0));
    CircleItem c = circleOf(Kind::Circle, 5, 5, 1);
    const int ci = insertItem(Kind::Circle, &c.header);
    selectItem(Kind::Circle, ci);
    recordSingleSelection();
    // A selected circle is recorded and counted under Kind::Arc, so asking for Kind::Circle gives
    // 0 even though the item was stored and selected as one. The index is still the one insertItem
    // returned for the circle.
    EXPECT_EQ(doc_.singleSelectionKind, Kind::Arc);
    EXPECT_EQ(doc_.singleSelectionIndex, ci);
    EXPECT_EQ(selectedCountOfKind(Kind::Arc, 0), 1);
    EXPECT_EQ(selectedCountOfKind(Kind::Circle, 0), 0);
}

TEST_F(SelectionTest, EmptyDrawingExtentIsTheDefaultSquareCountedOnce) {
    Point3D lo, hi;
    EXPECT_EQ(getItemsExtent(lo, hi, 1, 1, 0), 1);
    EXPECT_DOUBLE_EQ(lo.x, 0);
    EXPECT_DOUBLE_EQ(lo.y, 0);
    EXPECT_DOUBLE_EQ(hi.x, 100);
    EXPECT_DOUBLE_EQ(hi.y, 100);
}

// The origin marker joins the extent only when nothing else is there: near
// the items or far from them, the extent is the items'. The items: a line
// from (0, 0) to (600, 400), or none (the default boundary's square then
// joins the marker).
TEST_F(SelectionTest, TheOriginMarkerCountsOnlyAlone) {
    // The count tells more than the rectangle. A marker at a corner or inside the line's box would
    // leave the extent unchanged, so only the 1 shows that it was left out. Likewise the marker at
    // (20, 30) lies within the default square from 0 to 100, and only the 2 shows that it was
    // taken.
    const struct {
        const char* name;
        bool withLine;
        Point2D marker;
        int count;
        double loX, loY, hiX, hiY;
    } cases[] = {
        {"far away, as after a survey import", true, {-2603000, -1202000}, 1, 0, 0, 600, 400},
        {"beyond the items' own size", true, {-600.5, 0}, 1, 0, 0, 600, 400},
        {"near, beside a small drawing", true, {-80, -30}, 1, 0, 0, 600, 400},
        {"at a corner", true, {600, 400}, 1, 0, 0, 600, 400},
        {"inside", true, {300, 200}, 1, 0, 0, 600, 400},
        {"alone", false, {20, 30}, 2, 0, 0, 100, 100},
        {"alone and far", false, {-2603000, -1202000}, 2, -2603000, -1202000, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newOperationSerial();
        int l = -1;
        if (c.withLine) {
            LineItem item = line(0);
            item.start = {0, 0, 0};
            item.end = {600, 400, 0};
            l = insertRecord(item);
        }
        const int marker = insertPoint(c.marker.x, c.marker.y, 0, OriginMarker);
        Point3D lo, hi;
        EXPECT_EQ(getItemsExtent(lo, hi, 1, 1 | kExtentMarkersOnlyAlone, 0), c.count);
        EXPECT_DOUBLE_EQ(lo.x, c.loX);
        EXPECT_DOUBLE_EQ(lo.y, c.loY);
        EXPECT_DOUBLE_EQ(hi.x, c.hiX);
        EXPECT_DOUBLE_EQ(hi.y, c.hiY);
        // The next case starts from an empty drawing.
        if (l >= 0) lineAt(l).header.state = StateFree;
        pointAt(marker).header.state = StateFree;
    }
}

// The plot draws the origin marker, so every extent but the view's fit takes
// it in when it lies near the items (within their box widened by its larger
// side, at least 100 m), and still not when it lies far away.
TEST_F(SelectionTest, ExtentsButTheViewsFitTakeANearOriginMarker) {
    newOperationSerial();
    LineItem item = line(0);
    item.start = {80, 30, 0};
    item.end = {90, 36, 0};
    const int l = insertRecord(item);
    // The line's box is 10 by 6, so the minimum of 100 applies and the widened box runs from (-20,
    // -70) to (190, 136). The marker at (0, 0) lies in it and pulls lo.x down to 0; the far one
    // does not, and lo.x stays 80.
    for (const Point2D marker : {Point2D{0, 0}, Point2D{-2603000, -1202000}}) {
        SCOPED_TRACE(marker.x);
        const int m = insertPoint(marker.x, marker.y, 0, OriginMarker);
        Point3D lo, hi;
        getItemsExtent(lo, hi, 1, 1 | kExtentMarkersOnlyAlone, 0);
        EXPECT_DOUBLE_EQ(lo.x, 80) << "the view's fit leaves the marker out";
        for (int mode : {1, 4}) {
            getItemsExtent(lo, hi, mode, 0, 0);
            EXPECT_DOUBLE_EQ(lo.x, marker.x == 0 ? 0 : 80) << mode;
        }
        pointAt(m).header.state = StateFree;
    }
    lineAt(l).header.state = StateFree;
}

// A near point that is not the marker always counts: the rule is the
// marker's alone.
TEST_F(SelectionTest, AFarPointThatIsNoMarkerWidensTheExtent) {
    newOperationSerial();
    insertRecord(line(0));
    insertPoint(-5000, -5000, 0, PlacedPoint);
    Point3D lo, hi;
    EXPECT_EQ(getItemsExtent(lo, hi, 1, 0, 0), 2);
    EXPECT_DOUBLE_EQ(lo.x, -5000);
    EXPECT_DOUBLE_EQ(hi.x, 1);
}

TEST_F(SelectionTest, ExtentOfTheItemsAndOfTheSelection) {
    newOperationSerial();
    insertRecord(line(0));
    LineItem far = line(30);
    far.header.state = StateSelected;
    insertItem(Kind::Line, &far.header);
    Point3D lo, hi;
    EXPECT_EQ(getItemsExtent(lo, hi, 1, 0, 0), 2);
    EXPECT_DOUBLE_EQ(lo.x, 0);
    EXPECT_DOUBLE_EQ(hi.x, 31);
    EXPECT_DOUBLE_EQ(hi.y, 2);
    // Mode 0 measures the selection only, so the count drops to 1 and the left edge moves from 0
    // to the selected line's 30.
    EXPECT_EQ(getItemsExtent(lo, hi, 0, 0, 0), 1);
    EXPECT_DOUBLE_EQ(lo.x, 30);
}

// The raster template's rectangle, (500, 300)-(900, 600), joins the extent
// of a drawing of one selected line from (0, 1) to (1, 2) as one item: by
// default in the extents of all items while it is shown, wherever the
// template is wanted, never where it is not, and never while it is locked
// on the screen or not loaded.
TEST_F(SelectionTest, TheTemplateJoinsTheExtentByItsRule) {
    newOperationSerial();
    LineItem selected = line(0);
    selected.header.state = StateSelected;
    insertItem(Kind::Line, &selected.header);
    double* corners = doc_.viewBitmaps.raster.worldCorners;
    corners[0] = 900, corners[1] = 600, corners[2] = 500, corners[3] = 300;  // stored in any order
    // As the cases show, rule 0 leaves the choice to the mode and to whether the template is
    // shown, rule 1 leaves it out, and rule 2 asks for it even while hidden. Lock state 2 and load
    // count 0 each override the rule.
    const struct {
        const char* name;
        int mode, rule;
        std::uint8_t shown;
        int lockState, loadCount;
        bool joins;
    } cases[] = {
        {"all items, shown", 1, 0, 1, 1, 1, true},
        {"all items by reference points, shown", 4, 0, 1, 1, 1, true},
        {"all items, hidden", 1, 0, 0, 1, 1, false},
        {"selection by default", 0, 0, 1, 1, 1, false},
        {"selection, template wanted", 0, 2, 1, 1, 1, true},
        {"all items, template wanted while hidden", 1, 2, 0, 1, 1, true},
        {"all items, template ignored", 1, 1, 1, 1, 1, false},
        {"locked on the screen", 1, 2, 1, 2, 1, false},
        {"not loaded", 1, 0, 1, 1, 0, false},
        {"site features only", 2, 2, 1, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc_.rasterTemplate.shown = c.shown;
        doc_.rasterTemplate.lockState = c.lockState;
        doc_.rasterTemplate.loadCount = c.loadCount;
        Point3D lo, hi;
        // Mode 2 looks at site features only and the drawing has none, so the line does not count
        // there. The rectangle is not checked in that case either.
        const int without = c.mode == 2 ? 0 : 1;
        EXPECT_EQ(getItemsExtent(lo, hi, c.mode, 0, c.rule), without + (c.joins ? 1 : 0));
        if (c.joins) {
            EXPECT_DOUBLE_EQ(lo.x, 0);
            EXPECT_DOUBLE_EQ(lo.y, 1);
            EXPECT_DOUBLE_EQ(hi.x, 900);
            EXPECT_DOUBLE_EQ(hi.y, 600);
        } else if (c.mode != 2) {
            EXPECT_LT(hi.x, 10);
        }
    }
}

TEST_F(SelectionTest, AFlatLineIsWidenedByHalfThePickTolerance) {
    newOperationSerial();
    LineItem flat = line(0);
    flat.end = {5, 1, 0};
    insertItem(Kind::Line, &flat.header);
    Point3D lo, hi;
    getItemsExtent(lo, hi, 1, 0, 0);
    EXPECT_LT(lo.y, 1);
    EXPECT_GT(hi.y, 1);
    // The widening must be the same above and below y 1, which holds whatever the size of the
    // tolerance.
    EXPECT_NEAR(hi.y - 1, 1 - lo.y, 1e-12);
}

TEST_F(SelectionTest, ScaledTextExtentWithoutSelectedTextsKeepsTheRectangle) {
    DBText text;
    text.text.assign("Plateau north");
    newOperationSerial();
    insertItem(Kind::Text, &text.header);
    // The rectangle goes in as well as out. The only text is not selected, so the call returns
    // false and must leave the caller's values as they were.
    Point3D lo{1, 2, 0}, hi{3, 4, 0};
    EXPECT_FALSE(scaledTextExtent(lo, hi, 0, false, true, 100.0));
    EXPECT_DOUBLE_EQ(lo.x, 1);
    EXPECT_DOUBLE_EQ(hi.y, 4);
}

}  // namespace
