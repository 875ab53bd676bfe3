#pragma once
// Pictures held for the views beside the drawing: the 1-bit bitmap of the
// raster template shown under the plan, the metafile of the quick 3D mesh
// view (view mode 4) and the off-screen buffers of the 3D point read-out.
#include <cstdint>

#include "desktop/gdi_metafile.h"
#include "desktop/types.h"
#include "platform/value_records.h"

struct DocumentRecord;

// The raster template's bitmap of a document.
struct TemplateBitmap {
    desktop::HDC memoryDC = nullptr;
    desktop::HBITMAP dib = nullptr;
    desktop::HBITMAP replaced = nullptr;
    std::uint8_t* bits = nullptr;
    int width = 0;  // of the template, pixels
    int height = 0;
    int displayState = 0;                           // 1 world position known, 2 device rectangle known
    int deviceRect[4] = {0, 0, 0, 0};               // x1, y1, x2, y2
    double worldCorners[4] = {0.0, 0.0, 0.0, 0.0};  // xmin, ymin, xmax, ymax
};

// The view pictures of a document (made on first use) and their release at
// document close (template bitmap and mesh metafile freed).
struct DocumentViewBitmaps {
    TemplateBitmap raster;
    desktop::HMETAFILE meshMetafile = nullptr;
};
DocumentViewBitmaps* documentViewBitmaps(DocumentRecord* doc);
void releaseDocumentViewBitmaps(DocumentRecord* doc);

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
