#pragma once
// Rectangle tests of the drawing database that the curve-segment code asks.
// Both expect an ordered rectangle.

struct LineItem;
struct CircleItem;

// True when either end point of the line lies inside the rectangle or the
// segment crosses one of its edges.
bool lineInRect(const LineItem& line, double left, double bottom, double right, double top);
// True when the circle or arc touches the rectangle; a non-zero flag makes
// the centre lying inside the rectangle count as a hit.
bool arcInRect(const CircleItem& arc, double left, double bottom, double right, double top,
               int flag);
