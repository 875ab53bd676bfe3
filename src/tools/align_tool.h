// The alignment read-outs (1200 on an item, 1201 perpendicular to it),
// started by the input bar's two buttons on top of a running tool: a click
// beside a line, an arc or circle, or a spline gives the interrupted tool
// its direction there, and the interrupted tool carries on.
#pragma once

#include "platform/value_records.h"
#include "database/tool_input_state.h"

// The point on the tangent of the circle about the centre through the
// point: (point.x - (centre.y - point.y), point.y + (centre.x - point.x)).
Point2D perpendicularPoint(Point2D point, Point2D centre);

// Codes 1200 and 1201 share the tool; it reads the current code. A click
// beside no suitable item shows 8005 with a beep and keeps waiting. Gives 1,
// or 0 for a finish.
int alignTool(ToolEvent event);
