// The point read-out box of the surface scan tools, and the cursor of a
// document window's drawing area.
//
// While the scan tools (1301, 1302) follow the cursor over the plan view, a
// small box beside it shows the model x, y and elevation z of the point under
// it, each with an arrow telling whether the value rose, fell or stayed since
// the previous position.  The box is drawn straight onto the view window over
// a saved copy of the pixels beneath it (the off-screen buffer of
// view_bitmaps.h), so it moves and disappears without a redraw; a short
// leader line, drawn in NOT-XOR, joins the cursor point and the box.
//
// One box at a time, program-wide, on the thread of the message loop.
#pragma once

#include <cstdint>

#include "desktop/types.h"
#include "platform/value_records.h"

// Codes of PointReadout3D: show the box; any other code hides it.
inline constexpr int kReadoutShow = 6;
inline constexpr int kReadoutHide = 24;
// The device point and origin of a hidden box.
inline constexpr int kReadoutHiddenCoordinate = -32000;

// Shows the box for the model point at the device point (code kReadoutShow)
// or hides it (any other code, or the point outside the site boundary, or a
// view other than the plan view).  True when the box was drawn.
bool PointReadout3D(desktop::Point device, const Point3D& model, int code);

// Hides the box when a document window is open and a scan tool (1301, 1302)
// is current.
void hidePointReadout3D();

// The cursor resource id of the drawing area for the current tool.
int chooseViewCursor();

// The box as it stands: the window showing it (null when hidden), its
// origin, its last drawn rectangle (left, top, right, bottom), the height of
// its slot and the corner of the cursor it sits at (0 above right, 1 above
// left, 2 below left, 3 below right).
struct PointReadoutBox {
    desktop::HWND window = nullptr;
    desktop::Point origin{kReadoutHiddenCoordinate, kReadoutHiddenCoordinate};
    desktop::Rect rect{kReadoutHiddenCoordinate, kReadoutHiddenCoordinate, kReadoutHiddenCoordinate,
                       kReadoutHiddenCoordinate};
    int height = 0;
    int corner = 0;
};
const PointReadoutBox& pointReadoutBox();
