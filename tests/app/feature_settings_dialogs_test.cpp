// The settings dialogs of the site features, section drawings and fills in
// the running frame under the headless backend, opened by a double click on
// their palette family or by Options > Settings... and driven by keys only:
// what they show of a selection or of the defaults, what OK changes (one
// operation on the selection, or the defaults and the document's own
// settings), and the corrections of bad entries, which store nothing.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "app/default_settings.h"
#include "app/frame_fixture.h"
#include "app/palette_clicks.h"
#include "app/preferences.h"
#include "app/settings_dialog_keys.h"
#include "app/tool_palette.h"
#include "database/document_tables.h"
#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "database/table_walk.h"
#include "desktop/beep.h"
#include "planview/drawing_primitives.h"
#include "records/contour_line.h"
#include "records/feature_records.h"
#include "support/contour_lines.h"
#include "support/labelled_contour.h"
#include "tools/input_wcontrol.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/list_controls.h"
#include "ui/dialog_control_classes.h"
#include "ui/feature_settings_dialogs.h"
#include "ui/item_settings_fields.h"

namespace {

using namespace settings_keys;

// The three unit constants are values for settings.unitWords[0], the document's length unit. SetUp
// starts each case in metres; the cases that check conversions set millimetres or feet themselves,
// before they open the dialog.
constexpr int kMetres = 3;
constexpr int kMillimetres = 0;
constexpr int kSettingsCommand = 416;
constexpr int kPointFamily = 4;
constexpr int kBoundaryFamily = 2;
constexpr int kHousePlotFamily = 9;
constexpr int kHotspotFamily = 12;
constexpr int kContourFamily = 5;
constexpr int kScanLabelFamily = 6;
constexpr int kFeet = 10;
constexpr int kSectionFamily = 3;
constexpr int kFillFamily = 22;
// Bits of a point's props.flags. A point that carries either of them counts as a feature point
// below: the two together make the mask 0x440000 that isFeaturePoint tests, so a record with
// neither bit drops out of the colour and elevation lists.
constexpr std::uint32_t kPlacedPoint = 0x40000;
constexpr std::uint32_t kHotspotFlag = 0x400000;

// How a case opens its dialog: Options > Settings... with the family
// current, or a double click on the family's button.
enum class Opening { Settings, DoubleClick };

// A case hands run() a list of steps. The steps read controls into locals captured by reference
// while the dialog is up, because the controls can no longer be asked once run() returns; the
// checks on those locals and on the document follow afterwards. Change the state of the document
// before the call, and judge the outcome after it.
class FeatureSettingsDialogTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        // This follows the base set-up because it writes through currentDocument. In metres, a
        // typed elevation such as 6.5 is stored as 6.5, so cases that do not set a unit can
        // compare the typed number directly.
        currentDocument->settings.unitWords[0] = kMetres;
        ASSERT_TRUE(loadPaletteTable());
        // Several cases compare the whole beep log with an empty list or with one entry, so it has
        // to start empty here.
        dt::clearBeepLog();
    }
    void TearDown() override {
        // The script is dropped before the frame it drives is taken down. A run that reached its
        // end has emptied the pointer already, and resetting an empty pointer does nothing.
        script_.reset();
        DrawingFrameTest::TearDown();
    }

    // The click is only queued by the injection, so the steps have to run before the current
    // family is read. A failed ASSERT leaves this helper alone, not the case that called it.
    static void clickFamily(int family) {
        dt::injectClick(palette_clicks::familyButton(family));
        runSteps();
        ASSERT_EQ(currentToolFamily(), family);
    }

    // Opens the family's dialog and runs the steps, one per timer tick. A
    // click on a family clears the selection: a case that selects items
    // chooses the family first and opens the dialog with Settings...
    void run(int family, Opening opening, Steps steps) {
        // Skipping the click when the family is current already is what keeps a selection alive:
        // the case clicks the family, selects its items, and this line then leaves them selected.
        // With another family current, the click would clear them before the dialog could show
        // them.
        if (opening == Opening::Settings && currentToolFamily() != family) clickFamily(family);
        // The script has to exist before the input that opens the dialog, since its steps run on
        // timer ticks while the dialog is up.
        script_ = std::make_unique<dialog_test::ModalScript>(std::move(steps));
        if (opening == Opening::Settings) {
            // The command number is passed as its hundreds and its remainder: 416 becomes 400 and
            // 16.
            DispatchMenuCommand(kSettingsCommand / 100 * 100, kSettingsCommand % 100);
        } else {
            // Both clicks are injected on the same point with no steps run between them, so that
            // they arrive together as one double click.
            const dt::Point p = palette_clicks::familyButton(family);
            dt::injectClick(p);
            dt::injectClick(p);
        }
        runSteps();
        // Each list of steps has to match how long its dialog lives. Where a bad entry keeps the
        // dialog open, one more step must close it; a step left over after the dialog has closed
        // is reported here.
        EXPECT_TRUE(script_->finished()) << "the dialog ended before its steps";
        script_.reset();
    }
    void run(int family, Steps steps) { run(family, Opening::Settings, std::move(steps)); }

    static bool enabled(int id) { return dt::IsWindowEnabled(dt::GetDlgItem(shown(), id)); }

    // Whether the colour control shows the mixed state.
    static bool swatchMixed(int id) {
        // The mixed state is read from the control object behind the window, from its highlighted
        // field. A window without such an object reads as not mixed, so a case that expects a
        // mixed swatch fails instead of crashing.
        const WControl* c = dialogControlObject(dt::GetDlgItem(shown(), id));
        return c && c->highlighted != 0;
    }

    // Gives the text of the z field in the input bar. Without a bar, without the field, or when
    // the field is not an edit control, the text stays empty; strtod then makes 0 of it, and a
    // check for 12.5 fails with the empty text in its message.
    static std::string inputBarZ() {
        ChildEntry e;
        WControl* c = inputControl ? inputControl->findChild(kBarFieldZ, &e) : nullptr;
        char text[256] = {};
        if (c && e.kind == kKindEdit) static_cast<EditWControl*>(c)->getText(text, sizeof text);
        return text;
    }

    static int addPoint(int colour, double z, std::uint32_t flags, bool selected) {
        PointItem p;
        // The defaults are loaded first because they fill the record; the colour, flags and
        // position set after them would otherwise be overwritten.
        initItemFromDefaults(Kind::Point, &p.header, false);
        p.props.colour = colour;
        p.props.flags = flags;
        // Each at a place of its own: a point placed on another replaces it.
        static int placed = 0;
        // The counter is static and is not set back between cases, so the points made in one run
        // of the program stand at x = 5, 10, 15 and so on. A case must therefore not count on a
        // certain x.
        p.position = {5.0 * ++placed, 0.0, z};
        const int index = static_cast<int>(insertItem(&p.header));
        // An EXPECT, because ASSERT returns without a value and cannot stand in a function that
        // returns an int.
        EXPECT_GE(index, 0);
        int count = 0;
        // Selection is written straight into the stored record. A selected record still has a
        // state above zero, so the lists below, which take records with a positive state as live,
        // include it.
        if (selected) kindRecordHeader(Kind::Point, index, count)->state = StateSelected;
        return index;
    }

    // The 3D points and hotspots the cases make (not the document's marker
    // points).
    static bool isFeaturePoint(const ItemHeader& h) {
        return (recordAs<PointItem>(h).props.flags & (kPlacedPoint | kHotspotFlag)) != 0;
    }
    // The colours (and elevations) of the live points, in table order.
    static std::vector<int> pointColours() {
        // The list keeps table order and leaves out records whose state is zero or negative. Cases
        // that change points and do not want to depend on where the changed records stand sort it
        // before they compare.
        std::vector<int> colours;
        forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
            if (h.state > 0 && isFeaturePoint(h)) colours.push_back(recordAs<PointItem>(h).props.colour);
        });
        return colours;
    }
    static std::vector<double> pointElevations() {
        std::vector<double> z;
        forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
            if (h.state > 0 && isFeaturePoint(h)) z.push_back(recordAs<PointItem>(h).position.z);
        });
        return z;
    }

    std::unique_ptr<dialog_test::ModalScript> script_;
};

