// Mouse and keyboard input: routing to the capture, the window under the
// cursor or the focus, double clicks, and the US key layout.
#include "desktop/input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "desktop/menu_internal.h"
#include "desktop/win_internal.h"

namespace desktop {

namespace {

constexpr int kDoubleClickDistance = 2;  // pixels either way

// The messages one button gives over a client area and over a frame, with its virtual key. The
// members are filled by position in messagesOf, so a change of order here must be made there too.
struct ButtonMessages {
    UINT down, up, dbl, ncDown, ncUp, ncDbl, vk;
};

ButtonMessages messagesOf(MouseButton b) {
    switch (b) {
    case MouseButton::right:
        return {WM_RBUTTONDOWN, WM_RBUTTONUP,       WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN,
                WM_NCRBUTTONUP, WM_NCRBUTTONDBLCLK, VK_RBUTTON};
    case MouseButton::middle:
        return {WM_MBUTTONDOWN, WM_MBUTTONUP,       WM_MBUTTONDBLCLK, WM_NCMBUTTONDOWN,
                WM_NCMBUTTONUP, WM_NCMBUTTONDBLCLK, VK_MBUTTON};
    case MouseButton::left:
    default:
        return {WM_LBUTTONDOWN, WM_LBUTTONUP,       WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN,
                WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK, VK_LBUTTON};
    }
}

// Bit 0x80 of a key's entry means held down. Bit 0x01 is separate: queueKey flips it for Caps
// Lock.
bool down(const DesktopState& s, UINT vk) { return (s.asyncKeys[vk] & 0x80) != 0; }

// Reads the current key table, so a button's own flag is in its press message and missing from its
// release: injectMouseButton updates the table first.
WPARAM mouseKeyFlags(const DesktopState& s) {
    WPARAM f = 0;
    if (down(s, VK_LBUTTON)) f |= MK_LBUTTON;
    if (down(s, VK_RBUTTON)) f |= MK_RBUTTON;
    if (down(s, VK_MBUTTON)) f |= MK_MBUTTON;
    if (down(s, VK_SHIFT)) f |= MK_SHIFT;
    if (down(s, VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

// Where a mouse event goes: the window and whether it lands on its client area.
struct MouseTarget {
    HWND hwnd = nullptr;
    LRESULT hit = HTNOWHERE;
};

// With a capture every event counts as a client hit of the capturing window, even outside its
// bounds, and no hit test is sent. Otherwise the window under the cursor decides by its
// WM_NCHITTEST answer. A null hwnd in the result means that the event is dropped.
MouseTarget mouseTarget(DesktopState& s) {
    MouseTarget t;
    if (HWND c = win(s.capture)) {
        t.hwnd = c;
        t.hit = HTCLIENT;
        return t;
    }
    HWND w = WindowFromPoint(s.cursor);
    if (!w || !inputAllowed(w)) return t;
    t.hwnd = w;
    t.hit = SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(s.cursor.x, s.cursor.y));
    // A transparent child lets the event through to the window it lies on.
    while (t.hit == HTTRANSPARENT && win(w) && GetParent(w) && (GetWindowLong(w, GWL_STYLE) & WS_CHILD)) {
        // The parent gets the same screen point. The loop checks win(w) each time round because
        // the handler of the last hit test may have destroyed the window.
        w = GetParent(w);
        t.hwnd = w;
        t.hit = SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(s.cursor.x, s.cursor.y));
    }
    // HTTRANSPARENT can still stand here when the walk ended at a window without WS_CHILD or a
    // parent; nobody takes the event then.
    if (!win(w) || t.hit == HTNOWHERE || t.hit == HTTRANSPARENT || t.hit == HTERROR) t.hwnd = nullptr;
    return t;
}

// The point is passed by value, so the conversion leaves the caller's screen position as it was.
LPARAM clientPoint(HWND hwnd, Point screen) {
    ScreenToClient(hwnd, &screen);
    return MAKELPARAM(screen.x, screen.y);
}

// Changes only bit 0x80 and so keeps the toggle bit of Caps Lock.
void setKey(DesktopState& s, UINT vk, bool isDown) {
    if (isDown)
        s.asyncKeys[vk] |= 0x80;
    else
        s.asyncKeys[vk] &= static_cast<unsigned char>(~0x80);
}

// Left and right modifier keys are reported as the generic key.
UINT genericKey(UINT vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

// Needs the key as it was injected: after genericKey the right Ctrl and Alt can't be told from the
// left ones. The range from VK_PRIOR to VK_DOWN holds the paging keys, End, Home and the arrows.
bool extendedKey(UINT vk) {
    return (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE || vk == VK_DIVIDE ||
           vk == VK_RCONTROL || vk == VK_RMENU;
}

// Indexed by the digit: entry 2 is '@', which is Shift+2. keyOfCharacter searches the same string
// the other way round.
const char kShiftedDigits[] = ")!@#$%^&*(";

struct OemKey {
    UINT vk;
    char plain, shifted;
};
// Read in both directions, by key in characterOfKey and by character in keyOfCharacter, so one
// entry keeps the two in step.
const OemKey kOemKeys[] = {
    {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},
};

}  // namespace

// A disabled ancestor blocks the whole subtree. A null handle gives true, as the loop never runs,
// so callers test for null themselves.
bool inputAllowed(HWND hwnd) {
    for (Window* w = win(hwnd); w; w = w->parent)
        if (w->disabled) return false;
    return true;
}

void injectMouseMove(Point screen) {
    DesktopState& s = state();
    Size size = s.backend->screenSize();
    // On a screen 800 wide, x = 900 becomes 799. The inner max keeps the upper bound from falling
    // below 0 on an empty screen, which std::clamp doesn't allow.
    screen.x = std::clamp(screen.x, 0, std::max(0, size.cx - 1));
    screen.y = std::clamp(screen.y, 0, std::max(0, size.cy - 1));
    // Must be stored before mouseTarget, which hit-tests at s.cursor.
    s.cursor = screen;
    MouseTarget t = mouseTarget(s);
    if (!t.hwnd) return;
    if (!s.capture)
        SendMessage(t.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(t.hwnd),
                    MAKELPARAM(static_cast<int>(t.hit), WM_MOUSEMOVE));
    // WM_SETCURSOR is sent at once and runs the program's code, which may have destroyed the
    // window.
    if (!win(t.hwnd)) return;
    // A client message carries the held buttons and client coordinates; a frame message carries
    // the hit code and screen coordinates.
    if (t.hit == HTCLIENT)
        queueInputMessage(t.hwnd, WM_MOUSEMOVE, mouseKeyFlags(s), clientPoint(t.hwnd, screen));
    else
        queueInputMessage(t.hwnd, WM_NCMOUSEMOVE, static_cast<WPARAM>(t.hit), MAKELPARAM(screen.x, screen.y));
}

void injectMouseButton(MouseButton button, bool isDown) {
    DesktopState& s = state();
    ButtonMessages bm = messagesOf(button);
    // The key table changes even if no window takes the event, so a release over nothing doesn't
    // leave the button held.
    setKey(s, bm.vk, isDown);
    MouseTarget t = mouseTarget(s);
    if (!t.hwnd) return;
    HWND target = t.hwnd;
    bool client = t.hit == HTCLIENT;
    UINT message = isDown ? (client ? bm.down : bm.ncDown) : (client ? bm.up : bm.ncUp);
    if (isDown) {
        Window* w = win(target);
        // A frame reports double clicks whatever the class style; a client area does so only with
        // CS_DBLCLKS.
        bool wantsDouble = !client || (w->cls->wc.style & CS_DBLCLKS);
        std::uint32_t now = GetTickCount();
        if (wantsDouble && s.lastClickWindow == target && s.lastClickMessage == message &&
            now - s.lastClickTime <= GetDoubleClickTime() &&
            std::abs(s.cursor.x - s.lastClickPos.x) <= kDoubleClickDistance &&
            std::abs(s.cursor.y - s.lastClickPos.y) <= kDoubleClickDistance) {
            // The comparison used the plain press message, so a left press never pairs with a
            // right one, nor a client press with one on the frame.
            message = client ? bm.dbl : bm.ncDbl;
            // Forgetting the pair makes a third quick press a plain one: four fast presses give
            // down, double, down, double.
            s.lastClickWindow = nullptr;
        } else {
            s.lastClickWindow = target;
            s.lastClickMessage = message;
            s.lastClickTime = now;
            s.lastClickPos = s.cursor;
        }
    }
    if (client)
        queueInputMessage(target, message, mouseKeyFlags(s), clientPoint(target, s.cursor));
    else
        queueInputMessage(target, message, static_cast<WPARAM>(t.hit), MAKELPARAM(s.cursor.x, s.cursor.y));
    // The press activates its window when the program takes it, not while
    // it waits in the queue: a long job that polls for Esc meanwhile keeps
    // its window active, and a menu open by then takes the press to end.
    if (isDown && !s.capture) markQueuedPressActivating(target, t.hit, bm.down);
}

void activateForTakenPress(const QueuedMessage& press) {
    DesktopState& s = state();
    const HWND target = press.hwnd;
    // The state is tested again here because it may have changed while the press waited in the
    // queue: the window may be gone, or a capture or a menu may have begun.
    if (!press.activates || !win(target) || s.capture || menuTracking()) return;
    Window* top = win(GetAncestorTopLevel(target));
    if (top && s.active != top) {
        SetActiveWindow(top);
        // Activation sends messages, and their handlers may destroy the pressed window.
        if (!win(target)) return;
    }
    // Tells a window inside the top-level one about the press. DefMDIChildProc answers this
    // message by making its child the active one.
    if (target != top)
        SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                    MAKELPARAM(static_cast<int>(press.hit), press.buttonDown));
}

// The move comes first because both button events act at the stored cursor position.
void injectClick(Point screen, MouseButton button) {
    injectMouseMove(screen);
    injectMouseButton(button, true);
    injectMouseButton(button, false);
}

void injectMouseWheel(int delta) {
    DesktopState& s = state();
    // The wheel turns for the focus window, as the keyboard does.
    HWND target = win(s.focus) ? s.focus : win(s.active);
    if (!target) return;
    // The turn goes in the high word of wParam, above the key flags, and the position stays in
    // screen coordinates.
    queueInputMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(mouseKeyFlags(s)), delta),
                      MAKELPARAM(s.cursor.x, s.cursor.y));
}

namespace {

void queueKey(UINT vk, bool isDown, LPARAM extraBits) {
    DesktopState& s = state();
    vk &= 0xFF;
    UINT key = genericKey(vk);
    // Must be read before setKey below, or every press would look like a repeat.
    bool wasDown = down(s, key);
    // Only the first press flips the toggle; repeats of a held key don't.
    if (isDown && !wasDown && key == VK_CAPITAL) s.asyncKeys[key] ^= 0x01;
    setKey(s, vk, isDown);
    if (key != vk) {
        // The generic key is down while either side is.
        bool either = false;
        // With both Shift keys held, releasing the left one leaves VK_SHIFT down, because the
        // right side is still found here.
        for (UINT side : {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU})
            if (genericKey(side) == key && down(s, side)) either = true;
        setKey(s, key, either);
    }
    HWND focus = win(s.focus);
    HWND target = focus ? focus : win(s.active);
    if (!target) return;
    // When Alt is released the table already shows it up, so the second test is what makes that
    // release a WM_SYSKEYUP.
    bool alt = down(s, VK_MENU) || (key == VK_MENU && !isDown);
    bool ctrl = down(s, VK_CONTROL);
    // Alt together with Ctrl counts as an ordinary key. F10 is a system key with or without Alt,
    // and so is any key when no window has the focus.
    bool sys = !focus || (alt && !ctrl) || key == VK_F10;
    UINT message = isDown ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1 in the low word and the generic key code from bit 16: 'A' (0x41) gives
    // 0x00410001.
    LPARAM lp = 1 | (static_cast<LPARAM>(key & 0xFF) << 16);
    if (extendedKey(vk)) lp |= KF_EXTENDED_BIT;
    if (alt && !ctrl) lp |= KF_ALTDOWN_BIT;
    if (isDown) {
        if (wasDown) lp |= KF_REPEAT_BIT;
    } else {
        lp |= KF_REPEAT_BIT | KF_UP_BIT;
    }
    // wParam holds the generic key, so of the side only the extended bit is left, and that for
    // Ctrl and Alt alone.
    queueInputMessage(target, message, key, lp | extraBits);
}

}  // namespace

void injectKey(UINT vk, bool isDown) { queueKey(vk, isDown, 0); }

void injectDisplayKey(UINT vk, bool isDown) { queueKey(vk, isDown, KF_DISPLAY_TEXT_BIT); }

void injectCharacter(unsigned character) {
    // Control codes, DEL and anything beyond one byte are dropped without a message.
    if (character < 0x20 || character == 0x7F || character > 0xFF) return;
    DesktopState& s = state();
    HWND target = win(s.focus) ? s.focus : win(s.active);
    if (!target) return;
    queueInputMessage(target, WM_CHAR, character, 1);
}

void injectKeyPress(UINT vk) {
    injectKey(vk, true);
    injectKey(vk, false);
}

void injectText(const char* text) {
    if (!text) return;
    DesktopState& s = state();
    for (const char* p = text; *p; ++p) {
        UINT vk;
        bool shift;
        // A character without a key on this layout is skipped and the rest is still typed.
        if (!keyOfCharacter(*p, &vk, &shift)) continue;
        // A Shift that is already held is neither pressed nor released here. Otherwise "aB"
        // becomes A down, A up, Shift down, B down, B up, Shift up.
        bool press = shift && !down(s, VK_SHIFT);
        if (press) injectKey(VK_SHIFT, true);
        injectKeyPress(vk);
        if (press) injectKey(VK_SHIFT, false);
    }
}

unsigned characterOfKey(UINT vk, bool shift, bool caps, bool ctrl) {
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return vk - 'A' + 1;
        // Shift and Caps Lock cancel each other: with both on, the letter is lower case.
        bool upper = shift != caps;
        return upper ? vk : vk - 'A' + 'a';
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl) return 0;
        return shift ? static_cast<unsigned char>(kShiftedDigits[vk - '0']) : vk;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return ctrl ? 0 : '0' + (vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return ctrl ? 10 : 13;
    case VK_ESCAPE:
        return 27;
    case VK_BACK:
        return ctrl ? 127 : 8;
    case VK_TAB:
        return ctrl ? 0 : 9;
    case VK_MULTIPLY:
        return ctrl ? 0 : '*';
    case VK_ADD:
        return ctrl ? 0 : '+';
    case VK_SUBTRACT:
        return ctrl ? 0 : '-';
    case VK_DECIMAL:
        return ctrl ? 0 : '.';
    case VK_DIVIDE:
        return ctrl ? 0 : '/';
    case VK_CANCEL:
        return ctrl ? 3 : 0;
    default:
        break;
    }
    for (const OemKey& k : kOemKeys)
        if (k.vk == vk) {
            // Of these keys only the two brackets and the backslash have control codes; Ctrl+[
            // gives 27, the same as Escape.
            if (ctrl) {
                if (vk == VK_OEM_4) return 27;
                if (vk == VK_OEM_5) return 28;
                if (vk == VK_OEM_6) return 29;
                return 0;
            }
            return static_cast<unsigned char>(shift ? k.shifted : k.plain);
        }
    return 0;
}

