// The five preferences pages opened through Options > Preferences and driven
// by keys: the units of the drawing and of the dimensions chosen from their
// lists, a page change that stores the page as OK would, the page list that
// stays without a document, the custom angle that acts at once and survives
// Cancel, the corrections of the autosave limits and of the gravity range,
// the autosave mode that restarts autosave, and Cancel, which leaves every
// other live setting as it was. Each page is also photographed headless and
// PIL finds its texts drawn.
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/autosave.h"
#include "app/frame_fixture.h"
#include "app/settings_keeper.h"
#include "app/preferences.h"
#include "desktop/beep.h"
#include "desktop/message_box.h"
#include "desktop/png.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"
#include "support/dialog_shot_checks.h"
#include "support/png_folder.h"
#include "tools/input_wcontrol.h"
#include "tools/mouse_constraints.h"
#include "ui/preferences_pages.h"
#include "ui/preferences_working_copy.h"

namespace {

using Steps = std::vector<std::function<void()>>;

// These numbers are split by runCommand: 103 is dispatched as command 100 with 3 as the second
// argument.
constexpr int kDrawingUnitsCommand = 101;
constexpr int kMouseConstraintsCommand = 102;
constexpr int kDimensionsCommand = 103;
constexpr int kAutosaveCommand = 104;
constexpr int kMiscellaneousCommand = 105;

// Tests compare the whole beep log with this one record, so a second beep or another pitch or
// length fails them.
constexpr dt::BeepRecord kCorrectionBeep{700, 150};
// These are the values held in the settings, not positions in the lists: feet is stored as 10 but
// is entry 6, and grad is stored as 2 but is entry 3.
constexpr int kFeet = 10, kMetres = 3, kMillimetres = 0, kGrad = 2;

// Controls of the pages.
constexpr int kUnitsPageList = 111, kLengthUnit = 112, kLengthDecimals = 114, kDialogDecimals = 116;
// Control numbers repeat from page to page. 111, for example, is the page list of Drawing Units,
// the angle unit of Dimensions and the seconds field of Autosave, so a number has a meaning only
// together with the page that is open.
constexpr int kHorizontalVertical = 103, kCustomAngle = 107, kMousePageList = 113;
constexpr int kDimPageList = 106, kDimLengthUnit = 109, kDimLengthDecimals = 110, kDimAngleUnit = 111;
constexpr int kAutosavePageList = 104, kAutosaveOn = 107, kAutosaveOff = 108, kByTime = 109, kBySteps = 110;
constexpr int kSeconds = 111, kSteps = 112, kSecondsLabel = 113, kStepsLabel = 114, kBackup = 115;
constexpr int kMiscPageList = 104, kGravity = 108, kPlanPaper = 114, kPlanSwatch = 115, kViewPaper = 118;

// Entries of the page list and of the length and angle lists.
constexpr int kDimensionsEntry = 2, kAutosaveEntry = 3, kMiscellaneousEntry = 4;
// Entries count from 0, as chooseEntry and selection do, so entry 6 is the seventh line of the
// list.
constexpr int kDecimalFeetEntry = 6, kGradEntry = 3;

// The active window is asked for anew at each call, because a page change in the middle of a
// script puts another page in front. A handle kept from an earlier step could belong to a page
// that has gone.
dt::HWND box() { return dt::GetActiveWindow(); }
dt::HWND control(int id) { return dt::GetDlgItem(box(), id); }

std::string fieldText(int id) {
    char text[256] = {};
    dt::GetDlgItemText(box(), id, text, sizeof text);
    return text;
}
// The result is -1 when the list has no entry selected, which the tests of units without an entry
// rely on.
int selection(int id) { return static_cast<int>(dt::SendMessage(control(id), dt::CB_GETCURSEL, 0, 0)); }
bool checked(int id) { return dt::SendMessage(control(id), dt::BM_GETCHECK, 0, 0) == 1; }

void pressEnter() { dt::injectKeyPress(dt::VK_RETURN); }
void pressEsc() { dt::injectKeyPress(dt::VK_ESCAPE); }

// Steps that Tab on, one key a step, until the control has the focus.
void tabTo(Steps& steps, int id) { dialog_test::focusControl(steps, id, 16); }

// The list's entry chosen with the keys: the list opens (F4), the
// highlight goes to the entry and Enter takes it.
void chooseEntry(Steps& steps, int id, int entry) {
    // Focus must reach the list in earlier steps, since the keys below go to whatever control has
    // it.
    tabTo(steps, id);
    steps.push_back([entry] {
        // VK_F1 + 3 is F4. Home puts the highlight on entry 0 whatever was selected before, so
        // entry presses of Down end on the wanted line: 6 presses for decimal feet. Enter then
        // goes to the open list and takes the line, where with the list closed it would act as OK.
        dt::injectKeyPress(dt::VK_F1 + 3);
        dt::injectKeyPress(dt::VK_HOME);
        for (int k = 0; k < entry; ++k) dt::injectKeyPress(dt::VK_DOWN);
        pressEnter();
    });
}

void typeInto(Steps& steps, int id, const std::string& text) { dialog_test::typeIntoEdit(steps, id, text); }

// The space bar toggles the check box (or takes the radio button) that has
// the focus.
void toggle(Steps& steps, int id) {
    tabTo(steps, id);
    steps.push_back([] { dt::injectKeyPress(dt::VK_SPACE); });
}

// A radio button taken by the keys: Tab reaches its group at the group's
// first button, the arrow keys move on within the group (taking each
// button they reach) and the space bar takes the one they stop at.
void takeRadio(Steps& steps, int groupFirst, int id) {
    tabTo(steps, groupFirst);
    // Each arrow press is a step of its own, so the focus is looked at again before the next key.
    // Once the button has the focus the remaining steps do nothing; four presses are thus the
    // furthest a button may lie from the first of its group.
    for (int k = 0; k < 4; ++k)
        steps.push_back([id] {
            if (dt::GetFocus() != control(id)) dt::injectKeyPress(dt::VK_DOWN);
        });
    // An arrow key may already have taken the button. Space is needed when no arrow was sent, as
    // when the wanted button is the group's first and was not checked.
    steps.push_back([id] {
        if (!checked(id)) dt::injectKeyPress(dt::VK_SPACE);
    });
}

// Runs the command of a page with the steps, one per timer tick.
void runCommand(int command, Steps steps) {
    // The script has to exist before the command is dispatched: the pages are modal, so the
    // dispatch returns only after they close, and the steps run meanwhile. That is also why steps
    // may capture the test's local variables by reference.
    dialog_test::ModalScript script(std::move(steps));
    DispatchMenuCommand(command / 100 * 100, command % 100);
    // A step list that is too long shows up here: if an earlier key closed the pages, the steps
    // after it never ran, and the expectations inside them would otherwise be missed without a
    // word.
    EXPECT_TRUE(script.finished()) << "the pages ended before their steps";
}

// Fixture for tests that need an open drawing. SetUp puts autosave in a known running state and
// empties the beep log, so a test can compare modes, limits and beeps with fixed values. The
// settings keeper spans the whole test and goes last.
class PreferencesPagesTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it must be asked
        // for here before anything uses the drawing.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(loadPaletteTable());
        // Autosave starts by operations, with a limit of 10 operations and 600 seconds. The tests
        // that change the mode or the limits choose other values, so a change can be told from the
        // starting state.
        autosaveController.configure(kAutosaveByOperations, 10, 600);
        autosaveController.restart();
        dt::clearBeepLog();
    }
    void TearDown() override {
        DrawingFrameTest::TearDown();
        // The base tears the drawing down first and the keeper is destroyed after it, so nothing
        // the base does on the way out comes later than the keeper's end.
        keeper_.reset();
    }
    // Built in place together with the fixture object, hence before SetUp touches any setting. The
    // optional is there so that TearDown can choose the moment of destruction.
    std::optional<SettingsKeeper> keeper_{std::in_place};

    // atan2 gives an angle from -180 to 180, so a direction typed as 200 degrees is read back as
    // -160.
    static double customDegrees() {
        const Point2D d = currentDocument->customDirection;
        return std::atan2(d.y, d.x) * 180.0 / 3.14159265358979323846;
    }
};

