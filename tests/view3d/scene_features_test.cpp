/*
 * Exercises the table of features that the 3D views draw, and the shade ramps that colour them.
 * The ramp tests call the ramp functions directly on local buffers. The others run in a fixture
 * that binds a document, sets up its database and resets the feature table, because that table
 * lives in the global renderState. A feature is added with a kind, an item index and a palette
 * colour, then read back by the index that adding returned. Handle byte counts and capacities show
 * who owns the memory and when it moves.
 */
#include "view3d/scene_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "records/item_records.h"
#include "support/site_grid.h"
#include "view3d/render_state.h"
#include "view3d/view_buffers.h"

namespace {

using Rgb = std::array<int, 3>;

// Entry e occupies bytes 3e to 3e + 2, so entry 149 reads bytes 447 to 449. There is no range
// check: the entry must lie below kShadeRampEntries.
Rgb entryOf(const std::uint8_t* ramp, int entry) {
    return {ramp[entry * 3], ramp[entry * 3 + 1], ramp[entry * 3 + 2]};
}

// The entries pair a ramp position with the colour expected there; positions not listed go
// unchecked.
struct RampCase {
    const char* name;
    std::uint8_t colour[3];
    std::vector<std::pair<int, Rgb>> entries;
};

// The colour itself sits at the middle, entries 149 and 150, and each channel is clamped to
// 0..255. Mid grey moves 76 either way, 128 - 76 = 52 and 128 + 76 = 204, while white can only
// darken, to 255 - 76 = 179, and black can only lighten, to 76. Dark red lightens by 152 in every
// channel, which gives {252, 152, 152}.
TEST(ShadeRampTest, RampsRunFromDarkThroughTheColourToLight) {
    const RampCase cases[] = {
        {"mid grey",
         {128, 128, 128},
         {{0, {52, 52, 52}}, {149, {128, 128, 128}}, {150, {128, 128, 128}}, {299, {204, 204, 204}}}},
        {"dark red",
         {100, 0, 0},
         {{0, {0, 0, 0}}, {100, {50, 0, 0}}, {149, {100, 0, 0}}, {150, {100, 0, 0}}, {299, {252, 152, 152}}}},
        {"pure red",
         {255, 0, 0},
         {{0, {255, 0, 0}}, {75, {255, 0, 0}}, {150, {255, 0, 0}}, {299, {255, 152, 152}}}},
        {"black", {0, 0, 0}, {{0, {0, 0, 0}}, {149, {0, 0, 0}}, {150, {0, 0, 0}}, {299, {76, 76, 76}}}},
        {"white", {255, 255, 255}, {{0, {179, 179, 179}}, {150, {255, 255, 255}}, {299, {255, 255, 255}}}},
    };
    for (const RampCase& c : cases) {
        std::uint8_t ramp[kShadeRampBytes];
        fillShadeRamp(c.colour, ramp);
        for (const auto& [entry, rgb] : c.entries)
            EXPECT_EQ(entryOf(ramp, entry), rgb) << c.name << " entry " << entry;
    }
}

// Neighbours are compared over the whole ramp, including the step from entry 149 to 150, so a drop
// where the halves meet would fail as well. Equal neighbours are allowed because a clamped channel
// stays at 0 or 255 for a stretch.
TEST(ShadeRampTest, HalvesChangeMonotonically) {
    const std::uint8_t colours[][3] = {{12, 200, 90}, {250, 240, 10}, {30, 30, 31}};
    for (const auto& colour : colours) {
        std::uint8_t ramp[kShadeRampBytes];
        fillShadeRamp(colour, ramp);
        for (int e = 1; e < kShadeRampEntries; ++e) {
            for (int c = 0; c < 3; ++c) EXPECT_LE(ramp[(e - 1) * 3 + c], ramp[e * 3 + c]) << e;
        }
    }
}

TEST(ShadeRampTest, PaletteColoursAreReadForTheirRamp) {
    std::uint8_t fromIndex[kShadeRampBytes], fromColour[kShadeRampBytes];
    std::uint8_t rgb[3] = {0, 0, 0};
    lookupPaletteRGB(2, rgb[0], rgb[1], rgb[2]);
    // The ramp built from the index must match, byte for byte, the one filled from the colour
    // looked up for that index.
    buildShadeRamp(2, fromIndex);
    fillShadeRamp(rgb, fromColour);
    EXPECT_TRUE(std::equal(fromIndex, fromIndex + kShadeRampBytes, fromColour));
    // An index outside the palette leaves the colour unread: black's ramp.
    const std::uint8_t black[3] = {0, 0, 0};
    fillShadeRamp(black, fromColour);
    buildShadeRamp(256, fromIndex);
    EXPECT_TRUE(std::equal(fromIndex, fromIndex + kShadeRampBytes, fromColour));
    // A negative index is treated like one past the end; the last entry, 76 in each channel, is
    // the one black has in the cases above.
    buildShadeRamp(-1, fromIndex);
    EXPECT_EQ(entryOf(fromIndex, 299), (Rgb{76, 76, 76}));
}

// Both results fit a scaling by 128 / ((max + min) / 2): dark red gives 100 * 128 / 50 = 256
// before the clamp, and white 255 * 128 / 255 = 128, so light colours are brought down too.
TEST(ShadeRampTest, DarkColoursAreBroughtToMidLightness) {
    double base[3];
    const std::uint8_t darkRed[3] = {100, 0, 0};
    normalizeToMidLightness(darkRed, base);
    EXPECT_DOUBLE_EQ(base[0], 255.0);  // 256 clamped
    EXPECT_DOUBLE_EQ(base[1], 0.0);
    const std::uint8_t white[3] = {255, 255, 255};
    normalizeToMidLightness(white, base);
    EXPECT_DOUBLE_EQ(base[2], 128.0);
}

// Each test gets its own document, but currentDocument and the feature table are global, so they
// are set up and taken down around every test.
class SceneFeatureTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        currentDocument = &doc_;
        initDocumentDatabase();
        resetFeatureTable();
    }
    // Runs in the reverse order of SetUp, with the document pointer cleared last. A test may
    // already have freed the table itself, so freeFeatureTable must bear a second call.
    void TearDown() override {
        freeFeatureTable();
        releaseDocumentDatabase();
        currentDocument = nullptr;
    }
    DocumentRecord doc_;
};

