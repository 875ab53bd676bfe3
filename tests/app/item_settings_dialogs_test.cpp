// The drafting-item settings dialogs, the grid dialog and the feature
// conversion dialog in the running frame under the headless backend, opened
// through their commands (Options > Settings..., Options > Grid...) with the
// tool family and selection that choose them, and driven by keys only:
// typing into the focused field, Tab, Enter for OK and Esc for Cancel.
#include "app/frame_fixture.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/settings_dialog_keys.h"
#include "app/tool_palette.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/operation_serials.h"
#include "database/table_walk.h"
#include "desktop/beep.h"
#include "database/dimension_records.h"
#include "editing/selection_settings.h"
#include "geometry/dimension_helpers.h"
#include "ui/controls/groups.h"
#include "ui/dialog_control_classes.h"
#include "ui/dialog_launchers.h"
#include "ui/document_settings_dialogs.h"
#include "ui/item_settings_dialogs.h"
#include "ui/tool_options.h"
#include "planview/active_view.h"
#include "ui/selection_attribute_record.h"
#include "desktop/controls.h"
#include "ui/controls/list_controls.h"
#include "ui/controls/simple_controls.h"
#include "database/selection.h"

namespace {

using namespace settings_keys;

// Runs the settings, grid and conversion dialogs in a live frame and checks what they show and
// what they store. A test usually picks a tool family, adds items, and passes run() a command with
// a list of key steps. The steps copy what the dialog shows into local variables while it is open,
// and the checks follow once it has closed. Results are read back from the current document, the
// item defaults, the main menu and the beep log. These are shared by all cases of a test, so loops
// clear or deselect between cases.
constexpr int kMetres = 3;

class ItemSettingsDialogTest : public DrawingFrameTest {
protected:
    // The base set-up comes first because the next line needs its currentDocument. Lengths are
    // then read as metres, and clearing the beep log keeps start-up beeps out of the tests that
    // compare the whole log.
    void SetUp() override {
        DrawingFrameTest::SetUp();
        currentDocument->settings.unitWords[0] = kMetres;
        dt::clearBeepLog();
    }
    // The script goes before the frame does, since its steps act on the frame's dialogs.
    void TearDown() override {
        script_.reset();
        DrawingFrameTest::TearDown();
    }

    // Runs the command with the steps, one per timer tick of its dialog.
    void run(int command, Steps steps) {
        // The script must exist before the command opens the dialog, because its steps supply the
        // keys that close it. A list of steps therefore has to end with one that presses Enter or
        // Esc.
        script_ = std::make_unique<dialog_test::ModalScript>(std::move(steps));
        // The command number is split into its hundreds and the rest: 416 becomes 400 and 16, and
        // 409 becomes 400 and 9.
        DispatchMenuCommand(command / 100 * 100, command % 100);
        runSteps();
        EXPECT_TRUE(script_->finished()) << "the dialog ended before its steps";
        script_.reset();
    }

    // Chooses a tool as a user would, with a click on the middle of its palette button. The
    // button's rectangle is relative to the palette window, while the injected click wants a
    // screen position.
    static void clickFamily(int family) {
        const WControl* c = toolPalette->findChild(family);
        ASSERT_NE(c, nullptr);
        dt::Point p{(c->rect.left + c->rect.right) / 2, (c->rect.top + c->rect.bottom) / 2};
        dt::ClientToScreen(paletteWindow, &p);
        dt::injectClick(p);
        runSteps();
        // Makes sure the click really switched the tool, since the dialog that opens depends on
        // it.
        ASSERT_EQ(currentToolFamily(), family);
    }

    static int addLine(int colour, bool selected) {
        LineItem l;
        initItemFromDefaults(Kind::Line, &l.header, false);
        l.props.colour = colour;
        const double y = 10.0 * currentDocument->lines.count;
        l.start = {0, y, 0};
        l.end = {20, y, 0};
        const int index = static_cast<int>(insertItem(&l.header));
        EXPECT_GE(index, 0);
        // The selection is set on the table's own record after insertion; changing the local l at
        // this point would have no effect on the document.
        if (selected) tableRecord<LineItem>(currentDocument->lines, index)->header.state = StateSelected;
        return index;
    }

    static int addArc(double radius, bool selected) {
        CircleItem c;
        initItemFromDefaults(Kind::Arc, &c.header, false);
        c.centre = {50, 50, 0};
        c.radius = radius;
        c.startAngle = 0.0;
        c.endAngle = 1.5;
        const int index = static_cast<int>(insertItem(&c.header));
        EXPECT_GE(index, 0);
        int count = 0;
        // kindRecordHeader wants a count to write to, which nothing here reads.
        if (selected) kindRecordHeader(Kind::Arc, index, count)->state = StateSelected;
        return index;
    }

    // Collects pens in table order and passes over records whose state is 0 or below. Tests that
    // edit lines sort the result, so they do not depend on where the table keeps the changed ones.
    static std::vector<int> liveLineColours() {
        std::vector<int> colours;
        forEachRecord(ItemTable::Lines, [&](ItemHeader& h, int) {
            if (h.state > 0) colours.push_back(recordAs<LineItem>(h).props.colour);
        });
        return colours;
    }