// The drawing starts in metres with the metric flag set, so both stored values have to change. The
// unit is chosen on one page and OK pressed on another, which shows that the page change carries
// it in the working copy and that OK then writes the document and the preferences block.
TEST_F(PreferencesPagesTest, Dialog2000_DecimalFeetThenTheAutosavePageStoresUnit10AndClearsMetric) {
    currentDocument->settings.unitWords[0] = kMetres;
    currentDocument->settings.metricFlag = 1;
    PreferencesWorkingCopy onAutosavePage;
    bool autosavePageShown = false;
    Steps steps;
    chooseEntry(steps, kLengthUnit, kDecimalFeetEntry);
    chooseEntry(steps, kUnitsPageList, kAutosaveEntry);
    steps.push_back([&] {
        autosavePageShown = fieldText(kAutosaveOn) == "Autosave On";
        // The working copy is taken before Enter, so it shows what the page change alone had
        // stored.
        onAutosavePage = preferencesCopy;
        EXPECT_EQ(selection(kAutosavePageList), kAutosaveEntry);
        pressEnter();
    });
    runCommand(kDrawingUnitsCommand, std::move(steps));
    EXPECT_TRUE(autosavePageShown);
    EXPECT_EQ(onAutosavePage.lengthUnit, kFeet);
    EXPECT_FALSE(onAutosavePage.metric);
    EXPECT_EQ(currentDocument->settings.unitWords[0], kFeet);
    EXPECT_EQ(currentDocument->settings.metricFlag, 0);
    EXPECT_EQ(preferences.i32(pref::LengthUnit), kFeet);
    EXPECT_EQ(preferences.u8(pref::MetricFlag), 0);
    EXPECT_TRUE(dt::beepLog().empty());
}

