// The section tool (801) and the block-placing tool (8037, 8038) in the
// running frame under the headless backend: chosen on the tool palette
// (families 3 and 14), driven by injected mouse moves, clicks and keys in the
// plan view; the document's items, the prompts and the beeps are read back.
#include "app/frame_fixture.h"
#include "app/palette_clicks.h"

#include <vector>

#include "contours/section_flags.h"
#include "database/block_model_records.h"
#include "database/blocks.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/selection_queries.h"
#include "tools/input_wcontrol.h"

namespace {

constexpr int kSectionFamily = 3;
constexpr int kBlockFamily = 14;

constexpr int kPromptSectionEnds = 1013;
constexpr int kPromptPlaceSection = 1016;
constexpr int kPromptLocateBlock = 1082;
constexpr int kPromptLocateBlockOr = 1118;
constexpr int kPromptChangeAngle = 1084;
// This message appears on the same line as the prompts, so it is read back through prompt() too.
constexpr int kMessageNothingNear = 8005;

class SectionBlockToolsTest : public DrawingFrameTest {
protected:
    // Clearing after the base set-up makes the beep counts in a test start from zero.
    void SetUp() override {
        DrawingFrameTest::SetUp();
        dt::clearBeepLog();
    }

    // The member is selected first, so that the click on the family's button starts that member: 1
    // of the block family gives tool 8037, 2 gives 8038. A failed ASSERT leaves just this helper,
    // which is why callers check currentTool themselves.
    static void runFamily(int family, int member) {
        ASSERT_TRUE(toolPalette->selectChild(family, member, false));
        dt::injectClick(palette_clicks::familyButton(family));
        runSteps();
    }
    // Without an input control the answer is 0, which matches none of the ids above, so a
    // comparison fails instead of the test crashing.
    static int prompt(int line = 0) {
        if (!inputControl) return 0;
        return line == 0 ? inputControl->line0Id() : inputControl->line1Id();
    }

    // T must be the record type held by the table. The order of the table is kept, so callers take
    // the newest item from the end.
    template <class T>
    static std::vector<const T*> live(const RecordTable& table) {
        std::vector<const T*> out;
        for (int i = 0; i < table.count; ++i) {
            const T* r = tableRecord<T>(table, i);
            if (r->header.state > 0) out.push_back(r);
        }
        return out;
    }
    static std::vector<const BlockModelItem*> blockModels() {
        return live<BlockModelItem>(currentDocument->blockModels);
    }