    // Kept as a member because the steps are played by timer ticks while run() is inside its
    // calls, and so that TearDown can release it.
    std::unique_ptr<dialog_test::ModalScript> script_;
};

constexpr int kSettingsCommand = 416;

// Declared ahead of its definition in a later unnamed namespace block, which is the same namespace
// within this file. The value of the chosen row comes back through selectedValue.
std::vector<std::string> layerRows(int id, int* selectedValue);
constexpr int kGridCommand = 409;

TEST_F(ItemSettingsDialogTest, Dialog1102_LinesWithPensThreeAndFiveShowNoPenAndOkChangesNeither) {
    clickFamily(15);
    addLine(3, true);
    addLine(5, true);
    // Taken after the lines are added, so that only an operation made by the dialog could move it.
    const std::int32_t serialBefore = currentDocument->currentSerial;
    std::string title, pen, mode;
    // The texts are read inside the step because the dialog and its fields are gone when run()
    // returns.
    run(kSettingsCommand, {[&] {
            title = windowTitle();
            pen = fieldText(109);
            mode = fieldText(114);
            pressEnter();
        }});
    EXPECT_EQ(title, "Line Settings");
    EXPECT_EQ(pen, "");
    EXPECT_EQ(mode, "Selected : 2");
    EXPECT_EQ(liveLineColours(), (std::vector<int>{3, 5}));
    EXPECT_EQ(currentDocument->currentSerial, serialBefore) << "nothing to change makes no operation";
}

// The fourth line, pen 8, is not selected and shows that the typed pen reaches the selection only.
// After OK the three selected lines have pen 12, whatever they had before.
TEST_F(ItemSettingsDialogTest, Dialog1102_ThreeSelectedLinesTakeATypedPenAsOneOperation) {
    clickFamily(15);
    for (int colour : {3, 3, 4}) addLine(colour, true);
    addLine(8, false);
    std::string mode, pen;
    run(kSettingsCommand, join({step([&] { mode = fieldText(114); }), typing(109, "12"), step([&] {
                                    pen = fieldText(109);
                                    pressEnter();
                                })}));
    EXPECT_EQ(mode, "Selected : 3");
    EXPECT_EQ(pen, "12");
    std::vector<int> colours = liveLineColours();
    // Sorted so that the comparison is about which pens exist and not about record order.
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (std::vector<int>{8, 12, 12, 12}));
    // One Undo brings every original back.
    undoRedoLastOperation();
    // A single undo call has to restore 3, 3 and 4 together; three separate operations would leave
    // two of the lines at pen 12.
    colours = liveLineColours();
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (std::vector<int>{3, 3, 4, 8}));
}

// The unselected line with pen 6 is there to prove that defaults mode leaves items alone. The
// valid pen 17 comes last, because it changes the default that the earlier cases expect to find
// again.
TEST_F(ItemSettingsDialogTest, Dialog1102_WithNothingSelectedItEditsTheLineDefaults) {
    clickFamily(15);
    addLine(6, false);
    const int defaultPen = defaultsOf<LineItem>(Kind::Line).props.colour;
    struct Case {
        const char* typed;
        int pen;
    };
    // An empty or unreadable pen field keeps the default pen: pen 0 is no pen.
    for (const Case& c : {Case{"", defaultPen}, Case{"abc", defaultPen}, Case{"1e400", defaultPen},
                          Case{"0", defaultPen}, Case{"17", 17}}) {
        SCOPED_TRACE(c.typed);
        std::string mode;
        run(kSettingsCommand,
            join({step([&] { mode = fieldText(114); }), typing(109, c.typed), step(pressEnter)}));
        EXPECT_EQ(mode, "Default");
        EXPECT_EQ(defaultsOf<LineItem>(Kind::Line).props.colour, c.pen);
        EXPECT_EQ(liveLineColours(), std::vector<int>{6}) << "defaults mode changes no item";
    }
}

// Typing 44 changes the field only. Without OK the entry must never reach the stored defaults.
TEST_F(ItemSettingsDialogTest, Dialog1102_EscLeavesTheDefaultsAsTheyWere) {
    clickFamily(15);
    const int pen = defaultsOf<LineItem>(Kind::Line).props.colour;
    run(kSettingsCommand, join({typing(109, "44"), step(pressEsc)}));
    EXPECT_EQ(defaultsOf<LineItem>(Kind::Line).props.colour, pen);
}

// The family clicked is the one that opens 1106 in the tests below, yet a selected arc leads to
// 1105 here: the selection decides before the tool does.
TEST_F(ItemSettingsDialogTest, Dialog1105_ArcsSelectedOpenThePlainArcDialogWhileTheRadiusToolIsCurrent) {
    clickFamily(18);
    addArc(4.0, true);
    // Starts as true so that the later EXPECT_FALSE also fails if the step never ran.
    bool radiusField = true;
    std::string title, mode;
    run(kSettingsCommand, {[&] {
            title = windowTitle();
            radiusField = dt::GetDlgItem(shown(), 111) != nullptr;
            mode = fieldText(114);
            pressEsc();
        }});
    EXPECT_EQ(title, "Circle/Arc Settings");
    EXPECT_FALSE(radiusField) << "1105 has no radius field";
    EXPECT_EQ(mode, "Selected : 1");
}