// Length decimals go to the drawing's settings, dialog decimals to the document and to the
// preferences block, from which the second document below gets its value.
TEST_F(PreferencesPagesTest, Dialog2000_DecimalsOfTheDrawingAndOfTheDialogBoxesAreStored) {
    Steps steps;
    chooseEntry(steps, kLengthDecimals, 4);
    chooseEntry(steps, kDialogDecimals, 0);
    steps.push_back(pressEnter);
    runCommand(kDrawingUnitsCommand, std::move(steps));
    EXPECT_EQ(currentDocument->settings.unitWords[2], 4);
    EXPECT_EQ(currentDocument->dialogDecimals, 0);
    EXPECT_EQ(preferences.i32(pref::DialogDecimals), 0);
    // A new document takes the dialog decimals of the preferences.
    OpenDocument* second = newDocument();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->record->dialogDecimals, 0);
}

// Millimetres have no line in the length list, so nothing is selected. OK with nothing selected
// must keep the unit and the metric flag, not store the -1 or fall back to the first entry.
TEST_F(PreferencesPagesTest, Dialog2000_AUnitWithoutAnEntryShowsNoneAndStaysUnlessOneIsChosen) {
    currentDocument->settings.unitWords[0] = kMillimetres;
    currentDocument->settings.metricFlag = 1;
    int shown = 0;
    runCommand(kDrawingUnitsCommand, {[&] {
                   shown = selection(kLengthUnit);
                   pressEnter();
               }});
    EXPECT_EQ(shown, -1);
    EXPECT_EQ(currentDocument->settings.unitWords[0], kMillimetres);
    EXPECT_EQ(currentDocument->settings.metricFlag, 1);
}

TEST_F(PreferencesPagesTest, Dialog2000_OkLeavesThePaperAndDimensionDefaultsOfNewDocumentsAlone) {
    // This document's own paper and dimension unit differ from the defaults.
    currentDocument->paper.plan = preferences.i32(pref::PlanPaperColour) + 1;
    // Whatever the default is, the document gets the other of the two units, so a page that
    // wrongly copied the document's unit into the defaults would be noticed.
    currentDocument->dimensionLengthUnit = preferences.i32(pref::DimensionLengthUnit) == kFeet ? kMetres
                                                                                               : kFeet;
    const PreferencesBlock before = preferences;
    runCommand(kDrawingUnitsCommand, {pressEnter});
    EXPECT_EQ(preferences.i32(pref::PlanPaperColour), before.i32(pref::PlanPaperColour));
    EXPECT_EQ(preferences.i32(pref::DimensionLengthUnit), before.i32(pref::DimensionLengthUnit));
}

// FrameTest opens no drawing, so this test holds its own settings keeper. The page change is
// refused, and the length unit chosen afterwards shows that the same page is still working and
// that OK stores its unit for new documents.
TEST_F(FrameTest, Dialog2000_WithoutADocumentThePageListStaysOnDrawingUnits) {
    const SettingsKeeper keeper;
    ASSERT_EQ(currentDocument, nullptr);
    // The start value -1 differs from the expected 0, so the check also proves that the step was
    // reached.
    int pageListAfter = -1;
    bool stillDrawingUnits = false;
    Steps steps;
    chooseEntry(steps, kUnitsPageList, kAutosaveEntry);
    chooseEntry(steps, kLengthUnit, kDecimalFeetEntry);
    steps.push_back([&] {
        pageListAfter = selection(kUnitsPageList);
        stillDrawingUnits = control(kDialogDecimals) != nullptr;
        pressEnter();
    });
    runCommand(kDrawingUnitsCommand, std::move(steps));
    EXPECT_EQ(pageListAfter, 0);
    EXPECT_TRUE(stillDrawingUnits);
    EXPECT_EQ(preferences.i32(pref::LengthUnit), kFeet) << "the units of new documents";
}

TEST_F(FrameTest, Dialog2000_APageThatCannotOpenEndsTheLoop) {
    // Every free dialog slot is taken until OpenDialog returns 0, so the preferences page below
    // cannot open. The slots are given back at the end of the test.
    std::vector<int> taken;
    while (const int dialog = OpenDialog(2000, 2)) taken.push_back(dialog);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kMaxOpenDialogs));
    // Left by the page change of an earlier run: with no slot free the loop
    // must not take it for a page asking for another.
    nextPreferencesPage = 2030;
    // Called directly, without a script, since no page opens to receive keys. The call must return
    // by itself and leave -1, the mark that no further page is wanted, in place of the 2030 set
    // above.
    runPreferencesDialog(2000);
    EXPECT_EQ(nextPreferencesPage, -1);
    for (int dialog : taken) CloseDialog(dialog);
}

