/*
 * Checks the alert functions against a recorded desktop: button answers are queued beforehand, and
 * each box or beep lands in a log instead of on a screen. A typical test stores a text under a
 * resource id, queues the button the user would press, calls an alert function and then compares
 * the answer and the logged text, caption and style. Loading a text also swaps the edition name
 * for a range of ids and cuts the result to the caller's buffer. The resource table, the answer
 * queue and the logs are shared by the whole process, so the fixture resets them around each test.
 */
#include "platform/alerts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desktop/beep.h"
#include "desktop/message_box.h"
#include "desktop/messages.h"
#include "desktop/resources.h"
#include "platform/program_resources.h"

namespace {

using namespace desktop;

// Tests here overwrite program texts with addResource, so the table is emptied and filled again
// before each test; an override left behind would change the texts that another test expects.
class AlertsTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearResources();
        registerProgramResources();
        // An answer left unused in the queue would be taken by the first box of the next test.
        clearMessageBoxAnswers();
        clearMessageBoxLog();
        clearBeepLog();
    }
    void TearDown() override {
        // Leave the program's own resources for the tests that follow.
        clearResources();
        registerProgramResources();
        clearMessageBoxAnswers();
        clearMessageBoxLog();
    }
    // The '#' filling makes sure that the end of the returned string was written by
    // loadEditionString and was not there before.
    static std::string load(int id, int size = 512) {
        std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '#');
        loadEditionString(id, buffer.data(), size);
        return buffer.data();
    }
};

TEST_F(AlertsTest, MemoryMessageNamesTheStandAloneEdition) {
    EXPECT_EQ(load(8006),
              "Not enough memory.\rPlease quit some of the running  applications and restart Lumbrix.");
    // The plain loader returns the text as stored, so the swap happens while loading and the table
    // keeps the add-on's name.
    EXPECT_EQ(desktop::loadString(8006).find("Lumbrix"), std::string::npos)
        << "the stored text names the add-on";
}

TEST_F(AlertsTest, EditionNameIsReplacedOnlyInItsRangeAndOnlyOnce) {
    struct Case {
        int id;
        const char* stored;
        const char* loaded;
    };
    // 8006 and 12002 are still replaced while 8005 and 12003 are not, so both ends belong to the
    // range.
    const Case cases[] = {
        {8005, "Veldaroon here", "Veldaroon here"},  // below the range
        {8006, "Veldaroon here", "Lumbrix here"},
        {10001, "a Veldaroon b Veldaroon", "a Lumbrix b Veldaroon"},
        {12002, "Veldaroon", "Lumbrix"},
        {12003, "Veldaroon", "Veldaroon"},  // above the range
        {9001, "no name at all", "no name at all"},
    };
    for (const Case& c : cases) {
        // Some of these ids already have a program text, such as 8005; the added one takes its
        // place.
        addResource(kResString, c.id, c.stored);
        EXPECT_EQ(load(c.id), c.loaded) << c.id;
    }
}

