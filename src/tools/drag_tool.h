// The move of the selection by a vector given by two points: tools 905
// (move) and 906 (move a copy), and the move that the selection tool drives
// with the mouse. The selection with its linked pieces follows the cursor
// as a preview from the reference point and lands at the next point.
#pragma once

#include "database/tool_input_state.h"

// The tool function. externalStep null: tools 905 and 906, on the document's
// step, and tool 900 becomes current when the tool ends. Otherwise the step
// lives in *externalStep (the selection tool's drag state, -2 to start from
// the reference point of the input state) and the current tool stays. True
// when the move ended (placed or cancelled) with this event.
bool dragTool(ToolEvent event, int copy, int* externalStep);
