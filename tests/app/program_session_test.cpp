// Two whole runs of the program under the headless backend: in the first a
// line is drawn in the new document, saved with File > Save As through the
// file dialog and the program quit with File > Quit; the second starts with
// the saved file on the command line and finds the drawing again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/autosave.h"
#include "app/commands.h"
#include "app/document_windows.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "desktop/backend.h"
#include "desktop/dialog_helpers.h"
#include "desktop/file_dialog.h"
#include "desktop/input.h"
#include "desktop/message_box.h"
#include "desktop/window.h"
#include "scoped_config_home.h"

namespace dt = desktop;
namespace fs = std::filesystem;

namespace {

constexpr int kCommandSaveAs = 207;
constexpr int kCommandQuit = 217;

// What the runs do and see, step by step of their main loops.
struct Session {
    std::string saveAs;  // the name typed into the Save As dialog
    int steps = 0;
    bool quitAsked = false;
    std::unique_ptr<dialog_test::ModalScript> script;
    // Seen in the second run.
    int linesSeen = -1;
    std::string titleSeen;
    Point3D startSeen;
    Point3D endSeen;
};
Session session;

void typeIntoFileDialog(const std::string& name) {
    dt::SetFocus(dt::GetDlgItem(dt::activeFileDialog(), dt::kFileDialogName));
    dialog_test::pressWith(dt::VK_CONTROL, 'A');
    dt::injectText(name.c_str());
    dt::injectKeyPress(dt::VK_RETURN);
}

// A line as the line tool makes it: filled from the document's defaults,
// inserted as one operation of its own.
void drawLine() {
    newOperationSerial();
    LineItem line;
    initItemFromDefaults(Kind::Line, &line.header, true);
    line.start = {12.5, 7.0, 0.0};
    line.end = {40.0, 31.25, 0.0};
    ASSERT_GE(insertItem(&line.header), 0);
}

// The first run, at the start of every step with a document open: draw,
// then Save As, then Quit once the document is saved.
void firstRunStep() {
    OpenDocument* doc = activeDocument();
    if (!doc) return;
    if (++session.steps == 1) {
        drawLine();
        session.script = std::make_unique<dialog_test::ModalScript>(
            std::vector<std::function<void()>>{[] { typeIntoFileDialog(session.saveAs); }});
        dt::PostMessage(frameWindow, dt::WM_COMMAND, kCommandSaveAs, 0);
    } else if (!session.quitAsked && doc->changeState == kChangeClean && doc->untitled == 0) {
        session.quitAsked = true;
        dt::PostMessage(frameWindow, dt::WM_COMMAND, kCommandQuit, 0);
    }
}

// The second run looks at the document it opened.
void secondRunStep() {
    OpenDocument* doc = activeDocument();
    if (!doc || session.linesSeen >= 0) return;
    session.linesSeen = currentDocument->lines.count;
    session.titleSeen = doc->title;
    if (const LineItem* line = tableRecord<LineItem>(currentDocument->lines, 0)) {
        session.startSeen = line->start;
        session.endSeen = line->end;
    }
}

class ProgramSession : public ::testing::Test {
protected:
    void SetUp() override {
        session = Session{};
        folder_ = fs::path(config_.folder()) / "work";
        fs::create_directories(folder_);
        session.saveAs = (folder_ / "garden").string();
    }
    void TearDown() override {
        resetLoopServices();
        session.script.reset();
        autosaveController = AutosaveController{};
    }
    // One run of the entry point on a fresh desktop.
    static int run(const std::string& commandLine, void (*eachStep)()) {
        if (!dt::startDesktop(dt::BackendKind::headless, dt::Size{1024, 768})) return -1;
        dt::clearMessageBoxLog();
        loopServices().pollAutosave = eachStep;
        const int code = WinMain(commandLine);
        resetLoopServices();
        session.script.reset();
        dt::stopDesktop();
        return code;
    }
    ScopedConfigHome config_{"program-session"};
    ScopedConfigHome state_{"program-session-state", "LUMBRIX_STATE_HOME"};
    fs::path folder_;
};

TEST_F(ProgramSession, ADrawingSavedWithSaveAsIsBackInTheNextRun) {
    ASSERT_EQ(run("", firstRunStep), 0);
    EXPECT_TRUE(session.quitAsked);
    const fs::path saved = session.saveAs + ".RXQ";
    ASSERT_TRUE(fs::exists(saved));
    // Quit asked nothing: the document was saved.
    EXPECT_TRUE(dt::messageBoxLog().empty());

    ASSERT_EQ(run("\"" + saved.string() + "\"", secondRunStep), 0);
    EXPECT_EQ(session.titleSeen, "garden");
    ASSERT_EQ(session.linesSeen, 1);
    EXPECT_EQ(session.startSeen.x, 12.5);
    EXPECT_EQ(session.startSeen.y, 7.0);
    EXPECT_EQ(session.endSeen.x, 40.0);
    EXPECT_EQ(session.endSeen.y, 31.25);
}

}  // namespace
