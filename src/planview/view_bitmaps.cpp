#include "planview/view_bitmaps.h"

#include <cstdlib>

#include "database/document_record.h"
#include "desktop/gdi.h"
#include "io/raster_template.h"
#include "docfile/template_code.h"
#include "planview/drawing_primitives.h"
#include "database/view_mapping.h"
#include "view3d/view_buffers.h"

using namespace desktop;

namespace {


TemplateBitmap* currentTemplate() {
    DocumentViewBitmaps* b = documentViewBitmaps(currentDocument);
    return b ? &b->raster : nullptr;
}

int currentViewMode() { return currentDocument ? currentDocument->viewKind : 2; }

// Off-screen buffers of the 3D read-out.
HDC displayDC = nullptr;
HDC bufferDC = nullptr;
HBITMAP bufferBitmap = nullptr;
HBITMAP bufferReplaced = nullptr;
HDC smallDC = nullptr;
HBITMAP smallBitmap = nullptr;
HBITMAP smallReplaced = nullptr;

void releaseTemplate(TemplateBitmap& t) {
    if (t.memoryDC) {
        if (t.replaced) SelectObject(t.memoryDC, t.replaced);
        DeleteDC(t.memoryDC);
    }
    if (t.dib) DeleteObject(t.dib);
    t.memoryDC = nullptr;
    t.dib = nullptr;
    t.replaced = nullptr;
    t.bits = nullptr;
}

void releaseViewPictures(DocumentRecord* doc) {
    if (!doc) return;
    releaseTemplate(doc->viewBitmaps.raster);
    disposeTemplateCode(doc);
    if (doc->viewBitmaps.meshMetafile) DeleteMetaFile(doc->viewBitmaps.meshMetafile);
    doc->viewBitmaps = DocumentViewBitmaps{};
}

}  // namespace

[[maybe_unused]] static const bool viewBitmapServicesSet =
    (viewBitmapServices = {.releasePictures = &releaseViewPictures}, true);

int templateRowPixels(int a) { return a - (a % 32) + 32; }

bool createTemplateBitmap() {
    TemplateBitmap* t = currentTemplate();
    if (!t) return false;
    int a = t->width > t->height ? t->width : t->height;
    releaseTemplate(*t);
    clearTemplateCode();
    if (a <= 0) return false;
    t->memoryDC = CreateCompatibleDC(currentDrawingDC);
    if (!t->memoryDC) return false;
    BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = templateRowPixels(a);
    info.bmiHeader.biHeight = a;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 1;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(a);
    info.bmiHeader.biClrUsed = 2;
    Color white = paletteColor(0), brown = paletteColor(127);
    info.bmiColors[0] = {static_cast<std::uint8_t>((white >> 16) & 0xFF),
                         static_cast<std::uint8_t>((white >> 8) & 0xFF),
                         static_cast<std::uint8_t>(white & 0xFF), 0};
    info.bmiColors[1] = {static_cast<std::uint8_t>((brown >> 16) & 0xFF),
                         static_cast<std::uint8_t>((brown >> 8) & 0xFF),
                         static_cast<std::uint8_t>(brown & 0xFF), 0};
    void* bits = nullptr;
    t->dib = CreateDIBSection(t->memoryDC, &info, DIB_RGB_COLORS, &bits);
    if (!t->dib || !bits) {
        if (t->dib) DeleteObject(t->dib);
        t->dib = nullptr;
        DeleteDC(t->memoryDC);
        t->memoryDC = nullptr;
        return false;
    }
    t->bits = static_cast<std::uint8_t*>(bits);
    t->replaced = SelectObject(t->memoryDC, t->dib);
    if (t->displayState == 0) t->displayState = 1;
    return true;
}

void releaseTemplateBitmap() {
    if (TemplateBitmap* t = currentTemplate()) releaseTemplate(*t);
}

void setTemplatePixel(int x, int y, int value) {
    TemplateBitmap* t = currentTemplate();
    if (!t || !t->bits) return;
    int a = t->width > t->height ? t->width : t->height;
    // Pixels outside the square bitmap are not addressable.
    if (x < 0 || y < 0 || x >= a || y >= a) return;
    long long index = x + static_cast<long long>(templateRowPixels(a)) * (a - y - 1);
    std::uint8_t mask = static_cast<std::uint8_t>(128 >> (index % 8));
    if (value == 1)
        t->bits[index / 8] |= mask;
    else if (value == 0)
        t->bits[index / 8] &= static_cast<std::uint8_t>(~mask);
}

void templateUpdated() {}

