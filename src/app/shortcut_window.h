#pragma once
// The shortcut window of Help (class "Help"): it pages through the pictures
// of the keyboard shortcuts ("PAGE1", "PAGE2", ...) with Previous and Next
// buttons, and closes when it loses the focus or a key is pressed.
#include "desktop/types.h"

inline constexpr const char* kHelpClass = "Help";

// The page buttons: 62 x 20 pixels.
constexpr int kPageButtonWidth = 62;
constexpr int kPageButtonHeight = 20;
constexpr int kPreviousButton = 1;
constexpr int kNextButton = 2;
// At most this many pages are loaded.
constexpr int kMaxShortcutPages = 100;

// Registers the "Help" class; false when it cannot be registered.
bool registerHelpClass();

// Creates the shortcut window owned by the frame.
desktop::HWND createShortcutWindow();

// The current page (1-based) and the number of pages of a shortcut window;
// 0 for any other window.
int shortcutPage(desktop::HWND window);
int shortcutPageCount(desktop::HWND window);
// The rectangle of the Previous (1) or Next (2) button in client coordinates.
desktop::Rect pageButtonRect(desktop::HWND window, int which);

// Draws a page button raised or pressed, its text greyed or not.
void drawPageButton(desktop::HWND window, int which, bool raised, bool greyed);

desktop::LRESULT HelpWndProc(desktop::HWND window, desktop::UINT message, desktop::WPARAM wParam,
                             desktop::LPARAM lParam);
