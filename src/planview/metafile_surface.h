#pragma once
// The recording surface of a copy to the clipboard: the plan view's
// primitives draw on it in device coordinates, and its recording leaves as
// the bytes of a standard metafile.
#include <vector>

#include "desktop/types.h"

// A new metafile device context with the program palette selected; null
// when none can be made.
desktop::HDC createMetafileSurface();
// Ends a recording made by createMetafileSurface and gives its standard
// metafile bytes (empty for a device context that is not recording).
std::vector<unsigned char> closeMetafileSurface(desktop::HDC surface);
