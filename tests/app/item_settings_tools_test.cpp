// The settings-from-item tool (Alt-click) and the object-settings tool
// (Ctrl+Alt-click) driven end to end through the running frame under the
// headless backend: a creating tool is chosen on the palette, the modifier
// keys are held down by injected key presses and the plan view is clicked;
// the defaults, the items, the selection, the palette and the beeps are read
// back.
#include "app/frame_fixture.h"
#include "app/palette_clicks.h"

#include <vector>

#include "contours/section_recalculation.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/record_access.h"
#include "database/table_walk.h"
#include "database/text_item.h"
#include "desktop/message_box.h"
#include "tools/item_settings_tools.h"
#include "ui/controls/palette_controls.h"
#include "ui/property_bar.h"

namespace {

constexpr int kLineFamily = 15;
constexpr int kSectionFamily = 3;
constexpr int kLineTool = 90;
constexpr int kMenuUndo = 301;
// beepTimes(n): 700 Hz for n x 30 ms.
constexpr unsigned kPickRefused = 60;
constexpr unsigned kLockedRefused = 600;

class ItemSettingsToolsTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        ASSERT_TRUE(toolPalette->selectChild(kLineFamily, 1, false));
        dt::injectClick(palette_clicks::familyButton(kLineFamily));
        runSteps();
        ASSERT_EQ(tools().currentTool, kLineTool);
        otherLayer_ = visibleLayerOtherThan(currentDocument->defaultLine.props.layerId);
        ASSERT_GT(otherLayer_, 0);
        dt::clearBeepLog();
    }

    // A click with Alt (and Ctrl) held; releasing Alt after the click opens
    // no menu.
    void altClick(double x, double y, bool ctrl) {
        moveInView(x, y);
        dt::injectKey(dt::VK_MENU, true);
        if (ctrl) dt::injectKey(dt::VK_CONTROL, true);
        runSteps();
        clickInView(x, y);
        if (ctrl) dt::injectKey(dt::VK_CONTROL, false);
        dt::injectKey(dt::VK_MENU, false);
        runSteps();
    }

    static int addLine(double x0, double y0, double x1, double y1, std::int32_t colour, std::int32_t style,
                       std::int32_t layer) {
        LineItem line;
        initItemFromDefaults(Kind::Line, &line.header, true);
        line.start = {x0, y0, 0};
        line.end = {x1, y1, 0};
        line.props.colour = colour;
        line.props.lineStyle = style;
        line.props.layerId = layer;
        return insertItem(Kind::Line, &line.header);
    }
    static const LineItem& lineAt(int index) { return *tableRecord<LineItem>(currentDocument->lines, index); }

    static int addText(const char* text, double x, double y) {
        DBText t;
        initItemFromDefaults(Kind::Text, &t.header, true);
        t.text.assign(text);
        // Kept at the default anchor (bottom left) and angle: the text holds
        // the defaults.
        t.box.setReference(x - 5, y - 2, 10, 4, t.box.alignment);
        t.box.validate();
        EXPECT_TRUE(t.box.containsPoint(x, y));
        return insertItem(Kind::Text, &t.header);
    }

    // A shown layer that is not the given one; 0 for none.
    static std::int32_t visibleLayerOtherThan(std::int32_t id) {
        LayerRecord layer;
        for (int i = 0; getLayerAt(&layer, i); ++i)
            if (layer.id != id && layer.visible && !layer.locked && layer.state != -1) return layer.id;
        return 0;
    }

    static int beeps(unsigned duration) {
        int n = 0;
        for (const dt::BeepRecord& b : dt::beepLog()) n += b.frequency == 700 && b.duration == duration ? 1 : 0;
        return n;
    }

    std::int32_t otherLayer_ = 0;
};