// The first Enter does not close the dialog: it replaces 0.005 by 0.01 and beeps. The next step
// can therefore still read field 111, and Esc then leaves without storing the corrected value.
TEST_F(ItemSettingsDialogTest, Dialog1106_ARadiusBelowOneCentimetreIsCorrectedWithABeepAndTheDialogStays) {
    clickFamily(18);
    const double before = defaultsOf<CircleItem>(Kind::Arc).radius;
    std::string corrected, mode;
    run(kSettingsCommand,
        join({step([&] { mode = fieldText(116); }), typing(111, "0.005"), step(pressEnter), step([&] {
                  corrected = fieldText(111);
                  pressEsc();
              })}));
    EXPECT_EQ(mode, "Default");
    EXPECT_DOUBLE_EQ(std::strtod(corrected.c_str(), nullptr), 0.01) << corrected;
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
    EXPECT_DOUBLE_EQ(defaultsOf<CircleItem>(Kind::Arc).radius, before) << "a corrected OK stores nothing";
}

// Arcs and circles keep separate default records, and one OK has to write radius and pen to both.
TEST_F(ItemSettingsDialogTest, Dialog1106_TheRadiusBecomesTheDefaultOfArcsAndCircles) {
    clickFamily(18);
    run(kSettingsCommand, join({typing(111, "2.5"), typing(109, "9"), step(pressEnter)}));
    EXPECT_DOUBLE_EQ(defaultsOf<CircleItem>(Kind::Arc).radius, 2.5);
    EXPECT_DOUBLE_EQ(defaultsOf<CircleItem>(Kind::Circle).radius, 2.5);
    EXPECT_EQ(defaultsOf<CircleItem>(Kind::Arc).props.colour, 9);
    EXPECT_EQ(defaultsOf<CircleItem>(Kind::Circle).props.colour, 9);
    EXPECT_TRUE(dt::beepLog().empty());
}

// ---- texts ---------------------------------------------------------------------------

TEST_F(ItemSettingsDialogTest, Dialog1110_TheSizeIsShownInMillimetresOrInPointsOnAFeetDocument) {
    // Unit 10 switches the size field to points. There are 72 points in an inch, so a typed 72 is
    // stored as 25.4 mm; the stored height is in millimetres for either unit.
    clickFamily(21);
    struct Case {
        int lengthUnit;
        const char* label;
        const char* typed;
        double storedMm;
    };
    // 100 mm is the largest size: 400 mm and 400 points (141 mm) are cut to it.
    for (const Case& c : {Case{kMetres, "mm", "7.5", 7.5}, Case{10, "Pt", "72", 25.4},
                          Case{kMetres, "mm", "400", 100.0}, Case{10, "Pt", "400", 100.0}}) {
        SCOPED_TRACE(c.typed);
        // Has to be set before the dialog opens, since label and size are worked out from the
        // document's unit.
        currentDocument->settings.unitWords[0] = c.lengthUnit;
        dt::clearBeepLog();
        std::string label, mode;
        Steps steps = join({step([&] {
                                label = fieldText(134);
                                mode = fieldText(140);
                            }),
                            typing(110, c.typed), step(pressEnter)});
        // An exact comparison is fine here, because storedMm is the literal 100.0 from the table
        // and not a computed value. These cases need a second Enter: the first one only corrects
        // the size.
        const bool corrected = c.storedMm == 100.0;
        // A corrected size keeps the dialog open with the bound shown.
        if (corrected) steps.push_back([] { pressEnter(); });
        run(kSettingsCommand, steps);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(mode, "Default");
        EXPECT_NEAR(defaultsOf<DBText>(Kind::Text).font.height, c.storedMm, 1e-6);
        EXPECT_EQ(dt::beepLog().size(), corrected ? 1u : 0u);
    }
}

// The angle is typed in degrees and stored in radians, so 30 becomes about 0.5236. Button 114 is
// the second of 113 to 121 and gives box alignment 1, counted from 0, while 128 is the second of
// 127 to 129 and gives font alignment 2.
TEST_F(ItemSettingsDialogTest, Dialog1110_AngleAnchorAndAlignmentBecomeTheTextDefaults) {
    clickFamily(21);
    // Tab reaches each radio group, the arrows move inside it and check.
    run(kSettingsCommand,
        join({typing(112, "30"), reach(114, 113, 121), reach(128, 127, 129), step(pressEnter)}));
    const DBText t = defaultsOf<DBText>(Kind::Text);
    EXPECT_NEAR(t.box.angle, 30 * 0.017453292519943295, 1e-9);
    EXPECT_EQ(t.box.alignment, 1) << "top row, middle column";
    EXPECT_EQ(t.font.alignment, 2) << "centred";
    // A text that is no finite angle is refused: the angle shown before
    // comes back and the dialog stays.
    for (const char* typed : {"abc", "1e400", "nan"}) {
        // Each bad entry gets a dialog of its own. Enter is refused, the next step reads the
        // restored angle, and Esc closes.
        std::string after;
        run(kSettingsCommand, join({typing(112, typed), step(pressEnter), step([&] {
                                        after = fieldText(112);
                                        pressEsc();
                                    })}));
        EXPECT_DOUBLE_EQ(std::strtod(after.c_str(), nullptr), 30.0) << typed;
        EXPECT_NEAR(defaultsOf<DBText>(Kind::Text).box.angle, 30 * 0.017453292519943295, 1e-9) << typed;
    }
}

// ---- dimensions ----------------------------------------------------------------------

constexpr int kDimensionFamily = 23;

