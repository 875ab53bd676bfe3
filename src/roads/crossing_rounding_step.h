// The rounding of a selected crossing's corners by a click while a road or
// path tool is current: a click on a sharp corner rounds it (or every
// corner of two pieces), a click on a rounding rounds that corner again.
// The user gives the values in the crossing rounding dialog; the stored
// crossing is replaced by the rounded copy as one undoable operation.
#pragma once

#include "platform/value_records.h"

// True when a crossing took the click at (x, y): rounded, refused with a
// beep or cancelled in the dialog.  False for a tool other than a road
// (810-812) or path (820-822) tool and when no selected crossing takes it.
bool roundCrossingCornerAt(double x, double y);

// The road code's entry for a press while a tool is current: true when the
// press was handled (roundCrossingCornerAt).
bool handleRoadPointClick(Point2D point);
