// The road, path and block model settings dialogs in the running frame under
// the headless backend, opened the way the user opens them (Options >
// Settings... with the family's tool, or a double click on the family in the
// palette) and driven by keys only: the defaults and the document's road
// values they store, the corrections of out-of-range and unreadable entries
// (the dialog stays and stores nothing), the rules between fields (a
// minimum slope above the maximum, bend radii too tight for the width), and
// the selected items changed as one operation.
#include "app/frame_fixture.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/palette_clicks.h"
#include "app/tool_palette.h"
#include "database/block_model_records.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/selection.h"
#include "database/table_walk.h"
#include "desktop/beep.h"
#include "planview/drawing_primitives.h"
#include "records/feature_records.h"
#include "roads/element_sets.h"
#include "roads/lane_records.h"

namespace {

using Steps = std::vector<std::function<void()>>;

// Values for the document's unit word. The fixture sets metres, so a typed length equals the
// stored one; the block model range test goes through all three, where "200000" in millimetres is
// stored as 200 m.
constexpr int kMetres = 3;
constexpr int kMillimetres = 0;
constexpr int kFeet = 10;
// run() splits this number into 400 and 16 for the two arguments of DispatchMenuCommand, while the
// undo number is passed whole with 0 as the second argument.
constexpr int kSettingsCommand = 416;
constexpr int kUndoCommand = 301;
constexpr int kRoadFamily = 10;
constexpr int kPathFamily = 11;
constexpr int kBlockModelFamily = 13;
// Tests that compare the whole log with a vector holding just this record check three things at
// once: that there was a beep, that it was this one, and that no second one followed.
constexpr dt::BeepRecord kCorrectionBeep{700, 150};
// Enough Tab presses to go round the road dialog's fields once.
constexpr int kTabsAround = 14;

// Looked up at every call and not kept, because the steps are built before the dialog exists. It
// means the dialog only while a step runs inside it, so the helpers below belong in steps and not
// after run() has returned.
dt::HWND box() { return dt::GetActiveWindow(); }

// The buffer starts zeroed, so a control without text reads as an empty string. The tests use that
// to recognise a field left blank because the selected items differ.
std::string fieldText(int id) {
    char text[256] = {};
    dt::GetDlgItemText(box(), id, text, sizeof text);
    return text;
}
// strtod gives 0 for blank or unreadable text, so this cannot tell an empty field from a zero. Use
// fieldText where that matters.
double fieldNumber(int id) { return std::strtod(fieldText(id).c_str(), nullptr); }
bool enabled(int id) { return dt::IsWindowEnabled(dt::GetDlgItem(box(), id)); }

// The dialogs show slopes in percent while records and settings hold degrees; these two functions
// are inverses. For example angleOf(100) is 45 degrees, angleOf(12) about 6.84, and percentOf(45)
// gives 100 again.
double percentOf(double degrees) { return std::tan(degrees * M_PI / 180.0) * 100.0; }
double angleOf(double percent) { return std::atan2(percent, 100.0) * 180.0 / M_PI; }

void pressEnter() { dt::injectKeyPress(dt::VK_RETURN); }
void pressEsc() { dt::injectKeyPress(dt::VK_ESCAPE); }

// Only builds the steps; the typing happens when a script runs them. kTabsAround is handed over as
// the limit for finding the field.
Steps typing(int id, const std::string& text) {
    Steps steps;
    dialog_test::typeIntoEdit(steps, id, text, kTabsAround);
    return steps;
}

using dialog_test::join;
using dialog_test::step;

// Tab until the control has the focus, then Space.
Steps pressing(int id) {
    Steps steps;
    // The number of steps is fixed, but each looks at the focus when it runs: once the control has
    // it, the remaining ones do nothing and the final Space lands there. One Tab per step gives
    // the dialog a tick to move the focus before the next step reads it.
    for (int k = 0; k < kTabsAround; ++k)
        steps.push_back([id] {
            if (dt::GetFocus() != dt::GetDlgItem(box(), id)) dt::injectKeyPress(dt::VK_TAB);
        });
    steps.push_back([] { dt::injectKeyPress(dt::VK_SPACE); });
    return steps;
}

// Holds what the dialog tests share. A test prepares settings or selected items, passes its steps
// to run(), which returns after the dialog has closed, and then compares the document settings,
// the stored defaults or the live lanes with what was typed.
class RoadSettingsDialogTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the lines below write into the settings of
        // currentDocument.
        DrawingFrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
        DocumentSettings& doc = currentDocument->settings;
        doc.unitWords[0] = kMetres;
        // Bend radii the factory road width (3.05 m) allows.
        doc.roadMinBendRadius = 2.0;
        // At 0.6 times the width, 3.05 m needs a radius of at least 1.83 m. With 2.0 and 3.0 in
        // place, a test that leaves width and radii alone gets no correction beep from them.
        doc.roadBendRadius = 3.0;
        dt::clearBeepLog();
    }

    // Options > Settings... with the family's tool, the steps run one per
    // timer tick of the dialog.
    void run(int family, Steps steps) {
        // Does nothing if the family is already chosen. Tests with selected items rely on this:
        // they choose the family first and select afterwards, and a second click here would empty
        // the selection.
        chooseFamily(family);
        // The script must exist before the command is dispatched, because the command opens the
        // modal dialog and the steps run while it is open.
        dialog_test::ModalScript script(std::move(steps));
        DispatchMenuCommand(kSettingsCommand / 100 * 100, kSettingsCommand % 100);
        runSteps();
        // Catches a dialog that closed too early. Where an entry should keep it open, the steps
        // after the first Enter would be left over and this check fails. For the same reason a
        // test must not add a key press after the Enter that closes the dialog.
        EXPECT_TRUE(script.finished()) << "the dialog ended before its steps";
    }

    static void chooseFamily(int family) {
        // Besides keeping the selection, this avoids a needless click on the current family; two
        // clicks there are what opens the settings dialog.
        if (currentToolFamily() == family) return;
        dt::injectClick(palette_clicks::familyButton(family));
        runSteps();
        ASSERT_EQ(currentToolFamily(), family);
    }

    // A straight lane of one road or path segment 4 m wide along y, with
    // its slopes along the centre line and its colour.
    static int addLane(std::uint32_t type, double y, double maxSlope, double minSlope, int colour,
                       bool selected) {
        // The segment runs 30 m in x at the given y. Callers place lanes 20 m apart, so the 4 m
        // wide strips do not touch. Slopes are in degrees, which is why callers pass them through
        // angleOf.
        DBLaneSegment s;
        EXPECT_TRUE(s.buildStraight({0, y, 0}, {30, y, 0}, 4.0, true));
        s.props.flags |= type;
        s.props.colour = colour;
        s.maxSlope = maxSlope;
        s.minSlope = minSlope;
        DBLane lane;
        EXPECT_TRUE(makeTemporaryLane(lane) && lane.segments.reset(5, 5));
        EXPECT_TRUE(lane.appendSegment(s));
        EXPECT_TRUE(lane.calcBounds());
        // Gives each lane an operation of its own. An undo after the dialog then takes back only
        // the dialog's change and leaves the lanes in place.
        newOperationSerial();
        const int index = insertItemChecked(&lane.header, -1);
        EXPECT_GE(index, 0);
        // The selection is set on the record in the table, not on the local lane, which served
        // only for the insertion.
        if (selected) laneRecord(index)->header.state = StateSelected;
        return index;
    }
    static DBLane* laneRecord(int index) {
        int count = 0;
        // The cast relies on the header being the first member of DBLane. The count is required by
        // the call and not used here.
        return reinterpret_cast<DBLane*>(kindRecordHeader(Kind::Lane, index, count));
    }
    // The first segment of every live lane, in table order.
    static std::vector<DBLaneSegment> liveSegments() {
        // Collects copies, so a result can still be compared after the tables have changed. Lanes
        // without segments are skipped, which keeps elementAt(0) within range, and a state of zero
        // or below leaves out records that are no longer live.
        std::vector<DBLaneSegment> out;
        forEachRecord(ItemTable::Lanes, [&](ItemHeader& h, int) {
            const DBLane& lane = recordAs<DBLane>(h);
            if (h.state > 0 && lane.segments.usedCount() > 0) out.push_back(*lane.segments.elementAt(0));
        });
        return out;
    }

    template <class Record>
    static Record defaultsOf(ItemKind kind) {
        // The record is filled from the defaults and its buffers are released before it is
        // returned, so callers have nothing to free but may use only its plain values, such as
        // width, slopes and colour.
        Record r;
        initItemFromDefaults(kind, &r.header, false);
        releaseItemBuffers(&r.header);
        return r;
    }
};

