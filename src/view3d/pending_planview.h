#pragma once
// Placeholders for services of the 3D views that the plan view's view cache
// calls before the 3D views exist. Each does nothing and gives the neutral
// result; the code that builds the 3D views replaces them.

// Placeholder for setupViewProjection(mode): recomputes the projection of
// the 3D views.  Does nothing.
void setupViewProjection(int mode);

// Placeholder for computeViewExtents(mode): recomputes the extents of the
// 3D views.  Does nothing.
void computeViewExtents(int mode);

// Placeholder for draw3DMeshView: draws the wire-frame preview of a 3D view
// that is being turned into the current drawing target. Returns 0 (nothing
// drawn).
int draw3DMeshView();