TEST_F(ItemSettingsToolsTest, AltClickMakesTheLinesPenTypeAndLayerTheLineDefaults) {
    const int index = addLine(10, 10, 50, 10, 5, 3, otherLayer_);
    const PropertyBlock before = currentDocument->defaultLine.props;
    ASSERT_NE(before.colour, 5);
    ASSERT_NE(before.lineStyle, 3);
    ASSERT_NE(before.layerId, otherLayer_);

    altClick(30, 10, false);

    const PropertyBlock& now = currentDocument->defaultLine.props;
    EXPECT_EQ(now.colour, 5);
    EXPECT_EQ(now.lineStyle, 3);
    EXPECT_EQ(now.layerId, otherLayer_);
    EXPECT_EQ(toolPalette->currentId, kLineFamily);
    EXPECT_EQ(tools().currentTool, kLineTool);
    EXPECT_LE(tools().step, 0);
    // The property bar shows the line defaults' pen.
    ASSERT_NE(currentDocument->propertyBar, nullptr);
    ASSERT_NE(currentDocument->propertyBar->colourButton(), nullptr);
    EXPECT_EQ(currentDocument->propertyBar->colourButton()->colour, 5);
    // Only the defaults change: the line stays as it was, unselected.
    EXPECT_EQ(lineAt(index).header.state, StateNormal);
    EXPECT_EQ(beeps(kPickRefused), 0);

    // The next line drawn looks like the clicked one.
    clickInView(10, 40);
    clickInView(50, 40);
    ASSERT_EQ(currentDocument->lines.count, 2);
    EXPECT_EQ(lineAt(1).props.colour, 5);
    EXPECT_EQ(lineAt(1).props.lineStyle, 3);
    EXPECT_EQ(lineAt(1).props.layerId, otherLayer_);
}

TEST_F(ItemSettingsToolsTest, AltClickOnASectionLineTakesTheSectionsSettingsAndFamily) {
    // A section drawn with the section tool, then given settings of its own.
    ASSERT_TRUE(toolPalette->selectChild(kSectionFamily, 1, false));
    dt::injectClick(palette_clicks::familyButton(kSectionFamily));
    runSteps();
    clickInView(10, 20);
    clickInView(50, 20);
    clickInView(20, 60);
    ASSERT_EQ(currentDocument->sectionDrawings.count, 1);
    const int section = findSectionRecordOfLine(0);
    ASSERT_GE(section, 0);
    auto* drawing = tableRecord<SectionDrawingItem>(currentDocument->sectionDrawings, section);
    drawing->props.colour = 7;
    drawing->horizontalScale = 0.25;
    drawing->verticalDistortion = 3.0;
    ASSERT_NE(currentDocument->defaultSectionDrawing.props.colour, 7);

    // Back on the line tool, fresh.
    dt::injectClick(palette_clicks::familyButton(kLineFamily));
    runSteps();
    ASSERT_EQ(tools().currentTool, kLineTool);
    const PropertyBlock lineDefaults = currentDocument->defaultLine.props;
    altClick(30, 20, false);

    const SectionDrawingItem& d = currentDocument->defaultSectionDrawing;
    EXPECT_EQ(d.props.colour, 7);
    EXPECT_DOUBLE_EQ(d.horizontalScale, 0.25);
    EXPECT_DOUBLE_EQ(d.verticalDistortion, 3.0);
    EXPECT_EQ(currentDocument->defaultLine.props.colour, lineDefaults.colour);
    EXPECT_EQ(toolPalette->currentId, kSectionFamily);
    EXPECT_EQ(tools().currentTool, 801);
}

TEST_F(ItemSettingsToolsTest, AltClickOnAHotspotMakesItsPenTheHotspotDefaultAndChoosesItsFamily) {
    PointItem hotspot;
    initItemFromDefaults(Kind::Hotspot, &hotspot.header, false);
    ASSERT_NE(hotspot.props.flags & ItemFlag::HotspotFlag, 0u);
    hotspot.header.kind = Kind::Point;
    hotspot.position = {30, 30, 0};
    hotspot.props.colour = 9;
    ASSERT_GE(insertItem(Kind::Point, &hotspot.header), 0);
    const std::int32_t pointPen = currentDocument->defaultPoint.props.colour;
    ASSERT_NE(currentDocument->defaultHotspot.props.colour, 9);

    altClick(30, 30, false);

    EXPECT_EQ(currentDocument->defaultHotspot.props.colour, 9);
    EXPECT_EQ(currentDocument->defaultPoint.props.colour, pointPen);
    EXPECT_EQ(toolPalette->currentId, selectionCategoryOfKind(Kind::Hotspot));
    EXPECT_EQ(beeps(kPickRefused), 0);
}

