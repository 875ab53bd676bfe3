// Turning the selection about a centre (901, and 902 for turned copies) and
// reflecting it about an axis through two points (903, and 904 for
// reflected copies). Both gather the selection with the items that go with
// it, show it under the cursor while the last point is found, apply the
// transform to every item as one operation and hand over to the selection
// tool.
#pragma once

#include "database/tool_input_state.h"

// The centre, a point giving the start direction, and the point giving the
// turned direction: the selection turns by the angle between the two
// directions, whatever their distances from the centre. Gives 1.
int rotateTool(ToolEvent event, int copy);

// Two points of the axis: the selection is reflected about the line through
// them. Gives 1.
int mirrorTool(ToolEvent event, int copy);
