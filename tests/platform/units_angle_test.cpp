// Angles in the user's units and the direction function.
#include "platform/units_angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/alerts.h"

namespace {

// The degree sign the formatter writes (string 9035).
std::string degreeSign() {
    // Two characters and the terminator fit. Starting empty gives an empty result if nothing is
    // loaded, which the first test below rejects.
    char sign[3] = "";
    loadEditionString(9035, sign, sizeof sign);
    return sign;
}

// The result of formatAngle is dropped and only the text returned. The filler and the fixed last
// zero make an untouched buffer show up as a row of x instead of being read past its end.
std::string fmt(double degrees, int type, int decimals, bool marks) {
    UnitChoices doc;
    doc.angleDecimals = 2;
    char buf[kUnitTextSize];
    std::memset(buf, 'x', sizeof buf);
    buf[sizeof buf - 1] = '\0';
    formatAngle(doc, degrees, buf, sizeof buf, type, decimals, marks);
    return buf;
}

// Restores the global decimal character even when a test leaves early, so later tests do not
// format with a comma. Create it before changing the global, because the old value is taken at
// construction.
struct DecimalCharacterGuard {
    char saved = decimalCharacter;
    ~DecimalCharacterGuard() { decimalCharacter = saved; }
};

}  // namespace

TEST(FormatAngle, DegreeSignIsTheStringTableText) {
    // The sign is string 9035 (at most 2 characters), whatever its encoding.
    const std::string d = degreeSign();
    ASSERT_FALSE(d.empty());
    EXPECT_LE(d.size(), 2u);
    EXPECT_EQ(fmt(12.5, 0, 1, true), "12.5" + d);
    EXPECT_EQ(fmt(12.5, 0, 1, false), "12.5");
}

TEST(FormatAngle, Examples) {
    const std::string d = degreeSign();
    EXPECT_EQ(fmt(-90, 0, 2, true), "270.00" + d);
    EXPECT_EQ(fmt(725, 0, 1, false), "5.0");
    // Whole turns come off only above 360, so 360 stays and 720 becomes 360, not 0. Negative
    // angles are raised to at least 0, which makes -360 a 0.
    EXPECT_EQ(fmt(360, 0, 0, false), "360");
    EXPECT_EQ(fmt(720, 0, 0, false), "360");
    EXPECT_EQ(fmt(-360, 0, 0, false), "0");
    EXPECT_EQ(fmt(30.25, 1, 2, true), "30" + d + " 15' 0\"");
    EXPECT_EQ(fmt(30.25, 1, 2, false), "30 15 0");
    // A right angle is 100 in type 2, so one degree is 1 / 0.9 units. Type 3 is radians. Type 23
    // is 100 times the tangent, keeps its sign and gets no mark even when marks are asked for.
    EXPECT_EQ(fmt(90, 2, 0, true), "100G");
    EXPECT_EQ(fmt(90, 2, 1, false), "100.0");
    EXPECT_EQ(fmt(180, 3, 4, true), "3.1416R");
    EXPECT_EQ(fmt(45, 23, 1, true), "100.0");
    EXPECT_EQ(fmt(-45, 23, 1, true), "-100.0");
}

TEST(FormatAngle, DecimalsBelowZeroTakeTheDocumentDecimals) {
    UnitChoices doc;
    doc.angleDecimals = 3;
    char buf[64];
    // The -1 selects doc.angleDecimals, here 3, so 12.34567 is rounded to 12.346.
    ASSERT_TRUE(formatAngle(doc, 12.34567, buf, sizeof buf, 0, -1, false));
    EXPECT_STREQ(buf, "12.346");
}

// Angles run counterclockwise from east, while a bearing is measured from north or south. 45 gives
// 90 - 45 from N towards E, 135 gives 135 - 90 towards W, 200 gives 270 - 200 from S towards W,
// and 300 gives 300 - 270 towards E.
TEST(FormatAngle, Bearings) {
    const std::string d = degreeSign();
    struct Row {
        double angle;
        const char* first;
        int degrees;
        const char* second;
    };
    // The axis rows fix which quadrant owns each border: 90 and 270 go to W with 0 degrees, 180
    // goes to N with 90 degrees, and 0 and 360 both read N 90 E.
    const Row rows[] = {
        {45, "N", 45, "E"},  {135, "N", 45, "W"}, {200, "S", 70, "W"}, {300, "S", 30, "E"},
        {0, "N", 90, "E"},   {90, "N", 0, "W"},   {180, "N", 90, "W"}, {270, "S", 0, "W"},
        {360, "N", 90, "E"}, {-90, "S", 0, "W"},  {405, "N", 45, "E"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.angle);
        EXPECT_EQ(fmt(r.angle, 5, 2, true),
                  std::string(r.first) + " " + std::to_string(r.degrees) + d + " 0' 0\" " + r.second);
    }
    EXPECT_EQ(fmt(200, 5, 2, false), "S 70 0 0 W");
}

