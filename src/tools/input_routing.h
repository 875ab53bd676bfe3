// The road from the mouse and the keyboard to the tools: cursor tracking turns
// a mouse position in the plan view into a snapped world point and chooses the
// cursor shape; the router takes an input event with its point, applies the
// input constraints, keeps the input-bar values up to date and hands the tool
// its ToolEvent through the dispatcher.
//
// Everything runs on the thread of the message loop; no event is queued, each
// is handled to its end (re-routing included) before the next message.
#pragma once

#include <cstdint>

#include "platform/value_records.h"
#include "plateaus/level_polyline.h"

// The kinds of input event the router takes.
enum RouteKind : int {
    kRouteMove = 0,             // the cursor moved (or re-routing after a change)
    kRouteRelease = 1,          // the left button was released
    kRoutePoint = 2,            // the left button was pressed: a point at the cursor
    kRouteFinish = 3,           // a click on the reference point: finish there
    kRouteCancel = 5,           // Esc, right button, Cancel, cancelTool
    kRouteOk = 6,               // the input bar's OK: finish at the reference point
    kRouteEnter = 7,            // Enter: a point at the typed cursor point
    kRouteTyped = 9,            // a typed value was taken over into the cursor point
    kRouteShiftLock = 10,       // Shift went down: lock the direction
    kRouteShiftUnlock = 11,     // Shift went up
    kRouteRelativeOff = 12,     // a relative mode went off: toggle the markers
    kRouteRelativeOn = 13,      // a relative mode went on: toggle the markers
    kRouteModesChanged = 14,    // the relative modes changed: re-route as a move
    kRouteCenterlineMode = 16,  // the road or path mode changed
    kRouteSpace = 17,           // the space bar
};

// What trackCursor is told besides the move, release, press and cancel kinds.
inline constexpr int kTrackForgetCursor = 15;

// Turns the mouse position (client pixels of the active document window) into
// the raw point of the tool input state and routes it with the kind: 0 move,
// 1 button released, 2 button pressed, 5 cancel; 15 only forgets the cursor
// id so that the next tracking sets the cursor again. In the plan view (and
// for the navigation tools) the point is snapped to the drawing grid or, when
// the grid does not snap it, by the snap search, and the cursor shows what
// was found.
void trackCursor(int x, int y, int kind);

// Routes an input event of the kind (RouteKind) with its world point.
void routeEvent(int kind, Point2D point);

// Routes an event of the kind with the current cursor point.
void postEvent(int kind);

// A copy of the raw point of the tool input state (origin without a document).
Point2D getCursorPoint();

// The length from which a segment to the cursor point counts as one: a pixel
// of the view for a point of the mouse; for a typed point (held while the
// mouse stays where it put it) a world length far below any drawing's
// precision, so that typed geometry does not depend on the zoom.
double leastSegmentLength();

// The cursor id trackCursor set last; -1 when none is set.
int currentCursorId();

// The world point of the user origin: the point the input bar shows as 0, 0.
Point2D userOriginPoint();
