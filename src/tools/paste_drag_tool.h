// Placing a paste (tool 1140): the items the paste command put into the
// document's paste block are shown in a frame; a press inside the frame
// drags them, a click outside it or OK drops them into the drawing as new
// items, Esc throws them away. Either way the tool that was current before
// the paste comes back with its input state.
#pragma once

#include <cstdint>

#include "database/tool_input_state.h"

// The tool function of 1140. Gives 1.
int pasteDragTool(ToolEvent event);

// Makes the paste tool current over the filled paste block: the current
// tool's state is kept for the end of the paste, the block is shown and
// the tool gets its first event. Gives 1.
std::int32_t startPasteDrag();
