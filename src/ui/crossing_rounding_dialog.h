#pragma once
// The rounding dialog of a road or path crossing's corner: this corner or
// all of them, rounded by the distance from the corner or by a radius. It
// works on the rounding record of the road code (crossingRounding), which
// keeps the last choices for the whole program run.
#include "roads/crossing_rounding_step.h"
#include "ui/dialog_manager.h"

// Runs the dialog within the dialog-decimals bracket; true when the user
// pressed OK and the values were accepted.
bool runCrossingRoundingDialog();

int crossingRoundingProc(int dialog, DialogEvent* event);
