// The input window and the property bar of the document that stays active
// after a failed or refused Open, or after another document closed: shown,
// laid out and not covered by a document window.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "../desktop/dialog_helpers.h"
#include "app/file_commands.h"
#include "app/frame_fixture.h"
#include "app/input_window.h"
#include "database/engine_services.h"
#include "planview/drawing_primitives.h"
#include "ui/property_bar.h"

namespace fs = std::filesystem;

namespace {

bool overlap(const dt::Rect& a, const dt::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The input window is shown and no sibling above it in the MDI client
// covers any of its rectangle.
void expectInputWindowOnTop(const char* step) {
    const dt::HWND input = inputWindowHandle();
    ASSERT_NE(input, nullptr) << step;
    EXPECT_TRUE(dt::IsWindowVisible(input)) << step;
    dt::Rect own;
    dt::GetWindowRect(input, &own);
    for (dt::HWND w = dt::GetWindow(mdiClientWindow, dt::GW_CHILD); w && w != input;
         w = dt::GetWindow(w, dt::GW_HWNDNEXT)) {
        dt::Rect other;
        dt::GetWindowRect(w, &other);
        EXPECT_FALSE(dt::IsWindowVisible(w) && overlap(own, other)) << step << ": a window above covers it";
    }
}

// The active document's property bar is shown and laid out along the
// bottom of its window.
void expectPropertyBarShown(const char* step) {
    OpenDocument* doc = activeDocument();
    ASSERT_NE(doc, nullptr) << step;
    ASSERT_NE(doc->statusBar, nullptr) << step;
    auto* bar = reinterpret_cast<PropertyBar*>(dt::GetWindowLongPtr(doc->statusBar, 0));
    ASSERT_NE(bar, nullptr) << step;
    EXPECT_TRUE(bar->visible) << step;
    EXPECT_TRUE(dt::IsWindowVisible(doc->statusBar)) << step;
    dt::Rect client, strip;
    dt::GetClientRect(doc->window, &client);
    dt::GetWindowRect(doc->statusBar, &strip);
    dt::Point corner{client.left, client.bottom};
    dt::ClientToScreen(doc->window, &corner);
    EXPECT_EQ(strip.bottom - strip.top, 21) << step;
    EXPECT_EQ(strip.top, corner.y - 18) << step;
}

class BarsAfterOpenTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
        dir_ = fs::path(::testing::TempDir()) / ("bars_after_open_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        FrameTest::TearDown();
        fs::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    fs::path dir_;
};

TEST_F(BarsAfterOpenTest, AFailedOrRefusedOpenLeavesTheBarsOfTheOpenDocument) {
    OpenDocument* doc = newDocument();
    ASSERT_NE(doc, nullptr);
    expectInputWindowOnTop("new document");
    expectPropertyBarShown("new document");
    const std::string files[] = {write("cut.rxq", std::string("WW\x00\x01", 4)),
                                 (dir_ / "missing.xyz").string(), write("notes.abc", "notes")};
    for (const std::string& path : files) {
        dt::clearMessageBoxLog();
        {
            // The structure dialog of the missing point list is cancelled.
            const bool pointList = path.ends_with(".xyz");
            dialog_test::ModalScript script(
                pointList ? std::vector<std::function<void()>>{[] { dt::injectKeyPress(dt::VK_ESCAPE); }}
                          : std::vector<std::function<void()>>{});
            EXPECT_FALSE(OpenDocumentFile(path)) << path;
            EXPECT_TRUE(script.finished()) << path;
        }
        runSteps();
        EXPECT_EQ(activeDocument(), doc) << path;
        expectInputWindowOnTop(path.c_str());
        expectPropertyBarShown(path.c_str());
    }
}

TEST_F(BarsAfterOpenTest, ClosingOneOfTwoDocumentsLeavesTheBarsOfTheOther) {
    OpenDocument* first = newDocument();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(newDocument(), first);
    CloseDocumentWindow();
    runSteps();
    EXPECT_EQ(activeDocument(), first);
    expectInputWindowOnTop("after close");
    expectPropertyBarShown("after close");
}

// A press on the empty untitled1 while File > Open works (here in the
// first poll for Esc of the import, the opened document's window made) waits
// in the queue: the opened document stays the active window and the current
// document to the end of the open, and keeps no prompt of the work as if it
// had been left. Taken afterwards, the press activates untitled1.
TEST_F(BarsAfterOpenTest, APressWhileAnOpenWorksWaitsUntilTheOpenIsOver) {
    OpenDocument* untitled = newDocument();
    ASSERT_NE(untitled, nullptr);
    std::string grid = "DSAA\n24 24\n0 230\n0 230\n0 60\n";
    for (int j = 0; j < 24; ++j) {
        for (int i = 0; i < 24; ++i)
            grid += std::to_string(30 + 25 * std::sin(i / 3.0) * std::cos(j / 4.0)) + " ";
        grid += "\n";
    }
    const std::string path = write("hills.grd", grid);

    static OpenDocument* pressedOn = nullptr;
    static OpenDocument* opening = nullptr;  // the document of the open
    static bool pressed = false;
    static int (*poll)(int, int) = nullptr;
    pressedOn = untitled;
    opening = nullptr;
    pressed = false;
    poll = engineServices.cancelPoll;
    engineServices.cancelPoll = [](int range, int position) {
        OpenDocument* active = activeDocument();
        if (!pressed && active && active != pressedOn) {
            dt::Rect behind;
            dt::GetWindowRect(pressedOn->window, &behind);
            const dt::Point caption{behind.left + 60, behind.top + 5};
            if (dt::WindowFromPoint(caption) == pressedOn->window) {
                pressed = true;
                opening = active;
                dt::injectMouseMove(caption);
                dt::injectMouseButton(dt::MouseButton::left, true);
                dt::injectMouseButton(dt::MouseButton::left, false);
            }
        }
        return poll ? poll(range, position) : kPollContinue;
    };
    dt::clearMessageBoxLog();
    const bool opened = OpenDocumentFile(path);
    engineServices.cancelPoll = poll;
    ASSERT_TRUE(opened);
    ASSERT_TRUE(pressed) << "no poll while untitled1's caption showed";
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(activeDocument(), opening) << "the press made untitled1 active while the open worked";
    EXPECT_EQ(currentDocument, opening->record.get());
    EXPECT_FALSE(opening->promptKept) << "the opened document kept a prompt of the work";
    runSteps();
    EXPECT_EQ(activeDocument(), untitled);
}

}  // namespace