// Fills a scratch record from the defaults and returns it by value. Its buffers are released
// before the return, so callers should read only plain values such as sizes, pens and modes from
// the copy.
DimensionRecord defaultDimension() {
    DimensionRecord d;
    initDimensionRecord(&d);
    initItemFromDefaults(Kind::Dimension, &d.header, false);
    releaseItemBuffers(&d.header);
    return d;
}

// A selected item-length dimension with the text pen and text size.
int addDimension(int textPen, double textSize, std::uint32_t subKind) {
    DimensionRecord d;
    initDimensionRecord(&d);
    initItemFromDefaults(Kind::Dimension, &d.header, false);
    d.props.flags = subKind;
    const double y = 10.0 * currentDocument->dimensions.count;
    // The points coincide in pairs, p1 with p3 and p2 with p4, giving a measured length of 20. As
    // with the lines, the height follows the table count and keeps dimensions apart.
    d.p1 = d.p3 = {0, y, 0};
    d.p2 = d.p4 = {20, y, 0};
    d.text.props.colour = textPen;
    d.text.font.height = textSize;
    const int index = static_cast<int>(insertItem(&d.header));
    // Must come after insertItem, which still reads the buffers of this record to make the table's
    // copy.
    releaseItemBuffers(&d.header);
    EXPECT_GE(index, 0);
    int count = 0;
    kindRecordHeader(Kind::Dimension, index, count)->state = StateSelected;
    return index;
}

// One press of Enter checks both fields before the dialog decides to stay, so two corrections
// cause a single beep. The second Enter finds both sizes at 0.1 and stores them.
TEST_F(ItemSettingsDialogTest, Dialog1114_TextAndMarkerSizeZeroAreBothCorrectedWithOneBeep) {
    clickFamily(kDimensionFamily);
    std::string title, mode, textSize, markerSize;
    // Starts as true, so a step that never ran could not pass for a hidden box.
    bool staticShown = true;
    run(kSettingsCommand, join({step([&] {
                                    title = windowTitle();
                                    mode = fieldText(151);
                                    staticShown = dt::IsWindowVisible(dt::GetDlgItem(shown(), 139));
                                }),
                                typing(115, "0"), typing(134, "0"), step(pressEnter), step([&] {
                                    textSize = fieldText(115);
                                    markerSize = fieldText(134);
                                    pressEnter();
                                })}));
    EXPECT_EQ(title, "Dimension Settings");
    EXPECT_EQ(mode, "Default");
    EXPECT_FALSE(staticShown) << "defaults mode hides the static box";
    EXPECT_DOUBLE_EQ(std::strtod(textSize.c_str(), nullptr), 0.1) << textSize;
    EXPECT_DOUBLE_EQ(std::strtod(markerSize.c_str(), nullptr), 0.1) << markerSize;
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
    // The second OK takes the corrected values.
    const DimensionRecord d = defaultDimension();
    EXPECT_NEAR(d.text.font.height, 0.1, 1e-9);
    EXPECT_NEAR(d.markerSize, 0.1, 1e-9);
}

TEST_F(ItemSettingsDialogTest, Dialog1114_BadEntriesAreCorrectedAndNothingIsStored) {
    clickFamily(kDimensionFamily);
    // Kept as the reference for all cases: every dialog ends with Esc, so the defaults must not
    // drift from one case to the next.
    const DimensionRecord before = defaultDimension();
    struct Case {
        int field;
        const char* typed;
        double shown;  // what the field reads after the correction
    };
    // Text size 3 mm and gap 2 m are the factory defaults the unreadable
    // texts fall back to; lengths are held within 1 cm .. 10 km.
    for (const Case& c :
         {Case{115, "abc", before.text.font.height}, Case{115, "1e300", before.text.font.height},
          Case{134, "250", 100.0}, Case{136, "-5", 0.01}, Case{136, "99999999", 10000.0},
          Case{135, "nan", before.witnessGap}}) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        // Cleared for each case, since the comparison below expects exactly one beep in the whole
        // log.
        dt::clearBeepLog();
        std::string after;
        run(kSettingsCommand, join({typing(c.field, c.typed), step(pressEnter), step([&] {
                                        after = fieldText(c.field);
                                        pressEsc();
                                    })}));
        // An entry that is too large or too small moves to the nearest bound, such as 250 to 100
        // or -5 to 0.01. The text size 1e300 instead falls back to the default, just as "abc"
        // does.
        EXPECT_NEAR(std::strtod(after.c_str(), nullptr), c.shown, 0.005) << after;  // shown to 2 decimals
        EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
        const DimensionRecord now = defaultDimension();
        EXPECT_DOUBLE_EQ(now.text.font.height, before.text.font.height);
        EXPECT_DOUBLE_EQ(now.markerSize, before.markerSize);
        EXPECT_DOUBLE_EQ(now.witnessLength, before.witnessLength);
        EXPECT_DOUBLE_EQ(now.witnessGap, before.witnessGap);
    }
}

