#pragma once
// Placeholder for the 3D views' paper colour that the windows helpers use
// before the plan view exists. It gives the neutral result; the plan view code
// replaces it.

// Placeholder: the palette index of the document's paper colour of the 3D
// views. Returns 0.
int view3DPaperColourIndex();
