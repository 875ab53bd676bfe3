#include "app/pending_menu.h"

// Placeholder: the frame has not made its palette window.
desktop::HWND paletteWindowHandle() { return nullptr; }