// Each reach() names the button wanted and then the first and last of its group. Both groups have
// their third button chosen here.
TEST_F(ItemSettingsDialogTest, Dialog1114_PensLengthsAndPositionsBecomeTheDimensionDefaults) {
    clickFamily(kDimensionFamily);
    const int markerBefore = defaultDimension().markerKind;
    run(kSettingsCommand,
        join({typing(114, "4"), typing(123, "7"), typing(125, "9"), typing(136, "1.5"), typing(135, "0.25"),
              reach(109, 107, 109), reach(112, 110, 113), step(pressEnter)}));
    const DimensionRecord d = defaultDimension();
    EXPECT_EQ(d.text.props.colour, 4);
    EXPECT_EQ(d.witnessColour, 7);
    EXPECT_EQ(d.lineColour, 7) << "the second pen also draws the dimension line";
    EXPECT_EQ(d.markerColour, 9);
    EXPECT_DOUBLE_EQ(d.witnessLength, 1.5);
    EXPECT_DOUBLE_EQ(d.witnessGap, 0.25);
    // The third button, 109, gives mode 3 because this mode counts from 1. The witness mode below
    // counts from 0, so its third button, 112, gives 2.
    EXPECT_EQ(getDimensionMode(&d), 3);
    EXPECT_EQ(d.witnessMode, 2);
    EXPECT_EQ(d.markerKind, markerBefore) << "the marker bar kept its choice";
    EXPECT_TRUE(dt::beepLog().empty());
}

TEST_F(ItemSettingsDialogTest, Dialog1114_SelectedDimensionsShowWhatTheyShareAndOkChangesNothingUntouched) {
    struct Case {
        std::uint32_t firstSubKind;
        bool staticEnabled;
        int secondMarker;  // the first has marker kind 2
    };
    // Only a linked dimension (item length, bearing) may be made static;
    // differing marker kinds give the marker bar its mixed look.
    for (const Case& c :
         {Case{DimensionSubKind::ItemLength, true, 2}, Case{DimensionSubKind::PointToPoint, false, 5},
          Case{DimensionSubKind::ItemLength | DimensionSubKind::Static, false, 2}}) {
        SCOPED_TRACE(c.firstSubKind);
        // Without this the items of the previous case would stay selected, and the second case
        // would show four instead of two.
        deselectAll();
        const int first = addDimension(3, 2.5, c.firstSubKind);
        const int second = addDimension(5, 2.5, DimensionSubKind::Bearing);
        // addDimension takes no marker kind, so both are written straight into the table records
        // afterwards.
        tableRecord<DimensionRecord>(currentDocument->dimensions, first)->markerKind = 2;
        tableRecord<DimensionRecord>(currentDocument->dimensions, second)->markerKind = c.secondMarker;
        int markerShown = -1;
        bool markerMixed = false;
        // Read after the two insertions, so an OK without changes must leave this very number.
        const auto serial = currentDocument->currentSerial;
        std::string mode, pen, size;
        bool staticEnabled = false;
        run(kSettingsCommand, join({step([&] {
                                        mode = fieldText(151);
                                        pen = fieldText(114);
                                        size = fieldText(115);
                                        staticEnabled = dt::IsWindowEnabled(dt::GetDlgItem(shown(), 139));
                                        const WControl* bar = dialogControlObject(dt::GetDlgItem(shown(), 140));
                                        // Within the step a failed ASSERT leaves only the lambda.
                                        // The following step still presses Enter, so the dialog
                                        // does not stay open.
                                        ASSERT_NE(bar, nullptr);
                                        markerMixed = bar->highlighted != 0;
                                        markerShown = bar->memberGroup()->selected;
                                    }),
                                    step(pressEnter)}));
        EXPECT_EQ(markerMixed, c.secondMarker != 2);
        // The chosen marker is compared only when both dimensions have kind 2; with kinds 2 and 5
        // the bar has no shared choice to show.
        if (c.secondMarker == 2) {
            EXPECT_EQ(markerShown, 2);
        }
        EXPECT_EQ(mode, "Selected : 2");
        EXPECT_EQ(pen, "") << "pens 3 and 5 differ";
        EXPECT_DOUBLE_EQ(std::strtod(size.c_str(), nullptr), 2.5) << size;
        // The second dimension is a bearing and always qualifies, so the first one decides. A
        // single point-to-point or already static dimension is enough to disable the box for the
        // whole selection.
        EXPECT_EQ(staticEnabled, c.staticEnabled);
        EXPECT_EQ(currentDocument->currentSerial, serial) << "nothing changed, nothing applied";
    }
}

// ---- the grid ------------------------------------------------------------------------

TEST_F(ItemSettingsDialogTest, Dialog1116_OutOfRangeEntriesAreCorrectedAndTheDialogStays) {
    struct Case {
        int field;
        const char* typed;
        const char* shown;
    };
    // Field 133 is held within 10 to 200 and field 135 within 5 to 50. The long number does not
    // fit a 32-bit int, and it still has to end at the upper bound 50 instead of wrapping round.
    for (const Case& c : {Case{133, "300", "200"}, Case{133, "2", "10"}, Case{135, "3", "5"},
                          Case{135, "99999999999999", "50"}, Case{117, "20", "30"}, Case{108, "nan", "10"}}) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        dt::clearBeepLog();
        GridSettings before;
        documentGrid(currentDocument)->getSettings(before);
        std::string after;
        run(kGridCommand, join({typing(c.field, c.typed), step(pressEnter), step([&] {
                                    after = fieldText(c.field);
                                    pressEsc();
                                })}));
        // Both sides are turned into numbers, so the way the field formats its value does not
        // matter.
        EXPECT_DOUBLE_EQ(std::strtod(after.c_str(), nullptr), std::strtod(c.shown, nullptr)) << after;
        EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
        GridSettings now;
        documentGrid(currentDocument)->getSettings(now);
        EXPECT_EQ(now.gravity, before.gravity);
        EXPECT_EQ(now.minSpacing, before.minSpacing);
        EXPECT_DOUBLE_EQ(now.axisAngle, before.axisAngle);
    }
}

