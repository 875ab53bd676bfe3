// The drafting tools that make curved items: arcs and circles by their
// centre (200, and 201 with the default radius), through perimeter points
// (202), over a chord (206), chains of tangent arcs (203), circles and arcs
// touching picked lines and circles (204, 205, 208) and the fillet of two
// lines (207).
//
// Each tool is a state machine on the current document's ToolInputState
// (see tool_steps.h) with working records of its own, filled from the
// document's arc defaults at the first point and shown as feedback until
// they are inserted under a new operation serial. The constructions are the
// geometry kernel's (construction.h, tangent_circles.h). Every tool gives 1.
#pragma once

#include "database/tool_input_state.h"

// Arc or circle by centre, first end point and sweep (200): a second click on
// the first end point makes a full circle.
int arcByCentreTool(ToolEvent event);

// The same with the default arc radius (201): the end points lie on the
// circle of that radius in the direction of the cursor.
int arcByCentreRadiusTool(ToolEvent event);

// Arc or circle through two perimeter points and a third, then a sweep (202).
int arcByPerimeterTool(ToolEvent event);

// Chain of tangent arcs into one arc polyline (203); a second click on the
// last point finishes it.
int arcChainTool(ToolEvent event);

// Circle of the default radius touching two picked lines or circles (204).
int circleTouchingTwoTool(ToolEvent event);

// Circle touching three picked lines or circles (205).
int circleTouchingThreeTool(ToolEvent event);

// Chord by two points and the arc over it through a third point (206); the
// chord is inserted as a line with the arc.
int arcOverChordTool(ToolEvent event);

// Fillet of the default radius between two picked lines (207): both lines
// are trimmed to the arc, their dimensions follow, all in one operation.
int filletTool(ToolEvent event);

// Arc of the default radius touching two picked lines or circles, on the
// side of the cursor (208).
int arcTouchingTwoTool(ToolEvent event);

// Releases the vertex buffer of the arc chain's working record (at the
// program's end, or to leave no buffer behind in a test).
void releaseArcToolRecords();
