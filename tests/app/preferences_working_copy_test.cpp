// The preferences working copy: loaded from the live settings, written back
// once a preferences command's pages are done. Without a document only the
// units of new documents change; the dialog decimals alone relabel, rebuild
// and redraw nothing; a new length unit or length decimals label the contours
// again as one undoable operation, a new metric flag shows the area labels of
// the fills in the new unit.
#include "app/frame_fixture.h"
#include "app/settings_keeper.h"

#include <optional>
#include <string>
#include <vector>

#include "app/preferences.h"
#include "contours/contour_labels.h"
#include "database/area_labels.h"
#include "database/document_tables.h"
#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/table_walk.h"
#include "database/dimension_records.h"
#include "planview/active_view.h"
#include "support/contour_lines.h"
#include "support/labelled_contour.h"
#include "support/site_grid.h"
#include "ui/preferences_working_copy.h"

namespace {

// Codes as held in pref::LengthUnit and in unitWords[0] of the document settings.
constexpr int kFeet = 10;
constexpr int kMetres = 3;
// A unit code no dimension takes from the document, so that a rebuild shows.
constexpr int kStaleUnit = 99;
// Planted in activeRedrawFlag before an apply; if it is still there afterwards, no redraw was
// asked for.
constexpr unsigned char kNoRedraw = 77;
// Set in a fill's property flags by addLabelledFill to ask for an area label.
constexpr std::uint32_t kAreaLabelFlag = 0x100000;

// Runs on the plain frame fixture, since the other one works with an open document. The values
// travel from the preferences to the working copy, back to the preferences through
// applyPreferences, and from there into the document made at the end.
TEST_F(FrameTest, WithoutADocumentTheDrawingUnitsBecomeTheUnitsOfNewDocumentsOnly) {
    const SettingsKeeper keeper;
    ASSERT_EQ(currentDocument, nullptr);
    preferences.setI32(pref::LengthUnit, kMetres);
    preferences.setI32(pref::LengthDecimals, 2);
    preferencesCopy.gravityRange = 12345;  // not a unit: left as it was
    loadPreferencesWorkingCopy();
    EXPECT_EQ(preferencesCopy.lengthUnit, kMetres);
    EXPECT_EQ(preferencesCopy.lengthDecimals, 2);
    // With a document open this field is loaded from pickTolerance; without one the load must not
    // touch it.
    EXPECT_EQ(preferencesCopy.gravityRange, 12345);
    const int toleranceBefore = pickTolerance;
    preferencesCopy.lengthUnit = kFeet;
    preferencesCopy.lengthDecimals = 3;
    preferencesCopy.metric = false;
    applyPreferences();
    EXPECT_EQ(pickTolerance, toleranceBefore) << "the document settings need a document";
    EXPECT_EQ(preferences.i32(pref::LengthUnit), kFeet);
    EXPECT_EQ(preferences.i32(pref::LengthDecimals), 3);
    EXPECT_EQ(preferences.u8(pref::MetricFlag), 0);
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    // Word 0 is the length unit and word 2 the length decimals; word 3, used further down, holds
    // the angle decimals.
    EXPECT_EQ(doc->record->settings.unitWords[0], kFeet);
    EXPECT_EQ(doc->record->settings.unitWords[2], 3);
    EXPECT_EQ(doc->record->settings.metricFlag, 0);
}

class PreferencesCopyTest : public DrawingFrameTest {
protected:
    void TearDown() override {
        // The base class tears down first, so whatever it still does to the settings falls within
        // the keeper's lifetime.
        DrawingFrameTest::TearDown();
        keeper_.reset();
    }
    // Built with the fixture, before any SetUp runs; the optional lets TearDown end it at a chosen
    // point instead of in the destructor.
    std::optional<SettingsKeeper> keeper_{std::in_place};

    // A dimension whose unit codes differ from the document's, so that a
    // rebuild (which hands every dimension the document's units) shows.
    static int addStaleDimension() {
        DimensionRecord d;
        initDimensionRecord(&d);
        initItemFromDefaults(Kind::Dimension, &d.header, false);
        // Moves two of the four points 20 along x, so the dimension has a length to measure.
        d.p2 = d.p4 = {20, 0, 0};
        d.lengthUnitCode = kStaleUnit;
        const int index = static_cast<int>(insertItem(&d.header));
        releaseItemBuffers(&d.header);
        // A negative index means that nothing was inserted. This is an EXPECT because ASSERT can't
        // be used in a function that returns a value.
        EXPECT_GE(index, 0);
        return index;
    }
    static int dimensionUnit(int index) {
        return tableRecord<DimensionRecord>(currentDocument->dimensions, index)->lengthUnitCode;
    }

