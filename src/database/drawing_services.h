// What the drawing code of the engine draws with: the pen, the mix mode,
// device lines and pixels, markers, arcs and filled shapes of the current
// device context, which the plan view's floor owns. That floor fills
// drawingServices in before main runs (planview/drawing_primitives.cpp);
// unset, every call draws nothing and the pen queries answer a solid black
// pen, so the engine runs without a window.
#pragma once

#include "platform/value_records.h"

// The drawing operations, each set by the owner of the device context.
struct DrawingServices {
    void (*selectPen)(int colour, int styleCode, double width) = nullptr;
    void (*restorePen)() = nullptr;
    int (*currentPenStyle)() = nullptr;
    int (*currentPenColor)() = nullptr;
    void (*setRasterOp)(int code) = nullptr;
    void (*drawDeviceLine)(int x1, int y1, int x2, int y2) = nullptr;
    void (*setPixelClipped)(int x, int y, int colour) = nullptr;
    void (*invertGrip)(double x, double y) = nullptr;
    void (*drawPointMarker)(double x, double y, int size, int type, int colour) = nullptr;
    void (*drawArc)(double cx, double cy, double r, double startDegrees, double endDegrees) = nullptr;
    void (*drawFilledTriangle)(Point2D p1, Point2D p2, Point2D p3, Point2D p4, int colour) = nullptr;
    void (*drawFilledPie)(double cx, double cy, double r, double a0, double a1, int fillColour,
                          int penColour) = nullptr;
    void (*drawFilledPolygon)(const Point2D* points, int count, int fillColour, int penColour,
                              bool copyMode) = nullptr;
};
extern DrawingServices drawingServices;

// ---- The drawing operations as the program calls them ----------------------------
// Each forwards to drawingServices and does nothing where it is unset.

// Pens: colour is a palette index (0 the plan paper colour); style -1 dashed,
// -2 dotted on paper and solid on the screen, 0 or more solid (remembered for
// the line-style drawer); width in device units, truncated.
void selectPen(int colour, int styleCode, double width);
void restorePen();
// The style and colour of the pen selectPen made last (0 and 1 unset).
int currentPenStyle();
int currentPenColor();
// Drawing-mode code to mix mode (1 and 10 not-xor, 8 copy, ...).
void setRasterOp(int code);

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
