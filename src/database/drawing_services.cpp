/*
 * Passes the engine's drawing calls on to the functions stored in one shared global table. Calls
 * without a result go through a single template that skips an empty slot, while the two pen
 * queries do their own test because they need an answer in that case.
 */
#include "database/drawing_services.h"

// The slots start as constant null pointers, so this object is ready before dynamic initialisation
// begins and cannot wipe out slots that another file's start-up code has filled.
DrawingServices drawingServices;

namespace {

// The answers of the pen queries while no device context's owner is there:
// the solid black pen a fresh start has.
constexpr int kUnsetPenStyle = 0;
constexpr int kUnsetPenColour = 1;

// Calls the service when it is set.
template <auto slot, typename... Args>
void forward(Args... args) {
    // The slot is a pointer to member fixed at compile time, but its content is read at each call,
    // so a service set later takes effect at once.
    if (auto call = drawingServices.*slot) call(args...);
}

}  // namespace

void selectPen(int colour, int styleCode, double width) {
    forward<&DrawingServices::selectPen>(colour, styleCode, width);
}

void restorePen() { forward<&DrawingServices::restorePen>(); }

int currentPenStyle() {
    return drawingServices.currentPenStyle ? drawingServices.currentPenStyle() : kUnsetPenStyle;
}

int currentPenColor() {
    return drawingServices.currentPenColor ? drawingServices.currentPenColor() : kUnsetPenColour;
}

void setRasterOp(int code) { forward<&DrawingServices::setRasterOp>(code); }

void drawDeviceLine(int x1, int y1, int x2, int y2) {
    forward<&DrawingServices::drawDeviceLine>(x1, y1, x2, y2);
}

void setPixelClipped(int x, int y, int colour) { forward<&DrawingServices::setPixelClipped>(x, y, colour); }

void invertGrip(double x, double y) { forward<&DrawingServices::invertGrip>(x, y); }

void drawPointMarker(double x, double y, int size, int type, int colour) {
    forward<&DrawingServices::drawPointMarker>(x, y, size, type, colour);
}

void drawArc(double cx, double cy, double r, double startDegrees, double endDegrees) {
    forward<&DrawingServices::drawArc>(cx, cy, r, startDegrees, endDegrees);
}

void drawFilledTriangle(Point2D p1, Point2D p2, Point2D p3, Point2D p4, int colour) {
    forward<&DrawingServices::drawFilledTriangle>(p1, p2, p3, p4, colour);
}

void drawFilledPie(double cx, double cy, double r, double a0, double a1, int fillColour, int penColour) {
    forward<&DrawingServices::drawFilledPie>(cx, cy, r, a0, a1, fillColour, penColour);
}

void drawFilledPolygon(const Point2D* points, int count, int fillColour, int penColour, bool copyMode) {
    forward<&DrawingServices::drawFilledPolygon>(points, count, fillColour, penColour, copyMode);
}