    // The labelled contour at 12 m in metres shown with 2 decimals.
    static void addLabelledContour() {
        DocumentRecord* doc = currentDocument;
        // The unit and decimals are set before the contour is made, because its label texts are
        // written with them: 12 m reads "12.00". The call below needs its leading colons, as this
        // member hides the support function of the same name.
        doc->settings.unitWords[0] = kMetres;
        doc->settings.unitWords[2] = 2;
        ::addLabelledContour(doc);
    }

    // The texts of the live labels of the given owner kind.
    static std::vector<std::string> labelTexts(int ownerKind) {
        std::vector<std::string> texts;
        forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
            // Records that were replaced or undone stay in the table with a state that is not
            // positive, so they are skipped. The texts come in table order, which the comparisons
            // rely on.
            if (h.state > 0 && h.ownerKind == ownerKind) texts.emplace_back(recordAs<DBText>(h).text.text());
        });
        return texts;
    }

    // A fill of the rectangle with its area label, inserted as the fill
    // tools insert it.
    static void addLabelledFill(double width, double height) {
        HatchItem fill;
        initItemFromDefaults(Kind::Hatch, &fill.header, false);
        fill.props.flags |= kAreaLabelFlag;
        // The first corner is repeated as the fifth point to close the outline, hence the count of
        // 5.
        const Point3D corners[] = {{0, 0, 0}, {width, 0, 0}, {width, height, 0}, {0, height, 0}, {0, 0, 0}};
        for (int i = 0; i < 5; ++i) setHatchPoint(&fill, corners[i], i, 0);
        fill.outlineCount = 5;
        // One serial is taken before both the label and the fill are made, so they belong to the
        // same operation.
        newOperationSerial();
        hatchAreaLabel(&fill, true, -1);
        insertItem(&fill.header);
        releaseItemBuffers(&fill.header);
    }

    // Applies the working copy changed by `change`.
    static void applyChanged(void (*change)(PreferencesWorkingCopy&)) {
        // Loading first makes the copy match the live settings, so the apply sees just the one
        // change. The change is a plain function pointer, so the lambdas passed in can't capture
        // anything.
        loadPreferencesWorkingCopy();
        change(preferencesCopy);
        applyPreferences();
    }
};

TEST_F(PreferencesCopyTest, LoadingAndApplyingUntouchedChangesNothing) {
    const int index = addStaleDimension();
    // Written straight into the document, so that finding 1 in the copy shows the load reads the
    // document and not the preferences.
    currentDocument->settings.unitWords[2] = 1;
    loadPreferencesWorkingCopy();
    EXPECT_EQ(preferencesCopy.lengthDecimals, 1);
    EXPECT_EQ(preferencesCopy.gravityRange, pickTolerance);
    activeRedrawFlag = kNoRedraw;
    applyPreferences();
    EXPECT_EQ(dimensionUnit(index), kStaleUnit);
    EXPECT_EQ(activeRedrawFlag, kNoRedraw);
    EXPECT_EQ(currentDocument->settings.unitWords[2], 1);
}

TEST_F(PreferencesCopyTest, TheDialogDecimalsAloneAreStoredAndRelabelRebuildAndRedrawNothing) {
    const int index = addStaleDimension();
    loadPreferencesWorkingCopy();
    const PreferencesWorkingCopy before = preferencesCopy;
    // Switches between 4 and 0, so the new value differs whatever the old one was.
    preferencesCopy.dialogDecimals = before.dialogDecimals == 4 ? 0 : 4;
    activeRedrawFlag = kNoRedraw;
    applyPreferences();
    EXPECT_EQ(preferences.i32(pref::DialogDecimals), preferencesCopy.dialogDecimals);
    EXPECT_EQ(dimensionUnit(index), kStaleUnit) << "no dimension rebuilt";
    EXPECT_EQ(activeRedrawFlag, kNoRedraw) << "no redraw";
    EXPECT_EQ(currentDocument->settings.unitWords[2], before.lengthDecimals);
    EXPECT_EQ(currentDocument->settings.unitWords[3], before.angleDecimals);
}

