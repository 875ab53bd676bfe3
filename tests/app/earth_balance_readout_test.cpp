// The earth-balance read-out of the property bar as a user meets it: the
// net of the design against the terrain, signed and rounded, named as cut
// or fill, with the cut and the fill; the change since the keep button once
// it was pressed; nothing designed reads 0 whatever happens to the survey,
// the mesh or the file; the buttons and the read-out explain themselves
// under the pointer.
#include <string>

#include "survey_points.h"

#include <cstdio>

#include "app/file_commands.h"
#include "app/frame_fixture.h"
#include "app/plateau_fixture.h"
#include "plateaus/plateau_table.h"
#include "platform/alerts.h"
#include "terrain/region_grids.h"
#include "app/property_bar_handler.h"
#include "tools/input_wcontrol.h"
#include "database/item_insertion.h"
#include "planview/drawing_primitives.h"
#include "terrain/earth_balance.h"
#include "tools/earth_balance_readout.h"
#include "ui/controls/simple_controls.h"
#include "ui/property_bar.h"
#include "app/survey_points.h"

namespace {

std::string readOut(PropertyBar& bar) {
    ChildEntry entry;
    auto* label = static_cast<TextWControl*>(bar.findChild(kBarEarthBalanceText, &entry));
    if (!label || entry.kind != kKindText) return "<no label>";
    char text[kEarthBalanceTextSize] = {};
    label->getText(text, sizeof text);
    return text;
}

}  // namespace

TEST(EarthBalanceText, ReadsNonZeroOnlyForANonZeroVolume) {
    EXPECT_TRUE(earthBalanceTextIsNonZero(" +1234 cu m"));
    EXPECT_TRUE(earthBalanceTextIsNonZero(" -1 cu yd"));
    EXPECT_FALSE(earthBalanceTextIsNonZero(" 0 cu m"));
    EXPECT_FALSE(earthBalanceTextIsNonZero(""));
    EXPECT_FALSE(earthBalanceTextIsNonZero("cu m"));
    EXPECT_FALSE(earthBalanceTextIsNonZero(nullptr));
}

namespace {

constexpr int kUndo = 301;
constexpr int kBuildSurface = 314;

// A surveyed site of 6 x 6 points on ground rising 8 % along x and 3 %
// along y, built: the default boundary.
void buildSteepSite() {
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) addSurveyPoint(i * 10.0, j * 10.0, 3.0 + 0.8 * i + 0.3 * j);
    currentDocument->settings.metricFlag = 1;
    DispatchMenuCommand(kBuildSurface, 0);
}

void pressBalance() { PropertyBarHandler(kBarEarthBalance, kBarClicked); }

// Saves the document as `name` in the test's folder and opens that file:
// the opened document's property bar, null when the save, the open or the
// bar failed.
PropertyBar* savedAndReopened(const char* name) {
    const std::string path = testing::TempDir() + name;
    const DocumentSaveResult saved = saveDocumentFile(path.c_str(), true);
    EXPECT_EQ(saved, DocumentSaveResult::Saved) << name;
    const bool opened = saved == DocumentSaveResult::Saved && OpenDocumentFile(path);
    EXPECT_TRUE(opened) << name;
    std::remove(path.c_str());
    return opened ? currentPropertyBar() : nullptr;
}

// The read-out of the balance the document holds, as the program writes it.
std::string expectedReadOut() {
    const DocumentSettings& s = currentDocument->settings;
    char text[kEarthBalanceTextSize] = {};
    formatEarthBalanceReadOut(s.earthVolumes[0] - s.earthVolumes[1], EarthworkFigures{s.earthCut, s.earthFill},
                              s.metricFlag == 1, s.earthReferenceKept != 0, text, sizeof text);
    return text;
}

constexpr const char* kNothingDesigned = " 0 cu m (cut 0, fill 0)";

}  // namespace

