#include "app/pending_menu.h"

// Placeholder: the frame has not made its input window.
desktop::HWND inputWindowHandle() { return nullptr; }
