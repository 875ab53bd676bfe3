#pragma once
// The off-screen images of a document's raster 3D views as the views make,
// repaint and show them (the records are database/view_buffers.h).
#include <cstdint>

#include "database/view_buffers.h"

struct DocumentRecord;

// Reads entry index of the program palette; an index outside 0 to 255 leaves
// the outputs unchanged.
void lookupPaletteRGB(int index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);

// When a document is created: flag 0, 1 x 1 images (mesh and contour 8 bit,
// shaded 32 bit) and three new, idle masks.
void create3DViewBuffers(DocumentRecord* doc);
// When a document is released: destroys the images and frees the masks.
void release3DViewBuffers(DocumentRecord* doc);

// Repaints the background colour of the current document's three images
// through their masks without rendering, then marks them valid. False (and
// nothing changes) while a render into a sink (printing, picture export) is
// running or without a document.
bool blit3DImage();

// The image view kind shows: 3 the mesh image, 5 the contour image, 6 the
// shaded image; null for other kinds or without a document.
DibBitmap* view3DImage(DocumentRecord* doc, int viewKind);