// The direction and the stored angle keep the value as typed, while the reopened field shows it
// brought into the half turn from 0 to 180: 200 becomes 200 - 180 = 20 and -30 becomes -30 + 180 =
// 150. The field has two decimals, so 12.345 reads 12.35. Text that is no number, a value that is
// not finite, one too large for a double and an empty field count as 0.
TEST_F(PreferencesPagesTest, Dialog2005_TheCustomAngleActsAtOnceAndReopensBetween0And180) {
    struct Case {
        const char* typed;
        double degrees;  // of the document's direction
        const char* shownAgain;
    };
    for (const Case& c : {Case{"200", 200.0, "20.00"}, Case{"-30", -30.0, "150.00"},
                          Case{"12.345", 12.345, "12.35"}, Case{"abc", 0.0, "0.00"}, Case{"nan", 0.0, "0.00"},
                          Case{"inf", 0.0, "0.00"}, Case{"1e400", 0.0, "0.00"}, Case{"", 0.0, "0.00"}}) {
        SCOPED_TRACE(c.typed);
        // Each case starts from a direction of 90 degrees, which none of them expects, so the
        // cases that end at 0 also have to change it.
        currentDocument->customDirection = {0.0, 1.0};
        Steps steps;
        typeInto(steps, kCustomAngle, c.typed);
        steps.push_back(pressEnter);
        runCommand(kMouseConstraintsCommand, std::move(steps));
        const double radians = c.degrees * 3.14159265358979323846 / 180.0;
        EXPECT_NEAR(currentDocument->customDirection.x, std::cos(radians), 1e-12);
        EXPECT_NEAR(currentDocument->customDirection.y, std::sin(radians), 1e-12);
        EXPECT_NEAR(customAngleMatrix.direction.x, std::cos(radians), 1e-12);
        EXPECT_NEAR(customAngleMatrix.direction.y, std::sin(radians), 1e-12);
        // The perpendicular is the direction turned a quarter turn anticlockwise: for direction
        // (cos, sin) it is (-sin, cos), so at 0 degrees it is (0, 1).
        EXPECT_NEAR(customAngleMatrix.perpendicular.x, -std::sin(radians), 1e-12);
        EXPECT_NEAR(customAngleMatrix.perpendicular.y, std::cos(radians), 1e-12);
        EXPECT_DOUBLE_EQ(mouseConstraints.customAngle, c.degrees);
        std::string again;
        runCommand(kMouseConstraintsCommand, {[&] {
                       again = fieldText(kCustomAngle);
                       pressEsc();
                   }});
        EXPECT_EQ(again, c.shownAgain);
    }
}

// Typing the angle changes the document's direction at once, outside the working copy, so Esc does
// not take it back. The switch and the angle in mouseConstraints are written on OK, so they keep
// their old values even though the page change had stored the switch in the working copy.
TEST_F(PreferencesPagesTest, Dialog2005_TheCustomAngleSurvivesCancelTheSwitchesDoNot) {
    const MouseConstraints before = mouseConstraints;
    // The toggle below is expected to turn the switch off, which holds only if it starts on.
    ASSERT_TRUE(before.hvConstraint);
    bool dimensionsShown = false;
    Steps steps;
    typeInto(steps, kCustomAngle, "200");
    toggle(steps, kHorizontalVertical);
    chooseEntry(steps, kMousePageList, kDimensionsEntry);
    steps.push_back([&] {
        dimensionsShown = control(kDimAngleUnit) != nullptr && selection(kDimPageList) == kDimensionsEntry;
        EXPECT_FALSE(preferencesCopy.hvConstraint) << "the page was stored before the change";
        pressEsc();
    });
    runCommand(kMouseConstraintsCommand, std::move(steps));
    EXPECT_TRUE(dimensionsShown);
    EXPECT_NEAR(customDegrees(), -160.0, 1e-9) << "200 degrees";
    EXPECT_EQ(mouseConstraints.hvConstraint, before.hvConstraint);
    EXPECT_DOUBLE_EQ(mouseConstraints.customAngle, before.customAngle);
}

TEST_F(PreferencesPagesTest, Dialog2005_OkStoresTheSwitches) {
    Steps steps;
    toggle(steps, kHorizontalVertical);
    typeInto(steps, kCustomAngle, "30");
    steps.push_back(pressEnter);
    runCommand(kMouseConstraintsCommand, std::move(steps));
    EXPECT_FALSE(mouseConstraints.hvConstraint);
    // Expected on although the steps press no switch for it; they only type the angle.
    EXPECT_TRUE(mouseConstraints.customAngleOn);
    EXPECT_DOUBLE_EQ(mouseConstraints.customAngle, 30.0);
}

