/*
 * Keeps and draws the pictures that go with a view: a 1-bit raster template under the plan, a
 * recorded metafile for view mode 4, and two off-screen buffers. The template and the metafile
 * belong to the document's DocumentViewBitmaps and are reached through currentDocument, while the
 * buffers are file-level handles shared by all documents. A template is created first, then filled
 * pixel by pixel, and each draw rescales just its visible part into a temporary bitmap. A metafile
 * recording has to be closed before it can be played into the view.
 */
#include "planview/view_bitmaps.h"

#include <algorithm>
#include <cstdlib>

#include "database/document_record.h"
#include "desktop/gdi.h"
#include "io/raster_template.h"
#include "docfile/template_code.h"
#include "planview/drawing_primitives.h"
#include "planview/template_reduction.h"
#include "database/view_mapping.h"
#include "view3d/view_buffers.h"

using namespace desktop;

namespace {


// Null when there is no current document, so each caller tests the result before using it.
TemplateBitmap* currentTemplate() {
    DocumentViewBitmaps* b = documentViewBitmaps(currentDocument);
    return b ? &b->raster : nullptr;
}

// Without a document the mode reads as 2, which none of the metafile or 3D branches below react
// to.
int currentViewMode() { return currentDocument ? currentDocument->viewKind : 2; }

// Off-screen buffers of the 3D read-out.
HDC displayDC = nullptr;
HDC bufferDC = nullptr;
HBITMAP bufferBitmap = nullptr;
// The bitmap the DC held at creation; it must be selected back before the DC and our own bitmap
// are deleted.
HBITMAP bufferReplaced = nullptr;
HDC smallDC = nullptr;
HBITMAP smallBitmap = nullptr;
HBITMAP smallReplaced = nullptr;

// Frees the GDI objects but keeps sizes, corners and displayState, so createTemplateBitmap can
// rebuild from the same record. Clearing the handles makes a second call harmless.
void releaseTemplate(TemplateBitmap& t) {
    if (t.memoryDC) {
        // GDI does not delete a bitmap that is still selected into a DC, so the original one goes
        // back first.
        if (t.replaced) SelectObject(t.memoryDC, t.replaced);
        DeleteDC(t.memoryDC);
    }
    if (t.dib) DeleteObject(t.dib);
    t.memoryDC = nullptr;
    t.dib = nullptr;
    t.replaced = nullptr;
    // The pixel memory belongs to the DIB section and went with it.
    t.bits = nullptr;
}

// A colour as an entry of a bitmap's colour table.
RGBQUAD colourTableEntry(Color c) {
    // RGBQUAD stores blue, green, red, while the colour has red in its lowest byte: 0x0000FF
    // becomes {0, 0, 255, 0}.
    return {static_cast<std::uint8_t>((c >> 16) & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
            static_cast<std::uint8_t>(c & 0xFF), 0};
}

// A bottom-up 1-bit bitmap of the template's two colours: 0 the paper
// (palette colour 0, white), 1 the line colour (palette colour 127), with
// the image size its header names. Null, and nothing held, when it cannot be
// made.
HBITMAP createTemplateColouredDib(HDC dc, int width, int height, std::uint32_t imageSize, void** bits) {
    BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    // A positive height makes the rows bottom-up, the order that setTemplatePixel and
    // reduceBilevelPicture write.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 1;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = imageSize;
    info.bmiHeader.biClrUsed = 2;
    info.bmiColors[0] = colourTableEntry(paletteColor(0));
    info.bmiColors[1] = colourTableEntry(paletteColor(127));
    *bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits);
    if (dib && *bits) return dib;
    if (dib) DeleteObject(dib);
    *bits = nullptr;
    return nullptr;
}

// Works on the document passed in, which need not be the current one. The handles are freed before
// the record is reset to its defaults, since the reset would otherwise lose them.
void releaseViewPictures(DocumentRecord* doc) {
    if (!doc) return;
    releaseTemplate(doc->viewBitmaps.raster);
    disposeTemplateCode(doc);
    if (doc->viewBitmaps.meshMetafile) DeleteMetaFile(doc->viewBitmaps.meshMetafile);
    doc->viewBitmaps = DocumentViewBitmaps{};
}

// Draws the part of the template's device rectangle that the current
// device can show: scaled to device pixels first (a device pixel over
// several template pixels shows ink when any of them has ink), then copied
// 1:1, through SRCCOPY on paper and SRCAND on the screen (white pixels leave
// the plan visible).
void showTemplatePart(const TemplateBitmap& t) {
    // Widened to 64 bits because a strongly zoomed template can have device corners whose
    // difference overflows an int.
    const long long left = t.deviceRect[0], top = t.deviceRect[1];
    const long long width = std::llabs(0LL + t.deviceRect[2] - t.deviceRect[0]);
    const long long height = std::llabs(0LL + t.deviceRect[3] - t.deviceRect[1]);
    Rect clip;
    if (width == 0 || height == 0 || GetClipBox(currentDrawingDC, &clip) == RGN_ERROR) return;
    // Intersects the template with the clip box. With device corners (-500, 0) and (1500, 1000)
    // and a clip of 800 x 600, the part is [500, 1300) x [0, 600) of a 2000 x 1000 rectangle, and
    // the temporary bitmap is only 800 x 600. An empty clip box ends at the next test.
    const long long x0 = std::max<long long>(clip.left, left), y0 = std::max<long long>(clip.top, top);
    const long long x1 = std::min<long long>(clip.right, left + width);
    const long long y1 = std::min<long long>(clip.bottom, top + height);
    if (x0 >= x1 || y0 >= y1) return;
    const int a = std::max(t.width, t.height);
    // The stored bitmap is a square of the larger side, so the row length and row count come from
    // a, while width and height limit what is shown.
    const BilevelPicture picture{t.bits, templateRowPixels(a) / 8, a, t.width, t.height};
    const DevicePart part{width, height, x0 - left, y0 - top, x1 - left, y1 - top};
    const int partWidth = static_cast<int>(x1 - x0), partHeight = static_cast<int>(y1 - y0);
    // DIB rows are padded to whole 32-bit words: 800 pixels take 100 bytes, 801 take 104.
    const std::int64_t rowBytes = (partWidth + 31) / 32 * 4;
    HDC memory = CreateCompatibleDC(currentDrawingDC);
    if (!memory) return;
    void* bits = nullptr;
    HBITMAP dib = createTemplateColouredDib(memory, partWidth, partHeight,
                                            static_cast<std::uint32_t>(rowBytes * partHeight), &bits);
    if (dib) {
        reduceBilevelPicture(picture, part, static_cast<std::uint8_t*>(bits), rowBytes);
        HGDIOBJ replaced = SelectObject(memory, dib);
        BitBlt(currentDrawingDC, static_cast<int>(x0), static_cast<int>(y0), partWidth, partHeight, memory, 0,
               0, currentPageLayout ? SRCCOPY : SRCAND);
        SelectObject(memory, replaced);
        DeleteObject(dib);
    }
    DeleteDC(memory);
}

}  // namespace

