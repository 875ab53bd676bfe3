/*
 * Checks how a log entry is turned into text and how it reaches the user. A table of cases calls
 * logEntryText directly, while a second test goes through WriteLogEntry and reads the result back
 * from the message box log. That log outlives a single test, so the fixture empties it before and
 * after each one and sizes count from zero.
 */
#include "platform/log_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "desktop/message_box.h"

namespace {

using namespace desktop;

class LogEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearMessageBoxAnswers();
        clearMessageBoxLog();
    }
    void TearDown() override { clearMessageBoxLog(); }
};

TEST_F(LogEntryTest, TextLeavesOutEmptyPartsAndBreaksBetweenThePresentOnes) {
    struct Case {
        int kind;
        const char* message;
        const char* function;
        const char* file;
        std::string text;
    };
    // Null and empty strings both count as absent. Present parts are joined by one line break, and
    // the message part opens with a break of its own, which makes the blank line before it.
    const Case cases[] = {
        {0, "function failure", "long DBaseInsert(void *, long &)", "Dbase",
         "type:\tERROR\nfile:\tDbase\nfunction:\tlong DBaseInsert(void *, long &)\n\nmessage:\tfunction "
         "failure"},
        {1, "m", nullptr, "f", "type:\tWARNING\nfile:\tf\n\nmessage:\tm"},
        {2, "", "g", "", "type:\tINFORMATION\nfunction:\tg"},
        // An unknown kind has no type part; the message then opens the text.
        {7, "only", "", nullptr, "\nmessage:\tonly"},
        {7, nullptr, "g", "f", "file:\tf\nfunction:\tg"},
        {0, nullptr, nullptr, nullptr, "type:\tERROR"},
        {-1, nullptr, "", nullptr, ""},
        // A value that ends with a line break still gets the break that ends
        // its part.
        {0, "x", "line\n", nullptr, "type:\tERROR\nfunction:\tline\n\n\nmessage:\tx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logEntryText(c.kind, c.message, c.function, c.file), c.text) << c.text;
}

TEST_F(LogEntryTest, EntryIsShownInAWarningBoxWithOkAndNoCaption) {
    WriteLogEntry(kLogError, "function failure", "fn", "Dbase");
    ASSERT_EQ(messageBoxLog().size(), 1u);
    const MessageBoxRecord& box = messageBoxLog()[0];
    EXPECT_EQ(box.text, "type:\tERROR\nfile:\tDbase\nfunction:\tfn\n\nmessage:\tfunction failure");
    EXPECT_EQ(box.caption, "Lumbrix");
    EXPECT_EQ(box.style & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONEXCLAMATION);
    // Nothing at all to say: no box.
    WriteLogEntry(9, nullptr, "", nullptr);
    // Still 1 from the first call: kind 9 has no type part and the rest is null or empty.
    EXPECT_EQ(messageBoxLog().size(), 1u);
}

}  // namespace