void drawRasterTemplate() {
    TemplateBitmap* t = currentTemplate();
    if (!t || !t->memoryDC || !t->dib || !currentDrawingDC) return;
    if (t->displayState == 1) {
        Point a = worldToDevice(t->worldCorners[0], t->worldCorners[3]);
        Point b = worldToDevice(t->worldCorners[2], t->worldCorners[1]);
        t->deviceRect[0] = a.x;
        t->deviceRect[1] = a.y;
        t->deviceRect[2] = b.x;
        t->deviceRect[3] = b.y;
    } else if (t->displayState == 2) {
        Point2D a = deviceToWorld(t->deviceRect[0], t->deviceRect[1]);
        Point2D b = deviceToWorld(t->deviceRect[2], t->deviceRect[3]);
        t->worldCorners[0] = a.x;
        t->worldCorners[3] = a.y;
        t->worldCorners[2] = b.x;
        t->worldCorners[1] = b.y;
    }
    int oldMode = SetStretchBltMode(currentDrawingDC, WHITEONBLACK);
    StretchBlt(currentDrawingDC, t->deviceRect[0], t->deviceRect[1],
               std::abs(t->deviceRect[2] - t->deviceRect[0]), std::abs(t->deviceRect[3] - t->deviceRect[1]),
               t->memoryDC, 0, 0, t->width, t->height, currentPageLayout ? SRCCOPY : SRCAND);
    if (oldMode) SetStretchBltMode(currentDrawingDC, oldMode);
}

void closeViewMetafile() {
    if (currentViewMode() == 4 && currentDrawingDC && IsMetaFileDC(currentDrawingDC)) {
        HMETAFILE mf = CloseMetaFile(currentDrawingDC);
        currentDrawingDC = nullptr;
        DocumentViewBitmaps* b = documentViewBitmaps(currentDocument);
        if (mf && b) {
            if (b->meshMetafile) DeleteMetaFile(b->meshMetafile);
            b->meshMetafile = mf;
        } else if (mf) {
            DeleteMetaFile(mf);
        }
    }
    selectDrawTarget(currentDrawWindow(), 0);
}

void finishMeshViewMetafile() {
    closeViewMetafile();
    fillViewBackground();
    playViewMetafile();
}

void playViewMetafile() {
    if (currentViewMode() != 4 || !currentDrawingDC) return;
    DocumentViewBitmaps* b = documentViewBitmaps(currentDocument);
    if (b && b->meshMetafile) PlayMetaFile(currentDrawingDC, b->meshMetafile);
}

bool hasViewMetafile() { return viewMetafileValid(currentViewMode()); }

bool viewMetafileValid(int mode) {
    if (mode != 4) return true;
    DocumentViewBitmaps* b = documentViewBitmaps(currentDocument);
    return b && b->meshMetafile;
}

void invalidateViewCache() {
    if (!hasViewMetafile()) return;
    int mode = currentViewMode();
    if (mode == 4) {
        deleteViewMetafile(4);
    } else if (mode == 3 || mode == 5 || mode == 6) {
        set3DViewValid(kView3DInvalid);
    }
}

void deleteViewMetafile(int mode) {
    if (mode != 4) return;
    DocumentViewBitmaps* b = documentViewBitmaps(currentDocument);
    if (b && b->meshMetafile) {
        DeleteMetaFile(b->meshMetafile);
        b->meshMetafile = nullptr;
    }
}

void freeViewMetafile() {
    DocumentViewBitmaps* b = documentViewBitmaps(currentDocument);
    if (b && b->meshMetafile) {
        DeleteMetaFile(b->meshMetafile);
        b->meshMetafile = nullptr;
    }
}

void createOffscreenBuffers(int width, int height) {
    freeOffscreenBuffers();
    displayDC = CreateDC("DISPLAY");
    bufferDC = CreateCompatibleDC(displayDC);
    bufferBitmap = CreateCompatibleBitmap(displayDC, width, height);
    if (bufferDC && bufferBitmap) bufferReplaced = SelectObject(bufferDC, bufferBitmap);
    smallDC = CreateCompatibleDC(displayDC);
    smallBitmap = CreateCompatibleBitmap(displayDC, 200, 25);
    if (smallDC && smallBitmap) smallReplaced = SelectObject(smallDC, smallBitmap);
}

void blitViewToOffscreen(int x, int y, int w, int h, int sx, int sy) {
    if (bufferDC && currentDrawingDC) BitBlt(bufferDC, x, y, w, h, currentDrawingDC, sx, sy, SRCCOPY);
}

void blitWithinOffscreen(int x, int y, int w, int h, int sx, int sy) {
    if (bufferDC) BitBlt(bufferDC, x, y, w, h, bufferDC, sx, sy, SRCCOPY);
}

void blitOffscreenToView(int x, int y, int w, int h, int sx, int sy) {
    if (bufferDC && currentDrawingDC) BitBlt(currentDrawingDC, x, y, w, h, bufferDC, sx, sy, SRCCOPY);
}

void hideReadoutPoint(Point* point) {
    if (point) *point = {-32000, -32000};
}

void freeOffscreenBuffers() {
    if (bufferDC) {
        if (bufferReplaced) SelectObject(bufferDC, bufferReplaced);
        DeleteDC(bufferDC);
    }
    if (bufferBitmap) DeleteObject(bufferBitmap);
    if (smallDC) {
        if (smallReplaced) SelectObject(smallDC, smallReplaced);
        DeleteDC(smallDC);
    }
    if (smallBitmap) DeleteObject(smallBitmap);
    if (displayDC) DeleteDC(displayDC);
    displayDC = bufferDC = smallDC = nullptr;
    bufferBitmap = bufferReplaced = smallBitmap = smallReplaced = nullptr;
}

HDC offscreenBufferDC() { return bufferDC; }
