// The plateau dialogs in the running frame under the headless backend,
// driven by keys only: the slants of one plateau edge (1013) and the plateau
// settings (1012), opened through their launchers, with what OK, Finish,
// "Change slope..." and Cancel store, and the corrections of what the fields
// refuse.
#include "app/frame_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/plateau_fixture.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "desktop/beep.h"
#include "editing/selection_settings.h"
#include "ui/plateau_settings_dialogs.h"

namespace {

using Steps = std::vector<std::function<void()>>;
using plateau_test::slopeAngle;

// Compared with the whole beep log as a one-element vector, so a second beep, or one with other
// values, fails a test as surely as a missing one.
constexpr dt::BeepRecord kCorrectionBeep{700, 150};

// Reads from whichever window is active, so it has to be called from a step while the dialog is
// open; once the dialog has ended the same id would be looked up elsewhere. The buffer starts
// zeroed, so a call that writes nothing gives an empty string.
std::string fieldText(int id) {
    char text[256] = {};
    dt::GetDlgItemText(dt::GetActiveWindow(), id, text, sizeof text);
    return text;
}

// The tests look at what a key did in a later step than the one that pressed it.
void pressEnter() { dt::injectKeyPress(dt::VK_RETURN); }
void pressEsc() { dt::injectKeyPress(dt::VK_ESCAPE); }

// ---- the slants of one edge (1013) -----------------------------------------------

constexpr int kFinishUp = 108;
// Control ids are looked up in the active window, so they hold for dialog 1013 alone: 109 is the
// slant down here and again in 1012 under another constant, but 103 is a button here and the title
// there.
constexpr int kFinishDown = 109;
constexpr int kFinishButton = 103;

// Fixture for the edge dialog: it gives the document two different slants, so that a test can tell
// the up field from the down field, and plays key steps while the launcher is running.
class EdgeSlantsDialogTest : public DrawingFrameTest {
protected:
    // The base set-up comes first because the lines after it write through currentDocument. The
    // document keeps degrees while the fields show percent: 45 degrees reads as 100.00, and 50 %
    // is kept as about 26.565 degrees.
    void SetUp() override {
        DrawingFrameTest::SetUp();
        currentDocument->plateauFinishSlantUp = 45.0;              // 100 %
        currentDocument->plateauFinishSlantDown = slopeAngle(50);  // 50 %
        // Emptied last, so that the tests count only beeps made after the set-up.
        dt::clearBeepLog();
    }
    // Runs the dialog through its launcher with the steps, one per tick.
    static int run(Steps steps) {
        // The script must exist before the launcher is called, because the launcher returns only
        // when the dialog has ended and the steps have to play in between. Steps may capture a
        // test's locals by reference, since they all run before this returns.
        dialog_test::ModalScript script(std::move(steps));
        const int answer = runPlateauFinishDialog();
        EXPECT_TRUE(script.finished()) << "the dialog ended before its steps";
        return answer;
    }
};

// Types a valid 300 before leaving with Esc, so that unchanged slants show that Cancel discards a
// good value, not that there was nothing to store.
TEST_F(EdgeSlantsDialogTest, Dialog1013_ShowsTheDocumentsSlantsInPercentAndCancelKeepsThem) {
    std::string up, down, finish;
    Steps steps;
    dialog_test::typeIntoEdit(steps, kFinishUp, "300");
    steps.push_back([&] {
        down = fieldText(kFinishDown);
        finish = fieldText(kFinishButton);
        pressEsc();
    });
    // The text before typing: read on the first tick.
    steps.insert(steps.begin(), [&] { up = fieldText(kFinishUp); });
    // The step inserted at the front runs before the typing, so up holds the text the dialog
    // opened with, while down and finish are read after it.
    EXPECT_EQ(run(std::move(steps)), EdgeSlantsAnswer::Cancel);
    EXPECT_EQ(up, "100.00");
    EXPECT_EQ(down, "50.00");
    EXPECT_EQ(finish, "Finish");
    EXPECT_DOUBLE_EQ(currentDocument->plateauFinishSlantUp, 45.0);
    EXPECT_DOUBLE_EQ(currentDocument->plateauFinishSlantDown, slopeAngle(50));
    EXPECT_TRUE(dt::beepLog().empty());
}

// What the keys typed into the two fields, how the dialog was left, and what
// the document holds afterwards.
struct EdgeSlantsCase {
    // Used as the suffix of the test's name, so it must be unique within the list and made of
    // letters and digits.
    const char* name;
    const char* up;    // typed into the slant-up field; nullptr: left alone
    const char* down;  // the same for the slant-down field
    bool finish;       // left with Finish, else OK
    int answer;
    // Percent, as typed; the test turns it into degrees with slopeAngle before comparing it with
    // the document.
    double upPercent;  // the document's slants afterwards
    double downPercent;
};

class EdgeSlantsKeysTest : public EdgeSlantsDialogTest, public ::testing::WithParamInterface<EdgeSlantsCase> {};

// Each case starts from the fixture's 100 % and 50 %, so a field that was left alone or emptied is
// expected to end at those values.
TEST_P(EdgeSlantsKeysTest, Dialog1013_StoresTheTypedSlants) {
    const EdgeSlantsCase& c = GetParam();
    Steps steps;
    // A null pointer skips the field altogether, while an empty string still goes through
    // typeIntoEdit; that is the difference between the Unchanged and EmptyKeepsTheValue cases.
    if (c.up) dialog_test::typeIntoEdit(steps, kFinishUp, c.up);
    if (c.down) dialog_test::typeIntoEdit(steps, kFinishDown, c.down);
    // Finish is pressed with Space after the focus has moved to it; the other branch uses Enter,
    // which answers OK.
    if (c.finish) {
        dialog_test::focusControl(steps, kFinishButton);
        steps.push_back([] { dt::injectKeyPress(dt::VK_SPACE); });
    } else {
        steps.push_back(pressEnter);
    }
    EXPECT_EQ(run(std::move(steps)), c.answer);
    // The tolerance is needed even when nothing was typed: slopeAngle uses a rounded pi, so
    // slopeAngle(100) misses the stored 45.0 by about 3e-12, which is more than EXPECT_DOUBLE_EQ
    // lets pass.
    EXPECT_NEAR(currentDocument->plateauFinishSlantUp, slopeAngle(c.upPercent), 1e-9);
    EXPECT_NEAR(currentDocument->plateauFinishSlantDown, slopeAngle(c.downPercent), 1e-9);
    EXPECT_TRUE(dt::beepLog().empty());
}

// Both ends of the range, 0 and 50000, are accepted without a beep. In degrees, 12.5 % is about
// 7.125 and 50000 % about 89.885, so even the largest slant stays below the vertical.
INSTANTIATE_TEST_SUITE_P(
    Keys, EdgeSlantsKeysTest,
    ::testing::Values(EdgeSlantsCase{"Unchanged", nullptr, nullptr, false, EdgeSlantsAnswer::Ok, 100, 50},
                      EdgeSlantsCase{"OkTakesBoth", "200", "12.5", false, EdgeSlantsAnswer::Ok, 200, 12.5},
                      EdgeSlantsCase{"FinishTakesBoth", "30", "0", true, EdgeSlantsAnswer::Finish, 30, 0},
                      EdgeSlantsCase{"EmptyKeepsTheValue", "", "", false, EdgeSlantsAnswer::Ok, 100, 50},
                      EdgeSlantsCase{"BoundsAreTaken", "50000", "0", false, EdgeSlantsAnswer::Ok, 50000, 0},
                      EdgeSlantsCase{"CommaIsTheDecimalPoint", "7,5", nullptr, false, EdgeSlantsAnswer::Ok, 7.5,
                                     50}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused text: what the field shows afterwards; the dialog stays open,
// beeps once and stores nothing, though the other field held a good value.
struct RefusedSlantCase {
    const char* name;
    int field;
    const char* typed;
    // The exact text after the correction. A value brought to a bound appears without decimals, as
    // 50000 or 0; a value put back appears with two, as 100.00.
    const char* shown;
};

class EdgeSlantsRefusedTest : public EdgeSlantsDialogTest,
                              public ::testing::WithParamInterface<RefusedSlantCase> {};

// Leaves with Esc after the correction, so the final answer is Cancel, and whatever the document
// holds then could only have been stored by the refused OK.
TEST_P(EdgeSlantsRefusedTest, Dialog1013_CorrectsTheFieldAndStoresNothing) {
    const RefusedSlantCase& c = GetParam();
    // The field not under test gets a valid 20. If OK stored field by field instead of checking
    // both first, that 20 would show up in the document.
    const int other = c.field == kFinishUp ? kFinishDown : kFinishUp;
    std::string after;
    bool open = false;
    Steps steps;
    dialog_test::typeIntoEdit(steps, other, "20");
    dialog_test::typeIntoEdit(steps, c.field, c.typed);
    steps.push_back(pressEnter);
    steps.push_back([&] {
        // The Finish button is looked up in the active window after Enter, which shows that this
        // dialog is still the one in front.
        open = dt::GetDlgItem(dt::GetActiveWindow(), kFinishButton) != nullptr;
        after = fieldText(c.field);
        pressEsc();
    });
    EXPECT_EQ(run(std::move(steps)), EdgeSlantsAnswer::Cancel);
    EXPECT_TRUE(open);
    EXPECT_EQ(after, c.shown);
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
    // Compared without the wider tolerance, because a refused OK must leave the very values SetUp
    // wrote.
    EXPECT_DOUBLE_EQ(currentDocument->plateauFinishSlantUp, 45.0);
    EXPECT_DOUBLE_EQ(currentDocument->plateauFinishSlantDown, slopeAngle(50));
}

// Two kinds of correction: 60000 and -5 are moved to the nearest bound, while text that is no
// finite number, and also the finite 1e300, brings back the value the field had before, 100.00 for
// up and 50.00 for down.
INSTANTIATE_TEST_SUITE_P(Keys, EdgeSlantsRefusedTest,
                         ::testing::Values(RefusedSlantCase{"AboveTheRange", kFinishUp, "60000", "50000"},
                                           RefusedSlantCase{"Negative", kFinishDown, "-5", "0"},
                                           RefusedSlantCase{"NotANumber", kFinishUp, "steep", "100.00"},
                                           RefusedSlantCase{"Huge", kFinishDown, "1e300", "50.00"},
                                           RefusedSlantCase{"BeyondDoubles", kFinishUp, "1e400", "100.00"},
                                           RefusedSlantCase{"NaN", kFinishDown, "nan", "50.00"},
                                           RefusedSlantCase{"Infinite", kFinishUp, "inf", "100.00"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One field is moved to its bound and the other is put back by the same OK; the beep belongs to
// the refused OK, not to each field.
TEST_F(EdgeSlantsDialogTest, Dialog1013_TwoRefusedFieldsBeepOnce) {
    std::string up, down;
    Steps steps;
    dialog_test::typeIntoEdit(steps, kFinishUp, "99999");
    dialog_test::typeIntoEdit(steps, kFinishDown, "x");
    steps.push_back(pressEnter);
    steps.push_back([&] {
        up = fieldText(kFinishUp);
        down = fieldText(kFinishDown);
        // Pressed in the same step, after both texts were read, because this OK closes the dialog
        // and the fields go with it.
        pressEnter();
    });
    // The corrected values stand now: the second OK takes them.
    EXPECT_EQ(run(std::move(steps)), EdgeSlantsAnswer::Ok);
    EXPECT_EQ(up, "50000");
    EXPECT_EQ(down, "50.00");
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
    EXPECT_NEAR(currentDocument->plateauFinishSlantUp, slopeAngle(50000), 1e-9);
    EXPECT_DOUBLE_EQ(currentDocument->plateauFinishSlantDown, slopeAngle(50));
}

// The plateau rectangle tool (8121) asks 1013 for a clicked edge of its
// finished outline; Finish inserts the plateau with that edge's new slants.
TEST_F(EdgeSlantsDialogTest, Dialog1013_FinishFromThePlateauToolInsertsThePlateauWithTheEdgesSlants) {
    currentDocument->settings.unitWords[0] = 3;  // metres
    // Both slants of the new outline start at 100 %, which differs from the 50 % that SetUp gave
    // plateauFinishSlantDown; the text read later shows which of the two the dialog was given.
    currentDocument->plateauSlantDown = currentDocument->plateauSlantUp = 45.0;
    ToolInputState& s = tools();
    s.currentTool = 8121;
    s.toolGroup = 700;
    s.step = kToolNotStarted;
    s.idle = 1;
    moveInView(20, 20);
    // The three corners make the rectangle from (20, 20) to (60, 50), so its lower edge runs from
    // (20, 20) to (60, 20).
    for (Point2D p : {Point2D{20, 20}, Point2D{60, 20}, Point2D{60, 50}}) clickInView(p.x, p.y);
    ASSERT_EQ(s.step, 5) << "the outline waits for its slants";
    std::string up, down;
    Steps steps{[&] {
        up = fieldText(kFinishUp);
        down = fieldText(kFinishDown);
    }};
    dialog_test::typeIntoEdit(steps, kFinishUp, "30");
    dialog_test::focusControl(steps, kFinishButton);
    steps.push_back([] { dt::injectKeyPress(dt::VK_SPACE); });
    {
        // Made after the outline clicks and before the click that opens the dialog. run() is not
        // used here, because the dialog has to be opened by the tool and not by the test.
        dialog_test::ModalScript script(std::move(steps));
        // The middle of the lower edge, which is the edge whose slants the dialog then asks for.
        clickInView(40, 20);
        EXPECT_TRUE(script.finished());
    }
    // Both fields read 100.00 although SetUp left the down slant at 50 %, so the tool puts the
    // clicked edge's slants into the document before the dialog opens.
    EXPECT_EQ(up, "100.00");
    EXPECT_EQ(down, "100.00");
    const std::vector<const PlateauItem*> live = plateau_test::livePlateaus();
    ASSERT_EQ(live.size(), 1u);
    // The edge is found by its end points in either direction, so the test does not depend on
    // where the stored outline starts or which way it runs.
    const int edge = plateau_test::edgeIndex(live[0], {20, 20}, {60, 20});
    ASSERT_GE(edge, 0);
    // Three edges keep 45 degrees upwards and the clicked one gets 30 %, about 16.7 degrees. Side
    // 1 holds the up faces and side 0 the down faces, which must all stay at 45.
    std::vector<double> upAngles(4, 45.0);
    upAngles[static_cast<std::size_t>(edge)] = slopeAngle(30);
    plateau_test::expectAngles(plateau_test::faceAngles(live[0], 1), upAngles);
    plateau_test::expectAngles(plateau_test::faceAngles(live[0], 0), std::vector<double>(4, 45.0));
    EXPECT_NEAR(currentDocument->plateauFinishSlantUp, slopeAngle(30), 1e-9);
    releaseOutlineToolRecords();
}

// ---- plateau settings (1012) -----------------------------------------------------

constexpr int kMetres = 3;
constexpr int kColour = 113;
constexpr int kElevation = 117;
constexpr int kSlantDown = 109;
constexpr int kSlantUp = 110;
constexpr int kChangeSlope = 119;
constexpr int kModeLabel = 120;
constexpr int kUndoCommand = 301;

using plateau_test::addPlateau;
using plateau_test::expectAngles;
using plateau_test::faceAngles;
using plateau_test::livePlateaus;
using plateau_test::PlateauSpec;

// Joins step lists in playing order. Steps is just an alias of a std type, so argument-dependent
// lookup would not find this operator; the calls work because they stand in the same namespace.
Steps operator+(Steps a, const Steps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Only builds the steps; nothing is typed until a ModalScript plays them.
Steps typing(int id, const std::string& text) {
    Steps steps;
    dialog_test::typeIntoEdit(steps, id, text);
    return steps;
}

Steps step(std::function<void()> f) { return Steps{std::move(f)}; }

// "Change slope..." pressed by keys: Tab to it, Space.
Steps pressChangeSlope() {
    Steps steps;
    dialog_test::focusControl(steps, kChangeSlope);
    steps.push_back([] { dt::injectKeyPress(dt::VK_SPACE); });
    return steps;
}

bool enabled(int id) { return dt::IsWindowEnabled(dt::GetDlgItem(dt::GetActiveWindow(), id)); }

// The launcher as the slants tool calls it, over the gathered settings of
// the selected plateaus (and their faces saved when one is selected).
class PlateauSettingsDialogTest : public DrawingFrameTest {
protected:
    // These defaults are what the dialog shows without a selection, 100.00, 100.00, 2.00 and 4,
    // and also what a refused slant or elevation falls back to.
    void SetUp() override {
        DrawingFrameTest::SetUp();
        DocumentRecord& d = *currentDocument;
        d.settings.unitWords[0] = kMetres;
        d.plateauSlantDown = 45.0;
        d.plateauSlantUp = 45.0;
        d.defaultPlateau.level = 2.0;
        d.defaultPlateau.props.colour = 4;
        dt::clearBeepLog();
    }
    // addPlateau fills these lists, which are reached through a free function and not through the
    // document, so they are emptied here to keep one test's slants out of the next.
    void TearDown() override {
        for (int side : {0, 1}) outlineSlopeProfiles(side).clear();
        DrawingFrameTest::TearDown();
    }
    // Flags are cleared before gathering because one test may call this twice on the same members.
    // The faces are saved only for a single selected plateau, the one case in which "Change
    // slope..." is offered. shown_ is copied last, so that it starts equal to gathered_; tests
    // read from it what the dialog hands back.
    int run(Steps steps) {
        gathered_.clearFlags();
        gatherSelectionSettings(Kind::Plateau, gathered_);
        if (selectedCountOfKind(Kind::Plateau, 0) == 1) saveSelectedPlateauSlopes();
        shown_ = gathered_;
        dialog_test::ModalScript script(std::move(steps));
        const int result = runPlateauSettingsDialog(shown_, gathered_);
        EXPECT_TRUE(script.finished()) << "the dialog ended before its steps";
        return result;
    }
    // Two plateaus of pen 5 at levels 3 and 4, falling at 100 % and rising at
    // 50 % and 80 %.
    void addTwo(bool firstSelected, bool secondSelected) {
        // The two share colour and slant down but differ in level and slant up, so with both
        // selected there are fields with a common value and fields without one.
        addPlateau({20, 20, 60, 50, 3.0, 5, 45.0, slopeAngle(50)}, firstSelected);
        addPlateau({100, 20, 140, 50, 4.0, 5, 45.0, slopeAngle(80)}, secondSelected);
    }
    PlateauSettings gathered_;
    PlateauSettings shown_;
};

TEST_F(PlateauSettingsDialogTest, Dialog1012_TwoSelectedShowWhatTheyShareAndNoChangeSlope) {
    addTwo(true, true);
    std::string title, colour, elevation, down, up, mode;
    // Starts as the opposite of what is expected, so the check cannot pass unless the step really
    // read the button.
    bool changeSlope = true;
    const std::int32_t serial = currentDocument->currentSerial;
    EXPECT_EQ(run(step([&] {
                  title = fieldText(103);
                  colour = fieldText(kColour);
                  elevation = fieldText(kElevation);
                  down = fieldText(kSlantDown);
                  up = fieldText(kSlantUp);
                  mode = fieldText(kModeLabel);
                  changeSlope = enabled(kChangeSlope);
                  pressEnter();
              })),
              PlateauSettingsResult::Apply);
    EXPECT_EQ(title, "Plateau/Slope");
    EXPECT_EQ(colour, "5");
    // Blank because the levels are 3 and 4; the slant up is blank for the same reason, 50 %
    // against 80 %.
    EXPECT_EQ(elevation, "");
    EXPECT_EQ(down, "100.00");
    EXPECT_EQ(up, "");
    EXPECT_EQ(mode, "Selected : 2");
    EXPECT_FALSE(changeSlope);
    EXPECT_EQ(currentDocument->currentSerial, serial) << "nothing changed makes no operation";
    EXPECT_TRUE(dt::beepLog().empty());
}

TEST_F(PlateauSettingsDialogTest, Dialog1012_OkGivesTheSelectionWhatWasTypedAsOneOperation) {
    addTwo(true, true);
    // An unselected plateau with other values, to show that the change stops at the selection.
    addPlateau({200, 20, 240, 50, 1.0, 6, 45.0, 45.0}, false);
    const std::int32_t serial = currentDocument->currentSerial;
    EXPECT_EQ(run(typing(kColour, "7") + typing(kSlantUp, "30") + typing(kElevation, "6.5") + step(pressEnter)),
              PlateauSettingsResult::Apply);
    // Three fields changed on two plateaus raise the serial by one, so a single undo takes all of
    // it back.
    EXPECT_EQ(currentDocument->currentSerial, serial + 1);
    const std::vector<const PlateauItem*> live = livePlateaus();
    ASSERT_EQ(live.size(), 3u);
    for (const PlateauItem* p : live) {
        // The changed plateaus are told by their state and not by their index: they are still
        // selected after the change, and the test relies on no order in the table.
        const bool changed = p->header.state == StateSelected;
        EXPECT_EQ(p->props.colour, changed ? 7 : 6);
        EXPECT_DOUBLE_EQ(p->level, changed ? 6.5 : 1.0);
        expectAngles(faceAngles(p, 1), std::vector<double>(4, changed ? slopeAngle(30) : 45.0));
        expectAngles(faceAngles(p, 0), std::vector<double>(4, 45.0));
    }
    DispatchMenuCommand(kUndoCommand, 0);
    std::vector<int> colours;
    for (const PlateauItem* p : livePlateaus()) colours.push_back(p->props.colour);
    // Sorted because only the set of colours matters after the undo, not the order in which the
    // restored plateaus stand in the table.
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (std::vector<int>{5, 5, 6}));
}

TEST_F(PlateauSettingsDialogTest, Dialog1012_ChangeSlopeOnlyWithOnePlateauAndItCopiesTheFieldsBack) {
    addTwo(true, false);
    std::string mode;
    bool changeSlope = false;
    const std::int32_t serial = currentDocument->currentSerial;
    EXPECT_EQ(run(step([&] {
                      mode = fieldText(kModeLabel);
                      changeSlope = enabled(kChangeSlope);
                  }) +
                  typing(kSlantDown, "80") + pressChangeSlope()),
              PlateauSettingsResult::ChangeSlope);
    EXPECT_EQ(mode, "Selected : 1");
    EXPECT_TRUE(changeSlope);
    EXPECT_TRUE(shown_.slantDownEqual);
    // The slant down is handed back negative: 80 typed becomes about -38.66 degrees, while the
    // untouched slant up comes back as a positive 26.565.
    EXPECT_NEAR(shown_.slantDown, -slopeAngle(80), 1e-9);
    EXPECT_TRUE(shown_.slantUpEqual);
    EXPECT_NEAR(shown_.slantUp, slopeAngle(50), 1e-9);
    EXPECT_TRUE(shown_.common.colourEqual);
    EXPECT_EQ(shown_.common.colour, 5);
    // Nothing is applied: the slants tool takes it from here.
    EXPECT_EQ(currentDocument->currentSerial, serial);
    // Both plateaus fall at 45 degrees, so the check does not depend on which one comes first in
    // the table.
    expectAngles(faceAngles(livePlateaus()[0], 0), std::vector<double>(4, 45.0));
}

// A refused text with plateaus selected: the field shows the correction,
// one beep, the dialog stays open and Esc leaves everything as it was.
struct RefusedPlateauCase {
    const char* name;
    int field;
    const char* typed;
    // One text serves both passes. With two plateaus selected the up and elevation fields open
    // blank, yet a refused text there becomes 100.00 or 2.00, the document's own slant and default
    // level, just as it does without a selection.
    const char* shown;
};

class PlateauRefusedTest : public PlateauSettingsDialogTest,
                           public ::testing::WithParamInterface<RefusedPlateauCase> {};

TEST_P(PlateauRefusedTest, Dialog1012_CorrectsTheFieldKeepsTheDialogAndStoresNothing) {
    const RefusedPlateauCase& c = GetParam();
    // The second pass works on the same two plateaus, now deselected, so OK is aimed at the
    // defaults instead. The log is emptied and the serial read anew, so that each pass is judged
    // by itself.
    for (bool selection : {true, false}) {
        SCOPED_TRACE(selection ? "selected plateaus" : "defaults");
        if (selection) addTwo(true, true);
        if (!selection) deselectAll();
        dt::clearBeepLog();
        const std::int32_t serial = currentDocument->currentSerial;
        std::string after;
        bool open = false;
        // The valid colour 9 is typed first; it must reach neither the plateaus, which keep 5, nor
        // the defaults, which keep 4.
        const int result = run(typing(kColour, "9") + typing(c.field, c.typed) + step(pressEnter) + step([&] {
                                   open = dt::GetDlgItem(dt::GetActiveWindow(), kChangeSlope) != nullptr;
                                   after = fieldText(c.field);
                                   pressEsc();
                               }));
        EXPECT_EQ(result, PlateauSettingsResult::Nothing);
        EXPECT_TRUE(open);
        EXPECT_EQ(after, c.shown);
        EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
        EXPECT_EQ(currentDocument->currentSerial, serial);
        for (const PlateauItem* p : livePlateaus()) EXPECT_EQ(p->props.colour, 5);
        const DocumentRecord& d = *currentDocument;
        EXPECT_DOUBLE_EQ(d.plateauSlantDown, 45.0);
        EXPECT_DOUBLE_EQ(d.plateauSlantUp, 45.0);
        EXPECT_EQ(d.defaultPlateau.props.colour, 4);
        EXPECT_DOUBLE_EQ(d.defaultPlateau.level, 2.0);
    }
}

// Slants have a range and can be moved to a bound; the elevation cases hold only text that is no
// finite number, and each falls back to 2.00.
INSTANTIATE_TEST_SUITE_P(
    Keys, PlateauRefusedTest,
    ::testing::Values(RefusedPlateauCase{"SlantAboveTheRange", kSlantDown, "60000", "50000"},
                      RefusedPlateauCase{"NegativeSlant", kSlantUp, "-3", "0"},
                      RefusedPlateauCase{"SlantNotANumber", kSlantUp, "flat", "100.00"},
                      RefusedPlateauCase{"SlantNaN", kSlantDown, "nan", "100.00"},
                      RefusedPlateauCase{"SlantHuge", kSlantDown, "1e300", "100.00"},
                      RefusedPlateauCase{"ElevationNotANumber", kElevation, "high", "2.00"},
                      RefusedPlateauCase{"ElevationInfinite", kElevation, "inf", "2.00"},
                      RefusedPlateauCase{"ElevationBeyondDoubles", kElevation, "1e400", "2.00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlateauSettingsDialogTest, Dialog1012_TwoCorrectedSlantsBeepOnce) {
    addTwo(true, true);
    std::string down, up;
    run(typing(kSlantDown, "60000") + typing(kSlantUp, "-1") + step(pressEnter) + step([&] {
            down = fieldText(kSlantDown);
            up = fieldText(kSlantUp);
            pressEsc();
        }));
    EXPECT_EQ(down, "50000");
    EXPECT_EQ(up, "0");
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
}

TEST_F(PlateauSettingsDialogTest, Dialog1012_WithoutASelectionOkStoresTheDefaultsAndTheDocumentsSlants) {
    addTwo(false, false);
    ToolInputState& s = tools();
    // Set to something other than both the old default level 2.0 and the typed 12.5, so the final
    // value must come from this dialog's OK.
    s.valueZ = 0.0;
    std::string mode, colour, elevation, down, up;
    bool changeSlope = true;
    // The steps hold two OKs: the first meets 60000 in the slant up and keeps the dialog open, the
    // second follows after 30 is typed. The answer is Nothing although the defaults were stored,
    // the same as after Esc, so a caller cannot tell the two apart by it.
    EXPECT_EQ(run(step([&] {
                      mode = fieldText(kModeLabel);
                      colour = fieldText(kColour);
                      elevation = fieldText(kElevation);
                      down = fieldText(kSlantDown);
                      up = fieldText(kSlantUp);
                      changeSlope = enabled(kChangeSlope);
                  }) +
                  typing(kColour, "9") + typing(kElevation, "12.5") + typing(kSlantDown, "20") +
                  typing(kSlantUp, "60000") + step(pressEnter) + typing(kSlantUp, "30") + step(pressEnter)),
              PlateauSettingsResult::Nothing);
    EXPECT_EQ(mode, "Default");
    EXPECT_EQ(colour, "4");
    EXPECT_EQ(elevation, "2.00");
    EXPECT_EQ(down, "100.00");
    EXPECT_EQ(up, "100.00");
    EXPECT_FALSE(changeSlope);
    // The first OK corrected the slant up and kept the dialog; the second took
    // every field.
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
    const DocumentRecord& d = *currentDocument;
    EXPECT_NEAR(d.plateauSlantDown, slopeAngle(20), 1e-9);
    EXPECT_NEAR(d.plateauSlantUp, slopeAngle(30), 1e-9);
    EXPECT_EQ(d.defaultPlateau.props.colour, 9);
    EXPECT_DOUBLE_EQ(d.defaultPlateau.level, 12.5);
    // The new default level is the level the input bar offers.
    EXPECT_DOUBLE_EQ(s.valueZ, 12.5);
    // The plateaus already drawn keep their colour; new defaults do not reach back to them.
    for (const PlateauItem* p : livePlateaus()) EXPECT_EQ(p->props.colour, 5);
}

}  // namespace
