#pragma once
// Placeholders for services of the 3D views that the plan view's view cache
// calls before the 3D views exist. Each does nothing and gives the neutral
// result; the code that builds the 3D views replaces them.

// Placeholder for set3DViewValid: marks the rendered 3D image valid or not.
// Does nothing.
void set3DViewValid(bool valid);

// Placeholder for is3DViewValid: above 0 while the off-screen 3D image holds
// a finished picture. Returns 0 (no image is ever rendered yet).
int is3DViewValid();

// Placeholder for blit3DImage: repaints the background of the rendered 3D
// images through their masks and marks them valid again. Returns false (no
// image exists yet).
bool blit3DImage();
