// Copy and Paste through the clipboard within the process, and the item
// passes that draw and copy: the layer question, the pasted points, the kinds
// that are never copied, damaged blocks, and the pixels of the passes.
#include <cstring>
#include <string>
#include <vector>

#include "clipboard_fixture.h"
#include "database/block_model_records.h"
#include "database/contour_line.h"
#include "database/item_drawing.h"
#include "database/record_codec.h"
#include "editing/clipboard_entries.h"
#include "editing/clipboard_paste.h"
#include "editing/item_passes.h"
#include "platform/clipboard_blocks.h"
#include "support/plan_view_window.h"
#include "tools/tool_input.h"

namespace {

class ClipboardPasteTest : public ClipboardDocumentTest {
protected:
    void SetUp() override {
        ClipboardDocumentTest::SetUp();
        doc_.viewKind = kPlanView;
        ASSERT_TRUE(view_.open(&doc_, "ClipboardPasteTest"));
    }
    void TearDown() override {
        view_.close();
        ClipboardDocumentTest::TearDown();
    }

    // Appends a record to a table as stored, in the given state.
    template <class T>
    int append(RecordTable& t, T rec, ItemState state) {
        rec.header.state = state;
        const int index = t.count;
        setHandleSize(t.storage, static_cast<std::int32_t>((index + 1) * sizeof(T)));
        handleData<T>(t.storage)[index] = rec;
        t.count = index + 1;
        return index;
    }
    int addLine(double x, std::int32_t layer, ItemState state) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.props.layerId = layer;
        l.start = {x, 10, 0};
        l.end = {x + 40, 60, 0};
        return append(doc_.lines, l, state);
    }
    int addPoint(std::uint32_t flags, ItemState state) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.props.flags = flags;
        p.position = {20, 20, 7.5};
        const int i = static_cast<int>(insertItem(&p.header));
        doc_.points.storage.lock()[i].header.state = state;
        doc_.points.storage.unlock();
        return i;
    }
    std::int32_t newLayer(const char* name, bool visible, bool locked) {
        LayerRecord r;
        std::strncpy(r.name, name, sizeof r.name - 1);
        r.visible = visible ? 1 : 0;
        r.locked = locked ? 1 : 0;
        appendLayer(&r);
        return layerIdByName(name);
    }
    static std::size_t questions() { return desktop::messageBoxLog().size(); }
    static bool copy() { return copyViewToClipboard(); }

    PlanViewWindow view_{200, 150};
};

TEST_F(ClipboardPasteTest, CopyingOnlyARoadASectionDrawingOrABlockReferencePlacesNoBlock) {
    RoadItem road;
    road.header.kind = Kind::Road;
    append(doc_.roads, road, StateSelected);
    SectionDrawingItem section;
    section.header.kind = Kind::SectionDrawing;
    append(doc_.sectionDrawings, section, StateSelected);
    BlockReferenceItem ref;
    ref.header.kind = Kind::BlockReference;
    append(doc_.blockReferences, ref, StateSelected);
    ASSERT_TRUE(copy());
    EXPECT_EQ(queryClipboardFormat(kClipTagQTRX), 0u);

    addLine(0, kGeneralLayer, StateSelected);
    ASSERT_TRUE(copy());
    EXPECT_EQ(queryClipboardFormat(kClipTagQTRX), kOwnClipboardFormat);
}

TEST_F(ClipboardPasteTest, OnlySelectedItemsAndFreeLabelsAreCopied) {
    addLine(0, kGeneralLayer, StateSelected);
    addLine(50, kGeneralLayer, StateNormal);
    LineItem section;
    section.header.kind = Kind::Line;
    section.props.flags = ItemFlag::PointSubKind1;
    append(doc_.lines, section, StateSelected);
    ASSERT_TRUE(copy());
    EXPECT_EQ(pasteFromClipboard(), 0) << "the paste tool's start is not there yet";
    const auto lines = pasted<LineItem>(Kind::Line);
    ASSERT_EQ(lines.size(), 1u) << "neither the unselected line nor the section line";
    EXPECT_DOUBLE_EQ(lines[0]->start.x, 0.0);
    EXPECT_EQ(lines[0]->header.state, 1);
}

TEST_F(ClipboardPasteTest, ALockedAndAHiddenLayerAskOnceAndOkUnlocksAndShowsBoth) {
    const std::int32_t locked = newLayer("locked", true, true);
    const std::int32_t hidden = newLayer("hidden", false, false);
    addLine(0, locked, StateSelected);
    addLine(10, hidden, StateSelected);
    addLine(20, locked, StateSelected);
    ASSERT_TRUE(copy());
    desktop::pushMessageBoxAnswer(desktop::IDOK);
    pasteFromClipboard();
    ASSERT_EQ(questions(), 1u);
    EXPECT_NE(desktop::messageBoxLog().front().text.find("locked/hidden layer"), std::string::npos);
    EXPECT_FALSE(isLayerLocked(locked));
    EXPECT_TRUE(isLayerVisible(hidden));
    EXPECT_EQ(pasted<LineItem>(Kind::Line).size(), 3u);
}

