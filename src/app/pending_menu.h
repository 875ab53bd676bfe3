#pragma once
// Placeholders for windows of the frame that the windows helpers use before
// they exist: the scroll bars of the document windows, the input window and
// the floating palette window. Each gives the neutral result (no window); the
// code that builds them replaces them.
#include "desktop/types.h"

// Placeholder: scroll bar window 1 or 2 of the current document window.
// Returns nullptr until the document windows get their scroll bars.
desktop::HWND viewScrollBar(int bar);

// Placeholder: the input window and the floating palette window of the frame.
// Return nullptr until the frame creates them.
desktop::HWND inputWindowHandle();
desktop::HWND paletteWindowHandle();
