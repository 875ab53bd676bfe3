// The text entry dialog 1111 from the program's own template, driven by keys
// only (typing, Return, Tab, Esc) while it runs headless: as the text tool's
// entry of a text, and as the editor of the document's project notes. Texts
// of every length come back whole.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../desktop/dialog_helpers.h"
#include "database/document_record.h"
#include "desktop/backend.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "platform/program_resources.h"
#include "ui/dialog_manager.h"
#include "ui/text_entry_dialog.h"

namespace dt = desktop;

namespace {

using Steps = std::vector<std::function<void()>>;

std::function<void()> type(const char* text) {
    return [text] { dt::injectText(text); };
}
std::function<void()> press(dt::UINT vk) {
    return [vk] { dt::injectKeyPress(vk); };
}

// Lines of 59 characters and a line break, to the length.
std::string longText(std::size_t length, const char* lineBreak) {
    std::string text;
    for (std::size_t i = 0; text.size() < length; ++i) {
        if (i % 60 == 59)
            text += lineBreak;
        else
            text += static_cast<char>('a' + i % 26);
    }
    text.resize(length);
    return text;
}

class TextEntryDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dt::startDesktop(dt::BackendKind::headless, {1024, 768}));
        ensureProgramResources();
        doc_ = std::make_unique<DocumentRecord>();
        currentDocument = doc_.get();
    }
    void TearDown() override {
        currentDocument = nullptr;
        doc_.reset();
        dt::stopDesktop();
    }

    std::unique_ptr<DocumentRecord> doc_;
};

TEST_F(TextEntryDialogTest, Dialog1111_TextEntryByKeys) {
    const std::string lines = longText(40000, "\r\n");
    struct Case {
        const char* name;
        std::string start;
        Steps steps;
        bool answer;
        std::string text;
    };
    const Case cases[] = {
        {"typed with a line break, Tab to OK, Return",
         "",
         {type("Plot 12"), press(dt::VK_RETURN), type("east"), press(dt::VK_TAB), press(dt::VK_RETURN)},
         true,
         "Plot 12\r\neast"},
        {"Return in the edit is a line break, not OK",
         "",
         {type("a"), press(dt::VK_RETURN), press(dt::VK_RETURN), type("b"), press(dt::VK_TAB),
          press(dt::VK_RETURN)},
         true,
         "a\r\n\r\nb"},
        {"Esc keeps the text", "kept", {type("zz"), press(dt::VK_ESCAPE)}, false, "kept"},
        {"OK on an empty text answers false", "", {press(dt::VK_TAB), press(dt::VK_RETURN)}, false, ""},
        {"the edit starts with the text, caret at its start",
         "road",
         {type("Ring "), press(dt::VK_TAB), press(dt::VK_RETURN)},
         true,
         "Ring road"},
        // Far beyond the 1024 characters of a fixed buffer and the edit's
        // usual limit of 30,000 characters: nothing is cut.
        {"a text of 40,000 characters comes back whole",
         lines,
         {type("x"), press(dt::VK_TAB), press(dt::VK_RETURN)},
         true,
         "x" + lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DString text(c.start.c_str());
        bool answer = false;
        {
            dialog_test::ModalScript script(c.steps);
            answer = runTextEntryDialog(text);
            EXPECT_TRUE(script.finished());
        }
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(std::string(text.text()), c.text);
    }
}

TEST_F(TextEntryDialogTest, Dialog1111_ProjectNotesByKeys) {
    const std::string notes = longText(40000, "\n");
    struct Case {
        const char* name;
        std::string start;
        Steps steps;
        std::string notes;
    };
    const Case cases[] = {
        {"line breaks come back unchanged",
         "first\nsecond\n\nthird",
         {press(dt::VK_TAB), press(dt::VK_RETURN)},
         "first\nsecond\n\nthird"},
        {"typed text replaces the notes",
         "",
         {type("Ask the surveyor"), press(dt::VK_RETURN), type("again"), press(dt::VK_TAB),
          press(dt::VK_RETURN)},
         "Ask the surveyor\nagain"},
        {"Esc keeps the notes", "kept\nas they are", {type("lost"), press(dt::VK_ESCAPE)}, "kept\nas they are"},
        // Beyond 31,999 characters (line breaks counted twice in the edit)
        // and 255 characters: the notes come back whole.
        {"40,000 characters of notes come back whole",
         notes,
         {type("N"), press(dt::VK_TAB), press(dt::VK_RETURN)},
         "N" + notes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc_->projectNotes.assign(c.start.c_str());
        std::string caption;
        Steps steps = c.steps;
        steps.insert(steps.begin(), [&caption] {
            char text[64] = {};
            dt::GetWindowText(dt::GetActiveWindow(), text, sizeof text);
            caption = text;
        });
        {
            dialog_test::ModalScript script(steps);
            runProjectNotesDialog();
            EXPECT_TRUE(script.finished());
        }
        EXPECT_EQ(caption, "Project Notes");
        EXPECT_EQ(std::string(doc_->projectNotes.text()), c.notes);
    }
}

// Without a document the notes command opens nothing.
TEST_F(TextEntryDialogTest, Dialog1111_NoNotesWithoutADocument) {
    currentDocument = nullptr;
    bool dialogShown = false;
    {
        dialog_test::ModalScript script({[&] {
            dialogShown = dialogOfWindow(dt::GetActiveWindow()) != 0;
            if (dialogShown) dt::injectKeyPress(dt::VK_ESCAPE);
        }});
        runProjectNotesDialog();
        // The script's step runs only inside a modal loop.
        EXPECT_FALSE(script.finished());
    }
    EXPECT_FALSE(dialogShown);
}

}  // namespace
