// Copy and Paste through the clipboard within the process, and the item
// passes that draw and copy: the layer question, the pasted points, the kinds
// that are never copied, damaged blocks, and the pixels of the passes.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clipboard_fixture.h"
#include "database/block_model_records.h"
#include "records/contour_line.h"
#include "database/item_drawing.h"
#include "database/selection_queries.h"
#include "records/record_codec.h"
#include "editing/clipboard_entries.h"
#include "editing/clipboard_paste.h"
#include "desktop/wmf_bytes.h"
#include "editing/item_passes.h"
#include "database/view_mapping.h"
#include "geometry/hatch_geometry.h"
#include "database/table_walk.h"
#include "app/clipboard_blocks.h"
#include "support/plan_view_window.h"
#include "support/print_oracle.h"
#include "tools/tool_input.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class ClipboardPasteTest : public ClipboardDocumentTest {
protected:
    // The base set-up comes first because it makes doc_ the current document and creates its
    // tables, which the view is then opened on. If the view fails to open, the fatal assertion
    // keeps the test body from running, but TearDown still runs.
    void SetUp() override {
        ClipboardDocumentTest::SetUp();
        doc_.viewKind = kPlanView;
        ASSERT_TRUE(view_.open(&doc_, "ClipboardPasteTest"));
    }
    // Closes the view while doc_ still has its tables, since the base class releases them; this is
    // the reverse of the order in SetUp.
    void TearDown() override {
        view_.close();
        ClipboardDocumentTest::TearDown();
    }

    // Appends a record to a table as stored, in the given state.
    template <class T>
    int append(RecordTable& t, T rec, ItemState state) {
        // The state is set on the by-value copy, so the caller's record keeps its own state and
        // can be appended again.
        rec.header.state = state;
        const int index = t.count;
        // Grows the storage to exactly index + 1 records before the write, and the data pointer is
        // fetched after the resize, not before. The count goes up last, once the record is in
        // place. The return value is the record's index, which redrawItem and tableRecord take.
        setHandleSize(t.storage, static_cast<std::int32_t>((index + 1) * sizeof(T)));
        handleData<T>(t.storage)[index] = rec;
        t.count = index + 1;
        return index;
    }
    // The line runs from (x, 10) to (x + 40, 60), so lines placed 60 apart do not overlap in x,
    // and the x of the start tells pasted lines apart.
    int addLine(double x, std::int32_t layer, ItemState state) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.props.layerId = layer;
        l.start = {x, 10, 0};
        l.end = {x + 40, 60, 0};
        return append(doc_.lines, l, state);
    }
    // Unlike addLine, this goes through insertItem, so the stored flags may differ from those
    // passed in; a test that needs them reads them back. The state is written into the stored
    // record after the insertion.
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
    // Returns the id found by looking the name up again, so a test must give its layers different
    // names.
    std::int32_t newLayer(const char* name, bool visible, bool locked) {
        LayerRecord r;
        std::strncpy(r.name, name, sizeof r.name - 1);
        r.visible = visible ? 1 : 0;
        r.locked = locked ? 1 : 0;
        appendLayer(&r);
        return layerIdByName(name);
    }
    // The questions of the paste command; the paste tool's question whether
    // the view should change to show items that lie outside it is left out.
    static std::size_t questions() {
        // Counts every other box logged since set-up, error messages included, so a result of 0
        // also means that the paste reported nothing. The log is not cleared between two pastes of
        // one test, so the count adds up.
        std::size_t n = 0;
        for (const desktop::MessageBoxRecord& r : desktop::messageBoxLog())
            if (r.text.find("change the view") == std::string::npos) ++n;
        return n;
    }
    static bool copy() { return copyViewToClipboard(); }

    // The size is in pixels; the fill test counts on 200 by 150 when it compares against the whole
    // picture.
    PlanViewWindow view_{200, 150};
};

// The three selected records are of kinds that do not go into the block, so the copy succeeds
// without placing one. They stay selected for the second copy, which shows that a single line
// beside them is enough for the block to appear.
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

