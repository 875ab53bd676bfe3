#include "app/pending_menu.h"

// Placeholder: no main menu until the frame loads it.
desktop::HMENU mainMenu = nullptr;

// Placeholder: the font settings are read by the start-up.
char uiFontFace[256] = "";
int uiFontSize = 0;

// Placeholder: no document open, so no view window.
desktop::HWND currentDocumentWindow() { return nullptr; }

// Placeholder: no document window, so no scroll bars.
desktop::HWND viewScrollBar(int) { return nullptr; }

// Placeholder: no document window is being created.
bool takeWindowCreatedFlag() { return false; }

// Placeholder: nothing to set.
void setWindowCreatedFlag() {}

// Placeholder: the frame has not made its input and palette windows.
desktop::HWND inputWindowHandle() { return nullptr; }
desktop::HWND paletteWindowHandle() { return nullptr; }

// Placeholder: no document windows to visit.
void forEachDocumentWindow(void (*)(desktop::HWND, void*), void*) {}
