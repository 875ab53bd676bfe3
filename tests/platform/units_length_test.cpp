// Lengths, areas and volumes in the user's units.
#include "platform/units_length.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/alerts.h"

namespace {

// The decimals set here reach formatLength only when a call passes -1 for its own decimals;
// formatUnitValue has no such argument and works from these choices.
UnitChoices choices(int decimals, int denominator) {
    UnitChoices c;
    c.lengthDecimals = decimals;
    c.fractionDenominator = denominator;
    return c;
}

// Document decimals stay at 2 while the decimals argument decides the output. The return value is
// dropped because a refused code shows up as an empty string.
std::string fmt(double metres, int type, int decimals, int denominator = 4) {
    char buf[kUnitTextSize];
    // Filling the buffer with 'x' leaves no terminator in it, so the returned string is right only
    // if formatLength writes its own, also for empty text.
    std::memset(buf, 'x', sizeof buf);
    formatLength(choices(2, denominator), metres, buf, sizeof buf, type, decimals);
    return buf;
}

// The odd start value exposes a parser that leaves its output untouched. The expected return is 1
// even for unreadable text, which gives 0.0, so callers cannot tell a typed zero from junk by
// either result.
double parse(const char* text, int type) {
    double m = -12345.0;
    EXPECT_EQ(parseLengthText(&m, text, type), 1);
    return m;
}

// Restores the decimal character whatever a test does with it.
struct DecimalCharacterGuard {
    // The initialiser runs when the guard is constructed, so a test must declare the guard before
    // it assigns decimalCharacter; otherwise the changed character would be saved and restored.
    char saved = decimalCharacter;
    ~DecimalCharacterGuard() { decimalCharacter = saved; }
};

}  // namespace

// Dividing by 0.0254 gives inches: 1.6891 m is 66.5, shown by code 13 as 5 feet 6 1/2 and by code
// 14 as 66 1/2. A part that is zero is left out, and -0.0004 m, about -0.016 inch, rounds to zero
// and loses its sign.
TEST(FormatLength, GivenExamples) {
    EXPECT_EQ(fmt(1.6891, 13, 2, 4), "5'-6 1/2\"");
    EXPECT_EQ(fmt(1.6764, 13, 2, 4), "5'-6\"");
    EXPECT_EQ(fmt(0.0127, 14, 2, 16), "1/2\"");
    EXPECT_EQ(fmt(-0.0004, 12, 0), "0'");
    EXPECT_EQ(fmt(1.6764, 12, 2), "5'-6.00\"");
    EXPECT_EQ(fmt(0.012, 12, 1), "0.5\"");
    EXPECT_EQ(fmt(0.0, 12, 2), "0'");
    EXPECT_EQ(fmt(5e-9, 3, 3), "0.000");
    EXPECT_EQ(fmt(0.3048, 13, 2, 4), "1'");
    EXPECT_EQ(fmt(0.00635, 14, 2, 4), "1/4\"");
    EXPECT_EQ(fmt(1.6891, 14, 2, 4), "66 1/2\"");
}

