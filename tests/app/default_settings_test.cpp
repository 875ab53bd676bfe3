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

namespace {

constexpr int kCommandSetAsDefault = 418;
constexpr int kCommandRestoreFactory = 419;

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
    initItemFromDefaults(Kind::Line, &line.header, false);
    line.start = {0, 0, 0};
    line.end = {5, 5, 0};
    const int index = insertItem(&line.header);
    EXPECT_GE(index, 0);
    const LineItem* stored = tableRecord<LineItem>(currentDocument->lines, index);
    return stored ? stored->props.layerId : -1;
}

std::vector<std::uint8_t> storedBlock() {
    dt::HKEY key = nullptr;
    std::vector<std::uint8_t> out;
    if (dt::regOpenKey(dt::HKEY_CURRENT_USER, preferencesKeyPath().c_str(), &key) != dt::kRegOk) return out;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (dt::regQueryValue(key, kPreferencesValueName, &type, nullptr, &size) == dt::kRegOk) {
        out.resize(size);
        dt::regQueryValue(key, kPreferencesValueName, &type, out.data(), &size);
    }
    dt::regCloseKey(key);
    return out;
}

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
    ScopedConfigHome home_{"default-settings"};
};

TEST_F(DefaultSettingsTest, TheFactoryRecordsLieInTheBlockWithTheSettingsThatFollowFromThem) {
    RoadItem road;
    setFactoryDefaults(&road.header, Kind::Road);
    PathItem path;
    setFactoryDefaults(&path.header, Kind::Path);
    ASSERT_GT(road.width, 0.0);
    EXPECT_EQ(preferences.f64(pref::RoadSettings), 45.0);
    EXPECT_EQ(preferences.f64(pref::RoadSettings + 8), 45.0);
    EXPECT_EQ(preferences.f64(pref::RoadSettings + 16), 2.0 * road.width);
    EXPECT_EQ(preferences.f64(pref::RoadSettings + 24), 0.6 * road.width);
    EXPECT_EQ(preferences.f64(pref::PathSetting), 2.0 * path.width);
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
    for (const auto& k : kinds) EXPECT_EQ(preferences.i32(k.at), k.kind) << k.at;
    // The hotspot default is a point record.
    EXPECT_EQ(preferences.i32(pref::HotspotDefault), 1);
}

// The shipped text 9063 is "1": lengths in feet.
TEST_F(DefaultSettingsTest, TheShippedUnitTextGivesImperialLengthsInANewDocument) {
    ASSERT_TRUE(factoryDefaultsImperial());
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(currentDocument->settings.contourStep, 0.9144);
    EXPECT_EQ(currentDocument->settings.contourLabelHeight, 1.058333);
    EXPECT_EQ(currentDocument->settings.unitWords[0], 10);
    GridSettings grid;
    documentGrid(currentDocument)->getSettings(grid);
    EXPECT_EQ(grid.step1, 10.0584);
    EXPECT_EQ(grid.step2, 10.0584);
    EXPECT_EQ(currentDocument->paper.plan, 91);
}

TEST_F(DefaultSettingsTest, SetAsDefaultMovesADrawingDefaultOffAUserLayer) {
    ASSERT_NE(newDocument(), nullptr);
    currentDocument->defaultLine.props.layerId = 130;
    currentDocument->defaultLine.props.colour = 5;
    currentDocument->defaultPolyline.props.layerId = 115;
    storeDocumentSettingsAsDefaults();
    ASSERT_NE(newDocument(), nullptr);
    EXPECT_EQ(currentDocument->defaultLine.props.layerId, 117);
    EXPECT_EQ(currentDocument->defaultLine.props.colour, 5);
    // A layer every document has stays.
    EXPECT_EQ(currentDocument->defaultPolyline.props.layerId, 115);
    EXPECT_EQ(layerOfNewLine(), 117);
}

