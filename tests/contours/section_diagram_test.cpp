// The section diagram: mapping, items, queries, the move into the section
// record and the end labels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "contour_test_support.h"
#include "contours/section_diagram.h"
#include "database/hatch_helpers.h"
#include "records/vertex_lists.h"
#include "platform/memory.h"
#include "database/text_item.h"

namespace {

// Checks the section diagram from the mapping of profile coordinates through to the items and
// labels that end in a section record. Most tests build a local SectionDiagram, add items and read
// them back; the transfer and label tests write into section_, which SetUp prepares with a layer,
// colour, anchor and scales. With anchor (100, 200), scale 0.5 and distortion 2, a profile point
// (t, z) is drawn at x = 100 + t / 2 and y = 200 + z, because the height factor is 0.5 * 2 = 1.
class SectionDiagramTest : public contour_test::FinderDocumentTest {
protected:
    void SetUp() override {
        FinderDocumentTest::SetUp();
        initSectionDrawing(&section_);
        section_.props.layerId = 42;
        section_.props.colour = 5;
        section_.anchorPoint.x = 100.0;  // anchor point
        section_.anchorPoint.y = 200.0;
        section_.horizontalScale = 0.5;     // horizontal scale
        section_.verticalDistortion = 2.0;  // vertical distortion
    }
    void TearDown() override {
        // The record is freed before the base fixture is torn down, the reverse of the order in
        // SetUp.
        freeSectionDrawing(&section_);
        FinderDocumentTest::TearDown();
    }

    // A spline in profile coordinates with nodes from (t, z) to (t + 1, z + 1).
    static VertexListItem spline(std::initializer_list<std::pair<double, double>> starts) {
        VertexListItem s;
        initVertexList(&s);
        s.header.kind = Kind::Spline;
        int i = 0;
        // The starts {0, 4} and {1, 5} give the nodes (0, 4) to (1, 5) and (1, 5) to (2, 6), so
        // consecutive starts one apart make a connected curve.
        for (auto [t, z] : starts) {
            CurveNode n{};
            n.start = {t, z, 0};
            n.end = {t + 1, z + 1, 0};
            n.startTangent = {1, 1, 0};
            n.endTangent = {1, 1, 0};
            setCurveVertex(&s, &n, i++);
        }
        // The list is returned with its vertices still allocated, so each caller has to release it
        // with freeVertexList.
        return s;
    }

    // These accessors do not check the index, so a test asserts the member count before it reads
    // through them.
    const LineItem& memberLine(int i) const { return handleData<LineItem>(section_.lines)[i]; }
    const VertexListItem& memberCurve(int i) const { return handleData<VertexListItem>(section_.curves)[i]; }
    const DBText& memberText(int i) const { return handleData<DBText>(section_.texts)[i]; }

