// The property bar of the running frame under the headless backend: its
// children in the status-bar window, the values it shows for a tool family
// or a selection, and its line-style, layer and colour choices made with
// real presses on its lists, reaching the tool's defaults or the selection
// as one undoable operation.
#include "app/frame_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/property_bar_handler.h"
#include "desktop/controls.h"
#include "desktop/message_box.h"
#include "app/tool_palette.h"
#include "database/layers.h"
#include "geometry/element_ref.h"
#include "database/text_records.h"
#include "database/table_walk.h"
#include "database/item_insertion.h"
#include "database/hatch_helpers.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "planview/active_view.h"
#include "ui/controls/palette_controls.h"
#include "ui/controls/popup_list.h"

namespace {

class PropertyBarTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        ASSERT_NE(bar(), nullptr);
    }

    PropertyBar* bar() { return doc_->record->propertyBar; }

    PopupListWControl* list(int id) { return static_cast<PopupListWControl*>(bar()->findChild(id)); }

    static dt::Point onPalette(int family) {
        const WControl* c = toolPalette->findChild(family);
        EXPECT_NE(c, nullptr);
        dt::Point p{(c->rect.left + c->rect.right) / 2, (c->rect.top + c->rect.bottom) / 2};
        dt::ClientToScreen(paletteWindow, &p);
        return p;
    }
    static void clickFamily(int family) {
        dt::injectClick(onPalette(family));
        runSteps();
    }
    void drawLine(double x0, double y0, double x1, double y1) {
        clickWorld(doc_->window, x0, y0);
        clickWorld(doc_->window, x1, y1);
    }

    // A press on the list's face with the cursor already resting on the
    // row: the pop-up opens above the face (a long list with scroll arrows,
    // its chosen row brought into view) and takes the row under the cursor
    // when the queued release comes.
    void chooseRow(int id, int row) {
        PopupListWControl* l = list(id);
        ASSERT_NE(l, nullptr);
        ASSERT_LE(row, l->rowCount());
        dt::Point corner{l->face.rect.left, l->face.rect.bottom};
        dt::ClientToScreen(doc_->statusBar, &corner);
        const int total = l->rowCount() * PopupListWControl::kRowHeight + 1;
        const bool arrows = total >= PopupListWControl::kMaxOpenHeight;
        const int height = arrows ? PopupListWControl::kScrollingHeight : total + 3;
        const int listTop = corner.y - height + 1 + 2 + (arrows ? PopupListWControl::kArrowArea - 1 : 0);
        const int visible = arrows ? (height - 4 - 2 * (PopupListWControl::kArrowArea - 1)) /
                                         PopupListWControl::kRowHeight
                                   : l->rowCount();
        int top = std::max(1, l->topRow);
        const int chosen = l->selectedRow;
        if (!l->highlighted && chosen < top) top = chosen;
        if (!l->highlighted && chosen > top + visible - 1)
            top = chosen + visible - 1 > l->rowCount() ? l->rowCount() - visible + 1 : chosen;
        if (l->highlighted) top = 1;
        ASSERT_TRUE(row >= top && row < top + visible) << "row " << row << " is not in view";
        dt::SetCursorPos(corner.x + 20, listTop + (row - top) * PopupListWControl::kRowHeight + 6);
        const int x = (l->rect.left + l->rect.right) / 2, y = (l->rect.top + l->rect.bottom) / 2;
        dt::PostMessage(doc_->statusBar, dt::WM_LBUTTONDOWN, 1, dt::MAKELPARAM(x, y));
        dt::PostMessage(doc_->statusBar, dt::WM_LBUTTONUP, 0, dt::MAKELPARAM(x, y));
        runSteps();
    }

    std::vector<int> liveLineStyles() {
        std::vector<int> styles;
        for (int i = 0; i < currentDocument->lines.count; ++i) {
            const LineItem* line = tableRecord<LineItem>(currentDocument->lines, i);
            if (line->header.state > 0) styles.push_back(line->props.lineStyle);
        }
        return styles;
    }
};

