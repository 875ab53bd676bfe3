#pragma once
// The off-screen images of a document's raster 3D views and their background
// masks: the records the document holds.
//
// Every document owns three images: the 3D mesh and 3D contour images (8 bits
// per pixel, program palette indexes) and the shaded image (32 bits per
// pixel; 8 bits after it was dithered for a 256-colour screen), each with a
// one-bit mask whose set bits mark the pixels that still show the background.
// A valid flag says whether the images hold a finished rendering. The
// renderer writes images and masks; the view redraw shows the image of the
// current view kind; a change of the 3D background colour only repaints the
// masked pixels (blit3DImage).
//
// Image layout: rows bottom-up (image row r, 0 = top, starts at byte
// (height - 1 - r) x stride); a 32-bit pixel is the bytes blue, green, red and
// an unused fourth byte; an 8-bit pixel is a program palette index.
//
// Mask layout: bit i = x + y x width (y = 0 at the top) is bit 7 - i mod 8 of
// byte i / 8, so the first pixel of a byte is its most significant bit.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "desktop/types.h"
#include "platform/memory.h"

// An off-screen image: a DIB section selected into its own memory device
// context. A plain record: copying it (assign) hands the handles over, and
// its owner destroys it. Its members but rowBits are defined with the 3D
// views (view3d/view_buffers.cpp), which make and draw the images.
struct DibBitmap {
    desktop::HDC hdc = nullptr;                 // memory DC, null when none
    desktop::HBITMAP bitmap = nullptr;          // the DIB section
    desktop::HBITMAP previousBitmap = nullptr;  // selected into hdc before the DIB section
    std::uint8_t* bits = nullptr;               // pixel memory of the DIB section
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitDepth = 0;  // 8 or 32 bits per pixel
    std::int32_t stride = 0;    // bytes per row: width x depth / 8 rounded up to 4

    // Bytes per stored row of an image of that width and depth (8 or 32);
    // -1 when the row does not fit in 32 bits.
    static std::int32_t strideFor(std::int32_t width, std::int32_t depth);

    // Zeroes the handles and the bit pointer (a fresh, empty bitmap).
    void clear();
    // Makes a width x height DIB section of 8 or 32 bits per pixel whose
    // colour table is the program palette, selected into a new memory DC.
    // False for another depth, when the memory DC or the DIB section cannot
    // be had, and before anything is made when the image's byte count
    // (height x stride) does not fit in 32 bits; the bitmap then has no bits
    // (depth() -1). Meant for an empty
    // bitmap: destroy() a used one first.
    bool create(std::int32_t width, std::int32_t height, std::int32_t depth);
    // Selects the previous bitmap back, deletes the DIB section and the DC
    // (each only when present) and clears the record.
    void destroy();
    // 8 bit: every byte of the image becomes the low byte of value; 32 bit:
    // every pixel becomes value (red x 65536 + green x 256 + blue).
    void fill(std::uint32_t value);
    // Copies the whole image to the current drawing target at (x, y).
    void blit(int x, int y);
    // Stretches the whole image into that rectangle of the current drawing
    // target (the printer page while a page is printed).
    void stretchBlit(int left, int top, int right, int bottom);
    // The bits per pixel, or -1 when the bitmap has no bits.
    std::int32_t depth() const;
    void getSize(std::int32_t& outWidth, std::int32_t& outHeight) const;
    // Copies every field but previousBitmap: the other bitmap's DC, DIB
    // section and bits now belong to this one.
    void assign(const DibBitmap& other);
    // The first byte of image row r (0 = top); null without bits or outside
    // the image. Inline: the surface raster takes a row for every span it
    // writes.
    std::uint8_t* rowBits(std::int32_t row) const {
        if (!bits || row < 0 || row >= height) return nullptr;
        return bits + static_cast<std::ptrdiff_t>(height - 1 - row) * stride;
    }

    // Reduces the finished shaded image for a screen of fewer colours (8-bit
    // screens: error diffusion onto the palette's colour cube, the image
    // becomes 8 bit; 15- and 16-bit screens: random noise). See dither.h.
    void ditherToScreen(int backgroundIndex);
};

// A lockable array of one bit per pixel: the background mask of an image.
class BitPlane {
public:
    // 1 idle, 2 locked for reading, 3 allocated and locked for writing.
    enum class State : std::int32_t { idle = 1, reading = 2, writing = 3 };

    BitPlane() = default;
    // Releases every outstanding lock (each reported to the diagnostic sink)
    // and frees the bytes.
    ~BitPlane();
    BitPlane(const BitPlane&) = delete;
    BitPlane& operator=(const BitPlane&) = delete;

    // Releases every outstanding lock (reporting each), frees the old bytes
    // and takes (bitCount - 1) / 8 + 1 bytes, all 0xFF when fill is true,
    // else 0x00.
    void allocate(std::int32_t newBitCount, bool fill);
    // bits = the bytes, one more lock; returns bits.
    std::uint8_t* lock();
    // One lock less; bits becomes null when none is left. An unlock without
    // a lock is reported and leaves the count alone.
    void unlock();

    // Idle only (else false): width x height bits, all set, locked for
    // writing. A negative size or a bit count beyond 32 bits is refused
    // (false, nothing allocated, still idle).
    bool create(std::int32_t newWidth, std::int32_t newHeight);
    // Idle only (else false): locked for reading.
    bool beginRead();
    // Reading or writing only (else false): unlocked, idle again.
    bool release();

    // Bit of pixel (x, y) while locked; the caller keeps x and y inside.
    bool testBit(std::int32_t x, std::int32_t y) const {
        const std::int32_t i = x + y * width;
        return (bits[i >> 3] & (0x80u >> (i & 7))) != 0;
    }
    void clearBit(std::int32_t x, std::int32_t y) {
        const std::int32_t i = x + y * width;
        bits[i >> 3] = static_cast<std::uint8_t>(bits[i >> 3] & ~(0x80u >> (i & 7)));
    }
    // Bytes the plane holds ((bitCount - 1) / 8 + 1, or 0 before allocate).
    std::int64_t byteCount() const { return storage.byteSize(); }

    DMemBlock storage;             // the bytes, with their lock count
    std::uint8_t* bits = nullptr;  // the bytes while locked, else null
    std::int32_t bitCount = 0;     // width x height
    std::int32_t width = 0;
    std::int32_t height = 0;
    State state = State::idle;

private:
    void releaseOutstandingLocks();
};

// The 3D view valid flag of a document.
inline constexpr std::int32_t kView3DInvalid = 0;
inline constexpr std::int32_t kView3DValid = 1;
// Valid, but the 3D background colour changed since the render: the
// background pixels must be repainted (blit3DImage) before showing.
inline constexpr std::int32_t kView3DBackgroundChanged = -1;

// The 3D view images of a document, their masks and the valid flag.
struct View3DBuffers {
    std::int32_t valid = kView3DInvalid;
    DibBitmap shaded;   // 32 bit (8 bit after dithering for a 256-colour screen)
    DibBitmap mesh;     // 8 bit
    DibBitmap contour;  // 8 bit
    std::unique_ptr<BitPlane> shadedMask;
    std::unique_ptr<BitPlane> meshMask;
    std::unique_ptr<BitPlane> contourMask;
};

// The valid flag of the current document (kView3DInvalid without one).
void set3DViewValid(std::int32_t value);
std::int32_t is3DViewValid();
