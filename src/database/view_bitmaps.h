#pragma once
// Pictures a document holds for the views beside the drawing: the 1-bit
// bitmap of the raster template shown under the plan and the metafile of the
// quick 3D mesh view (view mode 4). The plan view makes, draws and frees them
// (planview/view_bitmaps.h); the document only keeps them.
#include <cstdint>

#include "desktop/types.h"

namespace desktop {
class MetaFile;
using HMETAFILE = MetaFile*;
}  // namespace desktop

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
// Frees what the pictures hold through viewBitmapServices; does nothing
// where the service is unset (no view made a picture).
void releaseDocumentViewBitmaps(DocumentRecord* doc);

// What the document asks of the views that made its pictures: free the
// template bitmap, the template's code and the mesh metafile at document
// close. The plan view fills it in (planview/view_bitmaps.cpp).
struct ViewBitmapServices {
    void (*releasePictures)(DocumentRecord* doc) = nullptr;
};
extern ViewBitmapServices viewBitmapServices;
