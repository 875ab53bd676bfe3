// The plateau slants tool (8124) in the running frame under the headless
// backend: started by Options > Settings... with plateaus selected or by a
// double click on the plateau family, its settings dialog (1012) and the
// slants dialog of an edge (1013) answered by keys, the edges clicked in the
// plan view; the plateaus, the tool state and the feedback read back.
#include "app/frame_fixture.h"
#include "app/palette_clicks.h"

#include <functional>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/plateau_fixture.h"
#include "database/blocks.h"
#include "planview/drawing_primitives.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_dispatcher.h"
#include "tools/plateau_slants_tool.h"
#include "ui/plateau_settings_dialogs.h"

namespace {

using Steps = std::vector<std::function<void()>>;
using namespace plateau_test;

constexpr int kMetres = 3;
constexpr int kSettingsCommand = 416;
constexpr int kUndoCommand = 301;
constexpr int kLineFamily = 15;
constexpr int kPlateauFamily = 8;
constexpr int kSlantsTool = 8124;
constexpr int kPromptSlants = 1055;
constexpr int kPromptSlantsEnter = 1056;

// Dialog 1012.
constexpr int kSlantDown = 109;
constexpr int kSlantUp = 110;
constexpr int kChangeSlope = 119;
constexpr int kModeLabel = 120;
// Dialog 1013.
constexpr int kEdgeUp = 108;
constexpr int kEdgeDown = 109;

dt::HWND box() { return dt::GetActiveWindow(); }
std::string fieldText(int id) {
    char text[256] = {};
    dt::GetDlgItemText(box(), id, text, sizeof text);
    return text;
}
bool enabled(int id) { return dt::IsWindowEnabled(dt::GetDlgItem(box(), id)); }
void pressEnter() { dt::injectKeyPress(dt::VK_RETURN); }
void pressEsc() { dt::injectKeyPress(dt::VK_ESCAPE); }

Steps operator+(Steps a, const Steps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Steps step(std::function<void()> f) { return Steps{std::move(f)}; }
Steps typing(int id, const std::string& text) {
    Steps steps;
    dialog_test::typeIntoEdit(steps, id, text);
    return steps;
}
Steps changeSlope() {
    Steps steps;
    dialog_test::focusControl(steps, kChangeSlope);
    steps.push_back([] { dt::injectKeyPress(dt::VK_SPACE); });
    return steps;
}

// The plateau of the tests: 40 by 30 on the grid, its edges falling at
// 100 % and rising at 50 %.
const PlateauSpec kPlateau{20, 20, 60, 50, 3.0, 5, 45.0, slopeAngle(50)};
// Points on its four edges, and one beside all of them.
constexpr Point2D kBottom{40, 20}, kRight{60, 30}, kTop{40, 50}, kLeft{20, 40}, kAway{100, 100};

class PlateauSlantsToolTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
        DocumentRecord& d = *currentDocument;
        d.settings.unitWords[0] = kMetres;
        d.plateauSlantDown = d.plateauSlantUp = 45.0;
        // The line tool runs when the slants tool starts.
        dt::injectClick(palette_clicks::familyButton(kLineFamily));
        runSteps();
        lineTool_ = tools().currentTool;
        ASSERT_NE(lineTool_, 0);
        dt::clearBeepLog();
    }
    void TearDown() override {
        releasePlateauSlantsRecords();
        for (int side : {0, 1}) outlineSlopeProfiles(side).clear();
        DrawingFrameTest::TearDown();
    }

    // The action with the steps run one per tick of the dialogs it opens.
    static void withDialogs(Steps steps, const std::function<void()>& action) {
        dialog_test::ModalScript script(std::move(steps));
        action();
        EXPECT_TRUE(script.finished()) << "the dialogs ended before their steps";
    }
    static void settingsCommand(Steps steps) {
        withDialogs(std::move(steps), [] {
            DispatchMenuCommand(kSettingsCommand / 100 * 100, kSettingsCommand % 100);
            runSteps();
        });
    }
    void clickEdge(Point2D p, Steps steps) {
        withDialogs(std::move(steps), [&] { clickInView(p.x, p.y); });
    }
    // A click beside every edge: the end of the editing, as the input bar's
    // OK would end it.
    void finishEditing(Steps steps) { clickEdge(kAway, std::move(steps)); }

    // The one plateau selected and its editing begun by "Change slope...".
    void startEditing() {
        index_ = addPlateau(kPlateau, true);
        settingsCommand(changeSlope());
        ASSERT_EQ(tools().currentTool, kSlantsTool);
        ASSERT_EQ(tools().step, 0);
    }