TEST_F(ClipboardPasteTest, CancelInTheLayerQuestionPastesNothing) {
    const std::int32_t locked = newLayer("locked", true, true);
    const std::int32_t hidden = newLayer("hidden", false, false);
    addLine(0, kGeneralLayer, StateSelected);
    addLine(10, locked, StateSelected);
    addLine(20, hidden, StateSelected);
    ASSERT_TRUE(copy());
    desktop::pushMessageBoxAnswer(desktop::IDCANCEL);
    EXPECT_EQ(pasteFromClipboard(), 0);
    EXPECT_EQ(questions(), 1u);
    EXPECT_EQ(blockMemberCount(&doc_.pasteBlock), 0);
    EXPECT_TRUE(isLayerLocked(locked));
    EXPECT_FALSE(isLayerVisible(hidden));
}

TEST_F(ClipboardPasteTest, ARemovedLayerBecomesTheGeneralLayerWithoutAQuestion) {
    const std::int32_t gone = newLayer("gone", true, true);
    addLine(0, gone, StateSelected);
    ASSERT_TRUE(copy());
    LayerRecord r;
    ASSERT_TRUE(getLayerAt(&r, layerIndexById(gone)));
    r.state = -1;
    ASSERT_TRUE(setLayerRecord(&r, gone));
    pasteFromClipboard();
    EXPECT_EQ(questions(), 0u);
    const auto lines = pasted<LineItem>(Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->props.layerId, kGeneralLayer);
}

TEST_F(ClipboardPasteTest, ASurveyedPointArrivesSetByHandInTheEditedPointColour) {
    doc_.settings.changedPointColour = 23;
    const int i = addPoint(ItemFlag::PointSubKind2 | 0x12, StateSelected);
    const std::uint32_t stored = doc_.points.storage.lock()[i].props.flags;
    doc_.points.storage.unlock();
    ASSERT_EQ(stored & 0xFFFF0000u, ItemFlag::PointSubKind2);
    ASSERT_TRUE(copy());
    pasteFromClipboard();
    const auto points = pasted<PointItem>(Kind::Point);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->props.flags, ItemFlag::PointSubKind3 | (stored & 0xFFFFu));
    EXPECT_EQ(points[0]->props.colour, 23);
    EXPECT_DOUBLE_EQ(points[0]->position.z, 7.5);
}

TEST_F(ClipboardPasteTest, PasteWhileThePasteToolIsCurrentDoesNothing) {
    addLine(0, kGeneralLayer, StateSelected);
    ASSERT_TRUE(copy());
    doc_.toolState.currentTool = kPasteDragTool;
    pasteFromClipboard();
    EXPECT_EQ(blockMemberCount(&doc_.pasteBlock), 0);
    doc_.toolState.currentTool = 0;
    pasteFromClipboard();
    EXPECT_EQ(blockMemberCount(&doc_.pasteBlock), 1);
}

// A foreign block under format 5 with the tag: one bad entry pastes nothing.
TEST_F(ClipboardPasteTest, ABlockWithADamagedEntryPastesNothing) {
    addLine(0, kGeneralLayer, StateSelected);
    addLine(10, kGeneralLayer, StateSelected);
    ASSERT_TRUE(copy());
    ASSERT_TRUE(desktop::OpenClipboard(nullptr));
    desktop::HGLOBAL block = desktop::GetClipboardData(kOwnClipboardFormat);
    ASSERT_NE(block, nullptr);
    std::vector<std::uint8_t> bytes(desktop::GlobalSize(block));
    std::memcpy(bytes.data(), desktop::GlobalLock(block), bytes.size());
    desktop::GlobalUnlock(block);
    desktop::CloseClipboard();
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"second entry longer than the block", 8 + 124, 0x7FFFFFF0},
        {"first entry of length 0", 8, 0},
        {"first entry shorter than its record", 8, 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::uint8_t> damaged = bytes;
        RecordWriter w(damaged.data(), damaged.size(), ByteOrder::Little);
        w.putU32(k.at, k.value);
        ASSERT_TRUE(desktop::OpenClipboard(nullptr));
        desktop::EmptyClipboard();
        desktop::HGLOBAL h = desktop::GlobalAlloc(desktop::GMEM_MOVEABLE, damaged.size());
        std::memcpy(desktop::GlobalLock(h), damaged.data(), damaged.size());
        desktop::GlobalUnlock(h);
        desktop::SetClipboardData(kOwnClipboardFormat, h);
        desktop::CloseClipboard();
        EXPECT_EQ(pasteFromClipboard(), 0);
        EXPECT_EQ(blockMemberCount(&doc_.pasteBlock), 0);
        EXPECT_EQ(questions(), 0u) << "no message";
    }
}

// ------------------------------------------------------------------ passes