// ---- 3D points -----------------------------------------------------------------------

TEST_F(FeatureSettingsDialogTest, Dialog1006_PointsOfColoursFiveFiveSevenShowAMixedColourAndOkKeepsEach) {
    clickFamily(kPointFamily);
    for (int colour : {5, 5, 7}) addPoint(colour, 4.0, kPlacedPoint, true);
    // This point is the control for the selection. Were it counted, the mode would read 4 instead
    // of 3 and the elevation field would go blank, since its 1.0 differs from the 4.0 the other
    // three share.
    addPoint(9, 1.0, kPlacedPoint, false);
    // The serial moves on when an operation is begun. Comparing it before and after tells an OK
    // that changed nothing from one that wrote the same values again as an operation, which would
    // cost the user an Undo step.
    const std::int32_t serial = currentDocument->currentSerial;
    std::string title, mode, colour, elevation;
    bool mixed = false;
    run(kPointFamily, {[&] {
            title = windowTitle();
            mode = fieldText(113);
            colour = fieldText(108);
            elevation = fieldText(111);
            mixed = swatchMixed(109);
            pressEnter();
        }});
    EXPECT_EQ(title, "3D Point Settings");
    EXPECT_EQ(mode, "Selected : 3");
    EXPECT_EQ(colour, "");
    EXPECT_TRUE(mixed);
    EXPECT_DOUBLE_EQ(std::strtod(elevation.c_str(), nullptr), 4.0) << elevation;
    EXPECT_EQ(pointColours(), (std::vector<int>{5, 5, 7, 9}));
    EXPECT_EQ(currentDocument->currentSerial, serial) << "nothing changed, no operation";
}

TEST_F(FeatureSettingsDialogTest, Dialog1006_ATypedColourOrElevationChangesTheSelectedPointsAsOneOperation) {
    clickFamily(kPointFamily);
    constexpr int kChangedPointColour = 44;
    // 44 is used for none of the points made here, so finding it afterwards proves that the colour
    // came from the changed-point rule and not from a typed or kept colour.
    currentDocument->settings.changedPointColour = kChangedPointColour;
    struct Case {
        const char* colour;
        const char* elevation;
        std::vector<int> colours;  // sorted, the unselected point's 9 among them
        std::vector<double> elevations;
    };
    // The shared elevation typed again is no change; a new elevation marks
    // the points changed in the changed-point colour.
    for (const Case& c :
         {Case{"", "4", {5, 5, 7, 9}, {1, 4, 4, 4}}, Case{"12", "", {9, 12, 12, 12}, {1, 4, 4, 4}},
          Case{"", "6.5", {9, 44, 44, 44}, {1, 6.5, 6.5, 6.5}}}) {
        SCOPED_TRACE(std::string(c.colour) + " / " + c.elevation);
        // Leaves no earlier selection standing, so that the dialog works on just the three points
        // added next.
        deselectAll();
        for (int colour : {5, 5, 7}) addPoint(colour, 4.0, kPlacedPoint, true);
        addPoint(9, 1.0, kPlacedPoint, false);
        const std::int32_t serial = currentDocument->currentSerial;
        // An empty entry means leave this property alone. In the second case \"12\" recolours the
        // three selected points while the blank elevation keeps them at 4; in the third, the blank
        // colour does not keep 5, 5 and 7, because the move to 6.5 brings in the changed-point
        // colour.
        run(kPointFamily, join({typing(108, c.colour), typing(111, c.elevation), step(pressEnter)}));
        // Whether an operation is due follows from the expected colours. The first case expects
        // the starting 5, 5, 7, 9 and so no new serial; the other two expect other colours, the
        // third because its new elevation also recolours.
        const bool changes = c.colours != std::vector<int>{5, 5, 7, 9};
        EXPECT_EQ(currentDocument->currentSerial != serial, changes);
        std::vector<int> colours = pointColours();
        std::sort(colours.begin(), colours.end());
        EXPECT_EQ(colours, c.colours);
        std::vector<double> z = pointElevations();
        std::sort(z.begin(), z.end());
        EXPECT_EQ(z, c.elevations);
        if (changes) {
            // One Undo brings every point back.
            undoRedoLastOperation();
            // Both cases that get here altered colours, so the colours alone show that the single
            // Undo reached all three points.
            colours = pointColours();
            std::sort(colours.begin(), colours.end());
            EXPECT_EQ(colours, (std::vector<int>{5, 5, 7, 9}));
        }
        // Turning a state negative takes the point out of what pointColours and pointElevations
        // count, so the next case starts with no feature points. Without this, the points of
        // earlier rounds would be in its lists too.
        forEachRecord(ItemTable::Points, [](ItemHeader& h, int) {
            if (h.state > 0 && isFeaturePoint(h)) h.state = -h.state;
        });
    }
}

TEST_F(FeatureSettingsDialogTest, Dialog1006_ANewDefaultElevationBecomesTheInputBarsZ) {
    std::string mode, shownBefore;
    // The z is locked while the dialog runs, so that no mouse move after it
    // takes the z from the terrain again.
    run(kPointFamily, Opening::DoubleClick,
        join({step([&] {
                  mode = fieldText(113);
                  shownBefore = fieldText(111);
                  // The lock is set from inside the first step, before the new elevation is typed,
                  // so it already holds when OK passes the value on.
                  tools().lockZ = 1;
              }),
              typing(111, "12.5"), typing(108, "17"), step(pressEnter)}));
    EXPECT_EQ(mode, "Default");
    EXPECT_DOUBLE_EQ(std::strtod(shownBefore.c_str(), nullptr), 0.0) << shownBefore;
    const PointItem point = defaultsOf<PointItem>(Kind::Point);
    EXPECT_DOUBLE_EQ(point.position.z, 12.5);
    EXPECT_EQ(point.props.colour, 17);
    // One typed elevation has to arrive in three places: the point defaults, the z value the tools
    // use, and the text of the input bar. Each is checked by itself because one could be updated
    // without the others.
    EXPECT_DOUBLE_EQ(tools().valueZ, 12.5);
    EXPECT_DOUBLE_EQ(std::strtod(inputBarZ().c_str(), nullptr), 12.5) << inputBarZ();
    EXPECT_TRUE(dt::beepLog().empty());
}