// With tool 8038 current, closing the page tracks the cursor once, with kind 5 and the document's
// last cursor position, here x = 123. With the line tool there is no such call.
TEST_F(FrameTest, Dialog2005_WhilePlacingBlocksTheCursorIsTrackedAgainWithKind5) {
    const SettingsKeeper keeper;
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    doc->lastCursor = {123, 45};
    doc->record->toolState.currentTool = 8038;
    runCommand(kMouseConstraintsCommand, {pressEnter});
    const std::vector<Call> tracked = only('t');
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked[0].a, 5);
    EXPECT_EQ(tracked[0].b, 123);

    // The recorded calls are emptied so that the last check sees the second run alone; the
    // tracking of the first would still be listed otherwise.
    calls.clear();
    doc->record->toolState.currentTool = 90;  // the line tool: no tracking
    runCommand(kMouseConstraintsCommand, {pressEnter});
    EXPECT_TRUE(only('t').empty());
}

// The angle can also come from the drawing: a perpendicular alignment taken during a line command
// replaces the custom direction, and the page shows it when it opens next.
TEST_F(PreferencesPagesTest, Dialog2005_AnAlignmentBecomesTheCustomAngle) {
    ASSERT_NE(inputControl, nullptr);
    tools().currentTool = 90;
    tools().toolGroup = 100;
    tools().step = kToolNotStarted;
    tools().idle = 1;
    clickInView(20, 40);
    clickInView(60, 40);  // a line along x
    clickInView(0, 0);    // the next line under way
    // The button's value is set before the click is reported, so the handler finds it already
    // pressed. runSteps then lets the program act on it before the next click, which picks the
    // first line at its middle instead of placing a point.
    inputControl->setChildValue(kBarReadoutButton1201, 1);
    inputControl->notify(kBarReadoutButton1201, kNotifyClickTaken);
    runSteps();
    clickInView(40, 40);  // perpendicular to the line: 90 degrees
    ASSERT_EQ(tools().currentTool, 90);
    EXPECT_NEAR(customAngleMatrix.direction.x, 0.0, 1e-12);
    EXPECT_NEAR(customAngleMatrix.direction.y, 1.0, 1e-12);
    std::string shown;
    runCommand(kMouseConstraintsCommand, {[&] {
                   shown = fieldText(kCustomAngle);
                   pressEsc();
               }});
    EXPECT_EQ(shown, "90.00");
    // Ends the line that has been under way since the third click, so the test does not leave the
    // tool half finished.
    pressEscape();
}

TEST_F(PreferencesPagesTest, Dialog2020_TheDimensionUnitsAreStoredAndTheMetricFlagStays) {
    currentDocument->settings.metricFlag = 1;
    currentDocument->dimensionLengthUnit = kMetres;
    int angleEntries = 0;
    Steps steps;
    steps.push_back([&] {
        angleEntries = static_cast<int>(dt::SendMessage(control(kDimAngleUnit), dt::CB_GETCOUNT, 0, 0));
    });
    chooseEntry(steps, kDimLengthUnit, kDecimalFeetEntry);
    chooseEntry(steps, kDimLengthDecimals, 3);
    chooseEntry(steps, kDimAngleUnit, kGradEntry);
    steps.push_back(pressEnter);
    runCommand(kDimensionsCommand, std::move(steps));
    EXPECT_EQ(angleEntries, 5) << "no surveyor's unit for dimensions";
    EXPECT_EQ(currentDocument->dimensionLengthUnit, kFeet);
    EXPECT_EQ(currentDocument->dimensionLengthDecimals, 3);
    EXPECT_EQ(currentDocument->dimensionAngleUnit, kGrad);
    EXPECT_EQ(currentDocument->settings.metricFlag, 1);
    EXPECT_EQ(preferences.i32(pref::DimensionLengthUnit), kFeet);
    EXPECT_EQ(preferences.i32(pref::DimensionAngleUnit), kGrad);
    // New documents take them.
    OpenDocument* second = newDocument();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->record->dimensionLengthUnit, kFeet);
    EXPECT_EQ(second->record->dimensionLengthDecimals, 3);
}

// The two lists treat an unlisted unit differently: the length list falls back to entry 0, the
// angle list shows none. Leaving with Esc keeps both units as they were.
TEST_F(PreferencesPagesTest, Dialog2020_ADimensionUnitWithoutAnEntryShowsTheFirst) {
    currentDocument->dimensionLengthUnit = kMillimetres;
    currentDocument->dimensionAngleUnit = 5;  // surveyor's unit, not on this page
    // -2 is neither an entry nor the -1 of an empty selection, so a step that never ran cannot
    // pass for a result.
    int length = -2, angle = -2;
    runCommand(kDimensionsCommand, {[&] {
                   length = selection(kDimLengthUnit);
                   angle = selection(kDimAngleUnit);
                   pressEsc();
               }});
    EXPECT_EQ(length, 0);
    EXPECT_EQ(angle, -1);
    EXPECT_EQ(currentDocument->dimensionLengthUnit, kMillimetres);
    EXPECT_EQ(currentDocument->dimensionAngleUnit, 5);
}

