#pragma once
// What the picture windows of Help (the splash, the About box and the
// shortcut window) share: their pictures from the resources, drawn at their
// own size, and a client area the size of a picture centred on the screen.
#include <string_view>

#include "desktop/types.h"

// The bitmap resource of that name or id; null when there is none.
desktop::HBITMAP loadPictureResource(std::string_view name);
desktop::HBITMAP loadPictureResource(int id);

// Copies the whole picture to (x, y) of the device context.
void drawPicture(desktop::HDC dc, desktop::HBITMAP picture, int x, int y);

// Sizes the window so that its client area is the given size, centred on the
// full-screen work area.
void placeClientCentred(desktop::HWND window, desktop::Size client);
