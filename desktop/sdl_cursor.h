#pragma once
// The program's cursors as SDL cursors for the real window: a cursor loaded
// from the resources becomes a colour cursor with its own image and hot spot,
// a system cursor the SDL cursor of the same kind.
#include "desktop/cursor.h"

struct SDL_Surface;
struct SDL_Cursor;

namespace desktop {

// A new 32-bit ARGB surface of the cursor's image: its colours, opaque where
// the cursor draws and fully transparent elsewhere. nullptr for a system
// cursor or a cursor without an image. The caller frees it.
SDL_Surface* makeCursorSurface(const Cursor& cursor);

// A new SDL cursor showing the cursor (nullptr when SDL cannot make it). The
// caller frees it.
SDL_Cursor* makeSdlCursor(const Cursor& cursor);

}  // namespace desktop
