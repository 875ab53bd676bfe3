#pragma once
// The caret: one per thread, owned by the window that made it (the focused
// edit field makes it, moves it with the insertion point and destroys it
// when it loses the focus). The owner draws it; this keeps where it is.
#include "desktop/types.h"

namespace desktop {

// Makes the caret for the window (replacing any other); bitmap is ignored.
bool CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
bool DestroyCaret();
// Moves the caret (client coordinates of its window).
bool SetCaretPos(int x, int y);
// Where the caret is, in its window's client coordinates; false without a caret.
bool GetCaretPos(Point* pt);
// The window that owns the caret (null: none).
HWND caretWindow();

}  // namespace desktop