// Three lines differ in one respect each: selected, unselected, and selected but flagged as a
// section line. Only the first may arrive, and its start at x = 0 identifies it. The pasted copy
// is expected in state 1.
TEST_F(ClipboardPasteTest, OnlySelectedItemsAndFreeLabelsAreCopied) {
    addLine(0, kGeneralLayer, StateSelected);
    addLine(50, kGeneralLayer, StateNormal);
    LineItem section;
    section.header.kind = Kind::Line;
    section.props.flags = ItemFlag::PointSubKind1;
    append(doc_.lines, section, StateSelected);
    ASSERT_TRUE(copy());
    EXPECT_EQ(pasteFromClipboard(), 1) << "the paste tool takes the block";
    const auto lines = pasted<LineItem>(Kind::Line);
    ASSERT_EQ(lines.size(), 1u) << "neither the unselected line nor the section line";
    EXPECT_DOUBLE_EQ(lines[0]->start.x, 0.0);
    EXPECT_EQ(lines[0]->header.state, 1);
}

// Three lines lie on two restricted layers, yet one question has to cover them all, not one for a
// layer or a line.
TEST_F(ClipboardPasteTest, ALockedAndAHiddenLayerAskOnceAndOkUnlocksAndShowsBoth) {
    const std::int32_t locked = newLayer("locked", true, true);
    const std::int32_t hidden = newLayer("hidden", false, false);
    addLine(0, locked, StateSelected);
    addLine(10, hidden, StateSelected);
    addLine(20, locked, StateSelected);
    ASSERT_TRUE(copy());
    // The answer is queued before the paste, because the question is answered from the queue while
    // pasteFromClipboard() runs.
    desktop::pushMessageBoxAnswer(desktop::IDOK);
    pasteFromClipboard();
    ASSERT_EQ(questions(), 1u);
    // The layer question must be the first box logged, ahead of a possible question about changing
    // the view.
    EXPECT_NE(desktop::messageBoxLog().front().text.find("locked/hidden layer"), std::string::npos);
    EXPECT_FALSE(isLayerLocked(locked));
    EXPECT_TRUE(isLayerVisible(hidden));
    EXPECT_EQ(pasted<LineItem>(Kind::Line).size(), 3u);
}

// Cancel drops the whole paste, including the line on the general layer that needed no question,
// and leaves both layers locked and hidden as they were.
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

// The layer is locked, so it would raise the question if it still existed at the time of the
// paste. It is removed after the copy, which leaves its id in the clipboard block with no live
// layer behind it.
TEST_F(ClipboardPasteTest, ARemovedLayerBecomesTheGeneralLayerWithoutAQuestion) {
    const std::int32_t gone = newLayer("gone", true, true);
    addLine(0, gone, StateSelected);
    ASSERT_TRUE(copy());
    LayerRecord r;
    ASSERT_TRUE(getLayerAt(&r, layerIndexById(gone)));
    // State -1 marks the layer as removed; its record stays in the table.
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
    // Reads the flags as insertItem stored them, so that the expected value below does not depend
    // on what the insertion does to the low bits.
    const std::uint32_t stored = doc_.points.storage.lock()[i].props.flags;
    doc_.points.storage.unlock();
    ASSERT_EQ(stored & 0xFFFF0000u, ItemFlag::PointSubKind2);
    ASSERT_TRUE(copy());
    pasteFromClipboard();
    const auto points = pasted<PointItem>(Kind::Point);
    ASSERT_EQ(points.size(), 1u);
    // The paste replaces the upper 16 bits, which hold the sub-kind, and keeps the lower 16 as
    // stored.
    EXPECT_EQ(points[0]->props.flags, ItemFlag::PointSubKind3 | (stored & 0xFFFFu));
    EXPECT_EQ(points[0]->props.colour, 23);
    EXPECT_DOUBLE_EQ(points[0]->position.z, 7.5);
}

