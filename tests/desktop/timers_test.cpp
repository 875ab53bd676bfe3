// Timers post WM_TIMER after their interval, one at a time, until killed.
#include <gtest/gtest.h>

#include <vector>

#include "desktop/backend.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "support/stepped_clock.h"

using namespace desktop;

namespace {

LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class TimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDesktop(BackendKind::headless, {320, 240});
        WNDCLASS wc;
        wc.lpfnWndProc = plainProc;
        wc.lpszClassName = "TimerTest";
        ASSERT_NE(RegisterClass(&wc), 0);
        a = CreateWindow("TimerTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        b = CreateWindow("TimerTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(a && b);
    }
    void TearDown() override { stopDesktop(); }

    // Time moves only where the queue waits for a timer or a test sleeps.
    test_time::SteppedDesktopClock clock_;

    // The next WM_TIMER (other messages are dispatched) and the tick it came at.
    static MSG nextTimer(HWND filter = nullptr) {
        MSG m;
        while (GetMessage(&m, filter, 0, 0)) {
            if (m.message == WM_TIMER) return m;
            DispatchMessage(&m);
        }
        return m;
    }

    HWND a = nullptr, b = nullptr;
};

TEST_F(TimersTest, ATimerPostsItsMessageAfterItsInterval) {
    std::uint32_t start = GetTickCount();
    ASSERT_EQ(SetTimer(a, 5, 2000, nullptr), 5u);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));  // not yet due
    m = nextTimer();
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.hwnd, a);
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_EQ(m.time - start, 2000u);  // the tick the message was made at
    // And again one interval after that.
    std::uint32_t first = m.time;
    m = nextTimer();
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_EQ(m.time - first, 2000u);
}

TEST_F(TimersTest, ALateTimerGivesOneMessageNotOnePerMissedInterval) {
    SetTimer(a, 1, 500, nullptr);
    Sleep(10000);  // twenty intervals pass without the queue being looked at
    MSG m;
    int count = 0;
    while (PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ++count;
    EXPECT_EQ(count, 1);
}

TEST_F(TimersTest, TimersArriveInTheOrderTheyFallDue) {
    SetTimer(a, 1, 100, nullptr);
    SetTimer(b, 2, 250, nullptr);
    std::vector<WPARAM> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(nextTimer().wParam);
    // Due at 100, 200, 250, 300, 400 (the clock jumps: no real waiting).
    EXPECT_EQ(ids, (std::vector<WPARAM>{1, 1, 2, 1, 1}));
}

TEST_F(TimersTest, KillingAndDestroyingStopTimers) {
    SetTimer(a, 1, 20, nullptr);
    SetTimer(b, 2, 20, nullptr);
    EXPECT_TRUE(KillTimer(a, 1));
    EXPECT_FALSE(KillTimer(a, 1));
    EXPECT_FALSE(KillTimer(b, 3));
    DestroyWindow(b);
    Sleep(100);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(SetTimer(b, 1, 20, nullptr), 0u);  // a dead window gets no timer
}

TEST_F(TimersTest, SettingATimerAgainRestartsIt) {
    SetTimer(a, 1, 1000, nullptr);
    Sleep(800);
    SetTimer(a, 1, 1000, nullptr);
    Sleep(400);  // 1200 after the first setting, 400 after the second
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    Sleep(700);
    EXPECT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(TimersTest, ThreadTimersGetFreshIdsAndTheirCallback) {
    static std::vector<WPARAM> fired;
    fired.clear();
    TIMERPROC proc = [](HWND, UINT, WPARAM id, std::uint32_t) { fired.push_back(id); };
    UINT t1 = SetTimer(nullptr, 0, 200, proc);
    UINT t2 = SetTimer(nullptr, 0, 300, proc);  // due before t1 fires again
    EXPECT_NE(t1, 0u);
    EXPECT_NE(t2, 0u);
    EXPECT_NE(t1, t2);
    MSG m = nextTimer();
    EXPECT_EQ(m.hwnd, nullptr);
    DispatchMessage(&m);
    m = nextTimer();
    DispatchMessage(&m);
    EXPECT_EQ(fired, (std::vector<WPARAM>{t1, t2}));
}

TEST_F(TimersTest, AWindowFilterSkipsOtherWindowsTimers) {
    SetTimer(a, 1, 20, nullptr);
    SetTimer(b, 2, 60, nullptr);
    MSG m = nextTimer(b);
    EXPECT_EQ(m.hwnd, b);
    EXPECT_EQ(m.wParam, 2u);
    // a's timer, due long ago, is still there for an unfiltered look.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.hwnd, a);
}

}  // namespace
