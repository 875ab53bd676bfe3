// The drafting tools that make straight items: a line by two points (90) or a
// chain of lines (91), a line through two points across the view (102), a
// parallel copy of a line (103), a line touching an arc or circle (104), a
// rectangle (702) and a polyline by nodes (703).
//
// Every tool is a state machine on the current document's ToolInputState:
// step -1 shows the first prompt, step 0 waits for the first point, higher
// steps count the points taken, and the tool returns to -1 after it inserts,
// finishes or is cancelled. While a construction runs the tool owns working
// records of its own (not in the document), filled from the document's
// defaults at the first point and shown as XOR feedback; an insertion copies
// them into the drawing database under a new operation serial.
#pragma once

#include "database/tool_input_state.h"

// Line by two points (mode 1, tool 90) or chained lines (mode 2, tool 91).
// Gives 1.
int lineTool(ToolEvent event, int mode);

// Line through two points, stretched over the visible part of the view (102).
int lineByPointsTool(ToolEvent event);

// Parallel copy of the line picked with the first click, placed by the
// second (103). A click that finds no line says so and beeps.
int parallelLineTool(ToolEvent event);

// Line touching the arc or circle picked with the first click, at the point
// of it nearest the cursor, stretched over the view (104).
int tangentLineTool(ToolEvent event);

// Rectangle by two corners of one side and the distance of the opposite
// side (702); a third point under one pixel from the second corner inserts
// the side as a line. Gives 0 for the finish event, else 1.
int rectangleTool(ToolEvent event);

// Polyline by nodes (703): a click on the first node closes it, a finish (a
// second click on the last node, or OK) ends it. Gives 1.
int polylineTool(ToolEvent event);

// The vertex-list working records of the rectangle and polyline tools are
// kept between constructions; this releases their vertex buffers (at the
// program's end, or to leave no buffer behind in a test).
void releaseLineToolRecords();
