// The preferences block: its stored layout, the factory values and the
// checks a stored value must pass before it is used.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/preferences.h"
#include "desktop/registry.h"
#include "platform/program_resources.h"
#include "scoped_config_home.h"

namespace dt = desktop;

namespace {

// Builds the value from single bytes, lowest first, so neither the host's byte order nor alignment
// matters: 14118 is 0x3726 and is stored as 26 37 00 00. The top byte is widened to unsigned
// before its shift, since a byte of 0x80 or more shifted by 24 would overflow a signed int.
std::int32_t leI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
}
// Walks from byte 7 down so that p[0] ends in the lowest bits, then copies the bit pattern into
// the double. Fields such as the one at 9161 lie at odd offsets, so they can't be read through a
// double pointer.
double leF64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = v << 8 | p[k];
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureProgramResources();
        // The block is a global that outlives each test. It is cleared before the factory call
        // because that call keeps some bits, as the autosave flag test shows, and leftovers would
        // otherwise carry over.
        preferences = PreferencesBlock();
        // The metric set; the imperial one has a test of its own.
        setFactoryPreferences(preferences, false);
        // The untouched copy that tests go back to and compare with.
        factory_ = preferences;
    }
    // Writes a value under the block's key and name as another layout or a damaged store would.
    static void storeRaw(std::uint32_t type, const std::vector<std::uint8_t>& bytes) {
        // A failed ASSERT leaves just this helper; the calling test is marked as failed but runs
        // on.
        dt::HKEY key = nullptr;
        ASSERT_EQ(dt::regCreateKey(dt::HKEY_CURRENT_USER, preferencesKeyPath().c_str(), &key), dt::kRegOk);
        ASSERT_EQ(dt::regSetValue(key, kPreferencesValueName, type, bytes.data(),
                                  static_cast<std::uint32_t>(bytes.size())),
                  dt::kRegOk);
        dt::regCloseKey(key);
    }
    static std::vector<std::uint8_t> stored() {
        dt::HKEY key = nullptr;
        std::vector<std::uint8_t> out;
        if (dt::regOpenKey(dt::HKEY_CURRENT_USER, preferencesKeyPath().c_str(), &key) != dt::kRegOk) return out;
        std::uint32_t type = 0;
        std::uint32_t size = 0;
        // The first query has no buffer and yields the size, the second fills a vector of that
        // size. A missing key, a missing value or another type gives an empty vector.
        if (dt::regQueryValue(key, kPreferencesValueName, &type, nullptr, &size) == dt::kRegOk &&
            type == dt::kRegBinary) {
            out.resize(size);
            dt::regQueryValue(key, kPreferencesValueName, &type, out.data(), &size);
        }
        dt::regCloseKey(key);
        return out;
    }
    ScopedConfigHome home_{"preferences"};
    PreferencesBlock factory_;
};

// The offsets are plain numbers, not pref constants, so a constant that moves by mistake can't
// take the expectation along with it.
TEST_F(PreferencesTest, TheFactoryBlockHasItsValuesAtTheStoredOffsets) {
    const std::uint8_t* b = preferences.data();
    // Equals the end of the last int checked below, 14114 + 4.
    EXPECT_EQ(leI32(b + 0), 14118);
    EXPECT_EQ(b[4], '.');
    EXPECT_EQ(b[5], 0);
    for (unsigned char c : {'\r', '\n', '\t', ' ', ',', ';'}) {
        // A set of 256 bits in 32 bytes: character c is bit c % 8 of byte c / 8. The comma, 44, is
        // bit 4 of byte 5, at offset 11. The set from 6 ends at 38 and the one from 296 at 328,
        // where the texts begin.
        EXPECT_TRUE(b[6 + c / 8] >> (c % 8) & 1) << int(c);
        EXPECT_TRUE(b[296 + c / 8] >> (c % 8) & 1) << int(c);
    }
    EXPECT_FALSE(b[6 + '.' / 8] >> ('.' % 8) & 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 38), "DXYZ");
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 328), "XYZ");
    EXPECT_EQ(b[9160], 2);
    EXPECT_EQ(leF64(b + 9161), 1.0);
    EXPECT_EQ(leI32(b + 9169), 5);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(b[9173 + k], 1);
    EXPECT_EQ(leF64(b + 9189), 3.0);
    EXPECT_EQ(leI32(b + 9205), 56);
    EXPECT_EQ(leI32(b + 9209), 3);
    EXPECT_EQ(leI32(b + 9229), 3);
    EXPECT_EQ(b[9245], 1);
    EXPECT_EQ(b[9326], 1);
    EXPECT_EQ(leI32(b + 9327), 2);
    EXPECT_EQ(leI32(b + 9331), 10);
    EXPECT_EQ(leI32(b + 9335), 600);
    EXPECT_EQ(leI32(b + 9339), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 9889), "Arial");
    EXPECT_EQ(leF64(b + 10085), 45.0);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 12277), "Unknown");
    EXPECT_EQ(leF64(b + 12318), 1180.0);
    EXPECT_EQ(leF64(b + 12326), 860.0);
    EXPECT_EQ(leI32(b + 12366), 8);
    EXPECT_EQ(leI32(b + 12378), 8);
    // Logical pen n: physical pen (n - 1) mod 8 + 1, width 0.2, colour n.
    for (int n : {1, 8, 9, 17, 99}) {
        // The three tables have 99 entries each and adjoin: 12406 + 4 * 99 = 12802 and 12802 + 8 *
        // 99 = 13594. Pens 8 and 9 show the wrap from 8 back to 1; pen 99 gives 98 % 8 + 1 = 3.
        EXPECT_EQ(leI32(b + 12406 + 4 * (n - 1)), (n - 1) % 8 + 1) << n;
        EXPECT_EQ(leF64(b + 12802 + 8 * (n - 1)), 0.2) << n;
        EXPECT_EQ(leI32(b + 13594 + 4 * (n - 1)), n) << n;
    }
    EXPECT_EQ(leI32(b + 14086), 9);
    EXPECT_EQ(leI32(b + 14090), 1);
    EXPECT_EQ(leI32(b + 14110), 91);
    EXPECT_EQ(leI32(b + 14114), 91);
    // The recent-document slots start empty.
    EXPECT_EQ(b[840], 0);
    // Slots are 260 bytes apart, so slot 31 starts at 8900 and ends at 9160, where the next field
    // checked above begins.
    EXPECT_EQ(b[840 + 31 * 260], 0);
}

