#pragma once
// Placeholder for the banded renderer of the 3D views, which printing hands
// its page layout as the output target before the 3D views exist. The code
// that builds the 3D views replaces it.
class RenderTarget;

// Placeholder for render3d(target): renders the current 3D view band by
// band into the target. Draws nothing and returns 1 (done, not cancelled).
int render3d(RenderTarget* target);
