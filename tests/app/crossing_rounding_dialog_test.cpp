// The crossing rounding dialog opened through its launcher in the running
// frame and worked with keys only: what it shows for the offered choices,
// what OK stores in the program's rounding record, and the input it refuses.
#include <functional>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/frame_fixture.h"
#include "desktop/beep.h"
#include "desktop/dialog.h"
#include "ui/crossing_rounding_dialog.h"

namespace {

using Steps = std::vector<std::function<void()>>;
namespace rf = RoundingFlag;

// The steps address the dialog's controls by these ids. The choices 108 and 109 go with the edits
// 110 and 111, and 122 and 123 are the pair of corner radios.
constexpr int kJust = 122, kAll = 123, kByDistance = 108, kByRadius = 109, kDistance = 110, kRadius = 111;
// The beep log holds durations, so the beep for a corrected entry is told from other beeps by its
// length alone.
constexpr unsigned kCorrectionBeepMs = 150;

// Looks up the active window anew on each call, so the helpers built on it reach the dialog's
// controls only from a script step, while the dialog is up.
dt::HWND box() { return dt::GetActiveWindow(); }
bool checked(int id) { return dt::IsDlgButtonChecked(box(), id) == dt::BST_CHECKED; }
bool enabled(int id) { return dt::IsWindowEnabled(dt::GetDlgItem(box(), id)); }
// The buffer starts zeroed, so an empty string comes back if the call writes nothing.
std::string textOf(int id) {
    char text[256] = {};
    dt::GetDlgItemText(box(), id, text, sizeof text);
    return text;
}

// One run of the dialog: the keys to send, then the state expected of the record afterwards. The
// expected values also apply when the dialog ends by Escape.
struct RoundingCase {
    const char* name;
    std::int32_t flags;     // the record's flags when the dialog opens
    int field;              // the edit typed into; 0 for none
    const char* typed;      // its text
    bool chooseAllCorners;  // the down arrow in the corner radios
    bool accepted;          // the launcher's answer
    std::int32_t flagsAfter;
    double distanceAfter;
    double radiusAfter;
    // Also steers the script: a nonzero count means OK has left the dialog open, so the test adds
    // a look at the dialog and an Escape to end it.
    int correctionBeeps;
};

// Serves both plain and parameterized tests. GetParam may be called only in the TEST_P body; the
// TEST_F bodies have no parameter.
class CrossingRoundingTest : public DrawingFrameTest, public ::testing::WithParamInterface<RoundingCase> {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        dt::clearBeepLog();
        currentDocument->settings.unitWords[0] = 3;  // metres
        // The rounding record is a global, so it is rebuilt here to keep one test's answers out of
        // the next. Distance and radius get different values so that a mix-up of the two fields
        // shows.
        crossingRounding = CrossingRounding{};
        crossingRounding.distance = 2.0;
        crossingRounding.radius = 5.0;
    }
    static int correctionBeeps() {
        int n = 0;
        for (const dt::BeepRecord& b : dt::beepLog())
            if (b.duration == kCorrectionBeepMs) ++n;
        return n;
    }
};

TEST_F(CrossingRoundingTest, Dialog1019_StartsWithFlags75AndShowsItsChoices) {
    EXPECT_EQ(CrossingRounding{}.flags, 75);
    EXPECT_EQ(CrossingRounding{}.colour, 1);
    bool seen[6] = {};
    std::string radius;
    // Starts as true, the failing value, while the seen flags start as false, so a step that never
    // ran cannot pass.
    bool colourShown = true;
    // The script has to exist before the dialog is launched, because the launcher returns only
    // after a step has closed the dialog. The checks therefore run inside the first step, and
    // Escape comes last.
    dialog_test::ModalScript script({[&] {
                                         seen[0] = checked(kJust);
                                         seen[1] = checked(kByRadius);
                                         seen[2] = !checked(kByDistance) && !checked(kAll);
                                         seen[3] = enabled(kAll) && enabled(kByDistance) && enabled(kDistance);
                                         radius = textOf(kRadius);
                                         colourShown = dt::IsWindowVisible(dt::GetDlgItem(box(), 118));
                                     },
                                     [] { dt::injectKeyPress(dt::VK_ESCAPE); }});
    EXPECT_FALSE(runCrossingRoundingDialog());
    EXPECT_TRUE(script.finished());
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(seen[k]) << k;
    EXPECT_EQ(radius, "5.00");
    EXPECT_FALSE(colourShown);
}

