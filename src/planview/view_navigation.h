#pragma once
// Changing the view window of the current view mode: fit to the drawing,
// zoom in and out about the middle of the window or by a rectangle, pan,
// zoom about a point and swapping back to the previous view.  Every change
// keeps the values before it beside the current ones (so Previous View can
// swap them back) and ends with the redraw of the active view.

#include "platform/value_records.h"

// The zoom rectangle a zoom applies: two device points in client
// coordinates, filled by the zoom tool or by the zoom commands.
struct PendingZoomRect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
extern PendingZoomRect pendingZoomRect;
// 1 zoom in, 2 zoom out: what the zoom tool does with its rectangle.
extern int zoomSubMode;

// Zooms of 1000 or more are refused.
inline constexpr double kMaxZoom = 1000.0;

// Rebuilds the 48 drawing tiles over the part of the world the plan view
// shows (the window's client area less the scroll bars).
void refreshPlanTiles();
// The same for a document just read, whose view came back from its file:
// the items keep the masks they were saved with, and those saved without
// one get theirs from the new tiles.
void tilePlanViewOfReadDocument();

// Fit in Window and the first display of a view: the view takes the extent
// of the items on visible layers; an empty extent keeps the previous one.
void resetViewToExtents();

// Without `immediate` the zoom tool is started; with it the view zooms about
// the middle half of the window (a refused zoom leaves the view unchanged
// and is reported).
void zoomInCommand(bool immediate);
void zoomOutCommand(bool immediate);

// Apply the pending zoom rectangle.  applyZoomWindow gives false, without
// redrawing, when the zoom would reach kMaxZoom.
bool applyZoomWindow();
// Tells the user why a zoom in was refused: the limit's text on the two
// prompt lines, over the prompt it sets aside, and the refusal beep. Called after the view change is over, so
// the text is not popped with the prompts the change set aside.
void reportRefusedZoom();
// Puts back the prompt that a refused zoom's message covers; the view's
// redraw does it, so that the message goes once the view has changed.
void withdrawRefusedZoomMessage();
void applyZoomOut();

// Moves the view by the device drag (x1, y1) -> (x2, y2).
void panView(int x1, int y1, int x2, int y2);

// Scales the zoom by |c - d| / |a - b| and keeps world point a on the
// device position c had.
void zoomViewAbout(Point2D a, Point2D b, Point2D c, Point2D d);

// Swaps the current and previous view values.
void previousView();

// Copy the view windows of modes 2 to 5 and the pending zoom rectangle to
// and from their saved copies.
void storeViewWindow();
void restoreViewWindow();
