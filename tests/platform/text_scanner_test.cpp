/*
 * Known bytes are written to a temporary file, the scanner is opened on it, and the tokens or raw
 * bytes it delivers are compared with what was written. The fixture holds one scanner and one
 * path, and its teardown releases both after each test. The parameterized token tests go through
 * tokens(), which opens, reads until the first false and closes; tests that must read past a
 * false, seek or inspect scanner state call the scanner directly. Byte sets and number conversion
 * are checked without any file.
 */
#include "platform/text_scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_object.h"

namespace {

// TempDir() already ends in a path separator, so the name is appended directly.
std::string tempPath(const char* name) { return ::testing::TempDir() + name; }

void writeText(const std::string& path, const std::string& text) {
    // Binary mode keeps CR and LF bytes exactly as given on platforms that translate line ends in
    // text mode; the line end cases depend on that.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion leaves only this helper, which has to return void for it; the calling test
    // carries on with its next statement.
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

CharSet setOf(const char* chars) {
    CharSet s;
    clearCharSet(s);
    // The cast keeps bytes above 127 from turning negative where char is signed. The loop stops at
    // the terminator, so byte 0 cannot be put into a set this way.
    for (const char* p = chars; *p; ++p) addCharToSet(s, static_cast<unsigned char>(*p));
    return s;
}

struct Token {
    std::string text;
    bool ok;
    bool operator==(const Token& o) const { return text == o.text && ok == o.ok; }
};

std::ostream& operator<<(std::ostream& os, const Token& t) {
    return os << "{\"" << t.text << "\", " << t.ok << "}";
}

class TextScannerTest : public ::testing::Test {
protected:
    // This also runs after a failed ASSERT, when the scanner may still be open. Closing comes
    // first because some platforms refuse to remove an open file. tokens() has already closed the
    // scanner by then, so close() must accept being called twice.
    void TearDown() override {
        scanner.close();
        std::remove(path.c_str());
    }

    // Reads tokens until one comes back false (that one included).
    std::vector<Token> tokens(const std::string& text, const char* separators, bool lineEnds, int limit = 20) {
        writeText(path, text);
        EXPECT_EQ(scanner.open(path.c_str()), 0);
        const CharSet set = setOf(separators);
        std::vector<Token> out;
        // The limit turns a scanner that never reports false into a wrong token list instead of an
        // endless loop.
        for (int i = 0; i < limit; ++i) {
            char buf[kTokenBufferSize];
            // The filler has no zero byte, so a terminator found after the call was written by
            // readToken.
            std::memset(buf, 'Z', sizeof buf);
            const bool ok = scanner.readToken(buf, set, lineEnds);
            EXPECT_NE(std::memchr(buf, '\0', sizeof buf), nullptr);  // always terminated
            out.push_back(Token{buf, ok});
            if (!ok) break;
        }
        scanner.close();
        return out;
    }

    std::string path = tempPath("scanner.txt");
    TextScanner scanner;
};

TEST(CharSet, BitsPerByteValue) {
    CharSet s;
    clearCharSet(s);
    for (int c = 0; c < 256; ++c) EXPECT_FALSE(isCharInSet(s, static_cast<unsigned char>(c)));
    addCharToSet(s, 0);
    addCharToSet(s, ',');
    addCharToSet(s, 255);
    // ',' is 44: 44 / 8 = 5 and 44 % 8 = 4, so it is bit 4 of bits[5], value 16. In the same way
    // 255 is the top bit of byte 31.
    EXPECT_EQ(s.bits[',' / 8], 1 << (',' % 8));
    EXPECT_EQ(s.bits[31], 0x80);
    EXPECT_TRUE(isCharInSet(s, 0));
    EXPECT_TRUE(isCharInSet(s, ','));
    EXPECT_TRUE(isCharInSet(s, 255));
    // '-' is 45, the bit next to ',' in the same byte, so a mask that is too wide shows here.
    EXPECT_FALSE(isCharInSet(s, '-'));
    CharSet copy;
    copyCharSet(copy, s);
    EXPECT_EQ(std::memcmp(copy.bits, s.bits, 32), 0);
    resetCharSet(copy);
    EXPECT_FALSE(isCharInSet(copy, ','));
}

struct TokenCase {
    const char* name;
    std::string text;
    const char* separators;
    bool lineEnds;
    std::vector<Token> expected;
};

// WithParamInterface is added to the fixture because TestWithParam would bring in a second
// ::testing::Test base.
class TextScannerTokens : public TextScannerTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TextScannerTokens, Sequence) {
    const TokenCase& c = GetParam();
    EXPECT_EQ(tokens(c.text, c.separators, c.lineEnds), c.expected) << c.name;
}

// With lineEnds set, a line end closes a token even when it is empty, and CR LF counts as one:
// "a,\r\nb" gives a, an empty token, then b with false because the file ends there. A final LF
// gives b with true and then an empty false token, while a final lone CR gives b with false at
// once. Without lineEnds, runs of separators yield no empty tokens. Tests are named by index
// because the case names contain spaces, which test names may not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextScannerTokens,
    ::testing::Values(TokenCase{"fields and an empty field at the line end",
                                "a,b\r\nc,\r\n",
                                ",\r\n",
                                true,
                                {{"a", true}, {"b", true}, {"c", true}, {"", true}, {"", false}}},
                      TokenCase{"empty token at a line end, last token at the end of file",
                                "a,\r\nb",
                                ",\r\n",
                                true,
                                {{"a", true}, {"", true}, {"b", false}}},
                      TokenCase{"last token without a line end",
                                "1 2 3",
                                " ",
                                false,
                                {{"1", true}, {"2", true}, {"3", false}}},
                      TokenCase{"runs of separators are skipped",
                                "  x \t y\t",
                                " \t",
                                false,
                                {{"x", true}, {"y", true}, {"", false}}},
                      TokenCase{"LF alone ends a line",
                                "a\n\nb\n",
                                "\n",
                                true,
                                {{"a", true}, {"", true}, {"b", true}, {"", false}}},
                      TokenCase{"lone CR ends a line and the next byte is read again",
                                "a\r\rb\r",
                                "\r",
                                true,
                                {{"a", true}, {"", true}, {"b", false}}},
                      TokenCase{"without line ends CR LF are plain separators",
                                "a\r\n\r\nb\r\n",
                                "\r\n",
                                false,
                                {{"a", true}, {"b", true}, {"", false}}},
                      TokenCase{"empty file", "", ",", true, {{"", false}}}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return "case" + std::to_string(info.index); });

