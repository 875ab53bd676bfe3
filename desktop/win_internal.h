#pragma once
// Inner state of the window system, shared by the files that implement windows,
// the message queue, timers, input and the backends. Not for the program's code.
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "desktop/backend.h"
#include "desktop/messages.h"
#include "desktop/pixmap.h"
#include "desktop/window.h"

namespace desktop {

struct WindowClassRec {
    std::string name;
    WNDCLASS wc;
    std::vector<unsigned char> extra;  // class extra bytes
    int windows = 0;                   // live windows of the class
};

class Window {
public:
    std::shared_ptr<WindowClassRec> cls;
    WNDPROC proc = nullptr;
    std::string text;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    HWND parent = nullptr;       // the desktop window for top-level windows
    HWND owner = nullptr;        // top-level windows only
    std::vector<HWND> children;  // z-order, topmost first
    int id = 0;                  // child id
    HMENU menu = nullptr;
    LONG_PTR userData = 0;
    std::vector<unsigned char> extra;

    Rect rect;         // window rectangle in the parent's client coordinates
    Rect clientRect;   // client area inside the window rectangle (window coordinates)
    Rect restoreRect;  // rectangle to go back to from maximised or minimised
    bool visible = false;
    bool disabled = false;
    bool maximized = false;
    bool minimized = false;
    bool destroying = false;

    Pixmap client;  // client-area pixels
    Pixmap frame;   // whole-window pixels (the client part is covered by 'client')

    std::vector<Rect> update;  // update region, client coordinates
    bool eraseNeeded = false;
    bool frameNeeded = false;  // WM_NCPAINT pending
};

struct Timer {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT interval = 0;
    std::uint32_t due = 0;
    TIMERPROC proc = nullptr;
};

// A queued message. A key message typed ahead for a window that went away
// before it was read follows the focus: it goes to the window that has the
// keys when it is taken, as typed-ahead keys do after a dialog closes.
struct QueuedMessage : MSG {
    bool followsFocus = false;
    bool fromInput = false;  // put there by the mouse or the keyboard, not posted
    // A press that activates the window it goes to once it is taken out of
    // the queue: its hit-test code and the button's client press message.
    bool activates = false;
    LRESULT hit = 0;
    UINT buttonDown = 0;
};

struct DesktopState {
    std::unique_ptr<Backend> backend;
    std::unordered_set<const Window*> live;
    std::vector<std::shared_ptr<WindowClassRec>> classes;
    std::unique_ptr<Window> desktop;

    std::deque<QueuedMessage> queue;
    bool orphanedKeys = false;  // some queued key messages follow the focus
    bool quitPending = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT nextThreadTimerId = 1;
    std::uint32_t lastMessageTime = 0;
    Point lastMessagePos;

    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;

    unsigned char keys[256] = {};       // state as of the last input message taken
    unsigned char asyncKeys[256] = {};  // state of the input as it arrived
    Point cursor;
    HCURSOR cursorShape = nullptr;
    int cursorShowCount = 0;

    // Double-click detection.
    HWND lastClickWindow = nullptr;
    UINT lastClickMessage = 0;
    std::uint32_t lastClickTime = 0;
    Point lastClickPos;

    Rect screenDirty;  // part of the screen to compose again
    Pixmap screen;
    std::uint32_t lastPresent = 0;
    bool presentPending = true;
};

// The state, created on first use (starting the backend chosen by the environment).
DesktopState& state();
// True when the state exists (used by shutdown paths that must not create it).
bool stateExists();

// Live-window check and cast; null for anything else.
Window* win(HWND hwnd);

// Union of rectangles (empty rectangles are ignored).
Rect unionRect(const Rect& a, const Rect& b);
Rect intersectRect(const Rect& a, const Rect& b);
Rect offsetRect(const Rect& r, int dx, int dy);

// Window rectangle and client area in screen coordinates.
Rect screenWindowRect(const Window* w);
Rect screenClientRect(const Window* w);
// The window and all its ancestors are shown.
bool reallyVisible(const Window* w);

// The part of a window's frame at a point (window coordinates) outside its
// caption and menu bar: a sizing border of a thick frame, or HTBORDER.
LRESULT sizingBorderAt(const Window* w, Point p);
// Moves (HTCAPTION) or sizes (a sizing border) the window with the mouse
// until the button is released (Esc puts it back), between WM_ENTERSIZEMOVE
// and WM_EXITSIZEMOVE. Maximised and minimised windows stay where they are.
void trackMoveSize(HWND hwnd, LRESULT hit, Point screenStart);

// Moves a minimised window (parent client coordinates) without restoring it.
void moveMinimizedWindow(HWND hwnd, Point topLeft);

// Adds a rectangle (client coordinates) to the window's update region.
void addToUpdateRegion(Window* w, const Rect& r, bool erase);

// Marks part of the screen for composition (screen coordinates).
void markScreenDirty(const Rect& r);
// Composes the dirty part of the screen from the windows.
void composeScreen();
// Hands the composed screen to the backend (rate-limited unless forced).
void presentScreen(bool force);
// The display changed size: the screen and maximised top-level windows follow.
void resizeScreen(Size size);
// A maximised window fills its parent's area again, as it is now (one
// WM_SIZE, without passing through its restored size); others are left.
void refitMaximized(HWND hwnd);
// Paints a window and its shown children into 'dst', the window's top-left at
// (x, y), inside 'clip' (destination coordinates).
void paintWindowTree(const Window* w, Pixmap& dst, int x, int y, const Rect& clip);

// Finds a window that needs painting; sends WM_NCPAINT to windows whose frame
// needs it on the way. Null when none.
HWND findWindowToPaint(HWND filter);
// The input handling after a message is taken out of the queue.
void noteMessageTaken(const MSG& msg);
// Timer: the first due timer matching the filter, restarted; false if none.
bool takeDueTimer(HWND filter, UINT min, UINT max, MSG* msg, bool remove);
// Milliseconds until the next timer that passes the filter is due (-1: none).
int msUntilNextTimer(HWND filter, UINT min, UINT max);
void killWindowTimers(HWND hwnd);
void dropWindowMessages(HWND hwnd);
// Whether the window takes input: neither it nor a window it lies in is disabled.
bool inputAllowed(HWND hwnd);
// Puts an input message on the queue (mouse moves are merged with a waiting one).
void queueInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Marks the press just queued for the window as one that activates it when
// it is taken (see QueuedMessage::activates).
void markQueuedPressActivating(HWND hwnd, LRESULT hit, UINT buttonDown);
// A press taken out of the queue activates its top-level window and, for a
// child, asks the child (WM_MOUSEACTIVATE), unless a menu is open: the
// menu's loop takes the press only to end the menu.
void activateForTakenPress(const QueuedMessage& press);
// Forgets input state that names the window (double clicks).
void forgetWindowInput(HWND hwnd);
// Tears the window system down (windows, queue, timers).
void resetWindowSystem();

}  // namespace desktop
