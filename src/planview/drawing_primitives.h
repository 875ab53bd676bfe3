#pragma once
// The one current device context every view, tool and item drawer draws on
// (the draw target: a document window, a metafile for the quick 3D mesh view,
// or the printer DC of the page being printed), and the small set of drawing
// operations on it: background, pens by palette index and style code, mix
// modes for rubber bands, markers, arcs, filled shapes and rotated text.
// No device coordinate beyond +-16300 is handed to the device.
#include <cstdint>

#include "database/document_paper.h"
#include "database/drawing_services.h"
#include "desktop/types.h"
#include "platform/value_records.h"

// The program palette: 256 entries of red, green, blue. Index 0 is white,
// 1 black, 127 dark brown (128, 64, 0).
struct PaletteEntryRGB {
    std::uint8_t red = 0, green = 0, blue = 0;
};
extern PaletteEntryRGB paletteTable[256];
// Fills paletteTable from the program's "PALETTE" resource 128 when it is
// registered; false (table unchanged) when it is missing or malformed.
bool loadPaletteTable();
// The logical palette of paletteTable that window DCs select (made on first use).
desktop::HPALETTE programPalette();

// The current device context and its window and kind (0 window DC,
// 1 metafile DC, -1 none).
extern desktop::HDC currentDrawingDC;  // declared also in view_services.h
desktop::HWND currentDrawWindow();
int currentDrawKind();

// Makes the window's DC (kind 0) or a new metafile DC (kind 1) current;
// a null window makes no DC current (kind -1). Returns the kind in force.
int selectDrawTarget(desktop::HWND window, int kind);
// Fills the client area less the scroll bars with the paper colour.
void fillViewBackground();
void drawRectangle(int left, int top, int right, int bottom);
void focusWindow(desktop::HWND window);

// The pens, mix modes, device lines, markers, arcs and filled shapes are
// drawn here and reached through the drawing services of the engine
// (database/drawing_services.h); the paper colours of a document are in
// database/document_paper.h.
desktop::Color paletteColor(int index);  // declared also in view_services.h

// Text: 0 when the font cannot be made, 2 when it cannot be selected, 1 on
// success; each success is paired with one endViewText.
int beginViewText(double height, double width, double angleDegrees, double orientationDegrees, int weight,
                  int colour, int alignment);
void endViewText();
void drawTextInBox(const char* text, int left, int top, int width, int height);

// Cursor.
void getCursorClientPos(desktop::Point* point, desktop::HWND window);
void setCursorClientPos(int x, int y, desktop::HWND window);
void nopDrawHook();