    // A square block model over (x, y)-(x + 20, y + 20), anchored at its
    // first corner, with its reference edge pointing along +x.
    static int addBlockModel(double x, double y, ItemState state) {
        // The fifth node repeats the first and closes the square. State and reference node are set
        // after the defaults, which would otherwise overwrite them, and the local record is
        // released once it has been inserted.
        BlockModelItem m;
        initItemFromDefaults(Kind::BlockModel, &m.header, true);
        const Point3D corners[] = {{x, y, 0}, {x + 20, y, 0}, {x + 20, y + 20, 0}, {x, y + 20, 0}, {x, y, 0}};
        for (int i = 0; i < 5; ++i) setBlockModelNode(&m, corners[i], i);
        m.nodeCount = 5;
        m.referenceNode = 0;
        m.header.state = state;
        const int index = insertItem(Kind::BlockModel, &m.header);
        freeBlockModelRecord(&m);
        return index;
    }
    static Point3D nodeOf(const BlockModelItem* m, int i) {
        Point3D p;
        getBlockModelNode(m, p, i);
        return p;
    }
};

// Heights are left out of the comparison.
void expectPlanPoint(const Point3D& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

// ---- section line ---------------------------------------------------------------

TEST_F(SectionBlockToolsTest, ASectionLineAndItsDrawingGoInTogetherAndTakeTheNextLabel) {
    // Anchor mode and alignment are fixed here because the expected anchor point depends on them.
    currentDocument->settings.anchorMode = 1;
    currentDocument->settings.alignSections = 0;
    runFamily(kSectionFamily, 1);
    ASSERT_EQ(tools().currentTool, 801);
    moveInView(10, 20);
    EXPECT_EQ(prompt(), kPromptSectionEnds);
    clickInView(10, 20);
    // A line of no length is refused; the tool waits for another end.
    clickInView(10, 20);
    EXPECT_EQ(refusalBeeps(30), 1);
    // Step 1 means the first end is kept, so the next click gives the second end.
    EXPECT_EQ(tools().step, 1);
    clickInView(50, 20);
    EXPECT_EQ(prompt(), kPromptPlaceSection);
    // The line is so far feedback only; the third click puts line and drawing into the document
    // together.
    EXPECT_TRUE(live<LineItem>(currentDocument->lines).empty());
    clickInView(20, 60);

    const auto lines = live<LineItem>(currentDocument->lines);
    const auto drawings = live<SectionDrawingItem>(currentDocument->sectionDrawings);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(drawings.size(), 1u);
    const LineItem* line = lines[0];
    expectPlanPoint(line->start, 10, 20);
    expectPlanPoint(line->end, 50, 20);
    EXPECT_NE(line->props.flags & sectionLineFlag, 0u);
    // Flags used while the line is shown as feedback must not reach the stored item.
    EXPECT_EQ(line->props.flags & (ItemFlag::BlockMemberNoPick | ItemFlag::FeedbackBold), 0u);
    EXPECT_EQ(line->sectionLabelLetter, 'A');
    const SectionDrawingItem* drawing = drawings[0];
    // The drawing is tied to its line by owner kind and link id, and the shared serial puts both
    // into one operation.
    EXPECT_EQ(drawing->header.ownerKind, sectionOwnerKind);
    EXPECT_NE(line->header.linkId, 0);
    EXPECT_EQ(drawing->header.linkId, line->header.linkId);
    EXPECT_EQ(drawing->header.serial, line->header.serial);
    // Anchored at the click: the click marks the start of the line.
    expectPlanPoint(drawing->anchorPoint, 20, 60);
    EXPECT_EQ(currentDocument->settings.sectionCounter, 1);
    // Still the one beep from the line of no length; placing the section added none.
    EXPECT_EQ(refusalBeeps(30), 1);

    // The next section starts afresh and is labelled B; with the anchor at
    // the middle the click marks the middle of the whole line.
    currentDocument->settings.anchorMode = 2;
    // The tool is not chosen again: it stays active and takes this move as the start of another
    // section.
    moveInView(10, 40);
    EXPECT_EQ(prompt(), kPromptSectionEnds);
    clickInView(10, 40);
    clickInView(70, 40);
    clickInView(50, 80);
    const auto lines2 = live<LineItem>(currentDocument->lines);
    const auto drawings2 = live<SectionDrawingItem>(currentDocument->sectionDrawings);
    ASSERT_EQ(lines2.size(), 2u);
    ASSERT_EQ(drawings2.size(), 2u);
    EXPECT_EQ(lines2[1]->sectionLabelLetter, 'B');
    EXPECT_EQ(drawings2[1]->header.linkId, lines2[1]->header.linkId);
    EXPECT_NE(drawings2[1]->header.linkId, drawings2[0]->header.linkId);
    // The line is 60 long and the click at x = 50 marks its middle, so the anchor at its start
    // lies half the scaled length to the left: at a scale of 1 that is 50 - 30 = 20.
    const double scale = drawings2[1]->horizontalScale;
    EXPECT_NEAR(drawings2[1]->anchorPoint.x, 50 - 0.5 * 60 * scale, 1e-9);
    EXPECT_EQ(currentDocument->settings.sectionCounter, 2);
}

TEST_F(SectionBlockToolsTest, EscapeDuringASectionLeavesNothingBehind) {
    runFamily(kSectionFamily, 1);
    // Taken with the tool running but before the first click, so the picture holds no feedback
    // yet.
    const std::vector<dt::Color> before = clientPixels(doc_->window);
    clickInView(10, 20);
    moveInView(60, 50);
    // Makes sure something was drawn; without it the equality after Escape would prove nothing.
    EXPECT_NE(clientPixels(doc_->window), before);
    pressEscape();
    EXPECT_EQ(tools().step, kToolNotStarted);
    EXPECT_TRUE(live<LineItem>(currentDocument->lines).empty());
    EXPECT_EQ(clientPixels(doc_->window), before);
    // A cancelled section uses up no label.
    EXPECT_EQ(currentDocument->settings.sectionCounter, 0);
}

TEST_F(SectionBlockToolsTest, OnAHiddenSectionLayerTheQuestionDecidesWhetherTheSectionStarts) {
    const std::int32_t layer = currentDocument->defaultSectionDrawing.props.layerId;
    ASSERT_TRUE(setLayerVisible(false, layer));
    runFamily(kSectionFamily, 1);
    // The answer is queued before the click, because the click itself raises the question.
    dt::pushMessageBoxAnswer(dt::IDNO);
    clickInView(10, 20);
    // Refused: no line under way, the tool waits for a first point again.
    EXPECT_LE(tools().step, 0);
    EXPECT_EQ(tools().idle, 1);
    EXPECT_FALSE(isLayerVisible(layer));
    EXPECT_EQ(blockMemberCount(&currentDocument->feedbackBlock), 0);

    dt::pushMessageBoxAnswer(dt::IDYES);
    clickInView(10, 20);
    EXPECT_TRUE(isLayerVisible(layer));
    // With Yes the same click also counts as the first end, so no further click is needed to
    // begin.
    EXPECT_EQ(tools().step, 1);
    clickInView(50, 20);
    clickInView(20, 60);
    EXPECT_EQ(live<SectionDrawingItem>(currentDocument->sectionDrawings).size(), 1u);
}

// ---- block placing --------------------------------------------------------------

TEST_F(SectionBlockToolsTest, CopiesOfTheSelectedBlockModelArePlacedOneAfterAnother) {
    runFamily(kBlockFamily, 1);
    // The model is added after the tool has started, so the tool must notice the selection on the
    // next move.
    const int original = addBlockModel(10, 10, StateSelected);
    const std::int32_t originalId = blockModelRecordAt(original)->header.itemId;
    ASSERT_EQ(tools().currentTool, 8037);
    moveInView(50, 50);
    EXPECT_EQ(prompt(), kPromptLocateBlock);
    clickInView(50, 50);
    auto models = blockModels();
    ASSERT_EQ(models.size(), 2u);
    const BlockModelItem* copy = models[1];
    // Node 0 lands on the click, and node 2, which lies (20, 20) from it, on (70, 70).
    expectPlanPoint(nodeOf(copy, 0), 50, 50);
    expectPlanPoint(nodeOf(copy, 2), 70, 70);
    EXPECT_EQ(copy->header.state, StateNormal);
    EXPECT_NE(copy->header.itemId, originalId);
    EXPECT_EQ(copy->props.flags & (ItemFlag::BlockMemberNoPick | ItemFlag::FeedbackDashed), 0u);
    expectPlanPoint(nodeOf(models[0], 0), 10, 10);
    // The original stays selected and in place, which is what lets further clicks place more
    // copies of it.
    EXPECT_EQ(models[0]->header.state, StateSelected);

    // A second copy on the same spot is refused with a long beep.
    clickInView(50, 50);
    EXPECT_EQ(blockModels().size(), 2u);
    EXPECT_EQ(refusalBeeps(60), 1);

    // Elsewhere the next copy goes in; with two models the prompt offers
    // another block.
    moveInView(70, 20);
    EXPECT_EQ(prompt(), kPromptLocateBlockOr);
    clickInView(70, 20);
    // Read again after placing, since the earlier vector lists only the models present when it was
    // filled.
    models = blockModels();
    ASSERT_EQ(models.size(), 3u);
    expectPlanPoint(nodeOf(models[2], 0), 70, 20);
    EXPECT_EQ(refusalBeeps(30), 0);

    pressEscape();
    EXPECT_EQ(selectedCountOfKind(Kind::BlockModel, 0), 0);
    EXPECT_EQ(tools().step, kToolNotStarted);
}

TEST_F(SectionBlockToolsTest, WithAngleContinuationTheTurningModeTurnsEachCopy) {
    runFamily(kBlockFamily, 2);
    addBlockModel(10, 10, StateSelected);
    ASSERT_EQ(tools().currentTool, 8038);
    struct Case {
        int continuation;
        Point2D direction;
        Point2D at;
        Point2D secondNode;
    };
    // The second node lies 20 along the given direction: from (80, 50) with (-1, 0) it is (60,
    // 50). With continuation 0 the direction is ignored and the edge keeps to +x, from (50, 20) to
    // (70, 20).
    const Case cases[] = {
        {1, {0.0, 1.0}, {50, 50}, {50, 70}},
        {1, {-1.0, 0.0}, {80, 50}, {60, 50}},
        {0, {0.0, 1.0}, {50, 20}, {70, 20}},
    };
    // Starts at 1 for the original, and is raised inside the ASSERT once for each copy.
    std::size_t placed = 1;
    for (const Case& c : cases) {
        tools().angleContinuation = c.continuation;
        tools().toolDirection = c.direction;
        moveInView(c.at.x, c.at.y);
        // Here the longer prompt is expected from the first case on, with a single model in the
        // document, unlike the test of 8037 above.
        EXPECT_EQ(prompt(), kPromptLocateBlockOr);
        EXPECT_EQ(prompt(1), kPromptChangeAngle);
        clickInView(c.at.x, c.at.y);
        const auto models = blockModels();
        ASSERT_EQ(models.size(), ++placed);
        expectPlanPoint(nodeOf(models.back(), 0), c.at.x, c.at.y);
        expectPlanPoint(nodeOf(models.back(), 1), c.secondNode.x, c.secondNode.y);
    }
}

TEST_F(SectionBlockToolsTest, WithoutASelectedBlockModelAClickChoosesOne) {
    addBlockModel(10, 10, StateNormal);
    runFamily(kBlockFamily, 1);
    ASSERT_EQ(tools().currentTool, 8037);
    // Nothing under the click: refused with a long beep.
    clickInView(60, 60);
    EXPECT_EQ(prompt(), kMessageNothingNear);
    EXPECT_EQ(refusalBeeps(60), 1);
    EXPECT_EQ(blockModels().size(), 1u);
    // A click on the model chooses it and places nothing yet.
    clickInView(20, 10);
    // The point (20, 10) is the middle of the model's lower edge.
    EXPECT_EQ(selectedCountOfKind(Kind::BlockModel, 0), 1);
    EXPECT_EQ(blockModels().size(), 1u);
    // The next click places a copy.
    clickInView(60, 60);
    // The spot refused earlier is accepted now that a model is chosen, and the count of long beeps
    // stays at 1.
    const auto models = blockModels();
    ASSERT_EQ(models.size(), 2u);
    expectPlanPoint(nodeOf(models[1], 0), 60, 60);
    EXPECT_EQ(refusalBeeps(60), 1);
}

}  // namespace
