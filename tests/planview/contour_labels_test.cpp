/*
 * Checks which contours receive labels, where along the line a label lands and what the placed
 * text carries. The fixture first derives the label levels (first level, interval, count) from the
 * document, and the tests hand these to the placement call together with contours built from point
 * lists. Placed labels are not returned by that call, which gives a count; they are read back from
 * the document's text list. Expected positions come from halving the length of the visible stretch
 * by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "contours/contour_test_support.h"
#include "support/label_document_fixture.h"
#include "contours/contour_labels.h"
#include "contours/contour_math.h"
#include "database/item_defaults.h"
#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/resources.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"
#include "platform/program_resources.h"

using namespace contour_test;

namespace {

class ContourLabelsTest : public LabelDocumentTest {
protected:
    void SetUp() override {
        LabelDocumentTest::SetUp();
        // The base set-up has to run first, because the levels are worked out from the document's
        // settings and boundary. The call fills the first level and interval by reference and
        // returns the count.
        count_ = countLabelLevels(first_, interval_);
    }
    // The live labels of the document.
    std::vector<const DBText*> labels() const {
        std::vector<const DBText*> out;
        for (int i = 0; i < doc_->texts.count; ++i) {
            const DBText* t = doc_->texts.storage.elementAt(i);
            // Empty slots, texts whose state is not above zero and texts owned by something other
            // than a contour line are skipped. The pointers refer to the document's own texts, so
            // they are not to be freed here.
            if (t && t->header.state > 0 && t->header.ownerKind == Kind::ContourLine) out.push_back(t);
        }
        return out;
    }

    // Measures a fixed ten-character sample in the document's label font, not the text of a given
    // level. Placement compares a stretch with this width, so a short text such as 12.00 needs
    // just as much room as a long one.
    static double labelWidth() {
        DBText probe;
        initItemFromDefaults(Kind::Text, &probe.header, false);
        probe.text.assign("0000000.00");
        probe.font.alignment = 2;
        probe.props.colour = currentDocument->contourLabelDefaults.colour;
        probe.font.height = currentDocument->contourLabelDefaults.fontHeight;
        probe.layout(false);
        return probe.box.width;
    }

    // The closed square loop of eight 10-long pieces from (0, 0), counter-clockwise.
    static void squareLoop(ContourLine& line, double level) {
        // The first point is repeated at the end to close the loop, giving pieces 0 to 7. Piece 2
        // runs up from (20, 0) and piece 4 starts at (20, 20). The true argument marks the contour
        // as calculated, without which it would get no label.
        makeContour(line, {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {20, 20}, {10, 20}, {0, 20}, {0, 10}, {0, 0}},
                    true, level);
    }

    double first_ = 0.0, interval_ = 0.0;
    int count_ = 0;
};

TEST_F(ContourLabelsTest, IndexLevelsAreTheMultiplesOfTheLabelInterval) {
    EXPECT_EQ(interval_, 2.0);
    EXPECT_EQ(first_, 0.0);
    EXPECT_EQ(count_, 11);  // 0 .. 20
    struct Case {
        double z;
        bool index;
    };
    // 13.999999999 is 1e-9 from 14 and still counts as 14, while 14.0000001 is 1e-7 away and does
    // not. 22 is a multiple of 2 but lies past the last of the 11 levels.
    const Case cases[] = {
        {12.0, true}, {12.5, false}, {13.999999999, true}, {14.0000001, false}, {22.0, false}};
    for (const Case& c : cases) EXPECT_EQ(isIndexContour(c.z, first_, interval_, count_), c.index) << c.z;
}

TEST_F(ContourLabelsTest, NoBoundaryOrNoStepGivesNoLabelLevels) {
    double first = 0, interval = 0;
    doc_->settings.contourLabelStep = 0;
    EXPECT_EQ(countLabelLevels(first, interval), 0);
    // The step is made non-zero again so that the missing boundary alone explains the second zero.
    doc_->settings.contourLabelStep = 4;
    doc_->boundaryIndex = -1;
    EXPECT_EQ(countLabelLevels(first, interval), 0);
}

TEST_F(ContourLabelsTest, MidRunPointInterpolatesWithinThePiece) {
    // Each entry holds a piece index, a parameter t on that piece and the length covered so far.
    // This run starts on piece 0 at t = 0.2 and ends on piece 1 at t = 0.5, 12 long.
    LabelRunArray run;
    run.append({0, 0.2, 0.0});
    run.append({0, 1.0, 8.0});
    run.append({1, 0.5, 12.0});
    double t = 0;
    EXPECT_EQ(midRunPoint(run, 12.0, t), -1);  // not longer than the width
    ASSERT_EQ(midRunPoint(run, 5.0, t), 0);
    // The middle is at length 6, between the entries at 0 and 8, so t is 6/8 of the way from 0.2
    // to 1.0, which is 0.8.
    EXPECT_DOUBLE_EQ(t, 0.2 + 0.8 * 6.0 / 8.0);
}

TEST_F(ContourLabelsTest, AStretchAsWideAsTheLabelGetsNone) {
    const double w = labelWidth();
    ASSERT_GT(w, 0.0);
    ContourLine exact, longer;
    // Both lines lie at an index level, so their length is the one thing that separates them. The
    // stretch must be strictly longer than the label.
    makeContour(exact, {{0, 5}, {w, 5}}, true, 12.0);
    makeContour(longer, {{0, 5}, {1.01 * w, 5}}, true, 12.0);
    EXPECT_EQ(placeContourLabels(&exact, first_, interval_, count_, nullptr), 0);
    ASSERT_EQ(placeContourLabels(&longer, first_, interval_, count_, nullptr), 1);
    const DBText* label = labels().at(0);
    EXPECT_NEAR(label->box.x, 1.01 * w / 2, 1e-9);
    EXPECT_NEAR(label->box.y, 5.0, 1e-9);
}

TEST_F(ContourLabelsTest, OnlyCalculatedContoursAtIndexLevelsAreLabelled) {
    // Each contour fails one condition: the first is calculated but off level, the second is at an
    // index level but not calculated.
    ContourLine offLevel, straight;
    squareLoop(offLevel, 12.5);
    makeContour(straight, {{0, 0}, {50, 0}}, false, 12.0);
    EXPECT_EQ(placeContourLabels(&offLevel, first_, interval_, count_, nullptr), 0);
    EXPECT_EQ(placeContourLabels(&straight, first_, interval_, count_, nullptr), 0);
    EXPECT_TRUE(labels().empty());
}

TEST_F(ContourLabelsTest, AnUnbrokenClosedContourGetsOneLabelHalfwayRound) {
    ContourLine loop;
    squareLoop(loop, 12.0);
    ASSERT_EQ(placeContourLabels(&loop, first_, interval_, count_, nullptr), 1);
    ASSERT_EQ(labels().size(), 1u);
    const DBText* label = labels()[0];
    // Half of the 80-long loop from (0, 0) is the start of piece 4, (20, 20).
    EXPECT_NEAR(label->box.x, 20.0, 1e-9);
    EXPECT_NEAR(label->box.y, 20.0, 1e-9);
    EXPECT_EQ(label->props.layerId, 114);
    EXPECT_EQ(label->box.alignment, 257);
    EXPECT_EQ(label->font.alignment, 2);
    EXPECT_EQ(label->header.linkId, loop.header.linkId);
    // Without this check two unlinked items, both with link 0, would pass the comparison above.
    EXPECT_NE(loop.header.linkId, 0);
    EXPECT_NE(label->props.flags & 0x20u, 0u);  // labels are hidden while showContourLabels is 0
    EXPECT_EQ(std::string(label->text.text()).substr(0, 5), "12.00");
}

TEST_F(ContourLabelsTest, AClosedContourBrokenOnceGetsOneLabelOnTheJoinedStretch) {
    doc_->settings.showContourLabels = 1;
    ContourLine loop;
    squareLoop(loop, 12.0);
    // Hide the second half of piece 2, (20, 5) to (20, 10).
    ContourPiece p;
    getContourPiece(&loop, 2, p);
    ContourVertex mid;
    mid.t = 0.5;
    mid.flags = 0xFF;
    mid.kind = -1;
    // Inserting at index 1 moves the old end vertex to index 2. A span takes its visibility from
    // its end vertex, so clearing the bit there hides t = 0.5 to 1, while the new vertex, with all
    // flags set, keeps the first half visible.
    insertContourPieceVertex(&p, mid, 1);
    setContourVertexFlag(&p, 2, 0, ContourVertexFlag::Bit8);
    setContourPiece(&loop, 2, p);
    freeContourPieceVertices(&p);

    ASSERT_EQ(placeContourLabels(&loop, first_, interval_, count_, nullptr), 1);
    ASSERT_EQ(labels().size(), 1u);
    // The visible run from (20, 10) round to (20, 5) is 75 long; its middle
    // lies on piece 6 at t = 0.75.
    ContourPiece six;
    // Half of 75 is 37.5. From (20, 10), pieces 3, 4 and 5 use up 30, leaving 7.5 of the 10 on
    // piece 6. The run passes through the loop's start point, so the stretches before and after it
    // must be joined; otherwise there would be two labels.
    getContourPiece(&loop, 6, six);
    const Point2D expected = cubicPointAt(six, 0.75);
    EXPECT_NEAR(labels()[0]->box.x, expected.x, 1e-9);
    EXPECT_NEAR(labels()[0]->box.y, expected.y, 1e-9);
    EXPECT_EQ(labels()[0]->props.flags & 0x20u, 0u);
}

}  // namespace
