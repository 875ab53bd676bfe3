#pragma once
// World lines, circles and arcs drawn as device segments with the current pen,
// through the views' world-to-device transforms (database/view_mapping.h).
#include "database/view_mapping.h"

// Lines, circles and arcs in world units drawn with the current pen.
void drawWorldLine(double x1, double y1, double x2, double y2);
void drawWorldLine3D(double x1, double y1, double z1, double x2, double y2, double z2);
void drawCircleSegments(double cx, double cy, double r);
// Angles in radians, counter-clockwise from a0 to a1 (a1 below a0 adds a
// turn). A sweep beyond a full turn draws the turn once; angles that are not
// finite draw nothing.
void drawArcSegments(double cx, double cy, double r, double a0, double a1);
