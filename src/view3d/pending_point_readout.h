#pragma once
// Placeholder for the 3D views' point read-out box, which the tool palette
// hides when the mouse moves over it before the 3D views exist. The code
// that builds the 3D views replaces it.

// Placeholder for hidePointReadout3D: hides the 3D read-out box. Does nothing
// (there is no box to hide).
void hidePointReadout3D();
