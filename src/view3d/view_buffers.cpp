#include "view3d/view_buffers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "database/document_record.h"
#include "desktop/gdi.h"
#include "planview/drawing_primitives.h"
#include "view3d/render_state.h"

namespace dt = desktop;

namespace {

// Byte and bit counts of the images and masks are int32.
bool fitsImageBytes(std::int64_t count) { return count >= 0 && count <= INT32_MAX; }

// The BITMAPINFO of a DIB section over the program palette: the colour
// table holds the palette's literal colours for the 8-bit images (a 32-bit
// image ignores it).
void fillBitmapInfo(dt::BITMAPINFO& info, const DibBitmap& image) {
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = image.height;  // positive: rows bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<std::uint16_t>(image.bitDepth);
    info.bmiHeader.biCompression = dt::BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<std::uint32_t>(image.height) *
                                 static_cast<std::uint32_t>(image.stride);
    info.bmiHeader.biClrUsed = 256;
    info.bmiHeader.biClrImportant = 0;
    for (int i = 0; i < 256; ++i) {
        std::uint8_t red = 0, green = 0, blue = 0;
        lookupPaletteRGB(i, red, green, blue);
        info.bmiColors[i] = {blue, green, red, 0};
    }
}

// Paints every pixel of the image whose mask bit is set with the background:
// the colour index in an 8-bit image, its blue, green and red bytes in a
// 32-bit one. A mask that is not idle (a render holds it) is left alone.
void repaintMaskedPixels(BitPlane* mask, DibBitmap& image, int index, const std::uint8_t rgb[3]) {
    if (!mask || !mask->beginRead()) return;
    const int depth = image.depth();
    if (mask->bits && depth > 0) {
        const int rows = std::min(mask->height, image.height);
        const int columns = std::min(mask->width, image.width);
        for (int y = 0; y < rows; ++y) {
            std::uint8_t* row = image.rowBits(y);
            for (int x = 0; x < columns; ++x) {
                if (!mask->testBit(x, y)) continue;
                if (depth == 8) {
                    row[x] = static_cast<std::uint8_t>(index);
                } else {
                    row[4 * x] = rgb[2];
                    row[4 * x + 1] = rgb[1];
                    row[4 * x + 2] = rgb[0];
                }
            }
        }
    }
    mask->release();
}

}  // namespace

// ---------------------------------------------------------------------------
// DibBitmap

std::int32_t DibBitmap::strideFor(std::int32_t width, std::int32_t depth) {
    const std::int64_t rowBytes = (static_cast<std::int64_t>(width) * depth + 7) / 8;
    const std::int64_t stride = (rowBytes + 3) / 4 * 4;
    return fitsImageBytes(stride) ? static_cast<std::int32_t>(stride) : -1;
}

void DibBitmap::clear() {
    hdc = nullptr;
    bitmap = nullptr;
    previousBitmap = nullptr;
    bits = nullptr;
}

bool DibBitmap::create(std::int32_t newWidth, std::int32_t newHeight, std::int32_t depth) {
    if (depth != 8 && depth != 32) return false;
    // The image's bytes are counted in 32 bits (the DIB's image size): a
    // size whose stride or byte count does not fit is refused before
    // anything is made, so the bitmap keeps no bits.
    const std::int32_t rowStride = strideFor(newWidth, depth);
    if (newWidth < 0 || newHeight < 0 || rowStride < 0 ||
        !fitsImageBytes(static_cast<std::int64_t>(rowStride) * newHeight))
        return false;
    hdc = dt::CreateCompatibleDC(nullptr);
    if (!hdc) return false;
    width = newWidth;
    height = newHeight;
    bitDepth = depth;
    stride = rowStride;

    Handle infoBlock = newHandle(static_cast<std::int32_t>(sizeof(dt::BITMAPINFO)));
    auto* info = new (infoBlock->data) dt::BITMAPINFO;
    fillBitmapInfo(*info, *this);
    void* pixels = nullptr;
    bitmap = dt::CreateDIBSection(hdc, info, dt::DIB_RGB_COLORS, &pixels);
    disposeHandle(infoBlock);
    if (!bitmap) return false;
    bits = static_cast<std::uint8_t*>(pixels);
    previousBitmap = dt::SelectObject(hdc, bitmap);
    return true;
}

