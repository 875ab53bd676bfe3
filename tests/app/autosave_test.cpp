// Autosave: the clock and the operation counter of the controller on a
// fixed clock, and the copies it writes of modified documents into the
// user's state folder, named after their titles, deleted at save, close and
// quit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/autosave.h"
#include "app/preferences.h"
#include "database/item_insertion.h"
#include "records/item_records.h"
#include "docfile/stream_reader.h"
#include "frame_fixture.h"
#include "app/windows_helpers.h"
#include "scoped_config_home.h"

namespace fs = std::filesystem;

namespace {

std::time_t fakeNow = 1000;
std::time_t fakeClock() { return fakeNow; }

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = 1000;
        setWallClock(fakeClock);
    }
    void TearDown() override { setWallClock(nullptr); }
    AutosaveController c;
};

TEST_F(ControllerTest, AControllerWithoutPreferencesNeverRuns) {
    EXPECT_FALSE(c.restart());
    EXPECT_EQ(c.state(), kAutosaveStopped);
    for (int k = 0; k < 50; ++k) c.countOperation();
    fakeNow += 100000;
    c.poll();
    EXPECT_EQ(c.state(), kAutosaveStopped);
    EXPECT_EQ(c.counter.count, 0);
}

TEST_F(ControllerTest, ConfigureRefusesBadLimitsAndModesAndChangesNothing) {
    ASSERT_TRUE(c.configure(2, 10, 600));
    struct Case {
        int mode, limit, interval;
    };
    for (Case bad : {Case{3, 10, 600}, Case{-1, 10, 600}, Case{1, 0, 600}, Case{1, 10, 0}, Case{2, -2, 600},
                     Case{2, 10, -5}}) {
        EXPECT_FALSE(c.configure(bad.mode, bad.limit, bad.interval)) << bad.mode << " " << bad.limit;
        EXPECT_EQ(c.mode, 2);
        EXPECT_EQ(c.operationLimit, 10);
        EXPECT_EQ(c.interval, 600);
    }
    // -1 and mode 0 keep what is there.
    EXPECT_TRUE(c.configure(0, -1, 30));
    EXPECT_EQ(c.mode, 2);
    EXPECT_EQ(c.operationLimit, 10);
    EXPECT_EQ(c.interval, 30);
}

TEST_F(ControllerTest, TheCounterIsDueAfterMoreOperationsThanItsLimit) {
    ASSERT_TRUE(c.configure(2, 10, 600));
    ASSERT_TRUE(c.restart());
    for (int k = 0; k < 10; ++k) c.countOperation();
    c.suspend();
    EXPECT_EQ(c.counterDue, 0);
    c.countOperation();  // paused: not counted
    c.resume();
    EXPECT_EQ(c.counter.count, 10);
    c.countOperation();
    c.suspend();
    EXPECT_EQ(c.counterDue, 1);
}

// The deadline moves later by the time spent suspended.
TEST_F(ControllerTest, ASuspensionLongerThanTheIntervalDoesNotMakeTheClockDue) {
    ASSERT_TRUE(c.configure(1, -1, 600));
    ASSERT_TRUE(c.restart());
    EXPECT_EQ(c.timer.deadline, 1600);
    fakeNow = 1500;
    c.suspend();
    fakeNow = 2500;
    c.resume();
    EXPECT_EQ(c.timer.deadline, 2600);
    EXPECT_FALSE(c.timer.isDue());
    fakeNow = 2601;
    EXPECT_TRUE(c.timer.isDue());
}

TEST_F(ControllerTest, RestartStartsStoppedResumesPausedAndLeavesRunning) {
    ASSERT_TRUE(c.configure(1, -1, 60));
    EXPECT_TRUE(c.restart());
    EXPECT_FALSE(c.restart());  // already running
    c.suspend();
    EXPECT_EQ(c.state(), kAutosavePaused);
    EXPECT_TRUE(c.restart());
    EXPECT_EQ(c.state(), kAutosaveRunning);
    c.reset();
    EXPECT_EQ(c.state(), kAutosaveStopped);
    // A new interval while running waits for the next cycle.
    fakeNow = 2000;
    EXPECT_TRUE(c.restart());
    EXPECT_EQ(c.timer.deadline, 2060);
    EXPECT_TRUE(c.configure(0, -1, 300));
    EXPECT_EQ(c.timer.deadline, 2060);
    EXPECT_EQ(c.timer.interval, 300);
}