TEST_F(DefaultSettingsTest, SetAsDefaultCarriesTheDocumentSettingsIntoTheNextDocument) {
    ASSERT_NE(newDocument(), nullptr);
    currentDocument->settings.contourStep = 2.5;
    currentDocument->settings.contourLabelStep = 4;
    currentDocument->settings.unitWords[2] = 3;
    currentDocument->settings.azimuthStep = 7.0;
    currentDocument->settings.showContourLabels = 0;
    currentDocument->paper.plan = 12;
    GridSettings grid;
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
    EXPECT_EQ(currentDocument->paper.plan, 12);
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
    const PreferencesBlock clean = preferences;
    std::vector<std::uint8_t> bytes(clean.data() + pref::PlateauDefault,
                                    clean.data() + pref::PlateauDefault + PlateauItemFileSize);
    PlateauItem plateau;
    ASSERT_TRUE(decodeFromBytes(bytes, ByteOrder::Little, plateau));
    const std::vector<std::uint8_t> again = encodeToBytes(plateau, ByteOrder::Little);
    EXPECT_EQ(again, bytes);

    for (std::size_t k = 40; k < PlateauItemFileSize; ++k) preferences.setU8(pref::PlateauDefault + k, 0xAB);
    for (std::size_t k = 40; k < RoadItemFileSize; ++k) preferences.setU8(pref::RoadDefault + k, 0xCD);
    preferences.setI32(pref::LineDefault, 25);  // a plateau's kind in the line's place
    ASSERT_NE(newDocument(), nullptr);
    EXPECT_EQ(currentDocument->defaultLine.header.kind, Kind::Line);
    EXPECT_EQ(currentDocument->plateaus.count, 0);
    preferences = clean;
}

TEST_F(DefaultSettingsTest, SetAsDefaultAsksAndSavesTheBlockOnlyOnYes) {
    ASSERT_NE(newDocument(), nullptr);
    currentDocument->defaultLine.props.colour = 9;
    dt::pushMessageBoxAnswer(dt::IDNO);
    DispatchMenuCommand(0, kCommandSetAsDefault);
    ASSERT_EQ(dt::messageBoxLog().size(), 1u);
    EXPECT_EQ(dt::messageBoxLog().back().text, dt::loadString(8037));
    EXPECT_TRUE(storedBlock().empty());
    EXPECT_NE(storedLine(preferences).props.colour, 9);

    dt::pushMessageBoxAnswer(dt::IDYES);
    DispatchMenuCommand(0, kCommandSetAsDefault);
    const std::vector<std::uint8_t> stored = storedBlock();
    ASSERT_EQ(stored.size(), kPreferencesSize);
    EXPECT_EQ(std::memcmp(stored.data(), preferences.data(), kPreferencesSize), 0);
    EXPECT_EQ(storedLine(preferences).props.colour, 9);
    EXPECT_EQ(preferences.i32(pref::AutosaveFlags) & 1, autosaveController.state() != kAutosaveStopped ? 1 : 0);
}

TEST_F(DefaultSettingsTest, RestoreFactorySettingsEmptiesTheRecentPathsAndResetsThePens) {
    preferences.setText(pref::RecentPaths + 5 * pref::RecentPathSize, pref::RecentPathSize, "/srv/a.rxq");
    preferences.setI32(pref::PenNumbers + 4 * 20, 77);
    preferences.setF64(pref::PenWidths, 1.5);
    preferences.setF64(pref::ContourInterval, 3.0);
    const PreferencesBlock changed = preferences;
    dt::pushMessageBoxAnswer(dt::IDNO);
    DispatchMenuCommand(0, kCommandRestoreFactory);
    EXPECT_TRUE(preferences == changed);
    dt::pushMessageBoxAnswer(dt::IDYES);
    DispatchMenuCommand(0, kCommandRestoreFactory);
    EXPECT_EQ(dt::messageBoxLog().back().text, dt::loadString(8038));
    EXPECT_EQ(preferences.text(pref::RecentPaths + 5 * pref::RecentPathSize, pref::RecentPathSize), "");
    EXPECT_EQ(preferences.i32(pref::PenNumbers + 4 * 20), (21 - 1) % 8 + 1);  // logical pen 21
    EXPECT_EQ(preferences.f64(pref::PenWidths), 0.2);
    EXPECT_EQ(preferences.f64(pref::ContourInterval), 0.9144);
    EXPECT_EQ(storedBlock().size(), kPreferencesSize);
}

}  // namespace
