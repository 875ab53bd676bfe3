#pragma once
// Placeholders for services of the 3D views that the plan view's view cache
// calls before the 3D views exist. Each does nothing and gives the neutral
// result; the code that builds the 3D views replaces them.

// Placeholder for set3DViewValid: marks the rendered 3D image valid or not.
// Does nothing.
void set3DViewValid(bool valid);
