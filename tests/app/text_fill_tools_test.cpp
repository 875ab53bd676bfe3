// The text and fill tools in the running frame under the headless backend:
// chosen on the tool palette (families 21 and 22), driven by injected clicks
// in the plan view, the text typed into the text entry dialog by injected
// keys while it runs.
#include "app/frame_fixture.h"
#include "app/palette_clicks.h"

#include <cmath>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "database/blocks.h"
#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "desktop/beep.h"
#include "geometry/boundary_graph.h"
#include "database/text_item.h"
#include "tools/fill_tools.h"
#include "ui/dialog_manager.h"

namespace {

constexpr int kTextFamily = 21;
constexpr int kFillFamily = 22;
constexpr int kTextEdit = 103;

class TextFillToolsTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        dt::clearBeepLog();
    }
    void TearDown() override {
        releaseFillToolRecords();
        DrawingFrameTest::TearDown();
    }

    static void clickFamily(int family) {
        dt::injectClick(palette_clicks::familyButton(family));
        runSteps();
    }
    // Member k (from 1) of a group made the group's current one, then a
    // click on the group's face.
    static void chooseMember(int family, int k) {
        ASSERT_TRUE(toolPalette->selectChild(family, k, false));
        clickFamily(family);
    }
    void clickView(double x, double y) { clickWorld(doc_->window, x, y); }

    static std::size_t refusals() {
        std::size_t n = 0;
        for (const dt::BeepRecord& b : dt::beepLog())
            if (b.frequency == 700 && b.duration == 30) ++n;
        return n;
    }

    // The live texts of the document.
    static std::vector<const DBText*> liveTexts() {
        std::vector<const DBText*> out;
        for (int i = 0; i < currentDocument->texts.count; ++i) {
            const DBText* t = currentDocument->texts.storage.elementAt(i);
            if (t && t->header.state > 0) out.push_back(t);
        }
        return out;
    }
    // A text of the document with its box around the point.
    static int addText(const char* text, double x, double y, std::int32_t ownerKind = 0) {
        DBText t;
        initItemFromDefaults(Kind::Text, &t.header, true);
        t.header.state = StateNormal;
        t.header.ownerKind = ownerKind;
        t.text.assign(text);
        // Aligned at its top left corner: the box spans y - 2 to y + 2.
        t.box.setReference(x - 5, y + 2, 10, 4, 0);
        t.box.setAngle(0);
        t.box.validate();
        EXPECT_TRUE(t.box.containsPoint(x, y));
        return insertItem(Kind::Text, &t.header);
    }

    // The live fills of the document.
    static std::vector<const HatchItem*> liveFills() {
        std::vector<const HatchItem*> out;
        for (int i = 0; i < currentDocument->hatches.count; ++i) {
            const auto* h = tableRecord<HatchItem>(currentDocument->hatches, i);
            if (h->header.state > 0) out.push_back(h);
        }
        return out;
    }
    static std::vector<Point2D> outline(const HatchItem& h) {
        std::vector<Point2D> out;
        for (int i = 0; i < h.outlineCount; ++i) {
            Point3D p;
            getHatchPoint(&h, p, i, 0);
            out.push_back({p.x, p.y});
        }
        return out;
    }
    static void expectOutline(const HatchItem& h, const std::vector<Point2D>& expected) {
        const std::vector<Point2D> got = outline(h);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, expected[i].x, 1e-6) << "point " << i;
            EXPECT_NEAR(got[i].y, expected[i].y, 1e-6) << "point " << i;
        }
    }
    static double area(const HatchItem& h) {
        const std::vector<Point2D> p = outline(h);
        double twice = 0;
        for (std::size_t i = 0; i + 1 < p.size(); ++i) twice += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
        return std::fabs(twice) / 2;
    }
    static void addLine(double x0, double y0, double x1, double y1) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.header.state = StateNormal;
        l.start = {x0, y0, 0};
        l.end = {x1, y1, 0};
        insertItem(&l.header);
    }

    // The text of the running dialog's edit.
    static std::string editText() {
        const dt::HWND edit = dt::GetDlgItem(dt::GetActiveWindow(), kTextEdit);
        std::string text(static_cast<std::size_t>(dt::GetWindowTextLength(edit)) + 1, '\0');
        dt::GetWindowText(edit, text.data(), static_cast<int>(text.size()));
        text.resize(text.size() - 1);
        return text;
    }
};

