#pragma once
// The picture windows of the class "About": the splash window that stands
// while the program starts, and the About box of Help > About. Both show the
// program's main picture; the About box adds its second picture, the build
// date and a list picture that scrolls up one row every 40 ms.
#include <cstdint>
#include <string>

#include "desktop/types.h"

inline constexpr const char* kAboutClass = "About";

// Kinds of an "About" window, passed as its creation data.
constexpr std::intptr_t kAboutKindSplash = 1;
constexpr std::intptr_t kAboutKindBox = 2;

// The picture resources of the two windows.
inline constexpr const char* kSplashPicture = "SPLASH";
inline constexpr const char* kAboutSecondPicture = "ABOUT2";
inline constexpr const char* kAboutListPicture = "ABOUTLIST";

// The build date the About box shows.
inline constexpr const char* kBuildDate = __DATE__;

extern desktop::HWND splashWindow;

// Registers the "About" class; false when it cannot be registered.
bool registerAboutClass();

// true: creates the splash window when there is none yet and shows it (when
// its picture is there, the window is painted at once); false: posts a close
// to the splash window, when there is one.
void showSplash(bool show);

// Creates an "About" window of that kind (splash or About box) owned by the
// frame; null for any other kind or when the window cannot be made.
desktop::HWND createAboutWindow(std::intptr_t kind);

// Help > About (which 1) or the shortcut window of Help (which 2). Returns
// the new window.
desktop::HWND createHelpWindow(int which);

// The text of a menu item without its "&" marks, cut at its first "(".
std::string stripMenuText(const std::string& text);

// The colour with red, green and blue all 25 x n, modulo 256.
desktop::Color greyLevel(int n);

// The row of the list picture at the top of the About box's list area.
extern int aboutScrollRow;
// One scroll step of the list picture of an About box into its area: the rows
// from aboutScrollRow down, wrapping to the picture's first row; then the
// next row becomes the top one.
void scrollBlit(desktop::HWND window);

desktop::LRESULT AboutWndProc(desktop::HWND window, desktop::UINT message, desktop::WPARAM wParam,
                              desktop::LPARAM lParam);