// Steps are held to 10 to 1000 and seconds to 60 to 10000. A value below goes to the lower limit
// and one above to the upper, even when it is too large for an int, as 99999999999 becomes 1000.
// Text, an empty field, nan and inf end at the lower limit. Two wrong fields still give one beep
// and one message.
TEST_F(PreferencesPagesTest, Dialog2030_LimitsOutOfRangeAreCorrectedWithOneBeepAndThePageStays) {
    struct Case {
        const char* steps;
        const char* seconds;
        const char* stepsShown;
        const char* secondsShown;
    };
    for (const Case& c :
         {Case{"5", "30", "10", "60"}, Case{"5000", "20000", "1000", "10000"}, Case{"9", "59", "10", "60"},
          Case{"x", "", "10", "60"}, Case{"nan", "inf", "10", "60"},
          Case{"99999999999", "-99999999999", "1000", "60"}, Case{"20", "30", "20", "60"}}) {
        SCOPED_TRACE(std::string(c.steps) + " " + c.seconds);
        dt::clearBeepLog();
        dt::clearMessageBoxLog();
        // The whole controller is copied before the page opens, for comparison after Esc.
        const AutosaveController before = autosaveController;
        std::string stepsAfter, secondsAfter;
        Steps steps;
        typeInto(steps, kSteps, c.steps);
        typeInto(steps, kSeconds, c.seconds);
        steps.push_back(pressEnter);
        // These reads run after Enter and count on the page being still open; had OK closed it,
        // the script would not finish.
        steps.push_back([&] {
            stepsAfter = fieldText(kSteps);
            secondsAfter = fieldText(kSeconds);
            pressEsc();
        });
        runCommand(kAutosaveCommand, std::move(steps));
        EXPECT_EQ(stepsAfter, c.stepsShown);
        EXPECT_EQ(secondsAfter, c.secondsShown);
        EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
        // The first corrected field is told, with its range.
        ASSERT_EQ(dt::messageBoxLog().size(), 1u);
        const std::string& told = dt::messageBoxLog()[0].text;
        // When the steps shown equal the steps typed, that field was right and the message must be
        // about the seconds: for 20 and 30 it names 60 to 10000. In the other cases the steps were
        // corrected first, so their range is named even if the seconds were wrong as well.
        EXPECT_NE(told.find(std::string(c.stepsShown) == c.steps ? "between 60 and 10000"
                                                                 : "between 10 and 1000"),
                  std::string::npos)
            << told;
        EXPECT_EQ(autosaveController.operationLimit, before.operationLimit) << "Cancel keeps the limits";
        EXPECT_EQ(autosaveController.interval, before.interval);
    }
}

// A page change checks the fields as OK does. The 5 becomes 10 and the move to Miscellaneous is
// dropped, so both the list and preferencesPageIndex must go back to the Autosave entry; otherwise
// the list would name a page that is not shown.
TEST_F(PreferencesPagesTest, Dialog2030_ACorrectionOnAPageChangeKeepsThePageAndItsEntry) {
    int pageList = -1;
    bool stayed = false;
    Steps steps;
    typeInto(steps, kSteps, "5");
    chooseEntry(steps, kAutosavePageList, kMiscellaneousEntry);
    steps.push_back([&] {
        pageList = selection(kAutosavePageList);
        stayed = fieldText(kBackup) == "Make backup copy";
        EXPECT_EQ(fieldText(kSteps), "10");
        EXPECT_EQ(preferencesPageIndex, kAutosaveEntry);
        pressEsc();
    });
    runCommand(kAutosaveCommand, std::move(steps));
    EXPECT_EQ(pageList, kAutosaveEntry);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
}

TEST_F(PreferencesPagesTest, Dialog2030_OkRestartsAutosaveInTheNewModeAndTheBlockKeepsIt) {
    ASSERT_EQ(autosaveController.mode, kAutosaveByOperations);
    Steps steps;
    // By Time is the first of its group, so no arrow key is sent and the space bar takes it.
    takeRadio(steps, kByTime, kByTime);
    typeInto(steps, kSeconds, "120");
    typeInto(steps, kSteps, "20");
    toggle(steps, kBackup);
    steps.push_back(pressEnter);
    runCommand(kAutosaveCommand, std::move(steps));
    EXPECT_EQ(autosaveController.mode, kAutosaveByTime);
    EXPECT_EQ(autosaveController.interval, 120);
    EXPECT_EQ(autosaveController.operationLimit, 20);
    EXPECT_EQ(autosaveController.state(), kAutosaveRunning);
    EXPECT_EQ(preferences.i32(pref::AutosaveMode), kAutosaveByTime);
    EXPECT_EQ(preferences.i32(pref::AutosaveSeconds), 120);
    EXPECT_EQ(preferences.i32(pref::AutosaveSteps), 20);
    // The lowest bit of the flags tells whether autosave is on; the other bits are masked out. The
    // same bit is 0 after Autosave Off below.
    EXPECT_EQ(preferences.i32(pref::AutosaveFlags) & 1, 1);
    // One press of the space bar is expected to leave the backup copy off.
    EXPECT_EQ(preferences.u8(pref::BackupCopy), 0);

    // Autosave Off stops it; the block says so.
    Steps off;
    // Off is not the first button of its group: Tab stops at On and an arrow key moves to Off,
    // which normally checks it as well.
    takeRadio(off, kAutosaveOn, kAutosaveOff);
    off.push_back(pressEnter);
    runCommand(kAutosaveCommand, std::move(off));
    EXPECT_EQ(autosaveController.state(), kAutosaveStopped);
    EXPECT_EQ(preferences.i32(pref::AutosaveFlags) & 1, 0);
}

