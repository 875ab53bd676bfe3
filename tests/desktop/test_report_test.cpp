// The report through which the window system tells a test driving the real
// program what it has done: one idle line when the program waits after a
// change, telling the input taken, the pointer, the focus and the active
// window; nothing while a job merely polls for a key.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/backend.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "desktop/test_report.h"
#include "desktop/window.h"
#include "support/stepped_clock.h"

using namespace desktop;

namespace {

LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class TestReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A file of each test's own: the layer keeps the file it has open
        // while the variable names it.
        static int tests = 0;
        path_ = ::testing::TempDir() + "/test_report_" + std::to_string(::getpid()) + "_" +
                std::to_string(++tests) + ".txt";
        std::filesystem::remove(path_);
        ASSERT_TRUE(startDesktop(BackendKind::headless, {640, 480}));
        WNDCLASS wc;
        wc.lpfnWndProc = plainProc;
        wc.lpszClassName = "Report Frame";
        ASSERT_NE(RegisterClass(&wc), 0);
        frame = CreateWindow("Report Frame", "Report box", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
        field = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, frame,
                             reinterpret_cast<HMENU>(static_cast<std::intptr_t>(7)), nullptr, nullptr);
        ASSERT_TRUE(frame && field);
        SetActiveWindow(frame);
        SetFocus(field);
    }
    void TearDown() override {
        unsetenv("LUMBRIX_TEST_REPORT");
        stopDesktop();
        std::filesystem::remove(path_);
    }

    // Takes every message there is, then waits once for a timer: the
    // program's loop finding nothing more to do.
    static void runDry() {
        SetTimer(nullptr, 77, 20, nullptr);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0) && m.message != WM_TIMER) DispatchMessage(&m);
        KillTimer(nullptr, 77);
    }

    std::vector<std::string> lines() const {
        std::ifstream in(path_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // The count of input events an idle line tells.
    static long long inputsOf(const std::string& line) {
        std::istringstream words(line);
        std::string idle;
        long long n = -1;
        words >> idle >> n;
        return n;
    }

    // The timer runDry waits for is never due before the loop looks.
    test_time::SteppedDesktopClock clock_;
    std::string path_;
    HWND frame = nullptr;
    HWND field = nullptr;
};

TEST_F(TestReportTest, WithoutTheVariableNothingIsWritten) {
    unsetenv("LUMBRIX_TEST_REPORT");
    noteDisplayInput();
    runDry();
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(TestReportTest, AnIdleLineTellsInputPointerFocusAndActiveWindowOncePerChange) {
    setenv("LUMBRIX_TEST_REPORT", path_.c_str(), 1);
    runDry();
    ASSERT_EQ(lines().size(), 1u);
    const long long before = inputsOf(lines()[0]);
    ASSERT_GE(before, 0);

    // Two events of the display and a move, taken: one line tells them.
    noteDisplayInput();
    noteDisplayInput();
    injectMouseMove({120, 90});
    runDry();
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], "idle " + std::to_string(before + 2) + " 120 90 EDIT 7 Report box");

    // Nothing changed: no line.
    runDry();
    EXPECT_EQ(lines().size(), 2u);

    // The focus leaves the field: the line says so (a class name is one word).
    SetFocus(frame);
    runDry();
    got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], "idle " + std::to_string(before + 2) + " 120 90 Report_Frame 0 Report box");
}

TEST_F(TestReportTest, APollForKeysIsBusyButAPollThatHoldsTheMouseWaits) {
    setenv("LUMBRIX_TEST_REPORT", path_.c_str(), 1);
    runDry();
    const std::size_t start = lines().size();
    noteDisplayInput();
    MSG m;
    // A job looking for Esc between its steps: still at work.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(lines().size(), start);
    // A loop that holds the mouse and polls for the release waits for input.
    SetCapture(field);
    EXPECT_FALSE(PeekMessage(&m, field, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE));
    ReleaseCapture();
    const std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), start + 1);
    EXPECT_EQ(inputsOf(got.back()), inputsOf(got[start - 1]) + 1);
}

}  // namespace
