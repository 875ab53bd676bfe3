#pragma once
// The four children along the right and bottom edges of a document window:
// the vertical and horizontal scroll bars, the status-bar window that holds
// the property bar, and the size-grip corner; their window procedures and
// their layout.
#include "desktop/types.h"

inline constexpr const char* kStatusBarClass = "STATUSBAR";
inline constexpr const char* kCornerClass = "WINDOWCORNER";

// Range and starting thumb position of the view's scroll bars.
constexpr int kViewScrollRange = 2000;
constexpr int kViewScrollStart = 1000;

// The strip the bars take at the right and at the bottom of the client area.
constexpr int kBarStrip = 19;

// Set while a document window is moved or sized: its children are hidden
// and it does not paint.
extern bool documentWindowMoving;

// Registers the status-bar and corner classes; false when one cannot be.
bool registerDocumentBarClasses();

// Creates the status-bar window (which makes the scroll bars) and the corner
// of a new document window, hidden away at (-100, -100) until the first layout.
void createDocumentBars(desktop::HWND window);

// Places the four children of the document window (client L, T, R, B):
// the vertical bar at (R - 18, -1), 19 x (B - 16); the horizontal bar from
// the split point x to R - 17, 19 high at B - 18; the status bar (-2, B - 18),
// (x + 3) x 21; the corner (R - 17, B - 17), 18 x 19. The split point is
// L + the property bar's width, but at most R - 100.
void layoutDocumentBars(desktop::HWND window);

// Shows or hides the four children of a document window.
void showDocumentBars(desktop::HWND window, bool show);

// Scroll bar 1 (vertical) or 2 (horizontal) of a document window; null for
// any other bar or window.
desktop::HWND documentScrollBar(desktop::HWND window, int bar);

// The scroll-bar message of a document window (bar 1 vertical, 2 horizontal)
// handed to the view.
void forwardViewScroll(int bar, desktop::WPARAM wParam);

desktop::LRESULT StatusBarWndProc(desktop::HWND window, desktop::UINT message, desktop::WPARAM wParam,
                                  desktop::LPARAM lParam);
desktop::LRESULT WindowCornerWndProc(desktop::HWND window, desktop::UINT message, desktop::WPARAM wParam,
                                     desktop::LPARAM lParam);