TEST_F(ItemSettingsDialogTest, Dialog1116_OkStoresTheGridAndAnEmptyMinimumDistanceIsNoCorrection) {
    // The snap radios follow Snap to Grid, which the fixture turned on.
    bool radiosBefore = false, radiosAfter = true;
    // True only when both radio buttons are enabled. It has to be called from a step, as it looks
    // the buttons up in the open dialog.
    auto radiosEnabled = [] {
        return dt::IsWindowEnabled(dt::GetDlgItem(shown(), 131)) &&
               dt::IsWindowEnabled(dt::GetDlgItem(shown(), 132));
    };
    // The radios are read before and after box 114 is pressed, which shows that they react at once
    // and not only on OK. The rest of the steps fill four fields, and one Enter stores everything.
    run(kGridCommand, join({step([&] { radiosBefore = radiosEnabled(); }), pressing(114),
                            step([&] { radiosAfter = radiosEnabled(); }), typing(135, ""), typing(109, "2.5"),
                            typing(117, "60"), typing(106, "7"), step(pressEnter)}));
    EXPECT_TRUE(radiosBefore);
    EXPECT_FALSE(radiosAfter);
    GridSettings now;
    documentGrid(currentDocument)->getSettings(now);
    // The empty field hands spacing 0 to the grid, which keeps its lines at
    // least 5 pixels apart; no correction, no beep.
    EXPECT_EQ(now.minSpacing, 5);
    EXPECT_DOUBLE_EQ(now.step1, 2.5);
    // The angle is typed as 60 degrees and kept in radians, about 1.0472.
    EXPECT_NEAR(now.axisAngle, 60 * 0.017453292519944444, 1e-12);
    EXPECT_EQ(now.colour, 7);
    EXPECT_EQ(now.snap, 0);
    EXPECT_TRUE(dt::beepLog().empty());
}

// ---- feature conversion --------------------------------------------------------------

TEST_F(ItemSettingsDialogTest, Dialog1200_WithoutASiteBoundaryItBeepsAndConvertsNothing) {
    // Called without a script, because the function gives up before a dialog opens. With a dialog
    // on screen nothing would press a key.
    EXPECT_FALSE(runConvertFeaturesDialog());
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{(dt::BeepRecord{700, 600})});
}

TEST_F(ItemSettingsDialogTest, Dialog1200_TheFourChoicesAreStoredAndNoneChosenIsACancel) {
    struct Case {
        std::vector<int> pressed;  // the boxes checked by Space
        bool accepted;
        std::uint8_t housePlots, roads, paths, plateaus;
    };
    for (const Case& c :
         {Case{{}, false, 0, 0, 0, 0}, Case{{107}, true, 0, 1, 0, 0}, Case{{106, 109}, true, 1, 0, 0, 1}}) {
        // The flags live in the document and would carry over, so each case starts with all four
        // at 0.
        currentDocument->convertHousePlots = currentDocument->convertRoads = 0;
        currentDocument->convertPaths = currentDocument->convertPlateaus = 0;
        // The dialog is opened directly because runConvertFeaturesDialog stops at the missing site
        // boundary, as the test before this one shows.
        const int dialog = OpenDialog(1200, 3);
        ASSERT_NE(dialog, 0);
        // Cleared before each run, since acceptance is judged by this flag together with the
        // closing value.
        dialogCancelled = 0;
        Steps steps;
        // For the first case nothing is added, and the script consists of Enter alone.
        for (int box : c.pressed) steps = join({steps, pressing(box)});
        steps.push_back(pressEnter);
        dialog_test::ModalScript script(std::move(steps));
        const std::intptr_t closedWith = RunDialog(dialog, convertFeaturesProc, frameWindow);
        CloseDialog(dialog);
        EXPECT_TRUE(script.finished());
        // Enter alone is no proof of acceptance: with no box checked it has to count as a cancel,
        // so both signs are combined.
        EXPECT_EQ(closedWith == kOkId && dialogCancelled == 0, c.accepted);
        EXPECT_EQ(currentDocument->convertHousePlots, c.housePlots);
        EXPECT_EQ(currentDocument->convertRoads, c.roads);
        EXPECT_EQ(currentDocument->convertPaths, c.paths);
        EXPECT_EQ(currentDocument->convertPlateaus, c.plateaus);
    }
}

}  // namespace