TEST_F(CrossingRoundingTest, Dialog1019_WithoutOfferedChoicesOnlyTheRadiusCanBeChosen) {
    // Neither offer flag is set here, and the record asks for exactly the two choices that are
    // then unavailable. The dialog falls back to this corner and the radius, and OK writes that
    // fallback to the record.
    crossingRounding.flags = rf::AllCorners | rf::ByDistance;
    bool allEnabled = true, distanceEnabled = true, just = false, byRadius = false;
    dialog_test::ModalScript script({[&] {
                                         allEnabled = enabled(kAll);
                                         distanceEnabled = enabled(kByDistance) || enabled(kDistance);
                                         just = checked(kJust);
                                         byRadius = checked(kByRadius);
                                     },
                                     [] { dt::injectKeyPress(dt::VK_RETURN); }});
    EXPECT_TRUE(runCrossingRoundingDialog());
    EXPECT_FALSE(allEnabled);
    EXPECT_FALSE(distanceEnabled);
    EXPECT_TRUE(just);
    EXPECT_TRUE(byRadius);
    EXPECT_EQ(crossingRounding.flags, rf::JustThisCorner | rf::ByRadius);
}

TEST_P(CrossingRoundingTest, Dialog1019_OkStoresWhatTheKeysGave) {
    const RoundingCase& c = GetParam();
    crossingRounding.flags = c.flags;
    bool stayedOpen = false;
    Steps steps;
    // Must come before any typing: the arrow key acts on the corner radios, and typing moves to an
    // edit.
    if (c.chooseAllCorners) steps.push_back([] { dt::injectKeyPress(dt::VK_DOWN); });
    // Field 0 leaves the edits untouched, whereas an empty text with a field still goes through
    // the edit, as the case EmptyLeavesTheRadius needs.
    if (c.field) dialog_test::typeIntoEdit(steps, c.field, c.typed);
    steps.push_back([] { dt::injectKeyPress(dt::VK_RETURN); });
    if (c.correctionBeeps) {
        // Finding the radius edit in the active window shows that Return did not close the dialog.
        // Without the Escape that follows, the launcher would not return.
        steps.push_back([&] { stayedOpen = dt::GetDlgItem(box(), kRadius) != nullptr; });
        steps.push_back([] { dt::injectKeyPress(dt::VK_ESCAPE); });
    }
    dialog_test::ModalScript script(std::move(steps));
    EXPECT_EQ(runCrossingRoundingDialog(), c.accepted);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(crossingRounding.flags, c.flagsAfter);
    EXPECT_DOUBLE_EQ(crossingRounding.distance, c.distanceAfter);
    EXPECT_DOUBLE_EQ(crossingRounding.radius, c.radiusAfter);
    EXPECT_EQ(correctionBeeps(), c.correctionBeeps);
    EXPECT_EQ(stayedOpen, c.correctionBeeps > 0);
}

constexpr std::int32_t kStart = 75;
// The two measures exclude each other, so ByRadius is cleared as ByDistance is set.
constexpr std::int32_t kStartByDistance = (kStart & ~rf::ByRadius) | rf::ByDistance;

// Retyping the shown "5.00" does not count as a change, while "7.5" stores 7.5 and sets
// RadiusChanged. "-3" is stored as 0 with RadiusChanged, beeps once and keeps the dialog open, so
// the launcher answers false after Escape although the record has changed. Text that gives no
// finite number, such as "abc", "nan" or "1e400", which overflows a double, leaves 5.0 in place
// and OK is still accepted. Typing a distance also switches the choice to ByDistance.
INSTANTIATE_TEST_SUITE_P(
    Keys, CrossingRoundingTest,
    ::testing::Values(
        RoundingCase{"Unchanged", kStart, 0, "", false, true, kStart, 2.0, 5.0, 0},
        RoundingCase{"ShownTextKeepsTheValue", kStart, kRadius, "5.00", false, true, kStart, 2.0, 5.0, 0},
        RoundingCase{"NewRadius", kStart, kRadius, "7.5", false, true, kStart | rf::RadiusChanged, 2.0, 7.5, 0},
        RoundingCase{"DistanceTypedChoosesDistance", kStart, kDistance, "3", false, true,
                     kStartByDistance | rf::DistanceChanged, 3.0, 5.0, 0},
        RoundingCase{"AllCorners", kStart, 0, "", true, true, (kStart & ~rf::JustThisCorner) | rf::AllCorners,
                     2.0, 5.0, 0},
        RoundingCase{"NegativeRadiusBecomesZeroAndStays", kStart, kRadius, "-3", false, false,
                     kStart | rf::RadiusChanged, 2.0, 0.0, 1},
        RoundingCase{"NegativeDistanceBecomesZeroAndStays", kStart, kDistance, "-1", false, false,
                     kStartByDistance | rf::DistanceChanged, 0.0, 5.0, 1},
        RoundingCase{"TextLeavesTheRadius", kStart, kRadius, "abc", false, true, kStart, 2.0, 5.0, 0},
        RoundingCase{"NotANumberLeavesTheRadius", kStart, kRadius, "nan", false, true, kStart, 2.0, 5.0, 0},
        RoundingCase{"InfinityLeavesTheRadius", kStart, kRadius, "inf", false, true, kStart, 2.0, 5.0, 0},
        RoundingCase{"HugeLeavesTheRadius", kStart, kRadius, "1e400", false, true, kStart, 2.0, 5.0, 0},
        RoundingCase{"EmptyLeavesTheRadius", kStart, kRadius, "", false, true, kStart, 2.0, 5.0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