// Finds the key by the main block, never the number pad: '*' is Shift+8. Either output pointer may
// be null, and neither is written when the result is false.
bool keyOfCharacter(char c, UINT* vk, bool* shift) {
    UINT v = 0;
    bool sh = false;
    if (c >= 'a' && c <= 'z') {
        v = static_cast<UINT>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
        v = static_cast<UINT>(c);
        sh = true;
    } else if (c >= '0' && c <= '9') {
        v = static_cast<UINT>(c);
    } else if (c == ' ') {
        v = VK_SPACE;
    } else if (c == '\r' || c == '\n') {
        v = VK_RETURN;
    } else if (c == '\t') {
        v = VK_TAB;
    } else if (c == 27) {
        v = VK_ESCAPE;
    } else if (c == '\b') {
        v = VK_BACK;
    } else if (const char* d = std::strchr(kShiftedDigits, c); d && c) {
        // '@' is found at offset 2 and gives the key '2' with Shift. strchr also finds the
        // terminator for a zero character, which the test of c turns away.
        v = static_cast<UINT>('0' + (d - kShiftedDigits));
        sh = true;
    } else {
        for (const OemKey& k : kOemKeys) {
            if (k.plain == c)
                v = k.vk;
            else if (k.shifted == c)
                v = k.vk, sh = true;
            if (v) break;
        }
    }
    if (!v) return false;
    if (vk) *vk = v;
    if (shift) *shift = sh;
    return true;
}

// The last click is remembered by handle only. Without this, a new window that got the same handle
// value could receive a double click for its first press.
void forgetWindowInput(HWND hwnd) {
    DesktopState& s = state();
    if (s.lastClickWindow == hwnd) s.lastClickWindow = nullptr;
}

}  // namespace desktop