TEST(FormatAngle, NotAnAngleTypeLeavesTheBufferAlone) {
    char buf[16] = "keep";
    UnitChoices doc;
    // The values lie directly beside the valid types 5 and 23, or below zero. An unknown type
    // leaves the text as it was, unlike a valid type without a value, which empties it.
    for (int type : {4, 6, 22, 24, -1}) {
        EXPECT_FALSE(formatAngle(doc, 45, buf, sizeof buf, type, 2, true));
        EXPECT_STREQ(buf, "keep");
    }
}

TEST(FormatAngle, VerticalPercentSlopeHasNoValue) {
    UnitChoices doc;
    // The tangent has no value at a vertical, and -90 and 450 are verticals too once whole turns
    // are removed. At 89 degrees it is about 57.29, hence 5729.
    for (double a : {90.0, 270.0, -90.0, 450.0}) {
        SCOPED_TRACE(a);
        char buf[64] = "keep";
        EXPECT_FALSE(formatAngle(doc, a, buf, sizeof buf, 23, 2, false));
        EXPECT_STREQ(buf, "");
    }
    EXPECT_EQ(fmt(89.0, 23, 0, false), "5729");
}

// At 1e300 a double cannot register a change of 360, so taking off one turn at a time would never
// end.
TEST(FormatAngle, HugeAndNonFiniteAngles) {
    UnitChoices doc;
    char buf[kUnitTextSize];
    // Whole turns come off without an endless loop.
    EXPECT_TRUE(formatAngle(doc, 1e300, buf, sizeof buf, 0, 2, false));
    double shown = std::atof(buf);
    EXPECT_GE(shown, 0.0);
    EXPECT_LE(shown, 360.0);
    EXPECT_TRUE(formatAngle(doc, -1e101, buf, sizeof buf, 5, 2, true));
    EXPECT_FALSE(formatAngle(doc, INFINITY, buf, sizeof buf, 0, 2, false));
    EXPECT_STREQ(buf, "");
    EXPECT_FALSE(formatAngle(doc, NAN, buf, sizeof buf, 1, 2, false));
    // "123.456" alone needs eight bytes with its terminator. Text that does not fit is reported
    // and emptied, not cut.
    char small[5];
    EXPECT_FALSE(formatAngle(doc, 123.456, small, sizeof small, 0, 3, true));
    EXPECT_STREQ(small, "");
}

TEST(FormatAngle, DecimalCharacter) {
    DecimalCharacterGuard guard;
    decimalCharacter = ',';
    EXPECT_EQ(fmt(12.5, 0, 1, false), "12,5");
    EXPECT_EQ(fmt(45, 23, 1, false), "100,0");
}

TEST(FormatDegMinSec, RoundsSecondsAndCarries) {
    char buf[64];
    ASSERT_TRUE(formatDegMinSec(buf, sizeof buf, 10.504166666, "d", true));
    EXPECT_STREQ(buf, "10d 30' 15\"");
    // 59.99999 degrees is 59 degrees 59 minutes 59.964 seconds. The seconds round to 60, which
    // carries into the minutes and then into the degrees.
    ASSERT_TRUE(formatDegMinSec(buf, sizeof buf, 59.99999, "d", false));
    EXPECT_STREQ(buf, "60 0 0");
}

TEST(ParseAngleText, Table) {
    // result and written are separate because a return of 1 does not prove that a value was
    // stored: "N 45 E" as type 5 returns 1 and leaves the output alone.
    struct Row {
        const char* text;
        int type;
        int result;
        bool written;
        double degrees;
    };
    // In type 1 a dot merely separates, so "10 30.5" is 30 minutes and 5 seconds, and a leading
    // minus covers the whole angle: "-10 30" is -10.5. Out-of-range numbers are clamped to about
    // 1e101 either way. Empty text is 0 for type 23 but refused for type 0. The literal is split
    // after \xB0 because the digits of 30 would otherwise extend the hex escape.
    const Row rows[] = {
        {"100G", 2, 1, true, 90.0},
        {"1R", 3, 1, true, 57.29577951307855},
        {"100", 23, 1, true, 45.0},
        {"-100", 23, 1, true, -45.0},
        {"", 23, 1, true, 0.0},
        {"", 0, 0, false, 0.0},
        {"abc", 0, 0, false, 0.0},
        {"45 junk", 7, 0, false, 0.0},
        {"45", 7, 1, true, 45.0},
        {"45\xC2\xB0", 0, 1, true, 45.0},
        {"12,5", 0, 1, true, 12.5},
        {"+100", 2, 1, true, 0.0},
        {"-100", 2, 1, true, -90.0},
        {" 100 G", 2, 1, true, 90.0},
        {"N 45 30 0 E", 5, 1, true, 44.5},
        {"N 45 30 0 W", 5, 1, true, 135.5},
        {"S 10 0 0 W", 5, 1, true, 260.0},
        {"S 10 0 0 E", 5, 1, true, 280.0},
        {"N 45 E", 5, 1, false, 0.0},
        {"45 30 0", 5, 1, false, 0.0},
        {"10 30 15", 1, 1, true, 10.0 + 30.0 / 60 + 15.0 / 3600},
        {"10\xC2\xB0"
         "30'15\"",
         1, 1, true, 10.0 + 30.0 / 60 + 15.0 / 3600},
        {"10d30m15s", 1, 1, true, 10.0 + 30.0 / 60 + 15.0 / 3600},
        {"-10 30", 1, 1, true, -10.5},
        {"10 30.5", 1, 1, true, 10.0 + 30.0 / 60 + 5.0 / 3600},
        {"junk", 1, 1, true, 0.0},
        {"1e400", 0, 1, true, 1e101 - 1},
        {"-1e400", 7, 1, true, 1 - 1e101},
        {"nan", 0, 0, false, 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " / " + std::to_string(r.type));
        double v = -777.0;
        EXPECT_EQ(parseAngleText(&v, r.text, r.type), r.result);
        if (r.written) {
            EXPECT_NEAR(v, r.degrees, 1e-9);
        } else {
            EXPECT_EQ(v, -777.0);
        }
    }
}

