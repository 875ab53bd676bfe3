#pragma once
// Pictures of windows and of the screen, and PNG files of them.
#include <string>

#include "desktop/pixmap.h"
#include "desktop/types.h"

namespace desktop {

// Writes the pixels as an 8-bit RGB PNG file. False when the file cannot be written.
bool writePng(const Pixmap& pixels, const std::string& path);
// Reads an 8-bit RGB or RGBA PNG file (alpha is dropped). False for a missing or bad file.
bool readPng(const std::string& path, Pixmap* out);

// The window as it looks by itself: its frame, its client area and its visible
// children over it (windows of other trees that cover it are not included).
// With clientOnly, only the client area. False for a dead window.
bool captureWindow(HWND hwnd, Pixmap* out, bool clientOnly);
bool saveWindowPng(HWND hwnd, const std::string& path, bool clientOnly);
// The composed screen.
bool captureScreen(Pixmap* out);
bool saveScreenPng(const std::string& path);

}  // namespace desktop
