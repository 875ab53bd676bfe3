#pragma once
// Placeholders for windows of the frame that the windows helpers use before
// they exist: the input window and the floating palette window. Each gives
// the neutral result (no window); the code that builds them replaces them.
#include "desktop/types.h"

// Placeholder: the input window and the floating palette window of the frame.
// Return nullptr until the frame creates them.
desktop::HWND inputWindowHandle();
desktop::HWND paletteWindowHandle();
