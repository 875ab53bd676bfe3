// Tools that set up the working frame rather than draw: the drawing grid's
// origin and angles by clicks (5001), the raster template's scale from a
// known distance (705) and its free rotation (950). They run on top of another tool and hand back to it
// when they end or are cancelled.
#pragma once

#include "database/tool_input_state.h"

// An origin, a point on the first axis and a point on the second axis: the
// drawing grid takes the origin, the first axis's angle as its angle and
// the angle from the first to the second axis (at most half a turn) as its
// axis angle. Settings the grid refuses beep for 600 ms and leave the old
// grid. A second or third point on the origin is refused. Gives 1.
int gridTool(ToolEvent event);

// Two points on the template and the distance between them typed into the
// r field: the view is zoomed about its centre, with the template held on
// the screen, so that the span between the points measures that distance.
// A distance that is not a positive number, or one whose zoom would leave
// the view's zoom range, beeps for 60 ms and waits for another. Gives 1.
int templateScaleTool(ToolEvent event);

// A centre, a point and where that point turns to: the raster template is
// turned about the centre by the angle between the two, its frame shown
// turning with the cursor. A point on the centre is refused. Gives 1.
int templateRotateTool(ToolEvent event);