TEST_F(PropertyBarTest, TheBarLinesUpItsChildrenInTheStatusBarOfTheDocument) {
    EXPECT_EQ(reinterpret_cast<PropertyBar*>(dt::GetWindowLongPtr(doc_->statusBar, 0)), bar());
    std::vector<int> ids;
    for (const ChildEntry& e : bar()->entries)
        if (e.kind != kKindSpacer) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<int>{101, 105, 106, 107, 108, 117, 109, 110, 111, 112, 116, 113, 114, 115}));
    // 731 with the earth-balance read-out 181 pixels wide: room for the net,
    // its side and the cut and the fill.
    EXPECT_EQ(propertyBarWidth(bar()), 731);
    EXPECT_FALSE(bar()->isChildEnabled(113));
    EXPECT_FALSE(bar()->isChildEnabled(115));
    // The line styles come from menu 1000; the layers are the document's.
    PopupListWControl* styles = list(112);
    ASSERT_EQ(styles->rowCount(), 6);
    EXPECT_EQ(styles->rowText(1), "Solid ");
    EXPECT_EQ(styles->rowText(6), "Dot & Dashed");
    int liveLayers = 0;
    for (int i = 0; i < currentDocument->layers.count; ++i) {
        LayerRecord layer;
        if (getLayerAt(&layer, i)) {
            ++liveLayers;
            EXPECT_GT(list(111)->rowOfValue(layer.id), 0) << layer.id;
        }
    }
    EXPECT_EQ(list(111)->rowCount(), liveLayers);
    // The horizontal scroll bar starts where the bar ends, or 100 pixels
    // before the client's right edge.
    dt::Rect client{}, scroll{};
    dt::GetClientRect(doc_->window, &client);
    dt::GetWindowRect(doc_->horizontalBar, &scroll);
    dt::Point left{scroll.left, scroll.top};
    dt::ScreenToClient(doc_->window, &left);
    EXPECT_EQ(left.x, std::min(731, static_cast<int>(client.right) - 100));
    int low = -1, high = -1;
    dt::GetScrollRange(doc_->horizontalBar, dt::SB_CTL, &low, &high);
    EXPECT_EQ(low, 0);
    // The first fit of the view ended its view change: a range from the
    // view's size, the thumb in the middle.
    EXPECT_GT(high, 2);
    EXPECT_EQ(dt::GetScrollPos(doc_->horizontalBar, dt::SB_CTL), high / 2);
}

TEST_F(PropertyBarTest, ALineStyleWithNothingSelectedChangesOnlyTheToolDefault) {
    clickFamily(15);
    drawLine(10, 10, 50, 10);
    ASSERT_EQ(liveLineStyles(), std::vector<int>{0});
    const int serial = currentDocument->currentSerial;
    chooseRow(112, 4);  // "Dashed"
    EXPECT_EQ(currentDocument->defaultLine.props.lineStyle, 3);
    EXPECT_EQ(liveLineStyles(), std::vector<int>{0});
    EXPECT_EQ(currentDocument->currentSerial, serial);
    EXPECT_EQ(list(112)->selectedRow, 4);
    // The line tool keeps drawing and its next line takes the new style.
    EXPECT_EQ(tools().currentTool, 90);
    drawLine(10, 30, 50, 30);
    EXPECT_EQ(liveLineStyles(), (std::vector<int>{0, 3}));
}