TEST_F(ItemSettingsToolsTest, CtrlAltClickOnATextWithTheDefaultsChangesNothingAndSelectsIt) {
    const int index = addText("Pond", 30, 30);
    ASSERT_GE(index, 0);
    const DBText* before = currentDocument->texts.storage.elementAt(index);
    const std::int32_t serial = before->header.serial;
    const std::int32_t itemId = before->header.itemId;

    const int textsBefore = currentDocument->texts.count;
    altClick(30, 30, true);

    ASSERT_EQ(currentDocument->texts.count, textsBefore);
    const DBText* after = currentDocument->texts.storage.elementAt(index);
    EXPECT_EQ(after->header.state, StateSelected);
    EXPECT_EQ(after->header.serial, serial);
    EXPECT_EQ(after->header.itemId, itemId);
    EXPECT_EQ(beeps(kPickRefused), 0);
    EXPECT_EQ(toolPalette->currentId, selectionCategoryOfKind(Kind::Text));
}

TEST_F(ItemSettingsToolsTest, CtrlAltClickGivesALineTheDefaultsAsOneUndoableChange) {
    const PropertyBlock defaults = currentDocument->defaultLine.props;
    const int index = addLine(10, 10, 50, 10, 5, 3, otherLayer_);
    ASSERT_NE(defaults.colour, 5);

    altClick(30, 10, true);

    // The original is retired and a changed copy, selected, takes its place.
    EXPECT_LT(lineAt(index).header.state, 0);
    std::vector<int> live;
    for (int i = 0; i < currentDocument->lines.count; ++i)
        if (lineAt(i).header.state > 0) live.push_back(i);
    ASSERT_EQ(live.size(), 1u);
    const LineItem& changed = lineAt(live[0]);
    EXPECT_EQ(changed.header.state, StateSelected);
    EXPECT_EQ(changed.props.colour, defaults.colour);
    EXPECT_EQ(changed.props.lineStyle, defaults.lineStyle);
    EXPECT_EQ(changed.props.layerId, defaults.layerId);
    EXPECT_DOUBLE_EQ(changed.start.x, 10.0);
    EXPECT_DOUBLE_EQ(changed.end.x, 50.0);
    EXPECT_EQ(toolPalette->currentId, kLineFamily);

    DispatchMenuCommand(0, kMenuUndo);
    runSteps();
    EXPECT_GT(lineAt(index).header.state, 0);
    EXPECT_EQ(lineAt(index).props.colour, 5);
    EXPECT_EQ(lineAt(index).props.lineStyle, 3);
    EXPECT_LT(lineAt(live[0]).header.state, 0);
}

TEST_F(ItemSettingsToolsTest, ALockedLayerOrTwoItemsUnderTheClickAreRefused) {
    const PropertyBlock defaults = currentDocument->defaultLine.props;
    const int locked = addLine(10, 10, 50, 10, 5, 3, otherLayer_);
    ASSERT_TRUE(setLayerLocked(true, otherLayer_));
    altClick(30, 10, true);
    EXPECT_EQ(beeps(kLockedRefused), 1);
    EXPECT_EQ(lineAt(locked).header.state, StateNormal);
    EXPECT_EQ(lineAt(locked).props.colour, 5);
    EXPECT_EQ(currentDocument->lines.count, 1);

    // Two lines crossing under the click: neither tool acts.
    addLine(30, 0, 30, 20, 6, 2, defaults.layerId);
    for (bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl);
        dt::clearBeepLog();
        altClick(30, 10, ctrl);
        EXPECT_EQ(beeps(kPickRefused), 1);
        EXPECT_EQ(currentDocument->defaultLine.props.colour, defaults.colour);
        EXPECT_EQ(currentDocument->lines.count, 2);
        EXPECT_EQ(lineAt(1).header.state, StateNormal);
    }
    // Beside everything: the same refusal.
    dt::clearBeepLog();
    altClick(80, 80, false);
    EXPECT_EQ(beeps(kPickRefused), 1);
    EXPECT_EQ(tools().currentTool, kLineTool);
}

