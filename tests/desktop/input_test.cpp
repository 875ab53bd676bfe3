// Injected mouse and keyboard input: routing, capture, double clicks,
// activation, key flags, key state and the key layout.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "desktop/backend.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "support/stepped_clock.h"

using namespace desktop;

namespace {

// Feeds injected mouse and keyboard input to three plain windows and checks which window gets
// which message, with which parameters. The tests share one pattern: inject input, take the queued
// messages with drain(), then compare them with the expected list. Taking a message matters in
// itself, since activation and GetKeyState change when input leaves the queue and not when it is
// injected. The windows use this procedure, which leaves everything to DefWindowProc, so what is
// observed is the desktop's own behaviour.
LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Holds a captioned frame with a child and a separate popup that does not overlap them. Injected
// points can therefore hit a child, a parent, a caption or another top-level window.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDesktop(BackendKind::headless, {800, 600});
        WNDCLASS wc;
        wc.lpfnWndProc = plainProc;
        wc.lpszClassName = "Plain";
        ASSERT_NE(RegisterClass(&wc), 0);
        wc.lpszClassName = "Dbl";
        // The same structure is registered again with a new name and CS_DBLCLKS. The frame gets
        // this class and the other two windows the plain one, so the double-click test can compare
        // both kinds.
        wc.style = CS_DBLCLKS;
        ASSERT_NE(RegisterClass(&wc), 0);
        // A captioned frame at (100, 100) with a child; a plain popup elsewhere.
        frame = CreateWindow("Dbl", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
        kid = CreateWindow("Plain", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, frame, nullptr, nullptr,
                           nullptr);
        other = CreateWindow("Plain", "", WS_POPUP | WS_VISIBLE, 500, 100, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
        ASSERT_TRUE(frame && kid && other);
        // Throws away whatever the window creation queued, so a test sees just its own input.
        drain();
    }
    void TearDown() override { stopDesktop(); }

    // Input messages waiting in the queue (paint messages are handled).
    static std::vector<MSG> drain() {
        // Messages are returned in queue order and are not dispatched, except paints.
        std::vector<MSG> out;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            // A paint message must be handled to go away; taking it without painting would bring
            // it back and keep this loop running.
            if (m.message == WM_PAINT)
                DispatchMessage(&m);
            else
                out.push_back(m);
        }
        return out;
    }
    // Screen position of the client area's top-left corner. Injected points are screen coordinates
    // while client messages carry client ones, so the tests add this offset before injecting.
    static Point clientOrigin(HWND w) {
        Point p{0, 0};
        ClientToScreen(w, &p);
        return p;
    }

    HWND frame = nullptr, kid = nullptr, other = nullptr;
};

TEST_F(InputTest, MouseMessagesGoToTheWindowUnderTheCursor) {
    Point k = clientOrigin(kid);
    Point f = clientOrigin(frame);
    Rect fr;
    GetWindowRect(frame, &fr);
    struct Case {
        Point at;
        HWND window;
        UINT down;
        WPARAM wParam;
        LPARAM lParam;
    };
    // For client hits lParam is relative to the window that was hit. The popup starts at (500,
    // 100) and has no border, so the click at (550, 150) arrives as (50, 50).
    const Case cases[] = {
        {{k.x + 3, k.y + 4}, kid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4)},
        {{f.x + 100, f.y + 100}, frame, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100)},
        // The caption is not client area: the non-client message with screen coordinates.
        {{fr.left + 50, fr.top + 8},
         frame,
         WM_NCLBUTTONDOWN,
         static_cast<WPARAM>(HTCAPTION),
         MAKELPARAM(fr.left + 50, fr.top + 8)},
        {{550, 150}, other, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50)},
    };
    for (const Case& c : cases) {
        Sleep(1000);  // no double clicks between cases
        injectClick(c.at);
        std::vector<MSG> got = drain();
        std::vector<MSG> buttons;
        // A click also moves the cursor; the move messages are left out so that the press and the
        // release remain.
        for (const MSG& m : got)
            if (m.message != WM_MOUSEMOVE && m.message != WM_NCMOUSEMOVE) buttons.push_back(m);
        ASSERT_EQ(buttons.size(), 2u) << c.at.x << "," << c.at.y;
        EXPECT_EQ(buttons[0].hwnd, c.window);
        EXPECT_EQ(buttons[0].message, c.down);
        EXPECT_EQ(buttons[0].wParam, c.wParam);
        EXPECT_EQ(buttons[0].lParam, c.lParam);
        EXPECT_EQ(buttons[1].message, c.down == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_NCLBUTTONUP);
        // The pt field holds screen coordinates, whichever coordinates lParam uses.
        EXPECT_EQ(buttons[0].pt, c.at);
    }
}