namespace {

// ---- the tool-dependent menu items ---------------------------------------------------

class ToolOptionItemsTest : public ItemSettingsDialogTest {
protected:
    static bool enabled(int command) {
        return (dt::GetMenuState(mainMenu, command, dt::MF_BYCOMMAND) & dt::MF_GRAYED) == 0;
    }
    // The result includes the tab and the shortcut behind the name, so the expected texts have to
    // contain them too.
    static std::string text(int command) {
        char t[256] = {};
        dt::GetMenuString(mainMenu, command, t, sizeof t, dt::MF_BYCOMMAND);
        return t;
    }
    // Returns the state of commands 316 to 321 in that order, so the first entry is Drag.
    static std::vector<bool> transforms() {
        std::vector<bool> on;
        for (int c = 316; c <= 321; ++c) on.push_back(enabled(c));
        return on;
    }
    static void addSection() {
        SectionDrawingItem s;
        initItemFromDefaults(Kind::SectionDrawing, &s.header, false);
        const long index = insertItem(&s.header);
        // The table holds a deep copy: the record's own lists are freed here.
        releaseItemBuffers(&s.header);
        // ASSERT_GE is possible because this helper returns void. The helpers that return an index
        // have to use EXPECT_GE, since a failed ASSERT returns without a value.
        ASSERT_GE(index, 0);
        int count = 0;
        kindRecordHeader(Kind::SectionDrawing, static_cast<int>(index), count)->state = StateSelected;
    }
};

// The name of the settings item follows the selection before the tool: with the line tool current,
// one selected arc is enough to change it. Family 7 has no items of its own to select, so the
// plain name comes back and the command is greyed.
TEST_F(ToolOptionItemsTest, TheFamilyNamesSelectAllAndSettingsAndASelectionNamesSettings) {
    clickFamily(15);
    updateToolOptionItems();
    EXPECT_EQ(text(308), "Select All Lines\tCtrl + A");
    EXPECT_EQ(text(416), "Line Settings ...\tCtrl + T");
    EXPECT_TRUE(enabled(416));
    addArc(3.0, true);
    updateToolOptionItems();
    EXPECT_EQ(text(416), "Arc-Circle Settings ...\tCtrl + T");
    clickFamily(7);
    updateToolOptionItems();
    EXPECT_EQ(text(308), "Select All\tCtrl + A");
    EXPECT_FALSE(enabled(308));
}

// The allowed commands add up over the selection: a section alone permits Drag, and adding a line
// turns on all six, even though the section is still selected.
TEST_F(ToolOptionItemsTest, WithTheSelectionToolASectionAllowsDragOnlyAndALineAllSix) {
    clickFamily(1);
    updateToolOptionItems();
    EXPECT_EQ(transforms(), std::vector<bool>(6, false));
    addSection();
    updateToolOptionItems();
    EXPECT_EQ(transforms(), (std::vector<bool>{true, false, false, false, false, false}));
    addLine(2, true);
    updateToolOptionItems();
    EXPECT_EQ(transforms(), std::vector<bool>(6, true));
    // A trip to a 3D view and back: greyed there, Drag alone again in the plan.
    deselectAll();
    addSection();
    updateToolOptionItems();
    // 3D Shading needs no surface; its picture is not rendered here.
    int (*const savedRender)() = renderActiveView3D;
    renderActiveView3D = [] { return 1; };
    DispatchMenuCommand(513, 0);
    runSteps();
    // Put back before the ASSERT below, which could otherwise leave the test with the replacement
    // still in place for later tests.
    renderActiveView3D = savedRender;
    ASSERT_EQ(currentDocument->viewKind, kShadingView);
    EXPECT_EQ(transforms(), std::vector<bool>(6, false));
    EXPECT_FALSE(enabled(416));
    // No call to updateToolOptionItems follows this switch, nor the one to 3D before it. Changing
    // the view has to refresh the items by itself.
    DispatchMenuCommand(510, 0);
    runSteps();
    EXPECT_EQ(transforms(), (std::vector<bool>{true, false, false, false, false, false}));
    // Outside the selection tool the six stay greyed.
    clickFamily(15);
    updateToolOptionItems();
    EXPECT_EQ(transforms(), std::vector<bool>(6, false));
}

}  // namespace

namespace {

// ---- the layer list ------------------------------------------------------------------

std::vector<std::string> layerRows(int id, int* selectedValue) {
    // Works only inside a step, while the dialog is open. If the control is missing, the rows come
    // back empty and selectedValue is left untouched, so callers start it at -1 to tell this from
    // 0, no row chosen.
    const int dialog = dialogOfWindow(shown());
    auto* control = static_cast<ScrollListWControl*>(getItemObject(dialog, id));
    std::vector<std::string> rows;
    if (!control) return rows;
    ListWControl& list = control->list;
    // Rows of the list count from 1. A row without a text cell still adds an empty string, which
    // keeps the positions in step with the list.
    for (int r = 1; r <= list.rowCount; ++r) {
        char text[256] = {};
        if (auto* cell = static_cast<TextWControl*>(list.cellAt(ListWControl::kTextKey, 1, r)))
            cell->getText(text, sizeof text);
        rows.push_back(text);
    }
    *selectedValue = list.selectedRow > 0 ? list.rowValue(list.selectedRow) : 0;
    return rows;
}

TEST_F(ItemSettingsDialogTest, Dialog1102_TheLayerListShowsTheLiveLayersAndTheSharedLayer) {
    clickFamily(15);
    std::vector<std::string> names;
    for (int i = 0; i < currentDocument->layers.count; ++i) {
        LayerRecord layer;
        // Layers that getLayerAt turns down are left out. The names stay in table order, and the
        // dialog must list them in the same order.
        if (getLayerAt(&layer, i)) names.push_back(layer.name);
    }
    ASSERT_GT(names.size(), 2u);
    // Two lines on one layer show it chosen; on two layers no row is chosen.
    struct Case {
        std::int32_t first, second, chosen;
    };
    for (const Case& c : {Case{117, 117, 117}, Case{117, 118, 0}}) {
        SCOPED_TRACE(c.second);
        for (std::int32_t layer : {c.first, c.second}) {
            const int index = addLine(2, true);
            // The layer is written into the inserted record, because addLine has no argument for
            // it.
            tableRecord<LineItem>(currentDocument->lines, index)->props.layerId = layer;
        }
        std::vector<std::string> rows;
        int chosen = -1;
        run(kSettingsCommand, {[&] {
                rows = layerRows(112, &chosen);
                pressEsc();
            }});
        EXPECT_EQ(rows, names);
        EXPECT_EQ(chosen, c.chosen);
        // Needed before the next case: the lines on layer 117 would otherwise still count as part
        // of the selection.
        deselectAll();
    }
}

}  // namespace

