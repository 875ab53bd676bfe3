// The view-change bracket and the tool-state copies around it.
//
// Every zoom, pan, fit or redraw of the plan view runs between
// beginViewChange and endViewChange. Between the two the interrupted tool's
// input state waits in the document's view-change copy, its feedback in the
// holding block and its prompts on the prompt stack; endViewChange puts them
// back and sends the tool a redraw event, so that a construction half-way
// through survives the change and shows its rubber band again. The
// navigation tools (700, 704, 805) run inside such a bracket themselves.
#pragma once

#include "database/tool_input_state.h"

// The mode that puts the saved scroll bars back (Previous View) instead of
// centring them.
inline constexpr int kViewChangeKeepScrollBars = 6;

// Before a view change: a navigation tool only loses its feedback; any other
// tool's state, feedback and prompts are set aside. The keyboard returns to
// the view; unless mode is kViewChangeKeepScrollBars the scroll bars' ranges
// and positions are kept.
void beginViewChange(int mode);

// After a view change: the scroll bars are put back (mode
// kViewChangeKeepScrollBars) or centred on ranges from the view's size; the
// state set aside comes back with its prompts, the normal cursor shows and
// the tool gets a redraw event, then the cursor is tracked again. Without a
// state set aside the current tool's state stays as it is.
void endViewChange(int mode);

// Replaces the document's tool input state by the copy, redrawing the
// reference marker as each state shows it; the modifier keys are read again
// and the input bar follows the state.
void restoreToolInputState(const ToolInputState& copy);

// Keeps the whole tool input state in the document's drag copy, for the
// end of a paste.
void saveToolStateForDrag();

// The end of a paste: the state kept by saveToolStateForDrag comes back
// with its prompts, the feedback goes, the normal cursor shows and the
// cursor is tracked again.
void endPasteDrag();

// The interactive zoom: the zoom rectangle tool (700) becomes current,
// idle and not started.
void startZoomTool();
