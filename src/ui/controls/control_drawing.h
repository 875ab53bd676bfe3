#pragma once
// Drawing steps shared by the controls.
#include <string>

#include "ui/controls/draw_surface.h"

// Narrows the clip of the surface's device context to the rectangle (right
// and bottom inside); false when nothing of it remains visible.
bool clipToRect(DrawSurface& surface, const RectI& rect);

// The font of a label or edit field: the size in points on the device,
// weight from bit 0 of style (bold), italic bit 1, underline bit 2.
desktop::HFONT makeControlFont(desktop::HDC dc, const std::string& face, int pointSize, int style);
