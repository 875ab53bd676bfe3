// What the road code asks of the window that shows its work: the dialog of a
// crossing's rounding. The floor that owns the window fills roadServices in
// at start-up (app/frame.cpp); unset, the dialog answers as cancelled, so the
// road code runs without a window.
#pragma once

struct RoadServices {
    // Runs the crossing rounding dialog on crossingRounding; true when the
    // user accepted the values.
    bool (*crossingRoundingDialog)() = nullptr;
};
extern RoadServices roadServices;

// Asks the user for the rounding values of crossingRounding (the caller sets
// the two bits that offer a choice first); true when they were accepted,
// false when cancelled or without a window.
bool askCrossingRounding();