    const PlateauItem* plateau() const { return livePlateaus().at(0); }
    int edgeOf(Point2D p) const {
        const PlateauItem* q = plateau();
        const Point2D corners[] = {{20, 20}, {60, 20}, {60, 50}, {20, 50}, {20, 20}};
        for (int i = 0; i < 4; ++i) {
            const Point2D a = corners[i], b = corners[i + 1];
            const bool on = (a.x == b.x && p.x == a.x) || (a.y == b.y && p.y == a.y);
            if (on) return edgeIndex(q, a, b);
        }
        return -1;
    }
    // The tool has handed back to the line tool and shows nothing.
    void expectHandedBack() {
        EXPECT_EQ(tools().currentTool, lineTool_);
        // Not started, or waiting for its first point after the click that
        // ended the slants tool.
        EXPECT_LE(tools().step, 0);
        EXPECT_EQ(tools().okEnabled, 0);
        EXPECT_EQ(tools().cancelEnabled, 0);
        EXPECT_EQ(blockMemberCount(&currentDocument->feedbackBlock), 0);
    }

    int lineTool_ = 0;
    int index_ = -1;
};

TEST_F(PlateauSlantsToolTest, Dialog1012_TwoSelectedPlateausOfferNoChangeSlopeAndTheToolHandsBack) {
    addPlateau(kPlateau, true);
    addPlateau({100, 20, 140, 50, 4.0, 5, 45.0, slopeAngle(80)}, true);
    std::string mode, up;
    bool changeSlopeOffered = true;
    const std::int32_t serial = currentDocument->currentSerial;
    dt::HWND boxAfterRedraw = nullptr, boxBefore = nullptr;
    settingsCommand(step([&] {
                        mode = fieldText(kModeLabel);
                        up = fieldText(kSlantUp);
                        changeSlopeOffered = enabled(kChangeSlope);
                        // A redraw of the view while the dialog stands does
                        // not start the tool again.
                        boxBefore = box();
                        dispatchTool(kSlantsTool, ToolEvent::Redraw);
                        boxAfterRedraw = box();
                    }) +
                    // The disabled button takes no Space: the keys reach OK.
                    changeSlope() + step(pressEsc));
    EXPECT_EQ(mode, "Selected : 2");
    EXPECT_EQ(up, "");
    EXPECT_FALSE(changeSlopeOffered);
    EXPECT_EQ(boxAfterRedraw, boxBefore);
    expectHandedBack();
    EXPECT_EQ(currentDocument->currentSerial, serial);
}

TEST_F(PlateauSlantsToolTest, ChangeSlopeShowsTheOutlineAndAnEdgeClickEditsThatEdgesSlants) {
    startEditing();
    EXPECT_EQ(tools().idle, 2);
    EXPECT_EQ(tools().okEnabled, 1);
    EXPECT_EQ(tools().cancelEnabled, 1);
    EXPECT_EQ(inputControl->line0Id(), kPromptSlants);
    EXPECT_EQ(inputControl->line1Id(), kPromptSlantsEnter);
    const BlockMemberList& shown = currentDocument->feedbackBlock.lists[blockListOfKind(Kind::Polyline)];
    ASSERT_EQ(shown.count, 1);
    EXPECT_EQ(handleData<VertexListItem>(shown.members)[0].vertexCount, plateau()->nodeCount);

    std::string up, down;
    clickEdge(kBottom, step([&] {
                           up = fieldText(kEdgeUp);
                           down = fieldText(kEdgeDown);
                       }) + typing(kEdgeUp, "200") +
                           typing(kEdgeDown, "20") + step(pressEnter));
    EXPECT_EQ(up, "50.00");
    EXPECT_EQ(down, "100.00");
    EXPECT_EQ(tools().step, 0);
    const int edge = edgeOf(kBottom);
    ASSERT_GE(edge, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(outlineSlopeProfiles(1)[i], i == edge ? slopeAngle(200) : slopeAngle(50), 1e-9) << i;
        EXPECT_NEAR(outlineSlopeProfiles(0)[i], i == edge ? slopeAngle(20) : 45.0, 1e-9) << i;
    }
    // Nothing reaches the plateau before the settings are taken.
    expectAngles(faceAngles(plateau(), 0), std::vector<double>(4, 45.0));
}

TEST_F(PlateauSlantsToolTest, CancelBringsTheLineToolBackAndLeavesThePlateau) {
    startEditing();
    const std::int32_t serial = currentDocument->currentSerial;
    clickEdge(kRight, typing(kEdgeDown, "10") + step(pressEnter));
    pressEscape();
    expectHandedBack();
    EXPECT_EQ(currentDocument->currentSerial, serial);
    expectAngles(faceAngles(plateau(), 0), std::vector<double>(4, 45.0));
    EXPECT_EQ(plateau()->header.state, StateSelected);
}

TEST_F(PlateauSlantsToolTest, Dialog1012_OkAfterTheEditingGivesTheEdgesTheirSlantsAsOneOperation) {
    startEditing();
    clickEdge(kLeft, typing(kEdgeDown, "20") + step(pressEnter));
    const int edge = edgeOf(kLeft);
    std::string down, up;
    const std::int32_t serial = currentDocument->currentSerial;
    finishEditing(step([&] {
                      down = fieldText(kSlantDown);
                      up = fieldText(kSlantUp);
                  }) +
                  step(pressEnter));
    // The falling side has two slants now: no mark, the field is empty.
    EXPECT_EQ(down, "");
    EXPECT_EQ(up, "50.00");
    expectHandedBack();
    EXPECT_EQ(currentDocument->currentSerial, serial + 1);
    std::vector<double> expected(4, 45.0);
    expected[static_cast<std::size_t>(edge)] = slopeAngle(20);
    expectAngles(faceAngles(plateau(), 0), expected);
    expectAngles(faceAngles(plateau(), 1), std::vector<double>(4, slopeAngle(50)));
    DispatchMenuCommand(kUndoCommand / 100 * 100, kUndoCommand % 100);
    expectAngles(faceAngles(plateau(), 0), std::vector<double>(4, 45.0));
}