// Imperial lengths are whole feet held in metres; everything else is shared.
TEST_F(PreferencesTest, TheImperialSetDiffersOnlyInItsLengths) {
    PreferencesBlock imperial;
    setFactoryPreferences(imperial, true);
    // 3 feet of 0.3048 m; the grid spacings below are 33 feet.
    EXPECT_EQ(imperial.f64(pref::ContourInterval), 0.9144);
    EXPECT_EQ(imperial.f64(pref::GridSettings + 16), 10.0584);
    EXPECT_EQ(imperial.f64(pref::GridSettings + 24), 10.0584);
    EXPECT_EQ(imperial.f64(pref::ContourLabelHeight), 1.058333);
    EXPECT_EQ(imperial.i32(pref::LengthUnit), 10);
    EXPECT_EQ(imperial.i32(pref::DimensionLengthUnit), 10);
    // The flag stays 1 in the imperial set too; the unit codes are what change.
    EXPECT_EQ(imperial.u8(pref::MetricFlag), 1);
    const PreferencesBlock& metric = preferences;
    EXPECT_EQ(metric.f64(pref::ContourInterval), 1.0);
    EXPECT_EQ(metric.f64(pref::GridSettings + 16), 10.0);
    EXPECT_EQ(metric.f64(pref::ContourLabelHeight), 1.0);
    std::size_t differing = 0;
    // Each unequal byte adds 1, over the whole block and not just the fields named above. The
    // bound is 32 + 8 = 40.
    for (std::size_t k = 0; k < kPreferencesSize; ++k) differing += imperial.u8(k) != metric.u8(k);
    // Four doubles and two ints at most (equal leading bytes may match).
    EXPECT_LE(differing, 4u * 8 + 2u * 4);
}

// The grid record: four zero words, the two spacings, angle 0, the axis
// angle, pen width 1, then gravity 20, colour 93, style 128, spacing 10, the
// word holding the shown byte (256) and 0.
TEST_F(PreferencesTest, TheFactoryGridRecordHasItsWords) {
    const std::uint8_t* g = preferences.data() + pref::GridSettings;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(leI32(g + 4 * k), 0) << k;
    EXPECT_EQ(leF64(g + 16), 10.0);
    EXPECT_EQ(leF64(g + 24), 10.0);
    EXPECT_EQ(leF64(g + 32), 0.0);
    // Half of pi rounded to 12 decimals. The comparison is exact, so a full-precision constant
    // would not match.
    EXPECT_EQ(leF64(g + 40), 1.570796326795);
    EXPECT_EQ(leF64(g + 48), 1.0);
    const std::int32_t words[6] = {20, 93, 128, 10, 256, 0};
    // The words follow the doubles, from offset 56 on. 256 is stored as 00 01 00 00, so the shown
    // byte is the second one of its word, at offset 73 of the record.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(leI32(g + 56 + 4 * k), words[k]) << k;
}

