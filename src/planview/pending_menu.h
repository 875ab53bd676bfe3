#pragma once
// Placeholders for the plan view's recording surface and the 3D views' paper
// colour that the windows helpers and the clipboard copy use before the plan
// view exists. Each does nothing and gives the neutral result; the plan view
// code replaces them.
#include <vector>

#include "desktop/types.h"

// Placeholder: the palette index of the document's paper colour of the 3D
// views. Returns 0.
int view3DPaperColourIndex();

// Placeholder: makes a new memory metafile (a recording device context).
// Returns nullptr (no metafile can be recorded yet).
desktop::HDC createMetafileSurface();

// Placeholder: closes a recording made by createMetafileSurface and returns
// its bytes. Returns an empty recording.
std::vector<unsigned char> closeMetafileSurface(desktop::HDC surface);
