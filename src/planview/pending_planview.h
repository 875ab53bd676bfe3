#pragma once
// Placeholders for the active view redraw, which the drawing grid calls
// before the redraw of the plan view exists. Each does nothing; the code
// that builds the redraw replaces them.

// Placeholder for redrawActiveView(mode): redraws the active document
// window's view. Does nothing.
void redrawActiveView(int mode);

// Placeholder for switchView(kind): shows the document in the view kind (2
// the plan view), which redraws it.  Does nothing.
void switchView(int kind);