// ---- roads ----------------------------------------------------------------------------

namespace road {
// Control numbers are kept per dialog because they overlap: 126 is the minimum slope here and the
// colour in the path dialog. Number 103 is read as the title in all three dialogs.
constexpr int kWidth = 112;
constexpr int kMinimumRadius = 115;
constexpr int kPreferredRadius = 135;
constexpr int kSlantUp = 113;
constexpr int kSlantDown = 114;
constexpr int kMaxSlope = 125;
constexpr int kMinSlope = 126;
constexpr int kColour = 132;
constexpr int kMakeSlopes = 147;
constexpr int kMode = 148;
}  // namespace road

TEST_F(RoadSettingsDialogTest, Dialog1016_DefaultsShowTheDocumentsRoadValuesAndOkStoresThem) {
    DocumentSettings& doc = currentDocument->settings;
    // Set before the dialog opens and different from the fixture's values, so the texts read in
    // the first step can only match if they come from the document. The stored angle of about
    // 26.57 degrees has to appear as 50 percent.
    doc.roadSlantUp = angleOf(50);
    doc.roadSlantDown = angleOf(40);
    doc.roadMinBendRadius = 3.0;
    doc.roadBendRadius = 4.0;
    const RoadItem before = defaultsOf<RoadItem>(Kind::Road);
    std::string title, mode, width, slantUp, minRadius;
    run(kRoadFamily,
        join({step([&] {
                  title = fieldText(103);
                  mode = fieldText(road::kMode);
                  width = fieldText(road::kWidth);
                  slantUp = fieldText(road::kSlantUp);
                  minRadius = fieldText(road::kMinimumRadius);
              }),
              typing(road::kWidth, "5"), typing(road::kMinimumRadius, "3.5"),
              typing(road::kPreferredRadius, "7"), typing(road::kSlantUp, "150"),
              typing(road::kSlantDown, "25"), typing(road::kMaxSlope, "12"), typing(road::kMinSlope, "2"),
              typing(road::kColour, "9"), pressing(road::kMakeSlopes), step(pressEnter)}));
    EXPECT_EQ(title, "Road Settings");
    EXPECT_EQ(mode, "Default");
    // The text needs to agree with the stored width only to half a unit of the second decimal.
    EXPECT_NEAR(std::strtod(width.c_str(), nullptr), before.width, 0.005) << width;
    EXPECT_DOUBLE_EQ(std::strtod(slantUp.c_str(), nullptr), 50.0) << slantUp;
    EXPECT_DOUBLE_EQ(std::strtod(minRadius.c_str(), nullptr), 3.0) << minRadius;
    // The typed values break no rule, so a single Enter closes the dialog silently: 3.5 is above
    // 0.6 * 5 = 3, the preferred 7 is above 3.5, and the minimum slope 2 is below 12.
    EXPECT_TRUE(dt::beepLog().empty());
    EXPECT_NEAR(doc.roadSlantUp, angleOf(150), 1e-9);
    EXPECT_NEAR(doc.roadSlantDown, angleOf(25), 1e-9);
    EXPECT_DOUBLE_EQ(doc.roadMinBendRadius, 3.5);
    EXPECT_DOUBLE_EQ(doc.roadBendRadius, 7.0);
    const RoadItem now = defaultsOf<RoadItem>(Kind::Road);
    EXPECT_DOUBLE_EQ(now.width, 5.0);
    // slopeLimit1 takes the maximum slope and slopeLimit2 the minimum, both converted from percent
    // to degrees.
    EXPECT_NEAR(now.slopeLimit1, angleOf(12), 1e-9);
    EXPECT_NEAR(now.slopeLimit2, angleOf(2), 1e-9);
    EXPECT_EQ(now.props.colour, 9);
    // Space toggles the box, so the expected value is the opposite of the earlier default,
    // whichever that was.
    EXPECT_EQ(now.makeSlopes, before.makeSlopes ? 0 : 1);
}