TEST_F(SceneFeatureTableTest, FeaturesOfOneColourShareTheirRamp) {
    // Taken after SetUp, so it already includes the table's starting block; that is why the count
    // ends below this value by that block once the table is freed.
    const std::int64_t before = handleByteCount();
    int a = addSceneFeature(25, 4, 7, 0);
    int b = addSceneFeature(22, 1, 9, 0);
    int c = addSceneFeature(30, 12, 7, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(sceneFeature(c).ramp, sceneFeature(a).ramp);
    // The flag marks a record that borrows its ramp, which lets freeing tell borrowers from the
    // one owner.
    EXPECT_EQ(sceneFeature(c).sharesRamp, 1);
    EXPECT_EQ(sceneFeature(a).sharesRamp, 0);
    EXPECT_NE(sceneFeature(b).ramp, sceneFeature(a).ramp);
    EXPECT_EQ(sceneFeature(c).topFeature, -1);
    EXPECT_EQ(sceneFeature(b).kind, 22);
    EXPECT_EQ(sceneFeature(b).itemIndex, 1);
    // Two ramps were built, not three.
    EXPECT_EQ(handleByteCount() - before, 2 * handleBlockSize(kShadeRampBytes));
    EXPECT_EQ(featureRampEntry(c, 150), featureRampEntry(a, 150));

    // Freeing disposes each ramp once and returns every byte.
    sceneFeature(b).points = newHandle(3 * sizeof(Point3D));
    freeFeatureTable();
    EXPECT_EQ(sceneFeatureCount(), 0);
    EXPECT_EQ(renderState.features.capacity, 0);
    EXPECT_EQ(handleByteCount(), before - handleBlockSize(kFeatureTableStart * sizeof(SceneFeature)));
}

// Only addresses are compared, never ramp contents, so the ramp made here by hand can stay
// unfilled.
TEST_F(SceneFeatureTableTest, ARampEntryIsThreeBytesPerIntensityIntoTheRampOfTheGivenTable) {
    const int a = addSceneFeature(25, 4, 7, 0);
    const int b = addSceneFeature(22, 1, 9, 0);
    const int c = addSceneFeature(30, 12, 7, 0);
    // A table of its own, whose record 1 has another ramp: the table given
    // is the one read, not the renderer state's.
    SceneFeatureTable own;
    own.records = newHandle(2 * sizeof(SceneFeature));
    own.count = 2;
    SceneFeature* ownRecords = handleData<SceneFeature>(own.records);
    ownRecords[0] = SceneFeature{};
    ownRecords[1] = SceneFeature{};
    ownRecords[1].ramp = newHandle(kShadeRampBytes);
    struct Case {
        int feature, intensity;
    };
    const Case cases[] = {{a, 0}, {a, 150}, {b, 1}, {b, kShadeRampEntries - 1}, {c, 149}, {1, 77}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "feature " << k.feature << ", intensity " << k.intensity);
        const std::uint8_t* ramp = handleData<std::uint8_t>(sceneFeature(k.feature).ramp);
        EXPECT_EQ(featureRampEntry(k.feature, k.intensity), ramp + 3 * k.intensity);
        EXPECT_EQ(featureRampEntry(renderState.features, k.feature, k.intensity), ramp + 3 * k.intensity);
        EXPECT_EQ(&sceneFeature(renderState.features, k.feature), &sceneFeature(k.feature));
    }
    const std::uint8_t* ownRamp = handleData<std::uint8_t>(ownRecords[1].ramp);
    EXPECT_EQ(featureRampEntry(own, 1, 42), ownRamp + 3 * 42);
    EXPECT_EQ(&sceneFeature(own, 1), &ownRecords[1]);
    // The ramp's handle is stored inside the records block, so it has to go before the block that
    // holds it.
    disposeHandle(ownRecords[1].ramp);
    disposeHandle(own.records);
}