TEST_F(PreferencesCopyTest, ChangedUnitsOrDecimalsRebuildTheDimensionsAndRedraw) {
    struct Case {
        const char* name;
        void (*change)(PreferencesWorkingCopy&);
        bool rebuilt;
    };
    // Each change is relative to the loaded value, because the document is not reset between
    // cases. The unit flips between feet and metres, and (n + 1) % 5 stays within 0 to 4 and
    // differs from n, with 4 going to 0.
    const Case cases[] = {
        {"length unit",
         [](PreferencesWorkingCopy& c) { c.lengthUnit = c.lengthUnit == kFeet ? kMetres : kFeet; }, true},
        {"angle decimals", [](PreferencesWorkingCopy& c) { c.angleDecimals = (c.angleDecimals + 1) % 5; },
         true},
        {"dimension decimals",
         [](PreferencesWorkingCopy& c) { c.dimLengthDecimals = (c.dimLengthDecimals + 1) % 5; }, true},
        // The length decimals relabel the contours and redraw; dimensions
        // keep their own decimals.
        {"length decimals", [](PreferencesWorkingCopy& c) { c.lengthDecimals = (c.lengthDecimals + 1) % 5; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dimension for each case, since an earlier one that was rebuilt no longer carries
        // the stale code.
        const int index = addStaleDimension();
        loadPreferencesWorkingCopy();
        c.change(preferencesCopy);
        activeRedrawFlag = kNoRedraw;
        applyPreferences();
        EXPECT_EQ(dimensionUnit(index) != kStaleUnit, c.rebuilt);
        EXPECT_NE(activeRedrawFlag, kNoRedraw);
        EXPECT_EQ(currentDocument->settings.unitWords[0], preferencesCopy.lengthUnit);
        EXPECT_EQ(currentDocument->settings.unitWords[2], preferencesCopy.lengthDecimals);
        EXPECT_EQ(currentDocument->settings.unitWords[3], preferencesCopy.angleDecimals);
        // The dimension decimals have a field of their own in the document, apart from the unit
        // words.
        EXPECT_EQ(currentDocument->dimensionLengthDecimals, preferencesCopy.dimLengthDecimals);
        // Every change also becomes the units of new documents.
        EXPECT_EQ(preferences.i32(pref::LengthUnit), preferencesCopy.lengthUnit);
        EXPECT_EQ(preferences.i32(pref::LengthDecimals), preferencesCopy.lengthDecimals);
    }
}

TEST_F(PreferencesCopyTest, DimensionsFollowTheDrawingIntoTheOtherUnitSystem) {
    constexpr int kCentimetres = 1, kInches = 13;
    struct Case {
        const char* name;
        int lengthBefore, dimensionBefore;  // the document's units
        int lengthAfter, dimensionChosen;   // the pages' choice (-1: untouched)
        int dimensionAfter;
    };
    // The dimension unit follows when three things hold: the length unit crosses between metric
    // and imperial, the dimension unit belongs to the system being left, and the pages chose none.
    // Inches in a feet drawing made metric become metres, while centimetres there stay; going from
    // metres to centimetres crosses nothing.
    const Case cases[] = {
        {"feet drawing made metric", kFeet, kFeet, kMetres, -1, kMetres},
        {"metric drawing made feet", kMetres, kMetres, kFeet, -1, kFeet},
        {"inch dimensions of a feet drawing made metric", kFeet, kInches, kMetres, -1, kMetres},
        {"a unit chosen on the dimensions page is kept", kFeet, kFeet, kMetres, kInches, kInches},
        {"metric dimensions stay as they are", kFeet, kCentimetres, kMetres, -1, kCentimetres},
        {"a change within a system leaves the dimensions", kMetres, kMetres, kCentimetres, -1, kMetres},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int index = addStaleDimension();
        currentDocument->settings.unitWords[0] = c.lengthBefore;
        currentDocument->dimensionLengthUnit = c.dimensionBefore;
        // The document and the preferences both hold a dimension unit. They are set alike, and
        // before the load, so that the copy starts from the case's value.
        preferences.setI32(pref::DimensionLengthUnit, c.dimensionBefore);
        loadPreferencesWorkingCopy();
        preferencesCopy.lengthUnit = c.lengthAfter;
        if (c.dimensionChosen >= 0) preferencesCopy.dimLengthUnit = c.dimensionChosen;
        applyPreferences();
        EXPECT_EQ(currentDocument->dimensionLengthUnit, c.dimensionAfter);
        // Holds even where the dimension unit stays the same: the new length unit alone has the
        // dimensions rebuilt, which replaces the stale 99.
        EXPECT_EQ(dimensionUnit(index), c.dimensionAfter) << "the dimensions read the new unit";
        // The pages show it next time, and Set As Default and new documents
        // take it.
        EXPECT_EQ(preferences.i32(pref::DimensionLengthUnit), c.dimensionAfter);
        loadPreferencesWorkingCopy();
        EXPECT_EQ(preferencesCopy.dimLengthUnit, c.dimensionAfter);
    }
}

TEST_F(PreferencesCopyTest, PickToleranceMetricFlagAndPaperColourAreWrittenBack) {
    loadPreferencesWorkingCopy();
    preferencesCopy.gravityRange = pickTolerance + 3;
    preferencesCopy.metric = !preferencesCopy.metric;
    // Picks whichever of 5 and 6 is not the current paper colour, so the apply has a real change
    // to write.
    preferencesCopy.planBackground = currentDocument->paper.plan == 5 ? 6 : 5;
    preferencesCopy.makeBackup = false;
    applyPreferences();
    EXPECT_EQ(pickTolerance, preferencesCopy.gravityRange);
    EXPECT_EQ(currentDocument->settings.metricFlag != 0, preferencesCopy.metric);
    EXPECT_EQ(currentDocument->paper.plan, preferencesCopy.planBackground);
    EXPECT_EQ(preferences.u8(pref::BackupCopy), 0);
    // Loading again reads back what was written.
    const PreferencesWorkingCopy written = preferencesCopy;
    // Wiped first, so that the values compared below can come just from the load.
    preferencesCopy = PreferencesWorkingCopy{};
    loadPreferencesWorkingCopy();
    EXPECT_EQ(preferencesCopy.gravityRange, written.gravityRange);
    EXPECT_EQ(preferencesCopy.metric, written.metric);
    EXPECT_EQ(preferencesCopy.planBackground, written.planBackground);
    EXPECT_FALSE(preferencesCopy.makeBackup);
}

TEST_F(PreferencesCopyTest, NewLengthDecimalsOrUnitLabelTheContoursAgainAsOneUndoableOperation) {
    addLabelledContour();
    const std::vector<std::string> twoDecimals = labelTexts(Kind::ContourLine);
    // Without this stop an empty list would equal an empty list in each comparison below and the
    // test would show nothing.
    ASSERT_FALSE(twoDecimals.empty()) << "the contour carries labels";
    for (const std::string& t : twoDecimals) EXPECT_EQ(t, "12.00");
    // The contour was made by the last operation: it is relabelled as well.
    const std::int32_t serial = currentDocument->currentSerial;

    applyChanged([](PreferencesWorkingCopy& c) { c.lengthDecimals = 3; });
    EXPECT_EQ(currentDocument->currentSerial, serial + 1);
    const std::vector<std::string> threeDecimals = labelTexts(Kind::ContourLine);
    EXPECT_EQ(threeDecimals, std::vector<std::string>(twoDecimals.size(), "12.000"));

    // The call toggles: the first one undoes the relabelling, the second one redoes it. The pair
    // uses up no serial, so the next change is still counted as serial + 2.
    undoRedoLastOperation();
    EXPECT_EQ(labelTexts(Kind::ContourLine), twoDecimals) << "Undo brings back the old labels";
    undoRedoLastOperation();
    EXPECT_EQ(labelTexts(Kind::ContourLine), threeDecimals);

    applyChanged([](PreferencesWorkingCopy& c) { c.lengthUnit = kFeet; });
    EXPECT_EQ(currentDocument->currentSerial, serial + 2);
    // 12 m / 0.3048 is 39.3701 feet, shown with the 3 decimals set by the step before.
    const std::vector<std::string> feet(twoDecimals.size(), "39.370'");
    EXPECT_EQ(labelTexts(Kind::ContourLine), feet);

    // Nothing of the lengths changed: no operation, the labels stay.
    applyChanged([](PreferencesWorkingCopy& c) { c.dialogDecimals = c.dialogDecimals == 4 ? 0 : 4; });
    applyChanged([](PreferencesWorkingCopy& c) { c.metric = !c.metric; });
    EXPECT_EQ(currentDocument->currentSerial, serial + 2);
    EXPECT_EQ(labelTexts(Kind::ContourLine), feet);
}

TEST_F(PreferencesCopyTest, NewLengthDecimalsWithoutContoursStartNoOperation) {
    // An operation with nothing in it would become the one that Undo takes back, so the serial has
    // to stay put when there is nothing to relabel.
    const std::int32_t serial = currentDocument->currentSerial;
    applyChanged([](PreferencesWorkingCopy& c) { c.lengthDecimals = (c.lengthDecimals + 1) % 5; });
    EXPECT_EQ(currentDocument->currentSerial, serial) << "Undo still takes back the edit before";
}

TEST_F(PreferencesCopyTest, TheMetricFlagShowsTheAreaLabelsOfTheFillsInTheNewUnit) {
    // Set before the fills are made, since their label texts are written in the unit of that
    // moment.
    currentDocument->settings.metricFlag = 1;
    addLabelledFill(10, 5);
    addLabelledFill(2, 2);
    const std::vector<std::string> metres{"50.00 sq m", "4.00 sq m"};
    ASSERT_EQ(labelTexts(Kind::Hatch), metres);
    applyChanged([](PreferencesWorkingCopy& c) { c.metric = false; });
    // One square metre is about 1.196 square yards, so 50 gives 59.80 and 4 gives 4.78. The extra
    // parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(labelTexts(Kind::Hatch), (std::vector<std::string>{"59.80 sq yd", "4.78 sq yd"}));
    applyChanged([](PreferencesWorkingCopy& c) { c.metric = true; });
    EXPECT_EQ(labelTexts(Kind::Hatch), metres);
}

}  // namespace