TEST_F(InputTest, CapturedMouseInputGoesToTheCapturingWindowOutsideItsRectangle) {
    Point k = clientOrigin(kid);
    injectMouseMove({k.x + 5, k.y + 5});
    injectMouseButton(MouseButton::left, true);
    // From here on mouse input belongs to kid, although the next point lies inside other.
    SetCapture(kid);
    injectMouseMove({550, 150});  // over another window
    injectMouseButton(MouseButton::left, false);
    std::vector<MSG> got = drain();
    // Only the last two messages matter here: the move made under capture and the release. The
    // first move and the press come before them.
    ASSERT_GE(got.size(), 3u);
    const MSG& move = got[got.size() - 2];
    const MSG& up = got.back();
    EXPECT_EQ(move.hwnd, kid);
    EXPECT_EQ(move.message, WM_MOUSEMOVE);
    // The button is still down during the move. The release further down carries 0, because its
    // flags describe the state after the button went up.
    EXPECT_EQ(move.wParam, MK_LBUTTON);
    EXPECT_EQ(move.lParam, MAKELPARAM(550 - k.x, 150 - k.y));
    EXPECT_EQ(up.hwnd, kid);
    EXPECT_EQ(up.message, WM_LBUTTONUP);
    EXPECT_EQ(up.wParam, 0u);
    // Left of and above the window the client coordinates are negative.
    injectMouseMove({k.x - 20, k.y - 30});
    got = drain();
    ASSERT_EQ(got.size(), 1u);
    // The coordinates are packed into 16-bit halves, and these macros read them back with their
    // sign. Taking the low word as unsigned would turn -20 into 65516.
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), -20);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), -30);
    ReleaseCapture();
    injectMouseMove({550, 150});
    got = drain();
    ASSERT_EQ(got.size(), 1u);
    // The same point that went to kid under capture now reaches the window beneath the cursor.
    EXPECT_EQ(got[0].hwnd, other);
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleATimeAndAPlace) {
    // The times between the clicks are exactly the sleeps, however busy the machine.
    test_time::SteppedDesktopClock clock;
    Point f = clientOrigin(frame);
    Point at{f.x + 150, f.y + 120};
    // Reduces the messages to the presses, single or double, so that moves and releases do not
    // matter in the comparison.
    auto downs = [](const std::vector<MSG>& got) {
        std::vector<UINT> out;
        for (const MSG& m : got)
            if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK) out.push_back(m.message);
        return out;
    };
    struct Case {
        const char* what;
        HWND target;
        int waitMs;
        int dx;
        std::vector<UINT> expected;
    };
    Point k = clientOrigin(kid);
    // The pairs sit on both sides of the limits: 2 pixels apart still counts and 3 does not, 100
    // ms is quick enough and 600 ms is not. The last case is quick and in place, but its window
    // class lacks CS_DBLCLKS.
    const Case cases[] = {
        {"quick, same place", frame, 100, 0, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"quick, 2 px away", frame, 100, 2, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}},
        {"quick, 3 px away", frame, 100, 3, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"too slow", frame, 600, 0, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
        {"class without the style", kid, 100, 0, {WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
    };
    for (const Case& c : cases) {
        Point p = c.target == frame ? at : Point{k.x + 5, k.y + 5};
        // Long enough that the first click of a case cannot pair with the last one of the case
        // before; 600 ms is already too slow.
        Sleep(1000);
        injectClick(p);
        Sleep(static_cast<std::uint32_t>(c.waitMs));
        injectClick({p.x + c.dx, p.y});
        EXPECT_EQ(downs(drain()), c.expected) << c.what;
    }
    // A third quick click starts over.
    Sleep(1000);
    injectClick(at);
    injectClick(at);
    injectClick(at);
    // The double click uses up the pair, so the third press counts as a first click again and not
    // as a second double click.
    EXPECT_EQ(downs(drain()), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(InputTest, AClickActivatesItsTopLevelWindow) {
    // Starts from the other window, so that the change to frame can be seen.
    SetActiveWindow(other);
    ASSERT_EQ(GetActiveWindow(), other);
    Point k = clientOrigin(kid);
    injectClick({k.x + 1, k.y + 1});
    // The press activates its window once it is taken from the queue.
    EXPECT_EQ(GetActiveWindow(), other);
    drain();
    // The click landed on the child, but it is the top-level parent that becomes active and comes
    // to the front.
    EXPECT_EQ(GetActiveWindow(), frame);
    EXPECT_EQ(GetTopWindow(nullptr), frame);
    // A disabled window takes no clicks.
    EnableWindow(other, false);
    drain();
    injectClick({550, 150});
    // Neither the clicks nor the move reach the disabled window, and the active window stays as it
    // was.
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(GetActiveWindow(), frame);
}

TEST_F(InputTest, KeysGoToTheFocusWithTheirFlags) {
    SetFocus(kid);
    injectKey('Q', true);
    injectKey('Q', true);  // held: a repeat
    injectKey('Q', false);
    injectKey(VK_MENU, true);
    injectKey('X', true);
    injectKey('X', false);
    injectKey(VK_MENU, false);
    std::vector<MSG> got = drain();
    struct Want {
        UINT message;
        WPARAM key;
        bool repeat, up, alt;
    };
    // The repeat bit tells that the key was down before the message, so it is set on releases as
    // well as on the held Q. Alt turns its own press, the keys typed under it and its own release
    // into system key messages, with the Alt bit set.
    const Want want[] = {
        {WM_KEYDOWN, 'Q', false, false, false},   {WM_KEYDOWN, 'Q', true, false, false},
        {WM_KEYUP, 'Q', true, true, false},       {WM_SYSKEYDOWN, VK_MENU, false, false, true},
        {WM_SYSKEYDOWN, 'X', false, false, true}, {WM_SYSKEYUP, 'X', true, true, true},
        {WM_SYSKEYUP, VK_MENU, true, true, true},
    };
    ASSERT_EQ(got.size(), std::size(want));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].hwnd, kid) << i;
        EXPECT_EQ(got[i].message, want[i].message) << i;
        EXPECT_EQ(got[i].wParam, want[i].key) << i;
        EXPECT_EQ((got[i].lParam & KF_REPEAT_BIT) != 0, want[i].repeat) << i;
        EXPECT_EQ((got[i].lParam & KF_UP_BIT) != 0, want[i].up) << i;
        EXPECT_EQ((got[i].lParam & KF_ALTDOWN_BIT) != 0, want[i].alt) << i;
        // A held key arrives as separate messages, each with a count of 1, not as one message with
        // a larger count.
        EXPECT_EQ(got[i].lParam & 0xFFFF, 1);  // repeat count
    }
    // Without a focus window the active window gets system key messages.
    SetFocus(nullptr);
    injectKeyPress('Q');
    got = drain();
    ASSERT_EQ(got.size(), 2u);
    // Focus was taken from kid, but frame is still the active window. Its key message is the
    // system kind even though Alt is not down.
    EXPECT_EQ(got[0].hwnd, frame);
    EXPECT_EQ(got[0].message, WM_SYSKEYDOWN);
}