TEST_F(RoadSettingsDialogTest, Dialog1016_RadiiTooTightForTheWidthAreRaisedWithOneBeepAndTaken) {
    // With width 10 the limit is 6. For 4 / 5 both radii rise to 6 with one beep between them; for
    // 4 / 8 only the minimum rises; for 7 / 6.5 the preferred radius follows the minimum to 7; 6 /
    // 6 lies exactly on the limit and passes without a beep.
    struct Case {
        const char* width;
        const char* minimum;
        const char* preferred;
        double minimumStored, preferredStored;
        std::size_t beeps;
    };
    // 0.6 times the width is the tightest bend; the preferred radius is at
    // least the minimum.
    for (const Case& c : {Case{"10", "4", "5", 6.0, 6.0, 1}, Case{"10", "4", "8", 6.0, 8.0, 1},
                          Case{"10", "7", "6.5", 7.0, 7.0, 1}, Case{"10", "6", "6", 6.0, 6.0, 0}}) {
        SCOPED_TRACE(std::string(c.minimum) + " / " + c.preferred);
        dt::clearBeepLog();
        // One Enter: the rules between fields close the dialog.
        run(kRoadFamily, join({typing(road::kWidth, c.width), typing(road::kMinimumRadius, c.minimum),
                               typing(road::kPreferredRadius, c.preferred), step(pressEnter)}));
        EXPECT_EQ(dt::beepLog().size(), c.beeps);
        EXPECT_DOUBLE_EQ(currentDocument->settings.roadMinBendRadius, c.minimumStored);
        EXPECT_DOUBLE_EQ(currentDocument->settings.roadBendRadius, c.preferredStored);
        // The width is stored as typed in every case: the radii give way to it, not the other way
        // round.
        EXPECT_DOUBLE_EQ(defaultsOf<RoadItem>(Kind::Road).width, 10.0);
    }
}

