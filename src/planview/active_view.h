#pragma once
// The redraw of the active document's view: the plan view is drawn from the
// paper up (template, pond results, drawing grid, then every item with the
// selection highlights), on the current window target.

// The flag of the last redrawActiveView, which other drawing code reads.
extern unsigned char activeRedrawFlag;

// Redraws the current document's view by its view mode.  Only the plan view
// (mode 2) is drawn; the 3D modes are left as they are.
void redrawActiveView(int flag);

// The plan drawing proper, in the order raster template, pond results,
// drawing grid, items (the paste block first, then each table).
void redrawPlanView();

// True while the current tool is the zoom (700), pan and zoom (704) or
// 805 tool.
bool isNavigationMode();
