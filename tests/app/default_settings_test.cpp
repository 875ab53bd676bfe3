// The defaults of new documents: the factory records and settings of the
// preferences block, their copy into a new document, Set As Default and
// Restore Factory Settings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/autosave.h"
#include "app/default_settings.h"
#include "app/preferences.h"
#include "app/recent_files.h"
#include "records/item_codecs.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "records/item_records.h"
#include "desktop/registry.h"
#include "desktop/resources.h"
#include "frame_fixture.h"
#include "planview/drawing_grid.h"
#include "scoped_config_home.h"
#include "settings_keeper.h"
#include "database/block_model_records.h"
#include "database/road_records.h"
#include "database/text_records.h"
#include "geometry/dimension_helpers.h"
#include "ui/preferences_working_copy.h"

namespace {

constexpr int kCommandSetAsDefault = 418;
constexpr int kCommandRestoreFactory = 419;

// Cuts exactly one line record out of the block and decodes it in the byte order in which it is
// stored. A failed decode is reported as a test failure, but a line is returned all the same.
LineItem storedLine(const PreferencesBlock& block) {
    std::vector<std::uint8_t> bytes(block.data() + pref::LineDefault,
                                    block.data() + pref::LineDefault + LineItemFileSize);
    LineItem line;
    EXPECT_TRUE(decodeFromBytes(bytes, ByteOrder::Little, line));
    return line;
}

// The layer a line drawn now in the current document lands on.
std::int32_t layerOfNewLine() {
    LineItem line;
    // Fills the line from the defaults first; the end points are set afterwards so that they are
    // not overwritten.
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.start = {0, 0, 0};
    line.end = {5, 5, 0};
    const int index = insertItem(&line.header);
    EXPECT_GE(index, 0);
    // Reads the layer from the record in the table and not from the local line, so the answer is
    // what the document really holds. It is -1 if there is no such record.
    const LineItem* stored = tableRecord<LineItem>(currentDocument->lines, index);
    return stored ? stored->props.layerId : -1;
}

// Reads the saved block from the registry, as opposed to the one in memory. A missing key or value
// gives an empty vector, which the tests take to mean that nothing was saved.
std::vector<std::uint8_t> storedBlock() {
    dt::HKEY key = nullptr;
    std::vector<std::uint8_t> out;
    if (dt::regOpenKey(dt::HKEY_CURRENT_USER, preferencesKeyPath().c_str(), &key) != dt::kRegOk) return out;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // The first query passes no buffer and just fetches the size; the second reads into a vector
    // of that size.
    if (dt::regQueryValue(key, kPreferencesValueName, &type, nullptr, &size) == dt::kRegOk) {
        out.resize(size);
        dt::regQueryValue(key, kPreferencesValueName, &type, out.data(), &size);
    }
    dt::regCloseKey(key);
    return out;
}

// The message box log and the queued answers outlive a single test, so both are cleared on the way
// in. The answers are cleared on the way out too, so a leftover one cannot answer a later test's
// question.
class DefaultSettingsTest : public app_test::FrameTest {
protected:
    void SetUp() override {
        app_test::FrameTest::SetUp();
        dt::clearMessageBoxLog();
        dt::clearMessageBoxAnswers();
    }
    void TearDown() override {
        dt::clearMessageBoxAnswers();
        app_test::FrameTest::TearDown();
    }
    // As a member it exists before SetUp runs and until after TearDown, so the whole of both runs
    // inside it.
    ScopedConfigHome home_{"default-settings"};
};

TEST_F(DefaultSettingsTest, TheFactoryRecordsLieInTheBlockWithTheSettingsThatFollowFromThem) {
    RoadItem road;
    setFactoryDefaults(&road.header, Kind::Road);
    PathItem path;
    setFactoryDefaults(&path.header, Kind::Path);
    // Guards the comparisons below: with a width of zero the derived values would match without
    // proving anything.
    ASSERT_GT(road.width, 0.0);
    EXPECT_EQ(preferences.f64(pref::RoadSettings), 45.0);
    EXPECT_EQ(preferences.f64(pref::RoadSettings + 8), 45.0);
    // These settings follow from the factory width and are not stored independently of it. A road
    // 3.0 wide, for example, gives 6.0 here and 1.8 in the next value.
    EXPECT_EQ(preferences.f64(pref::RoadSettings + 16), 2.0 * road.width);
    EXPECT_EQ(preferences.f64(pref::RoadSettings + 24), 0.6 * road.width);
    EXPECT_EQ(preferences.f64(pref::PathSetting), 2.0 * path.width);
    // A freshly made factory line is the reference, so the test does not repeat the factory's
    // layer and colour as numbers.
    LineItem factory;
    setFactoryDefaults(&factory.header, Kind::Line);
    const LineItem line = storedLine(preferences);
    EXPECT_EQ(line.header.kind, Kind::Line);
    EXPECT_EQ(line.props.layerId, factory.props.layerId);
    EXPECT_EQ(line.props.colour, factory.props.colour);
    // Every record starts with its kind word.
    const struct {
        std::size_t at;
        std::int32_t kind;
    } kinds[] = {{pref::BoundaryDefault, 30},   {pref::SectionDrawingDefault, 17},
                 {pref::PointDefault, 1},       {pref::ContourLineDefault, 28},
                 {pref::PlateauDefault, 25},    {pref::HousePlotDefault, 26},
                 {pref::RoadDefault, 22},       {pref::PathDefault, 23},
                 {pref::BlockModelDefault, 24}, {pref::SplineDefault, 11},
                 {pref::LineDefault, 2},        {pref::PolylineDefault, 9},
                 {pref::ArcDefault, 5},         {pref::CircleDefault, 4},
                 {pref::FreehandDefault, 27},   {pref::TextDefaultHead, 6},
                 {pref::FillDefault, 14},       {pref::DimensionDefault, 15}};
    // The kind is read as the first word at each record's offset, so a record written at a wrong
    // offset would show up here. A failure prints the offset.
    for (const auto& k : kinds) EXPECT_EQ(preferences.i32(k.at), k.kind) << k.at;
    // The hotspot default is a point record.
    EXPECT_EQ(preferences.i32(pref::HotspotDefault), 1);
}

// The shipped text 9063 is "1": lengths in feet.
TEST_F(DefaultSettingsTest, TheShippedUnitTextGivesImperialLengthsInANewDocument) {
    // The numbers below hold for the imperial defaults, so the test stops here if those are not in
    // force.
    ASSERT_TRUE(factoryDefaultsImperial());
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    // Lengths are kept in metres even when feet are shown: 3 feet times 0.3048 is 0.9144, and the
    // grid steps below are 33 feet, 10.0584.
    EXPECT_EQ(currentDocument->settings.contourStep, 0.9144);
    EXPECT_EQ(currentDocument->settings.contourLabelHeight, 1.058333);
    // The code for feet, named kFeet further down.
    EXPECT_EQ(currentDocument->settings.unitWords[0], 10);
    // New roads get side slopes of 45 degrees both ways.
    EXPECT_EQ(currentDocument->settings.roadSlantUp, 45.0);
    EXPECT_EQ(currentDocument->settings.roadSlantDown, 45.0);
    GridSettings grid;
    documentGrid(currentDocument)->getSettings(grid);
    EXPECT_EQ(grid.step1, 10.0584);
    EXPECT_EQ(grid.step2, 10.0584);
    EXPECT_EQ(currentDocument->paper.plan, 91);
}

TEST_F(DefaultSettingsTest, SetAsDefaultMovesADrawingDefaultOffAUserLayer) {
    ASSERT_NE(newDocument(), nullptr);
    // Layer 130 belongs to this document alone, so a default that kept it would point at a layer
    // the next document lacks. Storing the defaults moves the line to 117, while its colour is
    // carried over unchanged.
    currentDocument->defaultLine.props.layerId = 130;
    currentDocument->defaultLine.props.colour = 5;
    currentDocument->defaultPolyline.props.layerId = 115;
    storeDocumentSettingsAsDefaults();
    // From here on currentDocument is the new document, so the checks read what came through the
    // stored block and not what was set above.
    ASSERT_NE(newDocument(), nullptr);
    EXPECT_EQ(currentDocument->defaultLine.props.layerId, 117);
    EXPECT_EQ(currentDocument->defaultLine.props.colour, 5);
    // A layer every document has stays.
    EXPECT_EQ(currentDocument->defaultPolyline.props.layerId, 115);
    // Goes one step further than the default record and draws a line, which must land on the
    // replacement layer.
    EXPECT_EQ(layerOfNewLine(), 117);
}

TEST_F(DefaultSettingsTest, SetAsDefaultCarriesTheDocumentSettingsIntoTheNextDocument) {
    ASSERT_NE(newDocument(), nullptr);
    // The values set here differ from the defaults a new document would otherwise get, such as 2.5
    // against 0.9144 for the contour step. A setting that was not carried over would therefore be
    // noticed.
    currentDocument->settings.contourStep = 2.5;
    currentDocument->settings.contourLabelStep = 4;
    currentDocument->settings.unitWords[2] = 3;
    currentDocument->settings.azimuthStep = 7.0;
    currentDocument->settings.showContourLabels = 0;
    currentDocument->settings.roadSlantUp = 30.0;
    currentDocument->settings.roadSlantDown = 60.0;
    currentDocument->paper.plan = 12;
    GridSettings grid;
    // The grid's settings are read, changed and set back as a whole, so the fields not named here
    // keep their values.
    documentGrid(currentDocument)->getSettings(grid);
    grid.step1 = 4.0;
    grid.step2 = 6.0;
    ASSERT_TRUE(documentGrid(currentDocument)->set(grid, false));
    currentDocument->defaultText.font.height = 0.75;
    storeDocumentSettingsAsDefaults();
    ASSERT_NE(newDocument(), nullptr);
    EXPECT_EQ(currentDocument->settings.contourStep, 2.5);
    EXPECT_EQ(currentDocument->settings.contourLabelStep, 4);
    EXPECT_EQ(currentDocument->settings.unitWords[2], 3);
    EXPECT_EQ(currentDocument->settings.azimuthStep, 7.0);
    EXPECT_EQ(currentDocument->settings.showContourLabels, 0);
    EXPECT_EQ(currentDocument->settings.roadSlantUp, 30.0);
    EXPECT_EQ(currentDocument->settings.roadSlantDown, 60.0);
    EXPECT_EQ(currentDocument->paper.plan, 12);
    // Fetched again from the new document's grid; the local copy still holds the values that were
    // set by hand.
    documentGrid(currentDocument)->getSettings(grid);
    EXPECT_EQ(grid.step1, 4.0);
    EXPECT_EQ(grid.step2, 6.0);
    EXPECT_EQ(currentDocument->defaultText.font.height, 0.75);
}

// Handle and list words of the stored records are written as zero, and a
// block whose records carry damaged words there (or a wrong kind) is taken
// without following them.
TEST_F(DefaultSettingsTest, StoredRecordsCarryNoHandlesAndDamagedOnesAreNeverFollowed) {
    ASSERT_NE(newDocument(), nullptr);
    storeDocumentSettingsAsDefaults();
    // Kept so that the global block can be put back after the damage done below.
    const PreferencesBlock clean = preferences;
    std::vector<std::uint8_t> bytes(clean.data() + pref::PlateauDefault,
                                    clean.data() + pref::PlateauDefault + PlateauItemFileSize);
    PlateauItem plateau;
    ASSERT_TRUE(decodeFromBytes(bytes, ByteOrder::Little, plateau));
    // Encoding the decoded record must give back the stored bytes exactly. A handle or list word
    // stored as anything but zero would show up as a difference.
    const std::vector<std::uint8_t> again = encodeToBytes(plateau, ByteOrder::Little);
    EXPECT_EQ(again, bytes);

    // The first 40 bytes, with the kind word at the start, stay intact. The record is thus still
    // taken for a plateau, while everything after that is filled with nonsense.
    for (std::size_t k = 40; k < PlateauItemFileSize; ++k) preferences.setU8(pref::PlateauDefault + k, 0xAB);
    for (std::size_t k = 40; k < RoadItemFileSize; ++k) preferences.setU8(pref::RoadDefault + k, 0xCD);
    preferences.setI32(pref::LineDefault, 25);  // a plateau's kind in the line's place
    ASSERT_NE(newDocument(), nullptr);
    // The line's stored kind was wrong, yet the new document's default line has the right one, so
    // the stored word is not taken over blindly.
    EXPECT_EQ(currentDocument->defaultLine.header.kind, Kind::Line);
    EXPECT_EQ(currentDocument->plateaus.count, 0);
    // The block is global and would carry the damage into whatever runs next.
    preferences = clean;
}

TEST_F(DefaultSettingsTest, SetAsDefaultAsksAndSavesTheBlockOnlyOnYes) {
    ASSERT_NE(newDocument(), nullptr);
    currentDocument->defaultLine.props.colour = 9;
    // The answer is queued before the command, because the command asks its question and goes on
    // within the same call.
    dt::pushMessageBoxAnswer(dt::IDNO);
    DispatchMenuCommand(0, kCommandSetAsDefault);
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_EQ(dt::messageBoxLog().back().text, dt::loadString(8037));
    EXPECT_TRUE(storedBlock().empty());
    // After No, the block in memory is unchanged as well, not merely the saved one. This also
    // shows that 9 was not the colour before, which the last part of the test relies on.
    EXPECT_NE(storedLine(preferences).props.colour, 9);

    dt::pushMessageBoxAnswer(dt::IDYES);
    DispatchMenuCommand(0, kCommandSetAsDefault);
    const std::vector<std::uint8_t> stored = storedBlock();
    ASSERT_EQ(stored.size(), kPreferencesSize);
    // The saved bytes equal the block in memory in full, so the command changes memory and
    // registry together.
    EXPECT_EQ(std::memcmp(stored.data(), preferences.data(), kPreferencesSize), 0);
    EXPECT_EQ(storedLine(preferences).props.colour, 9);
    // The lowest bit of the autosave flags records whether autosave is running, so it has to agree
    // with the controller at the time of saving.
    EXPECT_EQ(preferences.i32(pref::AutosaveFlags) & 1, autosaveController.state() != kAutosaveStopped ? 1 : 0);
}

TEST_F(DefaultSettingsTest, RestoreFactorySettingsEmptiesTheRecentPathsAndResetsThePens) {
    // Fills the sixth path slot, index 5, so that clearing just the first slot would not pass.
    preferences.setText(pref::RecentPaths + 5 * pref::RecentPathSize, pref::RecentPathSize, "/srv/a.rxq");
    preferences.setI32(pref::PenNumbers + 4 * 20, 77);
    preferences.setF64(pref::PenWidths, 1.5);
    preferences.setF64(pref::ContourInterval, 3.0);
    // A copy of the altered block, to show that answering No leaves every byte as it was.
    const PreferencesBlock changed = preferences;
    dt::pushMessageBoxAnswer(dt::IDNO);
    DispatchMenuCommand(0, kCommandRestoreFactory);
    EXPECT_TRUE(preferences == changed);
    dt::pushMessageBoxAnswer(dt::IDYES);
    DispatchMenuCommand(0, kCommandRestoreFactory);
    EXPECT_EQ(dt::messageBoxLog().back().text, dt::loadString(8038));
    EXPECT_EQ(preferences.text(pref::RecentPaths + 5 * pref::RecentPathSize, pref::RecentPathSize), "");
    // Pen numbers repeat in groups of eight: for pen 21, 20 % 8 is 4, plus 1 gives pen 5. The slot
    // is index 20, at 4 bytes each.
    EXPECT_EQ(preferences.i32(pref::PenNumbers + 4 * 20), (21 - 1) % 8 + 1);  // logical pen 21
    EXPECT_EQ(preferences.f64(pref::PenWidths), 0.2);
    EXPECT_EQ(preferences.f64(pref::ContourInterval), 0.9144);
    EXPECT_EQ(storedBlock().size(), kPreferencesSize);
}

// ---- the unit system of the defaults ------------------------------------------------------

constexpr int kFeet = 10;
constexpr int kInches = 11;
constexpr int kMetres = 3;
constexpr int kPoints = 15;

// Builds a separate block and leaves the global preferences alone, so the tests of the unit system
// need neither a frame nor a document.
PreferencesBlock factoryBlock(bool imperial) {
    PreferencesBlock block;
    writeFactorySettings(block, imperial);
    return block;
}

// Decodes the record stored at `at`, lets `edit` change it and stores it again.
template <class T>
void editRecord(PreferencesBlock& block, std::size_t at, void (*edit)(T&)) {
    // T has to be named at the call, because a lambda does not let the compiler deduce it. The
    // lambda must also be free of captures to become the plain function pointer taken here.
    T record;
    const std::size_t size = recordFileSize(record);
    const std::vector<std::uint8_t> bytes(block.data() + at, block.data() + at + size);
    // A failed ASSERT leaves just this helper, so the calling test goes on and meets the unedited
    // block.
    ASSERT_TRUE(decodeFromBytes(bytes, ByteOrder::Little, record));
    edit(record);
    const std::vector<std::uint8_t> again = encodeToBytes(record, ByteOrder::Little);
    // The new bytes are copied over the old ones, so a different size would spill into the next
    // record or leave part of the old one behind.
    ASSERT_EQ(again.size(), size);
    std::copy(again.begin(), again.end(), block.data() + at);
}

void editGrid(PreferencesBlock& block, double step1) {
    // The grid is reached through its own reader and writer instead of a record codec. It is read
    // first so that all fields but step1 go back unchanged; offset 0 is counted from the start of
    // the grid's part of the block.
    RecordReader r(block.data() + pref::GridSettings, GridSettingsFileSize, ByteOrder::Little);
    GridSettings grid;
    getGridSettings(r, 0, grid);
    grid.step1 = step1;
    RecordWriter w(block.data() + pref::GridSettings, GridSettingsFileSize, ByteOrder::Little);
    putGridSettings(w, 0, grid);
}

void editTextHeight(PreferencesBlock& block, double height) {
    // The text default lies in the block in separate parts, and the height belongs to the font
    // part, so only that part is decoded and rewritten.
    RecordReader r(block.data() + pref::TextDefaultFont, DFontFileSize, ByteOrder::Little);
    DFont font;
    getDFont(r, 0, font);
    font.height = height;
    RecordWriter w(block.data() + pref::TextDefaultFont, DFontFileSize, ByteOrder::Little);
    putDFont(w, 0, font);
}

// The offsets at which two blocks differ, for a failure's message.
std::string differences(const PreferencesBlock& a, const PreferencesBlock& b) {
    std::string out;
    for (std::size_t k = 0; k < kPreferencesSize; ++k)
        if (a.data()[k] != b.data()[k]) out += std::to_string(k) + " ";
    return out;
}

// Every unit-dependent factory value the user left alone takes the other
// system's, so the whole block becomes that system's factory block; the
// length unit itself is the user's choice, made before.
TEST(DefaultUnitSystemTest, AnUntouchedBlockBecomesTheOtherSystemsFactoryBlock) {
    // Both directions are run, since a value handled in one of them could be missed in the other.
    for (bool toImperial : {false, true}) {
        SCOPED_TRACE(toImperial ? "to imperial" : "to metric");
        PreferencesBlock block = factoryBlock(!toImperial);
        const PreferencesBlock target = factoryBlock(toImperial);
        // If the two factory blocks were equal, the final comparison would pass without any value
        // having been switched.
        ASSERT_FALSE(block == target);
        const int before = block.i32(pref::LengthUnit), after = target.i32(pref::LengthUnit);
        // The new unit is written before the call, as the preferences do it. The function gets the
        // old and the new unit as arguments, because the old one can no longer be read from the
        // block.
        block.setI32(pref::LengthUnit, after);
        followDefaultUnitSystem(block, before, after);
        EXPECT_TRUE(block == target) << "differing bytes at " << differences(block, target);
    }
}

// Each value the user changed keeps the user's value through the switch
// to metres; everything else becomes the metric factory value.
TEST(DefaultUnitSystemTest, ValuesTheUserChangedStayAndTheRestFollow) {
    struct Case {
        const char* name;
        void (*change)(PreferencesBlock&);
    };
    // Each change must differ from the imperial factory value, since a value equal to it counts as
    // left alone and would be switched. The contour interval of 2.5, for instance, is neither the
    // imperial 0.9144 nor the metric 1.0.
    const Case cases[] = {
        {"contour interval", [](PreferencesBlock& b) { b.setF64(pref::ContourInterval, 2.5); }},
        {"contour label height", [](PreferencesBlock& b) { b.setF64(pref::ContourLabelHeight, 0.3); }},
        {"dimension length unit", [](PreferencesBlock& b) { b.setI32(pref::DimensionLengthUnit, kInches); }},
        {"grid step", [](PreferencesBlock& b) { editGrid(b, 4.0); }},
        {"text height", [](PreferencesBlock& b) { editTextHeight(b, 0.5); }},
        {"circle radius",
         [](PreferencesBlock& b) {
             editRecord<CircleItem>(b, pref::CircleDefault, [](CircleItem& c) { c.radius = 7; });
         }},
        {"arc radius",
         [](PreferencesBlock& b) {
             // The arc default is stored as a circle record, so it is edited through the same type
             // at its own offset.
             editRecord<CircleItem>(b, pref::ArcDefault, [](CircleItem& c) { c.radius = 8; });
         }},
        {"fill spacing",
         [](PreferencesBlock& b) {
             editRecord<HatchItem>(b, pref::FillDefault, [](HatchItem& h) { h.spacing = 1; });
         }},
        {"road width",
         [](PreferencesBlock& b) {
             // Changes the width alone. The crossing width derived from the factory width was not
             // touched by the user, so it still becomes the metric 2 x 3.0 = 6.0 and not 2 x 6 =
             // 12.
             editRecord<RoadItem>(b, pref::RoadDefault, [](RoadItem& r) { r.width = 6; });
         }},
        {"road crossing width", [](PreferencesBlock& b) { b.setF64(pref::RoadSettings + 16, 9.0); }},
        {"path width",
         [](PreferencesBlock& b) {
             editRecord<PathItem>(b, pref::PathDefault, [](PathItem& p) { p.width = 2; });
         }},
        {"block model wall height",
         [](PreferencesBlock& b) {
             editRecord<BlockModelItem>(b, pref::BlockModelDefault,
                                        [](BlockModelItem& m) { m.wallHeight = 3; });
         }},
        {"dimension marker size",
         [](PreferencesBlock& b) {
             editRecord<DimensionDefaults>(b, pref::DimensionDefault,
                                           [](DimensionDefaults& d) { d.markerSize = 1; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferencesBlock block = factoryBlock(true);
        c.change(block);
        PreferencesBlock expected = factoryBlock(false);
        // The same change is made to the metric factory block. The expected result thus differs
        // from pure metric defaults in that one value.
        c.change(expected);
        block.setI32(pref::LengthUnit, kMetres);
        followDefaultUnitSystem(block, kFeet, kMetres);
        EXPECT_TRUE(block == expected) << "differing bytes at " << differences(block, expected);
    }
}

// A unit of the same system, or points, which belong to neither, leave
// every value as it was.
TEST(DefaultUnitSystemTest, AUnitOfTheSameSystemOrPointsChangesNoValue) {
    const struct {
        int before, after;
    } switches[] = {{kFeet, kInches}, {kMetres, 1}, {kFeet, kPoints}, {kPoints, kMetres}};
    for (const auto& s : switches) {
        SCOPED_TRACE(std::to_string(s.before) + " to " + std::to_string(s.after));
        // The starting block has to match the unit it is said to come from. Points belong to
        // neither system, and the imperial block stands in for them here.
        PreferencesBlock block = factoryBlock(s.before == kFeet || s.before == kPoints);
        const PreferencesBlock before = block;
        // The length unit in the block is deliberately left unwritten, so the comparison can
        // demand that not a single byte changes.
        followDefaultUnitSystem(block, s.before, s.after);
        EXPECT_TRUE(block == before);
    }
}

// The user's way there: Preferences > Drawing Units with metres, then a new
// document, which takes the metric contour interval and grid.
TEST_F(DefaultSettingsTest, DrawingUnitsInMetresGiveNewDocumentsTheMetricContourInterval) {
    const app_test::SettingsKeeper keeper;
    ASSERT_EQ(currentDocument, nullptr);
    ASSERT_TRUE(factoryDefaultsImperial());
    loadDefaultSettings();
    // The working copy is filled from the preferences, so it must be loaded after the defaults and
    // before the unit is changed. The check on feet that follows confirms the start of the switch.
    loadPreferencesWorkingCopy();
    ASSERT_EQ(preferencesCopy.lengthUnit, kFeet);
    preferencesCopy.lengthUnit = kMetres;
    // The unit and the metric flag are separate fields of the working copy, so both are set before
    // applying.
    preferencesCopy.metric = true;
    applyPreferences();
    ASSERT_NE(newDocument(), nullptr);
    EXPECT_EQ(currentDocument->settings.unitWords[0], kMetres);
    EXPECT_EQ(currentDocument->settings.contourStep, 1.0);
    EXPECT_EQ(currentDocument->settings.contourLabelHeight, 1.0);
    EXPECT_EQ(currentDocument->dimensionLengthUnit, kMetres);
    GridSettings grid;
    documentGrid(currentDocument)->getSettings(grid);
    EXPECT_EQ(grid.step1, 10.0);
    // The switch reaches the item records too: the default road takes the metric width, not just
    // the plain settings.
    EXPECT_EQ(currentDocument->defaultRoad.width, 3.0);
}

}  // namespace