TEST_F(RoadSettingsDialogTest, Dialog1016_AMinimumSlopeAboveTheMaximumBecomesTheMaximum) {
    // One Enter: the rule between the two closes the dialog with the
    // corrected value.
    run(kRoadFamily, join({typing(road::kMaxSlope, "5"), typing(road::kMinSlope, "8"), step(pressEnter)}));
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
    const RoadItem now = defaultsOf<RoadItem>(Kind::Road);
    // The maximum stays at the typed 5 percent, about 2.86 degrees, and the minimum comes down
    // from 8 to meet it.
    EXPECT_NEAR(now.slopeLimit1, angleOf(5), 1e-9);
    EXPECT_NEAR(now.slopeLimit2, angleOf(5), 1e-9);
}

TEST_F(RoadSettingsDialogTest, Dialog1016_BadEntriesAreCorrectedTheDialogStaysAndNothingIsStored) {
    // Taken once before the loop and valid for all cases, because no case may store anything. The
    // copies also supply the values expected back after unreadable text.
    const DocumentSettings docBefore = currentDocument->settings;
    const RoadItem before = defaultsOf<RoadItem>(Kind::Road);
    // A readable number goes to the nearer limit: width 0.001 becomes 0.01 and 20000 becomes
    // 10000. Text such as "abc" or "1e400" has no usable value and brings the old one back, with
    // slopes compared in percent as the field shows them.
    struct Case {
        int field;
        const char* typed;
        double shown;  // what the field reads after the correction
    };
    // Unreadable text (no number, one beyond any field, not finite) gets the
    // value shown before back.
    for (const Case& c :
         {Case{road::kWidth, "0.001", 0.01}, Case{road::kWidth, "20000", 10000.0},
          Case{road::kWidth, "abc", before.width}, Case{road::kWidth, "1e400", before.width},
          Case{road::kMaxSlope, "1300", 1200.0}, Case{road::kMinSlope, "-4", 0.0},
          Case{road::kMaxSlope, "nan", percentOf(before.slopeLimit1)}, Case{road::kSlantUp, "60000", 50000.0},
          Case{road::kSlantDown, "1e300", percentOf(docBefore.roadSlantDown)},
          Case{road::kMinimumRadius, "x", docBefore.roadMinBendRadius},
          Case{road::kPreferredRadius, "inf", docBefore.roadBendRadius}}) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        dt::clearBeepLog();
        // No case expects a negative value, so the comparison below fails if the reading step
        // never ran.
        double after = -1.0;
        run(kRoadFamily, join({typing(c.field, c.typed), step(pressEnter), step([&] {
                                   // This step runs only if the Enter before it left the dialog
                                   // open. Esc then closes the dialog without taking the corrected
                                   // value, which a further Enter would store.
                                   after = fieldNumber(c.field);
                                   pressEsc();
                               })}));
        EXPECT_NEAR(after, c.shown, 0.005);
        EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
        const DocumentSettings& doc = currentDocument->settings;
        // Compared exactly and without a tolerance: even a trip from degrees to percent and back
        // could change the last bits, and that would count as a store.
        EXPECT_EQ(doc.roadSlantUp, docBefore.roadSlantUp);
        EXPECT_EQ(doc.roadSlantDown, docBefore.roadSlantDown);
        EXPECT_EQ(doc.roadMinBendRadius, docBefore.roadMinBendRadius);
        EXPECT_EQ(doc.roadBendRadius, docBefore.roadBendRadius);
        const RoadItem now = defaultsOf<RoadItem>(Kind::Road);
        EXPECT_EQ(now.width, before.width);
        EXPECT_EQ(now.slopeLimit1, before.slopeLimit1);
        EXPECT_EQ(now.slopeLimit2, before.slopeLimit2);
    }
}

TEST_F(RoadSettingsDialogTest, Dialog1016_TheCorrectedValueIsTakenByTheNextOk) {
    // 50000 % is shown as typed; the angle stored is that slope's.
    run(kRoadFamily, join({typing(road::kSlantUp, "60000"), step(pressEnter), step(pressEnter)}));
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
    EXPECT_NEAR(currentDocument->settings.roadSlantUp, angleOf(50000), 1e-9);
}

