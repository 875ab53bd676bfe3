#pragma once
// Placeholders for the application frame's globals and services that the
// windows helpers use before the frame, its document windows and the input
// and palette windows exist. Each does nothing and gives the neutral result
// (no menu, no window, no document); the code that builds the frame replaces
// them.
#include "desktop/types.h"

// Placeholder: the frame's main menu (menu resource 1, loaded at start-up).
// Null until the frame loads it.
extern desktop::HMENU mainMenu;

// Placeholder: the user-interface font settings read at start-up (face name
// and height in pixels). Empty face and 0 until the start-up reads them.
extern char uiFontFace[256];
extern int uiFontSize;

// Placeholder: the current document's view window (the active document
// window). Returns nullptr while no document is open.
desktop::HWND currentDocumentWindow();

// Placeholder: scroll bar window 1 or 2 of the current document window.
// Returns nullptr while no document is open.
desktop::HWND viewScrollBar(int bar);

// Placeholder: returns the document-window-created flag and clears it.
// Returns false (no window was being created).
bool takeWindowCreatedFlag();
// Placeholder: sets the document-window-created flag. Does nothing.
void setWindowCreatedFlag();

// Placeholder: the input window and the floating palette window of the frame.
// Return nullptr until the frame creates them.
desktop::HWND inputWindowHandle();
desktop::HWND paletteWindowHandle();

// Placeholder: calls fn for every document window of the frame. Calls nothing
// (no document window is open).
void forEachDocumentWindow(void (*fn)(desktop::HWND window, void* argument), void* argument);
