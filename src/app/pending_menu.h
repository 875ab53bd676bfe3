#pragma once
// Placeholder for a window of the frame that the windows helpers use before
// it exists: the input window. It gives the neutral result (no window); the
// code that builds the input window replaces it.
#include "desktop/types.h"

// Placeholder: the input window of the frame. Returns nullptr until the frame
// creates it.
desktop::HWND inputWindowHandle();