namespace {

// ---- the attribute record ------------------------------------------------------------

TEST(SettingsRecordTest, MergeDropsWhatEqualsTheSharedValueAndKeepsTheRest) {
    // In gathered a flag means the selected items share the value; in apply it means the value is
    // to be written. The merge clears a flag in apply when both are set and the values agree.
    ArcSettings gathered;
    gathered.common.layerEqual = gathered.common.colourEqual = gathered.common.penWidthEqual = true;
    gathered.common.layer = 117;
    gathered.common.colour = 4;
    gathered.common.penWidth = 0.5;
    gathered.common.lineStyleEqual = false;  // the selection's line types differ
    ArcSettings apply;
    apply.common.layerEqual = apply.common.colourEqual = apply.common.penWidthEqual = true;
    apply.common.lineStyleEqual = true;
    apply.common.layer = 117;            // the same layer: dropped
    apply.common.colour = 5;             // another pen: kept
    // The small offset imitates rounding on the way through a text field, which must not count as
    // a change.
    apply.common.penWidth = 0.5 + 5e-9;  // within 1e-8: dropped
    apply.common.lineStyle = 0;          // the old types differed: kept
    dropUnchangedCommon(apply.common, gathered.common);
    EXPECT_FALSE(apply.common.layerEqual);
    EXPECT_TRUE(apply.common.colourEqual);
    EXPECT_FALSE(apply.common.penWidthEqual);
    EXPECT_TRUE(apply.common.lineStyleEqual);

    FlaggedValue<std::string> font{true, "arial"};
    dropUnchanged(font, FlaggedValue<std::string>{true, "ARIAL"});
    EXPECT_FALSE(font.set) << "names compare without regard to case";
    FlaggedValue<double> size{true, 3.0};
    // The values are equal, but the first argument stays set because the second has no shared
    // value to compare with.
    dropUnchanged(size, FlaggedValue<double>{false, 3.0});
    EXPECT_TRUE(size.set) << "nothing shared, nothing to drop";
}

// The two functions are inverse only for 1 to 5. Type 7 becomes row 0, and row 0 does not lead
// back to 7.
TEST(SettingsRecordTest, LineTypesOneToFiveAreTheirRowsAndEverythingElseIsSolid) {
    for (int type : {-1, 0, 6, 7, 255}) EXPECT_EQ(lineTypeToIndex(type), 0) << type;
    for (int type = 1; type <= 5; ++type) {
        EXPECT_EQ(lineTypeToIndex(type), type);
        EXPECT_EQ(indexToLineType(type), type);
    }
    EXPECT_EQ(indexToLineType(-1), 0);
    EXPECT_EQ(indexToLineType(6), 0);
}

// The dialog must not present an unlisted type as solid: two lines of type 7 share their type, yet
// no row is chosen, although lineTypeToIndex(7) is 0.
TEST_F(ItemSettingsDialogTest, Dialog1102_LineTypesAboveFiveAndUnknownLayersShowNothing) {
    clickFamily(15);
    struct Case {
        int firstType, secondType;
        std::int32_t layer;
        int shownType;  // the row chosen; -1 none
        std::string pen;
    };
    // A layer no longer in the table selects no row and raises nothing.
    for (const Case& c : {Case{2, 7, 117, -1, "4"}, Case{7, 7, 117, -1, "4"}, Case{3, 3, 999, 3, "4"}}) {
        SCOPED_TRACE(std::to_string(c.firstType) + "/" + std::to_string(c.secondType));
        for (int type : {c.firstType, c.secondType}) {
            // The record is looked up again after each insertion and not kept across the next one,
            // as adding a line may move the table.
            LineItem* line = tableRecord<LineItem>(currentDocument->lines, addLine(4, true));
            line->props.lineStyle = type;
            line->props.layerId = c.layer;
        }
        // The type starts at -2 because CB_GETCURSEL answers -1 for no chosen row, so a step that
        // never ran cannot look like an empty choice.
        int type = -2, chosenLayer = -1;
        std::string pen;
        run(kSettingsCommand, {[&] {
                type = static_cast<int>(dt::SendMessage(dt::GetDlgItem(shown(), 107), dt::CB_GETCURSEL, 0, 0));
                pen = fieldText(109);
                layerRows(112, &chosenLayer);
                pressEsc();
            }});
        EXPECT_EQ(type, c.shownType);
        EXPECT_EQ(pen, c.pen);
        // Layer 999 is not in the table and gives 0, the value for no chosen row, while the type
        // and pen of the same lines are still shown.
        EXPECT_EQ(chosenLayer, c.layer == 999 ? 0 : c.layer);
        deselectAll();
    }
}

}  // namespace
