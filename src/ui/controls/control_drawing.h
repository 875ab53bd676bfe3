#pragma once
// Drawing steps shared by the controls.
#include "ui/controls/draw_surface.h"

// Narrows the clip of the surface's device context to the rectangle (right
// and bottom inside); false when nothing of it remains visible.
bool clipToRect(DrawSurface& surface, const RectI& rect);