TEST_F(RoadSettingsDialogTest, Dialog1016_SelectedRoadsShowWhatTheyShareAndOkChangesThemAsOneOperation) {
    chooseFamily(kRoadFamily);  // choosing a family empties the selection
    addLane(LaneSegmentFlag::Road, 0, angleOf(10), angleOf(1), 4, true);
    addLane(LaneSegmentFlag::Road, 20, angleOf(10), angleOf(2), 4, true);
    addLane(LaneSegmentFlag::Path, 40, angleOf(10), angleOf(1), 4, true);
    // Read after the lanes are in, since each addLane starts a new operation itself.
    const std::int32_t serial = currentDocument->currentSerial;
    std::string mode, maxSlope, minSlope, radius, colour;
    // Each flag starts at the opposite of what is expected, so none of the checks can pass without
    // the reading step.
    bool widthEnabled = true, radiusEnabled = true, slantEnabled = false;
    run(kRoadFamily, join({step([&] {
                               mode = fieldText(road::kMode);
                               maxSlope = fieldText(road::kMaxSlope);
                               minSlope = fieldText(road::kMinSlope);
                               radius = fieldText(road::kMinimumRadius);
                               colour = fieldText(road::kColour);
                               widthEnabled = enabled(road::kWidth);
                               radiusEnabled = enabled(road::kPreferredRadius);
                               slantEnabled = enabled(road::kSlantUp);
                           }),
                           typing(road::kColour, "7"), step(pressEnter)}));
    EXPECT_EQ(mode, "Selected : 2") << "the path does not count";
    EXPECT_DOUBLE_EQ(std::strtod(maxSlope.c_str(), nullptr), 10.0) << maxSlope;
    EXPECT_EQ(minSlope, "") << "1 % and 2 % differ";
    EXPECT_EQ(radius, "");
    EXPECT_EQ(colour, "4");
    EXPECT_FALSE(widthEnabled);
    EXPECT_FALSE(radiusEnabled);
    EXPECT_TRUE(slantEnabled);
    // Both roads change under one new serial, which is what lets the single undo below restore
    // them together.
    EXPECT_EQ(currentDocument->currentSerial, serial + 1);
    // The colours of the roads and of the path.
    auto colours = [] {
        // A multiset, because changed lanes move to new table slots and their order is not the
        // point. The flag in each pair keeps the path apart from the roads.
        std::multiset<std::pair<bool, int>> c;
        for (const DBLaneSegment& s : liveSegments())
            c.insert({(s.props.flags & LaneSegmentFlag::Road) != 0, s.props.colour});
        return c;
    };
    using Colours = std::multiset<std::pair<bool, int>>;
    EXPECT_EQ(colours(), (Colours{{true, 7}, {true, 7}, {false, 4}}));
    // Only the colour was typed, so the slopes must come through unchanged, including on the roads
    // that were stored again.
    for (const DBLaneSegment& s : liveSegments()) EXPECT_NEAR(s.maxSlope, angleOf(10), 1e-9) << "untouched";
    DispatchMenuCommand(kUndoCommand, 0);
    EXPECT_EQ(colours(), (Colours{{true, 4}, {true, 4}, {false, 4}}));
}

TEST_F(RoadSettingsDialogTest, Dialog1016_ASlopeGivenAloneIsHeldByTheOtherSlopesOfTheSelection) {
    // Trace: maximum 4 is below the larger minimum 6 and becomes 6; minimum 25 is above the
    // smaller maximum 20 and becomes 20; maximum 15 fits both roads and is stored as typed.
    struct Case {
        int field;  // typed into; the other is left as shown
        const char* typed;
        double stored;  // percent, into the field of every selected road
    };
    // The selection's minima are 3 % and 6 %, maxima 20 % and 30 %: a
    // maximum alone is at least 6 %, a minimum alone at most 20 %.
    chooseFamily(kRoadFamily);
    double y = 0.0;
    for (const Case& c : {Case{road::kMaxSlope, "4", 6.0}, Case{road::kMinSlope, "25", 20.0},
                          Case{road::kMaxSlope, "15", 15.0}}) {
        SCOPED_TRACE(c.typed);
        // Lanes of earlier cases stay in the document. Left selected, they would add their own
        // slopes to the limits this case is computed from.
        deselectAll();
        addLane(LaneSegmentFlag::Road, y, angleOf(20), angleOf(3), 4, true);
        addLane(LaneSegmentFlag::Road, y + 20, angleOf(30), angleOf(6), 4, true);
        // Moves the next pair clear of this one: the cases use y = 0 and 20, 40 and 60, 80 and
        // 100.
        y += 40;
        dt::clearBeepLog();
        // One Enter: the rule closes the dialog with the corrected value.
        run(kRoadFamily, join({typing(c.field, c.typed), step(pressEnter)}));
        // A beep is due exactly when the stored value differs from the typed one, as with 4
        // against 6.
        EXPECT_EQ(dt::beepLog().size(), c.stored == std::strtod(c.typed, nullptr) ? 0u : 1u);
        // The two changed lanes come last in the table.
        const std::vector<DBLaneSegment> live = liveSegments();
        // Must stop the test on failure: with fewer than two segments the unsigned live.size() - 2
        // below would wrap round.
        ASSERT_GE(live.size(), 2u);
        for (std::size_t k = live.size() - 2; k < live.size(); ++k)
            EXPECT_NEAR(c.field == road::kMaxSlope ? live[k].maxSlope : live[k].minSlope, angleOf(c.stored),
                        1e-9);
    }
}

