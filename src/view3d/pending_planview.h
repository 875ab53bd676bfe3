#pragma once
// Placeholders for services of the 3D views that the plan view's view cache
// calls before the 3D views exist. Each does nothing and gives the neutral
// result; the code that builds the 3D views replaces them.

// Placeholder for draw3DMeshView: draws the wire-frame preview of a 3D view
// that is being turned into the current drawing target. Returns 0 (nothing
// drawn).
int draw3DMeshView();