// The variable exists for its initialiser, which installs releaseViewPictures in the service table
// during static initialisation.
[[maybe_unused]] static const bool viewBitmapServicesSet =
    (viewBitmapServices = {.releasePictures = &releaseViewPictures}, true);

// A side of 100 gives 128 pixels and 64 gives 96. Allocation, pixel addressing and drawing all use
// this function, so they must keep agreeing on it.
int templateRowPixels(int a) { return a - (a % 32) + 32; }

// Replaces the current document's template with a new bitmap sized from the width and height
// already in the record, so those must be set beforehand. The old picture and template code are
// dropped even when this then returns false.
bool createTemplateBitmap() {
    TemplateBitmap* t = currentTemplate();
    if (!t) return false;
    int a = t->width > t->height ? t->width : t->height;
    releaseTemplate(*t);
    clearTemplateCode();
    if (a <= 0) return false;
    t->memoryDC = CreateCompatibleDC(currentDrawingDC);
    if (!t->memoryDC) return false;
    void* bits = nullptr;
    t->dib = createTemplateColouredDib(t->memoryDC, templateRowPixels(a), a,
                                       static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(a), &bits);
    if (!t->dib) {
        DeleteDC(t->memoryDC);
        t->memoryDC = nullptr;
        return false;
    }
    t->bits = static_cast<std::uint8_t*>(bits);
    t->replaced = SelectObject(t->memoryDC, t->dib);
    // State 1 makes drawing derive the device rectangle from the world corners; a state already
    // chosen is kept.
    if (t->displayState == 0) t->displayState = 1;
    return true;
}

