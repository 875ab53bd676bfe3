#pragma once
// Placeholders for services of the application frame and of the document
// record that the alerts and the cancel poll call before the frame and the
// document record exist. Each does nothing and gives the neutral result (no
// frame, no document open); the code that builds the frame and the document
// record replaces them.
#include "desktop/types.h"

// Placeholder: the frame window, owner of the message boxes. Returns nullptr.
desktop::HWND frameWindowHandle();

// Placeholder: the file name with its extension of the current document's
// path (getDocumentPathPart, part 2), copied into buffer (at most size - 1
// characters and a zero). Writes an empty text while no document is open.
void currentDocumentFileName(char* buffer, int size);

// Placeholder: the current document's title text, copied like the file name.
// Writes an empty text while no document is open.
void currentDocumentTitle(char* buffer, int size);

// Placeholder: true when the window is the current document's plan view
// window. Returns false while no document is open.
bool isCurrentPlanViewWindow(desktop::HWND window);

// Placeholder: clears the current document's Shift-held flag. Does nothing
// while no document is open.
void clearDocumentShiftHeld();

class InputWControl;
// Placeholder: the program-wide input bar (declared with InputWControl), made
// by the input window's creation; null until the frame creates it.
extern InputWControl* inputControl;
