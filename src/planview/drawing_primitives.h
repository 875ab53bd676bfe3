#pragma once
// The one current device context every view, tool and item drawer draws on
// (the draw target: a document window, a metafile for the quick 3D mesh view,
// or the printer DC of the page being printed), and the small set of drawing
// operations on it: background, pens by palette index and style code, mix
// modes for rubber bands, markers, arcs, filled shapes and rotated text.
// No device coordinate beyond +-16300 is handed to the device.
#include <cstdint>

#include "desktop/types.h"
#include "platform/value_records.h"

struct DocumentRecord;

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

// Pens: colour is a palette index (0 the plan paper colour); style -1 dashed,
// -2 dotted on paper and solid on the screen, 0 or more solid (remembered for
// the line-style drawer); width in device units, truncated.
void selectPen(int colour, int styleCode, double width);
void restorePen();
int currentPenStyle();
int currentPenColor();
// Drawing-mode code to mix mode (1 and 10 not-xor, 8 copy, ...).
void setRasterOp(int code);
desktop::Color paletteColor(int index);  // declared also in view_services.h

// The paper colour indexes of a document's plan and 3D views.
struct DocumentPaper {
    int plan = 0;
    int view3D = 0;
    desktop::Point lastCursor;
};
DocumentPaper* documentPaper(DocumentRecord* doc);
void releaseDocumentPaper(DocumentRecord* doc);
int planPaperColourIndex();    // declared also in view_services.h
int view3DPaperColourIndex();  // declared also in view_services.h

// Device lines and pixels.
void drawDeviceLine(int x1, int y1, int x2, int y2);
void setPixelClipped(int x, int y, int colour);
// World points.
void invertGrip(double x, double y);
void drawPointMarker(double x, double y, int size, int type, int colour);
void drawArc(double cx, double cy, double r, double startDegrees, double endDegrees);
void drawFilledTriangle(Point2D p1, Point2D p2, Point2D p3, Point2D p4, int colour);
void drawFilledPie(double cx, double cy, double r, double a0, double a1, int fillColour, int penColour);
void drawFilledPolygon(const Point2D* points, int count, int fillColour, int penColour, bool copyMode);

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