    SectionDrawingItem section_;
};

TEST_F(SectionDiagramTest, LinesAreMappedAndBoxed) {
    SectionDiagram d(100, 200, 0.5, 2.0, 9);
    // An empty box is inverted, with its minimum far above its maximum, so the first item added
    // sets both corners.
    EXPECT_EQ(d.boxMin().x, 1e101);
    EXPECT_EQ(d.boxMax().y, -1e101);

    StationProfile p(10.0);
    p.addSegment(0.0, 3.0, 10.0, 5.0, ProfileSource::featureLevel, 0);
    d.addSegmentLine(p, 0, 0);
    // The remembered elevations are profile values, 3 and 5, not the drawn heights 203 and 205.
    EXPECT_EQ(d.lastStartElevation(), 3.0);
    EXPECT_EQ(d.lastEndElevation(), 5.0);
    d.addLine(0, -4, 2, 0);
    d.addStyledLine(0, 0, 10, 0, 3, 1);
    // Both plain lines end at elevation 0, yet the 5 of the segment line stays: addLine and
    // addStyledLine do not touch the remembered elevations.
    EXPECT_EQ(d.lastEndElevation(), 5.0);

    ASSERT_EQ(d.lines().size(), 3u);
    const LineItem& a = d.lines()[0];
    EXPECT_EQ(a.start.x, 100);
    EXPECT_EQ(a.start.y, 203);
    EXPECT_EQ(a.end.x, 105);
    EXPECT_EQ(a.end.y, 205);
    EXPECT_EQ(a.props.colour, 9);
    EXPECT_EQ(a.props.lineStyle, 0);
    EXPECT_EQ(a.start.z, 0);
    EXPECT_EQ(a.end.z, 0);
    EXPECT_EQ(d.lines()[2].props.lineStyle, 3);
    EXPECT_EQ(d.lines()[2].props.colour, 1);
    EXPECT_EQ(d.boxMin().x, 100);
    // The lowest point comes from the second line: elevation -4 is drawn at 200 - 4 = 196.
    EXPECT_EQ(d.boxMin().y, 196);
    EXPECT_EQ(d.boxMax().x, 105);
    EXPECT_EQ(d.boxMax().y, 205);
}

TEST_F(SectionDiagramTest, WaterLinesAreHiddenWithPenSeven) {
    SectionDiagram d(100, 200, 0.5, 2.0, 9);
    // Water lines are given in drawing coordinates. Were they mapped like the other lines, the
    // start (1, 2) would land at (100.5, 202).
    d.addWaterLine(1, 2, 3, 4);
    const LineItem& w = d.lines()[0];
    EXPECT_EQ(w.start.x, 1);
    EXPECT_EQ(w.start.y, 2);
    EXPECT_EQ(w.end.x, 3);
    EXPECT_EQ(w.end.y, 4);
    EXPECT_EQ(w.props.colour, kSectionWaterPen);
    EXPECT_NE(w.props.flags & ItemFlag::HiddenItem, 0u);
}

TEST_F(SectionDiagramTest, CurvesAreMappedWithScaledTangents) {
    SectionDiagram d(100, 200, 0.5, 2.0, 9);
    VertexListItem s = spline({{0, 4}, {1, 5}});
    d.addCurve(s);
    // The spline can go before the diagram is read, since the diagram keeps its own copy of the
    // nodes.
    freeVertexList(&s);
    ASSERT_EQ(d.curveNodes().size(), 2u);
    const CurveNode& n = d.curveNodes()[1];
    // The second node starts at the profile point (1, 5), which gives x = 100 + 0.5 and y = 200 +
    // 5.
    EXPECT_EQ(n.start.x, 100.5);
    EXPECT_EQ(n.start.y, 205);
    EXPECT_EQ(n.end.x, 101);
    EXPECT_EQ(n.end.y, 206);
    // A tangent is a direction: it takes the scale factors 0.5 and 1 but not the anchor offset.
    EXPECT_EQ(n.startTangent.x, 0.5);
    EXPECT_EQ(n.startTangent.y, 1.0);
    // For a curve the elevations span all its nodes: 4 is the start of the first node and 6 the
    // end of the last.
    EXPECT_EQ(d.lastStartElevation(), 4);
    EXPECT_EQ(d.lastEndElevation(), 6);
    EXPECT_EQ(d.boxMin().y, 204);
    EXPECT_EQ(d.boxMax().y, 206);
}

TEST_F(SectionDiagramTest, TranslateMovesItemsButNotTheBox) {
    SectionDiagram d(0, 0, 1, 1, 9);
    d.addLine(0, 0, 10, 0);
    VertexListItem s = spline({{0, 0}});
    d.addCurve(s);
    freeVertexList(&s);
    d.translate(5, -3);
    EXPECT_EQ(d.lines()[0].start.x, 5);
    EXPECT_EQ(d.lines()[0].end.y, -3);
    // The node's end (1, 1) moves by (5, -3) to (6, -2), while its tangent keeps its value.
    EXPECT_EQ(d.curveNodes()[0].end.x, 6);
    EXPECT_EQ(d.curveNodes()[0].end.y, -2);
    EXPECT_EQ(d.curveNodes()[0].startTangent.x, 1);
    // The line now runs from x = 5 to 15, but the box still gives the extent from before the move.
    EXPECT_EQ(d.boxMin().x, 0);
    EXPECT_EQ(d.boxMax().x, 10);
}

TEST_F(SectionDiagramTest, TransferAddsLinesAndAtMostOneSpline) {
    {
        SectionDiagram d(0, 0, 1, 1, 9);
        d.addLine(0, 0, 10, 0);
        d.transferTo(section_);
        ASSERT_EQ(section_.lineCount, 1);
        EXPECT_EQ(section_.curveCount, 0);
        // The diagram was never given a layer; the transfer takes it from the section record.
        EXPECT_EQ(memberLine(0).props.layerId, 42);
        EXPECT_EQ(memberLine(0).end.x, 10);
    }
    // A second diagram goes into the same record, so the line count of 2 below shows that a
    // transfer adds to what is there.
    SectionDiagram d(0, 0, 1, 1, 9);
    VertexListItem a = spline({{0, 0}, {1, 1}});
    VertexListItem b = spline({{7, 3}});
    d.addCurve(a);
    d.addLine(2, 2, 7, 3);
    // The two curves are added with a line between them, yet their 2 + 1 nodes end in one spline
    // in the order of adding. The line is transferred on its own.
    d.addCurve(b);
    freeVertexList(&a);
    freeVertexList(&b);
    d.transferTo(section_);
    EXPECT_EQ(section_.lineCount, 2);
    ASSERT_EQ(section_.curveCount, 1);
    const VertexListItem& curve = memberCurve(0);
    EXPECT_EQ(curve.header.kind, Kind::Spline);
    EXPECT_EQ(curve.props.layerId, 42);
    // The spline takes the section's colour 5, not the pen 9 given to the diagram.
    EXPECT_EQ(curve.props.colour, 5);
    ASSERT_EQ(curve.vertexCount, 3);
    const double startsX[] = {0, 1, 7};
    for (int i = 0; i < 3; ++i) {
        CurveNode n{};
        getCurveVertex(&curve, &n, i);
        EXPECT_EQ(n.start.x, startsX[i]) << i;
    }
}

TEST_F(SectionDiagramTest, HighestHitBelowSkipsTheTopAndTheBottom) {
    struct Case {
        std::vector<double> levels;
        bool found;
        double y;
    };
    const Case cases[] = {
        {{0, 5, 3}, true, 5},
        {{10, 3}, true, 3},         // a hit at the top is not below it
        {{10 - 5e-9, 3}, true, 3},  // nor one within the tolerance
        {{10 - 1e-6, 3}, true, 10 - 1e-6},
        {{-1}, false, 0},  // at the bottom: not above it
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        SectionDiagram d(0, 0, 1, 1, 9);
        // Each level becomes a horizontal line from x = -5 to 5, so the vertical probe at x = 0
        // crosses it.
        for (double y : c.levels) d.addWaterLine(-5, y, 5, y);
        Point2D hit{};
        // The probe runs from 10 down to -1, both ends excluded; of the levels 0, 5 and 3 the
        // answer is 5.
        EXPECT_EQ(d.highestHitBelow(0, 10, -1, hit), c.found);
        if (c.found) {
            EXPECT_NEAR(hit.y, c.y, 1e-12);
        }
    }
    // A curve is met as well.
    SectionDiagram d(0, 0, 1, 1, 9);
    // The node runs from (-1, 4) to (0, 5) with tangents along its chord, so it is straight and
    // passes x = -0.5 at 4.5.
    VertexListItem s = spline({{-1, 4}});
    d.addCurve(s);
    freeVertexList(&s);
    Point2D hit{};
    ASSERT_TRUE(d.highestHitBelow(-0.5, 10, -1, hit));
    EXPECT_NEAR(hit.y, 4.5, 1e-6);
    EXPECT_EQ(d.intersectSegment({-0.5, 10}, {-0.5, -1}).size(), 1u);
}

TEST(SectionLabel, LetterAndRepeatFromTheCounter) {
    struct Case {
        int counter, repeat;
        char letter;
    };
    // The repeat is the counter divided by 26 and the letter its remainder: 27 gives 1 and 'B', 52
    // gives 2 and 'A'.
    const Case cases[] = {{0, 0, 'A'}, {25, 0, 'Z'}, {26, 1, 'A'}, {27, 1, 'B'}, {52, 2, 'A'}};
    for (const Case& c : cases) {
        const SectionLabel l = sectionLabelFor(c.counter);
        EXPECT_EQ(l.repeat, c.repeat) << c.counter;
        EXPECT_EQ(l.letter, c.letter) << c.counter;
    }
}

TEST_F(SectionDiagramTest, LabelsSitAtTheDrawnEnds) {
    // The drawn profile starts at (2, 10) and ends at (8, 6). Repeat 1 means one letter more than
    // the single one, hence "BB"; the last argument, 7, is added to the height unscaled.
    addSectionLabels(2, 10, 8, 6, 1, 'B', 20, section_, 7);
    ASSERT_EQ(section_.textCount, 2);
    const DBText& a = memberText(0);
    const DBText& b = memberText(1);
    EXPECT_STREQ(a.text.text(), "BB");
    EXPECT_STREQ(b.text.text(), "BB'");
    EXPECT_EQ(a.header.kind, Kind::TextVariant);
    EXPECT_EQ(a.props.layerId, 42);
    EXPECT_EQ(a.props.colour, 5);
    EXPECT_STREQ(a.font.face, "Arial");
    EXPECT_EQ(a.font.height, 16.0);
    EXPECT_NE(a.font.style & kFontPaperSize, 0u);
    EXPECT_EQ(a.font.alignment, 2);
    EXPECT_EQ(a.box.alignment, 513);
    EXPECT_EQ(a.box.angle, 0.0);
    EXPECT_DOUBLE_EQ(a.box.x, 100 + 0.5 * 2);
    // The first label sits at x = 101 and y = 7 + 10 + 200 = 217, the second at 104 and 213.
    EXPECT_DOUBLE_EQ(a.box.y, 7 + 1.0 * 10 + 200);
    EXPECT_DOUBLE_EQ(b.box.x, 100 + 0.5 * 8);
    EXPECT_DOUBLE_EQ(b.box.y, 7 + 1.0 * 6 + 200);
}

TEST_F(SectionDiagramTest, LabelsOfAnUndrawnProfileSitAtTheLineEnds) {
    // The marker kSectionNothingDrawn makes the labels fall back to the line itself, from t = 0 to
    // its length 20. That puts them at x = 100 and 100 + 0.5 * 20 = 110, both at 200 + 3.
    addSectionLabels(0, kSectionNothingDrawn, 0, 0, 0, 'A', 20, section_, 3);
    ASSERT_EQ(section_.textCount, 2);
    EXPECT_STREQ(memberText(0).text.text(), "A");
    EXPECT_STREQ(memberText(1).text.text(), "A'");
    EXPECT_DOUBLE_EQ(memberText(0).box.x, 100);
    EXPECT_DOUBLE_EQ(memberText(0).box.y, 203);
    EXPECT_DOUBLE_EQ(memberText(1).box.x, 110);
    EXPECT_DOUBLE_EQ(memberText(1).box.y, 203);
}

TEST_F(SectionDiagramTest, DamagedLabelRepeatIsBounded) {
    // Without a bound this repeat would ask for a text of two billion letters.
    addSectionLabels(0, 0, 1, 0, 2000000000, 'C', 1, section_, 0);
    addSectionLabels(0, 0, 1, 0, -7, 'D', 1, section_, 0);
    ASSERT_EQ(section_.textCount, 4);
    // Repeat 0 already gives one letter, so the longest first label has one letter more than the
    // largest repeat.
    EXPECT_EQ(std::strlen(memberText(0).text.text()), static_cast<std::size_t>(kMaxSectionLabelRepeat + 1));
    // Each call adds two texts, so index 2 is the first label of the second call; its repeat -7
    // counts as 0.
    EXPECT_STREQ(memberText(2).text.text(), "D");
}

}  // namespace