TEST_F(FeatureSettingsDialogTest, Dialog1006_BadEntriesAreCorrectedOrIgnoredAndStoreNothing) {
    const PointItem before = defaultsOf<PointItem>(Kind::Point);
    // Elevation and colour treat bad input differently. A bad elevation refuses the OK, beeps and
    // puts the shown value back; a bad colour lets the OK close the dialog silently and the
    // default colour stays. 1e300 is a finite number and is still refused as an elevation, while
    // 1e400 is too large for a double.
    struct Case {
        int field;
        const char* typed;
        bool corrected;  // the shown value written back with a beep, the dialog open
    };
    // A colour that is no whole number 1..99 keeps the default colour.
    for (const Case& c : {Case{111, "abc", true}, Case{111, "1e300", true}, Case{111, "nan", true},
                          Case{111, "inf", true}, Case{108, "0", false}, Case{108, "100", false},
                          Case{108, "-3", false}, Case{108, "x", false}, Case{108, "1e400", false}}) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        dt::clearBeepLog();
        std::string after;
        Steps steps = join({typing(c.field, c.typed), step(pressEnter)});
        // A corrected entry leaves the dialog open, so a second step reads the field and closes
        // with Esc. For an ignored colour the first Enter has closed the dialog, and the same
        // extra step would be left over and fail the run.
        if (c.corrected)
            steps.push_back([&] {
                after = fieldText(c.field);
                pressEsc();
            });
        run(kPointFamily, steps);
        if (c.corrected) {
            EXPECT_DOUBLE_EQ(std::strtod(after.c_str(), nullptr), before.position.z) << after;
            // Comparing with a list of one entry checks the kind of beep and also that it sounded
            // just once.
            EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
        } else {
            EXPECT_TRUE(dt::beepLog().empty());
        }
        const PointItem now = defaultsOf<PointItem>(Kind::Point);
        EXPECT_EQ(now.props.colour, before.props.colour);
        EXPECT_DOUBLE_EQ(now.position.z, before.position.z);
    }
}

TEST_F(FeatureSettingsDialogTest, Dialog1006_AnUnreadableElevationOfMixedPointsIsClearedAgain) {
    // With elevations 1 and 2 there is no shared value to put back, so the correction of \"zz\"
    // has to return to a blank field. The second Enter then accepts the blank as no change, and
    // each point keeps its own elevation.
    clickFamily(kPointFamily);
    addPoint(5, 1.0, kPlacedPoint, true);
    addPoint(5, 2.0, kPlacedPoint, true);
    std::string shown, after;
    run(kPointFamily,
        join({step([&] { shown = fieldText(111); }), typing(111, "zz"), step(pressEnter), step([&] {
                  after = fieldText(111);
                  pressEnter();
              })}));
    EXPECT_EQ(shown, "");
    EXPECT_EQ(after, "");
    EXPECT_EQ(pointElevations(), (std::vector<double>{1.0, 2.0}));
}

// ---- the boundary, house plots and hotspots --------------------------------------------

TEST_F(FeatureSettingsDialogTest, Dialog1000_TheBoundaryColourBecomesTheDefaultAndEscKeepsIt) {
    const int colourBefore = defaultValuesOf<BoundaryItem>(Kind::SiteBoundary).props.colour;
    std::string title, mode, shown;
    // The double click makes the boundary family current, so the second run can open the dialog by
    // the menu without clicking the button again. Both runs type the same 33; the key that closes
    // the dialog is what decides whether it is stored.
    run(kBoundaryFamily, Opening::DoubleClick,
        join({step([&] {
                  title = windowTitle();
                  mode = fieldText(110);
                  shown = fieldText(108);
              }),
              typing(108, "33"), step(pressEsc)}));
    EXPECT_EQ(title, "Boundary Settings");
    EXPECT_EQ(mode, "Default");
    EXPECT_EQ(shown, std::to_string(colourBefore));
    EXPECT_EQ(defaultValuesOf<BoundaryItem>(Kind::SiteBoundary).props.colour, colourBefore);
    run(kBoundaryFamily, join({typing(108, "33"), step(pressEnter)}));
    EXPECT_EQ(defaultValuesOf<BoundaryItem>(Kind::SiteBoundary).props.colour, 33);
}

TEST_F(FeatureSettingsDialogTest, Dialog1014_TheBaseLevelIsTypedInTheDocumentsUnit) {
    // The typed text is in the unit of the document and the stored level in metres: 200000 mm /
    // 1000 = 200 m, while 2.75 and -12 in metres stay as typed. The last one shows that a level
    // below zero is accepted.
    struct Case {
        int lengthUnit;
        const char* typed;
        double metres;
    };
    for (const Case& c :
         {Case{kMetres, "2.75", 2.75}, Case{kMillimetres, "200000", 200.0}, Case{kMetres, "-12", -12.0}}) {
        SCOPED_TRACE(c.typed);
        // The unit is set again for each case and before the dialog opens, as the millimetres of
        // the second case would otherwise still apply to the third.
        currentDocument->settings.unitWords[0] = c.lengthUnit;
        std::string title;
        run(kHousePlotFamily, join({step([&] { title = windowTitle(); }), typing(111, c.typed),
                                    typing(108, "8"), step(pressEnter)}));
        EXPECT_EQ(title, "House Plot Settings");
        const HousePlotItem plot = defaultValuesOf<HousePlotItem>(Kind::HousePlot);
        EXPECT_NEAR(plot.baseLevel, c.metres, 1e-9);
        EXPECT_EQ(plot.props.colour, 8);
        EXPECT_NEAR(tools().valueZ, c.metres, 1e-9) << "the base level is the next plot's z";
        EXPECT_TRUE(dt::beepLog().empty());
    }
}