TEST_F(ClipboardPasteTest, PasteWhileThePasteToolIsCurrentDoesNothing) {
    addLine(0, kGeneralLayer, StateSelected);
    ASSERT_TRUE(copy());
    // The tool code is set directly, without starting the tool, so the paste block is empty and
    // stays so if the paste is refused.
    doc_.toolState.currentTool = kPasteDragTool;
    pasteFromClipboard();
    EXPECT_EQ(blockMemberCount(&doc_.pasteBlock), 0);
    // The same clipboard contents now paste one line, which shows that the current tool caused the
    // refusal and not the block.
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
    // The bytes are copied out while the clipboard is open. The handle belongs to the clipboard,
    // so it is unlocked here but not freed.
    std::vector<std::uint8_t> bytes(desktop::GlobalSize(block));
    std::memcpy(bytes.data(), desktop::GlobalLock(block), bytes.size());
    desktop::GlobalUnlock(block);
    desktop::CloseClipboard();
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    };
    // The first entry's length word is at byte 8. A line's entry takes 4 + 120 = 124 bytes, so the
    // second length word is at 8 + 124 = 132. The value 0x7FFFFFF0 is still positive as a signed
    // 32-bit number, but adding 132 to it passes 0x7FFFFFFF, so the case also covers a length
    // check whose sum would overflow. There the first entry is intact and must still not be
    // pasted.
    const Case cases[] = {
        {"second entry longer than the block", 8 + 124, 0x7FFFFFF0},
        {"first entry of length 0", 8, 0},
        {"first entry shorter than its record", 8, 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Starts again from the intact bytes, so each case has exactly one damaged word.
        std::vector<std::uint8_t> damaged = bytes;
        RecordWriter w(damaged.data(), damaged.size(), ByteOrder::Little);
        w.putU32(k.at, k.value);
        ASSERT_TRUE(desktop::OpenClipboard(nullptr));
        desktop::EmptyClipboard();
        desktop::HGLOBAL h = desktop::GlobalAlloc(desktop::GMEM_MOVEABLE, damaged.size());
        std::memcpy(desktop::GlobalLock(h), damaged.data(), damaged.size());
        desktop::GlobalUnlock(h);
        // Hands the memory to the clipboard, which owns it from here on; that is why h is unlocked
        // first and not freed afterwards.
        desktop::SetClipboardData(kOwnClipboardFormat, h);
        desktop::CloseClipboard();
        EXPECT_EQ(pasteFromClipboard(), 0);
        EXPECT_EQ(blockMemberCount(&doc_.pasteBlock), 0);
        EXPECT_EQ(questions(), 0u) << "no message";
    }
}

// The bytes of the own block on the clipboard (empty when there is none).
std::vector<std::uint8_t> ownBlockBytes() {
    std::vector<std::uint8_t> bytes;
    // A clipboard that cannot be opened also gives an empty result, so a caller that needs a block
    // has to check for that.
    if (!desktop::OpenClipboard(nullptr)) return bytes;
    if (desktop::HGLOBAL block = desktop::GetClipboardData(kOwnClipboardFormat)) {
        bytes.resize(desktop::GlobalSize(block));
        if (!bytes.empty()) std::memcpy(bytes.data(), desktop::GlobalLock(block), bytes.size());
        desktop::GlobalUnlock(block);
    }
    desktop::CloseClipboard();
    return bytes;
}

// Sets a size limit for the life of the scope.
template <class T>
struct LimitFor {
    // The old value is saved in the initialiser list, before the body overwrites the limit through
    // the reference.
    LimitFor(T& limit, T value) : limit_(limit), saved_(limit) { limit_ = value; }
    // Runs on early exits too, so an ASSERT that fails inside the scope does not leave the small
    // limit behind for later tests.
    ~LimitFor() { limit_ = saved_; }
    T& limit_;
    T saved_;
};

