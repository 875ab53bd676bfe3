#pragma once
// Placeholder for the floating palette window of the frame, which the windows
// helpers use before it exists. It gives the neutral result (no window); the
// code that builds the palette window replaces it.
#include "desktop/types.h"

// The input window of the frame; null before the frame creates it.
desktop::HWND inputWindowHandle();
// Placeholder: the floating palette window. Returns nullptr until the frame
// creates it.
desktop::HWND paletteWindowHandle();