// After reset autosave is stopped, so the page opens with Off checked and the limits and the
// backup box greyed. Taking On gives back the six controls at once, while the backup box stays
// grey. Esc then leaves autosave stopped.
TEST_F(PreferencesPagesTest, Dialog2030_AutosaveOffGreysTheLimitsAndOnGivesThemBackButNotTheBackupCopy) {
    autosaveController.reset();
    // One reading of what is enabled, taken twice so that the page as opened can be compared with
    // the page after On was taken. The two labels count among the limits, since they grey along
    // with their fields.
    struct State {
        bool limits[6];
        bool backup;
    };
    auto read = [] {
        State s{};
        const int ids[] = {kByTime, kBySteps, kSeconds, kSteps, kSecondsLabel, kStepsLabel};
        for (int k = 0; k < 6; ++k) s.limits[k] = dt::IsWindowEnabled(control(ids[k]));
        s.backup = dt::IsWindowEnabled(control(kBackup));
        return s;
    };
    State opened{}, turnedOn{};
    bool offChecked = false;
    Steps steps;
    steps.push_back([&] {
        opened = read();
        offChecked = checked(kAutosaveOff);
    });
    takeRadio(steps, kAutosaveOn, kAutosaveOn);
    steps.push_back([&] {
        turnedOn = read();
        pressEsc();
    });
    runCommand(kAutosaveCommand, std::move(steps));
    EXPECT_TRUE(offChecked);
    for (bool enabled : opened.limits) EXPECT_FALSE(enabled);
    EXPECT_FALSE(opened.backup);
    for (bool enabled : turnedOn.limits) EXPECT_TRUE(enabled);
    EXPECT_FALSE(turnedOn.backup) << "until the page opens again";
    EXPECT_EQ(autosaveController.state(), kAutosaveStopped) << "Cancel";
}

// 150 becomes 100 and -3 becomes 0, with a beep, and the page stays for another OK. Text and inf
// are read as 0, which lies within the range, so the page closes without a beep just as it does
// for 40.
TEST_F(PreferencesPagesTest, Dialog2040_TheGravityRangeIsHeldTo0To100WithABeepAndThePageStays) {
    struct Case {
        const char* typed;
        const char* shown;  // after OK; empty when the page closed
        int stored;
    };
    for (const Case& c : {Case{"150", "100", 100}, Case{"-3", "0", 0}, Case{"1e9", "100", 100},
                          Case{"40", "", 40}, Case{"abc", "", 0}, Case{"inf", "", 0}}) {
        SCOPED_TRACE(c.typed);
        // 7 is not the result of any case, so a value that was never stored shows up.
        pickTolerance = 7;
        dt::clearBeepLog();
        std::string after;
        Steps steps;
        typeInto(steps, kGravity, c.typed);
        steps.push_back(pressEnter);
        // An empty text means that the first Enter closes the page. The extra step must then be
        // left out, because a step with no page left to run on would make the script count as
        // unfinished.
        const bool corrected = c.shown[0] != '\0';
        if (corrected)
            steps.push_back([&] {
                after = fieldText(kGravity);
                pressEnter();  // OK again takes the corrected value
            });
        runCommand(kMiscellaneousCommand, std::move(steps));
        EXPECT_EQ(after, c.shown);
        EXPECT_EQ(pickTolerance, c.stored);
        EXPECT_EQ(dt::beepLog().size(), corrected ? 1u : 0u);
    }
}

// OK writes each colour twice: to the open document's paper and to the block of preferences.
TEST_F(PreferencesPagesTest, Dialog2040_ThePaperColoursGoToTheDocumentAndTheBlock) {
    Steps steps;
    typeInto(steps, kPlanPaper, "5");
    typeInto(steps, kViewPaper, "7");
    steps.push_back(pressEnter);
    runCommand(kMiscellaneousCommand, std::move(steps));
    EXPECT_EQ(currentDocument->paper.plan, 5);
    EXPECT_EQ(currentDocument->paper.view3D, 7);
    EXPECT_EQ(preferences.i32(pref::PlanPaperColour), 5);
    EXPECT_EQ(preferences.i32(pref::ViewPaperColour), 7);
}