// A copy whose block cannot grow for its third line keeps the first two whole
// entries: the used length exact, the picture still there, and the block
// pastes as those two lines.
TEST_F(ClipboardPasteTest, ACopyWhoseBlockCannotGrowKeepsTheWholeEntriesWrittenBefore) {
    // A length word of 4 bytes and 120 bytes of line record.
    constexpr std::size_t kLineEntry = 4 + 120;
    for (double x : {0.0, 10.0, 20.0, 30.0, 40.0}) addLine(x, kGeneralLayer, StateSelected);
    {
        // Allows 2 * 124 + 62 = 310 bytes after the header. Two entries need 248 and fit; a third
        // would need 372, so growth fails in the middle of it and no part of it may remain.
        LimitFor<std::size_t> limit(clipboardBlockByteLimit, kClipHeaderSize + 2 * kLineEntry + kLineEntry / 2);
        ASSERT_TRUE(copy());
    }
    const std::vector<std::uint8_t> bytes = ownBlockBytes();
    ASSERT_EQ(bytes.size(), kClipHeaderSize + 2 * kLineEntry);
    // The 32-bit word at byte 4 of the header holds the used length, header included, and must
    // match the cut-down block.
    EXPECT_EQ(RecordReader(bytes.data(), bytes.size(), ByteOrder::Little).getU32(4), bytes.size());
    ASSERT_TRUE(desktop::OpenClipboard(nullptr));
    EXPECT_NE(desktop::GetClipboardData(desktop::CF_METAFILEPICT), nullptr) << "the picture is still placed";
    desktop::CloseClipboard();

    pasteFromClipboard();
    const auto lines = pasted<LineItem>(Kind::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0]->start.x, 0.0);
    EXPECT_DOUBLE_EQ(lines[1]->start.x, 10.0);
}

// A paste whose member list cannot take every copied line places none of
// them and leaves the clipboard and the program's memory as they were; with
// room for exactly all of them it places them all.
TEST_F(ClipboardPasteTest, APasteWhoseMemberListCannotGrowPlacesNothingAndKeepsTheClipboard) {
    constexpr int kLines = 5;
    for (int i = 0; i < kLines; ++i) addLine(10.0 * i, kGeneralLayer, StateSelected);
    ASSERT_TRUE(copy());
    // Kept for comparison after each paste; it must not be empty, or two missing blocks would
    // count as equal.
    const std::vector<std::uint8_t> before = ownBlockBytes();
    ASSERT_FALSE(before.empty());
    struct Case {
        int room;  // lines the member list may hold
        int placed;
    };
    // A first paste shown in the view: what the view sets up for drawing
    // the paste tool's frame stays for later ones and is not counted.
    pasteFromClipboard();
    endPasteTool();
    // With five lines copied, room for four must place none rather than four, and room for five is
    // the exact boundary that must succeed.
    for (const Case& k : {Case{kLines - 1, 0}, Case{kLines, kLines}}) {
        SCOPED_TRACE(k.room);
        // Both blocks are emptied before the byte count is taken, so the count starts from the
        // same state that the clean-up at the end of the loop restores.
        clearBlockMembers(&doc_.pasteBlock);
        freeBlockRecord(&doc_.feedbackBlock);
        const std::int64_t heldBefore = handleByteCount();
        {
            // The limit is in bytes, so the room in lines is multiplied by the memory size of one
            // member of the line list. It covers the paste alone and is lifted before the tool is
            // ended.
            LimitFor<long long> limit(blockListByteLimit,
                                      static_cast<long long>(k.room) *
                                          blockMemberMemorySize(blockListOfKind(Kind::Line)));
            pasteFromClipboard();
        }
        EXPECT_EQ(blockMemberCount(&doc_.pasteBlock), k.placed);
        EXPECT_EQ(ownBlockBytes(), before) << "the clipboard is left as it was";
        // Does nothing after the refused paste, where the paste tool did not become current.
        endPasteTool();
        clearBlockMembers(&doc_.pasteBlock);
        // The paste tool showed its frame: the feedback block keeps its
        // lists, which are not counted.
        freeBlockRecord(&doc_.feedbackBlock);
        EXPECT_EQ(handleByteCount(), heldBefore) << "nothing is left held";
    }
}

// ------------------------------------------------------------------ passes

