#pragma once
// The redraw of the active document's view: the plan view is drawn from the
// paper up (template, pond results, drawing grid, then every item with the
// selection highlights), on the current window target; the 3D views show
// their rendered images or the quick preview of a view being turned.

// The flag of the last redrawActiveView, which other drawing code reads.
extern unsigned char activeRedrawFlag;

// Redraws the current document's view by its view mode: the plan view (2)
// is drawn from the paper up; the quick mesh preview (4) is drawn into a
// metafile played on the window; the rendered 3D views (3, 5, 6) are
// rendered again when a site feature changed or their image is not valid,
// else their finished image is shown again.
void redrawActiveView(int flag);

// How many times redrawActiveView has run. The redraw paints over every mark
// drawn in XOR before it, so code that draws such a mark and draws it again
// to take it off skips the second drawing when this number moved between.
unsigned activeViewRedraws();

// What the redraw of a rendered 3D view calls to render it: render3d without
// a sink (1 done, 0 cancelled, 28 to 31 the arrow key that stopped it).
// Tests may put their own renderer in its place.
extern int (*renderActiveView3D)();

// The plan drawing proper, in the order raster template, pond results,
// drawing grid, items (the paste block first, then each table).
void redrawPlanView();
// What lies under the items: raster template, pond results, drawing grid.
void drawPlanUnderlay();

// True while the current tool is the zoom (700), pan and zoom (704) or
// 805 tool.
bool isNavigationMode();
