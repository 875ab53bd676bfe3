// The earth-balance read-out of the property bar as a user meets it: after
// Build Surface it shows the balance against its reference with the two
// buttons set by it; a changed balance shows signed and rounded, in cubic
// yards without metric units; an edited site clears it.
#include <string>

#include "survey_points.h"

#include "app/frame_fixture.h"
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
    char text[64] = {};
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

TEST_F(FrameTest, EarthBalanceReadOutFollowsBuildSurfaceAndEdits) {
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_NE(newDocument(), nullptr);
    PropertyBar* bar = currentPropertyBar();
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) addSurveyPoint(i * 10.0, j * 10.0, 3.0 + 0.1 * i);
    currentDocument->settings.metricFlag = 1;
    DispatchMenuCommand(314, 0);
    ASSERT_GE(currentDocument->boundaryIndex, 0);

    // The first build makes its balance the reference: 0, nothing to keep.
    ASSERT_EQ(currentDocument->earthBalanceValid, 1);
    EXPECT_EQ(readOut(*bar), " 0 cu m");
    EXPECT_FALSE(bar->isChildEnabled(kBarEarthBalance));
    EXPECT_FALSE(bar->isChildEnabled(kBarEarthBalanceKeep));

    // A balance that moved away from its reference.
    currentDocument->settings.earthVolumes[0] = currentDocument->settings.earthVolumes[1] + 1234.4;
    showEarthBalance();
    EXPECT_EQ(readOut(*bar), " +1234 cu m");
    EXPECT_FALSE(bar->isChildEnabled(kBarEarthBalance));
    EXPECT_TRUE(bar->isChildEnabled(kBarEarthBalanceKeep));

    currentDocument->settings.earthVolumes[0] = currentDocument->settings.earthVolumes[1] + 10.0;
    currentDocument->settings.metricFlag = 0;
    showEarthBalance();
    EXPECT_EQ(readOut(*bar), " +13 cu yd");

    // An edited site has no balance until it is computed again.
    invalidateEarthBalance();
    EXPECT_EQ(readOut(*bar), "");
    EXPECT_TRUE(bar->isChildEnabled(kBarEarthBalance));
    EXPECT_FALSE(bar->isChildEnabled(kBarEarthBalanceKeep));
}

TEST_F(FrameTest, BuildingAgainAfterTheGroundIsRaisedShowsTheChange) {
    ASSERT_TRUE(loadPaletteTable());
    ASSERT_NE(newDocument(), nullptr);
    PropertyBar* bar = currentPropertyBar();
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) addSurveyPoint(i * 10.0, j * 10.0, 3.0);
    currentDocument->settings.metricFlag = 1;
    DispatchMenuCommand(314, 0);
    ASSERT_GE(currentDocument->boundaryIndex, 0);
    EXPECT_EQ(readOut(*bar), " 0 cu m");
    const double reference = currentDocument->settings.earthVolumes[1];
    EXPECT_GT(reference, 0.0);

    // A hill in the middle of the site: the next build shows the new
    // balance against the first one, not 0.
    addSurveyPoint(20.0, 20.0, 11.0);
    addSurveyPoint(25.0, 20.0, 9.0);
    invalidateEarthBalance();
    DispatchMenuCommand(314, 0);
    ASSERT_EQ(currentDocument->earthBalanceValid, 1);
    EXPECT_EQ(currentDocument->settings.earthVolumes[1], reference);
    const double change = currentDocument->settings.earthVolumes[0] - reference;
    EXPECT_GT(change, 1.0);
    char expected[64] = {};
    formatEarthBalance(change, true, expected, sizeof expected);
    EXPECT_EQ(readOut(*bar), expected);
    EXPECT_NE(readOut(*bar), " 0 cu m");
    EXPECT_TRUE(bar->isChildEnabled(kBarEarthBalanceKeep));

    currentDocument->settings.metricFlag = 0;
    showEarthBalance();
    formatEarthBalance(change, false, expected, sizeof expected);
    EXPECT_EQ(readOut(*bar), expected);
    EXPECT_NE(readOut(*bar).find("cu yd"), std::string::npos);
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