// The defaults as a settings record: every attribute flagged but the flags
// word; a hidden default layer that the user keeps hidden leaves the common
// attributes out and the text's own in.
TEST_F(ItemSettingsToolsTest, DefaultsBecomeARecordWithoutTheFlagsWord) {
    const DBText& d = currentDocument->defaultText;
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        ASSERT_TRUE(setLayerVisible(shown, d.props.layerId));
        if (!shown) dt::pushMessageBoxAnswer(dt::IDNO);
        TextSettings s;
        settingsFromDefaults(Kind::Text, s);
        EXPECT_EQ(s.common.colourEqual, shown);
        EXPECT_EQ(s.common.layerEqual, shown);
        EXPECT_FALSE(s.common.flagsEqual);
        if (shown) {
            EXPECT_EQ(s.common.colour, d.props.colour);
            EXPECT_EQ(s.common.layer, d.props.layerId);
        }
        EXPECT_TRUE(s.sizeEqual && s.anchorEqual && s.faceEqual && s.angleEqual && s.alignmentEqual);
        EXPECT_DOUBLE_EQ(s.size, d.font.height);
        EXPECT_EQ(s.anchor, d.box.alignment);
    }
    CommonSettings line;
    settingsFromDefaults(Kind::Line, line);
    EXPECT_TRUE(line.colourEqual && line.layerEqual && line.lineStyleEqual);
    EXPECT_FALSE(line.flagsEqual);
    // A record that does not fit the kind stays as it was.
    CommonSettings untouched;
    settingsFromDefaults(Kind::Crossing, untouched);
    EXPECT_FALSE(untouched.anyFlagSet());
}

// What an item holds already is dropped from the change: doubles within
// 1e-8, font names without regard to case, the rest exactly.
TEST(ItemSettingsMerge, DropsWhatTheItemHoldsAlready) {
    TextSettings apply;
    apply.common.colourEqual = apply.common.layerEqual = true;
    apply.common.colour = 5;
    apply.common.layer = 117;
    apply.alignmentEqual = apply.anchorEqual = apply.sizeEqual = apply.angleEqual = apply.faceEqual = true;
    apply.alignment = 1;
    apply.anchor = 512;
    apply.size = 2.0;
    apply.angle = 30.0;
    copyFontFace(apply.face, "Arial");
    TextSettings item = apply;
    item.common.layer = 118;
    item.alignment = 0;
    item.size = 2.0 + 5e-9;
    item.angle = 30.0 + 2e-8;
    copyFontFace(item.face, "ARIAL");
    item.anchorEqual = false;  // the item's value is unknown: kept
    mergeTextSettings(apply, item);
    EXPECT_FALSE(apply.common.colourEqual);
    EXPECT_TRUE(apply.common.layerEqual);
    EXPECT_TRUE(apply.alignmentEqual);
    EXPECT_TRUE(apply.anchorEqual);
    EXPECT_FALSE(apply.sizeEqual);
    EXPECT_TRUE(apply.angleEqual);
    EXPECT_FALSE(apply.faceEqual);

    RoadSettings road;
    road.makeSlopesEqual = road.widthEqual = road.slantUpEqual = true;
    road.makeSlopes = true;
    road.width = 6.0;
    road.slantUp = 33.0;
    RoadSettings roadItem = road;
    roadItem.width = 6.5;
    mergeRoadSettings(road, roadItem);
    EXPECT_FALSE(road.makeSlopesEqual);
    EXPECT_FALSE(road.slantUpEqual);
    EXPECT_TRUE(road.widthEqual);
}

}  // namespace
