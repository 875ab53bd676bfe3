// The message queue: post, send, peek, get, translate and dispatch.
#include <gtest/gtest.h>

#include <vector>

#include "desktop/backend.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "desktop/window.h"

using namespace desktop;

namespace {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// A window procedure is a plain function and cannot capture the fixture, so its record has to be
// global. SetUp empties it for each test.
std::vector<Seen> seen;

LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Records the tests' own messages, plus key, character and timer messages. Others, such as
    // those for creation and painting, are passed on unrecorded, so a test can compare the whole
    // list without knowing about them.
    if (message >= WM_USER || message == WM_KEYDOWN || message == WM_CHAR || message == WM_TIMER)
        seen.push_back({hwnd, message, wParam, lParam});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDesktop(BackendKind::headless, {640, 480});
        seen.clear();
        WNDCLASS wc;
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = "MsgTest";
        ASSERT_NE(RegisterClass(&wc), 0);
        // The two top-level windows do not overlap: a covers x from 0 to 99 and b from 200 to 299.
        // The child lies inside a, which the filter test relies on.
        a = CreateWindow("MsgTest", "a", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                         nullptr);
        b = CreateWindow("MsgTest", "b", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, nullptr, nullptr,
                         nullptr);
        child = CreateWindow("MsgTest", "c", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, a, nullptr, nullptr,
                             nullptr);
        ASSERT_TRUE(a && b && child);
        drainPaint();
        // Cleared a second time, since creating and painting the windows has already run
        // recordingProc.
        seen.clear();
    }
    void TearDown() override { stopDesktop(); }

    // Paints every window so that only the messages of a test remain.
    static void drainPaint() {
        // The dispatch is needed for the loop to end: removing WM_PAINT from the queue does not
        // validate the window, so without the default procedure the same message would come back
        // forever.
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }

    HWND a = nullptr, b = nullptr, child = nullptr;
};

TEST_F(MessagesTest, PostPeekGetAndDispatchKeepTheOrder) {
    ASSERT_TRUE(PostMessage(a, WM_USER + 1, 10, 0));
    ASSERT_TRUE(PostMessage(b, WM_USER + 2, 20, 0));
    ASSERT_TRUE(PostMessage(a, WM_USER + 3, 30, 0));

    MSG m;
    // Looking without removal shows the first message again and again.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1u);
    EXPECT_EQ(m.hwnd, a);
    DispatchMessage(&m);
    // A sent message is handled at once, before the queued ones.
    EXPECT_EQ(SendMessage(b, WM_USER + 9, 90, 0), 0);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 2u);
    DispatchMessage(&m);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    DispatchMessage(&m);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));

    // The window and wParam are enough to tell the messages apart, since the three posted ones and
    // the sent one carry different numbers.
    std::vector<std::pair<HWND, WPARAM>> got;
    for (const Seen& s : seen) got.emplace_back(s.hwnd, s.wParam);
    std::vector<std::pair<HWND, WPARAM>> want{{a, 10}, {b, 90}, {b, 20}, {a, 30}};
    EXPECT_EQ(got, want);
}

TEST_F(MessagesTest, RangeAndWindowFiltersPickMatchingMessagesOnly) {
    // The wParam serves as the name of the message, 1 to 4, which leaves 0 free to mean that
    // nothing matches.
    PostMessage(a, WM_USER + 1, 1, 0);
    PostMessage(a, WM_KEYDOWN, 2, 0);
    PostMessage(b, WM_USER + 2, 3, 0);
    PostMessage(child, WM_USER + 3, 4, 0);

    struct Case {
        HWND filter;
        // When both are 0 there is no range limit, and messages of all numbers pass.
        UINT min, max;
        WPARAM expected;  // 0: nothing matches
    };
    // Each case removes what it finds, so the table runs in order.
    const Case cases[] = {
        {b, 0, 0, 3},                   // only b's message
        {a, WM_USER, WM_USER + 10, 1},  // a's user message, not the key
        {a, WM_USER, WM_USER + 10, 4},  // a child's message passes its parent's filter
        {a, WM_USER, WM_USER + 10, 0},  // none left in the range
        {nullptr, WM_KEYFIRST, WM_KEYLAST, 2},
        {nullptr, 0, 0, 0},
    };
    // After the first case messages 1, 2 and 4 are left. The next two take 1 and then the child's
    // 4, the fourth finds just the key message outside its range, the fifth takes that key, and
    // the last sees an empty queue.
    for (const Case& c : cases) {
        MSG m;
        bool found = PeekMessage(&m, c.filter, c.min, c.max, PM_REMOVE);
        EXPECT_EQ(found, c.expected != 0) << "expected " << c.expected;
        if (found) {
            EXPECT_EQ(m.wParam, c.expected);
        }
    }
}

TEST_F(MessagesTest, QuitComesAfterPostedMessagesWithItsCode) {
    PostMessage(a, WM_USER + 1, 0, 0);
    // Called between the two posts on purpose: the quit message does not keep this place but waits
    // until the queue is empty.
    PostQuitMessage(7);
    PostMessage(b, WM_USER + 2, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 1u);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 2u);
    // GetMessage returns false for WM_QUIT, which ends a usual message loop, but still fills in
    // the message, so the exit code can be read from wParam. The quit is delivered once, as the
    // last check shows.
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, PaintComesAfterPostedMessagesAndStaysUntilValidated) {
    // SetUp has already painted the windows, so b is the one window with something to paint. The
    // null rectangle invalidates its whole client area.
    InvalidateRect(b, nullptr, false);
    PostMessage(a, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 1u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    EXPECT_EQ(m.hwnd, b);
    // Not painted yet: it comes again.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    DispatchMessage(&m);  // the default procedure validates
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, SendAndPostToADeadWindowDoNothing) {
    PostMessage(b, WM_USER + 5, 0, 0);
    DestroyWindow(b);
    MSG m;
    // The range leaves out other messages that destroying the window may have caused.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));  // its message is gone
    EXPECT_FALSE(PostMessage(b, WM_USER + 6, 0, 0));
    // The title "b" would give a length of 1, so the 0 shows that no window procedure answered.
    EXPECT_EQ(SendMessage(b, WM_GETTEXTLENGTH, 0, 0), 0);
    // A thread message has no window and is still delivered.
    EXPECT_TRUE(PostMessage(nullptr, WM_USER + 7, 0, 0));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.message, WM_USER + 7u);
}

