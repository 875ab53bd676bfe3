/*
 * Checks DString, a string whose length and capacity both count the terminating NUL, through its
 * public fields as well as its methods. Nearly all the tests follow a change with a look at the
 * text and at one or both counts, because a wrong count would not show in the text alone. Three
 * states run through them: valid, released (both counts 0) and locked, where the buffer is pinned
 * and changes are refused. Raw writes go between lock() and unlock(), and the length has to be
 * brought up to date afterwards. Refused calls are expected to leave the old text in place.
 */
#include "platform/dstring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Copies the text out, so comparisons go by content and the result outlives later changes to s. It
// is also used on released strings, so text() has to give a readable empty string there and not
// null.
std::string textOf(const DString& s) { return std::string(s.text()); }

// An empty string still owns its terminator, hence 1 and not 0; a length of 0 belongs to a
// released string.
TEST(DString, NewStringIsEmptyWithCapacityAndLengthOne) {
    DString a, b;
    EXPECT_TRUE(a.isValid());
    EXPECT_EQ(a.capacity, 1);
    EXPECT_EQ(a.length, 1);
    EXPECT_EQ(textOf(a), "");
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.less(b));
}

// The terminator is counted once however the text is built: "abc" takes 3 + 1 = 4, and adding "de"
// gives 5 + 1 = 6, not 4 + 3. A null argument is ignored and does not act as an empty text.
TEST(DString, AssignThenAppend) {
    DString s;
    s.assign("abc");
    EXPECT_EQ(s.capacity, 4);
    EXPECT_EQ(s.length, 4);
    s.appendText("de");
    EXPECT_EQ(s.length, 6);
    EXPECT_EQ(s.capacity, 6);
    EXPECT_EQ(textOf(s), "abcde");
    s.assign("x");  // shrinks to the exact size
    EXPECT_EQ(s.capacity, 2);
    EXPECT_EQ(s.length, 2);
    s.assign(nullptr);
    EXPECT_EQ(textOf(s), "x");
    s.appendText(nullptr);
    EXPECT_EQ(textOf(s), "x");
}

// Position 3 is the terminator itself and 4 the first byte past it; both give 0, so the answer
// cannot tell a caller which of them was hit.
TEST(DString, CharAtOutsideTheStringIsZero) {
    DString s("abc");
    const struct {
        int32_t pos;
        char c;
    } cases[] = {{0, 'a'}, {2, 'c'}, {3, 0}, {4, 0}, {-1, 0}, {1000, 0}};
    for (const auto& c : cases) EXPECT_EQ(s.charAt(c.pos), c.c) << c.pos;
}

struct SetCharCase {
    const char* start;
    int32_t pos;
    char c;
    const char* result;
    // Expected count with the terminator, so one more than the characters in result.
    int32_t length;
};

class DStringSetCharAt : public ::testing::TestWithParam<SetCharCase> {};

TEST_P(DStringSetCharAt, ReplacesExtendsOrPads) {
    const SetCharCase c = GetParam();
    DString s(c.start);
    // The character comes back even when the position is refused, as with -1, so the return value
    // does not show whether anything was written.
    EXPECT_EQ(s.setCharAt(c.pos, c.c), c.c);
    EXPECT_EQ(textOf(s), c.result);
    EXPECT_EQ(s.length, c.length);
    EXPECT_GE(s.capacity, s.length);
    EXPECT_EQ(s.charAt(s.length - 1), 0);
}

// Writing past the end pads with spaces: for "ab" at 5, positions 2 to 4 become blanks, x lands on
// 5 and the terminator on 6, giving length 7.
INSTANTIATE_TEST_SUITE_P(Cases, DStringSetCharAt,
                         ::testing::Values(SetCharCase{"ab", 5, 'x', "ab   x", 7},
                                           SetCharCase{"ab", 2, 'x', "abx", 4},  // on the terminator
                                           SetCharCase{"ab", 0, 'z', "zb", 3}, SetCharCase{"", 0, 'q', "q", 2},
                                           SetCharCase{"", 3, 'q', "   q", 5},
                                           SetCharCase{"ab", -1, 'x', "ab", 3}));

// The matches at 0 and 2 each become "aaa", giving 6 characters. A scan that went back over
// inserted text would keep finding "aa" and never finish.
TEST(DString, ReplaceAllDoesNotRescanTheInsertedText) {
    DString s("aaaa");
    EXPECT_TRUE(s.replaceAll("aa", "aaa"));
    EXPECT_EQ(textOf(s), "aaaaaa");
    EXPECT_EQ(s.length, 7);
}

struct ReplaceAllCase {
    const char* start;
    const char* pattern;
    const char* text;
    // True when at least one match was replaced; an empty pattern counts as no match.
    bool result;
    const char* after;
};

