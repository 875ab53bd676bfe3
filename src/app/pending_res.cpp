#include "app/pending_res.h"

// Placeholder: no frame window yet.
desktop::HWND frameWindowHandle() { return nullptr; }

// Placeholder: no document, so an empty file name.
void currentDocumentFileName(char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
}

// Placeholder: no document, so an empty title.
void currentDocumentTitle(char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
}

// Placeholder: no document, so no plan view window.
bool isCurrentPlanViewWindow(desktop::HWND) { return false; }

// Placeholder: no document, nothing to clear.
void clearDocumentShiftHeld() {}

// Placeholder: the input bar does not exist until the frame creates it.
InputWControl* inputControl = nullptr;