TEST_F(ClipboardPasteTest, PrintingAtScaleOneDrawsModeOnesPixelsWithoutHighlights) {
    addLine(0, kGeneralLayer, StateNormal);
    addLine(60, kGeneralLayer, StateSelected);
    fillViewBackground();
    drawOrCopyItems(kPassRedraw, false);
    const PlanViewWindow::Image redraw = view_.snapshot();
    fillViewBackground();
    drawItemsForPrint(1);
    const PlanViewWindow::Image printed = view_.snapshot();
    EXPECT_NE(printed, redraw) << "the selected line is highlighted on screen only";
    drawItemHighlight(Kind::Line, 1);
    EXPECT_EQ(view_.snapshot(), printed == redraw ? printed : redraw);

    fillViewBackground();
    drawItemsForPrint(2);
    fillViewBackground();
    const PlanViewWindow::Image paper = view_.snapshot();
    addLine(120, kGeneralLayer, StateNormal);
    drawItemsForPrint(2);
    EXPECT_NE(view_.snapshot(), paper) << "type 2 draws the selected line";
}

TEST_F(ClipboardPasteTest, ModeOneWithNothingSelectedDrawsEveryLiveItemUnhighlighted) {
    addLine(0, kGeneralLayer, StateNormal);
    addLine(60, kGeneralLayer, StateNormal);
    addLine(120, kGeneralLayer, -1);
    fillViewBackground();
    drawOrCopyItems(kPassRedraw, false);
    const PlanViewWindow::Image pass = view_.snapshot();
    fillViewBackground();
    redrawItem(Kind::Line, 0, kDrawNormal, 0.05);
    redrawItem(Kind::Line, 1, kDrawNormal, 0.05);
    EXPECT_EQ(view_.snapshot(), pass) << "the two live lines, not the deleted one, and no marks";
}

TEST_F(ClipboardPasteTest, ModeThreeDrawsUnselectedSiteFeaturesAndModeTwoDoesNot) {
    BlockModelItem model;
    model.header.kind = Kind::BlockModel;
    initBlockModelRecord(&model);
    const Point3D ring[] = {{20, 20, 0}, {120, 20, 0}, {120, 100, 0}, {20, 100, 0}, {20, 20, 0}};
    for (int i = 0; i < 5; ++i) setBlockModelNode(&model, ring[i], i);
    append(doc_.blockModels, model, StateNormal);
    addLine(0, kGeneralLayer, StateNormal);
    fillViewBackground();
    const PlanViewWindow::Image paper = view_.snapshot();
    drawOrCopyItems(kPassCopy, false);
    EXPECT_EQ(view_.snapshot(), paper) << "mode 2 draws nothing unselected";
    drawOrCopyItems(kPassCopySite, false);
    const PlanViewWindow::Image site = view_.snapshot();
    EXPECT_NE(site, paper) << "mode 3 draws the unselected block model";
    fillViewBackground();
    redrawItem(Kind::BlockModel, 0, kDrawNormal, 0.05);
    EXPECT_EQ(view_.snapshot(), site) << "and not the unselected line";
}

TEST_F(ClipboardPasteTest, RedrawingTheGeneralLayerLeavesSiteFeaturesAlone) {
    BlockModelItem model;
    model.header.kind = Kind::BlockModel;
    initBlockModelRecord(&model);
    model.props.layerId = kGeneralLayer;
    const Point3D ring[] = {{20, 20, 0}, {120, 20, 0}, {120, 100, 0}, {20, 100, 0}, {20, 20, 0}};
    for (int i = 0; i < 5; ++i) setBlockModelNode(&model, ring[i], i);
    append(doc_.blockModels, model, StateNormal);
    fillViewBackground();
    const PlanViewWindow::Image paper = view_.snapshot();
    redrawItemsOnLayer(kGeneralLayer);
    EXPECT_EQ(view_.snapshot(), paper);
    redrawItemsOnLayer(112);
    EXPECT_NE(view_.snapshot(), paper);
    addLine(0, kGeneralLayer, StateNormal);
    fillViewBackground();
    redrawItemsOnLayer(kGeneralLayer);
    EXPECT_NE(view_.snapshot(), paper) << "a line of the layer is drawn";
}

TEST_F(ClipboardPasteTest, OwnersOfAttachedItemsAreFoundByLinkIdAmongSelectedRecords) {
    const int line = addLine(0, kGeneralLayer, StateSelected);
    tableRecord<LineItem>(doc_.lines, line)->header.linkId = 5;
    ItemHeader label;
    label.ownerKind = Kind::Line;
    label.linkId = 5;
    EXPECT_TRUE(isOwnerSelected(&label));
    label.linkId = 6;
    EXPECT_FALSE(isOwnerSelected(&label));
    label.linkId = 5;
    label.ownerKind = Kind::Text;
    EXPECT_FALSE(isOwnerSelected(&label)) << "texts own nothing";
}

}  // namespace
