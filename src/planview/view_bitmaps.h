#pragma once
// Pictures held for the views beside the drawing: the 1-bit bitmap of the
// raster template shown under the plan, the metafile of the quick 3D mesh
// view (view mode 4) and the off-screen buffers of the 3D point read-out.
#include <cstdint>

#include "database/view_bitmaps.h"
#include "desktop/gdi_metafile.h"
#include "desktop/types.h"
#include "platform/value_records.h"

// Row length in pixels of the square template bitmap of side a: a whole
// number of 32-bit words, a full extra word when a is already a multiple of 32.
int templateRowPixels(int a);

bool createTemplateBitmap();
void releaseTemplateBitmap();
void setTemplatePixel(int x, int y, int value);
void templateUpdated();
void drawRasterTemplate();

void closeViewMetafile();
void finishMeshViewMetafile();
void playViewMetafile();
bool hasViewMetafile();
bool viewMetafileValid(int mode);
void invalidateViewCache();
void deleteViewMetafile(int mode);
void freeViewMetafile();

void createOffscreenBuffers(int width, int height);
void blitViewToOffscreen(int x, int y, int w, int h, int sx, int sy);
void blitWithinOffscreen(int x, int y, int w, int h, int sx, int sy);
void blitOffscreenToView(int x, int y, int w, int h, int sx, int sy);
void hideReadoutPoint(desktop::Point* point);
void freeOffscreenBuffers();
// The first off-screen buffer's memory DC (null before creation).
desktop::HDC offscreenBufferDC();
