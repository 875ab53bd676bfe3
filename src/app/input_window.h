#pragma once
// The input window: a small floating child of the MDI client that carries
// the coordinate input bar (the program-wide InputWControl). Its window
// procedure builds the bar when the window is created, paints it, and turns
// clicks into pending events of the main loop.
#include "desktop/types.h"

inline constexpr const char* kInputClass = "Input";
inline constexpr int kInputWindowWidth = 415;
inline constexpr int kInputWindowHeight = 90;

extern desktop::HWND inputWindow;
// The input window; null before the frame creates it.
desktop::HWND inputWindowHandle();
// Set while the user moves or sizes the input window.
extern bool inputMoving;

bool registerInputWindowClass();
// Creates the input window at the lower right of the frame's client area,
// hidden until a document window exists.
void createInputWindow();
// Destroys the input window and its bar (shutdown).
void destroyInputWindow();
// Shows the input window (a document window exists) or hides it (the last
// one closed); showing brings the bar in line with the current document.
void showInputWindow(bool show);
// Brings the input window, when shown, above the document windows, its
// siblings under the MDI client.
void raiseInputWindow();

// Fills the rectangle (right and bottom inside) with the active-caption colour.
void fillDragStrip(int left, int top, int right, int bottom);

desktop::LRESULT InputWndProc(desktop::HWND window, desktop::UINT message, desktop::WPARAM wParam,
                              desktop::LPARAM lParam);