TEST_F(SceneFeatureTableTest, TableGrowsBySixtyFourRecords) {
    // Fills indices 0 to 511, exactly the starting capacity, so the next add is the first that
    // must grow the table.
    for (int i = 0; i < kFeatureTableStart; ++i) addSceneFeature(30, i, 3, 0);
    EXPECT_EQ(renderState.features.capacity, 512);
    int index = addSceneFeature(30, 512, 3, 0);
    EXPECT_EQ(index, 512);
    EXPECT_EQ(renderState.features.capacity, 576);
    EXPECT_EQ(getHandleSize(renderState.features.records), 576 * static_cast<int>(sizeof(SceneFeature)));
    // Records written before the growth survive it.
    EXPECT_EQ(sceneFeature(511).itemIndex, 511);
    // A record added after the growth still finds the ramp that record 0 made before it.
    EXPECT_EQ(sceneFeature(512).ramp, sceneFeature(0).ramp);
}

// The argument is the number of further records, not a total: with 500 in place, 12 more fit in
// 512 and 13 do not. Capacity is rounded up to a multiple of 64, so 1500 records give 1536 = 24 *
// 64.
TEST_F(SceneFeatureTableTest, ReservingMakesRoomInStepsOfSixtyFourAtOnce) {
    for (int i = 0; i < 500; ++i) addSceneFeature(30, i, 3, 0);
    reserveSceneFeatures(12);  // 512 hold them
    EXPECT_EQ(renderState.features.capacity, 512);
    reserveSceneFeatures(13);  // 513: one step
    EXPECT_EQ(renderState.features.capacity, 576);
    reserveSceneFeatures(1000);  // 1500: 16 steps more
    EXPECT_EQ(renderState.features.capacity, 1536);
    EXPECT_EQ(getHandleSize(renderState.features.records), 1536 * static_cast<int>(sizeof(SceneFeature)));
    EXPECT_EQ(sceneFeatureCount(), 500);
    EXPECT_EQ(sceneFeature(499).itemIndex, 499);
    // Adding within the room moves nothing; past it the table grows by 64.
    const void* records = renderState.features.records->data;
    for (int i = 500; i < 1536; ++i) addSceneFeature(30, i, 3, 0);
    EXPECT_EQ(renderState.features.capacity, 1536);
    EXPECT_EQ(renderState.features.records->data, records);
    addSceneFeature(30, 1536, 3, 0);
    EXPECT_EQ(renderState.features.capacity, 1600);
    // A reservation beyond the 32-bit handle size leaves the table as it is.
    reserveSceneFeatures(INT32_MAX);
    // With 1537 records in the table, the requested total would not even fit a 32-bit int.
    EXPECT_EQ(renderState.features.capacity, 1600);
}

