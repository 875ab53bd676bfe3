// The tools that make fills and hatches (kind 14): by nodes (600), by a
// rectangle (601), by nodes at right angles (602) and by a click into a
// closed area (603).
//
// The tools follow the drafting tools' steps (tools/tool_steps.h). While a
// fill is under construction it is shown as feedback: its outline is drawn
// bold (the outline's flags carry the feedback bits), its hatch lines come
// only when it is inserted. An inserted fill gets its hatch lines and, when
// its defaults ask for one, its area label.
#pragma once

#include "database/tool_input_state.h"

// Fill by nodes (600): a click on the first node closes the outline after at
// least two more nodes; a finish (a second click on the last node, or OK)
// closes it from the last node. A node that continues the last edge straight
// on, or whose edge crosses an earlier one, beeps once and is refused (the
// result is then 0, else 1).
int fillPolygonTool(ToolEvent event);

// Fill by rectangle (601): two corners of one side, then the distance of the
// opposite side; a third point under one pixel from the second corner
// inserts the side as a line. Gives 0 for the finish event, else 1.
int fillRectangleTool(ToolEvent event);

// Fill by nodes at right angles (602): as 600, with each next edge offered
// at a right angle to the last; the finish closes the outline at right angles
// (dropping the last node of an even count). A refused node or finish gives 0.
int fillRightAngleTool(ToolEvent event);

// Fill of the closed area around a click (603): inside a section drawing the
// area between its profile lines, belonging to the drawing; elsewhere the
// area that the drawn items close around the point. A click in no closed
// area beeps once. Gives 1.
int fillByClickTool(ToolEvent event);

// Releases the working records of the fill tools (at the program's end, or
// to leave no buffer behind in a test).
void releaseFillToolRecords();