TEST_F(ClipboardPasteTest, PrintingAtScaleOneDrawsModeOnesPixelsWithoutHighlights) {
    // One line is selected and one is not, because the two pictures can differ only through the
    // highlight of the selected one.
    addLine(0, kGeneralLayer, StateNormal);
    addLine(60, kGeneralLayer, StateSelected);
    fillViewBackground();
    drawOrCopyItems(kPassRedraw, false);
    const PlanViewWindow::Image redraw = view_.snapshot();
    fillViewBackground();
    drawItemsForPrint(1);
    const PlanViewWindow::Image printed = view_.snapshot();
    EXPECT_NE(printed, redraw) << "the selected line is highlighted on screen only";
    // Draws over the printed picture, which is still in the window, so the highlight is the one
    // thing added. The expected picture below is the redraw in either branch.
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

// A page that keeps texts at their size for 1:1000 draws scaled copies of
// the fills (their hatch spacing times the scale) and leaves lines as they
// are; the stored fill does not change.
TEST_F(ClipboardPasteTest, PrintingAtAnotherScaleScalesFillCopiesOnlyAndKeepsTheStoredItems) {
    HatchItem fill;
    fill.header.kind = Kind::Hatch;
    fill.hatchProps.colour = 1;
    fill.outlineProps.colour = 1;
    fill.spacing = 4.0;
    fill.angle = 45.0;
    // Five points for a square of 100 by 100: the last repeats the first to close the ring.
    fill.outline = newHandle(5 * sizeof(Point3D));
    fill.outlineCount = 5;
    Point3D* o = handleData<Point3D>(fill.outline);
    o[0] = {20, 20, 0}, o[1] = {120, 20, 0}, o[2] = {120, 120, 0}, o[3] = {20, 120, 0}, o[4] = {20, 20, 0};
    // The hatch lines are built from the outline and the spacing before the record goes into the
    // table.
    ASSERT_TRUE(buildHatchLines(fill, false));
    append(doc_.hatches, fill, StateNormal);
    // Turns the stored fill into its clipboard payload, so that before and after can be compared
    // as plain bytes. The table holds one fill; with more, the last one would win.
    const auto storedFill = [&] {
        Bytes b;
        forEachRecord(ItemTable::Hatches,
                      [&](ItemHeader& h, int) { b = clipboardPayload(Kind::Hatch, h, 0, 0); });
        return b;
    };
    const Bytes before = storedFill();
    // One world unit a pixel, y upwards from the bottom of the window.
    PageMapping page;
    // The window is 150 pixels high, so this origin puts world y = 0 at its bottom edge.
    page.originY = 150;
    const auto paperPixels = [&](int textSizeMode) {
        page.textSizeMode = textSizeMode;
        // The factor is 0.001 / 0.0005 = 2, so in mode 1 a spacing of 4 is drawn as 8.
        page.paperScale = 0.0005;  // twice the size at 1:1000
        currentPageLayout = &page;
        fillViewBackground();
        drawItemsForPrint(1);
        // Reset straight after printing, because page is a local of this test and later drawing
        // must not go through it.
        currentPageLayout = nullptr;
        const PlanViewWindow::Image img = view_.snapshot();
        // The corner pixel lies outside the drawn items and gives the paper colour, so this counts
        // blank pixels: a higher count means that less was drawn.
        return std::count(img.begin(), img.end(), img.front());
    };
    const long asStored = paperPixels(0), scaled = paperPixels(1);
    EXPECT_GT(scaled, asStored) << "the copy's hatch lines lie twice as far apart";
    EXPECT_EQ(storedFill(), before) << "the stored fill is unchanged";

    // Marks the fill as deleted, so that the line is the one item left to print.
    forEachRecord(ItemTable::Hatches, [](ItemHeader& h, int) { h.state = -1; });
    addLine(0, kGeneralLayer, StateNormal);
    const long lineAsStored = paperPixels(0);
    // Guards the next check: without at least one drawn pixel in the 30000, two blank pages would
    // compare as equal.
    EXPECT_LT(lineAsStored, 200L * 150L) << "the line is drawn";
    EXPECT_EQ(paperPixels(1), lineAsStored) << "a line is drawn as stored";
}

// The expected picture is built by drawing the two live lines one by one without marks. The line
// in state -1 has its own place at x = 120, so drawing it would change the pixels.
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

// The unselected line is there to show that mode 3 picks out site features and not everything
// unselected.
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
    // No clearing is needed before this pass, since the check above showed that the window is
    // still blank.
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
    // Gives the model the general layer's id, so that leaving it out when that layer is redrawn
    // must come from its kind and not from its layer.
    model.props.layerId = kGeneralLayer;
    const Point3D ring[] = {{20, 20, 0}, {120, 20, 0}, {120, 100, 0}, {20, 100, 0}, {20, 20, 0}};
    for (int i = 0; i < 5; ++i) setBlockModelNode(&model, ring[i], i);
    append(doc_.blockModels, model, StateNormal);
    fillViewBackground();
    const PlanViewWindow::Image paper = view_.snapshot();
    redrawItemsOnLayer(kGeneralLayer);
    EXPECT_EQ(view_.snapshot(), paper);
    // Layer 112 draws the model although the record's own layer id is the general layer's.
    redrawItemsOnLayer(112);
    EXPECT_NE(view_.snapshot(), paper);
    addLine(0, kGeneralLayer, StateNormal);
    fillViewBackground();
    redrawItemsOnLayer(kGeneralLayer);
    EXPECT_NE(view_.snapshot(), paper) << "a line of the layer is drawn";
}