TEST_F(TextFillToolsTest, TheTextFamilyPlacesATextTypedIntoTheDialog) {
    clickFamily(kTextFamily);
    ASSERT_EQ(tools().currentTool, 300);
    std::string shown = "unread";
    {
        dialog_test::ModalScript script(
            {[&] { shown = editText(); }, [] { dt::injectText("Site A"); },
             [] { dt::injectKeyPress(dt::VK_RETURN); }, [] { dt::injectText("north"); },
             [] { dt::injectKeyPress(dt::VK_TAB); }, [] { dt::injectKeyPress(dt::VK_RETURN); }});
        clickView(20, 20);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(shown, "");
    const auto texts = liveTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_STREQ(texts[0]->text.text(), "Site A\r\nnorth");
    EXPECT_DOUBLE_EQ(texts[0]->box.x, 20);
    EXPECT_DOUBLE_EQ(texts[0]->box.y, 20);
    EXPECT_EQ(texts[0]->header.serial, currentDocument->currentSerial);
    EXPECT_EQ(tools().step, 0);
    EXPECT_EQ(refusals(), 0u);
}

// A click on an ordinary text opens the dialog with its string: OK replaces
// the text as one operation, Cancel (Esc) leaves it as it was.
TEST_F(TextFillToolsTest, AClickOnATextEditsItsString) {
    addText("Old", 40, 20);
    clickFamily(kTextFamily);
    std::string shown;
    {
        dialog_test::ModalScript script(
            {[&] { shown = editText(); }, [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
        clickView(40, 20);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(shown, "Old");
    ASSERT_EQ(liveTexts().size(), 1u);
    EXPECT_STREQ(liveTexts()[0]->text.text(), "Old");

    const int serial = currentDocument->currentSerial;
    {
        // Tab round to the edit again selects its text: typing replaces it.
        dialog_test::ModalScript script(
            {[] { dt::injectKeyPress(dt::VK_TAB); }, [] { dt::injectKeyPress(dt::VK_TAB); },
             [] { dt::injectKeyPress(dt::VK_TAB); }, [] { dt::injectText("New"); },
             [] { dt::injectKeyPress(dt::VK_TAB); }, [] { dt::injectKeyPress(dt::VK_RETURN); }});
        clickView(40, 20);
        EXPECT_TRUE(script.finished());
    }
    const auto texts = liveTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_STREQ(texts[0]->text.text(), "New");
    EXPECT_GT(texts[0]->header.serial, serial);
    // The text keeps its place.
    EXPECT_DOUBLE_EQ(texts[0]->box.x, 35);
    EXPECT_DOUBLE_EQ(texts[0]->box.y, 22);
    EXPECT_EQ(refusals(), 0u);
}

// A click on a contour label (and on no other text) beeps; no dialog opens.
TEST_F(TextFillToolsTest, AClickOnAContourLabelBeeps) {
    addText("105.00", 40, 20, Kind::ContourLine);
    clickFamily(kTextFamily);
    bool dialogShown = false;
    {
        dialog_test::ModalScript script({[&] {
            dialogShown = dialogOfWindow(dt::GetActiveWindow()) != 0;
            if (dialogShown) dt::injectKeyPress(dt::VK_ESCAPE);
        }});
        clickView(40, 20);
    }
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(refusals(), 1u);
    ASSERT_EQ(liveTexts().size(), 1u);
    EXPECT_STREQ(liveTexts()[0]->text.text(), "105.00");
}

TEST_F(TextFillToolsTest, TheFillFamilyGivesItsFourTools) {
    clickFamily(kFillFamily);
    EXPECT_EQ(tools().currentTool, 601);
    const int members[] = {601, 602, 600, 603};
    for (int k = 1; k <= 4; ++k) {
        chooseMember(kFillFamily, k);
        EXPECT_EQ(tools().currentTool, members[k - 1]) << "member " << k;
    }
}

// 600: a click on the first node closes the outline after two further nodes;
// after only one it beeps; a node whose edge crosses an earlier edge beeps
// and is not taken.
TEST_F(TextFillToolsTest, TheNodeFillClosesOnItsFirstNode) {
    chooseMember(kFillFamily, 3);
    ASSERT_EQ(tools().currentTool, 600);
    clickView(0, 10);
    clickView(40, 10);
    clickView(0, 10);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_TRUE(liveFills().empty());
    EXPECT_EQ(tools().step, 1);
    clickView(40, 40);
    clickView(20, 0);  // its edge would cross the first one
    EXPECT_EQ(refusals(), 2u);
    clickView(0, 40);
    clickView(0, 10);
    const auto fills = liveFills();
    ASSERT_EQ(fills.size(), 1u);
    expectOutline(*fills[0], {{0, 10}, {40, 10}, {40, 40}, {0, 40}, {0, 10}});
    EXPECT_EQ(fills[0]->outlineProps.flags & 0x206u, 0u);
    EXPECT_EQ(fills[0]->props.flags & 0x10001u, 0u);
    EXPECT_GT(fills[0]->hatchPointCount, 0);
    // The tool waits for the next fill.
    EXPECT_LE(tools().step, 0);
    EXPECT_EQ(tools().idle, 1);
    EXPECT_EQ(refusals(), 2u);
}

// 602 with an even number of nodes: the last is dropped and the outline
// closes at right angles. A finish after two nodes beeps and goes on.
TEST_F(TextFillToolsTest, TheRightAngleFillDropsTheLastOfAnEvenCount) {
    chooseMember(kFillFamily, 2);
    ASSERT_EQ(tools().currentTool, 602);
    clickView(0, 0);
    clickView(40, 0);
    clickView(40, 0);  // the last node again: a finish with two nodes
    EXPECT_EQ(refusals(), 1u);
    EXPECT_TRUE(liveFills().empty());
    EXPECT_EQ(tools().step, 1);
    clickView(40, 30);
    clickView(10, 30);
    clickView(10, 30);  // the last node again: finish
    const auto fills = liveFills();
    ASSERT_EQ(fills.size(), 1u);
    expectOutline(*fills[0], {{0, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 0}});
    EXPECT_EQ(fills[0]->props.flags & 0x10000u, 0x10000u);
    EXPECT_EQ(refusals(), 1u);
}

TEST_F(TextFillToolsTest, TheRectangleFillTakesThreePoints) {
    clickFamily(kFillFamily);
    clickView(0, 0);
    clickView(40, 0);
    clickView(40, 30);
    const auto fills = liveFills();
    ASSERT_EQ(fills.size(), 1u);
    expectOutline(*fills[0], {{0, 0}, {0, 30}, {40, 30}, {40, 0}, {0, 0}});
    EXPECT_EQ(fills[0]->props.flags & 0x10001u, 0x10000u);
    EXPECT_EQ(fills[0]->outlineProps.flags & 0x2u, 0u);
}

// 603 in the plan fills the closed area around the click; outside any closed
// area it beeps.
TEST_F(TextFillToolsTest, TheClickFillFillsTheClosedAreaAroundTheClick) {
    addLine(0, 0, 40, 0);
    addLine(40, 0, 40, 30);
    addLine(40, 30, 0, 30);
    addLine(0, 30, 0, 0);
    chooseMember(kFillFamily, 4);
    ASSERT_EQ(tools().currentTool, 603);
    clickView(60, 20);
    EXPECT_EQ(refusals(), 1u);
    EXPECT_TRUE(liveFills().empty());
    clickView(20, 10);
    const auto fills = liveFills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_NEAR(area(*fills[0]), 1200, 1e-6);
    EXPECT_EQ(fills[0]->header.ownerKind, 0);
}

// 603 inside a section drawing follows the drawing's own profile (a plan
// line across it does not cut the area) and belongs to the drawing.
TEST_F(TextFillToolsTest, TheClickFillInASectionFollowsItsProfile) {
    SectionDrawingItem s;
    initSectionDrawing(&s);
    s.header.kind = Kind::SectionDrawing;
    s.header.state = StateNormal;
    const Point2D ends[4][2] = {{{10, 0}, {10, 20}},
                                {{30, 0}, {30, 30}},
                                {{10, 20}, {30, 30}},
                                {{10, 0}, {30, 0}}};
    for (const auto& e : ends) {
        LineItem line;
        line.header.kind = Kind::Line;
        line.start = {e[0].x, e[0].y, 0};
        line.end = {e[1].x, e[1].y, 0};
        addToSectionDrawing(&s, &line.header);
    }
    const int section = insertItem(Kind::SectionDrawing, &s.header);
    freeSectionDrawing(&s);
    addLine(0, 15, 40, 15);
    ASSERT_EQ(findSectionUnderPoint(20, 10), section);
    chooseMember(kFillFamily, 4);
    clickView(20, 10);
    const auto fills = liveFills();
    ASSERT_EQ(fills.size(), 1u);
    // The whole profile area; the plan line would have cut it to 300.
    EXPECT_NEAR(area(*fills[0]), 500, 1e-6);
    EXPECT_EQ(fills[0]->header.ownerKind, Kind::SectionDrawing);
    EXPECT_EQ(fills[0]->header.linkId, getItemLinkId(Kind::SectionDrawing, section));
    EXPECT_GT(fills[0]->header.linkId, 0);
    EXPECT_EQ(refusals(), 0u);
}

// Window > Project Notes (command 604) opens the text entry dialog on the
// document's notes; typed lines come back as the notes.
TEST_F(TextFillToolsTest, Dialog1111_ProjectNotesThroughTheWindowMenu) {
    currentDocument->projectNotes.assign("Survey");
    std::string shown;
    {
        dialog_test::ModalScript script(
            {[&] { shown = editText(); }, [] { dialog_test::pressWith(dt::VK_CONTROL, dt::VK_END); },
             [] { dt::injectKeyPress(dt::VK_RETURN); }, [] { dt::injectText("done"); },
             [] { dt::injectKeyPress(dt::VK_TAB); }, [] { dt::injectKeyPress(dt::VK_RETURN); }});
        dt::PostMessage(frameWindow, dt::WM_COMMAND, 604, 0);
        runSteps();
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(shown, "Survey");
    EXPECT_STREQ(currentDocument->projectNotes.text(), "Survey\ndone");
}

}  // namespace