class DStringReplaceAll : public ::testing::TestWithParam<ReplaceAllCase> {};

TEST_P(DStringReplaceAll, Cases) {
    const ReplaceAllCase c = GetParam();
    DString s(c.start);
    EXPECT_EQ(s.replaceAll(c.pattern, c.text), c.result);
    EXPECT_EQ(textOf(s), c.after);
    EXPECT_EQ(s.length, static_cast<int32_t>(std::strlen(c.after)) + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DStringReplaceAll,
                         ::testing::Values(ReplaceAllCase{"a-b-c", "-", "+", true, "a+b+c"},
                                           ReplaceAllCase{"a-b-c", "-", "", true, "abc"},
                                           ReplaceAllCase{"abc", "x", "y", false, "abc"},
                                           ReplaceAllCase{"abc", "", "y", false, "abc"},
                                           ReplaceAllCase{"xx", "x", "xx", true, "xxxx"},
                                           ReplaceAllCase{"abcabc", "abc", "X", true, "XX"}));

// A null replacement is refused here, whereas replaceAt takes it as a deletion.
TEST(DString, ReplaceAllRefusesNullArguments) {
    DString s("abc");
    EXPECT_FALSE(s.replaceAll(nullptr, "x"));
    EXPECT_FALSE(s.replaceAll("a", nullptr));
    EXPECT_EQ(textOf(s), "abc");
}

TEST(DString, LineEndConversionsRoundTrip) {
    DString s("a\nb");
    DString crlf = s.lfToCrlf();
    EXPECT_EQ(textOf(crlf), "a\r\nb");
    EXPECT_EQ(textOf(s), "a\nb");  // the source is unchanged
    EXPECT_EQ(textOf(crlf.crlfToLf()), "a\nb");
    EXPECT_EQ(textOf(DString("\n\n").lfToCrlf()), "\r\n\r\n");
    // A carriage return without a line feed after it is not a line end and stays.
    EXPECT_EQ(textOf(DString("a\rb").crlfToLf()), "a\rb");
}

struct ReplaceAtCase {
    const char* start;
    int32_t pos;
    int32_t n;
    const char* text;
    bool ok;
    const char* after;
};

class DStringReplaceAt : public ::testing::TestWithParam<ReplaceAtCase> {};

TEST_P(DStringReplaceAt, Cases) {
    const ReplaceAtCase c = GetParam();
    DString s(c.start);
    EXPECT_EQ(s.replaceAt(c.pos, c.n, c.text), c.ok);
    EXPECT_EQ(textOf(s), c.after);
    EXPECT_EQ(s.length, static_cast<int32_t>(std::strlen(c.after)) + 1);
}

// The range must lie within the characters: 2 + 3 = 5 exceeds the 4 of "abcd" and is refused,
// while 3 + 1 = 4 just fits. A count of 0 inserts before pos, and a null text removes the range.
INSTANTIATE_TEST_SUITE_P(Cases, DStringReplaceAt,
                         ::testing::Values(ReplaceAtCase{"abcd", 1, 2, "X", true, "aXd"},
                                           ReplaceAtCase{"abcd", 2, 3, "X", false,
                                                         "abcd"},  // reaches the terminator
                                           ReplaceAtCase{"abcd", 0, 0, "XY", true, "XYabcd"},
                                           ReplaceAtCase{"abcd", 3, 1, nullptr, true, "abc"},
                                           ReplaceAtCase{"abcd", -1, 1, "X", false, "abcd"},
                                           ReplaceAtCase{"abcd", 1, -1, "X", false, "abcd"},
                                           ReplaceAtCase{"abcd", 5, 0, "X", false, "abcd"}));

// With signed char, 0x80 would be -128 and sort before 0x7f. A released string sorts before a
// valid one; two released strings are neither less nor equal, so "not less either way" does not
// imply equals().
TEST(DString, LessIsBytewiseUnsigned) {
    const struct {
        const char* a;
        const char* b;
        bool aFirst;
        bool bFirst;
    } cases[] = {{"ab", "abc", true, false},
                 {"B", "a", true, false},
                 {"same", "same", false, false},
                 {"\x7f", "\x80", true, false},  // bytes compare unsigned
                 {"", "a", true, false}};
    for (const auto& c : cases) {
        DString a(c.a), b(c.b);
        EXPECT_EQ(a.less(b), c.aFirst) << c.a << " " << c.b;
        EXPECT_EQ(b.less(a), c.bFirst) << c.a << " " << c.b;
    }
    DString valid("x"), invalid1, invalid2;
    invalid1.release();
    invalid2.release();
    EXPECT_TRUE(invalid1.less(valid));
    EXPECT_FALSE(valid.less(invalid1));
    EXPECT_FALSE(invalid1.less(invalid2));
    EXPECT_FALSE(invalid1.equals(invalid2));
}

TEST(DString, AssignLimitedClampsTheCountInPlace) {
    DString s;
    // The maximum comes first, then the count. The count 20 is cut to the 4 characters present,
    // while the capacity follows the maximum: 8 + 1 = 9.
    DStringLimit limit{8, 20};
    s.assignLimited(limit, "wxyz");
    EXPECT_EQ(limit.count, 4);
    EXPECT_EQ(s.capacity, 9);
    EXPECT_EQ(s.length, 5);
    EXPECT_EQ(textOf(s), "wxyz");

    DStringLimit cut{3, 20};
    s.assignLimited(cut, "abcdef");
    EXPECT_EQ(cut.count, 3);
    EXPECT_EQ(textOf(s), "abc");

    // A maximum of 0 refuses the call, so neither the count nor the text changes.
    DStringLimit none{0, 5};
    s.assignLimited(none, "zz");
    EXPECT_EQ(none.count, 5);
    EXPECT_EQ(textOf(s), "abc");
}

TEST(DString, AssignLimitedReadsNoFurtherThanTheField) {
    // A fixed-width field without a terminator, followed by unrelated bytes
    // that must not be read.
    const char field[4] = {'a', 'b', 'c', 'd'};
    DString s;
    DStringLimit limit{4, 4};
    s.assignLimited(limit, field);
    EXPECT_EQ(limit.count, 4);
    EXPECT_EQ(textOf(s), "abcd");
    DString t;
    t.assignN(field, 4);
    EXPECT_EQ(textOf(t), "abcd");
    EXPECT_EQ(t.capacity, 5);
}

TEST(DString, AssignNAndLeft) {
    DString s;
    s.assignN("hello", 3);
    EXPECT_EQ(textOf(s), "hel");
    EXPECT_EQ(s.length, 4);
    // Capacity follows the requested count, 10 + 1 = 11, though only two characters are there to
    // copy.
    s.assignN("hi", 10);
    EXPECT_EQ(textOf(s), "hi");
    EXPECT_EQ(s.capacity, 11);
    s.assignN("zz", -1);
    EXPECT_EQ(textOf(s), "hi");
    DString src("abcdef");
    EXPECT_EQ(textOf(src.left(2)), "ab");
    EXPECT_EQ(textOf(src.left(100)), "abcdef");
    EXPECT_EQ(textOf(src.left(0)), "");
    EXPECT_EQ(textOf(src.left(-3)), "");
}

// Appending the object itself is a no-op, not a doubling; the next test shows that a pointer into
// its own text is appended.
TEST(DString, AppendToItselfDoesNothing) {
    DString s("abc");
    s.append(s);
    EXPECT_EQ(textOf(s), "abc");
    EXPECT_EQ(s.length, 4);
    DString t("de");
    s.append(t);
    EXPECT_EQ(textOf(s), "abcde");
}

// Growing or overwriting the buffer could destroy the source while it is being read. Here "cdef"
// is added to its own string, then the tail from position 4, "efcdef", replaces the whole. The
// pointer inside is not used again, since the append may have moved the buffer.
TEST(DString, TextPointingIntoItselfIsCopiedFirst) {
    DString s("abcdef");
    const char* inside = s.text() + 2;
    s.appendText(inside);
    EXPECT_EQ(textOf(s), "abcdefcdef");
    s.assign(s.text() + 4);
    EXPECT_EQ(textOf(s), "efcdef");
}

TEST(DString, CopiesAreDeep) {
    DString a("one");
    DString b(a);
    DString c;
    c = a;
    a.setCharAt(0, 'X');
    EXPECT_EQ(textOf(b), "one");
    EXPECT_EQ(textOf(c), "one");
    // Equal addresses would mean a shared buffer, which both strings would then release.
    EXPECT_NE(b.buffer.data, a.buffer.data);
    EXPECT_EQ(textOf(a + b), "Xneone");
    EXPECT_EQ(textOf(a + "!"), "Xne!");
}

TEST(DString, ReleasedStringIsInvalidUntilAssigned) {
    DString s("abc");
    s.release();
    EXPECT_FALSE(s.isValid());
    EXPECT_EQ(s.capacity, 0);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.lock(), nullptr);
    EXPECT_EQ(s.charAt(0), 0);
    EXPECT_EQ(textOf(s), "");
    EXPECT_FALSE(s.replaceAll("a", "b"));
    // Setting a character does not revive a released string; appendText and assignChar do, by
    // giving it a buffer again.
    s.setCharAt(0, 'x');
    EXPECT_FALSE(s.isValid());
    s.appendText("ok");
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(textOf(s), "ok");
    s.release();
    s.assignChar('q');
    EXPECT_EQ(textOf(s), "q");
    EXPECT_EQ(s.capacity, 2);
    EXPECT_EQ(s.length, 2);
}