// The layer list of the dialog in front, and a click on the row of a layer.
ScrollListWControl* layerList(int id) {
    // The cast is unchecked, so the id must be that of a layer list. The result is null when the
    // window has no control object; the helpers below test for that.
    return static_cast<ScrollListWControl*>(dialogControlObject(dt::GetDlgItem(shown(), id)));
}
// A click on the row of the list (the list takes no keys), once the list
// has been drawn and knows where its rows are.
void clickLayerRow(int id, int row) {
    // Row numbers count from 1, while the vector of rows counts from 0. With topRow 3 and
    // visibleCount 5, rows 3 to 7 can be clicked, and row 3 is rows[2]. A row scrolled out of
    // sight stops the helper at its asserts, before it would click on something else.
    ScrollListWControl* s = layerList(id);
    ASSERT_NE(s, nullptr);
    const ListWControl& list = s->list;
    ASSERT_GE(row, list.topRow);
    ASSERT_LT(row, list.topRow + list.visibleCount);
    const ListRow& r = list.rows[static_cast<std::size_t>(row - 1)];
    // The click lands 5 units in from the left edge of the list and halfway down the row, clear of
    // the borders to the rows above and below.
    dialog_test::clickAt(dt::GetDlgItem(shown(), id), {list.rect.left + 5, r.top + r.height / 2});
}
// Gives 0 when there is no list, so that a missing control shows up as a wrong layer in the
// caller's check.
std::int32_t rowLayer(int id, int row) {
    ScrollListWControl* s = layerList(id);
    return s ? s->list.rowValue(row) : 0;
}
// Rows count from 1, so a selectedRow of 0 or less means that nothing is chosen, which comes back
// as 0 just like a missing list.
std::int32_t chosenLayer(int id) {
    ScrollListWControl* s = layerList(id);
    return s && s->list.selectedRow > 0 ? s->list.rowValue(s->list.selectedRow) : 0;
}

TEST_F(FeatureSettingsDialogTest, Dialog1020_TheHotspotLayerAndColourBecomeTheDefaults) {
    const PointItem before = defaultsOf<PointItem>(Kind::Hotspot);
    std::string title;
    std::int32_t shownLayer = 0, firstLayer = 0;
    run(kHotspotFamily, Opening::DoubleClick,
        join({step([&] {
                  title = windowTitle();
                  // The empty step after this one gives the list another tick to be drawn, as
                  // clickLayerRow needs the positions of its rows.
                  shownLayer = chosenLayer(112);
              }),
              step([] {}), step([&] {
                  // The first row in sight, the default's own row
                  // being the last.
                  const int row = layerList(112)->list.topRow;
                  // The layer of the row is read before the click, so the check compares the
                  // stored default with what the row offered and not with what the click made of
                  // it.
                  firstLayer = rowLayer(112, row);
                  clickLayerRow(112, row);
              }),
              typing(108, "21"), step(pressEnter)}));
    EXPECT_EQ(title, "Hotspot Settings");
    EXPECT_EQ(shownLayer, before.props.layerId);
    const PointItem hotspot = defaultsOf<PointItem>(Kind::Hotspot);
    // Guards the case itself: if the clicked row were the default's own layer, the next check
    // would pass without any layer having been changed.
    ASSERT_NE(firstLayer, before.props.layerId);
    EXPECT_EQ(hotspot.props.layerId, firstLayer);
    EXPECT_EQ(hotspot.props.colour, 21);
    // The layer and colour are replaced in the same record that carries the hotspot bit, and that
    // bit has to survive the change.
    EXPECT_NE(hotspot.props.flags & kHotspotFlag, 0u) << "still the hotspot default";
}

TEST_F(FeatureSettingsDialogTest, Dialog1020_SelectedHotspotsTakeTheColourAndTheUnselected3DPointKeepsItsOwn) {
    clickFamily(kHotspotFamily);
    const int pointColour = 4;
    // A plain 3D point lies in the same table as the hotspots. It shows that the dialog goes by
    // the selection and does not recolour the whole point table.
    addPoint(pointColour, 0.0, kPlacedPoint, false);
    addPoint(6, 0.0, kHotspotFlag, true);
    addPoint(6, 0.0, kHotspotFlag, true);
    // The colour both hotspots have already is no change.
    const std::int32_t serial = currentDocument->currentSerial;
    std::string firstMode;
    run(kHotspotFamily, join({step([&] { firstMode = fieldText(113); }), typing(108, "6"), step(pressEnter)}));
    EXPECT_EQ(firstMode, "Selected : 2");
    EXPECT_EQ(currentDocument->currentSerial, serial);
    // Settings... ends the tool afterwards, which clears the selection.
    forEachRecord(ItemTable::Points, [](ItemHeader& h, int) {
        // The state is written back by hand for the records with the hotspot bit alone, so the 3D
        // point stays unselected and the second dialog again finds two items.
        if (h.state > 0 && (recordAs<PointItem>(h).props.flags & kHotspotFlag) != 0) h.state = StateSelected;
    });
    std::string mode, colour;
    run(kHotspotFamily, join({step([&] {
                                  mode = fieldText(113);
                                  colour = fieldText(108);
                              }),
                              typing(108, "30"), step(pressEnter)}));
    EXPECT_EQ(mode, "Selected : 2");
    EXPECT_EQ(colour, "6");
    EXPECT_EQ(pointColours(), (std::vector<int>{pointColour, 30, 30}));
    EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{});
}

// ---- contour lines ---------------------------------------------------------------------

class ContourDialogTest : public FeatureSettingsDialogTest {
protected:
    // A selected contour line of the colour at the level: smooth (its
    // elevation may change) or as the contour finder draws it.
    static void addContour(int colour, double level, bool smooth, double at) {
        // The line is an L of three points that spans x from at to at + 20. The cases use 0 and
        // 100, so their two contours stay well apart.
        ContourLine line;
        makeContour(line, {{at, 0}, {at, 50}, {at + 20, 50}}, smooth, level);
        line.props.colour = colour;
        const long index = insertItem(&line.header);
        // The local line is freed before the assert, so that its buffers are released even when
        // the insertion failed and the assert returns early.
        freeContourLine(&line);
        ASSERT_GE(index, 0);
        int count = 0;
        kindRecordHeader(Kind::ContourLine, static_cast<int>(index), count)->state = StateSelected;
    }
    // The labelled contour, selected.
    static void addSelectedLabelledContour() {
        const long index = addLabelledContour(currentDocument);
        ASSERT_GE(index, 0);
        int count = 0;
        kindRecordHeader(Kind::ContourLine, static_cast<int>(index), count)->state = StateSelected;
    }
    static std::vector<int> contourColours() {
        std::vector<int> colours;
        forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int) {
            if (h.state > 0) colours.push_back(recordAs<ContourLine>(h).props.colour);
        });
        std::sort(colours.begin(), colours.end());
        return colours;
    }
    // Labels are ordinary texts; what ties them to a contour is the kind of their owner. Texts
    // with other owners and deleted labels are left out.
    static std::vector<int> labelColours() {
        std::vector<int> colours;
        forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
            if (h.state > 0 && h.ownerKind == Kind::ContourLine)
                colours.push_back(recordAs<DBText>(h).props.colour);
        });
        return colours;
    }
};

