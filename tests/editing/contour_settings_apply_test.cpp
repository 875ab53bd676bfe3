// Contour settings applied to the selected contours: a new elevation makes a
// labelled contour hand-set and drops its labels, a label colour alone
// recolours the labels, a label face places them again; one Undo restores
// every original.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/label_document_fixture.h"
#include "contours/contour_labels.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/record_access.h"
#include "database/table_walk.h"
#include "editing/selection_apply.h"

using namespace contour_test;

namespace {

// Each test starts from one selected, labelled ring at level 12. contourId_ and labelCount_ keep
// its identity and label count from before the change, so a test can tell a replaced contour from
// one left alone and check what Undo brings back.
class ContourSettingsApplyTest : public LabelDocumentTest {
protected:
    void SetUp() override {
        LabelDocumentTest::SetUp();
        double first = 0.0, interval = 0.0;
        const int levels = countLabelLevels(first, interval);

        // A computed contour at an index level, labelled and selected.
        ContourLine loop;
        // Nine points whose last equals the first make a closed ring of eight steps, each 30 long.
        makeContour(loop, {{0, 0}, {30, 0}, {60, 0}, {60, 30}, {60, 60}, {30, 60}, {0, 60}, {0, 30}, {0, 0}},
                    true, 12.0);
        loop.props.colour = 3;
        const long at = insertItem(&loop.header);
        // ASSERT_GE returns from SetUp when it fails, so the local contour is freed before the
        // insertion result is checked.
        freeContourLine(&loop);
        ASSERT_GE(at, 0);
        ContourLine* in = contour();
        ASSERT_NE(in, nullptr);
        ASSERT_GT(placeContourLabels(in, first, interval, levels, nullptr), 0);
        // The contour is looked up afresh here, so nothing depends on the earlier pointer after
        // the labels were placed.
        contour()->header.state = StateSelected;
        labelCount_ = static_cast<int>(labels().size());
        contourId_ = contour()->header.itemId;
        // A new serial parts the setup from the operation under test. Without it, Undo could not
        // be expected to stop at the labelled contour.
        newOperationSerial();
    }
    // The one live contour.
    ContourLine* contour() const {
        // Records with a state of zero or below are skipped. The result is null when no contour is
        // live, and the last one in table order when there are several. It points into the table,
        // which insertions can move, so fetch it again after each operation.
        ContourLine* out = nullptr;
        forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int) {
            if (h.state > 0) out = &recordAs<ContourLine>(h);
        });
        return out;
    }
    // The live labels of the contour.
    std::vector<const DBText*> labels() const {
        std::vector<const DBText*> out;
        const ContourLine* c = contour();
        forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
            // Labels are matched by linkId, not itemId, so they are still found after the contour
            // is replaced by a copy with a new id.
            if (h.state > 0 && h.ownerKind == Kind::ContourLine && c && h.linkId == c->header.linkId)
                out.push_back(&recordAs<DBText>(h));
        });
        return out;
    }
    void expectTablesUnlocked() const {
        // Locks taken while applying must be matched by unlocks, so both counts are back at zero
        // afterwards.
        EXPECT_EQ(doc_->texts.storage._data.lockCount, 0);
        EXPECT_EQ(doc_->contours.storage._data.lockCount, 0);
    }

    int labelCount_ = 0;
    std::int32_t contourId_ = 0;
};