TEST_F(SceneFeatureTableTest, TopFeaturesAreFoundOnlyAmongTheFirstPass) {
    addSceneFeature(8, 65536 * 2 + 1, 5, 0);
    addSceneFeature(8, 65536 * 2 + 1, 5, ~2);  // base outline of a child record
    addSceneFeature(22, 3, 5, 0);
    addSceneFeature(22, 4, 5, 0);
    EXPECT_EQ(findTopFeature(22, 3), -1);  // firstOwnFeature 0: no first pass yet
    // Records with an index below firstOwnFeature are searched, here 0 to 2. Records 0 and 1 have
    // the same kind and item index, and the search must return 0, the one added with 0 as its last
    // argument.
    renderState.features.firstOwnFeature = 3;
    EXPECT_EQ(findTopFeature(8, 65536 * 2 + 1), 0);
    EXPECT_EQ(findTopFeature(22, 3), 2);
    EXPECT_EQ(findTopFeature(22, 4), -1);  // added after the first pass
    EXPECT_EQ(findTopFeature(23, 3), -1);
}

// One switch decides each case: house plots for kind 26, and for kind 25 roads or paths if the
// matching slope bits are set, otherwise plateaus. Kinds 22 and 24 stay hidden even with all four
// switches on. The hidden cases keep at least two other switches on, so a mix-up between switches
// shows.
TEST_F(SceneFeatureTableTest, ShownFeaturesFollowTheDocumentSwitches) {
    struct Case {
        int kind;
        std::uint32_t flags;
        bool housePlots, roads, paths, plateaus;
        bool shown;
    };
    const std::uint32_t roadSlope = (1u << 17) | (1u << 24);
    const std::uint32_t pathSlope = (1u << 18) | (1u << 25);
    const Case cases[] = {
        {26, 0, true, false, false, false, true},         {26, 0, false, true, true, true, false},
        {25, 0, false, false, false, true, true},         {25, 0, true, true, true, false, false},
        {25, roadSlope, false, true, false, false, true}, {25, roadSlope, false, false, true, true, false},
        {25, pathSlope, false, false, true, false, true}, {25, pathSlope, false, true, false, true, false},
        {22, 0, true, true, true, true, false},           {24, 0, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        doc_.settings.view3DHousePlots = c.housePlots;
        doc_.roadsIn3DModel = c.roads;
        doc_.settings.view3DPaths = c.paths;
        doc_.plateausIn3DModel = c.plateaus;
        PropertyBlock props;
        props.flags = c.flags;
        EXPECT_EQ(isFeatureShown3D(c.kind, props), c.shown) << c.kind << " " << c.flags;
    }
}

TEST_F(SceneFeatureTableTest, ModelColourIsTheStoredSurfaceColour) {
    // The surface colour is the document's site-model setting, which the
    // document file keeps; values the settings cannot give fall back to green.
    const struct {
        std::int32_t stored;
        int colour;
    } cases[] = {{7, 7}, {99, 99}, {0, 3}, {-4, 3}, {300, 3}};
    for (const auto& c : cases) {
        doc_.siteModelMode = c.stored;
        EXPECT_EQ(getModelColour(), c.colour) << "stored " << c.stored;
    }
}

TEST_F(SceneFeatureTableTest, SceneExtentJoinsTheSiteExtentAndTheElevations) {
    // The -1 filling reveals whether a failed call writes to the box.
    double box[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_FALSE(sceneExtent(box));
    EXPECT_EQ(box[0], -1.0);
    installSiteBoundary(&doc_, 2, 2, 10.0, 20.0, 110.0, 70.0, 3.0, 9.0, std::vector<double>(16, 5.0));
    // The document's range reaches beyond the boundary's stored corners.
    doc_.minElevation = 1.0;
    doc_.maxElevation = 8.0;
    ASSERT_TRUE(sceneExtent(box));
    // The order is lowest x, y, z, then highest x, y, z. The elevations take the wider of both
    // ranges, min(3, 1) = 1 and max(9, 8) = 9, and are then widened by 0.0001 at each end.
    const double expected[6] = {10.0, 20.0, 1.0 - 0.0001, 110.0, 70.0, 9.0 + 0.0001};
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(box[k], expected[k]) << k;
}

TEST_F(SceneFeatureTableTest, ElevationsComeFromTheFeatureKind) {
    // These kinds give level 0 although no item was added, whereas a missing plateau or house plot
    // gives the far lower -1e101, so the two results can be told apart.
    EXPECT_EQ(sceneFeatureElevation(30, 0, 1.0, 2.0), 0.0);
    EXPECT_EQ(sceneFeatureElevation(24, 0, 1.0, 2.0), 0.0);
    // No such plateau or house plot: the database's level outside its tables.
    EXPECT_EQ(sceneFeatureElevation(25, 3, 1.0, 2.0), -1e101);
    EXPECT_EQ(sceneFeatureElevation(26, 3, 1.0, 2.0), -1e101);
}

}  // namespace
