// The text tool (300): a click on a text of the drawing edits its text, a
// click elsewhere places a new text there; both ask for the text in the
// text entry dialog. Texts that label a contour line or a fill are not
// edited here: a click on one of them (and on no other text) beeps.
#pragma once

#include "database/tool_input_state.h"

// Gives 1.
int textTool(ToolEvent event);