void DibBitmap::destroy() {
    if (hdc && previousBitmap) dt::SelectObject(hdc, previousBitmap);
    if (bitmap) dt::DeleteObject(bitmap);
    if (hdc) dt::DeleteDC(hdc);
    clear();
}

void DibBitmap::fill(std::uint32_t value) {
    if (!bits || height <= 0 || stride <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(height) * static_cast<std::size_t>(stride);
    if (bitDepth == 8) {
        std::memset(bits, static_cast<int>(value & 0xFFu), bytes);
        return;
    }
    // Little-endian words: blue, green, red and the unused byte.
    std::uint32_t* words = reinterpret_cast<std::uint32_t*>(bits);
    std::fill(words, words + bytes / 4, value);
}

void DibBitmap::blit(int x, int y) {
    if (!hdc || !bits || !currentDrawingDC) return;
    dt::BitBlt(currentDrawingDC, x, y, width, height, hdc, 0, 0, dt::SRCCOPY);
}

void DibBitmap::stretchBlit(int left, int top, int right, int bottom) {
    if (!hdc || !bits || !currentDrawingDC) return;
    dt::StretchBlt(currentDrawingDC, left, top, right - left, bottom - top, hdc, 0, 0, width, height,
                   dt::SRCCOPY);
}

std::int32_t DibBitmap::depth() const { return bits ? bitDepth : -1; }

void DibBitmap::getSize(std::int32_t& outWidth, std::int32_t& outHeight) const {
    outWidth = width;
    outHeight = height;
}

void DibBitmap::assign(const DibBitmap& other) {
    hdc = other.hdc;
    bitmap = other.bitmap;
    bits = other.bits;
    width = other.width;
    height = other.height;
    bitDepth = other.bitDepth;
    stride = other.stride;
}

// ---------------------------------------------------------------------------
// Palette and the document's buffers

void lookupPaletteRGB(int index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    if (index < 0 || index > 255) return;
    red = paletteTable[index].red;
    green = paletteTable[index].green;
    blue = paletteTable[index].blue;
}

void create3DViewBuffers(DocumentRecord* doc) {
    if (!doc) return;
    View3DBuffers& b = doc->view3D;
    release3DViewBuffers(doc);
    b.valid = kView3DInvalid;
    b.mesh.create(1, 1, 8);
    b.contour.create(1, 1, 8);
    b.shaded.create(1, 1, 32);
    b.shadedMask = std::make_unique<BitPlane>();
    b.meshMask = std::make_unique<BitPlane>();
    b.contourMask = std::make_unique<BitPlane>();
}

void release3DViewBuffers(DocumentRecord* doc) {
    if (!doc) return;
    View3DBuffers& b = doc->view3D;
    b.shaded.destroy();
    b.mesh.destroy();
    b.contour.destroy();
    b.shadedMask.reset();
    b.meshMask.reset();
    b.contourMask.reset();
}

bool blit3DImage() {
    DocumentRecord* doc = currentDocument;
    if (!doc || renderState.sink) return false;
    const int index = doc->paper.view3D;
    std::uint8_t rgb[3] = {0, 0, 0};
    lookupPaletteRGB(index, rgb[0], rgb[1], rgb[2]);
    View3DBuffers& b = doc->view3D;
    repaintMaskedPixels(b.meshMask.get(), b.mesh, index, rgb);
    repaintMaskedPixels(b.contourMask.get(), b.contour, index, rgb);
    repaintMaskedPixels(b.shadedMask.get(), b.shaded, index, rgb);
    b.valid = kView3DValid;
    return true;
}

DibBitmap* view3DImage(DocumentRecord* doc, int viewKind) {
    if (!doc) return nullptr;
    switch (viewKind) {
    case 3:
        return &doc->view3D.mesh;
    case 5:
        return &doc->view3D.contour;
    case 6:
        return &doc->view3D.shaded;
    default:
        return nullptr;
    }
}