TEST_F(InputTest, KeysTypedAheadForAWindowThatGoesAwayGoToTheFocusWhenTaken) {
    // A box over the frame has the keys; Return, then Ctrl+Q, come in before
    // the box has read them. The box closes on the Return; Ctrl+Q, and the
    // rest of what was typed, must reach the frame's focus, not be lost.
    HWND box = CreateWindow("Plain", "box", WS_POPUP | WS_VISIBLE, 150, 150, 100, 80, frame, nullptr, nullptr,
                            nullptr);
    HWND field = CreateWindow("Plain", "", WS_CHILD | WS_VISIBLE, 5, 5, 40, 20, box, nullptr, nullptr, nullptr);
    ASSERT_TRUE(box && field);
    SetFocus(field);
    // Clears the messages from creating and focusing the box, so the Return press is the first one
    // in the queue.
    drain();
    injectKeyPress(VK_RETURN);
    injectKey(VK_CONTROL, true);
    injectKeyPress('Q');
    injectKey(VK_CONTROL, false);
    // An ordinary posted message belongs to its window and is discarded with it, unlike the typed
    // keys. It is here to show that difference.
    ASSERT_TRUE(PostMessage(field, WM_USER, 7, 0));
    MSG first;
    // Takes the Return press alone. Its release, the Ctrl+Q keys and the posted message stay
    // queued for a window that is about to be destroyed.
    ASSERT_TRUE(PeekMessage(&first, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(first.hwnd, field);
    EXPECT_EQ(first.message, WM_KEYDOWN);
    EXPECT_EQ(first.wParam, static_cast<WPARAM>(VK_RETURN));
    // Destroys field as well, since it is a child of the box.
    DestroyWindow(box);
    SetFocus(kid);
    const std::vector<MSG> rest = drain();
    const std::pair<UINT, WPARAM> want[] = {{WM_KEYUP, VK_RETURN},
                                            {WM_KEYDOWN, VK_CONTROL},
                                            {WM_KEYDOWN, 'Q'},
                                            {WM_KEYUP, 'Q'},
                                            {WM_KEYUP, VK_CONTROL}};
    // Five key messages are left. A sixth would be the WM_USER that should have gone with the box.
    ASSERT_EQ(rest.size(), std::size(want)) << "the posted message of the box goes with it";
    for (std::size_t i = 0; i < rest.size(); ++i) {
        EXPECT_EQ(rest[i].hwnd, kid) << i;
        EXPECT_EQ(rest[i].message, want[i].first) << i;
        EXPECT_EQ(rest[i].wParam, want[i].second) << i;
    }
}

TEST_F(InputTest, KeysLeftByAWindowThatWentAwayAreDroppedWhenNoWindowHasTheKeys) {
    SetFocus(kid);
    injectKeyPress('Q');
    // Takes kid, the focus window, with it. With other destroyed too, no window is left to receive
    // the keys.
    DestroyWindow(frame);
    DestroyWindow(other);
    ASSERT_EQ(GetFocus(), nullptr);
    ASSERT_EQ(GetActiveWindow(), nullptr);
    EXPECT_TRUE(drain().empty());
}

TEST_F(InputTest, KeyStateFollowsTakenMessagesAsyncStateFollowsInput) {
    SetFocus(kid);
    injectKey(VK_SHIFT, true);
    // The high bit of the result means that the key is down, which makes the signed value
    // negative. The checks for down and up below therefore test the sign.
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // its message is still queued
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // looking does not count
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    injectKey(VK_SHIFT, false);
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
    // The release is queued but not taken, so the two functions disagree again, now the other way
    // round.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    drain();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);

    // Either side's key holds the generic key down.
    injectKey(VK_LCONTROL, true);
    injectKey(VK_RCONTROL, true);
    injectKey(VK_LCONTROL, false);
    // The left key is up but the right one is still held, so VK_CONTROL stays down until both are
    // released.
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
    injectKey(VK_RCONTROL, false);
    EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);

    // Caps Lock toggles on each press, not on its release or repeats.
    injectKey(VK_CAPITAL, true);
    // A second press without a release is a repeat and must not toggle back.
    injectKey(VK_CAPITAL, true);
    injectKey(VK_CAPITAL, false);
    drain();
    // The low bit holds the toggle state, apart from the high bit for being down.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    injectKeyPress(VK_CAPITAL);
    drain();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);

    // Mouse buttons are keys too.
    Point k = clientOrigin(kid);
    injectMouseMove({k.x + 1, k.y + 1});
    injectMouseButton(MouseButton::right, true);
    EXPECT_LT(GetAsyncKeyState(VK_RBUTTON), 0);
    drain();
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
    injectMouseButton(MouseButton::right, false);
    drain();
    EXPECT_GE(GetKeyState(VK_RBUTTON), 0);
}

