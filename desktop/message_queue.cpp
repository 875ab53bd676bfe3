// The thread's message queue: post, send, peek, get, translate and dispatch.
#include <algorithm>

#include "desktop/clock.h"
#include "desktop/hooks.h"
#include "desktop/input.h"
#include "desktop/menu.h"
#include "desktop/messages.h"
#include "desktop/modal_loop.h"
#include "desktop/test_report.h"
#include "desktop/win_internal.h"

namespace desktop {

namespace {

bool inRange(UINT message, UINT min, UINT max) {
    if (min == 0 && max == 0) return true;
    return message >= min && message <= max;
}

// A message of 'hwnd' passes a window filter naming the window or one of its ancestors.
bool passesWindow(HWND hwnd, HWND filter) {
    if (!filter) return true;
    return hwnd == filter || IsChild(filter, hwnd);
}

bool isKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

TickClock*& tickClock() {
    static TickClock* clock = nullptr;
    return clock;
}

// Waits for input or until the next timer is due (-1: no timer). A clock of
// the caller's jumps over the time instead; the display is still looked at.
void waitForInputOrTimer(DesktopState& s, int timeoutMs) {
    TickClock* clock = tickClock();
    if (!clock || timeoutMs < 0) {
        s.backend->wait(timeoutMs);
        return;
    }
    s.backend->pump();
    clock->skip(static_cast<std::uint32_t>(timeoutMs));
}

// Key messages left by a window that went away go to the window with the
// keys now: the focus, else the active window; with neither they are dropped.
// Only a queue that holds such messages is walked.
void retargetOrphanedKeys(DesktopState& s) {
    if (!s.orphanedKeys) return;
    s.orphanedKeys = false;
    HWND to = s.focus ? s.focus : s.active;
    for (auto it = s.queue.begin(); it != s.queue.end();) {
        if (!it->followsFocus) {
            ++it;
        } else if (!to) {
            it = s.queue.erase(it);
        } else {
            it->hwnd = to;
            it->followsFocus = false;
            ++it;
        }
    }
}

bool isMouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// Mouse input queued for a window that stopped taking input before it was
// read (a modal dialog came up and disabled the window's top-level window,
// say) is dropped, unless the window holds the mouse: a click made before
// the dialog came cannot reach the window behind it, nor take the activation
// and the keys from the dialog.
void dropMouseInputOfDisabledWindows(DesktopState& s) {
    const auto stale = [&](const QueuedMessage& m) {
        return m.fromInput && isMouseMessage(m.message) && m.hwnd && m.hwnd != win(s.capture) &&
               !inputAllowed(m.hwnd);
    };
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), stale), s.queue.end());
}

bool peekInternal(MSG* out, HWND filter, UINT min, UINT max, UINT flags) {
    DesktopState& s = state();
    s.backend->pump();
    retargetOrphanedKeys(s);
    dropMouseInputOfDisabledWindows(s);
    bool remove = (flags & PM_REMOVE) != 0;
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (!passesWindow(it->hwnd, filter) || !inRange(it->message, min, max)) continue;
        const QueuedMessage taken = *it;
        MSG m = taken;
        if (remove) {
            s.queue.erase(it);
            noteMessageTaken(m);
            activateForTakenPress(taken);
        }
        s.lastMessageTime = m.time;
        s.lastMessagePos = m.pt;
        if (out) *out = m;
        return true;
    }
    if (s.quitPending && !filter && inRange(WM_QUIT, min, max)) {
        MSG m;
        m.message = WM_QUIT;
        m.wParam = static_cast<WPARAM>(s.quitCode);
        m.time = GetTickCount();
        m.pt = s.cursor;
        if (remove) s.quitPending = false;
        if (out) *out = m;
        return true;
    }
    if (inRange(WM_PAINT, min, max)) {
        if (HWND w = findWindowToPaint(filter)) {
            MSG m;
            m.hwnd = w;
            m.message = WM_PAINT;
            m.time = GetTickCount();
            m.pt = s.cursor;
            if (out) *out = m;
            return true;
        }
    }
    MSG m;
    if (takeDueTimer(filter, min, max, &m, remove)) {
        if (out) *out = m;
        return true;
    }
    // Nothing to do: a polling loop still sees its drawing on the display.
    presentScreen(false);
    // A loop that holds the mouse and polls for its release waits for input
    // here; any other poll (a long job looking for Esc) is busy.
    if (win(s.capture)) reportIdle();
    return false;
}

}  // namespace

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DesktopState& s = state();
    if (hwnd && !win(hwnd)) return false;
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.pt = s.cursor;
    s.queue.push_back({m});
    return true;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = win(hwnd);
    if (!w || !w->proc) return 0;
    const LRESULT result = w->proc(hwnd, message, wParam, lParam);
    runCallWndProcRetHooks(hwnd, message, wParam, lParam, result);
    return result;
}

void PostQuitMessage(int exitCode) {
    DesktopState& s = state();
    s.quitPending = true;
    s.quitCode = exitCode;
}

bool PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT flags) {
    return peekInternal(msg, hwnd, min, max, flags);
}

bool GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max) {
    DesktopState& s = state();
    MSG m;
    for (;;) {
        if (peekInternal(&m, hwnd, min, max, PM_REMOVE)) break;
        presentScreen(true);
        reportIdle();
        waitForInputOrTimer(s, msUntilNextTimer(hwnd, min, max));
    }
    if (msg) *msg = m;
    return m.message != WM_QUIT;
}

namespace {
int& modalDepth() {
    static int depth = 0;
    return depth;
}
}  // namespace

int modalLoopDepth() { return modalDepth(); }
ModalLoop::ModalLoop() { ++modalDepth(); }
ModalLoop::~ModalLoop() { --modalDepth(); }