TEST_F(RoadSettingsDialogTest, Dialog1016_ADoubleClickOnTheRoadFamilyOpensTheDialog) {
    // With the family already current, the two clicks below act as a double click on it and not as
    // a change of tool.
    chooseFamily(kRoadFamily);
    const dt::Point p = palette_clicks::familyButton(kRoadFamily);
    std::string title;
    // Set up before the clicks, as the dialog opens and runs its steps while they are processed.
    dialog_test::ModalScript script({[&] {
        title = fieldText(103);
        pressEsc();
    }});
    // No runSteps between the clicks: both are queued at the same point and handled together.
    dt::injectClick(p);
    dt::injectClick(p);
    runSteps();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(title, "Road Settings");
}

// ---- paths ----------------------------------------------------------------------------

namespace path {
constexpr int kWidth = 109;
constexpr int kMaxSlope = 120;
constexpr int kMinSlope = 121;
constexpr int kColour = 126;
constexpr int kPreferredRadius = 129;
constexpr int kMode = 139;
}  // namespace path

TEST_F(RoadSettingsDialogTest, Dialog1018_ARadiusBelowTwiceTheWidthIsRaisedAndTheDialogStays) {
    std::string shown;
    bool open = false;
    // Twice the width of 3 is 6, so 5 is raised. Unlike the radii rule of the road dialog, this
    // one keeps the dialog open, so the raised value is read between two Enters and the second one
    // stores it.
    run(kPathFamily,
        join({typing(path::kWidth, "3"), typing(path::kPreferredRadius, "5"), step(pressEnter), step([&] {
                  shown = fieldText(path::kPreferredRadius);
                  open = fieldText(103) == "Path Settings";
                  pressEnter();
              })}));
    EXPECT_TRUE(open);
    EXPECT_DOUBLE_EQ(std::strtod(shown.c_str(), nullptr), 6.0) << shown;
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
    EXPECT_DOUBLE_EQ(currentDocument->settings.pathBendRadius, 6.0);
    EXPECT_DOUBLE_EQ(defaultsOf<PathItem>(Kind::Path).width, 3.0);
}

TEST_F(RoadSettingsDialogTest, Dialog1018_DefaultsAreStoredAndBadEntriesStoreNothing) {
    run(kPathFamily,
        join({typing(path::kWidth, "1.5"), typing(path::kPreferredRadius, "4"), typing(path::kMaxSlope, "30"),
              typing(path::kMinSlope, "40"), typing(path::kColour, "11"), step(pressEnter)}));
    PathItem now = defaultsOf<PathItem>(Kind::Path);
    EXPECT_DOUBLE_EQ(now.width, 1.5);
    EXPECT_NEAR(now.slopeLimit1, angleOf(30), 1e-9);
    EXPECT_NEAR(now.slopeLimit2, angleOf(30), 1e-9) << "the minimum above the maximum became it";
    EXPECT_EQ(now.props.colour, 11);
    EXPECT_DOUBLE_EQ(currentDocument->settings.pathBendRadius, 4.0);
    for (const char* typed : {"", "abc", "0", "1e500"}) {
        SCOPED_TRACE(typed);
        dt::clearBeepLog();
        Steps steps = join({typing(path::kWidth, typed), step(pressEnter)});
        const bool empty = typed[0] == '\0';
        // An empty width is accepted and closes the dialog on Enter, so an Esc would be left over
        // and fail run(). The other entries are corrected, keep the dialog open and need the Esc
        // to leave without storing.
        if (!empty) steps.push_back(pressEsc);
        run(kPathFamily, steps);
        EXPECT_EQ(dt::beepLog().size(), empty ? 0u : 1u);
        EXPECT_DOUBLE_EQ(defaultsOf<PathItem>(Kind::Path).width, 1.5) << "an empty width keeps the default";
    }
}

