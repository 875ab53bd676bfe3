// Placeholders for input services of the tools subsystem that the block
// helpers call before that subsystem provides them.
#pragma once

// The terrain elevation at a plan point; false when there is none.
// Placeholder: returns false and leaves the elevation unchanged.
bool getElevationAt(double x, double y, double& elevation);

// Resets the tool input state of the current document.
// Placeholder: does nothing.
void resetToolInput();
