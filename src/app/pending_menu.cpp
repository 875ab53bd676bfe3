#include "app/pending_menu.h"

// Placeholder: the frame has not made its input and palette windows.
desktop::HWND inputWindowHandle() { return nullptr; }
desktop::HWND paletteWindowHandle() { return nullptr; }