TEST_F(ContourDialogTest, Dialog1010_TheElevationIsOfferedOnlyWhereTheSelectedContoursMayTakeOne) {
    clickFamily(kContourFamily);
    struct Case {
        bool smooth;
        bool elevationEnabled;
    };
    // A contour as the finder draws it keeps its level; unlabelled contours
    // offer no label fields.
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.smooth);
        deselectAll();
        addContour(3, 12.0, c.smooth, 0);
        addContour(3, 12.0, c.smooth, 100);
        std::string title, mode, colour, elevation;
        // Each flag starts as the opposite of what is expected. If the step did not run, the
        // checks would fail instead of passing on their starting values.
        bool elevationEnabled = !c.elevationEnabled, fontEnabled = true, sizeEnabled = true;
        run(kContourFamily, {[&] {
                title = windowTitle();
                mode = fieldText(113);
                colour = fieldText(108);
                elevation = fieldText(111);
                elevationEnabled = enabled(111);
                fontEnabled = enabled(114);
                sizeEnabled = enabled(122);
                pressEsc();
            }});
        EXPECT_EQ(title, "Contour Settings");
        EXPECT_EQ(mode, "Selected : 2");
        EXPECT_EQ(colour, "3");
        // The shared level is shown even where the field is disabled: both kinds of contour
        // display 12, and just the smooth ones let it be edited.
        EXPECT_DOUBLE_EQ(std::strtod(elevation.c_str(), nullptr), 12.0) << elevation;
        EXPECT_EQ(elevationEnabled, c.elevationEnabled);
        EXPECT_FALSE(fontEnabled);
        EXPECT_FALSE(sizeEnabled);
    }
}

TEST_F(ContourDialogTest, Dialog1010_ANewColourChangesTheSelectedContoursAsOneOperation) {
    clickFamily(kContourFamily);
    addContour(3, 12.0, true, 0);
    addContour(4, 12.0, true, 100);
    std::string colour;
    bool mixed = false;
    run(kContourFamily, join({step([&] {
                                  colour = fieldText(108);
                                  mixed = swatchMixed(109);
                              }),
                              typing(108, "9"), step(pressEnter)}));
    EXPECT_EQ(colour, "");
    EXPECT_TRUE(mixed);
    // Both contours, 3 and 4 before, take the 9, and one Undo brings both back, so the change was
    // a single operation and not one for each contour.
    EXPECT_EQ(contourColours(), (std::vector<int>{9, 9}));
    undoRedoLastOperation();
    EXPECT_EQ(contourColours(), (std::vector<int>{3, 4}));
}

TEST_F(ContourDialogTest, Dialog1010_ALabelledContourOffersItsLabelsAndTakesANewLabelColour) {
    clickFamily(kContourFamily);
    addSelectedLabelledContour();
    const std::vector<int> before = labelColours();
    ASSERT_FALSE(before.empty());
    std::string labelColour, face, size, unit;
    bool fontEnabled = false;
    run(kContourFamily, join({step([&] {
                                  fontEnabled = enabled(114);
                                  labelColour = fieldText(118);
                                  size = fieldText(122);
                                  unit = fieldText(123);
                                  selectedComboText(dialogOfWindow(shown()), 114, &face);
                              }),
                              typing(118, "27"), step(pressEnter)}));
    EXPECT_TRUE(fontEnabled);
    EXPECT_EQ(labelColour, std::to_string(before.front()));
    EXPECT_EQ(unit, "mm");
    EXPECT_FALSE(size.empty());
    EXPECT_FALSE(face.empty());
    // The expected list has as many entries as there were labels before. The check therefore also
    // fails if recolouring lost a label or left the old one live beside its copy.
    EXPECT_EQ(labelColours(), std::vector<int>(before.size(), 27));
}

TEST_F(ContourDialogTest, Dialog1010_WithoutASelectionItEditsTheDefaultsAndTheDocumentsLabelSettings) {
    struct Case {
        int lengthUnit;
        const char* size;
        double storedMm;
    };
    // Label sizes are stored in millimetres. In a metric document they are typed so and 4.5 stays
    // 4.5; in feet they are typed in points, 72 to the inch, and 36 points give 36 / 72 * 25.4 =
    // 12.7 mm.
    for (const Case& c : {Case{kMetres, "4.5", 4.5}, Case{kFeet, "36", 12.7}}) {
        SCOPED_TRACE(c.size);
        currentDocument->settings.unitWords[0] = c.lengthUnit;
        std::string mode, unit;
        run(kContourFamily, Opening::DoubleClick,
            join({step([&] {
                      mode = fieldText(113);
                      unit = fieldText(123);
                  }),
                  typing(108, "12"), typing(111, "7.5"), typing(118, "31"), typing(122, c.size), reach(114),
                  step([] { dt::injectKeyPress(dt::VK_END); }), step(pressEnter)}));
        EXPECT_EQ(mode, "Default");
        EXPECT_EQ(unit, c.lengthUnit == kMetres ? "mm" : "Pt");
        ContourLine d;
        initItemFromDefaults(Kind::ContourLine, &d.header, false);
        EXPECT_EQ(d.props.colour, 12);
        // The elevation follows the length unit and not the label unit: 7.5 feet are 7.5 * 0.3048
        // = 2.286 m.
        const double metres = c.lengthUnit == kMetres ? 7.5 : 7.5 * 0.3048;
        EXPECT_NEAR(d.level, metres, 1e-9);
        // Loading the defaults of a contour can give the local record buffers of its own, which
        // have to be released by hand once the level has been read.
        releaseItemBuffers(&d.header);
        const DocumentRecord& doc = *currentDocument;
        // The label settings are held twice, in contourLabelDefaults and in the document's
        // settings. OK has to write both copies, so colour, height and face are each compared on
        // both sides.
        EXPECT_EQ(doc.contourLabelDefaults.colour, 31);
        EXPECT_EQ(doc.settings.contourLabelColour, 31);
        EXPECT_NEAR(doc.contourLabelDefaults.fontHeight, c.storedMm, 1e-6);
        EXPECT_NEAR(doc.settings.contourLabelHeight, c.storedMm, 1e-6);
        EXPECT_NE(doc.contourLabelDefaults.face[0], '\0');
        EXPECT_STREQ(doc.settings.contourLabelFace, doc.contourLabelDefaults.face);
        EXPECT_NEAR(tools().valueZ, metres, 1e-9) << "the new default elevation is the input bar's z";
        EXPECT_TRUE(dt::beepLog().empty());
    }
}

TEST_F(ContourDialogTest, Dialog1010_BadEntriesAreCorrectedWithABeepAndStoreNothing) {
    // A copy and not a reference, since it has to keep the old values while the dialog works on
    // the document's own record.
    const ContourLabelDefaults before = currentDocument->contourLabelDefaults;
    struct Case {
        int field;
        const char* typed;
        double shown;
    };
    // A size that can be used but lies outside the limits is moved to the nearer one, 0 to 0.1 and
    // 1000 to 100. Text that is no number, and 1e300, bring back the height shown before.
    for (const Case& c : {Case{122, "0", 0.1}, Case{122, "1000", 100.0}, Case{122, "1e300", before.fontHeight},
                          Case{122, "abc", before.fontHeight}, Case{111, "nan", 0.0}}) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        dt::clearBeepLog();
        std::string after;
        // A valid label colour is typed first and the bad entry after it. This shows that OK
        // checks all fields before it stores one: the 5 must not reach the document when another
        // field is corrected.
        run(kContourFamily, join({typing(118, "5"), typing(c.field, c.typed), step(pressEnter), step([&] {
                                      after = fieldText(c.field);
                                      pressEsc();
                                  })}));
        EXPECT_NEAR(std::strtod(after.c_str(), nullptr), c.shown, 0.005) << after;  // shown to 2 decimals
        EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
        const ContourLabelDefaults& now = currentDocument->contourLabelDefaults;
        EXPECT_EQ(now.colour, before.colour) << "a corrected OK stores no label colour either";
        EXPECT_DOUBLE_EQ(now.fontHeight, before.fontHeight);
    }
}