TEST_F(MessagesTest, TranslateTurnsKeyDownsIntoCharactersBeforeLaterInput) {
    // Keyboard input goes to the window with the focus, and the characters are expected at a.
    SetFocus(a);
    struct Case {
        std::vector<UINT> held;  // keys held before the key
        UINT vk;
        UINT expectedMessage;  // WM_CHAR, WM_SYSCHAR or 0 for no character
        WPARAM expectedChar;
    };
    // Ctrl with a letter gives its place in the alphabet, so Ctrl+C gives 3. Alt turns the
    // character into WM_SYSCHAR and, without Shift, leaves it lower case. Arrow and function keys
    // have no character.
    const Case cases[] = {
        {{}, 'A', WM_CHAR, 'a'},
        {{VK_SHIFT}, 'A', WM_CHAR, 'A'},
        {{VK_SHIFT}, '1', WM_CHAR, '!'},
        {{VK_CONTROL}, 'C', WM_CHAR, 3},
        {{}, VK_RETURN, WM_CHAR, 13},
        {{}, VK_ESCAPE, WM_CHAR, 27},
        {{}, VK_NUMPAD0 + 7, WM_CHAR, '7'},
        {{VK_MENU}, 'F', WM_SYSCHAR, 'f'},
        {{}, VK_LEFT, 0, 0},
        {{}, VK_F1, 0, 0},
    };
    for (const Case& c : cases) {
        // The whole key sequence is injected before anything is translated, so the key-up is
        // already waiting when the character is made. The character must overtake it to come right
        // after its key-down.
        for (UINT k : c.held) injectKey(k, true);
        injectKey(c.vk, true);
        injectKey(c.vk, false);
        // Released in reverse order, as fingers would, and so that no modifier stays down for the
        // next case.
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) injectKey(*it, false);
        MSG m;
        std::vector<MSG> got;
        // Messages are collected and translated but not dispatched. A character made by
        // TranslateMessage is picked up by a later round of the same loop.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            got.push_back(m);
            TranslateMessage(&m);
        }
        // Find the key-down of c.vk and look at what follows it.
        std::size_t i = 0;
        // Held keys come first: for Shift and 'A', the key-down of Shift is passed over, and the
        // one of 'A' is followed by its character and then its key-up.
        while (i < got.size() &&
               !((got[i].message == WM_KEYDOWN || got[i].message == WM_SYSKEYDOWN) && got[i].wParam == c.vk))
            ++i;
        ASSERT_LT(i, got.size()) << "key " << c.vk;
        ASSERT_LT(i + 1, got.size());
        if (c.expectedMessage) {
            EXPECT_EQ(got[i + 1].message, c.expectedMessage) << "key " << c.vk;
            EXPECT_EQ(got[i + 1].wParam, c.expectedChar) << "key " << c.vk;
            EXPECT_EQ(got[i + 1].hwnd, a);
            EXPECT_EQ(got[i + 1].lParam, got[i].lParam);  // the key's own flags
        } else {
            // With no character made, the next message is expected to be something else, such as
            // the key-up.
            EXPECT_NE(got[i + 1].message, WM_CHAR);
            EXPECT_NE(got[i + 1].message, WM_SYSCHAR);
        }
    }
}

TEST_F(MessagesTest, DispatchCallsTheTimerCallbackInsteadOfTheWindow) {
    // The callback is a plain function pointer, so its lambda cannot capture and reaches only
    // static variables. They keep their values when the test is repeated in one process, hence the
    // reset below.
    static int calls = 0;
    static HWND calledFor = nullptr;
    calls = 0;
    TIMERPROC proc = [](HWND hwnd, UINT message, WPARAM id, std::uint32_t) {
        if (message == WM_TIMER && id == 4) {
            ++calls;
            calledFor = hwnd;
        }
    };
    ASSERT_EQ(SetTimer(a, 4, 20, proc), 4u);
    MSG m;
    // Waits until the 20 ms timer is due, since nothing else is queued.
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    ASSERT_EQ(m.message, WM_TIMER);
    DispatchMessage(&m);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(calledFor, a);
    // recordingProc does record WM_TIMER, so an empty list means that it was not called with one.
    EXPECT_TRUE(seen.empty());  // the window procedure saw no WM_TIMER
}

TEST_F(MessagesTest, MessageTimeAndPositionComeWithTheMessage) {
    injectMouseMove({50, 60});
    std::uint32_t before = GetTickCount();
    // The pause separates the mouse move from the post, so the time checked below must be that of
    // the posted message and not of the earlier input.
    Sleep(300);
    PostMessage(a, WM_USER + 1, 0, 0);
    MSG m;
    // The range skips the mouse message that the injected move may have queued.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 1, PM_REMOVE));
    EXPECT_GE(m.time, before + 300);
    EXPECT_EQ(m.pt, (Point{50, 60}));
    EXPECT_EQ(GetMessageTime(), m.time);
    EXPECT_EQ(GetMessagePos(), m.pt);
}

}  // namespace