void releaseTemplateBitmap() {
    if (TemplateBitmap* t = currentTemplate()) releaseTemplate(*t);
}

// Value 1 sets the bit, 0 clears it, and other values leave the pixel alone.
void setTemplatePixel(int x, int y, int value) {
    TemplateBitmap* t = currentTemplate();
    if (!t || !t->bits) return;
    int a = t->width > t->height ? t->width : t->height;
    // Pixels outside the square bitmap are not addressable.
    if (x < 0 || y < 0 || x >= a || y >= a) return;
    // Row 0 is the top but is stored last. With a side of 100 (rows of 128), pixel (10, 99) has
    // index 10: byte 1, mask 32. Pixel (10, 0) has index 12682: byte 1585, same mask.
    long long index = x + static_cast<long long>(templateRowPixels(a)) * (a - y - 1);
    std::uint8_t mask = static_cast<std::uint8_t>(128 >> (index % 8));
    if (value == 1)
        t->bits[index / 8] |= mask;
    else if (value == 0)
        t->bits[index / 8] &= static_cast<std::uint8_t>(~mask);
}

void templateUpdated() {}

// State 1 anchors the template to the world and recomputes its device rectangle at each draw;
// state 2 anchors it to the device and recomputes the world corners. Other states draw with the
// rectangle as it stands.
void drawRasterTemplate() {
    TemplateBitmap* t = currentTemplate();
    if (!t || !t->memoryDC || !t->dib || !currentDrawingDC) return;
    if (t->displayState == 1) {
        // World corners 0 and 3 pair with the device left and top, 2 and 1 with the right and
        // bottom, so the y indices are crossed.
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
    showTemplatePart(*t);
}

// Ends a recording if one is running in view mode 4, and in every case makes the draw window the
// target again.
void closeViewMetafile() {
    if (currentViewMode() == 4 && currentDrawingDC && IsMetaFileDC(currentDrawingDC)) {
        HMETAFILE mf = CloseMetaFile(currentDrawingDC);
        // Closing the metafile invalidates its DC, so the global must not keep the handle.
        currentDrawingDC = nullptr;
        DocumentViewBitmaps* b = documentViewBitmaps(currentDocument);
        if (mf && b) {
            // The previous metafile is replaced only once the new one closed successfully; with no
            // document to hold it, the new one is deleted instead of leaking.
            if (b->meshMetafile) DeleteMetaFile(b->meshMetafile);
            b->meshMetafile = mf;
        } else if (mf) {
            DeleteMetaFile(mf);
        }
    }
    selectDrawTarget(currentDrawWindow(), 0);
}

void finishMeshViewMetafile() {
    // Closing first switches drawing back to the window; otherwise the background and playback
    // would go into the recording.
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

// Only mode 4 depends on a metafile, so other modes always report true.
bool viewMetafileValid(int mode) {
    if (mode != 4) return true;
    DocumentViewBitmaps* b = documentViewBitmaps(currentDocument);
    return b && b->meshMetafile;
}

// In mode 4 without a metafile there is nothing to drop and it returns early. Modes 3, 5 and 6 are
// only flagged invalid.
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

// Unlike deleteViewMetafile, this does not depend on a mode.
void freeViewMetafile() {
    DocumentViewBitmaps* b = documentViewBitmaps(currentDocument);
    if (b && b->meshMetafile) {
        DeleteMetaFile(b->meshMetafile);
        b->meshMetafile = nullptr;
    }
}

// Frees the earlier buffers first, so it can be called again for a new size.
void createOffscreenBuffers(int width, int height) {
    freeOffscreenBuffers();
    displayDC = CreateDC("DISPLAY");
    bufferDC = CreateCompatibleDC(displayDC);
    // Made from the display DC because a new memory DC holds a monochrome bitmap and would yield a
    // monochrome buffer.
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

// Copes with partly created buffers, as each handle is tested separately, and nulls them all so
// that later blits do nothing.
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
