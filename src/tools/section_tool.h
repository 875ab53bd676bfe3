// The section line (801): two points give the line across the site, a third
// places its section drawing. The line and the drawing are inserted
// together as one operation, linked by the line's link id.
#pragma once

#include "database/tool_input_state.h"

// Gives 1.
int sectionTool(ToolEvent event);