// Three pages are edited and two page changes store into the working copy before Esc. The copy
// must hold the edits at that moment, while the gravity range, the drawing's unit, its paper,
// autosave and the whole preferences block stay as they were.
TEST_F(PreferencesPagesTest, Dialog2040_CancelAfterEditsOnThreePagesLeavesTheLiveSettings) {
    // The block holds the document's units: Cancel leaves the block as it was.
    currentDocument->settings.unitWords[0] = kMetres;
    preferences.setI32(pref::LengthUnit, kMetres);
    pickTolerance = 7;
    const PreferencesBlock blockBefore = preferences;
    // Copies of the live values are taken before the command, because the checks after Esc compare
    // with them and not with fixed numbers.
    const AutosaveController autosaveBefore = autosaveController;
    const int planBefore = currentDocument->paper.plan;
    Steps steps;
    typeInto(steps, kGravity, "50");
    typeInto(steps, kPlanPaper, "9");
    chooseEntry(steps, kMiscPageList, 0);  // Drawing Units
    chooseEntry(steps, kLengthUnit, kDecimalFeetEntry);
    chooseEntry(steps, kUnitsPageList, kAutosaveEntry);
    takeRadio(steps, kAutosaveOn, kAutosaveOff);
    steps.push_back([&] {
        EXPECT_EQ(preferencesCopy.gravityRange, 50) << "stored by the page change";
        EXPECT_EQ(preferencesCopy.lengthUnit, kFeet);
        pressEsc();
    });
    runCommand(kMiscellaneousCommand, std::move(steps));
    EXPECT_EQ(pickTolerance, 7);
    EXPECT_EQ(currentDocument->settings.unitWords[0], kMetres);
    EXPECT_EQ(currentDocument->paper.plan, planBefore);
    EXPECT_EQ(autosaveController.state(), autosaveBefore.state());
    EXPECT_EQ(autosaveController.mode, autosaveBefore.mode);
    EXPECT_TRUE(preferences == blockBefore);
}

// ---- photographs -----------------------------------------------------------------------------

struct ShotCase {
    // The name goes into both the picture's file name and the test's name, so it has to be unique
    // and made of letters, digits and underscores only.
    const char* name;
    int command;
};

// The fixture above with a page as parameter, so each page is a separate test with its own
// drawing, and a page that fails to draw does not hide the others.
class PreferencesPagePictureTest : public PreferencesPagesTest,
                                   public ::testing::WithParamInterface<ShotCase> {};

TEST_P(PreferencesPagePictureTest, ShowsItsTextsHeadless) {
    const ShotCase& c = GetParam();
    // Set before the page opens, since the swatch checked at the end has to show this colour.
    currentDocument->paper.plan = 5;
    const std::string path = pngPath(std::string(c.name) + "_headless.png");
    dialog_shot::Places places;
    dt::Rect swatch{};
    // The first step does nothing: it lets one timer tick pass with the page open before the
    // second step reads the places of the texts and takes the picture.
    runCommand(c.command, {[] {},
                           [&] {
                               places = dialog_shot::placesOf(box());
                               // The command is tested as well as the handle, because control 115
                               // also exists on the Autosave page, where it is the backup check
                               // box.
                               if (dt::HWND s = control(kPlanSwatch); s && c.command == kMiscellaneousCommand)
                                   dt::GetWindowRect(s, &swatch);
                               dt::Pixmap shot;
                               ASSERT_TRUE(dt::captureScreen(&shot));
                               ASSERT_TRUE(dt::writePng(shot, path));
                               pressEsc();
                           }});
    EXPECT_GE(places.texts.size(), 3u);
    dialog_shot::expectDrawn(path, places, "");
    if (c.command == kMiscellaneousCommand) {
        // The swatch beside the plan view's paper shows colour 5.
        const auto px = pil::decodeImage(path);
        // The rectangle starts out all zero, so a swatch that was not found stops the test here,
        // before its middle is used to index the picture.
        ASSERT_GT(swatch.right, swatch.left);
        const int x = (swatch.left + swatch.right) / 2, y = (swatch.top + swatch.bottom) / 2;
        // The picture is indexed by row first, then by column. The mask keeps the low 24 bits of
        // the palette colour, the three colour bytes, and drops the byte above them.
        EXPECT_EQ(px[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], paletteColor(5) & 0xFFFFFFu);
    }
}

// The last argument names each test after its page instead of by number, giving for example
// ShowsItsTextsHeadless/Dialog2030.
INSTANTIATE_TEST_SUITE_P(Pages, PreferencesPagePictureTest,
                         ::testing::Values(ShotCase{"Dialog2000", kDrawingUnitsCommand},
                                           ShotCase{"Dialog2005", kMouseConstraintsCommand},
                                           ShotCase{"Dialog2020", kDimensionsCommand},
                                           ShotCase{"Dialog2030", kAutosaveCommand},
                                           ShotCase{"Dialog2040", kMiscellaneousCommand}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