// The pointer from lock() must stay good until unlock(), so even changes that need a larger buffer
// are dropped. Of the calls tried here, replaceAt is the one whose result reports the refusal.
TEST(DString, LockedStringRefusesChanges) {
    DString s("abc");
    char* p = s.lock();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(s.buffer.lockCount, 1);
    s.assign("a much longer text");
    s.appendText("zz");
    s.setCharAt(10, 'x');
    EXPECT_FALSE(s.replaceAt(0, 1, "q"));
    EXPECT_EQ(std::string(p), "abc");
    EXPECT_EQ(s.buffer.data, p);
    s.unlock();
    s.appendText("zz");
    EXPECT_EQ(textOf(s), "abczz");
}

// Writing through the locked pointer does not touch length; syncLength() finds the terminator and
// counts up to it, 5 + 1 = 6 for "hello". The reserve of 10 includes the terminator, so it holds
// nine characters.
TEST(DString, SyncLengthAfterWritingIntoTheBuffer) {
    DString s;
    s.clearReserve(10);
    EXPECT_EQ(s.capacity, 10);
    EXPECT_EQ(s.length, 1);
    char* p = s.lock();
    std::strcpy(p, "hello");
    s.unlock();
    EXPECT_TRUE(s.syncLength());
    EXPECT_EQ(s.length, 6);
    // No terminator within the capacity: refused, length unchanged.
    p = s.lock();
    std::memset(p, 'x', 10);
    s.unlock();
    EXPECT_FALSE(s.syncLength());
    EXPECT_EQ(s.length, 6);
}