TEST(EarthBalanceText, TheReadOutNamesTheSideAndShowsCutAndFill) {
    struct Case {
        double change, cut, fill;
        bool metric, sinceKept;
        const char* text;
    };
    const Case cases[] = {
        {256.0, 1720.0, 1976.0, true, false, " +256 cu m fill (cut 1,720, fill 1,976)"},
        {-38052.4, 38052.4, 0.0, true, false, " -38052 cu m cut (cut 38,052, fill 0)"},
        {0.0, 0.0, 0.0, true, false, " 0 cu m (cut 0, fill 0)"},
        {0.3, 1234567.0, 1234567.3, true, false, " +0 cu m (cut 1,234,567, fill 1,234,567)"},
        {-40.0, 1720.0, 1976.0, true, true, " -40 cu m cut since kept (cut 1,720, fill 1,976)"},
        {0.0, 999.5, 999.4, true, true, " 0 cu m since kept (cut 1,000, fill 999)"},
        {10.0, 100.0, 110.0, false, false, " +13 cu yd fill (cut 131, fill 144)"},
    };
    for (const Case& c : cases) {
        char text[kEarthBalanceTextSize] = {};
        formatEarthBalanceReadOut(c.change, EarthworkFigures{c.cut, c.fill}, c.metric, c.sinceKept, text,
                                  sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

// Nothing designed: the read-out says 0 through builds, a new mesh line
// count, a survey point added and moved, Undo and Redo, and a reopened file.
TEST_F(FrameTest, NothingDesignedReadsZeroThroughBuildsSurveyEditsAndReopening) {
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_NE(newDocument(), nullptr);
    PropertyBar* bar = currentPropertyBar();
    ASSERT_NE(bar, nullptr);
    buildSteepSite();
    ASSERT_GE(currentDocument->boundaryIndex, 0);
    ASSERT_EQ(currentDocument->earthBalanceValid, 1);
    EXPECT_EQ(readOut(*bar), kNothingDesigned);
    EXPECT_FALSE(bar->isChildEnabled(kBarEarthBalanceKeep));

    ASSERT_EQ(applySurfaceSettings(250), 1);
    DispatchMenuCommand(kBuildSurface, 0);
    EXPECT_EQ(readOut(*bar), kNothingDesigned) << "250 mesh lines";

    addSurveyPoint(25.0, 25.0, 14.0);
    DispatchMenuCommand(kBuildSurface, 0);
    EXPECT_EQ(readOut(*bar), kNothingDesigned) << "a point added";
    PointItem* moved = currentDocument->points.storage.elementAt(7);
    ASSERT_NE(moved, nullptr);
    moved->position.z += 5.0;
    moved->props.flags |= 0x40000;
    DispatchMenuCommand(kBuildSurface, 0);
    EXPECT_EQ(readOut(*bar), kNothingDesigned) << "a point moved";

    DispatchMenuCommand(kUndo, 0);
    EXPECT_EQ(readOut(*bar), kNothingDesigned) << "Undo";
    DispatchMenuCommand(kUndo, 0);
    EXPECT_EQ(readOut(*bar), kNothingDesigned) << "Redo";

    bar = savedAndReopened("earth_balance_nothing.rxq");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(readOut(*bar), "") << "an opened document shows no balance until it is asked for";
    pressBalance();
    EXPECT_EQ(readOut(*bar), kNothingDesigned) << "reopened";
}

// The reproducer: a surveyed site with a free-outline boundary and nothing
// designed reads 0 once opened, and after Build Surface.
TEST_F(FrameTest, TheFreeOutlineSiteWithNothingDesignedReadsZero) {
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_TRUE(OpenDocumentFile(std::string(LUMBRIX_TEST_DATA) + "/earth_balance/eb_polygon_site.rxq"));
    PropertyBar* bar = currentPropertyBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(currentDocument->boundaryIndex, 0);
    EXPECT_EQ(readOut(*bar), "");
    pressBalance();
    EXPECT_EQ(readOut(*bar), kNothingDesigned);
    DispatchMenuCommand(kBuildSurface, 0);
    EXPECT_EQ(readOut(*bar), kNothingDesigned);
}

// A pad between cut and fill: the read-out shows its net, names the side
// and shows cut and fill; the keep button then shows the change since.
TEST_F(FrameTest, APadShowsItsCutAndFillAndTheKeepButtonTheChangeSinceIt) {
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_NE(newDocument(), nullptr);
    PropertyBar* bar = currentPropertyBar();
    ASSERT_NE(bar, nullptr);
    buildSteepSite();
    // The ground under the pad runs from 4.4 to 7.1.
    plateau_test::addPlateau({12.0, 14.0, 38.0, 36.0, 5.5, 3, -30.0, 30.0}, false);
    invalidateEarthBalance();
    pressBalance();
    const DocumentSettings& s = currentDocument->settings;
    EXPECT_GT(s.earthCut, 50.0);
    EXPECT_GT(s.earthFill, 50.0);
    EXPECT_DOUBLE_EQ(s.earthVolumes[0], s.earthFill - s.earthCut);
    EXPECT_EQ(readOut(*bar), expectedReadOut());
    EXPECT_NE(readOut(*bar).find(" (cut "), std::string::npos) << readOut(*bar);
    EXPECT_NE(readOut(*bar).find(", fill "), std::string::npos) << readOut(*bar);
    EXPECT_EQ(readOut(*bar).find("since kept"), std::string::npos);
    EXPECT_TRUE(bar->isChildEnabled(kBarEarthBalanceKeep));

    // Kept: the change since is 0, cut and fill stay shown.
    const double cut = s.earthCut, fill = s.earthFill;
    PropertyBarHandler(kBarEarthBalanceKeep, kBarClicked);
    EXPECT_EQ(s.earthReferenceKept, 1);
    EXPECT_EQ(readOut(*bar), expectedReadOut());
    EXPECT_EQ(readOut(*bar).rfind(" 0 cu m since kept (cut ", 0), 0u) << readOut(*bar);

    // A second pad: the change since the press, with the new cut and fill.
    plateau_test::addPlateau({42.0, 10.0, 50.0, 20.0, 9.0, 3, -30.0, 30.0}, false);
    invalidateEarthBalance();
    pressBalance();
    EXPECT_GT(s.earthFill, fill);
    EXPECT_GE(s.earthCut, cut - 1e-6);
    EXPECT_EQ(readOut(*bar), expectedReadOut());
    EXPECT_NE(readOut(*bar).find("since kept"), std::string::npos);

    // Saved and opened again: the reference comes back with it.
    const double reference = s.earthVolumes[1];
    const std::string text = readOut(*bar);
    bar = savedAndReopened("earth_balance_pads.rxq");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(currentDocument->settings.earthVolumes[1], reference);
    pressBalance();
    EXPECT_EQ(readOut(*bar), text);
}

// The pointer on an earth-balance child shows its hint in the prompt line;
// elsewhere on the bar, or over the view, the tool's prompt comes back.
TEST_F(FrameTest, TheEarthBalanceChildrenExplainThemselvesUnderThePointer) {
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_NE(newDocument(), nullptr);
    PropertyBar* bar = currentPropertyBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(inputControl, nullptr);
    OpenDocument* open = documentOfWindow(activeDocumentWindow);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(open->statusBar, nullptr);
    constexpr int kToolPrompt = 7002;
    PromptOut(kToolPrompt, 0, 0);
    auto pointAt = [&](int child) {
        ChildEntry entry;
        WControl* c = bar->findChild(child, &entry);
        EXPECT_NE(c, nullptr);
        const int x = c ? (c->rect.left + c->rect.right) / 2 : 0,
                  y = c ? (c->rect.top + c->rect.bottom) / 2 : 0;
        dt::SendMessage(open->statusBar, dt::WM_MOUSEMOVE, 0, dt::MAKELPARAM(x, y));
    };
    const struct {
        int child, prompt;
    } cases[] = {{kBarEarthBalance, 7003},
                 {kBarEarthBalanceText, 7004},
                 {kBarEarthBalanceKeep, 7005},
                 {kBarLayer, kToolPrompt},
                 {kBarEarthBalanceKeep, 7005}};
    for (const auto& c : cases) {
        pointAt(c.child);
        EXPECT_EQ(inputControl->line0Id(), c.prompt) << c.child;
        char hint[256] = {};
        if (c.prompt != kToolPrompt) EXPECT_GT(loadEditionString(c.prompt, hint, sizeof hint), 10);
    }
    dt::SendMessage(activeDocumentWindow, dt::WM_MOUSEMOVE, 0, dt::MAKELPARAM(300, 200));
    EXPECT_EQ(inputControl->line0Id(), kToolPrompt);
    EXPECT_EQ(shownPropertyBarHint(), 0);
}

TEST_F(FrameTest, TheEarthBalanceButtonGivesTheToolItsPromptBack) {
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_NE(newDocument(), nullptr);
    PropertyBar* bar = currentPropertyBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(inputControl, nullptr);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) addSurveyPoint(i * 10.0, j * 10.0, 3.0 + 0.1 * j);
    DispatchMenuCommand(314, 0);
    ASSERT_GE(currentDocument->boundaryIndex, 0);

    // A tool waits for its first point; the site was edited since the
    // balance was known.
    constexpr int kToolPrompt = 7002;
    PromptOut(kToolPrompt, 0, 0);
    invalidateEarthBalance();
    ASSERT_TRUE(bar->isChildEnabled(kBarEarthBalance));
    PropertyBarHandler(kBarEarthBalance, kBarClicked);
    EXPECT_EQ(currentDocument->earthBalanceValid, 1);
    EXPECT_EQ(inputControl->line0Id(), kToolPrompt) << "the prompt went with the earth balance";
}