TEST_F(ContourSettingsApplyTest, AnElevationMakesTheLabelledContourHandSetAndDropsItsLabels) {
    ContourSettings s;
    s.elevationEqual = true;
    s.elevation = 13.25;
    applySettingsToSelection(Kind::ContourLine, s, true);
    expectTablesUnlocked();

    const ContourLine* c = contour();
    ASSERT_NE(c, nullptr);
    // 13.25 has an exact binary form, so comparing without a tolerance is sound.
    EXPECT_EQ(c->level, 13.25);
    // The mask leaves out the low byte. Of the upper 24 bits only 0x20000, the hand-set mark, may
    // be on.
    EXPECT_EQ(c->props.flags & 0xffffff00u, 0x20000u);
    EXPECT_EQ(c->props.flags & 0xc0u, 0xc0u);
    EXPECT_EQ(c->props.penWidth, 2.0);
    EXPECT_EQ(c->header.state, StateSelected);
    // The change goes into a copy with a new id; the original is not edited in place.
    EXPECT_NE(c->header.itemId, contourId_);
    EXPECT_EQ(doc_->buildAttemptStamp.current, doc_->currentSerial);
    EXPECT_TRUE(labels().empty());
    // The contour as it was is kept in the changed-contour list, stamped
    // with this operation.
    ASSERT_EQ(doc_->changedContours.count(), 1);
    const ContourLine* kept = doc_->changedContours.elementAt(0);
    EXPECT_EQ(kept->header.itemId, contourId_);
    EXPECT_EQ(kept->level, 12.0);
    // The kept original has a positive state while the change is in force. Undo takes it to zero
    // or below, as the last check of this test shows.
    EXPECT_GT(kept->header.state, 0);
    EXPECT_EQ(kept->header.serial, doc_->currentSerial);
    // The breaks the labels made are gone: every piece is whole again.
    for (int i = 0; i < c->pieceCount; ++i) {
        const ContourPiece* piece = c->pieces.elementAt(i);
        // A whole piece has just its two end vertices, at t = 0 and t = 1. The count is asserted
        // first because the checks below read elements 0 and 1.
        ASSERT_EQ(piece->vertexCount, 2) << i;
        EXPECT_EQ(piece->vertices.elementAt(0)->t, 0.0);
        EXPECT_EQ(piece->vertices.elementAt(1)->t, 1.0);
        EXPECT_EQ(piece->vertices.elementAt(1)->flags & 0x1f, 0x1f);
    }

    undoRedoLastOperation();
    ASSERT_NE(contour(), nullptr);
    EXPECT_EQ(contour()->level, 12.0);
    EXPECT_EQ(contour()->header.itemId, contourId_);
    EXPECT_EQ(static_cast<int>(labels().size()), labelCount_);
    EXPECT_LE(doc_->changedContours.elementAt(0)->header.state, 0);
}

TEST_F(ContourSettingsApplyTest, AnElevationWithinTheToleranceKeepsContourAndLabels) {
    ContourSettings s;
    s.elevationEqual = true;
    // This is 5e-9 above the present level. The elevation is still marked to be applied, so it is
    // the comparison of values that must leave the contour unreplaced, with its level at exactly
    // 12.0.
    s.elevation = 12.000000005;
    applySettingsToSelection(Kind::ContourLine, s, true);
    EXPECT_EQ(contour()->header.itemId, contourId_);
    EXPECT_EQ(contour()->level, 12.0);
    EXPECT_EQ(contour()->props.flags & 0x20000u, 0u);
    EXPECT_EQ(static_cast<int>(labels().size()), labelCount_);
}

TEST_F(ContourSettingsApplyTest, ALabelColourAloneReplacesTheLabelsRecoloured) {
    // The ids are copied out beforehand, since the label pointers lead into a table that the
    // operation changes.
    std::vector<std::int32_t> oldIds;
    for (const DBText* t : labels()) oldIds.push_back(t->header.itemId);
    ContourSettings s;
    s.labelColourEqual = true;
    s.labelColour = 9;
    applySettingsToSelection(Kind::ContourLine, s, true);
    expectTablesUnlocked();

    const ContourLine* c = contour();
    ASSERT_NE(c, nullptr);
    // The contour gets a new id too, although only its labels change their look; its level and the
    // hand-set bit stay as they were.
    EXPECT_NE(c->header.itemId, contourId_);
    EXPECT_EQ(c->level, 12.0);
    EXPECT_EQ(c->props.flags & 0x20000u, 0u);
    const std::vector<const DBText*> now = labels();
    ASSERT_EQ(static_cast<int>(now.size()), labelCount_);
    for (const DBText* t : now) {
        EXPECT_EQ(t->props.colour, 9);
        EXPECT_EQ(t->header.state, 1);
        EXPECT_EQ(std::count(oldIds.begin(), oldIds.end(), t->header.itemId), 0);
    }

    undoRedoLastOperation();
    // This loop would pass with no labels at all, so the count below is needed as well.
    for (const DBText* t : labels()) EXPECT_NE(t->props.colour, 9);
    EXPECT_EQ(static_cast<int>(labels().size()), labelCount_);
}