void WaitMessage() {
    DesktopState& s = state();
    if (peekInternal(nullptr, nullptr, 0, 0, PM_NOREMOVE)) return;
    presentScreen(true);
    reportIdle();
    waitForInputOrTimer(s, msUntilNextTimer(nullptr, 0, 0));
}

bool TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    if (ctrl && alt) return false;
    unsigned c = characterOfKey(static_cast<UINT>(msg->wParam), shift, caps, ctrl);
    if (c == 0) return false;
    // A printable character of a display key press was typed on the
    // display's own layout and came as its text already.
    const bool displayText = (msg->lParam & KF_DISPLAY_TEXT_BIT) != 0;
    if (displayText && msg->message == WM_KEYDOWN && c >= 0x20 && c != 0x7F) return false;
    MSG m = *msg;
    m.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    m.wParam = c;
    // The character is read before any later input, as a posted message would be.
    state().queue.push_front({m});
    return true;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

std::uint32_t GetMessageTime() { return state().lastMessageTime; }
Point GetMessagePos() { return state().lastMessagePos; }

// ---- Input bookkeeping ---------------------------------------------------------

void noteMessageTaken(const MSG& msg) {
    DesktopState& s = state();
    UINT m = msg.message;
    if (isKeyMessage(m) && m != WM_CHAR && m != WM_SYSCHAR) {
        UINT vk = static_cast<UINT>(msg.wParam) & 0xFF;
        bool down = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
        bool wasDown = (s.keys[vk] & 0x80) != 0;
        if (down) {
            if (!wasDown) s.keys[vk] ^= 0x01;
            s.keys[vk] |= 0x80;
        } else {
            s.keys[vk] &= static_cast<unsigned char>(~0x80);
        }
        return;
    }
    auto setButton = [&](UINT vk, bool down) {
        if (down)
            s.keys[vk] |= 0x80;
        else
            s.keys[vk] &= static_cast<unsigned char>(~0x80);
    };
    switch (m) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        setButton(VK_LBUTTON, true);
        noteMousePressForMenuBar();
        break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        setButton(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
        setButton(VK_RBUTTON, true);
        noteMousePressForMenuBar();
        break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        setButton(VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
        setButton(VK_MBUTTON, true);
        noteMousePressForMenuBar();
        break;
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP:
        setButton(VK_MBUTTON, false);
        break;
    default:
        break;
    }
}

void queueInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DesktopState& s = state();
    if (!win(hwnd)) return;
    std::uint32_t now = GetTickCount();
    if ((message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE) && !s.queue.empty()) {
        MSG& last = s.queue.back();
        if (last.message == message && last.hwnd == hwnd && last.wParam == wParam) {
            last.lParam = lParam;
            last.time = now;
            last.pt = s.cursor;
            return;
        }
    }
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = now;
    m.pt = s.cursor;
    QueuedMessage queued{m};
    queued.fromInput = true;
    s.queue.push_back(queued);
}

void markQueuedPressActivating(HWND hwnd, LRESULT hit, UINT buttonDown) {
    DesktopState& s = state();
    if (s.queue.empty() || s.queue.back().hwnd != hwnd) return;
    QueuedMessage& press = s.queue.back();
    press.activates = true;
    press.hit = hit;
    press.buttonDown = buttonDown;
}

void dropWindowMessages(HWND hwnd) {
    auto& q = state().queue;
    for (QueuedMessage& m : q)
        if (m.hwnd == hwnd && isKeyMessage(m.message)) {
            m.hwnd = nullptr;
            m.followsFocus = true;
            state().orphanedKeys = true;
        }
    q.erase(std::remove_if(q.begin(), q.end(), [&](const QueuedMessage& m) { return m.hwnd == hwnd; }),
            q.end());
}

// ---- Keyboard state and cursor ---------------------------------------------------

std::int16_t GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    unsigned char k = state().keys[vk];
    return static_cast<std::int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

std::int16_t GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    DesktopState& s = state();
    s.backend->pump();
    return static_cast<std::int16_t>((s.asyncKeys[vk] & 0x80) ? 0x8000 : 0);
}

bool GetCursorPos(Point* pt) {
    if (!pt) return false;
    DesktopState& s = state();
    s.backend->pump();
    *pt = s.cursor;
    return true;
}

bool SetCursorPos(int x, int y) {
    DesktopState& s = state();
    Size screen = s.backend->screenSize();
    Point p{std::clamp(x, 0, std::max(0, screen.cx - 1)), std::clamp(y, 0, std::max(0, screen.cy - 1))};
    s.backend->warpCursor(p);
    injectMouseMove(p);
    return true;
}

HCURSOR SetCursor(HCURSOR cursor) {
    DesktopState& s = state();
    HCURSOR old = s.cursorShape;
    s.cursorShape = cursor;
    if (cursor != old && s.backend) s.backend->showCursor(cursor, s.cursorShowCount >= 0);
    return old;
}

HCURSOR GetCursor() { return state().cursorShape; }

int ShowCursor(bool show) {
    DesktopState& s = state();
    const bool wasVisible = s.cursorShowCount >= 0;
    s.cursorShowCount += show ? 1 : -1;
    const bool visible = s.cursorShowCount >= 0;
    if (visible != wasVisible && s.backend) s.backend->showCursor(s.cursorShape, visible);
    return s.cursorShowCount;
}

void setTickClock(TickClock* clock) { tickClock() = clock; }

std::uint32_t GetTickCount() {
    if (TickClock* clock = tickClock()) return clock->now();
    return state().backend->ticks();
}

void Sleep(std::uint32_t ms) {
    if (TickClock* clock = tickClock())
        clock->skip(ms);
    else
        state().backend->sleep(ms);
}
UINT GetDoubleClickTime() { return 500; }

}  // namespace desktop