// ---- the scan label ----------------------------------------------------------------------

TEST_F(FeatureSettingsDialogTest, Dialog1004_OnlyZeroToTwoDecimalsAreOfferedAndOkStoresTheChoice) {
    // The starting values differ from what the first run chooses, one decimal against two and Z
    // against XYZ, so each later check shows a real change.
    currentDocument->readoutDecimals = 1;
    currentDocument->readoutShowXY = 0;
    std::vector<std::string> entries;
    bool zChecked = false;
    std::string title;
    run(kScanLabelFamily, Opening::DoubleClick,
        join({step([&] {
                  title = windowTitle();
                  dt::HWND combo = dt::GetDlgItem(shown(), 115);
                  const auto count = dt::SendMessage(combo, dt::CB_GETCOUNT, 0, 0);
                  // The entries are read back from the combo itself, so an extra or missing choice
                  // is noticed and not just a wrong selection.
                  for (int i = 0; i < count; ++i) {
                      char text[32] = {};
                      dt::SendMessage(combo, dt::CB_GETLBTEXT, static_cast<dt::WPARAM>(i),
                                      reinterpret_cast<dt::LPARAM>(text));
                      entries.emplace_back(text);
                  }
                  zChecked = dt::SendMessage(dt::GetDlgItem(shown(), 113), dt::BM_GETCHECK, 0, 0) == 1;
              }),
              reach(115), step([] { dt::injectKeyPress(dt::VK_END); }), reach(114, 113, 114),
              step(pressEnter)}));
    EXPECT_EQ(title, "Scan Label Settings");
    EXPECT_EQ(entries, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_TRUE(zChecked);
    EXPECT_EQ(currentDocument->readoutDecimals, 2);
    EXPECT_EQ(currentDocument->readoutShowXY, 1);
    // The choice also shows on the palette button, whose value is 2 for XYZ and 1 for Z alone. It
    // has to follow each OK, in both directions.
    EXPECT_EQ(toolPalette->childValue(kScanLabelFamily), 2) << "the button shows XYZ";
    // Esc keeps both; Z again sets the button back.
    run(kScanLabelFamily, join({reach(115), step([] { dt::injectKeyPress(dt::VK_HOME); }), step(pressEsc)}));
    // Home had moved the combo to \"0\" before Esc, so a 2 here means that the choice is held in
    // the dialog until OK.
    EXPECT_EQ(currentDocument->readoutDecimals, 2);
    run(kScanLabelFamily, join({reach(114, 113, 114), step([] { dt::injectKeyPress(dt::VK_LEFT); }),
                                step([] { ASSERT_EQ(focusedId(), 113); }), step(pressEnter)}));
    EXPECT_EQ(currentDocument->readoutShowXY, 0);
    EXPECT_EQ(toolPalette->childValue(kScanLabelFamily), 1);
}

// ---- section drawings ------------------------------------------------------------------

class SectionDialogTest : public FeatureSettingsDialogTest {
protected:
    static void addSection(double scale, double distortion) {
        SectionDrawingItem d;
        initItemFromDefaults(Kind::SectionDrawing, &d.header, false);
        d.horizontalScale = scale;
        d.verticalDistortion = distortion;
        const long index = insertItem(&d.header);
        // The buffers of the local drawing are released before the assert, which may return early.
        releaseItemBuffers(&d.header);
        ASSERT_GE(index, 0);
        int count = 0;
        kindRecordHeader(Kind::SectionDrawing, static_cast<int>(index), count)->state = StateSelected;
    }
    // The scale and distortion of the live drawings, sorted.
    static std::vector<std::pair<double, double>> sectionScales() {
        std::vector<std::pair<double, double>> out;
        forEachRecord(ItemTable::SectionDrawings, [&](ItemHeader& h, int) {
            const auto& d = recordAs<SectionDrawingItem>(h);
            if (h.state > 0) out.emplace_back(d.horizontalScale, d.verticalDistortion);
        });
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string comboText(int id) {
        dt::HWND combo = dt::GetDlgItem(shown(), id);
        const auto index = dt::SendMessage(combo, dt::CB_GETCURSEL, 0, 0);
        // A negative index means that no entry is chosen, as when the selected drawings differ. It
        // gets a text of its own, so that it cannot be mistaken for an entry.
        if (index < 0) return "(none)";
        char text[64] = {};
        dt::SendMessage(combo, dt::CB_GETLBTEXT, static_cast<dt::WPARAM>(index),
                        reinterpret_cast<dt::LPARAM>(text));
        return text;
    }
    // The key pressed on the combo once the keys have reached it.
    static Steps keyOnCombo(int id, dt::UINT key) {
        // The key goes to the control that has the focus, so the combo has to be reached first.
        // The step captures the key by value because it runs long after this function has
        // returned.
        return join({reach(id), step([key] { dt::injectKeyPress(key); })});
    }
};

TEST_F(SectionDialogTest, Dialog1002_AFactorWithoutAnEntryShowsOneToOneAndAnUntouchedMenuKeepsIt) {
    clickFamily(kSectionFamily);
    // 0.25 is a scale the menu does not list, while the distortion 2 has its entry 2 : 1. The
    // combo has to show something for 0.25 and shows 1 : 1, but an OK without a choice must not
    // write that 1 over the 0.25.
    addSection(0.25, 2.0);
    addSection(0.25, 2.0);
    const std::int32_t serial = currentDocument->currentSerial;
    std::string title, mode, scale, distortion;
    bool alignEnabled = true, anchorEnabled = true;
    run(kSectionFamily, {[&] {
            title = windowTitle();
            mode = fieldText(122);
            scale = comboText(108);
            distortion = comboText(114);
            alignEnabled = enabled(106);
            // One flag covers the four anchor controls: a single enabled one makes it true and
            // fails the check. Alignment and anchor belong to new sections, so none of them is
            // offered for a selection.
            anchorEnabled = enabled(109) || enabled(110) || enabled(111) || enabled(112);
            pressEnter();
        }});
    EXPECT_EQ(title, "Section Settings");
    EXPECT_EQ(mode, "Selected : 2");
    EXPECT_EQ(scale, "1 : 1");
    EXPECT_EQ(distortion, "2 : 1");
    EXPECT_FALSE(alignEnabled);
    EXPECT_FALSE(anchorEnabled);
    EXPECT_EQ(sectionScales(), (std::vector<std::pair<double, double>>(2, {0.25, 2.0})));
    EXPECT_EQ(currentDocument->currentSerial, serial) << "nothing chosen, nothing applied";
}

TEST_F(SectionDialogTest, Dialog1002_AChosenScaleChangesTheSelectedDrawingsAsOneOperation) {
    clickFamily(kSectionFamily);
    addSection(0.5, 1.0);
    addSection(0.1, 1.0);
    std::string scaleShown;
    // Down from no choice takes the first entry, 1 : 1; again, 1 : 2.
    run(kSectionFamily, join({step([&] { scaleShown = comboText(108); }), keyOnCombo(108, dt::VK_HOME),
                              keyOnCombo(108, dt::VK_DOWN), step(pressEnter)}));
    EXPECT_EQ(scaleShown, "(none)") << "the drawings' scales differ";
    // 1 : 2 is stored as the factor 0.5. One drawing had that scale already and the other goes
    // from 0.1 to 0.5; both keep their distortion of 1.
    EXPECT_EQ(sectionScales(), (std::vector<std::pair<double, double>>(2, {0.5, 1.0})));
    undoRedoLastOperation();
    EXPECT_EQ(sectionScales(), (std::vector<std::pair<double, double>>{{0.1, 1.0}, {0.5, 1.0}}));
}

TEST_F(SectionDialogTest, Dialog1002_WithoutASelectionTheDefaultsAndTheAlignmentOfNewSectionsAreStored) {
    DocumentSettings& s = currentDocument->settings;
    // Both settings start away from the values expected at the end. Anchor mode 1 shows as button
    // 109 checked, and going on to button 110 stores mode 2.
    s.alignSections = 0;
    s.anchorMode = 1;
    std::string mode, scaleAfterSeparator;
    bool startChecked = false;
    // The separator below 1 : 10 is refused: Down on it keeps 1 : 10.
    run(kSectionFamily, Opening::DoubleClick,
        join({step([&] {
                  mode = fieldText(122);
                  startChecked = dt::SendMessage(dt::GetDlgItem(shown(), 109), dt::BM_GETCHECK, 0, 0) == 1;
              }),
              keyOnCombo(114, dt::VK_END), keyOnCombo(108, dt::VK_HOME), keyOnCombo(108, dt::VK_DOWN),
              keyOnCombo(108, dt::VK_DOWN), keyOnCombo(108, dt::VK_DOWN), keyOnCombo(108, dt::VK_DOWN),
              step([&] { scaleAfterSeparator = comboText(108); }), typing(116, "14"), pressing(106),
              reach(110, 109, 111), step(pressEnter)}));
    EXPECT_EQ(mode, "Default");
    EXPECT_TRUE(startChecked);
    EXPECT_EQ(scaleAfterSeparator, "1 : 10");
    SectionDrawingItem d = defaultValuesOf<SectionDrawingItem>(Kind::SectionDrawing);
    // The entries are ratios and the record holds factors: 1 : 10 is kept as 0.1, while the last
    // distortion entry is kept as 10.
    EXPECT_DOUBLE_EQ(d.horizontalScale, 0.1);
    EXPECT_DOUBLE_EQ(d.verticalDistortion, 10.0);
    EXPECT_EQ(d.props.colour, 14);
    EXPECT_EQ(s.alignSections, 1);
    EXPECT_EQ(s.anchorMode, 2);
}

// ---- fills ------------------------------------------------------------------------------

class FillDialogTest : public FeatureSettingsDialogTest {
protected:
    // A selected square fill at x, lines or solid, with or without the area
    // text.
    static void addFill(double x, int fillMode, bool areaText, int fillColour) {
        HatchItem fill;
        initItemFromDefaults(Kind::Hatch, &fill.header, false);
        fill.fillMode = fillMode;
        fill.hatchProps.colour = fillColour;
        if (areaText) fill.props.flags |= 0x100000;
        // The square is given by five points, the first one repeated at the end to close the
        // outline, and outlineCount counts the repeated point as well.
        const Point3D corners[] = {{x, 0, 0}, {x + 10, 0, 0}, {x + 10, 10, 0}, {x, 10, 0}, {x, 0, 0}};
        for (int i = 0; i < 5; ++i) setHatchPoint(&fill, corners[i], i, 0);
        fill.outlineCount = 5;
        const long index = insertItem(&fill.header);
        // Released before the assert for the same reason as with the other items: a failed
        // insertion would otherwise leave the buffers behind.
        releaseItemBuffers(&fill.header);
        ASSERT_GE(index, 0);
        int count = 0;
        kindRecordHeader(Kind::Hatch, static_cast<int>(index), count)->state = StateSelected;
    }
    struct FillLook {
        int fillMode, frameColour, fillColour;
        bool operator==(const FillLook&) const = default;
        // Sorting needs this order and the comparison of the lists needs the equality above. Both
        // use all three fields, so fills that sort as equal really are equal and the sorted list
        // is the same for any table order.
        bool operator<(const FillLook& o) const {
            return std::tie(fillMode, frameColour, fillColour) <
                   std::tie(o.fillMode, o.frameColour, o.fillColour);
        }
    };
    static std::vector<FillLook> fills() {
        std::vector<FillLook> out;
        forEachRecord(ItemTable::Hatches, [&](ItemHeader& h, int) {
            const auto& f = recordAs<HatchItem>(h);
            if (h.state > 0) out.push_back({f.fillMode, f.outlineProps.colour, f.hatchProps.colour});
        });
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(FillDialogTest, Dialog1112_WithoutASelectionEveryFieldBecomesTheFillDefaults) {
    const HatchItem before = defaultValuesOf<HatchItem>(Kind::Hatch);
    std::string title, mode, distance, unit;
    run(kFillFamily, Opening::DoubleClick,
        join({step([&] {
                  title = windowTitle();
                  mode = fieldText(132);
                  distance = fieldText(117);
                  unit = fieldText(122);
              }),
              reach(109, 108, 109), reach(111, 110, 111), typing(107, "7"), typing(124, "8"), pressing(114),
              typing(117, "3.5"), typing(118, "30"), step(pressEnter)}));
    EXPECT_EQ(title, "Fill Settings");
    EXPECT_EQ(mode, "Default");
    EXPECT_EQ(unit, "mm");
    EXPECT_NEAR(std::strtod(distance.c_str(), nullptr), before.spacing, 0.005) << distance;
    HatchItem d = defaultValuesOf<HatchItem>(Kind::Hatch);
    EXPECT_EQ(d.fillMode, 1);
    EXPECT_EQ(d.outlineOff, 1);
    EXPECT_EQ(d.hatchProps.colour, 7);
    EXPECT_EQ(d.outlineProps.colour, 8);
    // The key toggles the box, so the expected bit is the opposite of what the default held
    // before, whichever that was. The exclusive or flips just this bit.
    EXPECT_EQ(d.props.flags & 0x100000, (before.props.flags & 0x100000) ^ 0x100000);
    EXPECT_DOUBLE_EQ(d.spacing, 3.5);
    EXPECT_DOUBLE_EQ(d.angle, 30.0);
    EXPECT_TRUE(dt::beepLog().empty());
}

TEST_F(FillDialogTest, Dialog1112_BadDistancesAndAnglesAreCorrectedAndStoreNothing) {
    const HatchItem before = defaultValuesOf<HatchItem>(Kind::Hatch);
    // Distances are limited to 0.1 to 100 mm: 0 goes up to 0.1 and 500 down to 100. Entries that
    // are no usable number bring back the default shown before, for the angle as well.
    struct Case {
        int lengthUnit;
        int field;
        const char* typed;
        double shown;  // in the field's unit
    };
    // 400 points (141 mm) is cut to 100 mm, shown as 283.46 points.
    for (const Case& c : {Case{kMetres, 117, "0", 0.1}, Case{kMetres, 117, "500", 100.0},
                          Case{kMetres, 117, "1e300", before.spacing},
                          Case{kMetres, 117, "abc", before.spacing}, Case{kFeet, 117, "400", 283.46},
                          Case{kMetres, 118, "x", before.angle}, Case{kMetres, 118, "inf", before.angle}}) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        currentDocument->settings.unitWords[0] = c.lengthUnit;
        dt::clearBeepLog();
        std::string after;
        // The line colour 9 is valid and is typed before the bad entry, so the checks below show
        // that one corrected field holds back the others too.
        run(kFillFamily, join({typing(107, "9"), typing(c.field, c.typed), step(pressEnter), step([&] {
                                   after = fieldText(c.field);
                                   pressEsc();
                               })}));
        EXPECT_NEAR(std::strtod(after.c_str(), nullptr), c.shown, 0.01) << after;
        EXPECT_EQ(dt::beepLog(), std::vector<dt::BeepRecord>{kCorrectionBeep});
        HatchItem now = defaultValuesOf<HatchItem>(Kind::Hatch);
        EXPECT_EQ(now.hatchProps.colour, before.hatchProps.colour) << "a corrected OK stores nothing";
        EXPECT_DOUBLE_EQ(now.spacing, before.spacing);
        EXPECT_DOUBLE_EQ(now.angle, before.angle);
    }
}

TEST_F(FillDialogTest, Dialog1112_SelectedFillsShowWhatTheyShareAndOkChangesOnlyWhatWasSet) {
    clickFamily(kFillFamily);
    // The two fills agree in their colour 6 and differ in fill style and area text. The dialog
    // must show the shared value and leave the rest undecided: neither style button checked, and
    // the area text box in its third state, 2.
    addFill(0, 0, true, 6);
    addFill(20, 1, false, 6);
    const std::vector<FillLook> before = fills();
    const std::int32_t serial = currentDocument->currentSerial;
    std::string mode, fillColour;
    // Both start as true, so a step that did not run cannot pass for two unchecked buttons.
    bool linesChecked = true, colourChecked = true;
    int areaText = -1;
    run(kFillFamily, {[&] {
            mode = fieldText(132);
            fillColour = fieldText(107);
            linesChecked = dt::SendMessage(dt::GetDlgItem(shown(), 108), dt::BM_GETCHECK, 0, 0) == 1;
            colourChecked = dt::SendMessage(dt::GetDlgItem(shown(), 109), dt::BM_GETCHECK, 0, 0) == 1;
            areaText = getCheck(dialogOfWindow(shown()), 114);
            pressEnter();
        }});
    EXPECT_EQ(mode, "Selected : 2");
    EXPECT_EQ(fillColour, "6");
    EXPECT_FALSE(linesChecked);
    EXPECT_FALSE(colourChecked);
    EXPECT_EQ(areaText, 2) << "the area texts differ: the box is mixed";
    EXPECT_EQ(fills(), before);
    EXPECT_EQ(currentDocument->currentSerial, serial);
    // A frame colour alone leaves the two fill styles as they were.
    deselectAll();
    // The fills are selected again by hand after the first dialog. Deleted records, whose state is
    // not positive, must be skipped, or this would bring them back to life.
    forEachRecord(ItemTable::Hatches, [](ItemHeader& h, int) {
        if (h.state > 0) h.state = StateSelected;
    });
    run(kFillFamily, join({typing(124, "9"), step(pressEnter)}));
    // The three numbers are style, frame colour and fill colour. The styles 0 and 1 and the fill
    // colour 6 stay, and the frame becomes 9 on both.
    EXPECT_EQ(fills(), (std::vector<FillLook>{{0, 9, 6}, {1, 9, 6}}));
    undoRedoLastOperation();
    EXPECT_EQ(fills(), before);
}

// ---- the defaults of new documents -------------------------------------------------------

TEST_F(FeatureSettingsDialogTest, TheScanLabelSectionAndContourLabelSettingsCarryIntoTheNextDocument) {
    // Refers to the first document. Once newDocument has run, currentDocument stands for another
    // one, so the later checks read through it or through a new reference.
    DocumentRecord& doc = *currentDocument;
    EXPECT_EQ(doc.readoutDecimals, 1) << "a new document's scan label shows one decimal";
    EXPECT_EQ(doc.settings.anchorMode, 1);
    doc.readoutDecimals = 2;
    doc.readoutShowXY = 1;
    doc.settings.alignSections = 1;
    doc.settings.anchorMode = 3;
    doc.settings.contourLabelColour = 17;
    // The settings go into the store for new documents only with this call, so it has to come
    // after the changes and before newDocument.
    storeDocumentSettingsAsDefaults();
    ASSERT_NE(newDocument(), nullptr);
    const DocumentRecord& next = *currentDocument;
    EXPECT_EQ(next.readoutDecimals, 2);
    EXPECT_EQ(next.readoutShowXY, 1);
    EXPECT_EQ(next.settings.alignSections, 1);
    EXPECT_EQ(next.settings.anchorMode, 3);
    EXPECT_EQ(next.settings.contourLabelColour, 17);
    // The label colour was set in the settings alone. Finding 17 here shows that a new document
    // also fills its second copy, the one the labels are drawn from.
    EXPECT_EQ(next.contourLabelDefaults.colour, 17) << "the labels drawn take it";
    // Values no document can use (a damaged block) leave the new document's own.
    preferences.setI32(pref::SectionAnchor, 7);
    // The bad values are written straight into the preferences, past any check a dialog would
    // make. Each is rejected when the next document is made, which then has anchor mode 1 and one
    // decimal again and not the 3 and 2 stored before.
    preferences.setI32(pref::ScanLabelValue, 1000000);
    preferences.setI32(pref::ContourLabelStyle, 0);
    ASSERT_NE(newDocument(), nullptr);
    EXPECT_EQ(currentDocument->settings.anchorMode, 1);
    EXPECT_EQ(currentDocument->readoutDecimals, 1);
    // The colour 17 was still stored, yet the document has its own 1: an unusable label style
    // makes it pass over the stored label colour as well.
    EXPECT_EQ(currentDocument->contourLabelDefaults.colour, 1);
}

}  // namespace