// The label is a bare header that is not stored; the search uses its owner kind and link id. The
// three probes are a match, a wrong id, and the right id with an owner kind that has no match.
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

// ------------------------------------------------------------------ picture

// The metafile picture the last copy placed on the clipboard.
desktop::MetafilePicture clipboardPicture() {
    // Stays at its default when the clipboard cannot be opened. The block is read before the
    // clipboard is closed, as its handle belongs to the clipboard.
    desktop::MetafilePicture picture;
    if (!desktop::OpenClipboard(nullptr)) return picture;
    desktop::readMetafilePictureBlock(desktop::GetClipboardData(desktop::CF_METAFILEPICT), picture);
    desktop::CloseClipboard();
    return picture;
}

// The order of the two ends carries no meaning; sameSegment accepts either.
struct Segment {
    double x1, y1, x2, y2;
};

// The straight pieces of the lines and polylines of wmf2svg's drawing.
std::vector<Segment> svgSegments(const std::string& svg) {
    std::vector<Segment> out;
    for (std::size_t at = svg.find("<line "); at != std::string::npos; at = svg.find("<line ", at + 1)) {
        Segment s{};
        // Expects the four attributes in exactly this order straight after the tag name; an
        // element written otherwise is skipped.
        if (std::sscanf(svg.c_str() + at, "<line x1=\"%lf\" y1=\"%lf\" x2=\"%lf\" y2=\"%lf\"", &s.x1, &s.y1,
                        &s.x2, &s.y2) == 4)
            out.push_back(s);
    }
    for (std::size_t at = svg.find("points=\""); at != std::string::npos; at = svg.find("points=\"", at + 1)) {
        // Skips the 8 characters of the search text, up to the first coordinate.
        const char* p = svg.c_str() + at + 8;
        std::vector<std::pair<double, double>> pts;
        double x = 0, y = 0;
        int used = 0;
        // %n stores how many characters were read and does not count towards the result, so 2
        // means a full pair. The closing quote ends the loop.
        while (std::sscanf(p, " %lf,%lf%n", &x, &y, &used) == 2) {
            pts.push_back({x, y});
            p += used;
        }
        // A run of n points gives n - 1 segments. Writing k + 1 < size keeps an empty list from
        // wrapping the unsigned subtraction.
        for (std::size_t k = 0; k + 1 < pts.size(); ++k)
            out.push_back({pts[k].first, pts[k].second, pts[k + 1].first, pts[k + 1].second});
    }
    return out;
}

// Segments scaled so that their common box runs from 0 to 1 each way.
std::vector<Segment> normalised(std::vector<Segment> s) {
    // The start values lie beyond real coordinates, so the first segment replaces them. An empty
    // list passes through unchanged.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Segment& g : s) {
        x0 = std::min({x0, g.x1, g.x2});
        x1 = std::max({x1, g.x1, g.x2});
        y0 = std::min({y0, g.y1, g.y2});
        y1 = std::max({y1, g.y1, g.y2});
    }
    // Needs a box with some width and height, as both are divisors. For lines at x = 0 and 60, the
    // x values 0, 40, 60 and 100 become 0, 0.4, 0.6 and 1.
    for (Segment& g : s)
        g = {(g.x1 - x0) / (x1 - x0), (g.y1 - y0) / (y1 - y0), (g.x2 - x0) / (x1 - x0),
             (g.y2 - y0) / (y1 - y0)};
    return s;
}