TEST_F(RoadSettingsDialogTest, Dialog1018_SelectedPathsTakeTheSlopesAndKeepTheirWidth) {
    chooseFamily(kPathFamily);
    addLane(LaneSegmentFlag::Path, 0, angleOf(10), angleOf(1), 4, true);
    // Selected as well, but of the other family: it must neither count in the mode text nor take
    // the new slope.
    addLane(LaneSegmentFlag::Road, 20, angleOf(10), angleOf(1), 4, true);
    std::string mode;
    bool widthEnabled = true;
    run(kPathFamily, join({step([&] {
                               mode = fieldText(path::kMode);
                               widthEnabled = enabled(path::kWidth);
                           }),
                           typing(path::kMaxSlope, "14"), step(pressEnter)}));
    EXPECT_EQ(mode, "Selected : 1");
    EXPECT_FALSE(widthEnabled);
    const std::vector<DBLaneSegment> segments = liveSegments();
    ASSERT_EQ(segments.size(), 2u);
    // The road kept its slot; the changed path went to a new one.
    EXPECT_NEAR(segments[0].maxSlope, angleOf(10), 1e-9);
    // The path was inserted first but now comes second, because its changed record was stored
    // behind the road. Its former record is no longer live, so the count stays at two.
    EXPECT_NEAR(segments[1].maxSlope, angleOf(14), 1e-9);
    EXPECT_NEAR(segments[1].width(), 4.0, 1e-9);
}

// ---- block models ---------------------------------------------------------------------

namespace blk {
constexpr int kWallColour = 138;
constexpr int kRoofColour = 134;
constexpr int kWallHeight = 119;
constexpr int kPitch = 120;
constexpr int kGable = 122, kHip = 123, kFlat = 124;
constexpr int kMode = 130;
}  // namespace blk

TEST_F(RoadSettingsDialogTest, Dialog1022_WallHeightAndPitchAreHeldToTheirRangesInTheDocumentsUnit) {
    // The range is 0.001 to 200 m, applied in whole display units: in feet the lower limit is 1 ft
    // = 0.3048 m and the upper 656 ft = 199.9488 m, as 657 ft would be 200.2536 m. In millimetres
    // 200000 is exactly the limit and passes. The pitch runs from 0.01 to 89 degrees.
    struct Case {
        int unit;
        int field;
        const char* typed;
        double stored;  // metres or degrees after the second OK
        bool corrected;
    };
    for (const Case& c :
         {Case{kMetres, blk::kWallHeight, "0", 0.001, true},
          Case{kMetres, blk::kWallHeight, "250", 200.0, true},
          Case{kMillimetres, blk::kWallHeight, "200000", 200.0, false},
          Case{kMillimetres, blk::kWallHeight, "0.5", 0.001, true},
          Case{kFeet, blk::kWallHeight, "0.5", 0.3048, true},
          Case{kFeet, blk::kWallHeight, "656", 656 * 0.3048, false},
          Case{kFeet, blk::kWallHeight, "657", 656 * 0.3048, true},
          Case{kMetres, blk::kWallHeight, "abc", 2.0, true}, Case{kMetres, blk::kPitch, "0", 0.01, true},
          Case{kMetres, blk::kPitch, "90", 89.0, true}, Case{kMetres, blk::kPitch, "nan", 30.0, true},
          Case{kMetres, blk::kPitch, "12.5", 12.5, false}}) {
        SCOPED_TRACE(std::string(c.typed) + " in unit " + std::to_string(c.unit));
        currentDocument->settings.unitWords[0] = c.unit;
        // Every case starts from the same defaults. Without this, "abc" and "nan" would fall back
        // to what the previous case stored and not to 2.0 and 30.0.
        BlockModelItem reset = defaultsOf<BlockModelItem>(Kind::BlockModel);
        reset.wallHeight = 2.0;
        reset.pitchAngle = 30.0;
        setDefaultsFromItem(&reset.header);
        dt::clearBeepLog();
        Steps steps = join({typing(c.field, c.typed), step(pressEnter)});
        // Added only after a correction: an accepted entry closes the dialog at the first Enter,
        // and a further step would remain unrun.
        if (c.corrected) steps.push_back(pressEnter);  // the corrected value, taken
        run(kBlockModelFamily, steps);
        EXPECT_EQ(dt::beepLog().size(), c.corrected ? 1u : 0u);
        const BlockModelItem now = defaultsOf<BlockModelItem>(Kind::BlockModel);
        const double stored = c.field == blk::kWallHeight ? now.wallHeight : now.pitchAngle;
        EXPECT_NEAR(stored, c.stored, 1e-12);
        const DocumentSettings& doc = currentDocument->settings;
        EXPECT_NEAR(c.field == blk::kWallHeight ? doc.blockModelWallHeight : doc.blockModelPitch, c.stored,
                    1e-12)
            << "new block models take it from the document";
    }
}