TEST(ParseAngleText, TextLongerThanTheWorkBufferIsRefused) {
    // 254 blanks and the digit make 255 characters, the longest text accepted; one more is refused
    // and the output keeps its old value.
    std::string fits(254, ' ');
    fits += "5";
    double v = -1.0;
    EXPECT_EQ(parseAngleText(&v, fits.c_str(), 0), 1);
    EXPECT_EQ(v, 5.0);
    std::string tooLong(255, ' ');
    tooLong += "5";
    v = -1.0;
    EXPECT_EQ(parseAngleText(&v, tooLong.c_str(), 0), 0);
    EXPECT_EQ(parseAngleText(&v, tooLong.c_str(), 3), 0);
    EXPECT_EQ(v, -1.0);
}

TEST(ParseDegMinSec, MovesThePositionBehindTheSeconds) {
    const char* text = "x 12 30 45 rest";
    int pos = 1;
    double v = 0.0;
    parseDegMinSec(&v, text, &pos);
    EXPECT_NEAR(v, 12.5125, 1e-12);
    // Index 10 is the blank right behind "45", so a caller can go on reading there. For "7" the
    // missing minutes and seconds count as zero and the position ends at the terminator.
    EXPECT_EQ(pos, 10);
    pos = 0;
    parseDegMinSec(&v, "7", &pos);
    EXPECT_EQ(v, 7.0);
    EXPECT_EQ(pos, 1);
}

// Every angle type formats and reads back to the same angle within the
// precision of its text.
TEST(AngleRoundTrip, EveryAngleType) {
    const double angles[] = {0.0, 12.3456, 45.0, 89.5, 90.0, 135.25, 200.0, 270.0, 300.75, 359.5};
    struct Row {
        int type;
        double tolerance;  // degrees
    };
    // Each tolerance is half a unit of the last digit shown, turned into degrees: four decimals
    // give 0.5e-4, times 0.9 for type 2 and 57.3 for type 3, and whole seconds give 0.5 / 3600.
    const Row rows[] = {{0, 0.5e-4},        {1, 0.5 / 3600}, {2, 0.5e-4 * 0.9},
                        {3, 0.5e-4 * 57.3}, {5, 0.5 / 3600}, {23, 0.5e-4}};
    UnitChoices doc;
    for (const Row& r : rows) {
        for (double a : angles) {
            if (r.type == 23 && (a == 90.0 || a == 270.0)) continue;  // no percent value
            SCOPED_TRACE(std::to_string(r.type) + " " + std::to_string(a));
            char buf[kUnitTextSize];
            ASSERT_TRUE(formatAngle(doc, a, buf, sizeof buf, r.type, 4, true));
            double back = -1.0;
            ASSERT_EQ(parseAngleText(&back, buf, r.type), 1) << buf;
            // Percent slopes read back in (-90, 90); compare directions.
            double diff = std::fmod(std::fabs(back - a), 180.0);
            if (r.type != 23) diff = std::fmod(std::fabs(back - a), 360.0);
            // Takes the shorter way round, so a difference just below a full period counts as a
            // small one.
            diff = std::min(diff, (r.type == 23 ? 180.0 : 360.0) - diff);
            EXPECT_LE(diff, r.tolerance) << buf << " -> " << back;
        }
    }
}

TEST(SafeAtan2, Table) {
    struct Row {
        double y, x, angle;
    };
    // When both coordinates are as small as 1e-8 the angle is 0, not the quotient's: (1e-9, 1e-9)
    // would otherwise be M_PI / 4. The row with 2e-8 is already large enough to get a real
    // direction.
    const Row rows[] = {{0, 0, 0},        {1e-9, 1e-9, 0},     {1e-8, -1e-8, 0},
                        {0, -1, M_PI},    {1, 0, M_PI / 2},    {-1, 0, -M_PI / 2},
                        {1, 1, M_PI / 4}, {2e-8, 0, M_PI / 2}, {-1e-3, -1, -M_PI + 1e-3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.y) + "," + std::to_string(r.x));
        EXPECT_NEAR(safeAtan2(r.y, r.x), r.angle, 1e-9);
    }
}