TEST_F(ContourSettingsApplyTest, ALabelFacePlacesTheLabelsAgainInThatFace) {
    // The colour is copied by value before the old labels are replaced; at(0) throws if there are
    // none.
    const std::int32_t oldColour = labels().at(0)->props.colour;
    ContourSettings s;
    s.labelFaceEqual = true;
    std::strcpy(s.labelFace, "Mono");
    applySettingsToSelection(Kind::ContourLine, s, true);
    expectTablesUnlocked();

    const std::vector<const DBText*> now = labels();
    ASSERT_EQ(static_cast<int>(now.size()), labelCount_);
    for (const DBText* t : now) {
        EXPECT_STREQ(t->font.face, "Mono");
        EXPECT_EQ(t->props.colour, oldColour);  // the colour of the first old label
        EXPECT_EQ(t->header.serial, doc_->currentSerial);
    }
    EXPECT_EQ(contour()->props.flags & 0x20000u, 0u);
    EXPECT_EQ(contour()->header.state, StateSelected);
}

// Every contour of a selection whose copies outgrow the table's room takes
// the colour: the copies that go in move the table, and the ones inserted
// earlier are drawn and highlighted from where they are now.
TEST_F(ContourSettingsApplyTest, AColourReachesEveryContourOfASelectionThatOutgrowsTheTable) {
    constexpr int kMore = 60;
    for (int i = 0; i < kMore; ++i) {
        ContourLine line;
        // The lines lie at y = 70 to 129, clear of the ring, which ends at y = 60.
        const double y = 70.0 + i;
        makeContour(line, {{0, y}, {40, y}, {80, y}}, false, 12.0);
        line.props.colour = 3;
        const long at = insertItem(&line.header);
        freeContourLine(&line);
        ASSERT_GE(at, 0);
    }
    std::vector<std::int32_t> before;
    forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int) {
        if (h.state <= 0) return;
        h.state = StateSelected;
        before.push_back(h.itemId);
    });
    ASSERT_EQ(static_cast<int>(before.size()), kMore + 1);
    // The 60 insertions belong to an earlier operation, so Undo must take back the colour and
    // leave these contours in place.
    newOperationSerial();

    ContourSettings s;
    s.common.colourEqual = true;
    s.common.colour = 5;
    applySettingsToSelection(Kind::ContourLine, s, true);
    expectTablesUnlocked();

    int replaced = 0;
    forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int) {
        if (h.state <= 0) return;
        // Counting live records catches originals left beside their copies: that would give 122
        // instead of 61.
        ++replaced;
        EXPECT_EQ(h.state, StateSelected);
        EXPECT_EQ(recordAs<ContourLine>(h).props.colour, 5);
        EXPECT_EQ(std::count(before.begin(), before.end(), h.itemId), 0);
    });
    EXPECT_EQ(replaced, kMore + 1);

    undoRedoLastOperation();
    int restored = 0;
    forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int) {
        if (h.state <= 0) return;
        ++restored;
        EXPECT_EQ(recordAs<ContourLine>(h).props.colour, 3);
        // Together with the total of 61, this shows that the originals themselves are back, not
        // recoloured copies.
        EXPECT_EQ(std::count(before.begin(), before.end(), h.itemId), 1);
    });
    EXPECT_EQ(restored, kMore + 1);
}

// The property bar's colour reaches the contour (its look alone changed)
// and leaves its layer and labels as they are; one Undo.
TEST_F(ContourSettingsApplyTest, TheBarsColourReachesTheContourAndLeavesItsLayerAndLabels) {
    std::vector<std::int32_t> labelIds;
    for (const DBText* t : labels()) labelIds.push_back(t->header.itemId);
    const std::int32_t layer = contour()->props.layerId;
    CommonSettings bar;
    bar.colourEqual = true;
    bar.colour = 7;
    bar.layerEqual = true;
    // A layer different from the present one is asked for, so that applying it by mistake would
    // show.
    bar.layer = layer + 1;
    applyCommonSettingsToSelection(bar);
    expectTablesUnlocked();

    const ContourLine* c = contour();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->header.itemId, contourId_);
    EXPECT_EQ(c->props.colour, 7);
    EXPECT_EQ(c->props.layerId, layer);
    // Of these two bits only 0x80 is set here, while a new elevation sets both.
    EXPECT_EQ(c->props.flags & 0xc0u, 0x80u);
    EXPECT_EQ(c->level, 12.0);
    std::vector<std::int32_t> now;
    for (const DBText* t : labels()) now.push_back(t->header.itemId);
    // The same ids in the same order mean the labels were not replaced, unlike after a change of
    // label colour.
    EXPECT_EQ(now, labelIds);

    undoRedoLastOperation();
    EXPECT_EQ(contour()->props.colour, 3);
    EXPECT_EQ(contour()->header.itemId, contourId_);
}

}  // namespace