TEST_F(InputTest, TheLayoutMapsKeysAndCharactersBothWays) {
    struct Case {
        UINT vk;
        bool shift, caps, ctrl;
        unsigned expected;
    };
    // Shift and Caps Lock cancel each other for letters. With Ctrl a letter gives its place in the
    // alphabet, so Z gives 26, and the [ key gives 27. Keys without a character give 0.
    const Case cases[] = {
        {'A', false, false, false, 'a'},      {'A', true, false, false, 'A'},
        {'A', false, true, false, 'A'},       {'A', true, true, false, 'a'},
        {'Z', false, false, true, 26},        {'2', true, false, false, '@'},
        {'0', true, false, false, ')'},       {VK_OEM_MINUS, true, false, false, '_'},
        {VK_OEM_7, true, false, false, '"'},  {VK_OEM_4, false, false, true, 27},
        {VK_SPACE, false, false, false, ' '}, {VK_DECIMAL, false, false, false, '.'},
        {VK_SHIFT, false, false, false, 0},   {VK_DELETE, false, false, false, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(characterOfKey(c.vk, c.shift, c.caps, c.ctrl), c.expected) << c.vk;

    // Every printable character comes back from the key that types it.
    for (int ch = 32; ch < 127; ++ch) {
        UINT vk = 0;
        bool shift = false;
        // Stops at the first failure, because vk would not hold a usable key for the next check.
        ASSERT_TRUE(keyOfCharacter(static_cast<char>(ch), &vk, &shift)) << ch;
        EXPECT_EQ(characterOfKey(vk, shift, false, false), static_cast<unsigned>(ch)) << ch;
    }
    // 127 lies just past the printable range. The null outputs go with a character that has no
    // key.
    EXPECT_FALSE(keyOfCharacter('\x7f', nullptr, nullptr));
}

TEST_F(InputTest, TypedTextArrivesAsCharactersAfterTranslation) {
    SetFocus(kid);
    injectText("Hi, {x}!");
    std::string typed;
    MSG m;
    // TranslateMessage puts the WM_CHAR for a key press into the queue, where this same loop picks
    // it up. Nothing is dispatched, as just the characters matter.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        if (m.message == WM_CHAR) typed += static_cast<char>(m.wParam);
    }
    EXPECT_EQ(typed, "Hi, {x}!");
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // Shift was let go again
}

TEST_F(InputTest, WheelAndCursorPosition) {
    // The wheel message is expected at the focus window, which here is also the window under the
    // cursor.
    SetFocus(kid);
    Point k = clientOrigin(kid);
    SetCursorPos(k.x + 7, k.y + 8);
    Point p;
    GetCursorPos(&p);
    EXPECT_EQ(p, (Point{k.x + 7, k.y + 8}));
    injectMouseWheel(-WHEEL_DELTA);
    std::vector<MSG> got = drain();
    ASSERT_EQ(got.size(), 2u);
    // SetCursorPos counts as mouse movement and queues a move ahead of the wheel message.
    EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(7, 8));
    EXPECT_EQ(got[1].message, WM_MOUSEWHEEL);
    EXPECT_EQ(got[1].hwnd, kid);
    // The distance is a signed value in the high word, so turning the wheel back reads as
    // negative.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[1].wParam), -WHEEL_DELTA);
    // The cursor stays on the screen.
    SetCursorPos(-50, 5000);
    GetCursorPos(&p);
    // Both coordinates are limited to the screen: -50 becomes 0 and 5000 becomes 599 on the
    // 600-pixel-high desktop.
    EXPECT_EQ(p, (Point{0, GetSystemMetrics(SM_CYSCREEN) - 1}));
}

TEST_F(InputTest, MovesWaitingInTheQueueMergeIntoTheLastOne) {
    Point f = clientOrigin(frame);
    for (int i = 0; i < 5; ++i) injectMouseMove({f.x + 100 + i, f.y + 100});
    std::vector<MSG> got = drain();
    ASSERT_EQ(got.size(), 1u);
    // The five moves went to x = 100 to 104, and the one message left carries the last position.
    EXPECT_EQ(got[0].lParam, MAKELPARAM(104, 100));
}

}  // namespace