TEST_F(PropertyBarTest, ALineStyleWithASelectionIsOneUndoableOperation) {
    clickFamily(15);
    drawLine(10, 10, 50, 10);
    chooseRow(112, 2);  // the next line dense dotted
    drawLine(10, 30, 50, 30);
    drawLine(10, 50, 50, 50);
    ASSERT_EQ(liveLineStyles(), (std::vector<int>{0, 1, 1}));
    const int defaultStyle = currentDocument->defaultLine.props.lineStyle;
    selectAllItems();
    ASSERT_EQ(selectedItemCount(), 3);
    // The bar shows no common line style for the mixed selection.
    bar()->refresh(currentToolFamily());
    EXPECT_TRUE(list(112)->highlighted);
    const int serial = currentDocument->currentSerial;
    chooseRow(112, 5);  // "Long Dashed"
    EXPECT_EQ(liveLineStyles(), (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(currentDocument->currentSerial, serial + 1);
    EXPECT_EQ(currentDocument->defaultLine.props.lineStyle, defaultStyle);
    EXPECT_EQ(selectedItemCount(), 3);  // the replacements stay selected
    undoRedoLastOperation();
    EXPECT_EQ(liveLineStyles(), (std::vector<int>{0, 1, 1}));
    undoRedoLastOperation();
    EXPECT_EQ(liveLineStyles(), (std::vector<int>{4, 4, 4}));
}

TEST_F(PropertyBarTest, ItemsThatHoldTheChosenValueAreLeftAsTheyAre) {
    clickFamily(15);
    drawLine(10, 10, 50, 10);
    chooseRow(112, 2);
    drawLine(10, 30, 50, 30);
    ASSERT_EQ(liveLineStyles(), (std::vector<int>{0, 1}));
    selectAllItems();
    const LineItem kept = *tableRecord<LineItem>(currentDocument->lines, 1);
    chooseRow(112, 2);  // dense dotted, which the second line has
    const LineItem after = *tableRecord<LineItem>(currentDocument->lines, 1);
    EXPECT_EQ(after.header.serial, kept.header.serial);
    EXPECT_EQ(after.header.itemId, kept.header.itemId);
    EXPECT_EQ(after.header.state, 2);
    EXPECT_EQ(liveLineStyles(), (std::vector<int>{1, 1}));
    EXPECT_EQ(currentDocument->lines.count, 3);  // one replacement only
}

TEST_F(PropertyBarTest, ALayerChoiceReachesTheSelectionAndTheBarShowsIt) {
    clickFamily(15);
    drawLine(10, 10, 50, 10);
    ASSERT_EQ(currentDocument->lines.count, 1);
    selectAllItems();
    PopupListWControl* layers = list(111);
    ASSERT_GE(layers->rowCount(), 2);
    // The row after the line's own layer (or before it at the end).
    const int own = layers->rowOfValue(tableRecord<LineItem>(currentDocument->lines, 0)->props.layerId);
    ASSERT_GT(own, 0);
    const int target = own < layers->rowCount() ? own + 1 : own - 1;
    const int layerId = layers->rowValue(target);
    chooseRow(111, target);
    ASSERT_EQ(currentDocument->lines.count, 2);
    const LineItem* changed = tableRecord<LineItem>(currentDocument->lines, 1);
    EXPECT_EQ(changed->header.state, 2);
    EXPECT_EQ(changed->props.layerId, layerId);
    EXPECT_EQ(layers->chosenValue(), layerId);
    EXPECT_LT(tableRecord<LineItem>(currentDocument->lines, 0)->header.state, 0);
}

// A hidden layer chosen from the bar for the selection is shown on the
// user's word as part of the operation: Undo gives the line its layer back
// and hides (and locks) the layers again, Redo shows them again with the
// line on the chosen layer.  The contour layer shows the hidden terrain
// model layer it belongs to along with it, and Undo hides both.
TEST_F(PropertyBarTest, UndoOfAHiddenLayerChosenForTheSelectionHidesTheLayerAgain) {
    struct Case {
        const char* what;
        std::int32_t chosen;
        std::int32_t hidden;  // hidden (and locked) before, with its linked layers
        bool locked;
        std::vector<std::int32_t> shown;  // what the question shows
    };
    const Case cases[] = {
        {"a hidden layer", 118, 118, false, {118}},
        {"a hidden and locked layer", 119, 119, true, {119}},
        {"the contour layer of a hidden terrain model layer",
         kContourLayer,
         kTerrainModelLayer,
         false,
         {kContourLayer, kTerrainModelLayer}},
    };
    clickFamily(15);
    drawLine(10, 10, 50, 10);
    selectAllItems();
    ASSERT_EQ(selectedItemCount(), 1);
    const auto lineLayer = [] {
        std::int32_t layer = -1;
        forEachRecord(ItemTable::Lines, [&](ItemHeader& h, int) {
            if (h.state > 0) layer = getItemPropPtr(&h)->layerId;
        });
        return layer;
    };
    const auto expectShown = [](const std::vector<std::int32_t>& layers, bool shown) {
        for (std::int32_t id : layers) EXPECT_EQ(isLayerVisible(id), shown) << "layer " << id;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setLayerVisible(false, c.hidden);
        setLayerLocked(c.locked, c.hidden);
        const std::int32_t before = lineLayer();
        const int serial = currentDocument->currentSerial;
        dt::clearMessageBoxLog();
        dt::pushMessageBoxAnswer(dt::IDYES);
        chooseRow(111, list(111)->rowOfValue(c.chosen));
        EXPECT_EQ(dt::messageBoxLog().size(), 1u);
        EXPECT_EQ(currentDocument->currentSerial, serial + 1);
        EXPECT_EQ(lineLayer(), c.chosen);
        expectShown(c.shown, true);
        EXPECT_FALSE(isLayerLocked(c.chosen));
        undoRedoLastOperation();
        EXPECT_EQ(lineLayer(), before);
        expectShown(c.shown, false);
        EXPECT_EQ(isLayerLocked(c.hidden), c.locked);
        undoRedoLastOperation();
        EXPECT_EQ(lineLayer(), c.chosen);
        expectShown(c.shown, true);
        EXPECT_FALSE(isLayerLocked(c.chosen));
    }
}

TEST_F(PropertyBarTest, TheBarShowsTheDefaultsOfTheCurrentFamily) {
    struct Case {
        int family;
        bool layerEnabled, styleEnabled, colourEnabled;
        int layerShown;  // -1 mixed
        bool styleMixed, colourMixed;
    };
    const Case cases[] = {
        {4, false, false, true, 113, true, false},  // 3D point: the fixed "3D Point" layer
        {5, false, false, true, 114, true, false},  // contours
        {6, false, false, false, -1, true, true},   // scan label: nothing applies
        {15, true, true, true, currentDocument->defaultLine.props.layerId, false, false},
        {21, true, false, true, currentDocument->defaultText.props.layerId, true, false},
    };
    for (const Case& c : cases) {
        clickFamily(c.family);
        ASSERT_EQ(currentToolFamily(), c.family);
        EXPECT_EQ(bar()->isChildEnabled(111), c.layerEnabled) << c.family;
        EXPECT_EQ(bar()->isChildEnabled(112), c.styleEnabled) << c.family;
        EXPECT_EQ(bar()->isChildEnabled(116), c.colourEnabled) << c.family;
        EXPECT_EQ(list(111)->chosenValue(), c.layerShown) << c.family;
        EXPECT_EQ(list(112)->highlighted != 0, c.styleMixed) << c.family;
        EXPECT_EQ(bar()->colourButton()->highlighted != 0, c.colourMixed) << c.family;
    }
}

TEST_F(PropertyBarTest, APenChosenForTheLineToolBecomesItsDefaultColour) {
    clickFamily(15);
    applyPropertyBarValues(-1, 5, -1);
    EXPECT_EQ(currentDocument->defaultLine.props.colour, 5);
    bar()->refresh(15);
    EXPECT_EQ(bar()->colourButton()->colour, 5);
    EXPECT_FALSE(bar()->colourButton()->highlighted);
}

TEST_F(PropertyBarTest, OutsideThePlanViewNoLineStyleOrLayerIsApplied) {
    clickFamily(15);
    const PropertyBlock before = currentDocument->defaultLine.props;
    currentDocument->viewKind = 3;
    applyPropertyBarValues(3, -1, 113);
    currentDocument->viewKind = 2;
    EXPECT_EQ(currentDocument->defaultLine.props.lineStyle, before.lineStyle);
    EXPECT_EQ(currentDocument->defaultLine.props.layerId, before.layerId);
}

TEST_F(PropertyBarTest, ReleasingOutsideTheOpenListKeepsTheRowOfTheStart) {
    clickFamily(15);
    PopupListWControl* styles = list(112);
    const int before = styles->selectedRow;
    dt::Point far{5, 5};
    dt::SetCursorPos(far.x, far.y);
    const int x = (styles->rect.left + styles->rect.right) / 2,
              y = (styles->rect.top + styles->rect.bottom) / 2;
    dt::PostMessage(doc_->statusBar, dt::WM_LBUTTONDOWN, 1, dt::MAKELPARAM(x, y));
    dt::PostMessage(doc_->statusBar, dt::WM_LBUTTONUP, 0, dt::MAKELPARAM(x, y));
    runSteps();
    EXPECT_EQ(styles->selectedRow, before);
    EXPECT_EQ(currentDocument->defaultLine.props.lineStyle, before - 1);
}

TEST_F(PropertyBarTest, TheScanLabelFamilySetsTheDocumentsModeByItsTool) {
    clickFamily(6);
    EXPECT_EQ(tools().currentTool, 1301);
    EXPECT_EQ(currentDocument->scanLabelMode, 0);
    ASSERT_TRUE(toolPalette->selectChild(6, 2, true));
    EXPECT_EQ(tools().currentTool, 1302);
    EXPECT_EQ(currentDocument->scanLabelMode, 1);
}

TEST_F(PropertyBarTest, TheSectionFamilySelectsTheSectionTool) {
    clickFamily(3);
    EXPECT_EQ(tools().currentTool, 801);
    EXPECT_EQ(tools().toolGroup, 100);
}

TEST_F(PropertyBarTest, ThreeLinesOnTwoLayersShowTheLayerMixedAndTheSharedStyleAndColour) {
    clickFamily(15);
    currentDocument->defaultLine.props.layerId = 117;
    drawLine(10, 10, 50, 10);
    drawLine(10, 30, 50, 30);
    currentDocument->defaultLine.props.layerId = 118;
    drawLine(10, 50, 50, 50);
    ASSERT_EQ(currentDocument->lines.count, 3);
    selectAllItems();
    bar()->refresh(currentToolFamily());
    EXPECT_EQ(list(111)->chosenValue(), -1);
    EXPECT_TRUE(list(111)->highlighted);
    EXPECT_FALSE(list(112)->highlighted);
    EXPECT_EQ(list(112)->chosenValue(), currentDocument->defaultLine.props.lineStyle);
    EXPECT_FALSE(bar()->colourButton()->highlighted);
}

TEST_F(PropertyBarTest, TwentyLayersWithTwoRemovedListEighteenRowsInTableOrder) {
    LayerTable* table = currentLayerTable();
    while (table->count < 20) {
        LayerRecord extra;
        initLayerRecord(&extra);
        std::snprintf(extra.name, sizeof extra.name, "Extra %d", table->count);
        appendLayer(&extra);
    }
    std::vector<int> expected;
    for (int i = 0; i < table->count; ++i) {
        LayerRecord r;
        ASSERT_TRUE(getLayerAt(&r, i));
        if (i == 3 || i == 19) {
            r.state = -1;
            ASSERT_TRUE(setLayerRecord(&r, r.id));
        } else {
            expected.push_back(r.id);
        }
    }
    bar()->fillLayerList();
    std::vector<int> listed;
    for (int row = 1; row <= list(111)->rowCount(); ++row) listed.push_back(list(111)->rowValue(row));
    EXPECT_EQ(listed.size(), 18u);
    EXPECT_EQ(listed, expected);
}

TEST_F(PropertyBarTest, TheViewModeButtonsFollowTheViewMenuAndBack) {
    ASSERT_EQ(bar()->childValue(kBarViewMode), 1);
    switchTo3DShading();
    ASSERT_NE(currentDocument->viewKind, kPlanView);
    EXPECT_EQ(bar()->childValue(kBarViewMode), 4);
    // The lists keep what they show but are disabled; the pen is the 3D paper.
    EXPECT_FALSE(bar()->isChildEnabled(kBarLayer));
    EXPECT_FALSE(bar()->isChildEnabled(kBarLineStyle));
    EXPECT_EQ(bar()->colourButton()->colour, documentPaper(currentDocument)->view3D);
    DispatchMenuCommand(0, 510);  // View > Plan View
    runSteps();
    EXPECT_EQ(currentDocument->viewKind, kPlanView);
    EXPECT_EQ(bar()->childValue(kBarViewMode), 1);
}

TEST_F(PropertyBarTest, APenChosenWithTheSelectionToolOrInA3DViewIsThatViewsPaper) {
    clickFamily(1);
    const int line = currentDocument->defaultLine.props.colour;
    applyPropertyBarValues(-1, 7, -1);
    EXPECT_EQ(documentPaper(currentDocument)->plan, 7);
    bar()->refresh(1);
    EXPECT_EQ(bar()->colourButton()->colour, 7);
    switchTo3DShading();
    ASSERT_NE(currentDocument->viewKind, kPlanView);
    applyPropertyBarValues(-1, 9, -1);
    EXPECT_EQ(documentPaper(currentDocument)->view3D, 9);
    EXPECT_EQ(documentPaper(currentDocument)->plan, 7);
    EXPECT_EQ(currentDocument->defaultLine.props.colour, line);
}

// A dimension and a section drawing put into the plan, selected together:
// the chosen colour and layer reach both as one undoable operation, the
// dimension taking the colour as its own (line and witness lines) and the
// section drawing keeping its id.
TEST_F(PropertyBarTest, ALayerAndColourReachDimensionsAndSectionDrawingsAsOneOperation) {
    clickFamily(23);
    ElementRef dimension;
    ASSERT_TRUE(dimension.createOfKind(Kind::Dimension));
    auto& d = *reinterpret_cast<DimensionRecord*>(dimension.held());
    d.p1 = {10, 10, 0};
    d.p2 = {50, 10, 0};
    d.p3 = {10, 0, 0};
    d.p4 = {50, 0, 0};
    const std::int32_t pen = d.props.colour;
    ASSERT_GE(insertItem(dimension.held()), 0);
    SectionDrawingItem section;
    initSectionDrawing(&section);
    section.header.kind = Kind::SectionDrawing;
    section.header.itemId = 77;
    section.header.linkId = 78;
    section.props.layerId = currentDocument->defaultLine.props.layerId;
    section.anchorPoint = {20, 40, 0};
    ASSERT_GE(insertItem(Kind::SectionDrawing, &section.header), 0);
    freeSectionDrawing(&section);
    selectAllItems();
    ASSERT_EQ(selectedItemCount(), 2);

    const int serial = currentDocument->currentSerial;
    applyPropertyBarValues(-1, 6, -1);
    applyPropertyBarValues(-1, -1, 118);
    EXPECT_EQ(currentDocument->currentSerial, serial + 2);
    auto live = [](ItemTable table) {
        std::vector<ItemHeader*> out;
        forEachRecord(table, [&](ItemHeader& h, int) {
            if (h.state > 0) out.push_back(&h);
        });
        return out;
    };
    const std::vector<ItemHeader*> dims = live(ItemTable::Dimensions),
                                   sections = live(ItemTable::SectionDrawings);
    ASSERT_EQ(dims.size(), 1u);
    ASSERT_EQ(sections.size(), 1u);
    const auto& changed = *reinterpret_cast<DimensionRecord*>(dims[0]);
    EXPECT_EQ(changed.lineColour, 6);
    EXPECT_EQ(changed.witnessColour, 6);
    EXPECT_EQ(changed.props.colour, pen);
    EXPECT_EQ(changed.props.layerId, 118);
    const auto& moved = *reinterpret_cast<SectionDrawingItem*>(sections[0]);
    EXPECT_EQ(moved.props.colour, 6);
    EXPECT_EQ(moved.props.layerId, 118);
    // The replacement is a new item that keeps the drawing's link to its
    // section line and fills.
    EXPECT_NE(moved.header.itemId, 77);
    EXPECT_EQ(moved.header.linkId, 78);
    // The bar shows the dimension's own colour for the selection.
    bar()->refresh(currentToolFamily());
    EXPECT_EQ(bar()->colourButton()->colour, 6);
    EXPECT_EQ(list(111)->chosenValue(), 118);
    // One Undo takes back the layer, the next the colour.
    undoRedoLastOperation();
    EXPECT_EQ(getItemPropPtr(live(ItemTable::SectionDrawings)[0])->layerId,
              currentDocument->defaultLine.props.layerId);
    EXPECT_EQ(reinterpret_cast<DimensionRecord*>(live(ItemTable::Dimensions)[0])->lineColour, 6);
}

TEST_F(PropertyBarTest, TheDimensionFamilyShowsAndSetsTheDimensionsOwnColour) {
    clickFamily(23);
    const std::int32_t pen = currentDocument->defaultDimension.props.colour;
    applyPropertyBarValues(-1, 12, -1);
    EXPECT_EQ(currentDocument->defaultDimension.props.colour, pen);
    ElementRef fresh;
    ASSERT_TRUE(fresh.createOfKind(Kind::Dimension));
    EXPECT_EQ(reinterpret_cast<DimensionRecord*>(fresh.held())->lineColour, 12);
    bar()->refresh(23);
    EXPECT_EQ(bar()->colourButton()->colour, 12);
}

}  // namespace
