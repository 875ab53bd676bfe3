// The selection tool (900), current whenever no drawing tool is: it selects
// items by click, Shift-click and rectangle, drops the selection on a click
// on empty paper or Esc, hands a press on a grip of the single selected item
// to the grip editor, moves the selection through the drag tool, and shows
// or hides the tangent vectors of a selected spline, freehand line or
// contour with Ctrl+Shift.
//
// The dispatcher also sends it single events of a drawing tool that has not
// started (a click while anything is selected, a Shift-click), so it works
// on the document's step whatever tool is current.
#pragma once

#include "database/tool_input_state.h"

// The tool function of 900. Gives 1.
int relocateTool(ToolEvent event);

// True when a document window is active and the selection holds an item
// with grips (selectedItemsHaveGrips).
bool selectionHasGrips();