// stored is the number of characters expected in the buffer, the smaller of length and 255.
struct LongCase {
    int length;
    bool ok;
    int stored;
};

class TextScannerLongTokens : public TextScannerTest, public ::testing::WithParamInterface<LongCase> {};

// The 256-byte buffer holds at most 255 characters and its terminator. A
// longer token is cut, terminated, reported false, and the rest of it is
// dropped so that the next token starts at the next separator.
TEST_P(TextScannerLongTokens, CutTerminatedAndReported) {
    const LongCase c = GetParam();
    std::string text;
    for (int i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    // The comma after "next" makes that token end at a separator; at the end of the file it would
    // come back false.
    const std::vector<Token> got = tokens(text + ",next,", ",", false);
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got[0].ok, c.ok);
    EXPECT_EQ(got[0].text, text.substr(0, static_cast<std::size_t>(c.stored)));
    // tokens() stops at the first false, so a cut token is the last one in the list and there is
    // no following token to compare.
    if (c.ok) {
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[1], (Token{"next", true}));
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, TextScannerLongTokens,
                         ::testing::Values(LongCase{254, true, 254}, LongCase{255, true, 255},
                                           LongCase{256, false, 255}, LongCase{300, false, 255},
                                           LongCase{5000, false, 255}));

TEST_F(TextScannerTest, LongTokenRestIsDropped) {
    std::string text(400, 'q');
    const CharSet set = setOf(",");
    writeText(path, text + ",after,");
    ASSERT_EQ(scanner.open(path.c_str()), 0);
    char buf[kTokenBufferSize];
    // Of the 400 characters 255 are stored and 145 dropped, so the second call starts behind the
    // comma. Calling readToken directly allows that second read after a false.
    EXPECT_FALSE(scanner.readToken(buf, set, false));
    EXPECT_EQ(std::strlen(buf), 255u);
    EXPECT_TRUE(scanner.readToken(buf, set, false));
    EXPECT_STREQ(buf, "after");
}

