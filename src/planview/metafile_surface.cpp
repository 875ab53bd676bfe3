/*
 * Opens a metafile kept in memory for drawing and later hands its recording over as bytes.
 */
#include "planview/metafile_surface.h"

#include "desktop/gdi.h"
#include "desktop/wmf_bytes.h"
#include "planview/drawing_primitives.h"

using namespace desktop;

HDC createMetafileSurface() {
    HDC surface = CreateMetaFile(nullptr);
    if (surface) SelectPalette(surface, programPalette(), false);
    return surface;
}

std::vector<unsigned char> closeMetafileSurface(HDC surface) {
    if (!IsMetaFileDC(surface)) return {};
    // Closing ends the device context, so the surface must not be used afterwards.
    HMETAFILE recording = CloseMetaFile(surface);
    std::vector<unsigned char> bytes = GetMetaFileBitsEx(recording);
    DeleteMetaFile(recording);
    return bytes;
}