// The factory values set bit 0 of the autosave flags and leave its others.
TEST_F(PreferencesTest, TheFactoryAutosaveFlagKeepsItsOtherBits) {
    PreferencesBlock b;
    // Bits 4 and 5 are set beforehand; a plain assignment of 1 would lose them, while setting bit
    // 0 gives 0x31.
    b.setI32(pref::AutosaveFlags, 0x30);
    setFactoryPreferences(b, false);
    EXPECT_EQ(b.i32(pref::AutosaveFlags), 0x31);
}

TEST_F(PreferencesTest, TheBlockIsStoredUnderTheEditionAndVersionKey) {
    EXPECT_EQ(preferencesKeyPath(), "Software\\Quenlot\\Lumbrix\\6.0002");
}

TEST_F(PreferencesTest, AFirstStartReadsNothingAndTheSaveWritesTheWholeBlock) {
    // A marker that must survive the load: with no stored value the load leaves the block alone,
    // and it writes no value either.
    preferences.setI32(pref::AutosaveSteps, 77);
    loadPreferences();
    EXPECT_EQ(preferences.i32(pref::AutosaveSteps), 77);
    EXPECT_TRUE(stored().empty());
    savePreferences();
    const std::vector<std::uint8_t> bytes = stored();
    ASSERT_EQ(bytes.size(), kPreferencesSize);
    EXPECT_EQ(std::memcmp(bytes.data(), preferences.data(), kPreferencesSize), 0);
}

TEST_F(PreferencesTest, StoreThenLoadGivesTheSameBytes) {
    loadPreferences();  // creates the key
    preferences.setI32(pref::AutosaveSteps, 25);
    preferences.setText(pref::RecentPaths, pref::RecentPathSize, "/srv/jobs/site.rxq");
    preferences.setF64(pref::ContourInterval, 0.5);
    const PreferencesBlock saved = preferences;
    savePreferences();
    // Back to the factory values, so that the equality below can come just from the stored bytes.
    preferences = factory_;
    loadPreferences();
    EXPECT_TRUE(preferences == saved);
}

TEST_F(PreferencesTest, AValueOfAnotherSizeOrTypeIsIgnored) {
    loadPreferences();
    PreferencesBlock other = factory_;
    other.setI32(pref::AutosaveSteps, 99);
    const std::vector<std::uint8_t> whole(other.data(), other.data() + kPreferencesSize);
    struct Case {
        std::uint32_t type;
        std::size_t size;
    };
    // One byte short, one byte long, and the right size under the wrong type. Each carries 99 in
    // AutosaveSteps, which would show if the value were accepted.
    for (Case c : {Case{dt::kRegBinary, kPreferencesSize - 1}, Case{dt::kRegBinary, kPreferencesSize + 1},
                   Case{dt::kRegString, kPreferencesSize}}) {
        std::vector<std::uint8_t> bytes = whole;
        bytes.resize(c.size, 0);
        storeRaw(c.type, bytes);
        preferences = factory_;
        loadPreferences();
        EXPECT_TRUE(preferences == factory_) << c.type << " " << c.size;
    }
    // The same bytes with the right type and size do load, so the refusals above are due to size
    // and type alone.
    storeRaw(dt::kRegBinary, whole);
    loadPreferences();
    EXPECT_EQ(preferences.i32(pref::AutosaveSteps), 99);
}

// Handle words stored by an earlier run point nowhere now: they are cleared
// on load, the rest of the contour-line default is kept.
TEST_F(PreferencesTest, TheStoredListWordsOfTheContourDefaultAreCleared) {
    loadPreferences();
    PreferencesBlock other = factory_;
    // The marked band starts 8 bytes before the 12 cleared bytes and ends 4 after them, so
    // clearing too much shows as well as clearing too little.
    for (std::size_t k = 112; k < 136; ++k) other.setU8(pref::ContourLineDefault + k, 0xAB);
    std::vector<std::uint8_t> bytes(other.data(), other.data() + kPreferencesSize);
    storeRaw(dt::kRegBinary, bytes);
    loadPreferences();
    for (std::size_t k = 120; k < 132; ++k) EXPECT_EQ(preferences.u8(pref::ContourLineDefault + k), 0) << k;
    for (std::size_t k : {112u, 116u, 132u}) EXPECT_EQ(preferences.u8(pref::ContourLineDefault + k), 0xAB) << k;
}

TEST_F(PreferencesTest, TextFieldsAreCutToTheirSize) {
    PreferencesBlock b;
    // 40 characters go into 32 bytes: 31 are kept and the last byte is the terminator.
    // PlotLanguage staying 0 shows that no surplus character reached it.
    b.setText(pref::PlotterName, 32, std::string(40, 'p'));
    EXPECT_EQ(b.text(pref::PlotterName, 32), std::string(31, 'p'));
    EXPECT_EQ(b.i32(pref::PlotLanguage), 0);
    b.setText(pref::PlotterName, 32, "HP");
    EXPECT_EQ(b.text(pref::PlotterName, 32), "HP");
}

}  // namespace