TEST_F(AlertsTest, MissingIdGivesAnEmptyTextAndSizesAreKept) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(loadEditionString(8001, buffer, sizeof buffer), 0);  // no text under this id
    EXPECT_STREQ(buffer, "");

    // The replacement is made before the text is cut to the buffer.
    addResource(kResString, 8030, "Veldaroon needs");
    std::memset(buffer, '#', sizeof buffer);
    // Size 8 holds seven characters and the terminator, and the result counts only the characters.
    // Cutting first would leave "Veldaro", where the name could no longer be found.
    EXPECT_EQ(loadEditionString(8030, buffer, 8), 7);
    EXPECT_STREQ(buffer, "Lumbrix");
    // The byte just past the given size keeps its filling.
    EXPECT_EQ(buffer[8], '#');
    // Size 1 has room for the terminator alone.
    EXPECT_EQ(loadEditionString(8030, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(loadEditionString(8030, nullptr, 8), 0);
}

TEST_F(AlertsTest, QuestionAnswersFollowTheButtonSets) {
    struct Case {
        int buttonSet;
        int button;  // what the user presses
        int answer;
        UINT style;
    };
    // An answer depends on the button, not on the set: No is 1, Yes 2, Cancel 3 and OK 4.
    const Case cases[] = {
        {0, IDNO, 1, MB_YESNOCANCEL},  {0, IDYES, 2, MB_YESNOCANCEL}, {0, IDCANCEL, 3, MB_YESNOCANCEL},
        {1, IDYES, 2, MB_YESNO},       {1, IDNO, 1, MB_YESNO},        {3, IDOK, 4, MB_OKCANCEL},
        {3, IDCANCEL, 3, MB_OKCANCEL}, {2, IDOK, 4, MB_OK},           {7, IDOK, 4, MB_OK},
    };
    for (const Case& c : cases) {
        clearMessageBoxLog();
        pushMessageBoxAnswer(c.button);
        EXPECT_EQ(alertQuestion(c.buttonSet, 8038), c.answer) << c.buttonSet << " " << c.button;
        ASSERT_EQ(messageBoxLog().size(), 1u);
        const MessageBoxRecord& box = messageBoxLog()[0];
        EXPECT_EQ(box.style, c.style | MB_ICONEXCLAMATION);
        EXPECT_EQ(box.caption, "Lumbrix");  // the program's name while no frame shows a title
        EXPECT_EQ(box.text, "Are you sure you want to restore the factory settings?");
    }
}

TEST_F(AlertsTest, ShowMessageBoxShowsNothingForAnEmptyText) {
    pushMessageBoxAnswer(IDOK);
    EXPECT_EQ(showMessageBox(3, nullptr), 0);
    EXPECT_EQ(showMessageBox(3, ""), 0);
    EXPECT_EQ(alertQuestion(3, 8001), 0);  // a missing string shows nothing either
    EXPECT_TRUE(messageBoxLog().empty());
    // No box was shown, so the queued OK is still waiting; the next call takes it and answers 4.
    EXPECT_EQ(pendingMessageBoxAnswers(), 1u);
    EXPECT_EQ(showMessageBox(3, "text"), 4);
}

TEST_F(AlertsTest, AlertByIdBeepsAndShowsAnOkBoxWithoutIcon) {
    alertById(8005);
    ASSERT_EQ(messageBoxLog().size(), 1u);
    EXPECT_EQ(messageBoxLog()[0].text, "No appropriate item near the click");
    EXPECT_EQ(messageBoxLog()[0].style, MB_OK);
    EXPECT_EQ(messageBoxLog()[0].caption, "Lumbrix");
    EXPECT_EQ(beepLog(), (std::vector<BeepRecord>{{700, 30}}));

    // A missing text still shows its (empty) box.
    alertById(8001);
    ASSERT_EQ(messageBoxLog().size(), 2u);
    EXPECT_EQ(messageBoxLog()[1].text, "");
}

TEST_F(AlertsTest, AlertByIdCutsTheTextAt256Bytes) {
    addResource(kResString, 8011, std::string(300, 'w'));
    alertById(8011);
    // The 256 bytes include the terminator, which leaves 255 characters.
    EXPECT_EQ(messageBoxLog().back().text, std::string(255, 'w'));
}

TEST_F(AlertsTest, BeepLastsThirtyMillisecondsPerTime) {
    beepTimes(10);
    beepTimes(2);
    beepTimes(0);
    // Ten times give one record of 300, not ten records, and zero times give no record.
    EXPECT_EQ(beepLog(), (std::vector<BeepRecord>{{700, 300}, {700, 60}}));
}

TEST_F(AlertsTest, FormattedAlertFillsTheNumberAndMapsAnswers) {
    pushMessageBoxAnswer(IDYES);
    EXPECT_EQ(alertFormatted(1, 8026, 250), 2);
    EXPECT_EQ(messageBoxLog().back().text, "Are you sure you want to display 250 contour lines?");
    EXPECT_EQ(messageBoxLog().back().style, MB_YESNO | MB_ICONEXCLAMATION);

    pushMessageBoxAnswer(IDNO);
    EXPECT_EQ(alertFormatted(0, 8026, 3), 1);
    pushMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(alertFormatted(3, 8026, 3), 3);
    EXPECT_EQ(messageBoxLog().back().style, MB_OKCANCEL | MB_ICONEXCLAMATION);
    pushMessageBoxAnswer(IDOK);
    // Set 2 through alertQuestion answers 4 for the same button, so callers can't treat the two
    // functions alike.
    EXPECT_EQ(alertFormatted(2, 8056, 64), 0);  // OK answers 0 here
    EXPECT_EQ(messageBoxLog().back().text, "Lumbrix needs a minimum of 64 MB RAM.");
    EXPECT_EQ(messageBoxLog().back().style, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(AlertsTest, FormattedAlertNeverReadsAMissingArgument) {
    struct Case {
        const char* format;
        const char* shown;
    };
    // The one number, 42, serves each integer conversion in the text, so "%x and %d" shows it
    // twice, first in hexadecimal.
    const Case cases[] = {
        {"%5ld items, 100%%", "   42 items, 100%"},
        {"%-4d|", "42  |"},
        {"name %s here", "name %s here"},  // not an integer conversion: left as it stands
        {"%x and %d", "2a and 42"},
        {"end %", "end %"},
    };
    for (const Case& c : cases) {
        addResource(kResString, 8012, c.format);
        alertFormatted(2, 8012, 42);
        EXPECT_EQ(messageBoxLog().back().text, c.shown) << c.format;
    }
}

TEST_F(AlertsTest, ErrorReportLinesAndTheirLeftOutParts) {
    struct Case {
        int kind;
        const char* message;
        const char* function;
        const char* file;
        const char* text;
    };
    // A null part and an empty part are left out alike, together with their line. The blank line
    // belongs to the message, so it is missing without one, and an unknown kind such as 9 starts
    // the text with it.
    const Case cases[] = {
        {0, "function failure", "DBaseInsert", "dbase.cpp",
         "type:\tERROR\nfile:\tdbase.cpp\nfunction:\tDBaseInsert\n\nmessage:\tfunction failure"},
        {1, "low", nullptr, "", "type:\tWARNING\n\nmessage:\tlow"},
        {2, nullptr, "f", nullptr, "type:\tINFORMATION\nfunction:\tf"},
        {0, "m", "f\n", nullptr, "type:\tERROR\nfunction:\tf\n\nmessage:\tm"},  // no doubled newline
        {9, "m", nullptr, nullptr, "\nmessage:\tm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorReportText(c.kind, c.message, c.function, c.file), c.text);
        clearMessageBoxLog();
        showErrorReport(c.kind, c.message, c.function, c.file);
        ASSERT_EQ(messageBoxLog().size(), 1u);
        EXPECT_EQ(messageBoxLog()[0].text, c.text);
        EXPECT_EQ(messageBoxLog()[0].style, MB_OK | MB_ICONEXCLAMATION);
    }
    clearMessageBoxLog();
    // The kind alone is not enough for a box: message, function and file are all empty here.
    showErrorReport(0, "", nullptr, "");
    EXPECT_TRUE(messageBoxLog().empty());
}

}  // namespace