TEST_F(TextScannerTest, SmallerBufferIsNeverOverrun) {
    writeText(path, "abcdefgh,x");
    ASSERT_EQ(scanner.open(path.c_str()), 0);
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    // The capacity of 4 counts the terminator: "abc" fills buf[0] to buf[2] and the zero goes to
    // buf[3]. The array is larger than the capacity so that buf[4] can reveal a write past it.
    EXPECT_FALSE(scanner.readToken(buf, setOf(","), false, 4));
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'Z');
}

TEST_F(TextScannerTest, OpenMissingFileFails) {
    EXPECT_NE(scanner.open(tempPath("no_such_scanner_file.txt").c_str()), 0);
    EXPECT_FALSE(scanner.isOpen());
}

TEST_F(TextScannerTest, ReadBytesAcrossBlocksAndShortAtTheEnd) {
    const int total = 2 * kScanBlockSize + 1234;
    std::string text(static_cast<std::size_t>(total), '\0');
    // i * 7 alone repeats every 256 bytes and could hide a block delivered twice. The i / 251 term
    // shifts the pattern: byte 0 is 0, byte 256 is 1.
    for (int i = 0; i < total; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>((i * 7 + i / 251) & 0xff);
    writeText(path, text);
    ASSERT_EQ(scanner.open(path.c_str()), 0);
    std::string got;
    // Small, block-crossing and larger-than-a-block requests.
    for (int n : {10, kScanBlockSize - 5, 20, kScanBlockSize + 500, 5000}) {
        std::string part(static_cast<std::size_t>(n), '\0');
        // count goes in as the number of bytes wanted and comes back as the number delivered, so
        // it has to be set again before a request of another size.
        int32_t count = n;
        scanner.readBytes(count, part.data());
        part.resize(static_cast<std::size_t>(count));
        got += part;
    }
    EXPECT_EQ(got.size(), static_cast<std::size_t>(total));
    EXPECT_EQ(got, text);
    int32_t count = 5;
    char c[5];
    scanner.readBytes(count, c);
    EXPECT_EQ(count, 0);
}

TEST_F(TextScannerTest, LargeReadToTheEndKeepsTheLastBlock) {
    const int total = kScanBlockSize + 300;
    std::string text(static_cast<std::size_t>(total), 'x');
    // Only the last byte differs, so a seek that lands one byte off reads 'x' or nothing.
    text.back() = 'E';
    writeText(path, text);
    ASSERT_EQ(scanner.open(path.c_str()), 0);
    std::string all(static_cast<std::size_t>(3 * kScanBlockSize), '\0');
    int32_t count = 3 * kScanBlockSize;
    scanner.readBytes(count, all.data());
    EXPECT_EQ(count, total);
    // The last block read is buffered with nothing left to deliver; a seek
    // back by one finds its last byte.
    int32_t d = -1;
    scanner.seek(d);
    char c = 0;
    count = 1;
    scanner.readBytes(count, &c);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(c, 'E');
}

TEST_F(TextScannerTest, ReadBytesBelowOneWritesAZeroByte) {
    writeText(path, "abc");
    ASSERT_EQ(scanner.open(path.c_str()), 0);
    char c = 'x';
    int32_t count = 0;
    // Even a request for zero bytes writes to the destination, so the caller must provide room for
    // one byte.
    scanner.readBytes(count, &c);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(c, '\0');
}

TEST_F(TextScannerTest, SeekBackAfterABlockBoundaryRereadsThePreviousByte) {
    const int total = kScanBlockSize + 10;
    std::string text(static_cast<std::size_t>(total), '\0');
    for (int i = 0; i < total; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>('A' + i % 26);
    writeText(path, text);
    ASSERT_EQ(scanner.open(path.c_str()), 0);
    std::string first(static_cast<std::size_t>(kScanBlockSize), '\0');
    int32_t count = kScanBlockSize;
    scanner.readBytes(count, first.data());
    ASSERT_EQ(count, kScanBlockSize);
    // Right at the boundary: the previous byte is still buffered.
    int32_t d = -1;
    scanner.seek(d);
    char c = 0;
    count = 1;
    scanner.readBytes(count, &c);
    EXPECT_EQ(c, text[kScanBlockSize - 1]);
    // One byte into the next block, then back by one and by two: the second
    // reaches before the buffered block and goes through the file.
    count = 1;
    scanner.readBytes(count, &c);
    EXPECT_EQ(c, text[kScanBlockSize]);
    d = -1;
    scanner.seek(d);
    scanner.readBytes(count, &c);
    EXPECT_EQ(c, text[kScanBlockSize]);
    d = -2;
    scanner.seek(d);
    // The next byte to read is at file offset kScanBlockSize - 1, yet position is 0, so it does
    // not count from the start of the file.
    EXPECT_EQ(scanner.position, 0);
    count = 1;
    scanner.readBytes(count, &c);
    EXPECT_EQ(c, text[kScanBlockSize - 1]);
}

TEST_F(TextScannerTest, CloseReleasesTheFileObject) {
    writeText(path, "x");
    ASSERT_EQ(scanner.open(path.c_str()), 0);
    // Opening the scanner opens the file object returned by globalFile(), so a scanner left open
    // would carry that state into later tests.
    EXPECT_TRUE(globalFile().isOpen());
    EXPECT_EQ(getHandleSize(scanner.buffer), kScanBlockSize);
    scanner.close();
    EXPECT_FALSE(globalFile().isOpen());
    EXPECT_EQ(scanner.buffer, nullptr);
}

// A thousands value of 0 means no grouping character. rewritten is the buffer's content after the
// call.
struct NumberCase {
    const char* text;
    char decimal;
    char thousands;
    double value;
    const char* rewritten;
};

class ParseNumberToken : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberToken, Converts) {
    const NumberCase c = GetParam();
    char buf[64];
    // The conversion edits its text in place, so it gets a writable copy rather than the literal.
    std::strcpy(buf, c.text);
    EXPECT_DOUBLE_EQ(parseNumberToken(buf, c.decimal, c.thousands), c.value) << c.text;
    EXPECT_STREQ(buf, c.rewritten);
}

// With ',' as decimal and '.' as thousands, "1.234,5" loses its dot and gets a dot for the comma,
// giving 1234.5. Conversion stops at the first character that does not fit, so "+3e2x" is 300 and
// keeps its tail, and text without a number gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNumberToken,
    ::testing::Values(NumberCase{"1.234,5", ',', '.', 1234.5, "1234.5"},
                      NumberCase{"1.234,5", '.', 0, 1.234, "1.234,5"},  // converted unchanged
                      NumberCase{"1,234.5", '.', ',', 1234.5, "1234.5"},
                      NumberCase{"  -12,75", ',', 0, -12.75, "  -12.75"},
                      NumberCase{"+3e2x", '.', 0, 300.0, "+3e2x"}, NumberCase{"abc", '.', 0, 0.0, "abc"},
                      NumberCase{"", ',', '.', 0.0, ""}, NumberCase{"1'000'000", '.', '\'', 1e6, "1000000"}));

}  // namespace
