// The zoom rectangle (700), the zoom-and-pan rectangles (704) and the pan by
// a drag vector (805): tools that
// change the view while another tool waits. The command that starts them
// opens the view-change bracket; when they end they close it, so the
// interrupted tool carries on with its construction.
#pragma once

#include "database/tool_input_state.h"

// Two corners zoom the view into the rectangle, or out of the view by it,
// as the zoom command chose. Gives 1.
int zoomTool(ToolEvent event);

// A source rectangle and a target rectangle of the same proportions: the
// view changes so that what the source shows comes to lie in the target.
// Gives 1.
int zoomPanTool(ToolEvent event);

// A start and an end point: the view shifts by the vector between them. An
// end point on the start point is refused with a beep. Gives 1.
int panTool(ToolEvent event);