TEST(DString, FillWritesAndTerminates) {
    DString s("ab");
    // Starts on the old terminator: bytes 2 to 4 are filled and a new terminator follows at 5. The
    // later fill from 0 ends inside the text, so the length stays 6.
    s.fill(2, 3, 'x');
    EXPECT_EQ(textOf(s), "abxxx");
    EXPECT_EQ(s.length, 6);
    s.fill(0, 2, '-');
    EXPECT_EQ(textOf(s), "--xxx");
    EXPECT_EQ(s.length, 6);
    s.fill(-1, 2, 'y');
    EXPECT_EQ(textOf(s), "--xxx");
}

TEST(DString, SetCapacityKeepsTheBufferTerminated) {
    DString s("abcdef");
    s.setCapacity(20);
    EXPECT_EQ(s.capacity, 20);
    EXPECT_EQ(s.length, 7);
    EXPECT_EQ(textOf(s), "abcdef");
    s.setCapacity(3);  // the text no longer fits: cut, still terminated
    EXPECT_EQ(s.capacity, 3);
    EXPECT_EQ(s.length, 3);
    EXPECT_EQ(textOf(s), "ab");
    // A valid string needs room for its terminator, so 0 is raised to 1.
    s.setCapacity(0);
    EXPECT_EQ(s.capacity, 1);
    EXPECT_EQ(textOf(s), "");
}

TEST(DString, TerminateAddsExactlyOneByte) {
    DString s;
    s.clearReserve(3);
    char* p = s.lock();
    p[0] = 'a';
    p[1] = 'b';
    s.unlock();
    // Set by hand because raw writes leave it at 1; terminate() goes by this count when it looks
    // at the last byte.
    s.length = 3;  // "ab" written without its terminator
    s.terminate();
    EXPECT_EQ(s.length, 3);  // byte 2 is already NUL
    p = s.lock();
    p[2] = 'c';
    s.unlock();
    // Byte 2 now holds 'c', so no NUL is left within the count; one byte is added and the capacity
    // grows from 3 to 4.
    s.terminate();
    EXPECT_EQ(s.length, 4);
    EXPECT_EQ(s.capacity, 4);
    EXPECT_EQ(textOf(s), "abc");
}

}  // namespace

TEST(DString, LengthsWhoseTerminatorCannotBeCountedAreRefused) {
    // n + 1 and maximum + 1 would overflow: the string keeps what it had.
    DString s("keep");
    // The count given decides, not the text: the same "hi" with a count of 10 is accepted above.
    s.assignN("hi", INT32_MAX);
    EXPECT_EQ(textOf(s), "keep");
    EXPECT_EQ(s.length, 5);
    DStringLimit limit{INT32_MAX, 2};
    s.assignLimited(limit, "hi");
    EXPECT_EQ(textOf(s), "keep");
    EXPECT_EQ(limit.count, 2);
}
