#pragma once
// Mouse and keyboard input entering the window system. The SDL2 backend feeds
// its events through these functions, and tests inject input through them
// exactly as a real device would deliver it: the input updates the keyboard and
// cursor state at once and queues the messages for the window that gets them
// (the capture, the window under the cursor, the focus).
#include "desktop/messages.h"
#include "desktop/types.h"

namespace desktop {

enum class MouseButton { left, right, middle };

// The cursor moves to the screen point (WM_MOUSEMOVE, or WM_NCMOUSEMOVE over a frame).
void injectMouseMove(Point screen);
// A button goes down or up at the current cursor position. The window under the
// cursor is activated by a press; a second press soon after the first on the same
// place of a window whose class has CS_DBLCLKS gives the double-click message.
void injectMouseButton(MouseButton button, bool down);
// Moves, presses and releases.
void injectClick(Point screen, MouseButton button = MouseButton::left);
// Wheel turned by 'delta' (120 per notch, positive away from the user).
void injectMouseWheel(int delta);
// A key goes down (again while held: a repeat) or up. The message goes to the
// focus window (WM_KEYDOWN/UP), or as WM_SYSKEYDOWN/UP while Alt is held or to
// the active window when no window has the focus.
void injectKey(UINT vk, bool down);
// A key of the real display: as injectKey, but a printable character of a
// key press comes from injectCharacter (the display's keyboard layout), not
// from TranslateMessage.
void injectDisplayKey(UINT vk, bool down);
// A character typed on the real display (code 32-255, Latin-1) goes to the
// focus window as WM_CHAR, or to the active window when none has the focus.
void injectCharacter(unsigned character);
// Presses and releases the key.
void injectKeyPress(UINT vk);
// Types ASCII text: each character as the key presses that produce it (Shift
// around upper-case letters and shifted symbols).
void injectText(const char* text);

// The character a key gives on the layout in use (US), with Shift and Caps Lock
// as given; Ctrl turns letters into control characters. 0 for none.
unsigned characterOfKey(UINT vk, bool shift, bool caps, bool ctrl);
// The key and whether Shift is needed for an ASCII character; false for none.
bool keyOfCharacter(char c, UINT* vk, bool* shift);

}  // namespace desktop
