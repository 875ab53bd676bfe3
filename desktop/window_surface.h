#pragma once
// The seam between the window system and the drawing code. The window system
// (window.cpp) implements these; the device contexts of windows use them.
#include "desktop/pixmap.h"
#include "desktop/types.h"

namespace desktop {

// The backing store of the window's client area (its size is the client size),
// or nullptr for a null or destroyed window.
Pixmap* windowClientPixmap(HWND hwnd);

// The backing store of the whole window (client area plus frame and caption),
// or nullptr. Non-client drawing of the program's own frames goes here.
Pixmap* windowFramePixmap(HWND hwnd);

// Offset of the client area's top-left inside the whole window.
Point windowClientOffset(HWND hwnd);

// Tells the window system that drawing changed pixels of the client area, so
// the screen is recomposed (the display backend presents it on the next pump).
void windowPixelsChanged(HWND hwnd);

// The whole screen's composed pixels (for screen device contexts and screenshots).
Pixmap* screenPixmap();

}  // namespace desktop