TEST_F(ControllerTest, ChangingTheModeWhileRunningHandsOverAndForcesACopy) {
    ASSERT_TRUE(c.configure(1, 5, 600));
    ASSERT_TRUE(c.restart());
    ASSERT_TRUE(c.configure(2, -1, -1));
    EXPECT_EQ(c.timer.state, kAutosaveStopped);
    EXPECT_EQ(c.counter.state, kAutosaveRunning);
    EXPECT_EQ(c.counter.limit, 5);
    EXPECT_EQ(c.force, 1);
    ASSERT_TRUE(c.configure(1, -1, -1));
    EXPECT_EQ(c.counter.state, kAutosaveStopped);
    EXPECT_EQ(c.timer.state, kAutosaveRunning);
}

TEST_F(ControllerTest, ThePreferencesCarryModeLimitsAndTheRunningBit) {
    PreferencesBlock block;
    block.setI32(pref::AutosaveMode, 2);
    block.setI32(pref::AutosaveSteps, 10);
    block.setI32(pref::AutosaveSeconds, 600);
    block.setI32(pref::AutosaveFlags, 0x11);
    applyAutosavePreferences(block, c);
    EXPECT_EQ(c.state(), kAutosaveRunning);
    c.configure(1, 7, 45);
    c.reset();
    storeAutosavePreferences(block, c);
    EXPECT_EQ(block.i32(pref::AutosaveMode), 1);
    EXPECT_EQ(block.i32(pref::AutosaveSteps), 7);
    EXPECT_EQ(block.i32(pref::AutosaveSeconds), 45);
    EXPECT_EQ(block.i32(pref::AutosaveFlags), 0x10);
}

class AutosaveTest : public app_test::FrameTest {
protected:
    void SetUp() override {
        app_test::FrameTest::SetUp();
        autosaveController = AutosaveController{};
        folder_ = fs::path(state_.folder());
    }
    void TearDown() override {
        app_test::FrameTest::TearDown();
        autosaveController = AutosaveController{};
    }
    // Counting by operations with the factory limit, from a count of 0.
    static void countFromNow() {
        autosaveController = AutosaveController{};
        ASSERT_TRUE(autosaveController.configure(kAutosaveByOperations, 10, 600));
        ASSERT_TRUE(autosaveController.restart());
    }
    // One edit: a line of its own operation.
    static void drawLine(double x) {
        newOperationSerial();
        LineItem line;
        line.header.kind = Kind::Line;
        line.start = {x, 0, 0};
        line.end = {x, 10, 0};
        ASSERT_GE(insertItem(&line.header), 0);
    }
    // One step of the main loop.
    static void step() {
        dt::PostMessage(frameWindow, dt::WM_NULL, 0, 0);
        runSteps();
    }
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        return names;
    }
    ScopedConfigHome state_{"autosave-state", "LUMBRIX_STATE_HOME"};
    fs::path folder_;
};

TEST_F(AutosaveTest, TheEleventhOperationIsCopiedAtTheNextStep) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    countFromNow();
    for (int k = 0; k < 10; ++k) {
        drawLine(k);
        step();
    }
    EXPECT_TRUE(filesInFolder().empty());
    EXPECT_EQ(doc->changeState, kChangeModified);
    drawLine(10);
    EXPECT_TRUE(filesInFolder().empty());
    step();
    const fs::path copy = folder_ / "Autosave of untitled1.RXQ";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(doc->changeState, kChangeModifiedAutosaved);
    EXPECT_EQ(doc->autosavePath.compose(kPathWhole), copy.string());
    // Only the copy is there: it was written through a temporary file.
    EXPECT_EQ(filesInFolder().size(), 1u);
    // The counter starts again from 0.
    EXPECT_EQ(autosaveController.counter.count, 0);
    // The copy is a document with the drawing in it.
    ASSERT_TRUE(OpenDocumentFile(copy.string()));
    EXPECT_EQ(currentDocument->lines.count, 11);
}

TEST_F(AutosaveTest, ACleanOrAlreadyCopiedDocumentIsNotWrittenAgain) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    countFromNow();
    autosaveController.force = 1;
    step();
    EXPECT_TRUE(filesInFolder().empty());
    drawLine(1);
    autosaveController.force = 1;
    step();
    ASSERT_EQ(filesInFolder().size(), 1u);
    fs::remove(folder_ / filesInFolder().front());
    autosaveController.force = 1;
    step();
    EXPECT_TRUE(filesInFolder().empty()) << "state 2 is not copied again";
}