// The tolerance applies to each coordinate by itself. Both directions are tried, because a reader
// of the picture may give a line's ends in the other order.
bool sameSegment(const Segment& a, const Segment& b, double tolerance) {
    auto near = [&](double ax, double ay, double bx, double by) {
        return std::abs(ax - bx) <= tolerance && std::abs(ay - by) <= tolerance;
    };
    return (near(a.x1, a.y1, b.x1, b.y1) && near(a.x2, a.y2, b.x2, b.y2)) ||
           (near(a.x1, a.y1, b.x2, b.y2) && near(a.x2, a.y2, b.x1, b.y1));
}

TEST_F(ClipboardPasteTest, TheClipboardPicturePlaysBackToTheCopiedItemsPixels) {
    addLine(0, kGeneralLayer, StateSelected);
    addLine(60, kGeneralLayer, StateSelected);
    addLine(120, kGeneralLayer, StateNormal);
    ASSERT_TRUE(copy());
    const desktop::MetafilePicture picture = clipboardPicture();
    EXPECT_EQ(picture.mappingMode, desktop::MM_ANISOTROPIC);
    // Extents of 0 mean that the picture suggests no size of its own.
    EXPECT_EQ(picture.xExt, 0);
    EXPECT_EQ(picture.yExt, 0);
    desktop::HMETAFILE read = desktop::SetMetaFileBitsEx(picture.metafile.size(), picture.metafile.data());
    ASSERT_NE(read, nullptr) << "the picture's bytes are a metafile";
    fillViewBackground();
    // Plays onto the cleared window through the drawing context that redrawItem's pixels are
    // compared in, so the two snapshots can match exactly.
    desktop::PlayMetaFile(currentDrawingDC, read);
    desktop::DeleteMetaFile(read);
    const PlanViewWindow::Image played = view_.snapshot();
    fillViewBackground();
    redrawItem(Kind::Line, 0, kDrawNormal, 0.05);
    redrawItem(Kind::Line, 1, kDrawNormal, 0.05);
    EXPECT_EQ(played, view_.snapshot()) << "the two selected lines, unhighlighted";
}

TEST_F(ClipboardPasteTest, AnIndependentReaderFindsTheCopiedLinesInThePicture) {
    const double xs[] = {0, 60};
    for (double x : xs) addLine(x, kGeneralLayer, StateSelected);
    addLine(120, kGeneralLayer, StateNormal);
    ASSERT_TRUE(copy());
    const desktop::MetafilePicture picture = clipboardPicture();
    ASSERT_FALSE(picture.metafile.empty());

    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("lumbrix_wmf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string wmf = (dir / "copy.wmf").string(), svg = (dir / "copy.svg").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the converter reads it.
    std::ofstream(wmf, std::ios::binary)
        .write(reinterpret_cast<const char*>(picture.metafile.data()),
               static_cast<std::streamsize>(picture.metafile.size()));
    // Needs wmf2svg to be installed; without it the test fails at the next check.
    const pil::PythonRun run = print_oracle::runCommand("wmf2svg -o " + pil::shellQuoted(svg) + " " +
                                                        pil::shellQuoted(wmf));
    ASSERT_TRUE(run.ok) << run.output;
    std::ifstream in(svg);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);

    // The converter's units differ from device pixels, so both sets are scaled to their own box
    // before they are compared.
    const std::vector<Segment> found = normalised(svgSegments(text));
    std::vector<Segment> drawn;
    for (double x : xs) {
        // Repeats the end points that addLine uses, so the two must be changed together.
        const desktop::Point a = worldToDevice(x, 10), b = worldToDevice(x + 40, 60);
        drawn.push_back({double(a.x), double(a.y), double(b.x), double(b.y)});
    }
    drawn = normalised(drawn);
    ASSERT_FALSE(found.empty()) << text;
    // This direction finds a copied line that is missing; the loop after it finds extra ones, such
    // as the unselected line at x = 120. The tolerance of 0.01 is one hundredth of the box.
    for (const Segment& d : drawn)
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Segment& f) {
            return sameSegment(f, d, 0.01);
        })) << "a copied line is in the picture";
    for (const Segment& f : found)
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const Segment& d) {
            return sameSegment(f, d, 0.01);
        })) << "the picture holds only the copied lines";
}

}  // namespace