TEST_F(RoadSettingsDialogTest, Dialog1022_ColoursAndRoofTypeBecomeTheDefaults) {
    std::string title, mode;
    run(kBlockModelFamily, join({step([&] {
                                     title = fieldText(103);
                                     mode = fieldText(blk::kMode);
                                 }),
                                 typing(blk::kWallColour, "8"), typing(blk::kRoofColour, "12"),
                                 pressing(blk::kGable), step([] { dt::injectKeyPress(dt::VK_RIGHT); }),
                                 step([] { dt::injectKeyPress(dt::VK_RIGHT); }), step(pressEnter)}));
    EXPECT_EQ(title, "Block Model Settings");
    EXPECT_EQ(mode, "Default");
    const BlockModelItem now = defaultsOf<BlockModelItem>(Kind::BlockModel);
    EXPECT_EQ(now.props.colour, 8);
    EXPECT_EQ(now.props2.colour, 12);
    // Space chooses the first roof button and each Right moves one further, from gable over hip to
    // flat, which is stored as 3.
    EXPECT_EQ(now.roofType, 3);
    EXPECT_EQ(currentDocument->settings.blockModelWallColour, 8);
    EXPECT_EQ(currentDocument->settings.blockModelRoofColour, 12);
}

TEST_F(RoadSettingsDialogTest, Dialog1022_SelectedModelsWithDifferentRoofsShowNoRoofAndOkKeepsEach) {
    auto addModel = [](double x, int roofType) {
        BlockModelItem m;
        m.header.kind = Kind::BlockModel;
        initBlockModelRecord(&m);
        // A 4 m square whose fifth node repeats the first to close the outline.
        const Point3D nodes[5] = {{x, 0, 0}, {x + 4, 0, 0}, {x + 4, 4, 0}, {x, 4, 0}, {x, 0, 0}};
        for (int i = 0; i < 5; ++i) setBlockModelNode(&m, nodes[i], i);
        m.wallHeight = 3.0;
        m.pitchAngle = 30.0;
        m.roofType = roofType;
        m.props.colour = 5;
        const int index = static_cast<int>(insertItem(Kind::BlockModel, &m.header));
        freeBlockModelRecord(&m);
        EXPECT_GE(index, 0);
        int count = 0;
        kindRecordHeader(Kind::BlockModel, index, count)->state = StateSelected;
    };
    chooseFamily(kBlockModelFamily);
    addModel(0, 1);
    addModel(10, 2);
    // Read once after both insertions and used twice: the first OK must leave it as it is, the
    // second must raise it by exactly one.
    const std::int32_t serial = currentDocument->currentSerial;
    std::vector<int> checks;
    std::string mode, height, colour;
    run(kBlockModelFamily, join({step([&] {
                                     for (int id : {blk::kGable, blk::kHip, blk::kFlat})
                                         checks.push_back(dt::IsDlgButtonChecked(box(), id));
                                     mode = fieldText(blk::kMode);
                                     height = fieldText(blk::kWallHeight);
                                     colour = fieldText(blk::kWallColour);
                                 }),
                                 step(pressEnter)}));
    // The models have roof types 1 and 2, so no button may be checked; a checked one would claim a
    // shared roof.
    EXPECT_EQ(checks, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(mode, "Selected : 2");
    EXPECT_DOUBLE_EQ(std::strtod(height.c_str(), nullptr), 3.0) << height;
    EXPECT_EQ(colour, "5");
    EXPECT_EQ(currentDocument->currentSerial, serial) << "nothing changed, nothing applied";
    std::vector<int> roofs;
    forEachRecord(ItemTable::BlockModels, [&](ItemHeader& h, int) {
        if (h.state > 0) roofs.push_back(recordAs<BlockModelItem>(h).roofType);
    });
    EXPECT_EQ(roofs, (std::vector<int>{1, 2}));

    // A pitch typed: both models take it, each keeping its roof, as one
    // operation.
    // The tool's cancel after Settings... emptied the selection: both again.
    forEachRecord(ItemTable::BlockModels, [](ItemHeader& h, int) {
        if (h.state > 0) h.state = StateSelected;
    });
    run(kBlockModelFamily, join({typing(blk::kPitch, "40"), step(pressEnter)}));
    EXPECT_EQ(currentDocument->currentSerial, serial + 1);
    std::vector<std::pair<int, double>> models;
    forEachRecord(ItemTable::BlockModels, [&](ItemHeader& h, int) {
        if (h.state > 0)
            models.push_back({recordAs<BlockModelItem>(h).roofType, recordAs<BlockModelItem>(h).pitchAngle});
    });
    // Both models have the new pitch, and types 1 and 2 survive although the dialog had no roof
    // chosen when OK was pressed.
    EXPECT_EQ(models, (std::vector<std::pair<int, double>>{{1, 40.0}, {2, 40.0}}));
}

}  // namespace