TEST_F(AutosaveTest, ANameThatIsTakenGivesTheFirstFreeNumberedName) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    std::ofstream(folder_ / "Autosave of untitled1.RXQ") << "someone else's";
    countFromNow();
    drawLine(1);
    autosaveController.force = 1;
    step();
    EXPECT_EQ(doc->autosavePath.compose(kPathWhole), (folder_ / "Autosave1.RXQ").string());
    EXPECT_TRUE(fs::exists(folder_ / "Autosave1.RXQ"));
    std::string path;
    ASSERT_TRUE(makeAutosavePath(path, "untitled1"));
    EXPECT_EQ(path, (folder_ / "Autosave2.RXQ").string());
    ASSERT_TRUE(makeAutosavePath(path, "a/../../b"));
    EXPECT_EQ(fs::path(path).parent_path(), folder_);
}

// Two open documents of one name (one drawing opened twice, or two files of
// one name in different folders) each keep a copy of their own, also when a
// copy was written, saved away and the name taken again.
TEST_F(AutosaveTest, DocumentsOfOneNameKeepCopiesOfTheirOwn) {
    countFromNow();
    std::vector<OpenDocument*> docs;
    for (int k = 0; k < 3; ++k) {
        OpenDocument* doc = newDocument();
        ASSERT_NE(doc, nullptr);
        doc->title = "site_plan";
        for (int n = 0; n <= k; ++n) drawLine(n);
        docs.push_back(doc);
    }
    autosaveController.force = 1;
    step();
    std::set<std::string> paths;
    for (OpenDocument* doc : docs) {
        EXPECT_EQ(doc->changeState, kChangeModifiedAutosaved);
        paths.insert(doc->autosavePath.compose(kPathWhole));
    }
    EXPECT_EQ(paths.size(), docs.size());
    EXPECT_EQ(filesInFolder().size(), docs.size());
    // The second document's copy is gone while the document still names it
    // (deleted by hand, or its last write failed): a third and a fourth
    // document of the same name must not take that name over.
    fs::remove(docs[1]->autosavePath.compose(kPathWhole));
    for (int k = 0; k < 2; ++k) {
        OpenDocument* doc = newDocument();
        ASSERT_NE(doc, nullptr);
        doc->title = "site_plan";
        docs.push_back(doc);
    }
    for (OpenDocument* doc : docs) {
        currentDocument = doc->record.get();
        drawLine(100);
        doc->changeState = kChangeModified;  // the edit marks the active window only
    }
    autosaveController.force = 1;
    step();
    paths.clear();
    for (OpenDocument* doc : docs) paths.insert(doc->autosavePath.compose(kPathWhole));
    EXPECT_EQ(paths.size(), docs.size());
    // Every copy holds its own document: 1, 2 and 3 lines, and the one more.
    std::multiset<int> counts;
    for (OpenDocument* doc : docs) {
        ASSERT_TRUE(OpenDocumentFile(doc->autosavePath.compose(kPathWhole)));
        counts.insert(currentDocument->lines.count);
    }
    EXPECT_EQ(counts, (std::multiset<int>{1, 1, 2, 3, 4}));
}

TEST_F(AutosaveTest, AMissingStateFolderIsMade) {
    fs::remove_all(folder_);
    std::string path;
    ASSERT_TRUE(makeAutosavePath(path, "site"));
    EXPECT_EQ(path, (folder_ / "Autosave of site.RXQ").string());
    EXPECT_TRUE(fs::is_directory(folder_));
}

TEST_F(AutosaveTest, QuittingDeletesTheCopiesAndTheFixedAutosaveFile) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    countFromNow();
    drawLine(1);
    autosaveController.force = 1;
    step();
    ASSERT_TRUE(fs::exists(folder_ / "Autosave of untitled1.RXQ"));
    std::ofstream(folder_ / "AutoSave.RXQ") << "left by an earlier run";
    std::ofstream(folder_ / "unrelated.txt") << "kept";
    app_test::answers = {kAnswerNo};
    QuitApplication(0);
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"unrelated.txt"});
}

TEST_F(AutosaveTest, QuitCancelledKeepsTheCopy) {
    ASSERT_NE(newDocument(), nullptr);
    countFromNow();
    drawLine(1);
    autosaveController.force = 1;
    step();
    app_test::answers = {kAnswerCancel};
    QuitApplication(0);
    EXPECT_TRUE(fs::exists(folder_ / "Autosave of untitled1.RXQ"));
    EXPECT_NE(activeDocument(), nullptr);
}

TEST_F(AutosaveTest, ANewDocumentCommandIsNotCountedAsAnEditWhileItRuns) {
    ASSERT_NE(newDocument(), nullptr);
    countFromNow();
    DispatchMenuCommand(200, 1);
    EXPECT_EQ(autosaveController.state(), kAutosaveRunning);
    EXPECT_EQ(autosaveController.counter.count, 0);
}

}  // namespace