// Every unit code 0-15 for one positive, one negative and one zero value
// (2 decimals, quarter-inch fractions). Codes that are not units give "".
TEST(FormatLength, EveryCodeForPositiveNegativeAndZero) {
    struct Row {
        int code;
        const char* positive;
        const char* negative;
        const char* zero;
    };
    // The same 1.6891 m is 5.54 feet, 66.5 inches or 66.5 * 72 = 4788 in code 15. Code 6 keeps the
    // minus of a negative value that rounds to zero, giving "-0.00". An exact zero reads 0' in
    // code 12 but 0" in codes 13 and 14.
    const Row rows[] = {
        {0, "1689.10", "-1689.10", "0.00"},
        {1, "168.91", "-168.91", "0.00"},
        {2, "", "", ""},
        {3, "1.69", "-1.69", "0.00"},
        {4, "", "", ""},
        {5, "", "", ""},
        {6, "0.00", "-0.00", "0.00"},
        {7, "", "", ""},
        {8, "", "", ""},
        {9, "", "", ""},
        {10, "5.54'", "-5.54'", "0.00'"},
        {11, "66.50\"", "-66.50\"", "0.00\""},
        {12, "5'-6.50\"", "-5'-6.50\"", "0'"},
        {13, "5'-6 1/2\"", "-5'-6 1/2\"", "0\""},
        {14, "66 1/2\"", "-66 1/2\"", "0\""},
        {15, "4788.00", "-4788.00", "0.00"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(fmt(1.6891, r.code, 2), r.positive);
        EXPECT_EQ(fmt(-1.6891, r.code, 2), r.negative);
        EXPECT_EQ(fmt(0.0, r.code, 2), r.zero);
    }
}

TEST(FormatLength, UnknownCodeReportsFalseAndEmptiesText) {
    // Starting with old text proves that the refused code clears the buffer rather than leaving
    // the previous length on show.
    char buf[32] = "previous";
    EXPECT_FALSE(formatLength(choices(2, 4), 1.0, buf, sizeof buf, 7, 2));
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(formatLength(choices(2, 4), 1.0, buf, sizeof buf, 3, 2));
    EXPECT_STREQ(buf, "1.00");
}

// With -1 the decimals come from UnitChoices: 1.23456 with 3 gives 1.235, and with 0 the inches of
// code 12 lose their point altogether.
TEST(FormatLength, DecimalsMinusOneTakeTheDocumentDecimals) {
    char buf[64];
    formatLength(choices(3, 4), 1.23456, buf, sizeof buf, 3, -1);
    EXPECT_STREQ(buf, "1.235");
    formatLength(choices(0, 4), 1.6764, buf, sizeof buf, 12, -1);
    EXPECT_STREQ(buf, "5'-6\"");
}

TEST(FormatLength, DecimalCharacterReplacesFirstPoint) {
    DecimalCharacterGuard guard;
    decimalCharacter = ',';
    EXPECT_EQ(fmt(1.5, 3, 2), "1,50");
    EXPECT_EQ(fmt(1.6764, 12, 2), "5'-6,00\"");
}

TEST(FormatLength, FractionsAreReducedAndCarryIntoFeet) {
    // 11 15/16 inches rounded to quarters is 12 inches: one foot exactly.
    EXPECT_EQ(fmt((11.0 + 15.0 / 16.0) * 0.0254, 13, 2, 4), "1'");
    // 6.75 inches is 6 and 12/16, which must be reduced to 3/4.
    EXPECT_EQ(fmt(6.75 * 0.0254, 14, 2, 16), "6 3/4\"");
    // 12.125 inches leaves no whole inches after the foot, so the fraction follows the dash
    // directly instead of reading 0 1/8.
    EXPECT_EQ(fmt(12.125 * 0.0254, 13, 2, 8), "1'-1/8\"");
}

// A length near the bounding-box limit (and beyond) formats without writing
// past any buffer: it fits kUnitTextSize, or the text is refused whole.
TEST(FormatLength, HugeValuesStayInsideTheBuffer) {
    for (int code : {0, 3, 10, 11, 12, 13, 14, 15}) {
        SCOPED_TRACE(code);
        char big[kUnitTextSize];
        // At this size neighbouring doubles lie far more than 1 apart, so 1e101 - 1 is the same
        // double as 1e101. Its text in metres alone has over 100 digits.
        EXPECT_TRUE(formatLength(choices(4, 16), 1e101 - 1, big, sizeof big, code, 4));
        EXPECT_GT(std::strlen(big), 90u);
        EXPECT_TRUE(formatLength(choices(4, 16), 1.0 - 1e101, big, sizeof big, code, 4));
        EXPECT_EQ(big[0], '-');

        // With 24 bytes the digits cannot fit. The result must be false and an empty string, since
        // a cut-off number would read as a different, smaller length.
        char small[24];
        std::memset(small, 'x', sizeof small);
        EXPECT_FALSE(formatLength(choices(4, 16), 1e101, small, sizeof small, code, 4));
        EXPECT_STREQ(small, "");

        // 1e300 is refused even with the full-size buffer, and so are infinity and NaN, which have
        // no digits to show.
        EXPECT_FALSE(formatLength(choices(4, 16), 1e300, big, sizeof big, code, 4));
        EXPECT_STREQ(big, "");
        EXPECT_FALSE(formatLength(choices(4, 16), INFINITY, big, sizeof big, code, 4));
        EXPECT_FALSE(formatLength(choices(4, 16), NAN, big, sizeof big, code, 4));
    }
}

// The index of the foot mark equals the number of characters before it. An exact 1e51 would have
// 52 digits, so the expected 51 means that the computed feet fall just below it.
TEST(FormatLength, FeetOfHugeValueAreWholeDigits) {
    char big[kUnitTextSize];
    ASSERT_TRUE(formatLength(choices(0, 4), 3.048e50, big, sizeof big, 12, 0));
    // About 1e51 feet; the digits come from the double, no integer overflow,
    // and the text reads back to the same length.
    EXPECT_EQ(std::strchr(big, '\'') - big, 51);
    double back = 0.0;
    parseLengthText(&back, big, 12);
    // The tolerance scales with the length because a double holds only about 16 significant
    // digits; a fixed 1e-12 would demand bit equality here.
    EXPECT_NEAR(back, 3.048e50, 3.048e50 * 1e-12);
}

// 0.03 m is about 1.18 inches. A zero or negative denominator turns fractions off, so the value
// rounds to 1 whole inch and nothing is divided by the denominator.
TEST(FormatLength, ZeroFractionDenominatorShowsWholeInches) {
    EXPECT_EQ(fmt(0.03, 14, 2, 0), "1\"");
    EXPECT_EQ(fmt(0.03, 13, 2, -4), "1\"");
}

// No conversion from metres takes place here: 5.5 with code 10 is 5.5 feet. Codes 12 and 13 expect
// inches although their text shows feet, so 66.5 becomes 5 feet 6 1/2.
TEST(FormatUnitValue, ValueAlreadyInTheUnit) {
    char buf[64];
    UnitChoices doc = choices(2, 4);
    formatUnitValue(doc, 5.5, buf, sizeof buf, 10);
    EXPECT_STREQ(buf, "5.50'");
    formatUnitValue(doc, 66.5, buf, sizeof buf, 13);
    EXPECT_STREQ(buf, "5'-6 1/2\"");
    formatUnitValue(doc, 66.25, buf, sizeof buf, 12);
    EXPECT_STREQ(buf, "5'-6.25\"");
    formatUnitValue(doc, 1200.0, buf, sizeof buf, 0);
    EXPECT_STREQ(buf, "1200.00");
    formatUnitValue(doc, 5e-9, buf, sizeof buf, 14);
    EXPECT_STREQ(buf, "0\"");
    EXPECT_FALSE(formatUnitValue(doc, 1.0, buf, sizeof buf, 4));
    EXPECT_STREQ(buf, "");
}

// A lone number is feet in codes 10, 12 and 13 (12 * 0.3048 = 3.6576) but inches in 11 and 14 (12
// * 0.0254 = 0.3048). Once foot or inch marks are typed they decide, whatever the code.
TEST(ParseLengthText, Table) {
    struct Row {
        const char* text;
        int code;
        double metres;
    };
    // Malformed text yields 0.0, including a trailing blank after a plain metric number and forms
    // that strtod would accept, such as nan, inf and 0x10. Code 2 can be read although
    // formatLength and unitToMetres refuse it. The code 15 row spells out its factor because 72
    // times it misses 0.0254 by about 6e-12, more than the tolerance below.
    const Row rows[] = {
        {"12", 12, 3.6576},
        {"12", 13, 3.6576},
        {"12", 11, 0.3048},
        {"12", 14, 0.3048},
        {"12", 10, 3.6576},
        {"1200", 0, 1.2},
        {"120", 1, 1.2},
        {"1.2", 3, 1.2},
        {"0.0012", 6, 1.2},
        {" 1.2", 3, 1.2},
        {"-1.2", 3, -1.2},
        {"1,5", 3, 1.5},
        {"1.5", 3, 1.5},
        {"1,5.2", 3, 0.0},
        {"12m", 3, 0.0},
        {"1.2 ", 3, 0.0},
        {"5", 2, 0.5},  // codes below 10 read 10^code millimetres
        {"72", 15, 72 * 0.00035277777768958333},
        {"5'6\"", 10, 1.6764},
        {"5'6\"", 11, 1.6764},
        {"5'-6 1/2\"", 13, 1.6891},
        {"-5'6\"", 12, -1.6764},
        {"1/2\"", 14, 0.0127},
        {"5''", 10, 0.0},
        {"12abc", 12, 0.0},
        {"abc", 12, 0.0},
        {"", 12, 0.0},
        {"-", 12, 0.0},
        {"5", 20, 0.0},  // not a unit
        {"nan", 3, 0.0},
        {"inf", 3, 0.0},
        {"0x10", 3, 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " / " + std::to_string(r.code));
        EXPECT_NEAR(parse(r.text, r.code), r.metres, 1e-12);
    }
}

// A lone number in the feet-and-inch codes counts as feet; once any further
// character follows it (even a blank) the number is taken as inches.
TEST(ParseLengthText, TrailingBlankMakesFeetInches) {
    EXPECT_NEAR(parse("12", 12), 3.6576, 1e-12);
    EXPECT_NEAR(parse("12 ", 12), 0.3048, 1e-12);
    EXPECT_NEAR(parse("12 ", 13), 0.3048, 1e-12);
}

// The closing inch mark may be left off. The last number must still count as a field of its own:
// 5'6 is 60 + 6 = 66 inches, or 1.6764 m, and a bare 5' is 60 inches.
TEST(ParseLengthText, LastFieldWithoutInchMarkIsNotWrittenOverThePreviousOne) {
    EXPECT_NEAR(parse("5'6", 12), 1.6764, 1e-12);
    EXPECT_NEAR(parse("6 1/2", 14), 6.5 * 0.0254, 1e-12);
    EXPECT_NEAR(parse("5' 6 1/2", 13), 1.6891, 1e-12);
    EXPECT_NEAR(parse("5'", 10), 1.524, 1e-12);
}

// 0/0 makes the whole text zero, so the 5 in front of it is lost too. A nonzero numerator over
// zero goes to the huge limit and keeps its sign.
TEST(ParseLengthText, ZeroDenominator) {
    EXPECT_EQ(parse("0/0\"", 12), 0.0);
    EXPECT_EQ(parse("5 0/0\"", 12), 0.0);
    EXPECT_EQ(parse("1/0\"", 12), 1e101 - 1);
    EXPECT_EQ(parse("-1/0\"", 14), 1 - 1e101);
}

// The limit applies to the result in metres: 1e104 in code 0 is millimetres and reaches it only
// after the division by 1000. 1e400 is beyond the range of a double and must end at the limit too,
// not as infinity.
TEST(ParseLengthText, ClampsAtTheHugeValue) {
    EXPECT_EQ(parse("1e400", 3), 1e101 - 1);
    EXPECT_EQ(parse("-1e400", 3), 1 - 1e101);
    EXPECT_EQ(parse("1e102", 3), 1e101 - 1);
    EXPECT_EQ(parse("1e104", 0), 1e101 - 1);
    EXPECT_EQ(parse("1e400", 15), 1e101 - 1);
    EXPECT_NEAR(parse("1e50", 3), 1e50, 1e36);
}

// Leading zeros let the length grow while the value stays 1, so the 255-character text reads as
// 1.0 only if its last digit is reached. One more character gives 0.0 in every code tried, still
// with a return of 1.
TEST(ParseLengthText, TextLongerThanTheWorkBufferIsRefused) {
    std::string fits(254, '0');
    fits += "1";  // 255 characters
    EXPECT_EQ(parse(fits.c_str(), 3), 1.0);
    std::string tooLong(255, '0');
    tooLong += "1";  // 256 characters
    EXPECT_EQ(parse(tooLong.c_str(), 3), 0.0);
    EXPECT_EQ(parse(tooLong.c_str(), 12), 0.0);
    EXPECT_EQ(parse(tooLong.c_str(), 15), 0.0);
    double v = 7.0;
    EXPECT_EQ(parseFeetInchText(&v, tooLong.c_str(), 11), 1);
    EXPECT_EQ(v, 0.0);
}

// The chosen character is accepted in addition to the comma, and also inside feet-and-inch text.
TEST(ParseLengthText, TypedDecimalCharacter) {
    DecimalCharacterGuard guard;
    decimalCharacter = ';';
    EXPECT_NEAR(parse("1;5", 3), 1.5, 1e-12);
    EXPECT_NEAR(parse("1,5", 3), 1.5, 1e-12);
    EXPECT_NEAR(parse("6;5\"", 11), 6.5 * 0.0254, 1e-12);
}

// parseFeetInchText answers in the unit of the code, not in metres: 5'6" is 5.5 in code 10 and 66
// in code 11. A lone 12 in codes 12 and 13 is read as feet and returned as 144 inches.
TEST(ParseFeetInchText, Table) {
    struct Row {
        const char* text;
        int code;
        double value;
    };
    // A blank after the number gives 0 here even in code 12, where parseLengthText reads the same
    // text as 12 inches; the two cannot be swapped.
    const Row rows[] = {
        {"5'6\"", 10, 5.5},       {"5'6\"", 11, 66.0}, {"-5", 11, -5.0},     {"12", 12, 144.0},
        {"12", 13, 144.0},        {"12", 14, 12.0},    {"12 ", 12, 0.0},     {"1200", 0, 1200.0},
        {"1200 ", 0, 0.0},        {"72", 15, 72.0},    {"6 1/2\"", 14, 6.5}, {"0/0\"", 11, 0.0},
        {"1/0\"", 11, 1e101 - 1}, {"junk", 10, 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " / " + std::to_string(r.code));
        double v = -1.0;
        EXPECT_EQ(parseFeetInchText(&v, r.text, r.code), 1);
        EXPECT_NEAR(v, r.value, 1e-12);
    }
}

TEST(FeetInchGrammar, Table) {
    struct Row {
        const char* text;
        bool ok;
        double inches;
    };
    // The grammar adds everything up in inches. A dash can stand in for the foot mark, so 5-6" is
    // 66; text after the inch mark is ignored; a missing denominator counts as 1. Empty text is
    // valid and zero, while a doubled mark, a second slash or a surplus number is refused.
    const Row rows[] = {
        {"5'6\"", true, 66.0},      {"5'-6\"", true, 66.0},    {"5-6\"", true, 66.0},
        {"5' 6 1/2\"", true, 66.5}, {"6 1/2\"", true, 6.5},    {"1/2\"", true, 0.5},
        {"5'", true, 60.0},         {"5''", false, 0.0},       {"  +5'6\"", true, 66.0},
        {"-5'6\"", true, -66.0},    {"1/2/3\"", false, 0.0},   {"5\" tail", true, 5.0},
        {"6\"-", true, 6.0},        {"5'6 7 8\"", false, 0.0}, {"", true, 0.0},
        {"0/0\"", false, 0.0},      {"3/\"", true, 3.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        double in = -99.0;
        EXPECT_EQ(parseFeetInchGrammar(r.text, &in), r.ok);
        // The output is checked only for accepted text; this table promises nothing about it after
        // a refusal.
        if (r.ok) {
            EXPECT_NEAR(in, r.inches, 1e-12);
        }
    }
}

TEST(UnitConversion, FactorsAndRefusedCodes) {
    struct Row {
        int code;
        double perMetre;
    };
    // Codes 11 to 14 share one factor, since the feet of 12 and 13 appear only in the text.
    const Row rows[] = {{0, 1000.0},      {1, 100.0},       {3, 1.0},         {6, 0.001},
                        {10, 1 / 0.3048}, {11, 1 / 0.0254}, {12, 1 / 0.0254}, {13, 1 / 0.0254},
                        {14, 1 / 0.0254}, {15, 72 / 0.0254}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        double v = 0.0;
        // The returned value is meaningful only on success, so a failure ends the test here,
        // before v is used as tolerance and as input for the way back.
        ASSERT_TRUE(metresToUnit(2.0, &v, r.code));
        EXPECT_NEAR(v, 2.0 * r.perMetre, 1e-6 * v);
        double back = 0.0;
        ASSERT_TRUE(unitToMetres(&back, v, r.code));
        EXPECT_NEAR(back, 2.0, 1e-9);
    }
    // Refused codes must leave the output alone, which the 42 shows for both directions.
    for (int code : {2, 4, 5, 7, 8, 9, 16, -1}) {
        SCOPED_TRACE(code);
        double v = 42.0;
        EXPECT_FALSE(metresToUnit(1.0, &v, code));
        EXPECT_FALSE(unitToMetres(&v, 1.0, code));
        EXPECT_EQ(v, 42.0);
    }
}

// Formatted lengths read back to the same length within their precision.
TEST(FormatLength, RoundTrip) {
    const double lengths[] = {1.6891, -0.3048, 12.7, 0.0254, 1234.5678};
    struct Row {
        int code;
        double tolerance;  // metres
    };
    // Each tolerance is half the last step shown, in metres: 4 decimals in code 0 are 0.0001 mm,
    // hence 0.5e-7, and sixteenths of an inch give 0.0254 / 32.
    const Row rows[] = {{0, 0.5e-7},           {1, 0.5e-6},
                        {3, 0.5e-4},           {6, 0.5e-1},
                        {10, 0.5e-4 * 0.3048}, {11, 0.5e-4 * 0.0254},
                        {12, 0.5e-4 * 0.0254}, {13, 0.0254 / 32},
                        {14, 0.0254 / 32},     {15, 0.5e-4 * 0.0254 / 72}};
    for (const Row& r : rows) {
        for (double len : lengths) {
            SCOPED_TRACE(std::to_string(r.code) + " " + std::to_string(len));
            char buf[kUnitTextSize];
            ASSERT_TRUE(formatLength(choices(4, 16), len, buf, sizeof buf, r.code, 4));
            double back = 0.0;
            parseLengthText(&back, buf, r.code);
            // The extra 0.01 percent leaves room for floating-point error when a length lies
            // almost halfway between two steps.
            EXPECT_NEAR(back, len, r.tolerance * 1.0001) << buf;
        }
    }
}

// The flag picks metric (true) or yards (false). 10 square metres times 1.19599 is 11.96 square
// yards, and 10 cubic metres are 13.08 cubic yards.
TEST(AreaAndVolume, TextsCarryTheUnitLabelsOfTheStringTable) {
    char label[32];
    struct Row {
        int id;
        const char* text;
    };
    for (Row r : {Row{9058, "sq m"}, Row{9059, "sq yd"}, Row{9050, "cu m"}, Row{9051, "cu yd"}}) {
        loadEditionString(r.id, label, sizeof label);
        EXPECT_STREQ(label, r.text) << r.id;
    }
    char buf[64];
    ASSERT_TRUE(formatAreaText(12.5, true, buf, sizeof buf));
    EXPECT_STREQ(buf, "12.50 sq m");
    ASSERT_TRUE(formatAreaText(10.0, false, buf, sizeof buf));
    EXPECT_STREQ(buf, "11.96 sq yd");

    EXPECT_DOUBLE_EQ(volumeForDisplay(10.0, true, label, sizeof label), 10.0);
    EXPECT_STREQ(label, "cu m");
    EXPECT_NEAR(volumeForDisplay(10.0, false, label, sizeof label), 13.079506193143917, 1e-12);
    EXPECT_STREQ(label, "cu yd");
    EXPECT_NEAR(areaForDisplay(1.0, false, label, sizeof label), 1.19599004630108, 1e-14);
    EXPECT_STREQ(label, "sq yd");

    // "12.50 sq m" needs 11 bytes with its terminator, so six must give false and empty text, not
    // a number without its unit.
    char tiny[6];
    EXPECT_FALSE(formatAreaText(12.5, true, tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");
}
