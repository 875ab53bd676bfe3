// What the document files ask of the window floor: where the view window
// stands in the frame and putting it back there, the raster template's
// display bitmap and the View menu's template items. The floor that owns the window fills documentFileServices
// in at start-up (app/frame.cpp); unset, the view stands nowhere (an empty
// rectangle), and every other call does nothing, so the files are read and
// written without a window.
#pragma once

#include "desktop/types.h"

struct DocumentFileServices {
    void (*viewRectInFrame)(desktop::Rect* out) = nullptr;
    bool (*placeViewWindow)(int left, int top, int right, int bottom) = nullptr;
    // Builds the template's display bitmap again at its stored angle.
    void (*rebuildTemplateBitmap)() = nullptr;
    void (*releaseTemplateBitmap)() = nullptr;
    void (*updateViewMenuState)() = nullptr;
};
extern DocumentFileServices documentFileServices;

// ---- The services as the document files call them ------------------------------
// Each forwards to documentFileServices and does nothing where it is unset.

// The view window's rectangle in the frame's client area; empty without one.
void viewRectInFrameForFile(desktop::Rect* out);
// Puts the view window back at the rectangle a document records.
void placeViewWindowFromFile(int left, int top, int right, int bottom);
void rebuildTemplateDisplay();
void releaseTemplateDisplay();
// Brings the View menu's template items in line with the document.
void updateTemplateMenuState();
