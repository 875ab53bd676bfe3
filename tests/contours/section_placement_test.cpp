// Section labels, the measure of a section line against the site, the
// anchor placement and the recomputation of the drawings without water.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "contour_test_support.h"
#include "contours/section_placement.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/operation_serials.h"
#include "section_test_support.h"

namespace {

using namespace section_test;

// Checks how a section line gets its label, how much of it lies inside the site, where its drawing
// is anchored, and which drawings a recomputation touches. The inputs are mostly document
// settings: the section counter drives the labels, while the align switch, the anchor mode and the
// three align points drive the placement. Placement also writes the align points back for the next
// section, so a test that places repeatedly has to set them again each time.
class SectionPlacementTest : public contour_test::ContourDocumentTest {
protected:
    // A square site 0..100 by 0..100.
    void installSquareSite() {
        // The site is flat at height 0, as the measure is taken in plan.
        installBoundary(contour_test::TestGrid(
            3, 3, [](int, int) { return 0.0; }, 100.0, 100.0));
    }
    // "Align sections" on, with sections placed so far and the anchor mode.
    void alignSectionsOn(std::int32_t counter, std::int32_t mode) {
        doc_->settings.alignSections = 1;
        doc_->settings.sectionCounter = counter;
        doc_->settings.anchorMode = mode;
    }
    static LineItem lineFrom(Point2D a, Point2D b) {
        LineItem l;
        l.start = Point3D{a.x, a.y, 0};
        l.end = Point3D{b.x, b.y, 0};
        return l;
    }
};

TEST_F(SectionPlacementTest, LabelsCountThroughTheAlphabet) {
    const struct {
        std::int32_t counter;
        const char* first;
        const char* last;
    } cases[] = {{0, "A", "A'"},    {1, "B", "B'"},    {25, "Z", "Z'"},    {26, "AA", "AA'"},
                 {27, "BB", "BB'"}, {51, "ZZ", "ZZ'"}, {52, "AAA", "AAA'"}};
    for (const auto& c : cases) {
        doc_->settings.sectionCounter = c.counter;
        LineItem line;
        // The label goes through the line: sectionLabel stores repeat and letter from the counter,
        // and sectionLineLabels turns them into the two texts. Counter 51 gives 51 / 26 = 1 and
        // remainder 25, so "ZZ".
        sectionLabel(line);
        std::string first, last;
        sectionLineLabels(line, first, last);
        EXPECT_EQ(first, c.first) << c.counter;
        EXPECT_EQ(last, c.last) << c.counter;
    }
}

TEST_F(SectionPlacementTest, CounterFromADamagedFileGivesALabelThatFitsAText) {
    doc_->settings.sectionCounter = INT_MAX;
    LineItem line;
    sectionLabel(line);
    // Only the repeat is cut to its limit; the letter still comes from the full counter, here
    // remainder 23, an 'X'.
    EXPECT_EQ(line.sectionLabelRepeat, kMaxSectionLabelRepeat);
    EXPECT_EQ(line.sectionLabelLetter, 'A' + INT_MAX % 26);
    doc_->settings.sectionCounter = -5;
    sectionLabel(line);
    // A negative counter is treated as 0. A plain remainder would give -5 and a character before
    // 'A'.
    EXPECT_EQ(line.sectionLabelRepeat, 0);
    EXPECT_EQ(line.sectionLabelLetter, 'A');
}

TEST_F(SectionPlacementTest, MeasuresThePartInsideTheSite) {
    installSquareSite();
    const struct {
        Point2D a, b;
        double offset, inside;
    } cases[] = {
        {{10, 10}, {90, 70}, 0.0, 100.0},      // wholly inside: the full length
        {{-20, 50}, {50, 50}, 20.0, 50.0},     // enters: distance to the boundary, the rest
        {{50, 50}, {150, 50}, 0.0, 50.0},      // leaves: from the start to the crossing
        {{-20, 50}, {120, 50}, 20.0, 100.0},   // crosses: between the two crossings
        {{-20, -20}, {-20, 120}, 0.0, 140.0},  // misses the site: the full length
    };
    for (const auto& c : cases) {
        // The first line measures 100 because its legs are 80 and 60. For the line from x = -20 to
        // 50, the 20 before the boundary become the offset and the other 50 the inside length.
        const SectionLineMeasure m = measureSectionLine(lineFrom(c.a, c.b));
        EXPECT_NEAR(m.startOffset, c.offset, 1e-9) << c.a.x << "," << c.a.y;
        EXPECT_NEAR(m.insideLength, c.inside, 1e-9) << c.a.x << "," << c.a.y;
    }
}

TEST_F(SectionPlacementTest, WithoutASiteTheWholeLineCounts) {
    const SectionLineMeasure m = measureSectionLine(lineFrom({-20, 50}, {120, 50}));
    // No site is installed here, so there is no boundary to cut at and the length is 20 + 120.
    EXPECT_EQ(m.startOffset, 0.0);
    EXPECT_NEAR(m.insideLength, 140.0, 1e-12);
}

TEST_F(SectionPlacementTest, FreePlacementMovesTheClickByTheWholeLine) {
    // a = 60 drawn, b = 10 before it, c = 100 in all.
    const struct {
        // The mode says which point of the whole line was clicked: 1 its start, 2 its middle, 3
        // its end. With a length of 100 the anchor is thus the click at 500 less 0, 50 or 100.
        int mode;
        double anchorX;
    } cases[] = {{1, 500.0}, {2, 450.0}, {3, 400.0}};
    for (const auto& c : cases) {
        doc_->settings.anchorMode = c.mode;
        Point3D anchor{500, 300, 7};
        placeSectionAnchor(60, 10, 100, anchor);
        EXPECT_EQ(anchor.x, c.anchorX) << c.mode;
        EXPECT_EQ(anchor.y, 300);
        const DocumentSettings& s = doc_->settings;
        // The align points belong to the drawn part, which begins 10 after the anchor and is 60
        // long: start at 10, middle at 10 + 30 and end at 10 + 60.
        EXPECT_EQ(s.alignStart.x, c.anchorX + 10);
        EXPECT_EQ(s.alignMiddle.x, c.anchorX + 40);
        EXPECT_EQ(s.alignEnd.x, c.anchorX + 70);
        EXPECT_EQ(s.alignMiddle.y, 300);
        EXPECT_EQ(s.alignEnd.z, 7);
    }
}

TEST_F(SectionPlacementTest, AlignOnWithoutALiveSectionPlacesFreely) {
    alignSectionsOn(3, 2);
    // This point must be ignored. Used for aligning, it would put the anchor at 1000 - 40 = 960.
    doc_->settings.alignMiddle = Point3D{1000, 1000, 0};
    const int dead = insertSectionDrawing(9, {});
    // The counter still says 3, but the only section record is deleted, so there is nothing to
    // align with.
    deleteItem(Kind::SectionDrawing, dead, false);
    Point3D anchor{500, 300, 0};
    placeSectionAnchor(60, 10, 100, anchor);
    // The click is the middle of the whole line; alignMiddle the drawn part's.
    EXPECT_EQ(anchor.x, 450);
    // The drawn part's middle lies 10 + 30 after the anchor at 450, and it replaces the old 1000.
    EXPECT_EQ(doc_->settings.alignMiddle.x, 490);
    EXPECT_EQ(doc_->settings.alignMiddle.y, 300);
}

TEST_F(SectionPlacementTest, AlignedPlacementLinesUpWithThePreviousSection) {
    alignSectionsOn(1, 1);
    // A live section is what makes the stored align points count; without it the click would
    // decide x.
    insertSectionDrawing(9, {});
    const struct {
        int mode;
        double anchorX, start, middle, end;
    } cases[] = {
        {1, 90.0, 100.0, 130.0, 160.0},   // drawn part starts at alignStart (100)
        {2, 140.0, 150.0, 180.0, 210.0},  // centred on alignMiddle (180)
        {3, 110.0, 120.0, 150.0, 180.0},  // ends at alignEnd (180)
    };
    for (const auto& c : cases) {
        DocumentSettings& s = doc_->settings;
        s.anchorMode = c.mode;
        // Set again for each case, because the placement moves all three points to the new
        // section.
        s.alignStart = Point3D{100, 5, 1};
        s.alignMiddle = Point3D{180, 5, 1};
        s.alignEnd = Point3D{180, 5, 1};
        Point3D anchor{500, 300, 0};
        placeSectionAnchor(60, 10, 100, anchor);
        // The click at x = 500 has no influence. Mode 1 gives 100 - 10 = 90, mode 2 gives 180 - 40
        // = 140 and mode 3 gives 180 - 70 = 110.
        EXPECT_EQ(anchor.x, c.anchorX) << c.mode;
        // Only x is aligned; the height stays where the user clicked.
        EXPECT_EQ(anchor.y, 300);
        EXPECT_EQ(s.alignStart.x, c.start) << c.mode;
        EXPECT_EQ(s.alignMiddle.x, c.middle) << c.mode;
        EXPECT_EQ(s.alignEnd.x, c.end) << c.mode;
        EXPECT_EQ(s.alignStart.y, 300);
        EXPECT_EQ(s.alignEnd.y, 300);
        // The aligned path leaves z alone: it is still 1 although the anchor has 0. Free placement
        // copies z from the anchor.
        EXPECT_EQ(s.alignEnd.z, 1);
    }
}

TEST_F(SectionPlacementTest, AlignedPlacementWithAnOtherModeLeavesTheAnchor) {
    // Mode 0 is none of the three alignments, so neither the anchor nor the align points move in
    // x.
    alignSectionsOn(1, 0);
    doc_->settings.alignStart = Point3D{100, 5, 1};
    insertSectionDrawing(9, {});
    Point3D anchor{500, 300, 0};
    placeSectionAnchor(60, 10, 100, anchor);
    EXPECT_EQ(anchor.x, 500);
    EXPECT_EQ(doc_->settings.alignStart.x, 100);
    // The height of the align points follows the click even when no alignment applies.
    EXPECT_EQ(doc_->settings.alignStart.y, 300);
}

TEST_F(SectionPlacementTest, RecomputationSkipsDrawingsWithWaterAndWithoutLine) {
    newOperationSerial();
    // The marker is a line no computation would produce: a drawing that still holds it was left
    // alone, one without it was recomputed.
    const LineItem marker = markerLine();
    insertSectionLine({0, 0}, {100, 0}, 11);
    insertSectionLine({0, 10}, {100, 10}, 12);
    const int deadLine = insertSectionLine({0, 20}, {100, 20}, 13);
    // The line with id 13 is deleted, so the drawing linked to it below has no live line to be
    // computed from.
    deleteItem(Kind::Line, deadLine, false);
    const int plain = insertSectionDrawing(11, {marker}, {5, 6});
    // This drawing has a live line and differs from the plain one by its water flag, so the flag
    // alone must keep it out.
    const int withWater = insertSectionDrawing(12, {marker}, {}, StateNormal, pondWaterShownFlag);
    const int orphan = insertSectionDrawing(13, {marker});
    const int deleted = insertSectionDrawing(11, {marker});
    deleteItem(Kind::SectionDrawing, deleted, false);

    recomputeAllSectionDrawings();

    EXPECT_FALSE(holdsMarkerLine(plain));
    EXPECT_TRUE(holdsMarkerLine(withWater));
    EXPECT_TRUE(holdsMarkerLine(orphan));
    // Recomputed in place: same slot, kind, link and anchor.
    const SectionDrawingItem* s = sectionAt(plain);
    // Asserted rather than expected, since the checks below read through the pointer.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->header.kind, Kind::SectionDrawing);
    EXPECT_EQ(s->header.state, StateNormal);
    EXPECT_EQ(s->header.linkId, 11);
    EXPECT_EQ(s->anchorPoint.x, 5);
    EXPECT_EQ(s->anchorPoint.y, 6);
}

}  // namespace
