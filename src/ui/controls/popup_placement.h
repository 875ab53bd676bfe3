#pragma once
// Where pop-ups of the controls open on the screen.
#include "ui/controls/draw_surface.h"

// The rectangle moved wholly onto the screen rectangle when one of its
// corners lies off it (right and bottom edges exclusive).
RectI shiftOntoScreen(const RectI& rect, const RectI& screen);

// The colour pop-up of W x H pixels next to the control rectangle (already on
// the screen): positions 1 right of it, 2 left of it (past extraWidth and the
// margin), 3 right and bottom-aligned, 4 left and bottom-aligned; the first
// that lies wholly on the screen. When none fits (a pop-up larger than the
// screen) the last one tried, position 4, is kept. placement receives it.
RectI placeColourPopup(const RectI& control, int width, int height, int margin, int extraWidth,
                       const RectI& screen, int* placement);