TEST_F(PlateauSlantsToolTest, Dialog1012_ASideWhoseEdgesShareASlantIsMarkedAndChangeSlopeSetsEveryEdge) {
    startEditing();
    for (Point2D p : {kBottom, kRight, kTop, kLeft}) clickEdge(p, typing(kEdgeDown, "20") + step(pressEnter));
    std::string down, up;
    // The marked side takes 80 % for every edge, and the editing goes on.
    finishEditing(step([&] {
                      down = fieldText(kSlantDown);
                      up = fieldText(kSlantUp);
                  }) +
                  typing(kSlantDown, "80") + changeSlope());
    EXPECT_EQ(down, "20.00");
    EXPECT_EQ(up, "50.00");
    EXPECT_EQ(tools().currentTool, kSlantsTool);
    EXPECT_EQ(tools().step, 0);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(outlineSlopeProfiles(0)[i], slopeAngle(80), 1e-9) << i;
    // One edge off the mark: the mark goes.
    clickEdge(kTop, typing(kEdgeDown, "79.99") + step(pressEnter));
    finishEditing(step([&] { down = fieldText(kSlantDown); }) + step(pressEsc));
    EXPECT_EQ(down, "");
    expectHandedBack();
    expectAngles(faceAngles(plateau(), 0), std::vector<double>(4, 45.0));
}

TEST_F(PlateauSlantsToolTest, Dialog1012_TheMarkStaysWhileEveryEdgeHoldsItsValueWithinTheTolerance) {
    startEditing();
    // A hundredth of the tolerance off on one edge keeps the mark (and its
    // value); a hundred times it takes the mark away.
    for (double off : {1e-10, 1e-6}) {
        outlineSlopeProfiles(0)[1] = 45.0 + off;
        std::string down;
        finishEditing(step([&] { down = fieldText(kSlantDown); }) + changeSlope());
        EXPECT_EQ(down, off < 1e-8 ? "100.00" : "") << off;
    }
}

TEST_F(PlateauSlantsToolTest, Dialog1012_AClickBesideEveryEdgeEndsTheEditingWithTheSettingsDialog) {
    startEditing();
    bool settingsShown = false;
    clickEdge(kAway,
              step([&] { settingsShown = dt::GetDlgItem(box(), kChangeSlope) != nullptr; }) + changeSlope());
    EXPECT_TRUE(settingsShown);
    // "Change slope..." there: the editing goes on with the outline.
    EXPECT_EQ(tools().currentTool, kSlantsTool);
    EXPECT_EQ(tools().step, 0);
    EXPECT_EQ(blockMemberCount(&currentDocument->feedbackBlock), 1);
    clickEdge(kAway, step(pressEsc));
    expectHandedBack();
}

// The input bar's OK (its finish event, routed as the bar routes it) ends
// the editing as well: the settings dialog again, Esc ends the tool.
TEST_F(PlateauSlantsToolTest, Dialog1012_TheInputBarsOkEndsTheEditingWithTheSettingsDialog) {
    startEditing();
    bool settingsShown = false;
    withDialogs(step([&] { settingsShown = dt::GetDlgItem(box(), kChangeSlope) != nullptr; }) + step(pressEsc),
                [this] {
                    routeEvent(kRouteOk, tools().cursorPoint);
                    runSteps();
                });
    EXPECT_TRUE(settingsShown);
    expectHandedBack();
    expectAngles(faceAngles(plateau(), 1), std::vector<double>(4, slopeAngle(50)));
}

TEST_F(PlateauSlantsToolTest, Dialog1012_ADoubleClickOnThePlateauFamilyWithoutASelectionShowsTheDefaults) {
    addPlateau(kPlateau, false);
    std::string mode, title;
    bool changeSlopeOffered = true;
    {
        dialog_test::ModalScript script({[&] {
                                             title = fieldText(103);
                                             mode = fieldText(kModeLabel);
                                             changeSlopeOffered = enabled(kChangeSlope);
                                         },
                                         pressEsc});
        const dt::Point p = palette_clicks::familyButton(kPlateauFamily);
        dt::injectClick(p);
        dt::injectClick(p);
        runSteps();
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(title, "Plateau/Slope");
    EXPECT_EQ(mode, "Default");
    EXPECT_FALSE(changeSlopeOffered);
    // Back to the plateau family's own tool.
    EXPECT_NE(tools().currentTool, kSlantsTool);
    EXPECT_EQ(tools().step, kToolNotStarted);
}

}  // namespace
