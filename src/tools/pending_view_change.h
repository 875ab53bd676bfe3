#pragma once
// Placeholders for the tool services that the plan view's zoom, pan and
// redraw call before the view-change bracket exists. Each does nothing and
// gives the neutral result; the tools code replaces them.

// Placeholder for beginViewChange(code): saves the prompt and the scroll
// bars before a view change. Does nothing.
void beginViewChange(int code);

// Placeholder for endViewChange(code): resets the scroll bars, pops the
// prompt and resumes the current tool after a view change. Does nothing.
void endViewChange(int code);

// Placeholder for starting the interactive zoom tool: the current and
// previous tool codes become 700, the tool idle with step -1. Does nothing.
void startZoomTool();
